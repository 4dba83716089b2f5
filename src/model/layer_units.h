// How layer parameters are shown to and typed by the operator: laser powers
// are stored as bytes 0..255 and shown as percent (stored / 2.55), the
// engraving pitch is stored as Y pulses and shown in millimetres.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lasmira {

// Percent shown for a stored power in the cutting view, so that a typed
// percent comes back as typed wherever the byte can hold it: the whole
// percent that stores as this byte when there is one (typed 70 is stored as
// 178 and shows as 70, not 69.8), else the one-decimal percent nearest to
// stored / 2.55 that stores as this byte (85 -> 33.3). Either way, storing the
// shown value again gives the same byte.
double powerPercentCutting(std::uint8_t stored);

// Percent shown for a stored power in the engraving view: a whole number,
// stored x 0.392156862745098 rounded halves to even.
std::int32_t powerPercentEngraving(std::uint8_t stored);

// The stored byte for a typed percent: percent x 2.55 rounded halves to even
// and clamped to 0..255 (100 -> 255, 33.3 -> 85, 0.5 -> 1).
std::uint8_t powerFromPercent(double percent);

// A typed value converted to a byte (laser-on lead, laser-off delay):
// rounded halves to even and clamped to 0..255.
std::uint8_t byteFromTyped(double value);

// Scan-line pitch in mm for a Density in Y pulses, rounded to 4 decimals.
double pitchFromDensity(std::int32_t density, double engraveStepUnit);

// Density in Y pulses for a typed pitch in mm, rounded halves to even
// (0.1 mm with a step of 0.00375 mm -> 27). Empty when the step unit is not a
// positive finite number (settings not loaded), so the caller keeps its value.
std::optional<std::int32_t> densityFromPitch(double pitchMm, double engraveStepUnit);

// A typed number: surrounding blanks are ignored, an optional sign and a
// decimal point are accepted; anything else (empty text, letters, trailing
// garbage, infinities) counts as 0.
double parseTypedNumber(std::string_view text);

// Plain decimal text without exponent and without trailing zeros: the
// shortest text that reads back as the same value ("39.2", "8", "250").
// The float overload gives the shortest text for the single-precision value,
// so a stored 0.1f shows as "0.1".
std::string formatNumber(double value);
std::string formatNumber(float value);

// Decimals a shown value keeps, by what it measures: lengths in mm to the
// micrometre, speeds (mm/s, mm/s²) and percentages to a tenth.
inline constexpr int MillimetreDecimals = 3;
inline constexpr int SpeedDecimals = 1;
inline constexpr int PercentDecimals = 1;

// `value` rounded to `decimals` (halves to even) in the plain form of
// formatNumber: "-16.211" for -16.2107116642715 with 3, "400" for
// 400.000000000034, "8" for a single-precision 8.015001 with 1. Not a
// number gives "0".
std::string formatRounded(double value, int decimals);

// The three rules that check a typed layer parameter.
enum class LayerValueRule {
    Positive,  // speeds, acceleration, pitch: greater than 0
    Percent,   // powers: 0..100
    Byte,      // laser timing: 0..255
};

bool acceptsLayerValue(LayerValueRule rule, double value);

// The message shown when a value breaks the rule (UTF-8).
const char* layerValueMessage(LayerValueRule rule);

}  // namespace lasmira

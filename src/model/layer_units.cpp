/*
 * Converts layer parameters between stored bytes or pulses and the numbers and text the operator
 * sees and types. Every rounding here is half-to-even. Powers go through powerFromPercent in both
 * directions: the cutting display searches for a percent that stores back as the same byte. Text
 * output uses the shortest fixed-notation form, and typed text is read strictly, with anything
 * unreadable becoming 0.
 */
#include "model/layer_units.h"

#include <charconv>
#include <cmath>

#include "model/numeric.h"

namespace lasmira {

namespace {

// Percent per stored unit for the engraving view (1 / 2.55 written out, the
// way the whole-number engraving display has always computed it).
constexpr double EngravePercentFactor = 0.392156862745098;
constexpr double StoredPerPercent = 2.55;

// Rounds to 1/scale: 33.333 with 10 gives 333.33, which rounds to 333, giving 33.3.
double roundToDecimals(double v, double scale) { return roundHalfEven(v * scale) / scale; }

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

template <typename T>
std::string formatFixed(T value) {
    // to_chars in fixed format without a precision gives the shortest text that reads back
    // exactly. 512 chars covers the widest double written in fixed form.
    if (!std::isfinite(value) || value == T(0)) return "0";  // also turns -0 into "0"
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc{}) return "0";
    return std::string(buf, res.ptr);
}

}  // namespace

double powerPercentCutting(std::uint8_t stored) {
    const double exact = stored / StoredPerPercent;
    const double whole = roundHalfEven(exact);
    // For 178: exact 69.80, whole 70, and 70 x 2.55 rounds to 178, so 70 is returned.
    if (powerFromPercent(whole) == stored) return whole;
    // A byte spans 0.39 %, so one of the tenths next to the exact percent
    // stores as it; the nearest such tenth.
    const double tenth = roundToDecimals(exact, 10.0);
    double best = tenth;
    // For 85: 33 stores 84, so the tenths 33.3, 33.2 and 33.4 are tried. All store 85, and 33.3 is
    // nearest to 33.333. best starts at the tenth even if it misses, and the first hit replaces
    // it.
    for (const double candidate : {tenth, tenth - 0.1, tenth + 0.1}) {
        const double c = roundToDecimals(candidate, 10.0);
        if (powerFromPercent(c) != stored) continue;
        if (powerFromPercent(best) != stored || std::fabs(c - exact) < std::fabs(best - exact))
            best = c;
    }
    return best;
}

std::int32_t powerPercentEngraving(std::uint8_t stored) {
    // Rounds 255 to 100, and 1 to 0.
    return roundToInt32(stored * EngravePercentFactor);
}

std::uint8_t powerFromPercent(double percent) { return roundToByte(percent * StoredPerPercent); }

std::uint8_t byteFromTyped(double value) { return roundToByte(value); }

double pitchFromDensity(std::int32_t density, double engraveStepUnit) {
    return roundToDecimals(density * engraveStepUnit, 10000.0);
}

std::optional<std::int32_t> densityFromPitch(double pitchMm, double engraveStepUnit) {
    if (!std::isfinite(engraveStepUnit) || engraveStepUnit <= 0.0) return std::nullopt;
    // 0.1 / 0.00375 = 26.67, which rounds to 27.
    return roundToInt32(pitchMm / engraveStepUnit);
}

double parseTypedNumber(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    // from_chars takes a leading minus but no plus sign.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // A sign after the plus ("+-5", "++5") would otherwise be read by from_chars, so it counts
        // as 0.
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return 0.0;
    }
    if (text.empty()) return 0.0;
    double v = 0.0;
    const char* end = text.data() + text.size();
    const auto res = std::from_chars(text.data(), end, v, std::chars_format::general);
    // A partial parse ("12abc"), an out-of-range value or "inf"/"nan" text all give 0.
    if (res.ec != std::errc{} || res.ptr != end || !std::isfinite(v)) return 0.0;
    return v;
}

std::string formatNumber(double value) { return formatFixed(value); }

std::string formatNumber(float value) { return formatFixed(value); }

std::string formatRounded(double value, int decimals) {
    if (!std::isfinite(value)) return "0";
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // Beyond 2^53 there are no fractions left to round.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9007199254740992.0)
        return formatFixed(value);
    // 8.015001 with 1 decimal: 80.15001 rounds to 80, and 80 / 10 prints "8".
    return formatFixed(roundHalfEven(scaled) / scale);
}

bool acceptsLayerValue(LayerValueRule rule, double value) {
    switch (rule) {
        case LayerValueRule::Positive:
            // NaN fails every comparison below, so it is never accepted.
            return value > 0.0;
        case LayerValueRule::Percent:
            return value >= 0.0 && value <= 100.0;
        case LayerValueRule::Byte:
            return value >= 0.0 && value <= 255.0;
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

const char* layerValueMessage(LayerValueRule rule) {
    switch (rule) {
        case LayerValueRule::Positive:
            return "此值必须为大于0的有效数字";
        case LayerValueRule::Percent:
            return "此值必须为介于0到100之间的有效数字";
        case LayerValueRule::Byte:
            return "此值必须为介于0到255之间的有效数字";
    }
    return "";
}

}  // namespace lasmira

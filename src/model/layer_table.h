// Per-layer process parameters: entries 0..7 cutting layers, 8..10 engraving
// layers 0..2, 11 idle travel (whose colour is also the selection colour).
#pragma once

#include <array>
#include <cstdint>

namespace lasmira {

struct LayerParams {
    float Accel = 0.0f;       // mm/s²
    float StartSpeed = 0.0f;  // mm/s
    float MaxSpeed = 0.0f;    // mm/s
    std::int32_t Color = 0;   // 0x00BBGGRR
    // Cutting: pause after this layer (1). Engraving: scan-line pitch in Y pulses.
    std::int32_t Density = 0;
    std::uint8_t LaserOnLead = 0;
    std::uint8_t LaserOffDelay = 0;
    std::uint8_t Power1 = 0;  // 0..255 = 0..100 %
    std::uint8_t Power2 = 0;
    std::uint8_t Power1B = 0;
    std::uint8_t Power2B = 0;
    std::uint8_t Mode = 0;  // cutting: 0 cut, 1 scribe; engraving: 0 both ways, 1 one way
    std::uint8_t NoOutput = 0;
    friend bool operator==(const LayerParams&, const LayerParams&) = default;
};

inline constexpr int LayerEntryCount = 12;
inline constexpr int IdleTravelEntry = 11;
inline constexpr int FirstEngravingEntry = 8;
inline constexpr std::size_t LayerParamsSize = 28;
inline constexpr std::size_t LayerTableSize = LayerParamsSize * LayerEntryCount;  // 336

using LayerTable = std::array<LayerParams, LayerEntryCount>;

// The defaults used when the layer file cannot be read. Fields other than
// colour, timing, powers and speeds keep their previous values.
void applyLayerDefaults(LayerTable& table);

// Colour helpers for the 0x00BBGGRR layout.
inline int colorRed(std::int32_t c) { return c & 0xFF; }
inline int colorGreen(std::int32_t c) { return (c >> 8) & 0xFF; }
inline int colorBlue(std::int32_t c) { return (c >> 16) & 0xFF; }
inline std::int32_t makeColor(int r, int g, int b) {
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

}  // namespace lasmira

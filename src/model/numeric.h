// Shared numeric helpers: rounding, single-precision comparisons.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace lasmira {

// Conversions to integers round to the nearest value, halves to the even
// neighbour (2.5 -> 2, 3.5 -> 4), as the stored files and the controller
// expect. std::nearbyint honours the current rounding mode, which we never
// change from round-to-nearest-even.
inline double roundHalfEven(double v) { return std::nearbyint(v); }

// Rounds and saturates into a 32-bit signed integer (NaN gives 0).
inline std::int32_t roundToInt32(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::nearbyint(v);
    if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

// Rounds to a byte the way a byte conversion of the stored value does: values
// outside 0..255 after rounding are clamped.
inline std::uint8_t roundToByte(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::nearbyint(v);
    if (r <= 0.0) return 0;
    if (r >= 255.0) return 255;
    return static_cast<std::uint8_t>(r);
}

// Squared distances are compared in single precision against single
// thresholds; the cast is the point of the comparison, so it is explicit.
inline float asSingle(double v) { return static_cast<float>(v); }

inline double sq(double v) { return v * v; }

}  // namespace lasmira

// The download fields both the output scheme and the file properties edit:
// numbers as the operator typed them and the bytes the controller takes.
#pragma once

#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/numeric.h"

namespace lasmira {

// A number as typed: text that is no number counts as 0.
inline double typed(const QLineEdit* box) {
    bool ok = false;
    const double v = box->text().trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// Repeat count, rows, columns: the rounded number modulo 256, 0 sent as 1.
inline std::uint8_t countByte(double v) {
    const long long n = static_cast<long long>(roundHalfEven(v));
    const auto b = static_cast<std::uint8_t>(((n % 256) + 256) % 256);
    return b == 0 ? 1 : b;
}

// A pitch in mm as pulses, held to the controller's 24-bit signed range.
inline std::int32_t pitchPulses(double mm, double pulsesPerMm) {
    const double p = roundHalfEven(mm * pulsesPerMm);
    return static_cast<std::int32_t>(std::clamp(p, -8388608.0, 8388607.0));
}

}  // namespace lasmira

// Checked conversions of the two parameter sets to the bytes of their write
// requests, and the operator's rules for the device parameters.
//
// A value that does not fit its field on the wire is refused with a message
// naming the field; nothing is ever wrapped or clipped into range.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "device/answers.h"
#include "device/protocol.h"
#include "model/settings.h"

namespace lasmira {

inline constexpr const char* PowerRangeMessage = "此值必须为介于0到100之间的有效数字";
inline constexpr const char* PositiveMessage = "此值必须为大于0的有效数字";

// Empty when every field of `p` fits the system-parameter request, otherwise
// the message that names the first one that does not.
std::string systemParamsMisfit(const SystemParams& p);

// Empty when `p` fits the device-parameter request with the given X pulses
// per millimetre and speed factor, otherwise the message.
std::string deviceParamsMisfit(const DeviceParams& p, double pulsesPerMmX, double speedFactor);

// The 33 parameter bytes of the device-parameter write request (call only
// when deviceParamsMisfit is empty): three speed words, mode, X pulses per
// mm × 256 (24-bit), the jog step twice and the home position big-endian,
// power, two zero words, the homing speed word.
std::array<std::uint8_t, DeviceParamBytes> encodeDeviceParams(const DeviceParams& p,
                                                              double pulsesPerMmX,
                                                              double speedFactor);

// The device parameters as the operator types them: lengths in mm, speeds in
// mm/s, power in percent, mode 0 automatic or 255 manual.
struct DeviceParamInput {
    double jogStepMm = 0, startSpeed = 0, accel = 0, maxSpeed = 0, homeSpeed = 0;
    double homeXMm = 0, homeYMm = 0, laserPercent = 0;
    int laserMode = 0;
};
DeviceParamInput toInput(const DeviceParams& p, double pulsesPerMmX, double pulsesPerMmY);

// Applies the operator's rules (jog step and speeds greater than 0, power
// 0..100) and converts to pulses; on a refusal `error` holds the caption and
// the message and nothing is returned.
std::optional<DeviceParams> fromInput(const DeviceParamInput& in, double pulsesPerMmX,
                                      double pulsesPerMmY, std::string& error);

}  // namespace lasmira

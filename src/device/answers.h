// Parsers of the answers the callers examine themselves (system parameters,
// device parameters, head position) and of the device name. They read only
// what the answer holds: a wrong length or wrong markers is a failure, never
// a partly filled record.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "device/serial_line.h"
#include "model/settings.h"

namespace lasmira {

// The controller's mechanics as carried by command 0x1B / 0x1C.
struct SystemParams {
    float MmPerRev = 0.0f;
    float EngraveBuffer = 0.0f;
    std::int32_t PulsesPerRevX = 0, PulsesPerRevY = 0;   // 16-bit on the wire
    std::int32_t TableWidth = 0, TableHeight = 0;        // mm, 16-bit on the wire
    float BacklashX = 0.0f, BacklashY = 0.0f;            // mm, × 100 as a signed byte
    float CompRangeX = 0.0f, CompRangeY = 0.0f;          // mm, × 25 signed 16-bit
    float ReverseOffsetX = 0.0f, ReverseOffsetY = 0.0f;  // mm, × 25 signed 16-bit
    double pulsesPerMmX() const {
        return MmPerRev != 0.0f ? PulsesPerRevX / double(MmPerRev) : 0.0;
    }
    double pulsesPerMmY() const {
        return MmPerRev != 0.0f ? PulsesPerRevY / double(MmPerRev) : 0.0;
    }
};

// Outcome of reading the system parameters: `code` 0 with `params` set on
// success; otherwise the error code the caller reports (`DeviceError`, 5 for
// an answer of the right length with wrong markers, 0 for an answer with
// `MmPerRev` 0 or of another length).
struct SystemParamsRead {
    int code = 0;
    std::optional<SystemParams> params;
};
SystemParamsRead parseSystemParams(const Bytes& answer, std::uint8_t deviceError);

// The 26 bytes between 0x55 and 0xAA of the write request (values rounded).
// Nothing when a value does not fit its field (`why` then holds the message
// naming it): a value is never wrapped into range.
std::optional<std::array<std::uint8_t, 26>> encodeSystemParams(const SystemParams& p,
                                                               std::string* why = nullptr);

struct DeviceParamsRead {
    int code = 0;
    std::optional<DeviceParams> params;
    double speedFactor = 1.0;  // 1.5 when answer byte 28 is 0x55
};
// Speeds are converted with the X pulses per millimetre; with none known
// (0) they read as 0.
DeviceParamsRead parseDeviceParams(const Bytes& answer, std::uint8_t deviceError,
                                   double pulsesPerMmX);

// Speed word of the device parameters -> mm/s, two decimals.
double speedFromWord(std::uint16_t w, double pulsesPerMmX, double speedFactor);
// mm/s -> speed word; a multiple of 8001 (0 included) is sent as 1.
std::uint16_t speedToWord(double v, double pulsesPerMmX, double speedFactor);

struct HeadPosition {
    double xMm = 0.0, yMm = 0.0;
    std::int32_t rawX = 0, rawY = 0;
};
// 9 bytes: two big-endian values p; the position is |p + 1| / pulses per mm,
// two decimals.
std::optional<HeadPosition> parseHeadPosition(const Bytes& answer, double pulsesPerMmX,
                                              double pulsesPerMmY);

// The 16 name bytes of an 18-byte answer tagged 0x19, or nothing.
std::optional<std::string> parseDeviceName(const Bytes& answer);

double round2(double v);

}  // namespace lasmira

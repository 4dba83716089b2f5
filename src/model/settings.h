// Machine and program settings that are not per layer (stored in the
// settings file "QXsystem.sys") and the values derived from them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/drawing.h"

namespace lasmira {

// The controller's manual-operation parameters (30 bytes packed).
struct DeviceParams {
    std::int32_t JogStep = 0;  // X pulses
    float StartSpeed = 0.0f;   // mm/s
    float Accel = 0.0f;
    float MaxSpeed = 0.0f;        // mm/s
    float HomeSpeed = 0.0f;       // mm/s
    std::int32_t HomeX = 0;       // X pulses
    std::int32_t HomeY = 0;       // Y pulses
    std::uint8_t LaserPower = 0;  // 0..255 = 0..100 %
    std::uint8_t LaserMode = 0;   // 0 automatic, 255 manual
    friend bool operator==(const DeviceParams&, const DeviceParams&) = default;
};
inline constexpr std::size_t DeviceParamsSize = 30;

struct Settings {
    DeviceParams Device;
    float MmPerRev = 0.0f;
    std::int32_t PulsesPerRevX = 0;
    std::int32_t PulsesPerRevY = 0;
    std::int32_t TableWidth = 0;   // mm
    std::int32_t TableHeight = 0;  // mm
    float BacklashX = 0.0f, BacklashY = 0.0f;
    float CompRangeX = 0.0f, CompRangeY = 0.0f;
    float ReverseOffsetX = 0.0f, ReverseOffsetY = 0.0f;
    float EngraveBuffer = 0.0f;
    std::int32_t SpeedDivisor = 0;
    std::int32_t ReceiveDelay = 0;  // ms
    std::int32_t SendDelay = 0;     // ms
    // PortNames element 0: the selected serial port number as text (UTF-8
    // here; the settings file stores it in the system code page, 16 bytes).
    std::string PortName;
    // The 16 bytes PortName was read from (empty when it was not read from
    // a file). While PortName is still the text they decode to, they are
    // written back as they were: bytes the code page cannot decode read as
    // U+FFFD, and would not survive encoding that text again.
    std::string PortNameField;
    std::uint8_t SortScheme = 0;  // 0 drawing order, 1 top to bottom, 2 left to right,
                                  // 3 shortest idle travel
    RootOrderBytes RootOrder = DefaultRootOrder;
    float OvercutLength = 0.0f;
    float NodeSpacingSq = 0.0f;  // mm²
    float SmoothMaxDeviation = 0.0f;
    float SmoothMinAngle = 0.0f;     // degrees
    std::int16_t DstAutoSmooth = 0;  // 0 or -1

    // Derived after loading.
    double PulsesPerMmX = 0.0;
    double PulsesPerMmY = 0.0;
    double EngraveStepUnit = 0.0;  // mm per Y pulse

    void computeDerived();
};

}  // namespace lasmira

// A factory copy with values that differ from every default, and its 464
// bytes written out by hand from the layout in document/factory_file.h.
// Shared by the file's own tests and the window test of "保存".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/layer_table.h"
#include "model/settings.h"

namespace lasmira::test {

inline void goldenFactoryValues(LayerTable& layers, Settings& s) {
    layers = LayerTable{};
    LayerParams& cut = layers[0];
    cut.Accel = 1.0f;
    cut.StartSpeed = 2.0f;
    cut.MaxSpeed = 100.0f;
    cut.Color = 0x0000FF;
    cut.Density = 1;
    cut.LaserOnLead = 3;
    cut.LaserOffDelay = 4;
    cut.Power1 = 255;
    cut.Power2 = 128;
    cut.Power1B = 10;
    cut.Power2B = 20;
    cut.Mode = 1;
    LayerParams& idle = layers[11];
    idle.Accel = 0.5f;
    idle.StartSpeed = 10.0f;
    idle.MaxSpeed = 300.0f;
    idle.Color = 0x00FF00;

    s = Settings{};
    s.Device.JogStep = 200;
    s.Device.StartSpeed = 10.0f;
    s.Device.Accel = 50.0f;
    s.Device.MaxSpeed = 100.0f;
    s.Device.HomeSpeed = 50.0f;
    s.Device.HomeX = -1;
    s.Device.HomeY = 300;
    s.Device.LaserPower = 128;
    s.Device.LaserMode = 255;
    s.MmPerRev = 32.0f;
    s.PulsesPerRevX = 6400;
    s.PulsesPerRevY = 3200;
    s.TableWidth = 1300;
    s.BacklashX = 0.05f;
    s.CompRangeX = 2.0f;
    s.ReverseOffsetX = -0.5f;
    s.EngraveBuffer = 1.5f;
    s.TableHeight = 900;
    s.BacklashY = 0.25f;
    s.CompRangeY = 4.0f;
    s.ReverseOffsetY = 0.75f;
    s.SpeedDivisor = 10;
    s.ReceiveDelay = 5;
    s.SendDelay = 7;
    s.PortName = "3";
    s.SortScheme = 2;
    s.RootOrder = {3, 1, 2};
    s.OvercutLength = 0.5f;
    s.NodeSpacingSq = 0.01f;
    s.SmoothMaxDeviation = 0.02f;
    s.SmoothMinAngle = 135.0f;
    s.DstAutoSmooth = -1;
}

inline std::string goldenFactoryHex() {
    std::string zeros28;
    for (int i = 0; i < 28; ++i) zeros28 += "00";
    std::string hex =
        // layer entry 0: Accel 1, StartSpeed 2, MaxSpeed 100, colour red,
        // Density 1, lead 3, delay 4, powers 255 128 10 20, scribe mode
        "0000803f"
        "00000040"
        "0000c842"
        "ff000000"
        "01000000"
        "0304ff800a140100";
    for (int e = 1; e <= 10; ++e) hex += zeros28;
    hex +=
        // layer entry 11: Accel 0.5, StartSpeed 10, MaxSpeed 300, colour green
        "0000003f"
        "00002041"
        "00009643"
        "00ff0000"
        "00000000"
        "0000000000000000"
        // DeviceParams: jog 200, speeds 10 50 100 50, home -1 300, power 128, manual
        "c8000000"
        "00002041"
        "00004842"
        "0000c842"
        "00004842"
        "ffffffff"
        "2c010000"
        "80"
        "ff"
        // MmPerRev 32, pulses 6400 3200, width 1300
        "00000042"
        "00190000"
        "800c0000"
        "14050000"
        // BacklashX 0.05, CompRangeX 2, ReverseOffsetX -0.5, EngraveBuffer 1.5
        "cdcc4c3d"
        "00000040"
        "000000bf"
        "0000c03f"
        // height 900, BacklashY 0.25, CompRangeY 4, ReverseOffsetY 0.75
        "84030000"
        "0000803e"
        "00008040"
        "0000403f"
        // SpeedDivisor 10, ReceiveDelay 5, SendDelay 7
        "0a000000"
        "05000000"
        "07000000"
        // port "3" blank-padded to 16
        "33202020202020202020202020202020"
        // SortScheme 2, RootOrder 3 1 2
        "02"
        "030102"
        // OvercutLength 0.5, NodeSpacingSq 0.01, SmoothMaxDeviation 0.02, angle 135
        "0000003f"
        "0ad7233c"
        "0ad7a33c"
        "00000743"
        // DstAutoSmooth -1
        "ffff";
    return hex;
}

inline std::string toHex(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace lasmira::test

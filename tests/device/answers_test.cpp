/*
 * Tests the parsers for controller answers (system and device parameters, head position, device
 * name) and the speed-word conversions. The system block must survive a round trip into a write
 * request, and each bad answer must give its expected code and no parameters.
 */
#include "device/answers.h"

#include <gtest/gtest.h>

#include "device/protocol.h"
#include "test_util.h"

namespace lasmira {
namespace {

using test::hex;

const char* SystemAnswer =
    "1B 55 00 00 C0 41 00 00 00 3F 00 19 80 0C 14 05 84 03 05 FB FA 00 CE FF 19 00 00 00 AA 00";

TEST(SystemParamsAnswer, FieldsAndRoundTrip) {
    const auto r = parseSystemParams(hex(SystemAnswer), 0);
    ASSERT_EQ(r.code, 0);
    ASSERT_TRUE(r.params);
    const SystemParams& p = *r.params;
    EXPECT_FLOAT_EQ(p.MmPerRev, 24.0f);
    EXPECT_FLOAT_EQ(p.EngraveBuffer, 0.5f);
    EXPECT_EQ(p.PulsesPerRevX, 6400);
    EXPECT_EQ(p.PulsesPerRevY, 3200);
    EXPECT_EQ(p.TableWidth, 1300);
    EXPECT_EQ(p.TableHeight, 900);
    EXPECT_FLOAT_EQ(p.BacklashX, 0.05f);
    EXPECT_FLOAT_EQ(p.BacklashY, -0.05f);
    EXPECT_FLOAT_EQ(p.CompRangeX, 10.0f);
    EXPECT_FLOAT_EQ(p.CompRangeY, -2.0f);
    EXPECT_FLOAT_EQ(p.ReverseOffsetX, 1.0f);
    EXPECT_FLOAT_EQ(p.ReverseOffsetY, 0.0f);
    // The write request carries the same fields one byte later.
    const Bytes request = writeSystemParamsRequest(encodeSystemParams(p).value());
    Bytes expected = hex(SystemAnswer);
    // Apart from the 0xFF prefix, only the leading tag differs: 0x1B in the answer becomes 0x1C in
    // the request.
    expected[0] = 0x1C;
    expected.insert(expected.begin(), 0xFF);
    EXPECT_EQ(request, expected);
}

TEST(SystemParamsAnswer, Failures) {
    Bytes zeroMm = hex(SystemAnswer);
    // Zeroing bytes 2 to 5 makes MmPerRev 0, which the parser refuses with code 0.
    zeroMm[2] = zeroMm[3] = zeroMm[4] = zeroMm[5] = 0;
    Bytes badMarker = hex(SystemAnswer);
    badMarker[28] = 0xAB;
    // Each case holds a label, the answer bytes, the error byte passed in, and the expected code.
    // A nonzero error byte comes back as the code, and a wrong marker gives 5.
    const std::vector<std::tuple<const char*, Bytes, std::uint8_t, int>> cases = {
        {"MmPerRev 0", zeroMm, 0, 0},
        {"wrong marker", badMarker, 0, 5},
        {"short", hex("1B 55 00"), 0, 0},
        {"error answer", hex("FF 2F"), 0x2F, 0x2F},
    };
    for (const auto& [what, answer, error, code] : cases) {
        SCOPED_TRACE(what);
        const auto r = parseSystemParams(answer, error);
        EXPECT_EQ(r.code, code);
        EXPECT_FALSE(r.params);
    }
}

const char* DeviceAnswer =
    "B2 C8 00 E8 03 D0 07 FF 11 22 33 AA BB CC DD 00 00 01 90 80 00 00 27 10 FF FF FF 9C "
    "00 00 00 00 DC 05";

TEST(DeviceParamsAnswer, FieldsAndSpeedFactor) {
    // Byte 28 selects the speed factor. 0x55 gives 1.5 and 0x00 gives 1.0, and every speed field
    // is scaled by it.
    for (std::uint8_t marker : {0x00, 0x55}) {
        Bytes a = hex(DeviceAnswer);
        a[28] = marker;
        const auto r = parseDeviceParams(a, 0, 200.0);
        ASSERT_TRUE(r.params);
        const double f = marker == 0x55 ? 1.5 : 1.0;
        EXPECT_EQ(r.speedFactor, f);
        const DeviceParams& p = *r.params;
        EXPECT_FLOAT_EQ(p.StartSpeed, static_cast<float>(10.0 * f));
        EXPECT_FLOAT_EQ(p.Accel, static_cast<float>(50.0 * f));
        EXPECT_FLOAT_EQ(p.MaxSpeed, static_cast<float>(100.0 * f));
        EXPECT_FLOAT_EQ(p.HomeSpeed, static_cast<float>(75.0 * f));
        EXPECT_EQ(p.LaserMode, 255);
        EXPECT_EQ(p.JogStep, 400);
        EXPECT_EQ(p.LaserPower, 128);
        EXPECT_EQ(p.HomeX, 10000);
        EXPECT_EQ(p.HomeY, -100);
    }
    Bytes otherTag = hex(DeviceAnswer);
    otherTag[0] = 0xB3;
    // A different leading tag is refused with code 5, the same code as a wrong marker in the
    // system answer.
    EXPECT_EQ(parseDeviceParams(otherTag, 0, 200.0).code, 5);
    EXPECT_FALSE(parseDeviceParams(hex("B2 00"), 0, 200.0).params);
    EXPECT_EQ(parseDeviceParams(hex(DeviceAnswer), 0x38, 200.0).code, 0x38);
}

TEST(DeviceParamsAnswer, SpeedWords) {
    // 200 pulses/mm: w = v × 20.
    EXPECT_EQ(speedToWord(0.0, 200.0, 1.0), 1);
    // Words above 8000 fall back to 1, as zero does. 400.05 × 20 = 8001 gives 1, and 800.1 gives
    // 16002, also 1.
    EXPECT_EQ(speedToWord(400.05, 200.0, 1.0), 1);  // 8001
    EXPECT_EQ(speedToWord(400.0, 200.0, 1.0), 8000);
    EXPECT_EQ(speedToWord(800.1, 200.0, 1.0), 1);  // 16002
    // The factor divides first: 150 / 1.5 = 100 mm/s, and 100 × 20 = 2000. The next line inverts
    // it.
    EXPECT_EQ(speedToWord(150.0, 200.0, 1.5), 2000);
    EXPECT_EQ(speedFromWord(2000, 200.0, 1.5), 150.0);
    EXPECT_EQ(speedFromWord(2000, 0.0, 1.0), 0.0);  // no mechanics known
}

TEST(HeadPositionAnswer, AbsoluteValuePlusOne) {
    // One is added before the absolute value is taken. X: −1 + 1 = 0. Y: 199 + 1 = 200 pulses at
    // 100 per mm gives 2 mm.
    const auto h = parseHeadPosition(hex("00 FF FF FF FF 00 00 00 C7"), 200.0, 100.0);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->xMm, 0.0);
    EXPECT_EQ(h->yMm, 2.0);
    // The extremes must not overflow 32 bits: −2147483648 + 1 becomes 2147483647, and 2147483647 +
    // 1 becomes 2147483648.
    const auto far = parseHeadPosition(hex("00 80 00 00 00 7F FF FF FF"), 1.0, 1.0);
    ASSERT_TRUE(far);
    EXPECT_EQ(far->xMm, 2147483647.0);
    EXPECT_EQ(far->yMm, 2147483648.0);
    // Eight bytes are one short of the nine the good answers carry, so no position is returned.
    EXPECT_FALSE(parseHeadPosition(hex("00 00 00 00 00 00 00 00"), 1.0, 1.0));
}

TEST(DeviceNameAnswer, ExactlyEighteenBytes) {
    // Two leading bytes plus sixteen name bytes make the eighteen. Fifteen name bytes, or a first
    // byte of 0x18, yield no name.
    EXPECT_EQ(parseDeviceName(hex("19 00 41*16")), std::string(16, 'A'));
    EXPECT_FALSE(parseDeviceName(hex("19 00 41*15")));
    EXPECT_FALSE(parseDeviceName(hex("18 00 41*16")));
}

}  // namespace
}  // namespace lasmira

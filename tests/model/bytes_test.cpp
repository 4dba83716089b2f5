/*
 * Checks the byte writer and reader against a fixed byte list and a round trip, the reader's
 * zero-and-fail behaviour past the end, and the rounding helpers' half-to-even and clamping rules.
 */
#include <gtest/gtest.h>

#include "model/bytes.h"
#include "model/numeric.h"

using namespace lasmira;

TEST(Bytes, valuesAreWrittenLittleEndianAndReadBack) {
    ByteWriter w;
    w.u8(0xAB);
    w.i16(-2);
    w.i32(0x01020304);
    w.f32(1.0f);
    w.f64(-2.0);
    const std::vector<std::uint8_t> expected{0xAB, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01,
                                             0x00, 0x00, 0x80, 0x3F, 0,    0,    0,
                                             0,    0,    0,    0,    0xC0};
    ASSERT_EQ(w.data(), expected);
    ByteReader r(w.data());
    EXPECT_EQ(r.u8(), 0xAB);
    EXPECT_EQ(r.i16(), -2);
    EXPECT_EQ(r.i32(), 0x01020304);
    EXPECT_EQ(r.f32(), 1.0f);
    EXPECT_EQ(r.f64(), -2.0);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.atEnd());
}

// A four-byte read from three bytes yields 0 and clears ok(); the failure sticks, so a later
// one-byte read also gives 0 although the buffer starts with byte 1.
TEST(Bytes, readingPastTheEndFailsWithZeros) {
    const std::vector<std::uint8_t> three{1, 2, 3};
    ByteReader r(three);
    EXPECT_EQ(r.i32(), 0);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u8(), 0);
}

TEST(Numeric, roundingTakesHalvesToTheEvenNeighbour) {
    struct Case {
        double in;
        std::int32_t out;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {84.915, 85}, {26.6667, 27},
                 {1.275, 1}, {3e10, 2147483647}};
    // 3e10 lies beyond the int32 range and saturates to 2147483647 rather than wrapping; 84.915
    // and 1.275 are not halves and simply go to the nearest integer.
    for (const auto& c : cases) EXPECT_EQ(roundToInt32(c.in), c.out) << c.in;
    EXPECT_EQ(roundToByte(255.0), 255);
    EXPECT_EQ(roundToByte(300.0), 255);
    EXPECT_EQ(roundToByte(-1.0), 0);
}

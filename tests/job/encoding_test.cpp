/*
 * Checks the job byte encoders against hand-written bytes and reads each result back through
 * JobCursor. Integers and moves are checked in both directions. Fixed words and longs are checked
 * as little-endian two's complement. Out-of-range values must throw EncodingRangeError and leave
 * the buffer as it was. The marker block must decode to JobMarker whatever filler it is given, and
 * a cut-short move must leave the cursor failed at the buffer's end.
 */
#include "job/encoding.h"

#include <gtest/gtest.h>

#include "job_test_util.h"

using namespace lasmira;
using lasmira::test::hexBytes;

namespace {

// Each case is written with appendVarInt or appendMove, compared byte for byte with the expected
// hex, then read back with the matching cursor call.
TEST(JobEncoding, VarIntsAndMovesAsDefined) {
    struct Case {
        std::int64_t dx, dy;
        bool isMove;
        const char* bytes;
    };
    const Case cases[] = {
        {0, 0, false, "00"},
        {5, 0, false, "01 05"},
        {128, 0, false, "01 80"},
        {-1, 0, false, "04"},
        {-256, 0, false, "05 00"},
        {-128, 0, false, "05 80"},
        {65536, 0, false, "03 00 00 01"},
        {VarIntMax, 0, false, "03 FF FF FF"},
        {VarIntMin, 0, false, "07 00 00 00"},
        {0, 0, true, "00"},
        {300, -2, true, "52 2C 01 FE"},
        {-1, 1, true, "14 01"},
        {-70000, 70000, true, "37 90 EE FE 70 11 01"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out;
        if (c.isMove)
            appendMove(out, c.dx, c.dy);
        else
            appendVarInt(out, c.dx);
        EXPECT_EQ(out, hexBytes(c.bytes)) << c.dx << "," << c.dy;
        // The reader must give back the same value and stop exactly at the last byte written,
        // without failing; any mismatch in length shows up as atEnd false or failed true.
        JobCursor in(out.data(), out.size());
        if (c.isMove) {
            EXPECT_EQ(in.move(), std::make_pair(static_cast<std::int32_t>(c.dx),
                                                static_cast<std::int32_t>(c.dy)));
        } else {
            EXPECT_EQ(in.varInt(), c.dx);
        }
        EXPECT_TRUE(in.atEnd());
        EXPECT_FALSE(in.failed());
    }
}

TEST(JobEncoding, WordsAndRanges) {
    std::vector<std::uint8_t> out;
    appendWord(out, -1);
    appendWord(out, 65535);
    appendWord(out, -32768);
    appendLong(out, -2);
    EXPECT_EQ(out, hexBytes("FF FF FF FF 00 80 FE FF FF FF"));
    // A word takes both signed and unsigned 16-bit values: -1 and 65535 above both give FF FF. One
    // past either end must throw.
    for (std::int64_t bad : {WordMin - 1, WordMax + 1}) {
        EXPECT_THROW(appendWord(out, bad), EncodingRangeError);
    }
    EXPECT_THROW(appendVarInt(out, VarIntMax + 1), EncodingRangeError);
    EXPECT_THROW(appendMove(out, 0, VarIntMin - 1), EncodingRangeError);
    // The 10 bytes are the 2 + 2 + 2 + 4 written before the throwing calls, so each rejected value
    // appended nothing.
    EXPECT_EQ(out.size(), 10u);  // nothing half-written
}

TEST(JobEncoding, MarkerBlockRoundTripsWithAnyFiller) {
    // The filler is a callable returning a fraction, and the marker must read back the same for
    // every value it returns.
    for (double fraction : {0.0, 0.5, 0.99}) {
        const auto block = makeMarkerBlock([=] { return fraction; });
        EXPECT_EQ(readMarker(block.data()), JobMarker);
    }
    // Filler 0: byte i = high nibble of the character, rotated left by two;
    // 'L' = 0x4C -> 0x40 -> 0x01 and 0x0C -> 0x30.
    const auto block = makeMarkerBlock([] { return 0.0; });
    EXPECT_EQ(block[0], 0x01);
    EXPECT_EQ(block[16], 0x30);
    // A filler of 0.5 rounds 7.5 to 8: 0x48 -> 0x21; 0x8C -> 0x32.
    const auto half = makeMarkerBlock([] { return 0.5; });
    EXPECT_EQ(half[0], 0x21);
    EXPECT_EQ(half[16], 0x32);
}

TEST(JobEncoding, CursorNeverReadsPastTheEnd) {
    const std::vector<std::uint8_t> bytes = hexBytes("33 01 02");  // move wanting 6 bytes
    JobCursor in(bytes.data(), bytes.size());
    // Three bytes are available, fewer than the move needs, so the read must set the failed flag
    // and stop at the size instead of reading beyond it.
    in.move();
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(in.pos(), 3u);
}

}  // namespace

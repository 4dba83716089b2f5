/*
 * Builds binary DXF byte streams by hand and checks that they are recognised, transcoded to ASCII
 * group text, and imported the same way as that text. A local builder writes the sentinel and then
 * typed groups through a byte writer, with either code width. lineFile uses the builder to make
 * one LINE. The transcoding tests compare exact text, so they also fix how numbers, booleans and
 * binary chunks are printed, and what text remains when the input is damaged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dxf_test_util.h"
#include "geometry/dxf/binary_dxf.h"
#include "model/bytes.h"

using namespace lasmira;
using namespace lasmira::dxf;

namespace {

// Binary DXF written from the format's definition: the 22-byte sentinel,
// then per group the code (1 byte, or 2 bytes little-endian in newer files)
// and the value in the type of its code range.
class BinaryDxf {
public:
    // The literal is cut to an explicit 21 characters and one zero byte follows, which gives the
    // 22-byte sentinel; the sentinel test shows that 21 bytes are rejected.
    explicit BinaryDxf(bool wideCodes) : wide_(wideCodes) {
        w_.bytes(std::string("AutoCAD Binary DXF\r\n\x1a", 21));
        w_.u8(0);
    }
    BinaryDxf& str(int code, const std::string& v) {
        this->code(code);
        w_.bytes(v);
        w_.u8(0);
        return *this;
    }
    BinaryDxf& real(int code, double v) {
        this->code(code);
        w_.f64(v);
        return *this;
    }
    BinaryDxf& i16(int code, std::int16_t v) {
        this->code(code);
        w_.i16(v);
        return *this;
    }
    BinaryDxf& i32(int code, std::int32_t v) {
        this->code(code);
        w_.i32(v);
        return *this;
    }
    BinaryDxf& boolean(int code, bool v) {
        this->code(code);
        w_.u8(v ? 1 : 0);
        return *this;
    }
    // The length prefix is a single byte, so chunks built here must stay under 256 bytes.
    BinaryDxf& chunk(int code, const std::vector<std::uint8_t>& v) {
        this->code(code);
        w_.u8(static_cast<std::uint8_t>(v.size()));
        w_.bytes(v.data(), v.size());
        return *this;
    }
    // Wide files spend two bytes on every code. Narrow files spend one byte for codes below 255;
    // other codes get the byte 255 as an escape and then the code in two bytes, so 1000 is written
    // as 255 followed by 1000.
    BinaryDxf& code(int c) {
        if (wide_) {
            w_.i16(static_cast<std::int16_t>(c));
        } else if (c < 255) {
            w_.u8(static_cast<std::uint8_t>(c));
        } else {
            w_.u8(255);
            w_.i16(static_cast<std::int16_t>(c));
        }
        return *this;
    }
    std::vector<std::uint8_t> bytes() const { return w_.data(); }

private:
    bool wide_;
    ByteWriter w_;
};

// The values are chosen for how the transcoder prints them: -2.0 comes out as "-2" and 1e20 as
// "1e+20".
BinaryDxf lineFile(bool wide) {
    BinaryDxf b(wide);
    b.str(0, "SECTION").str(2, "ENTITIES").str(0, "LINE").str(8, "CUT").i16(62, 3);
    b.real(10, 1.5).real(20, -2.0).real(11, 0.1).real(21, 1e20);
    b.str(0, "ENDSEC").str(0, "EOF");
    return b;
}

}  // namespace

TEST(DxfBinary, recognisesTheSentinelOnly) {
    EXPECT_TRUE(isBinaryDxf(lineFile(false).bytes()));
    const std::string ascii = "0\nSECTION\n";
    EXPECT_FALSE(isBinaryDxf(std::vector<std::uint8_t>(ascii.begin(), ascii.end())));
    auto shortBytes = lineFile(false).bytes();
    shortBytes.resize(21);
    EXPECT_FALSE(isBinaryDxf(shortBytes));
}

TEST(DxfBinary, transcodesBothCodeWidthsToTheSameText) {
    const std::string want =
        "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nCUT\n62\n3\n"
        "10\n1.5\n20\n-2\n11\n0.1\n21\n1e+20\n0\nENDSEC\n0\nEOF\n";
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        const auto r = transcodeBinaryDxf(lineFile(wide).bytes());
        EXPECT_TRUE(r.complete);
        EXPECT_EQ(r.text, want);
    }
}

// Each code's range decides its binary type and its printing: a boolean becomes 1, and a chunk
// becomes upper-case hex with no separator, so 0xAB 0x01 prints as AB01.
TEST(DxfBinary, valueTypesFollowTheCodeRanges) {
    BinaryDxf c(true);
    c.i32(90, -70000).i16(370, -3).boolean(290, true).chunk(310, {0xAB, 0x01});
    c.str(1000, "x").real(1010, 0.25).i16(1070, 7).i32(1071, 123456).str(999, "note");
    c.chunk(1004, {0x10}).str(0, "EOF");
    const auto rc = transcodeBinaryDxf(c.bytes());
    EXPECT_TRUE(rc.complete);
    EXPECT_EQ(rc.text,
              "90\n-70000\n370\n-3\n290\n1\n310\nAB01\n1000\nx\n1010\n0.25\n1070\n7\n1071\n123456\n"
              "999\nnote\n1004\n10\n0\nEOF\n");
}

TEST(DxfBinary, damagedInputKeepsTheGroupsBeforeTheDamage) {
    const auto whole = lineFile(true).bytes();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string prefix;
    };
    auto cut = whole;
    // In the wide file the last three groups take 6, 9 and 10 bytes, so cutting 30 bytes leaves
    // only five bytes of the group with code 11. The text therefore ends after the group with code
    // 20.
    cut.resize(whole.size() - 30);  // inside the coordinates
    // Only one byte follows code 85, and the transcoder must stop at that code, keeping just the
    // SECTION group.
    auto unknown = BinaryDxf(true).str(0, "SECTION").code(85).bytes();
    unknown.push_back(1);
    auto unterminated = BinaryDxf(false).str(0, "SECTION").bytes();
    unterminated.pop_back();  // the string's NUL
    const Case cases[] = {
        {"cut short", cut, "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nCUT\n62\n3\n10\n1.5\n20\n-2\n"},
        {"unknown code", unknown, "0\nSECTION\n"},
        {"unterminated string", unterminated, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = transcodeBinaryDxf(c.bytes);
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(r.text.substr(0, c.prefix.size()), c.prefix);
        // Even a damaged stream's text ends with an EOF group and adds at most 40 characters
        // beyond the readable prefix.
        EXPECT_EQ(r.text.substr(r.text.size() - 6), "0\nEOF\n");
        EXPECT_LE(r.text.size(), c.prefix.size() + 40);
    }
}

TEST(DxfBinary, binaryFileImportsLikeItsAsciiText) {
    for (bool wide : {false, true}) {
        const auto bytes = lineFile(wide).bytes();
        std::vector<Shape> fromBinary(1);
        // The vector starts with one element and the import appends after it, so the line is at
        // index 1; the ASCII import is laid out the same way.
        const auto r = importDxf(bytes, fromBinary);
        EXPECT_TRUE(r.binary);
        const auto ascii = dxftest::import(transcodeBinaryDxf(bytes).text);
        ASSERT_EQ(fromBinary.size(), 2u);
        ASSERT_EQ(ascii.shapes.size(), 2u);
        EXPECT_EQ(fromBinary[1].Points, ascii.shapes[1].Points);
        EXPECT_EQ(fromBinary[1].Points[1], (PointD{1.5, -2.0}));
    }
}

// Group values as numbers: the reader's own conversion must give exactly
// what a C++ stream in the classic locale gives (real values) and what
// strtol gives (integers), the rules existing drawings were read by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <random>
#include <sstream>
#include <string>

#include "geometry/dxf/dxf_reader.h"

using namespace lasmira;

namespace {

// The reference: a decimal comma taken as a point, then a classic-locale
// stream; a value that is blank reads as 0.
double streamed(std::string text) {
    text = text.substr(0, text.find('\0'));
    std::replace(text.begin(), text.end(), ',', '.');
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double v = 0.0;
    in >> v;
    return v;
}

int strtolInt(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(DxfNumbers, realValuesReadAsAStreamReadsThem) {
    const char* cases[] = {
        "1.5",
        "1,5",
        "-0.25",
        "+3",
        "-.5",
        ".5",
        "5.",
        "1e3",
        "1E-3",
        "1.e2",
        "007",
        "-0",
        "0.1e+01",
        "12abc",
        "1.2.3",
        "1,234.5",
        "1e",
        "1e+",
        "1e-",
        ".",
        "-",
        "+",
        ".e5",
        "e5",
        "x",
        "",
        "\v\f",
        "\v2.5",
        "inf",
        "-inf",
        "nan",
        "0x10",
        "1e400",
        "-1e400",
        "1e-400",
        "-1e-400",
        "4.9e-324",
        "2.5e-320",
        "1.7976931348623157e308",
        "1e99999999999",
        "123456789012345678901234567890",
        "0.30000000000000004441",
        "3.14159e0junk",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        const double got = dxf::parseReal(c);
        EXPECT_TRUE(sameBits(got, streamed(c))) << got << " vs " << streamed(c);
    }
    EXPECT_EQ(dxf::parseReal("1e400"), DBL_MAX);
    EXPECT_EQ(dxf::parseReal("-1e400"), -DBL_MAX);
    EXPECT_EQ(dxf::parseReal(std::string("2.5\0"
                                         "7",
                                         5)),
              2.5);

    // Random strings over the characters that matter.
    std::mt19937 rng(7);
    const std::string alphabet = "0123456789.,eE+- \va";
    for (int i = 0; i < 20000; ++i) {
        std::string s(rng() % 12, ' ');
        for (char& ch : s) ch = alphabet[rng() % alphabet.size()];
        SCOPED_TRACE(s);
        ASSERT_TRUE(sameBits(dxf::parseReal(s), streamed(s)));
    }
}

TEST(DxfNumbers, decimalsAsCadProgramsWriteThemReadExactly) {
    // Fixed, scientific and shortest forms at every precision, over a wide
    // range of magnitudes: the short ones take the exact quick path (up to
    // 53 bits of digits, exponents within 22), the long ones the general
    // path; both must give the correctly rounded double.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    char text[64];
    for (int i = 0; i < 40000; ++i) {
        const double v = (rng() % 2 ? -1.0 : 1.0) * mantissa(rng) * std::pow(10.0, exponent(rng));
        const int precision = static_cast<int>(rng() % 20);
        const char* formats[] = {"%.*f", "%.*e", "%.*g", "%.*E"};
        std::snprintf(text, sizeof text, formats[rng() % 4], precision, v);
        SCOPED_TRACE(text);
        ASSERT_TRUE(sameBits(dxf::parseReal(text), streamed(text)));
    }
    const char* cases[] = {"1031.652832031250",
                           "-0.000000000000",
                           "9007199254740992",
                           "9007199254740993",
                           "90071992547409921",
                           "0.1234567890123456789",
                           "1e22",
                           "1e23",
                           "123456789e-22",
                           "12345678.12345678",
                           "00000000000000001",
                           "-00000000.00000000",
                           "4503599627370497.5",
                           "1.5e+0000000022",
                           "0.00000000000000000000001"};
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(sameBits(dxf::parseReal(c), streamed(c))) << dxf::parseReal(c);
    }
}

TEST(DxfNumbers, integerValuesReadAsStrtolReadsThem) {
    const char* cases[] = {"62",
                           "-3",
                           "+7",
                           "12abc",
                           "1.9",
                           "",
                           "x",
                           "\v5",
                           "-",
                           "00042",
                           "2147483648",
                           "-2147483649",
                           "99999999999999999999",
                           "-99999999999999999999"};
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        EXPECT_EQ(dxf::parseInt(c), strtolInt(c));
    }
}

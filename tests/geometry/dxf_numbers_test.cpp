// Group values as numbers: the reader's own conversion must give exactly
// what a C++ stream in the classic locale gives (real values) and what
// strtol gives (integers), the rules existing drawings were read by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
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

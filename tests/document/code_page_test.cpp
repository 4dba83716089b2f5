/*
 * Checks conversion between UTF-8 text and the code page, where each Chinese character takes two
 * bytes, and the fixed-width fields built from it.
 */
#include <gtest/gtest.h>

#include <string>

#include "document/code_page.h"

using namespace lasmira;

namespace {
// "串口" in the Chinese code page.
const std::string SerialPortGb = "\xB4\xAE\xBF\xDA";
}  // namespace

TEST(CodePage, chineseTextConvertsBothWays) {
    EXPECT_EQ(toSystemCodePage("串口3"), SerialPortGb + "3");
    EXPECT_EQ(fromSystemCodePage(SerialPortGb + "3"), "串口3");
    EXPECT_EQ(toSystemCodePage("COM3"), "COM3");
}

TEST(CodePage, fixedFieldsArePaddedWithBlanksAndNeverSplitACharacter) {
    const struct {
        std::string text;
        std::size_t width;
        std::string field;
    } cases[] = {
        {"3", 4, "3   "},
        {"", 3, "   "},
        {"串口3", 16, SerialPortGb + "3" + std::string(11, ' ')},
        {"串口3", 4, SerialPortGb},
        {"3串口", 4, "3\xB4\xAE "},  // the second character would straddle the end
        {"12345", 3, "123"},
    };
    // Fields are cut at the width and padded with blanks. A two-byte character that would cross
    // the end is dropped, so "串口3" at width 4 keeps only 串口.
    for (const auto& c : cases) EXPECT_EQ(toFixedCodePageField(c.text, c.width), c.field) << c.text;
}

TEST(CodePage, fixedFieldsDecodeWithoutTheirPadding) {
    // Decoding drops trailing blanks and zero bytes.
    EXPECT_EQ(fromFixedCodePageField("3" + std::string(15, ' ')), "3");
    EXPECT_EQ(fromFixedCodePageField(std::string(16, '\0')), "");
    EXPECT_EQ(fromFixedCodePageField(SerialPortGb + "  "), "串口");
}

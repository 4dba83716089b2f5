#include <gtest/gtest.h>

#include "app/command_line.h"

using namespace lasmira;

TEST(CommandLine, onlyANativeDrawingIsTakenAndSurroundingQuotesAreDropped) {
    struct Case {
        const char* line;
        const char* drawing;  // nullptr: nothing to open
    };
    const Case cases[] = {
        {"\"C:\\My Drawings\\part 1.qxl\"", "C:\\My Drawings\\part 1.qxl"},
        {"\"/home/op/My Drawings/part.QXL\"", "/home/op/My Drawings/part.QXL"},
        {"/home/op/plate.Qxl", "/home/op/plate.Qxl"},
        {"a.qxl", "a.qxl"},
        {".qxl", ".qxl"},                    // four characters are enough
        {"qxl", nullptr},                    // three characters or fewer: ignored
        {"\"x\"", nullptr},
        {"", nullptr},
        {"/home/op/part.dxf", nullptr},      // not the native extension
        {"\"/home/op/part.dxf\"", nullptr},
        {"\"/home/op/part.qxl", nullptr},    // the last character goes with the quote
        {"/home/op/part.qxl.bak", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto got = drawingFromCommandLine(QString::fromUtf8(c.line));
        if (c.drawing == nullptr) {
            EXPECT_FALSE(got.has_value()) << got->toStdString();
        } else {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(got->toStdString(), c.drawing);
        }
    }
}

TEST(CommandLine, argumentsAfterTheProgramJoinIntoOneLine) {
    EXPECT_EQ(joinCommandLine({"lasmira"}), QString());
    EXPECT_EQ(joinCommandLine({"lasmira", "/home/op/My", "Drawings/part.qxl"}),
              QStringLiteral("/home/op/My Drawings/part.qxl"));
    // A path with blanks split by the shell is whole again and opens.
    const auto drawing =
        drawingFromCommandLine(joinCommandLine({"lasmira", "C:\\My", "Drawings\\part.qxl"}));
    ASSERT_TRUE(drawing.has_value());
    EXPECT_EQ(*drawing, QStringLiteral("C:\\My Drawings\\part.qxl"));
}

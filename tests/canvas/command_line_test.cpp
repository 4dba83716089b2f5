// The command box: its arithmetic, what typed text means at each step, the
// prompts and the panel layout.
#include "canvas/commands/command_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "canvas/commands/expression.h"

using namespace lasmira;

// Checks the command box through four free functions, each driven by a table of inputs and
// expected results. evaluateExpression is checked on its own, and parseCommandAnswer on how the
// command step and base point change what typed text means. stepPrompt is checked for each step,
// and commandPanelLayout for where the prompt label, box and frame sit at the foot of the canvas.
// Megabyte-long and very deeply nested lines are included, and each must still come back with a
// value or an error kind.
TEST(Expression, arithmeticAndItsErrors) {
    struct Case {
        std::string text;
        std::optional<double> value;
    };
    // Ten thousand open parentheses round a 7 and ten thousand closing ones; the table expects 7
    // for it and no value for the same text with the closing ones left off.
    const std::string deep = std::string(10000, '(') + "7" + std::string(10000, ')');
    // Grows "1+1+...+1" past a million characters; it starts at length 1 and each "+1" adds two,
    // so the length stays odd.
    std::string longSum = "1";
    while (longSum.size() < 1'000'000) longSum += "+1";
    // With n ones the length is 2n - 1, so (length + 1) / 2 is n, the expected sum; for example
    // "1+1+1" has length 5 and (5 + 1) / 2 = 3.
    const double longValue = static_cast<double>((longSum.size() + 1) / 2);
    const Case cases[] = {
        {"12", 12.0},
        {"1.5", 1.5},
        {".5", 0.5},
        {"2+3*4", 14.0},
        {"(2+3)*4", 20.0},
        {"10-4-3", 3.0},  // left to right
        {"8/4/2", 1.0},   // left to right
        {"1/4", 0.25},    // exact division
        {"-3", -3.0},
        {"--3", 3.0},
        {"+-3", -3.0},
        {"2*-3", -6.0},
        {"-(2+3)", -5.0},
        {"0+-10", -10.0},
        {"100+10", 110.0},
        {"5'comment", 5.0},  // the apostrophe starts a comment
        {"5+'3", std::nullopt},
        {"", std::nullopt},
        {"1/0", std::nullopt},
        {"0/0", std::nullopt},
        {"1e999", std::nullopt},
        {std::string(400, '9') + "*" + std::string(400, '9'), std::nullopt},  // overflow
        {"1.2.3", std::nullopt},
        {".", std::nullopt},
        {"0(3)", std::nullopt},
        {"(3", std::nullopt},
        {"3)", std::nullopt},
        {"()", std::nullopt},
        {"3+", std::nullopt},
        {"*3", std::nullopt},
        {"3 4", std::nullopt},
        {"abs(1)", std::nullopt},
        {deep, 7.0},
        {std::string(10000, '(') + "7", std::nullopt},
        {longSum, longValue},
    };
    // ASSERT_EQ returns from the test on a mismatch, so *v below is only read when both sides hold
    // a value.
    for (const Case& c : cases) {
        const auto v = evaluateExpression(c.text);
        // Failure messages show at most 40 characters, because some of the texts are a megabyte
        // long.
        const std::string shown = c.text.substr(0, 40);
        ASSERT_EQ(v.has_value(), c.value.has_value()) << shown;
        if (c.value) {
            EXPECT_DOUBLE_EQ(*v, *c.value) << shown;
        }
    }
}

TEST(CommandLine, typedAnswersAtEachStep) {
    struct Case {
        std::uint8_t step;
        double baseX, baseY;
        std::string text;
        CommandAnswer::Kind kind;
        double x, y;
    };
    using K = CommandAnswer;
    // At step 2 a lone number lands relative to the base, so "5" from (100, 50) gives (105, 50),
    // while "20,30" stays absolute; step 7 gives Nothing for any text.
    const Case cases[] = {
        // Step 1: distances; a part not starting with a digit gets "0" in front.
        {1, 0, 0, "5", K::Pair, 5, 0},
        {1, 0, 0, "5,-2", K::Pair, 5, -2},
        {1, 0, 0, "-3,4", K::Pair, -3, 4},
        {1, 0, 0, "-10", K::Pair, -10, 0},
        {1, 0, 0, "2*3,2-1", K::Pair, 6, 1},
        {1, 0, 0, "2,(1+1)", K::SyntaxError, 0, 0},  // "0(1+1)"
        {1, 0, 0, "", K::Default, 0, 0},
        // Step 2: a part not starting with a digit or "-" is relative to the base.
        {2, 100, 50, "+10,+0", K::Pair, 110, 50},
        {2, 100, 50, "20,30", K::Pair, 20, 30},
        {2, 100, 50, "-10,5", K::Pair, -10, 5},
        {2, 100, 50, "5", K::Pair, 105, 50},
        {2, -2.5, 0.125, "+1,+1", K::Pair, -1.5, 1.125},
        // Step 0: relative to the previous base point.
        {0, 10, 20, "+5,-1", K::Pair, 15, -1},
        {0, 10, 20, "3,4", K::Pair, 3, 4},
        {0, 10, 20, "", K::Default, 0, 0},
        // Step 3: the whole text is the angle in degrees.
        {3, 0, 0, "90", K::Value, 90, 0},
        {3, 0, 0, "45+45", K::Value, 90, 0},
        // Drawing tools: the parts as they are.
        {16, 7, 7, "1,2", K::Pair, 1, 2},
        {25, 0, 0, "40", K::Pair, 40, 0},  // A = 40, B = 0
        {25, 0, 0, "40,20", K::Pair, 40, 20},
        {26, 0, 0, "12.5", K::Value, 12.5, 0},
        // Errors.
        {1, 0, 0, "1/0", K::SyntaxError, 0, 0},
        {1, 0, 0, "12a", K::InvalidChar, 0, 0},
        {1, 0, 0, ",", K::InvalidChar, 0, 0},
        {1, 0, 0, "-", K::InvalidChar, 0, 0},
        {1, 0, 0, "1e999", K::InvalidChar, 0, 0},
        {1, 0, 0, "1 2", K::InvalidChar, 0, 0},
        {1, 0, 0, "0(3)", K::SyntaxError, 0, 0},
        {1, 0, 0, "1,2,3", K::SyntaxError, 0, 0},
        {3, 0, 0, "1/0", K::SyntaxError, 0, 0},
        {7, 0, 0, "5", K::Nothing, 0, 0},
    };
    for (const Case& c : cases) {
        const CommandAnswer a = parseCommandAnswer(c.text, c.step, c.baseX, c.baseY);
        EXPECT_EQ(a.kind, c.kind) << "step " << int(c.step) << " '" << c.text << "'";
        // X and Y are compared only when the kind matched and carries numbers; a Value keeps its
        // number in X with Y at 0.
        if (a.kind == c.kind && (c.kind == K::Pair || c.kind == K::Value)) {
            EXPECT_DOUBLE_EQ(a.X, c.x) << c.text;
            EXPECT_DOUBLE_EQ(a.Y, c.y) << c.text;
        }
    }
}

TEST(CommandLine, hostileLinesAreRejectedWithoutHarm) {
    const std::string nested = std::string(10000, '(') + "1" + std::string(10000, ')');
    // The same deep nesting read as a part of a drawing-tool pair at step 16 still gives a Pair.
    EXPECT_EQ(parseCommandAnswer(nested + ",2", 16, 0, 0).kind, CommandAnswer::Pair);
    std::string mb(1 << 20, '9');
    // A megabyte of nines overflows to infinity, which is a syntax error rather than an invalid
    // character.
    EXPECT_EQ(parseCommandAnswer(mb, 1, 0, 0).kind, CommandAnswer::SyntaxError);  // inf
    mb.assign(1 << 20, '(');
    EXPECT_EQ(parseCommandAnswer(mb, 1, 0, 0).kind, CommandAnswer::SyntaxError);
    mb.assign(1 << 20, 'x');
    // Letters are rejected as InvalidChar, unlike the all-digit or all-parenthesis lines above.
    EXPECT_EQ(parseCommandAnswer(mb, 1, 0, 0).kind, CommandAnswer::InvalidChar);
}

TEST(CommandLine, promptsEndInTheFullWidthColon) {
    for (std::uint8_t step : {0, 1, 2, 3, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28}) {
        const std::string p = stepPrompt(step);
        // The full-width colon takes 3 bytes in UTF-8, so the size check guards the substr of the
        // last 3 bytes.
        ASSERT_GE(p.size(), 3u) << int(step);
        EXPECT_EQ(p.substr(p.size() - 3), "：") << int(step);
    }
    EXPECT_STREQ(stepPrompt(3), "请输入旋转角度<0>：");
    EXPECT_STREQ(stepPrompt(7), "");
    EXPECT_STREQ(stepPrompt(11), "");
}

// Both layouts below fit a label height of 14 × lines + 30: 44 for one line and 72 for three.
TEST(CommandLine, panelLayoutWrapsLongPromptsUpwards) {
    // Canvas 808 x 600: frame width 800, usable line 790.
    const CommandPanelLayout one = commandPanelLayout(808, 600, true, 500, 14);
    EXPECT_EQ(one.FrameWidth, 800);
    EXPECT_EQ(one.Lines, 1);
    EXPECT_EQ(one.LabelHeight, 44);
    EXPECT_EQ(one.FrameTop, 600 - 44 - 8);
    EXPECT_EQ(one.FrameHeight, 46);
    EXPECT_EQ(one.LabelTop, one.FrameTop + 5);
    EXPECT_EQ(one.BoxTop, 575);
    EXPECT_EQ(one.SeparatorY, 570);
    EXPECT_EQ(one.SeparatorX2, 802);
    EXPECT_EQ(one.BoxWidth, 790);
    // A 1700-pixel prompt over a 790-pixel line needs 3 lines (1700 / 790 ≈ 2.15, rounded up), so
    // the frame grows upwards.
    const CommandPanelLayout three = commandPanelLayout(808, 600, true, 1700, 14);
    EXPECT_EQ(three.Lines, 3);
    EXPECT_LT(three.FrameTop, one.FrameTop);
    EXPECT_EQ(three.FrameTop, 600 - (14 * 3 + 30) - 8);
    // With no command running, the box takes the label's place and no separator is drawn.
    const CommandPanelLayout idle = commandPanelLayout(808, 600, false, 0, 14);
    EXPECT_EQ(idle.FrameTop, 569);
    EXPECT_EQ(idle.BoxTop, idle.LabelTop);
    EXPECT_FALSE(idle.Separator);
}

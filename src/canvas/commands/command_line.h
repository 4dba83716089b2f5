// The command line below the canvas: the prompt of every step, what a typed
// answer means at a step (prefix rules, defaults, the two error messages)
// and the layout of the command panel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lasmira {

inline constexpr const char* InvalidCharText = "无效字符";
inline constexpr const char* SyntaxErrorText = "语法错误";
inline constexpr const char* SelectFirstText = "请先选取对象";
inline constexpr const char* UnfinishedText = "上次操作尚未完成，按 Esc 即可终止";

// Command steps of the edit commands (the drawing tools use 16..28).
enum CommandStepValue : std::uint8_t {
    StepBasePoint = 0,
    StepDistance = 1,
    StepInsertPoint = 2,
    StepAngle = 3,
    StepScaleDialog = 7,   // only while the scale dialog is open
    StepArrayDialog = 11,  // only while the array dialog is open
};

// The prompt of a step, ending in the full-width colon; empty for a step
// that has none.
const char* stepPrompt(std::uint8_t step);

// The shortest decimal text of a value in plain notation ("100", "-2.5").
std::string decimalText(double v);

// What the text of the command box means at a step.
struct CommandAnswer {
    enum Kind {
        Nothing,      // the step takes no typed answer
        Default,      // Enter alone
        Pair,         // X, Y (steps 0, 1, 2, 16..25) after the prefix rules
        Value,        // X (steps 3, 26, 27, 28): degrees or a length
        InvalidChar,  // "无效字符": the text stays in the box
        SyntaxError,  // "语法错误": the answer is discarded
    } kind = Nothing;
    double X = 0.0, Y = 0.0;
};

// ParseCommandLine's reading of `text` at `step`: every character must lie in
// ' ( ) * + , - . / 0..9 and a lone character must be a digit; a pair is split
// at the first comma ("+" text and "+0" without one); at step 0 and 2 a part
// not starting with a digit or "-" is relative to the base (its decimal text
// put in front), at step 1 a part not starting with a digit gets "0" in front.
// At step 2 the pair is the absolute insertion point.
CommandAnswer parseCommandAnswer(std::string_view text, std::uint8_t step, double baseX,
                                 double baseY);

// Whether a character typed on the canvas goes into the command box.
inline bool commandBoxChar(char32_t c) { return c >= 39 && c <= 57; }

// ControlState's layout of the command panel (pixels). `promptWidth` and
// `lineHeight` are the prompt's natural single-line size.
struct CommandPanelLayout {
    int FrameLeft = 2, FrameTop = 0, FrameWidth = 0, FrameHeight = 0;
    int LabelLeft = 8, LabelTop = 0, LabelWidth = 0, LabelHeight = 0;
    int BoxLeft = 10, BoxTop = 0, BoxWidth = 0;
    int Lines = 1;
    // The separator between prompt and box: y and the x span.
    int SeparatorY = 0, SeparatorX1 = 2, SeparatorX2 = 0;
    bool Separator = false;
};
CommandPanelLayout commandPanelLayout(int canvasWidth, int canvasHeight, bool inCommand,
                                      int promptWidth, int lineHeight);

}  // namespace lasmira

/*
 * Turns the command line's prompts and typed answers into values and lays out its panel.
 * stepPrompt and parseCommandAnswer share the step codes: steps 0 to 2 and 16 to 25 take an X,Y
 * pair, while steps 3 and 26 to 28 take one value. The parser builds expression text for each
 * coordinate, evaluates it, and reports a Default, InvalidChar, SyntaxError, Pair or Value result.
 * decimalText writes the base coordinates that relative answers are added to.
 */
#include "canvas/commands/command_line.h"

#include <charconv>
#include <cmath>

#include "canvas/commands/expression.h"

namespace lasmira {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A part relative to a base: the base's decimal text in front unless the part
// starts with a digit or a minus sign.
std::string relativeTo(std::string_view part, double base) {
    // For the base and insert-point steps, a part starting with a digit or minus is absolute.
    // Anything else, such as "+5" with base 10, becomes "10+5", which evaluates to 15.
    if (!part.empty() && (isDigit(part[0]) || part[0] == '-')) return std::string(part);
    return decimalText(base) + std::string(part);
}

// A distance part: "0" in front unless it starts with a digit.
std::string distance(std::string_view part) {
    if (!part.empty() && isDigit(part[0])) return std::string(part);
    return "0" + std::string(part);
}

}  // namespace

const char* stepPrompt(std::uint8_t step) {
    switch (step) {
        case 0:
            return "请指定一个基点或[中心点(G)/左上角(E)/左下角(C)/右上角(U)/右下角(M)/"
                   "左中心(D)/右中心(J)/上中心(T)/下中心(B)]<中心点>：";
        case 1:
            return "请输入两轴的移动距离[X,Y]或[插入点位置(P)]<0,0>：";
        case 2:
            return "请输入插入点坐标[X,Y]或[移动距离(D)]<基点>：";
        case 3:
            return "请输入旋转角度<0>：";
        case 16:
        case 18:
            return "请指定一个起点坐标[X,Y]：";
        case 17:
            return "请指定下一个点坐标[X,Y]：";
        case 19:
            return "请指定矩形对角坐标[X,Y]：";
        case 20:
            return "请指定一个圆弧起点坐标[X,Y]：";
        case 21:
            return "请指定一个圆弧终点坐标[X,Y]：";
        case 22:
            return "请指定圆弧任一点坐标[X,Y]：";
        case 23:
            return "请指定圆心坐标[X,Y]：";
        case 24:
            return "请指定椭圆心坐标[X,Y]：";
        case 25:
            return "请指定水平轴A和垂直轴B的长度[A,B]：";
        case 26:
            return "请指定圆的半径长度：";
        case 27:
            return "请指定椭圆的起角：";
        case 28:
            return "请指定椭圆的终角：";
        default:
            return "";
    }
}

std::string decimalText(double v) {
    // Zero and non-finite values come out as "0". Fixed notation without a precision gives the
    // shortest text that reads back to the same double, and 400 bytes hold even the widest finite
    // double.
    if (v == 0.0 || !std::isfinite(v)) return "0";
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc()) return "0";
    return std::string(buf, r.ptr);
}

CommandAnswer parseCommandAnswer(std::string_view text, std::uint8_t step, double baseX,
                                 double baseY) {
    CommandAnswer a;
    // Any other step leaves the answer as it was default-constructed.
    const bool pairStep = step <= 2 || (step >= 16 && step <= 25);
    const bool valueStep = step == 3 || (step >= 26 && step <= 28);
    if (!pairStep && !valueStep) return a;
    if (text.empty()) {
        a.kind = CommandAnswer::Default;
        return a;
    }
    for (const char c : text) {
        // ASCII 39 to 57 are the apostrophe, parentheses, operators, comma, point and digits. Any
        // other character rejects the whole text.
        if (c < 39 || c > 57) {
            a.kind = CommandAnswer::InvalidChar;
            return a;
        }
    }
    // A lone operator such as "+" is rejected here rather than sent to the evaluator.
    if (text.size() == 1 && !isDigit(text[0])) {
        a.kind = CommandAnswer::InvalidChar;
        return a;
    }
    std::optional<double> x, y;
    if (valueStep) {
        x = evaluateExpression(text);
        y = 0.0;
    } else {
        std::string xs, ys;
        if (const auto comma = text.find(','); comma != std::string_view::npos) {
            xs = text.substr(0, comma);
            ys = text.substr(comma + 1);
        } else {
            // With no comma the text is X and Y is zero. Because X now starts with "+", the base
            // and insert-point steps add it to the base, so "5" with base 10 gives 15.
            xs = "+" + std::string(text);
            ys = "+0";
        }
        if (step == StepBasePoint || step == StepInsertPoint) {
            xs = relativeTo(xs, baseX);
            ys = relativeTo(ys, baseY);
        } else if (step == StepDistance) {
            xs = distance(xs);
            ys = distance(ys);
        }
        x = evaluateExpression(xs);
        y = evaluateExpression(ys);
    }
    if (!x || !y) {
        a.kind = CommandAnswer::SyntaxError;
        return a;
    }
    a.kind = valueStep ? CommandAnswer::Value : CommandAnswer::Pair;
    a.X = *x;
    a.Y = *y;
    return a;
}

CommandPanelLayout commandPanelLayout(int W, int H, bool inCommand, int promptWidth,
                                      int lineHeight) {
    CommandPanelLayout l;
    l.FrameWidth = W - 8;
    l.FrameLeft = 2;
    l.BoxLeft = 10;
    l.BoxWidth = l.FrameWidth - 10;
    if (inCommand) {
        const int usable = l.FrameWidth - 10;
        // The number of label rows is the prompt's width in whole usable widths plus one. With
        // W=408, usable is 390, so an 800-pixel prompt takes 3 rows. With lineHeight 16 the label
        // is 78 high and the frame top is H-86.
        l.Lines = usable > 0 ? promptWidth / usable + 1 : 1;
        l.LabelWidth = l.FrameWidth - 8;
        l.LabelHeight = lineHeight * l.Lines + 30;
        l.LabelLeft = 8;
        l.FrameTop = H - l.LabelHeight - 8;
        l.FrameHeight = lineHeight * l.Lines + 32;
        l.LabelTop = l.FrameTop + 5;
        l.BoxTop = H - 25;
        l.Separator = true;
        l.SeparatorY = l.BoxTop - 5;
        l.SeparatorX1 = 2;
        l.SeparatorX2 = l.FrameWidth + 2;
    } else {
        // Outside a command the frame holds one row 31 pixels above the bottom, with the box on
        // the label's row.
        l.FrameTop = H - 31;
        l.LabelLeft = 8;
        l.LabelTop = l.FrameTop + 5;
        l.BoxTop = l.LabelTop;
    }
    return l;
}

}  // namespace lasmira

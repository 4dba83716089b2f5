/*
 * Evaluates a typed arithmetic answer with two stacks: numbers go on values, and operators wait on
 * ops until an operator of lower or equal precedence, a closing parenthesis or the end of the text
 * applies them. expectOperand records whether a number, a sign or "(" may come next, which is how
 * a leading + or - becomes unary. Malformed text, division by zero or a non-finite result gives
 * nullopt.
 */
#include "canvas/commands/expression.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace lasmira {

namespace {

// Operators on the stack: binary + - * /, unary minus 'n' and plus 'p', and
// the open parenthesis.
int precedence(char op) {
    // "(" ranks 0, and the operator loops also stop at it explicitly.
    switch (op) {
        case '+':
        case '-':
            return 1;
        case '*':
        case '/':
            return 2;
        case 'n':
        case 'p':
            return 3;
        default:
            return 0;
    }
}

bool apply(char op, std::vector<double>& values) {
    // Unary plus only checks that there is an operand.
    if (op == 'n' || op == 'p') {
        if (values.empty()) return false;
        if (op == 'n') values.back() = -values.back();
        return true;
    }
    if (values.size() < 2) return false;
    const double b = values.back();
    values.pop_back();
    double& a = values.back();
    switch (op) {
        case '+':
            a = a + b;
            break;
        case '-':
            a = a - b;
            break;
        case '*':
            a = a * b;
            break;
        case '/':
            if (b == 0.0) return false;
            a = a / b;
            break;
        default:
            return false;
    }
    // Overflow to infinity fails the whole expression.
    return std::isfinite(a);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> evaluateExpression(std::string_view text) {
    // Text from the first single quote on is ignored. Example: "12'x" evaluates to 12.
    if (const auto quote = text.find('\''); quote != std::string_view::npos)
        text = text.substr(0, quote);
    std::vector<double> values;
    std::vector<char> ops;
    bool expectOperand = true;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (expectOperand) {
            if (isDigit(c) || c == '.') {
                std::size_t j = i;
                bool digits = false, dot = false;
                // Only one dot is taken, so in "1.2.3" the second dot lands where an operator is
                // expected and fails.
                while (j < text.size() && (isDigit(text[j]) || (text[j] == '.' && !dot))) {
                    if (text[j] == '.')
                        dot = true;
                    else
                        digits = true;
                    ++j;
                }
                // A lone "." has no digits and fails.
                if (!digits) return std::nullopt;
                double v = 0.0;
                const auto r =
                    std::from_chars(text.data() + i, text.data() + j, v, std::chars_format::fixed);
                if (r.ec != std::errc() || r.ptr != text.data() + j || !std::isfinite(v))
                    return std::nullopt;
                values.push_back(v);
                i = j;
                expectOperand = false;
            } else if (c == '-' || c == '+') {
                // Signs bind tighter than binary operators. Example: "-2-3" applies n when the
                // binary "-" arrives, giving -2 and then -5.
                ops.push_back(c == '-' ? 'n' : 'p');
                ++i;
            } else if (c == '(') {
                ops.push_back('(');
                ++i;
            } else {
                return std::nullopt;
            }
            continue;
        }
        if (c == ')') {
            while (!ops.empty() && ops.back() != '(') {
                if (!apply(ops.back(), values)) return std::nullopt;
                ops.pop_back();
            }
            // A ")" with no matching "(" fails.
            if (ops.empty()) return std::nullopt;
            ops.pop_back();
            ++i;
            continue;
        }
        if (c == '+' || c == '-' || c == '*' || c == '/') {
            // Left-associative: everything of the same or higher precedence first.
            while (!ops.empty() && ops.back() != '(' && precedence(ops.back()) >= precedence(c)) {
                if (!apply(ops.back(), values)) return std::nullopt;
                ops.pop_back();
            }
            ops.push_back(c);
            expectOperand = true;
            ++i;
            continue;
        }
        return std::nullopt;
    }
    // Text that ends where an operand is expected fails, as in "2+" or empty text.
    if (expectOperand) return std::nullopt;
    while (!ops.empty()) {
        // An unclosed "(" left on the stack fails.
        if (ops.back() == '(' || !apply(ops.back(), values)) return std::nullopt;
        ops.pop_back();
    }
    if (values.size() != 1 || !std::isfinite(values.back())) return std::nullopt;
    return values.back();
}

}  // namespace lasmira

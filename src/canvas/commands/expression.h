// The arithmetic of the command box: decimal numbers, + - * / with the usual
// precedence, unary signs and parentheses; an apostrophe starts a comment
// that runs to the end. Nothing else is evaluated. Division is exact.
#pragma once

#include <optional>
#include <string_view>

namespace lasmira {

// The value of `text`, or nothing for any syntax error, a division by zero
// or a result (or number) beyond the range of a double. Runs in time and
// memory linear in the text, without recursion, whatever its nesting.
std::optional<double> evaluateExpression(std::string_view text);

}  // namespace lasmira

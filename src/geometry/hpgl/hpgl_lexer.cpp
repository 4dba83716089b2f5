#include "geometry/hpgl/hpgl_lexer.h"

#include <charconv>
#include <cmath>

namespace lasmira::hpgl {

namespace {

constexpr std::uint8_t Esc = 0x1B;
constexpr std::uint8_t Etx = 0x03;

bool isLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
std::uint8_t upper(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

// Longest numeric token we convert; anything longer is malformed.
constexpr std::size_t MaxNumberChars = 64;

}  // namespace

bool Lexer::next(Command& cmd) {
    for (;;) {
        if (atEnd()) return false;
        const std::uint8_t c = peek();
        if (c == Esc) {
            skipEscape();
            continue;
        }
        if (!isLetter(c) || !isLetter(peek(1))) {
            // Separators, control bytes, stray parameters and garbage.
            ++pos_;
            continue;
        }
        break;
    }

    cmd.name[0] = static_cast<char>(upper(peek()));
    cmd.name[1] = static_cast<char>(upper(peek(1)));
    cmd.params.clear();
    cmd.malformed = false;
    cmd.data = {};
    pos_ += 2;

    if (cmd.is("LB") || cmd.is("WD") || cmd.is("BL")) {
        skipText();
    } else if (cmd.is("DT")) {
        readTerminator();
    } else if (cmd.is("SM")) {
        // One symbol character, or none when the command ends at once.
        if (!atEnd() && peek() != ';' && peek() != Esc) ++pos_;
    } else if (cmd.is("PE")) {
        const std::size_t start = pos_;
        while (!atEnd() && peek() != ';') ++pos_;
        cmd.data = in_.subspan(start, pos_ - start);
        if (!atEnd()) ++pos_;
    } else {
        if (cmd.is("IN") || cmd.is("DF")) terminator_ = Etx;
        readNumbers(cmd);
    }
    return true;
}

void Lexer::readNumbers(Command& cmd) {
    for (;;) {
        if (atEnd()) return;
        const std::uint8_t c = peek();
        if (c == ';') {
            ++pos_;
            return;
        }
        if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++pos_;
            continue;
        }
        if (c == '"') {
            skipQuoted();
            continue;
        }
        if (c != '+' && c != '-' && c != '.' && !isDigit(c)) return;

        // [sign] digits [. digits]
        const std::size_t start = pos_;
        if (c == '+' || c == '-') ++pos_;
        std::size_t digits = 0;
        while (!atEnd() && isDigit(peek())) ++pos_, ++digits;
        if (!atEnd() && peek() == '.') {
            ++pos_;
            while (!atEnd() && isDigit(peek())) ++pos_, ++digits;
        }
        if (digits == 0) continue;  // a lone sign or point: skipped

        const char* first = reinterpret_cast<const char*>(in_.data() + start);
        const char* last = reinterpret_cast<const char*>(in_.data() + pos_);
        if (*first == '+') ++first;
        double v = 0.0;
        bool ok = static_cast<std::size_t>(last - first) <= MaxNumberChars;
        if (ok) {
            const auto r = std::from_chars(first, last, v, std::chars_format::fixed);
            ok = r.ec == std::errc{} && r.ptr == last && std::isfinite(v) &&
                 std::fabs(v) <= MaxParameter;
        }
        if (ok) {
            cmd.params.push_back(v);
        } else {
            cmd.malformed = true;
        }
    }
}

void Lexer::skipText() {
    // The text runs to the terminator. A label that never meets its
    // terminator (a writer that forgot it) would swallow the rest of the
    // file; it ends at its first line end instead.
    // Once a terminator is known to be absent from some position on, later
    // labels do not search again (a file of unterminated labels would
    // otherwise take quadratic time).
    if (!(terminator_ == absentTerminator_ && pos_ >= absentFrom_)) {
        for (std::size_t i = pos_; i < in_.size(); ++i) {
            if (in_[i] == terminator_) {
                pos_ = i + 1;
                return;
            }
        }
        absentTerminator_ = terminator_;
        absentFrom_ = pos_;
    }
    while (!atEnd() && peek() != '\r' && peek() != '\n') ++pos_;
}

void Lexer::skipQuoted() {
    ++pos_;  // opening quote
    while (!atEnd() && peek() != '"') ++pos_;
    if (!atEnd()) ++pos_;
}

void Lexer::readTerminator() {
    // DT t[,mode]; with no character (DT;) the terminator is ETX again.
    if (atEnd()) return;
    const std::uint8_t c = peek();
    if (c == ';') {
        terminator_ = Etx;
        ++pos_;
        return;
    }
    if (c != 0 && c != '\n' && c != Esc) {
        terminator_ = c;
        ++pos_;
    }
    // Optional ",mode".
    Command ignored;
    readNumbers(ignored);
}

void Lexer::skipEscape() {
    ++pos_;  // ESC
    if (atEnd()) return;
    const std::uint8_t c = peek();
    if (c == '.') {
        // Device control: ESC . letter [parameters] ':'. Some take none.
        pos_ += 2;
        std::size_t i = pos_;
        while (i < in_.size() && (isDigit(in_[i]) || in_[i] == ';' || in_[i] == ' ')) ++i;
        if (i < in_.size() && in_[i] == ':') pos_ = i + 1;
        if (pos_ > in_.size()) pos_ = in_.size();
        return;
    }
    if (c == '%') {
        // ESC % [-] digits letter: enter or leave the plotter language.
        ++pos_;
        if (!atEnd() && (peek() == '-' || peek() == '+')) ++pos_;
        while (!atEnd() && isDigit(peek())) ++pos_;
        if (!atEnd() && isLetter(peek())) ++pos_;
        return;
    }
    if (c >= '!' && c <= '/') {
        // Printer sequence: ESC, parameter character, group character,
        // then value/letter pairs; a lower-case letter continues the
        // sequence, an upper-case one ends it.
        pos_ += 2;
        for (int guard = 0; guard < 64 && !atEnd(); ++guard) {
            while (!atEnd() && (isDigit(peek()) || peek() == '.' || peek() == '+' || peek() == '-'))
                ++pos_;
            if (atEnd()) return;
            const std::uint8_t t = peek();
            if (t >= '`' && t <= '~') {
                ++pos_;
                continue;
            }
            if (t >= '@' && t <= '^') ++pos_;
            return;
        }
        return;
    }
    // Two-character sequence (ESC E and the like).
    ++pos_;
}

}  // namespace lasmira::hpgl

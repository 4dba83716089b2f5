// Splits an HPGL byte stream into commands.
//
// A command is a two-letter mnemonic (either case) followed by its
// parameters. Commands end at ';', at a line end or simply where the next
// mnemonic begins ("PAPU10,20PD30,40" is three commands). Numeric parameters
// are separated by commas, blanks or their own sign. Text parameters (LB, WD,
// BL) run to the label terminator (ETX unless DT changed it); an encoded
// polyline (PE) runs to ';'. Printer escape sequences (ESC . x ... :,
// ESC % 0 B, PCL parameterised sequences) and stray bytes between commands
// are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lasmira::hpgl {

struct Command {
    char name[2] = {0, 0};               // upper case
    std::vector<double> params;          // the numeric parameters, in order
    bool malformed = false;              // a parameter was not a number in range
    std::span<const std::uint8_t> data;  // PE only: the encoded bytes before ';'

    bool is(const char (&n)[3]) const { return name[0] == n[0] && name[1] == n[1]; }
};

// Parameters larger than this (in any unit) are treated as malformed; the
// language itself stops at 2^30.
inline constexpr double MaxParameter = 1e12;

class Lexer {
public:
    explicit Lexer(std::span<const std::uint8_t> input) : in_(input) {}

    // Reads the next command into `cmd`; false at the end of the input.
    bool next(Command& cmd);

    std::size_t position() const { return pos_; }

private:
    bool atEnd() const { return pos_ >= in_.size(); }
    std::uint8_t peek(std::size_t ahead = 0) const {
        return pos_ + ahead < in_.size() ? in_[pos_ + ahead] : 0;
    }
    void skipEscape();
    void readNumbers(Command& cmd);
    void skipText();
    void skipQuoted();
    void readTerminator();

    std::span<const std::uint8_t> in_;
    std::size_t pos_ = 0;
    std::uint8_t terminator_ = 0x03;  // label terminator, ETX by default
    // The input holds no absentTerminator_ from absentFrom_ on.
    std::uint8_t absentTerminator_ = 0;
    std::size_t absentFrom_ = static_cast<std::size_t>(-1);
};

}  // namespace lasmira::hpgl

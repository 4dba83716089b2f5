/*
 * Turns spaced hexadecimal byte lists into Bytes for the device tests, so expected frames can be
 * written as they travel.
 */
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>

#include "device/serial_line.h"

namespace lasmira::test {

// "FF 19 00" -> bytes; "00*12" repeats a byte.
inline Bytes hex(const std::string& text) {
    Bytes out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        std::size_t star = word.find('*');
        // A word without a star counts once. The part before any star is read in base 16, so
        // "00*12" gives twelve zero bytes.
        const int count = star == std::string::npos ? 1 : std::atoi(word.c_str() + star + 1);
        const auto v =
            static_cast<std::uint8_t>(std::strtoul(word.substr(0, star).c_str(), nullptr, 16));
        out.insert(out.end(), static_cast<std::size_t>(count), v);
    }
    return out;
}

}  // namespace lasmira::test

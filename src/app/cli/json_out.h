// The small JSON writers shared by the lasmira-cli commands: numbers in their
// shortest round-trip form (non-finite values as null) and strings with the
// escapes JSON requires.
#pragma once

#include <charconv>
#include <cmath>
#include <ostream>
#include <string>
#include <type_traits>

namespace lasmira::cli {

template <class T>
void jsonNumber(std::ostream& o, T v) {
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(v)) {
            o << "null";
            return;
        }
    }
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    o.write(buf, r.ptr - buf);
}

// How bytes from 0x7F up are written: as they stand (text already in UTF-8)
// or each as \u00XX (raw bytes of a foreign file, which need not be UTF-8).
enum class HighBytes { Verbatim, Escaped };

inline void jsonString(std::ostream& o, const std::string& s,
                       HighBytes high = HighBytes::Verbatim) {
    constexpr const char* hex = "0123456789abcdef";
    o << '"';
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                o << "\\\"";
                break;
            case '\\':
                o << "\\\\";
                break;
            case '\n':
                o << "\\n";
                break;
            case '\r':
                o << "\\r";
                break;
            case '\t':
                o << "\\t";
                break;
            default:
                if (c < 0x20 || (c >= 0x7F && high == HighBytes::Escaped)) {
                    o << "\\u00" << hex[c >> 4] << hex[c & 15];
                } else {
                    o << ch;
                }
        }
    }
    o << '"';
}

}  // namespace lasmira::cli

/*
 * Converts a binary DXF into the equivalent text DXF of alternating code and value lines.
 * isBinaryDxf checks the leading sentinel. transcodeBinaryDxf reads group codes with a ByteReader
 * and lets valueType pick each value's binary encoding from the code's range. It writes every
 * complete pair as text and stops at the EOF pair, an unknown code or a value cut short. The text
 * always ends with an EOF pair, and complete says whether the file's own EOF pair was reached.
 */
#include "geometry/dxf/binary_dxf.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "model/bytes.h"

namespace lasmira::dxf {

namespace {

// The explicit length keeps the final NUL inside the 22-byte sentinel; built from the literal
// alone, the view would stop before it.
constexpr std::string_view Sentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

enum class ValueType { String, Double, Int16, Int32, Int64, Bool, Chunk, Unknown };

// The value type of a group code, by its range.
ValueType valueType(int code) {
    // Codes outside every listed range are Unknown, which stops the transcoding.
    if (code >= 0 && code <= 9) return ValueType::String;
    if (code >= 10 && code <= 59) return ValueType::Double;
    if (code >= 60 && code <= 79) return ValueType::Int16;
    if (code >= 90 && code <= 99) return ValueType::Int32;
    if (code == 100 || code == 101 || code == 102 || code == 105) return ValueType::String;
    if (code >= 110 && code <= 149) return ValueType::Double;
    if (code >= 160 && code <= 169) return ValueType::Int64;
    if (code >= 170 && code <= 179) return ValueType::Int16;
    if (code >= 210 && code <= 239) return ValueType::Double;
    if (code >= 270 && code <= 289) return ValueType::Int16;
    if (code >= 290 && code <= 299) return ValueType::Bool;
    if (code >= 300 && code <= 309) return ValueType::String;
    if (code >= 310 && code <= 319) return ValueType::Chunk;
    if (code >= 320 && code <= 369) return ValueType::String;
    if (code >= 370 && code <= 389) return ValueType::Int16;
    if (code >= 390 && code <= 399) return ValueType::String;
    if (code >= 400 && code <= 409) return ValueType::Int16;
    if (code >= 410 && code <= 419) return ValueType::String;
    if (code >= 420 && code <= 429) return ValueType::Int32;
    if (code >= 430 && code <= 439) return ValueType::String;
    if (code >= 440 && code <= 459) return ValueType::Int32;
    if (code >= 460 && code <= 469) return ValueType::Double;
    if (code >= 470 && code <= 481) return ValueType::String;
    if (code == 999) return ValueType::String;
    // 1004 is tested before the 1000..1009 range, so it reads as a chunk rather than a string.
    if (code == 1004) return ValueType::Chunk;
    if (code >= 1000 && code <= 1009) return ValueType::String;
    if (code >= 1010 && code <= 1059) return ValueType::Double;
    if (code >= 1060 && code <= 1070) return ValueType::Int16;
    if (code == 1071) return ValueType::Int32;
    return ValueType::Unknown;
}

template <typename T>
void appendNumber(std::string& out, T v) {
    // The 40-character buffer exceeds the longest shortest-form double (about 24 characters) and
    // any 64-bit integer.
    std::array<char, 40> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    out.append(buf.data(), r.ptr);
}

void appendDouble(std::string& out, double v) {
    // Non-finite values have no DXF text form; they would only poison the
    // geometry downstream.
    if (!std::isfinite(v)) v = 0.0;
    // to_chars without a format writes the shortest text that reads back as the same double.
    appendNumber(out, v);
}

const char* hexDigits = "0123456789ABCDEF";

}  // namespace

bool isBinaryDxf(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= Sentinel.size() &&
           std::memcmp(bytes.data(), Sentinel.data(), Sentinel.size()) == 0;
}

BinaryTranscodeResult transcodeBinaryDxf(std::span<const std::uint8_t> bytes) {
    BinaryTranscodeResult result;
    if (!isBinaryDxf(bytes)) {
        // Input without the sentinel yields just an EOF pair, with complete left false.
        result.text = "0\nEOF\n";
        return result;
    }
    ByteReader in(bytes.data(), bytes.size());
    in.skip(Sentinel.size());
    // Release 12 files write the first code (0) as one byte, so "SECTION"
    // follows at once; newer files write it as two bytes.
    const bool wideCodes = bytes.size() > Sentinel.size() + 1 && bytes[Sentinel.size() + 1] == 0;

    std::string& out = result.text;
    out.reserve(bytes.size() * 2);
    while (!in.atEnd()) {
        int code;
        if (wideCodes) {
            code = in.i16();
        } else {
            code = in.u8();
            // In one-byte mode, 255 escapes to a following 16-bit code.
            if (code == 255) code = in.i16();
        }
        // A code that could not be read ends the output at the previous whole pair.
        if (!in.ok()) break;
        const ValueType type = valueType(code);
        if (type == ValueType::Unknown) break;

        std::string value;
        bool truncated = false;
        switch (type) {
            case ValueType::String: {
                // The string runs from the reader's position to the next NUL in the raw bytes.
                const std::size_t start = in.pos();
                std::size_t end = start;
                while (end < bytes.size() && bytes[end] != 0) ++end;
                if (end >= bytes.size()) {
                    truncated = true;  // no terminating NUL: the file was cut short
                    break;
                }
                value.assign(reinterpret_cast<const char*>(bytes.data() + start), end - start);
                // A line break inside a value would split the text pair.
                for (char& c : value)
                    if (c == '\r' || c == '\n') c = ' ';
                // Moves past the string and its NUL together.
                in.skip(end - start + 1);
                break;
            }
            case ValueType::Double:
                appendDouble(value, in.f64());
                break;
            case ValueType::Int16:
                appendNumber(value, in.i16());
                break;
            case ValueType::Int32:
                appendNumber(value, in.i32());
                break;
            case ValueType::Int64:
                // The 8 bytes are read unsigned and reinterpreted as a signed value.
                appendNumber(value, static_cast<std::int64_t>(in.u64()));
                break;
            case ValueType::Bool:
                appendNumber(value, static_cast<int>(in.u8()));
                break;
            case ValueType::Chunk: {
                // A chunk is one length byte followed by that many bytes, each written as two
                // uppercase hex digits; bytes 1F A0 become "1FA0".
                const std::size_t n = in.u8();
                const std::string raw = in.str(n);
                for (unsigned char c : raw) {
                    value.push_back(hexDigits[c >> 4]);
                    value.push_back(hexDigits[c & 15]);
                }
                break;
            }
            case ValueType::Unknown:
                break;
        }
        // A pair is written only once its value was read in full, so a cut-short file ends after
        // its last whole pair.
        if (!in.ok() || truncated) break;
        appendNumber(out, code);
        out.push_back('\n');
        out += value;
        out.push_back('\n');
        // The file's own EOF pair ends the text, so no second EOF is appended.
        if (code == 0 && value == "EOF") {
            result.complete = true;
            return result;
        }
    }
    // Closes the text with an EOF pair whenever the loop stopped early.
    out += "0\nEOF\n";
    return result;
}

}  // namespace lasmira::dxf

// Binary DXF to ASCII DXF, in memory.
//
// A binary DXF file starts with the 22-byte sentinel "AutoCAD Binary DXF"
// CR LF SUB NUL and then holds the same group code / value pairs as an ASCII
// file, packed: the group code as one byte (release 12 and older; 255
// escapes to a following 16-bit code) or as a 16-bit little-endian number
// (release 13 and newer), and the value in a form fixed by the code's range
// (NUL-terminated string, 8-byte double, 16/32/64-bit integer, 1-byte bool,
// or a length-prefixed binary chunk). The transcoder writes each pair as two
// text lines so the ASCII reader handles both kinds of file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lasmira::dxf {

// True when the bytes start with the binary DXF sentinel.
bool isBinaryDxf(std::span<const std::uint8_t> bytes);

struct BinaryTranscodeResult {
    std::string text;       // ASCII DXF, always ending with the "0 / EOF" pair
    bool complete = false;  // false: the input ended early or held an unknown code
};

// Transcodes a binary DXF file (sentinel included) into ASCII text, up to the
// EOF marker or the first damage. The output grows at most linearly with the
// input (a few dozen characters per value).
BinaryTranscodeResult transcodeBinaryDxf(std::span<const std::uint8_t> bytes);

}  // namespace lasmira::dxf

// Reads DXF bytes (ASCII or binary) into a Drawing.
//
// The text is split into group code / value pairs by our own tokenizer,
// which tolerates damaged files: a UTF-8 byte order mark, CR, LF or CR LF
// line ends, blanks around codes and values, lines that are not a group code
// (skipped until the pairs line up again), anything after the EOF marker, a
// missing ENDSEC or ENDBLK. Only the records of what can be cut are looked
// at (layers, $INSUNITS, blocks, LINE, ARC, CIRCLE, ELLIPSE, LWPOLYLINE,
// POLYLINE with its VERTEX records, SPLINE, INSERT); vertices, knots and
// control points are taken as they stand in the record, whatever count the
// record claims, so a wrong or absurd count costs nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/dxf/dxf_drawing.h"

namespace lasmira::dxf {

struct ReadInfo {
    bool binary = false;
    bool reachedEof = false;  // the EOF marker was read (else the file ended early)
    std::size_t groups = 0;   // group code / value pairs read
    // Records of the ENTITIES section by type, in order of first appearance
    // (VERTEX and SEQEND belong to their POLYLINE, ATTRIB to its INSERT).
    std::vector<std::pair<std::string, std::size_t>> entityTypes;
};

// Whether entities of this type are read (the others are counted as left out).
bool isReadEntityType(std::string_view type);

// A group value as a number, the way a C++ stream in the classic locale reads
// it: leading blanks skipped, a decimal comma taken as a point, the longest
// prefix of the form [sign] digits [. digits] [e [sign] digits] read and the
// rest ignored; 0 when that prefix is no number (or an exponent has no
// digits), the largest double (with its sign) when the magnitude is beyond
// a double. The text ends at a NUL byte.
double parseReal(std::string_view text);

// A group value as an integer, as strtol reads it in base 10 (blanks, sign,
// digits up to the first other character; 0 when there are none), clamped to
// the range of a long and then taken modulo 2^32.
int parseInt(std::string_view text);

Drawing readDrawing(std::span<const std::uint8_t> bytes, ReadInfo* info = nullptr);

}  // namespace lasmira::dxf

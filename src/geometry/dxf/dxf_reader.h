// Reads DXF bytes (ASCII or binary) into a Drawing through dxflib.
//
// The text is split into group code / value pairs by our own tokenizer,
// which tolerates damaged files: a UTF-8 byte order mark, CR, LF or CR LF
// line ends, blanks around codes and values, lines that are not a group code
// (skipped until the pairs line up again), anything after the EOF marker, a
// missing ENDSEC or ENDBLK. A filter then hands dxflib only the groups of
// what can be cut (layers, $INSUNITS, blocks, LINE, ARC, CIRCLE, ELLIPSE,
// LWPOLYLINE, POLYLINE with its VERTEX records, SPLINE, INSERT), and rewrites
// the vertex, knot and control point counts of LWPOLYLINE and SPLINE to the
// numbers actually present: dxflib sizes its arrays by those counts, so a
// wrong or absurd count would otherwise make it allocate without bound or
// write out of bounds.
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

Drawing readDrawing(std::span<const std::uint8_t> bytes, ReadInfo* info = nullptr);

}  // namespace lasmira::dxf

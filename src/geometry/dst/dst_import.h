// Tajima DST embroidery import: stitches to polylines in millimetres.
//
// Layout: a 512-byte text header ("LA:name", "ST:stitches", "CO:colour
// changes", "+X:", "-X:", "+Y:", "-Y:" extents in 0.1 mm, ...; each field
// ends with CR, the header with 0x1A and blank padding), then 3-byte records.
// A record moves the needle by dx, dy in 0.1 mm (-121..121 each way), encoded
// as a balanced-ternary sum of the bits below; byte 3's two top bits give its
// meaning:
//
//   byte 1: 0x01 x+1  0x02 x-1  0x04 x+9   0x08 x-9   0x10 y-9   0x20 y+9   0x40 y-1  0x80 y+1
//   byte 2: 0x01 x+3  0x02 x-3  0x04 x+27  0x08 x-27  0x10 y-27  0x20 y+27  0x40 y-3  0x80 y+3
//   byte 3: 0x04 x+81 0x08 x-81 0x10 y-81  0x20 y+81  0x03 always set
//           0x80 jump (move without stitching), 0xC0 colour change;
//           00 00 F3 ends the design.
//
// Y grows upwards, as on the drawing. A run of stitches is one "Polyline"
// starting where the needle stood; a jump ends it; a colour change ends it
// and moves on to the next cutting layer (0..7, then 0 again). Reading stops
// at the end record, or at the end of the file when the writer left it out;
// a partial last record is ignored. The header's counts are not trusted.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "geometry/geometry_service.h"
#include "geometry/import_report.h"
#include "model/drawing.h"

namespace lasmira::dst {

inline constexpr std::size_t HeaderSize = 512;
inline constexpr double MmPerUnit = 0.1;

// The text fields of the header we know; missing numbers are 0.
struct Header {
    std::string label;
    long stitches = 0;
    long colourChanges = 0;
    long plusX = 0, minusX = 0, plusY = 0, minusY = 0;  // 0.1 mm
};

Header readHeader(std::span<const std::uint8_t> data);

// Needle displacement of one record, in 0.1 mm.
struct Move {
    int dx = 0;
    int dy = 0;
};
Move decodeMove(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);

// Appends the shapes of a DST file held in memory to `shapes` and says
// whether the file was whole. A file whose header does not start with its
// label field ("LA:") is not read. `report` (format "DST") counts the
// records read ("stitch", "jump", "colour change"), what was left out ("records
// after the shape limit", "partial record") and notes the label, a header
// count that differs from the records and a missing end record.
ReadProblem importDst(std::span<const std::uint8_t> data, std::vector<Shape>& shapes,
                      const ProgressFn& progress = {}, ImportReport* report = nullptr);

}  // namespace lasmira::dst

// Scan lines of an engraving object: the horizontal lines, one pitch apart,
// that cross the inside of its member outlines.
//
// Rules:
// - Every member is an outline, closed implicitly from its last vertex back
//   to its first; deleted members and indices outside the shape table are
//   skipped. The inside is the even-odd inside of all outlines together, so
//   a contour inside another makes a hole.
// - Line i lies at ScanOriginY + i * pitch. The lines sit half a pitch inside
//   the members' extent (the first half a pitch above the lowest vertex), so
//   a shape h mm tall gets about h / pitch lines centred in their bands; a
//   shape lower than half a pitch gets one line through its middle.
// - An edge covers the heights [lower end, upper end): a line through a
//   vertex counts the crossing once, and horizontal edges count none.
// - Xs holds the crossings in increasing X; (Xs(0), Xs(1)), (Xs(2), Xs(3)),
//   ... are the parts inside. Zero-length parts are dropped; a line with
//   nothing inside has no Xs and XCount = -1.
// - Empty lines below the lowest and above the highest line with something
//   to burn are cut off, so line 0 and line ScanLineTop always hold data.
//   RefLine of line i > 0 is the nearest line below it that holds data (the
//   next one the job compiler visits on its way down); RefLine of line 0 is 0.
// - ScanLineTop is -1 when nothing is inside, when the pitch is not a
//   positive number, or when the result would exceed the limits below.
// - ServiceByte = 1 (this rule set); ServiceData = the number of lines with
//   data, then the number of burning segments, each as a little-endian
//   32-bit count.
//
// Cost: an edge table sorted by first line and an active-edge list, so the
// work is proportional to edges + crossings, not lines x edges.
#pragma once

#include <cstdint>
#include <vector>

#include "model/drawing.h"

namespace lasmira {

inline constexpr std::int64_t MaxScanLines = 4'000'000;
inline constexpr std::int64_t MaxScanCrossings = 50'000'000;
inline constexpr std::uint8_t ScanServiceByte = 1;

void buildScanLines(std::vector<ScanLine>& lines, std::int32_t& top, EngraveObject& object,
                    const std::vector<Shape>& shapes, double pitch);

}  // namespace lasmira

// SVG import. Qt's SVG module parses the file and renders it into a paint
// device of our own whose engine records every path it is asked to draw,
// with the painter's transform, pen and brush at that moment; the recorded
// paths become polylines in millimetres. Text, images and foreign objects
// are taken out of the document before it is rendered (they are counted in
// the import report, never cut). See docs/formats/svg.md.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "geometry/geometry_service.h"
#include "geometry/import_report.h"
#include "model/drawing.h"

namespace lasmira::svg {

// An SVG length in millimetres: a number with the unit px (96 per inch, also
// without a unit), mm, cm, in, pt (72 per inch) or pc (12 pt). Nothing for
// percentages, em/ex and text that is not a length.
std::optional<double> lengthToMm(std::string_view text);

// Largest SVG file read (compressed files are not accepted).
inline constexpr std::size_t MaxSvgFileBytes = std::size_t{64} << 20;

// Appends the drawing's shapes to `shapes` (Points element 0 present,
// vertices 1..PointCount, Kind, Layer by colour, Flags 0) in millimetres,
// Y up with the page's lower-left corner at the origin. `report`, when given,
// receives the counts of what was read and left out.
ReadProblem importSvg(std::span<const std::uint8_t> bytes, std::vector<Shape>& shapes,
                      const ProgressFn& progress = {}, ImportReport* report = nullptr);

}  // namespace lasmira::svg

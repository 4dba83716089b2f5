// Feeds arbitrary bytes to the PLT importer and checks what comes out: every
// shape has its vertex list sized to PointCount with element 0, finite
// vertices and a cutting layer 0..7. The shapes then go through
// normalisation, the PLT writer (whose output must read back to the same
// number of shapes) and the scan-line builder.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "geometry/hpgl/hpgl_export.h"
#include "geometry/hpgl/hpgl_import.h"
#include "geometry/scan_lines.h"

#include "imported_shapes.h"

using namespace lasmira;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Document doc;
    hpgl::importPlt({data, size}, doc.Shapes);
    checkImportedShapes(doc.Shapes);
    if (doc.ShapeCount() == 0) return 0;

    normalise(doc, 1, doc.DrawingExtent);
    const std::string text = hpgl::exportPlt(doc);
    std::vector<Shape> back(1);
    hpgl::importPlt({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, back);
    checkImportedShapes(back);
    std::int32_t live = 0;
    for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n)
        if (!(doc.Shapes[static_cast<std::size_t>(n)].Flags & ShapeDeleted)) ++live;
    // Rounding to plotter units may merge a short shape into a single point,
    // which the reader drops; it never adds one.
    if (static_cast<std::int32_t>(back.size()) - 1 > live) std::abort();

    // Scan lines over everything, about a thousand lines high.
    EngraveObject object;
    for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n) object.Members.push_back(n);
    object.MemberCount = doc.ShapeCount();
    const double height = doc.DrawingExtent.MaxY - doc.DrawingExtent.MinY;
    const double pitch = height > 0 ? height / 1000.0 : 0.1;
    buildScanLines(doc.ScanLines, doc.ScanLineTop, object, doc.Shapes, pitch);
    if (doc.ScanLineTop >= 0) {
        if (doc.ScanLines.size() != static_cast<std::size_t>(doc.ScanLineTop) + 1) std::abort();
        for (const ScanLine& l : doc.ScanLines) {
            if (l.XCount != static_cast<std::int32_t>(l.Xs.size()) - 1) std::abort();
            if (!std::is_sorted(l.Xs.begin(), l.Xs.end())) std::abort();
        }
        if (doc.ScanLines.front().XCount <= 0 || doc.ScanLines.back().XCount <= 0) std::abort();
    }
    return 0;
}

/*
 * Turns a drawing into HPGL text. exportOrder collects the exportable shapes, first as the cutting
 * groups list them and then the rest in table order, and buckets them by layer. exportPlt walks
 * that order, selects a new pen whenever the layer changes, and writes each shape as one pen-up
 * move followed by pen-down runs.
 */
#include "geometry/hpgl/hpgl_export.h"

#include <array>

#include "geometry/hpgl/hpgl_import.h"
#include "model/numeric.h"

namespace lasmira::hpgl {

namespace {

constexpr int PairsPerCommand = 32;

// Index 0 and indices past ShapeCount are refused, and the size test guarantees that
// Points[PointCount] exists before the export reads it.
bool exportable(const Document& doc, std::int32_t n) {
    if (n < 1 || n > doc.ShapeCount()) return false;
    const Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
    return (s.Flags & ShapeDeleted) == 0 && s.PointCount >= 2 &&
           s.Points.size() > static_cast<std::size_t>(s.PointCount);
}

void appendCoordinate(std::string& out, double mm) {
    out += std::to_string(roundToInt32(mm * UnitsPerMm));
}

}  // namespace

std::vector<std::int32_t> exportOrder(const Document& doc) {
    const auto count = static_cast<std::size_t>(doc.ShapeCount() < 0 ? 0 : doc.ShapeCount());
    std::vector<bool> seen(count + 1, false);
    std::array<std::vector<std::int32_t>, 8> byLayer;

    auto take = [&](std::int32_t n) {
        // seen stops a shape that several groups hold, or that the table walk meets again, from
        // being written twice.
        if (!exportable(doc, n) || seen[static_cast<std::size_t>(n)]) return;
        seen[static_cast<std::size_t>(n)] = true;
        byLayer[static_cast<std::size_t>(doc.Shapes[static_cast<std::size_t>(n)].Layer & 7)]
            .push_back(n);
    };

    for (const LayerGroups& lg : doc.Groups) {
        for (std::int32_t g = 0;
             g <= lg.LastGroup && g < static_cast<std::int32_t>(lg.Groups.size()); ++g) {
            const ShapeGroup& group = lg.Groups[static_cast<std::size_t>(g)];
            for (std::int32_t m = 0;
                 m <= group.LastMember && m < static_cast<std::int32_t>(group.Members.size());
                 ++m) {
                take(group.Members[static_cast<std::size_t>(m)]);
            }
        }
    }
    // Shapes that no group held follow in table order, each placed in its own layer's bucket.
    for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n) take(n);

    std::vector<std::int32_t> order;
    for (const auto& l : byLayer) order.insert(order.end(), l.begin(), l.end());
    return order;
}

std::string exportPlt(const Document& doc) {
    std::string out = "IN;\n";
    int currentLayer = -1;
    for (const std::int32_t n : exportOrder(doc)) {
        const Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
        const int layer = s.Layer & 7;
        // currentLayer starts at -1, so the first shape always emits an SP.
        if (layer != currentLayer) {
            out += "SP" + std::to_string(layer + 1) + ";\n";
            currentLayer = layer;
        }
        out += "PU";
        appendCoordinate(out, s.Points[1].X);
        out += ',';
        appendCoordinate(out, s.Points[1].Y);
        out += ";\n";
        // Vertices 2..PointCount go out in runs of 32 pairs: with PointCount 40, one PD holds
        // vertices 2..33 and the next holds 34..40.
        for (std::int32_t i = 2; i <= s.PointCount; i += PairsPerCommand) {
            out += "PD";
            const std::int32_t last = std::min(s.PointCount, i + PairsPerCommand - 1);
            for (std::int32_t j = i; j <= last; ++j) {
                if (j > i) out += ',';
                const PointD& p = s.Points[static_cast<std::size_t>(j)];
                appendCoordinate(out, p.X);
                out += ',';
                appendCoordinate(out, p.Y);
            }
            out += ";\n";
        }
    }
    out += "PU;SP0;\n";
    return out;
}

}  // namespace lasmira::hpgl

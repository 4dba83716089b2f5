// Heap memory of an opened drawing per shape and per vertex: not a Google
// Benchmark program, it prints one table. Each drawing is made as a DXF file
// in memory, then imported (shape records and vertex lists), normalised
// (bounds, closed bit, segment cache, work lists), given one-member groups
// as the drawing-order sort does, and given its object tree; the heap in use
// is read after each step (glibc's mallinfo2, so Linux only; elsewhere the
// program says so and exits 0). Arguments are ignored, so bench/run_all.sh
// can pass its Google Benchmark options.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "generated_dxf.h"
#include "geometry/dxf/dxf_import.h"
#include "model/drawing.h"
#include "model/object_tree.h"
#include "model/tree_layout.h"

using namespace lasmira;

namespace {

#if defined(__GLIBC__)
std::size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}
#endif

// n closed polygons of k vertices each (k = 2: lines) as LWPOLYLINEs, on a
// grid, 10 mm across, so no vertex falls to the 0.08 mm spacing rule.
std::vector<std::uint8_t> polygons(int n, int k) {
    std::string out = "0\nSECTION\n2\nENTITIES\n";
    char buf[64];
    for (int i = 0; i < n; ++i) {
        const double cx = (i % 1000) * 12.0, cy = (i / 1000) * 12.0;
        out +=
            "0\nLWPOLYLINE\n8\n0\n90\n" + std::to_string(k) + "\n70\n" + (k > 2 ? "1" : "0") + "\n";
        for (int j = 0; j < k; ++j) {
            const double a = 6.283185307179586 * j / k;
            std::snprintf(buf, sizeof buf, "10\n%.4f\n20\n%.4f\n", cx + 5 * std::cos(a),
                          cy + 5 * std::sin(a));
            out += buf;
        }
    }
    out += "0\nENDSEC\n0\nEOF\n";
    return {out.begin(), out.end()};
}

void measure(const char* name, const std::vector<std::uint8_t>& bytes) {
#if defined(__GLIBC__)
    malloc_trim(0);
    Document doc;
    ObjectTree tree;
    const std::size_t h0 = heapInUse();
    dxf::importDxf(bytes, doc.Shapes);
    const std::size_t h1 = heapInUse();
    normalise(doc, 1, doc.DrawingExtent);
    for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n) {
        const Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
        if (s.isDrawn()) doc.appendGroup(s.cuttingLayer(), n);
    }
    const std::size_t h2 = heapInUse();
    rebuildTreeFull(tree, doc, DefaultRootOrder);
    const std::size_t h3 = heapInUse();

    std::size_t shapes = 0, vertices = 0;
    for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n) {
        const Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
        if (!s.isDrawn()) continue;
        ++shapes;
        vertices += static_cast<std::size_t>(s.PointCount);
    }
    const double ps = shapes ? static_cast<double>(shapes) : 1.0;
    const double pv = vertices ? static_cast<double>(vertices) : 1.0;
    std::printf("| %s | %zu | %zu | %.0f | %.1f | %.0f | %.0f | %.0f | %.1f |\n", name, shapes,
                vertices, static_cast<double>(h1 - h0) / ps, static_cast<double>(h1 - h0) / pv,
                static_cast<double>(h2 - h1) / ps, static_cast<double>(h3 - h2) / ps,
                static_cast<double>(h3 - h0) / ps, static_cast<double>(h3 - h0) / pv);
#else
    (void)name;
    (void)bytes;
#endif
}

}  // namespace

int main() {
#if !defined(__GLIBC__)
    std::puts("shape_memory_bench: needs glibc's mallinfo2; nothing measured");
    return 0;
#else
    std::puts(
        "| drawing | shapes | vertices | shapes B/shape | shapes B/vertex | groups and "
        "lists B/shape | tree B/shape | total B/shape | total B/vertex |");
    std::puts("|---|---|---|---|---|---|---|---|---|");
    measure("200,000 lines", polygons(200000, 2));
    measure("100,000 octagons", polygons(100000, 8));
    measure("20,000 polygons of 100 vertices", polygons(20000, 100));
    measure("generated 200,000-entity DXF", bench::generatedDxf200k());
    return 0;
#endif
}

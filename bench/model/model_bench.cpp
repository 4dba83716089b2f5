// Speed of the model operations every import and every reorder goes through:
// normalising a large imported drawing and rebuilding the object tree.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "model/drawing.h"
#include "model/object_tree.h"
#include "model/tree_layout.h"

using namespace lasmira;

namespace {

// 100,000 ten-vertex polylines (1,000,000 vertices) spread over the eight
// cutting layers. Every fifth shape carries a vertex 0.05 mm after its
// predecessor, which normalisation drops, and every tenth is a closed
// outline, so both the compaction and the closed test do real work.
Document importedDrawing() {
    constexpr int Shapes = 100000;
    constexpr int Vertices = 10;
    Document doc;
    doc.Shapes.reserve(Shapes + 1);
    std::vector<PointD> pts(Vertices);
    for (int i = 0; i < Shapes; ++i) {
        const double x0 = (i % 1000) * 3.0;
        const double y0 = (i / 1000) * 3.0;
        for (int v = 0; v < Vertices; ++v)
            pts[static_cast<std::size_t>(v)] = {x0 + 0.25 * v, y0 + ((v & 1) ? 0.5 : 0.0)};
        if (i % 5 == 0) pts[4] = {pts[3].X + 0.05, pts[3].Y};
        if (i % 10 == 0) pts.back() = pts.front();
        appendShape(doc, pts, static_cast<std::uint8_t>(i % 8), "Polyline", false);
    }
    return doc;
}

void BM_Normalise1MVertices(benchmark::State& state) {
    const Document prepared = importedDrawing();
    Document doc;
    for (auto _ : state) {
        state.PauseTiming();
        doc = prepared;  // normalisation changes the shapes; start from the import each time
        state.ResumeTiming();
        Extent out;
        normalise(doc, 1, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_Normalise1MVertices)->Unit(benchmark::kMillisecond);

// 200,000 shapes, each in its own one-member group, over the eight layers:
// the tree after opening a large drawing.
void BM_RebuildTreeFull200kShapes(benchmark::State& state) {
    constexpr int Shapes = 200000;
    Document doc;
    doc.Shapes.reserve(Shapes + 1);
    const std::vector<PointD> pts{{0, 0}, {10, 0}};
    for (int i = 0; i < Shapes; ++i)
        appendShape(doc, pts, static_cast<std::uint8_t>(i % 8), "Line", false);
    ObjectTree tree;
    for (auto _ : state) {
        rebuildTreeFull(tree, doc, DefaultRootOrder);
        benchmark::DoNotOptimize(tree.size());
    }
    state.SetItemsProcessed(state.iterations() * Shapes);
}
BENCHMARK(BM_RebuildTreeFull200kShapes)->Unit(benchmark::kMillisecond);

}  // namespace

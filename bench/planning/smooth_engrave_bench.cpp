// Speed of the smoothing command over many polylines, and of making one
// engraving object over many closed shapes (scan lines at 0.1 mm).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/geometry_service.h"
#include "model/tree_layout.h"
#include "model/workspace.h"
#include "planning/engraving.h"
#include "planning/smoothing.h"

using namespace lasmira;

namespace {

// 100,000 open polylines of 20 vertices: gentle bends (about 5 degrees per
// vertex, 1 to 3 mm steps) with a sharp corner now and then, as digitised
// or embroidery outlines are.
Document gentlePolylines() {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> bend(-0.12, 0.12), step(1.0, 3.0), place(0.0, 1000.0);
    Document doc;
    // Reserves one more slot than there are shapes, because shapes are read back by index from 1
    // to ShapeCount.
    doc.Shapes.reserve(100001);
    std::vector<PointD> pts(20);
    for (int k = 0; k < 100000; ++k) {
        // A draw from 0 to 1000 works as a random starting angle, since cos and sin repeat every
        // 2π.
        double heading = place(rng);
        pts[0] = {place(rng), place(rng)};
        for (std::size_t i = 1; i < pts.size(); ++i) {
            // At vertices 7 and 14 the heading turns by 1.6 rad (about 92 degrees), giving the
            // sharp corners; every other vertex bends by at most ±0.12 rad (about 7 degrees).
            heading += i % 7 == 0 ? 1.6 : bend(rng);
            const double len = step(rng);
            pts[i] = {pts[i - 1].X + len * std::cos(heading),
                      pts[i - 1].Y + len * std::sin(heading)};
        }
        appendShape(doc, pts, 0, "Polyline", false);
    }
    return doc;
}

void BM_Smooth100kPolylines20Vertices(benchmark::State& state) {
    // The drawing is built once, outside the timed loop; each iteration smooths its own copy,
    // because smoothing changes the document in place.
    const Document source = gentlePolylines();
    std::vector<std::int32_t> all;
    // Shape numbers 1 to ShapeCount, so every shape is smoothed.
    for (std::int32_t n = 1; n <= source.ShapeCount(); ++n) all.push_back(n);
    std::int64_t vertices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<Document>(source);
        state.ResumeTiming();
        smoothShapes(*doc, all, SmoothParams{135, 0.02f});
        state.PauseTiming();
        // Vertices are counted with timing paused, and only the last iteration's count is
        // reported.
        vertices = 0;
        for (std::int32_t n = 1; n <= doc->ShapeCount(); ++n)
            vertices += doc->Shapes[static_cast<std::size_t>(n)].PointCount;
        // The copy is freed while timing is paused, so neither building nor destroying it is
        // measured.
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["vertices_after"] = static_cast<double>(vertices);
}
BENCHMARK(BM_Smooth100kPolylines20Vertices)->Unit(benchmark::kMillisecond);

// 10,000 circles (3 mm across, 37 vertices) on a 6 x 4 mm grid filling
// 600 x 400 mm, all selected, made into one object on engraving layer 0 at
// 0.1 mm between lines.
std::unique_ptr<Workspace> circleField() {
    auto ws = std::make_unique<Workspace>();
    clearTreeToRoots(ws->Tree, ws->Config.RootOrder);
    ws->Config.EngraveStepUnit = 0.01;
    ws->Layers[8].Density = 10;
    std::vector<PointD> pts(37);
    for (int row = 0; row < 100; ++row)
        for (int col = 0; col < 100; ++col) {
            // Circle centres sit in the middle of 6 x 4 mm cells; for example, column 99 and row
            // 99 give (597, 398), inside 600 x 400 mm.
            const double cx = col * 6.0 + 3.0, cy = row * 4.0 + 2.0;
            for (std::size_t i = 0; i < pts.size(); ++i) {
                // Dividing by 36 over 37 points puts point 36 at 2π, back on point 0, so the
                // outline closes.
                const double a = 2 * std::numbers::pi * static_cast<double>(i) / 36;
                pts[i] = {cx + 1.5 * std::cos(a), cy + 1.5 * std::sin(a)};
            }
            const std::int32_t n = appendShape(ws->Doc, pts, 0, "Circle", true);
            // The shape's selected flag and the document's selection list are both set, so the two
            // stay in step.
            ws->Doc.Shapes[static_cast<std::size_t>(n)].Flags |= ShapeSelected;
            ws->Doc.Selection.push_back(n);
        }
    return ws;
}

void BM_CreateEngraving10kShapes(benchmark::State& state) {
    const std::unique_ptr<Workspace> source = circleField();
    GeometryService geometry;
    // The builder captures geometry by reference, so geometry must outlive every call made inside
    // the loop.
    const ScanLineBuilder build = [&geometry](std::vector<ScanLine>& l, std::int32_t& top,
                                              EngraveObject& o, const std::vector<Shape>& s,
                                              double pitch) {
        geometry.BuildScanLines(l, top, o, s, pitch);
    };
    std::int32_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration gets a fresh workspace with only Doc, Layers and Config copied and the
        // tree reset, so every creation starts from the same state.
        auto ws = std::make_unique<Workspace>();
        ws->Doc = source->Doc;
        ws->Layers = source->Layers;
        ws->Config = source->Config;
        clearTreeToRoots(ws->Tree, ws->Config.RootOrder);
        state.ResumeTiming();
        if (createEngraveObject(*ws, 8, build) != EngraveCreate::Created)
            state.SkipWithError("no object made");
        state.PauseTiming();
        // ScanLineTop is taken as the highest index in use, so the line count is one more than it.
        lines = ws->Doc.ScanLineTop + 1;
        ws.reset();
        state.ResumeTiming();
    }
    state.counters["scan_lines"] = lines;
}
BENCHMARK(BM_CreateEngraving10kShapes)->Unit(benchmark::kMillisecond);

}  // namespace

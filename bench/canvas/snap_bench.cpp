// Snapping on a large drawing: 125,000 selected eight-vertex shapes offer
// all their 1,000,000 vertices as snap points. Building the points and
// their grid happens once when a drawing tool starts; the look-up runs on
// every pointer move and must stay well under a millisecond.
#include <benchmark/benchmark.h>

#include <cmath>

#include "canvas/canvas.h"
#include "canvas/commands/drawing_tools.h"
#include "canvas/commands/snap.h"
#include "canvas/commands/transform.h"
#include "geometry/geometry_service.h"

using namespace lasmira;

namespace {

constexpr int Shapes = 125000;

std::uint32_t seed = 12345;
double next() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
}

// Small octagons over a 1000 x 700 mm sheet, all selected; a 200 mm hole in
// the middle holds none (the look-up that finds nothing near).
Workspace& drawing() {
    static Workspace ws = [] {
        Workspace w;
        w.Doc.Shapes.reserve(Shapes + 1);
        while (w.Doc.ShapeCount() < Shapes) {
            const double cx = next() * 990.0 + 5, cy = next() * 690.0 + 5;
            if (std::hypot(cx - 500, cy - 350) < 100) continue;
            std::vector<PointD> pts;
            for (int k = 0; k < 8; ++k)
                pts.push_back({cx + 2 * std::cos(k * 0.785), cy + 2 * std::sin(k * 0.785)});
            const std::int32_t n = appendShape(w.Doc, pts, 0, "Polyline", false);
            w.Doc.Shapes[static_cast<std::size_t>(n)].Flags |= ShapeSelected;
            w.Doc.Selection.push_back(n);
        }
        return w;
    }();
    return ws;
}

const SnapIndex& index() {
    static SnapIndex i = [] {
        SnapIndex s;
        s.build(BuildSnapPoints(drawing().Doc));
        return s;
    }();
    return i;
}

void BM_BuildSnapPoints1MVertices(benchmark::State& state) {
    const Document& d = drawing().Doc;
    for (auto _ : state) {
        SnapIndex s;
        s.build(BuildSnapPoints(d));
        benchmark::DoNotOptimize(s.points().data());
    }
    state.counters["points"] = static_cast<double>(index().points().size());
}
BENCHMARK(BM_BuildSnapPoints1MVertices)->Unit(benchmark::kMillisecond);

// One look-up per iteration at random pointer positions; the tolerance is
// 30 pixels at `range(0)` / 1000 pixels per mm.
void BM_SnapLookup1MVertices(benchmark::State& state) {
    const SnapIndex& s = index();
    const double tol = 30.0 / (static_cast<double>(state.range(0)) / 1000.0);
    std::int64_t found = 0;
    for (auto _ : state) {
        const double x = next() * 1000.0, y = next() * 700.0;
        found += s.nearest(x, y, tol * tol) >= 0;
    }
    state.counters["tolerance_mm"] = tol;
    state.counters["hit_rate"] =
        static_cast<double>(found) / static_cast<double>(state.iterations());
}
// The whole sheet on a 1000-pixel canvas (1 px/mm), zoomed out ten times
// (0.1 px/mm: the tolerance covers a sixth of the sheet) and zoomed in ten times.
BENCHMARK(BM_SnapLookup1MVertices)->Arg(1000)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The pointer over the empty hole: no point within 30 mm, every cell in
// reach is looked at.
void BM_SnapLookupMiss(benchmark::State& state) {
    const SnapIndex& s = index();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.nearest(500 + next(), 350 + next(), 30.0 * 30.0));
}
BENCHMARK(BM_SnapLookupMiss)->Unit(benchmark::kMicrosecond);

// A view that draws nothing: what remains is the canvas logic of a pointer
// move (snap, rubber band, marker).
class NullView : public CanvasView {
public:
    int widthPx() const override { return 1000; }
    int heightPx() const override { return 700; }
    void beginRedraw() override {}
    void endRedraw() override {}
    void drawShape(std::int32_t, std::uint8_t) override {}
    void paintBitmap(std::int32_t, const PixelRect&) override {}
    void drawOutline(const std::array<PixelPoint, 5>&, bool) override {}
    void invertBox(PixelPoint, PixelPoint) override {}
    void invertPolyline(const PixelPoint*, int) override {}
    void showCanvas() override {}
    void placeTableOutline(const PixelRect&) override {}
    void setStartMarker(const std::optional<StartMarker>&) override {}
    void setSnapMarker(const std::optional<PixelPoint>&) override {}
    PointerPoll pollPointer() override { return {}; }
    void setPointerImage(int) override {}
    void takeFocus() override {}
    void setSelectionText(const std::string&) override {}
    void setPointerText(const std::string&) override {}
    void showViewMode(std::uint8_t) override {}
    void setViewModeItemsEnabled(bool) override {}
    void showSelectionMode(std::uint8_t) override {}
    void setDeleteEngravingEnabled(bool) override {}
    void selectTreeNode(const std::string&) override {}
};

// Pointer moves over the fitted drawing while the line tool shows its rubber band.
void BM_PointerMoveWithLineTool(benchmark::State& state) {
    Workspace& ws = drawing();
    ws.Doc.ViewScale = 1.0;
    ws.Doc.ViewOriginX = 0;
    ws.Doc.ViewOriginY = 700;
    NullView view;
    SilentHost host;
    GeometryService geo;
    Canvas canvas(ws, view, host);
    DrawingTools tools(canvas, geo);
    tools.start(OpLine);
    tools.FeedDrawingInput(500, 350);
    for (auto _ : state) canvas.pointerMove(next() * 1000.0, next() * 700.0, false, false);
    canvas.commands().EndCommand();
}
BENCHMARK(BM_PointerMoveWithLineTool)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

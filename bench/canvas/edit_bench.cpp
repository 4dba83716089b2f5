// The edit commands on a large selection: capturing and committing a move of
// 1,000,000 vertices and undoing it, and one preview frame while the pointer
// drags a 100,000-vertex selection over the real canvas widget.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "canvas/canvas.h"
#include "canvas/commands/transform.h"
#include "model/host.h"
#include "ui/canvas_widget.h"

using namespace lasmira;

namespace {

// `shapes` ten-vertex zigzags spread over a 1000 x 700 mm sheet.
void fill(Workspace& w, int shapes) {
    w.Doc.reset();
    w.Doc.Shapes.reserve(static_cast<std::size_t>(shapes) + 1);
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
    };
    for (int i = 0; i < shapes; ++i) {
        const double x0 = next() * 990.0, y0 = next() * 690.0;
        std::vector<PointD> pts;
        for (int k = 0; k < 10; ++k) pts.push_back({x0 + k * 1.0, y0 + next() * 10.0});
        appendShape(w.Doc, pts, static_cast<std::uint8_t>(i % 8), "Polyline", false);
    }
    w.Config.TableWidth = 1000;
    w.Config.TableHeight = 700;
}

void selectAll(Document& d) {
    d.Selection.assign(1, 0);
    for (std::int32_t n = 1; n <= d.ShapeCount(); ++n) {
        d.Shapes[static_cast<std::size_t>(n)].Flags |= ShapeSelected;
        d.Selection.push_back(n);
    }
}

Workspace& million() {
    static Workspace ws = [] {
        Workspace w;
        fill(w, 100000);
        return w;
    }();
    return ws;
}

// Select, capture about a base point and commit a move of every vertex.
void BM_Move1MVertices(benchmark::State& state) {
    Workspace& ws = million();
    std::vector<PreviewRecord> previews;
    for (auto _ : state) {
        state.PauseTiming();
        selectAll(ws.Doc);
        state.ResumeTiming();
        beginTransform(ws.Doc, 500, 350, OpMove, ViewTransform{1.0, 0, 700}, previews);
        ws.Doc.PendingOp.OffsetX = 3;
        ws.Doc.PendingOp.OffsetY = -2;
        commitTransform(ws, previews);
        state.PauseTiming();
        undoLast(ws, false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Move1MVertices)->Unit(benchmark::kMillisecond);

// Undo of that move: every vertex inverted from the record.
void BM_UndoMove1MVertices(benchmark::State& state) {
    Workspace& ws = million();
    std::vector<PreviewRecord> previews;
    for (auto _ : state) {
        state.PauseTiming();
        selectAll(ws.Doc);
        beginTransform(ws.Doc, 500, 350, OpMove, ViewTransform{1.0, 0, 700}, previews);
        ws.Doc.PendingOp.OffsetX = 3;
        ws.Doc.PendingOp.OffsetY = -2;
        commitTransform(ws, previews);
        state.ResumeTiming();
        undoLast(ws, false);
    }
}
BENCHMARK(BM_UndoMove1MVertices)->Unit(benchmark::kMillisecond);

// One pointer move while a move command drags 10,000 ten-vertex shapes: the
// preview erased and drawn again (inverted) on the widget's canvas image.
void BM_PreviewFrame100kVertices(benchmark::State& state) {
    Workspace ws;
    fill(ws, 10000);
    SilentHost host;
    CanvasWidget widget(ws);
    widget.resize(1000, 700);
    Canvas canvas(ws, widget, host);
    widget.setCanvas(&canvas);
    canvas.fitDrawing();
    selectAll(ws.Doc);
    canvas.commands().startMove();
    canvas.commands().ParseCommandLine();  // Enter: the centre is the base point
    int x = 300;
    for (auto _ : state) {
        x = x == 300 ? 310 : 300;
        canvas.pointerMove(x, 300, false, false);
    }
    canvas.cancel();
}
BENCHMARK(BM_PreviewFrame100kVertices)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

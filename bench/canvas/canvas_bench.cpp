// Redrawing a large drawing: 100,000 ten-vertex polylines (1,000,000
// vertices) into a 1000 x 700 pixel canvas image.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "canvas/canvas.h"
#include "canvas/shape_pixels.h"
#include "ui/canvas_widget.h"

using namespace lasmira;

namespace {

// Pixel size shared by the offscreen image, the widthPx and heightPx answers and every FitView and
// shapeToPixels call, so that the view transforms and the painted image agree on one canvas.
constexpr int CanvasW = 1000, CanvasH = 700;

// Small zigzags spread over a 1000 x 700 mm sheet, on the eight cutting layers.
Workspace& drawing() {
    // Built once on the first call and shared by all three benchmarks, which each set
    // DrawingExtent and the view on this same document before they time anything.
    static Workspace ws = [] {
        Workspace w;
        // One slot more than the 100,000 appended, because shape index 0 is skipped by the
        // conversion loop below, which starts at 1.
        w.Doc.Shapes.reserve(100001);
        std::uint32_t seed = 12345;
        const auto next = [&seed] {
            // A fixed-seed linear congruential step makes the drawing identical on every run; the
            // top 24 bits divided by 2^24 give a value in [0, 1).
            seed = seed * 1664525u + 1013904223u;
            return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
        };
        for (int i = 0; i < 100000; ++i) {
            // x0 stays below 990 and nine 1 mm steps keep the last vertex below 999; y0 stays
            // below 690 and the zigzag adds under 10, so every vertex lies inside the 1000 x 700
            // sheet.
            const double x0 = next() * 990.0, y0 = next() * 690.0;
            std::vector<PointD> pts;
            for (int k = 0; k < 10; ++k) pts.push_back({x0 + k * 1.0, y0 + next() * 10.0});
            // i % 8 spreads the shapes evenly, 12,500 to each of layers 0 to 7.
            appendShape(w.Doc, pts, static_cast<std::uint8_t>(i % 8), "Polyline", false);
        }
        // Gives each of the twelve layers a different Color, which ImageView turns into its pens.
        for (int i = 0; i < 12; ++i) w.Layers[static_cast<std::size_t>(i)].Color = i * 65025;
        w.Config.TableWidth = 1000;
        w.Config.TableHeight = 700;
        return w;
    }();
    return ws;
}

// The canvas view of the widget without the widget: its shape painter on an
// offscreen image.
class ImageView : public CanvasView {
public:
    // Pens are built once from the layer colours at width 1, so drawShape only picks one by index.
    explicit ImageView(Workspace& ws) : ws_(ws), image_(CanvasW, CanvasH, QImage::Format_RGB32) {
        for (int i = 0; i < 12; ++i)
            pens_[static_cast<std::size_t>(i)] = QPen(
                QColor::fromRgb(static_cast<QRgb>(ws.Layers[static_cast<std::size_t>(i)].Color)),
                1);
    }
    int widthPx() const override { return CanvasW; }
    int heightPx() const override { return CanvasH; }
    // The image is cleared, the painter started and the shape painter reset before any drawShape
    // call; endRedraw must end the painter before the image is read.
    void beginRedraw() override {
        image_.fill(Qt::white);
        painter_.begin(&image_);
        shapes_.reset();
    }
    void endRedraw() override { painter_.end(); }
    // n indexes Doc.Shapes directly and pen must be below 12; the transform is read from the
    // document on each call, so a zoom takes effect on the next redraw.
    void drawShape(std::int32_t n, std::uint8_t pen) override {
        shapes_.draw(painter_, ws_.Doc.Shapes[static_cast<std::size_t>(n)],
                     ViewTransform::of(ws_.Doc), CanvasW, CanvasH, pens_[pen]);
    }
    // These stay empty so the timing holds only the conversion and painting of shapes.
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
    const QImage& image() const { return image_; }

private:
    // A reference: the Workspace must outlive the view, which the static in drawing() ensures.
    Workspace& ws_;
    QImage image_;
    QPainter painter_;
    ShapePainter shapes_;
    std::array<QPen, 12> pens_;
};

// Every message answers Ok, so nothing waits for a user; processEvents still runs Qt's event loop,
// so the pauses between batches are timed too.
class NullHost : public Host {
public:
    Answer message(const std::string&, MessageButtons, MessageIcon) override { return Answer::Ok; }
    void progress(const std::string&) override {}
    void processEvents() override { QCoreApplication::processEvents(); }
    void redrawAll() override {}
    std::int64_t nowMs() override { return 0; }
};

// Times only the conversion of every shape to pixel points, with no painting.
void BM_ShapeToPixels1MVertices(benchmark::State& state) {
    Workspace& ws = drawing();
    ws.Doc.DrawingExtent = drawingExtentOf(ws.Doc, CanvasW, CanvasH);
    lasmira::FitView(ws.Doc, CanvasW, CanvasH);
    // The transform is copied once after the fit, so each iteration converts with the same view.
    const ViewTransform v = ViewTransform::of(ws.Doc);
    std::vector<PixelPoint> buf;
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (std::size_t n = 1; n < ws.Doc.Shapes.size(); ++n)
            shapeToPixels(ws.Doc.Shapes[n], v, CanvasW, CanvasH, buf,
                          [&](const PixelPoint* p, int c) { sum += p[c - 1].x + c; });
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ShapeToPixels1MVertices)->Unit(benchmark::kMillisecond);

// The whole redraw as DrawAll runs it: batches of 150, input let through
// between batches, every shape converted and drawn with QPainter.
void BM_DrawAll1MVertices(benchmark::State& state) {
    Workspace& ws = drawing();
    ImageView view(ws);
    NullHost host;
    // ws, view and host must all outlive the canvas, which holds them for DrawAll.
    Canvas canvas(ws, view, host);
    ws.Doc.DrawingExtent = drawingExtentOf(ws.Doc, CanvasW, CanvasH);
    canvas.FitView();
    for (auto _ : state) canvas.DrawAll();
    benchmark::DoNotOptimize(view.image().constBits());
}
BENCHMARK(BM_DrawAll1MVertices)->Unit(benchmark::kMillisecond);

// Zoomed in nine steps (x 7.45) about the middle: most shapes miss the canvas and
// cost their bounding-box test only.
void BM_DrawAllZoomedIn(benchmark::State& state) {
    Workspace& ws = drawing();
    ImageView view(ws);
    NullHost host;
    Canvas canvas(ws, view, host);
    ws.Doc.DrawingExtent = drawingExtentOf(ws.Doc, CanvasW, CanvasH);
    canvas.FitView();
    // The pointer at the canvas centre, (500, 350), is the point the zooms keep fixed.
    canvas.state().PointerX = CanvasW / 2;
    canvas.state().PointerY = CanvasH / 2;
    // 1.25 to the ninth power is about 7.45, the factor in the comment above.
    for (int i = 0; i < 9; ++i) canvas.Zoom(1.25);
    for (auto _ : state) canvas.DrawAll();
}
BENCHMARK(BM_DrawAllZoomedIn)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Defaults to Qt's offscreen platform unless the caller chose one, so the benchmarks run
    // without a display; the QGuiApplication must exist before any painting.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Unknown command-line arguments end the run with status 1 before any benchmark starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The object tree at 200,000 shapes with a tree view attached: a full tree
// rebuild (the view sees one reset), the group lists rebuilt from the tree
// after a drop, and a whole drop of one shape onto another layer.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "model/tree_layout.h"
#include "model/workspace.h"
#include "planning/tree_drop.h"
#include "ui/image_list.h"
#include "ui/object_tree_model.h"

using namespace lasmira;

namespace {

constexpr int ShapeCount = 200000;

// 200,000 lines over the eight cutting layers, three of every four in groups
// of three, the rest alone; the tree laid out and shown in a view with the
// first cutting layer expanded.
struct Drawing {
    Workspace ws;
    ImageList images;
    std::unique_ptr<ObjectTreeModel> model;
    std::unique_ptr<QTreeView> view;

    Drawing() {
        ws.Doc.Shapes.reserve(ShapeCount + 1);
        for (int i = 0; i < ShapeCount; ++i) {
            const double y = i * 0.01;
            const auto layer = static_cast<std::uint8_t>(i % 8);
            const std::int32_t n = appendShape(ws.Doc, {{0, y}, {10, y}}, layer, "Line", false);
            // appendShape gave the shape its own group; fold every three of
            // four consecutive shapes of a layer into one group.
            LayerGroups& lg = ws.Doc.Groups[layer];
            const int k = (i / 8) % 4;
            if (k == 1 || k == 2) {
                lg.Groups.pop_back();
                lg.LastGroup -= 1;
                ShapeGroup& g = lg.Groups.back();
                g.Members.push_back(n);
                g.LastMember += 1;
            }
        }
        model = std::make_unique<ObjectTreeModel>(ws.Tree, images);
        view = std::make_unique<QTreeView>();
        view->setUniformRowHeights(true);
        view->setModel(model.get());
        view->resize(300, 800);
        view->show();
        rebuildTreeFull(ws.Tree, ws.Doc, ws.Config.RootOrder);
        view->expandToDepth(0);
        view->expand(model->indexOfKey(QStringLiteral("C0")));
        QCoreApplication::processEvents();
    }
};

// The drawing, made by the first benchmark that needs it. It holds widgets,
// so main() drops it while the application object still exists.
std::unique_ptr<Drawing>& drawingSlot() {
    static std::unique_ptr<Drawing> d;
    return d;
}

Drawing& drawing() {
    std::unique_ptr<Drawing>& d = drawingSlot();
    if (!d) d = std::make_unique<Drawing>();
    return *d;
}

void BM_FullTreeRebuild200kShapes(benchmark::State& state) {
    Drawing& d = drawing();
    for (auto _ : state) {
        rebuildTreeFull(d.ws.Tree, d.ws.Doc, d.ws.Config.RootOrder);
        d.view->expand(d.model->indexOfKey(QStringLiteral("C0")));
        QCoreApplication::processEvents();
    }
    state.counters["nodes"] = static_cast<double>(d.ws.Tree.size());
}
BENCHMARK(BM_FullTreeRebuild200kShapes)->Unit(benchmark::kMillisecond);

void BM_RebuildGroupsFromTree200kShapes(benchmark::State& state) {
    Drawing& d = drawing();
    for (auto _ : state) {
        RebuildGroupsFromTree(d.ws);
        benchmark::DoNotOptimize(d.ws.Doc.Groups[0].LastGroup);
    }
}
BENCHMARK(BM_RebuildGroupsFromTree200kShapes)->Unit(benchmark::kMillisecond);

// One shape dragged to the end of another layer and back: two drops, each
// moving the node, relayering the shape and rebuilding the group lists,
// with the view following.
void BM_DropShapeOnLayer200kShapes(benchmark::State& state) {
    Drawing& d = drawing();
    rebuildTreeFull(d.ws.Tree, d.ws.Doc, d.ws.Config.RootOrder);
    for (auto _ : state) {
        dropNode(d.ws, "P1", "C1");
        QCoreApplication::processEvents();
        dropNode(d.ws, "P1", "C0");
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_DropShapeOnLayer200kShapes)->Unit(benchmark::kMillisecond);

}  // namespace

// The application object lives on main's stack: Qt's own globals are gone by
// the time function-local statics are destroyed, so neither the application
// nor any widget may be one.
int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    drawingSlot().reset();
    return 0;
}

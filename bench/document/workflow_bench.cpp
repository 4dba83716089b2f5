// Opening the generated 200,000-entity DXF drawing through the whole open
// workflow below the window: reset, DXF import, normalisation, the layer
// file, the automatic sort with the saved scheme and the object-tree
// rebuild. The scheme is the benchmark's argument (0 keeps the drawing
// order, 1 sorts top to bottom). Dropping the previous drawing happens at
// the start of every open and is timed with it, as in the program.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "../geometry/generated_dxf.h"
#include "document/workflow.h"
#include "model/tree_layout.h"
#include "planning/auto_sort.h"

using namespace lasmira;
namespace fs = std::filesystem;

namespace {

void BM_OpenDxf200kWorkflow(benchmark::State& state) {
    bench::generatedDxf200k();  // writes the file once
    const fs::path file = bench::generatedDxf200kPath();
    const fs::path dataDir = fs::temp_directory_path() /
                             ("lasmira_bench_data_" + std::to_string(std::random_device{}()));
    fs::create_directories(dataDir);

    auto ws = std::make_unique<Workspace>();
    ws->DataDir = dataDir;
    ws->Config.SortScheme = static_cast<std::uint8_t>(state.range(0));
    ws->Config.NodeSpacingSq = 0.01f;
    clearTreeToRoots(ws->Tree, ws->Config.RootOrder);
    GeometryService geometry;
    SilentHost host;
    AutoSorter sorter;
    WorkflowHooks hooks;
    hooks.sortAfterOpen = [&sorter](Workspace& w, Host& h, std::uint8_t scheme) {
        sorter.sortAll(w, h, scheme);
    };
    DocumentWorkflow flow(*ws, geometry, host, std::move(hooks));

    std::int64_t vertices = 0;
    for (auto _ : state) {
        flow.fileOpen(file);
        benchmark::DoNotOptimize(ws->Doc.ShapeCount());
    }
    for (std::int32_t n = 1; n <= ws->Doc.ShapeCount(); ++n)
        vertices += ws->Doc.Shapes[static_cast<std::size_t>(n)].PointCount;
    state.counters["shapes"] = ws->Doc.ShapeCount();
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["treeNodes"] = static_cast<double>(ws->Tree.size());
    fs::remove_all(dataDir);
}
BENCHMARK(BM_OpenDxf200kWorkflow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

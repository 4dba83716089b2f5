// Speed of saving and opening a large native drawing: 10,000 polylines of
// 100 vertices (1,000,000 vertices, a 16 MB file) spread over the eight
// cutting layers and the Mix layer, with a few engraving objects.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/native_file.h"
#include "model/tree_layout.h"

using namespace lasmira;
namespace fs = std::filesystem;

namespace {

// 10,000 shapes of 100 vertices give the 1,000,000 vertices in the names.
constexpr int ShapeCount = 10000;
constexpr int VerticesPerShape = 100;

// The document and tree are reset first, so each call starts from an empty drawing.
void fillDrawing(Workspace& ws) {
    ws.Doc.reset();
    clearTreeToRoots(ws.Tree, ws.Config.RootOrder);
    // Reused for every shape: each vertex is overwritten before appendShape reads it.
    std::vector<PointD> pts(VerticesPerShape);
    for (int i = 0; i < ShapeCount; ++i) {
        // Places shapes in a 100 x 100 grid of 5 mm cells: i = 250 gives x0 = 250, y0 = 10.
        const double x0 = (i % 100) * 5.0, y0 = (i / 100) * 5.0;
        for (int v = 0; v < VerticesPerShape; ++v)
            pts[static_cast<std::size_t>(v)] = {x0 + 0.04 * v, y0 + ((v & 1) ? 0.3 : 0.0)};
        const std::int32_t n =
            appendShape(ws.Doc, pts, static_cast<std::uint8_t>(i % 8), "Polyline", false);
        // Removes the group entry just added to layer i % 8 and lowers that layer's LastGroup by
        // one before the shape joins MixLayer.
        if (i % 9 == 8) {  // every ninth shape moves to the Mix layer
            ws.Doc.Groups[static_cast<std::size_t>(i % 8)].Groups.pop_back();
            ws.Doc.Groups[static_cast<std::size_t>(i % 8)].LastGroup -= 1;
            ws.Doc.appendGroup(MixLayer, n);
        }
    }
    // Ten objects on layers 8, 9 and 10 in turn, each holding 100 consecutive shape numbers: e = 2
    // gives shapes 201 to 300.
    for (int e = 0; e < 10; ++e) {
        EngraveObject o;
        o.Layer = o.Pen = static_cast<std::uint8_t>(8 + e % 3);
        for (int k = 1; k <= 100; ++k) o.Members.push_back(e * 100 + k);
        o.MemberCount = 100;
        ws.Doc.EngraveObjects.push_back(o);
    }
}

// A random number in the name keeps parallel runs from writing the same temp file.
fs::path scratchFile() {
    return fs::temp_directory_path() /
           ("lasmira_bench_" + std::to_string(std::random_device{}()) + ".qxl");
}

// Encodes into memory only, so disk time is excluded.
void BM_EncodeNative1MVertices(benchmark::State& state) {
    Workspace ws;
    fillDrawing(ws);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto data = encodeNativeFile(ws.Doc, ws.Layers, ws.Config.RootOrder);
        bytes = data.size();
        benchmark::DoNotOptimize(data.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// Overwrites the same file on every iteration and removes it at the end.
void BM_WriteNativeFile1MVertices(benchmark::State& state) {
    Workspace ws;
    fillDrawing(ws);
    const fs::path file = scratchFile();
    for (auto _ : state) {
        if (!writeNativeFile(file, ws)) state.SkipWithError("write failed");
    }
    fs::remove(file);
}

void BM_DecodeNative1MVertices(benchmark::State& state) {
    Workspace source;
    fillDrawing(source);
    // Encoded once outside the loop, so only decoding is timed.
    const auto data = encodeNativeFile(source.Doc, source.Layers, source.Config.RootOrder);
    for (auto _ : state) {
        state.PauseTiming();
        auto ws = std::make_unique<Workspace>();
        // Each fresh workspace gets the root tree nodes first, as the source drawing had.
        clearTreeToRoots(ws->Tree, ws->Config.RootOrder);
        state.ResumeTiming();
        decodeNativeFile(*ws, data);
        benchmark::DoNotOptimize(ws->Doc.Shapes.data());
        state.PauseTiming();
        ws.reset();  // dropping the document is not part of reading
        state.ResumeTiming();
    }
}

// Open of a saved drawing as the program does it: the whole file from disk
// into a fresh document with its tree nodes and groups.
void BM_ReadNativeFile1MVertices(benchmark::State& state) {
    Workspace source;
    fillDrawing(source);
    const fs::path file = scratchFile();
    // Written once before timing; a failed write marks the benchmark as an error.
    if (!writeNativeFile(file, source)) state.SkipWithError("write failed");
    for (auto _ : state) {
        state.PauseTiming();
        auto ws = std::make_unique<Workspace>();
        clearTreeToRoots(ws->Tree, ws->Config.RootOrder);
        state.ResumeTiming();
        const NativeReadSummary r = readNativeFile(file, *ws);
        // Any shape count other than the 10,000 written marks the run as an error.
        if (r.ShapesRead != ShapeCount) state.SkipWithError("shapes missing");
        state.PauseTiming();
        ws.reset();
        state.ResumeTiming();
    }
    fs::remove(file);
}

}  // namespace

// All four benchmarks report in milliseconds.
BENCHMARK(BM_EncodeNative1MVertices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteNativeFile1MVertices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeNative1MVertices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadNativeFile1MVertices)->Unit(benchmark::kMillisecond);

// DXF import of a generated 200,000-entity drawing (lines, arcs, circles and
// closed four-vertex polylines, about 42 MB), split into reading (our
// tokenizer and record reader filling the intermediate drawing) and
// conversion (block-free here: units, flattening, colour layers, shapes),
// and the whole open as far as the drawing: import and normalisation. The drawing is also written
// to the temp folder as lasmira_bench_200k.dxf so ezdxf can read the same file
// (bench/geometry/ezdxf_read.py).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "generated_dxf.h"
#include "geometry/dxf/dxf_convert.h"
#include "geometry/dxf/dxf_import.h"
#include "geometry/dxf/dxf_reader.h"
#include "model/drawing.h"

using namespace lasmira;

namespace {

using bench::generatedDxf200k;

const std::vector<std::uint8_t>& drawing() { return generatedDxf200k(); }

void BM_DxfRead200k(benchmark::State& state) {
    const auto& bytes = drawing();
    for (auto _ : state) {
        dxf::Drawing d = dxf::readDrawing(bytes);
        benchmark::DoNotOptimize(d.model.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DxfRead200k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DxfConvert200k(benchmark::State& state) {
    const dxf::Drawing d = dxf::readDrawing(drawing());
    for (auto _ : state) {
        std::vector<Shape> shapes(1);
        const auto r = dxf::convertDrawing(d, shapes);
        benchmark::DoNotOptimize(r.shapesAdded);
        state.PauseTiming();
        shapes.clear();
        shapes.shrink_to_fit();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DxfConvert200k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DxfImport200k(benchmark::State& state) {
    const auto& bytes = drawing();
    for (auto _ : state) {
        std::vector<Shape> shapes(1);
        const auto r = dxf::importDxf(bytes, shapes);
        benchmark::DoNotOptimize(r.shapesAdded);
        state.PauseTiming();
        shapes.clear();
        shapes.shrink_to_fit();
        state.ResumeTiming();
    }
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_DxfImport200k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Import and normalisation into a fresh document, as an open does before
// the layer file and the sort.
void BM_DxfOpen200k(benchmark::State& state) {
    const auto& bytes = drawing();
    for (auto _ : state) {
        Document doc;
        const auto r = dxf::importDxf(bytes, doc.Shapes);
        normalise(doc, 1, doc.DrawingExtent);
        benchmark::DoNotOptimize(r.shapesAdded);
        state.PauseTiming();
        doc = Document();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DxfOpen200k)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU time of the calling thread in ms (0 where it cannot be read).
double threadCpuMs() {
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0)
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
#endif
    return 0;
}

// The same open with the import on a thread of its own, as the window reads
// a file on a worker while its events keep running: that thread's
// allocations come from a heap of its own, not the main one. Wall time (the
// CPU column counts only the benchmark's own thread, here `normalise`);
// `worker_cpu_ms` is the import thread's CPU time per iteration.
void BM_DxfOpen200kOnWorker(benchmark::State& state) {
    const auto& bytes = drawing();
    double workerMs = 0;
    for (auto _ : state) {
        Document doc;
        std::thread reader([&] {
            const double start = threadCpuMs();
            dxf::importDxf(bytes, doc.Shapes);
            workerMs += threadCpuMs() - start;
        });
        reader.join();
        normalise(doc, 1, doc.DrawingExtent);
        benchmark::DoNotOptimize(doc.Shapes.size());
        state.PauseTiming();
        doc = Document();
        state.ResumeTiming();
    }
    state.counters["worker_cpu_ms"] =
        benchmark::Counter(workerMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DxfOpen200kOnWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

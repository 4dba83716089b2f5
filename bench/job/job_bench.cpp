// Speed of the job compiler and reader: 100,000 cut shapes, a 2,000 x 2,000
// pixel bitmap engraved both ways, and reading back a 50 MB job.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <streambuf>
#include <vector>

#include "cli/job_listing.h"
#include "job/compiler.h"
#include "job/encoding.h"
#include "job/job_reader.h"
#include "job/job_trace.h"
#include "model/tree_layout.h"

using namespace lasmira;

namespace {

Settings benchSettings() {
    Settings cfg;
    cfg.MmPerRev = 24.0f;
    cfg.PulsesPerRevX = 6400;
    cfg.PulsesPerRevY = 6400;
    cfg.SpeedDivisor = 10;
    cfg.OvercutLength = 0.5f;
    cfg.NodeSpacingSq = 0.01f;
    cfg.BacklashX = 0.05f;
    cfg.CompRangeX = 1.0f;
    cfg.computeDerived();
    return cfg;
}

LayerTable benchLayers() {
    LayerTable t{};
    for (LayerParams& p : t) {
        p.StartSpeed = 8.0f;
        p.Accel = 3.5f;
        p.MaxSpeed = 250.0f;
        p.Power1 = 100;
        p.Power2 = 150;
        p.Density = 27;  // 0.1 mm at 266.67 pulses per mm
    }
    return t;
}

// 100,000 shapes over the eight cutting layers: closed 6-sided cells and
// open 4-vertex zigzags, on a 2 mm grid (so no two shapes join).
void BM_Compile100kShapes(benchmark::State& state) {
    Document doc;
    ObjectTree tree;
    const Settings cfg = benchSettings();
    const LayerTable layers = benchLayers();
    clearTreeToRoots(tree, cfg.RootOrder);
    for (int i = 0; i < 100'000; ++i) {
        const double x = (i % 400) * 2.0, y = (i / 400) * 2.0;
        std::vector<PointD> pts;
        if (i % 2 == 0)
            pts = {{x, y},
                   {x + 1, y},
                   {x + 1.4, y + 0.6},
                   {x + 1, y + 1.2},
                   {x, y + 1.2},
                   {x - 0.4, y + 0.6},
                   {x, y}};
        else
            pts = {{x, y}, {x + 0.5, y + 1}, {x + 1, y}, {x + 1.5, y + 1}};
        const std::int32_t n =
            appendShape(doc, pts, static_cast<std::uint8_t>(i % 8), "Polyline", i % 2 == 0);
        addShapeNode(tree, doc, n);
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        CompileRequest req{doc, tree, layers, cfg, WholeDrawingFilter, {0, 800}};
        const CompileResult r = compileJob(req, {});
        bytes = r.Bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["job_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Compile100kShapes)->Unit(benchmark::kMillisecond);

// A 2,000 x 2,000 pixel picture, 200 x 200 mm, about 40 dark runs per row,
// engraved both ways at 0.1 mm pitch (2,000 sweeps), with an outline cut.
void BM_Compile2000x2000Bitmap(benchmark::State& state) {
    Document doc;
    ObjectTree tree;
    const Settings cfg = benchSettings();
    LayerTable layers = benchLayers();
    layers[8].Density = 27;
    clearTreeToRoots(tree, cfg.RootOrder);
    BitmapObject bm;
    bm.Layer = 8;
    bm.Flags = BitmapCutOutline;
    bm.PixelWidth = 2000;
    bm.PixelHeight = 2000;
    bm.Width = 200;
    bm.Height = 200;
    std::mt19937 rng(7);
    for (int r = 0; r <= bm.PixelHeight; ++r) {
        ScanLine row;
        row.Xs.push_back(0);
        int x = 0;
        while (true) {
            const int a = x + 1 + static_cast<int>(rng() % 50);
            const int b = a + 1 + static_cast<int>(rng() % 50);
            if (b >= bm.PixelWidth) break;
            row.Xs.push_back(a);
            row.Xs.push_back(b);
            x = b;
        }
        row.Xs.push_back(bm.PixelWidth);
        row.XCount = static_cast<std::int32_t>(row.Xs.size()) - 1;
        bm.Rows.push_back(std::move(row));
    }
    doc.Bitmaps.push_back(std::move(bm));
    tree.add(tree.find("E8"), "B1", "B1", "S5");
    std::size_t bytes = 0;
    for (auto _ : state) {
        CompileRequest req{doc, tree, layers, cfg, WholeDrawingFilter, {0, 200}};
        const CompileResult r = compileJob(req, {});
        bytes = r.Bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["job_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Compile2000x2000Bitmap)->Unit(benchmark::kMillisecond);

// A 50 MB job: cut paths of short moves (4 to 6 bytes each) with a speed
// record after every tenth vertex, the way a dense drawing compiles.
std::vector<std::uint8_t> fiftyMegabyteJob() {
    const auto marker = makeMarkerBlock([] { return 0.5; });
    std::vector<std::uint8_t> job(marker.begin(), marker.end());
    job.reserve(50u << 20);
    const std::uint8_t header[] = {0x87, 0x64, 0x00, 0x28, 0x00, 0x00, 0x09, 0x3D, 0x00, 0x16,
                                   0x51, 0x56, 0x00, 0xF4, 0x01, 0xC8, 0x00, 0x88, 0x13};
    job.insert(job.end(), std::begin(header), std::end(header));
    std::mt19937 rng(3);
    while (job.size() < (50u << 20)) {
        job.push_back(0x17);
        appendMove(job, static_cast<int>(rng() % 4000) - 2000,
                   static_cast<int>(rng() % 4000) - 2000);
        const std::uint8_t speeds[] = {0x46, 100,  0,  0x66, 150,  0,    0x04, 213,
                                       0,    0x02, 93, 0,    0x05, 0x0B, 0x1A};
        job.insert(job.end(), std::begin(speeds), std::end(speeds));
        job.push_back(0x03);
        for (int v = 0; v < 200; ++v) {
            job.push_back(v % 2 ? 0x29 : 0x19);
            appendMove(job, static_cast<int>(rng() % 600) - 300,
                       static_cast<int>(rng() % 600) - 300);
            if (v % 10 == 9) {
                job.push_back(0x05);
                appendWord(job, 6667);
            }
        }
        job.push_back(0x83);
    }
    job.push_back(0x27);
    return job;
}

void BM_ParseStored50MBJob(benchmark::State& state) {
    const std::vector<std::uint8_t> job = fiftyMegabyteJob();
    const Settings cfg = benchSettings();
    std::size_t paths = 0;
    for (auto _ : state) {
        const StoredJob s = parseStoredJob(job, cfg);
        paths = s.Paths.size();
        benchmark::DoNotOptimize(paths);
    }
    state.counters["paths"] = static_cast<double>(paths);
    state.counters["MB"] = static_cast<double>(job.size()) / (1 << 20);
}
BENCHMARK(BM_ParseStored50MBJob)->Unit(benchmark::kMillisecond);

// An output stream that only counts what it is given.
class CountingBuf : public std::streambuf {
public:
    std::size_t count = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override {
        count += static_cast<std::size_t>(n);
        return n;
    }
    int_type overflow(int_type c) override {
        ++count;
        return c;
    }
};

// The listing of `lasmira-cli decode` (text, or JSON with argument 1),
// formatted and handed to a stream that throws it away.
void BM_Decode50MBJob(benchmark::State& state) {
    const std::vector<std::uint8_t> job = fiftyMegabyteJob();
    const Settings cfg = benchSettings();
    std::size_t chars = 0;
    for (auto _ : state) {
        CountingBuf buf;
        std::ostream out(&buf);
        cli::writeJobListing(job, cfg, "bench.job", state.range(0) == 1, out);
        chars = buf.count;
    }
    state.counters["MB_written"] = static_cast<double>(chars) / (1 << 20);
}
BENCHMARK(BM_Decode50MBJob)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Estimate50MBJob(benchmark::State& state) {
    const std::vector<std::uint8_t> job = fiftyMegabyteJob();
    const Settings cfg = benchSettings();
    double seconds = 0.0;
    for (auto _ : state) {
        const JobEstimate e = traceJob(job, cfg, TraceDetail::TotalsOnly);
        // Not DoNotOptimize(seconds): GCC's reading of that constraint on a
        // double reported 0 (or garbage) for this counter.
        benchmark::DoNotOptimize(e);
        seconds = e.Seconds;
    }
    state.counters["job_seconds"] = seconds;
}
BENCHMARK(BM_Estimate50MBJob)->Unit(benchmark::kMillisecond);

}  // namespace

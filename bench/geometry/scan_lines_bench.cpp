// Scan lines of an engraving object: 3,000 lines over 100,000 edges.
//
// BM_ScanLinesCircleGrid: 2,500 circles of 40 edges (a page of engraved
// dots or lettering), 50 x 50 on a 6 mm grid, pitch 0.1 mm: 3,000 lines,
// each crossing about 50 circles.
// BM_ScanLinesStar: one outline of 100,000 edges (a star with 50,000 points
// and 4 mm deep teeth, 300 mm across), pitch 0.1 mm: 3,000 lines with up to
// a few hundred crossings each.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geometry/scan_lines.h"

using namespace lasmira;

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Pitch = 0.1;

struct Drawing {
    std::vector<Shape> shapes{Shape{}};
    EngraveObject object;
    std::size_t edges = 0;

    void add(std::vector<PointD> pts) {
        Shape s;
        s.Points.insert(s.Points.end(), pts.begin(), pts.end());
        s.PointCount = static_cast<std::int32_t>(pts.size());
        edges += pts.size() - 1;
        shapes.push_back(std::move(s));
        object.Members.push_back(static_cast<std::int32_t>(shapes.size()) - 1);
        object.MemberCount += 1;
    }
};

Drawing circleGrid() {
    Drawing d;
    for (int row = 0; row < 50; ++row) {
        for (int col = 0; col < 50; ++col) {
            std::vector<PointD> pts;
            for (int i = 0; i <= 40; ++i) {
                const double a = 2 * Pi * i / 40;
                pts.push_back(
                    {col * 6.0 + 3 + 2.5 * std::cos(a), row * 6.0 + 3 + 2.5 * std::sin(a)});
            }
            d.add(pts);
        }
    }
    return d;
}

Drawing star() {
    Drawing d;
    std::vector<PointD> pts;
    constexpr int n = 100'000;
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * Pi * i / n;
        const double r = (i % 2) ? 150.0 : 146.0;
        pts.push_back({150 + r * std::cos(a), 150 + r * std::sin(a)});
    }
    d.add(pts);
    return d;
}

void run(benchmark::State& state, Drawing d) {
    std::vector<ScanLine> lines;
    std::int32_t top = -1;
    for (auto _ : state) {
        buildScanLines(lines, top, d.object, d.shapes, Pitch);
        benchmark::DoNotOptimize(lines.data());
    }
    std::size_t crossings = 0;
    for (const ScanLine& l : lines) crossings += l.Xs.size();
    state.counters["lines"] = top + 1;
    state.counters["edges"] = static_cast<double>(d.edges);
    state.counters["crossings"] = static_cast<double>(crossings);
}

void BM_ScanLinesCircleGrid(benchmark::State& state) { run(state, circleGrid()); }
void BM_ScanLinesStar(benchmark::State& state) { run(state, star()); }

}  // namespace

BENCHMARK(BM_ScanLinesCircleGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanLinesStar)->Unit(benchmark::kMillisecond);

// Speed of the automatic sort (scheme "由上到下") on three large drawings and on
// two that grow from 100,000 to 500,000 shapes, and the idle travel of the
// order it finds against the drawing order.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "bench_drawings.h"
#include "model/drawing.h"
#include "model/host.h"
#include "planning/auto_sort.h"
#include "planning/order_summary.h"

using namespace lasmira;
using benchdraw::circle;
using benchdraw::Dice;
using benchdraw::finish;
using benchdraw::rectangle;

namespace {

constexpr float NodeSpacingSq = 0.01f;  // 0.1 mm

// 25,000 rectangles (8 x 6 mm on a 10 mm pitch, 158 per row) drawn as
// 100,000 separate lines in shuffled order, half of them against the travel.
Document splitRectangles() {
    Dice dice(1);
    struct Line {
        PointD a, b;
    };
    std::vector<Line> lines;
    lines.reserve(100000);
    for (int i = 0; i < 25000; ++i) {
        const double x = (i % 158) * 10.0, y = (i / 158) * 10.0;
        const PointD c[4] = {{x, y}, {x + 8, y}, {x + 8, y + 6}, {x, y + 6}};
        for (int k = 0; k < 4; ++k) {
            Line l{c[k], c[(k + 1) % 4]};
            if (dice.bit()) std::swap(l.a, l.b);
            lines.push_back(l);
        }
    }
    dice.shuffle(lines);
    Document doc;
    doc.Shapes.reserve(lines.size() + 1);
    for (const Line& l : lines) appendShape(doc, {l.a, l.b}, 0, "Line", false);
    return finish(std::move(doc));
}

// 10 outlines (500 x 260 mm) side by side, each holding 100 rectangles
// (40 x 20 mm), each holding 10 circles (r 1.5 mm): containment three levels
// deep. Shapes are drawn in shuffled order.
Document nestedCircles() {
    struct Item {
        std::vector<PointD> v;
        bool closed;
        const char* kind;
    };
    std::vector<Item> items;
    for (int o = 0; o < 10; ++o) {
        const double ox = o * 520.0;
        items.push_back({rectangle(ox, 0, ox + 500, 260), true, "Polyline"});
        for (int r = 0; r < 100; ++r) {
            const double rx = ox + 10 + (r % 10) * 48.0, ry = 10 + (r / 10) * 24.0;
            items.push_back({rectangle(rx, ry, rx + 40, ry + 20), true, "Polyline"});
            for (int c = 0; c < 10; ++c)
                items.push_back(
                    {circle(rx + 4 + (c % 5) * 8.0, ry + 5 + (c / 5) * 10.0, 1.5), true, "Circle"});
        }
    }
    Dice dice(2);
    dice.shuffle(items);
    Document doc;
    doc.Shapes.reserve(items.size() + 1);
    for (const Item& it : items) appendShape(doc, it.v, 0, it.kind, it.closed);
    return finish(std::move(doc));
}

// 50,000 open polylines of 2 to 6 vertices, steps up to 5 mm, scattered
// over 1,000 x 1,000 mm.
Document openPolylines() {
    Dice dice(3);
    Document doc;
    doc.Shapes.reserve(50001);
    std::vector<PointD> v;
    for (int i = 0; i < 50000; ++i) {
        PointD p{dice.real(0, 1000), dice.real(0, 1000)};
        v.assign(1, p);
        const int n = 2 + static_cast<int>(dice.real(0, 5));
        for (int k = 1; k < n; ++k) {
            p = {p.X + dice.real(-5, 5), p.Y + dice.real(-5, 5)};
            v.push_back(p);
        }
        appendShape(doc, v, 0, "Polyline", false);
    }
    return finish(std::move(doc));
}

double idleTravelAfter(const Document& prepared, std::uint8_t scheme) {
    Document doc = prepared;
    AutoSorter sorter;
    SilentHost host;
    sorter.sortLists(doc, host, scheme, NodeSpacingSq);
    return summariseOrder(doc, sortStart(doc)).idleTravel;
}

void runSort(benchmark::State& state, const Document& prepared) {
    AutoSorter sorter;
    SilentHost host;
    Document doc;
    for (auto _ : state) {
        state.PauseTiming();
        doc = prepared;  // the sort reverses shapes and appends groups; start afresh
        state.ResumeTiming();
        sorter.sortLists(doc, host, SortTopDown, NodeSpacingSq);
        benchmark::DoNotOptimize(doc.Groups[0].LastGroup);
    }
    const OrderSummary sorted = summariseOrder(doc, sortStart(doc));
    state.counters["shapes"] = prepared.ShapeCount();
    state.counters["groups"] = sorted.groups();
    state.counters["idle_mm_sorted"] = sorted.idleTravel;
    state.counters["idle_mm_drawing_order"] = idleTravelAfter(prepared, SortKeepDrawingOrder);
}

void BM_Sort100kLinesInto25kRectangles(benchmark::State& state) {
    static const Document prepared = splitRectangles();
    runSort(state, prepared);
}
BENCHMARK(BM_Sort100kLinesInto25kRectangles)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Sort10kCirclesIn1kRectanglesIn10Outlines(benchmark::State& state) {
    static const Document prepared = nestedCircles();
    runSort(state, prepared);
}
BENCHMARK(BM_Sort10kCirclesIn1kRectanglesIn10Outlines)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_Sort50kOpenPolylines(benchmark::State& state) {
    static const Document prepared = openPolylines();
    runSort(state, prepared);
}
BENCHMARK(BM_Sort50kOpenPolylines)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same drawings at 100,000, 200,000 and 500,000 shapes: the time per
// shape should stay flat as the drawing grows.
void BM_SortScalingRandomContours(benchmark::State& state) {
    const Document prepared = benchdraw::randomContours(static_cast<int>(state.range(0)),
                                                        static_cast<unsigned>(state.range(0)));
    runSort(state, prepared);
}
BENCHMARK(BM_SortScalingRandomContours)
    ->Arg(100000)
    ->Arg(200000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_SortScalingLooseLines(benchmark::State& state) {
    const Document prepared = benchdraw::looseLineRectangles(
        static_cast<int>(state.range(0)) / 4, static_cast<unsigned>(state.range(0)) + 1);
    runSort(state, prepared);
}
BENCHMARK(BM_SortScalingLooseLines)
    ->Arg(100000)
    ->Arg(200000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

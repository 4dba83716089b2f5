// Speed of the automatic sort (scheme "由上到下") on three large drawings and on
// two that grow from 100,000 to 500,000 shapes, and the idle travel of the
// order it finds against the drawing order.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "model/drawing.h"
#include "model/host.h"
#include "planning/auto_sort.h"
#include "planning/order_summary.h"

using namespace lasmira;

namespace {

constexpr float NodeSpacingSq = 0.01f;  // 0.1 mm

class Dice {
public:
    explicit Dice(unsigned seed) : rng_(seed) {}
    double real(double lo, double hi) {
        return lo + (hi - lo) * (static_cast<double>(rng_()) / 4294967296.0);
    }
    template <typename T>
    void shuffle(std::vector<T>& v) {
        for (std::size_t i = v.size(); i > 1; --i)
            std::swap(v[i - 1], v[static_cast<std::size_t>(rng_() % i)]);
    }
    unsigned bit() { return rng_() & 1u; }

private:
    std::mt19937 rng_;
};

// Normalised, work lists filled, no groups yet: the state after an import.
Document finish(Document doc) {
    normalise(doc, 1, doc.DrawingExtent);
    for (LayerGroups& lg : doc.Groups) {
        lg.LastGroup = -1;
        lg.Groups.clear();
    }
    return doc;
}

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

std::vector<PointD> circle(double cx, double cy, double r) {
    std::vector<PointD> v;
    for (int i = 0; i <= 36; ++i) {
        const double t = 2 * std::numbers::pi * (i % 36) / 36;
        v.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    }
    return v;
}

std::vector<PointD> rectangle(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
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

// Random circles and rectangles (1 to 10 mm across) at a constant density
// (5,000 per 1,000 x 700 mm), so that the sort's cost per shape should not
// depend on the count.
Document randomContours(int count) {
    Dice dice(static_cast<unsigned>(count));
    const double side = std::sqrt(count / 5000.0) * 1000.0;
    Document doc;
    doc.Shapes.reserve(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i < count; ++i) {
        const double x = dice.real(0, side), y = dice.real(0, side * 0.7), r = dice.real(0.5, 5);
        if (dice.bit())
            appendShape(doc, circle(x, y, r), 0, "Circle", true);
        else
            appendShape(doc, rectangle(x - r, y - r * 0.6, x + r, y + r * 0.6), 0, "Polyline",
                        true);
    }
    return finish(std::move(doc));
}

// count / 4 rectangles (random 4 to 9 mm sides on a 10 mm pitch) drawn as
// count loose lines, shuffled, half against the travel: the chaining's work.
Document looseLines(int count) {
    Dice dice(static_cast<unsigned>(count) + 1);
    struct Line {
        PointD a, b;
    };
    std::vector<Line> lines;
    lines.reserve(static_cast<std::size_t>(count));
    const int rectangles = count / 4;
    const int perRow = static_cast<int>(std::sqrt(rectangles * 1.5));
    for (int i = 0; i < rectangles; ++i) {
        const double x = (i % perRow) * 10.0, y = (i / perRow) * 10.0;
        const double w = dice.real(4, 9), h = dice.real(4, 9);
        const PointD c[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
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
    const Document prepared = randomContours(static_cast<int>(state.range(0)));
    runSort(state, prepared);
}
BENCHMARK(BM_SortScalingRandomContours)
    ->Arg(100000)
    ->Arg(200000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_SortScalingLooseLines(benchmark::State& state) {
    const Document prepared = looseLines(static_cast<int>(state.range(0)));
    runSort(state, prepared);
}
BENCHMARK(BM_SortScalingLooseLines)
    ->Arg(100000)
    ->Arg(200000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

// Drawings generated for the planning benchmarks: a seeded die, the state a
// drawing is in after an import, and the random contours and loose-line
// rectangles several benchmarks sort.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "model/drawing.h"

namespace lasmira::benchdraw {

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
inline Document finish(Document doc) {
    normalise(doc, 1, doc.DrawingExtent);
    for (LayerGroups& lg : doc.Groups) {
        lg.LastGroup = -1;
        lg.Groups.clear();
    }
    return doc;
}

// A closed circle of 36 sides (37 vertices, the first repeated).
inline std::vector<PointD> circle(double cx, double cy, double r) {
    std::vector<PointD> v;
    for (int i = 0; i <= 36; ++i) {
        const double t = 2 * std::numbers::pi * (i % 36) / 36;
        v.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    }
    return v;
}

inline std::vector<PointD> rectangle(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// Random circles and rectangles (1 to 10 mm across) at a constant density
// (5,000 per 1,000 x 700 mm): overlaps and a little incidental nesting, and
// a cost per shape that should not depend on the count.
inline Document randomContours(int count, unsigned seed) {
    Dice dice(seed);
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

// `rectangles` rectangles (random 4 to 9 mm sides on a 10 mm pitch) drawn as
// four loose lines each, shuffled, half against the travel: the chaining's work.
inline Document looseLineRectangles(int rectangles, unsigned seed) {
    Dice dice(seed);
    struct Line {
        PointD a, b;
    };
    std::vector<Line> lines;
    lines.reserve(static_cast<std::size_t>(rectangles) * 4);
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

}  // namespace lasmira::benchdraw

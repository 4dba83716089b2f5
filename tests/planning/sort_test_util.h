// Small drawings, a recording host and the order checks shared by the sort tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "model/drawing.h"
#include "model/host.h"
#include "model/numeric.h"
#include "planning/auto_sort.h"
#include "planning/ordering_ops.h"

namespace lasmira::sorttest {

// Node spacing 0.1 mm.
inline constexpr float Spacing = 0.01f;

// Stands in for the application host so sorting runs without a window: every message answers Ok,
// the clock always reads 0 and redraws do nothing, while progress texts and event pumps are
// recorded so a test can count them or hook in through the two callbacks.
class RecordingHost : public Host {
public:
    Answer message(const std::string&, MessageButtons, MessageIcon) override { return Answer::Ok; }
    // The text is stored before onProgress runs, so a hook already finds the newest text at
    // texts.back().
    void progress(const std::string& text) override {
        texts.push_back(text);
        if (onProgress) onProgress();
    }
    // Counts each pump; onEvents lets a test act in the middle of a sort, between the sorter's
    // steps.
    void processEvents() override {
        ++events;
        if (onEvents) onEvents();
    }
    void redrawAll() override {}
    std::int64_t nowMs() override { return 0; }

    std::vector<std::string> texts;
    int events = 0;
    std::function<void()> onEvents;
    std::function<void()> onProgress;
};

using GroupList = std::vector<std::vector<std::int32_t>>;

// Copies list `list` into plain vectors. LastGroup and each LastMember are inclusive last indexes,
// so a LastGroup of -1 gives an empty result and a LastMember of 2 yields three members; slots
// past those indexes are ignored.
inline GroupList groupsOf(const Document& doc, int list) {
    GroupList out;
    const LayerGroups& lg = doc.Groups[static_cast<std::size_t>(list)];
    for (std::int32_t g = 0; g <= lg.LastGroup; ++g) {
        const ShapeGroup& grp = lg.Groups[static_cast<std::size_t>(g)];
        out.emplace_back(grp.Members.begin(), grp.Members.begin() + (grp.LastMember + 1));
    }
    return out;
}

// Builds a Document shape by shape; each helper returns the new shape's number, its 1-based index
// into Shapes.
struct Drawing {
    Document doc;

    std::int32_t add(const std::vector<PointD>& v, std::uint8_t layer = 0) {
        return appendShape(doc, v, layer, "Polyline", false);
    }
    std::int32_t line(double x0, double y0, double x1, double y1, std::uint8_t layer = 0) {
        return appendShape(doc, {{x0, y0}, {x1, y1}}, layer, "Line", false);
    }
    std::int32_t rect(double x0, double y0, double x1, double y1, std::uint8_t layer = 0) {
        // Five points with the last repeating the first, so the outline closes geometrically
        // although it is appended as an open polyline.
        return add({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, layer);
    }
    std::int32_t circle(double cx, double cy, double r, std::uint8_t layer = 0) {
        std::vector<PointD> v;
        // Thirty-seven points: i % 36 makes the last angle 0 again, so the final point equals the
        // first exactly instead of differing by rounding at 2π.
        for (int i = 0; i <= 36; ++i) {
            const double t = 2 * std::numbers::pi * (i % 36) / 36;
            v.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
        }
        return appendShape(doc, v, layer, "Circle", true);
    }

    // Normalises (work lists, closed bits, extent) and drops the one-member
    // groups the shapes were appended with, as the opener does.
    void prepare() {
        normalise(doc, 1, doc.DrawingExtent);
        for (LayerGroups& lg : doc.Groups) {
            lg.LastGroup = -1;
            lg.Groups.clear();
        }
    }
    // Without a sorter or host a fresh AutoSorter and a silent RecordingHost are used; a false
    // result from sortLists fails the test at once.
    void sort(std::uint8_t scheme = SortTopDown, float spacing = Spacing,
              AutoSorter* sorter = nullptr, RecordingHost* host = nullptr) {
        prepare();
        AutoSorter own;
        RecordingHost quiet;
        ASSERT_TRUE((sorter ? *sorter : own).sortLists(doc, host ? *host : quiet, scheme, spacing));
    }

    GroupList groups(int list) const { return groupsOf(doc, list); }
    // Points are 1-based: index 1 is the first vertex and PointCount the last, the two ends the
    // order checks compare.
    PointD first(std::int32_t n) const { return doc.Shapes[static_cast<std::size_t>(n)].Points[1]; }
    PointD last(std::int32_t n) const {
        const Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
        return s.Points[static_cast<std::size_t>(s.PointCount)];
    }
};

// Every live shape sits in exactly one group, no shape in two, and inside a
// group each member ends within the node spacing of where the next starts.
inline void expectValidOrder(const Document& doc, float spacing) {
    // One counter per shape number with slot 0 unused, so shape n counts at seen[n].
    std::vector<int> seen(static_cast<std::size_t>(doc.ShapeCount()) + 1, 0);
    for (int l = 0; l < GroupListCount; ++l) {
        for (const auto& g : groupsOf(doc, l)) {
            for (std::size_t i = 0; i < g.size(); ++i) {
                // An ASSERT returns from the whole check, so an out-of-range number stops it
                // before seen is indexed with it.
                ASSERT_GE(g[i], 1);
                ASSERT_LE(g[i], doc.ShapeCount());
                ++seen[static_cast<std::size_t>(g[i])];
                if (i + 1 == g.size()) continue;
                const Shape& a = doc.Shapes[static_cast<std::size_t>(g[i])];
                const Shape& b = doc.Shapes[static_cast<std::size_t>(g[i + 1])];
                const PointD& end = a.Points[static_cast<std::size_t>(a.PointCount)];
                const PointD& start = b.Points[1];
                // The squared distance is compared with `spacing`, so the default 0.01 accepts
                // ends up to 0.1 apart: 0.09 apart gives 0.0081 and passes, 0.11 gives 0.0121 and
                // fails.
                EXPECT_LT(asSingle(sq(end.X - start.X) + sq(end.Y - start.Y)), spacing)
                    << "list " << l << ": shape " << g[i] << " does not lead to " << g[i + 1];
            }
        }
    }
    // Live shapes must appear exactly once; a shape flagged deleted may be left out but never
    // listed twice.
    for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n) {
        const bool live = !(doc.Shapes[static_cast<std::size_t>(n)].Flags & ShapeDeleted);
        if (live) {
            EXPECT_EQ(seen[static_cast<std::size_t>(n)], 1) << "shape " << n;
        } else {
            EXPECT_LE(seen[static_cast<std::size_t>(n)], 1) << "shape " << n;
        }
    }
}

// Each of `shapes` sits in exactly one group (of list `list`, or of any list).
inline void expectEveryShapeOnce(const Document& doc, const std::vector<std::int32_t>& shapes,
                                 int list = -1) {
    // Shapes never listed read as 0 from the map and so fail the check below.
    std::map<std::int32_t, int> seen;
    for (int l = 0; l < GroupListCount; ++l) {
        if (list >= 0 && l != list) continue;
        for (const auto& g : groupsOf(doc, l))
            for (std::int32_t n : g) ++seen[n];
    }
    for (std::int32_t n : shapes) EXPECT_EQ(seen[n], 1) << "shape " << n;
}

// True only when every group list matches and every shape has identical points, so the same
// grouping with one shape reversed still counts as different.
inline bool sameOrder(const Document& a, const Document& b) {
    for (int l = 0; l < GroupListCount; ++l)
        if (groupsOf(a, l) != groupsOf(b, l)) return false;
    if (a.ShapeCount() != b.ShapeCount()) return false;
    for (std::int32_t n = 1; n <= a.ShapeCount(); ++n)
        if (a.Shapes[static_cast<std::size_t>(n)].Points !=
            b.Shapes[static_cast<std::size_t>(n)].Points)
            return false;
    return true;
}

// Position of the group holding each shape of list `list`.
inline std::map<std::int32_t, std::size_t> rankOfShapes(const Document& doc, int list) {
    std::map<std::int32_t, std::size_t> rank;
    const auto groups = groupsOf(doc, list);
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (std::int32_t n : groups[g]) rank[n] = g;
    return rank;
}

// ---------------------------------------------------------------------------
// Generated drawings (fixed seeds: the same drawing every run)

class Dice {
public:
    explicit Dice(unsigned seed) : rng_(seed) {}
    double real(double lo, double hi) {
        // rng_() gives a 32-bit value, so dividing by 2^32 lands in [0, 1) and the result in [lo,
        // hi): real(5, 30) never returns 30.
        return lo + (hi - lo) * (static_cast<double>(rng_()) / 4294967296.0);
    }
    int whole(int lo, int hi) {
        // Both ends are included: whole(-1, 1) takes rng_() % 3 and yields -1, 0 or 1.
        return lo + static_cast<int>(rng_() % static_cast<unsigned>(hi - lo + 1));
    }
    template <typename T>
    void shuffle(std::vector<T>& v) {
        // Walks from the back, swapping each slot with a random one at or before it, so the new
        // order depends only on the seed.
        for (std::size_t i = v.size(); i > 1; --i)
            std::swap(v[i - 1], v[static_cast<std::size_t>(rng_() % i)]);
    }

private:
    std::mt19937 rng_;
};

// Segments between neighbouring points of a 10 mm lattice: junctions of up
// to eight ways, straight continuations, repeated segments.
inline void addLatticeSegments(Drawing& d, unsigned seed, int count, std::uint8_t layer = 0,
                               double ox = 0) {
    Dice dice(seed);
    for (int i = 0; i < count; ++i) {
        // Starts lie on an 8 by 8 lattice and steps go one cell in any of eight directions, so
        // ends can fall one cell outside it, from -10 to 80 before the ox shift.
        const int x = dice.whole(0, 7), y = dice.whole(0, 7);
        int dx = dice.whole(-1, 1), dy = dice.whole(-1, 1);
        // A zero step would make a zero-length line, so it becomes a step to the right, which
        // makes that direction more frequent than the others.
        if (dx == 0 && dy == 0) dx = 1;
        d.line(ox + x * 10, y * 10, ox + (x + dx) * 10, (y + dy) * 10, layer);
    }
}

// Rectangles drawn as four separate lines, shuffled, some against the travel.
inline void addSplitRectangles(Drawing& d, unsigned seed, int count, std::uint8_t layer = 0,
                               double oy = 0) {
    Dice dice(seed);
    std::vector<std::array<double, 4>> lines;
    for (int i = 0; i < count; ++i) {
        // Ten cells of 40 per row and sides of at most 30, so rectangles never touch: i = 25 sits
        // at (200, 80 + oy).
        const double x = (i % 10) * 40.0, y = oy + (i / 10) * 40.0;
        const double w = dice.real(5, 30), h = dice.real(5, 30);
        const PointD c[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        for (int k = 0; k < 4; ++k) {
            const PointD a = c[k], b = c[(k + 1) % 4];
            // Each side runs either way at random, so joining a rectangle's four lines needs some
            // of them reversed.
            if (dice.whole(0, 1))
                lines.push_back({a.X, a.Y, b.X, b.Y});
            else
                lines.push_back({b.X, b.Y, a.X, a.Y});
        }
    }
    dice.shuffle(lines);
    for (const auto& l : lines) d.line(l[0], l[1], l[2], l[3], layer);
}

inline void addOpenPolylines(Drawing& d, unsigned seed, int count, std::uint8_t layer = 0) {
    Dice dice(seed);
    for (int i = 0; i < count; ++i) {
        PointD p{dice.real(0, 300), dice.real(0, 300)};
        std::vector<PointD> v{p};
        const int n = dice.whole(2, 6);
        for (int k = 1; k < n; ++k) {
            p = {p.X + dice.real(-8, 8), p.Y + dice.real(-8, 8)};
            v.push_back(p);
        }
        d.add(v, layer);
    }
}

// Split rectangles with circles inside some of them, lattice segments, open
// polylines, on two layers.
inline void addMixedDrawing(Drawing& d, unsigned seed) {
    Dice dice(seed);
    addSplitRectangles(d, seed + 100, 30, 0);
    // Every third rectangle, ten in all, gets a circle centred 2.5 in from its lower-left corner;
    // with a radius of at most 2 it reaches 4.5 from that corner, inside the shortest side of 5.
    for (int i = 0; i < 30; i += 3) {
        const double x = (i % 10) * 40.0, y = (i / 10) * 40.0;
        d.circle(x + 2.5, y + 2.5, dice.real(0.5, 2));
    }
    addLatticeSegments(d, seed + 200, 120, 1, 500);
    addOpenPolylines(d, seed + 300, 80, 1);
    // The frame encloses every rectangle: the farthest corner is at (360 + 30, 80 + 30) = (390,
    // 110), inside (420, 160).
    d.rect(-20, -20, 420, 160, 0);
}

}  // namespace lasmira::sorttest

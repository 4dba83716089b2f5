// Scheme 3 "最短空程": scheme 1's chaining and containment, then the order
// improved for idle travel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "planning/auto_sort.h"
#include "planning/order_summary.h"
#include "planning/sort_improve.h"
#include "planning/sort_order.h"
#include "planning/sort_paths.h"
#include "sort_test_util.h"

using namespace lasmira;
using namespace lasmira::sorttest;

namespace {

double travelOf(const Document& doc) { return summariseOrder(doc, sortStart(doc)).idleTravel; }

// Even-odd test of p against the outline of shape `outer`.
bool insideOutline(const Shape& outer, const PointD& p) {
    bool in = false;
    const std::int32_t n = usableVertexCount(outer);
    for (std::int32_t i = 1, j = n; i <= n; j = i++) {
        const PointD& a = outer.Points[static_cast<std::size_t>(i)];
        const PointD& b = outer.Points[static_cast<std::size_t>(j)];
        if ((a.Y > p.Y) != (b.Y > p.Y) && p.X < (b.X - a.X) * (p.Y - a.Y) / (b.Y - a.Y) + a.X)
            in = !in;
    }
    return in;
}

// Distance of p from the outline of shape `outer`.
double distanceToOutline(const Shape& outer, const PointD& p) {
    double best = 1e300;
    for (std::int32_t i = 1; i < usableVertexCount(outer); ++i) {
        const PointD& a = outer.Points[static_cast<std::size_t>(i)];
        const PointD& b = outer.Points[static_cast<std::size_t>(i + 1)];
        const double len = sq(b.X - a.X) + sq(b.Y - a.Y);
        const double t =
            len > 0 ? std::clamp(((p.X - a.X) * (b.X - a.X) + (p.Y - a.Y) * (b.Y - a.Y)) / len, 0.0,
                                 1.0)
                    : 0.0;
        best = std::min(best, std::hypot(a.X + t * (b.X - a.X) - p.X, a.Y + t * (b.Y - a.Y) - p.Y));
    }
    return best;
}

// Every shape lying inside a closed shape of the same list (all its vertices
// inside the outline, clear of it by more than the inside test's pixels) is
// cut in an earlier group. Returns the number of such pairs checked.
int expectInnerFirst(const Document& doc, int list) {
    const auto rank = rankOfShapes(doc, list);
    int pairs = 0;
    for (const auto& [a, ra] : rank) {
        const Shape& outer = doc.Shapes[static_cast<std::size_t>(a)];
        if (!(outer.Flags & ShapeClosed) || usableVertexCount(outer) < 4) continue;
        for (const auto& [b, rb] : rank) {
            if (a == b) continue;
            const Shape& s = doc.Shapes[static_cast<std::size_t>(b)];
            bool all = true;
            for (std::int32_t v = 1; v <= usableVertexCount(s) && all; ++v)
                all = insideOutline(outer, s.Points[static_cast<std::size_t>(v)]) &&
                      distanceToOutline(outer, s.Points[static_cast<std::size_t>(v)]) > 0.5;
            if (!all) continue;
            ++pairs;
            EXPECT_LT(rb, ra) << "shape " << b << " lies inside shape " << a;
        }
    }
    return pairs;
}

void addRandomContours(Drawing& d, unsigned seed, int count) {
    Dice dice(seed);
    for (int i = 0; i < count; ++i) {
        const double x = dice.real(0, 400), y = dice.real(0, 300), r = dice.real(1, 12);
        if (dice.whole(0, 1))
            d.circle(x, y, r);
        else
            d.rect(x - r, y - r, x + r, y + r * 0.7);
    }
}

// Outlines each holding rectangles each holding circles, shuffled.
void addNested(Drawing& d, unsigned seed, int outlines, int rects, int circles) {
    std::vector<std::function<void()>> make;
    for (int o = 0; o < outlines; ++o) {
        const double ox = o * 120.0;
        make.push_back([&d, ox, rects] { d.rect(ox, 0, ox + 110, 12.0 * rects + 4); });
        for (int r = 0; r < rects; ++r) {
            const double ry = 2 + r * 12.0;
            make.push_back([&d, ox, ry] { d.rect(ox + 5, ry, ox + 105, ry + 10); });
            for (int c = 0; c < circles; ++c) {
                const double cx = ox + 15 + c * 80.0 / std::max(1, circles - 1);
                make.push_back([&d, cx, ry] { d.circle(cx, ry + 5, 3); });
            }
        }
    }
    Dice dice(seed);
    dice.shuffle(make);
    for (auto& f : make) f();
}

struct GeneratedCase {
    const char* name;
    std::function<void(Drawing&)> draw;
    double atMost;  // scheme 3's travel as a share of scheme 1's
};

}  // namespace

TEST(ShortestTravelSort, neverTravelsFartherThanTopDownAndKeepsInnerPathsFirst) {
    const GeneratedCase cases[] = {
        {"random contours", [](Drawing& d) { addRandomContours(d, 5, 400); }, 0.9},
        {"split rectangles", [](Drawing& d) { addSplitRectangles(d, 6, 120); }, 0.95},
        {"nested", [](Drawing& d) { addNested(d, 7, 4, 8, 4); }, 0.9},
        // Long rows of outlines: runs of whole blocks trade places (segment
        // swaps), which must carry every inner path along before its outline.
        {"nested rows", [](Drawing& d) { addNested(d, 11, 9, 6, 2); }, 0.9},
        {"open polylines", [](Drawing& d) { addOpenPolylines(d, 8, 300); }, 0.95},
        {"mixed, two layers", [](Drawing& d) { addMixedDrawing(d, 9); }, 1.0},
        // Few outlines among many paths: the start built from chains of
        // short ways, where an outline waits for the circle inside it.
        {"grid with a few outlines",
         [](Drawing& d) {
             for (int k = 0; k < 6; ++k) {
                 const double cx = 10 + 3 * k * 12.0, cy = 10 + 2 * k * 12.0;
                 d.rect(cx - 4, cy - 4, cx + 4, cy + 4);
             }
             for (int i = 0; i < 20; ++i)
                 for (int j = 0; j < 15; ++j) d.circle(10 + i * 12.0, 10 + j * 12.0, 2);
         },
         1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing top, shortest;
        c.draw(top);
        shortest.doc = top.doc;
        top.sort(SortTopDown);
        shortest.sort(SortShortestTravel);
        expectValidOrder(shortest.doc, Spacing);
        const double t1 = travelOf(top.doc), t3 = travelOf(shortest.doc);
        EXPECT_LE(t3, t1 * c.atMost) << t3 << " against " << t1;
        for (int l = 0; l < GroupListCount; ++l) expectInnerFirst(shortest.doc, l);
    }
    // The nested drawing has 4 x 8 x 4 circles inside rectangles and outlines.
    Drawing nested;
    addNested(nested, 7, 4, 8, 4);
    nested.sort(SortShortestTravel);
    EXPECT_EQ(expectInnerFirst(nested.doc, 0), 4 * 8 * (4 * 2 + 1));
}

TEST(ShortestTravelSort, aClosedShapeStartsAtTheVertexNearestTheWayAndKeepsItsOutline) {
    Drawing d;
    // The head starts at the top left (0, 100); the circle's first vertex
    // is its rightmost point, the nearest one its upper-left side.
    d.line(0, 100, 0, 99);
    const auto circle = d.circle(60, 40, 20);
    const std::vector<PointD> before = d.doc.Shapes[static_cast<std::size_t>(circle)].Points;
    d.sort(SortShortestTravel);
    const Shape& s = d.doc.Shapes[static_cast<std::size_t>(circle)];
    // The line runs down to (0, 99); the nearest vertex to it lies at 135
    // degrees or next to it, never at the old start.
    const PointD start = s.Points[1];
    EXPECT_LT(start.X, 60.0);
    EXPECT_GT(start.Y, 40.0);
    EXPECT_EQ(s.Points[1], s.Points[static_cast<std::size_t>(s.PointCount)]);
    // Same vertices, only their start moved (and maybe the direction).
    auto a = std::vector<PointD>(before.begin() + 1, before.end() - 1);
    auto b = std::vector<PointD>(s.Points.begin() + 1, s.Points.end() - 1);
    const auto less = [](const PointD& p, const PointD& q) {
        return p.X < q.X || (p.X == q.X && p.Y < q.Y);
    };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    EXPECT_EQ(a, b);
    expectValidOrder(d.doc, Spacing);
}

TEST(ShortestTravelSort, isDeterministicAndLeavesSchemeOneAlone) {
    Drawing a, b, one, oneAgain;
    addMixedDrawing(a, 3);
    b.doc = one.doc = oneAgain.doc = a.doc;
    a.sort(SortShortestTravel);
    b.sort(SortShortestTravel);
    EXPECT_TRUE(sameOrder(a.doc, b.doc));
    // A sorter that ran scheme 3 gives scheme 1's order after it unchanged.
    AutoSorter sorter;
    one.sort(SortTopDown);
    Drawing scratch;
    addRandomContours(scratch, 4, 200);
    scratch.sort(SortShortestTravel, Spacing, &sorter);
    oneAgain.sort(SortTopDown, Spacing, &sorter);
    EXPECT_TRUE(sameOrder(one.doc, oneAgain.doc));
}

TEST(ShortestTravelSort, aCancelDuringTheOptimisationStillLeavesEveryShapeInAValidOrder) {
    struct Cancel {};
    Drawing d;
    addRandomContours(d, 11, 3000);
    d.line(0, 400, 5, 400, 2);  // a second list, sorted after the cancel
    d.prepare();
    RecordingHost host;
    AutoSorter sorter;
    // Window events run only between lists (an edit made by one mid-list
    // would leave the sort reading stale vertices); the optimisation's
    // progress reports are where a worker's cancel arrives.
    // The ordering's own reports end at 100 %; the optimisation's follow.
    bool optimising = false;
    int reports = 0;
    host.onProgress = [&] {
        if (host.texts.back() == sortProgressPrefix(0) + "100%")
            optimising = true;
        else if (optimising && ++reports == 2)
            throw Cancel{};
    };
    EXPECT_THROW(sorter.sortLists(d.doc, host, SortShortestTravel, Spacing), Cancel);
    EXPECT_FALSE(sorter.running());
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(host.events, 1);
    expectValidOrder(d.doc, Spacing);
    expectInnerFirst(d.doc, 0);
    EXPECT_EQ(d.groups(2).size(), 1u);
}

TEST(ShortestTravelSort, aListEndsNearWhereTheNextListBegins) {
    // The head starts at (0, 20), the top of the next list's line. Cutting A
    // first and B last would be the shortest way through list 0 (57 mm) but
    // leave the head 41 mm from list 1; B first and A last costs 83 mm in
    // list 0 and ends 2 mm from list 1.
    Drawing d;
    const auto a = d.line(2, 0, 3, 0, 0);
    d.line(40, 0, 41, 0, 0);
    d.line(0, 20, 0, 1, 1);
    d.sort(SortShortestTravel);
    expectValidOrder(d.doc, Spacing);
    const GroupList list0 = d.groups(0);
    ASSERT_EQ(list0.size(), 2u);
    EXPECT_EQ(list0.back(), std::vector<std::int32_t>{a});
    EXPECT_LT(travelOf(d.doc), 86.0);
}

TEST(ShortestTravelSort, theJointEntryChoiceStaysWithinItsWorkOnHugeOutlines) {
    // Two closed outlines side by side with 50,000 entry places each (0.13
    // mm apart, kept by the normalisation): every place against every place
    // would be 2.5e9 distance evaluations, past the 32-bit range. The choice
    // falls back to a few places either side of each entry.
    Drawing d;
    for (double cx : {0.0, 2500.0}) {
        std::vector<PointD> v;
        constexpr int Places = 50'000;
        for (int i = 0; i <= Places; ++i) {
            const double t = 2 * std::numbers::pi * (i % Places) / Places;
            v.push_back({cx + 1000 * std::cos(t), 1000 * std::sin(t)});
        }
        appendShape(d.doc, v, 0, "Circle", true);
    }
    d.prepare();
    const std::vector<std::int32_t> list(d.doc.Lists[0].begin() + 1, d.doc.Lists[0].end());
    const auto grid = sorting::makeGrid(d.doc, list, Spacing);
    sorting::PathSet paths;
    sorting::PathChainer chainer;
    chainer.build(d.doc, list, grid, Spacing, paths);
    sorting::PathOrderer orderer;
    std::vector<sorting::Placement> placed;
    const PointD start = sortStart(d.doc);
    PointD head = start;
    orderer.order(
        d.doc, grid, paths, head, [](std::int32_t, std::int32_t) {}, placed);
    ASSERT_EQ(placed.size(), 2u);
    ASSERT_EQ(d.doc.Shapes[1].PointCount, 50'001);
    sorting::OrderImprover improver;
    improver.improve(d.doc, paths, start, placed, head, [](double) {});
    EXPECT_GT(improver.lastEntryWork(), 0);
    EXPECT_LE(improver.lastEntryWork(), 10'000'000 + 64 * 2);
    EXPECT_EQ(placed.size(), 2u);
}

#include "planning/auto_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <set>

#include "model/numeric.h"
#include "model/tree_layout.h"
#include "planning/containment_raster.h"
#include "planning/order_summary.h"
#include "planning/sort_order.h"
#include "planning/sort_paths.h"
#include "sort_test_util.h"

using namespace lasmira;
using namespace lasmira::sorttest;

// ---------------------------------------------------------------------------
// Chaining shapes into paths

TEST(AutoSortChaining, aRectangleOfFourLinesBecomesOneClosedGroupHeadToTail) {
    Drawing d;
    // Drawn in a muddled order, two of the sides against the travel.
    const auto bottom = d.line(0, 0, 10, 0);
    const auto top = d.line(0, 10, 10, 10);
    const auto right = d.line(10, 10, 10, 0);
    const auto left = d.line(0, 0, 0, 10);
    d.sort();
    const auto groups = d.groups(0);
    ASSERT_EQ(groups.size(), 1u);
    const auto& g = groups[0];
    ASSERT_EQ(g.size(), 4u);
    EXPECT_TRUE(
        std::is_permutation(g.begin(), g.end(), std::vector{bottom, top, right, left}.begin()));
    for (std::size_t i = 0; i < g.size(); ++i)
        EXPECT_EQ(d.last(g[i]), d.first(g[(i + 1) % g.size()])) << "member " << i;
    expectValidOrder(d.doc, Spacing);
}

TEST(AutoSortChaining, aPlusOfFourSegmentsBecomesTwoStraightPaths) {
    Drawing d;
    d.line(5, 5, 0, 5);
    d.line(5, 5, 10, 5);
    d.line(5, 5, 5, 0);
    d.line(5, 5, 5, 10);
    d.sort();
    const auto groups = d.groups(0);
    ASSERT_EQ(groups.size(), 2u);
    for (const auto& g : groups) {
        ASSERT_EQ(g.size(), 2u);
        const PointD a = d.first(g[0]), b = d.last(g[1]);
        // Straight through the centre: both ends on one axis, 10 mm apart.
        EXPECT_TRUE((a.X == b.X) != (a.Y == b.Y));
        EXPECT_DOUBLE_EQ(std::hypot(a.X - b.X, a.Y - b.Y), 10.0);
    }
    expectValidOrder(d.doc, Spacing);
}

TEST(AutoSortChaining, atAJunctionStraightLinesThroughItStayWhole) {
    using Segment = std::array<double, 4>;
    struct Case {
        const char* name;
        std::vector<Segment> segments;
        // Expected paths as sets of segment numbers.
        std::vector<std::set<int>> paths;
    } cases[] = {
        // A "T": the bar of two segments is one path, the stem another.
        {"T", {{0, 10, 5, 10}, {5, 10, 10, 10}, {5, 10, 5, 0}}, {{0, 1}, {2}}},
        // A stem arriving from below where a diagonal crosses and a branch
        // leaves to the west: the diagonal is left whole for its own path,
        // the stem turns west.
        {"stem into a cross",
         {{5, 0, 5, 5}, {5, 5, 10, 10}, {5, 5, 0, 0}, {5, 5, 0, 5}},
         {{0, 3}, {1, 2}}},
    };
    for (const auto& c : cases) {
        Drawing d;
        std::map<std::int32_t, int> number;
        for (std::size_t i = 0; i < c.segments.size(); ++i) {
            const auto& g = c.segments[i];
            number[d.line(g[0], g[1], g[2], g[3])] = static_cast<int>(i);
        }
        d.sort();
        std::vector<std::set<int>> paths;
        for (const auto& g : d.groups(0)) {
            std::set<int> p;
            for (auto n : g) p.insert(number[n]);
            paths.push_back(p);
        }
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, c.paths) << c.name;
        expectValidOrder(d.doc, Spacing);
    }
}

TEST(AutoSortChaining, everyShapeGetsAGroupEvenWhereNoPathReachesIt) {
    // Four ends meet in one cell: a closed square starting there and an open
    // "U" whose two ends lie exactly either side of the square's start. From
    // the square's end the U's ends are equally far, so neither continues
    // the path, and no other bucket is left to start the U from.
    Drawing d;
    const float spacing = 0.04f;
    const auto square = d.add({{10, 10}, {12, 10}, {12, 12}, {10, 12}, {10, 10}});
    const auto u = d.add({{10.0625, 10}, {10.0625, 8}, {9.9375, 8}, {9.9375, 10}});
    d.sort(SortTopDown, spacing);
    EXPECT_EQ(d.doc.Shapes[static_cast<std::size_t>(u)].Flags & ShapeClosed, 0);
    const auto groups = d.groups(0);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].size() + groups[1].size(), 2u);
    expectEveryShapeOnce(d.doc, {square, u});
    expectValidOrder(d.doc, spacing);
}

TEST(AutoSortChaining, shapesJoinOnlyWithinTheNodeSpacing) {
    struct Case {
        double gap;
        std::size_t groups;
    } cases[] = {{0.0, 1}, {0.09, 1}, {0.11, 2}, {1.0, 2}};
    for (const auto& c : cases) {
        Drawing d;
        d.line(0, 0, 10, 0);
        d.line(10 + c.gap, 0, 20, 0);
        d.sort();
        EXPECT_EQ(d.groups(0).size(), c.groups) << "gap " << c.gap;
        expectValidOrder(d.doc, Spacing);
    }
}

// ---------------------------------------------------------------------------
// Ordering and direction

TEST(AutoSortOrdering, anOpenPathWhoseEndIsNearerIsCutBackwardsWithReversedMembers) {
    Drawing d;
    // The head starts at the top-left corner of the drawing, (0, 30), which
    // is where the chain ends.
    const auto first = d.line(10, 0, 10, 20);
    const auto second = d.line(10, 20, 0, 30);
    d.sort();
    const auto groups = d.groups(0);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], (std::vector{second, first}));
    EXPECT_EQ(d.first(second), (PointD{0, 30}));
    EXPECT_EQ(d.last(second), (PointD{10, 20}));
    EXPECT_EQ(d.first(first), (PointD{10, 20}));
    EXPECT_EQ(d.last(first), (PointD{10, 0}));
}

TEST(AutoSortOrdering, rowsBelowTheHeadCountTwiceTheirDistance) {
    Drawing d;
    // Head at (0, 10). The level line starts 4 mm to the right, the other
    // line starts 3.8 mm straight below: nearer, but below.
    const auto level = d.line(4, 10, 6, 10);
    const auto below = d.line(0, 6.2, 0, 4.2);
    d.sort();
    EXPECT_EQ(d.groups(0), (std::vector<std::vector<std::int32_t>>{{level}, {below}}));
}

TEST(AutoSortOrdering, theHeadCarriesOverFromOneLayerToTheNext) {
    Drawing d;
    d.line(0, 100, 100, 0, 0);  // layer 0 ends at the bottom right
    const auto nearTopLeft = d.line(0, 90, 0, 80, 1);
    const auto nearBottomRight = d.line(100, 10, 100, 20, 1);
    d.sort();
    EXPECT_EQ(d.groups(1),
              (std::vector<std::vector<std::int32_t>>{{nearBottomRight}, {nearTopLeft}}));
}

TEST(AutoSortOrdering, schemeZeroKeepsOneGroupPerShapeInDrawingOrder) {
    Drawing d;
    std::vector<std::vector<std::int32_t>> expected;
    for (const auto& [x0, y0, x1, y1] : std::vector<std::array<double, 4>>{
             {0, 0, 10, 0}, {10, 10, 10, 0}, {0, 10, 10, 10}, {0, 0, 0, 10}, {50, 50, 60, 60}})
        expected.push_back({d.line(x0, y0, x1, y1)});
    d.prepare();
    const Document before = d.doc;
    d.sort(SortKeepDrawingOrder);
    EXPECT_EQ(d.groups(0), expected);
    for (std::int32_t n = 1; n <= d.doc.ShapeCount(); ++n)
        EXPECT_EQ(d.doc.Shapes[static_cast<std::size_t>(n)].Points,
                  before.Shapes[static_cast<std::size_t>(n)].Points);
}

TEST(AutoSortOrdering, leftToRightCutsBandByBandFromTheLeftEdge) {
    // Four columns of circles 50 mm apart, in rows 60 mm apart, drawn row by
    // row; the last column lies inside an outline. From the top down they
    // are cut row by row; from the left, two columns make a band.
    Drawing d;
    std::map<std::int32_t, int> column;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) column[d.circle(20 + 50.0 * c, 60.0 * r, 3)] = c;
    const auto outline = d.add({{165, 190}, {181, 190}, {181, -8}, {165, -8}, {165, 190}});
    column[outline] = 3;
    Drawing topDown;
    topDown.doc = d.doc;
    d.sort(SortLeftToRight);
    expectValidOrder(d.doc, Spacing);
    const GroupList groups = d.groups(0);
    ASSERT_EQ(groups.size(), 17u);
    std::vector<int> columns;
    std::vector<double> heights;
    for (const auto& g : groups) {
        columns.push_back(column.at(g.front()));
        heights.push_back(d.first(g.front()).Y);
    }
    // The left band first, the nearest circle next within it: from the
    // top-left corner down the band in a zigzag.
    EXPECT_EQ(std::vector<int>(columns.begin(), columns.begin() + 8),
              (std::vector<int>{0, 1, 1, 0, 0, 1, 1, 0}));
    EXPECT_EQ(std::vector<double>(heights.begin(), heights.begin() + 8),
              (std::vector<double>{180, 180, 120, 120, 60, 60, 0, 0}));
    EXPECT_TRUE(std::is_sorted(columns.begin(), columns.end(),
                               [](int a, int b) { return a / 2 < b / 2; }));
    // The outline after the circles inside it.
    const auto at = std::find(groups.begin(), groups.end(), std::vector<std::int32_t>{outline});
    ASSERT_NE(at, groups.end());
    EXPECT_EQ(std::count(columns.begin(), columns.begin() + (at - groups.begin()), 3), 4);
    topDown.sort(SortTopDown);
    std::vector<int> rows;
    for (const auto& g : topDown.groups(0)) rows.push_back(column.at(g.front()));
    EXPECT_EQ(std::vector<int>(rows.begin(), rows.begin() + 3), (std::vector<int>{0, 1, 2}));
}

TEST(AutoSortOrdering, sortingTheSameDrawingTwiceGivesTheSameResult) {
    Drawing a;
    addMixedDrawing(a, 7);
    Drawing b;
    b.doc = a.doc;
    a.sort();
    AutoSorter reused;
    b.sort(SortTopDown, Spacing, &reused);
    EXPECT_TRUE(sameOrder(a.doc, b.doc));
    // A sorter that has already sorted another drawing keeps no trace of it.
    Drawing c;
    addMixedDrawing(c, 7);
    c.sort(SortTopDown, Spacing, &reused);
    EXPECT_TRUE(sameOrder(a.doc, c.doc));
}

// ---------------------------------------------------------------------------
// Containment

TEST(AutoSortContainment, aCircleInsideASquareIsCutFirst) {
    Drawing d;
    // The square starts at the head; the circle lies far from it.
    const auto square = d.add({{0, 100}, {100, 100}, {100, 0}, {0, 0}, {0, 100}});
    const auto circle = d.circle(50, 50, 10);
    d.sort();
    EXPECT_EQ(d.groups(0), (std::vector<std::vector<std::int32_t>>{{circle}, {square}}));
}

TEST(AutoSortContainment, anOpenPolylineInsideAnOutlineIsCutFirst) {
    Drawing d;
    const auto square = d.add({{0, 100}, {100, 100}, {100, 0}, {0, 0}, {0, 100}});
    const auto open = d.add({{40, 40}, {60, 40}, {60, 60}});
    d.sort();
    EXPECT_EQ(d.groups(0), (std::vector<std::vector<std::int32_t>>{{open}, {square}}));
}

TEST(AutoSortContainment, nothingCountsAsInsideAnOpenPathOrAShapeBesideIt) {
    struct Case {
        const char* name;
        std::vector<PointD> outer;
    } cases[] = {
        // A "U" open at the top encloses nothing.
        {"open U", {{0, 100}, {0, 0}, {100, 0}, {100, 100}}},
        // A closed "L" whose box holds the circle, but not its outline.
        {"L shape", {{0, 100}, {20, 100}, {20, 20}, {100, 20}, {100, 0}, {0, 0}, {0, 100}}},
    };
    for (const auto& c : cases) {
        Drawing d;
        const auto outer = d.add(c.outer);
        const auto circle = d.circle(60, 60, 5);
        d.sort();
        // The outer shape starts at the head and is cut first.
        EXPECT_EQ(d.groups(0), (std::vector<std::vector<std::int32_t>>{{outer}, {circle}}))
            << c.name;
    }
}

TEST(AutoSortContainment, nestedOutlinesAreCutFromTheInsideOut) {
    Drawing d;
    const auto outline = d.rect(0, 0, 300, 300);
    std::vector<std::pair<std::int32_t, std::int32_t>> innerPairs;  // {circle, rectangle}
    for (int i = 0; i < 3; ++i) {
        const double x = 20 + 90 * i;
        const auto rect = d.rect(x, 100, x + 80, 200);
        innerPairs.push_back({d.circle(x + 40, 150, 20), rect});
    }
    const auto outside = d.rect(400, 0, 450, 50);
    d.sort();
    const auto rank = rankOfShapes(d.doc, 0);
    for (const auto& [circle, rect] : innerPairs) {
        EXPECT_LT(rank.at(circle), rank.at(rect));
        EXPECT_LT(rank.at(rect), rank.at(outline));
    }
    EXPECT_EQ(rank.size(), 8u);
    EXPECT_TRUE(rank.count(outside));
    expectValidOrder(d.doc, Spacing);
}

TEST(AutoSortContainment, deepNestingGivesTheSameOrderWhateverRasterMemoryIsAllowed) {
    // Forty concentric squares and a circle in the outermost ring. With no
    // raster memory to spare, outer rasters are given up and drawn again.
    Drawing d;
    std::vector<std::int32_t> squares;
    double side = 1000;
    for (int i = 0; i < 40; ++i) {
        const double m = (1000 - side) / 2;
        squares.push_back(d.rect(m, m, m + side, m + side));
        side *= 0.93;
    }
    const auto circle = d.circle(30, 500, 10);
    d.prepare();
    std::vector<std::int32_t> list(d.doc.Lists[0].begin() + 1, d.doc.Lists[0].end());
    auto placeAll = [&](std::size_t budget) {
        Document doc = d.doc;
        const auto grid = sorting::makeGrid(doc, list, Spacing);
        sorting::PathSet paths;
        sorting::PathChainer chainer;
        chainer.build(doc, list, grid, Spacing, paths);
        sorting::PathOrderer orderer;
        orderer.setRasterBudget(budget);
        std::vector<sorting::Placement> placed;
        PointD head = sortStart(doc);
        orderer.order(
            doc, grid, paths, head, [](std::int32_t, std::int32_t) {}, placed);
        std::vector<std::int32_t> shapes;
        for (const auto& p : placed)
            shapes.push_back(paths.member(paths.paths[static_cast<std::size_t>(p.path)], 1).shape);
        return shapes;
    };
    const auto roomy = placeAll(std::size_t{64} << 20);
    const auto tight = placeAll(1);
    EXPECT_EQ(roomy, tight);
    std::vector<std::int32_t> squaresOnly;
    for (auto s : roomy)
        if (s != circle) squaresOnly.push_back(s);
    EXPECT_EQ(squaresOnly, std::vector<std::int32_t>(squares.rbegin(), squares.rend()));
    EXPECT_NE(roomy.back(), circle);
}

TEST(ContainmentRaster, pixelsInsideTheOutlineAreInsideAndTheOutlineAndOutsideAreNot) {
    sorting::RasterGeometry g;
    ASSERT_TRUE(sorting::containmentGeometry(110, 10, 60, 20, g));
    EXPECT_LE(g.k, 15.0);
    EXPECT_LE(g.pixels(), 170000u);
    sorting::ContainmentRaster r;
    r.build(g, {{10, 20}, {110, 20}, {110, 60}, {10, 60}, {10, 20}});
    struct Case {
        PointD p;
        bool inside;
    } cases[] = {{{60, 40}, true}, {{11, 21}, true},  {{10, 40}, false},   {{110, 59}, false},
                 {{5, 40}, false}, {{60, 70}, false}, {{-1e9, 40}, false}, {{1e9, 1e9}, false}};
    for (const auto& c : cases) EXPECT_EQ(r.inside(c.p), c.inside) << c.p.X << "," << c.p.Y;
    // The same buffer drawn with an open outline: nothing is inside.
    r.build(g, {{10, 20}, {110, 20}, {110, 60}, {10, 60}});
    EXPECT_FALSE(r.inside({60, 40}));
}

TEST(ContainmentRaster, outlinesUnderHalfAMillimetreWideOrHighHoldNothing) {
    sorting::RasterGeometry g;
    EXPECT_FALSE(sorting::containmentGeometry(10.4, 10, 50, 0, g));
    EXPECT_FALSE(sorting::containmentGeometry(50, 0, 0.3, 0, g));
    EXPECT_TRUE(sorting::containmentGeometry(10.6, 10, 50, 0, g));
}

// The quick check must give the raster's answer wherever it gives one, on
// outlines that exercise its conditions: closed and open (its bowl left
// through the gap between its ends, unless the gap is too narrow), a lead-in before
// the loop, concave with a pocket that the raster closes, boxes whose
// whole-millimetre rounding cuts the outline off at the raster's right and
// top edges, and a loop that winds twice.
TEST(OutlineCheck, givesTheRastersAnswerWhereverItAnswers) {
    auto circle = [](double cx, double cy, double r, int n, double from = 0.0, double to = 1.0) {
        std::vector<PointD> pts;
        for (int i = 0; i <= n; ++i) {
            const double a = 2.0 * std::numbers::pi * (from + (to - from) * i / n);
            pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        return pts;
    };
    std::vector<PointD> leadIn = circle(20.3, 20.3, 20.3, 72);
    leadIn.insert(leadIn.begin(), PointD{0.05, 0.05});
    std::vector<PointD> twice = circle(15, 15, 15, 40);
    const std::vector<PointD> again = circle(15, 15, 15, 40);
    twice.insert(twice.end(), again.begin() + 1, again.end());
    struct Case {
        const char* name;
        std::vector<PointD> outline;
        int minInside, minOutside;  // answers the check must at least give
    } cases[] = {
        {"square", {{0, 0}, {30, 0}, {30, 20}, {0, 20}, {0, 0}}, 1, 0},
        {"circle cut off right and top", circle(10.2, 10.2, 10.2, 64), 1, 1},
        {"circle with room", circle(10.3, 10.3, 10.3, 64), 1, 1},
        {"open arc", circle(12.2, 12.2, 12.2, 48, 0.1, 0.85), 0, 1},
        {"arc whose ends nearly meet", circle(5.2, 5.2, 5.2, 64, 0.0, 0.997), 0, 1},
        {"lead-in", leadIn, 1, 1},
        {"pocket behind a narrow mouth",
         {{0, 0}, {40, 0}, {40, 30}, {0, 30}, {0, 16.03}, {30, 16.03}, {30, 14}, {0, 14}, {0, 0}},
         1, 1},
        {"wound twice", twice, 1, 1},
        {"star",
         {{20, 0}, {25, 14}, {40, 15}, {28, 24}, {33, 40}, {20, 30}, {7, 40}, {12, 24}, {0, 15},
          {15, 14}, {20, 0}},
         1, 1},
    };
    for (const Case& c : cases) {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const PointD& p : c.outline) {
            x0 = std::min(x0, p.X);
            y0 = std::min(y0, p.Y);
            x1 = std::max(x1, p.X);
            y1 = std::max(y1, p.Y);
        }
        sorting::RasterGeometry g;
        ASSERT_TRUE(sorting::containmentGeometry(x1, x0, y1, y0, g)) << c.name;
        sorting::ContainmentRaster raster;
        raster.build(g, c.outline);
        sorting::OutlineCheck check;
        check.prepare(g, c.outline);
        int inside = 0, outside = 0;
        // Every pixel of the raster and a border of pixels off it, hit at
        // its centre and off-centre.
        for (int py = -3; py < g.height + 3; ++py) {
            for (int px = -3; px < g.width + 3; ++px) {
                for (const double off : {0.0, 0.45}) {
                    const PointD p{(px + off - g.bx) / g.k, (py - off - g.by) / g.k};
                    const auto answer = check.at(p);
                    if (answer == sorting::OutlineCheck::Answer::Unknown) continue;
                    const bool in = answer == sorting::OutlineCheck::Answer::Inside;
                    (in ? inside : outside)++;
                    ASSERT_EQ(in, raster.inside(p)) << c.name << " pixel " << px << "," << py;
                }
            }
        }
        EXPECT_GE(inside, c.minInside) << c.name;
        EXPECT_GE(outside, c.minOutside) << c.name;
    }
}

// ---------------------------------------------------------------------------
// The sort as a whole

TEST(AutoSortRun, reportsProgressPerListAndLetsEventsRunOncePerList) {
    Drawing d;
    for (int i = 0; i < 4; ++i) d.line(i * 20, 0, i * 20 + 10, 0, 0);
    d.line(0, 50, 10, 50, 3);
    RecordingHost host;
    d.sort(SortTopDown, Spacing, nullptr, &host);
    EXPECT_EQ(host.events, GroupListCount);
    const std::string p0 = "正在排列第0层切割顺序，请稍候……  已经完成：";
    const std::string p3 = "正在排列第3层切割顺序，请稍候……  已经完成：";
    // The label goes when the sort ends.
    EXPECT_EQ(host.texts, (std::vector<std::string>{p0 + "0%", p0 + "25%", p0 + "50%", p0 + "75%",
                                                    p3 + "0%", ""}));
}

TEST(AutoSortRun, anInnerPathCountsItselfInTheProgress) {
    Drawing d;
    d.add({{0, 100}, {100, 100}, {100, 0}, {0, 0}, {0, 100}});
    d.circle(50, 50, 10);
    RecordingHost host;
    d.sort(SortTopDown, Spacing, nullptr, &host);
    EXPECT_EQ(host.texts, (std::vector<std::string>{sortProgressPrefix(0) + "50%", ""}));
}

TEST(AutoSortRun, aSecondSortCannotStartWhileOneRuns) {
    Drawing d;
    addMixedDrawing(d, 5);
    Drawing reference;
    reference.doc = d.doc;
    reference.sort();

    AutoSorter sorter;
    RecordingHost host;
    std::vector<bool> nested;
    Workspace other;
    host.onEvents = [&] {
        RecordingHost inner;
        nested.push_back(sorter.sortLists(d.doc, inner, SortTopDown, Spacing));
        nested.push_back(sorter.sortAll(other, inner, SortTopDown));
        nested.push_back(sorter.sortFromScratch(other, inner, SortTopDown, {}));
        EXPECT_TRUE(sorter.running());
    };
    d.sort(SortTopDown, Spacing, &sorter, &host);
    EXPECT_FALSE(sorter.running());
    EXPECT_EQ(nested.size(), 3u * GroupListCount);
    EXPECT_TRUE(std::none_of(nested.begin(), nested.end(), [](bool b) { return b; }));
    EXPECT_TRUE(sameOrder(d.doc, reference.doc));
}

TEST(AutoSortRun, badWorkListsNeitherCrashNorLoseTheGoodShapes) {
    Drawing d;
    const auto a = d.line(0, 0, 10, 0);
    const auto b = d.line(10, 0, 10, 10);
    const auto empty = d.line(50, 50, 60, 60);
    d.prepare();
    Shape& e = d.doc.Shapes[static_cast<std::size_t>(empty)];
    e.Points.resize(1);
    e.PointCount = 7;  // claims vertices it does not hold
    // Out-of-range indices, a repeated index and a count larger than the list.
    d.doc.Lists[0] = {9, a, 0, -4, 99, b, a, empty};
    for (std::uint8_t scheme : {SortKeepDrawingOrder, SortTopDown}) {
        Document doc = d.doc;
        AutoSorter sorter;
        RecordingHost host;
        ASSERT_TRUE(sorter.sortLists(doc, host, scheme, Spacing));
        std::vector<std::int32_t> all;
        for (const auto& g : groupsOf(doc, 0)) all.insert(all.end(), g.begin(), g.end());
        std::sort(all.begin(), all.end());
        EXPECT_EQ(all, (std::vector{a, b, empty})) << int(scheme);
    }
}

TEST(AutoSortRun, aListWhoseShapesLieOnOnePointStillFormsGroups) {
    Drawing d;
    const auto a = d.add({{500, 500}, {500, 500}});
    const auto b = d.add({{500, 500}, {500, 500}});
    d.line(0, 0, 1, 0, 1);
    d.prepare();  // normalising would delete the point shapes; keep them live
    d.doc.Shapes[static_cast<std::size_t>(a)].Flags = 0;
    d.doc.Shapes[static_cast<std::size_t>(b)].Flags = 0;
    d.doc.Lists[0] = {2, a, b};
    AutoSorter sorter;
    RecordingHost host;
    ASSERT_TRUE(sorter.sortLists(d.doc, host, SortTopDown, Spacing));
    expectEveryShapeOnce(d.doc, {a, b}, 0);
}

TEST(AutoSortRun, wildCoordinatesAndSpacingsNeitherCrashNorLoseShapes) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (float spacing : {0.0f, Spacing, 1.0e6f, std::numeric_limits<float>::quiet_NaN()}) {
        Drawing d;
        d.line(0, 0, 10, 0);
        d.line(10, 0, 10, 10);
        d.add({{nan, 0}, {5, 5}, {6, nan}});
        d.add({{1e300, 1e300}, {-1e300, 5}, {1e300, 1e300}});
        d.add({{inf, 0}, {0, -inf}});
        d.add({{1e9, 0}, {1e9, 1e-6}, {1e9 + 1e-6, 0}, {1e9, 0}});
        d.rect(-1e6, -1e6, 1e6, 1e6);
        d.circle(0, 0, 1e-3);
        d.sort(SortTopDown, spacing);
        SCOPED_TRACE(spacing);
        std::vector<std::int32_t> listed(d.doc.Lists[0].begin() + 1, d.doc.Lists[0].end());
        expectEveryShapeOnce(d.doc, listed);
    }
}

TEST(AutoSortRun, restartingFromTheDialogSetsAsideDeletedAndHiddenShapesAndMergesCompoundLayers) {
    Drawing d;
    const auto r1 = d.line(0, 0, 10, 0);
    const auto deleted = d.line(20, 20, 30, 20);
    const auto r2 = d.line(10, 0, 10, 10);
    const auto hidden = d.line(40, 20, 50, 20);
    const auto r3 = d.line(10, 10, 0, 10);
    const auto r4 = d.line(0, 10, 0, 0);
    const auto onTwo = d.line(100, 0, 110, 0, 2);
    const auto onThree = d.line(100, 50, 110, 50, 3);
    const auto onFive = d.line(200, 0, 210, 0, 5);
    d.doc.Shapes[static_cast<std::size_t>(deleted)].Flags |= ShapeDeleted;
    d.doc.Shapes[static_cast<std::size_t>(hidden)].Flags |= ShapeHidden | ShapeShielded;
    Extent extent;
    normalise(d.doc, 1, extent);  // closed bits and boxes; the lists are rebuilt below
    d.doc.DrawingExtent = extent;
    Workspace ws;
    ws.Doc = d.doc;
    ws.Config.NodeSpacingSq = Spacing;
    // A previous order that must be dropped.
    ws.Doc.appendGroup(7, r1);

    AutoSorter sorter;
    RecordingHost host;
    ASSERT_TRUE(sorter.sortFromScratch(ws, host, SortTopDown, {3, 2}));
    const Document& doc = ws.Doc;
    const auto g0 = groupsOf(doc, 0);
    ASSERT_EQ(g0.size(), 2u);
    EXPECT_EQ(g0[0].size(), 4u);
    EXPECT_TRUE(
        std::is_permutation(g0[0].begin(), g0[0].end(), std::vector{r1, r2, r3, r4}.begin()));
    EXPECT_EQ(g0[1], (std::vector{deleted, hidden}));
    EXPECT_TRUE(groupsOf(doc, 2).empty());
    EXPECT_TRUE(groupsOf(doc, 3).empty());
    EXPECT_TRUE(groupsOf(doc, 7).empty());
    EXPECT_EQ(groupsOf(doc, 5), (std::vector<std::vector<std::int32_t>>{{onFive}}));
    const auto mix = groupsOf(doc, MixLayer);
    ASSERT_EQ(mix.size(), 2u);
    EXPECT_TRUE(
        std::is_permutation(mix.begin(), mix.end(),
                            std::vector<std::vector<std::int32_t>>{{onTwo}, {onThree}}.begin()));
    EXPECT_EQ(doc.Shapes[static_cast<std::size_t>(onTwo)].cuttingLayer(), 2);
    EXPECT_EQ(doc.Lists[MixLayer], (std::vector<std::int32_t>{2, onThree, onTwo}));
    EXPECT_EQ(doc.Lists[2], (std::vector<std::int32_t>{0}));
    // The tree shows the new order and the progress label is hidden.
    EXPECT_TRUE(ws.Tree.contains(groupKey(0, 0)));
    EXPECT_EQ(ws.Tree.parent(ws.Tree.find(shapeKey(onThree))),
              ws.Tree.find(cuttingLayerKey(MixLayer)));
    ASSERT_FALSE(host.texts.empty());
    EXPECT_EQ(host.texts.back(), "");
}

TEST(AutoSortRun, restartingADrawingWithoutShapesChangesNothing) {
    Workspace ws;
    ws.Doc.appendGroup(0, 0);
    AutoSorter sorter;
    RecordingHost host;
    EXPECT_TRUE(sorter.sortFromScratch(ws, host, SortTopDown, {}));
    EXPECT_EQ(ws.Doc.Groups[0].LastGroup, 0);
    EXPECT_EQ(host.events, 0);
}

TEST(AutoSortRun, sortAllRebuildsTheObjectTree) {
    Workspace ws;
    Drawing d;
    d.line(0, 0, 10, 0);
    d.line(10, 0, 10, 10);
    d.prepare();
    ws.Doc = d.doc;
    ws.Config.NodeSpacingSq = Spacing;
    AutoSorter sorter;
    RecordingHost host;
    ASSERT_TRUE(sorter.sortAll(ws, host, SortTopDown));
    const NodeId group = ws.Tree.find(groupKey(0, 0));
    ASSERT_NE(group, NoNode);
    EXPECT_EQ(ws.Tree.childCount(group), 2);
}

// ---------------------------------------------------------------------------
// Invariants over generated drawings

TEST(AutoSortInvariants, everyShapeInOneGroupAndMembersMeetEndToStart) {
    struct Case {
        const char* name;
        std::function<void(Drawing&)> make;
    } cases[] = {
        {"lattice segments", [](Drawing& d) { addLatticeSegments(d, 11, 400); }},
        {"split rectangles", [](Drawing& d) { addSplitRectangles(d, 12, 60); }},
        {"open polylines", [](Drawing& d) { addOpenPolylines(d, 13, 300); }},
        {"mixed", [](Drawing& d) { addMixedDrawing(d, 14); }},
    };
    for (const auto& c : cases) {
        for (float spacing : {0.01f, 0.25f}) {
            Drawing d;
            c.make(d);
            d.sort(SortTopDown, spacing);
            SCOPED_TRACE(std::string(c.name) + " spacing " + std::to_string(spacing));
            expectValidOrder(d.doc, spacing);
            std::vector<std::int32_t> live;
            for (std::int32_t n = 1; n <= d.doc.ShapeCount(); ++n)
                if (!(d.doc.Shapes[static_cast<std::size_t>(n)].Flags & ShapeDeleted))
                    live.push_back(n);
            expectEveryShapeOnce(d.doc, live);
        }
    }
}

TEST(AutoSortInvariants, splitRectanglesChainIntoOneClosedGroupEach) {
    Drawing d;
    addSplitRectangles(d, 21, 50);
    d.sort();
    const auto groups = d.groups(0);
    ASSERT_EQ(groups.size(), 50u);
    for (const auto& g : groups) {
        ASSERT_EQ(g.size(), 4u);
        EXPECT_EQ(d.last(g.back()), d.first(g.front()));
    }
}

// ---------------------------------------------------------------------------
// Angles

TEST(SortDirectionAngle, coversMinusHalfPiToThreeHalvesPi) {
    const double pi = 3.14159265358979;
    struct Case {
        double dx, dy, angle;
    } cases[] = {
        {1, 0, 0},   {1, 1, pi / 4},        {0, 1, 1.5707963267949},       {-1, 1, 3 * pi / 4},
        {-1, 0, pi}, {-1, -1, pi + pi / 4}, {0, -1, 1.5707963267949 + pi}, {1, -1, -pi / 4}};
    for (const auto& c : cases)
        EXPECT_NEAR(sorting::directionAngle(c.dx, c.dy), c.angle, 1e-12) << c.dx << "," << c.dy;
    EXPECT_NEAR(sorting::deviationFromOpposite(sorting::directionAngle(0, 1),
                                               sorting::directionAngle(0, -1)),
                0.0, 1e-12);
}

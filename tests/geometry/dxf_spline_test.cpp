/*
 * Checks the NURBS code used by the DXF importer. makeValid repairs or refuses a hand-built
 * definition, evaluate gives the point at a parameter, flatten turns the curve into a polyline
 * within a chord tolerance and a point cap, and interpolate builds a curve through fit points.
 * Each test fills a Nurbs, passes it through makeValid before evaluating or flattening it, and
 * then measures the output geometrically rather than comparing stored coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/curves.h"
#include "geometry/dxf/spline.h"

using namespace lasmira;
using namespace lasmira::dxf;

namespace {

// Distance from p to the closed segment ab. t is p's projection onto the line through a and b,
// clamped to 0..1 so that points beyond either end measure to that end. The divisor is the squared
// length, so a and b must differ. Example: p=(5,5), a=(0,0), b=(10,0) gives t=0.5 and a distance
// of 5.
double distanceToSegment(PointD p, PointD a, PointD b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double t =
        std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(p.X - a.X - t * dx, p.Y - a.Y - t * dy);
}

}  // namespace

// With weight sqrt(0.5) on the middle control point, the degree-2 clamped curve is exactly the
// quarter circle of radius r from (r,0) to (0,r). That is why every flattened vertex can be held
// to the radius within 1e-9.
TEST(DxfSpline, rationalQuarterCircleIsExactAndWithinTheChordTolerance) {
    const double r = 100;
    Nurbs n;
    n.degree = 2;
    n.knots = {0, 0, 0, 1, 1, 1};
    n.control = {{r, 0}, {r, r}, {0, r}};
    n.weights = {1, std::sqrt(0.5), 1};
    ASSERT_TRUE(makeValid(n));
    std::vector<PointD> pts;
    flatten(n, pts, curves::ChordTolerance, curves::MinChord, 100000);
    ASSERT_GT(pts.size(), 10u);
    EXPECT_EQ(pts.front(), (PointD{r, 0}));
    EXPECT_NEAR(pts.back().X, 0, 1e-12);
    EXPECT_NEAR(pts.back().Y, r, 1e-12);
    for (const auto& p : pts) EXPECT_NEAR(std::hypot(p.X, p.Y), r, 1e-9);
    // Every chord stays within the tolerance of the arc between its ends.
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        // All points lie in the first quadrant, so atan2 stays within 0..pi/2. Averaging two
        // neighbouring angles therefore gives the arc point halfway between them, which is where
        // the arc sags farthest from the chord.
        const double a0 = std::atan2(pts[i].Y, pts[i].X),
                     a1 = std::atan2(pts[i + 1].Y, pts[i + 1].X);
        const PointD mid{r * std::cos((a0 + a1) / 2), r * std::sin((a0 + a1) / 2)};
        EXPECT_LE(distanceToSegment(mid, pts[i], pts[i + 1]), curves::ChordTolerance + 1e-9);
    }
    // Not wastefully dense either: about what the arc rule gives a quarter circle.
    EXPECT_LT(pts.size(), 2u * static_cast<std::size_t>(curves::stepCount(r, curves::Pi / 2)) + 2);
}

// Four repeated knots at each end make the cubic clamped, so it starts at the first control point
// and ends at the last. The knot count is 5 controls + 3 + 1 = 9.
TEST(DxfSpline, cubicPassesThroughClampedEndsAndFollowsTheControlPolygon) {
    Nurbs n;
    n.degree = 3;
    n.knots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    n.control = {{0, 0}, {10, 20}, {20, -20}, {30, 20}, {40, 0}};
    ASSERT_TRUE(makeValid(n));
    EXPECT_EQ(evaluate(n, 0), (PointD{0, 0}));
    EXPECT_EQ(evaluate(n, 1), (PointD{40, 0}));
    std::vector<PointD> pts;
    flatten(n, pts, curves::ChordTolerance, curves::MinChord, 100000);
    // Chord midpoints lie within the tolerance of the curve: compare against
    // a dense evaluation.
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const PointD m{(pts[i].X + pts[i + 1].X) / 2, (pts[i].Y + pts[i + 1].Y) / 2};
        // The chord midpoint is measured against the nearest of 20001 evenly spaced curve samples.
        // The 5% margin on the tolerance absorbs the gap between samples.
        double best = 1e9;
        for (int k = 0; k <= 20000; ++k) {
            const PointD c = evaluate(n, k / 20000.0);
            best = std::min(best, std::hypot(c.X - m.X, c.Y - m.Y));
        }
        EXPECT_LE(best, curves::ChordTolerance * 1.05) << i;
    }
}

TEST(DxfSpline, inconsistentDefinitionsAreRepairedOrRefused) {
    struct Case {
        const char* what;
        int degree;
        std::vector<double> knots;
        std::size_t controls;
        std::vector<double> weights;
        bool valid;
        int degreeAfter;
    };
    // Six knots with three controls imply degree 6 - 3 - 1 = 2. Degree 5 with three controls drops
    // to 2, one below the control count. Decreasing knots and non-positive weights are repaired,
    // while a single control point is refused.
    const Case cases[] = {
        {"degree from the knot count", 3, {0, 0, 0, 1, 1, 1}, 3, {}, true, 2},
        {"degree above the control points", 5, {}, 3, {}, true, 2},
        {"decreasing knots", 1, {0, 1, 0.5, 1}, 2, {}, true, 1},
        {"zero and negative weights", 1, {0, 0, 1, 1}, 2, {0, -1}, true, 1},
        {"one control point", 3, {}, 1, {}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Nurbs n;
        n.degree = c.degree;
        n.knots = c.knots;
        // The control points (i, i*i) are all distinct, so the end checks below compare against
        // clearly different points.
        for (std::size_t i = 0; i < c.controls; ++i)
            n.control.push_back({double(i), double(i * i)});
        n.weights = c.weights;
        ASSERT_EQ(makeValid(n), c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(n.degree, c.degreeAfter);
        // After repair, the standard NURBS count rule must hold (knots = controls + degree + 1),
        // and every weight must be positive.
        EXPECT_EQ(n.knots.size(), n.control.size() + static_cast<std::size_t>(n.degree) + 1);
        for (double w : n.weights) EXPECT_GT(w, 0);
        std::vector<PointD> pts;
        flatten(n, pts, curves::ChordTolerance, curves::MinChord, 1000);
        // Whatever was repaired, the flattened curve must still start and end exactly at the end
        // control points.
        EXPECT_EQ(pts.front(), n.control.front());
        EXPECT_EQ(pts.back(), n.control.back());
    }
}

TEST(DxfSpline, interpolationPassesThroughEveryFitPoint) {
    const std::vector<PointD> fit = {{0, 0}, {10, 5}, {20, -3}, {25, 10}, {40, 0}};
    Nurbs n;
    // interpolate must yield a curve that makeValid accepts. Each fit point is then checked
    // against every flattened segment and must lie within the chord tolerance of at least one of
    // them.
    ASSERT_TRUE(interpolate(fit, n));
    ASSERT_TRUE(makeValid(n));
    std::vector<PointD> pts;
    flatten(n, pts, curves::ChordTolerance, curves::MinChord, 100000);
    for (const auto& f : fit) {
        double best = 1e9;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i)
            best = std::min(best, distanceToSegment(f, pts[i], pts[i + 1]));
        EXPECT_LT(best, curves::ChordTolerance) << f.X;
    }
    // Both a single fit point and MaxFitPoints + 1 points are refused.
    EXPECT_FALSE(interpolate({{1, 1}}, n));
    EXPECT_FALSE(interpolate(std::vector<PointD>(MaxFitPoints + 1, PointD{}), n));
}

TEST(DxfSpline, flatteningStopsAtThePointLimit) {
    Nurbs n;
    n.degree = 1;
    // The 5000 points zigzag with 1000-unit swings, so the curve has a sharp corner at every
    // control point. The flatten limit of 100 must cap the output at no more than 101 points.
    for (int i = 0; i < 5000; ++i) n.control.push_back({double(i), double(i % 2) * 1000});
    ASSERT_TRUE(makeValid(n));
    std::vector<PointD> pts;
    flatten(n, pts, curves::ChordTolerance, curves::MinChord, 100);
    EXPECT_LE(pts.size(), 101u);
}

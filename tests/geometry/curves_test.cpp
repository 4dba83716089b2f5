/*
 * Tests arc and ellipse tessellation through GeometryService and curves::stepCount. Each shape
 * keeps its vertices from index 1, so Points holds PointCount + 1 entries. Arcs run
 * counter-clockwise from the start angle to the end angle, and equal angles give a full circle.
 * The number of chords comes from the radius and the sweep. The ellipse helpers are checked as
 * inverses: a polar angle is turned into a parameter, evaluated on the ellipse, then measured
 * back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/curves.h"
#include "geometry/geometry_service.h"

using namespace lasmira;
using curves::Pi;

TEST(Curves, equalAnglesGiveAFullCircleClosedOnItsStart) {
    GeometryService g;
    Shape s;
    g.BuildArc({10, 20, 5, 0, 0}, s);
    ASSERT_GT(s.PointCount, 3);
    EXPECT_EQ(s.Points.size(), static_cast<std::size_t>(s.PointCount) + 1);
    // Centre (10, 20) with radius 5 puts the vertex at angle 0 at x = 15, and the closing vertex
    // must come back to (15, 20).
    EXPECT_NEAR(s.Points[1].X, 15, 1e-12);
    EXPECT_NEAR(s.Points[s.PointCount].X, 15, 1e-9);
    EXPECT_NEAR(s.Points[s.PointCount].Y, 20, 1e-9);
}

TEST(Curves, arcRunsCounterClockwiseFromStartToEnd) {
    GeometryService g;
    Shape s;
    // From 350° to 10°: the short way through 0°, counter-clockwise.
    g.BuildArc({0, 0, 100, 350 * Pi / 180, 10 * Pi / 180}, s);
    ASSERT_GT(s.PointCount, 2);
    // Radius 100 times cos 10° is about 98.48, so every vertex of the short arc through 0° lies
    // right of x = 98.
    for (int i = 1; i <= s.PointCount; ++i) EXPECT_GT(s.Points[i].X, 98.0);
    EXPECT_LT(s.Points[1].Y, 0);
    EXPECT_GT(s.Points[s.PointCount].Y, 0);
    // Cross product of consecutive chords is positive: a left turn.
    const auto& p = s.Points;
    const double cross = (p[2].X - p[1].X) * (p[3].Y - p[2].Y) - (p[2].Y - p[1].Y) * (p[3].X - p[2].X);
    EXPECT_GT(cross, 0);
}

TEST(Curves, vertexDensityFollowsTheChordToleranceAndMinimumSpacing) {
    struct Case {
        double radius;
        int minSteps, maxSteps;
    } cases[] = {{500, 400, 600}, {0.5, 12, 20}, {0.03, 3, 3}};
    for (const auto& c : cases) {
        // These are full-circle step counts. A 500 mm circle needs hundreds of chords to stay
        // within the tolerance, while at 0.03 mm the minimum spacing leaves only 3.
        const int n = curves::stepCount(c.radius, 2 * Pi);
        EXPECT_GE(n, c.minSteps) << c.radius;
        EXPECT_LE(n, c.maxSteps) << c.radius;
        // Chord error within tolerance (unless the minimum chord wins).
        const double step = 2 * Pi / n;
        // The sagitta, r(1 - cos(step / 2)), is the greatest gap between one chord and the arc it
        // replaces.
        const double sagitta = c.radius * (1 - std::cos(step / 2));
        if (c.radius > 1) {
            EXPECT_LE(sagitta, curves::ChordTolerance + 1e-12);
        }
    }
    // A zero radius still gives one step, and a huge radius is capped at 100000.
    EXPECT_EQ(curves::stepCount(0, 1), 1);
    EXPECT_EQ(curves::stepCount(1e12, 2 * Pi), 100000);
}

TEST(Curves, zeroRadiusArcIsDroppedThroughItsPointCount) {
    GeometryService g;
    Shape s;
    g.BuildArc({0, 0, 0, 0, 1}, s);
    EXPECT_LE(s.PointCount, 1);
}

TEST(Curves, ellipseHelpersAgreeWithEachOther) {
    GeometryService g;
    const double a = 40, b = 10;
    for (double angle : {0.3, 1.2, 2.5, 4.0, 5.9}) {
        // b / a is the axis ratio, 0.25 here.
        const double t = g.PolarToParam(angle, b / a);
        const PointD p = g.EllipsePoint(1, 2, a, b, 0, t);
        EXPECT_NEAR(g.PointAngle(1, 2, p.X, p.Y), angle, 1e-12);
    }
    Shape s;
    g.BuildEllipse({0, 0, a, b, 0, Pi, 0}, s);
    EXPECT_NEAR(s.Points[1].X, 40, 1e-12);
    EXPECT_NEAR(s.Points[s.PointCount].X, -40, 1e-9);
    // The sweep from 0 to Pi covers the upper half, from (40, 0) to (-40, 0), so no vertex may dip
    // below y = 0.
    for (int i = 1; i <= s.PointCount; ++i) EXPECT_GE(s.Points[i].Y, -1e-9);
}

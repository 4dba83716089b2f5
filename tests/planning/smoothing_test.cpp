/*
 * Tests the polyline smoother and the smoothing command built on it. The helpers turn plain point
 * lists into shapes whose vertices sit at indices 1 to PointCount, smooth them, and read them
 * back. Some tests call smoothShape through these helpers; others call the single pass directly,
 * with an empty leading slot. Distance and rotation helpers let results be checked against regular
 * polygons and rotated copies. The command tests cover smoothShapes, tidySmoothedShape,
 * orderSelectionByGroups and squaredLimitBelow, and check that a command large enough to share
 * between threads matches a serial smoothShape and tidy loop.
 */
#include "planning/smoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "model/numeric.h"

namespace lasmira {
namespace {

using Points = std::vector<PointD>;

constexpr double Pi = 3.14159265358979323846;

// Appends the points after whatever a new Shape already holds, so they land from index 1, where
// verticesOf reads them. Bounds are computed before smoothing.
Shape shapeOf(const Points& pts) {
    Shape s;
    s.Points.insert(s.Points.end(), pts.begin(), pts.end());
    s.PointCount = static_cast<std::int32_t>(pts.size());
    s.computeBounds();
    return s;
}

// Copies vertices 1 to PointCount, leaving out slot 0 and any entries stored past PointCount.
Points verticesOf(const Shape& s) {
    return Points(s.Points.begin() + 1, s.Points.begin() + 1 + s.PointCount);
}

// Uses a fresh Smoother and no tidy step, so results show smoothShape alone.
Points smoothed(const Points& pts, float minAngle, float maxDev) {
    Shape s = shapeOf(pts);
    Smoother(SmoothParams{minAngle, maxDev}).smoothShape(s);
    return verticesOf(s);
}

// Splits each side into pointsPerSide equal pieces and emits only each piece's start, so a side's
// end comes from the next side. A copy of the first point closes the ring. For example, 36 sides
// at 3 per side give 108 points plus the closing one, 109; at 1 per side they give 37.
Points regularPolygon(int sides, double radius, int pointsPerSide = 1) {
    Points out;
    for (int k = 0; k < sides; ++k) {
        const PointD a{radius * std::cos(2 * Pi * k / sides),
                       radius * std::sin(2 * Pi * k / sides)};
        const PointD b{radius * std::cos(2 * Pi * (k + 1) / sides),
                       radius * std::sin(2 * Pi * (k + 1) / sides)};
        for (int j = 0; j < pointsPerSide; ++j) {
            const double t = static_cast<double>(j) / pointsPerSide;
            out.push_back({a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t});
        }
    }
    out.push_back(out.front());
    return out;
}

// Projects p onto the line through a and b and clamps t to [0, 1], so points beyond the ends
// measure to an endpoint. A zero-length segment uses t = 0, which is the distance to a.
double distToSegment(const PointD& p, const PointD& a, const PointD& b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.X - (a.X + t * dx), p.Y - (a.Y + t * dy));
}

// Takes the minimum over consecutive point pairs; a list with fewer than two points leaves the
// 1e300 start value.
double distToOutline(const PointD& p, const Points& outline) {
    double best = 1e300;
    for (std::size_t k = 1; k < outline.size(); ++k)
        best = std::min(best, distToSegment(p, outline[k - 1], outline[k]));
    return best;
}

PointD rotated(const PointD& p, int degrees) {
    // For 90 degrees the coordinates are swapped exactly, avoiding the rounding of cos(pi/2).
    if (degrees == 90) return {-p.Y, p.X};
    const double a = degrees * Pi / 180;
    return {p.X * std::cos(a) - p.Y * std::sin(a), p.X * std::sin(a) + p.Y * std::cos(a)};
}

// The square's 90-degree corners turn more sharply than the 120-degree limit allows to smooth, so
// every vertex comes back bit for bit.
TEST(Smoothing, SquareKeepsItsCorners) {
    const Points square{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    EXPECT_EQ(smoothed(square, 120, 1.0f), square);
}

TEST(Smoothing, GentlePolygonIsDensifiedWithinTolerance) {
    const Points polygon = regularPolygon(36, 20.0);
    const float tolerance = 0.5f;
    const Points out = smoothed(polygon, 120, tolerance);
    EXPECT_GT(out.size(), polygon.size());
    EXPECT_EQ(out.front(), polygon.front());
    EXPECT_EQ(out.back(), polygon.back());
    for (const PointD& p : out)
        EXPECT_LT(distToOutline(p, polygon), tolerance) << p.X << ", " << p.Y;
    // The new points bulge out towards the circle the polygon approximates
    // (its chords lie up to 0.076 mm inside it).
    for (const PointD& p : out) EXPECT_NEAR(std::hypot(p.X, p.Y), 20.0, 0.05);
}

// The padded input has 109 points plus one repeat, 110 in all. Zero tolerance must reduce it to
// the polygon's 37 vertices within rounding.
TEST(Smoothing, ZeroToleranceOnlyDropsCollinearAndRepeatedVertices) {
    const Points polygon = regularPolygon(36, 20.0);
    Points padded = regularPolygon(36, 20.0, 3);     // two collinear points on every side
    padded.insert(padded.begin() + 10, padded[10]);  // and one repeated vertex
    const Points out = smoothed(padded, 120, 0.0f);
    ASSERT_EQ(out.size(), polygon.size());
    for (std::size_t k = 0; k < out.size(); ++k) {
        EXPECT_NEAR(out[k].X, polygon[k].X, 1e-12);
        EXPECT_NEAR(out[k].Y, polygon[k].Y, 1e-12);
    }
}

// Calls pass directly. The input carries an empty slot at index 0, the count excludes it, and m
// vertices are read from out starting at index 1.
TEST(Smoothing, PassCases) {
    struct Case {
        const char* what;
        Points in;
        Points out;
    };
    const Case cases[] = {
        {"three collinear vertices lose the middle one",
         {{0, 0}, {5, 0}, {10, 0}, {10, 10}},
         {{0, 0}, {10, 0}, {10, 10}}},
        {"a repeated vertex is dropped",
         {{0, 0}, {10, 0}, {10, 0}, {10, 10}},
         {{0, 0}, {10, 0}, {10, 10}}},
        {"a 0.1 mm segment between converging neighbours gets no curve point",
         {{-1, -0.2}, {-0.05, 0}, {0.05, 0}, {1, -0.2}},
         {{-1, -0.2}, {-0.05, 0}, {0.05, 0}, {1, -0.2}}},
        {"a short step between parallel segments shrinks to its midpoint",
         {{-10, 0}, {0, 0}, {1, 0.2}, {11, 0.2}},
         {{-10, 0}, {0.5, 0.1}, {11, 0.2}}},
    };
    for (const Case& c : cases) {
        // A new smoother for each case, so no case runs on a smoother another case has used.
        Smoother smoother(SmoothParams{135, 0.2f});
        Points in{{}};
        in.insert(in.end(), c.in.begin(), c.in.end());
        Points out;
        const std::int32_t m = smoother.pass(in, static_cast<std::int32_t>(c.in.size()), out);
        EXPECT_EQ(Points(out.begin() + 1, out.begin() + 1 + m), c.out) << c.what;
    }
}

TEST(Smoothing, SegmentLongerThanMinimumGetsCurvePoint) {
    // The 0.1 mm case above scaled ten times: the segment is 1 mm long.
    Smoother smoother(SmoothParams{135, 1.0f});
    // The left neighbour rises 2 over 9.5; extended to x = 0 it meets the axis at 0.5 * 2 / 9.5,
    // about 0.105. That is the upper bound checked for the inserted curve point.
    const Points in{{}, {-10, -2}, {-0.5, 0}, {0.5, 0}, {10, -2}};
    Points out;
    const std::int32_t m = smoother.pass(in, 4, out);
    // Four vertices in, five out: one curve point between the ends of the 1 mm segment.
    ASSERT_EQ(m, 5);
    EXPECT_EQ(out[2], (PointD{-0.5, 0}));
    EXPECT_NEAR(out[3].X, 0.0, 1e-12);  // symmetric: the point sits on the axis
    EXPECT_GT(out[3].Y, 0.0);           // pulled towards where the neighbours meet
    EXPECT_LT(out[3].Y, 0.105);
    EXPECT_EQ(out[4], (PointD{0.5, 0}));
}

TEST(Smoothing, StepIsTreatedAlikeInEveryDirection) {
    const Points step{{-10, 0}, {0, 0}, {1, 0.2}, {11, 0.2}, {21, 0.2}, {22, 0.4}, {32, 0.4}};
    const Points reference = smoothed(step, 135, 0.2f);
    // At least one vertex must be removed, or the rotated comparisons would prove nothing.
    ASSERT_LT(reference.size(), step.size());
    for (int degrees : {90, 30, 45, 135}) {
        Points turned;
        for (const PointD& p : step) turned.push_back(rotated(p, degrees));
        const Points out = smoothed(turned, 135, 0.2f);
        ASSERT_EQ(out.size(), reference.size()) << degrees;
        for (std::size_t k = 0; k < out.size(); ++k) {
            const PointD expect = rotated(reference[k], degrees);
            EXPECT_NEAR(out[k].X, expect.X, 1e-9) << degrees << " #" << k;
            EXPECT_NEAR(out[k].Y, expect.Y, 1e-9) << degrees << " #" << k;
        }
    }
}

// A three-vertex shape comes back unchanged even though its middle vertex is collinear.
TEST(Smoothing, ShortShapesAreNeverTouched) {
    const Points three{{0, 0}, {5, 0}, {10, 0}};
    EXPECT_EQ(smoothed(three, 135, 1.0f), three);
}

TEST(Smoothing, RandomPolylinesKeepEndsAndStayFinite) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> turn(-0.6, 0.6), step(0.0, 2.0);
    for (int trial = 0; trial < 200; ++trial) {
        Points pts{{0, 0}};
        double heading = 0;
        // Trials have 4 to 43 points. In every third trial, each fifth step has zero length.
        const int n = 4 + trial % 40;
        for (int k = 1; k < n; ++k) {
            heading += turn(rng);
            // Some steps repeat the vertex before.
            const double len = trial % 3 == 0 && k % 5 == 0 ? 0.0 : step(rng);
            pts.push_back(
                {pts.back().X + len * std::cos(heading), pts.back().Y + len * std::sin(heading)});
        }
        const Points out = smoothed(pts, 135, 0.05f);
        ASSERT_GE(out.size(), 2u);
        EXPECT_EQ(out.front(), pts.front());
        EXPECT_EQ(out.back(), pts.back());
        for (const PointD& p : out) ASSERT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
    }
}

TEST(SmoothingCommand, TidiesBoundsClosedBitAndDegenerateShapes) {
    Document doc;
    const std::int32_t circle = appendShape(doc, regularPolygon(36, 20.0), 0, "Circle", false);
    const std::int32_t speck =
        appendShape(doc, {{0, 0}, {0.01, 0}, {0.02, 0.01}, {0.03, 0}}, 1, "Polyline", false);
    const std::int32_t line = appendShape(doc, {{0, 0}, {5, 0}, {10, 0}}, 2, "Polyline", false);
    doc.Shapes[static_cast<std::size_t>(speck)].Flags = ShapeSelected | ShapeVisited;

    // Two shapes count: the circle and the speck. The three-vertex line is skipped.
    EXPECT_EQ(smoothShapes(doc, {circle, speck, line}, SmoothParams{120, 0.5f}), 2);

    const Shape& c = doc.Shapes[static_cast<std::size_t>(circle)];
    // The circle was appended with false as its closed argument, but it ends flagged closed.
    EXPECT_TRUE(c.Flags & ShapeClosed);
    EXPECT_GT(c.PointCount, 37);
    EXPECT_LE(c.MaxX, 20.0);
    EXPECT_GT(c.MaxY, 19.9);
    // After the command, slot 0 holds the squared length of the first segment in X and of the last
    // segment in Y.
    EXPECT_DOUBLE_EQ(c.Points[0].X,
                     sq(c.Points[2].X - c.Points[1].X) + sq(c.Points[2].Y - c.Points[1].Y));
    const auto k = static_cast<std::size_t>(c.PointCount);
    EXPECT_DOUBLE_EQ(c.Points[0].Y,
                     sq(c.Points[k].X - c.Points[k - 1].X) + sq(c.Points[k].Y - c.Points[k - 1].Y));

    // The speck ends with exactly ShapeDeleted; its selected and visited bits are cleared.
    EXPECT_EQ(doc.Shapes[static_cast<std::size_t>(speck)].Flags, ShapeDeleted);
    EXPECT_EQ(doc.Shapes[static_cast<std::size_t>(line)].PointCount,
              3);  // three vertices: untouched
}

TEST(SmoothingCommand, TidyDropsALastVertexTooCloseToTheOneBefore) {
    // The last vertex lies 0.05 from the one before and is dropped, leaving an open three-vertex
    // shape.
    Shape s = shapeOf({{0, 0}, {10, 0}, {10, 10}, {10, 10.05}});
    tidySmoothedShape(s);
    EXPECT_EQ(verticesOf(s), (Points{{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_EQ(s.Flags & ShapeClosed, 0);
}

TEST(SmoothingCommand, SelectionInCuttingOrder) {
    Document doc;
    for (int k = 0; k < 4; ++k)
        appendShape(doc, {{0, 0}, {1, 1}}, static_cast<std::uint8_t>(3 - k), "Line", false);
    for (std::int32_t n : {1, 2, 4}) doc.Shapes[static_cast<std::size_t>(n)].Flags |= ShapeSelected;
    doc.Shapes[2].Flags |= ShapeDeleted;
    doc.Selection = {0, 1, 2, 4};
    orderSelectionByGroups(doc);
    // Deleted shape 2 leaves the selection. Shape 4 (group 0) moves ahead of shape 1 (group 3),
    // and entry 0 stays first.
    EXPECT_EQ(doc.Selection, (std::vector<std::int32_t>{0, 4, 1}));
}

TEST(Smoothing, SquaredLimitDecidesTheSingleToleranceTest) {
    for (const float limit : {0.02f, 0.005f, 1e-30f, 100.0f, 1e30f}) {
        // x is the largest double whose square root, rounded to float, is still below the limit;
        // the next double up must fail that test.
        const double x = squaredLimitBelow(limit);
        EXPECT_LT(asSingle(std::sqrt(x)), limit) << limit;
        EXPECT_FALSE(asSingle(std::sqrt(std::nextafter(x, 1e300))) < limit) << limit;
    }
    // Zero and negative limits give a negative bound, which no squared distance can be below.
    for (const float limit : {0.0f, -1.0f}) EXPECT_LT(squaredLimitBelow(limit), 0.0) << limit;
}

// A command large enough to be shared between threads gives what smoothing
// the shapes one after another gives, also when a shape is listed twice
// (smoothed again after its first smoothing) and with deleted, short and
// invalid entries in the list.
TEST(SmoothingCommand, LargeCommandEqualsShapeByShapeSmoothing) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> bend(-0.15, 0.15), step(0.5, 3.0), place(0.0, 500.0);
    Document doc;
    // 22,000 shapes of 20 to 26 points, with a 1.7 radian turn at every sixth vertex.
    for (int k = 0; k < 22'000; ++k) {
        Points pts{{place(rng), place(rng)}};
        double heading = place(rng);
        for (int i = 1; i < 20 + k % 7; ++i) {
            heading += i % 6 == 0 ? 1.7 : bend(rng);
            const double len = step(rng);
            pts.push_back(
                {pts.back().X + len * std::cos(heading), pts.back().Y + len * std::sin(heading)});
        }
        // Each 1000th shape (k % 1000 == 5) is cut to three points, so the command skips it.
        if (k % 1000 == 5) pts.resize(3);
        appendShape(doc, pts, static_cast<std::uint8_t>(k % 8), "Polyline", false);
    }
    doc.Shapes[7].Flags |= ShapeDeleted;
    // 0, -4 and ShapeCount() + 1 are out of range and must be ignored. Every valid index then
    // follows in descending order.
    std::vector<std::int32_t> unique{0, -4, doc.ShapeCount() + 1};
    for (std::int32_t n = doc.ShapeCount(); n >= 1; --n) unique.push_back(n);
    std::vector<std::int32_t> repeated = unique;
    // Shape 500 is listed a second time, so it is smoothed again on top of its first result.
    repeated.push_back(500);

    for (const auto* list : {&unique, &repeated}) {
        // Both documents start as copies of the same drawing for each list.
        Document parallel = doc;
        Document serial = doc;
        const std::int32_t done = smoothShapes(parallel, *list, SmoothParams{135, 0.02f});
        Smoother smoother(SmoothParams{135, 0.02f});
        std::int32_t expected = 0;
        for (const std::int32_t n : *list) {
            // The serial loop applies the same skip rules the command must keep: out of range,
            // deleted, or at most three vertices.
            if (n < 1 || n > serial.ShapeCount()) continue;
            Shape& s = serial.Shapes[static_cast<std::size_t>(n)];
            if ((s.Flags & ShapeDeleted) || s.PointCount <= 3) continue;
            smoother.smoothShape(s);
            tidySmoothedShape(s);
            ++expected;
        }
        EXPECT_EQ(done, expected);
        for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n) {
            const Shape& a = parallel.Shapes[static_cast<std::size_t>(n)];
            const Shape& b = serial.Shapes[static_cast<std::size_t>(n)];
            // Points must match exactly, not within a tolerance: the threaded run must give the
            // same arithmetic results as the serial one.
            ASSERT_EQ(a.Points, b.Points) << n;
            ASSERT_EQ(a.PointCount, b.PointCount) << n;
            ASSERT_EQ(a.Flags, b.Flags) << n;
            ASSERT_EQ(a.MaxX, b.MaxX) << n;
        }
    }
}

}  // namespace
}  // namespace lasmira

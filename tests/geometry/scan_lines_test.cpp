// Scan lines of engraving objects.
#include "geometry/scan_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "geometry/geometry_service.h"

using namespace lasmira;

namespace {

// Holds the inputs and outputs of one BuildScanLines call; top starts at 12345 so that a build
// which never writes it cannot pass the checks below for -1, 0, 1, 9 or 15.
struct Fixture {
    // Index 0 holds an empty Shape, so the first added shape gets index 1, and the brute-force
    // check walks shapes from 1.
    std::vector<Shape> shapes{Shape{}};
    EngraveObject object;
    std::vector<ScanLine> lines;
    std::int32_t top = 12345;

    // Appends a shape and, unless member is false, lists it in the object and raises MemberCount
    // with it; returns the shape's index, which is 1 for the first add.
    std::int32_t add(std::vector<PointD> pts, bool member = true) {
        Shape s;
        // The brute-force check reads Points[1] to Points[PointCount], so these appended points
        // are expected from index 1 on.
        s.Points.insert(s.Points.end(), pts.begin(), pts.end());
        s.PointCount = static_cast<std::int32_t>(pts.size());
        s.computeBounds();
        shapes.push_back(s);
        const auto n = static_cast<std::int32_t>(shapes.size()) - 1;
        if (member) {
            object.Members.push_back(n);
            object.MemberCount += 1;
        }
        return n;
    }
    // Uses a fresh service for each build; lines and top are overwritten, and the object's
    // ScanOriginY is read back by y() afterwards.
    void build(double pitch) {
        GeometryService g;
        g.BuildScanLines(lines, top, object, shapes, pitch);
    }
    double y(std::int32_t i, double pitch) const { return object.ScanOriginY + i * pitch; }
};

// Closed by repeating the first corner: five points make four edges.
std::vector<PointD> rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// Every line is well formed: XCount matches Xs, values increase, pairs have
// length, RefLine points to the nearest lower line with data.
void expectWellFormed(const Fixture& f) {
    ASSERT_GE(f.top, 0);
    // One entry for each line from 0 through top.
    ASSERT_EQ(f.lines.size(), static_cast<std::size_t>(f.top) + 1);
    EXPECT_GT(f.lines[0].XCount, 0);
    EXPECT_GT(f.lines[static_cast<std::size_t>(f.top)].XCount, 0);
    std::int32_t below = 0;
    for (std::int32_t i = 0; i <= f.top; ++i) {
        const ScanLine& l = f.lines[static_cast<std::size_t>(i)];
        EXPECT_EQ(l.XCount, static_cast<std::int32_t>(l.Xs.size()) - 1);
        EXPECT_EQ(l.Xs.size() % 2, 0u);
        for (std::size_t k = 1; k < l.Xs.size(); ++k) {
            // Odd k closes a pair, which must have length; even k starts the next pair, which may
            // touch the one before, as the notch's {0, 5, 5, 10} does.
            if (k % 2) {
                EXPECT_LT(l.Xs[k - 1], l.Xs[k]);
            } else {
                EXPECT_LE(l.Xs[k - 1], l.Xs[k]);
            }
        }
        EXPECT_EQ(l.RefLine, i == 0 ? 0 : below) << "line " << i;
        if (l.XCount > 0) below = i;
    }
}

}  // namespace

// A 10 x 10 square at pitch 1 gives bands 0..1 up to 9..10 with a line through each middle, 0.5 to
// 9.5, so top is 9.
TEST(ScanLines, fillASquareAtThePitchCentredInTheirBands) {
    Fixture f;
    f.add(rect(0, 0, 10, 10));
    f.build(1.0);
    expectWellFormed(f);
    EXPECT_EQ(f.top, 9);
    EXPECT_DOUBLE_EQ(f.object.ScanOriginY, 0.5);
    for (const ScanLine& l : f.lines) {
        ASSERT_EQ(l.Xs.size(), 2u);
        EXPECT_DOUBLE_EQ(l.Xs[0], 0.0);
        EXPECT_DOUBLE_EQ(l.Xs[1], 10.0);
        EXPECT_EQ(l.XCount, 1);
    }
    EXPECT_EQ(f.object.ServiceByte, 1);
    // 10 lines with data, 10 segments, little-endian.
    EXPECT_EQ(f.object.ServiceData, (std::array<std::uint8_t, 8>{10, 0, 0, 0, 10, 0, 0, 0}));
}

TEST(ScanLines, aContourInsideAnotherIsAHole) {
    Fixture f;
    f.add(rect(0, 0, 10, 10));
    f.add(rect(3, 3, 7, 7));
    f.build(1.0);
    expectWellFormed(f);
    for (std::int32_t i = 0; i <= f.top; ++i) {
        const double y = f.y(i, 1.0);
        const auto& xs = f.lines[static_cast<std::size_t>(i)].Xs;
        if (y > 3 && y < 7) {
            EXPECT_EQ(xs, (std::vector<double>{0, 3, 7, 10})) << y;
        } else {
            EXPECT_EQ(xs, (std::vector<double>{0, 10})) << y;
        }
    }
}

// An edge counts a line through its lower end but not one through its upper end. Bend: the edge
// rising to (12, 5.5) stops short and the edge leaving it counts, giving one crossing at 12. Notch
// from above: both edges have their lower end at the vertex, giving 5 twice and an empty pair.
// Notch from below: both edges have their upper end there, so neither counts and the line runs
// 0..10.
TEST(ScanLines, aVertexOnALineCountsOnceOrNotAtAll) {
    // Lines lie at 0.5, 1.5, ...; each outline has a vertex on line 5 (y = 5.5).
    struct Case {
        const char* what;
        std::vector<PointD> outline;
        std::vector<double> line5;
    } cases[] = {
        {"a bend in a side", {{0, 0}, {10, 0}, {12, 5.5}, {10, 10}, {0, 10}, {0, 0}}, {0, 12}},
        {"a notch from above",
         {{0, 0}, {10, 0}, {10, 10}, {5, 5.5}, {0, 10}, {0, 0}},
         {0, 5, 5, 10}},
        {"a notch from below", {{0, 0}, {5, 5.5}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {0, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.add(c.outline);
        f.build(1.0);
        expectWellFormed(f);
        ASSERT_DOUBLE_EQ(f.y(5, 1.0), 5.5);
        EXPECT_EQ(f.lines[5].Xs, c.line5);
    }
}

// The triangles span y 0..1, so at pitch 0.5 the lines are at 0.25 and 0.75. The sliver runs down
// to -1.5 and back along x = -20, so any line through it crosses it twice at the same x and gets
// only an empty pair.
TEST(ScanLines, lineZeroAndTheTopLineHoldData) {
    // A degenerate sliver lies below two triangles: the lines through it
    // have nothing to burn, so the lines start at the triangles.
    Fixture f;
    f.add({{0, 0}, {10, 0.5}, {0, 1}, {0, 0}});
    f.add({{0, 0}, {-10, 0.5}, {0, 1}, {0, 0}});
    f.add({{-20, -1}, {-20, -1.5}, {-20, -1}});  // a degenerate sliver lower down
    f.build(0.5);
    expectWellFormed(f);
    EXPECT_DOUBLE_EQ(f.object.ScanOriginY, 0.25);
    EXPECT_EQ(f.top, 1);
}

TEST(ScanLines, emptyLinesBetweenOutlinesArePassedByTheChain) {
    Fixture f;
    f.add(rect(0, 0, 4, 2));
    f.add(rect(1, 6, 3, 8));
    f.build(0.5);
    expectWellFormed(f);
    EXPECT_EQ(f.top, 15);  // 0.25 .. 7.75
    // Lines between y = 2 and y = 6 are empty and skipped by RefLine.
    const ScanLine& firstAbove = f.lines[12];  // y = 6.25
    EXPECT_DOUBLE_EQ(f.y(12, 0.5), 6.25);
    EXPECT_EQ(firstAbove.RefLine, 3);  // y = 1.75
    EXPECT_EQ(f.lines[8].XCount, -1);
    EXPECT_TRUE(f.lines[8].Xs.empty());
}

// Every case leaves nothing of positive length: an open two-point line is closed back along
// itself, so its crossings come in equal pairs; a horizontal line crosses no line; a doubled
// square gives each crossing twice; a pitch that is not positive, NaN included, makes no lines.
// Each ends with top -1 and one entry left in lines.
TEST(ScanLines, outlinesWithoutInsideGiveNoLines) {
    struct Case {
        const char* what;
        std::vector<std::vector<PointD>> shapes;
        double pitch;
    } cases[] = {
        {"an open line", {{{0, 0}, {10, 10}}}, 0.1},
        {"a horizontal line", {{{0, 5}, {10, 5}}}, 0.1},
        {"no members", {}, 0.1},
        {"zero pitch", {rect(0, 0, 1, 1)}, 0.0},
        {"negative pitch", {rect(0, 0, 1, 1)}, -0.1},
        {"NaN pitch", {rect(0, 0, 1, 1)}, std::nan("")},
        {"a square drawn twice", {rect(0, 0, 1, 1), rect(0, 0, 1, 1)}, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        for (const auto& s : c.shapes) f.add(s);
        f.build(c.pitch);
        EXPECT_EQ(f.top, -1);
        EXPECT_EQ(f.lines.size(), 1u);
    }
}

// The member list holds the deleted 200 mm square, the 2 mm square, an index past the shapes (99)
// and -1, while MemberCount ends at 9 against 4 entries. Only the 2 mm square counts, giving lines
// at 0.5 and 1.5 and top 1.
TEST(ScanLines, deletedAndUnknownMembersAreSkippedAndShapesLeftAlone) {
    Fixture f;
    const auto deleted = f.add(rect(-100, -100, 100, 100));
    f.shapes[static_cast<std::size_t>(deleted)].Flags = ShapeDeleted;
    f.add(rect(0, 0, 2, 2));
    f.object.Members.push_back(99);
    f.object.Members.push_back(-1);
    f.object.MemberCount += 2;
    f.object.MemberCount += 5;  // a count beyond the list is not trusted
    const auto before = f.shapes;
    f.build(1.0);
    expectWellFormed(f);
    EXPECT_EQ(f.top, 1);
    EXPECT_EQ(f.lines[0].Xs, (std::vector<double>{0, 2}));
    // Starts at 1, past the empty shape; the build must not move any point.
    for (std::size_t i = 1; i < before.size(); ++i) EXPECT_EQ(f.shapes[i].Points, before[i].Points);
}

// The shape is 0.04 high, under half the 0.1 pitch, so its one line lies at 1 + 0.04 / 2 = 1.02.
TEST(ScanLines, aShapeLowerThanHalfAPitchGetsOneLineThroughItsMiddle) {
    Fixture f;
    f.add(rect(0, 1, 5, 1.04));
    f.build(0.1);
    EXPECT_EQ(f.top, 0);
    EXPECT_DOUBLE_EQ(f.object.ScanOriginY, 1.02);
    EXPECT_EQ(f.lines[0].Xs, (std::vector<double>{0, 5}));
}

namespace {

// What crossing every edge with every line gives (the definition).
void expectMatchesBruteForce(const Fixture& f, double pitch) {
    expectWellFormed(f);
    for (std::int32_t i = 0; i <= f.top; ++i) {
        const double y = f.y(i, pitch);
        std::vector<double> xs;
        for (std::size_t s = 1; s < f.shapes.size(); ++s) {
            const Shape& sh = f.shapes[s];
            for (std::int32_t k = 1; k <= sh.PointCount; ++k) {
                const PointD a = sh.Points[static_cast<std::size_t>(k)];
                const PointD b =
                    sh.Points[static_cast<std::size_t>(k == sh.PointCount ? 1 : k + 1)];
                const double lo = std::min(a.Y, b.Y), hi = std::max(a.Y, b.Y);
                if (a.Y != b.Y && y >= lo && y < hi)
                    xs.push_back(a.X + (y - a.Y) * (b.X - a.X) / (b.Y - a.Y));
            }
        }
        std::sort(xs.begin(), xs.end());
        std::vector<double> expected;
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2)
            if (xs[k] < xs[k + 1]) expected.insert(expected.end(), {xs[k], xs[k + 1]});
        const auto& got = f.lines[static_cast<std::size_t>(i)].Xs;
        ASSERT_EQ(got.size(), expected.size()) << "line " << i;
        for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], expected[k], 1e-9);
    }
}

}  // namespace

// The active-edge sweep gives what crossing every edge with every line gives.
TEST(ScanLines, agreeWithCrossingEveryEdgeWithEveryLine) {
    // A fixed seed keeps the rounds reproducible.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-50, 50);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Fixture f;
        const int polygons = 1 + round % 4;
        for (int p = 0; p < polygons; ++p) {
            std::vector<PointD> pts;
            // Each polygon gets 3 to 32 vertices and may cross itself.
            const int n = 3 + static_cast<int>(rng() % 30);
            // Heights on a quarter-millimetre grid, so vertices land on lines.
            for (int i = 0; i < n; ++i) pts.push_back({coord(rng), std::round(coord(rng) * 4) / 4});
            f.add(pts);  // open: closed implicitly
        }
        // The pitch cycles through 0.25, 0.75 and 1.25 over the rounds.
        const double pitch = 0.25 + 0.5 * (round % 3);
        f.build(pitch);
        // A random set can still have no inside and give top -1; then there are no lines to
        // compare.
        if (f.top >= 0) expectMatchesBruteForce(f, pitch);
    }
    // Star polygons whose edges all cross one another near the centre, so
    // the order of the crossings changes wholesale from line to line.
    for (const int step : {50, 37}) {
        SCOPED_TRACE(step);
        Fixture f;
        std::vector<PointD> pts;
        // 101 is prime and both steps are coprime to it, so i * step mod 101 visits each of the
        // 101 vertices once; i = 101 gives vertex 0 again and closes the star.
        for (int i = 0; i <= 101; ++i) {
            const double a = 2 * 3.14159265358979 * ((i * step) % 101) / 101;
            pts.push_back({40 * std::cos(a), 40 * std::sin(a)});
        }
        f.add(pts);
        // Pitch 7 across the 80 mm height gives about eleven lines.
        f.build(7.0);
        ASSERT_GE(f.top, 0);
        expectMatchesBruteForce(f, 7.0);
    }
}

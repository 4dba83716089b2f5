// Small hostile drawings that expand into a great deal of work: block arrays
// of curves that cannot be flattened, of many empty entities, of large
// curves, and of a fitted spline. The import must stay within its work
// budget and still bring every shape the budget allows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dxf_test_util.h"
#include "geometry/curves.h"
#include "geometry/dxf/dxf_convert.h"
#include "geometry/dxf/dxf_reader.h"

using namespace lasmira;
using namespace dxftest;

namespace {

std::string blockOf(const std::string& name, const std::string& body) {
    return groups({{0, "BLOCK"}, {8, "0"}, {2, name}, {70, "0"}, {10, "0"}, {20, "0"}}) + body +
           groups({{0, "ENDBLK"}});
}

// A MINSERT: cols x rows copies of a block 10 mm apart.
std::string grid(int cols, int rows, const std::string& name = "B") {
    return groups({{0, "INSERT"},
                   {8, "0"},
                   {2, name},
                   {10, "0"},
                   {20, "0"},
                   {70, std::to_string(cols)},
                   {71, std::to_string(rows)},
                   {44, "10"},
                   {45, "10"}});
}

std::string circle(const std::string& x, const std::string& r) {
    return groups({{0, "CIRCLE"}, {8, "0"}, {10, x}, {20, x}, {40, r}});
}

struct Converted {
    std::vector<Shape> shapes{Shape{}};
    dxf::ConvertResult result;
};

Converted convert(const std::string& text, const dxf::ConvertLimits& limits = {}) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    Converted c;
    c.result = dxf::convertDrawing(dxf::readDrawing(bytes), c.shapes, {}, limits);
    return c;
}

}  // namespace

TEST(DxfBudget, curvesThatWouldOverflowAreRejectedBeforeFlattening) {
    // Each would flatten to the 100,000-vertex cap per instance, all of
    // whose vertices overflow: 300 x 300 instances must cost no vertex.
    const std::string cases[] = {
        circle("1e308", "1e308"),
        circle("0", "1e307"),
        groups(
            {{0, "ARC"}, {8, "0"}, {10, "1e308"}, {20, "0"}, {40, "1e308"}, {50, "0"}, {51, "90"}}),
        groups({{0, "ELLIPSE"},
                {8, "0"},
                {10, "0"},
                {20, "0"},
                {11, "1e308"},
                {21, "1e308"},
                {40, "0.5"}}),
        groups({{0, "LWPOLYLINE"},
                {8, "0"},
                {90, "2"},
                {10, "1e308"},
                {20, "0"},
                {42, "1e300"},
                {10, "-1e308"},
                {20, "0"}}),
        groups({{0, "SPLINE"},
                {8, "0"},
                {71, "1"},
                {73, "2"},
                {10, "1e300"},
                {20, "0"},
                {41, "1e300"},
                {10, "0"},
                {20, "1e300"},
                {41, "1e300"}}),
    };
    for (const std::string& entity : cases) {
        SCOPED_TRACE(entity);
        const auto c = convert(file(grid(300, 300), blockOf("B", entity)));
        EXPECT_EQ(c.shapes.size(), 1u);
        EXPECT_FALSE(c.result.limited);
        EXPECT_LE(c.result.work, 300u * 300u * 2u + 10u);  // an instance and an entity each
    }
}

TEST(DxfBudget, workDoneIsCountedWhetherOrNotItIsKept) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t maxShapes;  // at most this many come out before the budget ends it
    };
    std::string empties;  // zero-radius circles make no shape but are visited every time
    for (int i = 0; i < 1000; ++i) empties += circle("0", "0");
    const Case cases[] = {
        {"an array of a thousand empty entities", file(grid(2000, 2000), blockOf("B", empties)), 0},
        {"an array of 1 m circles", file(grid(2000, 2000), blockOf("B", circle("0", "1000"))),
         200'000 / 700},
        {"nested arrays of lines",
         file(grid(2000, 2000),
              blockOf("B", grid(2000, 2000, "C")) + blockOf("C", line(0, 0, 1, 1))),
         200'000 / 2},
    };
    dxf::ConvertLimits limits;
    limits.maxWork = 200'000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = convert(c.text, limits);
        EXPECT_TRUE(r.result.limited);
        // The curve that crosses the budget is counted whole before it is made.
        EXPECT_LE(r.result.work, limits.maxWork + 1000);
        EXPECT_LE(r.shapes.size() - 1, c.maxShapes);
    }
}

TEST(DxfBudget, anArrayIsPaidForBeforeItsCellsAreExpanded) {
    // Arrays whose cells alone would pass the budget or the instance limit
    // are not begun: nothing of them is made and next to no work is done.
    // Before this, each made shapes until the budget ran out (millions of
    // lines, seconds and hundreds of megabytes for a 200-byte file).
    struct Case {
        const char* what;
        std::string text;
    };
    const std::string oneLine = blockOf("B", line(0, 0, 1, 1));
    const Case cases[] = {
        {"32,767 x 32,767 cells of a line", file(grid(32767, 32767), oneLine)},
        {"cells whose entities alone would pass the budget",
         file(grid(2000, 2000), blockOf("B", circle("0", "0") + circle("0", "0") +
                                                 circle("0", "0") + circle("0", "0")))},
        {"cells the budget allows, holding more instances than are left",
         file(grid(2000, 2000), blockOf("B", grid(2000, 2000, "C")) +
                                    blockOf("C", line(0, 0, 1, 1)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = convert(c.text);
        EXPECT_TRUE(r.result.limited);
        EXPECT_EQ(r.shapes.size(), 1u);
        EXPECT_LE(r.result.instances, dxf::ConvertLimits{}.maxInstances);
        EXPECT_LE(r.result.work, dxf::ConvertLimits{}.maxWork);
    }
    // What came before the array stays; an array that fits is made whole.
    const auto r = convert(file(line(0, 0, 5, 5) + grid(100, 100) + grid(32767, 32767), oneLine));
    EXPECT_TRUE(r.result.limited);
    EXPECT_EQ(r.shapes.size(), 1u + 1u + 100u * 100u);
}

TEST(DxfBudget, aFittedSplineInAnArrayIsFittedOnceAndMovedToEveryInstance) {
    // 400 fit points along a wave, in a 100 x 100 array: fitting it for
    // every instance would spend the budget five times over.
    std::string spline = groups({{0, "SPLINE"}, {8, "0"}, {70, "8"}, {71, "3"}, {74, "400"}});
    for (int i = 0; i < 400; ++i)
        spline += groups({{11, std::to_string(i * 0.02)}, {21, std::to_string(std::sin(i * 0.1))}});
    const auto c = convert(file(grid(100, 100), blockOf("B", spline)));
    ASSERT_FALSE(c.result.limited);
    ASSERT_EQ(c.shapes.size(), 100u * 100u + 1);
    // Every instance is the first one moved by its place in the array.
    const Shape& first = c.shapes[1];
    for (std::size_t i : {2u, 100u, 9'999u, 10'000u}) {
        const Shape& s = c.shapes[i];
        ASSERT_EQ(s.PointCount, first.PointCount);
        const double dx = s.Points[1].X - first.Points[1].X;
        const double dy = s.Points[1].Y - first.Points[1].Y;
        EXPECT_EQ(std::fmod(dx, 10.0), 0.0);
        EXPECT_EQ(std::fmod(dy, 10.0), 0.0);
        for (std::int32_t k = 1; k <= s.PointCount; ++k) {
            EXPECT_NEAR(s.Points[static_cast<std::size_t>(k)].X,
                        first.Points[static_cast<std::size_t>(k)].X + dx, 1e-9);
            EXPECT_NEAR(s.Points[static_cast<std::size_t>(k)].Y,
                        first.Points[static_cast<std::size_t>(k)].Y + dy, 1e-9);
        }
    }
}

TEST(DxfBudget, curvesOfABlockComeOutAsWhenFlattenedInPlace) {
    // The same arc, bulged polyline and ellipse once in a rotated, scaled
    // array and once written out where each instance lands.
    const std::string body =
        groups({{0, "ARC"}, {8, "0"}, {10, "1"}, {20, "2"}, {40, "30"}, {50, "10"}, {51, "200"}}) +
        groups({{0, "LWPOLYLINE"},
                {8, "0"},
                {90, "2"},
                {10, "0"},
                {20, "0"},
                {42, "0.7"},
                {10, "20"},
                {20, "5"}}) +
        groups(
            {{0, "ELLIPSE"}, {8, "0"}, {10, "3"}, {20, "4"}, {11, "15"}, {21, "5"}, {40, "0.3"}});
    const std::string arrayed = groups({{0, "INSERT"},
                                        {8, "0"},
                                        {2, "B"},
                                        {10, "7"},
                                        {20, "-3"},
                                        {41, "2"},
                                        {42, "1.5"},
                                        {50, "30"},
                                        {70, "3"},
                                        {71, "2"},
                                        {44, "50"},
                                        {45, "80"}});
    std::string placed;
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 3; ++col) {
            // The array's offsets run along the rotated axes, before scaling.
            const double a = 30 * curves::Pi / 180;
            const double ox = col * 50.0, oy = r * 80.0;
            const double x = 7 + ox * std::cos(a) - oy * std::sin(a);
            const double y = -3 + ox * std::sin(a) + oy * std::cos(a);
            placed += groups({{0, "INSERT"},
                              {8, "0"},
                              {2, "B"},
                              {10, std::to_string(x)},
                              {20, std::to_string(y)},
                              {41, "2"},
                              {42, "1.5"},
                              {50, "30"}});
        }
    const auto a = convert(file(arrayed, blockOf("B", body)));
    const auto b = convert(file(placed, blockOf("B", body)));
    ASSERT_EQ(a.shapes.size(), 19u);
    ASSERT_EQ(b.shapes.size(), 19u);
    for (std::size_t i = 1; i < a.shapes.size(); ++i) {
        ASSERT_EQ(a.shapes[i].PointCount, b.shapes[i].PointCount) << i;
        for (std::size_t k = 1; k < a.shapes[i].Points.size(); ++k) {
            EXPECT_NEAR(a.shapes[i].Points[k].X, b.shapes[i].Points[k].X, 1e-5);
            EXPECT_NEAR(a.shapes[i].Points[k].Y, b.shapes[i].Points[k].Y, 1e-5);
        }
    }
}

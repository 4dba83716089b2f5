/*
 * Tests normalise, which cleans the shapes from a given index onward: vertices too close to the
 * previous kept one are dropped, the last vertex stays, collapsed shapes become deleted, and the
 * extent and per-layer lists are rebuilt from those shapes only.
 */
#include <gtest/gtest.h>

#include "model/drawing.h"

using namespace lasmira;

namespace {

// Flags are overwritten after appending, so each test starts from exactly the flags it passes;
// vertices run from index 1, since Points[0] holds a cache.
Shape& add(Document& d, std::vector<PointD> pts, std::uint8_t layer = 0, std::uint8_t flags = 0) {
    const auto n = appendShape(d, pts, layer, "Polyline", false);
    d.Shapes[static_cast<std::size_t>(n)].Flags = flags;
    return d.Shapes[static_cast<std::size_t>(n)];
}

std::vector<PointD> vertices(const Shape& s) {
    return {s.Points.begin() + 1, s.Points.begin() + 1 + s.PointCount};
}

}  // namespace

TEST(Normalise, shapeCollapsingOntoItsFirstVertexIsDeletedWithOnlyTheDeletedBit) {
    Document d;
    add(d, {{5, 5}, {5.01, 5.02}, {5.03, 4.99}, {5, 5}}, 0, ShapeSelected | ShapeEngraved);
    Extent out{1, 2, 3, 4};
    normalise(d, 1, out);
    EXPECT_EQ(d.Shapes[1].Flags, ShapeDeleted);
    EXPECT_EQ(out, (Extent{1, 2, 3, 4}));  // all degenerate: extent untouched
}

TEST(Normalise, lastVertexDifferingSlightlyKeepsTwoVertices) {
    Document d;
    add(d, {{5, 5}, {5.01, 5.02}, {5.0001, 5}});
    Extent out;
    normalise(d, 1, out);
    EXPECT_EQ(d.Shapes[1].Flags & ShapeDeleted, 0);
    EXPECT_EQ(vertices(d.Shapes[1]), (std::vector<PointD>{{5, 5}, {5.0001, 5}}));
    EXPECT_EQ(d.Shapes[1].Flags & ShapeClosed, 0);  // k must exceed 2
}

TEST(Normalise, closedSquareKeepsItsRepeatedFirstVertexAndIsClosed) {
    Document d;
    add(d, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    Extent out;
    normalise(d, 1, out);
    const Shape& s = d.Shapes[1];
    EXPECT_EQ(s.PointCount, 5);
    EXPECT_TRUE(s.Flags & ShapeClosed);
    // Points[0] caches squared segment lengths, X for the first segment and Y for the last; both
    // sides are 10 mm long, giving 100.
    EXPECT_EQ(s.Points[0].X, 100.0);  // segment cache: first and last segment, squared
    EXPECT_EQ(s.Points[0].Y, 100.0);
    // Extent reads max X, min X, max Y, min Y, which both this 0..10 square and the later 0..4
    // vertical line fit.
    EXPECT_EQ(out, (Extent{10, 0, 10, 0}));
}

TEST(Normalise, closeLastVertexIsAlwaysKept) {
    Document d;
    add(d, {{0, 0}, {10, 0}, {10.05, 0}});
    Extent out;
    normalise(d, 1, out);
    EXPECT_EQ(d.Shapes[1].PointCount, 3);
    // 10.05 lies only 0.05 mm past 10 yet stays as the last vertex, and the cached last segment is
    // 0.05 squared, 0.0025.
    EXPECT_NEAR(d.Shapes[1].Points[0].Y, 0.0025, 1e-12);
}

TEST(Normalise, vertexAtExactlyTheMinimumSpacingIsDropped) {
    // 0.08 mm apart along X: the squared distance rounds to the single value
    // 0.0064, and only strictly greater distances pass.
    Document d;
    add(d, {{0, 0}, {0.08, 0}, {5, 0}});
    Extent out;
    normalise(d, 1, out);
    EXPECT_EQ(vertices(d.Shapes[1]), (std::vector<PointD>{{0, 0}, {5, 0}}));
    EXPECT_EQ(d.Shapes[1].MaxX, 5);
}

TEST(Normalise, importIntoADrawingRebuildsTheWorkListsFromTheNewShapesOnly) {
    Document d;
    add(d, {{0, 0}, {1, 0}}, 2);
    add(d, {{0, 0}, {2, 0}}, 2);
    add(d, {{0, 0}, {0, 3}}, 0x35);
    Extent drawing;
    normalise(d, 1, drawing);
    // Each list begins with its count: two shapes on layer 2, numbers 1 and 2.
    EXPECT_EQ(d.Lists[2], (std::vector<std::int32_t>{2, 1, 2}));
    add(d, {{0, 0}, {0, 4}}, 2);
    Extent sel;
    normalise(d, 4, sel);
    // Starting at 4 rebuilds the lists from shape 4 alone, so layer 2 holds only it, and layer 5,
    // where shape 3 sits through the low nibble of 0x35, is left empty.
    EXPECT_EQ(d.Lists[2], (std::vector<std::int32_t>{1, 4}));
    EXPECT_EQ(d.Lists[5], (std::vector<std::int32_t>{0}));
    EXPECT_EQ(sel, (Extent{0, 0, 4, 0}));
}

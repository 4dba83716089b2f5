/*
 * Checks the per-shape ordering edits reverseShape, moveStartPoint and rotateStart on a Document's
 * shape table. A shape's vertices sit in Points[1] to Points[PointCount]. Points[0] caches the
 * squared lengths of the first and last segments, so every edit that changes the ends must update
 * that pair as well. Indices outside the table and, for start moves, open shapes are left
 * unchanged.
 */
#include "planning/ordering_ops.h"

#include <gtest/gtest.h>

#include "model/drawing.h"

using namespace lasmira;

namespace {

// Copies the vertices only, skipping the cache in slot 0.
std::vector<PointD> verticesOf(const Shape& s) {
    return {s.Points.begin() + 1, s.Points.begin() + 1 + s.PointCount};
}

}  // namespace

TEST(ReverseShape, turnsTheVertexOrderAroundAndSwapsTheSegmentCache) {
    struct Case {
        std::vector<PointD> in;
    } cases[] = {
        {{{0, 0}, {1, 0}}},
        {{{0, 0}, {1, 0}, {1, 2}}},
        {{{0, 0}, {1, 0}, {1, 2}, {0, 5}}},
    };
    for (const auto& c : cases) {
        Document doc;
        const auto n = appendShape(doc, c.in, 0, "Polyline", false);
        Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
        // Distinct values make the swap visible. Reversing twice must restore both the vertices
        // and the cache.
        s.Points[0] = {1.5, 7.25};
        reverseShape(doc, n);
        const std::vector<PointD> expected(c.in.rbegin(), c.in.rend());
        EXPECT_EQ(verticesOf(s), expected) << c.in.size() << " vertices";
        EXPECT_EQ(s.Points[0], (PointD{7.25, 1.5}));
        reverseShape(doc, n);
        EXPECT_EQ(verticesOf(s), c.in);
        EXPECT_EQ(s.Points[0], (PointD{1.5, 7.25}));
    }
}

TEST(ReverseShape, ignoresIndicesOutsideTheTable) {
    Document doc;
    appendShape(doc, {{0, 0}, {1, 0}}, 0, "Line", false);
    reverseShape(doc, 0);
    reverseShape(doc, 2);
    reverseShape(doc, -1);
    // The only shape is 1, so indices 0, 2 and -1 are ignored and its start stays (0, 0).
    EXPECT_EQ(doc.Shapes[1].Points[1], (PointD{0, 0}));
}

TEST(MoveStartPoint, advancesTheStartOfAClosedShapeOneVertexAndKeepsItClosed) {
    Document doc;
    const auto n = appendShape(doc, {{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}}, 0, "Polyline", true);
    // A closed shape repeats its first vertex at the end. Moving the start drops the old first
    // vertex and closes the shape on the new one.
    moveStartPoint(doc, n);
    const Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
    EXPECT_EQ(verticesOf(s), (std::vector<PointD>{{4, 0}, {4, 3}, {0, 3}, {0, 0}, {4, 0}}));
    // First segment (4,0)-(4,3): 9; last segment (0,0)-(4,0): 16.
    EXPECT_EQ(s.Points[0], (PointD{9, 16}));
    // The square has four distinct vertices, so four moves in all bring back the starting order.
    for (int i = 0; i < 3; ++i) moveStartPoint(doc, n);
    EXPECT_EQ(verticesOf(s), (std::vector<PointD>{{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}}));
}

TEST(MoveStartPoint, leavesOpenShapesAndBadIndicesAlone) {
    Document doc;
    const std::vector<PointD> open{{0, 0}, {4, 0}, {4, 3}};
    const auto n = appendShape(doc, open, 0, "Polyline", false);
    moveStartPoint(doc, n);
    moveStartPoint(doc, 0);
    moveStartPoint(doc, 5);
    EXPECT_EQ(verticesOf(doc.Shapes[static_cast<std::size_t>(n)]), open);
}

TEST(RotateStart, equalsMovingTheStartPointThatManyTimes) {
    const std::vector<PointD> square{{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}};
    for (const int steps : {0, 1, 2, 3, 4, 5, 9, -1}) {
        Document byRotate, byMoves;
        const auto n = appendShape(byRotate, square, 0, "Polyline", true);
        appendShape(byMoves, square, 0, "Polyline", true);
        rotateStart(byRotate, n, steps);
        // The steps are reduced modulo four into 0 to 3. For example, 9 gives 1, -1 gives 3 and 4
        // gives 0.
        for (int i = 0; i < ((steps % 4) + 4) % 4; ++i) moveStartPoint(byMoves, n);
        // The whole Points array is compared, cache slot included. The shape is index 1 in both
        // documents.
        EXPECT_EQ(byRotate.Shapes[1].Points, byMoves.Shapes[1].Points) << steps << " steps";
    }
    // Open shapes are left alone.
    Document doc;
    const std::vector<PointD> open{{0, 0}, {4, 0}, {4, 3}};
    const auto n = appendShape(doc, open, 0, "Polyline", false);
    rotateStart(doc, n, 1);
    EXPECT_EQ(verticesOf(doc.Shapes[static_cast<std::size_t>(n)]), open);
}

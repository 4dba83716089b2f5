// The drawing tools through the command session as the operator drives
// them, on a canvas at 2 pixels per mm with the drawing origin at pixel
// (100, 700), so that pixel and millimetre mistakes show. Curves come from
// the real geometry service.
#include "canvas/commands/drawing_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "canvas/canvas.h"
#include "canvas/commands/transform.h"
#include "fake_canvas_view.h"
#include "geometry/geometry_service.h"
#include "model/numeric.h"
#include "model/tree_layout.h"

using namespace lasmira;
using lasmira::test::FakeCanvasView;
using lasmira::test::FakeCommandPanel;
using lasmira::test::FakeHost;

namespace {

// Drives the drawing tools the way an operator would, by text typed with Enter and by clicks at
// millimetre positions. DrawFixture wires a Canvas, a DrawingTools and a geometry service to a
// Workspace with a fake view, host and command panel. Each test then reads the document's shapes,
// vertices, tree nodes, layer groups and undo stack. The fake view counts inverted polylines and
// records the snap marker, so rubber bands and snapping can be checked. ArcThroughPoints,
// BuildSnapPoints and SnapIndex are also checked directly; a brute-force scan is the reference for
// the snap index.
constexpr double Pi = 3.14159265358979323846;

class DrawFixture : public ::testing::Test {
protected:
    // The view settings are made in the body, after canvas and tools are built, and the tree is
    // rebuilt so node lookups work on an empty document.
    DrawFixture() : canvas(ws, view, host), tools(canvas, geo) {
        ws.Doc.ViewScale = 2.0;
        ws.Doc.ViewOriginX = 100;
        ws.Doc.ViewOriginY = 700;
        canvas.commands().setPanel(&panel);
        rebuildTreeFull(ws.Tree, ws.Doc, ws.Config.RootOrder);
    }

    // Shapes are indexed by shape number, and tests use numbers from 1 upwards, as shape(1) is the
    // first shape appended.
    const Shape& shape(std::int32_t n) const { return ws.Doc.Shapes[static_cast<std::size_t>(n)]; }
    PointD vertex(std::int32_t n, std::int32_t i) const {
        return shape(n).Points[static_cast<std::size_t>(i)];
    }
    // Vertices are read from index 1, so the last one sits at index PointCount; index 0 holds
    // other data, which the arc test reads as a segment cache.
    PointD lastVertex(std::int32_t n) const { return vertex(n, shape(n).PointCount); }
    std::uint8_t step() const { return canvas.state().CommandStep; }
    std::uint8_t mode() const { return canvas.state().CommandMode; }
    // Types text on the canvas and presses Enter.
    void type(const std::string& text) {
        for (char ch : text) canvas.keyDown(CanvasKey::Other, static_cast<char32_t>(ch), {});
        canvas.keyDown(CanvasKey::Enter, 0, {});
    }
    // Millimetres to pixels at 2 px/mm with the origin at (100, 700) and y flipped: (10, 10) mm is
    // pixel (120, 680).
    double px(double x) const { return 100 + 2 * x; }
    double py(double y) const { return 700 - 2 * y; }
    void clickAt(double x, double y) { clickPixel(px(x), py(y)); }
    // The pointer is moved before it is pressed, as a real mouse would be, so anything the canvas
    // updates on motion is current at the click.
    void clickPixel(double x, double y) {
        canvas.pointerMove(x, y, false, false);
        canvas.pointerDown(PointerButton::Left, x, y, {});
    }
    // Appends an open or closed polyline on layer 0, rebuilds the tree and selects the shape, so
    // its vertices can be snap targets; returns the new shape number.
    std::int32_t addSelected(std::vector<PointD> pts, bool closed = false) {
        const std::int32_t n = appendShape(ws.Doc, pts, 0, "Polyline", closed);
        rebuildTreeFull(ws.Tree, ws.Doc, ws.Config.RootOrder);
        canvas.SelectShape(n);
        return n;
    }
    static void expectNear(const PointD& p, double x, double y, double tol = 1e-9) {
        EXPECT_NEAR(p.X, x, tol);
        EXPECT_NEAR(p.Y, y, tol);
    }

    Workspace ws;
    FakeCanvasView view;
    FakeHost host;
    FakeCommandPanel panel;
    GeometryService geo;
    // Declared after ws, view and host because members are built in declaration order and the
    // constructor hands those three to canvas.
    Canvas canvas;
    DrawingTools tools;
};

TEST_F(DrawFixture, lineChainOnTheCurrentLayerWithOneUndoRecordPerSegment) {
    // Layer 3 should show up as the layer and pen of each segment and as the tree parent "C3".
    ws.Doc.CurrentLayer = 3;
    tools.start(OpLine);
    EXPECT_EQ(mode(), OpLine);
    EXPECT_EQ(panel.prompt, stepPrompt(StepLineStart));
    clickAt(0, 0);
    EXPECT_EQ(panel.prompt, stepPrompt(StepLineNext));
    clickAt(10, 0);
    clickAt(10, 0.03);  // 0.03 mm: ignored, the chain still starts at (10, 0)
    // Only the segment from (0, 0) to (10, 0) exists at this point; the ignored pick added
    // nothing.
    EXPECT_EQ(ws.Doc.ShapeCount(), 1);
    clickAt(10, 10);
    type("");  // Enter ends the chain
    EXPECT_EQ(mode(), 0);
    EXPECT_FALSE(panel.shown);

    ASSERT_EQ(ws.Doc.ShapeCount(), 2);
    for (std::int32_t n : {1, 2}) {
        const Shape& s = shape(n);
        EXPECT_EQ(s.Kind, "Line");
        EXPECT_EQ(s.PointCount, 2);
        EXPECT_EQ(s.Layer, 3);
        EXPECT_EQ(s.Pen, 3);
        EXPECT_EQ(s.Flags, 0);
        // Each shape gets a tree node keyed "P" plus its number, with its kind plus the number as
        // text.
        const std::string key = "P" + std::to_string(n);
        const NodeId node = ws.Tree.find(key);
        ASSERT_NE(node, NoNode);
        EXPECT_EQ(ws.Tree.node(node).Text, "Line" + std::to_string(n));
        EXPECT_EQ(ws.Tree.node(ws.Tree.node(node).Parent).Key, "C3");
    }
    expectNear(vertex(2, 1), 10, 0);
    expectNear(vertex(2, 2), 10, 10);
    EXPECT_EQ(shape(2).MaxY, 10);
    // The second segment gets group 1 of layer 3, a group of its own.
    const LayerGroups& groups = ws.Doc.Groups[3];
    ASSERT_EQ(groups.LastGroup, 1);
    EXPECT_EQ(groups.Groups[1].Members, std::vector<std::int32_t>{2});
    // UndoStack is read from index 1, and each segment holds one record with a count of one shape.
    ASSERT_EQ(ws.Doc.UndoCount(), 2);
    EXPECT_EQ(ws.Doc.UndoStack[1].Op, OpLine);
    EXPECT_EQ(ws.Doc.UndoStack[2].ShapeCount, 1);

    // Undo removes the segments newest first, and the tree node and layer group go with them; an
    // empty group list has LastGroup -1.
    canvas.commands().Undo();
    EXPECT_EQ(ws.Doc.ShapeCount(), 1);
    canvas.commands().Undo();
    EXPECT_EQ(ws.Doc.ShapeCount(), 0);
    EXPECT_EQ(ws.Tree.find("P1"), NoNode);
    EXPECT_EQ(ws.Doc.Groups[3].LastGroup, -1);
}

TEST_F(DrawFixture, rectangleRunsFromTheFirstCornerAndRefusesAFlatOne) {
    tools.start(OpRect);
    type("10,20");
    EXPECT_EQ(step(), StepRectOpposite);
    type("10,35");    // no width: no shape, the prompt stays
    type("10.05,0");  // 0.05 mm wide: the same
    EXPECT_EQ(ws.Doc.ShapeCount(), 0);
    EXPECT_EQ(step(), StepRectOpposite);
    EXPECT_EQ(panel.prompt, stepPrompt(StepRectOpposite));
    type("0,0");
    EXPECT_EQ(mode(), 0);
    ASSERT_EQ(ws.Doc.ShapeCount(), 1);
    const Shape& s = shape(1);
    EXPECT_EQ(s.Kind, "Polyline");
    EXPECT_EQ(s.Flags, ShapeClosed);
    ASSERT_EQ(s.PointCount, 5);
    // The outline starts at the first corner, runs along x to the opposite corner's column, down,
    // back, and repeats the first corner to close: 5 points.
    const PointD want[] = {{10, 20}, {0, 20}, {0, 0}, {10, 0}, {10, 20}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(vertex(1, i + 1), want[i]) << "vertex " << i + 1;
    EXPECT_EQ(ws.Tree.node(ws.Tree.find("P1")).Text, "Polyline1");
    EXPECT_EQ(ws.Doc.UndoStack.back().Op, OpRect);
    EXPECT_TRUE(view.drew(1));
}

TEST_F(DrawFixture, arcThroughThreePointsAndItsReversedTwin) {
    struct Case {
        PointD p1, p2, p3;
        double start, end;
        std::int16_t reversed;
    };
    // Angles run counter-clockwise from start to end; when the picks go clockwise, start and end
    // come out swapped and Reversed is -1. In the third case that makes the start 1.5π and the end
    // 0.5π.
    const Case cases[] = {
        {{10, 0}, {0, 10}, {-10, 0}, 0, Pi, 1},
        {{10, 0}, {0, -10}, {-10, 0}, Pi, 0, -1},
        {{0, 10}, {10, 0}, {0, -10}, 1.5 * Pi, 0.5 * Pi, -1},  // crosses the +X axis
    };
    for (const Case& c : cases) {
        const auto arc = ArcThroughPoints(c.p1, c.p2, c.p3);
        ASSERT_TRUE(arc);
        EXPECT_NEAR(arc->Arc.CenterX, 0, 1e-12);
        EXPECT_NEAR(arc->Arc.CenterY, 0, 1e-12);
        EXPECT_NEAR(arc->Arc.Radius, 10, 1e-12);
        EXPECT_NEAR(arc->Arc.StartAngle, c.start, 1e-12);
        EXPECT_NEAR(arc->Arc.EndAngle, c.end, 1e-12);
        EXPECT_EQ(arc->Reversed, c.reversed);
    }
    // No circle passes through collinear or coinciding points.
    EXPECT_FALSE(ArcThroughPoints({0, 0}, {5, 0}, {10, 0}));
    EXPECT_FALSE(ArcThroughPoints({0, 0}, {5, 5}, {10, 10}));
    EXPECT_FALSE(ArcThroughPoints({1, 1}, {5, 0}, {1, 1}));
    EXPECT_FALSE(ArcThroughPoints({1, 1}, {1, 1}, {4, 2}));

    // Drawn with the tool, both run from the start pick to the end pick on
    // the side of the third point.
    for (const char* third : {"0,10", "0,-10"}) {
        tools.start(OpArc);
        type("10,0");   // start
        type("-10,0");  // end
        // (0, 0) is the midpoint of the two picks, so the three points are collinear.
        type("0,0");    // on the line through the picks: no arc, the prompt stays
        EXPECT_EQ(step(), StepArcThrough);
        EXPECT_EQ(panel.prompt, stepPrompt(StepArcThrough));
        type(third);
        ASSERT_EQ(mode(), 0);
        const std::int32_t n = ws.Doc.ShapeCount();
        const Shape& s = shape(n);
        EXPECT_EQ(s.Kind, "Arc");
        EXPECT_EQ(s.Flags, 0);
        expectNear(vertex(n, 1), 10, 0);
        expectNear(lastVertex(n), -10, 0);
        // third[2] is the character after "0,", which is '-' only for "0,-10".
        const double side = third[2] == '-' ? -1.0 : 1.0;
        for (std::int32_t i = 1; i <= s.PointCount; ++i) {
            EXPECT_GE(vertex(n, i).Y * side, -1e-9) << third << " vertex " << i;
            EXPECT_NEAR(std::hypot(vertex(n, i).X, vertex(n, i).Y), 10, 1e-9);
        }
        // The segment cache follows the reversal.
        EXPECT_NEAR(s.Points[0].X, sq(vertex(n, 2).X - 10) + sq(vertex(n, 2).Y), 1e-12);
        EXPECT_EQ(ws.Doc.UndoStack.back().Op, OpArc);
    }
    EXPECT_EQ(ws.Doc.ShapeCount(), 2);
}

// The start and end picks are 0.1 mm apart, and the result is stored as a closed Circle whose
// first and last vertices are equal.
TEST_F(DrawFixture, anArcWhoseEndsNearlyMeetBecomesAClosedCircle) {
    tools.start(OpArc);
    type("10,0");
    type("10,0.1");
    type("-10,0");
    ASSERT_EQ(ws.Doc.ShapeCount(), 1);
    const Shape& s = shape(1);
    EXPECT_EQ(s.Kind, "Circle");
    EXPECT_EQ(s.Flags, ShapeClosed);
    EXPECT_GT(s.PointCount, 3);
    EXPECT_EQ(vertex(1, 1), lastVertex(1));
    EXPECT_EQ(ws.Tree.node(ws.Tree.find("P1")).Text, "Circle1");
}

TEST_F(DrawFixture, circleByTypedCentreAndRadius) {
    tools.start(OpCircle);
    EXPECT_EQ(panel.prompt, stepPrompt(StepCircleCentre));
    type("50,40");
    EXPECT_EQ(panel.prompt, stepPrompt(StepCircleRadius));
    type("25");
    EXPECT_EQ(mode(), 0);
    ASSERT_EQ(ws.Doc.ShapeCount(), 1);
    const Shape& s = shape(1);
    EXPECT_EQ(s.Kind, "Arc");
    EXPECT_TRUE(s.Flags & ShapeClosed);
    EXPECT_GT(s.PointCount, 8);
    for (std::int32_t i = 1; i <= s.PointCount; ++i)
        EXPECT_NEAR(std::hypot(vertex(1, i).X - 50, vertex(1, i).Y - 40), 25, 1e-9);
    // MaxX is exact because a vertex lies at angle 0 (50 + 25 = 75); the lowest point may fall
    // between vertices, hence the looser MinY.
    EXPECT_NEAR(s.MaxX, 75, 1e-9);
    EXPECT_NEAR(s.MinY, 15, 0.01);
    EXPECT_EQ(ws.Doc.UndoStack.back().Op, OpCircle);

    // A radius by click: the distance from the centre; a zero radius makes nothing.
    tools.start(OpCircle);
    type("0,0");
    // A click at (3, 4) from the centre (0, 0) gives radius 5 by the 3-4-5 triangle, so MaxX is 5.
    clickAt(3, 4);
    ASSERT_EQ(ws.Doc.ShapeCount(), 2);
    EXPECT_NEAR(shape(2).MaxX, 5, 1e-9);
    tools.start(OpCircle);
    type("0,0");
    // A zero radius ends the tool with no shape and no undo record.
    type("0");
    EXPECT_EQ(mode(), 0);
    EXPECT_EQ(ws.Doc.ShapeCount(), 2);
    EXPECT_EQ(ws.Doc.UndoCount(), 2);
}

TEST_F(DrawFixture, ellipseAndEllipticArcFromTypedAxesAndAngles) {
    tools.start(OpEllipse);
    // Centre (0, 0) and axes A = 40, B = 20; the arc runs from angle 0, the point (40, 0), to 90
    // degrees, the top point (0, 20).
    type("0,0");
    type("40,20");
    EXPECT_EQ(panel.prompt, stepPrompt(StepEllipseStart));
    type("");    // start angle 0
    type("90");  // end at the top of the ellipse
    ASSERT_EQ(ws.Doc.ShapeCount(), 1);
    EXPECT_EQ(shape(1).Kind, "Ellipse");
    EXPECT_EQ(shape(1).Flags, 0);
    expectNear(vertex(1, 1), 40, 0);
    expectNear(lastVertex(1), 0, 20);
    EXPECT_EQ(ws.Doc.UndoStack.back().Op, OpEllipse);

    tools.start(OpEllipse);
    type("5,5");
    type("40,20");
    type("");
    type("");  // equal angles: the whole ellipse
    ASSERT_EQ(ws.Doc.ShapeCount(), 2);
    EXPECT_TRUE(shape(2).Flags & ShapeClosed);
    // The whole ellipse round (5, 5) reaches x = 5 - 40 = -35 and y = 5 + 20 = 25.
    EXPECT_NEAR(shape(2).MinX, -35, 0.02);  // within the polyline's chord tolerance
    EXPECT_NEAR(shape(2).MaxY, 25, 0.02);

    // "40" is A = 40, B = 0: the tool ends without a shape.
    tools.start(OpEllipse);
    type("0,0");
    type("40");
    EXPECT_EQ(mode(), 0);
    EXPECT_EQ(ws.Doc.ShapeCount(), 2);
}

TEST_F(DrawFixture, clicksSnapToSelectedVerticesWithinThirtyPixels) {
    addSelected({{0, 0}, {50, 0}, {50, 30}, {0, 30}, {0, 0}}, true);
    struct Case {
        double dx, dy;  // pixels from the corner (50, 30)
        bool snaps;
    };
    // The corner (50, 30) mm is pixel (200, 640). The offset (12, 16) is 20 pixels away and snaps;
    // (22, 22) is about 31.1 pixels away and does not.
    const Case cases[] = {{20, 0, true},  {0, -20, true},  {12, 16, true},
                          {31, 0, false}, {0, -31, false}, {22, 22, false}};
    for (const Case& c : cases) {
        tools.start(OpLine);
        clickPixel(px(50) + c.dx, py(30) + c.dy);
        const PointD p1 = tools.state().PickPoint1;
        if (c.snaps) {
            EXPECT_EQ(p1, (PointD{50, 30})) << c.dx << "," << c.dy;
            EXPECT_EQ(view.snapMarker, (PixelPoint{200, 640}));
        } else {
            // Without a snap the pick is the clicked pixel in millimetres: half the pixel offset,
            // with y flipped.
            expectNear(p1, 50 + c.dx / 2, 30 - c.dy / 2);
            EXPECT_FALSE(view.snapMarker);
        }
        // Ending the command also removes the snap marker.
        canvas.commands().EndCommand();
        EXPECT_FALSE(view.snapMarker);
    }
    EXPECT_EQ(ws.Doc.SelectionCount(), 1);  // the tools leave the selection alone
}

TEST_F(DrawFixture, longShapesOfferOnlyTheirEnds) {
    std::vector<PointD> zigzag;
    for (int i = 0; i < 20; ++i) zigzag.push_back({i * 10.0, (i % 2) * 10.0});
    addSelected(zigzag);
    addSelected({{300, 0}, {310, 0}, {310, 10}});
    // The 20-vertex zigzag offers only its two ends, while the 3-vertex shape offers all three
    // vertices.
    const std::vector<PointD> want{{0, 0}, {190, 10}, {300, 0}, {310, 0}, {310, 10}};
    EXPECT_EQ(BuildSnapPoints(ws.Doc), want);

    tools.start(OpLine);
    // 4 pixels (2 mm) from the zigzag's vertex at (100, 0) would be within snap range, but that
    // vertex is not offered, so the raw pick stands.
    clickPixel(px(100) + 4, py(0));  // 2 mm from vertex 11 of the zigzag: no snap
    expectNear(tools.state().PickPoint1, 102, 0);
}

TEST_F(DrawFixture, theGridFindsWhatAScanOfEveryPointFinds) {
    // A fixed seed keeps the random points and queries the same on every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> wide(-500, 500), narrow(0, 0.5);
    std::vector<PointD> pts;
    for (int i = 0; i < 3000; ++i) pts.push_back({wide(rng), wide(rng)});
    for (int i = 0; i < 3000; ++i) pts.push_back({narrow(rng), narrow(rng)});  // a dense cluster
    // Copies of points 0, 7, 14, … create exact ties, which must resolve to the earlier index as
    // in the scan.
    for (int i = 0; i < 200; ++i) pts.push_back(pts[static_cast<std::size_t>(i * 7)]);  // ties
    for (int i = 0; i < 100; ++i) pts.push_back({wide(rng), 3.0});                      // a row
    SnapIndex index;
    index.build(pts);
    // Reference search: float distances and a strict less-than, so the first of equal points wins
    // and a point exactly at the tolerance is not found.
    const auto scan = [&](double x, double y, double tolSq) {
        std::int64_t best = -1;
        float bestD = static_cast<float>(tolSq);
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const float d = static_cast<float>(sq(pts[i].X - x) + sq(pts[i].Y - y));
            if (d < bestD) {
                bestD = d;
                best = static_cast<std::int64_t>(i);
            }
        }
        return best;
    };
    std::uniform_real_distribution<double> query(-700, 700);
    for (int q = 0; q < 3000; ++q) {
        const bool onPoint = q % 3 == 0;
        const PointD& p = pts[static_cast<std::size_t>(q * 2 % pts.size())];
        // Every third query sits exactly on an existing point; the others range over [-700, 700],
        // wider than the points' [-500, 500].
        const double x = onPoint ? p.X : query(rng), y = onPoint ? p.Y : query(rng);
        for (const double tol : {0.01, 1.0, 15.0, 400.0}) {
            ASSERT_EQ(index.nearest(x, y, tol * tol), scan(x, y, tol * tol))
                << x << "," << y << " within " << tol;
        }
    }
    // Of two points at the same distance the earlier wins.
    index.build({{10, 0}, {0, 0}});
    // (10, 0) and (0, 0) are both 5 from (5, 0), so index 0, the earlier one, wins.
    EXPECT_EQ(index.nearest(5, 0, 100), 0);
    index.build({});
    EXPECT_EQ(index.nearest(0, 0, 100), -1);
}

TEST_F(DrawFixture, rubberBandsAreErasedAndNothingIsLeftInverted) {
    // Rubber bands are drawn by inverting pixels, so each band must be drawn a second time to
    // erase it, leaving an even count.
    for (const std::uint8_t tool : {OpRect, OpCircle, OpEllipse, OpArc}) {
        view.polylines = 0;
        tools.start(tool);
        type("0,0");
        // The arc needs both end picks, and the ellipse its axes, before motion draws their band.
        if (tool == OpArc) type("20,0");
        if (tool == OpEllipse) type("20,10");
        for (double x : {10.0, 30.0, 45.0}) canvas.pointerMove(px(x), py(x / 3), false, false);
        EXPECT_GE(view.polylines, 3) << int(tool);
        canvas.commands().EndCommand();
        EXPECT_EQ(view.polylines % 2, 0) << int(tool);  // every figure drawn twice
        EXPECT_EQ(ws.Doc.ShapeCount(), 0);
    }
}

}  // namespace

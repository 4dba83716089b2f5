/*
 * Drives the Canvas's view handling through a fake view and host that record every call: zooming,
 * panning, the pointer readout, fitting, the start marker, and which shapes a redraw draws and
 * with which pen. The fixture's table is 600 x 400, its scale 2 and its origin (100, 500), so a
 * drawing point (X, Y) lands on pixel (100 + 2X, 500 - 2Y). Two tests check how a long redraw lets
 * input through in batches and restarts when the view changes. The free functions
 * selectionSizeText and shapeToPixels are tested on their own.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "canvas/canvas.h"
#include "canvas/shape_pixels.h"
#include "fake_canvas_view.h"

using namespace lasmira;
using lasmira::test::FakeCanvasView;
using lasmira::test::FakeHost;

namespace {

class ViewFixture : public ::testing::Test {
protected:
    ViewFixture() : canvas(ws, view, host) {
        ws.Config.TableWidth = 600;
        ws.Config.TableHeight = 400;
        ws.Doc.ViewScale = 2.0;
        ws.Doc.ViewOriginX = 100;
        ws.Doc.ViewOriginY = 500;
    }
    // Appends a polyline, sets its flags directly, and returns its 1-based shape index.
    std::int32_t add(std::vector<PointD> pts, std::uint8_t flags = 0) {
        const std::int32_t n = appendShape(ws.Doc, pts, 0, "Polyline", false);
        ws.Doc.Shapes[static_cast<std::size_t>(n)].Flags = flags;
        return n;
    }
    Workspace ws;
    FakeCanvasView view;
    FakeHost host;
    Canvas canvas;
};

}  // namespace

TEST_F(ViewFixture, zoomKeepsThePivotPointAndZoomingBackRestoresTheView) {
    canvas.state().PointerX = 317;
    canvas.state().PointerY = 211;
    canvas.state().AnchorX = 50;
    canvas.state().AnchorY = 60;
    const ViewTransform before = ViewTransform::of(ws.Doc);
    // The drawing coordinates under the pivot pixel (317, 211) before the zoom.
    const double px = (317 - before.OriginX) / before.Scale;
    const double py = (211 - before.OriginY) / before.Scale;

    // Page Up multiplies the scale by 1.25, here 2 to 2.5, and moves the origin so the pivot keeps
    // its drawing point.
    EXPECT_TRUE(canvas.keyDown(CanvasKey::PageUp, 0, {}));
    EXPECT_DOUBLE_EQ(ws.Doc.ViewScale, 2.5);
    // The drawing point under the pivot stays under it, to within a pixel.
    EXPECT_NEAR(ws.Doc.ViewOriginX + px * ws.Doc.ViewScale, 317, 1.0);
    EXPECT_NEAR(ws.Doc.ViewOriginY + py * ws.Doc.ViewScale, 211, 1.0);
    EXPECT_NEAR(canvas.state().PointerX, 317, 1);
    // The anchor is re-mapped with the new view: (50 - 100) / 2 * 2.5 + ox.
    EXPECT_EQ(canvas.state().AnchorX, ws.Doc.ViewOriginX + static_cast<int>(std::lrint(-25 * 2.5)));
    EXPECT_EQ(view.redrawsEnded, 1);

    // Page Down multiplies by 0.8, and 1.25 x 0.8 = 1, so the view returns to where it was, to
    // within a pixel.
    canvas.keyDown(CanvasKey::PageDown, 0, {});
    EXPECT_NEAR(ws.Doc.ViewScale, before.Scale, 1e-12);
    EXPECT_NEAR(ws.Doc.ViewOriginX, before.OriginX, 1);
    EXPECT_NEAR(ws.Doc.ViewOriginY, before.OriginY, 1);
}

TEST_F(ViewFixture, theWheelZoomsAboutThePointerWithoutLeavingTheWindowSelection) {
    // A left press while idle starts a window selection.
    canvas.pointerDown(PointerButton::Left, 10, 10, {});
    ASSERT_EQ(canvas.state().CommandStep, ModeWindow);
    // Two wheel notches zoom by 1.25 twice, to 3.125; a negative notch zooms by 0.8. The window
    // selection stays open.
    canvas.wheel(300, 200, 2);
    EXPECT_DOUBLE_EQ(ws.Doc.ViewScale, 2.0 * 1.25 * 1.25);
    EXPECT_EQ(canvas.state().CommandStep, ModeWindow);
    EXPECT_NEAR(canvas.state().PointerX, 300, 1);
    canvas.wheel(300, 200, -1);
    EXPECT_DOUBLE_EQ(ws.Doc.ViewScale, 2.0 * 1.25 * 1.25 * 0.8);
}

TEST_F(ViewFixture, theMiddleButtonPansInAnyModeAndCarriesTheAnchor) {
    canvas.pointerDown(PointerButton::Left, 10, 10, {});
    // Dragging with the middle button from (200, 200) to (230, 190) shifts the origin by (+30,
    // -10), to (130, 490), and shifts the anchor left by the window press, (10, 10), by the same
    // amount, to (40, 0).
    canvas.pointerDown(PointerButton::Middle, 200, 200, {});
    canvas.pointerMove(230, 190, false, true);
    EXPECT_EQ(ws.Doc.ViewOriginX, 130);
    EXPECT_EQ(ws.Doc.ViewOriginY, 490);
    EXPECT_EQ(canvas.state().AnchorX, 40);
    EXPECT_EQ(canvas.state().AnchorY, 0);
    EXPECT_EQ(canvas.state().CommandStep, ModeWindow);
    canvas.pointerUp(PointerButton::Middle, 230, 190);
}

TEST_F(ViewFixture, panModeMovesTheOriginWithTheLeftButtonHeld) {
    canvas.toggleViewMode(ModePan);
    EXPECT_EQ(canvas.state().CommandStep, ModePan);
    EXPECT_EQ(view.viewModeShown, ModePan);
    EXPECT_EQ(view.pointerImage, 1);
    // pointerImage records the pointer the fake was last asked for: 1 in pan mode, 2 while
    // dragging, 0 once the mode is left.
    canvas.pointerDown(PointerButton::Left, 50, 50, {});
    EXPECT_EQ(view.pointerImage, 2);
    view.pointerText = "unchanged";
    // A move of (+10, -5) with the button held shifts the origin to (110, 495); the pointer
    // readout is not updated while panning.
    canvas.pointerMove(60, 45, true, false);
    EXPECT_EQ(ws.Doc.ViewOriginX, 110);
    EXPECT_EQ(ws.Doc.ViewOriginY, 495);
    EXPECT_EQ(view.pointerText, "unchanged");
    canvas.pointerUp(PointerButton::Left, 60, 45);
    EXPECT_EQ(view.pointerImage, 1);
    // The checked item again, or a right click, leaves the mode.
    canvas.toggleViewMode(ModePan);
    EXPECT_EQ(canvas.state().CommandStep, ModeIdle);
    EXPECT_EQ(view.viewModeShown, 0);
    canvas.toggleViewMode(ModeZoomIn);
    canvas.toggleViewMode(ModeZoomOut);
    EXPECT_EQ(canvas.state().CommandStep, ModeZoomOut);
    // In zoom-out mode, a left click scales by 0.8: 2 becomes 1.6.
    canvas.pointerDown(PointerButton::Left, 100, 500, {});
    EXPECT_DOUBLE_EQ(ws.Doc.ViewScale, 1.6);
    canvas.pointerUp(PointerButton::Right, 100, 500);
    EXPECT_EQ(canvas.state().CommandStep, ModeIdle);
    EXPECT_EQ(view.pointerImage, 0);
}

TEST_F(ViewFixture, thePointerReadoutShowsDrawingCoordinates) {
    // (105 - 100) / 2 = 2.5 and (500 - 480) / 2 = 10; Y grows upwards, so pixel y falls as Y
    // rises.
    canvas.pointerMove(105, 480, false, false);
    EXPECT_EQ(view.pointerText, "2.500;10.000 mm");
    EXPECT_EQ(canvas.state().PointerX, 105);
    canvas.pointerMove(100.0 + 2.0 / 3.0, 500, false, false);
    EXPECT_EQ(view.pointerText, "0.333;0.000 mm");
}

// Width is MaxX - MinX and height MaxY - MinY; trailing zeros are dropped. The last case has a
// height of 2.5 - 2.5 = 0.
TEST(StatusTexts, selectionSizeIsRoundedToThreeDecimalsHalvesToEven) {
    struct Case {
        Extent e;
        const char* text;
    };
    const Case cases[] = {
        {{10, 0, 5, 0}, "W:10 ;H:5"},
        {{1300, 0, 0.25, 0}, "W:1300 ;H:0.25"},
        {{0.0625, 0, 0.1875, 0}, "W:0.062 ;H:0.188"},  // 62.5 -> 62, 187.5 -> 188
        {{123456.7891, 0, 2.5, 2.5}, "W:123456.789 ;H:0"},
    };
    for (const Case& c : cases) EXPECT_EQ(selectionSizeText(c.e), c.text);
}

// The only shape is deleted, so the drawing counts as empty and its extent becomes the view's size
// taken in millimetres.
TEST_F(ViewFixture, anEmptyDrawingFitsAsIfItWereTheCanvasSizeInMillimetres) {
    view.width = 1050;
    view.height = 650;
    add({{5, 5}, {6, 6}}, ShapeDeleted);
    canvas.fitDrawing();
    EXPECT_EQ(ws.Doc.DrawingExtent, (Extent{1050, 0, 650, 0}));
    // width: 1000 / 1051, height: 600 / 651 -> the height scale.
    EXPECT_DOUBLE_EQ(ws.Doc.ViewScale, 600.0 / 651.0);
    // The origin puts the extent's left edge at x 25, and its top, Y 650, at y 25 + 600/651 x 650
    // - 600/651 x 650 = 25.
    EXPECT_EQ(ws.Doc.ViewOriginX, 25);
    EXPECT_EQ(ws.Doc.ViewOriginY, static_cast<int>(std::lrint(25 + 600.0 / 651.0 * 650)));
}

TEST_F(ViewFixture, fittingTheTableShowsItFromTheTopLeftCornerAndKeepsTheExtent) {
    view.width = 1000;
    view.height = 700;
    // This shape is the only live content; the deleted bitmap at Left -500 must not move the
    // fitted corner.
    add({{100, 200}, {150, 120}});  // top-left corner (100, 200)
    BitmapObject hidden;
    hidden.Flags = BitmapDeleted;
    hidden.Left = -500;
    hidden.Width = 10;
    hidden.Height = 10;
    ws.Doc.Bitmaps.push_back(hidden);
    ws.Doc.DrawingExtent = {1, 2, 3, 4};
    canvas.fitTable();
    // Order MaxX, MinX, MaxY, MinY: 600 x 400 of table hung from the live shapes' top-left corner
    // (100, 200).
    const Extent table{700, 100, 200, -200};
    const ViewFit fit = fitExtent(table, 1000, 700);
    EXPECT_DOUBLE_EQ(ws.Doc.ViewScale, fit.Scale);
    EXPECT_EQ(ws.Doc.ViewOriginX, fit.OriginX);
    EXPECT_EQ(ws.Doc.ViewOriginY, fit.OriginY);
    // The stale extent {1, 2, 3, 4} is replaced by the live shape's bounds, x 100..150 and y
    // 120..200.
    EXPECT_EQ(ws.Doc.DrawingExtent, (Extent{150, 100, 200, 120}));
}

TEST_F(ViewFixture, theStartMarkerFollowsTheCurrentShapeAndHidesWhenItCannotPointAnywhere) {
    const auto good = add({{10, 20}, {10, 30}, {40, 30}});
    const auto degenerate = add({{5, 5}, {5, 5}, {9, 9}});
    const auto single = add({{7, 7}});
    ws.Doc.CurrentShape = good;
    canvas.ShowStartMarker();
    ASSERT_TRUE(view.marker.has_value());
    // (100 + 2 * 10, 500 - 2 * 20); 30 pixels upwards whatever the zoom.
    EXPECT_EQ(view.marker->First, (PixelPoint{120, 460}));
    EXPECT_EQ(view.marker->DirectionEnd, (PixelPoint{120, 430}));
    // The first two points coincide, there is a single point, index 0, or an index past the last
    // shape. The marker is set beforehand, so an empty result shows each call cleared it.
    for (std::int32_t n : {degenerate, single, std::int32_t{0}, std::int32_t{99}}) {
        ws.Doc.CurrentShape = n;
        view.marker = StartMarker{};
        canvas.ShowStartMarker();
        EXPECT_FALSE(view.marker.has_value()) << n;
    }
}

// Only a, the shielded engraved shape and b are drawn; the deleted shape and the hidden one are
// skipped.
TEST_F(ViewFixture, aRedrawSkipsDeletedAndHiddenShapesAndUsesEachShapesPen) {
    const auto a = add({{0, 0}, {1, 1}});
    add({{0, 0}, {1, 1}}, ShapeDeleted);
    add({{0, 0}, {1, 1}}, ShapeHidden | ShapeShielded);
    const auto shieldedEngraved = add({{0, 0}, {1, 1}}, ShapeShielded | ShapeEngraved);
    const auto b = add({{0, 0}, {1, 1}});
    ws.Doc.Shapes[static_cast<std::size_t>(b)].Pen = 5;
    canvas.SelectShape(a);
    BitmapObject bm;
    ws.Doc.Bitmaps.push_back(bm);
    bm.Flags = BitmapDeleted | BitmapSelected;
    ws.Doc.Bitmaps.push_back(bm);
    canvas.DrawAll();
    ASSERT_EQ(view.draws.size(), 3u);
    // The selected shape is drawn with pen 11, in place of its own pen.
    EXPECT_EQ(view.lastPenOf(a), 11);
    EXPECT_EQ(view.lastPenOf(shieldedEngraved), 0);
    EXPECT_EQ(view.lastPenOf(b), 5);
    // Only the first bitmap, index 1, is drawn; the second is deleted, and being selected does not
    // bring it back.
    EXPECT_EQ(view.bitmaps, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(canvas.state().RedrawBusy, 0);
}

TEST_F(ViewFixture, everyRedrawOutlinesTheLiveEngravingObjectsWithTheirLayersPen) {
    // Members are hidden and shielded by the creation; the object stays
    // visible by its outline whatever else the redraw skips.
    struct Case {
        const char* what;
        std::uint8_t objectFlags;
        std::uint8_t memberFlags;
        std::uint8_t expectedPen;  // 255: not drawn
    };
    // objectFlags 0x04 and 0x01 are the values the case labels call selected and deleted; an
    // expected pen of 9 is the object's layer pen, and 11 is the selection pen.
    const Case cases[] = {
        {"live object on engraving layer 1", 0, ShapeHidden | ShapeShielded, 9},
        {"selected object", 0x04, ShapeHidden | ShapeShielded | ShapeSelected, 11},
        {"deleted object", 0x01, ShapeHidden, 255},
        {"deleted member", 0, ShapeDeleted, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ws.Doc = Document{};
        const auto square = add({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, c.memberFlags);
        const auto other = add({{0, 0}, {1, 1}});
        EngraveObject obj;
        obj.Layer = obj.Pen = 9;
        obj.Flags = c.objectFlags;
        // Members is 1-based, like the shapes; slot 0 is a placeholder.
        obj.Members = {0, square};
        obj.MemberCount = 1;
        ws.Doc.EngraveObjects.push_back(obj);
        canvas.DrawAll();
        EXPECT_EQ(view.lastPenOf(square), c.expectedPen);
        EXPECT_EQ(view.lastPenOf(other), 0);
        canvas.DrawAll();  // the next redraw keeps it
        EXPECT_EQ(view.lastPenOf(square), c.expectedPen);
    }
}

TEST_F(ViewFixture, pageUpDuringALongRedrawRestartsItAndEndsWithOnePictureAtTheFinalScale) {
    // Enough shapes that one redraw needs several batches and lets input through between them.
    for (int i = 0; i < 1000; ++i) add({{0, 0}, {1.0 * i, 1}});
    // While the redraw lets input through, Page Up arrives three times.
    int presses = 0;
    host.onProcessEvents = [&] {
        if (presses < 3) {
            ++presses;
            canvas.keyDown(CanvasKey::PageUp, 0, {});
            // A handler asking for a full repaint meanwhile does not nest one.
            canvas.DrawAll();
        }
    };
    // Each Page Up during the pass starts the redraw over at the new scale: four passes begun, one
    // ended, and a single full set of 1000 draws at 2 x 1.25^3.
    canvas.DrawAll();
    EXPECT_EQ(presses, 3);
    EXPECT_EQ(view.redrawsBegun, 4);
    EXPECT_EQ(view.redrawsEnded, 1);
    EXPECT_EQ(view.draws.size(), 1000u);
    EXPECT_DOUBLE_EQ(ws.Doc.ViewScale, 2.0 * 1.25 * 1.25 * 1.25);
    EXPECT_EQ(canvas.state().RedrawBusy, 0);
    // 1000 shapes in batches of 150: seven batches per full pass.
    EXPECT_EQ(host.processed, 3 + 7);
}

TEST_F(ViewFixture, aRedrawDoesNotLetInputThroughWhileAButtonIsHeldStill) {
    for (int i = 0; i < 400; ++i) add({{0, 0}, {1, 1}});
    // A button is held and the cursor has not moved from (10, 10), so none of the batch breaks
    // lets input through.
    view.poll = {true, false, 10, 10};
    canvas.DrawAll();
    EXPECT_EQ(host.processed, 0);
    view.poll = {false, true, 10, 10};
    canvas.DrawAll();
    EXPECT_EQ(host.processed, 0);
    // The left button held while the cursor moves: input goes through.
    int calls = 0;
    // Each drawn shape moves the cursor one pixel right, so the held button counts as a drag:
    // input goes through after each of the three batches of 400 shapes.
    view.onDrawShape = [&] { view.poll.ScreenX = 10 + ++calls; };
    view.poll = {true, false, 10, 10};
    canvas.DrawAll();
    EXPECT_EQ(host.processed, 3);
}

TEST(ShapePixels, verticesRoundHalvesToEvenAndShapesOffTheCanvasCostNothing) {
    Shape s;
    // Points[0] is a placeholder; PointCount counts the three real vertices.
    s.Points = {{}, {0.25, 0.25}, {0.75, -0.25}, {10, 10}};
    s.PointCount = 3;
    s.computeBounds();
    const ViewTransform v{2.0, 0, 100};  // x = 2X, y = 100 - 2Y
    std::vector<PixelPoint> buf;
    std::vector<PixelPoint> got;
    const auto collect = [&](const PixelPoint* p, int n) { got.assign(p, p + n); };
    // (0.25, 0.25) maps to (0.5, 99.5) and (0.75, -0.25) to (1.5, 100.5). The return value counts
    // the runs handed to the callback.
    EXPECT_EQ(shapeToPixels(s, v, 200, 200, buf, collect), 1);
    // 0.5 -> 0, 99.5 -> 100, 1.5 -> 2, 100.5 -> 100.
    EXPECT_EQ(got, (std::vector<PixelPoint>{{0, 100}, {2, 100}, {20, 80}}));

    got.clear();
    // With the origin at x -1000, the shape spans x -1000..-980, wholly left of the 200-pixel
    // canvas: no run, no callback.
    const ViewTransform away{2.0, -1000, 100};
    EXPECT_EQ(shapeToPixels(s, away, 200, 200, buf, collect), 0);
    EXPECT_TRUE(got.empty());
}

TEST(ShapePixels, farBeyondTheCanvasSegmentsAreClippedToIt) {
    Shape s;
    s.Points = {{}, {-1e6, 5}, {1e6, 5}, {1e6, 1e6}};
    s.PointCount = 3;
    s.computeBounds();
    // The first segment spans x -1e8..1e8 at y 500, and the second rises from x 1e8, far right of
    // the canvas.
    const ViewTransform v{100.0, 0, 1000};  // y = 1000 - 100 Y: the first segment at y = 500
    std::vector<PixelPoint> buf;
    std::vector<std::vector<PixelPoint>> runs;
    const auto collect = [&](const PixelPoint* p, int n) { runs.emplace_back(p, p + n); };
    EXPECT_EQ(shapeToPixels(s, v, 800, 600, buf, collect), 1);
    ASSERT_EQ(runs.size(), 1u);
    // The visible run is clipped to 8 pixels past each side of the 800-wide canvas, and the second
    // segment adds no point.
    EXPECT_EQ(runs[0], (std::vector<PixelPoint>{{-8, 500}, {808, 500}}));
}

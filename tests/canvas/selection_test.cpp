/*
 * Tests the window hit test and modifier rules as free functions, then drives a Canvas wired to
 * the recording fakes through window selections, pointer and key input, selection commands, layer
 * buttons and bitmap placement. CanvasFixture fixes the view so drawing millimetres map to pixels
 * by flipping y about 600, appends shapes with pens worked out from their layer and flags, and
 * lets tests give windows in drawing units. After each scenario, expectInvariant cross-checks the
 * Selection list against each shape's selected flag and pen.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "canvas/canvas.h"
#include "fake_canvas_view.h"
#include "model/tree_layout.h"

using namespace lasmira;
using lasmira::test::FakeCanvasView;
using lasmira::test::FakeHost;

namespace {

// Builds a Shape outside any document for windowHits; PointCount and the bounds are set from the
// points so they agree with them.
Shape shapeOf(std::vector<PointD> pts) {
    Shape s;
    s.Points.insert(s.Points.end(), pts.begin(), pts.end());
    s.PointCount = static_cast<std::int32_t>(pts.size());
    s.computeBounds();
    return s;
}

// A canvas over a document viewed at 1 pixel per mm with the drawing origin
// at pixel (0, 600): pixel (x, y) is drawing (x, 600 - y).
class CanvasFixture : public ::testing::Test {
protected:
    // canvas is built from references to ws, view and host, which are declared before it and so
    // exist by then.
    CanvasFixture() : canvas(ws, view, host) {
        ws.Doc.ViewScale = 1.0;
        ws.Doc.ViewOriginX = 0;
        // With scale 1 and origin y 600, drawing (10, 10) shows at pixel (10, 590), the start
        // marker position checked in the add-mode test.
        ws.Doc.ViewOriginY = 600;
        ws.Config.TableWidth = 1300;
        ws.Config.TableHeight = 900;
    }

    // appendShape returns the new 1-based index; the flags are set afterwards and applyPenRule
    // then recomputes the pen from layer and flags, so the pen matches penFor as expectInvariant
    // requires.
    std::int32_t add(std::vector<PointD> pts, std::uint8_t layer = 0, std::uint8_t flags = 0) {
        const std::int32_t n = appendShape(ws.Doc, pts, layer, "Polyline", false);
        Shape& s = ws.Doc.Shapes[static_cast<std::size_t>(n)];
        s.Flags = flags;
        applyPenRule(s);
        return n;
    }
    // A window given in drawing millimetres.
    void window(double x1, double y1, double x2, double y2, std::uint8_t mode) {
        // Only y is flipped: window(5, 5, 25, 25, m) passes pixels (5, 595) and (25, 575).
        canvas.SelectInWindow(x1, 600 - y1, x2, 600 - y2, mode);
    }
    std::vector<std::int32_t> selection() const {
        // Slot 0 of Selection is skipped, so the result lists just the selected shape indices.
        return {ws.Doc.Selection.begin() + 1, ws.Doc.Selection.end()};
    }
    // A shape is listed in Selection exactly once when its selected bit is
    // set, and then carries the selection pen; otherwise it is not listed.
    void expectInvariant() const {
        const Document& d = ws.Doc;
        // Shapes are indexed from 1 to ShapeCount inclusive.
        for (std::int32_t n = 1; n <= d.ShapeCount(); ++n) {
            const Shape& s = d.Shapes[static_cast<std::size_t>(n)];
            // Counting instead of finding also catches a shape listed twice.
            const auto listed = std::count(d.Selection.begin() + 1, d.Selection.end(), n);
            if (s.Flags & ShapeSelected) {
                EXPECT_EQ(listed, 1) << "shape " << n;
                EXPECT_EQ(s.Pen, 11) << "shape " << n;
            } else {
                EXPECT_EQ(listed, 0) << "shape " << n;
                EXPECT_EQ(s.Pen, penFor(s.Layer, s.Flags)) << "shape " << n;
            }
        }
    }

    // canvas must stay declared after ws, view and host, because members are built in declaration
    // order.
    Workspace ws;
    FakeCanvasView view;
    FakeHost host;
    Canvas canvas;
};

}  // namespace

// ---------------------------------------------------------------- hit test

TEST(WindowHitTest, casesOfTheSinglePrecisionWindowTest) {
    struct Case {
        const char* what;
        std::vector<PointD> pts;
        // The window edges are float, so the cases below test windowHits at single precision.
        float L, R, B, T;
        bool hit;
    };
    const Case cases[] = {
        {"shape strictly inside", {{2, 2}, {3, 3}, {2, 4}}, 1, 5, 1, 5, true},
        {"X range strictly inside, Y range larger (vertical crossing)",
         {{2, -10}, {2.5, 10}},
         1,
         5,
         1,
         5,
         true},
        {"box missed entirely", {{6, 6}, {8, 9}}, 1, 5, 1, 5, false},
        {"diagonal crossing the window", {{0, 0}, {10, 10}}, 4, 7, 3, 6, true},
        // Every comparison is strict: a line through two opposite corners misses.
        {"diagonal through the window's corners", {{0, 0}, {10, 10}}, 4, 6, 4, 6, false},
        {"window inside the diagonal's box, off the line",
         {{0, 0}, {100, 100}},
         60,
         70,
         10,
         20,
         false},
        {"diagonal passing a corner outside", {{0, 10}, {10, 0}}, 6, 9, 6, 9, false},
        {"nearly horizontal segment through the window", {{0, 3}, {10, 3.05}}, 1, 5, 1, 5, true},
        {"nearly vertical segment through the window", {{3, -10}, {3.09, 10}}, 1, 5, 1, 5, true},
        {"segment wholly to the right of the window", {{6, 0}, {9, 10}}, 1, 5, 1, 5, false},
        // Double precision would put this vertical segment beyond the right
        // edge; in single precision it lies on it and is not skipped.
        {"1e-9 mm beyond the right edge is on it",
         {{10.000000001, -5}, {10.000000001, 15}},
         0,
         10,
         0,
         10,
         true},
        {"1e-4 mm beyond the right edge is outside",
         {{10.0001, -5}, {10.0001, 15}},
         0,
         10,
         0,
         10,
         false},
        // The zero-size window of a click-click: only nearly axis-parallel
        // segments through the point select.
        {"zero-size window on a horizontal line", {{0, 5}, {10, 5}}, 5, 5, 5, 5, true},
        {"zero-size window on a diagonal line", {{0, 0}, {10, 10}}, 5, 5, 5, 5, false},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case description.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(windowHits(shapeOf(c.pts), c.L, c.R, c.B, c.T), c.hit);
    }
}

TEST(WindowHitTest, theModifiersAtTheSecondClickOverrideTheMode) {
    struct Case {
        Modifiers m;
        std::uint8_t mode;
    };
    const Case cases[] = {
        {{false, false, false}, SelectEngraving}, {{true, false, false}, SelectRemove},
        {{false, true, false}, SelectHiddenAdd},  {{true, true, false}, SelectSingle},
        {{false, false, true}, SelectEngraving},  {{true, false, true}, SelectNothing},
        {{false, true, true}, SelectNothing},     {{true, true, true}, SelectNothing},
    };
    // The three flags print in Shift, Ctrl, Alt order. The table shows Shift alone removes, Ctrl
    // alone takes hidden shapes, Shift+Ctrl gives single, Alt alone keeps the mode, and Alt with
    // Shift or Ctrl gives nothing.
    for (const Case& c : cases)
        EXPECT_EQ(windowModeFor(SelectEngraving, c.m), c.mode) << c.m.Shift << c.m.Ctrl << c.m.Alt;
    // With no modifiers a mode other than engraving stays unchanged.
    EXPECT_EQ(windowModeFor(SelectCutOnly, {}), SelectCutOnly);
}

// ---------------------------------------------------------------- modes

TEST_F(CanvasFixture, addModeSelectsVisibleShapesAndMakesTheFirstNewOneCurrent) {
    const auto a = add({{10, 10}, {20, 20}});
    const auto hidden = add({{12, 12}, {18, 18}}, 0, ShapeHidden | ShapeShielded);
    const auto deleted = add({{12, 14}, {18, 14}}, 0, ShapeDeleted);
    const auto shielded = add({{11, 19}, {19, 11}}, 0x12, ShapeShielded | ShapeEngraved);
    const auto outside = add({{100, 100}, {120, 120}});
    // The window spans 5 to 25 on both axes and covers a, hidden, deleted and shielded, but not
    // outside; only a and shielded are taken.
    window(5, 5, 25, 25, SelectAdd);
    EXPECT_EQ(selection(), (std::vector<std::int32_t>{a, shielded}));
    EXPECT_EQ(ws.Doc.CurrentShape, a);
    EXPECT_EQ(view.lastPenOf(a), 11);
    EXPECT_FALSE(view.drew(hidden) || view.drew(deleted) || view.drew(outside));
    // Both selected shapes span 10 to 20 on each axis, hence a width and height of 10.
    EXPECT_EQ(view.selectionText, "W:10 ;H:10");
    EXPECT_EQ(view.treeNode, "P1");
    ASSERT_TRUE(view.marker.has_value());
    // a's first point, drawing (10, 10), is pixel (10, 590) under the fixture's mapping.
    EXPECT_EQ(view.marker->First, (PixelPoint{10, 590}));
    expectInvariant();

    // Cut-only mode leaves the shielded engraving member out.
    canvas.ClearSelection();
    // Same window, but the shape flagged shielded and engraved is no longer taken.
    window(5, 5, 25, 25, SelectCutOnly);
    EXPECT_EQ(selection(), (std::vector<std::int32_t>{a}));
    // Hidden mode takes only the hidden shape.
    canvas.ClearSelection();
    window(5, 5, 25, 25, SelectHiddenAdd);
    // Only hidden carries ShapeHidden; deleted is not taken either.
    EXPECT_EQ(selection(), (std::vector<std::int32_t>{hidden}));
    expectInvariant();
}

TEST_F(CanvasFixture, removeModeFillsEachGapWithTheThenLastEntry) {
    std::vector<std::int32_t> n;
    // Five 5 mm squares at x 0, 10, 20, 30 and 40, all with y from 0 to 5, so each window below
    // can cover exactly the ones it names.
    for (int i = 0; i < 5; ++i) n.push_back(add({{10.0 * i, 0}, {10.0 * i + 5, 5}}));
    // Selection now holds n[0] to n[4] in that order.
    for (auto s : n) canvas.SelectShape(s);
    ws.Doc.CurrentShape = n[1];
    // Removing shape 2 moves the last entry (5) into its place; removing
    // shape 4, then last, just drops it.
    window(9, -1, 16, 6, SelectRemove);   // shape 2 only
    window(29, -1, 36, 6, SelectRemove);  // shape 4 only
    // Before: n0 n1 n2 n3 n4. Removing n1 moves n4 into its place, giving n0 n4 n2 n3; removing
    // n3, then last, leaves n0 n4 n2.
    EXPECT_EQ(selection(), (std::vector<std::int32_t>{n[0], n[4], n[2]}));
    // The removed layer-0 shape is back on its layer pen, 0.
    EXPECT_EQ(ws.Doc.Shapes[static_cast<std::size_t>(n[1])].Pen, 0);
    // The current shape was removed: the first remaining entry takes over.
    EXPECT_EQ(ws.Doc.CurrentShape, n[0]);
    expectInvariant();

    // One window over both remaining tail entries: from the last position down.
    window(-1, -1, 46, 6, SelectRemove);
    EXPECT_TRUE(selection().empty());
    EXPECT_EQ(ws.Doc.CurrentShape, 0);
    // An empty selection reports zero width and height and drops the start marker.
    EXPECT_EQ(view.selectionText, "W:0 ;H:0");
    EXPECT_FALSE(view.marker.has_value());
}

TEST_F(CanvasFixture, singleModeKeepsOnlyTheLowestIndexAndEmptySpaceChangesNothing) {
    const auto a = add({{10, 10}, {20, 20}});
    const auto b = add({{11, 11}, {19, 12}});
    const auto c = add({{12, 18}, {18, 12}});
    const auto far = add({{200, 200}, {210, 200}});
    // far is selected first to show that single mode also drops earlier entries.
    canvas.SelectShape(far);
    // a, b and c all lie inside the window; only a, the lowest index, stays selected.
    window(5, 5, 25, 25, SelectSingle);
    EXPECT_EQ(selection(), (std::vector<std::int32_t>{a}));
    // Only a's box, from 10 to 20 on both axes, makes up the extent.
    EXPECT_EQ(ws.Doc.SelectionExtent, (Extent{20, 10, 20, 10}));
    (void)b;
    (void)c;
    // A window over empty space in single mode leaves the selection and current shape as they
    // were.
    window(400, 400, 450, 450, SelectSingle);
    EXPECT_EQ(selection(), (std::vector<std::int32_t>{a}));
    EXPECT_EQ(ws.Doc.CurrentShape, a);
    expectInvariant();
}

TEST_F(CanvasFixture, engravingModeSelectsObjectsWithTheirMembersAndTouchedBitmaps) {
    const auto plain = add({{10, 10}, {20, 20}});
    const auto m1 = add({{30, 30}, {40, 30}, {40, 40}}, 0x10, ShapeEngraved);
    const auto m2 = add({{50, 50}, {60, 60}}, 0x10, ShapeEngraved);
    EngraveObject obj;
    // Members is indexed from 1, so slot 0 holds a placeholder 0 and MemberCount gives the real
    // count.
    obj.Members = {0, m1, m2};
    obj.MemberCount = 2;
    ws.Doc.EngraveObjects.push_back(obj);
    BitmapObject bm;
    bm.Left = 20;
    bm.Bottom = 20;
    bm.Width = 10;
    bm.Height = 10;
    // Bitmap covering 20 to 30 on both axes; a deleted copy of it follows and must not be
    // selected.
    ws.Doc.Bitmaps.push_back(bm);
    BitmapObject gone = bm;
    gone.Flags = BitmapDeleted;
    ws.Doc.Bitmaps.push_back(gone);

    // The window touches member 1 and the bitmap's corner, not shape "plain".
    window(29, 29, 41, 41, SelectEngraving);
    // Hitting m1 brings in the whole object, so the untouched m2 is selected too.
    EXPECT_EQ(selection(), (std::vector<std::int32_t>{m1, m2}));
    EXPECT_EQ(ws.Doc.EngraveSelectionCount(), 1);
    EXPECT_TRUE(ws.Doc.EngraveObjects[1].Flags & 0x04);
    EXPECT_EQ(ws.Doc.BitmapSelectionCount(), 1);
    // Only the live bitmap, index 1, is selected; the deleted copy at index 2 is skipped.
    EXPECT_EQ(ws.Doc.BitmapSelection[1], 1);
    EXPECT_GE(view.outlines, 1);
    EXPECT_FALSE(view.drew(plain));
    // The extent runs from the bitmap's corner at 20 to m2's far corner at 60 on both axes.
    EXPECT_EQ(ws.Doc.SelectionExtent, (Extent{60, 20, 60, 20}));
    expectInvariant();

    // Selected members do not hit again: the object is not selected twice.
    window(29, 29, 61, 61, SelectEngraving);
    EXPECT_EQ(ws.Doc.EngraveSelectionCount(), 1);
    EXPECT_EQ(ws.Doc.SelectionCount(), 2);
}

TEST_F(CanvasFixture, aWindowClickedWithModifiersUsesTheOverridingMode) {
    const auto visible = add({{10, 10}, {20, 20}});
    const auto hidden = add({{12, 12}, {18, 18}}, 0, ShapeHidden | ShapeShielded);
    // Press at drawing (5, 5), move, then a second press at (25, 25) carrying the modifiers that
    // close the window.
    const auto click = [&](Modifiers m) {
        canvas.pointerDown(PointerButton::Left, 5, 600 - 5, {});
        canvas.pointerMove(25, 600 - 25, false, false);
        canvas.pointerDown(PointerButton::Left, 25, 600 - 25, m);
    };
    click({false, true, false});  // Ctrl: hidden shapes
    EXPECT_EQ(selection(), (std::vector<std::int32_t>{hidden}));
    click({});  // the mode (add)
    // visible is appended after the already selected hidden shape.
    EXPECT_EQ(selection(), (std::vector<std::int32_t>{hidden, visible}));
    click({true, false, false});  // Shift: remove
    // Shift removes both selected shapes, hidden and visible alike.
    EXPECT_TRUE(selection().empty());
    click({true, false, true});  // Shift+Alt: nothing
    EXPECT_TRUE(selection().empty());
    // Each window closes after its second click, leaving no canvas mode active.
    EXPECT_EQ(canvas.state().CommandStep, 0);
    // Every window started and ended its inverted box: an even number.
    EXPECT_EQ(view.boxes % 2, 0);
    expectInvariant();
}

// Press, drag, release: the window closes where the button goes up; a
// release without moving leaves it open for the second click.
TEST_F(CanvasFixture, aPressDragReleaseAlsoMakesASelectionWindow) {
    const auto inside = add({{10, 10}, {20, 20}});
    add({{100, 100}, {120, 120}});
    // Press, drag with the move's third argument true, and release 20 mm away: the release closes
    // the window.
    canvas.pointerDown(PointerButton::Left, 5, 600 - 5, {});
    canvas.pointerMove(25, 600 - 25, true, false);
    canvas.pointerUp(PointerButton::Left, 25, 600 - 25);
    EXPECT_EQ(selection(), (std::vector<std::int32_t>{inside}));
    EXPECT_EQ(canvas.state().CommandStep, 0);

    // Empties the selection so the click-click window below must select inside again.
    canvas.CancelSelection();
    canvas.pointerDown(PointerButton::Left, 5, 600 - 5, {});
    // A 2-pixel move between press and release counts as a click and leaves the window open.
    canvas.pointerUp(PointerButton::Left, 7, 600 - 7);  // a click: within the threshold
    EXPECT_EQ(canvas.state().CommandStep, ModeWindow);
    EXPECT_TRUE(selection().empty());
    canvas.pointerMove(25, 600 - 25, false, false);
    canvas.pointerDown(PointerButton::Left, 25, 600 - 25, {});
    EXPECT_EQ(selection(), (std::vector<std::int32_t>{inside}));
    EXPECT_EQ(view.boxes % 2, 0);
    expectInvariant();
}

// ---------------------------------------------------------------- commands

TEST_F(CanvasFixture, selectAllTakesDrawnShapesKeepsBitmapsAndSetsBothExtents) {
    const auto a = add({{10, 10}, {20, 20}});
    // Hidden and deleted shapes span far larger areas; the extents below show they are left out.
    add({{0, 0}, {500, 500}}, 0, ShapeHidden);
    add({{-100, -100}, {500, 500}}, 0, ShapeDeleted);
    const auto b = add({{30, 5}, {40, 8}}, 3);
    BitmapObject bm;
    bm.Left = 0;
    bm.Bottom = 0;
    bm.Width = 5;
    bm.Height = 50;
    bm.Flags = BitmapSelected;
    ws.Doc.Bitmaps.push_back(bm);
    // The bitmap is already selected and listed; SelectAll must not list it a second time.
    ws.Doc.BitmapSelection.push_back(1);
    ws.Doc.CurrentShape = 0;

    canvas.SelectAll();
    EXPECT_EQ(selection(), (std::vector<std::int32_t>{a, b}));
    EXPECT_EQ(ws.Doc.BitmapSelectionCount(), 1);
    // x spans from the bitmap's 0 to b's 40 and y from 0 to the bitmap's height of 50.
    EXPECT_EQ(ws.Doc.DrawingExtent, (Extent{40, 0, 50, 0}));
    EXPECT_EQ(ws.Doc.SelectionExtent, ws.Doc.DrawingExtent);
    EXPECT_EQ(view.selectionText, "W:40 ;H:50");
    // SelectAll leaves the current shape at 0.
    EXPECT_EQ(ws.Doc.CurrentShape, 0);
    EXPECT_EQ(view.redrawsEnded, 1);
    EXPECT_EQ(view.lastPenOf(b), 11);
    expectInvariant();
}

TEST_F(CanvasFixture, clearAndCancelRestoreLayerPensAndEmptyEverySelection) {
    const auto a = add({{10, 10}, {20, 20}}, 2);
    const auto e = add({{30, 30}, {40, 40}}, 0x23, ShapeEngraved);
    // Both passes reuse a and e; each pass pushes a new engrave object, so back() is always the
    // one this pass selected.
    for (bool cancelIt : {false, true}) {
        SCOPED_TRACE(cancelIt ? "cancel" : "clear");
        canvas.SelectShape(a);
        canvas.SelectShape(e);
        ws.Doc.CurrentShape = a;
        EngraveObject obj;
        obj.Flags = 0x04;
        ws.Doc.EngraveObjects.push_back(obj);
        ws.Doc.EngraveSelection.push_back(ws.Doc.EngraveObjectCount());
        // Set to true so that any change made by clear or cancel shows up.
        view.deleteEngravingEnabled = true;
        const int endedBefore = view.redrawsEnded;
        if (cancelIt)
            canvas.CancelSelection();
        else
            canvas.ClearSelection();
        EXPECT_EQ(ws.Doc.Shapes[static_cast<std::size_t>(a)].Pen, 2);
        // Cutting layer 3, engraving layer 1: the engraving layer's pen.
        EXPECT_EQ(ws.Doc.Shapes[static_cast<std::size_t>(e)].Pen, 9);
        EXPECT_EQ(ws.Doc.SelectionCount(), 0);
        EXPECT_EQ(ws.Doc.EngraveSelectionCount(), 0);
        EXPECT_EQ(ws.Doc.EngraveObjects.back().Flags & 0x04, 0);
        EXPECT_EQ(ws.Doc.CurrentShape, 0);
        EXPECT_EQ(view.selectionText, "W:0 ;H:0");
        EXPECT_FALSE(view.marker.has_value());
        // Cancel ends exactly one redraw; clear ends none.
        EXPECT_EQ(view.redrawsEnded - endedBefore, cancelIt ? 1 : 0);
        // Cancel disables the delete-engraving item; clear leaves it as set above.
        EXPECT_EQ(view.deleteEngravingEnabled, !cancelIt);
        expectInvariant();
    }
}

TEST_F(CanvasFixture, f2CyclesTheModesAndSingleModeClearsTheSelection) {
    const auto a = add({{10, 10}, {20, 20}});
    canvas.SelectShape(a);
    std::vector<std::uint8_t> modes;
    for (int i = 0; i < 5; ++i) {
        // keyDown returns true when F2 is handled.
        EXPECT_TRUE(canvas.keyDown(CanvasKey::F2, 0, {}));
        modes.push_back(canvas.state().SelectionMode);
        if (i == 0) {
            // The first press empties the selection.
            EXPECT_EQ(ws.Doc.SelectionCount(), 0);
        }
    }
    EXPECT_EQ(modes, (std::vector<std::uint8_t>{16, 4, 64, 2, 0}));
    // Each mode F2 switched to was also shown on the view, in the same order.
    EXPECT_EQ(view.selectionModesShown, modes);
    canvas.SetSelectionMode(SelectCutOnly);
    // In cut-only mode F2 leaves the mode unchanged.
    canvas.keyDown(CanvasKey::F2, 0, {});
    EXPECT_EQ(canvas.state().SelectionMode, SelectCutOnly);
}

TEST_F(CanvasFixture, escapeEndsTheCommandAndUndoesAPlacementOfImportedShapes) {
    const auto a = add({{10, 10}, {20, 20}});
    test::FakeCommandPanel panel;
    // The fake panel lets the test check that Escape hides the command line.
    canvas.commands().setPanel(&panel);
    // Placement of a just-imported shape b: Esc removes it.
    const auto b = add({{30, 30}, {40, 40}});
    canvas.SelectShape(b);
    ws.Doc.PendingOp.Op = 9;
    // With this pending op, startPlacement enters the import placement command.
    canvas.commands().startPlacement(30, 40);
    EXPECT_EQ(canvas.state().CommandMode, CommandPlaceImport);
    canvas.keyDown(CanvasKey::Escape, 0, {});
    // b is removed, so the count drops back to a's index, and no undo entry remains.
    EXPECT_EQ(ws.Doc.ShapeCount(), a);
    EXPECT_EQ(ws.Doc.UndoCount(), 0);
    // Any other command: Esc clears the selection and the command.
    canvas.SelectShape(a);
    // startMove on the selected a enters command mode 1.
    canvas.commands().startMove();
    EXPECT_EQ(canvas.state().CommandMode, 1);
    canvas.keyDown(CanvasKey::Escape, 0, {});
    EXPECT_EQ(canvas.state().CommandMode, 0);
    EXPECT_EQ(canvas.state().CommandStep, 0);
    EXPECT_EQ(ws.Doc.PendingOp.ShapeCount, 0);
    // ShapeCount returns to 0 while ShapeList keeps its single slot 0 entry.
    EXPECT_EQ(ws.Doc.PendingOp.ShapeList.size(), 1u);
    EXPECT_FALSE(panel.shown);
    EXPECT_EQ(ws.Doc.SelectionCount(), 0);
    expectInvariant();
}

TEST_F(CanvasFixture, selectShieldedAddsEveryHiddenShapeUpToTheExtentEdges) {
    const auto visible = add({{0, 0}, {50, 50}});
    const auto h1 = add({{0, 0}, {100, 0}}, 0, ShapeHidden | ShapeShielded);
    // Given in reverse order, h2 still spans 0 to 100 on both axes.
    const auto h2 = add({{100, 100}, {0, 0}}, 0, ShapeHidden | ShapeShielded);
    canvas.SelectShielded();
    EXPECT_EQ(selection(), (std::vector<std::int32_t>{h1, h2}));
    EXPECT_FALSE(ws.Doc.Shapes[static_cast<std::size_t>(visible)].Flags & ShapeSelected);
    // The extent is set from the hidden shapes' 0 to 100 boxes.
    EXPECT_EQ(ws.Doc.DrawingExtent, (Extent{100, 0, 100, 0}));
    expectInvariant();
}

TEST_F(CanvasFixture, orderSelectionFollowsTheCuttingOrder) {
    const auto a = add({{0, 0}, {1, 1}}, 3);
    const auto b = add({{0, 0}, {1, 1}}, 0);
    const auto c = add({{0, 0}, {1, 1}}, 1);
    const auto gone = add({{0, 0}, {1, 1}}, 0);
    canvas.SelectShape(a);
    canvas.SelectShape(gone);
    canvas.SelectShape(c);
    canvas.SelectShape(b);
    // gone is deleted after being selected; OrderSelection drops it.
    ws.Doc.Shapes[static_cast<std::size_t>(gone)].Flags |= ShapeDeleted;
    canvas.OrderSelection();
    // The remaining shapes come out by ascending layer: b on 0, c on 1, a on 3.
    EXPECT_EQ(selection(), (std::vector<std::int32_t>{b, c, a}));
}

// ---------------------------------------------------------------- layer buttons

TEST_F(CanvasFixture, layerButtonsReplaceTheSelectionUnlessCtrlIsHeld) {
    const auto l1a = add({{0, 0}, {1, 1}}, 1);
    const auto l3 = add({{0, 0}, {2, 2}}, 3);
    const auto l1b = add({{0, 0}, {3, 3}}, 1);
    const auto l1hidden = add({{0, 0}, {4, 4}}, 1, ShapeHidden);
    // The tree must be built so the layer keys exist for the buttons to find.
    rebuildTreeFull(ws.Tree, ws.Doc, DefaultRootOrder);
    std::vector<int> shown;
    canvas.hooks().showLayerEntry = [&](int e) { shown.push_back(e); };

    canvas.layerButton("L1", false);
    // The tree selects hidden shapes too.
    EXPECT_EQ(selection(), (std::vector<std::int32_t>{l1a, l1b, l1hidden}));
    canvas.layerButton("L3", true);
    // With Ctrl held, layer 3's shape is appended to the existing selection.
    EXPECT_EQ(selection(), (std::vector<std::int32_t>{l1a, l1b, l1hidden, l3}));
    canvas.layerButton("L3", false);
    EXPECT_EQ(selection(), (std::vector<std::int32_t>{l3}));
    canvas.layerButton("撤消选定", false);
    EXPECT_TRUE(selection().empty());
    canvas.layerButton("全选", false);
    // This button takes only drawn shapes, so l1hidden is left out and the list follows index
    // order.
    EXPECT_EQ(selection(), (std::vector<std::int32_t>{l1a, l3, l1b}));
    // The showLayerEntry hook was called four times for these five presses, with these values.
    EXPECT_EQ(shown, (std::vector<int>{1, 3, 3, -1}));
    expectInvariant();

    // Only with no command and no canvas mode.
    canvas.state().CommandStep = ModePan;
    canvas.layerButton("撤消选定", false);
    EXPECT_EQ(ws.Doc.SelectionCount(), 3);
}

TEST_F(CanvasFixture, treeNodeSelectionSkipsDeletedNodesAndNeverListsAShapeTwice) {
    const auto a = add({{0, 0}, {1, 1}}, 2);
    const auto b = add({{0, 0}, {1, 1}}, 2);
    rebuildTreeFull(ws.Tree, ws.Doc, DefaultRootOrder);
    // b's node gets image S7; selecting the layer node then skips b.
    ws.Tree.setImage(ws.Tree.find(shapeKey(b)), "S7");
    canvas.SelectNodeItems(cuttingLayerKey(2));
    // Selecting a again through its own node does not list it twice.
    canvas.SelectNodeItems(shapeKey(a));
    EXPECT_EQ(selection(), (std::vector<std::int32_t>{a}));
    expectInvariant();
}

// ---------------------------------------------------------------- bitmaps

TEST_F(CanvasFixture, aNewBitmapFollowsThePointerAndTheClickPlacesItUnderItsLayer) {
    rebuildTreeFull(ws.Tree, ws.Doc, DefaultRootOrder);
    BitmapObject bm;
    bm.Width = 40;
    bm.Height = 20;
    bm.Layer = 9;
    ws.Doc.Bitmaps.push_back(bm);
    std::vector<std::int32_t> dialogs;
    canvas.hooks().showBitmapProperties = [&](std::int32_t n) {
        dialogs.push_back(n);
        // The hook changes the layer while the dialog is open, so the tree placement that follows
        // must use layer 10.
        ws.Doc.Bitmaps[1].Layer = 10;  // the dialog moves it to engraving layer 2
    };
    canvas.startBitmapPlacement();
    // View-mode items stay disabled while the bitmap follows the pointer.
    EXPECT_FALSE(view.viewItemsEnabled);
    // Pixel (30, 530) is drawing (30, 70), which becomes the bitmap's lower-left corner.
    canvas.pointerMove(30, 600 - 70, false, false);
    EXPECT_EQ(ws.Doc.Bitmaps[1].Left, 30);
    EXPECT_EQ(ws.Doc.Bitmaps[1].Bottom, 70);
    // The click fixes the bitmap at drawing (50, 80) and opens its properties once.
    canvas.pointerDown(PointerButton::Left, 50, 600 - 80, {});
    EXPECT_EQ(ws.Doc.Bitmaps[1].Left, 50);
    EXPECT_EQ(ws.Doc.Bitmaps[1].Bottom, 80);
    EXPECT_EQ(dialogs, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(canvas.state().CommandStep, ModeIdle);
    EXPECT_TRUE(view.viewItemsEnabled);
    const NodeId node = ws.Tree.find("B1");
    ASSERT_NE(node, NoNode);
    // The node sits under E10, the layer the dialog set, not the layer 9 it started with.
    EXPECT_EQ(ws.Tree.node(ws.Tree.parent(node)).Key, "E10");
    EXPECT_EQ(ws.Tree.node(node).Text, "Bitmap1");
    EXPECT_EQ(ws.Tree.node(node).Image, "S5");
}

TEST_F(CanvasFixture, aDoubleClickOnASelectedBitmapOpensItsPropertiesElseTheWindowStaysPending) {
    BitmapObject bm;
    bm.Left = 10;
    bm.Bottom = 10;
    bm.Width = 20;
    bm.Height = 20;
    ws.Doc.Bitmaps.push_back(bm);
    ws.Doc.Bitmaps.push_back(bm);
    // Two selected bitmaps spanning 10 to 30 on y, at x 10 to 30 and x 100 to 120.
    ws.Doc.Bitmaps[2].Left = 100;
    for (std::int32_t b : {1, 2}) {
        ws.Doc.Bitmaps[static_cast<std::size_t>(b)].Flags |= BitmapSelected;
        ws.Doc.BitmapSelection.push_back(b);
    }
    std::vector<std::int32_t> dialogs;
    canvas.hooks().showBitmapProperties = [&](std::int32_t n) { dialogs.push_back(n); };
    // Outside both bitmaps: nothing happens, the window stays pending.
    canvas.pointerDown(PointerButton::Left, 60, 600 - 20, {});
    canvas.doubleClick(60, 600 - 20);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(canvas.state().CommandStep, ModeWindow);
    // Escape ends the pending window; both bitmaps are then selected again for the second attempt.
    canvas.keyDown(CanvasKey::Escape, 0, {});
    for (std::int32_t b : {1, 2}) {
        ws.Doc.Bitmaps[static_cast<std::size_t>(b)].Flags |= BitmapSelected;
        ws.Doc.BitmapSelection.push_back(b);
    }
    // Drawing (110, 20) lies inside bitmap 2 only.
    canvas.pointerDown(PointerButton::Left, 110, 600 - 20, {});
    canvas.doubleClick(110, 600 - 20);
    EXPECT_EQ(dialogs, (std::vector<std::int32_t>{2}));
    EXPECT_EQ(ws.Doc.BitmapSelection[0], 2);
    // Opening the dialog also ends the window, so the canvas is idle again.
    EXPECT_EQ(canvas.state().CommandStep, ModeIdle);
}

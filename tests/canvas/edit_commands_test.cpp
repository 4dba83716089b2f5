// The edit commands through the command session as the operator drives them:
// keys, typed answers and clicks on a canvas at 1 pixel per mm with the
// drawing origin at pixel (0, 600).
#include <gtest/gtest.h>

#include <cmath>

#include "canvas/canvas.h"
#include "canvas/commands/transform.h"
#include "fake_canvas_view.h"
#include "model/tree_layout.h"

using namespace lasmira;
using lasmira::test::FakeCanvasView;
using lasmira::test::FakeCommandPanel;
using lasmira::test::FakeHost;

namespace {

// Drives the edit commands through the canvas's CommandSession as an operator would, by keys,
// typed answers with Enter, letters and clicks. EditFixture sets up a Workspace with a fake view,
// host and panel at 1 px/mm with the origin at pixel (0, 600), so pixel y is 600 minus millimetre
// y. Each test selects shapes, starts a command and reads vertices, layer groups, tree nodes, undo
// and redo captions and stacks, and host messages. The dialogs for array and scale are replaced by
// lambdas that read and fill in the request. One test builds a fresh canvas per case to compare a
// placement given a prepared capture with one that captures when it starts.
class EditFixture : public ::testing::Test {
protected:
    EditFixture() : canvas(ws, view, host) {
        ws.Doc.ViewScale = 1.0;
        ws.Doc.ViewOriginX = 0;
        ws.Doc.ViewOriginY = 600;
        canvas.commands().setPanel(&panel);
    }

    // Rebuilds the tree after each append so the shape's "P<n>" node exists for the tests that
    // look it up.
    std::int32_t add(std::vector<PointD> pts, std::uint8_t layer = 0) {
        const std::int32_t n = appendShape(ws.Doc, pts, layer, "Polyline", false);
        rebuildTreeFull(ws.Tree, ws.Doc, ws.Config.RootOrder);
        return n;
    }
    const Shape& shape(std::int32_t n) const { return ws.Doc.Shapes[static_cast<std::size_t>(n)]; }
    // Vertices are read from index 1, as in the document's point arrays.
    PointD vertex(std::int32_t n, int i) const {
        return shape(n).Points[static_cast<std::size_t>(i)];
    }
    CommandSession& cmd() { return canvas.commands(); }
    // Types text into the command box and presses Enter on the canvas.
    void type(const std::string& text) {
        for (char ch : text) canvas.keyDown(CanvasKey::Other, static_cast<char32_t>(ch), {});
        canvas.keyDown(CanvasKey::Enter, 0, {});
    }
    void letter(char ch) { canvas.keyDown(CanvasKey::Other, static_cast<char32_t>(ch), {}); }
    // Unlike a real click, no pointer move comes first; the pixel is (x, 600 - y).
    void clickAt(double x, double y) { canvas.pointerDown(PointerButton::Left, x, 600 - y, {}); }
    void expectVertex(std::int32_t n, int i, double x, double y, double tol = 1e-5) {
        EXPECT_NEAR(vertex(n, i).X, x, tol) << "shape " << n << " vertex " << i;
        EXPECT_NEAR(vertex(n, i).Y, y, tol) << "shape " << n << " vertex " << i;
    }
    // list is the layer index into Groups, and g a group index within it.
    std::vector<std::int32_t> groupMembers(int list, int g) const {
        return ws.Doc.Groups[static_cast<std::size_t>(list)]
            .Groups[static_cast<std::size_t>(g)]
            .Members;
    }

    Workspace ws;
    FakeCanvasView view;
    FakeHost host;
    FakeCommandPanel panel;
    Canvas canvas;
};

}  // namespace

TEST_F(EditFixture, moveByAClickAndUndoRestores) {
    const auto a = add({{0, 0}, {20, 0}});
    canvas.SelectShape(a);
    cmd().startMove();
    EXPECT_TRUE(panel.shown);
    EXPECT_EQ(panel.prompt, stepPrompt(0));
    // A typed base point moves the command to step 1, the distance or target step.
    type("0,0");
    EXPECT_EQ(canvas.state().CommandStep, 1);
    EXPECT_EQ(panel.prompt, stepPrompt(1));
    EXPECT_EQ(ws.Doc.SelectionCount(), 0);      // moved into the pending operation
    canvas.pointerMove(10, 595, false, false);  // the preview follows the pointer
    EXPECT_GT(view.polylines, 0);
    // The base (0, 0) goes to (10, 5), so every vertex moves by (10, 5): (20, 0) becomes (30, 5).
    clickAt(10, 5);
    expectVertex(a, 1, 10, 5);
    expectVertex(a, 2, 30, 5);
    EXPECT_EQ(canvas.state().CommandMode, 0);
    EXPECT_FALSE(panel.shown);
    EXPECT_EQ(ws.Doc.UndoCount(), 1);
    EXPECT_EQ(cmd().undoCaption(), "撤消 移动");
    // The cached extent is refreshed with the vertices.
    EXPECT_EQ(shape(a).MinX, vertex(a, 1).X);
    cmd().Undo();
    expectVertex(a, 1, 0, 0);
    expectVertex(a, 2, 20, 0);
    EXPECT_EQ(ws.Doc.UndoCount(), 0);
}

TEST_F(EditFixture, flipsAboutTheBasePointAndAFlippedFlipCancels) {
    const auto a = add({{60, 10}, {70, 20}});
    canvas.SelectShape(a);
    cmd().startVFlip();
    // Mirrored about the vertical line x = 50: x 60 becomes 40 and 70 becomes 30, and y is
    // unchanged.
    type("50,0");
    EXPECT_EQ(canvas.state().CommandStep, 1);
    type("");
    expectVertex(a, 1, 40, 10);
    expectVertex(a, 2, 30, 20);
    canvas.SelectShape(a);
    cmd().startVFlip();
    type("50,0");
    // Flipping the preview again cancels the mirror, so this command leaves the shape where the
    // first flip put it.
    letter('v');  // the mirror of the preview is flipped back
    type("");
    expectVertex(a, 1, 40, 10);
    expectVertex(a, 2, 30, 20);
    // Two undo records, one per flip command, and undoing both restores the original.
    cmd().Undo();
    cmd().Undo();
    expectVertex(a, 1, 60, 10);
    expectVertex(a, 2, 70, 20);
}

TEST_F(EditFixture, rotateWithTypedAnglesQuarterTurnsAndClicks) {
    struct Case {
        const char* what;
        int spaces;
        std::string typed;  // empty: Enter alone; "click": a click due east of the base
        double degrees;
    };
    const Case cases[] = {
        {"typed 90", 0, "90", 90},
        {"space then 90", 1, "90", 180},
        {"space twice then Enter", 2, "", 0},
        {"space then Enter", 1, "", 0},
        {"space twice then a click", 2, "click", 180},
    };
    for (const Case& c : cases) {
        // A fresh shape per case, 10 and 20 mm due east of the base (100, 100).
        const auto a = add({{110, 100}, {120, 100}});
        canvas.SelectShape(a);
        cmd().startRotate();
        type("100,100");
        ASSERT_EQ(canvas.state().CommandStep, 3) << c.what;
        EXPECT_EQ(panel.prompt, "请输入旋转角度<0>：");
        for (int i = 0; i < c.spaces; ++i) canvas.keyDown(CanvasKey::Space, U' ', {});
        if (c.typed == "click")
            clickAt(150, 100);
        else
            type(c.typed);
        // The expected vertices lie at radii 10 and 20 at the total angle: at 180 degrees they are
        // (90, 100) and (80, 100).
        const double t = c.degrees * 3.14159265358979 / 180;
        expectVertex(a, 1, 100 + 10 * std::cos(t), 100 + 10 * std::sin(t));
        expectVertex(a, 2, 100 + 20 * std::cos(t), 100 + 20 * std::sin(t));
        EXPECT_EQ(canvas.state().CommandMode, 0) << c.what;
    }
}

TEST_F(EditFixture, copyOverTwoLayersMakesTwoGroupsAndOneUndoRemovesAll) {
    const auto a = add({{0, 0}, {10, 0}}, 1);
    const auto b = add({{0, 5}, {10, 5}}, 3);
    const auto c = add({{0, 9}, {10, 9}}, 1);
    for (auto n : {a, b, c}) canvas.SelectShape(n);
    cmd().startCopy();
    // The copies are offset by (100, 0), from the typed base (0, 0) to the insertion point (100,
    // 0).
    type("0,0");
    EXPECT_EQ(canvas.state().CommandStep, 2);  // a typed base leads copy to the insertion point
    type("100,0");
    ASSERT_EQ(ws.Doc.ShapeCount(), 6);
    // Ordered by cutting order first: layer 1's a, c, then layer 3's b.
    EXPECT_EQ(groupMembers(1, 2), (std::vector<std::int32_t>{4, 5}));
    EXPECT_EQ(groupMembers(3, 1), (std::vector<std::int32_t>{6}));
    expectVertex(4, 1, 100, 0);
    expectVertex(6, 1, 100, 5);
    EXPECT_EQ(shape(6).Layer, 3);
    EXPECT_TRUE(ws.Tree.contains("P6"));
    EXPECT_EQ(ws.Doc.UndoCount(), 1);
    cmd().Undo();
    EXPECT_EQ(ws.Doc.ShapeCount(), 3);
    // Undo removes all three copies and their new groups, leaving groups 0 and 1 on layer 1 and
    // group 0 on layer 3.
    EXPECT_EQ(ws.Doc.Groups[1].LastGroup, 1);
    EXPECT_EQ(ws.Doc.Groups[3].LastGroup, 0);
    EXPECT_FALSE(ws.Tree.contains("P4"));
}

TEST_F(EditFixture, arrayGoesSerpentineWithRowOneBelowRowZero) {
    const auto a = add({{0, 0}, {10, 0}, {10, 4}});
    canvas.SelectShape(a);
    ArrayRequest seen;
    cmd().arrayDialog = [&](ArrayRequest& r) {
        seen = r;
        r.Columns = 3;
        r.Rows = 2;
        return true;
    };
    cmd().startArray();
    // The spacings come from the selection's 10 × 4 extent, with the row spacing negative so the
    // rows go downwards.
    EXPECT_DOUBLE_EQ(seen.ColumnSpacing, 10);
    EXPECT_DOUBLE_EQ(seen.RowSpacing, -4);
    ASSERT_EQ(ws.Doc.ShapeCount(), 6);
    // The original holds cell (0, 0). The five copies run along row 0 left to right, then back
    // along row 1 right to left.
    const std::pair<int, int> cells[] = {{1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}};
    for (int i = 0; i < 5; ++i) {
        const auto [col, row] = cells[i];
        // The tolerance is 0, so the cells must be exact multiples of the spacings.
        expectVertex(2 + i, 1, col * 10.0, row * -4.0, 0.0);
        EXPECT_EQ(shape(2 + i).MaxY, 4 - 4.0 * row);
    }
    EXPECT_EQ(ws.Doc.Groups[0].LastGroup, 5);  // one group per cell
    EXPECT_EQ(ws.Doc.SelectionCount(), 0);
    EXPECT_EQ(canvas.state().CommandMode, 0);
    cmd().Undo();
    EXPECT_EQ(ws.Doc.ShapeCount(), 1);
}

TEST_F(EditFixture, arrayOfOneCellOrCancelledAppendsNothingAndKeepsTheSelection) {
    const auto a = add({{0, 0}, {10, 0}});
    canvas.SelectShape(a);
    // Leaving the request as it came means 1 × 1, which adds only the original cell, so nothing is
    // appended.
    cmd().arrayDialog = [](ArrayRequest&) { return true; };  // 1 x 1
    cmd().startArray();
    EXPECT_EQ(ws.Doc.ShapeCount(), 1);
    EXPECT_EQ(ws.Doc.UndoCount(), 0);
    canvas.SelectShape(a);
    // A cancelled dialog also leaves the selection and ends the command.
    cmd().arrayDialog = [](ArrayRequest&) { return false; };
    cmd().startArray();
    EXPECT_EQ(ws.Doc.SelectionCount(), 1);
    EXPECT_TRUE(shape(a).Flags & ShapeSelected);
    EXPECT_EQ(canvas.state().CommandMode, 0);
}

TEST_F(EditFixture, scaleDialogScalesAboutItsBaseAndKeepsAZeroSideAtOne) {
    const auto a = add({{0, 0}, {10, 0}});  // zero height
    canvas.SelectShape(a);
    // The dialog sees the current 10 mm width and asks for 25 × 7 about (0, 0).
    cmd().scaleDialog = [](ScaleRequest& r) {
        EXPECT_DOUBLE_EQ(r.Width, 10);
        r.BaseX = 0;
        r.BaseY = 0;
        r.Width = 25;
        r.Height = 7;
        return true;
    };
    cmd().startScale();
    expectVertex(a, 2, 25, 0);
    // Width 10 to 25 gives factor 2.5, so (10, 0) becomes (25, 0); the height was 0, so the Y
    // factor stays 1.
    EXPECT_DOUBLE_EQ(ws.Doc.UndoStack.back().ScaleY, 1.0);
    EXPECT_EQ(canvas.state().CommandMode, 0);
    cmd().Undo();
    expectVertex(a, 2, 10, 0);
}

TEST_F(EditFixture, undoOfADeleteBringsTheShapesBackSelected) {
    const auto a = add({{0, 0}, {10, 0}});
    const auto b = add({{0, 5}, {10, 5}});
    canvas.SelectShape(a);
    canvas.SelectShape(b);
    cmd().DeleteSelection();
    EXPECT_TRUE(shape(a).Flags & ShapeDeleted);
    // A deleted shape stays in the document, flagged, and its tree node image changes.
    EXPECT_EQ(ws.Tree.node(ws.Tree.find("P1")).Image, "S7");
    EXPECT_EQ(ws.Doc.SelectionCount(), 0);
    cmd().Undo();
    EXPECT_FALSE(shape(a).Flags & ShapeDeleted);
    EXPECT_EQ(ws.Doc.SelectionCount(), 2);
    EXPECT_TRUE(shape(b).Flags & ShapeSelected);
    EXPECT_EQ(shape(b).Pen, 11);
    EXPECT_EQ(ws.Tree.node(ws.Tree.find("P2")).Image, "S1");
}

TEST_F(EditFixture, undoOfCopiesMixedIntoAnOlderGroupKeepsEveryOlderMember) {
    const auto a = add({{0, 0}, {10, 0}});
    const auto b = add({{0, 5}, {10, 5}});
    canvas.SelectShape(b);
    cmd().startCopy();
    // Enter alone takes the default base, then (0, 20) places the copy, shape 3.
    type("");
    type("0,20");
    ASSERT_EQ(ws.Doc.ShapeCount(), 3);
    // A group command mixes the copy (3) into the older group of a.
    auto& groups = ws.Doc.Groups[0];
    // The groups are rearranged by hand to mimic a group command, and groups 1 and 2 are emptied.
    groups.Groups[0].Members = {a, 3, b};
    groups.Groups[0].LastMember = 2;
    groups.Groups[1].LastMember = -1;
    groups.Groups[2].LastMember = -1;
    cmd().Undo();
    EXPECT_EQ(ws.Doc.ShapeCount(), 2);
    ASSERT_EQ(groups.LastGroup, 0);
    EXPECT_EQ(groupMembers(0, 0), (std::vector<std::int32_t>{a, b}));  // b = the new count
}

TEST_F(EditFixture, placementFollowsThePointerAndIsUndoneAsOneStep) {
    add({{0, 0}, {10, 0}});
    const auto imported = add({{0, 0}, {5, 5}});
    canvas.SelectShape(imported);
    // The undo record should carry whatever Op is pending here.
    ws.Doc.PendingOp.Op = 9;
    cmd().startPlacement(0, 5);
    EXPECT_EQ(canvas.state().CommandStep, 2);
    EXPECT_EQ(panel.prompt, stepPrompt(2));
    // Pixel (40, 560) is (40, 40) mm, so the offset from the base x 0 is 40.
    canvas.pointerMove(40, 560, false, false);
    EXPECT_DOUBLE_EQ(ws.Doc.PendingOp.OffsetX, 40);
    // 'd' switches to step 1, where the typed text is a distance instead of a point.
    letter('d');
    EXPECT_EQ(canvas.state().CommandStep, 1);
    type("100,50");
    // Vertex (0, 0) moved by the typed distance (100, 50).
    expectVertex(imported, 1, 100, 50);  // moved by the typed distance
    EXPECT_EQ(ws.Doc.UndoStack.back().Op, 9);
    // Undoing the placement removes the placed shape itself, leaving only the first one.
    cmd().Undo();
    EXPECT_EQ(ws.Doc.ShapeCount(), 1);
}

// A placement whose capture was made before it started (as an import's
// worker makes it) ends exactly as one captured when it starts; above
// PlacementOutlineVertices vertices only the outline of the shapes' extent
// follows the pointer.
TEST(PlacementPreview, workerCaptureAndOutlinePreviewPlaceTheShapesAlike) {
    struct Case {
        const char* name;
        // The zigzag's x runs from 3.3 in steps of 0.01, and its y alternates between -1.1 and
        // 6.6.
        std::int32_t zigzagVertices;  // of the larger shape
        bool captured;                // capture handed over to startPlacement
        int polylinesPerDraw;         // what one drawing of the preview inverts
    };
    const Case cases[] = {
        {"small, captured when placing", 40, false, 2},
        {"small, captured before", 40, true, 2},
        {"large, captured when placing", PlacementOutlineVertices + 1, false, 1},
        {"large, captured before", PlacementOutlineVertices + 1, true, 1},
    };
    // One slot per size, so each size's two capture variants are compared with each other.
    std::vector<std::vector<PointD>> placed[2];  // per size: the first case's result
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh canvas and document per case, so every case starts from the same drawing.
        Workspace ws;
        FakeCanvasView view;
        FakeHost host;
        FakeCommandPanel panel;
        Canvas canvas(ws, view, host);
        ws.Doc.ViewScale = 1.0;
        ws.Doc.ViewOriginY = 600;
        canvas.commands().setPanel(&panel);
        appendShape(ws.Doc, {{0, 0}, {10, 0}}, 0, "Line", false);  // already in the drawing
        std::vector<PointD> zigzag;
        for (std::int32_t i = 0; i < c.zigzagVertices; ++i)
            zigzag.push_back({i * 0.01 + 3.3, (i % 2) * 7.7 - 1.1});
        const auto a = appendShape(ws.Doc, zigzag, 1, "Polyline", false);
        const auto b = appendShape(ws.Doc, {{-2.5, 4}, {6.25, 9.5}, {1, 1}}, 2, "Polyline", true);
        rebuildTreeFull(ws.Tree, ws.Doc, ws.Config.RootOrder);
        canvas.SelectShape(a);
        canvas.SelectShape(b);
        ws.Doc.PendingOp.Op = 9;
        // The selection's extent runs from x -2.5 (shape b) to its largest y, 9.5 (also b).
        const double bx = -2.5, by = 9.5;  // the upper-left corner
        std::vector<PreviewRecord> capture = capturePolar(ws.Doc.Shapes, a, bx, by);
        canvas.commands().startPlacement(bx, by, c.captured ? &capture : nullptr);
        // Starting the placement draws the preview once.
        EXPECT_EQ(view.polylines, c.polylinesPerDraw);
        ASSERT_EQ(canvas.commands().drawnPreviews().size(),
                  static_cast<std::size_t>(c.polylinesPerDraw));
        if (c.polylinesPerDraw == 1) {
            // The outline runs round the extent from its upper-left corner.
            const PreviewRecord& outline = canvas.commands().drawnPreviews()[0];
            ASSERT_EQ(outline.PixelPoints.size(), 5u);
            // The outline starts at the upper-left corner, and its third point is the opposite
            // corner (maxX, -1.1).
            EXPECT_EQ(outline.PixelPoints[0], toPixel(canvas.view(), -2.5, 9.5));
            const double maxX = 3.3 + 0.01 * (c.zigzagVertices - 1);
            EXPECT_EQ(outline.PixelPoints[2], toPixel(canvas.view(), maxX, -1.1));
        }
        canvas.pointerMove(40, 560, false, false);  // erased and drawn again, moved
        // The move erases the first drawing and draws it again, making three drawings in all.
        EXPECT_EQ(view.polylines, 3 * c.polylinesPerDraw);
        // Pixel (55, 530) is (55, 70) mm, so the shapes move by (57.5, 60.5).
        canvas.pointerDown(PointerButton::Left, 55, 530, {});
        EXPECT_EQ(canvas.state().CommandMode, 0);
        ASSERT_EQ(ws.Doc.UndoStack.back().Op, 9);
        std::vector<std::vector<PointD>> result;
        for (const auto n : {a, b})
            result.push_back(ws.Doc.Shapes[static_cast<std::size_t>(n)].Points);
        // The base point (-2.5, 9.5) went to the click at (55, 70) mm.
        EXPECT_NEAR(result[1][1].X, 55, 1e-5);
        EXPECT_NEAR(result[1][2].Y, 70, 1e-5);
        // Indexed by whether the zigzag has more than 100 vertices.
        auto& first = placed[c.zigzagVertices > 100 ? 1 : 0];
        if (first.empty())
            first = result;
        else
            EXPECT_EQ(result, first);  // bit for bit
    }
}

TEST_F(EditFixture, redoReappliesAndANewCommandClearsIt) {
    const auto a = add({{0, 0}, {20, 0}, {20, 7}});
    canvas.SelectShape(a);
    cmd().startRotate();
    type("3,4");
    // Rotates by 33 degrees about (3, 4); the result is kept to check Redo.
    type("33");
    // Copies the whole point array, index 0 included; only the vertices from 1 are compared.
    const std::vector<PointD> after(shape(a).Points.begin(), shape(a).Points.end());
    canvas.SelectShape(a);
    cmd().startCopy();
    type("");
    type("5,5");
    ASSERT_EQ(ws.Doc.ShapeCount(), 2);
    cmd().Undo();
    cmd().Undo();
    // Both undos are done, so the rotation is gone and the third vertex is back at (20, 7).
    expectVertex(a, 3, 20, 7);
    EXPECT_EQ(cmd().redoCaption(), "重做 旋转");
    cmd().Redo();
    for (std::size_t i = 1; i < after.size(); ++i) {
        EXPECT_NEAR(shape(a).Points[i].X, after[i].X, 1e-5);
        EXPECT_NEAR(shape(a).Points[i].Y, after[i].Y, 1e-5);
    }
    cmd().Redo();  // the copy comes back with its group
    ASSERT_EQ(ws.Doc.ShapeCount(), 2);
    EXPECT_EQ(ws.Doc.Groups[0].LastGroup, 1);
    EXPECT_TRUE(ws.Tree.contains("P2"));
    cmd().Undo();
    EXPECT_FALSE(cmd().redoCaption().empty());
    canvas.SelectShape(a);
    // A new command after an undo clears the redo list, so the Redo below changes nothing.
    cmd().startMove();
    type("");
    type("1,1");
    EXPECT_TRUE(cmd().redoCaption().empty());
    cmd().Redo();
    EXPECT_EQ(ws.Doc.ShapeCount(), 1);
}

TEST_F(EditFixture, checkReadyAndTheCommandLineMessages) {
    cmd().startMove();
    // With nothing selected, the command is refused with a message.
    EXPECT_EQ(host.messages.back(), "请先选取对象");
    const auto a = add({{0, 0}, {20, 0}});
    canvas.SelectShape(a);
    cmd().startMove();
    // The move is still running, so the rotate is refused.
    canvas.SelectShape(a);
    cmd().startRotate();
    EXPECT_EQ(host.messages.back(), "上次操作尚未完成，按 Esc 即可终止");
    type("1/0");
    EXPECT_EQ(host.messages.back(), "语法错误");
    // A syntax error keeps the step, so the base point can be typed again.
    EXPECT_EQ(canvas.state().CommandStep, 0);
    canvas.keyDown(CanvasKey::Other, U'1', {});
    canvas.keyDown(CanvasKey::Other, U'2', {});
    panel.text += "a";  // letters typed into the box after other characters
    canvas.keyDown(CanvasKey::Enter, 0, {});
    EXPECT_EQ(host.messages.back(), "无效字符");
    EXPECT_EQ(panel.text, "12a");  // the text stays
    // Undo is refused while a command runs.
    cmd().Undo();
    // The mode is still 1, the running move.
    EXPECT_EQ(canvas.state().CommandMode, 1);
}

TEST_F(EditFixture, baseLettersChooseTheExtentPositions) {
    const auto a = add({{0, 0}, {40, 20}});
    struct Case {
        char letter;
        double x, y;
    };
    // Letters pick points on the extent (0, 0)–(40, 20): its centre, corners and edge midpoints.
    const Case cases[] = {{'g', 20, 10}, {'e', 0, 20},  {'c', 0, 0},   {'u', 40, 20}, {'m', 40, 0},
                          {'d', 0, 10},  {'j', 40, 10}, {'t', 20, 20}, {'b', 20, 0}};
    for (const Case& c : cases) {
        canvas.SelectShape(a);
        cmd().startCopy();
        letter(c.letter);
        EXPECT_EQ(canvas.state().CommandStep, 1) << c.letter;  // a letter base: distance step
        EXPECT_DOUBLE_EQ(ws.Doc.PendingOp.BaseX, c.x) << c.letter;
        EXPECT_DOUBLE_EQ(ws.Doc.PendingOp.BaseY, c.y) << c.letter;
        // Escape ends the copy, so the next startCopy is not refused because a command is still
        // running.
        canvas.keyDown(CanvasKey::Escape, 0, {});
    }
}

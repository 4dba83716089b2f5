// The edit commands driven through the real main window: a fixture drawing,
// a window selection with the mouse, the command line typed on the canvas,
// undo and redo from the keyboard, and the array dialog.
#include "ui/edit_commands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <filesystem>

#include "canvas/canvas.h"
#include "document/native_file.h"
#include "model/layer_table.h"
#include "model/tree_layout.h"
#include "ui/array_scale_dialog.h"
#include "ui/canvas_widget.h"
#include "window_fixture.h"

namespace lasmira::test {
namespace {

// Test helpers: read a shape's vertices, check them against a shift, map drawing coordinates to
// canvas pixels, and read the selection-size panel.
class EditCommandsTest : public WindowTest {
protected:
    // Points is read from index 1, so Points[0] is never compared; the shape number indexes Shapes
    // directly.
    std::vector<PointD> vertices(std::int32_t n) const {
        const Shape& s = ws_.Doc.Shapes[static_cast<std::size_t>(n)];
        return {s.Points.begin() + 1, s.Points.end()};
    }
    // Each vertex must equal its earlier value plus (dx, dy) within 1e-4, so (0, 0) checks a full
    // return after undo. ASSERT_EQ only leaves this helper, so the test goes on after a size
    // mismatch.
    void expectShifted(std::int32_t n, const std::vector<PointD>& before, double dx, double dy) {
        const std::vector<PointD> now = vertices(n);
        ASSERT_EQ(now.size(), before.size());
        for (std::size_t i = 0; i < now.size(); ++i) {
            EXPECT_NEAR(now[i].X, before[i].X + dx, 1e-4) << "shape " << n << " vertex " << i;
            EXPECT_NEAR(now[i].Y, before[i].Y + dy, 1e-4) << "shape " << n << " vertex " << i;
        }
    }
    // Uses the canvas's current ViewTransform, so call it only after any view change (such as
    // mnuSeePictrue) has taken effect.
    QPoint pixelOf(double x, double y) const {
        const PixelPoint p = toPixel(ViewTransform::of(ws_.Doc), x, y);
        return {p.x, p.y};
    }
    // The tests read this panel as "W:<width> ;H:<height>" of the current selection, and expect
    // zeros when nothing is selected.
    QString selectionPanel() {
        return win_->statusBar1()->findChild<QLabel*>(QStringLiteral("StatusBar1_Panel2"))->text();
    }
};

TEST_F(EditCommandsTest, moveByTypedDistanceUndoAndRedoFromTheKeyboard) {
    MainWindow& w = shown();
    // The DXF fixture is optional, so its absence skips the test instead of failing it.
    if (!importFixture("qcad-flange.dxf")) GTEST_SKIP() << "fixture missing";
    w.action("mnuSeePictrue")->trigger();
    CanvasWidget* canvas = w.canvasWidget();
    // A window around the first live shape's bounding box selects it.
    std::int32_t target = 1;
    while (ws_.Doc.Shapes[static_cast<std::size_t>(target)].Flags & ShapeDeleted) ++target;
    // target is the first shape from number 1 upward without ShapeDeleted; s refers into Shapes
    // and is only read before any shapes are added.
    const Shape& s = ws_.Doc.Shapes[static_cast<std::size_t>(target)];
    // Drawing Y grows upward and pixel Y grows downward, so (MinX, MaxY) is the top-left pixel.
    // The 3-pixel margin on each side makes the window fully enclose the bounding box.
    const QPoint first = pixelOf(s.MinX, s.MaxY) + QPoint(-3, -3);
    const QPoint second = pixelOf(s.MaxX, s.MinY) + QPoint(3, 3);
    // The first click opens the window and the second closes it. The move and settle in between
    // let the canvas track the pointer before the closing click.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, first);
    QTest::mouseMove(canvas, second);
    settle();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, second);
    settle();
    // Selection is read from index 1, like Points, so the first entry is skipped.
    const std::vector<std::int32_t> selected(ws_.Doc.Selection.begin() + 1,
                                             ws_.Doc.Selection.end());
    ASSERT_FALSE(selected.empty());
    // One snapshot per selected shape in selection order, so before[i] pairs with selected[i] in
    // the checks below.
    std::vector<std::vector<PointD>> before;
    for (auto n : selected) before.push_back(vertices(n));

    QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier);
    auto* prompt = w.findChild<QLabel*>(QStringLiteral("CommandPrompt"));
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->text().toStdString(), stepPrompt(0));
    // An empty line accepted with Return takes the default base point; the prompt then moves to
    // step 1.
    QTest::keyClick(canvas, Qt::Key_Return);  // base point: the centre
    EXPECT_EQ(prompt->text().toStdString(), stepPrompt(1));
    // Keys typed on the canvas are echoed into text1, the command-line box.
    QTest::keyClicks(canvas, "10,5");
    EXPECT_EQ(w.text1()->text(), QStringLiteral("10,5"));
    QTest::keyClick(canvas, Qt::Key_Return);
    // A hidden prompt after the second Return shows the move command has ended.
    EXPECT_FALSE(prompt->isVisible());
    for (std::size_t i = 0; i < selected.size(); ++i) expectShifted(selected[i], before[i], 10, 5);
    // The undo entry names the last command ("Undo Move").
    EXPECT_EQ(w.action("mnuEditUndo")->text(), QStringLiteral("撤消 移动"));

    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    for (std::size_t i = 0; i < selected.size(); ++i) expectShifted(selected[i], before[i], 0, 0);
    EXPECT_EQ(w.action("mnuEditRedo")->text(), QStringLiteral("重做 移动"));
    // Ctrl+Shift+Z redoes the move. With no further undone step, redo is disabled.
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    for (std::size_t i = 0; i < selected.size(); ++i) expectShifted(selected[i], before[i], 10, 5);
    EXPECT_FALSE(w.action("mnuEditRedo")->isEnabled());
}

// After a transform the drawing's extent is the live shapes' (as the
// command-line tool leaves it), through undo and redo, and a save stores it.
TEST_F(EditCommandsTest, theDrawingExtentFollowsTheTransforms) {
    MainWindow& w = shown();
    // Two closed polylines on layers 0 and 1: together they span x 0..90 and y 0..40.
    appendShape(ws_.Doc, {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}}, 0, "Polyline", true);
    appendShape(ws_.Doc, {{60, 0}, {90, 0}, {90, 10}, {60, 10}, {60, 0}}, 1, "Polyline", true);
    // The tree is rebuilt after appending, so the window and selection see the new shapes.
    rebuildTreeFull(ws_.Tree, ws_.Doc, ws_.Config.RootOrder);
    w.action("mnuSeePictrue")->trigger();
    const Extent before = ws_.Doc.DrawingExtent;
    // Precondition: before any transform, the stored extent already equals the live shapes'
    // extent.
    ASSERT_EQ(liveExtentOf(ws_.Doc), before);
    const auto expectExtent = [&](double dx, double dy) {
        const Extent& e = ws_.Doc.DrawingExtent;
        EXPECT_NEAR(e.MinX, before.MinX + dx, 1e-4);
        EXPECT_NEAR(e.MaxX, before.MaxX + dx, 1e-4);
        EXPECT_NEAR(e.MinY, before.MinY + dy, 1e-4);
        EXPECT_NEAR(e.MaxY, before.MaxY + dy, 1e-4);
    };
    w.action("mnuEditSelectAll")->trigger();
    CanvasWidget* canvas = w.canvasWidget();
    QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_Return);  // base point: the centre
    QTest::keyClicks(canvas, "10,5");
    QTest::keyClick(canvas, Qt::Key_Return);
    // The move shifts the stored extent too: x 10..100 and y 5..45.
    expectExtent(10, 5);
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    expectExtent(0, 0);
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    expectExtent(10, 5);

    const QString path = dir_.filePath(QStringLiteral("moved.qxl"));
    // The injected file dialog returns path, so SaveFile writes there without showing a dialog.
    w.fileCommands().setFileDialog([&](const FileDialogSpec&) { return path; });
    ASSERT_TRUE(w.fileCommands().SaveFile());
    Workspace saved;
    readNativeFile(fromQtPath(path), saved);
    // MinX 0 + 10 and MaxY 40 + 5 read back from the saved file show that the moved extent is
    // stored.
    EXPECT_NEAR(saved.Doc.DrawingExtent.MinX, before.MinX + 10, 1e-3);
    EXPECT_NEAR(saved.Doc.DrawingExtent.MaxY, before.MaxY + 5, 1e-3);
}

TEST_F(EditCommandsTest, theArrayDialogHandsItsCountsToTheCommit) {
    MainWindow& w = shown();
    // An open polyline with a 10 x 4 bounding box. The default row spacing below is minus its
    // height.
    const std::int32_t a = appendShape(ws_.Doc, {{0, 0}, {10, 0}, {10, 4}}, 0, "Polyline", false);
    rebuildTreeFull(ws_.Tree, ws_.Doc, ws_.Config.RootOrder);
    w.SelectShape(a);
    auto* edit = w.findChild<EditCommands*>();
    ASSERT_NE(edit, nullptr);
    QString rowSpacing;
    edit->dialogRunner = [&](ArrayScaleDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("阵列"));
        rowSpacing = d.field("Text2")->text();
        d.field("Text1")->setText(QStringLiteral("2"));
        // Zero columns makes accept show CountRangeText and leaves the dialog rejected. Accepting
        // again with 3 columns lets the commit run.
        d.field("Text3")->setText(QStringLiteral("0"));  // refused: at least one column
        QString shown;
        d.message = [&](const QString& m) { shown = m; };
        d.accept();
        EXPECT_EQ(shown, QString::fromUtf8(CountRangeText));
        EXPECT_EQ(d.result(), QDialog::Rejected);
        d.field("Text3")->setText(QStringLiteral("3"));
        d.accept();
    };
    w.action("mnuEditArray")->trigger();
    EXPECT_EQ(rowSpacing, QStringLiteral("-4"));
    // 2 rows x 3 columns gives 6 shapes, the original included.
    EXPECT_EQ(ws_.Doc.ShapeCount(), 6);
    // CommandMode 0 means no command remains active after the array.
    EXPECT_EQ(w.canvas().state().CommandMode, 0);
}

TEST_F(EditCommandsTest, theScaleDialogKeepsTheProportion) {
    MainWindow& w = shown();
    // A bounding box of 20 x 10.
    const std::int32_t a = appendShape(ws_.Doc, {{0, 0}, {20, 0}, {20, 10}}, 0, "Polyline", false);
    rebuildTreeFull(ws_.Tree, ws_.Doc, ws_.Config.RootOrder);
    w.SelectShape(a);
    auto* edit = w.findChild<EditCommands*>();
    edit->dialogRunner = [&](ArrayScaleDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("缩放"));
        QLineEdit* width = d.field("Text7");
        width->selectAll();
        // Typing width 40 makes the dialog set height 20, keeping the 2:1 proportion.
        QTest::keyClicks(width, "40");
        EXPECT_EQ(d.field("Text8")->text(), QStringLiteral("20"));
        // Anchors at left and bottom keep MinX 0 and MinY 0, so the box becomes 0..40 by 0..20.
        d.findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentIndex(0);  // 左
        d.findChild<QComboBox*>(QStringLiteral("Combo2"))->setCurrentIndex(2);  // 下
        d.accept();
    };
    w.action("mnuEditScale")->trigger();
    const Shape& s = ws_.Doc.Shapes[static_cast<std::size_t>(a)];
    EXPECT_NEAR(s.MaxX, 40, 1e-5);
    EXPECT_NEAR(s.MaxY, 20, 1e-5);
    EXPECT_NEAR(s.MinX, 0, 1e-5);
}

// Sides that are no round numbers of millimetres: the boxes show them to
// the micrometre, and a box confirmed as shown keeps the exact value.
TEST_F(EditCommandsTest, scaleAndArrayBoxesShowMillimetresRoundedAndKeepUntouchedValues) {
    MainWindow& w = shown();
    // Sides that are no round numbers of millimetres, starting at x = 0.1.
    const double width = 321.145900054159, height = 16.2107116642715;
    const std::int32_t a = appendShape(ws_.Doc, {{0.1, 0}, {0.1 + width, 0}, {0.1 + width, height}},
                                       0, "Polyline", false);
    rebuildTreeFull(ws_.Tree, ws_.Doc, ws_.Config.RootOrder);
    const std::vector<PointD> before = vertices(a);
    auto* edit = w.findChild<EditCommands*>();
    ASSERT_NE(edit, nullptr);

    w.SelectShape(a);
    QStringList scaleTexts;
    edit->dialogRunner = [&](ArrayScaleDialog& d) {
        for (const char* box : {"Text6", "Text5", "Text7", "Text8"})
            scaleTexts << d.field(box)->text();
        d.accept();
    };
    w.action("mnuEditScale")->trigger();
    // The first two boxes match the centre: 0.1 + 321.1459/2 ≈ 160.673 and 16.2107/2 ≈ 8.105.
    // Width and height are rounded to three decimals.
    EXPECT_EQ(scaleTexts, (QStringList{"160.673", "8.105", "321.146", "16.211"}));
    const std::vector<PointD> scaled = vertices(a);
    ASSERT_EQ(scaled.size(), before.size());
    // Factor 1 (the transform itself keeps about 1e-7 mm); 321.146 read back
    // from the box would have moved the far side by 0.0001 mm.
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Accepted untouched, the boxes scale by exactly 1, so no vertex moves by more than 1e-5.
        EXPECT_NEAR(scaled[i].X, before[i].X, 1e-5) << i;
        EXPECT_NEAR(scaled[i].Y, before[i].Y, 1e-5) << i;
    }

    w.SelectShape(a);
    QString rowSpacing, columnSpacing;
    edit->dialogRunner = [&](ArrayScaleDialog& d) {
        rowSpacing = d.field("Text2")->text();
        columnSpacing = d.field("Text4")->text();
        // Only the row count changes. Two rows in one column produce a single copy one row below.
        d.field("Text1")->setText(QStringLiteral("2"));  // two rows, one column
        d.accept();
    };
    w.action("mnuEditArray")->trigger();
    // Row spacing is minus the height and column spacing is the width, both rounded for display.
    EXPECT_EQ(rowSpacing, QStringLiteral("-16.211"));
    EXPECT_EQ(columnSpacing, QStringLiteral("321.146"));
    ASSERT_EQ(ws_.Doc.ShapeCount(), 2);
    const std::vector<PointD> copy = vertices(2);
    ASSERT_EQ(copy.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(copy[i].X, before[i].X, 1e-5) << i;
        // The copy is offset by the exact height, not by the rounded -16.211 shown in the box.
        EXPECT_NEAR(copy[i].Y, before[i].Y - height, 1e-5) << i;
    }
}

// Panel 2 shows what is selected now: the moved, scaled or arrayed shapes
// are no longer selected once the command ends.
TEST_F(EditCommandsTest, theSelectionSizeIsClearedWhenATransformEndsTheSelection) {
    MainWindow& w = shown();
    const std::int32_t a = appendShape(ws_.Doc, {{0, 0}, {20, 0}, {20, 10}}, 0, "Polyline", false);
    rebuildTreeFull(ws_.Tree, ws_.Doc, ws_.Config.RootOrder);
    auto* edit = w.findChild<EditCommands*>();
    ASSERT_NE(edit, nullptr);
    // SelectAll through the canvas refreshes panel 2 with the selection's size.
    const auto select = [&] { w.canvas().SelectAll(); };

    select();
    ASSERT_EQ(selectionPanel(), QStringLiteral("W:20 ;H:10"));
    edit->dialogRunner = [&](ArrayScaleDialog& d) {
        d.field("Text7")->selectAll();
        QTest::keyClicks(d.field("Text7"), "40");
        d.accept();
    };
    // Width 40 scales the 20 x 10 box to 40 x 20. The command then clears the selection, so the
    // panel reads zeros.
    w.action("mnuEditScale")->trigger();
    EXPECT_EQ(ws_.Doc.SelectionCount(), 0);
    EXPECT_EQ(selectionPanel(), QStringLiteral("W:0 ;H:0"));
    select();
    EXPECT_EQ(selectionPanel(), QStringLiteral("W:40 ;H:20"));

    QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier);
    QTest::keyClick(w.canvasWidget(), Qt::Key_Return);
    QTest::keyClicks(w.canvasWidget(), "10,5");
    QTest::keyClick(w.canvasWidget(), Qt::Key_Return);
    // The default anchors keep the centre x = 10, so x spans -10..30 after the scale; the move of
    // 10 gives MaxX 40.
    EXPECT_NEAR(ws_.Doc.Shapes[static_cast<std::size_t>(a)].MaxX, 40, 1e-5);  // 30 + 10
    EXPECT_EQ(selectionPanel(), QStringLiteral("W:0 ;H:0"));

    select();
    edit->dialogRunner = [&](ArrayScaleDialog& d) {
        // Two columns in one row make one copy, for 2 shapes in all.
        d.field("Text3")->setText(QStringLiteral("2"));
        d.accept();
    };
    w.action("mnuEditArray")->trigger();
    EXPECT_EQ(ws_.Doc.ShapeCount(), 2);
    EXPECT_EQ(selectionPanel(), QStringLiteral("W:0 ;H:0"));
}

}  // namespace
}  // namespace lasmira::test

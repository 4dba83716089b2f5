// The canvas driven through the real main window: a drawing imported from a
// real-world DXF, window selection with the mouse, F2, Esc and Page Up, with
// the model, the status-bar texts and the pixels of the canvas image checked.
#include "ui/canvas_widget.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>
#include <cstdlib>
#include <filesystem>

#include "canvas/canvas.h"
#include "canvas/shape_pixels.h"
#include "model/layer_table.h"
#include "model/tree_layout.h"
#include "ui/layer_colors.h"
#include "ui/object_tree_model.h"
#include "window_fixture.h"

namespace lasmira::test {
namespace {

// Runs the canvas inside the real main window from WindowTest; the helpers turn model coordinates
// into canvas pixels with the same ViewTransform the canvas draws with, so checks can read image
// pixels directly.
class CanvasWidgetTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        applyLayerDefaults(ws_.Layers);  // distinct colours; 11 is the selection colour
    }

    CanvasWidget& canvasWidget() { return *win_->canvasWidget(); }
    // Panels are found by object name, so panel(2) reads the label named StatusBar1_Panel2.
    QString panel(int i) {
        return win_->statusBar1()
            ->findChild<QLabel*>(QStringLiteral("StatusBar1_Panel%1").arg(i))
            ->text();
    }
    QColor colorOf(int entry) const {
        return layerColor(ws_.Layers[static_cast<std::size_t>(entry)].Color);
    }
    // Compares rgb() only, ignoring alpha, across the whole image, so it counts every pixel of
    // that colour whichever shape drew it.
    int countPixels(const QColor& c) {
        const QImage& img = canvasWidget().image();
        int count = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y).rgb() == c.rgb()) ++count;
        return count;
    }
    // A pixel of an interior vertex of shape n, on the canvas.
    std::optional<QPoint> vertexPixel(std::int32_t n) {
        const Shape& s = ws_.Doc.Shapes[static_cast<std::size_t>(n)];
        const ViewTransform v = ViewTransform::of(ws_.Doc);
        // Tries vertices 2 to PointCount - 1, skipping the first and last, and returns the first
        // one that lands on the canvas; with none, the calling test skips its pixel check.
        for (std::int32_t i = 2; i < s.PointCount; ++i) {
            const PixelPoint p = toPixel(v, s.Points[static_cast<std::size_t>(i)].X,
                                         s.Points[static_cast<std::size_t>(i)].Y);
            if (p.x >= 0 && p.y >= 0 && p.x < canvasWidget().width() &&
                p.y < canvasWidget().height())
                return QPoint(p.x, p.y);
        }
        return std::nullopt;
    }
    // The drawing's extent as a pixel rectangle grown by `margin`.
    QRect extentPixels(int margin) {
        const ViewTransform v = ViewTransform::of(ws_.Doc);
        const Extent& e = ws_.Doc.DrawingExtent;
        // The top-left pixel comes from MinX with MaxY and the bottom-right from MaxX with MinY,
        // as the model's larger Y is drawn higher on screen.
        const PixelPoint tl = toPixel(v, e.MinX, e.MaxY), br = toPixel(v, e.MaxX, e.MinY);
        return QRect(QPoint(tl.x, tl.y), QPoint(br.x, br.y))
            .adjusted(-margin, -margin, margin, margin);
    }
};

TEST_F(CanvasWidgetTest, theCanvasIsPicture1AndKeepsItsChildren) {
    MainWindow& w = shown();
    EXPECT_EQ(w.picture1(), w.canvasWidget());
    EXPECT_EQ(w.picture1()->objectName(), QStringLiteral("Picture1"));
    EXPECT_TRUE(w.picture1()->isAncestorOf(w.shape6()));
    EXPECT_TRUE(w.picture1()->isAncestorOf(w.label2()));
    EXPECT_TRUE(w.picture1()->isAncestorOf(w.text1()));
    EXPECT_EQ(canvasWidget().image().size(), w.picture1()->size());
}

TEST_F(CanvasWidgetTest, anImportedDrawingShowsInItsLayerColoursWithTheStartMarker) {
    MainWindow& w = shown();
    if (!importFixture("qcad-flange.dxf")) GTEST_SKIP() << "fixture missing";
    ws_.Config.TableWidth = 400;
    ws_.Config.TableHeight = 300;
    w.action("mnuSeePictrue")->trigger();  // F4
    EXPECT_TRUE(w.shape6()->isVisible());
    // Everything drawn lies inside the fitted extent; nothing in the selection colour.
    const QRect inside = extentPixels(2);
    const QImage& img = canvasWidget().image();
    // Any non-white pixel counts as drawn; each must lie inside the extent grown by two pixels.
    int drawn = 0, outside = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != Qt::white) {
                ++drawn;
                if (!inside.contains(x, y)) ++outside;
            }
    EXPECT_GT(drawn, 500);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(countPixels(colorOf(11)), 0);
    // The first live shape becomes current: the marker sits on its first vertex.
    std::int32_t first = 1;
    while (ws_.Doc.Shapes[static_cast<std::size_t>(first)].Flags & ShapeDeleted) ++first;
    ws_.Doc.CurrentShape = first;
    w.ShowStartMarker();
    ASSERT_TRUE(canvasWidget().startMarker().has_value());
    const PointD& v1 = ws_.Doc.Shapes[static_cast<std::size_t>(first)].Points[1];
    // The marker's First point must be exactly the pixel of vertex 1, the shape's start.
    EXPECT_EQ(canvasWidget().startMarker()->First, toPixel(ViewTransform::of(ws_.Doc), v1.X, v1.Y));

    // A grab of the whole window is saved only when LASMIRA_CANVAS_GRAB names a path; nothing is
    // checked against it.
    if (const char* out = std::getenv("LASMIRA_CANVAS_GRAB"))
        w.grab().save(QString::fromLocal8Bit(out));
}

TEST_F(CanvasWidgetTest, aMouseWindowSelectsF2EscAndPageUpWorkOnTheCanvas) {
    MainWindow& w = shown();
    if (!importFixture("qcad-flange.dxf")) GTEST_SKIP() << "fixture missing";
    w.action("mnuSeePictrue")->trigger();
    QWidget* canvas = w.picture1();
    // Three pixels of margin so the window box encloses every shape of the drawing.
    const QRect box = extentPixels(3);
    const QColor selection = colorOf(11);
    std::int32_t live = 0;
    for (std::int32_t n = 1; n <= ws_.Doc.ShapeCount(); ++n)
        if ((ws_.Doc.Shapes[static_cast<std::size_t>(n)].Flags & 0x03) == 0) ++live;

    // First corner, a move (the box is inverted into the image), second corner.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, box.topLeft());
    EXPECT_EQ(w.canvas().state().CommandStep, ModeWindow);
    QTest::mouseMove(canvas, box.bottomRight());
    settle();
    // The band is inverted over the white background, so a pixel on its top edge turns black; the
    // same pixel white again after the second click shows it was inverted back.
    EXPECT_EQ(canvasWidget().image().pixelColor(box.left() + 1, box.top()), QColor(Qt::black))
        << "the rubber band is drawn inverted";
    EXPECT_EQ(w.canvas().state().PointerX, box.right());
    QTest::mouseClick(canvas, Qt::LeftButton, {}, box.bottomRight());
    settle();
    EXPECT_EQ(w.canvas().state().CommandStep, ModeIdle);
    EXPECT_EQ(canvasWidget().image().pixelColor(box.left() + 1, box.top()), QColor(Qt::white))
        << "the second click erases the rubber band";

    // Selection is 1-based and its first entry becomes the current shape, the one the tree must
    // point at and that must show in the selection colour.
    EXPECT_EQ(ws_.Doc.SelectionCount(), live);
    const std::int32_t current = ws_.Doc.Selection[1];
    EXPECT_EQ(ws_.Doc.CurrentShape, current);
    EXPECT_EQ(panel(2), QString::fromStdString(selectionSizeText(ws_.Doc.SelectionExtent)));
    EXPECT_TRUE(panel(3).contains(QLatin1Char(';')));
    if (const auto at = vertexPixel(current)) {
        EXPECT_EQ(canvasWidget().image().pixelColor(*at), selection)
            << "drawn in the selection colour";
    }
    // More than 100 pixels in the selection colour, where the import test found none before
    // anything was selected.
    EXPECT_GT(countPixels(selection), 100);
    EXPECT_TRUE(canvasWidget().startMarker().has_value());
    EXPECT_EQ(w.treeView1()->currentIndex().data(ObjectTreeModel::KeyRole).toString(),
              QString::fromStdString(shapeKey(current)));

    // Esc: nothing selected, every shape back in its layer colour.
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Escape);
    settle();
    EXPECT_EQ(ws_.Doc.SelectionCount(), 0);
    // With nothing selected the size panel shows zero width and height.
    EXPECT_EQ(panel(2), QStringLiteral("W:0 ;H:0"));
    EXPECT_EQ(countPixels(selection), 0);
    EXPECT_FALSE(canvasWidget().startMarker().has_value());

    // F2: single mode, its menu item checked and the button's picture changed.
    QTest::keyClick(canvas, Qt::Key_F2);
    // One F2 press from the starting mode gives single selection.
    EXPECT_EQ(w.canvas().state().SelectionMode, SelectSingle);
    EXPECT_TRUE(w.action("mnuSeeSelSingle")->isChecked());
    EXPECT_FALSE(w.action("mnuSeeSelMult")->isChecked());
    EXPECT_EQ(w.action("Toolbar3_SelMode")->property("imageKey").toString(),
              QStringLiteral("oneSel"));
    QTest::mouseClick(canvas, Qt::LeftButton, {}, box.topLeft());
    // (A move to where the pointer last moved would be dropped as no move.)
    QTest::mouseMove(canvas, box.bottomRight() - QPoint(1, 1));
    QTest::mouseClick(canvas, Qt::LeftButton, {}, box.bottomRight());
    settle();
    ASSERT_EQ(ws_.Doc.SelectionCount(), 1);
    // Four more presses bring the mode to SelectAdd and the toolbar picture back to the
    // multiple-selection one.
    for (int i = 0; i < 4; ++i) QTest::keyClick(canvas, Qt::Key_F2);
    EXPECT_EQ(w.canvas().state().SelectionMode, SelectAdd);
    EXPECT_EQ(w.action("Toolbar3_SelMode")->property("imageKey").toString(),
              QStringLiteral("mulSel"));

    // Page Up zooms in about the last pointer position and repaints.
    const double scale = ws_.Doc.ViewScale;
    QTest::keyClick(canvas, Qt::Key_PageUp);
    settle();
    // Page Up scales by exactly 1.25; RedrawBusy back at 0 after settle shows the repaint it
    // started has finished.
    EXPECT_DOUBLE_EQ(ws_.Doc.ViewScale, scale * 1.25);
    EXPECT_EQ(w.canvas().state().RedrawBusy, 0);
    if (const auto at = vertexPixel(ws_.Doc.Selection[1])) {
        EXPECT_EQ(canvasWidget().image().pixelColor(*at), selection);
    }
}

TEST_F(CanvasWidgetTest, viewMenuItemsToggleTheirModesAndTheTableFitKeepsTheExtent) {
    MainWindow& w = shown();
    ws_.Config.TableWidth = 600;
    ws_.Config.TableHeight = 400;
    // One line from (100, 200) to (150, 120) on layer 2; the extent is read right after F5 fits
    // the view to it.
    appendShape(ws_.Doc, {{100, 200}, {150, 120}}, 2, "Line", false);
    w.action("mnuSeeFloor")->trigger();  // F5
    const Extent kept = ws_.Doc.DrawingExtent;
    EXPECT_EQ(kept, (Extent{150, 100, 200, 120}));
    // The table's outline hangs from the drawing's top-left corner at (25, 25).
    EXPECT_NEAR(w.shape6()->geometry().left(), 23, 1);
    EXPECT_NEAR(w.shape6()->geometry().top(), 23, 1);

    w.action("mnuSeeMove")->trigger();  // F3
    EXPECT_EQ(w.canvas().state().CommandStep, ModePan);
    EXPECT_TRUE(w.action("mnuSeeMove")->isChecked());
    EXPECT_TRUE(w.action("Toolbar3_SceneMove")->isChecked());
    // Choosing zoom-in from the toolbar replaces pan, so the pan item unchecks and the zoom-in
    // item checks; triggering the checked zoom-in item again returns to idle.
    w.buttonClick("SceneIn");
    EXPECT_EQ(w.canvas().state().CommandStep, ModeZoomIn);
    EXPECT_FALSE(w.action("mnuSeeMove")->isChecked());
    EXPECT_TRUE(w.action("mnuZoomIn")->isChecked());
    w.action("mnuZoomIn")->trigger();
    EXPECT_EQ(w.canvas().state().CommandStep, ModeIdle);
    EXPECT_FALSE(w.action("Toolbar3_SceneIn")->isChecked());

    // The wheel zooms about the pointer without touching the mode.
    const double scale = ws_.Doc.ViewScale;
    const QPoint at(300, 200);
    // An angle delta of 120 is one upward wheel notch; it zooms by the same 1.25 as Page Up.
    QWheelEvent wheel(at, w.picture1()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.picture1(), &wheel);
    EXPECT_DOUBLE_EQ(ws_.Doc.ViewScale, scale * 1.25);
    EXPECT_EQ(w.canvas().state().CommandStep, ModeIdle);
}

}  // namespace
}  // namespace lasmira::test

namespace lasmira::test {
namespace {

TEST_F(CanvasWidgetTest, spaceReversesTheCurrentShapeAndShiftSpaceMovesTheStartOfAClosedOne) {
    MainWindow& w = shown();
    const auto open = appendShape(ws_.Doc, {{10, 10}, {50, 10}, {50, 40}}, 0, "Polyline", false);
    const auto closed =
        appendShape(ws_.Doc, {{100, 100}, {140, 100}, {140, 130}, {100, 100}}, 0, "Polyline", true);
    w.action("mnuSeePictrue")->trigger();
    QWidget* canvas = w.picture1();
    canvas->setFocus();

    ws_.Doc.CurrentShape = open;
    QTest::keyClick(canvas, Qt::Key_Space);
    // Space reverses the open polyline, so its former last vertex (50, 40) becomes vertex 1 and
    // the start marker moves there.
    EXPECT_EQ(ws_.Doc.Shapes[static_cast<std::size_t>(open)].Points[1], (PointD{50, 40}));
    ASSERT_TRUE(canvasWidget().startMarker().has_value());
    EXPECT_EQ(canvasWidget().startMarker()->First, toPixel(ViewTransform::of(ws_.Doc), 50, 40));
    // Shift+Space leaves an open shape alone.
    QTest::keyClick(canvas, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(ws_.Doc.Shapes[static_cast<std::size_t>(open)].Points[1], (PointD{50, 40}));

    ws_.Doc.CurrentShape = closed;
    QTest::keyClick(canvas, Qt::Key_Space, Qt::ShiftModifier);
    // On the closed polyline Shift+Space moves the start one vertex on, from (100, 100) to the
    // former second vertex (140, 100).
    EXPECT_EQ(ws_.Doc.Shapes[static_cast<std::size_t>(closed)].Points[1], (PointD{140, 100}));
    EXPECT_EQ(canvasWidget().startMarker()->First, toPixel(ViewTransform::of(ws_.Doc), 140, 100));
}

}  // namespace
}  // namespace lasmira::test

// The drawing tools driven through the real main window: tools started
// from the Draw menu and the left tool bar, points clicked on the canvas and
// typed on the command line, the new shapes in the object tree and on the
// canvas image, and Ctrl+Z taking the last one back.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QTest>
#include <QTreeView>

#include "canvas/canvas.h"
#include "canvas/commands/drawing_tools.h"
#include "ui/canvas_widget.h"
#include "ui/object_tree_model.h"
#include "window_fixture.h"

namespace lasmira::test {
namespace {

class DrawToolsTest : public WindowTest {
protected:
    PointD drawingAt(QPoint p) const {
        const ViewTransform v = ViewTransform::of(ws_.Doc);
        return {(p.x() - v.OriginX) / v.Scale, (v.OriginY - p.y()) / v.Scale};
    }
    QPoint pixelOf(double x, double y) const {
        const PixelPoint p = toPixel(ViewTransform::of(ws_.Doc), x, y);
        return {p.x, p.y};
    }
    bool inked(const CanvasWidget& c, QPoint p) const {
        EXPECT_TRUE(c.image().rect().adjusted(1, 1, -1, -1).contains(p)) << p.x() << "," << p.y();
        // Anything but white within a pixel of p (pens are at least one pixel wide).
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (c.image().pixel(p + QPoint(dx, dy)) != qRgb(255, 255, 255)) return true;
        return false;
    }
};

TEST_F(DrawToolsTest, rectangleByTwoClicksCircleByTypingAndCtrlZTakesTheLastBack) {
    MainWindow& w = shown();
    CanvasWidget* canvas = w.canvasWidget();
    auto* prompt = w.findChild<QLabel*>(QStringLiteral("CommandPrompt"));
    ASSERT_NE(prompt, nullptr);

    w.action("mnuDrawL0_2")->trigger();  // current drawing layer 2
    w.action("mnuDrawpoly")->trigger();
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->text().toStdString(), stepPrompt(StepRectCorner));
    const QPoint c1(200, 150), c2(420, 330);
    QTest::mouseMove(canvas, c1);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, c1);
    EXPECT_EQ(prompt->text().toStdString(), stepPrompt(StepRectOpposite));
    QTest::mouseMove(canvas, c2);
    settle();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, c2);
    settle();
    EXPECT_FALSE(prompt->isVisible());
    ASSERT_EQ(ws_.Doc.ShapeCount(), 1);
    const Shape& rect = ws_.Doc.Shapes[1];
    EXPECT_EQ(rect.Kind, "Polyline");
    EXPECT_EQ(rect.Layer, 2);
    const PointD a = drawingAt(c1), b = drawingAt(c2);
    EXPECT_NEAR(rect.Points[1].X, a.X, 1e-6);
    EXPECT_NEAR(rect.Points[1].Y, a.Y, 1e-6);
    EXPECT_NEAR(rect.Points[3].X, b.X, 1e-6);
    EXPECT_NEAR(rect.Points[3].Y, b.Y, 1e-6);

    w.buttonClick(QStringLiteral("Circle"));
    EXPECT_EQ(prompt->text().toStdString(), stepPrompt(StepCircleCentre));
    // Centre and radius typed in millimetres, chosen to land inside the view.
    const PointD centre = drawingAt({700, 300});
    const double radius = 60 / ws_.Doc.ViewScale;
    QTest::keyClicks(canvas, QString::number(centre.X, 'f', 4) + QLatin1Char(',') +
                                 QString::number(centre.Y, 'f', 4));
    QTest::keyClick(canvas, Qt::Key_Return);
    EXPECT_EQ(prompt->text().toStdString(), stepPrompt(StepCircleRadius));
    QTest::keyClicks(canvas, QString::number(radius, 'f', 4));
    QTest::keyClick(canvas, Qt::Key_Return);
    settle();
    EXPECT_FALSE(prompt->isVisible());
    ASSERT_EQ(ws_.Doc.ShapeCount(), 2);
    const Shape& circle = ws_.Doc.Shapes[2];
    EXPECT_EQ(circle.Kind, "Arc");
    EXPECT_TRUE(circle.Flags & ShapeClosed);
    EXPECT_NEAR(circle.MaxX, centre.X + radius, 1e-3);
    EXPECT_NEAR(circle.MinX, centre.X - radius, 0.02);  // a vertex need not fall there
    const QPoint circleEnd = pixelOf(circle.MaxX, (circle.MaxY + circle.MinY) / 2);

    // Both in the tree, under the layer they were drawn on, and on the canvas.
    ObjectTreeModel* model = w.treeModel();
    for (const char* key : {"P1", "P2"}) {
        const QModelIndex node = model->indexOfKey(QString::fromLatin1(key));
        ASSERT_TRUE(node.isValid()) << key;
        EXPECT_EQ(ws_.Tree.node(ws_.Tree.node(model->nodeOf(node)).Parent).Key, "C2");
    }
    // Kept as "Arc2", shown in the interface's language.
    EXPECT_EQ(ws_.Tree.node(ws_.Tree.find("P2")).Text, "Arc2");
    EXPECT_EQ(model->data(model->indexOfKey(QStringLiteral("P2"))).toString(),
              QStringLiteral("圆弧2"));
    w.DrawAll();
    EXPECT_TRUE(inked(*canvas, circleEnd));                      // the circle's right end
    EXPECT_TRUE(inked(*canvas, pixelOf((a.X + b.X) / 2, a.Y)));  // the rectangle's top side
    EXPECT_EQ(w.action("mnuEditUndo")->text(), QStringLiteral("撤消 整圆"));

    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(ws_.Doc.ShapeCount(), 1);
    EXPECT_FALSE(model->indexOfKey(QStringLiteral("P2")).isValid());
    EXPECT_TRUE(model->indexOfKey(QStringLiteral("P1")).isValid());
    EXPECT_FALSE(inked(*canvas, circleEnd));
    EXPECT_TRUE(inked(*canvas, pixelOf((a.X + b.X) / 2, a.Y)));
}

}  // namespace
}  // namespace lasmira::test

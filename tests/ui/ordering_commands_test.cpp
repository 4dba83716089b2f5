/*
 * Drives OrderingCommands through the main window's object tree with mouse presses, synthesised
 * drag events, menu actions, a tool button and a key press, each followed by checks on the
 * document's shapes, layer groups and tree nodes. The fixture loads the window, adds three shapes
 * and rebuilds the tree with the configured root order, then shows the window so view geometry is
 * real. Helpers turn node keys into model indexes and screen points, and read child keys from the
 * tree itself rather than the view.
 */
#include "ui/ordering_commands.h"

#include <QAction>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "model/layer_table.h"
#include "model/tree_layout.h"
#include "ui/object_tree_model.h"
#include "window_fixture.h"

namespace lasmira::test {
namespace {

class OrderingCommandsTest : public WindowTest {
protected:
    // Shapes 1 and 2 on cutting layer 2, shape 3 on layer 5, one group each.
    MainWindow& shownWithDrawing() {
        MainWindow& w = loadedWindow();
        appendShape(ws_.Doc, {{0, 0}, {10, 0}}, 2, "Line", false);
        appendShape(ws_.Doc, {{0, 5}, {10, 5}}, 2, "Line", false);
        appendShape(ws_.Doc, {{0, 9}, {10, 9}, {10, 12}}, 5, "Polyline", false);
        // The rebuild after adding shapes creates their P nodes; resize, show and settle give the
        // view real geometry for visualRect.
        rebuildTreeFull(ws_.Tree, ws_.Doc, ws_.Config.RootOrder);
        w.resize(1280, 800);
        w.show();
        settle();
        return w;
    }
    QTreeView* tree() { return win_->treeView1(); }
    QModelIndex indexOf(const char* key) {
        return win_->treeModel()->indexOfKey(QString::fromLatin1(key));
    }
    QPoint centreOf(const char* key) {
        // Scrolling first keeps the point inside the viewport before the rect's centre is taken.
        tree()->scrollTo(indexOf(key));
        return tree()->visualRect(indexOf(key)).center();
    }
    void click(const char* key) {
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, centreOf(key));
        settle();
    }
    std::vector<std::string> children(const char* key) {
        std::vector<std::string> out;
        // Reads the tree, not the view, so order can be checked even under a collapsed node.
        for (NodeId c : ws_.Tree.children(ws_.Tree.find(key))) out.push_back(ws_.Tree.node(c).Key);
        return out;
    }
};

TEST_F(OrderingCommandsTest, draggingAShapeOntoACollapsedLayerMovesItToTheEndOfThatLayer) {
    shownWithDrawing();
    tree()->expand(indexOf("C2"));
    settle();
    // Layer 5 stays collapsed, so the drop lands on its row rather than between its children.
    ASSERT_FALSE(tree()->isExpanded(indexOf("C5")));

    QWidget* viewport = tree()->viewport();
    // Only the press: it arms the drag with P1's key, which dragNode reports.
    QTest::mousePress(viewport, Qt::LeftButton, {}, centreOf("P1"));
    auto* ordering = win_->findChild<OrderingCommands*>();
    ASSERT_NE(ordering, nullptr);
    EXPECT_EQ(ordering->dragNode(), QStringLiteral("P1"));
    // The button stays down: a drag is not a click, so nothing gets selected.

    QMimeData mime;
    // The payload is the node key under the command's MIME type; enter must be accepted for the
    // move and drop to be taken.
    mime.setData(QString::fromLatin1(OrderingCommands::NodeMimeType), "P1");
    const QPoint at = centreOf("C5");
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &drop);
    settle();

    // Shape 1 takes layer 5 for both layer and pen; layer 5 gains group 1 holding only it, so
    // LastMember is 0, and layer 2 is left with group 0.
    const Shape& s = ws_.Doc.Shapes[1];
    EXPECT_EQ(s.Layer, 5);
    EXPECT_EQ(s.Pen, 5);
    const LayerGroups& five = ws_.Doc.Groups[5];
    ASSERT_EQ(five.LastGroup, 1);
    EXPECT_EQ(five.Groups[1].Members, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(five.Groups[1].LastMember, 0);
    EXPECT_EQ(ws_.Doc.Groups[2].LastGroup, 0);
    // The moved node lands after P3, at the end of the collapsed layer.
    EXPECT_EQ(children("C5"), (std::vector<std::string>{"P3", "P1"}));
    // The view shows the move.
    EXPECT_EQ(tree()->model()->rowCount(indexOf("C5")), 2);
}

TEST_F(OrderingCommandsTest, aNodeClickSelectsItsShapeAndTheMenuAndButtonsMoveIt) {
    MainWindow& w = shownWithDrawing();
    tree()->expand(indexOf("C2"));
    settle();
    // Clicking a shape node makes it current and sets its selected flag.
    click("P2");
    EXPECT_EQ(ws_.Doc.CurrentShape, 2);
    EXPECT_TRUE(ws_.Doc.Shapes[2].Flags & ShapeSelected);

    // Up moves P2 ahead of P1 in both the tree and group 0's member list, and the current index
    // follows the node.
    w.action(QStringLiteral("mnuUP"))->trigger();
    EXPECT_EQ(children("C2"), (std::vector<std::string>{"P2", "P1"}));
    EXPECT_EQ(ws_.Doc.Groups[2].Groups[0].Members[0], 2);
    EXPECT_EQ(tree()->currentIndex(), indexOf("P2"));

    w.findChild<QToolButton*>(QStringLiteral("Command16_3"))->click();  // "底端"
    // The bottom button moves the current node back to the end.
    EXPECT_EQ(children("C2"), (std::vector<std::string>{"P1", "P2"}));

    // Space in the tree turns the current shape around.
    QTest::keyClick(tree(), Qt::Key_Space);
    EXPECT_EQ(ws_.Doc.Shapes[2].Points[1], (PointD{10, 5}));
}

TEST_F(OrderingCommandsTest, theCuttingLayerMenuMovesTheSelectionAndClearsIt) {
    MainWindow& w = shownWithDrawing();
    tree()->expand(indexOf("C2"));
    settle();
    // Both shapes of layer 2 become selected.
    click("C2");  // selects both shapes of layer 2
    ASSERT_EQ(ws_.Doc.SelectionCount(), 2);

    // The layer 7 item sets layer and pen to 7, clears the selection and moves both nodes under
    // C7, keeping P1 before P2.
    w.action(QStringLiteral("mnuLayer_7"))->trigger();
    EXPECT_EQ(ws_.Doc.Shapes[1].Layer, 7);
    EXPECT_EQ(ws_.Doc.Shapes[2].Layer, 7);
    EXPECT_EQ(ws_.Doc.SelectionCount(), 0);
    EXPECT_EQ(ws_.Doc.Shapes[1].Pen, 7);
    EXPECT_EQ(children("C7"), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_TRUE(children("C2").empty());
}

}  // namespace
}  // namespace lasmira::test

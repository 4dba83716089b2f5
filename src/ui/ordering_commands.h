// The main window's side of the cutting order: the commands of the menu
// "手动排序(&M)", the ordering buttons Command16_0..7 under the object tree,
// the cutting layer menu items, the layer panel's layer move, and the
// object tree's own events (node click, double click on a bitmap, Space,
// drag and drop).
#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "model/object_tree.h"
#include "planning/manual_order.h"

class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMouseEvent;
class QToolButton;
class QTreeView;
class QWidget;

namespace lasmira {

class ActionSet;
class Canvas;
class LayerPanel;
class ObjectTreeModel;
struct Workspace;

// The parts of the window the ordering commands use.
struct OrderingParts {
    Workspace& ws;
    Canvas& canvas;
    ActionSet& actions;
    QTreeView& tree;  // TreeView1
    ObjectTreeModel& treeModel;
    LayerPanel& layerPanel;
    std::array<QToolButton*, 8> orderButtons;  // Command16_0..7
    QWidget& canvasView;                       // Picture1
    QLabel& selectionPanel;                    // StatusBar1 panel 2
    std::function<double()> dpi;               // the window's logical dots per inch
};

class OrderingCommands : public QObject {
    Q_OBJECT
public:
    // The MIME type of a dragged tree node (its key, UTF-8).
    static constexpr const char* NodeMimeType = "application/x-lasmira-tree-node";

    explicit OrderingCommands(const OrderingParts& parts, QObject* parent = nullptr);

    // The commands, as the menu items and buttons run them.
    void moveNode(NodeMove mode);
    void reverseCurrent();                 // "切换方向"
    void moveCurrentStart();               // "移动起点"
    void joinCurrent();                    // "端点连接"
    void changeLayer(int layer);           // "切割层0".."切割层7"
    void moveSelectionToLayer(int entry);  // the layer panel's pick, entries 0..10

    // A click on the node with this key: select what it stands for.
    void nodeClick(const QString& key);

    // The node the last left press in the tree went down on.
    QString dragNode() const { return dragNode_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wireCommands();
    void wireTree();
    void syncSelectedNodeToView();
    void startDrag();
    void dragMove(QDragMoveEvent* e);
    void drop(QDropEvent* e);
    void autoScroll(const QPoint& at);
    void highlight(const QModelIndex& target);
    QString keyAt(const QPoint& at) const;

    OrderingParts p_;
    QString dragNode_;
    QPoint pressAt_;
    bool pressed_ = false;
    QPersistentModelIndex dropTarget_;
    std::uint8_t expandLatch_ = 0;
};

}  // namespace lasmira

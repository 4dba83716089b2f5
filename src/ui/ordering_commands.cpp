/*
 * Connects the ordering menu items, the ordering button row, the layer panel's move hook and the
 * canvas's tree-click hook to the planning operations, and drives the object tree view. A click on
 * a row selects its shapes on the canvas, the view's current row becomes the tree's selected node,
 * and Space reverses the current shape. Dragging a node is done here, not by the view: a left
 * press records the key under the pointer, a move past the drag distance starts a drag with the
 * node MIME type, and each drag move updates the drop target and the expand latch. A drop hands
 * the source and target keys to dropNode.
 */
#include "ui/ordering_commands.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>
#include <QTreeView>

#include "canvas/canvas.h"
#include "model/tree_layout.h"
#include "model/workspace.h"
#include "planning/ordering_ops.h"
#include "planning/tree_drop.h"
#include "ui/actions.h"
#include "ui/canvas_widget.h"
#include "ui/layer_panel.h"
#include "ui/object_tree_model.h"
#include "ui/translations.h"
#include "ui/twips.h"

namespace lasmira {

namespace {

// Shift is 1, Ctrl 2 and Alt 4, so Shift+Alt gives 5; the bits are what stepExpandLatch receives.
int modifierBits(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
           (m & Qt::AltModifier ? 4 : 0);
}

}  // namespace

OrderingCommands::OrderingCommands(const OrderingParts& parts, QObject* parent)
    : QObject(parent), p_(parts) {
    wireCommands();
    wireTree();
}

void OrderingCommands::wireCommands() {
    ActionSet& actions = p_.actions;
    actions.onTriggered(ActionId::OrderTop, this, [this] { moveNode(NodeMove::Top); });
    actions.onTriggered(ActionId::OrderBottom, this, [this] { moveNode(NodeMove::Bottom); });
    actions.onTriggered(ActionId::OrderUp, this, [this] { moveNode(NodeMove::Up); });
    actions.onTriggered(ActionId::OrderDown, this, [this] { moveNode(NodeMove::Down); });
    actions.onTriggered(ActionId::OrderReverse, this, [this] { reverseCurrent(); });
    actions.onTriggered(ActionId::OrderMoveStart, this, [this] { moveCurrentStart(); });
    actions.onTriggered(ActionId::OrderJoin, this, [this] { joinCurrent(); });
    // Menu items CuttingLayer0 to CuttingLayer0+7 move the selection to cutting layers 0 to 7.
    for (int i = 0; i < 8; ++i)
        actions.onTriggered(nth(ActionId::CuttingLayer0, i), this, [this, i] { changeLayer(i); });

    // The button row: "顶端", "上移", "下移", "底端", "重新排序" (the main
    // window's), "移动起点", "切换方向", "端点连接".
    const std::pair<int, std::function<void()>> buttons[] = {
        {0, [this] { moveNode(NodeMove::Top); }},
        {1, [this] { moveNode(NodeMove::Up); }},
        {2, [this] { moveNode(NodeMove::Down); }},
        {3, [this] { moveNode(NodeMove::Bottom); }},
        {5, [this] { moveCurrentStart(); }},
        {6, [this] { reverseCurrent(); }},
        {7, [this] { joinCurrent(); }},
    };
    // Button 4 is not wired here. A null slot in orderButtons is skipped.
    for (const auto& [index, f] : buttons) {
        if (QToolButton* b = p_.orderButtons[static_cast<std::size_t>(index)])
            connect(b, &QToolButton::clicked, this, [f = f] { f(); });
    }

    // Entries 0 to 7 are cutting layers and 8 to 10 go to the engraving move; see
    // moveSelectionToLayer.
    p_.layerPanel.moveSelectionToLayer = [this](int entry) { moveSelectionToLayer(entry); };
    p_.canvas.hooks().treeNodeClick = [this](const std::string& key) {
        nodeClick(QString::fromStdString(key));
    };
}

void OrderingCommands::wireTree() {
    QTreeView* tree = &p_.tree;
    // The view's own drag would not carry the node MIME type; the event filter starts the drag
    // instead.
    tree->setDragEnabled(false);  // the drag is ours, see startDrag
    tree->viewport()->setAcceptDrops(true);
    // Key presses arrive at the tree itself, mouse and drag events at its viewport, so both need
    // the filter.
    tree->installEventFilter(this);
    tree->viewport()->installEventFilter(this);
    connect(tree, &QTreeView::clicked, this, [this](const QModelIndex& i) {
        nodeClick(i.data(ObjectTreeModel::KeyRole).toString());
    });
    connect(tree, &QTreeView::doubleClicked, this, [this] {
        Workspace& ws = p_.ws;
        const NodeId sel = ws.Tree.selected();
        // rfind with position 0 tests whether the key starts with 'B'; other nodes, or no
        // selection, do nothing.
        if (sel == NoNode || ws.Tree.node(sel).Key.rfind('B', 0) != 0) return;
        Document& d = ws.Doc;
        if (d.BitmapSelectionCount() < 1) return;
        d.BitmapSelection[0] = d.BitmapSelection[1];
        if (auto& show = p_.canvas.hooks().showBitmapProperties) show(d.BitmapSelection[0]);
        p_.canvas.DrawAll();
    });
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // An invalid current index gives NoNode, which clears the tree's selected node.
                p_.ws.Tree.setSelected(p_.treeModel.nodeOf(current));
            });
}

// Shows the tree's selected node in the view after a reorder has moved its row; a node with no
// index leaves the view as it is.
void OrderingCommands::syncSelectedNodeToView() {
    QTreeView* tree = &p_.tree;
    const QModelIndex i = p_.treeModel.indexOf(p_.ws.Tree.selected());
    if (!i.isValid()) return;
    tree->setCurrentIndex(i);
    tree->scrollTo(i);
}

void OrderingCommands::moveNode(NodeMove mode) {
    Workspace& ws = p_.ws;
    // moveSelectedNode works on the tree's selected node, so it is first set from the row the view
    // shows as current.
    ws.Tree.setSelected(p_.treeModel.nodeOf(p_.tree.currentIndex()));
    const MoveOutcome out = moveSelectedNode(ws, mode);
    // Only SelectionMoved cancels the canvas selection; only the two reorder outcomes move the
    // view back onto the node.
    if (out == MoveOutcome::SelectionMoved) p_.canvas.CancelSelection();
    if (out == MoveOutcome::Reordered || out == MoveOutcome::RootsReordered)
        syncSelectedNodeToView();
}

void OrderingCommands::reverseCurrent() {
    Canvas& c = p_.canvas;
    // Runs only while the canvas is idle and a shape is current; CurrentShape 0 means none.
    if (!c.state().idle()) return;
    const std::int32_t n = p_.ws.Doc.CurrentShape;
    if (n == 0) return;
    reverseShape(p_.ws.Doc, n);
    c.ShowStartMarker();
}

void OrderingCommands::moveCurrentStart() {
    Canvas& c = p_.canvas;
    if (!c.state().idle()) return;
    const std::int32_t n = p_.ws.Doc.CurrentShape;
    if (n == 0) return;
    moveStartPoint(p_.ws.Doc, n);
    c.ShowStartMarker();
}

void OrderingCommands::joinCurrent() { joinEndpoints(p_.ws, p_.ws.Doc.CurrentShape); }

void OrderingCommands::changeLayer(int layer) {
    // The canvas selection is cancelled only when changeCuttingLayer reports that it changed
    // something.
    if (changeCuttingLayer(p_.ws, layer)) p_.canvas.CancelSelection();
}

void OrderingCommands::moveSelectionToLayer(int entry) {
    // Entries 0 to 7 go through the same path as the layer menu items; 8 to 10 pass to
    // moveEngravingToLayer unchanged; any other entry is ignored.
    if (entry >= 0 && entry < 8) {
        changeLayer(entry);
    } else if (entry >= 8 && entry <= 10) {
        if (moveEngravingToLayer(p_.ws, entry)) p_.canvas.CancelSelection();
    }
}

void OrderingCommands::nodeClick(const QString& key) {
    Workspace& ws = p_.ws;
    Document& d = ws.Doc;
    Canvas& c = p_.canvas;
    // The selection is cleared first, so an unknown key or a node with the "S7" image leaves
    // nothing selected.
    c.ClearSelection();
    const NodeId node = ws.Tree.find(key.toStdString());
    if (node == NoNode || ws.Tree.node(node).Image == "S7") return;
    const std::string k = key.toStdString();
    // A key starting with 'P' selects the one shape keyIndex reads from it; any other key goes to
    // SelectNodeItems.
    if (k[0] == 'P') {
        if (const auto n = keyIndex(k)) c.SelectShape(*n);
    } else {
        c.SelectNodeItems(k);
    }
    QString size = QString::fromLatin1(NoSelectionText);
    // With no shapes selected there is no current shape, and the size text is computed only if
    // bitmaps are selected; otherwise element 1 of Selection becomes the current shape.
    if (d.SelectionCount() == 0) {
        d.CurrentShape = 0;
        if (d.BitmapSelectionCount() > 0) {
            c.ComputeSelectionExtent(d.SelectionExtent);
            size = uiText(selectionSizeText(d.SelectionExtent));
        }
    } else {
        c.ComputeSelectionExtent(d.SelectionExtent);
        size = uiText(selectionSizeText(d.SelectionExtent));
        d.CurrentShape = d.Selection[1];
    }
    p_.selectionPanel.setText(size);
    c.ShowStartMarker();
    p_.canvasView.update();
}

QString OrderingCommands::keyAt(const QPoint& at) const {
    return p_.tree.indexAt(at).data(ObjectTreeModel::KeyRole).toString();
}

bool OrderingCommands::eventFilter(QObject* watched, QEvent* event) {
    QTreeView* tree = &p_.tree;
    // Space is consumed only while the canvas is idle; when busy it returns false and the view
    // handles it. Shift+Space skips the reversal but still shows the start marker.
    if (watched == tree && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() != Qt::Key_Space) return false;
        Canvas& c = p_.canvas;
        if (!c.state().idle()) return false;
        const std::int32_t n = p_.ws.Doc.CurrentShape;
        if (!(k->modifiers() & Qt::ShiftModifier) && n != 0) reverseShape(p_.ws.Doc, n);
        c.ShowStartMarker();
        return true;
    }
    if (watched != tree->viewport()) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() == Qt::LeftButton) {
                // A press on empty space records an empty key, which later blocks the drag.
                // Returning false lets the view still select the row.
                dragNode_ = keyAt(m->position().toPoint());
                pressAt_ = m->position().toPoint();
                pressed_ = true;
            }
            return false;
        }
        case QEvent::MouseButtonRelease:
            pressed_ = false;
            return false;
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (!pressed_ || !(m->buttons() & Qt::LeftButton) || dragNode_.isEmpty()) return false;
            // Smaller movements are swallowed so the view does not act on them; with a drag
            // distance of 10, a move 3 right and 4 down (7) is swallowed.
            if ((m->position().toPoint() - pressAt_).manhattanLength() <
                QApplication::startDragDistance())
                return true;
            // pressed_ is cleared before the drag, so later moves in this press do not start
            // another one.
            pressed_ = false;
            startDrag();
            return true;
        }
        case QEvent::DragEnter: {
            auto* e = static_cast<QDragEnterEvent*>(event);
            if (!e->mimeData()->hasFormat(QString::fromLatin1(NodeMimeType))) return false;
            // Each new drag over the tree starts with a fresh expand latch.
            expandLatch_ = 0;
            e->acceptProposedAction();
            return true;
        }
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (!e->mimeData()->hasFormat(QString::fromLatin1(NodeMimeType))) return false;
            dragMove(e);
            return true;
        }
        case QEvent::DragLeave:
            // Leaving the viewport returns the highlight to the view's current row and clears the
            // drop target.
            highlight({});
            return true;
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            if (!e->mimeData()->hasFormat(QString::fromLatin1(NodeMimeType))) return false;
            drop(e);
            return true;
        }
        default:
            return false;
    }
}

void OrderingCommands::startDrag() {
    // QDrag::exec blocks until the drop or cancel, and only a move is offered; the drag is
    // parented to the tree view and owns the MIME data.
    auto* drag = new QDrag(&p_.tree);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(NodeMimeType), dragNode_.toUtf8());
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

void OrderingCommands::highlight(const QModelIndex& target) {
    QTreeView* tree = &p_.tree;
    // dropTarget_ is what drop() later reads as the target.
    dropTarget_ = target;
    // The drop target shows as the selected row while dragging; afterwards
    // the selection goes back to the tree's selected node.
    if (target.isValid())
        tree->selectionModel()->select(target, QItemSelectionModel::ClearAndSelect);
    else
        tree->selectionModel()->select(tree->currentIndex(), QItemSelectionModel::ClearAndSelect);
}

void OrderingCommands::dragMove(QDragMoveEvent* e) {
    const QPoint at = e->position().toPoint();
    // dropTarget_ still holds the previous move's target here, since highlight runs below, so a
    // latch step toggles the row last highlighted.
    if (stepExpandLatch(expandLatch_, modifierBits(e->modifiers())) && dropTarget_.isValid()) {
        QTreeView* tree = &p_.tree;
        tree->setExpanded(dropTarget_, !tree->isExpanded(dropTarget_));
    }
    autoScroll(at);
    // The target is found after scrolling, at the same pointer position.
    highlight(p_.tree.indexAt(at));
    e->acceptProposedAction();
}

void OrderingCommands::autoScroll(const QPoint& at) {
    QTreeView* tree = &p_.tree;
    // The margin is the font's weight (400 for a normal font) taken as twips.
    const int weight = twipsToPixels(tree->font().weight(), p_.dpi());
    const int height = tree->viewport()->height();
    const QAbstractItemModel* model = tree->model();
    if (at.y() > height - weight / 2) {
        const QModelIndex n = tree->indexAt(QPoint(at.x(), height - weight / 3));
        if (!n.isValid()) return;
        const QModelIndex next = n.siblingAtRow(n.row() + 1);
        if (next.isValid()) {
            tree->scrollTo(next);
        } else if (n.parent().isValid()) {
            const QModelIndex p = n.parent();
            const QModelIndex pn = model->index(p.row() + 1, 0, p.parent());
            if (pn.isValid()) tree->scrollTo(pn);
        }
    } else if (at.y() < weight / 2) {
        const QModelIndex n = tree->indexAt(QPoint(at.x(), weight / 2));
        if (!n.isValid()) return;
        // At the top, the previous sibling is shown, or the parent for a first child.
        if (n.row() > 0)
            tree->scrollTo(n.siblingAtRow(n.row() - 1));
        else if (n.parent().isValid())
            tree->scrollTo(n.parent());
    }
}

void OrderingCommands::drop(QDropEvent* e) {
    // The drop is accepted before any check, so the drag always ends as a move, even when nothing
    // changes.
    e->acceptProposedAction();
    // The target key is read before highlight clears dropTarget_. An empty key, from a blank area
    // or a drag with no node, does nothing, as does dropping a node on itself.
    const QString target = dropTarget_.data(ObjectTreeModel::KeyRole).toString();
    const QString source = dragNode_;
    highlight({});
    if (target.isEmpty() || source.isEmpty() || target == source) return;
    const DropOutcome out = dropNode(p_.ws, source.toStdString(), target.toStdString());
    // Only SelectionToClear cancels the canvas selection.
    if (out == DropOutcome::SelectionToClear) p_.canvas.CancelSelection();
}

}  // namespace lasmira

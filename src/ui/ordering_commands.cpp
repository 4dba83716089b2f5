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
#include <QStatusBar>
#include <QToolButton>
#include <QTreeView>

#include "canvas/canvas.h"
#include "model/tree_layout.h"
#include "planning/ordering_ops.h"
#include "planning/tree_drop.h"
#include "ui/canvas_widget.h"
#include "ui/layer_panel.h"
#include "ui/main_window.h"
#include "ui/object_tree_model.h"
#include "ui/twips.h"

namespace lasmira {

namespace {

int modifierBits(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
           (m & Qt::AltModifier ? 4 : 0);
}

}  // namespace

OrderingCommands::OrderingCommands(MainWindow& window) : QObject(&window), w_(window) {
    wireCommands();
    wireTree();
}

void OrderingCommands::wireCommands() {
    ActionSet& actions = w_.actions();
    actions.onTriggered(ActionId::OrderTop, this, [this] { moveNode(NodeMove::Top); });
    actions.onTriggered(ActionId::OrderBottom, this, [this] { moveNode(NodeMove::Bottom); });
    actions.onTriggered(ActionId::OrderUp, this, [this] { moveNode(NodeMove::Up); });
    actions.onTriggered(ActionId::OrderDown, this, [this] { moveNode(NodeMove::Down); });
    actions.onTriggered(ActionId::OrderReverse, this, [this] { reverseCurrent(); });
    actions.onTriggered(ActionId::OrderMoveStart, this, [this] { moveCurrentStart(); });
    actions.onTriggered(ActionId::OrderJoin, this, [this] { joinCurrent(); });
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
    for (const auto& [index, f] : buttons) {
        if (auto* b = w_.findChild<QToolButton*>(QStringLiteral("Command16_%1").arg(index)))
            connect(b, &QToolButton::clicked, this, [f = f] { f(); });
    }

    w_.layerPanel()->moveSelectionToLayer = [this](int entry) { moveSelectionToLayer(entry); };
    w_.canvas().hooks().treeNodeClick = [this](const std::string& key) {
        nodeClick(QString::fromStdString(key));
    };
}

void OrderingCommands::wireTree() {
    QTreeView* tree = w_.treeView1();
    tree->setDragEnabled(false);  // the drag is ours, see startDrag
    tree->viewport()->setAcceptDrops(true);
    tree->installEventFilter(this);
    tree->viewport()->installEventFilter(this);
    connect(tree, &QTreeView::clicked, this, [this](const QModelIndex& i) {
        nodeClick(i.data(ObjectTreeModel::KeyRole).toString());
    });
    connect(tree, &QTreeView::doubleClicked, this, [this] {
        Workspace& ws = w_.workspace();
        const NodeId sel = ws.Tree.selected();
        if (sel == NoNode || ws.Tree.node(sel).Key.rfind('B', 0) != 0) return;
        Document& d = ws.Doc;
        if (d.BitmapSelectionCount() < 1) return;
        d.BitmapSelection[0] = d.BitmapSelection[1];
        if (auto& show = w_.canvas().hooks().showBitmapProperties) show(d.BitmapSelection[0]);
        w_.DrawAll();
    });
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                w_.workspace().Tree.setSelected(w_.treeModel()->nodeOf(current));
            });
}

void OrderingCommands::syncSelectedNodeToView() {
    QTreeView* tree = w_.treeView1();
    const QModelIndex i = w_.treeModel()->indexOf(w_.workspace().Tree.selected());
    if (!i.isValid()) return;
    tree->setCurrentIndex(i);
    tree->scrollTo(i);
}

void OrderingCommands::moveNode(NodeMove mode) {
    Workspace& ws = w_.workspace();
    ws.Tree.setSelected(w_.treeModel()->nodeOf(w_.treeView1()->currentIndex()));
    const MoveOutcome out = moveSelectedNode(ws, mode);
    if (out == MoveOutcome::SelectionMoved) w_.canvas().CancelSelection();
    if (out == MoveOutcome::Reordered || out == MoveOutcome::RootsReordered)
        syncSelectedNodeToView();
}

void OrderingCommands::reverseCurrent() {
    Canvas& c = w_.canvas();
    if (!c.state().idle()) return;
    const std::int32_t n = w_.workspace().Doc.CurrentShape;
    if (n == 0) return;
    reverseShape(w_.workspace().Doc, n);
    c.ShowStartMarker();
}

void OrderingCommands::moveCurrentStart() {
    Canvas& c = w_.canvas();
    if (!c.state().idle()) return;
    const std::int32_t n = w_.workspace().Doc.CurrentShape;
    if (n == 0) return;
    moveStartPoint(w_.workspace().Doc, n);
    c.ShowStartMarker();
}

void OrderingCommands::joinCurrent() {
    joinEndpoints(w_.workspace(), w_.workspace().Doc.CurrentShape);
}

void OrderingCommands::changeLayer(int layer) {
    if (changeCuttingLayer(w_.workspace(), layer)) w_.canvas().CancelSelection();
}

void OrderingCommands::moveSelectionToLayer(int entry) {
    if (entry >= 0 && entry < 8) {
        changeLayer(entry);
    } else if (entry >= 8 && entry <= 10) {
        if (moveEngravingToLayer(w_.workspace(), entry)) w_.canvas().CancelSelection();
    }
}

void OrderingCommands::nodeClick(const QString& key) {
    Workspace& ws = w_.workspace();
    Document& d = ws.Doc;
    Canvas& c = w_.canvas();
    c.ClearSelection();
    const NodeId node = ws.Tree.find(key.toStdString());
    if (node == NoNode || ws.Tree.node(node).Image == "S7") return;
    const std::string k = key.toStdString();
    if (k[0] == 'P') {
        if (const auto n = keyIndex(k)) c.SelectShape(*n);
    } else {
        c.SelectNodeItems(k);
    }
    QString size = QString::fromLatin1(NoSelectionText);
    if (d.SelectionCount() == 0) {
        d.CurrentShape = 0;
        if (d.BitmapSelectionCount() > 0) {
            c.ComputeSelectionExtent(d.SelectionExtent);
            size = QString::fromStdString(selectionSizeText(d.SelectionExtent));
        }
    } else {
        c.ComputeSelectionExtent(d.SelectionExtent);
        size = QString::fromStdString(selectionSizeText(d.SelectionExtent));
        d.CurrentShape = d.Selection[1];
    }
    if (auto* panel2 = w_.statusBar1()->findChild<QLabel*>(QStringLiteral("StatusBar1_Panel2")))
        panel2->setText(size);
    c.ShowStartMarker();
    if (QWidget* canvas = w_.picture1()) canvas->update();
}

QString OrderingCommands::keyAt(const QPoint& at) const {
    return w_.treeView1()->indexAt(at).data(ObjectTreeModel::KeyRole).toString();
}

bool OrderingCommands::eventFilter(QObject* watched, QEvent* event) {
    QTreeView* tree = w_.treeView1();
    if (watched == tree && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() != Qt::Key_Space) return false;
        Canvas& c = w_.canvas();
        if (!c.state().idle()) return false;
        const std::int32_t n = w_.workspace().Doc.CurrentShape;
        if (!(k->modifiers() & Qt::ShiftModifier) && n != 0) reverseShape(w_.workspace().Doc, n);
        c.ShowStartMarker();
        return true;
    }
    if (watched != tree->viewport()) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() == Qt::LeftButton) {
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
            if ((m->position().toPoint() - pressAt_).manhattanLength() <
                QApplication::startDragDistance())
                return true;
            pressed_ = false;
            startDrag();
            return true;
        }
        case QEvent::DragEnter: {
            auto* e = static_cast<QDragEnterEvent*>(event);
            if (!e->mimeData()->hasFormat(QString::fromLatin1(NodeMimeType))) return false;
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
    auto* drag = new QDrag(w_.treeView1());
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(NodeMimeType), dragNode_.toUtf8());
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

void OrderingCommands::highlight(const QModelIndex& target) {
    QTreeView* tree = w_.treeView1();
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
    if (stepExpandLatch(expandLatch_, modifierBits(e->modifiers())) && dropTarget_.isValid()) {
        QTreeView* tree = w_.treeView1();
        tree->setExpanded(dropTarget_, !tree->isExpanded(dropTarget_));
    }
    autoScroll(at);
    highlight(w_.treeView1()->indexAt(at));
    e->acceptProposedAction();
}

void OrderingCommands::autoScroll(const QPoint& at) {
    QTreeView* tree = w_.treeView1();
    // The margin is the font's weight (400 for a normal font) taken as twips.
    const int weight = twipsToPixels(tree->font().weight(), w_.logicalDpi());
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
        if (n.row() > 0)
            tree->scrollTo(n.siblingAtRow(n.row() - 1));
        else if (n.parent().isValid())
            tree->scrollTo(n.parent());
    }
}

void OrderingCommands::drop(QDropEvent* e) {
    e->acceptProposedAction();
    const QString target = dropTarget_.data(ObjectTreeModel::KeyRole).toString();
    const QString source = dragNode_;
    highlight({});
    if (target.isEmpty() || source.isEmpty() || target == source) return;
    const DropOutcome out = dropNode(w_.workspace(), source.toStdString(), target.toStdString());
    if (out == DropOutcome::SelectionToClear) w_.canvas().CancelSelection();
}

}  // namespace lasmira

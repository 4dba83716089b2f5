/*
 * wireCanvas joins one Canvas and its CanvasWidget to the window. It gives the widget its pens,
 * pointer images and table outline, and fills the widget's Window callbacks so canvas state
 * appears in the status panels, menu checks, selection-mode button and tree. It then binds menu
 * items and tool-bar buttons to canvas commands and fills canvas hooks used by other features. The
 * lambdas hold references to the parts, which must outlive the canvas's use of them. Connections
 * made with context end when context is destroyed. The MainWindow forwarders at the end pass calls
 * to canvas_, which must already be set.
 */
#include "ui/canvas_wiring.h"

#include <QAction>
#include <QLabel>
#include <QTreeView>

#include "canvas/canvas.h"
#include "planning/ordering_ops.h"
#include "ui/canvas_widget.h"
#include "ui/layer_panel.h"
#include "ui/main_window.h"
#include "ui/object_tree_model.h"

namespace lasmira {

namespace {

// The six selection modes: value, menu item, "SelMode" button image.
struct SelectionModeItem {
    std::uint8_t mode;
    ActionId item;
    const char* image;
};
// SelectCutOnly shares the "mulSel" picture with SelectAdd.
constexpr SelectionModeItem SelectionModeItems[] = {
    {SelectAdd, ActionId::SelectAdd, "mulSel"},
    {SelectSingle, ActionId::SelectSingle, "oneSel"},
    {SelectRemove, ActionId::SelectRemove, "delSel"},
    {SelectEngraving, ActionId::SelectEngraving, "engSel"},
    {SelectHiddenAdd, ActionId::SelectHidden, "shiSel"},
    {SelectCutOnly, ActionId::SelectCutOnly, "mulSel"},
};

// The view modes: value, menu item, tool-bar button.
struct ViewModeItem {
    std::uint8_t mode;
    ActionId item;
    ActionId button;
};
// The menu item and tool-bar button of each mode are checked and enabled together, so they stay in
// step. A mode matching none of them, such as idle, unchecks all of them.
constexpr ViewModeItem ViewModeItems[] = {
    {ModePan, ActionId::ViewPan, ActionId::ButtonPan},
    {ModeZoomIn, ActionId::ViewZoomIn, ActionId::ButtonZoomIn},
    {ModeZoomOut, ActionId::ViewZoomOut, ActionId::ButtonZoomOut},
};

}  // namespace

void wireCanvas(const CanvasWiringParts& p) {
    Canvas& c = p.canvas;
    CanvasWidget& w = p.widget;
    ActionSet& actions = p.actions;
    ImageList& buttonImages = p.images.ImageList3;
    LayerPanel& layers = p.layerPanel;
    QObject* context = &p.context;
    // The widget keeps only pointers to these parts and does not own them.
    w.setCanvas(&c);
    w.setPens(&layers.LayerPens());
    w.setPointerImages(&p.images.ImageList5);
    w.setTableOutline(&p.tableOutline);

    // ---- what the canvas shows around itself ----
    QLabel& selectionPanel = p.selectionPanel;
    QLabel& pointerPanel = p.pointerPanel;
    w.window.selectionText = [&selectionPanel](const QString& t) { selectionPanel.setText(t); };
    w.window.pointerText = [&pointerPanel](const QString& t) { pointerPanel.setText(t); };
    w.window.viewMode = [&actions](std::uint8_t checked) {
        for (const ViewModeItem& v : ViewModeItems) {
            actions[v.item]->setChecked(v.mode == checked);
            actions[v.button]->setChecked(v.mode == checked);
        }
    };
    w.window.viewModeItemsEnabled = [&actions](bool enabled) {
        for (const ViewModeItem& v : ViewModeItems) {
            actions[v.item]->setEnabled(enabled);
            actions[v.button]->setEnabled(enabled);
        }
    };
    // Every item's check is updated, so at most one stays checked. If no item matches the mode,
    // all are unchecked and the button keeps its picture.
    w.window.selectionMode = [&actions, &buttonImages](std::uint8_t mode) {
        for (const SelectionModeItem& s : SelectionModeItems) {
            actions[s.item]->setChecked(s.mode == mode);
            if (s.mode == mode) {
                QAction* button = actions[ActionId::ButtonSelectionMode];
                QString key = QString::fromLatin1(s.image);
                // The button's own picture is the "mulSel" one.
                if (!buttonImages.contains(key) && key == QLatin1String("mulSel"))
                    key = QStringLiteral("SelMode");
                button->setIcon(buttonImages.icon(key));
                button->setProperty("imageKey", QString::fromLatin1(s.image));
            }
        }
    };
    // The button starts with the key of the add mode before any mode has been shown.
    actions[ActionId::ButtonSelectionMode]->setProperty("imageKey", QStringLiteral("mulSel"));
    w.window.deleteEngravingEnabled = [&actions](bool enabled) {
        actions[ActionId::DeleteEngraving]->setEnabled(enabled);
    };
    QTreeView& tree = p.tree;
    ObjectTreeModel& treeModel = p.treeModel;
    w.window.treeNode = [&tree, &treeModel](const QString& key) {
        // A key the model does not know leaves the tree's current node unchanged.
        const QModelIndex i = treeModel.indexOfKey(key);
        if (i.isValid()) tree.setCurrentIndex(i);
    };

    // ---- commands of the menus and the tool bar ----
    for (const ViewModeItem& v : ViewModeItems) {
        // mode is copied into the lambda because v does not outlive the loop.
        const std::uint8_t mode = v.mode;
        actions.bind(v.item, v.button, context, [&c, mode] { c.toggleViewMode(mode); });
    }
    // The selection-mode button returns the canvas to the idle view mode rather than changing the
    // selection mode.
    actions.setButtonHandler(ActionId::ButtonSelectionMode, [&c] { c.SetViewMode(ModeIdle); });
    actions.bind(ActionId::EditDeselect, ActionId::ButtonDeselect, context,
                 [&c] { c.CancelSelection(); });
    actions.bind(ActionId::EditSelectAll, ActionId::ButtonSelectAll, context,
                 [&c] { c.SelectAll(); });
    actions.bind(ActionId::ViewDrawing, ActionId::ButtonFitDrawing, context,
                 [&c] { c.fitDrawing(); });
    actions.bind(ActionId::ViewTable, ActionId::ButtonFitTable, context, [&c] { c.fitTable(); });
    actions.onTriggered(ActionId::ViewShielded, context, [&c] { c.SelectShielded(); });
    for (const SelectionModeItem& s : SelectionModeItems) {
        const std::uint8_t mode = s.mode;
        actions.onTriggered(s.item, context, [&c, mode] { c.SetSelectionMode(mode); });
    }

    // ---- layer buttons ----
    QObject::connect(&layers, &LayerPanel::layerButtonClicked, context,
                     [&c](const QString& key, bool ctrl) { c.layerButton(key.toStdString(), ctrl); });
    // The layer panel asks this before acting, so it can tell whether a canvas command is running.
    layers.commandIdle = [&c] { return c.state().idle(); };

    // ---- hooks into other features ----
    Canvas::Hooks& h = c.hooks();
    h.showLayerEntry = [&layers](int entry) {
        // A negative entry selects nothing but still refreshes the panel from the layer table.
        if (entry >= 0) layers.selectListEntry(entry);
        layers.refreshFromTable();
    };
    Document& doc = p.ws.Doc;
    // These hooks act on the workspace document captured here by reference.
    h.reverseShape = [&doc](std::int32_t n) { reverseShape(doc, n); };
    h.moveStartPoint = [&doc](std::int32_t n) { moveStartPoint(doc, n); };
}

void MainWindow::FitView() { canvas_->FitView(); }
void MainWindow::ComputeDrawingExtent(Extent& out) { canvas_->ComputeDrawingExtent(out); }
void MainWindow::ShowStartMarker() { canvas_->ShowStartMarker(); }
void MainWindow::ClearSelection() { canvas_->ClearSelection(); }
void MainWindow::CancelSelection() { canvas_->CancelSelection(); }
void MainWindow::SelectShape(std::int32_t n) { canvas_->SelectShape(n); }
void MainWindow::ComputeSelectionExtent(Extent& out) { canvas_->ComputeSelectionExtent(out); }

}  // namespace lasmira

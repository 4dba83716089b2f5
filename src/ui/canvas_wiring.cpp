// The main window's side of the canvas: the view and selection commands of
// the menus and tool bar, the layer buttons, and what the canvas shows
// around itself (status panels, menu checks, button images, the tree's
// highlighted node).
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QStatusBar>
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
constexpr ViewModeItem ViewModeItems[] = {
    {ModePan, ActionId::ViewPan, ActionId::ButtonPan},
    {ModeZoomIn, ActionId::ViewZoomIn, ActionId::ButtonZoomIn},
    {ModeZoomOut, ActionId::ViewZoomOut, ActionId::ButtonZoomOut},
};

}  // namespace

void MainWindow::wireCanvas() {
    Canvas& c = *canvas_;
    CanvasWidget& w = *canvasWidget_;
    w.setCanvas(&c);
    w.setPens(&layerPanel_->LayerPens());
    w.setPointerImages(&images_.ImageList5);
    w.setTableOutline(shape6_);

    // ---- what the canvas shows around itself ----
    auto* panel2 = statusBar1_->findChild<QLabel*>(QStringLiteral("StatusBar1_Panel2"));
    auto* panel3 = statusBar1_->findChild<QLabel*>(QStringLiteral("StatusBar1_Panel3"));
    w.window.selectionText = [panel2](const QString& t) {
        if (panel2) panel2->setText(t);
    };
    w.window.pointerText = [panel3](const QString& t) {
        if (panel3) panel3->setText(t);
    };
    w.window.viewMode = [this](std::uint8_t checked) {
        for (const ViewModeItem& v : ViewModeItems) {
            actions_[v.item]->setChecked(v.mode == checked);
            actions_[v.button]->setChecked(v.mode == checked);
        }
    };
    w.window.viewModeItemsEnabled = [this](bool enabled) {
        for (const ViewModeItem& v : ViewModeItems) {
            actions_[v.item]->setEnabled(enabled);
            actions_[v.button]->setEnabled(enabled);
        }
    };
    w.window.selectionMode = [this](std::uint8_t mode) {
        for (const SelectionModeItem& s : SelectionModeItems) {
            actions_[s.item]->setChecked(s.mode == mode);
            if (s.mode == mode) {
                QAction* button = actions_[ActionId::ButtonSelectionMode];
                QString key = QString::fromLatin1(s.image);
                // The button's own picture is the "mulSel" one.
                if (!images_.ImageList3.contains(key) && key == QLatin1String("mulSel"))
                    key = QStringLiteral("SelMode");
                button->setIcon(images_.ImageList3.icon(key));
                button->setProperty("imageKey", QString::fromLatin1(s.image));
            }
        }
    };
    actions_[ActionId::ButtonSelectionMode]->setProperty("imageKey", QStringLiteral("mulSel"));
    w.window.deleteEngravingEnabled = [this](bool enabled) {
        actions_[ActionId::DeleteEngraving]->setEnabled(enabled);
    };
    w.window.treeNode = [this](const QString& key) {
        const QModelIndex i = treeModel_->indexOfKey(key);
        if (i.isValid()) treeView1_->setCurrentIndex(i);
    };

    // ---- commands of the menus and the tool bar ----
    for (const ViewModeItem& v : ViewModeItems) {
        const std::uint8_t mode = v.mode;
        actions_.bind(v.item, v.button, this, [&c, mode] { c.toggleViewMode(mode); });
    }
    actions_.setButtonHandler(ActionId::ButtonSelectionMode, [&c] { c.SetViewMode(ModeIdle); });
    actions_.bind(ActionId::EditDeselect, ActionId::ButtonDeselect, this,
                  [&c] { c.CancelSelection(); });
    actions_.bind(ActionId::EditSelectAll, ActionId::ButtonSelectAll, this,
                  [&c] { c.SelectAll(); });
    actions_.bind(ActionId::ViewDrawing, ActionId::ButtonFitDrawing, this,
                  [&c] { c.fitDrawing(); });
    actions_.bind(ActionId::ViewTable, ActionId::ButtonFitTable, this, [&c] { c.fitTable(); });
    actions_.onTriggered(ActionId::ViewShielded, this, [&c] { c.SelectShielded(); });
    for (const SelectionModeItem& s : SelectionModeItems) {
        const std::uint8_t mode = s.mode;
        actions_.onTriggered(s.item, this, [&c, mode] { c.SetSelectionMode(mode); });
    }

    // ---- layer buttons ----
    connect(layerPanel_, &LayerPanel::layerButtonClicked, this,
            [&c](const QString& key, bool ctrl) { c.layerButton(key.toStdString(), ctrl); });
    layerPanel_->commandIdle = [&c] { return c.state().idle(); };

    // ---- hooks into other features ----
    Canvas::Hooks& h = c.hooks();
    h.showLayerEntry = [this](int entry) {
        if (entry >= 0) {
            if (auto* list = layerPanel_->findChild<QComboBox*>(QStringLiteral("ImageCombo1")))
                list->setCurrentIndex(entry);
        }
        layerPanel_->refreshFromTable();
    };
    h.reverseShape = [this](std::int32_t n) { reverseShape(ws_.Doc, n); };
    h.moveStartPoint = [this](std::int32_t n) { moveStartPoint(ws_.Doc, n); };
}

void MainWindow::FitView() { canvas_->FitView(); }
void MainWindow::ComputeDrawingExtent(Extent& out) { canvas_->ComputeDrawingExtent(out); }
void MainWindow::ShowStartMarker() { canvas_->ShowStartMarker(); }
void MainWindow::ClearSelection() { canvas_->ClearSelection(); }
void MainWindow::CancelSelection() { canvas_->CancelSelection(); }
void MainWindow::SelectShape(std::int32_t n) { canvas_->SelectShape(n); }
void MainWindow::ComputeSelectionExtent(Extent& out) { canvas_->ComputeSelectionExtent(out); }

}  // namespace lasmira

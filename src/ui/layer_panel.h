// The layer panel on the side tab "图层" (Picture3): the layer list, colour
// swatch, parameter boxes, mode combos, "提交" and "放弃", and the layer
// buttons; plus the colours, pens and swatches derived from the layer table.
#pragma once

#include <QColor>
#include <QPen>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "model/workspace.h"
#include "ui/image_list.h"

namespace lasmira {

class LayerPanel : public QWidget {
    Q_OBJECT
public:
    LayerPanel(Workspace& ws, ImageLists& images, QWidget* parent = nullptr);
    ~LayerPanel() override;

    // Window load: swatches, image lists, list items, pens.
    void IniColor();
    // After any colour change and after every open.
    void LoadColor();

    // Reloads the panel from the layer table for the entry it shows, without
    // moving the selection (after a parameter dialog changed the table).
    void refreshFromTable();

    // Selects entry `entry` (0..11) in the layer list without picking it.
    void selectListEntry(int entry);

    // The layer table entry the panel shows (0..11), or -1 before IniColor.
    int shownEntry() const;

    // One solid pen of width 1 per layer table entry; pen 11 draws selected elements.
    const std::array<QPen, 12>& LayerPens() const { return pens_; }
    void deletePens();

    // Hooks wired by the main window and later features.
    std::function<bool()> commandIdle;                    // CommandMode and CommandStep are 0
    std::function<void(int entry)> moveSelectionToLayer;  // pick step 6 (cutting/engraving)

    // How the validation messages reach the operator; defaults to an
    // information box over the main window.
    std::function<void(const QString& text)> showMessage;
    // The colour dialog: returns the chosen colour, or nothing when cancelled.
    // Defaults to QColorDialog.
    std::function<std::optional<QColor>(const QColor& initial)> chooseColor;

signals:
    // Swatches, pens or tree images were rebuilt: redraw the canvas and the tree.
    void colorsRebuilt();
    // The colour for the current drawing layer indicator (Picture6).
    void currentLayerColorChanged(const QColor& color);
    // A layer button was clicked: key "L0".."L10", "全选", "撤消选定" or
    // "选定屏蔽对象"; ctrl is true when Ctrl was held (add to the selection).
    void layerButtonClicked(const QString& key, bool ctrl);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Controls;

    void buildControls();
    void rebuildImages();
    void rebuildPens();
    void setSwatch(const QColor& color);
    void pickEntry();
    void refresh();
    void submit();
    void discard();
    void chooseSwatchColor();
    void validateBox(int box);
    void applyPickToSelection(int entry);
    void message(const QString& text);

    Workspace& ws_;
    ImageLists& images_;
    std::array<QPen, 12> pens_;
    std::unique_ptr<Controls> c_;
};

}  // namespace lasmira

// The layer panel on the side tab "图层" (Picture3): the layer list, colour
// swatch, parameter boxes, mode combos, "提交" and "放弃", and the layer
// buttons; plus the colours, pens and swatches derived from the layer table.
#pragma once

#include <QPen>
#include <QWidget>
#include <array>
#include <functional>

#include "model/workspace.h"
#include "ui/image_list.h"

namespace lasmira {

class LayerPanel : public QWidget {
    Q_OBJECT
public:
    LayerPanel(Workspace& ws, ImageLists& images, QWidget* parent = nullptr);

    // Window load: swatches, image lists, list items, pens.
    void IniColor();
    // After any colour change and after every open.
    void LoadColor();

    // One solid pen of width 1 per layer table entry; pen 11 draws selected elements.
    const std::array<QPen, 12>& LayerPens() const { return pens_; }
    void deletePens();

    // Hooks wired by the main window and later features.
    std::function<bool()> commandIdle;                 // CommandMode and CommandStep are 0
    std::function<void(int entry)> moveSelectionToLayer;  // pick step 6 (cutting/engraving)

signals:
    // Swatches, pens or tree images were rebuilt: redraw the canvas and the tree.
    void colorsRebuilt();
    // The colour for the current drawing layer indicator (Picture6).
    void currentLayerColorChanged(const QColor& color);

private:
    Workspace& ws_;
    ImageLists& images_;
    std::array<QPen, 12> pens_;
    // The rest of the panel's state and controls live in layer_panel.cpp.
    struct Controls;
    Controls* c_ = nullptr;
};

}  // namespace lasmira

// Layer colours as the widgets see them: the 0x00BBGGRR table colour as a
// QColor and back, the small swatch pictures "L0".."L11", and the rebuild of
// the layer-button and object-tree image lists from the layer table.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <cstdint>

#include "model/layer_table.h"
#include "ui/image_list.h"

class QWidget;

namespace lasmira {

// Side of the swatch pictures in logical pixels.
inline constexpr int LayerSwatchSize = 16;

QColor layerColor(std::int32_t color);
std::int32_t tableColor(const QColor& color);

// A square picture filled with the colour inside a thin grey outline, so a
// black or a white layer still shows as a swatch.
QPixmap paintLayerSwatch(const QColor& color, int size = LayerSwatchSize);

// Black or white, whichever reads better on `background`: the one with the
// larger contrast ratio against the background's relative luminance (sRGB),
// so captions stay readable on a black, a blue or a yellow layer.
QColor textColorOn(const QColor& background);

// Fills the widget's background with a layer colour and writes its text in
// textColorOn that colour. Every caption or swatch on a layer colour goes
// through here.
void paintOnLayerColor(QWidget& widget, const QColor& color);

// A transparent picture standing in for one the source list lacks.
QPixmap blankPicture(int size = LayerSwatchSize);

// "L" followed by the entry number.
QString swatchKey(int entry);

// Refills ImageList2 and ImageList4 from the layer table:
// - ImageList4 first receives the first eleven pictures of ImageList1, by
//   position, re-keyed "S1".."S11";
// - ImageList2 receives "Selall", "unSel" and "Shield", copied from
//   ImageList3's "SelAll", "UnSel" and "Shield";
// - both then receive the twelve swatches "L0".."L11".
// Pictures missing from the source lists are replaced by blank ones.
void rebuildLayerImages(ImageLists& lists, const LayerTable& table);

}  // namespace lasmira

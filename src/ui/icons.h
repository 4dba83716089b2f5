// The program's own pictures, painted with QPainter: tool-bar buttons
// (ImageList3), tab and node pictures (ImageList1) and the pointer images of
// the view modes (ImageList5).
#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>

#include "ui/image_list.h"

namespace lasmira {

// Keys painted into ImageList3: every tool-bar button key plus the layer
// button and selection-mode pictures.
QStringList toolbarImageKeys();

// ImageList1's keys in list order. The layer panel copies the first eleven
// pictures of this list, in order, into the tree images "S1".."S11", so the
// order pairs each key's own use with a tree role:
//   position  key   own use                      tree image
//   0         S5    -                            S1  shape
//   1         S11   device folder (file tree)    S2  group
//   2         S13   open section header (eye)    S3  shielded engraving member
//   3         S6    -                            S4  engraving member
//   4         S9    tab "文档" (lined page)       S5  engraving object / bitmap
//   5         S14   closed section header        S6  hidden (shielded) shape
//   6         S7    -                            S7  deleted shape
//   7         S8    tab "操作" (laser head)       S8  "Engraving" root
//   8         S0    tab "顺序" (ordered list)     S9  "Cutting" root
//   9         S10   device file (job page)       S10 "Mix" root
//   10        S1    tab "图层" (layer stack)      S11 "M-Layer"
QStringList tabImageKeys();

// ImageList5's keys: "1" pan, "2" pan while the button is held, "3" zoom
// out, "4" zoom in.
QStringList pointerImageKeys();

// One picture of any of the lists, `size` logical pixels square.
QPixmap paintImage(const QString& key, int size, qreal devicePixelRatio = 1.0);

// Fills ImageList1 (16 px), ImageList3 (24 px) and ImageList5 (32 px).
void paintImageLists(ImageLists& lists, qreal devicePixelRatio = 1.0);

}  // namespace lasmira

// Keyed picture lists shared by the tool bars, the side tabs, the object
// tree and the layer panel (ImageList1..ImageList5 of the main window).
#pragma once

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace lasmira {

class ImageList {
public:
    void clear() {
        images_.clear();
        keys_.clear();
    }
    // A key added again replaces the picture and keeps its position.
    void add(const QString& key, const QPixmap& pixmap) {
        if (!images_.contains(key)) keys_.append(key);
        images_.insert(key, pixmap);
    }
    bool contains(const QString& key) const { return images_.contains(key); }
    QPixmap image(const QString& key) const { return images_.value(key); }
    QIcon icon(const QString& key) const {
        return images_.contains(key) ? QIcon(images_.value(key)) : QIcon();
    }
    const QStringList& keys() const { return keys_; }
    int count() const { return static_cast<int>(keys_.size()); }

private:
    QHash<QString, QPixmap> images_;
    QStringList keys_;
};

struct ImageLists {
    ImageList ImageList1;  // tab and node pictures "S0".."S14"
    ImageList ImageList2;  // layer-button images (swatches "L0".."L11", "Selall", "unSel", "Shield")
    ImageList ImageList3;  // tool-bar button images, keyed like the buttons
    ImageList ImageList4;  // object-tree images "S1".."S11" and swatches "L0".."L11"
    ImageList ImageList5;  // pointer images of the view modes
};

}  // namespace lasmira

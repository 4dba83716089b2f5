/*
 * Converts between the layer table's integer colours and QColor, paints the framed swatch
 * pictures, and picks black or white text for a coloured background. rebuildLayerImages refills
 * ImageList4 and ImageList2 from the fixed pictures in ImageList1 and ImageList3 and from one
 * swatch per layer entry. Each entry's swatch pixmap goes into both lists.
 */
#include "ui/layer_colors.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <cmath>

namespace lasmira {

QColor layerColor(std::int32_t color) {
    return QColor(colorRed(color), colorGreen(color), colorBlue(color));
}

std::int32_t tableColor(const QColor& color) {
    return makeColor(color.red(), color.green(), color.blue());
}

// For size 16, the colour fills the 14×14 square at (1,1) and the grey outline runs from 0 to 15.
// Because the outline is drawn at size − 1, it stays inside the pixmap.
QPixmap paintLayerSwatch(const QColor& color, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.fillRect(1, 1, size - 2, size - 2, color);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(0, 0, size - 1, size - 1);
    return pm;
}

namespace {

// Converts an sRGB channel value to linear light, as relative luminance requires.
double linearChannel(int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

}  // namespace

QColor textColorOn(const QColor& background) {
    const QColor c = background.toRgb();
    // Black wins when (l + 0.05)² > 0.0525, that is when l > about 0.179. Pure blue gives l =
    // 0.0722, so its text is white; yellow gives 0.9278, so its text is black.
    const double l = 0.2126 * linearChannel(c.red()) + 0.7152 * linearChannel(c.green()) +
                     0.0722 * linearChannel(c.blue());
    // Contrast with black (l + 0.05) / 0.05 against with white 1.05 / (l + 0.05).
    return (l + 0.05) * (l + 0.05) > 1.05 * 0.05 ? QColor(Qt::black) : QColor(Qt::white);
}

void paintOnLayerColor(QWidget& widget, const QColor& color) {
    // Without autofill the Window colour set in the palette would not be painted behind the
    // widget.
    widget.setAutoFillBackground(true);
    QPalette pal = widget.palette();
    pal.setColor(QPalette::Window, color);
    pal.setColor(QPalette::WindowText, textColorOn(color));
    widget.setPalette(pal);
}

QPixmap blankPicture(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

QString swatchKey(int entry) { return QStringLiteral("L%1").arg(entry); }

void rebuildLayerImages(ImageLists& lists, const LayerTable& table) {
    ImageList& tree = lists.ImageList4;
    ImageList& buttons = lists.ImageList2;
    // Both lists are cleared first, so keys come back in a fresh order and no stale picture
    // remains.
    tree.clear();
    buttons.clear();

    const QStringList& source = lists.ImageList1.keys();
    for (int i = 0; i < 11; ++i) {
        const QString key = QStringLiteral("S%1").arg(i + 1);
        // Copied by position, not by key, so the order of ImageList1 decides which picture each
        // tree image gets.
        tree.add(key, i < source.size() ? lists.ImageList1.image(source.at(i)) : blankPicture());
    }

    const std::pair<const char*, const char*> copies[] = {
        {"Selall", "SelAll"}, {"unSel", "UnSel"}, {"Shield", "Shield"}};
    for (const auto& [to, from] : copies) {
        const QString fromKey = QString::fromLatin1(from);
        buttons.add(QString::fromLatin1(to), lists.ImageList3.contains(fromKey)
                                                 ? lists.ImageList3.image(fromKey)
                                                 : blankPicture());
    }

    // One swatch is painted per entry and added to both lists under the same "L" key.
    for (int i = 0; i < LayerEntryCount; ++i) {
        const QPixmap swatch =
            paintLayerSwatch(layerColor(table[static_cast<std::size_t>(i)].Color));
        tree.add(swatchKey(i), swatch);
        buttons.add(swatchKey(i), swatch);
    }
}

}  // namespace lasmira

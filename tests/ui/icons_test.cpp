/*
 * Checks that the icon painter fills three image lists with exactly the expected keys in order,
 * each picture square at its list's size, partly inked, and unlike every earlier picture in its
 * list except one intended duplicate.
 */
#include "ui/icons.h"

#include <gtest/gtest.h>

#include <QImage>

#include "qt_app.h"

namespace lasmira {
namespace {

// Share of pixels that are not transparent.
double inked(const QPixmap& pm) {
    // Converting to ARGB32 gives every pixel an alpha channel; the share is pixels with alpha
    // above zero over width times height, so 64 inked pixels of a 16 by 16 picture give 0.25.
    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 0;
    return double(n) / (img.width() * img.height());
}

TEST(Icons, everyListedPictureIsPaintedAtItsSizeAndNoTwoAreAlike) {
    test::testApp();
    ImageLists lists;
    paintImageLists(lists);
    struct ListSpec {
        const char* name;
        const ImageList* list;
        QStringList keys;
        int size;
    };
    // Each spec pairs a list with the key list it must equal and the edge length of its square
    // pictures.
    const ListSpec specs[] = {{"ImageList1", &lists.ImageList1, tabImageKeys(), 16},
                              {"ImageList3", &lists.ImageList3, toolbarImageKeys(), 24},
                              {"ImageList5", &lists.ImageList5, pointerImageKeys(), 32}};
    for (const ListSpec& s : specs) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.list->keys(), s.keys);
        for (int i = 0; i < s.keys.size(); ++i) {
            const QString& key = s.keys[i];
            SCOPED_TRACE(key.toStdString());
            const QPixmap pm = s.list->image(key);
            ASSERT_EQ(pm.size(), QSize(s.size, s.size));
            const double ink = inked(pm);
            EXPECT_GT(ink, 0.04);  // something is drawn ...
            EXPECT_LT(ink, 0.95);  // ... and it is not a filled square
            // Comparing each picture only with those before it covers every pair once.
            for (int j = 0; j < i; ++j) {
                // "SelMode" starts with the multiple-selection picture.
                if (key == "mulSel" && s.keys[j] == "SelMode") continue;
                EXPECT_NE(pm.toImage(), s.list->image(s.keys[j]).toImage()) << "same as " << s.keys[j].toStdString();
            }
        }
    }
    // The one allowed match must really be a match.
    EXPECT_EQ(lists.ImageList3.image("SelMode").toImage(), lists.ImageList3.image("mulSel").toImage());
}

}  // namespace
}  // namespace lasmira

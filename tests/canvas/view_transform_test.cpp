#include "canvas/view_transform.h"

#include <gtest/gtest.h>

using namespace lasmira;

namespace {

Extent extent(double minX, double maxX, double minY, double maxY) {
    Extent e;
    e.MaxX = maxX;
    e.MinX = minX;
    e.MaxY = maxY;
    e.MinY = minY;
    return e;
}

}  // namespace

// Expected values worked by hand from the fit's definition: each span gets
// one extra millimetre, 50 pixels of margin come off each canvas side, the
// smaller scale wins, and the drawing's top-left corner lands on (25, 25).
TEST(FitView, theSmallerAxisScaleWinsAndTheTopLeftCornerSitsAt25Pixels) {
    struct Case {
        const char* what;
        Extent e;
        int w, h;
        double scale;
        std::int32_t ox, oy;
    };
    const Case cases[] = {
        // width: 950 / 601 = 1.580699; height: 650 / 401 = 1.620948 -> width.
        // oy = 25 + 1.580699 * 400 = 657.28 -> 657.
        {"width-limited table", extent(0, 600, 0, 400), 1000, 700, 950.0 / 601.0, 25, 657},
        // width: 750 / 101 = 7.4257; height: 350 / 301 = 1.162791 -> height.
        // oy = 25 + 1.162791 * 300 = 373.84 -> 374.
        {"height-limited strip", extent(0, 100, 0, 300), 800, 400, 350.0 / 301.0, 25, 374},
        // Offset extent: scale 950 / 201 = 4.726368 (height 650 / 101 = 6.43);
        // ox = 25 - 4.726368 * -50 = 261.32 -> 261; oy = 25 + 4.726368 * 80 = 403.11 -> 403.
        {"extent off the origin", extent(-50, 150, -20, 80), 1000, 700, 950.0 / 201.0, 261, 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d;
        d.DrawingExtent = c.e;
        FitView(d, c.w, c.h);
        EXPECT_DOUBLE_EQ(d.ViewScale, c.scale);
        EXPECT_EQ(d.ViewOriginX, c.ox);
        EXPECT_EQ(d.ViewOriginY, c.oy);
    }
}

TEST(FitView, originsExactlyHalfwayRoundToTheEvenPixel) {
    // Scale 1 (width 150 - 50 over 99 + 1 mm; the height scale is 2):
    // ox = 25 - 0.5 = 24.5 -> 24; oy = 25 + 10.5 = 35.5 -> 36.
    Document d;
    d.DrawingExtent = extent(0.5, 99.5, 0, 10.5);
    FitView(d, 150, 73);
    EXPECT_DOUBLE_EQ(d.ViewScale, 1.0);
    EXPECT_EQ(d.ViewOriginX, 24);
    EXPECT_EQ(d.ViewOriginY, 36);
}

TEST(FitView, tableOutlineHangsFromTheExtentTopLeftTwoPixelsOutside) {
    Document d;
    d.DrawingExtent = extent(0, 600, 0, 400);
    d.ViewScale = 1.5;
    d.ViewOriginX = 25;
    d.ViewOriginY = 625;
    const PixelRect r = tableOutline(d, 600, 400);
    EXPECT_EQ(r, (PixelRect{23.0, 23.0, 904.0, 604.0}));
}

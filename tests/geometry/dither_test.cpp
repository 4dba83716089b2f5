// Dithering: the share of dots on flat greys for every mode, the extremes,
// the threshold mode's agreement with the pixel rows, and dots spread over
// engraving lines that sample one pixel row several times.
#include "geometry/dither.h"

#include <gtest/gtest.h>

#include <vector>

#include "geometry/bitmap.h"

using namespace lasmira;

namespace {

Picture flatGrey(std::int32_t w, std::int32_t h, std::uint8_t grey) {
    Picture p;
    p.Width = w;
    p.Height = h;
    p.Argb.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                  0xFF000000u | (std::uint32_t{grey} << 16) | (std::uint32_t{grey} << 8) | grey);
    return p;
}

std::vector<std::int32_t> allRows(std::int32_t h) {
    std::vector<std::int32_t> rows;
    for (std::int32_t r = h - 1; r >= 0; --r) rows.push_back(r);
    return rows;
}

// Share of burnt pixels over rows in the layout of bitmap.h.
double dotShare(const std::vector<ScanLine>& rows, std::int32_t width) {
    double burnt = 0;
    for (const ScanLine& row : rows)
        for (std::size_t k = 1; k + 1 < row.Xs.size(); k += 2) burnt += row.Xs[k + 1] - row.Xs[k];
    return burnt / (static_cast<double>(width) * static_cast<double>(rows.size()));
}

constexpr DitherMode Patterned[] = {DitherMode::Floyd, DitherMode::Jarvis, DitherMode::Bayer};

}  // namespace

TEST(Dither, flatGreysBurnTheirShareOfDots) {
    for (const DitherMode mode : Patterned) {
        for (const int grey : {128, 64, 192, 230}) {
            SCOPED_TRACE(std::string(ditherName(mode)) + " grey " + std::to_string(grey));
            const Picture p = flatGrey(200, 160, static_cast<std::uint8_t>(grey));
            const double share = dotShare(ditheredRows(p, allRows(160), mode), 200);
            EXPECT_NEAR(share, (255 - grey) / 255.0, 0.02);
        }
    }
}

TEST(Dither, whiteNeverBurnsBlackAlwaysDoesTransparentIsWhite) {
    for (const DitherMode mode :
         {DitherMode::Threshold, DitherMode::Floyd, DitherMode::Jarvis, DitherMode::Bayer}) {
        SCOPED_TRACE(ditherName(mode));
        EXPECT_EQ(dotShare(ditheredRows(flatGrey(50, 20, 255), allRows(20), mode), 50), 0.0);
        EXPECT_EQ(dotShare(ditheredRows(flatGrey(50, 20, 0), allRows(20), mode), 50), 1.0);
        Picture clear = flatGrey(50, 20, 0);
        for (auto& px : clear.Argb) px &= 0x00FFFFFFu;
        EXPECT_EQ(dotShare(ditheredRows(clear, allRows(20), mode), 50), 0.0);
    }
}

TEST(Dither, thresholdGivesThePixelRowsOfTheLoadedPicture) {
    // A ramp across the 127/128 boundary and back.
    Picture p = flatGrey(256, 3, 0);
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 256; ++x) {
            const std::uint32_t g = static_cast<std::uint32_t>(y == 1 ? 255 - x : x);
            p.Argb[static_cast<std::size_t>(y * 256 + x)] = 0xFF000000u | (g << 16) | (g << 8) | g;
        }
    const std::vector<ScanLine> pixelRows = buildBitmapRows(p);
    const std::vector<std::int32_t> wanted{2, 1, 0, 3};  // 3: the top row again
    const std::vector<ScanLine> rows = ditheredRows(p, wanted, DitherMode::Threshold);
    ASSERT_EQ(rows.size(), wanted.size());
    for (std::size_t k = 0; k < wanted.size(); ++k)
        EXPECT_EQ(rows[k].Xs, pixelRows[static_cast<std::size_t>(wanted[k])].Xs) << k;
    EXPECT_EQ(rows[0].Xs, (std::vector<double>{0, 0, 128, 256}));  // top row: 0..127 dark
}

TEST(Dither, linesSamplingOnePixelRowGetTheirOwnDots) {
    // One grey pixel row burnt by eight lines (a picture scaled up at a
    // fine pitch): the dots spread over the lines, not one pattern repeated.
    const Picture p = flatGrey(64, 1, 128);
    const std::vector<std::int32_t> lines(8, 0);
    for (const DitherMode mode : Patterned) {
        SCOPED_TRACE(ditherName(mode));
        const std::vector<ScanLine> rows = ditheredRows(p, lines, mode);
        ASSERT_EQ(rows.size(), 8u);
        EXPECT_NE(rows[0].Xs, rows[1].Xs);
        EXPECT_NEAR(dotShare(rows, 64), 0.5, 0.02);
    }
}

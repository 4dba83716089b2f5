// Grey pictures as on/off dots for the engraving rows: the controller burns
// runs at one power, so shades become dot patterns.
//
// Darkness of a pixel: 255 minus its luminance (0.299 R + 0.587 G + 0.114 B
// after blending transparency over white, as in bitmap.h), 0 white .. 255
// black. Every mode burns, on a flat area of darkness d, about d / 255 of
// its dots:
// - Threshold: a dot where the pixel is dark in the sense of isDarkPixel
//   (luminance below 127.5), the rule pictures always had;
// - Floyd: Floyd–Steinberg error diffusion (7, 3, 5, 1 / 16), rows in
//   alternating directions;
// - Jarvis: Jarvis–Judice–Ninke error diffusion over two rows below (/ 48),
//   alternating directions;
// - Bayer: the ordered 8 x 8 Bayer matrix, a dot where d > (m + 0.5) · 255 / 64.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/drawing.h"

namespace lasmira {

enum class DitherMode : std::uint8_t { Threshold = 0, Floyd = 1, Jarvis = 2, Bayer = 3 };

// "threshold", "floyd", "jarvis", "bayer".
const char* ditherName(DitherMode mode);
std::optional<DitherMode> ditherFromName(std::string_view name);

std::uint8_t pixelDarkness(std::uint32_t argb);

// Dots (1 burn, 0 not) of a width x height grid of darkness values, rows
// top to bottom. `darkness` is used as scratch space for the error.
std::vector<std::uint8_t> ditherDots(std::vector<std::uint8_t> darkness, std::int32_t width,
                                     std::int32_t height, DitherMode mode);

// The engraving rows of `picture` for the given pixel rows (numbered from
// the bottom row 0 up; PixelHeight and above mean the top row), in that
// order, dithered together as one picture whose rows are those lines: so
// the dots are spread at the spacing of the engraving lines, not of the
// pixels. Each row in the layout of bitmap.h (Xs(0) = 0, the dark runs,
// Xs(XCount) = width); RefLine 0.
std::vector<ScanLine> ditheredRows(const Picture& picture, std::span<const std::int32_t> pixelRows,
                                   DitherMode mode);

}  // namespace lasmira

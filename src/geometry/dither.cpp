/*
 * Converts picture pixels into burn/no-burn dots for engraving rows. pixelDarkness maps an ARGB
 * pixel to a darkness from 0 to 255. ditherDots turns a grid of darkness values into a 0/1 grid,
 * using a threshold, the Bayer matrix, or serpentine error diffusion through the diffuse template.
 * ditheredRows collects the requested picture rows, dithers them as one grid, and encodes each row
 * as run edges in a ScanLine. ditherName and ditherFromName map modes to and from their text
 * names.
 */
#include "geometry/dither.h"

#include <algorithm>
#include <array>

#include "geometry/bitmap.h"

namespace lasmira {

namespace {

// The 8 x 8 Bayer index matrix (0..63).
constexpr std::array<std::array<std::uint8_t, 8>, 8> Bayer8 = {{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

// One kernel entry. dx is the offset along the row's direction and is mirrored on backward rows;
// dy counts rows below; w is the share over the divisor.
struct Weight {
    int dx, dy, w;
};

// Error diffusion in integers: darkness scaled by 64 held in int32 rows,
// the error spread by the kernel's weights over `divisor`. Rows alternate
// direction (serpentine) so that no drift builds up along one side.
// The kernel and its divisor are compile-time constants so that the loop
// over the weights unrolls and the divisions become multiplications.
template <const auto& kernel, int divisor>
std::vector<std::uint8_t> diffuse(const std::vector<std::uint8_t>& darkness, std::int32_t w,
                                  std::int32_t h) {
    // Fixed-point scale: darkness 255 becomes 16320, so fractions of the error survive integer
    // division by the divisor.
    constexpr int Scale = 64;
    const auto W = static_cast<std::size_t>(w);
    std::vector<std::uint8_t> dots(darkness.size());
    // Three rows of accumulated error, with a margin of two on each side.
    std::array<std::vector<std::int32_t>, 3> err;
    // Index x + 2 addresses column x. The kernels reach at most two rows down, so three rotating
    // row buffers are enough.
    for (auto& e : err) e.assign(W + 4, 0);
    for (std::int32_t y = 0; y < h; ++y) {
        const bool forward = (y & 1) == 0;
        // err[y % 3] was cleared cell by cell while row y - 3 was processed, so it now holds only
        // error pushed from rows y - 2 and y - 1.
        std::vector<std::int32_t>& cur = err[static_cast<std::size_t>(y % 3)];
        const std::size_t row = static_cast<std::size_t>(y) * W;
        for (std::int32_t i = 0; i < w; ++i) {
            const std::int32_t x = forward ? i : w - 1 - i;
            const std::size_t at = static_cast<std::size_t>(x) + 2;
            const std::int32_t value =
                darkness[row + static_cast<std::size_t>(x)] * Scale + cur[at];
            cur[at] = 0;
            // Darkness 100 with no carried error gives 6400, which is not above 8160, so no dot is
            // burned and all 6400 is carried on.
            const bool dot = 2 * value > 255 * Scale;  // above 127.5
            dots[row + static_cast<std::size_t>(x)] = dot ? 1 : 0;
            // Darkness 200 gives value 12800, a dot is burned, and the error is 12800 - 16320 =
            // -3520.
            const std::int32_t e = value - (dot ? 255 * Scale : 0);
            for (const Weight& k : kernel) {
                const std::int32_t nx = x + (forward ? k.dx : -k.dx);
                // Error that would land past either side or below the last row is dropped.
                if (nx < 0 || nx >= w || y + k.dy >= h) continue;
                // The division truncates toward zero, so Floyd sends -3520 · 7 / 16 = -1540 to the
                // right neighbour, and a little error is lost per share.
                err[static_cast<std::size_t>((y + k.dy) % 3)][static_cast<std::size_t>(nx) + 2] +=
                    e * k.w / divisor;
            }
        }
    }
    return dots;
}

// The weights sum to 16 and 48, the divisors passed to diffuse, so the error is spread in full
// apart from truncation.
constexpr std::array<Weight, 4> FloydKernel = {{{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
constexpr std::array<Weight, 12> JarvisKernel = {{{1, 0, 7},
                                                  {2, 0, 5},
                                                  {-2, 1, 3},
                                                  {-1, 1, 5},
                                                  {0, 1, 7},
                                                  {1, 1, 5},
                                                  {2, 1, 3},
                                                  {-2, 2, 1},
                                                  {-1, 2, 3},
                                                  {0, 2, 5},
                                                  {1, 2, 3},
                                                  {2, 2, 1}}};

}  // namespace

const char* ditherName(DitherMode mode) {
    switch (mode) {
        case DitherMode::Threshold:
            return "threshold";
        case DitherMode::Floyd:
            return "floyd";
        case DitherMode::Jarvis:
            return "jarvis";
        case DitherMode::Bayer:
            return "bayer";
    }
    // Reached for a value matching no enumerator, which falls back to the threshold name.
    return "threshold";
}

std::optional<DitherMode> ditherFromName(std::string_view name) {
    // Tries each mode's name in turn. The match is exact and case-sensitive; any other text gives
    // nullopt.
    for (const DitherMode m :
         {DitherMode::Threshold, DitherMode::Floyd, DitherMode::Jarvis, DitherMode::Bayer})
        if (name == ditherName(m)) return m;
    return std::nullopt;
}

std::uint8_t pixelDarkness(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    const std::uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    // Blends each channel over white by alpha: c·a + 255·(255 - a). A fully transparent pixel
    // therefore counts as white.
    const std::uint32_t white = 255 * (255 - a);
    // Luminance scaled by 1000 * 255 (over white), rounded to 0..255.
    const std::uint32_t lum = 299 * (r * a + white) + 587 * (g * a + white) + 114 * (b * a + white);
    // The luminance weights sum to 1000, so dividing by 255000 with rounding gives 0..255. Opaque
    // white gives grey 255 and darkness 0; opaque black gives darkness 255.
    const std::uint32_t grey = (lum + 1000u * 255u / 2) / (1000u * 255u);
    return static_cast<std::uint8_t>(255 - std::min<std::uint32_t>(grey, 255));
}

std::vector<std::uint8_t> ditherDots(std::vector<std::uint8_t> darkness, std::int32_t w,
                                     std::int32_t h, DitherMode mode) {
    // Non-positive sizes, or a buffer whose length is not w·h, give an empty result.
    if (w <= 0 || h <= 0 ||
        darkness.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
        return {};
    switch (mode) {
        case DitherMode::Floyd:
            return diffuse<FloydKernel, 16>(darkness, w, h);
        case DitherMode::Jarvis:
            return diffuse<JarvisKernel, 48>(darkness, w, h);
        case DitherMode::Bayer:
            for (std::int32_t y = 0; y < h; ++y) {
                // Both the matrix row and the matrix column repeat every 8 pixels.
                const auto& m = Bayer8[static_cast<std::size_t>(y & 7)];
                std::uint8_t* row =
                    darkness.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
                // Dots overwrite the darkness buffer in place. With m = 0 any d of 2 or more
                // burns; with m = 63 only d of 254 or more does.
                for (std::int32_t x = 0; x < w; ++x)
                    // d > (m + 0.5) * 255 / 64, in integers.
                    row[x] =
                        row[x] * 128 > (2 * m[static_cast<std::size_t>(x & 7)] + 1) * 255 ? 1 : 0;
            }
            return darkness;
        case DitherMode::Threshold:
            // Uses the same 127.5 cut as the error-diffusion decision.
            for (std::uint8_t& d : darkness) d = d > 127 ? 1 : 0;
            return darkness;
    }
    return {};
}

std::vector<ScanLine> ditheredRows(const Picture& picture, std::span<const std::int32_t> pixelRows,
                                   DitherMode mode) {
    const std::int32_t w = picture.Width, h = picture.Height;
    // No rows requested, or pixel data shorter than Width·Height, gives no rows.
    if (w <= 0 || h <= 0 || pixelRows.empty() ||
        picture.Argb.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
        return {};
    const auto W = static_cast<std::size_t>(w);
    const std::size_t n = pixelRows.size();
    auto lineOf = [&](std::int32_t r) {
        // Row r from the bottom is picture line h - 1 - r from the top.
        const std::int32_t clamped = std::clamp(r, 0, h - 1);
        return picture.Argb.data() + static_cast<std::size_t>(h - 1 - clamped) * W;
    };
    std::vector<std::uint8_t> dots;
    // Threshold mode skips darkness entirely and uses isDarkPixel per pixel.
    if (mode == DitherMode::Threshold) {
        // Exactly the rule of the pixel rows.
        dots.resize(n * W);
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t* line = lineOf(pixelRows[k]);
            for (std::size_t x = 0; x < W; ++x) dots[k * W + x] = isDarkPixel(line[x]) ? 1 : 0;
        }
    } else {
        std::vector<std::uint8_t> darkness(n * W);
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t* line = lineOf(pixelRows[k]);
            for (std::size_t x = 0; x < W; ++x) darkness[k * W + x] = pixelDarkness(line[x]);
        }
        // The requested rows become one grid in their given order, so error flows between
        // consecutive engraving lines rather than between picture lines.
        dots = ditherDots(std::move(darkness), w, static_cast<std::int32_t>(n), mode);
    }
    std::vector<ScanLine> rows(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint8_t* d = dots.data() + k * W;
        ScanLine& row = rows[k];
        // One allocation per row: a dithered row can hold thousands of runs.
        std::size_t edges = d[0] ? 1 : 0;
        // A leading dot plus each change between neighbours gives the number of run edges. A run
        // reaching the right edge has no closing change, which the +3 in reserve covers along with
        // the 0 and width entries.
        for (std::size_t x = 1; x < W; ++x) edges += d[x] != d[x - 1];
        row.Xs.reserve(edges + 3);
        row.Xs.push_back(0.0);
        // Each run of 1s adds a start and end pair. Row 0110 of width 4 yields Xs 0, 1, 3, 4 and
        // XCount 3.
        for (std::int32_t x = 0; x < w;) {
            if (!d[x]) {
                ++x;
                continue;
            }
            const std::int32_t start = x;
            while (x < w && d[x]) ++x;
            row.Xs.push_back(start);
            row.Xs.push_back(x);
        }
        row.Xs.push_back(w);
        // XCount is the index of the last entry, which holds the width.
        row.XCount = static_cast<std::int32_t>(row.Xs.size()) - 1;
    }
    return rows;
}

}  // namespace lasmira

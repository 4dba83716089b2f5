#include "planning/containment_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/numeric.h"

namespace lasmira::sorting {

namespace {

// An outline of extreme proportions (thousands of times longer than wide)
// would ask for a raster far beyond the usual 160000 pixels; it is drawn
// coarser instead.
constexpr double MaxRasterPixels = 4.0e6;

std::int64_t saturatedPixel(double v) {
    if (std::isnan(v)) return -1;
    return static_cast<std::int64_t>(roundHalfEven(std::clamp(v, -1.0e12, 1.0e12)));
}

}  // namespace

bool containmentGeometry(double maxX, double minX, double maxY, double minY, RasterGeometry& out) {
    const double w = roundHalfEven(maxX - minX);  // whole millimetres
    const double h = roundHalfEven(maxY - minY);
    const double area = 100.0 * w * h;
    if (!(area > 0.0) || !std::isfinite(area)) return false;
    double k = std::min(15.0, 10.0 * std::sqrt(160000.0 / area));
    for (;;) {
        const double width = roundHalfEven(w * k + 4.0);
        const double height = roundHalfEven(h * k + 4.0);
        if (width * height <= MaxRasterPixels) {
            out.k = k;
            out.width = static_cast<std::int32_t>(width);
            out.height = static_cast<std::int32_t>(height);
            break;
        }
        k *= 0.9 * std::sqrt(MaxRasterPixels / (width * height));
    }
    out.bx = roundHalfEven(-minX * out.k + 2.0);
    out.by = roundHalfEven(-minY * out.k + 2.0);
    return true;
}

std::pair<std::int64_t, std::int64_t> ContainmentRaster::pixelOf(const PointD& p) const {
    return {saturatedPixel(p.X * g_.k + g_.bx), saturatedPixel(p.Y * g_.k + g_.by)};
}

bool ContainmentRaster::inside(const PointD& p) const {
    const auto [x, y] = pixelOf(p);
    if (x < 0 || y < 0 || x >= g_.width || y >= g_.height) return false;
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(g_.width) +
                   static_cast<std::size_t>(x)] == Unknown;
}

void ContainmentRaster::plot(std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= g_.width || y >= g_.height) return;
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(g_.width) +
            static_cast<std::size_t>(x)] = Outline;
}

// A one-pixel line between two pixel positions (8-connected, both ends
// drawn). Parts beyond the raster are cut off first, so that a wild vertex
// cannot make the line long.
void ContainmentRaster::drawSegment(double x0, double y0, double x1, double y1) {
    const double lo[2] = {-1.0, -1.0};
    const double hi[2] = {static_cast<double>(g_.width), static_cast<double>(g_.height)};
    const double p0[2] = {x0, y0};
    const double d[2] = {x1 - x0, y1 - y0};
    double t0 = 0.0, t1 = 1.0;
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0.0) {
            if (p0[axis] < lo[axis] || p0[axis] > hi[axis]) return;
            continue;
        }
        double ta = (lo[axis] - p0[axis]) / d[axis];
        double tb = (hi[axis] - p0[axis]) / d[axis];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return;
    }
    std::int64_t ax = saturatedPixel(x0 + t0 * d[0]), ay = saturatedPixel(y0 + t0 * d[1]);
    const std::int64_t bx = saturatedPixel(x0 + t1 * d[0]), by = saturatedPixel(y0 + t1 * d[1]);
    const std::int64_t dx = std::abs(bx - ax), dy = -std::abs(by - ay);
    const std::int64_t sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
    std::int64_t err = dx + dy;
    for (;;) {
        plot(ax, ay);
        if (ax == bx && ay == by) break;
        const std::int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            ax += sx;
        }
        if (e2 <= dx) {
            err += dx;
            ay += sy;
        }
    }
}

// Scan-line fill of the 4-connected area around pixel (1, 1): every span is
// filled in one go and seeds only the runs next to it in the rows above and
// below, one seed per run.
void ContainmentRaster::fillOutside() {
    const std::int32_t w = g_.width, h = g_.height;
    if (w < 2 || h < 2) return;
    auto row = [&](std::int32_t y) {
        return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    };
    seeds_.clear();
    seeds_.emplace_back(1, 1);
    while (!seeds_.empty()) {
        const auto [x, y] = seeds_.back();
        seeds_.pop_back();
        std::uint8_t* r = row(y);
        if (r[x] != Unknown) continue;
        std::int32_t left = x, right = x;
        while (left > 0 && r[left - 1] == Unknown) --left;
        while (right + 1 < w && r[right + 1] == Unknown) ++right;
        std::memset(r + left, Outside, static_cast<std::size_t>(right - left + 1));
        for (std::int32_t ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= h) continue;
            const std::uint8_t* n = row(ny);
            std::int32_t i = left;
            while (i <= right) {
                if (n[i] != Unknown) {
                    ++i;
                    continue;
                }
                seeds_.emplace_back(i, ny);
                while (i <= right && n[i] == Unknown) ++i;
            }
        }
    }
}

void ContainmentRaster::build(const RasterGeometry& geometry, const std::vector<PointD>& outline) {
    g_ = geometry;
    pixels_.assign(g_.pixels(), Unknown);
    if (outline.empty()) return;
    auto px = [&](const PointD& p) {
        return std::pair<double, double>{roundHalfEven(p.X * g_.k + g_.bx),
                                         roundHalfEven(p.Y * g_.k + g_.by)};
    };
    auto prev = px(outline[0]);
    if (outline.size() == 1) {
        drawSegment(prev.first, prev.second, prev.first, prev.second);
    }
    for (std::size_t i = 1; i < outline.size(); ++i) {
        const auto cur = px(outline[i]);
        drawSegment(prev.first, prev.second, cur.first, cur.second);
        prev = cur;
    }
    fillOutside();
}

}  // namespace lasmira::sorting

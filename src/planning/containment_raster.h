// The inside test of the automatic sort: an outline drawn one pixel wide on
// a small raster (about 160000 pixels, at most 15 per mm) and the area
// connected to the raster's corner filled as outside. Pixels neither on the
// outline nor reached by the fill are inside.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "model/drawing.h"

namespace lasmira::sorting {

struct RasterGeometry {
    double k = 0.0;             // pixels per mm
    double bx = 0.0, by = 0.0;  // pixel of x is round(x k + bx)
    std::int32_t width = 0, height = 0;
    std::size_t pixels() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
};

// Raster geometry for an outline with the given box. False when the box is
// less than half a millimetre wide or high: such an outline holds nothing.
bool containmentGeometry(double maxX, double minX, double maxY, double minY, RasterGeometry& out);

class ContainmentRaster {
public:
    // Draws the polyline through `outline` (mm) and fills the outside. The
    // pixel buffer is reused from one outline to the next.
    void build(const RasterGeometry& geometry, const std::vector<PointD>& outline);
    // True when the pixel of p lies inside the outline (off the raster: no).
    bool inside(const PointD& p) const;
    std::size_t capacity() const { return pixels_.capacity(); }

private:
    enum : std::uint8_t { Unknown = 0, Outline = 1, Outside = 2 };
    std::pair<std::int64_t, std::int64_t> pixelOf(const PointD& p) const;
    void plot(std::int64_t x, std::int64_t y);
    void drawSegment(double x0, double y0, double x1, double y1);
    void fillOutside();

    RasterGeometry g_;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::pair<std::int32_t, std::int32_t>> seeds_;
};

}  // namespace lasmira::sorting

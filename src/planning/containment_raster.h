// The inside test of the automatic sort: an outline drawn one pixel wide on
// a small raster (about 160000 pixels, at most 15 per mm) and the area
// connected to the raster's corner taken as outside. Pixels neither on the
// outline nor connected to the corner are inside.
//
// Only the outline is stored, as spans of pixels per row: each row splits
// into runs of free pixels between them, runs of neighbouring rows that
// share a column are joined (4-connected), and the runs joined to the
// corner's run are the outside.
// Building costs time in the outline's length and the raster's height, not
// its area.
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
    // Draws the polyline through `outline` (mm) and finds the outside. The
    // buffers are reused from one outline to the next.
    void build(const RasterGeometry& geometry, const std::vector<PointD>& outline);
    // True when the pixel of p lies inside the outline (off the raster: no).
    bool inside(const PointD& p) const;
    // Bytes held by the buffers.
    std::size_t capacity() const;

private:
    // Outline pixels lo..hi of one row.
    struct Span {
        std::int32_t y, lo, hi;
    };
    std::pair<std::int64_t, std::int64_t> pixelOf(const PointD& p) const;
    void mark(std::int64_t y, std::int64_t lo, std::int64_t hi);
    void drawSegment(double x0, double y0, double x1, double y1);
    void sortOutline();
    void joinRuns();
    std::int32_t rootOf(std::int32_t run);
    // Outline spans of row y before or at column x.
    std::int32_t spansUpTo(std::int32_t x, std::int32_t y) const;
    bool isOutline(std::int32_t x, std::int32_t y) const;
    // Run of free pixel x in row y (x not an outline pixel).
    std::int32_t runOf(std::int32_t x, std::int32_t y) const;

    RasterGeometry g_;
    std::vector<Span> drawn_;  // as drawn, in no order
    std::vector<Span> scratch_;
    std::vector<std::int32_t> rowStart_;  // spans of row y: lo_/hi_[rowStart_[y], rowStart_[y + 1])
    std::vector<std::int32_t> lo_, hi_;   // ascending, at least one free pixel apart
    std::vector<std::int32_t> component_;  // per run: its union-find parent, then its root
    std::int32_t outside_ = -1;            // root of the corner's run, -1 when nothing is outside
};

// Answers ContainmentRaster::inside for most points without drawing the
// raster. It works on the polygon the raster draws (the outline's vertices
// rounded to pixels); the drawn line keeps within one pixel of it, a part
// cut off at the raster's edge included. A pixel farther than √2 pixels
// from every edge of the polygon is
// - inside when a closed loop of the polygon (first to last vertex, or the
//   loop after a lead-in) winds around it: a path of free pixels cannot
//   cross the drawn loop to the raster's corner;
// - outside when a straight way from it to the raster's left or bottom
//   edge (or right or top edge, where nothing is drawn on the last two
//   columns or rows) keeps farther than √2 pixels from every edge: every
//   pixel of the way is free, and so are the two outer columns and rows it
//   reaches, which join the corner's area.
// - outside, for an open polyline, when a slanted way to the pixel halfway
//   between its ends keeps farther than 2 pixels from every edge (walked
//   along rows and columns, its pixels keep within one pixel of it) and
//   that pixel has a straight way out as above.
// This needs every vertex at least two pixels from the left and bottom
// edges, which the raster geometry gives (the box's low corner lies on
// pixel 2). A pixel off the raster is outside. Anything else (Unknown) is
// left to the raster.
class OutlineCheck {
public:
    enum class Answer { Inside, Outside, Unknown };
    // Takes the outline (mm) as ContainmentRaster::build would draw it.
    void prepare(const RasterGeometry& geometry, const std::vector<PointD>& outline);
    Answer at(const PointD& p) const;

private:
    struct Edge {
        std::int32_t x0, y0, x1, y1;
    };
    // Edges by bands of rows or columns: list[start[b] .. start[b + 1])
    // index the edges reaching within 2 pixels of band b.
    struct Bands {
        std::int32_t size = 1;  // pixels per band
        std::vector<std::int32_t> start, list;
        void build(const std::vector<Edge>& edges, int axis, std::int32_t extent);
        std::int32_t bandOf(std::int64_t v) const;
    };
    bool wayOut(std::int64_t x, std::int64_t y) const;
    bool wayFar(const Bands& bands, std::int64_t along, std::int64_t x, std::int64_t y,
                std::int64_t tx, std::int64_t ty) const;

    RasterGeometry g_;
    bool usable_ = false;
    // Edges loopFirst_..loopLast_ form a closed loop (none: loopLast_ -1).
    std::int32_t loopFirst_ = 0, loopLast_ = -1;
    // Every vertex at least two pixels from the right or top edge.
    bool rightFree_ = false, topFree_ = false;
    // Open polyline: the pixel halfway between its ends, and whether a
    // straight way leads out of it.
    std::int32_t gapX_ = 0, gapY_ = 0;
    bool gapOut_ = false;
    std::vector<Edge> edges_;
    Bands rows_;
    // Bands of columns, built when a way up or down is first looked at.
    mutable Bands columns_;
    mutable bool columnsBuilt_ = false;
    std::int32_t columnsExtent_ = 0;
};

}  // namespace lasmira::sorting

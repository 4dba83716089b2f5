// Snapping of the drawing tools' clicks: the points offered (vertices of the
// selected shapes) and a grid over them, so finding the nearest one on a
// pointer move looks at a few cells rather than every point.
#pragma once

#include <cstdint>
#include <vector>

#include "model/drawing.h"

namespace lasmira {

// The snap points of a drawing tool, in Selection order: every vertex of a
// selected shape with fewer than 9 vertices, otherwise only its first and
// last vertex.
std::vector<PointD> BuildSnapPoints(const Document& doc);

// A uniform grid over a fixed set of points (mm). Cells are sized so that
// an evenly spread set holds about two points per cell; the points of a
// cell are kept in list order, so ties resolve to the earlier point.
class SnapIndex {
public:
    void build(std::vector<PointD> points);
    void clear();
    const std::vector<PointD>& points() const { return points_; }
    bool empty() const { return points_.empty(); }

    // Index of the point nearest to (x, y) whose squared distance, in single
    // precision, is below tolSq (mm²); among equal distances the first in
    // the list. -1 when no point is that close.
    std::int64_t nearest(double x, double y, double tolSq) const;

private:
    std::vector<PointD> points_;
    double minX_ = 0.0, minY_ = 0.0, cell_ = 1.0;
    std::int64_t cols_ = 0, rows_ = 0;
    std::vector<std::uint32_t> cellStart_;  // cols_ * rows_ + 1 offsets into order_
    std::vector<std::uint32_t> order_;      // point indices grouped by cell
};

}  // namespace lasmira

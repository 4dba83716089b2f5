#include "canvas/commands/snap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/numeric.h"

namespace lasmira {

namespace {

// Largest grid kept, cells (16 MB of offsets).
constexpr std::int64_t MaxCells = std::int64_t{1} << 22;

}  // namespace

std::vector<PointD> BuildSnapPoints(const Document& doc) {
    std::vector<PointD> out;
    for (std::int32_t i = 1; i <= doc.SelectionCount(); ++i) {
        const std::int32_t n = doc.Selection[static_cast<std::size_t>(i)];
        if (n < 1 || n > doc.ShapeCount()) continue;
        const Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
        const std::int32_t count =
            std::min(s.PointCount, static_cast<std::int32_t>(s.Points.size()) - 1);
        if (count < 1) continue;
        if (count < 9) {
            out.insert(out.end(), s.Points.begin() + 1, s.Points.begin() + 1 + count);
        } else {
            out.push_back(s.Points[1]);
            out.push_back(s.Points[static_cast<std::size_t>(count)]);
        }
    }
    return out;
}

void SnapIndex::clear() {
    points_.clear();
    cellStart_.clear();
    order_.clear();
    cols_ = rows_ = 0;
}

void SnapIndex::build(std::vector<PointD> points) {
    clear();
    // Points beyond what the 32-bit cell lists address, or not finite, are
    // never offered.
    std::erase_if(points,
                  [](const PointD& p) { return !std::isfinite(p.X) || !std::isfinite(p.Y); });
    if (points.size() >= std::numeric_limits<std::uint32_t>::max()) points.resize(0xFFFFFFF0u);
    points_ = std::move(points);
    if (points_.empty()) return;

    double maxX = points_[0].X, maxY = points_[0].Y;
    minX_ = maxX;
    minY_ = maxY;
    for (const PointD& p : points_) {
        minX_ = std::min(minX_, p.X);
        maxX = std::max(maxX, p.X);
        minY_ = std::min(minY_, p.Y);
        maxY = std::max(maxY, p.Y);
    }
    const double w = maxX - minX_, h = maxY - minY_;
    const double target =
        std::clamp(static_cast<double>(points_.size()) / 2.0, 1.0, static_cast<double>(MaxCells));
    if (w > 0 && h > 0)
        cell_ = std::sqrt(w * h / target);
    else
        cell_ = std::max(w, h) / target;  // all points on one axis-parallel line
    if (!(cell_ > 0) || !std::isfinite(cell_)) cell_ = std::max({w, h, 1.0});
    for (;;) {
        cols_ = static_cast<std::int64_t>(std::floor(w / cell_)) + 1;
        rows_ = static_cast<std::int64_t>(std::floor(h / cell_)) + 1;
        if (cols_ * rows_ <= MaxCells) break;
        cell_ *= 1.5;
    }

    const auto cellOf = [&](const PointD& p) {
        const auto cx = std::min(cols_ - 1, static_cast<std::int64_t>((p.X - minX_) / cell_));
        const auto cy = std::min(rows_ - 1, static_cast<std::int64_t>((p.Y - minY_) / cell_));
        return static_cast<std::size_t>(cy * cols_ + cx);
    };
    // Counting sort by cell; stable, so each cell lists its points in order.
    cellStart_.assign(static_cast<std::size_t>(cols_ * rows_) + 1, 0);
    for (const PointD& p : points_) ++cellStart_[cellOf(p) + 1];
    for (std::size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
    order_.resize(points_.size());
    std::vector<std::uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (std::size_t i = 0; i < points_.size(); ++i)
        order_[fill[cellOf(points_[i])]++] = static_cast<std::uint32_t>(i);
}

std::int64_t SnapIndex::nearest(double x, double y, double tolSq) const {
    if (points_.empty() || !(tolSq > 0) || !std::isfinite(x) || !std::isfinite(y)) return -1;
    const float tol = asSingle(tolSq);
    // The pointer's cell, possibly outside the grid; kept in a range where
    // the ring arithmetic below cannot overflow.
    constexpr double Far = 1e15;
    const auto px =
        static_cast<std::int64_t>(std::clamp(std::floor((x - minX_) / cell_), -Far, Far));
    const auto py =
        static_cast<std::int64_t>(std::clamp(std::floor((y - minY_) / cell_), -Far, Far));
    const double reach = std::sqrt(tolSq) / cell_ + 1.0;
    const std::int64_t maxRing =
        static_cast<std::int64_t>(std::min(std::ceil(reach), 4.0 * static_cast<double>(MaxCells)));

    std::int64_t best = -1;
    float bestD = tol;
    const auto visit = [&](std::int64_t cx, std::int64_t cy) {
        const auto c = static_cast<std::size_t>(cy * cols_ + cx);
        for (std::uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
            const std::uint32_t i = order_[k];
            const PointD& p = points_[i];
            const float d = asSingle(sq(p.X - x) + sq(p.Y - y));
            if (d < bestD || (best >= 0 && d == bestD && i < best)) {
                bestD = d;
                best = i;
            }
        }
    };
    // Rings of cells at growing Chebyshev distance from the pointer's cell.
    // Every point in ring k lies at least (k - 1) cells away, so the search
    // ends once that bound passes the best distance found (ties included:
    // an earlier point at the same distance may still come).
    // Rings that miss the grid are skipped: start at the first one reaching it.
    const std::int64_t first =
        std::max({std::int64_t{0}, -px, px - (cols_ - 1), -py, py - (rows_ - 1)});
    for (std::int64_t k = first; k <= maxRing; ++k) {
        if (k >= 2) {
            const double bound = static_cast<double>(k - 1) * cell_;
            if (asSingle(bound * bound) > bestD) break;
        }
        const std::int64_t x0 = px - k, x1 = px + k, y0 = py - k, y1 = py + k;
        if (x1 < 0 || y1 < 0 || x0 >= cols_ || y0 >= rows_) continue;
        if (x0 < 0 && y0 < 0 && x1 >= cols_ && y1 >= rows_) break;  // all outside the grid
        const std::int64_t cx0 = std::max<std::int64_t>(x0, 0), cx1 = std::min(x1, cols_ - 1);
        const std::int64_t cy0 = std::max<std::int64_t>(y0, 0), cy1 = std::min(y1, rows_ - 1);
        if (k == 0) {
            visit(px, py);
            continue;
        }
        // Bottom and top rows of the ring, then its left and right columns.
        if (y0 >= 0)
            for (std::int64_t cx = cx0; cx <= cx1; ++cx) visit(cx, y0);
        if (y1 < rows_)
            for (std::int64_t cx = cx0; cx <= cx1; ++cx) visit(cx, y1);
        const std::int64_t ry0 = std::max(cy0, y0 + 1), ry1 = std::min(cy1, y1 - 1);
        if (x0 >= 0)
            for (std::int64_t cy = ry0; cy <= ry1; ++cy) visit(x0, cy);
        if (x1 < cols_)
            for (std::int64_t cy = ry0; cy <= ry1; ++cy) visit(x1, cy);
    }
    return best;
}

}  // namespace lasmira

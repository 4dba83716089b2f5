#include "planning/sort_improve.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "model/numeric.h"
#include "planning/ordering_ops.h"

namespace lasmira::sorting {

namespace {

// Plain Euclidean distance: coordinates are millimetres of a drawing, far
// from overflow, so hypot's scaling is not needed (and costs several times
// as much in the inner loops).
double dist(const PointD& a, const PointD& b) {
    const double dx = a.X - b.X, dy = a.Y - b.Y;
    return std::sqrt(dx * dx + dy * dy);
}

// A move must gain more than this (mm) to be taken: rounding noise must not
// make the search go round in circles.
constexpr double MinGain = 1e-7;

// Work units charged per position a move shifts (Or-opt, one unit per
// RotateDiv positions) or reverses (2-opt, one per ReverseDiv): a shifted
// position costs a small part of a move evaluation. Moves may span the
// whole sequence: on large drawings the greedy start leaves paths next to
// each other on the sheet tens of thousands of positions apart, and moves
// capped at a shorter span could not join them.
constexpr std::int64_t RotateDiv = 8;
constexpr std::int64_t ReverseDiv = 8;

// Or-opt moves runs of up to this many paths.
constexpr std::int64_t MaxRun = 5;

// The joint choice of entries is skipped when it would take more distance
// evaluations than this (plus 64 per path).
constexpr std::int64_t MaxEntryWork = 10'000'000;

// The coarser greedy start takes at most this many entry places of a
// closed path, and runs only on lists of at most MaxCoarseStartPlaces
// places.
constexpr std::int32_t StartPlaces = 12;
constexpr std::int64_t MaxCoarseStartPlaces = 400'000;

// Places either side of the current entry that the joint choice of
// entries looks at when every place would be too much work.
constexpr std::int32_t EntryWindow = 4;

// Nearby paths looked at per entry point.
constexpr std::size_t NearbyPerPoint = 8;

// The progress callback runs after every this many work units.
constexpr std::int64_t ReportEvery = std::int64_t{1} << 16;

// The search stops when its work budget is spent.
struct BudgetSpent {};

const PointD& vertexAt(const Document& doc, PathMember m) {
    return doc.Shapes[static_cast<std::size_t>(m.shape)].Points[static_cast<std::size_t>(m.vertex)];
}

// The vertex at which a member is left: the other end of its shape.
PointD exitOfMember(const Document& doc, PathMember m) {
    const Shape& s = doc.Shapes[static_cast<std::size_t>(m.shape)];
    const std::int32_t last = usableVertexCount(s);
    return s.Points[static_cast<std::size_t>(m.vertex == 1 ? last : 1)];
}

// Square cells over the box of `points`: about `perCell` points per cell,
// and on a thin strip cells about two points long (square cells sized by the
// strip's area would be tiny, and a search away from the strip would run
// through thousands of empty rings); at most `cap` cells a side.
struct PointCells {
    double x0 = 0.0, y0 = 0.0, cell = 1.0;
    std::int64_t w = 1, h = 1;
    std::int64_t cellX(double x) const {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>((x - x0) / cell), 0, w - 1);
    }
    std::int64_t cellY(double y) const {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>((y - y0) / cell), 0, h - 1);
    }
};

PointCells cellsOver(const std::vector<PointD>& points, double perCell, std::int64_t cap) {
    PointCells g;
    double x1 = -1e300, y1 = -1e300;
    g.x0 = g.y0 = 1e300;
    for (const PointD& q : points) {
        g.x0 = std::min(g.x0, q.X);
        g.y0 = std::min(g.y0, q.Y);
        x1 = std::max(x1, q.X);
        y1 = std::max(y1, q.Y);
    }
    const double w = std::max(x1 - g.x0, 1e-6), h = std::max(y1 - g.y0, 1e-6);
    const auto count = static_cast<double>(points.size());
    g.cell = std::max({std::sqrt(w * h * perCell / count), std::max(w, h) * 2.0 / count, 1e-3});
    g.w = std::min<std::int64_t>(static_cast<std::int64_t>(w / g.cell) + 1, cap);
    g.h = std::min<std::int64_t>(static_cast<std::int64_t>(h / g.cell) + 1, cap);
    g.cell = std::max(w / static_cast<double>(g.w), h / static_cast<double>(g.h)) * 1.000001;
    return g;
}


// Points bucketed over the cells of a PointCells grid (about two a cell),
// each with the path it belongs to, in one array (point and path together,
// so that a scan touches one cache line per point). A cell's points run from
// start_[cell] for size_[cell] points; every cell has room for all points
// that fall in it, so a point may be added late (add). nearest() scans rings
// of cells around a point for the nearest point whose path is not `gone`,
// dropping a gone point when it meets it by moving the cell's last point
// into its slot; ties go to the point met first.
class RingBuckets {
public:
    RingBuckets(const std::vector<PointD>& points, RingStorage& storage)
        : points_(points), grid_(cellsOver(points, 2.0, 4096)), items_(storage.items),
          cellOf_(storage.cellOf), start_(storage.start), size_(storage.size) {
        items_.resize(points.size());
        cellOf_.resize(points.size());
        const auto cells = static_cast<std::size_t>(grid_.w * grid_.h);
        start_.assign(cells + 1, 0);
        size_.assign(cells, 0);
        for (std::size_t i = 0; i < points.size(); ++i) {
            cellOf_[i] = static_cast<std::uint32_t>(grid_.cellX(points[i].X) * grid_.h +
                                                    grid_.cellY(points[i].Y));
            ++start_[cellOf_[i] + 1];
        }
        for (std::size_t c = 1; c <= cells; ++c) start_[c] += start_[c - 1];
    }

    // Puts point i (of the points given) of path `path` into its cell.
    void add(std::size_t i, std::int32_t path) {
        const std::uint32_t c = cellOf_[i];
        items_[static_cast<std::size_t>(start_[c] + size_[c]++)] = {
            points_[i], path, static_cast<std::int32_t>(i)};
    }

    // Number of the nearest point to `from` whose path is not gone, -1 when
    // there is none; `scanned` grows by the points looked at.
    std::int32_t nearest(const PointD& from, const std::vector<char>& gone,
                         std::int64_t& scanned) {
        const std::int64_t hx = grid_.cellX(from.X), hy = grid_.cellY(from.Y);
        double best = 1e300;
        std::int32_t bestIndex = -1;
        for (std::int64_t r = 0;; ++r) {
            bool any = false;
            for (std::int64_t x = hx - r; x <= hx + r; ++x) {
                if (x < 0 || x >= grid_.w) continue;
                const bool side = x == hx - r || x == hx + r;
                for (std::int64_t y = hy - r; y <= hy + r; y += (side || r == 0) ? 1 : 2 * r) {
                    if (y < 0 || y >= grid_.h) continue;
                    any = true;
                    const auto c = static_cast<std::size_t>(x * grid_.h + y);
                    Item* e = items_.data() + start_[c];
                    std::int32_t& size = size_[c];
                    for (std::int32_t i = 0; i < size;) {
                        ++scanned;
                        if (gone[static_cast<std::size_t>(e[i].path)]) {
                            e[i] = e[size - 1];
                            --size;
                            continue;
                        }
                        const double d = dist(from, e[i].at);
                        if (d < best) {
                            best = d;
                            bestIndex = e[i].index;
                        }
                        ++i;
                    }
                }
            }
            if (bestIndex >= 0 && best <= static_cast<double>(r) * grid_.cell) break;
            if (!any && r > std::max(grid_.w, grid_.h) + 1) break;
        }
        return bestIndex;
    }

private:
    using Item = RingStorage::Item;
    const std::vector<PointD>& points_;
    PointCells grid_;
    std::vector<Item>& items_;
    std::vector<std::uint32_t>& cellOf_;
    std::vector<std::int32_t>&start_, &size_;
};

}  // namespace

void OrderImprover::NearestPoints::build(const std::vector<PointD>& points) {
    points_.clear();
    cellStart_.clear();
    if (points.empty()) return;
    const PointCells g = cellsOver(points, 4.0, 1024);  // about four points per cell
    x0_ = g.x0;
    y0_ = g.y0;
    cell_ = g.cell;
    w_ = g.w;
    h_ = g.h;
    auto cellOf = [&](const PointD& q) {
        return static_cast<std::size_t>(g.cellX(q.X) * h_ + g.cellY(q.Y));
    };
    cellStart_.assign(static_cast<std::size_t>(w_ * h_) + 1, 0);
    for (const PointD& q : points) ++cellStart_[cellOf(q) + 1];
    for (std::size_t i = 1; i < cellStart_.size(); ++i) cellStart_[i] += cellStart_[i - 1];
    points_.resize(points.size());
    std::vector<std::int32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (const PointD& q : points) points_[static_cast<std::size_t>(fill[cellOf(q)]++)] = q;
}

double OrderImprover::NearestPoints::distance(const PointD& p) const {
    const auto hx = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::floor((p.X - x0_) / cell_)), 0, w_ - 1);
    const auto hy = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::floor((p.Y - y0_) / cell_)), 0, h_ - 1);
    // Rings around the cell nearest to p; a point p outside the grid is
    // measured from the grid's edge, hence the offset.
    const double outside =
        std::hypot(std::max({x0_ - p.X, p.X - (x0_ + static_cast<double>(w_) * cell_), 0.0}),
                   std::max({y0_ - p.Y, p.Y - (y0_ + static_cast<double>(h_) * cell_), 0.0}));
    double best = 1e300;
    for (std::int64_t r = 0; r <= std::max(w_, h_); ++r) {
        for (std::int64_t x = hx - r; x <= hx + r; ++x) {
            if (x < 0 || x >= w_) continue;
            const bool side = x == hx - r || x == hx + r;
            for (std::int64_t y = hy - r; y <= hy + r; y += (side || r == 0) ? 1 : 2 * r) {
                if (y < 0 || y >= h_) continue;
                const auto c = static_cast<std::size_t>(x * h_ + y);
                for (std::int32_t i = cellStart_[c]; i < cellStart_[c + 1]; ++i)
                    best = std::min(best, dist(p, points_[static_cast<std::size_t>(i)]));
            }
        }
        // Every point not yet seen lies at least r cells from p's cell.
        if (best <= outside + static_cast<double>(r) * cell_) break;
    }
    return best;
}

void OrderImprover::setNextTargets(const std::vector<PointD>& targets) { next_.build(targets); }

double OrderImprover::join(const PointD& out, bool hasNext, const PointD& next) const {
    return hasNext ? dist(out, next) : endCost(out);
}

std::int64_t OrderImprover::budgetFor(std::int32_t paths) {
    return 6'000'000 + std::int64_t{400} * std::max(paths, 0);
}

std::int32_t OrderImprover::countPlaces(std::int32_t path) const {
    const CutPath& p = paths_->paths[static_cast<std::size_t>(path)];
    if (p.closed) return p.count;
    if (p.count != 1) return 0;
    const Shape& s = doc_->Shapes[static_cast<std::size_t>(paths_->member(p, 1).shape)];
    const std::int32_t last = usableVertexCount(s);
    // A closed shape whose outline returns exactly to its first vertex can
    // start anywhere ("移动起点" moves its start the same way).
    if ((s.Flags & ShapeClosed) == 0 || last < 4 ||
        !(s.Points[1] == s.Points[static_cast<std::size_t>(last)]))
        return 0;
    return last - 1;
}

PointD OrderImprover::computePlacePoint(std::int32_t path, std::int32_t place) const {
    const CutPath& p = paths_->paths[static_cast<std::size_t>(path)];
    if (p.closed) return vertexAt(*doc_, paths_->member(p, place));
    const PathMember m = paths_->member(p, 1);
    const Shape& s = doc_->Shapes[static_cast<std::size_t>(m.shape)];
    const std::int32_t last = usableVertexCount(s);
    // Vertex `place` counted in the cutting direction (the path may enter
    // the shape at its last vertex).
    const std::int32_t v = m.vertex == 1 ? place : last + 1 - place;
    return s.Points[static_cast<std::size_t>(v)];
}

void OrderImprover::setEntry(std::int32_t path, bool forwards, std::int32_t place) {
    const auto i = static_cast<std::size_t>(path);
    forwards_[i] = forwards ? 1 : 0;
    place_[i] = place;
    if (place > 0) {
        // A closed path is left where it was entered (a chained outline
        // within the node spacing of it).
        in_[i] = out_[i] = placePoint(path, place);
        return;
    }
    const CutPath& p = paths_->paths[static_cast<std::size_t>(path)];
    const PointD a = vertexAt(*doc_, paths_->member(p, 1));
    const PointD b = vertexAt(*doc_, p.end);
    in_[i] = forwards ? a : b;
    out_[i] = forwards ? b : a;
}

void OrderImprover::flip(std::int32_t path) {
    const auto i = static_cast<std::size_t>(path);
    if (place_[i] > 0) return;
    forwards_[i] = forwards_[i] ? 0 : 1;
    std::swap(in_[i], out_[i]);
}

PointD OrderImprover::exitAt(std::int64_t i) const {
    return i < 0 ? start_ : outOf(tour_[static_cast<std::size_t>(i)]);
}

// Idle travel of the current order as it will be cut: a chained outline is
// left at the exit of the member before its entry member, which may differ
// from its entry within the node spacing.
double OrderImprover::travel() const {
    PointD head = start_;
    double sum = 0.0;
    for (const std::int32_t p : tour_) {
        sum += dist(head, inOf(p));
        head = outOf(p);
        const CutPath& c = paths_->paths[static_cast<std::size_t>(p)];
        if (c.closed) {
            const std::int32_t k = place_[static_cast<std::size_t>(p)];
            head = exitOfMember(*doc_, paths_->member(c, k == 1 ? c.count : k - 1));
        }
    }
    return sum;
}

double OrderImprover::objective() const {
    return tour_.empty() ? 0.0 : travel() + endCost(outOf(tour_.back()));
}

bool OrderImprover::spend(std::int64_t units) {
    used_ += units;
    if (used_ >= nextReport_) {
        nextReport_ = used_ + ReportEvery;
        (*progress_)(std::min(1.0, static_cast<double>(used_) / static_cast<double>(budget_)));
    }
    return used_ < budget_;
}

// Paths that lie inside a closed path are kept before it. The inside test is
// the one of the ordering (box within the outline's box, points of the path
// on inside pixels of the outline's raster), taken for any way the path may
// be entered; only pairs that the starting order already has inner first are
// recorded, so the starting order is always a valid one.
void OrderImprover::findPrecedence(const std::vector<Placement>& initial) {
    const std::int32_t n = paths_->count();
    std::vector<std::int32_t>& initPos = precScratch_.initPos;
    initPos.assign(static_cast<std::size_t>(n) + 1, 0);
    for (std::size_t i = 0; i < initial.size(); ++i)
        initPos[static_cast<std::size_t>(initial[i].path)] = static_cast<std::int32_t>(i);
    // The points of each path tested against an outline: the entry vertex,
    // the second and the second-to-last vertex of the entry shape, and the
    // end. Gathered once, so that the tests read one record per candidate.
    std::vector<std::array<PointD, 4>>& testPoints = precScratch_.testPoints;
    testPoints.resize(static_cast<std::size_t>(n) + 1);
    for (std::int32_t q = 1; q <= n; ++q) {
        const CutPath& c = paths_->paths[static_cast<std::size_t>(q)];
        const PathMember first = paths_->member(c, 1);
        const Shape& s = doc_->Shapes[static_cast<std::size_t>(first.shape)];
        const std::int32_t last = usableVertexCount(s);
        testPoints[static_cast<std::size_t>(q)] = {
            vertexAt(*doc_, first), s.Points[static_cast<std::size_t>(std::min(2, last))],
            s.Points[static_cast<std::size_t>(std::max(1, last - 1))], vertexAt(*doc_, c.end)};
    }

    // Paths bucketed by the lower-left corner of their boxes.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (std::int32_t p = 1; p <= n; ++p) {
        const CutPath& c = paths_->paths[static_cast<std::size_t>(p)];
        x0 = std::min(x0, c.MinX);
        y0 = std::min(y0, c.MinY);
        x1 = std::max(x1, c.MinX);
        y1 = std::max(y1, c.MinY);
    }
    const double w = std::max(x1 - x0, 1e-9), h = std::max(y1 - y0, 1e-9);
    const double cellSize = std::max(std::sqrt(w * h / std::max(n, 1)), 1e-6);
    const auto gw = static_cast<std::int64_t>(std::min(w / cellSize, 4096.0)) + 1;
    const auto gh = static_cast<std::int64_t>(std::min(h / cellSize, 4096.0)) + 1;
    auto cellX = [&](double x) {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>((x - x0) / w * (gw - 1) + 0.5), 0,
                                        gw - 1);
    };
    auto cellY = [&](double y) {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>((y - y0) / h * (gh - 1) + 0.5), 0,
                                        gh - 1);
    };
    std::vector<std::int32_t>& cellStart = precScratch_.cellStart;
    cellStart.assign(static_cast<std::size_t>(gw * gh) + 1, 0);
    // Each path's box and starting position, in cell order (read one after
    // another by the scans below).
    std::vector<PrecedenceScratch::Item>& items = precScratch_.items;
    items.resize(static_cast<std::size_t>(n));
    for (std::int32_t p = 1; p <= n; ++p) {
        const CutPath& c = paths_->paths[static_cast<std::size_t>(p)];
        ++cellStart[static_cast<std::size_t>(cellX(c.MinX) * gh + cellY(c.MinY)) + 1];
    }
    for (std::size_t i = 1; i < cellStart.size(); ++i) cellStart[i] += cellStart[i - 1];
    {
        std::vector<std::int32_t>& fill = precScratch_.fill;
        fill.assign(cellStart.begin(), cellStart.end() - 1);
        for (std::int32_t p = 1; p <= n; ++p) {
            const CutPath& c = paths_->paths[static_cast<std::size_t>(p)];
            const auto cell = static_cast<std::size_t>(cellX(c.MinX) * gh + cellY(c.MinY));
            items[static_cast<std::size_t>(fill[cell]++)] = {
                c.MinX, c.MinY, c.MaxX, c.MaxY, p, initPos[static_cast<std::size_t>(p)]};
        }
    }

    std::vector<std::pair<std::int32_t, std::int32_t>>& pairs = precScratch_.pairs;  // (inner, outer)
    pairs.clear();
    for (std::int32_t p = 1; p <= n; ++p) {
        const CutPath& outer = paths_->paths[static_cast<std::size_t>(p)];
        if (outer.count == 1 &&
            usableVertexCount(
                doc_->Shapes[static_cast<std::size_t>(paths_->member(outer, 1).shape)]) == 2)
            continue;
        RasterGeometry geometry;
        if (!containmentGeometry(outer.MaxX, outer.MinX, outer.MaxY, outer.MinY, geometry))
            continue;
        // The outline is taken up at the first candidate; the raster is
        // drawn only for a point the quick check leaves open.
        bool prepared = false, drawn = false;
        const std::int32_t outerPos = initPos[static_cast<std::size_t>(p)];
        const std::int64_t cx0 = cellX(outer.MinX), cx1 = cellX(outer.MaxX);
        const std::int64_t cy0 = cellY(outer.MinY), cy1 = cellY(outer.MaxY);
        for (std::int64_t cx = cx0; cx <= cx1; ++cx) {
            for (std::int64_t cy = cy0; cy <= cy1; ++cy) {
                const auto cell = static_cast<std::size_t>(cx * gh + cy);
                for (std::int32_t i = cellStart[cell]; i < cellStart[cell + 1]; ++i) {
                    const PrecedenceScratch::Item& c = items[static_cast<std::size_t>(i)];
                    const std::int32_t q = c.path;
                    if (q == p) continue;
                    if (c.initPos > outerPos) continue;
                    if (!(c.maxX <= outer.MaxX && c.maxY <= outer.MaxY && c.minX >= outer.MinX &&
                          c.minY >= outer.MinY))
                        continue;
                    if (!prepared) {
                        outline_.clear();
                        for (std::int32_t k = 1; k <= outer.count; ++k) {
                            const PathMember m = paths_->member(outer, k);
                            const Shape& s = doc_->Shapes[static_cast<std::size_t>(m.shape)];
                            const std::int32_t last = usableVertexCount(s);
                            if (m.vertex == 1) {
                                for (std::int32_t v = 1; v < last; ++v)
                                    outline_.push_back(s.Points[static_cast<std::size_t>(v)]);
                            } else {
                                for (std::int32_t v = last; v >= 2; --v)
                                    outline_.push_back(s.Points[static_cast<std::size_t>(v)]);
                            }
                        }
                        outline_.push_back(vertexAt(*doc_, outer.end));
                        check_.prepare(geometry, outline_);
                        prepared = true;
                    }
                    // Inside when any of these points is on an inside pixel.
                    const std::array<PointD, 4>& points = testPoints[static_cast<std::size_t>(q)];
                    std::array<OutlineCheck::Answer, 4> answers{};
                    bool inside = false, open = false;
                    for (std::size_t k = 0; k < points.size() && !inside; ++k) {
                        answers[k] = check_.at(points[k]);
                        inside = answers[k] == OutlineCheck::Answer::Inside;
                        open = open || answers[k] == OutlineCheck::Answer::Unknown;
                    }
                    if (!inside && open) {
                        if (!drawn) {
                            raster_.build(geometry, outline_);
                            drawn = true;
                        }
                        for (std::size_t k = 0; k < points.size() && !inside; ++k)
                            inside = answers[k] == OutlineCheck::Answer::Unknown &&
                                     raster_.inside(points[k]);
                    }
                    if (inside) pairs.emplace_back(q, p);
                }
            }
        }
    }

    auto compress = [&](bool byInner, std::vector<std::int32_t>& start,
                        std::vector<std::int32_t>& list) {
        start.assign(static_cast<std::size_t>(n) + 2, 0);
        for (const auto& [q, p] : pairs) ++start[static_cast<std::size_t>(byInner ? q : p) + 1];
        for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
        list.resize(pairs.size());
        std::vector<std::int32_t>& fill = precScratch_.fill;
        fill.assign(start.begin(), start.end() - 1);
        for (const auto& [q, p] : pairs)
            list[static_cast<std::size_t>(fill[static_cast<std::size_t>(byInner ? q : p)]++)] =
                byInner ? p : q;
    };
    compress(true, outerStart_, outer_);
    compress(false, innerStart_, inner_);
}

std::vector<std::pair<std::int32_t, std::int32_t>> OrderImprover::precedencePairs() const {
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    for (std::size_t q = 1; q + 1 < outerStart_.size(); ++q)
        for (std::int32_t i = outerStart_[q]; i < outerStart_[q + 1]; ++i)
            out.emplace_back(static_cast<std::int32_t>(q), outer_[static_cast<std::size_t>(i)]);
    return out;
}

// Nearby paths: for every entry point of a path (both ends of an open path;
// the current entry and the box centre of a closed one) the paths owning the
// nearest entry points around it.
void OrderImprover::findNeighbours() {
    const std::int32_t n = paths_->count();
    struct Pt {
        PointD p;
        std::int32_t path;
    };
    std::vector<Pt> pts;
    pts.reserve(static_cast<std::size_t>(n) * 2);
    for (std::int32_t p = 1; p <= n; ++p) {
        const CutPath& c = paths_->paths[static_cast<std::size_t>(p)];
        if (place_[static_cast<std::size_t>(p)] > 0) {
            pts.push_back({inOf(p), p});
            pts.push_back({{(c.MinX + c.MaxX) / 2.0, (c.MinY + c.MaxY) / 2.0}, p});
        } else {
            pts.push_back({inOf(p), p});
            pts.push_back({outOf(p), p});
        }
    }
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Pt& t : pts) {
        x0 = std::min(x0, t.p.X);
        y0 = std::min(y0, t.p.Y);
        x1 = std::max(x1, t.p.X);
        y1 = std::max(y1, t.p.Y);
    }
    const double w = std::max(x1 - x0, 1e-9), h = std::max(y1 - y0, 1e-9);
    // Cells for about two points each; on a thin strip about two points
    // long, not sized by the strip's area (tiny cells across a long strip
    // make the ring search run through thousands of rings).
    const auto count = static_cast<double>(pts.size());
    const double cs =
        std::max({std::sqrt(w * h * 2.0 / count), std::max(w, h) * 2.0 / count, 1e-6});
    const auto gw = static_cast<std::int64_t>(std::min(w / cs, 8192.0)) + 1;
    const auto gh = static_cast<std::int64_t>(std::min(h / cs, 8192.0)) + 1;
    const double sx = static_cast<double>(gw - 1) / w, sy = static_cast<double>(gh - 1) / h;
    auto cx = [&](double x) {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>((x - x0) * sx + 0.5), 0, gw - 1);
    };
    auto cy = [&](double y) {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>((y - y0) * sy + 0.5), 0, gh - 1);
    };
    std::vector<std::int32_t> start(static_cast<std::size_t>(gw * gh) + 1, 0);
    for (const Pt& t : pts) ++start[static_cast<std::size_t>(cx(t.p.X) * gh + cy(t.p.Y)) + 1];
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<std::int32_t> items(pts.size());
    {
        std::vector<std::int32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const auto cell = static_cast<std::size_t>(cx(pts[i].p.X) * gh + cy(pts[i].p.Y));
            items[static_cast<std::size_t>(fill[cell]++)] = static_cast<std::int32_t>(i);
        }
    }
    // Width of a cell in mm (the smaller side), for the stopping rule.
    const double cellMm = std::min(gw > 1 ? w / static_cast<double>(gw - 1) : 1e300,
                                   gh > 1 ? h / static_cast<double>(gh - 1) : 1e300);

    nbStart_.assign(static_cast<std::size_t>(n) + 2, 0);
    nb_.clear();
    std::array<std::pair<double, std::int32_t>, NearbyPerPoint> best{};
    std::vector<std::int32_t> mine;
    for (std::int32_t p = 1; p <= n; ++p) {
        mine.clear();
        for (int which = 0; which < 2; ++which) {
            const PointD q = pts[static_cast<std::size_t>(2 * (p - 1) + which)].p;
            std::size_t found = 0;
            const std::int64_t hx = cx(q.X), hy = cy(q.Y);
            for (std::int64_t r = 0;; ++r) {
                bool any = false;
                for (std::int64_t x = hx - r; x <= hx + r; ++x) {
                    if (x < 0 || x >= gw) continue;
                    const bool edge = x == hx - r || x == hx + r;
                    for (std::int64_t y = hy - r; y <= hy + r; y += edge ? 1 : 2 * r) {
                        if (y < 0 || y >= gh) {
                            if (r == 0) break;
                            continue;
                        }
                        any = true;
                        const auto cell = static_cast<std::size_t>(x * gh + y);
                        for (std::int32_t i = start[cell]; i < start[cell + 1]; ++i) {
                            const Pt& t =
                                pts[static_cast<std::size_t>(items[static_cast<std::size_t>(i)])];
                            if (t.path == p) continue;
                            const double d = sq(t.p.X - q.X) + sq(t.p.Y - q.Y);
                            if (found < best.size()) {
                                best[found++] = {d, t.path};
                            } else if (d < best[found - 1].first) {
                                best[found - 1] = {d, t.path};
                            } else {
                                continue;
                            }
                            for (std::size_t k = found - 1;
                                 k > 0 && best[k].first < best[k - 1].first; --k)
                                std::swap(best[k], best[k - 1]);
                        }
                        if (r == 0) break;
                    }
                }
                if (!any && r > std::max(gw, gh)) break;
                if (found == best.size() &&
                    best[found - 1].first <= sq(static_cast<double>(r) * cellMm))
                    break;
            }
            for (std::size_t k = 0; k < found; ++k) mine.push_back(best[k].second);
        }
        std::sort(mine.begin(), mine.end());
        mine.erase(std::unique(mine.begin(), mine.end()), mine.end());
        nb_.insert(nb_.end(), mine.begin(), mine.end());
        nbStart_[static_cast<std::size_t>(p) + 1] = static_cast<std::int32_t>(nb_.size());
    }
}

bool OrderImprover::mustPrecede(std::int32_t inner, std::int32_t outer) const {
    for (std::int32_t i = outerStart_[static_cast<std::size_t>(inner)];
         i < outerStart_[static_cast<std::size_t>(inner) + 1]; ++i)
        if (outer_[static_cast<std::size_t>(i)] == outer) return true;
    return false;
}

// Per path, how many paths lie inside it (must be cut before it).
std::vector<std::int32_t> OrderImprover::innerCounts() const {
    const std::int32_t n = paths_->count();
    std::vector<std::int32_t> counts(static_cast<std::size_t>(n) + 1, 0);
    for (std::int32_t p = 1; p <= n; ++p)
        counts[static_cast<std::size_t>(p)] =
            innerStart_[static_cast<std::size_t>(p) + 1] - innerStart_[static_cast<std::size_t>(p)];
    return counts;
}

// Another starting order: from the head, always the nearest entry place of
// a path whose inner paths are all cut (of a closed path with many places
// only every k-th when `maxPlaces` > 0, at most maxPlaces of them). Kept
// instead of the current order when it travels less (nested drawings, where
// scheme 1's top-down sweep leaves long ways between outlines that local
// moves cannot mend).
void OrderImprover::nearestStart(std::int32_t maxPlaces) {
    const std::int32_t n = paths_->count();
    if (n < 2) return;
    using Place = StartPlace;
    std::vector<Place>& all = startAll_;
    std::vector<PointD>& at = startAt_;
    all.clear();
    at.clear();
    for (std::int32_t p = 1; p <= n; ++p) {
        const std::int32_t places = placesOf(p);
        if (places > 0) {
            const std::int32_t stride =
                maxPlaces > 0 ? std::max(1, (places + maxPlaces - 1) / maxPlaces) : 1;
            for (std::int32_t k = 1; k <= places; k += stride) {
                all.push_back({p, k});
                at.push_back(placePoint(p, k));
            }
        } else {
            const CutPath& c = paths_->paths[static_cast<std::size_t>(p)];
            all.push_back({p, 1});
            at.push_back(vertexAt(*doc_, paths_->member(c, 1)));
            all.push_back({p, 0});
            at.push_back(vertexAt(*doc_, c.end));
        }
    }
    if (!spend(static_cast<std::int64_t>(all.size()))) throw BudgetSpent{};
    // As in findNeighbours: about two places per cell.
    RingBuckets places(at, ring_);
    // A path waiting for its inner paths has its places in no cell: on a
    // drawing of large outlines over many small shapes the scans would meet
    // the places of the same waiting outlines again and again. They are
    // added when the last inner path is cut.
    std::vector<std::int32_t> blockers = innerCounts();
    // Every path's first index into all (its places follow one another).
    std::vector<std::int32_t> firstPlace(static_cast<std::size_t>(n) + 2, 0);
    for (std::size_t i = all.size(); i-- > 0;)
        firstPlace[static_cast<std::size_t>(all[i].path)] = static_cast<std::int32_t>(i);
    firstPlace[static_cast<std::size_t>(n) + 1] = static_cast<std::int32_t>(all.size());
    auto addPlaces = [&](std::int32_t p) {
        for (auto i = static_cast<std::size_t>(firstPlace[static_cast<std::size_t>(p)]);
             i < all.size() && all[i].path == p; ++i)
            places.add(i, p);
    };
    for (std::int32_t p = 1; p <= n; ++p)
        if (blockers[static_cast<std::size_t>(p)] == 0) addPlaces(p);
    std::vector<char> done(static_cast<std::size_t>(n) + 1, 0);
    std::vector<Place>& order = startOrder_;
    order.clear();
    order.reserve(static_cast<std::size_t>(n));
    PointD head = start_;
    for (std::int32_t placed = 0; placed < n; ++placed) {
        std::int64_t scanned = 0;
        const std::int32_t bestIndex = places.nearest(head, done, scanned);
        if (!spend(1 + scanned)) throw BudgetSpent{};
        if (bestIndex < 0) return;  // cannot happen: the pairs follow scheme 1's order
        const Place pl = all[static_cast<std::size_t>(bestIndex)];
        order.push_back(pl);
        done[static_cast<std::size_t>(pl.path)] = 1;
        for (std::int32_t k = outerStart_[static_cast<std::size_t>(pl.path)];
             k < outerStart_[static_cast<std::size_t>(pl.path) + 1]; ++k) {
            const std::int32_t outer = outer_[static_cast<std::size_t>(k)];
            if (--blockers[static_cast<std::size_t>(outer)] == 0) addPlaces(outer);
        }
        head = placesOf(pl.path) > 0
                   ? at[static_cast<std::size_t>(bestIndex)]
                   : vertexAt(
                         *doc_,
                         pl.place == 1
                             ? paths_->paths[static_cast<std::size_t>(pl.path)].end
                             : paths_->member(paths_->paths[static_cast<std::size_t>(pl.path)], 1));
    }

    // Keep it only when it is the shorter start.
    const double before = objective();
    const SavedOrder saved = saveOrder();
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Place& pl = order[i];
        tour_[i] = pl.path;
        pos_[static_cast<std::size_t>(pl.path)] = static_cast<std::int32_t>(i);
        if (placesOf(pl.path) > 0)
            setEntry(pl.path, true, pl.place);
        else
            setEntry(pl.path, pl.place == 1, 0);
    }
    if (objective() < before) return;
    restoreOrder(saved);
}

// A third starting order, built from short ways first: the candidate ways
// between nearby paths (an open path at either end, a closed path at its
// box centre less half its smaller side) are taken shortest first when both
// ends are still free and they join two different chains; the chains are
// then cut one after another, each from its end nearest the head. A path
// whose inner paths are not all cut yet waits and is cut right after the
// last of them. Kept when it travels less than the current order: the
// chains keep neighbours on the sheet next to each other in the sequence,
// where the greedy nearest-place start leaves stray paths behind that the
// search must carry far through the sequence.
void OrderImprover::greedyStart() {
    const std::int32_t n = paths_->count();
    if (n < 3) return;
    // Node 2p: the start of open path p, or closed path p; node 2p + 1: the
    // end of open path p.
    auto closed = [&](std::int32_t p) { return placesOf(p) > 0; };
    std::vector<PointD> nodeAt(static_cast<std::size_t>(2 * n + 2));
    std::vector<double> shrink(static_cast<std::size_t>(n) + 1, 0.0);
    for (std::int32_t p = 1; p <= n; ++p) {
        const CutPath& c = paths_->paths[static_cast<std::size_t>(p)];
        if (closed(p)) {
            nodeAt[static_cast<std::size_t>(2 * p)] = {(c.MinX + c.MaxX) / 2.0, (c.MinY + c.MaxY) / 2.0};
            shrink[static_cast<std::size_t>(p)] = std::min(c.MaxX - c.MinX, c.MaxY - c.MinY) / 2.0;
        } else {
            nodeAt[static_cast<std::size_t>(2 * p)] = vertexAt(*doc_, paths_->member(c, 1));
            nodeAt[static_cast<std::size_t>(2 * p + 1)] = vertexAt(*doc_, c.end);
        }
    }
    struct Way {
        float length;
        std::int32_t u, v;
    };
    std::vector<Way> ways;
    ways.reserve(static_cast<std::size_t>(nb_.size()) * 2);
    for (std::int32_t p = 1; p <= n; ++p) {
        for (std::int32_t k = nbStart_[static_cast<std::size_t>(p)];
             k < nbStart_[static_cast<std::size_t>(p) + 1]; ++k) {
            const std::int32_t q = nb_[static_cast<std::size_t>(k)];
            if (q == p) continue;
            if (q < p) {
                // Taken from q's list already when p is on it.
                bool mutual = false;
                for (std::int32_t j = nbStart_[static_cast<std::size_t>(q)];
                     j < nbStart_[static_cast<std::size_t>(q) + 1] && !mutual; ++j)
                    mutual = nb_[static_cast<std::size_t>(j)] == p;
                if (mutual) continue;
            }
            for (std::int32_t a = 0; a < (closed(p) ? 1 : 2); ++a)
                for (std::int32_t b = 0; b < (closed(q) ? 1 : 2); ++b) {
                    const std::int32_t u = 2 * p + a, v = 2 * q + b;
                    const double d = std::max(0.0, dist(nodeAt[static_cast<std::size_t>(u)],
                                                        nodeAt[static_cast<std::size_t>(v)]) -
                                                       shrink[static_cast<std::size_t>(p)] -
                                                       shrink[static_cast<std::size_t>(q)]);
                    ways.push_back({static_cast<float>(d), std::min(u, v), std::max(u, v)});
                }
        }
    }
    if (!spend(static_cast<std::int64_t>(ways.size()) * 2)) throw BudgetSpent{};
    std::sort(ways.begin(), ways.end(), [](const Way& x, const Way& y) {
        return x.length != y.length ? x.length < y.length
                                    : (x.u != y.u ? x.u < y.u : x.v < y.v);
    });
    // Chains: union-find over paths; every node's free degree and links.
    std::vector<std::int32_t> chain(static_cast<std::size_t>(n) + 1);
    for (std::int32_t p = 0; p <= n; ++p) chain[static_cast<std::size_t>(p)] = p;
    auto root = [&](std::int32_t p) {
        while (chain[static_cast<std::size_t>(p)] != p) {
            chain[static_cast<std::size_t>(p)] =
                chain[static_cast<std::size_t>(chain[static_cast<std::size_t>(p)])];
            p = chain[static_cast<std::size_t>(p)];
        }
        return p;
    };
    std::vector<std::array<std::int32_t, 2>> link(static_cast<std::size_t>(2 * n + 2), {-1, -1});
    auto freeLinks = [&](std::int32_t u) {
        const auto& l = link[static_cast<std::size_t>(u)];
        const std::int32_t cap = closed(u / 2) ? 2 : 1;
        return cap - (l[0] >= 0 ? 1 : 0) - (l[1] >= 0 ? 1 : 0);
    };
    for (std::size_t i = 0; i < ways.size(); ++i) {
        if (i > 0 && ways[i].u == ways[i - 1].u && ways[i].v == ways[i - 1].v) continue;
        const Way& w = ways[i];
        if (freeLinks(w.u) <= 0 || freeLinks(w.v) <= 0) continue;
        const std::int32_t ru = root(w.u / 2), rv = root(w.v / 2);
        if (ru == rv) continue;
        chain[static_cast<std::size_t>(ru)] = rv;
        auto& lu = link[static_cast<std::size_t>(w.u)];
        auto& lv = link[static_cast<std::size_t>(w.v)];
        lu[lu[0] < 0 ? 0 : 1] = w.v;
        lv[lv[0] < 0 ? 0 : 1] = w.u;
    }
    ways.clear();
    ways.shrink_to_fit();
    // The ends of the chains: nodes with a free link (a closed path alone is
    // both ends of its chain).
    std::vector<std::int32_t> ends;
    for (std::int32_t u = 2; u <= 2 * n + 1; ++u) {
        if (u % 2 == 1 && closed(u / 2)) continue;
        if (freeLinks(u) > 0) ends.push_back(u);
    }
    std::vector<PointD> endAt(ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) endAt[i] = nodeAt[static_cast<std::size_t>(ends[i])];
    RingBuckets endsNear(endAt, ring_);
    for (std::size_t i = 0; i < ends.size(); ++i) endsNear.add(i, ends[i] / 2);
    std::vector<char> cut(static_cast<std::size_t>(n) + 1, 0);
    std::vector<std::int32_t> blockers = innerCounts();
    std::vector<char> waiting(static_cast<std::size_t>(n) + 1, 0);
    std::vector<std::int32_t> order, forwards;
    order.reserve(static_cast<std::size_t>(n));
    std::vector<std::int32_t> ready;
    // Cuts p (entered at node u) and every waiting outline it releases.
    auto emit = [&](std::int32_t p, std::int32_t u) {
        ready.clear();
        ready.push_back(p);
        forwards.push_back(u % 2 == 0 ? 1 : 0);
        order.push_back(p);
        cut[static_cast<std::size_t>(p)] = 1;
        while (!ready.empty()) {
            const std::int32_t q = ready.back();
            ready.pop_back();
            for (std::int32_t k = outerStart_[static_cast<std::size_t>(q)];
                 k < outerStart_[static_cast<std::size_t>(q) + 1]; ++k) {
                const std::int32_t o = outer_[static_cast<std::size_t>(k)];
                if (--blockers[static_cast<std::size_t>(o)] == 0 && waiting[static_cast<std::size_t>(o)]) {
                    waiting[static_cast<std::size_t>(o)] = 0;
                    order.push_back(o);
                    forwards.push_back(1);
                    cut[static_cast<std::size_t>(o)] = 1;
                    ready.push_back(o);
                }
            }
        }
    };
    auto visit = [&](std::int32_t p, std::int32_t u) {
        if (blockers[static_cast<std::size_t>(p)] > 0) {
            waiting[static_cast<std::size_t>(p)] = 1;
            cut[static_cast<std::size_t>(p)] = 1;  // its chain goes on without it
            return;
        }
        emit(p, u);
    };
    PointD head = start_;
    std::int64_t scanned = 0;
    for (;;) {
        // The nearest end of a chain not cut yet.
        const std::int32_t nearestEnd = endsNear.nearest(head, cut, scanned);
        const std::int32_t bestEnd = nearestEnd < 0 ? -1 : ends[static_cast<std::size_t>(nearestEnd)];
        if (bestEnd < 0) break;
        // Along the chain from this end.
        std::int32_t u = bestEnd, from = -1;
        while (u >= 0) {
            const std::int32_t p = u / 2;
            std::int32_t out = u;
            if (!closed(p)) out = u ^ 1;
            visit(p, u);
            const auto& l = link[static_cast<std::size_t>(out)];
            std::int32_t next = -1;
            for (const std::int32_t w : l)
                if (w >= 0 && w != from) next = w;
            from = out;
            u = next;
            head = nodeAt[static_cast<std::size_t>(out)];
        }
    }
    if (!spend(scanned + n)) throw BudgetSpent{};
    if (static_cast<std::int32_t>(order.size()) != n) return;  // cannot happen
    // Closed paths entered at the place nearest the way in (charged before
    // the order changes).
    if (!spend(static_cast<std::int64_t>(placePoints_.size()))) throw BudgetSpent{};
    const double before = objective();
    const SavedOrder saved = saveOrder();
    head = start_;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::int32_t p = order[i];
        tour_[i] = p;
        pos_[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(i);
        if (closed(p)) {
            std::int32_t bestPlace = 1;
            double bestD = 1e300;
            for (std::int32_t k = 1; k <= placesOf(p); ++k) {
                const double d = dist(head, placePoint(p, k));
                if (d < bestD) {
                    bestD = d;
                    bestPlace = k;
                }
            }
            setEntry(p, true, bestPlace);
        } else {
            setEntry(p, forwards[i] != 0, 0);
        }
        head = outOf(p);
    }
    if (objective() < before) return;
    restoreOrder(saved);
}

void OrderImprover::restoreOrder(const SavedOrder& saved) {
    tour_ = saved.tour;
    for (std::size_t i = 0; i < tour_.size(); ++i) {
        const std::int32_t p = tour_[i];
        pos_[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(i);
        setEntry(p, saved.forwards[static_cast<std::size_t>(p)] != 0,
                 saved.place[static_cast<std::size_t>(p)]);
    }
}

// Every path's entry chosen for its neighbours in the sequence.
void OrderImprover::chooseEntries() {
    for (std::size_t i = 0; i < tour_.size(); ++i) chooseEntryAt(static_cast<std::int64_t>(i));
}

void OrderImprover::reverseRange(std::int64_t a, std::int64_t b) {
    std::reverse(tour_.begin() + a, tour_.begin() + b + 1);
    for (std::int64_t i = a; i <= b; ++i) {
        const std::int32_t p = tour_[static_cast<std::size_t>(i)];
        pos_[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(i);
        flip(p);
    }
}

// 2-opt: the paths at x + 1 .. y are cut in reverse order, each in reverse.
bool OrderImprover::tryTwoOpt(std::int64_t x, std::int64_t y) {
    const auto m = static_cast<std::int64_t>(tour_.size());
    if (x < -1 || y >= m || y <= x) return false;
    if (!spend(1)) throw BudgetSpent{};
    const PointD a = exitAt(x);
    const std::int32_t first = tour_[static_cast<std::size_t>(x + 1)];
    const std::int32_t last = tour_[static_cast<std::size_t>(y)];
    double before = dist(a, inOf(first));
    double after = dist(a, outOf(last));
    if (y + 1 < m) {
        const PointD b = inOf(tour_[static_cast<std::size_t>(y + 1)]);
        before += dist(outOf(last), b);
        after += dist(inOf(first), b);
    } else {
        before += endCost(outOf(last));
        after += endCost(inOf(first));
    }
    if (after >= before - MinGain) return false;
    // No inner path and its outline may both lie in the reversed run.
    for (std::int64_t i = x + 1; i <= y; ++i) {
        const std::int32_t p = tour_[static_cast<std::size_t>(i)];
        const auto from = outerStart_[static_cast<std::size_t>(p)];
        const auto to = outerStart_[static_cast<std::size_t>(p) + 1];
        if (!spend(1 + to - from)) throw BudgetSpent{};
        for (std::int32_t k = from; k < to; ++k)
            if (pos_[static_cast<std::size_t>(outer_[static_cast<std::size_t>(k)])] <= y)
                return false;
    }
    if (!spend(1 + (y - x) / ReverseDiv)) throw BudgetSpent{};
    wakeAround(x);
    wakeAround(y);
    reverseRange(x + 1, y);
    record({Change::Reverse, x + 1, y, 0}, after - before);
    return true;
}

// 2-opt between path a and its nearby paths: the exits of a and c joined,
// or their entries joined.
bool OrderImprover::twoOptAt(std::int32_t a) {
    for (std::int32_t k = nbStart_[static_cast<std::size_t>(a)];
         k < nbStart_[static_cast<std::size_t>(a) + 1]; ++k) {
        const std::int32_t c = nb_[static_cast<std::size_t>(k)];
        const std::int64_t pa = pos_[static_cast<std::size_t>(a)];
        const std::int64_t pc = pos_[static_cast<std::size_t>(c)];
        const std::int64_t lo = std::min(pa, pc), hi = std::max(pa, pc);
        if (tryTwoOpt(lo, hi) || tryTwoOpt(lo - 1, hi - 1)) return true;
    }
    return false;
}

// Segment swap (the 3-opt move without reversal): the runs p..q and
// q + 1..r trade places, so the way p-1 -> p, q -> q+1 and r -> r+1 become
// p-1 -> q+1, r -> p and q -> r+1. Or-opt moves runs of at most MaxRun
// paths; this moves runs of any length, found from the nearby paths of the
// path at position i: either it is p-1 (its exit joined to a nearby path at
// q+1, then r chosen so that r's exit lies near p's entry) or it is p (its
// entry joined from a nearby path at r, then q chosen so that p-1's exit
// lies near q+1's entry). The first new way must be shorter than the two
// old ways it cuts into together before a third place is looked for.
bool OrderImprover::segmentSwapAt(std::int64_t i) {
    const auto m = static_cast<std::int64_t>(tour_.size());
    const auto nbOf = [&](std::int32_t p) {
        return std::pair{nbStart_[static_cast<std::size_t>(p)],
                         nbStart_[static_cast<std::size_t>(p) + 1]};
    };
    // Change of the travel when p..q and q+1..r swap (r + 1 may be the end).
    const auto delta = [&](std::int64_t p, std::int64_t q, std::int64_t r) {
        const PointD a = exitAt(p - 1);
        const std::int32_t tp = tour_[static_cast<std::size_t>(p)];
        const std::int32_t tq = tour_[static_cast<std::size_t>(q)];
        const std::int32_t tq1 = tour_[static_cast<std::size_t>(q + 1)];
        const std::int32_t tr = tour_[static_cast<std::size_t>(r)];
        const bool hasNext = r + 1 < m;
        const PointD b = hasNext ? inOf(tour_[static_cast<std::size_t>(r + 1)]) : PointD{};
        return dist(a, inOf(tq1)) + dist(outOf(tr), inOf(tp)) + join(outOf(tq), hasNext, b) -
               dist(a, inOf(tp)) - dist(outOf(tq), inOf(tq1)) - join(outOf(tr), hasNext, b);
    };
    double best = -MinGain;
    std::int64_t bp = 0, bq = 0, br = 0;
    const std::int32_t self = tour_[static_cast<std::size_t>(i)];
    // The path at i is p-1.
    if (i + 2 < m) {
        const std::int64_t p = i + 1;
        const double removed = dist(outOf(self), inOf(tour_[static_cast<std::size_t>(p)]));
        const auto [from, to] = nbOf(self);
        for (std::int32_t k = from; k < to; ++k) {
            const std::int64_t q1 =
                pos_[static_cast<std::size_t>(nb_[static_cast<std::size_t>(k)])];
            if (q1 <= p) continue;
            if (!spend(1)) throw BudgetSpent{};
            const double g1 = removed -
                              dist(outOf(self), inOf(tour_[static_cast<std::size_t>(q1)])) +
                              dist(outOf(tour_[static_cast<std::size_t>(q1 - 1)]),
                                   inOf(tour_[static_cast<std::size_t>(q1)]));
            if (g1 <= MinGain) continue;
            const auto [f2, t2] = nbOf(tour_[static_cast<std::size_t>(p)]);
            for (std::int32_t k2 = f2; k2 < t2; ++k2) {
                const std::int64_t r =
                    pos_[static_cast<std::size_t>(nb_[static_cast<std::size_t>(k2)])];
                if (r < q1) continue;
                if (!spend(1)) throw BudgetSpent{};
                const double d = delta(p, q1 - 1, r);
                if (d < best) {
                    best = d;
                    bp = p;
                    bq = q1 - 1;
                    br = r;
                }
            }
        }
    }
    // The path at i is p.
    if (i >= 1) {
        const std::int64_t p = i;
        const PointD a = exitAt(p - 1);
        const double removed = dist(a, inOf(self));
        const auto [from, to] = nbOf(self);
        for (std::int32_t k = from; k < to; ++k) {
            const std::int64_t r = pos_[static_cast<std::size_t>(nb_[static_cast<std::size_t>(k)])];
            if (r <= p) continue;
            if (!spend(1)) throw BudgetSpent{};
            const std::int32_t tr = tour_[static_cast<std::size_t>(r)];
            const bool hasNext = r + 1 < m;
            const PointD b = hasNext ? inOf(tour_[static_cast<std::size_t>(r + 1)]) : PointD{};
            const double g1 = removed - dist(outOf(tr), inOf(self)) + join(outOf(tr), hasNext, b);
            if (g1 <= MinGain) continue;
            const auto [f2, t2] = nbOf(tour_[static_cast<std::size_t>(p - 1)]);
            for (std::int32_t k2 = f2; k2 < t2; ++k2) {
                const std::int64_t q1 =
                    pos_[static_cast<std::size_t>(nb_[static_cast<std::size_t>(k2)])];
                if (q1 <= p || q1 > r) continue;
                if (!spend(1)) throw BudgetSpent{};
                const double d = delta(p, q1 - 1, r);
                if (d < best) {
                    best = d;
                    bp = p;
                    bq = q1 - 1;
                    br = r;
                }
            }
        }
    }
    if (best >= -MinGain) return false;
    // The run p..q goes after q+1..r: none of its paths may lie inside one
    // of those (checked from the shorter run).
    if (bq - bp <= br - bq - 1) {
        for (std::int64_t t = bp; t <= bq; ++t) {
            const std::int32_t p = tour_[static_cast<std::size_t>(t)];
            const auto from = outerStart_[static_cast<std::size_t>(p)];
            const auto to = outerStart_[static_cast<std::size_t>(p) + 1];
            if (!spend(1 + to - from)) throw BudgetSpent{};
            for (std::int32_t k = from; k < to; ++k) {
                const std::int64_t at =
                    pos_[static_cast<std::size_t>(outer_[static_cast<std::size_t>(k)])];
                if (at > bq && at <= br) return false;
            }
        }
    } else {
        for (std::int64_t t = bq + 1; t <= br; ++t) {
            const std::int32_t p = tour_[static_cast<std::size_t>(t)];
            const auto from = innerStart_[static_cast<std::size_t>(p)];
            const auto to = innerStart_[static_cast<std::size_t>(p) + 1];
            if (!spend(1 + to - from)) throw BudgetSpent{};
            for (std::int32_t k = from; k < to; ++k) {
                const std::int64_t at =
                    pos_[static_cast<std::size_t>(inner_[static_cast<std::size_t>(k)])];
                if (at >= bp && at <= bq) return false;
            }
        }
    }
    if (!spend(1 + (br - bp) / RotateDiv)) throw BudgetSpent{};
    wakeAround(bp - 1);
    wakeAround(bq);
    wakeAround(br);
    rotateRange(bp, bq + 1, br + 1);
    record({Change::Rotate, bp, bq + 1, br + 1}, best);
    wakeAround(bp - 1);
    wakeAround(bp - 1 + (br - bq));
    wakeAround(br);
    return true;
}

// The entry of the path at position i chosen for its neighbours in the
// sequence: the best place of a closed path, the better end of an open one.
bool OrderImprover::chooseEntryAt(std::int64_t i) {
    const auto m = static_cast<std::int64_t>(tour_.size());
    const std::int32_t p = tour_[static_cast<std::size_t>(i)];
    const PointD prev = exitAt(i - 1);
    const bool hasNext = i + 1 < m;
    const PointD next = hasNext ? inOf(tour_[static_cast<std::size_t>(i + 1)]) : PointD{};
    const std::int32_t places = placesOf(p);
    if (!spend(1 + places)) throw BudgetSpent{};
    if (places > 0) {
        const auto cost = [&](const PointD& at) {
            return dist(prev, at) + join(at, hasNext, next);
        };
        const std::int32_t current = place_[static_cast<std::size_t>(p)];
        double best = cost(inOf(p));
        std::int32_t bestPlace = current;
        for (std::int32_t k = 1; k <= places; ++k) {
            const double c = cost(placePoint(p, k));
            if (c < best - MinGain) {
                best = c;
                bestPlace = k;
            }
        }
        if (bestPlace == current) return false;
        record({Change::Entry, p, forwards_[static_cast<std::size_t>(p)], current},
               best - cost(inOf(p)));
        setEntry(p, true, bestPlace);
    } else {
        const double now = dist(prev, inOf(p)) + join(outOf(p), hasNext, next);
        const double flipped = dist(prev, outOf(p)) + join(inOf(p), hasNext, next);
        if (flipped >= now - MinGain) return false;
        record({Change::Entry, p, forwards_[static_cast<std::size_t>(p)], 0}, flipped - now);
        flip(p);
    }
    wakeAround(i - 1);
    wakeAround(i);
    return true;
}

// Every path's entry chosen jointly for the whole sequence as it stands: the
// shortest way through the layered graph of entry places (a closed path is
// entered and left at the same place; an open path in either direction),
// found by dynamic programming over the positions. Choosing one entry at a
// time for fixed neighbours stops where two neighbouring paths would have to
// move their entries together. Costs the
// product of neighbouring paths' place counts in distance evaluations.
// Returns whether the travel (with the way to the next list) got shorter.
bool OrderImprover::optimiseEntries() {
    const auto m = static_cast<std::int64_t>(tour_.size());
    entryWork_ = 0;
    if (m == 0) return false;
    // On long lists of closed paths with many places each, every place
    // against every place of the neighbour would take too long: a closed
    // path then chooses among the EntryWindow places either side of its
    // current entry.
    std::int32_t window = 0;
    auto options = [&](std::int32_t p) {
        const std::int32_t k = placesOf(p);
        return k > 0 ? (window > 0 ? std::min(k, 2 * window + 1) : k) : 2;
    };
    // Place (1-based) of option j of closed path p.
    auto placeOf = [&](std::int32_t p, std::int32_t j) {
        const std::int32_t k = placesOf(p);
        if (window == 0 || k <= 2 * window + 1) return j + 1;
        return ((place_[static_cast<std::size_t>(p)] - 1 - window + j) % k + k) % k + 1;
    };
    // Entry and exit of option k (0-based) of path p.
    auto optionIn = [&](std::int32_t p, std::int32_t k) {
        if (placesOf(p) > 0) return placePoint(p, placeOf(p, k));
        const CutPath& c = paths_->paths[static_cast<std::size_t>(p)];
        return vertexAt(*doc_, k == 0 ? paths_->member(c, 1) : c.end);
    };
    auto optionOut = [&](std::int32_t p, std::int32_t k) {
        if (placesOf(p) > 0) return placePoint(p, placeOf(p, k));
        const CutPath& c = paths_->paths[static_cast<std::size_t>(p)];
        return vertexAt(*doc_, k == 0 ? c.end : paths_->member(c, 1));
    };
    optStart_.assign(static_cast<std::size_t>(m) + 1, 0);
    // Distance evaluations of the choice: every option of a path against
    // every option of the one before it. In 64 bits: two neighbouring
    // outlines of 50,000 places each already make 2.5e9.
    auto layout = [&] {
        std::int64_t work = 0;
        for (std::int64_t i = 0; i < m; ++i) {
            const std::int64_t k = options(tour_[static_cast<std::size_t>(i)]);
            optStart_[static_cast<std::size_t>(i) + 1] = optStart_[static_cast<std::size_t>(i)] + k;
            work += i == 0 ? k : k * std::int64_t{options(tour_[static_cast<std::size_t>(i - 1)])};
        }
        return work;
    };
    // Outlines of thousands of vertices next to each other would make this
    // quadratic in their size: skipped then.
    if (layout() > MaxEntryWork + 64 * m) {
        window = EntryWindow;
        if (layout() > MaxEntryWork + 64 * m) return false;
    }
    const auto total = static_cast<std::size_t>(optStart_.back());
    optCost_.assign(total, 0.0);
    optFrom_.assign(total, 0);
    std::vector<PointD> prevOut, curIn;
    {
        const std::int32_t p = tour_[0];
        for (std::int32_t k = 0; k < options(p); ++k)
            optCost_[static_cast<std::size_t>(k)] = dist(start_, optionIn(p, k));
        entryWork_ = options(p);
    }
    for (std::int64_t i = 1; i < m; ++i) {
        const std::int32_t q = tour_[static_cast<std::size_t>(i - 1)];
        const std::int32_t p = tour_[static_cast<std::size_t>(i)];
        const std::int32_t kq = options(q), kp = options(p);
        prevOut.resize(static_cast<std::size_t>(kq));
        for (std::int32_t j = 0; j < kq; ++j)
            prevOut[static_cast<std::size_t>(j)] = optionOut(q, j);
        const std::int64_t base = optStart_[static_cast<std::size_t>(i - 1)];
        const std::int64_t here = optStart_[static_cast<std::size_t>(i)];
        entryWork_ += std::int64_t{kq} * kp;
        for (std::int32_t k = 0; k < kp; ++k) {
            const PointD in = optionIn(p, k);
            double best = 1e300;
            std::int32_t from = 0;
            for (std::int32_t j = 0; j < kq; ++j) {
                const double c = optCost_[static_cast<std::size_t>(base + j)] +
                                 dist(prevOut[static_cast<std::size_t>(j)], in);
                if (c < best) {
                    best = c;
                    from = j;
                }
            }
            optCost_[static_cast<std::size_t>(here + k)] = best;
            optFrom_[static_cast<std::size_t>(here + k)] = from;
        }
    }
    // The current entries' travel in the same terms.
    double now = dist(start_, inOf(tour_[0]));
    for (std::int64_t i = 1; i < m; ++i)
        now += dist(outOf(tour_[static_cast<std::size_t>(i - 1)]),
                    inOf(tour_[static_cast<std::size_t>(i)]));
    now += endCost(outOf(tour_.back()));
    const std::int64_t lastBase = optStart_[static_cast<std::size_t>(m - 1)];
    std::int32_t k = 0;
    double best = 1e300;
    for (std::int32_t j = 0; j < options(tour_.back()); ++j) {
        const double c =
            optCost_[static_cast<std::size_t>(lastBase + j)] + endCost(optionOut(tour_.back(), j));
        if (c < best) {
            best = c;
            k = j;
        }
    }
    if (best >= now - MinGain) return false;
    for (std::int64_t i = m - 1; i >= 0; --i) {
        const std::int32_t p = tour_[static_cast<std::size_t>(i)];
        if (placesOf(p) > 0)
            setEntry(p, true, placeOf(p, k));
        else
            setEntry(p, k == 0, 0);
        k = optFrom_[static_cast<std::size_t>(optStart_[static_cast<std::size_t>(i)] + k)];
    }
    return true;
}

// Marks the paths at positions i and i + 1 (the two ends of the way after
// position i) for another look.
void OrderImprover::wakeAround(std::int64_t i) {
    const auto m = static_cast<std::int64_t>(tour_.size());
    for (std::int64_t k = i; k <= i + 1; ++k) {
        if (k < 0 || k >= m) continue;
        const std::int32_t p = tour_[static_cast<std::size_t>(k)];
        push(p);
    }
}

void OrderImprover::push(std::int32_t p) {
    if (queued_[static_cast<std::size_t>(p)]) return;
    queued_[static_cast<std::size_t>(p)] = 1;
    queue_[(queueHead_ + queueCount_) % queue_.size()] = p;
    ++queueCount_;
}

// Local search with don't-look bits: every path starts queued; a path whose
// moves all fail leaves the queue and comes back only when a move changes a
// way next to it. Ends at a local optimum (empty queue) or when the budget
// is spent.
void OrderImprover::localSearch() {
    const auto m = static_cast<std::int64_t>(tour_.size());
    // A ring buffer holding each path at most once.
    queue_.assign(static_cast<std::size_t>(m) + 1, 0);
    queued_.assign(pos_.size(), 0);
    queueHead_ = queueCount_ = 0;
    for (const std::int32_t p : tour_) push(p);
    runQueue();
}

void OrderImprover::runQueue() {
    const auto m = static_cast<std::int64_t>(tour_.size());
    while (queueCount_ > 0) {
        const std::int32_t p = queue_[queueHead_];
        queueHead_ = (queueHead_ + 1) % queue_.size();
        --queueCount_;
        queued_[static_cast<std::size_t>(p)] = 0;
        const std::int64_t i = pos_[static_cast<std::size_t>(p)];
        bool moved = false;
        for (std::int64_t len = 1; len <= MaxRun && i + len <= m && !moved; ++len)
            moved = tryMove(i, i + len - 1);
        if (!moved) moved = twoOptAt(p);
        if (!moved) moved = segmentSwapAt(pos_[static_cast<std::size_t>(p)]);
        if (!moved) moved = chooseEntryAt(pos_[static_cast<std::size_t>(p)]);
        if (moved) push(p);
    }
}

// Or-opt: the run s..e moved elsewhere in the sequence, possibly reversed.
bool OrderImprover::tryMove(std::int64_t s, std::int64_t e) {
    const auto m = static_cast<std::int64_t>(tour_.size());
    const std::int32_t head = tour_[static_cast<std::size_t>(s)];
    const std::int32_t tail = tour_[static_cast<std::size_t>(e)];
    const PointD prev = exitAt(s - 1);
    const bool hasNext = e + 1 < m;
    const PointD next = hasNext ? inOf(tour_[static_cast<std::size_t>(e + 1)]) : PointD{};
    const double gain =
        dist(prev, inOf(head)) + join(outOf(tail), hasNext, next) - join(prev, hasNext, next);
    if (gain <= MinGain) return false;
    // Reversing a run of several paths turns their order: allowed only
    // without an inner/outer pair inside it.
    bool mayReverse = true;
    for (std::int64_t i = s; i < e && mayReverse; ++i)
        for (std::int64_t j = i + 1; j <= e; ++j)
            if (mustPrecede(tour_[static_cast<std::size_t>(i)], tour_[static_cast<std::size_t>(j)]))
                mayReverse = false;

    double bestDelta = -MinGain;
    std::int64_t bestX = 0;
    bool bestReversed = false;
    auto consider = [&](std::int64_t x) {
        if (x < -1 || x >= m || (x >= s - 1 && x <= e)) return;
        const PointD a = exitAt(x);
        const bool hasB = x + 1 < m;
        const PointD b = hasB ? inOf(tour_[static_cast<std::size_t>(x + 1)]) : PointD{};
        const double base = join(a, hasB, b);
        const double fwd = dist(a, inOf(head)) + join(outOf(tail), hasB, b) - base - gain;
        if (fwd < bestDelta) {
            bestDelta = fwd;
            bestX = x;
            bestReversed = false;
        }
        if (mayReverse) {
            const double rev = dist(a, outOf(tail)) + join(inOf(head), hasB, b) - base - gain;
            if (rev < bestDelta) {
                bestDelta = rev;
                bestX = x;
                bestReversed = true;
            }
        }
    };
    // The run's neighbours on the sheet are looked at once for a single
    // path (its head and tail are the same path).
    for (const std::int32_t end : {head, tail}) {
        for (std::int32_t k = nbStart_[static_cast<std::size_t>(end)];
             k < nbStart_[static_cast<std::size_t>(end) + 1]; ++k) {
            if (!spend(2)) throw BudgetSpent{};
            const std::int64_t pc =
                pos_[static_cast<std::size_t>(nb_[static_cast<std::size_t>(k)])];
            consider(pc);
            consider(pc - 1);
        }
        if (s == e) break;
    }
    if (bestDelta >= -MinGain) return false;

    const std::int64_t x = bestX;
    if (x > e) {
        // Moving later: no path passed over may be an outline of the run.
        for (std::int64_t i = s; i <= e; ++i) {
            const std::int32_t p = tour_[static_cast<std::size_t>(i)];
            for (std::int32_t k = outerStart_[static_cast<std::size_t>(p)];
                 k < outerStart_[static_cast<std::size_t>(p) + 1]; ++k)
                if (pos_[static_cast<std::size_t>(outer_[static_cast<std::size_t>(k)])] <= x)
                    return false;
        }
    } else {
        // Moving earlier: no path passed over may lie inside one of the run.
        for (std::int64_t i = s; i <= e; ++i) {
            const std::int32_t p = tour_[static_cast<std::size_t>(i)];
            const auto from = innerStart_[static_cast<std::size_t>(p)];
            const auto to = innerStart_[static_cast<std::size_t>(p) + 1];
            if (!spend(to - from)) throw BudgetSpent{};
            for (std::int32_t k = from; k < to; ++k)
                if (pos_[static_cast<std::size_t>(inner_[static_cast<std::size_t>(k)])] > x)
                    return false;
        }
    }
    if (!spend(1 + std::abs(x - s) / RotateDiv)) throw BudgetSpent{};
    wakeAround(s - 1);
    wakeAround(e);
    wakeAround(x);
    const std::int64_t len = e - s + 1;
    std::int64_t from = 0, to = 0;  // the run's new place
    if (x > e) {
        rotateRange(s, e + 1, x + 1);
        from = x - len + 1;
        to = x;
        record({Change::Rotate, s, e + 1, x + 1}, bestDelta);
    } else {
        rotateRange(x + 1, s, e + 1);
        from = x + 1;
        to = x + len;
        record({Change::Rotate, x + 1, s, e + 1}, bestDelta);
    }
    if (bestReversed) {
        reverseRange(from, to);
        record({Change::Reverse, from, to, 0}, 0.0);
    }
    return true;
}

// Positions a..b-1 turned so that position mid comes first.
void OrderImprover::rotateRange(std::int64_t a, std::int64_t mid, std::int64_t b) {
    std::rotate(tour_.begin() + a, tour_.begin() + mid, tour_.begin() + b);
    for (std::int64_t i = a; i < b; ++i)
        pos_[static_cast<std::size_t>(tour_[static_cast<std::size_t>(i)])] =
            static_cast<std::int32_t>(i);
}

void OrderImprover::record(const Change& c, double delta) {
    change_ += delta;
    if (journaling_) journal_.push_back(c);
}

// Takes back the changes journalled since the kick, newest first.
void OrderImprover::undoJournal() {
    for (auto it = journal_.rbegin(); it != journal_.rend(); ++it) {
        switch (it->kind) {
            case Change::Reverse:
                reverseRange(it->a, it->b);
                break;
            case Change::Rotate:
                // rotate(a, mid, b) is undone by rotate(a, a + b - mid, b).
                rotateRange(it->a, it->a + it->c - it->b, it->c);
                break;
            case Change::Entry:
                setEntry(static_cast<std::int32_t>(it->a), it->b != 0,
                         static_cast<std::int32_t>(it->c));
                break;
        }
    }
    journal_.clear();
}

// The kick of the iterated local search: two neighbouring runs of the
// sequence swap places (a double bridge within a short stretch), the paths
// at the new joins are looked at again, and the local search runs from
// there. The result is kept when it travels less than before the kick and
// taken back otherwise. Kicks are drawn from a fixed pseudo-random sequence,
// so the result stays deterministic.
void OrderImprover::kicks() {
    const auto m = static_cast<std::int64_t>(tour_.size());
    if (m < 8) return;
    constexpr std::int64_t MaxRun = 30;
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&](std::int64_t below) {
        // xorshift64*
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<std::int64_t>((state * 0x2545F4914F6CDD1Dull) >> 33) % below;
    };
    // Small lists stop after this many kicks rather than spend the whole
    // fixed part of the budget (a longer run, setBudgetFactor, kicks as
    // many times more).
    const auto maxKicks = static_cast<std::int64_t>(20.0 * budgetFactor_ * static_cast<double>(m));
    for (std::int64_t kick = 0; kick < maxKicks; ++kick) {
        if (!spend(4)) throw BudgetSpent{};
        // Runs A = i+1..j and B = j+1..k; B is cut before A after the kick.
        const std::int64_t i = next(m - 2) - 1;
        const std::int64_t j = std::min(i + 1 + next(MaxRun), m - 2);
        const std::int64_t k = std::min(j + 1 + next(MaxRun), m - 1);
        if (j >= k) continue;
        // No path of A may lie inside a path of B.
        bool valid = true;
        for (std::int64_t t = i + 1; t <= j && valid; ++t) {
            const std::int32_t p = tour_[static_cast<std::size_t>(t)];
            for (std::int32_t q = outerStart_[static_cast<std::size_t>(p)];
                 q < outerStart_[static_cast<std::size_t>(p) + 1]; ++q) {
                const std::int64_t at =
                    pos_[static_cast<std::size_t>(outer_[static_cast<std::size_t>(q)])];
                if (at > j && at <= k) valid = false;
            }
        }
        if (!spend(k - i)) throw BudgetSpent{};
        if (!valid) continue;
        const PointD a = exitAt(i);
        const std::int32_t a1 = tour_[static_cast<std::size_t>(i + 1)];
        const std::int32_t aj = tour_[static_cast<std::size_t>(j)];
        const std::int32_t b1 = tour_[static_cast<std::size_t>(j + 1)];
        const std::int32_t bk = tour_[static_cast<std::size_t>(k)];
        const bool hasNext = k + 1 < m;
        const PointD c = hasNext ? inOf(tour_[static_cast<std::size_t>(k + 1)]) : PointD{};
        const double before =
            dist(a, inOf(a1)) + dist(outOf(aj), inOf(b1)) + join(outOf(bk), hasNext, c);
        const double after =
            dist(a, inOf(b1)) + dist(outOf(bk), inOf(a1)) + join(outOf(aj), hasNext, c);
        journal_.clear();
        journaling_ = true;
        change_ = 0.0;
        try {
            rotateRange(i + 1, j + 1, k + 1);
            record({Change::Rotate, i + 1, j + 1, k + 1}, after - before);
            const std::int64_t lenB = k - j;
            wakeAround(i);
            wakeAround(i + lenB);
            wakeAround(k);
            runQueue();
        } catch (...) {
            // Budget spent or cancelled mid-way: keep only an improvement.
            while (queueCount_ > 0) {
                queued_[static_cast<std::size_t>(queue_[queueHead_])] = 0;
                queueHead_ = (queueHead_ + 1) % queue_.size();
                --queueCount_;
            }
            if (change_ >= -MinGain) undoJournal();
            journaling_ = false;
            throw;
        }
        if (change_ >= -MinGain) undoJournal();
        journaling_ = false;
    }
}

void OrderImprover::improve(const Document& doc, const PathSet& paths, PointD start,
                            std::vector<Placement>& placed, PointD& head,
                            const ProgressFn& progress) {
    doc_ = &doc;
    paths_ = &paths;
    progress_ = &progress;
    start_ = start;
    const std::int32_t n = paths.count();
    budget_ = static_cast<std::int64_t>(static_cast<double>(budgetFor(n)) * budgetFactor_);
    used_ = 0;
    nextReport_ = ReportEvery;

    tour_.clear();
    pos_.assign(static_cast<std::size_t>(n) + 1, 0);
    forwards_.assign(static_cast<std::size_t>(n) + 1, 1);
    place_.assign(static_cast<std::size_t>(n) + 1, 0);
    places_.assign(static_cast<std::size_t>(n) + 1, 0);
    placeStart_.assign(static_cast<std::size_t>(n) + 2, 0);
    for (std::int32_t p = 1; p <= n; ++p) {
        places_[static_cast<std::size_t>(p)] = countPlaces(p);
        placeStart_[static_cast<std::size_t>(p) + 1] =
            placeStart_[static_cast<std::size_t>(p)] + places_[static_cast<std::size_t>(p)];
    }
    placePoints_.resize(static_cast<std::size_t>(placeStart_.back()));
    for (std::int32_t p = 1; p <= n; ++p)
        for (std::int32_t k = 1; k <= places_[static_cast<std::size_t>(p)]; ++k)
            placePoints_[static_cast<std::size_t>(placeStart_[static_cast<std::size_t>(p)] + k -
                                                  1)] = computePlacePoint(p, k);
    in_.assign(static_cast<std::size_t>(n) + 1, PointD{});
    out_.assign(static_cast<std::size_t>(n) + 1, PointD{});
    for (const Placement& pl : placed) {
        pos_[static_cast<std::size_t>(pl.path)] = static_cast<std::int32_t>(tour_.size());
        tour_.push_back(pl.path);
        // The starting order's entries, in this search's terms: a closed
        // shape entered at either end starts at its first vertex in cutting
        // direction (the same point).
        const std::int32_t places = placesOf(pl.path);
        const CutPath& c = paths.paths[static_cast<std::size_t>(pl.path)];
        if (places == 0)
            setEntry(pl.path, pl.entered != 0, 0);
        else
            setEntry(pl.path, true, c.closed ? std::clamp(pl.entered, 1, c.count) : 1);
    }
    const std::vector<std::int32_t> startTour = tour_;
    const std::vector<char> startForwards = forwards_;
    const std::vector<std::int32_t> startPlace = place_;
    const double startObjective = objective();

    // Keeps the better of the order found and the starting order, and hands
    // it over.
    auto settle = [&] {
        if (objective() >= startObjective) {
            tour_ = startTour;
            for (std::int32_t p = 1; p <= n; ++p)
                setEntry(p, startForwards[static_cast<std::size_t>(p)] != 0,
                         startPlace[static_cast<std::size_t>(p)]);
        }
        lastTravel_ = travel();
        placed.clear();
        for (const std::int32_t p : tour_) {
            const auto i = static_cast<std::size_t>(p);
            if (place_[i] == 0)
                placed.push_back({p, forwards_[i] ? 1 : 0, 1});
            else if (paths.paths[i].closed)
                placed.push_back({p, place_[i], 1});
            else
                placed.push_back({p, 1, place_[i]});
        }
        head = start;
        if (!tour_.empty()) {
            const std::int32_t p = tour_.back();
            const CutPath& c = paths.paths[static_cast<std::size_t>(p)];
            const std::int32_t k = place_[static_cast<std::size_t>(p)];
            head =
                c.closed ? exitOfMember(doc, paths.member(c, k == 1 ? c.count : k - 1)) : outOf(p);
        }
    };

    try {
        findPrecedence(placed);
        // The starting orders: scheme 1's, and the shorter of the greedy
        // ones. On a list where few paths lie inside others, chains of
        // short ways (greedyStart) lead: on 100,000 random contours the
        // search from them ends 3 % shorter than from the nearest-place
        // start and spends a third less work getting there. Where many
        // paths lie inside others, the chains break at every outline that
        // must wait, and the nearest-place start is the better one. The
        // nearest-place start over every place is also tried on lists of
        // up to MaxCoarseStartPlaces places, and so is the coarser one over
        // at most StartPlaces places per closed path (on the nested drawing
        // of the benchmarks it is 6 % shorter, and the search from it ends
        // 4 % shorter); on the largest lists their work is left to the
        // search.
        const bool small = static_cast<std::int64_t>(placePoints_.size()) <= MaxCoarseStartPlaces;
        const bool fewInner = static_cast<std::int64_t>(outer_.size()) * 4 <= n;
        if (fewInner) {
            findNeighbours();
            greedyStart();
        }
        if (small || !fewInner) nearestStart(0);
        if (small) nearestStart(StartPlaces);
        queue_.assign(tour_.size() + 1, 0);
        queued_.assign(pos_.size(), 1);  // nothing is queued before the search
        chooseEntries();
        // The nearby paths of the chains serve the search too.
        if (!fewInner) findNeighbours();
        localSearch();
        kicks();
    } catch (const BudgetSpent&) {
        // Moves are whole before the budget is checked: the order is complete.
    } catch (...) {
        // A cancel from the host: hand over the complete order held now,
        // then pass the cancel on.
        settle();
        throw;
    }
    // The entries chosen jointly for the order found. Not part of the
    // budget: its cost is bounded by the places of neighbouring paths, and
    // it can only shorten the travel.
    optimiseEntries();
    settle();
}

}  // namespace lasmira::sorting

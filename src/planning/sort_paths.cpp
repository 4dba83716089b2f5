#include "planning/sort_paths.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "model/numeric.h"
#include "planning/ordering_ops.h"

namespace lasmira::sorting {

namespace {

// The angle constants of the direction rule, kept as written so that two
// exactly opposite directions differ by exactly this value.
constexpr double HalfPi = 1.5707963267949;
constexpr double Pi = 3.14159265358979;

// Grids stay near 100000 cells; only a degenerate list (a very long thin
// drawing, an enormous node spacing) could ask for more. Such a grid is made
// coarser until it fits.
constexpr double MaxGridCells = 4.0e6;
// Every neighbourhood search scans (2c + 1)^2 cells. A node spacing of more
// than this many cells (over 12 mm at the finest grid) makes the grid
// coarser instead of the searches slower.
constexpr std::int32_t MaxSpacingCells = 64;

// Cells far outside any grid are saturated here; differences of two such
// values and their squares still fit a double exactly enough.
constexpr double CellSaturation = 1.0e12;

int sign(double v) { return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0); }

std::int64_t saturatedCell(double v) {
    if (std::isnan(v)) return 0;
    v = std::clamp(v, -CellSaturation, CellSaturation);
    return static_cast<std::int64_t>(roundHalfEven(v));
}

float squaredDistance(const PointD& a, const PointD& b) {
    return asSingle(sq(a.X - b.X) + sq(a.Y - b.Y));
}

// The near index covers the ends of buckets holding this many ends (at most
// one bit per end of the bucket).
constexpr std::int32_t NearMinFill = 3;
constexpr std::int32_t NearMaxFill = 64;

}  // namespace

double directionAngle(double dx, double dy) {
    double t = dx != 0.0 ? std::atan(dy / dx) : HalfPi;
    if (dy != 0.0 && sign(t) != sign(dy)) t += Pi;
    if (dy == 0.0 && dx < 0.0) t = Pi;
    return t;
}

double deviationFromOpposite(double a, double b) { return std::fabs(std::fabs(a - b) - Pi); }

std::int64_t GridGeometry::rawCellX(double x) const { return saturatedCell(offX + s * x); }
std::int64_t GridGeometry::rawCellY(double y) const { return saturatedCell(offY + s * y); }
std::int32_t GridGeometry::cellX(double x) const {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(rawCellX(x), 0, gx));
}
std::int32_t GridGeometry::cellY(double y) const {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(rawCellY(y), 0, gy));
}

GridGeometry makeGrid(const Document& doc, const std::vector<std::int32_t>& list,
                      float nodeSpacingSq) {
    GridGeometry g;
    double maxX = -1e136, minX = 1e136, maxY = -1e136, minY = 1e136;
    for (std::int32_t a : list) {
        const Shape& s = doc.Shapes[static_cast<std::size_t>(a)];
        if (s.Flags & ShapeDeleted) continue;
        if (s.MaxX > maxX) maxX = s.MaxX;
        if (s.MinX < minX) minX = s.MinX;
        if (s.MaxY > maxY) maxY = s.MaxY;
        if (s.MinY < minY) minY = s.MinY;
    }
    // No live shape (or a box that is not finite): the box is all zero.
    // When every live shape lies on one point the box stays that point
    // rather than the origin, so that the point falls inside its grid of
    // margin cells.
    const bool someShape = minX <= maxX && minY <= maxY;
    if (!someShape || !std::isfinite(maxX - minX) || !std::isfinite(maxY - minY))
        maxX = minX = maxY = minY = 0.0;
    g.MaxX = maxX;
    g.MinX = minX;
    g.MaxY = maxY;
    g.MinY = minY;

    const double w = maxX - minX;
    const double h = maxY - minY;
    const double area = w * h * 25.0;
    double s = area <= 100000.0 ? 5.0 : 5.0 * std::sqrt(100000.0 / area);
    if (!(s <= 5.0)) s = 5.0;
    const double spacing =
        nodeSpacingSq > 0.0f ? std::sqrt(static_cast<double>(nodeSpacingSq)) : 0.0;
    for (;;) {
        g.s = s;
        g.c = std::max(0, roundToInt32(s * spacing));
        g.gx = std::max(0, roundToInt32(s * w + 2.0 * g.c + 4.0));
        g.gy = std::max(0, roundToInt32(s * h + 2.0 * g.c + 4.0));
        const double cells = (static_cast<double>(g.gx) + 1.0) * (static_cast<double>(g.gy) + 1.0);
        if (cells <= MaxGridCells && g.c <= MaxSpacingCells) break;
        if (cells > MaxGridCells) s *= 0.9 * std::sqrt(MaxGridCells / cells);
        if (g.c > MaxSpacingCells) s = std::min(s, 0.9 * MaxSpacingCells / spacing);
    }
    g.offX = roundHalfEven(-g.s * minX + g.c + 2.0);
    g.offY = roundHalfEven(-g.s * minY + g.c + 2.0);
    return g;
}

// ---------------------------------------------------------------------------

const PointD& PathChainer::vertexOf(std::int32_t shape, std::int32_t v) const {
    return doc_->Shapes[static_cast<std::size_t>(shape)].Points[static_cast<std::size_t>(v)];
}

std::int32_t PathChainer::lastVertex(std::int32_t shape) const {
    return usableVertexCount(doc_->Shapes[static_cast<std::size_t>(shape)]);
}

void PathChainer::removeOne(std::size_t cell, std::int32_t shape) {
    const std::int32_t b = cellBucket_[cell];
    if (b == 0) return;
    const auto start = static_cast<std::size_t>(bucketStart_[static_cast<std::size_t>(b)]);
    std::int32_t& size = bucketSize_[static_cast<std::size_t>(b)];
    for (std::int32_t i = 0; i < size; ++i) {
        if (entries_[start + static_cast<std::size_t>(i)].shape == shape) {
            entries_[start + static_cast<std::size_t>(i)] =
                entries_[start + static_cast<std::size_t>(size - 1)];
            --size;
            return;
        }
    }
}

// Takes out the entry of e's shape in `cell` that the search for the first
// entry naming the shape would find (the earlier of the shape's ends still
// there), keeping the swap with the bucket's last entry.
void PathChainer::removeOneOf(std::size_t cell, const Endpoint& e) {
    if (!indexed_) {
        removeOne(cell, e.shape);
        return;
    }
    const std::int32_t b = cellBucket_[cell];
    if (b == 0) return;
    std::int32_t slot = -1;
    for (std::int32_t id : {e.id & ~1, e.id | 1}) {
        const std::int32_t s = slotOf_[static_cast<std::size_t>(id)];
        if (s >= 0 && static_cast<std::size_t>(endCell_[static_cast<std::size_t>(id)]) == cell &&
            (slot < 0 || s < slot))
            slot = s;
    }
    if (slot < 0) return;
    std::int32_t& size = bucketSize_[static_cast<std::size_t>(b)];
    const std::int32_t last = bucketStart_[static_cast<std::size_t>(b)] + size - 1;
    const std::int32_t gone = entries_[static_cast<std::size_t>(slot)].id;
    entries_[static_cast<std::size_t>(slot)] = entries_[static_cast<std::size_t>(last)];
    slotOf_[static_cast<std::size_t>(entries_[static_cast<std::size_t>(slot)].id)] = slot;
    slotOf_[static_cast<std::size_t>(gone)] = -1;
    --size;
}

// Fills the near index once per list. With a node spacing below half a
// cell (c = 0) an end's scan reads its own cell only, so its neighbours are
// the ends of its own bucket within the node spacing, tested pair by pair as
// the scan tests them (the squared distance is the same both ways round).
// Buckets of fewer than NearMinFill ends (a scan of them costs less than the
// lookup) or more than NearMaxFill, and every bucket of a coarser spacing,
// keep scanning.
void PathChainer::buildNearIndex() {
    const std::size_t ends = entries_.size();
    nearBase_.assign(ends, -1);
    nearMask_.resize(ends);
    firstIds_.resize(ends);
    if (grid_.c != 0) return;
    const auto buckets = static_cast<std::int32_t>(bucketSize_.size()) - 1;
    for (std::int32_t b = 1; b <= buckets; ++b) {
        const std::int32_t k = bucketSize(b);
        if (k < NearMinFill || k > NearMaxFill) continue;
        const std::int32_t start = bucketStart_[static_cast<std::size_t>(b)];
        std::uint64_t rows[NearMaxFill] = {};
        const PointD* pts[NearMaxFill];
        for (std::int32_t i = 0; i < k; ++i) {
            const std::int32_t id = entries_[static_cast<std::size_t>(start + i)].id;
            firstIds_[static_cast<std::size_t>(start + i)] = id;
            pts[i] = &endPoint_[static_cast<std::size_t>(id)];
        }
        for (std::int32_t i = 0; i < k; ++i) {
            const PointD& p = *pts[i];
            for (std::int32_t j = i; j < k; ++j) {
                if (squaredDistance(p, *pts[j]) < nodeSq_) {
                    rows[i] |= std::uint64_t{1} << j;
                    rows[j] |= std::uint64_t{1} << i;
                }
            }
        }
        for (std::int32_t i = 0; i < k; ++i) {
            const auto id = static_cast<std::size_t>(firstIds_[static_cast<std::size_t>(start + i)]);
            nearBase_[id] = start;
            nearMask_[id] = rows[i];
        }
    }
}

// Calls f(endpoint) for every endpoint in the cells within c of cell (cx, cy),
// column by column (X ascending), each column bottom to top, entries in
// bucket order; stops early when f returns false.
template <typename F>
void PathChainer::forEachNear(std::int32_t cx, std::int32_t cy, F&& f) const {
    const std::int32_t x0 = std::max(0, cx - grid_.c), x1 = std::min(grid_.gx, cx + grid_.c);
    const std::int32_t y0 = std::max(0, cy - grid_.c), y1 = std::min(grid_.gy, cy + grid_.c);
    for (std::int32_t x = x0; x <= x1; ++x) {
        for (std::int32_t y = y0; y <= y1; ++y) {
            const std::int32_t b = cellBucket_[grid_.index(x, y)];
            if (b == 0) continue;
            const std::int32_t n = bucketSize(b);
            for (std::int32_t i = 0; i < n; ++i)
                if (!f(bucketEntry(b, i))) return;
        }
    }
}

// forEachNear around the cell of end `id`, where the index allows
// restricted to the ends within the node spacing of it (the only ones the
// callers act on).
template <typename F>
void PathChainer::forEachNearOf(std::int32_t id, F&& f) {
    const std::int32_t base = indexed_ ? nearBase_[static_cast<std::size_t>(id)] : -1;
    if (base < 0) {
        forEachNear(endCellX_[static_cast<std::size_t>(id)], endCellY_[static_cast<std::size_t>(id)],
                    f);
        return;
    }
    // All in one bucket: the scan meets them by place in the bucket.
    std::int32_t slots[NearMaxFill];
    std::int32_t n = 0;
    for (std::uint64_t m = nearMask_[static_cast<std::size_t>(id)]; m != 0; m &= m - 1) {
        const std::int32_t o = firstIds_[static_cast<std::size_t>(base + std::countr_zero(m))];
        const std::int32_t slot = slotOf_[static_cast<std::size_t>(o)];
        if (slot < 0) continue;
        std::int32_t j = n++;
        for (; j > 0 && slots[j - 1] > slot; --j) slots[j] = slots[j - 1];
        slots[j] = slot;
    }
    for (std::int32_t k = 0; k < n; ++k)
        if (!f(entries_[static_cast<std::size_t>(slots[k])])) return;
}

int PathChainer::countCoinciding(const Endpoint& e) {
    const std::int32_t base = indexed_ ? nearBase_[static_cast<std::size_t>(e.id)] : -1;
    if (base >= 0) {
        // Only the number counts (up to 2), not the order.
        int count = 0;
        for (std::uint64_t m = nearMask_[static_cast<std::size_t>(e.id)]; m != 0 && count < 2;
             m &= m - 1) {
            const std::int32_t o = firstIds_[static_cast<std::size_t>(base + std::countr_zero(m))];
            if (slotOf_[static_cast<std::size_t>(o)] >= 0) ++count;
        }
        return count;
    }
    const PointD& p = endPoint_[static_cast<std::size_t>(e.id)];
    int count = 0;
    forEachNearOf(e.id, [&](const Endpoint& o) {
        if (squaredDistance(p, endPoint_[static_cast<std::size_t>(o.id)]) < nodeSq_) ++count;
        return count < 2;
    });
    return count;
}

// Picks the shape that continues a path at point p, arriving from direction
// `incoming` (from p towards the previous vertex). False: the path ends here.
bool PathChainer::chooseNext(std::int32_t id, const PointD& p, double incoming,
                             Endpoint& next) {
    candidates_.clear();
    forEachNearOf(id, [&](const Endpoint& o) {
        const PointD& q = endPoint_[static_cast<std::size_t>(o.id)];
        const float d = squaredDistance(p, q);
        if (!(d < nodeSq_)) return true;
        const bool closed =
            (doc_->Shapes[static_cast<std::size_t>(o.shape)].Flags & ShapeClosed) != 0;
        if (!closed) {
            // The shape's other end (the same point for a single vertex).
            if (!(d < squaredDistance(p, endPoint_[static_cast<std::size_t>(o.id ^ 1)])))
                return true;
        }
        candidates_.push_back({o.shape, o.vertex, o.id, 0.0, 0.0, closed});
        return true;
    });
    if (candidates_.empty()) return false;
    if (candidates_.size() == 1) {
        next = {candidates_[0].shape, candidates_[0].vertex, candidates_[0].id};
        return true;
    }
    for (Candidate& k : candidates_) {
        const std::int32_t last = lastVertex(k.shape);
        const std::int32_t inner = std::clamp(k.vertex == 1 ? 2 : last - 1, 1, last);
        const PointD& a = endPoint_[static_cast<std::size_t>(k.id)];
        const PointD& b = vertexOf(k.shape, inner);
        k.angle = directionAngle(b.X - a.X, b.Y - a.Y);
        k.deviation = deviationFromOpposite(incoming, k.angle);
    }
    auto takeOut = [&](std::size_t i) {
        candidates_[i] = candidates_.back();
        candidates_.pop_back();
    };
    for (;;) {
        std::size_t best = 0;
        double j = candidates_[0].deviation;
        const bool firstClosed = candidates_[0].closed;
        for (std::size_t k = 0; k < candidates_.size(); ++k) {
            const Candidate& ck = candidates_[k];
            if (ck.deviation < j) {
                if (!firstClosed || ck.closed) {
                    best = k;
                    j = ck.deviation;
                }
            } else if (!firstClosed && ck.closed) {
                best = k;
                j = ck.deviation;
            }
        }
        if (j <= 0.01 || candidates_.size() <= 2) {
            next = {candidates_[best].shape, candidates_[best].vertex, candidates_[best].id};
            return true;
        }
        // A junction of three or more ways with no straight continuation:
        // a best way that has a straight partner on the far side forms a
        // line through the junction that another path will cut in one go.
        const Candidate chosen = candidates_[best];
        takeOut(best);
        std::size_t opposite = candidates_.size();
        for (std::size_t k = 0; k < candidates_.size(); ++k) {
            if (deviationFromOpposite(chosen.angle, candidates_[k].angle) < 0.02) {
                opposite = k;
                break;
            }
        }
        if (opposite == candidates_.size()) {
            next = {chosen.shape, chosen.vertex, chosen.id};
            return true;
        }
        takeOut(opposite);
        if (candidates_.size() >= 2) continue;
        if (candidates_.size() == 1) {
            next = {candidates_[0].shape, candidates_[0].vertex, candidates_[0].id};
            return true;
        }
        return false;
    }
}

void PathChainer::follow(Endpoint start) {
    PathSet& ps = *out_;
    CutPath path;
    path.first = static_cast<std::int32_t>(ps.members.size());
    {
        const Shape& s = doc_->Shapes[static_cast<std::size_t>(start.shape)];
        path.MaxX = s.MaxX;
        path.MinX = s.MinX;
        path.MaxY = s.MaxY;
        path.MinY = s.MinY;
    }
    Endpoint cur = start;
    ps.members.push_back({cur.shape, cur.vertex});
    path.count = 1;
    std::int32_t exitVertex = 1;
    for (;;) {
        const std::int32_t last = lastVertex(cur.shape);
        exitVertex = cur.vertex == 1 ? last : 1;
        const std::int32_t previous = std::clamp(cur.vertex == 1 ? last - 1 : 2, 1, last);
        const auto exitId = static_cast<std::size_t>(cur.id ^ 1);
        removeOneOf(static_cast<std::size_t>(endCell_[static_cast<std::size_t>(cur.id)]), cur);
        removeOneOf(static_cast<std::size_t>(endCell_[exitId]), cur);
        const PointD& p = endPoint_[exitId];
        const PointD& q = vertexOf(cur.shape, previous);
        const double incoming = directionAngle(q.X - p.X, q.Y - p.Y);
        Endpoint next{};
        if (!chooseNext(cur.id ^ 1, p, incoming, next)) break;
        ps.members.push_back({next.shape, next.vertex});
        ++path.count;
        const Shape& s = doc_->Shapes[static_cast<std::size_t>(next.shape)];
        path.MaxX = std::max(path.MaxX, s.MaxX);
        path.MinX = std::min(path.MinX, s.MinX);
        path.MaxY = std::max(path.MaxY, s.MaxY);
        path.MinY = std::min(path.MinY, s.MinY);
        cur = next;
    }
    path.end = {cur.shape, exitVertex};
    if (path.count > 1 && squaredDistance(endPoint_[static_cast<std::size_t>(start.id)],
                                          endPoint_[static_cast<std::size_t>(cur.id ^ 1)]) <
                              nodeSq_) {
        path.closed = true;
        path.end = {start.shape, start.vertex};
    }
    ps.paths.push_back(path);
}

void PathChainer::build(const Document& doc, const std::vector<std::int32_t>& list,
                        const GridGeometry& grid, float nodeSpacingSq, PathSet& out) {
    doc_ = &doc;
    grid_ = grid;
    nodeSq_ = nodeSpacingSq;
    out_ = &out;
    out.clear();

    // Bucket the endpoints: vertex 1, then the last vertex, of every shape
    // in list order; buckets are numbered as their cells are first touched.
    // Each end's point and cell are kept by its number (2 k, 2 k + 1 for the
    // list's k-th shape), so that queries read neither shapes nor cells again.
    cellBucket_.assign(grid.cellCount(), 0);
    endpointBucket_.clear();
    endPoint_.clear();
    endCellX_.clear();
    endCellY_.clear();
    endCell_.clear();
    std::int32_t buckets = 0;
    for (std::int32_t a : list) {
        for (std::int32_t v : {1, lastVertex(a)}) {
            const PointD& p = vertexOf(a, v);
            const std::int32_t cx = grid_.cellX(p.X), cy = grid_.cellY(p.Y);
            const std::size_t cell = grid_.index(cx, cy);
            std::int32_t& b = cellBucket_[cell];
            if (b == 0) b = ++buckets;
            endpointBucket_.push_back(b);
            endPoint_.push_back(p);
            endCellX_.push_back(cx);
            endCellY_.push_back(cy);
            endCell_.push_back(static_cast<std::int32_t>(cell));
        }
    }
    bucketSize_.assign(static_cast<std::size_t>(buckets) + 1, 0);
    for (std::int32_t b : endpointBucket_) ++bucketSize_[static_cast<std::size_t>(b)];
    bucketStart_.assign(static_cast<std::size_t>(buckets) + 1, 0);
    std::int32_t at = 0;
    for (std::int32_t b = 1; b <= buckets; ++b) {
        bucketStart_[static_cast<std::size_t>(b)] = at;
        at += bucketSize_[static_cast<std::size_t>(b)];
        bucketSize_[static_cast<std::size_t>(b)] = 0;
    }
    entries_.resize(static_cast<std::size_t>(at));
    slotOf_.resize(static_cast<std::size_t>(at));
    {
        std::size_t e = 0;
        for (std::int32_t a : list) {
            for (std::int32_t v : {1, lastVertex(a)}) {
                const auto b = static_cast<std::size_t>(endpointBucket_[e]);
                const std::int32_t slot = bucketStart_[b] + bucketSize_[b]++;
                entries_[static_cast<std::size_t>(slot)] = {a, v, static_cast<std::int32_t>(e)};
                slotOf_[e] = slot;
                ++e;
            }
        }
    }

    // The near index and the tracked places need each shape once in the list
    // (an entry is found through its shape's two ends).
    indexed_ = true;
    seenShape_.assign(doc.Shapes.size(), 0);
    for (std::int32_t a : list) {
        std::uint8_t& seen = seenShape_[static_cast<std::size_t>(a)];
        if (seen) indexed_ = false;
        seen = 1;
    }
    if (indexed_) buildNearIndex();

    // Free ends: an end that meets no other end starts a path.
    for (bool created = true; created;) {
        created = false;
        for (std::int32_t b = 1; b <= buckets; ++b) {
            for (std::int32_t i = 0; i < bucketSize(b); ++i) {
                const Endpoint e = bucketEntry(b, i);
                if (countCoinciding(e) < 2) {
                    follow(e);
                    created = true;
                }
            }
        }
    }

    // Junctions: where an odd number of ends meet, the ends that continue
    // each other straight are paired off; the one left over starts a path.
    for (bool created = true; created;) {
        created = false;
        for (std::int32_t b = 1; b <= buckets; ++b) {
            for (std::int32_t i = 0; i < bucketSize(b); ++i) {
                const Endpoint e = bucketEntry(b, i);
                const PointD p = endPoint_[static_cast<std::size_t>(e.id)];
                collected_.clear();
                forEachNearOf(e.id, [&](const Endpoint& o) {
                    if (squaredDistance(p, endPoint_[static_cast<std::size_t>(o.id)]) < nodeSq_)
                        collected_.push_back(o);
                    return true;
                });
                std::size_t l = collected_.size();
                if (l == 0 || (l % 2 == 0 && l > 2)) continue;
                if (l == 2 && collected_[0].shape != collected_[1].shape) continue;
                if (l >= 3) {
                    collectedAngles_.resize(l);
                    for (std::size_t k = 0; k < l; ++k) {
                        const Endpoint& o = collected_[k];
                        const std::int32_t last = lastVertex(o.shape);
                        const std::int32_t inner =
                            std::clamp(o.vertex == 1 ? 2 : last - 1, 1, last);
                        const PointD& a = endPoint_[static_cast<std::size_t>(o.id)];
                        const PointD& c = vertexOf(o.shape, inner);
                        collectedAngles_[k] = directionAngle(c.X - a.X, c.Y - a.Y);
                    }
                    for (;;) {
                        std::size_t m = 1;
                        while (m < l && !(deviationFromOpposite(collectedAngles_[0],
                                                                collectedAngles_[m]) < 0.1))
                            ++m;
                        if (m >= l) break;
                        collected_[m] = collected_[l - 1];
                        collectedAngles_[m] = collectedAngles_[l - 1];
                        collected_[0] = collected_[l - 2];
                        collectedAngles_[0] = collectedAngles_[l - 2];
                        l -= 2;
                    }
                }
                const Endpoint start = collected_[0];
                follow(start);
                created = true;
            }
        }
    }

    // Whatever remains: one path from the first entry of every bucket that
    // still holds one, repeated until every bucket is empty, so that no
    // shape of the list is left out.
    for (bool created = true; created;) {
        created = false;
        for (std::int32_t b = 1; b <= buckets; ++b) {
            if (bucketSize(b) > 0) {
                follow(bucketEntry(b, 0));
                created = true;
            }
        }
    }
}

}  // namespace lasmira::sorting

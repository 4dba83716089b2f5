#include "planning/sort_order.h"

#include <algorithm>
#include <cmath>

#include "model/numeric.h"
#include "planning/ordering_ops.h"

namespace lasmira::sorting {

namespace {

// The ring search stops at ring round(fourth root of 2 x cost) once a
// candidate is known: cheaper than the exact bound and local enough.
double ringLimit(double cost) { return roundHalfEven(std::sqrt(std::sqrt(2.0 * cost))); }

std::int64_t saturatedRound(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<std::int64_t>(roundHalfEven(std::clamp(v, -1.0e15, 1.0e15)));
}

double squaredMm(const PointD& a, const PointD& b) { return sq(a.X - b.X) + sq(a.Y - b.Y); }

}  // namespace

const PointD& PathOrderer::vertexOf(PathMember m) const {
    return doc_->Shapes[static_cast<std::size_t>(m.shape)]
        .Points[static_cast<std::size_t>(m.vertex)];
}

const PointD& PathOrderer::entryVertex(EndEntry e) const {
    return vertexOf(paths_->member(paths_->paths[static_cast<std::size_t>(e.path)], e.member));
}

std::size_t PathOrderer::cellOf(PathMember m) const {
    const PointD& v = vertexOf(m);
    return grid_.index(grid_.cellX(v.X), grid_.cellY(v.Y));
}

PathOrderer::Limits PathOrderer::limitsOf(double maxX, double minX, double maxY,
                                          double minY) const {
    return {std::max<std::int64_t>(0, saturatedRound(grid_.offX + grid_.s * minX - 2.0)),
            std::min<std::int64_t>(saturatedRound(grid_.offX + grid_.s * maxX + 2.0), grid_.gx),
            std::max<std::int64_t>(0, saturatedRound(grid_.offY + grid_.s * minY - 2.0)),
            std::min<std::int64_t>(saturatedRound(grid_.offY + grid_.s * maxY + 2.0), grid_.gy)};
}

void PathOrderer::setHead(const PointD& p) {
    head_ = p;
    headX_ = grid_.rawCellX(p.X);
    headY_ = grid_.rawCellY(p.Y);
}

void PathOrderer::addEntry(std::size_t cell, EndEntry e) {
    if (cellFlags_[cell] & Flipped) unflip(cell);
    entries_[static_cast<std::size_t>(cellStart_[cell] + cellSize_[cell]++)] = e;
}

// Takes every entry of `path` out of the end grid: in each cell of an entry
// the first entry naming the path goes, the cell's last entry moving into its
// place. Set-aside entries are remembered to be put back later.
void PathOrderer::removeEntries(std::int32_t path, bool setAside) {
    const CutPath& p = paths_->paths[static_cast<std::size_t>(path)];
    auto removeAt = [&](std::size_t cell) {
        if (cellFlags_[cell] & Flipped) unflip(cell);
        const auto start = static_cast<std::size_t>(cellStart_[cell]);
        std::int32_t& size = cellSize_[cell];
        for (std::int32_t i = 0; i < size; ++i) {
            EndEntry& slot = entries_[start + static_cast<std::size_t>(i)];
            if (slot.path != path) continue;
            if (setAside) aside_.push_back({cell, slot});
            slot = entries_[start + static_cast<std::size_t>(size - 1)];
            --size;
            return;
        }
    };
    // The path's cells as the end grid was filled: every member of a closed
    // path; the start, then the end of an open one.
    const auto base = static_cast<std::size_t>(cellBase_[static_cast<std::size_t>(path)]);
    if (p.closed) {
        for (std::int32_t k = 1; k <= p.count; ++k)
            removeAt(pathCells_[base + static_cast<std::size_t>(k) - 1]);
    } else {
        removeAt(pathCells_[base + 1]);
        removeAt(pathCells_[base]);
    }
}

// Cells that may be set aside whole (Whole) hold only paths with exactly two
// entries, both in that cell: a closed path of two members, or an open one
// whose ends share the cell. The two entries of such a path stand side by
// side in the cell: they go in together, come back together (put back in the
// order they were set aside), and taking a path out of the middle of the
// cell ("the first entry naming it", the last entry moving into its place,
// twice) moves the cell's last pair into its place.
//
// Inside an outline such a cell that lies outside the cells of the outline's
// box holds only paths that fail the box test: cells are monotone in the
// coordinates, so each entry lies outside the outline's box, and so does its
// path's box. The entry-by-entry scan would take the last pair, then the new
// last pair, until the cell is empty, and put the pairs back in that order:
// the cell's pairs in reverse order, each pair as it was. The whole cell is
// set aside in one step instead; putBack notes the reversal (Flipped), and
// as twice is no change, it is made only when the cell is next read or
// changed (unflip).
bool PathOrderer::hideCell(std::int64_t x, std::int64_t y, std::size_t cell, const Frame& f) {
    if (!(cellFlags_[cell] & Whole)) return false;
    const Limits& b = f.boxCells;
    if (x >= b.xl && x <= b.xh && y >= b.yl && y <= b.yh) return false;
    aside_.push_back({cell, EndEntry{cellSize_[cell], HiddenCell}});
    cellSize_[cell] = 0;
    return true;
}

void PathOrderer::unflip(std::size_t cell) {
    cellFlags_[cell] &= static_cast<std::uint8_t>(~Flipped);
    EndEntry* a = entries_.data() + cellStart_[cell];
    const std::int32_t m = cellSize_[cell];
    std::reverse(a, a + m);
    for (std::int32_t i = 0; i + 1 < m; i += 2) std::swap(a[i], a[i + 1]);
}

// Puts the entries set aside since `from` back at the end of their cells, in
// the order they were set aside. Nothing enters a cell while it is set aside
// whole (its paths have no entry elsewhere, and a path placed meanwhile fits
// the outline's box), so it is empty when it comes back.
void PathOrderer::putBack(std::size_t from) {
    for (std::size_t i = from; i < aside_.size(); ++i) {
        const SetAside& a = aside_[i];
        if (a.entry.path != HiddenCell) {
            addEntry(a.cell, a.entry);
            continue;
        }
        cellFlags_[a.cell] ^= Flipped;
        cellSize_[a.cell] = a.entry.member;
    }
    aside_.resize(from);
}

void PathOrderer::consider(EndEntry e, double aR, Best& best) const {
    if (sweep_ == Sweep::LeftToRight) {
        // The nearest entry; the ring search is exact up to its distance.
        if (!best.found || aR < best.cost) {
            best.found = true;
            best.entry = e;
            best.cost = aR;
            best.radius = std::sqrt(aR);
        }
        return;
    }
    const CutPath& q = paths_->paths[static_cast<std::size_t>(e.path)];
    double v = sq(prevCentreX_ - q.centreX) + sq(prevCentreY_ - q.centreY);
    if (v < q.sqRadius) v = q.sqRadius;
    const double cost = aR * (1.0 + v);
    if (!best.found || cost < best.cost) {
        best.found = true;
        best.entry = e;
        best.cost = cost;
        best.radius = ringLimit(cost);
    } else if (cost == best.cost) {
        if (aR < best.radius) {
            best.entry = e;
            best.radius = ringLimit(cost);
        } else if (squaredMm(head_, entryVertex(best.entry)) < squaredMm(head_, entryVertex(e))) {
            // Equal cost at or beyond the ring limit: the farther entry wins.
            best.entry = e;
        }
    }
}

void PathOrderer::evaluateCell(std::int64_t x, std::int64_t y, std::int32_t frame, Best& best) {
    const std::size_t cell = grid_.index(x, y);
    if (cellSize_[cell] == 0) return;
    if ((cellFlags_[cell] & (Whole | Flipped)) && !prepareCell(x, y, cell, frame)) return;
    // Rows below the head count twice their distance: work from the top down
    // (within a band of the left-to-right sweep, plain distance).
    double dy = static_cast<double>(headY_ - y);
    if (dy > 0.0 && sweep_ == Sweep::TopDown) dy *= 2.0;
    const double dx = static_cast<double>(x - headX_);
    const double aR = dx * dx + dy * dy;
    const auto start = static_cast<std::size_t>(cellStart_[cell]);
    if (frame < 0) {
        for (std::int32_t i = 0; i < cellSize_[cell]; ++i)
            consider(entries_[start + static_cast<std::size_t>(i)], aR, best);
        return;
    }
    // Inside an outline the entries are examined last to first; a path that
    // fails the inside test leaves the grid for the rest of this search, and
    // the cell is examined again from its new last entry.
    std::int32_t i = cellSize_[cell] - 1;
    while (i >= 0) {
        const EndEntry e = entries_[start + static_cast<std::size_t>(i)];
        if (!accepts(frame, e)) {
            if (best.found && best.entry.path == e.path) {
                best.found = false;
                best.radius = 100000000.0;
            }
            if ((cellFlags_[cell] & Whole) && i == cellSize_[cell] - 1) {
                setAsideLastPair(cell);
            } else {
                removeEntries(e.path, true);
            }
            i = cellSize_[cell] - 1;
            continue;
        }
        consider(e, aR, best);
        --i;
    }
}

// Before a cell that may be set aside whole, or whose pairs are to be
// reversed, is read: false when it was set aside whole (hideCell).
bool PathOrderer::prepareCell(std::int64_t x, std::int64_t y, std::size_t cell,
                              std::int32_t frame) {
    if (frame >= 0 && hideCell(x, y, cell, frames_[static_cast<std::size_t>(frame)])) return false;
    if (cellFlags_[cell] & Flipped) unflip(cell);
    return true;
}

// In a cell that may be set aside whole, the path of the last entry has its
// two entries as the cell's last pair and nowhere else: what removeEntries
// would take, in its order.
void PathOrderer::setAsideLastPair(std::size_t cell) {
    std::int32_t& size = cellSize_[cell];
    const auto last = static_cast<std::size_t>(cellStart_[cell] + size - 1);
    aside_.push_back({cell, entries_[last - 1]});
    aside_.push_back({cell, entries_[last]});
    size -= 2;
}

// Ring search around the head cell within `limits`: rings grow until the
// ring limit of the best candidate so far (or the limits) is reached.
bool PathOrderer::search(const Limits& lim, std::int32_t frame, Best& best) {
    if (lim.xl > lim.xh || lim.yl > lim.yh) return false;
    const std::int64_t hx = headX_, hy = headY_;
    const std::int64_t r0 =
        std::max({std::int64_t{0}, lim.xl - hx, hx - lim.xh, lim.yl - hy, hy - lim.yh});
    std::int64_t x0 = std::max(hx - r0, lim.xl), x1 = std::min(hx + r0, lim.xh);
    std::int64_t y0 = std::max(hy - r0, lim.yl), y1 = std::min(hy + r0, lim.yh);
    best = Best{};
    // Empty cells are passed over here, without a call.
    auto visit = [&](std::int64_t x, std::int64_t y) {
        if (cellSize_[grid_.index(x, y)] != 0) evaluateCell(x, y, frame, best);
    };
    best.radius =
        1.0 + static_cast<double>(std::max({std::abs(hx - lim.xl), std::abs(hx - lim.xh),
                                            std::abs(hy - lim.yh), std::abs(hy - lim.yl)}));
    if (lim.xl < hx && hx < lim.xh && lim.yl < hy && hy < lim.yh) visit(hx, hy);
    std::int64_t r = r0;
    while (static_cast<double>(r) < best.radius) {
        ++r;
        bool any = false;
        if (const std::int64_t x = hx - r; x > lim.xl) {
            x0 = x;
            for (std::int64_t y = y0; y <= y1; ++y) visit(x, y);
            any = true;
        }
        if (const std::int64_t x = hx + r; x < lim.xh) {
            x1 = x;
            for (std::int64_t y = y0; y <= y1; ++y) visit(x, y);
            any = true;
        }
        if (const std::int64_t y = hy + r; y < lim.yh) {
            y1 = y;
            for (std::int64_t x = x0; x <= x1; ++x) visit(x, y);
            any = true;
        }
        if (const std::int64_t y = hy - r; y > lim.yl) {
            y0 = y;
            for (std::int64_t x = x0; x <= x1; ++x) visit(x, y);
            any = true;
        }
        if (!any) break;
    }
    return best.found;
}

// The first column of the band holding column xl + 1, the first column a
// search within limits from xl visits.
std::int64_t PathOrderer::firstBand(std::int64_t xl) const {
    const std::int64_t d = xl + 1 - bandOrigin_;
    const std::int64_t k = d >= 0 ? d / bandCells_ : -((-d + bandCells_ - 1) / bandCells_);
    return bandOrigin_ + k * bandCells_;
}

// The left-to-right sweep within `lim`: the band from column `band` on is
// searched; an empty band moves `band` on to the next one.
bool PathOrderer::searchBands(const Limits& lim, std::int64_t& band, std::int32_t frame,
                              Best& best) {
    for (; band < lim.xh; band += bandCells_) {
        const Limits cols{std::max(band - 1, lim.xl), std::min(band + bandCells_, lim.xh), lim.yl,
                          lim.yh};
        if (search(cols, frame, best)) return true;
    }
    return false;
}

// A candidate inside the outline of frame's path: its box lies within the
// outline's box, and both the second vertex of its entry shape and its exit
// point fall on inside pixels.
bool PathOrderer::accepts(std::int32_t frame, EndEntry e) {
    const CutPath& outer =
        paths_->paths[static_cast<std::size_t>(frames_[static_cast<std::size_t>(frame)].path)];
    const CutPath& q = paths_->paths[static_cast<std::size_t>(e.path)];
    if (!(q.MaxX <= outer.MaxX && q.MaxY <= outer.MaxY && q.MinX >= outer.MinX &&
          q.MinY >= outer.MinY))
        return false;
    const ContainmentRaster& raster = rasterFor(frame);
    const PathMember entry = paths_->member(q, e.member);
    const Shape& s = doc_->Shapes[static_cast<std::size_t>(entry.shape)];
    const std::int32_t second = std::min(2, usableVertexCount(s));
    const std::int32_t exitMember = q.closed ? e.member : (e.member == 0 ? 1 : 0);
    return raster.inside(s.Points[static_cast<std::size_t>(second)]) &&
           raster.inside(vertexOf(paths_->member(q, exitMember)));
}

ContainmentRaster& PathOrderer::rasterFor(std::int32_t frame) {
    Frame& f = frames_[static_cast<std::size_t>(frame)];
    if (f.rasterSlot >= 0) return rasters_[static_cast<std::size_t>(f.rasterSlot)].raster;
    std::int32_t slot = -1;
    std::size_t held = 0;
    for (std::size_t i = 0; i < rasters_.size(); ++i) {
        held += rasters_[i].raster.capacity();
        if (slot < 0 && rasters_[i].owner < 0) slot = static_cast<std::int32_t>(i);
    }
    if (slot < 0 && held >= rasterBudget_) {
        // Take the raster of the outermost outline; it is drawn again if its
        // search needs it after the inner ones are done.
        for (Frame& other : frames_) {
            if (other.rasterSlot >= 0) {
                slot = other.rasterSlot;
                other.rasterSlot = -1;
                break;
            }
        }
    }
    if (slot < 0) {
        rasters_.emplace_back();
        slot = static_cast<std::int32_t>(rasters_.size()) - 1;
    }
    const CutPath& p = paths_->paths[static_cast<std::size_t>(f.path)];
    outline_.clear();
    for (std::int32_t k = 1; k <= p.count; ++k) {
        const PathMember m = paths_->member(p, k);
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
    outline_.push_back(vertexOf(p.end));
    RasterSlot& r = rasters_[static_cast<std::size_t>(slot)];
    r.raster.build(f.raster, outline_);
    r.owner = frame;
    f.rasterSlot = slot;
    return r.raster;
}

void PathOrderer::releaseRaster(std::int32_t frame) {
    Frame& f = frames_[static_cast<std::size_t>(frame)];
    if (f.rasterSlot < 0) return;
    rasters_[static_cast<std::size_t>(f.rasterSlot)].owner = -1;
    f.rasterSlot = -1;
}

// Prepares the search for paths inside frame's path. False when nothing can
// lie inside it: a single two-vertex shape, or an outline less than half a
// millimetre wide or high.
bool PathOrderer::startContainment(std::int32_t frame) {
    Frame& f = frames_[static_cast<std::size_t>(frame)];
    const CutPath& p = paths_->paths[static_cast<std::size_t>(f.path)];
    if (p.count == 1) {
        const Shape& s = doc_->Shapes[static_cast<std::size_t>(paths_->member(p, 1).shape)];
        if (usableVertexCount(s) == 2) return false;
    }
    if (!containmentGeometry(p.MaxX, p.MinX, p.MaxY, p.MinY, f.raster)) return false;
    f.limits = limitsOf(p.MaxX, p.MinX, p.MaxY, p.MinY);
    f.boxCells = {grid_.cellX(p.MinX), grid_.cellX(p.MaxX), grid_.cellY(p.MinY),
                  grid_.cellY(p.MaxY)};
    f.asideStart = aside_.size();
    f.rasterSlot = -1;
    f.band = firstBand(f.limits.xl);
    return true;
}

void PathOrderer::finishPlacement(const Frame& f) {
    const auto total = paths_->count();
    if (f.inner) {
        placed_->push_back({f.path, f.entered});
        (*progress_)(static_cast<std::int32_t>(placed_->size()), total);
    } else {
        (*progress_)(static_cast<std::int32_t>(placed_->size()), total);
        placed_->push_back({f.path, f.entered});
    }
    const CutPath& p = paths_->paths[static_cast<std::size_t>(f.path)];
    const std::int32_t exitMember = f.entered == 0 ? 1 : (f.entered == 1 ? 0 : f.entered);
    setHead(vertexOf(paths_->member(p, exitMember)));
    prevCentreX_ = p.centreX;
    prevCentreY_ = p.centreY;
    isPlaced_[static_cast<std::size_t>(f.path)] = 1;
}

// Places a path: first every path found inside it (each of those first
// places the paths inside itself), then the path itself.
void PathOrderer::place(EndEntry e) {
    frames_.clear();
    frames_.emplace_back(e.path, e.member, false);
    while (!frames_.empty()) {
        const auto fi = static_cast<std::int32_t>(frames_.size()) - 1;
        Frame* f = &frames_.back();
        if (f->stage == Stage::Start) {
            removeEntries(f->path, false);
            f->stage = startContainment(fi) ? Stage::Searching : Stage::Finishing;
        }
        if (f->stage == Stage::Searching) {
            Best inner;
            const bool found = sweep_ == Sweep::TopDown
                                   ? search(f->limits, fi, inner)
                                   : searchBands(f->limits, f->band, fi, inner);
            if (found) {
                frames_.emplace_back(inner.entry.path, inner.entry.member, true);
                continue;
            }
            f = &frames_.back();
            putBack(f->asideStart);
            releaseRaster(fi);
            f->stage = Stage::Finishing;
        }
        finishPlacement(*f);
        frames_.pop_back();
    }
}

double PathOrderer::bandWidth(double width, double height, std::int32_t paths) {
    if (!(width > 0.0) || !(height > 0.0) || paths < 1) return 0.0;
    return 2.0 * std::sqrt(width * height / paths);
}

void PathOrderer::order(const Document& doc, const GridGeometry& grid, PathSet& paths, PointD& head,
                        const ProgressFn& progress, std::vector<Placement>& placed, Sweep sweep) {
    doc_ = &doc;
    paths_ = &paths;
    grid_ = grid;
    sweep_ = sweep;
    progress_ = &progress;
    placed_ = &placed;
    placed.clear();
    const std::int32_t n = paths.count();

    // Centre cells and squared radii.
    for (std::int32_t p = 1; p <= n; ++p) {
        CutPath& c = paths.paths[static_cast<std::size_t>(p)];
        c.centreX = roundToInt32(grid.offX + grid.s * (c.MaxX + c.MinX) / 2.0);
        c.centreY = roundToInt32(grid.offY + grid.s * (c.MaxY + c.MinY) / 2.0);
        const double wx = roundHalfEven(grid.s * (c.MaxX - c.MinX) / 2.0);
        const double wy = roundHalfEven(grid.s * (c.MaxY - c.MinY) / 2.0);
        c.sqRadius = sq(std::max(wx, wy));
    }

    // The end grid: the places where each path may be entered (every
    // member's entry of a closed path; the start and the end of an open one).
    const std::size_t cells = grid.cellCount();
    cellSize_.assign(cells, 0);
    auto forEachEntry = [&](auto&& f) {
        for (std::int32_t p = 1; p <= n; ++p) {
            const CutPath& c = paths.paths[static_cast<std::size_t>(p)];
            if (c.closed) {
                for (std::int32_t k = 1; k <= c.count; ++k)
                    f(cellOf(paths.member(c, k)), EndEntry{k, p});
            } else {
                f(cellOf(paths.member(c, 1)), EndEntry{1, p});
                f(cellOf(c.end), EndEntry{0, p});
            }
        }
    };
    // Each path's cells are kept for taking its entries out again.
    cellBase_.assign(static_cast<std::size_t>(n) + 1, 0);
    pathCells_.clear();
    cellFlags_.assign(cells, Whole);
    std::int32_t lastPath = 0;
    forEachEntry([&](std::size_t cell, EndEntry e) {
        if (e.path != lastPath) {
            cellBase_[static_cast<std::size_t>(e.path)] =
                static_cast<std::int32_t>(pathCells_.size());
            lastPath = e.path;
        }
        pathCells_.push_back(cell);
        ++cellSize_[cell];
    });
    // Cells that can be set aside whole (hideCell): every path there has its
    // two entries in that cell, each within the path's box.
    for (std::int32_t p = 1; p <= n; ++p) {
        const CutPath& c = paths.paths[static_cast<std::size_t>(p)];
        const auto base = static_cast<std::size_t>(cellBase_[static_cast<std::size_t>(p)]);
        const std::size_t count = c.closed ? static_cast<std::size_t>(c.count) : 2;
        bool confined = count == 2;
        for (std::size_t k = 0; k < count; ++k) {
            const PointD& v = vertexOf(
                paths.member(c, c.closed ? static_cast<std::int32_t>(k) + 1 : (k == 0 ? 1 : 0)));
            confined = confined && pathCells_[base + k] == pathCells_[base] && c.MinX <= v.X &&
                       v.X <= c.MaxX && c.MinY <= v.Y && v.Y <= c.MaxY;
        }
        if (!confined)
            for (std::size_t k = 0; k < count; ++k)
                cellFlags_[pathCells_[base + k]] &= static_cast<std::uint8_t>(~Whole);
    }
    cellStart_.resize(cells);
    std::int32_t total = 0;
    for (std::size_t i = 0; i < cells; ++i) {
        cellStart_[i] = total;
        total += cellSize_[i];
        cellSize_[i] = 0;
    }
    entries_.resize(static_cast<std::size_t>(total));
    forEachEntry([&](std::size_t cell, EndEntry e) { addEntry(cell, e); });

    isPlaced_.assign(static_cast<std::size_t>(n) + 1, 0);
    frames_.clear();
    aside_.clear();
    setHead(head);
    // The first placement of a list is weighed as if the path before it had
    // been centred on the head.
    prevCentreX_ = static_cast<double>(headX_);
    prevCentreY_ = static_cast<double>(headY_);

    const Limits all = limitsOf(grid.MaxX, grid.MinX, grid.MaxY, grid.MinY);
    Best best;
    if (sweep == Sweep::TopDown) {
        while (search(all, -1, best)) place(best.entry);
    } else {
        // Bands of whole columns from the left edge to the right; each is
        // emptied before the next is searched, inside an outline as on the
        // sheet (the search visits the columns strictly between a band's
        // limits).
        const double cells = std::max(
            1.0, roundHalfEven(grid.s * bandWidth(grid.MaxX - grid.MinX, grid.MaxY - grid.MinY, n)));
        bandCells_ = static_cast<std::int64_t>(std::min(cells, 1.0e9));
        bandOrigin_ = all.xl + 1;
        std::int64_t band = bandOrigin_;
        while (searchBands(all, band, -1, best)) place(best.entry);
    }

    // Paths the search cannot reach (only shapes lying outside the list's
    // box, such as deleted shapes left in a work list) follow in creation
    // order, so that every shape still gets its group.
    for (std::int32_t p = 1; p <= n; ++p) {
        if (isPlaced_[static_cast<std::size_t>(p)]) continue;
        removeEntries(p, false);
        finishPlacement(Frame(p, 1, false));
    }
    head = head_;
}

void emitGroups(Document& doc, int list, const PathSet& paths,
                const std::vector<Placement>& placed) {
    LayerGroups& lg = doc.Groups[static_cast<std::size_t>(list)];
    for (const Placement& pl : placed) {
        const CutPath& p = paths.paths[static_cast<std::size_t>(pl.path)];
        std::vector<std::int32_t> members;
        members.reserve(static_cast<std::size_t>(p.count));
        auto add = [&](std::int32_t k, bool backwards) {
            const PathMember m = paths.member(p, k);
            // Cut backwards, a member entered at vertex 1 runs from its last
            // vertex; cut forwards, one entered at its last vertex does.
            if (backwards ? m.vertex == 1 : m.vertex != 1) reverseShape(doc, m.shape);
            members.push_back(m.shape);
        };
        if (pl.entered == 0) {
            for (std::int32_t k = p.count; k >= 1; --k) add(k, true);
        } else {
            const std::int32_t from = std::clamp(pl.entered, 1, std::max(1, p.count));
            for (std::int32_t k = from; k <= p.count; ++k) add(k, false);
            for (std::int32_t k = 1; k < from; ++k) add(k, false);
        }
        if (pl.startVertex > 1 && members.size() == 1)
            rotateStart(doc, members.front(), pl.startVertex - 1);
        lg.LastGroup += 1;
        lg.Groups.resize(static_cast<std::size_t>(lg.LastGroup) + 1);
        ShapeGroup& g = lg.Groups.back();
        g.LastMember = static_cast<std::int32_t>(members.size()) - 1;
        g.Members = std::move(members);
    }
}

}  // namespace lasmira::sorting

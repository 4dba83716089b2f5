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
            // Taking out the last run keeps the runs whole.
            if (i < size - 2 ||
                (i == size - 2 && entries_[start + static_cast<std::size_t>(i) + 1].path != path))
                cellFlags_[cell] &= static_cast<std::uint8_t>(~Runs);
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

// A cell outside the cells of the outline's box whose entries lie within
// their paths' boxes, each path having its one or two entries in this cell
// and nowhere else: every entry fails the box test (cells are monotone in
// the coordinates, so each entry lies outside the outline's box, and so does
// its path's box). The entry-by-entry scan would empty the cell and nothing
// else; the whole cell is set aside in one step instead, and put back in the
// order that scan would have left it (putBack).
bool PathOrderer::hideCell(std::int64_t x, std::int64_t y, std::size_t cell, const Frame& f) {
    if (!(cellFlags_[cell] & Whole)) return false;
    const Limits& b = f.boxCells;
    if (x >= b.xl && x <= b.xh && y >= b.yl && y <= b.yh) return false;
    aside_.push_back({cell, EndEntry{cellSize_[cell], HiddenCell}});
    cellSize_[cell] = 0;
    return true;
}

// The order the entry-by-entry scan sets the m entries of a cell aside in
// (and so puts them back in): the last entry's path goes, each of its
// entries taken as the first entry of the cell naming the path, the cell's
// last entry moving into its place; then the new last entry's path, until
// the cell is empty. Each path's one or two places are tracked, so this is
// linear in m. The result holds each path's entries side by side (runs).
void PathOrderer::reorderHidden(std::size_t cell, std::int32_t m) {
    EndEntry* a = entries_.data() + cellStart_[cell];
    ++placeStamp_;
    for (std::int32_t i = 0; i < m; ++i) {
        Places& pl = places_[static_cast<std::size_t>(a[i].path)];
        if (pl.stamp != placeStamp_) {
            pl = {placeStamp_, i, -1};
        } else {
            pl.second = i;
        }
    }
    reordered_.clear();
    while (m > 0) {
        const std::int32_t p = a[m - 1].path;
        Places& pp = places_[static_cast<std::size_t>(p)];
        const int takes = pp.second >= 0 ? 2 : 1;
        for (int t = 0; t < takes; ++t) {
            const std::int32_t j = pp.first;
            reordered_.push_back(a[j]);
            pp.first = pp.second;
            pp.second = -1;
            const std::int32_t last = m - 1;
            if (j != last) {
                a[j] = a[last];
                Places& q = places_[static_cast<std::size_t>(a[j].path)];
                if (q.second == last) {
                    q.second = j;
                    if (q.second < q.first) std::swap(q.first, q.second);
                } else {
                    q.first = j;
                }
            }
            --m;
        }
    }
    std::copy(reordered_.begin(), reordered_.end(), a);
}

// On a cell whose paths' entries stand in runs (side by side), that scan
// takes the runs from the last to the first, each run in its own order: the
// runs' order reversed. Twice is no change, so a cell set aside whole again
// and again only has the reversal noted (Flipped), and it is made when the
// cell is next read or changed.
void PathOrderer::unflip(std::size_t cell) {
    cellFlags_[cell] &= static_cast<std::uint8_t>(~Flipped);
    EndEntry* a = entries_.data() + cellStart_[cell];
    const std::int32_t m = cellSize_[cell];
    std::reverse(a, a + m);
    for (std::int32_t i = 0; i + 1 < m; ++i) {
        if (a[i].path == a[i + 1].path) {
            std::swap(a[i], a[i + 1]);
            ++i;
        }
    }
}

// Puts the entries set aside since `from` back at the end of their cells, in
// the order they were set aside. Nothing enters a cell while it is set aside
// whole (its paths have no entry elsewhere, and a path placed meanwhile fits
// the outline's box), so it is empty when it comes back. An entry put back
// alone comes with the other entry of its path, if any, so the runs stay.
void PathOrderer::putBack(std::size_t from) {
    for (std::size_t i = from; i < aside_.size(); ++i) {
        const SetAside& a = aside_[i];
        if (a.entry.path != HiddenCell) {
            addEntry(a.cell, a.entry);
            continue;
        }
        std::uint8_t& flags = cellFlags_[a.cell];
        if (flags & Runs) {
            flags ^= Flipped;
        } else {
            reorderHidden(a.cell, a.entry.member);
            flags |= Runs;
        }
        cellSize_[a.cell] = a.entry.member;
    }
    aside_.resize(from);
}

void PathOrderer::consider(EndEntry e, double aR, Best& best) const {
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
    if (frame >= 0 && hideCell(x, y, cell, frames_[static_cast<std::size_t>(frame)])) return;
    if (cellFlags_[cell] & Flipped) unflip(cell);
    // Rows below the head count twice their distance: work from the top down.
    double dy = static_cast<double>(headY_ - y);
    if (dy > 0.0) dy *= 2.0;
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
    std::int32_t& size = cellSize_[cell];
    std::int32_t i = size - 1;
    while (i >= 0) {
        const EndEntry e = entries_[start + static_cast<std::size_t>(i)];
        if (!accepts(frame, e)) {
            if (best.found && best.entry.path == e.path) {
                best.found = false;
                best.radius = 100000000.0;
            }
            if ((cellFlags_[cell] & (Whole | Runs)) == (Whole | Runs) && i == size - 1) {
                // The path's entries are the cell's last run and nothing
                // else: what removeEntries would take, in its order.
                if (i > 0 && entries_[start + static_cast<std::size_t>(i) - 1].path == e.path) {
                    aside_.push_back({cell, entries_[start + static_cast<std::size_t>(i) - 1]});
                    --size;
                }
                aside_.push_back({cell, e});
                --size;
            } else {
                removeEntries(e.path, true);
            }
            i = size - 1;
            continue;
        }
        consider(e, aR, best);
        --i;
    }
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
    best.radius =
        1.0 + static_cast<double>(std::max({std::abs(hx - lim.xl), std::abs(hx - lim.xh),
                                            std::abs(hy - lim.yh), std::abs(hy - lim.yl)}));
    if (lim.xl < hx && hx < lim.xh && lim.yl < hy && hy < lim.yh) evaluateCell(hx, hy, frame, best);
    std::int64_t r = r0;
    while (static_cast<double>(r) < best.radius) {
        ++r;
        bool any = false;
        if (const std::int64_t x = hx - r; x > lim.xl) {
            x0 = x;
            for (std::int64_t y = y0; y <= y1; ++y) evaluateCell(x, y, frame, best);
            any = true;
        }
        if (const std::int64_t x = hx + r; x < lim.xh) {
            x1 = x;
            for (std::int64_t y = y0; y <= y1; ++y) evaluateCell(x, y, frame, best);
            any = true;
        }
        if (const std::int64_t y = hy + r; y < lim.yh) {
            y1 = y;
            for (std::int64_t x = x0; x <= x1; ++x) evaluateCell(x, y, frame, best);
            any = true;
        }
        if (const std::int64_t y = hy - r; y > lim.yl) {
            y0 = y;
            for (std::int64_t x = x0; x <= x1; ++x) evaluateCell(x, y, frame, best);
            any = true;
        }
        if (!any) break;
    }
    return best.found;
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
            if (search(f->limits, fi, inner)) {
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

void PathOrderer::order(const Document& doc, const GridGeometry& grid, PathSet& paths, PointD& head,
                        const ProgressFn& progress, std::vector<Placement>& placed) {
    doc_ = &doc;
    paths_ = &paths;
    grid_ = grid;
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
    // Entries of one path go in side by side: every cell starts in runs.
    cellFlags_.assign(cells, Whole | Runs);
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
    // Cells that can be set aside whole: every path there has its one or two
    // entries in that cell, each within the path's box.
    for (std::int32_t p = 1; p <= n; ++p) {
        const CutPath& c = paths.paths[static_cast<std::size_t>(p)];
        const auto base = static_cast<std::size_t>(cellBase_[static_cast<std::size_t>(p)]);
        const std::size_t count = c.closed ? static_cast<std::size_t>(c.count) : 2;
        bool confined = count <= 2;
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
    places_.assign(static_cast<std::size_t>(n) + 1, Places{});
    placeStamp_ = 0;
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
    while (search(all, -1, best)) place(best.entry);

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

#include "planning/containment_raster.h"

#include <algorithm>
#include <cmath>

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
    const auto px = static_cast<std::int32_t>(x), py = static_cast<std::int32_t>(y);
    if (isOutline(px, py)) return false;
    return outside_ < 0 || component_[static_cast<std::size_t>(runOf(px, py))] != outside_;
}

std::size_t ContainmentRaster::capacity() const {
    return (drawn_.capacity() + scratch_.capacity()) * sizeof(Span) +
           (rowStart_.capacity() + lo_.capacity() + hi_.capacity() + component_.capacity()) *
               sizeof(std::int32_t);
}

// Outline pixels lo..hi of row y; the parts off the raster are dropped.
void ContainmentRaster::mark(std::int64_t y, std::int64_t lo, std::int64_t hi) {
    if (y < 0 || y >= g_.height) return;
    lo = std::max<std::int64_t>(lo, 0);
    hi = std::min<std::int64_t>(hi, g_.width - 1);
    if (lo > hi) return;
    drawn_.push_back({static_cast<std::int32_t>(y), static_cast<std::int32_t>(lo),
                      static_cast<std::int32_t>(hi)});
}

// Every row's spans start with one ending at column -1 and end with one
// starting at column width, so that each run lies between two spans.
std::int32_t ContainmentRaster::spansUpTo(std::int32_t x, std::int32_t y) const {
    const auto first = lo_.begin() + rowStart_[static_cast<std::size_t>(y)];
    const auto last = lo_.begin() + rowStart_[static_cast<std::size_t>(y) + 1];
    return static_cast<std::int32_t>(std::upper_bound(first, last, x) - first);
}

bool ContainmentRaster::isOutline(std::int32_t x, std::int32_t y) const {
    const std::int32_t n = spansUpTo(x, y);
    return x <= hi_[static_cast<std::size_t>(rowStart_[static_cast<std::size_t>(y)] + n - 1)];
}

// Row y holds one run less than spans: the free pixels between each two.
std::int32_t ContainmentRaster::runOf(std::int32_t x, std::int32_t y) const {
    return rowStart_[static_cast<std::size_t>(y)] - y + spansUpTo(x, y) - 1;
}

// The outline spans by row, each row's ascending, overlapping and touching
// spans merged (with the two spans beyond the row's ends).
void ContainmentRaster::sortOutline() {
    const auto h = static_cast<std::size_t>(std::max(g_.height, 0));
    rowStart_.assign(h + 1, 0);
    for (const Span& s : drawn_) ++rowStart_[static_cast<std::size_t>(s.y) + 1];
    for (std::size_t y = 0; y < h; ++y) rowStart_[y + 1] += rowStart_[y];
    scratch_.resize(drawn_.size());
    lo_.assign(rowStart_.begin(), rowStart_.end() - 1);  // fill positions
    for (const Span& s : drawn_)
        scratch_[static_cast<std::size_t>(lo_[static_cast<std::size_t>(s.y)]++)] = s;
    lo_.clear();
    hi_.clear();
    auto add = [&](std::int32_t lo, std::int32_t hi) {
        if (lo <= hi_.back() + 1) {
            hi_.back() = std::max(hi_.back(), hi);
        } else {
            lo_.push_back(lo);
            hi_.push_back(hi);
        }
    };
    std::int32_t from = 0;
    for (std::size_t y = 0; y < h; ++y) {
        const std::int32_t to = rowStart_[y + 1];
        const auto first = scratch_.begin() + from, last = scratch_.begin() + to;
        // Rows mostly hold a few spans: insertion sort by the first pixel,
        // the ordinary sort for the rows of busy outlines.
        if (to - from > 16) {
            std::sort(first, last, [](const Span& a, const Span& b) { return a.lo < b.lo; });
        } else if (to - from > 1) {
            for (auto i = first + 1; i != last; ++i) {
                const Span v = *i;
                auto j = i;
                for (; j != first && (j - 1)->lo > v.lo; --j) *j = *(j - 1);
                *j = v;
            }
        }
        rowStart_[y] = static_cast<std::int32_t>(lo_.size());
        lo_.push_back(-1);
        hi_.push_back(-1);
        for (auto i = first; i != last; ++i) add(i->lo, i->hi);
        add(g_.width, g_.width);
        from = to;
    }
    rowStart_[h] = static_cast<std::int32_t>(lo_.size());
}

std::int32_t ContainmentRaster::rootOf(std::int32_t run) {
    std::int32_t r = run;
    while (component_[static_cast<std::size_t>(r)] != r)
        r = component_[static_cast<std::size_t>(r)];
    while (component_[static_cast<std::size_t>(run)] != r) {
        const std::int32_t next = component_[static_cast<std::size_t>(run)];
        component_[static_cast<std::size_t>(run)] = r;
        run = next;
    }
    return r;
}

// Joins the runs of each two neighbouring rows that share a column, then
// records every run's root.
void ContainmentRaster::joinRuns() {
    const std::int32_t h = g_.height;
    const std::size_t runs = lo_.size() - static_cast<std::size_t>(std::max(h, 0));
    component_.resize(runs);
    for (std::size_t i = 0; i < runs; ++i) component_[i] = static_cast<std::int32_t>(i);
    for (std::int32_t y = 0; y + 1 < h; ++y) {
        const std::int32_t sa = rowStart_[static_cast<std::size_t>(y)];
        const std::int32_t sb = rowStart_[static_cast<std::size_t>(y) + 1];
        const std::int32_t eb = rowStart_[static_cast<std::size_t>(y) + 2];
        // Run i of a row lies between its spans i and i + 1.
        const std::int32_t na = sb - sa - 1, nb = eb - sb - 1;
        const std::int32_t baseA = sa - y, baseB = sb - y - 1;
        const std::int32_t* loA = lo_.data() + sa;
        const std::int32_t* hiA = hi_.data() + sa;
        const std::int32_t* loB = lo_.data() + sb;
        const std::int32_t* hiB = hi_.data() + sb;
        std::int32_t i = 0, j = 0;
        while (i < na && j < nb) {
            const std::int32_t alo = hiA[i] + 1, ahi = loA[i + 1] - 1;
            const std::int32_t blo = hiB[j] + 1, bhi = loB[j + 1] - 1;
            if (std::max(alo, blo) <= std::min(ahi, bhi)) {
                const std::int32_t ra = rootOf(baseA + i), rb = rootOf(baseB + j);
                if (ra != rb)
                    component_[static_cast<std::size_t>(std::max(ra, rb))] = std::min(ra, rb);
            }
            if (ahi < bhi)
                ++i;
            else
                ++j;
        }
    }
    for (std::size_t i = 0; i < runs; ++i) rootOf(static_cast<std::int32_t>(i));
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
    // The pixels a line puts in one row lie side by side: one span each.
    std::int64_t rowY = ay, rowLo = ax, rowHi = ax;
    for (;;) {
        if (ay != rowY) {
            mark(rowY, rowLo, rowHi);
            rowY = ay;
            rowLo = rowHi = ax;
        } else {
            rowLo = std::min(rowLo, ax);
            rowHi = std::max(rowHi, ax);
        }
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
    mark(rowY, rowLo, rowHi);
}

void ContainmentRaster::build(const RasterGeometry& geometry, const std::vector<PointD>& outline) {
    g_ = geometry;
    drawn_.clear();
    outside_ = -1;
    if (outline.empty()) {
        // Nothing drawn and nothing taken as outside: every pixel is inside.
        sortOutline();
        joinRuns();
        return;
    }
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
    sortOutline();
    joinRuns();
    // The outside is the area 4-connected to pixel (1, 1) (none when that
    // pixel is on the outline or the raster is narrower).
    if (g_.width >= 2 && g_.height >= 2 && !isOutline(1, 1))
        outside_ = component_[static_cast<std::size_t>(runOf(1, 1))];
}

}  // namespace lasmira::sorting

namespace lasmira::sorting {

namespace {

// Squared distances are compared with this (pixels²): the drawn line keeps
// within half a pixel of a segment it draws, and within one pixel of the
// polygon where a segment is cut off at the raster's edge and its new end
// rounded; √2 leaves room beyond that.
constexpr std::int64_t FarSq = 2;
// A slanted way is walked in steps along rows and columns that keep within
// one pixel of it; it must keep farther than 2 pixels from every edge.
constexpr std::int64_t SlantedFarSq = 4;

// True when p lies farther than the root of farSq from the segment a..b.
bool farFrom(std::int64_t px, std::int64_t py, std::int64_t ax, std::int64_t ay, std::int64_t bx,
             std::int64_t by, std::int64_t farSq = FarSq) {
    const std::int64_t dx = bx - ax, dy = by - ay;
    const std::int64_t ux = px - ax, uy = py - ay;
    const std::int64_t t = ux * dx + uy * dy;
    if (t <= 0) return ux * ux + uy * uy > farSq;
    const std::int64_t len = dx * dx + dy * dy;
    if (t >= len) {
        const std::int64_t vx = px - bx, vy = py - by;
        return vx * vx + vy * vy > farSq;
    }
    const std::int64_t cross = dx * uy - dy * ux;
    return cross * cross > farSq * len;
}

std::int64_t orientation(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by,
                         std::int64_t cx, std::int64_t cy) {
    const std::int64_t v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    return (v > 0) - (v < 0);
}

// True when the segments a..b and c..d keep farther apart than the root of
// farSq.
bool segmentsFar(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by,
                 std::int64_t cx, std::int64_t cy, std::int64_t dx, std::int64_t dy,
                 std::int64_t farSq = FarSq) {
    const std::int64_t o1 = orientation(ax, ay, bx, by, cx, cy);
    const std::int64_t o2 = orientation(ax, ay, bx, by, dx, dy);
    const std::int64_t o3 = orientation(cx, cy, dx, dy, ax, ay);
    const std::int64_t o4 = orientation(cx, cy, dx, dy, bx, by);
    if (o1 * o2 < 0 && o3 * o4 < 0) return false;  // they cross
    // Touching or collinear overlaps put an end on the other segment, which
    // the end distances below catch.
    return farFrom(ax, ay, cx, cy, dx, dy, farSq) && farFrom(bx, by, cx, cy, dx, dy, farSq) &&
           farFrom(cx, cy, ax, ay, bx, by, farSq) && farFrom(dx, dy, ax, ay, bx, by, farSq);
}

// The shortcut is left to rasters of at most this many pixels a side (and
// vertices at most this far beyond the raster), so that the squared
// distances above stay far from overflow.
constexpr std::int32_t MaxCheckSide = 16384;
constexpr std::int32_t MaxBeyond = 64;

}  // namespace

// Edges reaching within 2 pixels of each band of rows (axis 1) or columns
// (axis 0), about one band per edge.
void OutlineCheck::Bands::build(const std::vector<Edge>& edges, int axis, std::int32_t extent) {
    auto lo = [&](const Edge& e) { return axis == 0 ? std::min(e.x0, e.x1) : std::min(e.y0, e.y1); };
    auto hi = [&](const Edge& e) { return axis == 0 ? std::max(e.x0, e.x1) : std::max(e.y0, e.y1); };
    const auto bands = static_cast<std::int32_t>(std::clamp<std::size_t>(edges.size(), 1, 1024));
    size = std::max(1, (extent + bands - 1) / bands);
    const std::int32_t count = (extent + size - 1) / size;
    start.assign(static_cast<std::size_t>(count) + 1, 0);
    for (const Edge& e : edges)
        for (std::int32_t b = bandOf(lo(e) - 2); b <= bandOf(hi(e) + 2); ++b)
            ++start[static_cast<std::size_t>(b) + 1];
    for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    list.resize(static_cast<std::size_t>(start.back()));
    for (std::size_t i = 0; i < edges.size(); ++i)
        for (std::int32_t b = bandOf(lo(edges[i]) - 2); b <= bandOf(hi(edges[i]) + 2); ++b)
            list[static_cast<std::size_t>(start[static_cast<std::size_t>(b)]++)] =
                static_cast<std::int32_t>(i);
    for (std::size_t b = start.size() - 1; b > 0; --b) start[b] = start[b - 1];
    start[0] = 0;
}

std::int32_t OutlineCheck::Bands::bandOf(std::int64_t v) const {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v / size, 0, static_cast<std::int64_t>(start.size()) - 2));
}

void OutlineCheck::prepare(const RasterGeometry& geometry, const std::vector<PointD>& outline) {
    g_ = geometry;
    usable_ = rightFree_ = topFree_ = false;
    loopFirst_ = 0;
    loopLast_ = -1;
    edges_.clear();
    if (outline.size() < 2 || g_.width > MaxCheckSide || g_.height > MaxCheckSide ||
        g_.width < 2 || g_.height < 2)
        return;
    // The vertices as the raster rounds them (ContainmentRaster::build).
    std::int32_t px = 0, py = 0, firstX = 0, firstY = 0, maxX = 0, maxY = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const double x = roundHalfEven(outline[i].X * g_.k + g_.bx);
        const double y = roundHalfEven(outline[i].Y * g_.k + g_.by);
        if (!(x >= 2.0 && y >= 2.0 && x <= g_.width + MaxBeyond && y <= g_.height + MaxBeyond))
            return;
        const auto ix = static_cast<std::int32_t>(x), iy = static_cast<std::int32_t>(y);
        if (i == 0) {
            firstX = ix;
            firstY = iy;
        } else {
            edges_.push_back({px, py, ix, iy});
        }
        px = ix;
        py = iy;
        maxX = std::max(maxX, ix);
        maxY = std::max(maxY, iy);
    }
    // A closed loop of the polyline: from the first vertex to the last one,
    // or a stretch that ends on an earlier vertex or starts on a later one
    // (an outline drawn with a lead-in). Edges off the loop only add
    // drawn pixels.
    const auto m = static_cast<std::int32_t>(edges_.size());
    loopFirst_ = 0;
    loopLast_ = -1;
    if (px == firstX && py == firstY) {
        loopLast_ = m - 1;
    } else {
        for (std::int32_t i = 0; i + 2 < m && loopLast_ < 0; ++i)
            if (edges_[static_cast<std::size_t>(i)].x0 == px &&
                edges_[static_cast<std::size_t>(i)].y0 == py) {
                loopFirst_ = i;
                loopLast_ = m - 1;
            }
        for (std::int32_t i = m - 1; i >= 2 && loopLast_ < 0; --i)
            if (edges_[static_cast<std::size_t>(i)].x1 == firstX &&
                edges_[static_cast<std::size_t>(i)].y1 == firstY)
                loopLast_ = i;
    }
    rightFree_ = maxX <= g_.width - 3;
    topFree_ = maxY <= g_.height - 3;
    rows_.build(edges_, 1, std::max(maxY + 3, g_.height));
    columnsExtent_ = std::max(maxX + 3, g_.width);
    columnsBuilt_ = false;
    usable_ = true;
    // An open polyline (an arc) leaves a gap between its ends: a point in
    // its bowl gets out through the pixel halfway between them, when that
    // pixel has a straight way out.
    gapOut_ = false;
    if (loopLast_ < 0) {
        gapX_ = (firstX + px) / 2;
        gapY_ = (firstY + py) / 2;
        gapOut_ = gapX_ < g_.width && gapY_ < g_.height && wayOut(gapX_, gapY_);
    }
}

// True when the way from pixel (x, y) straight to (tx, ty) keeps farther
// than √2 from every edge of the band.
bool OutlineCheck::wayFar(const Bands& bands, std::int64_t along, std::int64_t x, std::int64_t y,
                          std::int64_t tx, std::int64_t ty) const {
    // Edges whose box keeps more than 2 pixels from the way's box are far.
    const std::int64_t xl = std::min(x, tx) - 2, xh = std::max(x, tx) + 2;
    const std::int64_t yl = std::min(y, ty) - 2, yh = std::max(y, ty) + 2;
    const std::size_t b = static_cast<std::size_t>(bands.bandOf(along));
    for (std::int32_t i = bands.start[b]; i < bands.start[b + 1]; ++i) {
        const Edge& e = edges_[static_cast<std::size_t>(bands.list[static_cast<std::size_t>(i)])];
        if (std::max(e.x0, e.x1) < xl || std::min(e.x0, e.x1) > xh || std::max(e.y0, e.y1) < yl ||
            std::min(e.y0, e.y1) > yh)
            continue;
        if (!segmentsFar(x, y, tx, ty, e.x0, e.y0, e.x1, e.y1)) return false;
    }
    return true;
}

// Ways out of pixel (x, y): left along the row, down the column, and right
// or up when nothing is drawn on the raster's two last columns or rows.
bool OutlineCheck::wayOut(std::int64_t x, std::int64_t y) const {
    if (wayFar(rows_, y, x, y, 0, y) || (rightFree_ && wayFar(rows_, y, x, y, g_.width - 1, y)))
        return true;
    if (!columnsBuilt_) {
        columns_.build(edges_, 0, columnsExtent_);
        columnsBuilt_ = true;
    }
    return wayFar(columns_, x, x, y, x, 0) ||
           (topFree_ && wayFar(columns_, x, x, y, x, g_.height - 1));
}

OutlineCheck::Answer OutlineCheck::at(const PointD& p) const {
    const std::int64_t x = saturatedPixel(p.X * g_.k + g_.bx);
    const std::int64_t y = saturatedPixel(p.Y * g_.k + g_.by);
    if (x < 0 || y < 0 || x >= g_.width || y >= g_.height) return Answer::Outside;
    if (!usable_) return Answer::Unknown;
    // Every edge within √2 of the pixel or crossing its row lies in the
    // pixel's band of rows.
    const std::size_t band = static_cast<std::size_t>(rows_.bandOf(y));
    std::int32_t winding = 0;
    for (std::int32_t i = rows_.start[band]; i < rows_.start[band + 1]; ++i) {
        const std::int32_t k = rows_.list[static_cast<std::size_t>(i)];
        const Edge& e = edges_[static_cast<std::size_t>(k)];
        // An edge more than 2 rows away neither crosses the row nor comes
        // near; one more than 2 columns away is not near.
        if (std::max(e.y0, e.y1) < y - 2 || std::min(e.y0, e.y1) > y + 2) continue;
        if (std::max(e.x0, e.x1) >= x - 2 && std::min(e.x0, e.x1) <= x + 2 &&
            !farFrom(x, y, e.x0, e.y0, e.x1, e.y1))
            return Answer::Unknown;
        if (k < loopFirst_ || k > loopLast_) continue;
        if (e.y0 <= y) {
            if (e.y1 > y && orientation(e.x0, e.y0, e.x1, e.y1, x, y) > 0) ++winding;
        } else if (e.y1 <= y && orientation(e.x0, e.y0, e.x1, e.y1, x, y) < 0) {
            --winding;
        }
    }
    if (winding != 0) return Answer::Inside;
    if (wayOut(x, y)) return Answer::Outside;
    if (gapOut_) {
        // The slanted way to the gap's pixel, farther than 2 pixels from
        // every edge (edges whose box keeps that far from the way's box are).
        const std::int64_t xl = std::min<std::int64_t>(x, gapX_) - 3;
        const std::int64_t xh = std::max<std::int64_t>(x, gapX_) + 3;
        const std::int64_t yl = std::min<std::int64_t>(y, gapY_) - 3;
        const std::int64_t yh = std::max<std::int64_t>(y, gapY_) + 3;
        for (const Edge& e : edges_) {
            if (std::max(e.x0, e.x1) < xl || std::min(e.x0, e.x1) > xh ||
                std::max(e.y0, e.y1) < yl || std::min(e.y0, e.y1) > yh)
                continue;
            if (!segmentsFar(x, y, gapX_, gapY_, e.x0, e.y0, e.x1, e.y1, SlantedFarSq))
                return Answer::Unknown;
        }
        return Answer::Outside;
    }
    return Answer::Unknown;
}

}  // namespace lasmira::sorting

#include "geometry/scan_lines.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "geometry/geometry_service.h"

namespace lasmira {

namespace {

struct Edge {
    double x0, y0;      // lower end
    double dxdy;        // X per unit of Y
    std::int64_t last;  // last line index the edge crosses
};

void fail(std::vector<ScanLine>& lines, std::int32_t& top) {
    lines.assign(1, ScanLine{});
    top = -1;
}

void putCount(std::array<std::uint8_t, 8>& data, int offset, std::int64_t v) {
    const auto u = static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 0xFFFFFFFF));
    for (int i = 0; i < 4; ++i)
        data[static_cast<std::size_t>(offset + i)] = static_cast<std::uint8_t>(u >> (8 * i));
}

struct RawEdge {
    PointD a, b;
};

struct Sweep {
    std::vector<ScanLine> lines;
    std::int64_t lowest = -1, highest = -1;  // lines with data
    std::int64_t nonEmpty = 0, segments = 0;
    bool overflow = false;
};

// Crossings of lines origin + i * pitch, i = 0..lineCount-1, with the edges.
Sweep sweepLines(const std::vector<RawEdge>& raw, double origin, std::int64_t lineCount,
                 double pitch) {
    auto lineY = [&](std::int64_t i) { return origin + static_cast<double>(i) * pitch; };

    // Edge table: edges bucketed by the first line they cross.
    std::vector<Edge> edges;
    edges.reserve(raw.size());
    std::vector<std::int64_t> firstLine;
    firstLine.reserve(raw.size());
    for (const RawEdge& r : raw) {
        const PointD& lo = r.a.Y < r.b.Y ? r.a : r.b;
        const PointD& hi = r.a.Y < r.b.Y ? r.b : r.a;
        // First line with y >= lo.Y, last line with y < hi.Y.
        std::int64_t i0 = static_cast<std::int64_t>(
            std::clamp(std::ceil((lo.Y - origin) / pitch), 0.0, static_cast<double>(lineCount)));
        // The estimates are off by one at most; the bounded corrections
        // keep absurd coordinates (where adding the pitch changes nothing)
        // from looping.
        for (int k = 0; k < 4 && i0 > 0 && lineY(i0 - 1) >= lo.Y; ++k) --i0;
        for (int k = 0; k < 4 && i0 < lineCount && lineY(i0) < lo.Y; ++k) ++i0;
        std::int64_t i1 = static_cast<std::int64_t>(std::clamp(
            std::ceil((hi.Y - origin) / pitch) - 1.0, -1.0, static_cast<double>(lineCount - 1)));
        for (int k = 0; k < 4 && i1 + 1 < lineCount && lineY(i1 + 1) < hi.Y; ++k) ++i1;
        for (int k = 0; k < 4 && i1 >= 0 && lineY(i1) >= hi.Y; ++k) --i1;
        if (i0 > i1) continue;
        edges.push_back({lo.X, lo.Y, (hi.X - lo.X) / (hi.Y - lo.Y), i1});
        firstLine.push_back(i0);
    }
    // Bucket the edges by first line (a counting sort).
    std::vector<std::uint32_t> bucketStart(static_cast<std::size_t>(lineCount) + 1, 0);
    for (const std::int64_t f : firstLine) ++bucketStart[static_cast<std::size_t>(f) + 1];
    for (std::size_t i = 1; i < bucketStart.size(); ++i) bucketStart[i] += bucketStart[i - 1];
    std::vector<std::uint32_t> order(edges.size());
    {
        std::vector<std::uint32_t> fill(bucketStart.begin(), bucketStart.end() - 1);
        for (std::size_t e = 0; e < edges.size(); ++e)
            order[fill[static_cast<std::size_t>(firstLine[e])]++] = static_cast<std::uint32_t>(e);
    }

    // Sweep upwards. The active edges stay sorted by their crossing: from one
    // line to the next the order barely changes, so an insertion sort
    // restores it in about linear time.
    struct Active {
        double x;
        std::uint32_t edge;
    };
    Sweep s;
    s.lines.resize(static_cast<std::size_t>(lineCount));
    std::vector<Active> active;
    std::size_t next = 0;
    std::int64_t crossings = 0;
    for (std::int64_t i = 0; i < lineCount; ++i) {
        if (active.empty()) {
            if (next >= order.size()) break;
            // Skip the gap between outlines.
            i = std::max(i, firstLine[order[next]]);
        }
        const double y = lineY(i);
        std::erase_if(active, [&](const Active& a) { return edges[a.edge].last < i; });
        for (Active& a : active) {
            const Edge& e = edges[a.edge];
            a.x = e.x0 + (y - e.y0) * e.dxdy;
        }
        for (; next < order.size() && firstLine[order[next]] <= i; ++next) {
            const Edge& e = edges[order[next]];
            active.push_back({e.x0 + (y - e.y0) * e.dxdy, order[next]});
        }
        // Many edges changing places at once (a fan of crossing edges)
        // would make the insertion sort quadratic: past a budget of moves
        // the ordinary sort takes over.
        std::size_t moves = 0;
        const std::size_t budget = 8 * active.size() + 64;
        for (std::size_t k = 1; k < active.size() && moves <= budget; ++k) {
            const Active a = active[k];
            std::size_t j = k;
            for (; j > 0 && active[j - 1].x > a.x; --j) active[j] = active[j - 1];
            active[j] = a;
            moves += k - j;
        }
        if (moves > budget) {
            std::sort(active.begin(), active.end(),
                      [](const Active& a, const Active& b) { return a.x < b.x; });
        }
        if (active.empty()) continue;
        crossings += static_cast<std::int64_t>(active.size());
        if (crossings > MaxScanCrossings) {
            s.overflow = true;
            return s;
        }
        ScanLine& line = s.lines[static_cast<std::size_t>(i)];
        line.Xs.reserve(active.size());
        for (std::size_t k = 0; k + 1 < active.size(); k += 2) {
            if (active[k].x < active[k + 1].x) {
                line.Xs.push_back(active[k].x);
                line.Xs.push_back(active[k + 1].x);
            }
        }
        if (line.Xs.empty()) continue;
        line.XCount = static_cast<std::int32_t>(line.Xs.size()) - 1;
        s.segments += static_cast<std::int64_t>(line.Xs.size() / 2);
        ++s.nonEmpty;
        if (s.lowest < 0) s.lowest = i;
        s.highest = i;
    }
    return s;
}

}  // namespace

void buildScanLines(std::vector<ScanLine>& lines, std::int32_t& top, EngraveObject& object,
                    const std::vector<Shape>& shapes, double pitch) {
    object.ServiceByte = ScanServiceByte;
    object.ServiceData.fill(0);
    if (!(pitch > 0.0) || !std::isfinite(pitch)) return fail(lines, top);

    // Collect the non-horizontal edges of every member outline.
    std::vector<RawEdge> raw;
    double minY = INFINITY, maxY = -INFINITY;
    const std::int32_t members = std::min<std::int32_t>(
        object.MemberCount, static_cast<std::int32_t>(object.Members.size()) - 1);
    for (std::int32_t m = 1; m <= members; ++m) {
        const std::int32_t n = object.Members[static_cast<std::size_t>(m)];
        if (n < 1 || n >= static_cast<std::int32_t>(shapes.size())) continue;
        const Shape& s = shapes[static_cast<std::size_t>(n)];
        if (s.Flags & ShapeDeleted) continue;
        const std::int32_t count =
            std::min<std::int32_t>(s.PointCount, static_cast<std::int32_t>(s.Points.size()) - 1);
        if (count < 2) continue;
        for (std::int32_t k = 1; k <= count; ++k) {
            const PointD& a = s.Points[static_cast<std::size_t>(k)];
            const PointD& b = s.Points[static_cast<std::size_t>(k == count ? 1 : k + 1)];
            if (!std::isfinite(a.X) || !std::isfinite(a.Y) || !std::isfinite(b.X) ||
                !std::isfinite(b.Y))
                continue;
            if (a.Y == b.Y) continue;
            raw.push_back({a, b});
            minY = std::min({minY, a.Y, b.Y});
            maxY = std::max({maxY, a.Y, b.Y});
        }
    }
    if (raw.empty()) return fail(lines, top);

    // Line positions.
    double origin = minY + pitch / 2.0;
    std::int64_t lineCount = 0;
    if (origin >= maxY) {
        origin = (minY + maxY) / 2.0;
        lineCount = 1;
    } else {
        const double span = std::ceil((maxY - origin) / pitch);
        if (!(span <= static_cast<double>(MaxScanLines))) return fail(lines, top);
        lineCount = static_cast<std::int64_t>(span);
        for (int k = 0;
             k < 4 && lineCount > 1 && origin + static_cast<double>(lineCount - 1) * pitch >= maxY;
             ++k)
            --lineCount;
        for (int k = 0; k < 4 && origin + static_cast<double>(lineCount) * pitch < maxY; ++k)
            ++lineCount;
        if (lineCount > MaxScanLines) return fail(lines, top);
    }

    // Lines with nothing to burn below the first one with data are cut off,
    // and line 0 moves up to it. The crossings are then computed again at the
    // heights ScanOriginY + i * pitch exactly as published, so that a vertex
    // lying on a line is judged the same way by every reader of the lines.
    Sweep sweep = sweepLines(raw, origin, lineCount, pitch);
    for (int again = 0; again < 3 && !sweep.overflow && sweep.lowest > 0; ++again) {
        origin += static_cast<double>(sweep.lowest) * pitch;
        lineCount -= sweep.lowest;
        sweep = sweepLines(raw, origin, lineCount, pitch);
    }
    if (sweep.overflow || sweep.lowest < 0) return fail(lines, top);

    // Chain the lines downwards; cut off the empty ones at both ends.
    lines.clear();
    lines.reserve(static_cast<std::size_t>(sweep.highest - sweep.lowest + 1));
    std::int32_t below = 0;
    for (std::int64_t i = sweep.lowest; i <= sweep.highest; ++i) {
        ScanLine& src = sweep.lines[static_cast<std::size_t>(i)];
        const auto index = static_cast<std::int32_t>(i - sweep.lowest);
        src.RefLine = index == 0 ? 0 : below;
        if (src.XCount > 0) below = index;
        lines.push_back(std::move(src));
    }
    top = static_cast<std::int32_t>(sweep.highest - sweep.lowest);
    object.ScanOriginY = origin + static_cast<double>(sweep.lowest) * pitch;
    putCount(object.ServiceData, 0, sweep.nonEmpty);
    putCount(object.ServiceData, 4, sweep.segments);
}

void GeometryService::BuildScanLines(std::vector<ScanLine>& scanLines, std::int32_t& scanLineTop,
                                     EngraveObject& object, const std::vector<Shape>& shapes,
                                     double pitch) {
    buildScanLines(scanLines, scanLineTop, object, shapes, pitch);
}

}  // namespace lasmira

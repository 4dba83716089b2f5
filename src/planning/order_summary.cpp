/*
 * Measures a cutting order without changing it: summariseOrder walks the group lists in order and
 * each list's groups up to LastGroup, records every group's member count, and sums idle head
 * travel between cut groups; groups() and members() then total those recorded counts.
 */
#include "planning/order_summary.h"

#include <algorithm>
#include <cmath>

#include "planning/ordering_ops.h"

namespace lasmira {

std::int32_t OrderSummary::groups() const {
    std::int32_t n = 0;
    for (const auto& l : membersPerGroup) n += static_cast<std::int32_t>(l.size());
    return n;
}

std::int32_t OrderSummary::members() const {
    std::int32_t n = 0;
    for (const auto& l : membersPerGroup)
        for (std::int32_t m : l) n += m;
    return n;
}

OrderSummary summariseOrder(const Document& doc, PointD start) {
    OrderSummary out;
    PointD head = start;
    for (int l = 0; l < GroupListCount; ++l) {
        const LayerGroups& lg = doc.Groups[static_cast<std::size_t>(l)];
        // LastGroup is clamped to the groups actually held, so a stale or negative value never
        // reads past the vector; -1 yields zero groups.
        const auto groupCount = std::min<std::size_t>(
            static_cast<std::size_t>(std::max(lg.LastGroup + 1, 0)), lg.Groups.size());
        for (std::size_t g = 0; g < groupCount; ++g) {
            const ShapeGroup& grp = lg.Groups[g];
            const auto members = std::min<std::size_t>(
                static_cast<std::size_t>(std::max(grp.LastMember + 1, 0)), grp.Members.size());
            // The recorded count still includes deleted and hidden members, which are skipped only
            // for travel.
            out.membersPerGroup[static_cast<std::size_t>(l)].push_back(
                static_cast<std::int32_t>(members));
            bool entered = false;
            PointD exit{};
            for (std::size_t m = 0; m < members; ++m) {
                const std::int32_t n = grp.Members[m];
                if (n < 1 || n > doc.ShapeCount()) continue;
                const Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
                const std::int32_t last = usableVertexCount(s);
                if ((s.Flags & (ShapeDeleted | ShapeHidden)) || last < 1) continue;
                if (!entered) {
                    const PointD& first = s.Points[1];
                    // Travel is a straight line: head at (0,0) and first vertex at (3,4) add 5.
                    out.idleTravel += std::hypot(first.X - head.X, first.Y - head.Y);
                    entered = true;
                }
                exit = s.Points[static_cast<std::size_t>(last)];
            }
            // A group with no cut member leaves the head where it was.
            if (entered) head = exit;
        }
    }
    return out;
}

}  // namespace lasmira

// What a cutting order looks like from outside: groups per list, members per
// group, and how far the head travels idle between groups.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/drawing.h"

namespace lasmira {

struct OrderSummary {
    // Per list 0..8: the member count of every group in order (emptied
    // groups, LastMember -1, count 0).
    std::array<std::vector<std::int32_t>, GroupListCount> membersPerGroup;
    // Head travel with the laser off, mm: from the start point to the first
    // cut group, then from the end of each cut group to the start of the
    // next, through the lists 0..8 in cutting order. A group's start is the
    // first vertex of its first cut member, its end the last vertex of its
    // last cut member; deleted and hidden shapes are not cut.
    double idleTravel = 0.0;
    std::int32_t groups() const;
    std::int32_t members() const;
};

OrderSummary summariseOrder(const Document& doc, PointD start);

// The start of the head in the sort: the top-left corner of the drawing.
inline PointD sortStart(const Document& doc) {
    return {doc.DrawingExtent.MinX, doc.DrawingExtent.MaxY};
}

}  // namespace lasmira

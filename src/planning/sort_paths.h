// Working structures of the automatic sort while one work list is sorted, and
// the first half of it: chaining the shapes of the list into paths.
//
// Internal to the planning module (auto_sort.h is the public entry point);
// the header is visible so that the pieces can be tested on their own.
#pragma once

#include <cstdint>
#include <vector>

#include "model/drawing.h"

namespace lasmira::sorting {

// Direction angle of the vector (dx, dy) in radians, in [-pi/2, 3pi/2).
double directionAngle(double dx, double dy);

// | |a - b| - pi |: 0 when the two directions are exactly opposite.
double deviationFromOpposite(double a, double b);

// Cell grid laid over the box of one work list. A point (x, y) lies in cell
// (round(offX + s x), round(offY + s y)), rounded half to even.
struct GridGeometry {
    double s = 5.0;      // cells per mm
    std::int32_t c = 0;  // node spacing in cells
    double offX = 0.0, offY = 0.0;
    std::int32_t gx = 0, gy = 0;                            // upper cell bounds (inclusive)
    double MaxX = 0.0, MinX = 0.0, MaxY = 0.0, MinY = 0.0;  // box of the list

    // Cell of a coordinate without clamping (the head may lie anywhere),
    // saturated far outside any grid so that cell arithmetic cannot overflow.
    std::int64_t rawCellX(double x) const;
    std::int64_t rawCellY(double y) const;
    // Cell of a point of the list, clamped into the grid.
    std::int32_t cellX(double x) const;
    std::int32_t cellY(double y) const;
    std::size_t cellCount() const {
        return static_cast<std::size_t>(gx + 1) * static_cast<std::size_t>(gy + 1);
    }
    std::size_t index(std::int64_t x, std::int64_t y) const {
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(gy + 1) +
               static_cast<std::size_t>(y);
    }
};

// Lays the grid over the live shapes of `list` (shape indices). About 100000
// cells for large drawings, at most 5 cells per mm.
GridGeometry makeGrid(const Document& doc, const std::vector<std::int32_t>& list,
                      float nodeSpacingSq);

// One shape of a path and the vertex (1 or the last) at which the path enters it.
struct PathMember {
    std::int32_t shape = 0;
    std::int32_t vertex = 0;
    friend bool operator==(const PathMember&, const PathMember&) = default;
};

struct CutPath {
    std::int32_t first = 0;  // position of member 1 in PathSet::members
    std::int32_t count = 0;  // number of members
    // Member 0: the last shape and the vertex where the path leaves it; for a
    // closed path a copy of member 1.
    PathMember end;
    bool closed = false;
    double MaxX = 0.0, MinX = 0.0, MaxY = 0.0, MinY = 0.0;  // union of the members' boxes
    std::int32_t centreX = 0, centreY = 0;                  // centre cell
    double sqRadius = 0.0;                                  // squared half size in cells
};

// The paths of one list, numbered from 1 in creation order.
struct PathSet {
    std::vector<CutPath> paths{CutPath{}};
    std::vector<PathMember> members;

    std::int32_t count() const { return static_cast<std::int32_t>(paths.size()) - 1; }
    // Member k of path p (0: the end record).
    PathMember member(const CutPath& p, std::int32_t k) const {
        return k == 0 ? p.end : members[static_cast<std::size_t>(p.first + k - 1)];
    }
    void clear() {
        paths.assign(1, CutPath{});
        members.clear();
    }
};

// Joins the shapes of one work list whose ends meet within the node spacing
// into paths: free ends first, then junctions, then whatever remains, until
// every shape of the list belongs to exactly one path. Buffers are kept
// between calls.
class PathChainer {
public:
    void build(const Document& doc, const std::vector<std::int32_t>& list, const GridGeometry& grid,
               float nodeSpacingSq, PathSet& out);

private:
    struct Endpoint {
        std::int32_t shape;
        std::int32_t vertex;
        std::int32_t id;  // 2 k for vertex 1 of the list's k-th shape, 2 k + 1 for its last
    };
    struct Candidate {
        std::int32_t shape;
        std::int32_t vertex;
        std::int32_t id;
        double angle;
        double deviation;
        bool closed;
    };

    const PointD& vertexOf(std::int32_t shape, std::int32_t v) const;
    std::int32_t lastVertex(std::int32_t shape) const;
    void removeOne(std::size_t cell, std::int32_t shape);
    void removeOneOf(std::size_t cell, const Endpoint& e);
    void buildNearIndex();
    std::int32_t bucketSize(std::int32_t b) const {
        return bucketSize_[static_cast<std::size_t>(b)];
    }
    const Endpoint& bucketEntry(std::int32_t b, std::int32_t i) const {
        return entries_[static_cast<std::size_t>(bucketStart_[static_cast<std::size_t>(b)] + i)];
    }
    template <typename F>
    void forEachNear(std::int32_t cx, std::int32_t cy, F&& f) const;
    template <typename F>
    void forEachNearOf(std::int32_t id, F&& f);
    int countCoinciding(const Endpoint& e);
    void follow(Endpoint start);
    bool chooseNext(std::int32_t id, const PointD& p, double incoming, Endpoint& next);

    const Document* doc_ = nullptr;
    GridGeometry grid_;
    float nodeSq_ = 0.0f;
    PathSet* out_ = nullptr;

    std::vector<std::int32_t> cellBucket_;   // bucket number per cell, 0 = none
    std::vector<std::int32_t> bucketStart_;  // per bucket (1-based)
    std::vector<std::int32_t> bucketSize_;
    std::vector<Endpoint> entries_;
    std::vector<std::int32_t> endpointBucket_;
    std::vector<Candidate> candidates_;
    std::vector<Endpoint> collected_;
    std::vector<double> collectedAngles_;

    // Near index: for an end in a moderately filled bucket (c = 0), the ends
    // of its bucket within the node spacing of it, one bit per place the
    // bucket had when it was filled, so that a query reads those still in
    // the bucket instead of the whole bucket.
    bool indexed_ = false;
    std::vector<std::int32_t> slotOf_;  // per end: place in entries_, -1 once taken out
    std::vector<PointD> endPoint_;        // per end: its point
    std::vector<std::int32_t> endCellX_;  // per end: its cell
    std::vector<std::int32_t> endCellY_;
    std::vector<std::int32_t> endCell_;    // per end: its cell index
    std::vector<std::int32_t> nearBase_;   // per end: its bucket's first place, -1: scan
    std::vector<std::uint64_t> nearMask_;  // per end: bit i, the bucket's end i is near
    std::vector<std::int32_t> firstIds_;   // per place: the end it held when filled
    std::vector<std::uint8_t> seenShape_;
};

}  // namespace lasmira::sorting

// The second half of the automatic sort: ordering the paths of one work list
// so that the head travels little (working from the top down, or from the
// left edge to the right), placing the
// paths that lie inside a closed path before it, and emitting each placed
// path as one group with every member turned in the cutting direction.
//
// Internal to the planning module (auto_sort.h is the public entry point).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "model/drawing.h"
#include "planning/containment_raster.h"
#include "planning/sort_paths.h"

namespace lasmira::sorting {

// A placed path and the member at which it is entered: 0 its end (cut
// backwards), 1 its start, k >= 2 member k of a closed path. A path of one
// closed shape may start at another vertex than its first: `startVertex`,
// counted in the cutting direction (1: the first).
struct Placement {
    std::int32_t path = 0;
    std::int32_t entered = 1;
    std::int32_t startVertex = 1;
    friend bool operator==(const Placement&, const Placement&) = default;
};

// How the paths of a list are swept: from the top down (scheme 1: a ring
// search around the head, rows below it counted twice) or from the left
// edge to the right (scheme 2: vertical bands taken left to right, the
// nearest entry within the band next).
enum class Sweep { TopDown, LeftToRight };

class PathOrderer {
public:
    // Called after every placement with the number of paths placed so far
    // (for the progress label) and the number of paths of the list.
    using ProgressFn = std::function<void(std::int32_t placed, std::int32_t total)>;

    // Orders every path of `paths`, inner paths before the closed paths
    // around them. The head (mm) starts at `head` and is left at the exit of
    // the last placed path. Every path is placed exactly once.
    void order(const Document& doc, const GridGeometry& grid, PathSet& paths, PointD& head,
               const ProgressFn& progress, std::vector<Placement>& placed,
               Sweep sweep = Sweep::TopDown);

    // Width of the bands of the left-to-right sweep (mm): twice the mean
    // spacing of `paths` paths spread over a box of width x height mm, so
    // that a band holds about two paths side by side.
    static double bandWidth(double width, double height, std::int32_t paths);

    // Bytes of containment rasters kept alive at once while nested outlines
    // are searched (the outermost raster is redrawn when it is needed again).
    void setRasterBudget(std::size_t bytes) { rasterBudget_ = bytes; }

private:
    struct EndEntry {
        std::int32_t member;
        std::int32_t path;
    };
    struct Limits {
        std::int64_t xl, xh, yl, yh;
    };
    struct Best {
        bool found = false;
        EndEntry entry{0, 0};
        double cost = 0.0;
        double radius = 0.0;  // the ring search stops at this ring
    };
    enum class Stage { Start, Searching, Finishing };
    // One path being placed; paths found inside it are placed by the frames
    // pushed above it, so deep nesting needs no deep call stack.
    struct Frame {
        Frame(std::int32_t p, std::int32_t m, bool in) : path(p), entered(m), inner(in) {}
        std::int32_t path;
        std::int32_t entered;
        bool inner;
        Stage stage = Stage::Start;
        Limits limits{0, 0, 0, 0};
        // Cells of the path's box: a point of a path that fits the box lies
        // in one of them.
        Limits boxCells{0, 0, 0, 0};
        RasterGeometry raster;
        std::size_t asideStart = 0;
        std::int32_t rasterSlot = -1;
        // Left-to-right sweep: first column of the band being searched.
        std::int64_t band = 0;
    };
    // One entry set aside, or (entry.path == HiddenCell) a whole cell of
    // entry.member entries set aside at once; see hideCell.
    struct SetAside {
        std::size_t cell;
        EndEntry entry;
    };
    static constexpr std::int32_t HiddenCell = -1;
    struct RasterSlot {
        ContainmentRaster raster;
        std::int32_t owner = -1;  // frame index, -1 free
    };

    const PointD& vertexOf(PathMember m) const;
    const PointD& entryVertex(EndEntry e) const;
    std::size_t cellOf(PathMember m) const;
    Limits limitsOf(double maxX, double minX, double maxY, double minY) const;
    void setHead(const PointD& p);
    void addEntry(std::size_t cell, EndEntry e);
    void removeEntries(std::int32_t path, bool setAside);
    bool hideCell(std::int64_t x, std::int64_t y, std::size_t cell, const Frame& f);
    void putBack(std::size_t from);
    void unflip(std::size_t cell);
    bool search(const Limits& limits, std::int32_t frame, Best& best);
    std::int64_t firstBand(std::int64_t xl) const;
    bool searchBands(const Limits& limits, std::int64_t& band, std::int32_t frame, Best& best);
    void evaluateCell(std::int64_t x, std::int64_t y, std::int32_t frame, Best& best);
    bool prepareCell(std::int64_t x, std::int64_t y, std::size_t cell, std::int32_t frame);
    void setAsideLastPair(std::size_t cell);
    void consider(EndEntry e, double aR, Best& best) const;
    bool accepts(std::int32_t frame, EndEntry e);
    ContainmentRaster& rasterFor(std::int32_t frame);
    void releaseRaster(std::int32_t frame);
    bool startContainment(std::int32_t frame);
    void place(EndEntry e);
    void finishPlacement(const Frame& f);

    const Document* doc_ = nullptr;
    const PathSet* paths_ = nullptr;
    GridGeometry grid_;
    Sweep sweep_ = Sweep::TopDown;
    // Bands of the left-to-right sweep: the first column of band k is
    // bandOrigin_ + k * bandCells_.
    std::int64_t bandOrigin_ = 0, bandCells_ = 1;
    const ProgressFn* progress_ = nullptr;
    std::vector<Placement>* placed_ = nullptr;

    PointD head_;
    std::int64_t headX_ = 0, headY_ = 0;
    double prevCentreX_ = 0.0, prevCentreY_ = 0.0;

    std::vector<std::int32_t> cellStart_;
    std::vector<std::int32_t> cellSize_;
    std::vector<EndEntry> entries_;
    std::vector<std::int32_t> cellBase_;  // per path: its first cell in pathCells_
    std::vector<std::size_t> pathCells_;
    std::vector<char> isPlaced_;
    // Per cell: Whole, it may be set aside in one step (hideCell); Flipped,
    // the order of its pairs is to be reversed before it is next read.
    enum : std::uint8_t { Whole = 1, Flipped = 2 };
    std::vector<std::uint8_t> cellFlags_;
    std::vector<Frame> frames_;
    std::vector<SetAside> aside_;
    std::vector<RasterSlot> rasters_;
    std::vector<PointD> outline_;
    std::size_t rasterBudget_ = std::size_t{64} << 20;
};

// Appends one group per placement to group list `list`, members in cutting
// order, each shape reversed where the path runs through it from its last
// vertex to its first.
void emitGroups(Document& doc, int list, const PathSet& paths,
                const std::vector<Placement>& placed);

}  // namespace lasmira::sorting

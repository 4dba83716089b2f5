// Scheme 3 "最短空程": the order of scheme 1 improved for the shortest idle
// travel. Every closed path may start at any of its entry places (a single
// closed shape at any vertex, a chained outline at any member), every open
// path may be cut from either end, and the sequence is improved by local
// search (2-opt, moves of runs of one to five paths and swaps of two
// neighbouring runs of any length, with don't-look bits) and then by
// kicks (two neighbouring runs swapped, kept when the local search from
// there ends shorter), never putting a path after a
// closed path it lies inside. The way from the list's end to where the
// next list may begin counts as travel, and the entries of the order found
// are finally chosen together (dynamic programming over the sequence).
//
// The search is bounded by a work budget that grows with the number of
// paths (deterministic: no clock), and it stops early when the host reports
// a cancel; the order it holds at that moment is a complete, valid order.
//
// Internal to the planning module (auto_sort.h is the public entry point).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/drawing.h"
#include "planning/containment_raster.h"
#include "planning/sort_order.h"
#include "planning/sort_paths.h"

namespace lasmira::sorting {

// Buffers of the ring searches over entry places (RingBuckets in
// sort_improve.cpp), kept from one search to the next: on lists of a
// million places fresh ones cost a page fault every 4 KiB each time.
struct RingStorage {
    struct Item {
        PointD at;
        std::int32_t path;
        std::int32_t index;  // into the points given
    };
    std::vector<Item> items;
    std::vector<std::uint32_t> cellOf;
    std::vector<std::int32_t> start, size;
};

class OrderImprover {
public:
    // Called now and then with the fraction of the budget used (0..1). It may
    // throw to cancel (the host's cancel); the improver then keeps the best
    // order so far and lets the exception through.
    using ProgressFn = std::function<void(double done)>;

    // Improves `placed` (an order of every path of `paths`, as scheme 1 left
    // it, starting from `start`) in place. `head` is set to the exit of the
    // last path. The result never travels farther than the order it started
    // from.
    void improve(const Document& doc, const PathSet& paths, PointD start,
                 std::vector<Placement>& placed, PointD& head, const ProgressFn& progress);

    // Places where the following list may begin (its paths' ends and the
    // vertices of its closed shapes). The way from this list's last exit to
    // the nearest of them is counted as travel, so that the list ends near
    // where the next one starts. Empty (the default): the end is free.
    void setNextTargets(const std::vector<PointD>& targets);

    // Work units (move evaluations) allowed for `paths` paths.
    static std::int64_t budgetFor(std::int32_t paths);
    // Multiplies the budget and the kick limit of the following runs
    // (benchmarks: how much a longer search would still find). 1 by default.
    void setBudgetFactor(double factor) { budgetFactor_ = factor; }
    // Idle travel of the order handed over by the last run (mm).
    double lastTravel() const { return lastTravel_; }
    // Distance evaluations the joint choice of entries made in the last run
    // (0: skipped as too much work).
    std::int64_t lastEntryWork() const { return entryWork_; }

    // Pairs (inner path, outer path) the search kept in order in the last
    // run; for tests.
    std::vector<std::pair<std::int32_t, std::int32_t>> precedencePairs() const;

private:
    // Nearest-point queries over a fixed set of points (a uniform grid
    // searched in rings).
    class NearestPoints {
    public:
        void build(const std::vector<PointD>& points);
        bool empty() const { return points_.empty(); }
        // Distance from p to the nearest point (mm).
        double distance(const PointD& p) const;

    private:
        std::vector<PointD> points_;  // bucketed by cell
        std::vector<std::int32_t> cellStart_;
        double x0_ = 0.0, y0_ = 0.0, cell_ = 1.0;
        std::int64_t w_ = 1, h_ = 1;
    };
    double endCost(const PointD& exit) const { return next_.empty() ? 0.0 : next_.distance(exit); }
    // Way from `out` to the next path's entry, or to the next list after the
    // last path.
    double join(const PointD& out, bool hasNext, const PointD& next) const;
    // Travel plus the way to the next list.
    double objective() const;

    // Entry places of a closed path: members of a chained outline, vertices
    // of a single closed shape (in cutting direction); 0 for an open path.
    std::int32_t placesOf(std::int32_t path) const {
        return places_[static_cast<std::size_t>(path)];
    }
    std::int32_t countPlaces(std::int32_t path) const;
    // Entry place `place` (1..placesOf) of a closed path.
    const PointD& placePoint(std::int32_t path, std::int32_t place) const {
        return placePoints_[static_cast<std::size_t>(placeStart_[static_cast<std::size_t>(path)] +
                                                     place - 1)];
    }
    PointD computePlacePoint(std::int32_t path, std::int32_t place) const;
    void setEntry(std::int32_t path, bool forwards, std::int32_t place);
    PointD inOf(std::int32_t path) const { return in_[static_cast<std::size_t>(path)]; }
    PointD outOf(std::int32_t path) const { return out_[static_cast<std::size_t>(path)]; }
    // Exit of the path at position i (-1: the start point).
    PointD exitAt(std::int64_t i) const;
    double travel() const;

    void findPrecedence(const std::vector<Placement>& initial);
    void findNeighbours();
    bool mustPrecede(std::int32_t inner, std::int32_t outer) const;
    std::vector<std::int32_t> innerCounts() const;
    void nearestStart(std::int32_t maxPlaces);
    void greedyStart();
    // The sequence with every path's direction and entry place, so that a
    // start that turns out longer can be taken back.
    struct SavedOrder {
        std::vector<std::int32_t> tour;
        std::vector<char> forwards;
        std::vector<std::int32_t> place;
    };
    SavedOrder saveOrder() const { return {tour_, forwards_, place_}; }
    void restoreOrder(const SavedOrder& saved);
    void chooseEntries();
    bool chooseEntryAt(std::int64_t i);
    bool optimiseEntries();
    bool twoOptAt(std::int32_t path);
    bool segmentSwapAt(std::int64_t i);
    void localSearch();
    void runQueue();
    void kicks();
    struct Change {
        enum Kind { Reverse, Rotate, Entry } kind;
        std::int64_t a, b,
            c;  // Reverse a..b; Rotate(a, mid b, end c); Entry path a, forwards b, place c
    };
    void record(const Change& c, double delta);
    void undoJournal();
    void rotateRange(std::int64_t a, std::int64_t mid, std::int64_t b);
    void wakeAround(std::int64_t i);
    void push(std::int32_t path);
    bool tryTwoOpt(std::int64_t x, std::int64_t y);
    bool tryMove(std::int64_t s, std::int64_t e);
    void reverseRange(std::int64_t a, std::int64_t b);
    void flip(std::int32_t path);
    bool spend(std::int64_t units);

    const Document* doc_ = nullptr;
    const PathSet* paths_ = nullptr;
    const ProgressFn* progress_ = nullptr;
    PointD start_;
    std::int64_t budget_ = 0, used_ = 0, nextReport_ = 0, entryWork_ = 0;
    double budgetFactor_ = 1.0, lastTravel_ = 0.0;

    std::vector<std::int32_t> tour_;    // path numbers in cutting order
    std::vector<std::int32_t> pos_;     // per path: its position in tour_
    std::vector<char> forwards_;        // per path
    std::vector<std::int32_t> place_;   // per path
    std::vector<std::int32_t> places_;  // per path: placesOf
    // Every path's entry places, from placeStart_[path].
    std::vector<std::int32_t> placeStart_;
    std::vector<PointD> placePoints_;
    std::vector<PointD> in_, out_;  // per path, for the current entry
    // Per path: the outer paths it must precede, and the inner paths that
    // must precede it (compressed lists, indexed from *Start_[path]).
    std::vector<std::int32_t> outerStart_, outer_, innerStart_, inner_;
    std::vector<std::int32_t> nbStart_, nb_;  // per path: nearby paths
    // Paths to look at again (don't-look bits: queued_ per path).
    std::vector<std::int32_t> queue_;
    std::vector<char> queued_;
    std::size_t queueHead_ = 0, queueCount_ = 0;
    // Changes made since the last kick (to take it back) and their travel.
    std::vector<Change> journal_;
    bool journaling_ = false;
    double change_ = 0.0;
    // Scratch of optimiseEntries.
    std::vector<std::int64_t> optStart_;
    std::vector<double> optCost_;
    std::vector<std::int32_t> optFrom_;
    NearestPoints next_;
    // Buffers of the starts and findPrecedence, kept from one list to the
    // next.
    struct StartPlace {
        std::int32_t path;
        std::int32_t place;  // closed: entry place; open: 1 forwards, 0 backwards
    };
    std::vector<StartPlace> startAll_, startOrder_;
    std::vector<PointD> startAt_;
    RingStorage ring_;
    struct PrecedenceScratch {
        struct Item {
            double minX, minY, maxX, maxY;  // the path's box
            std::int32_t path, initPos;
        };
        std::vector<std::int32_t> initPos, cellStart, fill;
        std::vector<Item> items;
        std::vector<std::array<PointD, 4>> testPoints;
        std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    } precScratch_;
    ContainmentRaster raster_;
    OutlineCheck check_;
    std::vector<PointD> outline_;
};

}  // namespace lasmira::sorting

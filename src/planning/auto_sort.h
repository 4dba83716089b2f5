// Automatic cut-order sorting: turns the per-layer work lists (Document::
// Lists) into the cutting order (Document::Groups). Shapes whose ends meet
// within the node spacing are chained into paths; the paths are ordered so
// that the head travels little, working from the top of the drawing down
// (or from the left edge to the right), and every path lying inside a
// closed path is cut before it. Each path becomes one group, its members
// turned in the cutting direction.
//
// Schemes: 0 "源作图顺序" keeps the list order (one group per shape);
// 1 "由上到下" orders from the top down; 2 "由左到右" runs the same
// chaining and containment but orders in vertical bands from the left edge
// to the right (nearest path within a band);
// 3 "最短空程" improves scheme 1's order for the shortest idle travel (best
// start vertex of every closed path, best end of every open one, local
// search), still cutting inner paths first. Any other value runs scheme 1.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "model/drawing.h"
#include "model/host.h"
#include "model/workspace.h"

namespace lasmira {

inline constexpr std::uint8_t SortKeepDrawingOrder = 0;
inline constexpr std::uint8_t SortTopDown = 1;
inline constexpr std::uint8_t SortLeftToRight = 2;
inline constexpr std::uint8_t SortShortestTravel = 3;

// The progress label's text while list `list` (0..8) is sorted; the
// percentage of placed paths and "%" follow it.
std::string sortProgressPrefix(int list);

// Runs sorts and keeps their working buffers from one sort to the next.
// The sort lets pending window events run once per list, so an event handler
// may try to start another sort meanwhile: while one runs, every entry point
// returns false at once and changes nothing. One sorter should therefore
// serve every caller of a workspace.
class AutoSorter {
public:
    AutoSorter();
    ~AutoSorter();
    AutoSorter(const AutoSorter&) = delete;
    AutoSorter& operator=(const AutoSorter&) = delete;

    // Sorts the work lists 0..8 (left as they are) with `scheme`, appending
    // the groups after those already in Doc.Groups, then rebuilds the object
    // tree. Used after opening or importing a foreign drawing.
    bool sortAll(Workspace& ws, Host& host, std::uint8_t scheme);

    // "开始排序" of the sort-scheme dialog: rebuilds the work lists from the
    // shape table (deleted and hidden shapes set aside per layer), drops the
    // previous order, moves the work lists of `compoundLayers` (cutting
    // layers 0..7, in that order) into the Mix list, sorts with `scheme`,
    // appends each layer's set-aside shapes as one last group of that layer,
    // hides the progress label and rebuilds the tree. A drawing without
    // shapes is left alone.
    bool sortFromScratch(Workspace& ws, Host& host, std::uint8_t scheme,
                         const std::vector<int>& compoundLayers);

    // The sort without the tree rebuild (the command line, tests, benchmarks).
    bool sortLists(Document& doc, Host& host, std::uint8_t scheme, float nodeSpacingSq);

    bool running() const { return running_; }

    // Scheme 3: the host's cancel (an exception thrown by its progress or
    // processEvents) ends the optimisation; every list is still given a
    // complete order (the lists after it keep scheme 1's order) before the
    // exception is passed on.

private:
    // The host's cancel, if it cancelled scheme 3's optimisation (the order
    // is complete all the same).
    std::exception_ptr run(Document& doc, Host& host, std::uint8_t scheme, float nodeSpacingSq);

    struct Buffers;
    std::unique_ptr<Buffers> buffers_;
    bool running_ = false;
};

}  // namespace lasmira

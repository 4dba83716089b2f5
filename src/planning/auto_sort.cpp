#include "planning/auto_sort.h"

#include <algorithm>
#include <array>
#include <exception>

#include "model/numeric.h"
#include "model/tree_layout.h"
#include "planning/ordering_ops.h"
#include "planning/sort_improve.h"
#include "planning/sort_order.h"
#include "planning/sort_paths.h"

namespace lasmira {

struct AutoSorter::Buffers {
    sorting::PathChainer chainer;
    sorting::PathOrderer orderer;
    sorting::OrderImprover improver;
    sorting::PathSet paths;
    std::vector<sorting::Placement> placed;
    std::vector<std::int32_t> list;
    std::vector<std::int32_t> unusable;
    std::vector<char> seen;
};

namespace {

// Clears the flag on every way out of a sort.
class RunningFlag {
public:
    explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningFlag() { flag_ = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& flag_;
};

void appendGroup(Document& doc, int list, std::vector<std::int32_t> members) {
    LayerGroups& lg = doc.Groups[static_cast<std::size_t>(list)];
    lg.LastGroup += 1;
    lg.Groups.resize(static_cast<std::size_t>(lg.LastGroup) + 1);
    ShapeGroup& g = lg.Groups.back();
    g.LastMember = static_cast<std::int32_t>(members.size()) - 1;
    g.Members = std::move(members);
}

// Where the first list after `list` holding a usable shape may begin: both
// ends of its shapes and every vertex of its closed ones (a closed shape may
// be started anywhere); only the first vertices when that would be more than
// MaxTargets points. Scheme 3 ends a list near one of them.
std::vector<PointD> nextListTargets(const Document& doc, int list) {
    constexpr std::size_t MaxTargets = 1'000'000;
    std::vector<PointD> out;
    for (int l = list + 1; l < GroupListCount && out.empty(); ++l) {
        const std::vector<std::int32_t>& source = doc.Lists[static_cast<std::size_t>(l)];
        const std::int32_t count =
            source.empty() ? 0
                           : std::clamp(source[0], 0, static_cast<std::int32_t>(source.size()) - 1);
        std::size_t vertices = 0;
        for (int pass = 0; pass < 2 && out.empty(); ++pass) {
            const bool firstOnly = pass == 1 || vertices > MaxTargets;
            for (std::int32_t i = 1; i <= count; ++i) {
                const std::int32_t a = source[static_cast<std::size_t>(i)];
                if (a < 1 || a > doc.ShapeCount()) continue;
                const Shape& sh = doc.Shapes[static_cast<std::size_t>(a)];
                const std::int32_t last = usableVertexCount(sh);
                if (last < 1 || (sh.Flags & ShapeDeleted)) continue;
                if (pass == 0 && !firstOnly) vertices += static_cast<std::size_t>(last);
                if (pass == 0 && vertices > MaxTargets) {
                    out.clear();
                    break;
                }
                if (firstOnly) {
                    out.push_back(sh.Points[1]);
                } else if (sh.Flags & ShapeClosed) {
                    for (std::int32_t v = 1; v <= last; ++v)
                        out.push_back(sh.Points[static_cast<std::size_t>(v)]);
                } else {
                    out.push_back(sh.Points[1]);
                    out.push_back(sh.Points[static_cast<std::size_t>(last)]);
                }
            }
        }
    }
    return out;
}

}  // namespace

std::string sortProgressPrefix(int list) {
    return "正在排列第" + std::to_string(list) + "层切割顺序，请稍候……  已经完成：";
}

AutoSorter::AutoSorter() : buffers_(std::make_unique<Buffers>()) {}
AutoSorter::~AutoSorter() = default;

std::exception_ptr AutoSorter::run(Document& doc, Host& host, std::uint8_t scheme,
                                   float nodeSpacingSq) {
    Buffers& b = *buffers_;
    // The head starts at the top-left corner of the drawing and carries over
    // from list to list.
    PointD head{doc.DrawingExtent.MinX, doc.DrawingExtent.MaxY};
    std::string prefix;
    std::string shown;
    // Set once the host cancelled the optimisation of scheme 3: the rest is
    // sorted without it and without asking the host again.
    bool cancelled = false;
    std::exception_ptr cancel;
    auto show = [&](std::int32_t percent) {
        if (cancelled) return;
        std::string text = prefix + std::to_string(percent) + "%";
        // The label changes a hundred times at most; repeating the same text
        // would only cost repaints.
        if (text != shown) {
            host.progress(text);
            shown = std::move(text);
        }
    };
    const sorting::PathOrderer::ProgressFn progress = [&](std::int32_t placed, std::int32_t total) {
        show(total > 0 ? roundToInt32(static_cast<double>(placed) * 100.0 / total) : 0);
    };
    // The optimisation reports its progress, through which a worker's host
    // cancels, but lets no window events run: an edit made by one would
    // leave the list's paths pointing at stale vertices. Events run between
    // lists only, as for the other schemes.
    const sorting::OrderImprover::ProgressFn improving = [&](double done) {
        if (cancelled) return;
        show(roundToInt32(done * 100.0));
    };

    for (int l = 0; l < GroupListCount; ++l) {
        prefix = sortProgressPrefix(l);
        if (!cancelled) host.processEvents();

        // Read the list only now: the events that just ran may have changed
        // the drawing. Indices outside the shape table and repeated indices
        // are skipped; a shape without vertices cannot be chained and gets
        // a group of its own after the list's paths.
        const std::vector<std::int32_t>& source = doc.Lists[static_cast<std::size_t>(l)];
        const std::int32_t count =
            source.empty() ? 0
                           : std::clamp(source[0], 0, static_cast<std::int32_t>(source.size()) - 1);
        b.list.clear();
        b.unusable.clear();
        b.seen.assign(static_cast<std::size_t>(doc.ShapeCount()) + 1, 0);
        for (std::int32_t i = 1; i <= count; ++i) {
            const std::int32_t a = source[static_cast<std::size_t>(i)];
            if (a < 1 || a > doc.ShapeCount() || b.seen[static_cast<std::size_t>(a)]) continue;
            b.seen[static_cast<std::size_t>(a)] = 1;
            if (scheme == SortKeepDrawingOrder ||
                usableVertexCount(doc.Shapes[static_cast<std::size_t>(a)]) >= 1)
                b.list.push_back(a);
            else
                b.unusable.push_back(a);
        }

        if (scheme == SortKeepDrawingOrder) {
            for (std::int32_t a : b.list) doc.appendGroup(l, a);
            continue;
        }
        if (!b.list.empty()) {
            const sorting::GridGeometry grid = sorting::makeGrid(doc, b.list, nodeSpacingSq);
            b.chainer.build(doc, b.list, grid, nodeSpacingSq, b.paths);
            const PointD listStart = head;
            b.orderer.order(doc, grid, b.paths, head, progress, b.placed,
                            scheme == SortLeftToRight ? sorting::Sweep::LeftToRight
                                                      : sorting::Sweep::TopDown);
            if (scheme == SortShortestTravel && !cancelled) {
                b.improver.setNextTargets(nextListTargets(doc, l));
                try {
                    b.improver.improve(doc, b.paths, listStart, b.placed, head, improving);
                } catch (...) {
                    // The placements are complete; the cancel is passed on
                    // once every list has its groups.
                    cancelled = true;
                    cancel = std::current_exception();
                }
            }
            sorting::emitGroups(doc, l, b.paths, b.placed);
        }
        for (std::int32_t a : b.unusable) doc.appendGroup(l, a);
    }
    // The label goes once the sort is done: a percentage left standing would
    // tell of work that is no longer running. (After a cancel the host ends
    // the work and takes the label down itself.)
    if (!shown.empty() && !cancelled) host.progress("");
    return cancel;
}

bool AutoSorter::sortLists(Document& doc, Host& host, std::uint8_t scheme, float nodeSpacingSq) {
    if (running_) return false;
    const RunningFlag flag(running_);
    if (const std::exception_ptr cancel = run(doc, host, scheme, nodeSpacingSq))
        std::rethrow_exception(cancel);
    return true;
}

bool AutoSorter::sortAll(Workspace& ws, Host& host, std::uint8_t scheme) {
    if (running_) return false;
    const RunningFlag flag(running_);
    const std::exception_ptr cancel = run(ws.Doc, host, scheme, ws.Config.NodeSpacingSq);
    rebuildTreeFull(ws.Tree, ws.Doc, ws.Config.RootOrder);
    if (cancel) std::rethrow_exception(cancel);
    return true;
}

bool AutoSorter::sortFromScratch(Workspace& ws, Host& host, std::uint8_t scheme,
                                 const std::vector<int>& compoundLayers) {
    if (running_) return false;
    Document& doc = ws.Doc;
    if (doc.ShapeCount() <= 0) return true;
    const RunningFlag flag(running_);

    // Work lists from the shape table; deleted and hidden shapes wait aside.
    std::array<std::vector<std::int32_t>, 8> aside;
    for (auto& list : doc.Lists) list.assign(1, 0);
    for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n) {
        const Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
        const auto layer = static_cast<std::size_t>(s.cuttingLayer());
        if (s.Flags & (ShapeDeleted | ShapeHidden)) {
            aside[layer].push_back(n);
        } else {
            doc.Lists[layer].push_back(n);
            doc.Lists[layer][0] += 1;
        }
    }
    // The previous order, groups and joins included, is dropped.
    for (LayerGroups& lg : doc.Groups) {
        lg.LastGroup = -1;
        lg.Groups.clear();
    }
    std::vector<std::int32_t>& mix = doc.Lists[MixLayer];
    for (int layer : compoundLayers) {
        if (layer < 0 || layer >= MixLayer) continue;
        std::vector<std::int32_t>& from = doc.Lists[static_cast<std::size_t>(layer)];
        mix.insert(mix.end(), from.begin() + 1, from.end());
        mix[0] += from[0];
        from.assign(1, 0);
    }

    const std::exception_ptr cancel = run(doc, host, scheme, ws.Config.NodeSpacingSq);

    for (int layer = 0; layer < 8; ++layer) {
        if (!aside[static_cast<std::size_t>(layer)].empty())
            appendGroup(doc, layer, std::move(aside[static_cast<std::size_t>(layer)]));
    }
    if (!cancel) host.progress("");
    rebuildTreeFull(ws.Tree, doc, ws.Config.RootOrder);
    if (cancel) std::rethrow_exception(cancel);
    return true;
}

}  // namespace lasmira

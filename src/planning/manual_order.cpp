/*
 * Reorders the object tree from its selected node and keeps the document's group lists in step,
 * and joins shapes whose ends meet into one group. Keys are read by their first letter. A
 * top-level "O" node reorders the three entries of Config.RootOrder and rebuilds the tree. A "C"
 * or "E" layer node moves the selected shapes or engraving items to another layer. Any other node
 * trades places among its siblings: in a cutting layer, the Groups lists change first while the
 * tree still shows the old order, and then the tree node moves.
 */
#include "planning/manual_order.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "model/tree_layout.h"
#include "planning/ordering_ops.h"

namespace lasmira {

namespace {

bool validShape(const Document& d, std::int32_t n) { return n >= 1 && n <= d.ShapeCount(); }

// Groups of a list that exist (LastGroup may claim fewer slots than held).
std::int32_t groupCount(const LayerGroups& lg) {
    return static_cast<std::int32_t>(std::min<std::size_t>(
        static_cast<std::size_t>(std::max(lg.LastGroup + 1, 0)), lg.Groups.size()));
}

std::int32_t memberCount(const ShapeGroup& g) {
    // Same clamp for members: a LastMember of -1 or less gives 0.
    return static_cast<std::int32_t>(std::min<std::size_t>(
        static_cast<std::size_t>(std::max(g.LastMember + 1, 0)), g.Members.size()));
}

char firstLetter(const ObjectTree& tree, NodeId n) {
    const std::string& k = tree.node(n).Key;
    return k.empty() ? '\0' : k[0];
}

// Moves element `from` of v to the front, the back, or swaps it with `to`.
template <class T>
void reorder(std::vector<T>& v, std::size_t from, NodeMove mode, std::size_t last, std::size_t to) {
    // Top rotates the element to index 0, keeping the others' order: [a,b,c,d] with from 2 gives
    // [c,a,b,d]. Bottom rotates it to index last and leaves elements past last alone. Up and Down
    // swap it with to.
    switch (mode) {
        case NodeMove::Top:
            std::rotate(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(from),
                        v.begin() + static_cast<std::ptrdiff_t>(from) + 1);
            break;
        case NodeMove::Bottom:
            std::rotate(v.begin() + static_cast<std::ptrdiff_t>(from),
                        v.begin() + static_cast<std::ptrdiff_t>(from) + 1,
                        v.begin() + static_cast<std::ptrdiff_t>(last) + 1);
            break;
        case NodeMove::Up:
        case NodeMove::Down:
            std::swap(v[from], v[to]);
            break;
    }
}

// The group a node of a cutting layer stands for: a shape node's group, or
// the group of a group node's first child. Nothing for an emptied group node.
std::optional<GroupPosition> groupOfNode(const Workspace& ws, int list, NodeId node) {
    const ObjectTree& tree = ws.Tree;
    NodeId shapeNode = node;
    // Only a group node's first child is looked up, so the answer is the group that holds that
    // shape.
    if (firstLetter(tree, node) == 'F') {
        if (tree.childCount(node) == 0) return std::nullopt;
        shapeNode = tree.childAt(node, 0);
    }
    if (firstLetter(tree, shapeNode) != 'P') return std::nullopt;
    const auto n = keyIndex(tree.node(shapeNode).Key);
    if (!n) return std::nullopt;
    return findShapeInGroups(ws.Doc, list, *n);
}

MoveOutcome moveRoot(Workspace& ws, NodeId root, NodeMove mode) {
    // RootOrder has three entries, one per top-level row, so row 2 is the last. Example: [a,b,c]
    // with the root at row 2 and Top becomes [c,a,b].
    RootOrderBytes order = validRootOrder(ws.Config.RootOrder);
    const int p = ws.Tree.rowOf(root);
    const auto moved = order[static_cast<std::size_t>(p)];
    bool changed = true;
    std::size_t select = 0;
    switch (mode) {
        case NodeMove::Top:
            if (p == 0)
                changed = false;
            else
                std::rotate(order.begin(), order.begin() + p, order.begin() + p + 1);
            select = 0;
            break;
        case NodeMove::Bottom:
            if (p == 2)
                changed = false;
            else
                std::rotate(order.begin() + p, order.begin() + p + 1, order.end());
            select = 2;
            break;
        case NodeMove::Up:
            if (p == 0)
                changed = false;
            else
                std::swap(order[static_cast<std::size_t>(p)],
                          order[static_cast<std::size_t>(p - 1)]);
            break;
        case NodeMove::Down:
            if (p == 2)
                changed = false;
            else
                std::swap(order[static_cast<std::size_t>(p)],
                          order[static_cast<std::size_t>(p + 1)]);
            break;
    }
    if (!changed) return MoveOutcome::Nothing;
    ws.Config.RootOrder = order;
    rebuildTreeAfterRootReorder(ws.Tree, ws.Doc, order);
    // After Top or Bottom the moved root is known to be at row 0 or 2. After Up or Down it is
    // found again by the "O" key of the moved entry.
    const bool byPlace = mode == NodeMove::Top || mode == NodeMove::Bottom;
    const NodeId sel = byPlace ? ws.Tree.childAt(NoNode, static_cast<int>(select))
                               : ws.Tree.find("O" + std::to_string(moved));
    ws.Tree.setSelected(sel);
    return MoveOutcome::RootsReordered;
}

MoveOutcome moveAmongSiblings(Workspace& ws, NodeId x, NodeMove mode) {
    ObjectTree& tree = ws.Tree;
    const NodeId parent = tree.parent(x);
    const int count = tree.childCount(parent);
    const int row = tree.rowOf(x);
    const int last = count - 1;
    // Moves past the first or last row return before anything in the model changes.
    if ((mode == NodeMove::Top || mode == NodeMove::Up) && row == 0) return MoveOutcome::Nothing;
    if ((mode == NodeMove::Bottom || mode == NodeMove::Down) && row == last)
        return MoveOutcome::Nothing;
    // to is the row x will take in the tree. The sibling now on that row is fetched before the
    // tree moves.
    const int to = mode == NodeMove::Top      ? 0
                   : mode == NodeMove::Bottom ? last
                   : mode == NodeMove::Up     ? row - 1
                                              : row + 1;
    const NodeId neighbour = tree.childAt(parent, to);

    // The model first, while the tree still shows the old order.
    const char letter = firstLetter(tree, x);
    const std::optional<int> list = cuttingListOf(tree, x);
    if (list && (letter == 'P' || letter == 'F')) {
        LayerGroups& lg = ws.Doc.Groups[static_cast<std::size_t>(*list)];
        // A shape inside a group node moves within that group's members by its member index k. Up
        // and Down swap it with k - 1 or k + 1 only when that member exists; otherwise only the
        // tree row changes.
        if (letter == 'P' && firstLetter(tree, parent) == 'F') {
            const auto n = keyIndex(tree.node(x).Key);
            const auto at = n ? findShapeInGroups(ws.Doc, *list, *n) : std::nullopt;
            if (at) {
                ShapeGroup& g = lg.Groups[static_cast<std::size_t>(at->Group)];
                const std::int32_t lastMember = memberCount(g) - 1;
                const std::int32_t k = at->Member;
                const std::int32_t other = mode == NodeMove::Up ? k - 1 : k + 1;
                const bool swapOk = other >= 0 && other <= lastMember;
                if (mode == NodeMove::Top || mode == NodeMove::Bottom || swapOk)
                    reorder(g.Members, static_cast<std::size_t>(k), mode,
                            static_cast<std::size_t>(lastMember),
                            static_cast<std::size_t>(std::max(other, 0)));
            }
        } else if (const auto at = groupOfNode(ws, *list, x)) {
            // lastGroup counts every held slot, including emptied groups that may have no node.
            const std::int32_t lastGroup = groupCount(lg) - 1;
            const std::int32_t g = at->Group;
            // Up and down trade places with the group the neighbouring node
            // stands for; emptied groups between the two (left by a join or a
            // layer change) would otherwise swallow the move.
            std::int32_t other = mode == NodeMove::Up ? g - 1 : g + 1;
            if (mode == NodeMove::Up || mode == NodeMove::Down) {
                if (const auto n = groupOfNode(ws, *list, neighbour)) other = n->Group;
            }
            // other equals g when the neighbour's node stands for the same group, and then no swap
            // is made.
            const bool swapOk = other >= 0 && other <= lastGroup && other != g;
            if (mode == NodeMove::Top || mode == NodeMove::Bottom || swapOk)
                reorder(lg.Groups, static_cast<std::size_t>(g), mode,
                        static_cast<std::size_t>(lastGroup),
                        static_cast<std::size_t>(std::max(other, 0)));
        }
    }

    // The tree moves even when the model did not, for example for nodes outside a cutting layer or
    // a group that was not found.
    tree.move(x, parent, to);
    tree.setSelected(x);
    return MoveOutcome::Reordered;
}

// An engraving item (object or bitmap) takes engraving layer entry e.
void takeEngravingLayer(Document& d, char letter, std::int32_t n, int e) {
    // Layer and Pen both take the entry. Each valid member of an object keeps its Layer's low
    // nibble and takes e - 7 in the high nibble: entry 8 gives 1, 9 gives 2 and 10 gives 3.
    const auto entry = static_cast<std::uint8_t>(e);
    if (letter == 'B') {
        if (n < 1 || n > d.BitmapCount()) return;
        BitmapObject& b = d.Bitmaps[static_cast<std::size_t>(n)];
        b.Layer = b.Pen = entry;
    } else if (letter == 'V') {
        if (n < 1 || n > d.EngraveObjectCount()) return;
        EngraveObject& o = d.EngraveObjects[static_cast<std::size_t>(n)];
        o.Layer = o.Pen = entry;
        const auto count = std::min<std::size_t>(
            static_cast<std::size_t>(std::max(o.MemberCount, 0)), o.Members.size() - 1);
        for (std::size_t i = 1; i <= count; ++i) {
            const std::int32_t s = o.Members[i];
            if (!validShape(d, s)) continue;
            Shape& sh = d.Shapes[static_cast<std::size_t>(s)];
            sh.Layer = static_cast<std::uint8_t>((sh.Layer & 0x0F) | ((e - 7) * 16));
        }
    }
}

// A selection leaves shapes of `list` in unselected members; its selected
// members (if any) become a new group in `out`.
void splitSelected(Document& d, int list, std::vector<ShapeGroup>& out) {
    // Each group holding selected members yields one new group of them, in member order, appended
    // to out. The source group keeps the rest and may end with LastMember -1; groups without a
    // selected member are untouched.
    LayerGroups& lg = d.Groups[static_cast<std::size_t>(list)];
    const std::int32_t groups = groupCount(lg);
    for (std::int32_t gi = 0; gi < groups; ++gi) {
        ShapeGroup& g = lg.Groups[static_cast<std::size_t>(gi)];
        if (g.LastMember < 0) continue;
        std::vector<std::int32_t> kept, taken;
        const std::int32_t members = memberCount(g);
        for (std::int32_t m = 0; m < members; ++m) {
            const std::int32_t s = g.Members[static_cast<std::size_t>(m)];
            const bool selected =
                validShape(d, s) && (d.Shapes[static_cast<std::size_t>(s)].Flags & ShapeSelected);
            (selected ? taken : kept).push_back(s);
        }
        if (taken.empty()) continue;
        g.LastMember = static_cast<std::int32_t>(kept.size()) - 1;
        g.Members = std::move(kept);
        ShapeGroup ng;
        ng.LastMember = static_cast<std::int32_t>(taken.size()) - 1;
        ng.Members = std::move(taken);
        out.push_back(std::move(ng));
    }
}

double sqDist(const PointD& a, const PointD& b) {
    return (b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y);
}

// Points are read from index 1, and usableVertexCount gives the index of the last vertex.
const PointD& firstVertex(const Shape& s) { return s.Points[1]; }
const PointD& lastVertex(const Shape& s) {
    return s.Points[static_cast<std::size_t>(usableVertexCount(s))];
}

// One chain of the join: from `end`, repeatedly the nearest shape end within
// the node spacing. `forward` turns shapes met at their end, the backward
// chain those met at their start, so that every shape runs in travel order.
std::vector<std::int32_t> chainFrom(Document& d, int list, std::int32_t seed, PointD end,
                                    float spacingSq, bool forward) {
    std::vector<std::int32_t> chain;
    const LayerGroups& lg = d.Groups[static_cast<std::size_t>(list)];
    for (;;) {
        // best starts at the spacing, so only ends strictly nearer qualify. The end test compares
        // against the best left by the start test, and an exact hit (distance 0) stops the search
        // at once.
        double best = spacingSq;
        std::int32_t candidate = 0;
        bool atStart = false;
        const std::int32_t groups = groupCount(lg);
        bool taken = false;
        for (std::int32_t gi = 0; gi < groups && !taken; ++gi) {
            const ShapeGroup& g = lg.Groups[static_cast<std::size_t>(gi)];
            const std::int32_t members = memberCount(g);
            for (std::int32_t m = 0; m < members && !taken; ++m) {
                const std::int32_t t = g.Members[static_cast<std::size_t>(m)];
                if (t == seed || !validShape(d, t)) continue;
                const Shape& s = d.Shapes[static_cast<std::size_t>(t)];
                // Visited shapes already belong to this or an earlier chain and are never picked
                // again. The seed is excluded by its number.
                if (s.Flags & (ShapeDeleted | ShapeHidden | ShapeVisited)) continue;
                if (usableVertexCount(s) < 1) continue;
                const double d1 = sqDist(firstVertex(s), end);
                if (d1 < best) {
                    candidate = t;
                    atStart = true;
                    if (d1 == 0.0) {
                        taken = true;
                        break;
                    }
                    best = d1;
                }
                const double d2 = sqDist(lastVertex(s), end);
                if (d2 < best) {
                    candidate = t;
                    atStart = false;
                    if (d2 == 0.0) {
                        taken = true;
                        break;
                    }
                    best = d2;
                }
            }
        }
        // Without an exact hit, a best still equal to the spacing means nothing was nearer. A
        // candidate of 0 cannot be a shape, since validShape rejects 0.
        if (!taken && static_cast<float>(best) >= spacingSq) break;
        if (candidate == 0) break;
        Shape& c = d.Shapes[static_cast<std::size_t>(candidate)];
        chain.push_back(candidate);
        c.Flags |= ShapeVisited;
        // The next end is the candidate's far end, read before any reversal: its last vertex when
        // met at its start, its first when met at its end.
        end = atStart ? lastVertex(c) : firstVertex(c);
        if (forward != atStart) reverseShape(d, candidate);
    }
    return chain;
}

void dropVisited(Document& d, int list) {
    // Every ShapeVisited shape leaves all groups of the list, and the others keep their order. The
    // flag stays set until joinEndpoints adds the shape's node again.
    LayerGroups& lg = d.Groups[static_cast<std::size_t>(list)];
    const std::int32_t groups = groupCount(lg);
    for (std::int32_t gi = 0; gi < groups; ++gi) {
        ShapeGroup& g = lg.Groups[static_cast<std::size_t>(gi)];
        if (g.LastMember < 0) continue;
        std::vector<std::int32_t> kept;
        const std::int32_t members = memberCount(g);
        for (std::int32_t m = 0; m < members; ++m) {
            const std::int32_t s = g.Members[static_cast<std::size_t>(m)];
            if (validShape(d, s) && (d.Shapes[static_cast<std::size_t>(s)].Flags & ShapeVisited))
                continue;
            kept.push_back(s);
        }
        g.LastMember = static_cast<std::int32_t>(kept.size()) - 1;
        g.Members = std::move(kept);
    }
}

}  // namespace

std::optional<GroupPosition> findShapeInGroups(const Document& doc, int list, std::int32_t shape) {
    // Returns the first position that holds shape, counting only slots within LastGroup and
    // LastMember. Returns nothing when list is out of range or the shape is absent.
    if (list < 0 || list >= GroupListCount) return std::nullopt;
    const LayerGroups& lg = doc.Groups[static_cast<std::size_t>(list)];
    const std::int32_t groups = groupCount(lg);
    for (std::int32_t g = 0; g < groups; ++g) {
        const ShapeGroup& grp = lg.Groups[static_cast<std::size_t>(g)];
        const std::int32_t members = memberCount(grp);
        for (std::int32_t m = 0; m < members; ++m)
            if (grp.Members[static_cast<std::size_t>(m)] == shape) return GroupPosition{g, m};
    }
    return std::nullopt;
}

std::optional<int> cuttingListOf(const ObjectTree& tree, NodeId node) {
    if (node == NoNode) return std::nullopt;
    // The search climbs to the parent, skipping one group ("F") level. It accepts only a "C" node
    // whose index is a valid group list.
    NodeId p = tree.parent(node);
    if (p != NoNode && firstLetter(tree, p) == 'F') p = tree.parent(p);
    if (p == NoNode || firstLetter(tree, p) != 'C') return std::nullopt;
    const auto l = keyIndex(tree.node(p).Key);
    if (!l || *l < 0 || *l >= GroupListCount) return std::nullopt;
    return *l;
}

MoveOutcome moveSelectedNode(Workspace& ws, NodeMove mode) {
    const NodeId x = ws.Tree.selected();
    if (x == NoNode) return MoveOutcome::Nothing;
    const std::string key = ws.Tree.node(x).Key;
    if (key.empty()) return MoveOutcome::Nothing;
    switch (key[0]) {
        case 'O':
            // Only a top-level "O" node moves; nested "O" keys do nothing.
            return ws.Tree.parent(x) == NoNode ? moveRoot(ws, x, mode) : MoveOutcome::Nothing;
        case 'C': {
            const auto l = keyIndex(key);
            // For cutting layers 0..7, the node itself is not moved. Instead the selected shapes
            // change layer, so Up on "C" node 3 calls changeCuttingLayer with 2.
            if (!l || *l < 0 || *l >= MixLayer) return MoveOutcome::Nothing;
            int target = -1;
            switch (mode) {
                case NodeMove::Top:
                    target = *l != 0 ? 0 : -1;
                    break;
                case NodeMove::Bottom:
                    target = *l < 7 ? 7 : -1;
                    break;
                case NodeMove::Up:
                    target = *l > 0 ? *l - 1 : -1;
                    break;
                case NodeMove::Down:
                    target = *l < 7 ? *l + 1 : -1;
                    break;
            }
            if (target < 0) return MoveOutcome::Nothing;
            return changeCuttingLayer(ws, target) ? MoveOutcome::SelectionMoved
                                                  : MoveOutcome::Nothing;
        }
        case 'E': {
            const auto e = keyIndex(key);
            // Engraving entries 8..10 work the same way, moving the selected engraving objects and
            // bitmaps with moveEngravingToLayer.
            if (!e || *e < 8 || *e > 10) return MoveOutcome::Nothing;
            int target = -1;
            switch (mode) {
                case NodeMove::Top:
                    target = *e != 8 ? 8 : -1;
                    break;
                case NodeMove::Bottom:
                    target = *e != 10 ? 10 : -1;
                    break;
                case NodeMove::Up:
                    target = *e > 8 ? *e - 1 : -1;
                    break;
                case NodeMove::Down:
                    target = *e < 10 ? *e + 1 : -1;
                    break;
            }
            if (target < 0) return MoveOutcome::Nothing;
            return moveEngravingToLayer(ws, target) ? MoveOutcome::SelectionMoved
                                                    : MoveOutcome::Nothing;
        }
        default:
            return moveAmongSiblings(ws, x, mode);
    }
}

bool changeCuttingLayer(Workspace& ws, int target) {
    Document& d = ws.Doc;
    if (target < 0 || target > 7 || d.SelectionCount() < 1) return false;
    for (std::int32_t i = 1; i <= d.SelectionCount(); ++i) {
        const std::int32_t n = d.Selection[static_cast<std::size_t>(i)];
        if (!validShape(d, n)) continue;
        Shape& s = d.Shapes[static_cast<std::size_t>(n)];
        // The low nibble takes the target layer. The high nibble, written by takeEngravingLayer,
        // is kept, and applyPenRule then runs on the updated shape.
        s.Layer = static_cast<std::uint8_t>((s.Layer & 0xF0) | target);
        applyPenRule(s);
    }
    std::vector<ShapeGroup> lower, higher;
    // Selected members leave every other list. Groups from lower lists go before the target's
    // existing groups, and those from higher lists after them. Example, target 3: a group split
    // off list 1, then list 3's groups, then one split off list 5. Selected shapes already in the
    // target list keep their group.
    for (int j = 0; j < target; ++j) splitSelected(d, j, lower);
    for (int j = target + 1; j < GroupListCount; ++j) splitSelected(d, j, higher);

    LayerGroups& t = d.Groups[static_cast<std::size_t>(target)];
    // Slots past LastGroup are dropped before the join, so that LastGroup can become the full
    // size.
    t.Groups.resize(static_cast<std::size_t>(groupCount(t)));
    std::vector<ShapeGroup> groups = std::move(lower);
    groups.insert(groups.end(), std::make_move_iterator(t.Groups.begin()),
                  std::make_move_iterator(t.Groups.end()));
    groups.insert(groups.end(), std::make_move_iterator(higher.begin()),
                  std::make_move_iterator(higher.end()));
    t.Groups = std::move(groups);
    t.LastGroup = static_cast<std::int32_t>(t.Groups.size()) - 1;

    rebuildTreeFull(ws.Tree, d, ws.Config.RootOrder);
    return true;
}

bool moveEngravingToLayer(Workspace& ws, int entry) {
    Document& d = ws.Doc;
    ObjectTree& tree = ws.Tree;
    if (entry < 8 || entry > 10) return false;
    if (d.EngraveSelectionCount() < 1 && d.BitmapSelectionCount() < 1) return false;
    const NodeId targetNode = tree.find(engravingLayerKey(entry));
    if (targetNode == NoNode) return false;

    tree.beginBatch();
    // Children are copied before any move, since tree.move changes the list being walked. Layers
    // below entry are visited nearest first, from the last child back; layers above are visited
    // nearest first, in child order. Each taken item is appended at the target's end, so entry 9
    // walks layer 8 from its last child, then layer 10 from its first.
    const auto visit = [&](int layer, bool lastFirst) {
        const NodeId ln = tree.find(engravingLayerKey(layer));
        if (ln == NoNode) return;
        const std::vector<NodeId> children = tree.children(ln);
        const auto take = [&](NodeId c) {
            const std::string& key = tree.node(c).Key;
            const auto n = keyIndex(key);
            if (key.empty() || !n) return;
            bool selected = false;
            if (key[0] == 'B' && *n >= 1 && *n <= d.BitmapCount()) {
                BitmapObject& b = d.Bitmaps[static_cast<std::size_t>(*n)];
                selected = (b.Flags & BitmapSelected) != 0;
                if (selected) b.Flags &= static_cast<std::uint8_t>(~BitmapSelected);
            } else if (key[0] == 'V' && *n >= 1 && *n <= d.EngraveObjectCount()) {
                EngraveObject& o = d.EngraveObjects[static_cast<std::size_t>(*n)];
                // For objects, flag 0x04 is tested and cleared the way BitmapSelected is for
                // bitmaps. Items already on the target layer are not visited and keep their flags.
                selected = (o.Flags & 0x04) != 0;
                if (selected) o.Flags &= static_cast<std::uint8_t>(~0x04);
            }
            if (!selected) return;
            takeEngravingLayer(d, key[0], *n, entry);
            tree.move(c, targetNode, tree.childCount(targetNode));
        };
        if (lastFirst)
            for (auto it = children.rbegin(); it != children.rend(); ++it) take(*it);
        else
            for (NodeId c : children) take(c);
    };
    for (int e = entry - 1; e >= 8; --e) visit(e, true);
    for (int e = entry + 1; e <= 10; ++e) visit(e, false);
    tree.endBatch();
    // True whenever the target node exists and something is selected, even if no child was taken.
    return true;
}

bool joinEndpoints(Workspace& ws, std::int32_t seed) {
    Document& d = ws.Doc;
    ObjectTree& tree = ws.Tree;
    // The seed must be an undeleted, unhidden shape with a vertex, whose node sits in a cutting
    // layer.
    if (!validShape(d, seed)) return false;
    const Shape& seedShape = d.Shapes[static_cast<std::size_t>(seed)];
    if (seedShape.Flags & (ShapeDeleted | ShapeHidden)) return false;
    if (usableVertexCount(seedShape) < 1) return false;
    const NodeId seedNode = tree.find(shapeKey(seed));
    const std::optional<int> list = cuttingListOf(tree, seedNode);
    if (!list) return false;
    const float spacing = ws.Config.NodeSpacingSq;

    // The forward chain's shapes leave their groups before the backward chain starts from the
    // seed's first vertex. Their ShapeVisited flags stay set, so the backward chain cannot take
    // them again.
    const std::vector<std::int32_t> forward =
        chainFrom(d, *list, seed, lastVertex(seedShape), spacing, true);
    if (!forward.empty()) dropVisited(d, *list);
    const std::vector<std::int32_t> backward = chainFrom(
        d, *list, seed, firstVertex(d.Shapes[static_cast<std::size_t>(seed)]), spacing, false);
    if (!backward.empty()) dropVisited(d, *list);
    if (forward.empty() && backward.empty()) return false;

    // The seed is located after the drops, so its member index fits the shortened group. Example:
    // members [a,s,b] with backward [b1,b2] and forward [f1] become [a,b2,b1,s,f1,b].
    const auto at = findShapeInGroups(d, *list, seed);
    LayerGroups& lg = d.Groups[static_cast<std::size_t>(*list)];
    std::int32_t g = 0;
    if (at) {
        g = at->Group;
        ShapeGroup& grp = lg.Groups[static_cast<std::size_t>(g)];
        std::vector<std::int32_t> members(grp.Members.begin(),
                                          grp.Members.begin() + memberCount(grp));
        const auto k = static_cast<std::ptrdiff_t>(at->Member);
        std::vector<std::int32_t> joined(members.begin(), members.begin() + k);
        joined.insert(joined.end(), backward.rbegin(), backward.rend());
        joined.push_back(seed);
        joined.insert(joined.end(), forward.begin(), forward.end());
        joined.insert(joined.end(), members.begin() + k + 1, members.end());
        grp.LastMember = static_cast<std::int32_t>(joined.size()) - 1;
        grp.Members = std::move(joined);
    }

    // The tree follows: the chained shapes' nodes leave their places and
    // surround the seed's node inside one group node.
    for (std::int32_t n : forward) tree.remove(tree.find(shapeKey(n)));
    for (std::int32_t n : backward) tree.remove(tree.find(shapeKey(n)));
    NodeId groupNode = tree.parent(seedNode);
    // A seed not yet inside a group node gets a new group node on its own row, and the seed moves
    // into it.
    if (firstLetter(tree, groupNode) != 'F') {
        const NodeId layerNode = groupNode;
        // The key names the group's slot; a slot number already used by a
        // node kept from an earlier edit gives way to the next free one.
        std::int32_t slot = g;
        while (tree.contains(groupKey(*list, slot))) ++slot;
        groupNode = tree.insert(layerNode, tree.rowOf(seedNode), groupKey(*list, slot),
                                "Pontes" + std::to_string(g), "S2");
        tree.move(seedNode, groupNode, 0);
    }
    const auto addNode = [&](std::int32_t n, int row) {
        Shape& s = d.Shapes[static_cast<std::size_t>(n)];
        // The ShapeVisited flag that chainFrom set and dropVisited left in place is cleared here.
        s.Flags &= static_cast<std::uint8_t>(~ShapeVisited);
        return tree.insert(groupNode, row, shapeKey(n), shapeText(s, n), shapeTreeImage(s.Flags));
    };
    // Forward shapes each after the previous one, backward shapes each
    // before the previous one, both starting at the seed.
    NodeId prev = seedNode;
    for (std::int32_t n : forward) {
        const NodeId added = addNode(n, tree.rowOf(prev) + 1);
        if (added != NoNode) prev = added;
    }
    prev = seedNode;
    for (std::int32_t n : backward) {
        // Inserting at prev's row gives the tree order b2, b1, seed, f1, matching the group order
        // in the model.
        const NodeId added = addNode(n, tree.rowOf(prev));
        if (added != NoNode) prev = added;
    }
    return true;
}

}  // namespace lasmira

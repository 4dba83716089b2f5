/*
 * Handles drag and drop on the object tree by dispatching on the first letter of the dragged and
 * target node keys. Moves inside the cutting part go through MoveNode. MoveNode first works out
 * the destination parent and row, then relayers shapes that change cutting list, moves the node,
 * and rebuilds Document::Groups from the tree so the group lists mirror the tree order. Layer
 * merges move every child of one layer with the same relayering. Engraving drops instead rewrite
 * the Layer and Pen bytes of bitmaps, engraving objects and their member shapes. Root drops swap
 * two entries of the configured root order and rebuild the tree from it.
 */
#include "planning/tree_drop.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "model/tree_layout.h"
#include "planning/manual_order.h"

namespace lasmira {

namespace {

// Returns the first character of a node's key, or '\0' for NoNode or an empty key. Callers can
// therefore compare letters on parents that may not exist.
char letterOf(const ObjectTree& tree, NodeId n) {
    if (n == NoNode) return '\0';
    const std::string& k = tree.node(n).Key;
    return k.empty() ? '\0' : k[0];
}

// The cutting list of a position under `parent` (a layer or group node).
std::optional<int> listUnder(const ObjectTree& tree, NodeId parent) {
    // A group node sits under its layer, so step up one level. For a shape inside a group under
    // C3, `parent` is the F node, becomes C3, and the result is 3.
    if (letterOf(tree, parent) == 'F') parent = tree.parent(parent);
    if (letterOf(tree, parent) != 'C') return std::nullopt;
    const auto l = keyIndex(tree.node(parent).Key);
    // Only indices 0..GroupListCount-1 name a cutting list; any other index, or a key without an
    // index, gives no list.
    if (!l || *l < 0 || *l >= GroupListCount) return std::nullopt;
    return *l;
}

// The walk starts at `node` itself, so a node counts as inside its own subtree; MoveNode relies on
// this to refuse a drop on the node itself or on any descendant.
bool inSubtree(const ObjectTree& tree, NodeId node, NodeId root) {
    for (NodeId n = node; n != NoNode; n = tree.parent(n))
        if (n == root) return true;
    return false;
}

void setCuttingLayer(Document& d, std::int32_t n, int layer) {
    // Shape indices are 1-based, so valid ones run from 1 to ShapeCount(); others are ignored.
    if (n < 1 || n > d.ShapeCount()) return;
    Shape& s = d.Shapes[static_cast<std::size_t>(n)];
    // The high nibble is kept and the low nibble becomes layer & 7. For example, Layer 0x25 moved
    // to layer 3 gives 0x23.
    s.Layer = static_cast<std::uint8_t>((s.Layer & 0xF0) | (layer & 7));
    applyPenRule(s);
}

// The shapes a node carries into another layer: itself when it has no
// children, otherwise its children.
void relayerItem(Workspace& ws, NodeId item, int layer) {
    const ObjectTree& tree = ws.Tree;
    // A childless node is relayered only if it is a shape ('P'); an empty group moves no shapes. A
    // node with children relayers each child's index whatever its letter.
    if (tree.childCount(item) == 0) {
        if (letterOf(tree, item) == 'P')
            if (const auto n = keyIndex(tree.node(item).Key)) setCuttingLayer(ws.Doc, *n, layer);
        return;
    }
    for (NodeId c : tree.children(item))
        if (const auto n = keyIndex(tree.node(c).Key)) setCuttingLayer(ws.Doc, *n, layer);
}

void takeEngravingLayer(Document& d, const std::string& key, int e) {
    const auto n = keyIndex(key);
    // A key without an index, or an empty key, changes nothing.
    if (!n || key.empty()) return;
    const auto entry = static_cast<std::uint8_t>(e);
    if (key[0] == 'B' && *n >= 1 && *n <= d.BitmapCount()) {
        BitmapObject& b = d.Bitmaps[static_cast<std::size_t>(*n)];
        // Bitmaps take the engraving entry as both layer and pen.
        b.Layer = b.Pen = entry;
    } else if (key[0] == 'V' && *n >= 1 && *n <= d.EngraveObjectCount()) {
        EngraveObject& o = d.EngraveObjects[static_cast<std::size_t>(*n)];
        o.Layer = o.Pen = entry;
        // Members is indexed from 1, so the count is capped at size()-1 and a negative MemberCount
        // counts as 0; a MemberCount larger than the vector cannot read past it.
        const std::size_t count = std::min<std::size_t>(
            static_cast<std::size_t>(std::max(o.MemberCount, 0)), o.Members.size() - 1);
        for (std::size_t i = 1; i <= count; ++i) {
            const std::int32_t s = o.Members[i];
            if (s < 1 || s > d.ShapeCount()) continue;
            Shape& sh = d.Shapes[static_cast<std::size_t>(s)];
            // Each member shape keeps its low (cutting) nibble and gets e - 7 as high nibble, with
            // the pen following it. For e = 8 the high nibble is 1 and Pen is 1 + 7 = 8; for e =
            // 10 they are 3 and 10.
            sh.Layer = static_cast<std::uint8_t>((sh.Layer & 0x0F) | ((e - 7) * 16));
            sh.Pen = static_cast<std::uint8_t>(sh.Layer / 16 + 7);
        }
    }
}

bool isEngravingKind(char c) { return c == 'E' || c == 'B' || c == 'V'; }

DropOutcome dropOnLayer(Workspace& ws, NodeId drag, NodeId layer) {
    const ObjectTree& tree = ws.Tree;
    // On an expanded layer with children, the drag becomes the first row, placed as first sibling
    // of the current first child. Otherwise it is appended as the layer's last child.
    const bool moved =
        tree.childCount(layer) > 0 && tree.node(layer).Expanded
            ? MoveNode(ws, drag, tree.node(tree.childAt(layer, 0)).Key, DropPlace::FirstSibling)
            : MoveNode(ws, drag, tree.node(layer).Key, DropPlace::LastChild);
    return moved ? DropOutcome::Moved : DropOutcome::Nothing;
}

}  // namespace

bool MoveNode(Workspace& ws, NodeId drag, const std::string& destinationKey, DropPlace place) {
    ObjectTree& tree = ws.Tree;
    const NodeId dest = tree.find(destinationKey);
    // Refuses missing nodes and any destination at or below the dragged node, since moving a node
    // into itself would cut it from the tree.
    if (drag == NoNode || dest == NoNode || inSubtree(tree, dest, drag)) return false;

    NodeId parent = place == DropPlace::LastChild ? dest : tree.parent(dest);
    // Worked case: the drag at row 1 dropped After a sibling at row 3 gives row 4. The check below
    // turns that into 3, which after removal is directly after the destination.
    int row = place == DropPlace::FirstSibling ? 0
              : place == DropPlace::After      ? tree.rowOf(dest) + 1
                                               : tree.childCount(dest);
    // The dragged node leaves its place first, so a later row among its own
    // siblings moves up by one.
    if (tree.parent(drag) == parent && row > tree.rowOf(drag)) --row;

    // The source list must be read before tree.move, while `drag` still hangs under its old
    // parent.
    const std::optional<int> ls = listUnder(tree, tree.parent(drag));
    const std::optional<int> lt = listUnder(tree, parent);
    // Into the Mix layer the shapes keep their cutting layers, and a group's
    // members travel with it (they are never left behind).
    if (lt && *lt != MixLayer && (!ls || *ls != *lt)) relayerItem(ws, drag, *lt);
    tree.move(drag, parent, row);
    // Every successful move ends with a rebuild, so Document::Groups never keeps the old order.
    RebuildGroupsFromTree(ws);
    return true;
}

void RebuildGroupsFromTree(Workspace& ws) {
    const ObjectTree& tree = ws.Tree;
    // A list whose layer node is missing from the tree keeps its old groups.
    for (int j = 0; j < GroupListCount; ++j) {
        const NodeId layer = tree.find(cuttingLayerKey(j));
        if (layer == NoNode) continue;
        LayerGroups& lg = ws.Doc.Groups[static_cast<std::size_t>(j)];
        const auto& items = tree.children(layer);
        // LastGroup is the index of the last group, so an empty layer gives -1. The groups are
        // replaced wholesale, not merged.
        lg.LastGroup = static_cast<std::int32_t>(items.size()) - 1;
        lg.Groups.assign(items.size(), ShapeGroup{});
        for (std::size_t i = 0; i < items.size(); ++i) {
            ShapeGroup& g = lg.Groups[i];
            const NodeId item = items[i];
            // Example: C2 with children F(P4, P7) and P9 yields groups {4, 7} and {9}, LastGroup
            // 1, LastMember 1 and 0.
            if (tree.childCount(item) > 0) {
                for (NodeId c : tree.children(item))
                    if (const auto n = keyIndex(tree.node(c).Key)) g.Members.push_back(*n);
            } else if (letterOf(tree, item) == 'P') {
                if (const auto n = keyIndex(tree.node(item).Key)) g.Members.push_back(*n);
            }
            g.LastMember = static_cast<std::int32_t>(g.Members.size()) - 1;
        }
    }
}

void MoveEngraveItems(Workspace& ws, const std::string& targetKey, const std::string& sourceKey) {
    ObjectTree& tree = ws.Tree;
    const NodeId target = tree.find(targetKey);
    const NodeId source = tree.find(sourceKey);
    if (target == NoNode || source == NoNode || targetKey.empty() || sourceKey.empty()) return;
    const char t = targetKey[0];
    const char s = sourceKey[0];
    if (t == 'E') {
        const auto e = keyIndex(targetKey);
        // Only engraving layers with index 8 to 10 accept items.
        if (!e || *e < 8 || *e > 10) return;
        if (s == 'E') {
            // The children are copied first because each move takes an item out of `source` while
            // the loop runs.
            const std::vector<NodeId> items = tree.children(source);
            tree.beginBatch();
            int row = 0;
            for (NodeId c : items) {
                takeEngravingLayer(ws.Doc, tree.node(c).Key, *e);
                // Rows 0, 1, 2… put the moved items in front of the target's own items, in their
                // original order.
                tree.move(c, target, row++);
            }
            tree.endBatch();
        } else if (s == 'B' || s == 'V') {
            takeEngravingLayer(ws.Doc, sourceKey, *e);
            tree.move(source, target, 0);
        }
        return;
    }
    if ((t == 'B' || t == 'V') && (s == 'B' || s == 'V')) {
        // Dropping on an object places the source right after it, in the same engraving layer.
        const NodeId layer = tree.parent(target);
        const auto e = layer == NoNode ? std::nullopt : keyIndex(tree.node(layer).Key);
        if (!e || *e < 8 || *e > 10) return;
        int row = tree.rowOf(target) + 1;
        // This is the same one-row correction as in MoveNode, for a source that already sits
        // earlier in that layer.
        if (tree.parent(source) == layer && row > tree.rowOf(source)) --row;
        takeEngravingLayer(ws.Doc, sourceKey, *e);
        tree.move(source, layer, row);
    }
}

void MergeLayerNodes(Workspace& ws, const std::string& targetKey, const std::string& sourceKey) {
    ObjectTree& tree = ws.Tree;
    const NodeId target = tree.find(targetKey);
    const NodeId source = tree.find(sourceKey);
    if (target == NoNode || source == NoNode || target == source) return;
    const auto lt = keyIndex(targetKey);
    const auto ls = keyIndex(sourceKey);
    // Both keys must index 0..MixLayer; the source's children are copied because moving them
    // empties it.
    if (!lt || !ls || *lt < 0 || *lt > MixLayer || *ls < 0 || *ls > MixLayer) return;
    const std::vector<NodeId> items = tree.children(source);
    if (items.empty()) return;

    tree.beginBatch();
    if (*lt == MixLayer) {
        // Into the Mix layer, items are appended and keep their cutting layers.
        for (NodeId item : items) tree.move(item, target, tree.childCount(target));
    } else {
        // A source at or above the target index goes after the target's items (C5 into C3
        // appends). A lower source, or the Mix layer, goes in front of them in its own order (C1
        // into C3 starts at row 0).
        const bool after = *ls >= *lt && *ls != MixLayer;
        int row = 0;
        for (NodeId item : items) {
            relayerItem(ws, item, *lt);
            tree.move(item, target, after ? tree.childCount(target) : row++);
        }
    }
    tree.endBatch();
    RebuildGroupsFromTree(ws);
}

DropOutcome dropNode(Workspace& ws, const std::string& dragKey, const std::string& targetKey) {
    ObjectTree& tree = ws.Tree;
    const NodeId drag = tree.find(dragKey);
    const NodeId target = tree.find(targetKey);
    // A missing node, or a drop on itself, does nothing.
    if (drag == NoNode || target == NoNode || dragKey == targetKey) return DropOutcome::Nothing;
    const char s = dragKey[0];
    const char t = targetKey[0];
    const auto moved = [](bool m) { return m ? DropOutcome::Moved : DropOutcome::Nothing; };

    if (s == 'C' && t == 'C') {
        // Dragging an empty layer does nothing.
        if (tree.childCount(drag) == 0) return DropOutcome::Nothing;
        MergeLayerNodes(ws, targetKey, dragKey);
        return DropOutcome::SelectionToClear;
    }
    if ((s == 'F' || s == 'P') && t == 'C') return dropOnLayer(ws, drag, target);
    if (s == 'F' && t == 'F') return moved(MoveNode(ws, drag, targetKey, DropPlace::After));
    if (s == 'F' && t == 'P') {
        // A shape inside a group is not a valid target for a group, so groups land only directly
        // under a layer.
        if (letterOf(tree, tree.parent(target)) != 'C') return DropOutcome::Nothing;
        return moved(MoveNode(ws, drag, targetKey, DropPlace::After));
    }
    if (s == 'P' && t == 'F') {
        // On an expanded group, the shape becomes its first child, or its only child if the group
        // is empty. On a collapsed group, it goes after the group as a sibling.
        if (tree.node(target).Expanded) {
            if (tree.childCount(target) == 0)
                return moved(MoveNode(ws, drag, targetKey, DropPlace::LastChild));
            return moved(MoveNode(ws, drag, tree.node(tree.childAt(target, 0)).Key,
                                  DropPlace::FirstSibling));
        }
        return moved(MoveNode(ws, drag, targetKey, DropPlace::After));
    }
    if (s == 'P' && t == 'P') return moved(MoveNode(ws, drag, targetKey, DropPlace::After));
    if (isEngravingKind(s) && isEngravingKind(t)) {
        MoveEngraveItems(ws, targetKey, dragKey);
        return DropOutcome::SelectionToClear;
    }
    if (s == 'O' && t == 'O') {
        // Only top-level roots swap.
        if (tree.parent(drag) != NoNode || tree.parent(target) != NoNode)
            return DropOutcome::Nothing;
        const auto a = keyIndex(dragKey);
        const auto b = keyIndex(targetKey);
        if (!a || !b) return DropOutcome::Nothing;
        RootOrderBytes order = validRootOrder(ws.Config.RootOrder);
        // The byte at each node's row gets the other node's index. For example, drag O2 at row 0
        // onto O5 at row 3 gives order[0] = 5 and order[3] = 2.
        order[static_cast<std::size_t>(tree.rowOf(drag))] = static_cast<std::uint8_t>(*b);
        order[static_cast<std::size_t>(tree.rowOf(target))] = static_cast<std::uint8_t>(*a);
        ws.Config.RootOrder = order;
        rebuildTreeAfterRootReorder(ws.Tree, ws.Doc, order);
        return DropOutcome::RootsSwapped;
    }
    return DropOutcome::Nothing;
}

bool stepExpandLatch(std::uint8_t& latch, int modifiers) {
    // The latch is 0 or 2. With latch 0 and Ctrl alone (2), the XOR is 2 and the latch fires. With
    // latch 2 and nothing held, it re-arms. Ctrl still held (2 ^ 2 = 0), or Ctrl with Shift (0 ^ 3
    // = 3), changes nothing.
    if ((latch ^ modifiers) != 2) return false;
    if (latch == 2) {
        latch = 0;
        return false;
    }
    latch = 2;
    return true;
}

}  // namespace lasmira

// Manual corrections of the cutting order on the object tree and the group
// lists: moving a tree node among its siblings (or a root, or the selection
// from one layer to the next), changing the cutting layer of the selection,
// moving engraving objects and bitmaps between engraving layers, and joining
// the shapes whose ends meet the current shape's ends into one group.
//
// Every function keeps the tree and Document::Groups telling the same order.
// None of them redraws: the caller clears the selection and redraws where
// the function says so.
#pragma once

#include <cstdint>
#include <optional>

#include "model/drawing.h"
#include "model/object_tree.h"
#include "model/workspace.h"

namespace lasmira {

enum class NodeMove { Top, Bottom, Up, Down };

enum class MoveOutcome {
    Nothing,         // nothing to act on, or the node already first or last
    Reordered,       // the tree and the group lists changed; no redraw needed
    RootsReordered,  // the root order changed and the tree was rebuilt
    SelectionMoved,  // the selection changed layer: clear it and redraw everything
};

// Where a shape sits in a layer's groups: the first group, then the first
// position, holding it.
struct GroupPosition {
    std::int32_t Group = 0;
    std::int32_t Member = 0;
};
std::optional<GroupPosition> findShapeInGroups(const Document& doc, int list, std::int32_t shape);

// The cutting layer list (0..8) a node lies in: the number of the "C" node
// above it (its parent, or its grandparent when the parent is a group node).
// Nothing for nodes outside the cutting layers.
std::optional<int> cuttingListOf(const ObjectTree& tree, NodeId node);

// Moves the tree's selected node (ObjectTree::selected) to the top, the
// bottom, up or down:
// - a root: its place in Config.RootOrder, then the tree is rebuilt for the
//   new order and the first, third or moved root is selected;
// - a cutting layer node: the selection moves to the first, last, previous
//   or next cutting layer (never from or into the Mix layer);
// - an engraving layer node: the selected engraving objects and bitmaps move
//   to the first, last, previous or next engraving layer;
// - any other node: among its siblings, the group lists following (a member
//   inside its group, a group or a one-shape group inside its layer).
MoveOutcome moveSelectedNode(Workspace& ws, NodeMove mode);

// Moves the selected shapes to cutting layer `target` (0..7), keeping their
// engraving nibble. Selected members are taken out of the groups of the
// other lists: those from lower lists become groups in front of the target's
// own groups, those from higher lists (the Mix list included) groups after
// them. The tree is rebuilt in full. False (nothing changed) when the
// selection is empty or the target is out of range. The caller clears the
// selection and redraws.
bool changeCuttingLayer(Workspace& ws, int target);

// Moves the selected engraving objects and bitmaps to engraving layer entry
// `entry` (8..10): their nodes go under "E"entry, objects' member shapes get
// the engraving nibble of the new layer, selected bits are cleared. False
// when nothing engraving is selected. The caller clears the selection and
// redraws.
bool moveEngravingToLayer(Workspace& ws, int entry);

// Joins the shapes whose ends meet the seed's ends (within
// Config.NodeSpacingSq, the nearest first, an exact hit at once) into the
// seed's group, in travel order, turning them where needed, and edits the
// tree to match. The seed must have a node in a cutting layer. False when
// nothing was joined (nothing changed then).
bool joinEndpoints(Workspace& ws, std::int32_t seed);

}  // namespace lasmira

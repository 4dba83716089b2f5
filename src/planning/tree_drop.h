// Drag and drop on the object tree: shapes and groups move within and
// between cutting layers, a whole layer merges into another, engraving
// objects and bitmaps move between engraving layers, and roots swap places.
// After a cutting-order drop the group lists are rebuilt from the tree, so
// the output follows what the operator sees.
#pragma once

#include <cstdint>
#include <string>

#include "model/object_tree.h"
#include "model/workspace.h"

namespace lasmira {

// Where MoveNode puts the dragged node relative to the destination.
enum class DropPlace {
    FirstSibling = 0,  // first among the destination's siblings
    After = 2,         // right after the destination
    LastChild = 4,     // last child of the destination
};

enum class DropOutcome {
    Nothing,
    Moved,             // the tree and the group lists changed; no redraw
    SelectionToClear,  // clear the selection (and redraw everything)
    RootsSwapped,      // the root order changed and the tree was rebuilt
};

// Moves `drag` (with its children) next to or into `destination`. Shapes
// that land in another cutting layer take that layer (engraving nibble kept)
// and their pen; into the Mix layer a group's members follow it and keep
// their cutting layers. Then the group lists are rebuilt from the tree.
// False when nothing moved (a missing node, or a destination inside the
// dragged node).
bool MoveNode(Workspace& ws, NodeId drag, const std::string& destinationKey, DropPlace place);

// Document::Groups 0..8 from the children of the tree's "C0".."C8" nodes: a
// group node gives a group of its children, a shape node a one-member
// group, a group node without children an emptied group (LastMember -1).
void RebuildGroupsFromTree(Workspace& ws);

// A drop among engraving layers, engraving objects and bitmaps.
void MoveEngraveItems(Workspace& ws, const std::string& targetKey, const std::string& sourceKey);

// A cutting or Mix layer node dropped on another one: the source's items
// join the target's (after them from a higher or equal layer, in front of
// them from a lower layer or the Mix layer) and take its layer; into the Mix
// layer they keep their layers.
void MergeLayerNodes(Workspace& ws, const std::string& targetKey, const std::string& sourceKey);

// The drop of `dragKey` on `targetKey`, by the kinds of the two nodes. A
// target group or layer node's expanded state is the tree's (TreeNode::
// Expanded). Dropping a node on itself does nothing.
DropOutcome dropNode(Workspace& ws, const std::string& dragKey, const std::string& targetKey);

// The Ctrl latch of a drag: `modifiers` holds Shift 1, Ctrl 2, Alt 4. True
// when the drop target's expanded state is to be toggled now: one Ctrl press
// toggles once; releasing Ctrl re-arms the latch.
bool stepExpandLatch(std::uint8_t& latch, int modifiers);

}  // namespace lasmira

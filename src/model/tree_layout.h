// The object tree as a view of the cutting order: node keys and texts of the
// model objects, and the three ways the tree is rebuilt from GroupLists.
//
// Keys: "P"n shape, "F"<layer digit><group> group, "C"L cutting layer (C8 =
// Mix), "E"E engraving layer (8..10), "V"n engraving object, "B"n bitmap,
// "O1".."O3" roots (Engraving, Cutting, Mix).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/drawing.h"
#include "model/object_tree.h"

namespace lasmira {

std::string shapeKey(std::int32_t n);
std::string groupKey(int layer, std::int32_t g);
std::string cuttingLayerKey(int layer);  // 0..8
std::string engravingLayerKey(int entry);  // 8..10
std::string shapeText(const Shape& s, std::int32_t n);

// The number after the key's first letter ("P12" -> 12). Nothing when the
// rest is not a plain decimal number.
std::optional<std::int32_t> keyIndex(std::string_view key);

// A root order that is not a permutation of 1, 2, 3 cannot lay out the three
// roots; such an order is taken as the default.
RootOrderBytes validRootOrder(const RootOrderBytes& order);

// Removes every node, then adds the three roots in root order and the layer
// nodes under them.
void clearTreeToRoots(ObjectTree& tree, const RootOrderBytes& rootOrder);

// Full rebuild: keeps the children of the engraving layer nodes in their
// order, compacts the group lists (drops groups with LastMember -1), then
// lays out every layer's groups and shapes in cutting order.
void rebuildTreeFull(ObjectTree& tree, Document& doc, const RootOrderBytes& rootOrder);

// The same without the compaction, so emptied groups keep their indices.
void rebuildTreeAfterRootReorder(ObjectTree& tree, const Document& doc,
                                 const RootOrderBytes& rootOrder);

// Adds the node of a newly appended one-member-group shape under its
// cutting layer node (image from its flags).
void addShapeNode(ObjectTree& tree, const Document& doc, std::int32_t n);

// Removes from every group list the groups whose LastMember is -1.
void compactGroupLists(Document& doc);

}  // namespace lasmira

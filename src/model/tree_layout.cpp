/*
 * Builds the object tree from the document's group lists: first the fixed roots and layer nodes,
 * then each cutting layer's groups and shapes in list order. Node keys encode the node kind in a
 * leading letter followed by a number, which keyIndex reads back. A rebuild saves the direct
 * children of the engraving layer nodes, which the group lists do not describe, clears the tree,
 * restores them and lays out the groups, all inside one batch so the view sees a single reset.
 */
#include "model/tree_layout.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace lasmira {

std::string shapeKey(std::int32_t n) { return "P" + std::to_string(n); }
std::string groupKey(int layer, std::int32_t g) {
    // Layer and group are joined without a separator: layer 3, group 12 gives "F312".
    return "F" + std::to_string(layer) + std::to_string(g);
}
std::string cuttingLayerKey(int layer) { return "C" + std::to_string(layer); }
std::string engravingLayerKey(int entry) { return "E" + std::to_string(entry); }
std::string shapeText(const Shape& s, std::int32_t n) { return s.Kind + std::to_string(n); }

std::optional<std::int32_t> keyIndex(std::string_view key) {
    if (key.size() < 2) return std::nullopt;
    std::int32_t v = 0;
    const char* b = key.data() + 1;
    const char* e = key.data() + key.size();
    const auto r = std::from_chars(b, e, v);
    // The whole rest must be the number: "P12" gives 12, while "P12a" and "P" give nothing.
    if (r.ec != std::errc{} || r.ptr != e) return std::nullopt;
    return v;
}

RootOrderBytes validRootOrder(const RootOrderBytes& order) {
    RootOrderBytes sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // Only an order whose sorted copy equals DefaultRootOrder is kept; one with a repeated or
    // out-of-range value falls back to the default.
    return sorted == DefaultRootOrder ? order : DefaultRootOrder;
}

namespace {

const char* const RootTexts[] = {"", "Engraving", "Cutting", "Mix"};

void addRootsAndLayers(ObjectTree& tree, const RootOrderBytes& rootOrder) {
    const RootOrderBytes order = validRootOrder(rootOrder);
    for (std::uint8_t v : order) {
        // Each validated value (1..3) indexes RootTexts directly and picks image S8, S9 or S10.
        const NodeId r = tree.add(NoNode, "O" + std::to_string(v), RootTexts[v],
                                  "S" + std::to_string(v + 7));
        tree.setExpanded(r, true);
    }
    // The roots are looked up by key rather than by insertion position, so the layers land under
    // the right root whatever the order.
    const NodeId o1 = tree.find("O1");
    const NodeId o2 = tree.find("O2");
    const NodeId o3 = tree.find("O3");
    for (int e = 8; e <= 10; ++e)
        tree.add(o1, engravingLayerKey(e), "E-Layer" + std::to_string(e - 8),
                 "L" + std::to_string(e));
    for (int l = 0; l <= 7; ++l)
        tree.add(o2, cuttingLayerKey(l), "C-Layer" + std::to_string(l), "L" + std::to_string(l));
    tree.add(o3, cuttingLayerKey(MixLayer), "M-Layer", "S11");
}

struct Remembered {
    std::string Key, Text, Image;
};

void layOutGroups(ObjectTree& tree, const Document& doc) {
    for (int l = 0; l < GroupListCount; ++l) {
        const NodeId layerNode = tree.find(cuttingLayerKey(l));
        const LayerGroups& lg = doc.Groups[static_cast<std::size_t>(l)];
        // Both counts are clamped to what the vectors hold: LastGroup -1 yields no groups, and a
        // negative LastMember yields no members.
        const auto groupCount = std::min<std::size_t>(
            static_cast<std::size_t>(lg.LastGroup + 1), lg.Groups.size());
        for (std::size_t g = 0; g < groupCount; ++g) {
            const ShapeGroup& grp = lg.Groups[g];
            const auto members = std::min<std::size_t>(
                static_cast<std::size_t>(std::max(grp.LastMember + 1, 0)), grp.Members.size());
            auto addShape = [&](NodeId parent, std::int32_t n) {
                if (n < 1 || n > doc.ShapeCount()) return;
                const Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
                tree.add(parent, shapeKey(n), shapeText(s, n), shapeTreeImage(s.Flags));
            };
            // Several members get a "Pontes" group node holding their shapes; a one-member group
            // puts its shape straight under the layer; an emptied group (LastMember -1) adds
            // nothing, but its index still counts in later group keys. Shapes outside
            // 1..ShapeCount are skipped, and a shape whose key is already in the tree is refused
            // by add.
            if (grp.LastMember > 0) {
                const NodeId gn = tree.add(layerNode, groupKey(l, static_cast<std::int32_t>(g)),
                                           "Pontes" + std::to_string(g), "S2");
                for (std::size_t m = 0; m < members; ++m) addShape(gn, grp.Members[m]);
            } else if (grp.LastMember == 0 && members == 1) {
                addShape(layerNode, grp.Members[0]);
            }
        }
    }
}

void rebuild(ObjectTree& tree, Document* mutableDoc, const Document& doc,
             const RootOrderBytes& rootOrder) {
    std::vector<std::pair<int, std::vector<Remembered>>> kept;
    // Engraving layer children are copied out before the clear destroys them; only layers that had
    // children are recorded.
    for (int e = 8; e <= 10; ++e) {
        const NodeId en = tree.find(engravingLayerKey(e));
        if (en == NoNode) continue;
        std::vector<Remembered> list;
        for (NodeId c : tree.children(en)) {
            const TreeNode& t = tree.node(c);
            list.push_back({t.Key, t.Text, t.Image});
        }
        if (!list.empty()) kept.emplace_back(e, std::move(list));
    }
    tree.beginBatch();
    clearTreeToRoots(tree, rootOrder);
    // In a full rebuild doc and *mutableDoc are the same document, so the layout below reads the
    // compacted lists.
    if (mutableDoc) compactGroupLists(*mutableDoc);
    std::size_t shapes = static_cast<std::size_t>(doc.ShapeCount());
    tree.reserve(shapes + 64);
    for (auto& [e, list] : kept) {
        const NodeId en = tree.find(engravingLayerKey(e));
        for (auto& r : list) tree.add(en, std::move(r.Key), std::move(r.Text), std::move(r.Image));
    }
    layOutGroups(tree, doc);
    tree.endBatch();
}

}  // namespace

void clearTreeToRoots(ObjectTree& tree, const RootOrderBytes& rootOrder) {
    tree.beginBatch();
    tree.clear();
    addRootsAndLayers(tree, rootOrder);
    tree.endBatch();
}

void compactGroupLists(Document& doc) {
    for (LayerGroups& lg : doc.Groups) {
        // The lists are truncated to LastGroup + 1 before the empty groups go: LastMember {2, -1,
        // 0, -1} leaves two groups and LastGroup 1.
        const auto count = std::min<std::size_t>(static_cast<std::size_t>(lg.LastGroup + 1),
                                                 lg.Groups.size());
        lg.Groups.resize(count);
        lg.Groups.erase(std::remove_if(lg.Groups.begin(), lg.Groups.end(),
                                       [](const ShapeGroup& g) { return g.LastMember == -1; }),
                        lg.Groups.end());
        lg.LastGroup = static_cast<std::int32_t>(lg.Groups.size()) - 1;
    }
}

void rebuildTreeFull(ObjectTree& tree, Document& doc, const RootOrderBytes& rootOrder) {
    rebuild(tree, &doc, doc, rootOrder);
}

void rebuildTreeAfterRootReorder(ObjectTree& tree, const Document& doc,
                                 const RootOrderBytes& rootOrder) {
    rebuild(tree, nullptr, doc, rootOrder);
}

void addShapeNode(ObjectTree& tree, const Document& doc, std::int32_t n) {
    const Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
    // Layer & 7 keeps the index in 0..7, so this never targets the Mix layer node.
    const NodeId layerNode = tree.find(cuttingLayerKey(s.Layer & 7));
    if (layerNode == NoNode) return;
    tree.add(layerNode, shapeKey(n), shapeText(s, n), shapeTreeImage(s.Flags));
}

}  // namespace lasmira

/*
 * Tests the keyed object tree and the layout that fills it from a document: lookup by key, row
 * order under insert, remove and move, the root and layer nodes that a cleared tree starts with,
 * and how rebuilds list groups and shapes under each cutting layer.
 */
#include <gtest/gtest.h>

#include "model/drawing.h"
#include "model/object_tree.h"
#include "model/tree_layout.h"

using namespace lasmira;

namespace {

std::vector<std::string> childKeys(const ObjectTree& t, std::string_view parent) {
    std::vector<std::string> keys;
    // An empty parent name maps to NoNode, whose children are the top-level roots.
    const NodeId p = parent.empty() ? NoNode : t.find(parent);
    for (NodeId c : t.children(p)) keys.push_back(t.node(c).Key);
    return keys;
}

}  // namespace

TEST(ObjectTree, nodesAreFoundByKeyAndKeepTheirRowsThroughInsertsAndRemovals) {
    ObjectTree t;
    const NodeId r = t.add(NoNode, "O1", "Engraving", "S8");
    t.add(r, "a", "A", "S1");
    t.add(r, "c", "C", "S1");
    t.insert(r, 1, "b", "B", "S1");
    // A key already in the tree is refused with NoNode, which keeps keys unique.
    EXPECT_EQ(t.add(r, "a", "dup", "S1"), NoNode);
    EXPECT_EQ(childKeys(t, "O1"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(t.rowOf(t.find("c")), 2);
    t.remove(t.find("a"));
    // Rows are positions among siblings and shift down when an earlier sibling is removed.
    EXPECT_EQ(t.rowOf(t.find("c")), 1);
    EXPECT_EQ(t.find("a"), NoNode);
    t.move(t.find("c"), r, 0);
    EXPECT_EQ(childKeys(t, "O1"), (std::vector<std::string>{"c", "b"}));
    // setKey re-indexes the node, so the old key no longer finds it.
    t.setKey(t.find("b"), "x");
    EXPECT_NE(t.find("x"), NoNode);
    EXPECT_EQ(t.find("b"), NoNode);
}

TEST(TreeLayout, clearedTreeHoldsRootsInRootOrderAndTheLayerNodes) {
    ObjectTree t;
    clearTreeToRoots(t, {3, 1, 2});
    EXPECT_EQ(childKeys(t, ""), (std::vector<std::string>{"O3", "O1", "O2"}));
    EXPECT_EQ(childKeys(t, "O1"), (std::vector<std::string>{"E8", "E9", "E10"}));
    EXPECT_EQ(childKeys(t, "O3"), (std::vector<std::string>{"C8"}));
    EXPECT_EQ(t.node(t.find("O3")).Image, "S10");
    EXPECT_EQ(t.node(t.find("C8")).Text, "M-Layer");
    EXPECT_EQ(t.node(t.find("C5")).Text, "C-Layer5");
    EXPECT_EQ(t.node(t.find("E10")).Text, "E-Layer2");
    EXPECT_EQ(t.node(t.find("E10")).Image, "L10");
    // An order that is not a permutation cannot place the roots: default.
    clearTreeToRoots(t, {2, 2, 0});
    EXPECT_EQ(childKeys(t, ""), (std::vector<std::string>{"O1", "O2", "O3"}));
}

TEST(TreeLayout, fullRebuildCompactsGroupsAndKeepsTheEngravingChildrenInOrder) {
    Document d;
    for (int i = 0; i < 5; ++i) appendShape(d, {{0, 0}, {1.0 + i, 0}}, 3, "Line", false);
    // Group shapes 2 and 4 into one group; their old groups are emptied.
    auto& lg = d.Groups[3];
    // LastMember 1 with Members {2, 4} makes group 1 hold shapes 2 and 4; LastMember -1 leaves
    // group 3 empty.
    lg.Groups[1].LastMember = 1;
    lg.Groups[1].Members = {2, 4};
    lg.Groups[3].LastMember = -1;
    lg.Groups[3].Members.clear();
    d.Shapes[5].Flags = ShapeDeleted;

    ObjectTree t;
    clearTreeToRoots(t, DefaultRootOrder);
    t.add(t.find("E9"), "V2", "Engraving2", "S5");
    t.add(t.find("E9"), "B1", "Bitmap1", "S5");
    t.add(t.find("E9"), "V1", "Engraving1", "S5");

    rebuildTreeAfterRootReorder(t, d, DefaultRootOrder);
    // The two-member group shows as folder F31 in group order, one-member groups show their shape
    // as P keys, the empty group shows nothing, and the deleted shape 5 stays listed.
    EXPECT_EQ(childKeys(t, "C3"), (std::vector<std::string>{"P1", "F31", "P3", "P5"}));
    // This rebuild leaves LastGroup at 4, so the empty group is kept.
    EXPECT_EQ(d.Groups[3].LastGroup, 4);

    rebuildTreeFull(t, d, DefaultRootOrder);
    // A full rebuild compacts away the empty group 3, so LastGroup drops to 3 while the listed
    // children stay the same.
    EXPECT_EQ(d.Groups[3].LastGroup, 3);
    EXPECT_EQ(childKeys(t, "C3"), (std::vector<std::string>{"P1", "F31", "P3", "P5"}));
    EXPECT_EQ(childKeys(t, "F31"), (std::vector<std::string>{"P2", "P4"}));
    EXPECT_EQ(t.node(t.find("F31")).Text, "Pontes1");
    EXPECT_EQ(t.node(t.find("F31")).Image, "S2");
    EXPECT_EQ(t.node(t.find("P4")).Text, "Line4");
    EXPECT_EQ(t.node(t.find("P5")).Image, "S7");
    // Engraving children added by hand keep their order through the full rebuild.
    EXPECT_EQ(childKeys(t, "E9"), (std::vector<std::string>{"V2", "B1", "V1"}));
}

TEST(TreeLayout, keyIndexReadsTheNumberAfterTheFirstLetter) {
    // The number is read right after the first letter, so a bare letter, or a non-digit in that
    // place, yields nullopt.
    EXPECT_EQ(keyIndex("P12"), 12);
    EXPECT_EQ(keyIndex("E10"), 10);
    EXPECT_EQ(keyIndex("P"), std::nullopt);
    EXPECT_EQ(keyIndex("Px1"), std::nullopt);
}

/*
 * Checks the manual ordering commands moveSelectedNode, changeCuttingLayer and joinEndpoints on a
 * Workspace. Each test adds lines with addLine, lays out Doc.Groups with setGroups, and only then
 * calls rebuildTreeFull, so the tree is built from those groups. After a command, the test
 * compares the group lists with the order the tree shows through treeOrder, groupsOf and
 * expectTreeMatchesGroups. Shape numbers in the layouts are indices into Doc.Shapes counted from
 * 1, so the six lines here are shapes 1 to 6.
 */
#include "planning/manual_order.h"

#include <gtest/gtest.h>

#include "order_tree_util.h"

using namespace lasmira;
using namespace lasmira::test;

namespace {

// Layer 0 holds the groups [1], [2,3], [4,5], [6]; the tree shows
// P1, F01 (P2, P3), F02 (P4, P5), P6.
struct SiblingDrawing {
    Workspace ws;
    SiblingDrawing() {
        // Each line is 5 long and starts 10 after the previous one. Line i runs from x = 10i to
        // 10i + 5 on layer 0.
        for (int i = 0; i < 6; ++i) addLine(ws, i * 10.0, 0, i * 10.0 + 5, 0);
        // addLine leaves every shape without a group, so the groups are laid out here before the
        // tree is rebuilt from them.
        setGroups(ws, 0, {{1}, {2, 3}, {4, 5}, {6}});
        rebuildTreeFull(ws.Tree, ws.Doc, ws.Config.RootOrder);
    }
    // Selects the node with `key` and runs the move on that selection.
    MoveOutcome move(const std::string& key, NodeMove mode) {
        ws.Tree.setSelected(ws.Tree.find(key));
        return moveSelectedNode(ws, mode);
    }
};

}  // namespace

TEST(MoveTreeNode, movesItemsAmongTheirSiblingsAndTheGroupListsFollow) {
    using M = NodeMove;
    const Layout unchanged{{1}, {2, 3}, {4, 5}, {6}};
    // A case counts as unchanged when the move is blocked. P2 is already first inside F01, and P5
    // is already last inside F02, because members move only within their own group.
    struct Case {
        const char* key;
        NodeMove mode;
        Layout expected;
    } cases[] = {
        // Already first or last: neither the tree nor the groups change.
        {"P1", M::Top, unchanged},
        {"P1", M::Up, unchanged},
        {"P6", M::Bottom, unchanged},
        {"P6", M::Down, unchanged},
        {"P2", M::Up, unchanged},
        {"P5", M::Down, unchanged},
        // A group moves as a whole; both groups keep their member order.
        {"F01", M::Down, {{1}, {4, 5}, {2, 3}, {6}}},
        {"F02", M::Up, {{1}, {4, 5}, {2, 3}, {6}}},
        {"P6", M::Top, {{6}, {1}, {2, 3}, {4, 5}}},
        {"P1", M::Bottom, {{2, 3}, {4, 5}, {6}, {1}}},
        {"P1", M::Down, {{2, 3}, {1}, {4, 5}, {6}}},
        // A member moves inside its own group only.
        {"P3", M::Up, {{1}, {3, 2}, {4, 5}, {6}}},
        {"P4", M::Bottom, {{1}, {2, 3}, {5, 4}, {6}}},
        {"P5", M::Top, {{1}, {2, 3}, {5, 4}, {6}}},
    };
    for (const Case& c : cases) {
        // A fresh drawing is built for each case, so every move starts from the same four groups.
        SiblingDrawing d;
        const MoveOutcome out = d.move(c.key, c.mode);
        SCOPED_TRACE(std::string(c.key) + " mode " + std::to_string(static_cast<int>(c.mode)));
        // The outcome is Nothing exactly when the layout is unchanged, and Reordered otherwise.
        EXPECT_EQ(out, c.expected == unchanged ? MoveOutcome::Nothing : MoveOutcome::Reordered);
        EXPECT_EQ(treeOrder(d.ws, 0), c.expected);
        EXPECT_EQ(groupsOf(d.ws, 0), c.expected);
        // The moved node stays selected, so repeated moves keep working on the same item.
        EXPECT_EQ(d.ws.Tree.selected(), d.ws.Tree.find(c.key));
    }
}

TEST(MoveTreeNode, withNoSelectedNodeDoesNothing) {
    SiblingDrawing d;
    d.ws.Tree.setSelected(NoNode);
    EXPECT_EQ(moveSelectedNode(d.ws, NodeMove::Top), MoveOutcome::Nothing);
    EXPECT_EQ(groupsOf(d.ws, 0), (Layout{{1}, {2, 3}, {4, 5}, {6}}));
}

TEST(MoveTreeNode, upAndDownSkipTheEmptiedGroupsBetweenTwoItems) {
    // A join left group 1 emptied; the tree shows P1 then P3.
    SiblingDrawing d;
    // Three single-shape groups show in the tree as P1, P2 and P3 with no group nodes.
    setGroups(d.ws, 0, {{1}, {2}, {3}});
    rebuildTreeFull(d.ws.Tree, d.ws.Doc, d.ws.Config.RootOrder);
    // Slot 1 is replaced by a default group and P2 is removed from the tree. This leaves an
    // emptied slot between the groups of shapes 1 and 3.
    d.ws.Doc.Groups[0].Groups[1] = ShapeGroup{};
    d.ws.Tree.remove(d.ws.Tree.find("P2"));
    d.move("P3", NodeMove::Up);
    // P3 Up passes the emptied slot and lands before P1, not in the slot.
    EXPECT_EQ(treeOrder(d.ws, 0), (Layout{{3}, {1}}));
    // With withEmptied false, the emptied slot is left out, so only the order of the two live
    // groups is checked.
    EXPECT_EQ(groupsOf(d.ws, 0, false), (Layout{{3}, {1}}));
}

TEST(MoveTreeNode, movesRootsAndSelectsTheRootThatEndsWhereTheCommandSays) {
    struct Case {
        const char* key;
        NodeMove mode;
        RootOrderBytes order;
        const char* selected;
    } cases[] = {
        {"O3", NodeMove::Top, {3, 1, 2}, "O3"}, {"O1", NodeMove::Bottom, {2, 3, 1}, "O1"},
        {"O2", NodeMove::Up, {2, 1, 3}, "O2"},  {"O2", NodeMove::Down, {1, 3, 2}, "O2"},
        {"O1", NodeMove::Top, {1, 2, 3}, "O1"}, {"O3", NodeMove::Down, {1, 2, 3}, "O3"},
    };
    for (const Case& c : cases) {
        SiblingDrawing d;
        d.move(c.key, c.mode);
        SCOPED_TRACE(c.key);
        // RootOrder holds the root numbers in display order. O1 Top and O3 Down are already at the
        // ends and leave 1, 2, 3.
        EXPECT_EQ(d.ws.Config.RootOrder, c.order);
        std::vector<std::string> roots;
        // The expected root keys are "O" followed by each number of the expected order.
        for (auto v : c.order) roots.push_back("O" + std::to_string(v));
        EXPECT_EQ(rootKeys(d.ws), roots);
        // After the rebuild, the selection is found again by key and points at the moved root.
        EXPECT_EQ(d.ws.Tree.selected(), d.ws.Tree.find(c.selected));
        // Shapes and groups survive the rebuild.
        EXPECT_EQ(treeOrder(d.ws, 0), (Layout{{1}, {2, 3}, {4, 5}, {6}}));
    }
}

TEST(MoveTreeNode, onACuttingLayerNodeMovesTheSelectionToTheNeighbouringLayer) {
    // Layer 3: [1], [2,3], all selected; layer 7: [4]; layer 0: [5].
    struct Case {
        const char* key;
        NodeMove mode;
        int target;  // -1: nothing moves
        Layout expected;
    } cases[] = {
        {"C3", NodeMove::Bottom, 7, {{1}, {2, 3}, {4}}},
        {"C3", NodeMove::Top, 0, {{5}, {1}, {2, 3}}},
        {"C3", NodeMove::Up, 2, {{1}, {2, 3}}},
        {"C3", NodeMove::Down, 4, {{1}, {2, 3}}},
        {"C0", NodeMove::Top, -1, {}},
        {"C0", NodeMove::Up, -1, {}},
        {"C7", NodeMove::Down, -1, {}},
        {"C7", NodeMove::Bottom, -1, {}},
        {"C8", NodeMove::Top, -1, {}},
    };
    for (const Case& c : cases) {
        Workspace ws;
        // The last argument is the layer. Shapes 1 to 3 are on layer 3, shape 4 is on layer 7 and
        // shape 5 is on layer 0.
        addLine(ws, 0, 0, 1, 0, 3);
        addLine(ws, 2, 0, 3, 0, 3);
        addLine(ws, 4, 0, 5, 0, 3);
        addLine(ws, 6, 0, 7, 0, 7);
        addLine(ws, 8, 0, 9, 0, 0);
        setGroups(ws, 3, {{1}, {2, 3}});
        setGroups(ws, 7, {{4}});
        setGroups(ws, 0, {{5}});
        rebuildTreeFull(ws.Tree, ws.Doc, ws.Config.RootOrder);
        // Marks shapes 1 to 3 selected, sets their Pen to 11 and appends them to Doc.Selection.
        selectShapes(ws, {1, 2, 3});
        ws.Tree.setSelected(ws.Tree.find(c.key));
        SCOPED_TRACE(std::string(c.key) + " to " + std::to_string(c.target));
        const MoveOutcome out = moveSelectedNode(ws, c.mode);
        // A blocked move must leave layer 3's groups exactly as laid out.
        if (c.target < 0) {
            EXPECT_EQ(out, MoveOutcome::Nothing);
            EXPECT_EQ(groupsOf(ws, 3), (Layout{{1}, {2, 3}}));
            continue;
        }
        EXPECT_EQ(out, MoveOutcome::SelectionMoved);
        for (std::int32_t n : {1, 2, 3})
            EXPECT_EQ(ws.Doc.Shapes[static_cast<std::size_t>(n)].Layer, c.target);
        // Groups arriving from a lower layer go before the target's own groups, and groups from a
        // higher layer go after them. So on layer 7 they come before [4], and on layer 0 they come
        // after [5].
        EXPECT_EQ(groupsOf(ws, c.target), c.expected);
        // groupsOf counts emptied groups by default, so an empty result shows that the source
        // list's groups were removed, not just emptied.
        EXPECT_TRUE(groupsOf(ws, 3).empty());
        expectTreeMatchesGroups(ws);
    }
}

TEST(ChangeCuttingLayer, putsGroupsFromLowerLayersFirstAndFromHigherLayersLast) {
    Workspace ws;
    addLine(ws, 0, 0, 1, 0, 1);     // 1
    // The layer value's low three bits pick the cutting list (addLine uses layer & 7). 0x21
    // therefore files shape 2 in list 1.
    addLine(ws, 0, 1, 1, 1, 0x21);  // 2: cutting layer 1, engraving layer 1
    addLine(ws, 0, 2, 1, 2, 3);     // 3
    addLine(ws, 0, 3, 1, 3, 5);     // 4
    addLine(ws, 0, 4, 1, 4, 5);     // 5
    addLine(ws, 0, 5, 1, 5, 2);     // 6, in the Mix list
    setGroups(ws, 1, {{1, 2}});
    setGroups(ws, 3, {{3}});
    setGroups(ws, 5, {{4}, {5}});
    // Shape 6 is on layer 2, but its group sits in the Mix list, not in list 2.
    setGroups(ws, 2, {});
    setGroups(ws, MixLayer, {{6}});
    rebuildTreeFull(ws.Tree, ws.Doc, ws.Config.RootOrder);
    // Selection order does not matter. The moved groups are placed by the layer they come from.
    selectShapes(ws, {4, 2, 6});

    ASSERT_TRUE(changeCuttingLayer(ws, 3));
    // Shape 2 comes from the lower layer 1 and goes first. Shape 3 was already there. Shape 4 from
    // layer 5 and shape 6 from the Mix list follow it.
    EXPECT_EQ(groupsOf(ws, 3), (Layout{{2}, {3}, {4}, {6}}));
    // Only the selected member leaves a shared group: [1, 2] becomes [1]. Shape 4's own group on
    // layer 5 is dropped.
    EXPECT_EQ(groupsOf(ws, 1), (Layout{{1}}));
    EXPECT_EQ(groupsOf(ws, 5), (Layout{{5}}));
    EXPECT_TRUE(groupsOf(ws, MixLayer).empty());
    // Only the cutting part of the value changes. 0x21 becomes 0x23, and the 0x20 part is kept.
    EXPECT_EQ(ws.Doc.Shapes[2].Layer, 0x23);
    EXPECT_EQ(ws.Doc.Shapes[4].Layer, 3);
    EXPECT_EQ(ws.Doc.Shapes[6].Layer, 3);
    EXPECT_EQ(childKeys(ws, "C3"), (std::vector<std::string>{"P2", "P3", "P4", "P6"}));
    expectTreeMatchesGroups(ws);
}

TEST(ChangeCuttingLayer, withoutASelectionChangesNothing) {
    SiblingDrawing d;
    EXPECT_FALSE(changeCuttingLayer(d.ws, 3));
    EXPECT_EQ(groupsOf(d.ws, 0), (Layout{{1}, {2, 3}, {4, 5}, {6}}));
}

namespace {

// Engraving object 1 (member shape 1) and bitmaps 1 and 2 on engraving
// layer 1 (entry 9); the object and bitmap 1 are selected.
struct EngravingDrawing {
    Workspace ws;
    EngravingDrawing() {
        // Shape 1 uses layer value 0x22, so its group belongs in list 2.
        addLine(ws, 0, 0, 1, 1, 0x22);
        setGroups(ws, 2, {{1}});
        EngraveObject o;
        o.Layer = o.Pen = 9;
        // The 0x04 flag is set here so that the move test can see it cleared.
        o.Flags = 0x04;
        o.Members = {0, 1};
        o.MemberCount = 1;
        ws.Doc.EngraveObjects.push_back(o);
        for (int i = 0; i < 2; ++i) {
            BitmapObject b;
            b.Layer = b.Pen = 9;
            b.Flags = i == 0 ? BitmapSelected : 0;
            ws.Doc.Bitmaps.push_back(b);
        }
        // Both selections name entry 1. The tests read the entries back as EngraveObjects[1],
        // Bitmaps[1] and Bitmaps[2], and only Bitmaps[1] carries BitmapSelected.
        ws.Doc.EngraveSelection = {0, 1};
        ws.Doc.BitmapSelection = {0, 1};
        rebuildTreeFull(ws.Tree, ws.Doc, ws.Config.RootOrder);
        const NodeId e9 = ws.Tree.find("E9");
        // The three nodes go under E9 in the order V1, B1, B2, which the move tests check.
        ws.Tree.add(e9, "V1", "Engraving1", "S5");
        ws.Tree.add(e9, "B1", "Bitmap1", "S5");
        ws.Tree.add(e9, "B2", "Bitmap2", "S5");
    }
};

}  // namespace

TEST(MoveTreeNode, onAnEngravingLayerNodeMovesTheSelectedObjectsAndBitmaps) {
    EngravingDrawing d;
    d.ws.Tree.setSelected(d.ws.Tree.find("E9"));
    // Top on E9 sends the selected object and bitmap to E8. The unselected B2 stays on E9.
    EXPECT_EQ(moveSelectedNode(d.ws, NodeMove::Top), MoveOutcome::SelectionMoved);
    EXPECT_EQ(childKeys(d.ws, "E8"), (std::vector<std::string>{"V1", "B1"}));
    EXPECT_EQ(childKeys(d.ws, "E9"), (std::vector<std::string>{"B2"}));
    EXPECT_EQ(d.ws.Doc.EngraveObjects[1].Layer, 8);
    // The move clears the object's 0x04 flag. The bitmap's Pen follows its Layer to 8.
    EXPECT_EQ(d.ws.Doc.EngraveObjects[1].Flags & 0x04, 0);
    EXPECT_EQ(d.ws.Doc.Bitmaps[1].Layer, 8);
    EXPECT_EQ(d.ws.Doc.Bitmaps[1].Pen, 8);
    EXPECT_EQ(d.ws.Doc.Bitmaps[2].Layer, 9);
    // The member shape's layer value goes from 0x22 to 0x12. Its low part, 2, and so its cutting
    // list, stays the same.
    EXPECT_EQ(d.ws.Doc.Shapes[1].Layer, 0x12);

    // Their order under the engraving layer survives a full rebuild.
    rebuildTreeFull(d.ws.Tree, d.ws.Doc, d.ws.Config.RootOrder);
    EXPECT_EQ(childKeys(d.ws, "E8"), (std::vector<std::string>{"V1", "B1"}));

    d.ws.Tree.setSelected(d.ws.Tree.find("E8"));
    // E8 Top moves nothing.
    EXPECT_EQ(moveSelectedNode(d.ws, NodeMove::Top), MoveOutcome::Nothing);
}

TEST(MoveTreeNode, movesEngravingItemsAmongTheirSiblingsInTheTreeOnly) {
    EngravingDrawing d;
    d.ws.Tree.setSelected(d.ws.Tree.find("B2"));
    // Moving an engraving item only reorders the tree. B2 goes first and V1, B1 keep their order.
    EXPECT_EQ(moveSelectedNode(d.ws, NodeMove::Top), MoveOutcome::Reordered);
    EXPECT_EQ(childKeys(d.ws, "E9"), (std::vector<std::string>{"B2", "V1", "B1"}));
}

namespace {

Workspace joinWorkspace() {
    Workspace ws;
    // The setting is a squared distance. Ends count as touching when their squared distance is at
    // most 0.25, that is, within 0.5.
    ws.Config.NodeSpacingSq = 0.25f;  // 0.5 mm
    return ws;
}

std::vector<PointD> ends(const Workspace& ws, std::int32_t n) {
    const Shape& s = ws.Doc.Shapes[static_cast<std::size_t>(n)];
    // Vertices sit in Points[1] to Points[PointCount]. Points[0] holds the segment cache, not a
    // vertex.
    return {s.Points[1], s.Points[static_cast<std::size_t>(s.PointCount)]};
}

}  // namespace

TEST(JoinEndpoints, buildsOneGroupInTravelOrderWithTheNeighboursTurned) {
    Workspace ws = joinWorkspace();
    addLine(ws, 0, 0, 10, 0);     // 1: the seed
    addLine(ws, 20, 0, 10.1, 0);  // 2: its end meets the seed's end
    addLine(ws, 0, 0, -10, 0);    // 3: its start meets the seed's start
    addLine(ws, 50, 50, 60, 50);  // 4: far away
    setGroups(ws, 0, {{3}, {1}, {2}, {4}});
    rebuildTreeFull(ws.Tree, ws.Doc, ws.Config.RootOrder);

    ASSERT_TRUE(joinEndpoints(ws, 1));
    // Shape 2's start is 0.1 from the seed's end: 0.01 ≤ 0.25. Shape 3's start is on the seed's
    // start. The joined group takes the seed's slot 1, and slots 0 and 2 stay as emptied groups.
    EXPECT_EQ(groupsOf(ws, 0), (Layout{{}, {3, 1, 2}, {}, {4}}));
    // Shape 2 is turned so that it leaves from the point where the seed ends.
    EXPECT_EQ(ends(ws, 2), (std::vector<PointD>{{10.1, 0}, {20, 0}}));
    // Shape 3 is turned so that it ends at the seed's start.
    EXPECT_EQ(ends(ws, 3), (std::vector<PointD>{{-10, 0}, {0, 0}}));
    EXPECT_EQ(childKeys(ws, "C0"), (std::vector<std::string>{"F01", "P4"}));
    EXPECT_EQ(childKeys(ws, "F01"), (std::vector<std::string>{"P3", "P1", "P2"}));
    const TreeNode& group = ws.Tree.node(ws.Tree.find("F01"));
    EXPECT_EQ(group.Text, "Pontes1");
    EXPECT_EQ(group.Image, "S2");
    EXPECT_EQ(ws.Tree.node(ws.Tree.find("P2")).Image, "S1");
    // No shape keeps ShapeVisited after the join.
    for (std::int32_t n = 1; n <= 4; ++n)
        EXPECT_EQ(ws.Doc.Shapes[static_cast<std::size_t>(n)].Flags & ShapeVisited, 0);
    expectTreeMatchesGroups(ws);
}

TEST(JoinEndpoints, followsLongChainsBothWaysIntoTheSeedsExistingGroup) {
    Workspace ws = joinWorkspace();
    addLine(ws, 0, 0, 10, 0);    // 1: seed, in a group with 5
    addLine(ws, 10, 0, 10, 10);  // 2: forward, then 3
    addLine(ws, 0, 10, 10, 10);  // 3: met at its end, turned
    addLine(ws, -5, 0, 0, 0);    // 4: backward, ends at the seed's start
    addLine(ws, 90, 0, 95, 0);   // 5: far
    addLine(ws, -5, -5, -5, 0);  // 6: backward after 4, met at its end
    setGroups(ws, 0, {{2}, {1, 5}, {3, 4}, {6}});
    rebuildTreeFull(ws.Tree, ws.Doc, ws.Config.RootOrder);

    ASSERT_TRUE(joinEndpoints(ws, 1));
    // The backward chain 6, 4 goes before the seed and the forward chain 2, 3 after it. Shape 5,
    // the seed's earlier partner, ends the group.
    EXPECT_EQ(groupsOf(ws, 0), (Layout{{}, {6, 4, 1, 2, 3, 5}, {}, {}}));
    EXPECT_EQ(ends(ws, 3), (std::vector<PointD>{{10, 10}, {0, 10}}));
    // Shape 6 already ends at shape 4's start (-5, 0), so it is not turned.
    EXPECT_EQ(ends(ws, 6), (std::vector<PointD>{{-5, -5}, {-5, 0}}));
    EXPECT_EQ(childKeys(ws, "F01"), (std::vector<std::string>{"P6", "P4", "P1", "P2", "P3", "P5"}));
    expectTreeMatchesGroups(ws);
}

TEST(JoinEndpoints, takesTheNearerNeighbourAndTheFirstExactHit) {
    struct Case {
        PointD a1, a2, b1, b2;
        Layout before, expected;
    } cases[] = {
        // 3 is nearer than 2: it is taken; 2 is then out of reach.
        {{10.3, 0}, {20, 0}, {10.1, 0}, {10, 30}, {{2}, {1}, {3}}, {{2}, {1, 3}, {}}},
        // Both lie exactly on the seed's end: the first one met is taken.
        {{10, 0}, {20, 5}, {10, 0}, {20, -5}, {{1}, {2}, {3}}, {{1, 2}, {}, {3}}},
    };
    for (const Case& c : cases) {
        Workspace ws = joinWorkspace();
        addLine(ws, 0, 0, 10, 0);
        addLine(ws, c.a1.X, c.a1.Y, c.a2.X, c.a2.Y);
        addLine(ws, c.b1.X, c.b1.Y, c.b2.X, c.b2.Y);
        setGroups(ws, 0, c.before);
        rebuildTreeFull(ws.Tree, ws.Doc, ws.Config.RootOrder);
        // In case 1, the squared gaps to the seed's end are 0.09 for shape 2 and 0.01 for shape 3,
        // so 3 joins. Its far end (10, 30) is out of reach of 2. In case 2, shape 2 is taken, and
        // its end (20, 5) does not reach 3.
        ASSERT_TRUE(joinEndpoints(ws, 1));
        EXPECT_EQ(groupsOf(ws, 0), c.expected);
        expectTreeMatchesGroups(ws);
    }
}

TEST(JoinEndpoints, withoutNeighboursOrWithAnUnusableSeedChangesNothing) {
    Workspace ws = joinWorkspace();
    addLine(ws, 0, 0, 10, 0);
    // The gap is 0.6, so the squared gap is 0.36, which is beyond the 0.25 limit.
    addLine(ws, 10.6, 0, 20, 0);  // just beyond 0.5 mm
    addLine(ws, 10, 0, 20, 0);    // 3: touches, but deleted
    ws.Doc.Shapes[3].Flags |= ShapeDeleted;
    setGroups(ws, 0, {{1}, {2}, {3}});
    rebuildTreeFull(ws.Tree, ws.Doc, ws.Config.RootOrder);
    const auto keys = childKeys(ws, "C0");
    // Seed 1 has only a too-far and a deleted neighbour. Seeds 0, 3 (deleted) and 99 cannot be
    // used. Each call must return false and leave groups, tree and shape 2 unchanged.
    for (std::int32_t seed : {1, 0, 3, 99}) {
        EXPECT_FALSE(joinEndpoints(ws, seed)) << seed;
        EXPECT_EQ(groupsOf(ws, 0), (Layout{{1}, {2}, {3}}));
        EXPECT_EQ(childKeys(ws, "C0"), keys);
        EXPECT_EQ(ends(ws, 2), (std::vector<PointD>{{10.6, 0}, {20, 0}}));
    }
}

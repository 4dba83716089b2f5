/*
 * Checks drag-and-drop on the object tree: each test builds the fixed workspace of dropDrawing,
 * drops one node key onto another with dropNode, and compares the group lists, the shapes' layer
 * and pen bytes and the returned outcome with expected values. A drop edits the tree and the group
 * lists together, so expectTreeMatchesGroups then checks that both still agree. Keys name nodes as
 * the case texts show: P shapes, C layers, F groups and O roots, with E, B and V for engraving
 * layers, bitmaps and engraving objects. The ExpandLatch test drives stepExpandLatch on its own,
 * one modifier state after another.
 */
#include "planning/tree_drop.h"

#include <gtest/gtest.h>

#include <utility>

#include "order_tree_util.h"

using namespace lasmira;
using namespace lasmira::test;

namespace {

// Layer 1: [5]; layer 2: [1], [2,3] (group node F21); layer 4: [6], [7];
// layer 5: [4]; Mix: [8] (a layer-0 shape).
Workspace dropDrawing() {
    // Shape n is the n-th line, at x = 10(n - 1) and 5 long, on layers[n - 1]: shapes 1 to 3 on
    // layer 2, 4 on 5, 5 on 1, 6 and 7 on 4, 8 on 0; layer 3 gets no shape, which makes C3 the
    // empty layer of the merge test.
    Workspace ws;
    const std::uint8_t layers[] = {2, 2, 2, 5, 1, 4, 4, 0};
    for (int i = 0; i < 8; ++i) addLine(ws, i * 10.0, 0, i * 10.0 + 5, 0, layers[i]);
    setGroups(ws, 1, {{5}});
    setGroups(ws, 2, {{1}, {2, 3}});
    setGroups(ws, 4, {{6}, {7}});
    setGroups(ws, 5, {{4}});
    // List 0 has no groups; the layer-0 shape 8 is grouped under MixLayer instead.
    setGroups(ws, 0, {});
    setGroups(ws, MixLayer, {{8}});
    // The tree is built only after every list is set, so it starts from exactly these layouts.
    rebuildTreeFull(ws.Tree, ws.Doc, ws.Config.RootOrder);
    return ws;
}

std::uint8_t layerOf(const Workspace& ws, std::int32_t n) {
    return ws.Doc.Shapes[static_cast<std::size_t>(n)].Layer;
}

}  // namespace

TEST(DropOnTree, movesShapesAndGroupsAndTheGroupListsFollowTheTree) {
    using Lists = std::vector<std::pair<int, Layout>>;
    using Layers = std::vector<std::pair<std::int32_t, int>>;
    // Each case names only the lists and shapes it changes; other lists are left unchecked.
    struct Case {
        const char* what;
        const char* drag;
        const char* target;
        const char* expanded;  // a node to expand first, or ""
        Lists lists;
        Layers layers;
    } cases[] = {
        {"shape onto a collapsed layer: last item, new layer",
         "P1",
         "C5",
         "",
         {{2, {{2, 3}}}, {5, {{4}, {1}}}},
         {{1, 5}}},
        {"shape onto an expanded layer: first item", "P1", "C5", "C5", {{5, {{1}, {4}}}}, {{1, 5}}},
        {"shape onto an expanded group: first member",
         "P4",
         "F21",
         "F21",
         {{2, {{1}, {4, 2, 3}}}, {5, {}}},
         {{4, 2}}},
        {"shape onto a collapsed group: right after it",
         "P4",
         "F21",
         "",
         {{2, {{1}, {2, 3}, {4}}}},
         {{4, 2}}},
        {"member out of its group onto a shape: the group keeps one member",
         "P3",
         "P1",
         "",
         {{2, {{1}, {3}, {2}}}},
         {{3, 2}}},
        {"shape onto a member: into the member's group",
         "P5",
         "P2",
         "",
         {{1, {}}, {2, {{1}, {2, 5, 3}}}},
         {{5, 2}}},
        {"group onto a shape of another layer: after it, members change layer",
         "F21",
         "P4",
         "",
         {{2, {{1}}}, {5, {{4}, {2, 3}}}},
         {{2, 5}, {3, 5}}},
        {"a group onto itself: nothing", "F21", "F21", "", {{2, {{1}, {2, 3}}}}, {}},
        {"group onto the Mix layer: members follow and keep their layers",
         "F21",
         "C8",
         "",
         {{2, {{1}}}, {MixLayer, {{8}, {2, 3}}}},
         {{2, 2}, {3, 2}}},
        {"shape from the Mix layer onto a layer takes that layer",
         "P8",
         "C4",
         "",
         {{4, {{6}, {7}, {8}}}, {MixLayer, {}}},
         {{8, 4}}},
        {"a node on itself: nothing", "P1", "P1", "", {{2, {{1}, {2, 3}}}}, {{1, 2}}},
        {"a group onto a group member: nothing", "F21", "P2", "", {{2, {{1}, {2, 3}}}}, {}},
        {"a shape onto a root: nothing", "P1", "O2", "", {{2, {{1}, {2, 3}}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace ws = dropDrawing();
        // Expansion decides where a drop lands: onto an expanded layer or group the dragged shape
        // becomes its first item, onto a collapsed one it goes last or right after it, as the
        // first four cases show.
        if (*c.expanded) ws.Tree.setExpanded(ws.Tree.find(c.expanded), true);
        dropNode(ws, c.drag, c.target);
        for (const auto& [list, layout] : c.lists) {
            EXPECT_EQ(groupsOf(ws, list, false), layout) << "list " << list;
        }
        for (const auto& [shape, layer] : c.layers) {
            EXPECT_EQ(layerOf(ws, shape), layer) << "shape " << shape;
            // In these cases the pen is expected to equal the new layer number.
            EXPECT_EQ(ws.Doc.Shapes[static_cast<std::size_t>(shape)].Pen, layer);
        }
        expectTreeMatchesGroups(ws);
    }
}

TEST(DropOnTree, aShapeKeepsItsEngravingNibbleWhenItChangesLayer) {
    Workspace ws = dropDrawing();
    // Sets the upper nibble of shape 1's layer byte; after the move to layer 5 that nibble is kept
    // and only the lower one becomes 5, giving 0x25.
    ws.Doc.Shapes[1].Layer = 0x22;
    dropNode(ws, "P1", "C5");
    EXPECT_EQ(layerOf(ws, 1), 0x25);
    EXPECT_EQ(ws.Doc.Shapes[1].Pen, 9);
}

TEST(DropOnTree, aGroupEmptiedByDropsStaysAnEmptiedGroupUntilTheNextFullRebuild) {
    Workspace ws = dropDrawing();
    // Each drop onto P1 puts the shape right after P1, so P3, dropped second, ends up in front of
    // P2.
    dropNode(ws, "P2", "P1");
    dropNode(ws, "P3", "P1");
    // F21 has no child left: an emptied group until the next full rebuild.
    EXPECT_EQ(childKeys(ws, "C2"), (std::vector<std::string>{"P1", "P3", "P2", "F21"}));
    EXPECT_EQ(groupsOf(ws, 2), (Layout{{1}, {3}, {2}, {}}));
    rebuildTreeFull(ws.Tree, ws.Doc, ws.Config.RootOrder);
    EXPECT_EQ(childKeys(ws, "C2"), (std::vector<std::string>{"P1", "P3", "P2"}));
}

TEST(DropOnTree, mergesLayerNodesBeforeOrAfterTheTargetsItems) {
    struct Case {
        const char* drag;
        const char* target;
        int list;
        Layout expected;
        std::vector<std::pair<std::int32_t, int>> layers;
    } cases[] = {
        // From a higher layer: after the target's items, in their order.
        {"C4", "C1", 1, {{5}, {6}, {7}}, {{6, 1}, {7, 1}}},
        // From a lower layer: in front of them.
        {"C1", "C4", 4, {{5}, {6}, {7}}, {{5, 4}}},
        {"C2", "C1", 1, {{5}, {1}, {2, 3}}, {{1, 1}, {2, 1}, {3, 1}}},
        // From the Mix layer: in front.
        {"C8", "C5", 5, {{8}, {4}}, {{8, 5}}},
        // Into the Mix layer: after its items, layers kept.
        {"C2", "C8", MixLayer, {{8}, {1}, {2, 3}}, {{1, 2}, {2, 2}, {3, 2}}},
        // An empty layer merges nothing.
        {"C3", "C1", 1, {{5}}, {{5, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.drag) + " onto " + c.target);
        Workspace ws = dropDrawing();
        // An empty layer moves nothing and reports Nothing; every other merge reports
        // SelectionToClear.
        const DropOutcome out = dropNode(ws, c.drag, c.target);
        EXPECT_EQ(out, std::string(c.drag) == "C3" ? DropOutcome::Nothing
                                                   : DropOutcome::SelectionToClear);
        EXPECT_EQ(groupsOf(ws, c.list), c.expected);
        for (const auto& [shape, layer] : c.layers) EXPECT_EQ(layerOf(ws, shape), layer);
        expectTreeMatchesGroups(ws);
    }
}

TEST(DropOnTree, swapsTwoRoots) {
    Workspace ws = dropDrawing();
    EXPECT_EQ(dropNode(ws, "O3", "O1"), DropOutcome::RootsSwapped);
    // Only the root order and the root nodes change; list 2 keeps its layout.
    EXPECT_EQ(ws.Config.RootOrder, (RootOrderBytes{3, 2, 1}));
    EXPECT_EQ(rootKeys(ws), (std::vector<std::string>{"O3", "O2", "O1"}));
    expectTreeMatchesGroups(ws);
    EXPECT_EQ(groupsOf(ws, 2), (Layout{{1}, {2, 3}}));
}

TEST(DropOnTree, movesEngravingObjectsAndBitmapsBetweenEngravingLayers) {
    Workspace ws = dropDrawing();
    EngraveObject o;
    // Members is 1-based: slot 0 is unused and MemberCount 1 makes shape 4 the object's only
    // member.
    o.Members = {0, 4};
    o.MemberCount = 1;
    // Pushed after an existing entry, so this object is EngraveObjects[1], as the later checks
    // expect.
    ws.Doc.EngraveObjects.push_back(o);
    // Three entries so that indexes 1 and 2 exist for B1 and B2.
    ws.Doc.Bitmaps.resize(3);
    const NodeId e8 = ws.Tree.find("E8");
    ws.Tree.add(e8, "B1", "Bitmap1", "S5");
    ws.Tree.add(e8, "V1", "Engraving1", "S5");
    ws.Tree.add(ws.Tree.find("E10"), "B2", "Bitmap2", "S5");

    EXPECT_EQ(dropNode(ws, "B1", "E10"), DropOutcome::SelectionToClear);
    EXPECT_EQ(childKeys(ws, "E10"), (std::vector<std::string>{"B1", "B2"}));
    EXPECT_EQ(ws.Doc.Bitmaps[1].Layer, 10);
    EXPECT_EQ(ws.Doc.Bitmaps[1].Pen, 10);

    dropNode(ws, "V1", "B2");  // right after the bitmap, on its layer
    EXPECT_EQ(childKeys(ws, "E10"), (std::vector<std::string>{"B1", "B2", "V1"}));
    EXPECT_EQ(ws.Doc.EngraveObjects[1].Layer, 10);
    // Moving the engraving object rewrites its member shape's layer byte and pen as well as the
    // object's own layer.
    EXPECT_EQ(layerOf(ws, 4), 0x35);
    EXPECT_EQ(ws.Doc.Shapes[4].Pen, 10);

    dropNode(ws, "E10", "E9");  // a whole layer, in front of the target's items
    // E9 had no items, so the merged result keeps E10's own order.
    EXPECT_EQ(childKeys(ws, "E9"), (std::vector<std::string>{"B1", "B2", "V1"}));
    EXPECT_TRUE(childKeys(ws, "E10").empty());
    EXPECT_EQ(ws.Doc.Bitmaps[2].Layer, 9);
    EXPECT_EQ(layerOf(ws, 4), 0x25);

    // Engraving items and cutting nodes do not mix.
    EXPECT_EQ(dropNode(ws, "B1", "C2"), DropOutcome::Nothing);
    EXPECT_EQ(dropNode(ws, "P1", "E9"), DropOutcome::Nothing);
    EXPECT_EQ(childKeys(ws, "E9").size(), 3u);
}

TEST(DropOnTree, rebuildingTheGroupListsFromTheTreeReadsEveryKindOfItem) {
    Workspace ws = dropDrawing();
    const NodeId c0 = ws.Tree.find("C0");
    ws.Tree.add(c0, "F05", "Pontes5", "S2");  // a group node without children
    RebuildGroupsFromTree(ws);
    // The childless group node under C0 still yields one group, with no members.
    EXPECT_EQ(groupsOf(ws, 0), (Layout{{}}));
    EXPECT_EQ(groupsOf(ws, 2), (Layout{{1}, {2, 3}}));
    // An untouched list keeps LastGroup -1 and gains no empty group.
    EXPECT_EQ(ws.Doc.Groups[3].LastGroup, -1);
}

TEST(ExpandLatch, oneCtrlPressTogglesOnceAndReleasingReArms) {
    constexpr int Ctrl = 2, Shift = 1;
    struct Step {
        int modifiers;
        bool toggles;
    } steps[] = {
        {0, false},   {Ctrl, true}, {Ctrl, false},  {Ctrl, false},         {0, false},
        {Ctrl, true}, {0, false},   {Shift, false}, {Shift | Ctrl, false},
    };
    // The latch byte carries over from step to step, so each expectation depends on the steps
    // before: only a plain Ctrl press toggles, once, until a step with no modifiers re-arms it;
    // Shift alone or together with Ctrl never toggles.
    std::uint8_t latch = 0;
    int i = 0;
    for (const Step& s : steps) EXPECT_EQ(stepExpandLatch(latch, s.modifiers), s.toggles) << i++;
}

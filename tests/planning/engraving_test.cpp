/*
 * Tests the engraving, grouping and shielding operations against a small workspace fixture. Each
 * test builds shapes through Drawing, which appends them to the document and gives each a tree
 * node at once, marks a selection, calls one operation, and then checks flags, layers, group
 * layouts, tree child keys and node images. The fixture's scan-line builder forwards to a real
 * geometry service, so engraving objects are filled by real scan lines. RecordingHost keeps each
 * message text, so a test can check whether an operation spoke to the user.
 */
#include "planning/engraving.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "geometry/geometry_service.h"
#include "model/tree_layout.h"
#include "order_tree_util.h"
#include "planning/grouping.h"
#include "planning/manual_order.h"

namespace lasmira {
namespace {

using test::childKeys;
using test::groupsOf;
using test::Layout;

// Answers Ok to every message, so an operation that asks the user carries on, and keeps the texts
// in order for later checks.
class RecordingHost : public SilentHost {
public:
    Answer message(const std::string& text, MessageButtons, MessageIcon) override {
        messages.push_back(text);
        return Answer::Ok;
    }
    std::vector<std::string> messages;
};

// A drawing laid out in the tree, with layer pitches of 0.1 mm (layer 8),
// 0.2 mm (9) and 0.5 mm (10).
struct Drawing {
    Workspace ws;
    GeometryService geometry;
    // The lambda captures this, so a Drawing must stay where it was built: a copy's builder would
    // still call the original's geometry service.
    ScanLineBuilder build = [this](std::vector<ScanLine>& l, std::int32_t& top, EngraveObject& o,
                                   const std::vector<Shape>& s,
                                   double pitch) { geometry.BuildScanLines(l, top, o, s, pitch); };

    // Pitch follows as density times step unit, e.g. layer 9 gives 20 × 0.01 = 0.2 mm. The tree is
    // cleared to its roots first so that shape nodes have parents to go under.
    Drawing() {
        ws.Config.EngraveStepUnit = 0.01;
        ws.Layers[8].Density = 10;
        ws.Layers[9].Density = 20;
        ws.Layers[10].Density = 50;
        clearTreeToRoots(ws.Tree, ws.Config.RootOrder);
    }
    // Five points with the last repeating the first, appended as closed; the node is added
    // straight away because image() and childKeys look shapes up in the tree.
    std::int32_t square(double x, double y, double side, std::uint8_t layer = 0) {
        const std::int32_t n = appendShape(
            ws.Doc, {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}}, layer,
            "Polyline", true);
        addShapeNode(ws.Tree, ws.Doc, n);
        return n;
    }
    std::int32_t line(double x1, double y1, double x2, double y2, std::uint8_t layer = 0) {
        const std::int32_t n = appendShape(ws.Doc, {{x1, y1}, {x2, y2}}, layer, "Line", false);
        addShapeNode(ws.Tree, ws.Doc, n);
        return n;
    }
    // Sets the flag and appends to the list; nothing stops a shape from being listed twice if it
    // is selected again.
    void select(std::initializer_list<std::int32_t> shapes) {
        for (std::int32_t n : shapes) {
            ws.Doc.Shapes[static_cast<std::size_t>(n)].Flags |= ShapeSelected;
            ws.Doc.Selection.push_back(n);
        }
    }
    // Entries are read from index 1, and assign(1, 0) leaves only the leading slot, which is how
    // an empty selection is stored.
    void clearSelection() {
        for (std::int32_t i = 1; i <= ws.Doc.SelectionCount(); ++i)
            ws.Doc.Shapes[static_cast<std::size_t>(ws.Doc.Selection[static_cast<std::size_t>(i)])]
                .Flags &= static_cast<std::uint8_t>(~ShapeSelected);
        ws.Doc.Selection.assign(1, 0);
    }
    // Mirrors select() for engraving objects: bit 0x04 on the object plus an entry in the
    // engraving selection.
    void selectObject(std::int32_t o) {
        ws.Doc.EngraveObjects[static_cast<std::size_t>(o)].Flags |= 0x04;
        ws.Doc.EngraveSelection.push_back(o);
    }
    // find must succeed, so this only works for shapes that were given a node.
    const std::string& image(std::int32_t n) const {
        return ws.Tree.node(ws.Tree.find(shapeKey(n))).Image;
    }
    std::uint8_t flags(std::int32_t n) const {
        return ws.Doc.Shapes[static_cast<std::size_t>(n)].Flags;
    }
};

TEST(Group, GathersTheSelectionFromTheMixLayerFirstThenLayerByLayer) {
    Drawing d;
    const std::int32_t a = d.line(0, 0, 1, 0, 0), b = d.line(0, 1, 1, 1, 0),
                       c = d.line(0, 2, 1, 2, 3);
    const std::int32_t e = d.line(0, 3, 1, 3, 0), m = d.line(0, 4, 1, 4, 1);
    test::setGroups(d.ws, 0, {{a, e, b}});
    test::setGroups(d.ws, 1, {});
    test::setGroups(d.ws, MixLayer, {{m}});
    rebuildTreeFull(d.ws.Tree, d.ws.Doc, d.ws.Config.RootOrder);
    // Selected in an order unlike the expected result, so the check shows that selection order is
    // not what decides the new group.
    d.select({c, b, a, m});

    ASSERT_TRUE(groupSelection(d.ws));
    // m from the mix layer first, then a and b in their layer-0 group order (e sits between them
    // but is unselected), then c from layer 3; e stays behind alone.
    EXPECT_EQ(groupsOf(d.ws, MixLayer), (Layout{{m, a, b, c}}));
    EXPECT_EQ(groupsOf(d.ws, 0), (Layout{{e}}));
    EXPECT_EQ(groupsOf(d.ws, 3), Layout{});  // the emptied group is gone
    // c leaves layer 3's groups but keeps its Layer field.
    EXPECT_EQ(d.ws.Doc.Shapes[static_cast<std::size_t>(c)].Layer, 3);
    EXPECT_EQ(childKeys(d.ws, "C3"), std::vector<std::string>{});
    EXPECT_EQ(childKeys(d.ws, "C8").size(), 1u);
    EXPECT_EQ(test::treeOrder(d.ws, MixLayer), (Layout{{m, a, b, c}}));
}

// With nothing selected the call returns false and the mix layer's group count stays as it was.
TEST(Group, ChangesNothingWithoutASelection) {
    Drawing d;
    d.line(0, 0, 1, 0);
    const auto before = d.ws.Doc.Groups;
    EXPECT_FALSE(groupSelection(d.ws));
    EXPECT_EQ(groupsOf(d.ws, 0), (Layout{{1}}));
    EXPECT_EQ(d.ws.Doc.Groups[MixLayer].LastGroup, before[MixLayer].LastGroup);
}

TEST(Shield, FlagsAndImagesAndTheGroupListsUntouched) {
    struct Case {
        std::uint8_t before;
        std::uint8_t shielded;
        const char* shieldImage;
        std::uint8_t unshielded;
        const char* unshieldImage;
    };
    // Each row gives flags before, after shielding and after unshielding, with the node image
    // expected at each step. An engraved shape gains only ShapeShielded, the others also gain
    // ShapeHidden; unshielding clears ShapeHidden even where it was set before shielding, as the
    // third row shows.
    const Case cases[] = {
        {0, ShapeShielded | ShapeHidden, "S6", 0, "S1"},
        {ShapeEngraved, ShapeEngraved | ShapeShielded, "S3", ShapeEngraved, "S4"},
        {ShapeClosed | ShapeHidden, ShapeClosed | ShapeHidden | ShapeShielded, "S6", ShapeClosed,
         "S1"},
    };
    for (const Case& c : cases) {
        Drawing d;
        const std::int32_t n = d.square(0, 0, 10);
        // Shapes[1] is n, the first shape appended to a fresh drawing.
        d.ws.Doc.Shapes[1].Flags = c.before;
        const auto groups = groupsOf(d.ws, 0);
        d.select({n});
        ASSERT_TRUE(shieldSelection(d.ws));
        // ShapeSelected is masked out because select() set it and it is not part of what is
        // tested.
        EXPECT_EQ(d.flags(n) & ~ShapeSelected, c.shielded) << int(c.before);
        EXPECT_EQ(d.image(n), c.shieldImage) << int(c.before);
        ASSERT_TRUE(unshieldSelection(d.ws));
        EXPECT_EQ(d.flags(n) & ~ShapeSelected, c.unshielded) << int(c.before);
        EXPECT_EQ(d.image(n), c.unshieldImage) << int(c.before);
        EXPECT_EQ(groupsOf(d.ws, 0), groups);
    }
    Drawing empty;
    EXPECT_FALSE(shieldSelection(empty.ws));
    EXPECT_FALSE(unshieldSelection(empty.ws));
}

TEST(EngraveObjects, CreatedFromASquareShieldsItAndAddsItsNode) {
    Drawing d;
    const std::int32_t n = d.square(0, 0, 10);
    d.select({n});
    // Layer 9 has the 0.2 mm pitch.
    ASSERT_EQ(createEngraveObject(d.ws, 9, d.build), EngraveCreate::Created);

    ASSERT_EQ(d.ws.Doc.EngraveObjectCount(), 1);
    const EngraveObject& o = d.ws.Doc.EngraveObjects[1];
    EXPECT_EQ(o.Layer, 9);
    EXPECT_EQ(o.Pen, 9);
    EXPECT_EQ(o.MemberCount, 1);
    EXPECT_EQ(o.Members, (std::vector<std::int32_t>{0, n}));
    EXPECT_EQ(childKeys(d.ws, "E9"), std::vector<std::string>{"V1"});
    const TreeNode& node = d.ws.Tree.node(d.ws.Tree.find("V1"));
    EXPECT_EQ(node.Text, "Engraving1");
    EXPECT_EQ(node.Image, "S5");
    EXPECT_EQ(d.flags(n) & (ShapeShielded | ShapeHidden | ShapeEngraved),
              ShapeShielded | ShapeHidden);
    EXPECT_EQ(d.ws.Doc.Shapes[1].Layer, 0);  // no engraving nibble yet
    EXPECT_EQ(d.image(n), "S6");
    EXPECT_EQ(groupsOf(d.ws, 0), (Layout{{n}}));  // still in its cutting group
    // 10 mm at 0.2 mm: about 50 lines, each crossing the square once.
    EXPECT_GE(d.ws.Doc.ScanLineTop, 48);
    EXPECT_EQ(d.ws.Doc.ScanLines[0].XCount, 1);
}

// A single line encloses no area, so no scan lines come out and the call reports Empty, leaving
// flags and tree untouched; with the selection cleared it reports Nothing instead.
TEST(EngraveObjects, WithoutScanLinesNothingIsMade) {
    Drawing d;
    const std::int32_t n = d.line(0, 0, 10, 0);
    d.select({n});
    EXPECT_EQ(createEngraveObject(d.ws, 8, d.build), EngraveCreate::Empty);
    EXPECT_EQ(d.ws.Doc.EngraveObjectCount(), 0);
    EXPECT_EQ(d.flags(n) & (ShapeShielded | ShapeHidden), 0);
    EXPECT_EQ(childKeys(d.ws, "E8"), std::vector<std::string>{});

    d.clearSelection();
    EXPECT_EQ(createEngraveObject(d.ws, 8, d.build), EngraveCreate::Nothing);
}

TEST(EngraveObjects, DeleteLeavesMembersHiddenUntilUnshielded) {
    Drawing d;
    const std::int32_t n = d.square(0, 0, 10);
    d.select({n});
    ASSERT_EQ(createEngraveObject(d.ws, 9, d.build), EngraveCreate::Created);
    d.clearSelection();
    d.ws.Doc.Shapes[1].Layer = 0x20;  // as after a move to engraving layer 1
    d.ws.Doc.Shapes[1].Flags |= ShapeEngraved;

    RecordingHost host;
    d.selectObject(1);
    ASSERT_TRUE(deleteSelectedEngraving(d.ws, host));
    EXPECT_TRUE(host.messages.empty());
    // The object stays in the array with bit 0x01 set, while its tree node is removed.
    EXPECT_EQ(d.ws.Doc.EngraveObjects[1].Flags & 0x01, 0x01);
    EXPECT_EQ(d.ws.Tree.find("V1"), NoNode);
    // Exactly closed and hidden: shielded and engraved are cleared, selected was cleared before,
    // and the layer's upper bits go back to 0.
    EXPECT_EQ(d.flags(n), ShapeClosed | ShapeHidden);
    EXPECT_EQ(d.ws.Doc.Shapes[1].Layer, 0);
    EXPECT_EQ(d.image(n), "S6");
    EXPECT_EQ(d.ws.Doc.EngraveSelectionCount(), 0);

    // The first delete emptied the engraving selection, so this call fails and shows one message.
    EXPECT_FALSE(deleteSelectedEngraving(d.ws, host));
    EXPECT_EQ(host.messages, std::vector<std::string>{"请选定雕刻对象"});
}

// Objects 1, 2 and 3 end up on layers 8, 10 and 9 in that order.
TEST(EngraveObjects, MovedToALayerInVisitingOrderWithTheMembersNibble) {
    Drawing d;
    const std::int32_t a = d.square(0, 0, 10), b = d.square(20, 0, 10), c = d.square(40, 0, 10);
    for (auto [shape, entry] : {std::pair{a, 8}, std::pair{b, 10}, std::pair{c, 9}}) {
        d.select({shape});
        ASSERT_EQ(createEngraveObject(d.ws, entry, d.build), EngraveCreate::Created);
        d.clearSelection();
    }
    d.selectObject(2);  // on layer 10
    d.selectObject(1);  // on layer 8
    ASSERT_TRUE(moveEngravingToLayer(d.ws, 9));
    // V3 was already on layer 9 and stays first; the moved ones follow as V1, V2 although they
    // were selected as 2 then 1.
    EXPECT_EQ(childKeys(d.ws, "E9"), (std::vector<std::string>{"V3", "V1", "V2"}));
    // Upper four bits of Layer after the move; c's object was not moved, so its bits stay 0.
    EXPECT_EQ(d.ws.Doc.Shapes[static_cast<std::size_t>(a)].Layer >> 4, 2);
    EXPECT_EQ(d.ws.Doc.Shapes[static_cast<std::size_t>(b)].Layer >> 4, 2);
    EXPECT_EQ(d.ws.Doc.Shapes[static_cast<std::size_t>(c)].Layer >> 4,
              0);  // already there: untouched
}

TEST(EngraveObjects, ShownAsOneRunPerCrossingPairEveryPitch) {
    Drawing d;
    // A 10 x 1 mm frame with a 6 x 0.6 mm hole: two runs on the lines through the hole.
    const std::int32_t outer = d.square(0, 0, 10);
    // Index 0 is a leading slot; bounds are recomputed because the points were replaced directly.
    d.ws.Doc.Shapes[1].Points = {{}, {0, 0}, {10, 0}, {10, 1}, {0, 1}, {0, 0}};
    d.ws.Doc.Shapes[1].computeBounds();
    const std::int32_t hole = appendShape(
        d.ws.Doc, {{2, 0.2}, {8, 0.2}, {8, 0.8}, {2, 0.8}, {2, 0.2}}, 0, "Polyline", true);
    d.select({outer, hole});
    ASSERT_EQ(createEngraveObject(d.ws, 8, d.build), EngraveCreate::Created);
    d.clearSelection();
    d.selectObject(1);
    // With these values x 0 mm maps to pixel 100 and 10 mm to 200, which the X1 and X2 checks rely
    // on.
    d.ws.Doc.ViewScale = 10;  // pixels per mm
    d.ws.Doc.ViewOriginX = 100;
    d.ws.Doc.ViewOriginY = 500;

    const std::vector<PixelRun> runs = selectedEngravingRuns(d.ws, d.build);
    std::map<std::int32_t, std::vector<PixelRun>> byRow;
    for (const PixelRun& r : runs) byRow[r.Y].push_back(r);
    EXPECT_EQ(byRow.size(), 10u);  // 1 mm at 0.1 mm, one pixel apart
    for (const auto& [y, row] : byRow) {
        EXPECT_EQ(row.front().Pen, 8);
        EXPECT_EQ(row.front().X1, 100);
        EXPECT_EQ(row.back().X2, 200);
        // E.g. y 498 gives 0.05 + 0.2 = 0.25 mm, inside the hole's band of 0.2 to 0.8, so that row
        // has two runs.
        const double mm = 0.05 + (500 - y) / 10.0;  // height of the line
        EXPECT_EQ(row.size(), mm > 0.2 && mm < 0.8 ? 2u : 1u) << y;
    }
}

TEST(EngraveObjects, BitmapRowsPositiveAndNegative) {
    Document doc;
    doc.ViewScale = 1;
    doc.ViewOriginY = 10;
    BitmapObject b;
    b.Pen = 8;
    b.PixelWidth = 10;
    b.PixelHeight = 2;
    b.Width = 10;
    b.Height = 2;
    ScanLine blank{0, {0, 10}, 1};
    ScanLine runs{0, {0, 2, 4, 6, 8, 10}, 5};
    b.Rows = {runs, blank, runs};
    struct Case {
        std::uint8_t flags;
        double pitch;
        std::int32_t rowLimit;
        std::vector<PixelRun> expected;
    };
    // Positive mode turns each pair of listed values into a run, and the blank row fills the
    // width; flags 0 gives the gaps between pairs instead, so the blank row gives none. With scale
    // 1 and origin 10, bitmap rows 0, 1 and 2 land on canvas rows 10, 9 and 8.
    const Case cases[] = {
        {BitmapPositive,
         1.0,
         NoRowLimit,
         {{8, 10, 0, 2},
          {8, 10, 4, 6},
          {8, 10, 8, 10},
          {8, 9, 0, 10},
          {8, 8, 0, 2},
          {8, 8, 4, 6},
          {8, 8, 8, 10}}},
        {0, 1.0, NoRowLimit, {{8, 10, 2, 4}, {8, 10, 6, 8}, {8, 8, 2, 4}, {8, 8, 6, 8}}},
        // Rows below the canvas are left out.
        {0, 1.0, 10, {{8, 8, 2, 4}, {8, 8, 6, 8}}},
        // Half a row per line: rows 0, 0, 1, 2, 2 on canvas rows 10, 10, 9, 8, 8.
        {0, 0.5, NoRowLimit, {{8, 10, 2, 4}, {8, 10, 6, 8}, {8, 8, 2, 4}, {8, 8, 6, 8}}},
    };
    // Flags are set afresh for each case, so all cases share the one bitmap.
    for (const Case& c : cases) {
        b.Flags = c.flags;
        std::vector<PixelRun> out;
        appendBitmapRuns(doc, b, c.pitch, out, c.rowLimit);
        EXPECT_EQ(out, c.expected) << int(c.flags) << " " << c.pitch << " " << c.rowLimit;
    }
}

}  // namespace
}  // namespace lasmira

/*
 * Exercises the drawing model's rules: how a shape's layer byte and flags pick its pen and tree
 * image, how reset and appendShape fill the shape and group tables, the layer table defaults, and
 * the pulse constants derived from the machine settings.
 */
#include <gtest/gtest.h>

#include "model/drawing.h"
#include "model/layer_table.h"
#include "model/settings.h"

using namespace lasmira;

TEST(PenRule, engravingMemberUsesItsEngravingPenAndTheSelectionPenWhileSelected) {
    Shape s;
    s.Layer = 0x23;  // cutting layer 3, engraving layer 1
    s.Flags = ShapeEngraved;
    // The pen depends on the flags as well as the layer, so the rule is reapplied after each flag
    // change; clearing Selected brings back pen 9.
    applyPenRule(s);
    EXPECT_EQ(s.Pen, 9);
    s.Flags |= ShapeSelected;
    applyPenRule(s);
    EXPECT_EQ(s.Pen, 11);
    s.Flags &= static_cast<std::uint8_t>(~ShapeSelected);
    applyPenRule(s);
    EXPECT_EQ(s.Pen, 9);
    // A layer with no high nibble is its own pen, 5 giving 5, while 0x35 gives 10.
    EXPECT_EQ(penFor(5, 0), 5);
    EXPECT_EQ(penFor(0x35, 0), 10);
}

TEST(TreeImage, followsTheFlagPrecedence) {
    struct Case {
        std::uint8_t flags;
        const char* image;
    } cases[] = {{0x00, "S1"},
                 {ShapeClosed, "S1"},
                 {ShapeDeleted | ShapeHidden, "S7"},
                 {ShapeHidden | ShapeShielded, "S6"},
                 {ShapeEngraved, "S4"},
                 {ShapeEngraved | ShapeShielded, "S3"},
                 {ShapeShielded, "S4"},
                 {ShapeDeleted | ShapeEngraved, "S7"}};
    // Deleted outranks every other flag and Hidden outranks Shielded; Engraved with Shielded gives
    // S3 while either alone gives S4, and Closed alone changes nothing.
    for (const auto& c : cases) EXPECT_STREQ(shapeTreeImage(c.flags), c.image) << int(c.flags);
}

TEST(Document, resetLeavesOnlyElementZeroAndEmptyGroupLists) {
    Document d;
    appendShape(d, {{0, 0}, {1, 1}}, 3, "Line", false);
    d.CurrentShape = 1;
    d.Selection.push_back(1);
    d.reset();
    EXPECT_EQ(d.ShapeCount(), 0);
    EXPECT_EQ(d.SelectionCount(), 0);
    EXPECT_EQ(d.CurrentShape, 0);
    for (const auto& g : d.Groups) EXPECT_EQ(g.LastGroup, -1);
}

TEST(Document, appendedShapeGetsAOneMemberGroupOnItsCuttingLayer) {
    Document d;
    const auto n = appendShape(d, {{0, 0}, {10, 5}, {3, -2}}, 0x12, "Polyline", true);
    // Element 0 stays reserved, so the first shape is number 1; the low nibble picks the cutting
    // layer, so 0x12 lands in Groups[2], and LastGroup and LastMember are last indices, 0 meaning
    // one entry.
    ASSERT_EQ(n, 1);
    const Shape& s = d.Shapes[1];
    EXPECT_EQ(s.PointCount, 3);
    EXPECT_EQ(s.MaxX, 10);
    EXPECT_EQ(s.MinY, -2);
    EXPECT_EQ(s.Flags, ShapeClosed);
    EXPECT_EQ(s.Pen, 0x12);
    ASSERT_EQ(d.Groups[2].LastGroup, 0);
    EXPECT_EQ(d.Groups[2].Groups[0].LastMember, 0);
    EXPECT_EQ(d.Groups[2].Groups[0].Members[0], 1);
}

TEST(Layers, defaultsGiveTheDocumentedColoursAndParameters) {
    LayerTable t{};
    t[4].Density = 7;
    applyLayerDefaults(t);
    EXPECT_EQ(t[0].Color, 0);
    EXPECT_EQ(t[1].Color, 0x00FE01);
    EXPECT_EQ(t[11].Color, 0x0AEA0B);
    EXPECT_EQ(t[3].Power1, 100);
    EXPECT_EQ(t[3].Power2, 150);
    EXPECT_EQ(t[3].MaxSpeed, 250.0f);
    EXPECT_EQ(t[4].Density, 7);  // not part of the defaults
}

TEST(Settings, derivedPulseConstants) {
    Settings s;
    s.MmPerRev = 24;
    s.PulsesPerRevX = s.PulsesPerRevY = 6400;
    s.computeDerived();
    // 6400 pulses over 24 mm per revolution give 266.67 pulses per mm, and the engraving step is
    // its inverse, 24 / 6400 = 0.00375 mm.
    EXPECT_DOUBLE_EQ(s.PulsesPerMmX, 6400.0 / 24.0);
    EXPECT_DOUBLE_EQ(s.PulsesPerMmY, 6400.0 / 24.0);
    EXPECT_DOUBLE_EQ(s.EngraveStepUnit, 0.00375);
}

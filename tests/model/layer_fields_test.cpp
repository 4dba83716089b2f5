/*
 * Checks how each layer-table field turns a typed number into its stored value and back into box
 * text, which entry kinds each field applies to, which values it accepts, and the message shown on
 * rejection.
 */
#include "model/layer_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace lasmira {
namespace {

constexpr double StepUnit = 0.00375;  // mm per Y pulse

TEST(LayerFields, TypedValuesAreStoredAndShownByTheFieldsRules) {
    struct Case {
        LayerField field;
        double typed;
        std::string shown;  // what the box shows after the value is stored
    } const cases[] = {
        {LayerField::StartSpeed, 8.1, "8.1"},  // single precision, shortest text
        {LayerField::Accel, 8.015001, "8"},    // speeds to a tenth
        {LayerField::MaxSpeed, 3.5000005, "3.5"},
        {LayerField::CutPower2, 70, "70"},  // stored 178, not shown as 69.8
        {LayerField::MaxSpeed, 250, "250"},
        {LayerField::CutPower1, 100, "100"},        // stored 255
        {LayerField::CutPower1B, 33.3, "33.3"},     // stored 85
        {LayerField::CutPower2, 0.5, "0.4"},        // stored 1
        {LayerField::EngravePower1, 33.3, "33"},    // whole percent
        {LayerField::EngravePitch, 0.1, "0.1012"},  // 27 pulses: 0.10125, halves to even
        {LayerField::LaserOnLead, 2.5, "2"},        // halves to even
        {LayerField::LaserOffDelay, 300, "255"},    // clamped
        {LayerField::CutMode, 1, "1"},
    };
    // Each case stores, then shows: 0.5 percent gives 1.275, stored as byte 1 and shown as 0.4; a
    // pitch of 0.1 mm is 26.67 pulses, stored as 27 and shown as 27 x 0.00375 cut to four
    // decimals.
    for (const Case& c : cases) {
        // The field's caption is traced so that a failing case names its field.
        SCOPED_TRACE(layerField(c.field).caption);
        LayerParams p;
        storeLayerField(c.field, p, c.typed, StepUnit);
        EXPECT_EQ(showLayerField(c.field, p, StepUnit), c.shown);
    }
    LayerParams p;
    storeLayerField(LayerField::CutPower1B, p, 33.3, StepUnit);
    storeLayerField(LayerField::EngravePitch, p, 0.1, StepUnit);
    EXPECT_EQ(p.Power1B, 85);
    EXPECT_EQ(p.Density, 27);
    // Without a usable step unit the pitch keeps its stored value.
    storeLayerField(LayerField::EngravePitch, p, 0.5, 0.0);
    // A zero step unit leaves Density at the 27 stored just before.
    EXPECT_EQ(p.Density, 27);
}

TEST(LayerFields, EachEntryKindHasItsOwnFieldsAndEveryFieldItsRule) {
    // Start speed applies to every entry, the B cutting powers only below 8 and the pitch only to
    // entries 8 to 10; indexes 12 and -1 lie outside the table and reject even start speed.
    for (int e = 0; e < LayerEntryCount; ++e) {
        SCOPED_TRACE(e);
        EXPECT_TRUE(layerFieldApplies(LayerField::StartSpeed, e));
        EXPECT_EQ(layerFieldApplies(LayerField::CutPower1B, e), e < 8);
        EXPECT_EQ(layerFieldApplies(LayerField::EngravePitch, e), e >= 8 && e < 11);
    }
    EXPECT_FALSE(layerFieldApplies(LayerField::StartSpeed, 12));
    EXPECT_FALSE(layerFieldApplies(LayerField::StartSpeed, -1));

    // Accel must be above zero, powers lie within 0..100 and byte fields within 0..255, both
    // bounds included, and each message names the range that its rule checks.
    EXPECT_FALSE(acceptsLayerField(LayerField::Accel, 0));
    EXPECT_TRUE(acceptsLayerField(LayerField::EngravePitch, 0.01));
    EXPECT_TRUE(acceptsLayerField(LayerField::EngravePower2, 100));
    EXPECT_FALSE(acceptsLayerField(LayerField::CutPower2B, 100.5));
    EXPECT_TRUE(acceptsLayerField(LayerField::LaserOffDelay, 255));
    EXPECT_FALSE(acceptsLayerField(LayerField::LaserOnLead, 256));
    EXPECT_STREQ(layerFieldMessage(LayerField::MaxSpeed), "此值必须为大于0的有效数字");
    EXPECT_STREQ(layerFieldMessage(LayerField::CutPower1), "此值必须为介于0到100之间的有效数字");
    EXPECT_STREQ(layerFieldMessage(LayerField::LaserOnLead), "此值必须为介于0到255之间的有效数字");
}

}  // namespace
}  // namespace lasmira

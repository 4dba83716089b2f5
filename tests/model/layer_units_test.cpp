/*
 * Pins the unit conversions behind the layer table: percent to power byte and back, pitch in
 * millimetres to pulse density and back, parsing of typed text, shortest-decimal formatting and
 * the range checks. Stored values round halves to the even neighbour and clamp to 0..255; shown
 * values keep a fixed number of decimals per unit.
 */
#include "model/layer_units.h"

#include <gtest/gtest.h>

#include <string>

namespace lasmira {
namespace {

TEST(LayerUnits, TypedPercentBecomesAByteRoundedHalvesToEven) {
    struct Case {
        double percent;
        int stored;
    } const cases[] = {
        {100.0, 255},                // 254.99999999999997
        {33.3, 85},                  // 84.915
        {0.5, 1},                    // 1.275
        {50.0, 127},                 // 127.49999999999999 in double arithmetic
        {0.0, 0},     {120.0, 255},  // out of range clamps instead of wrapping
        {-5.0, 0},
    };
    // The byte is percent x 2.55 rounded half to even, so 50 percent gives 127.4999... and stores
    // 127, not 128.
    for (const Case& c : cases) {
        EXPECT_EQ(powerFromPercent(c.percent), c.stored) << c.percent;
    }
    EXPECT_EQ(byteFromTyped(2.5), 2);
    EXPECT_EQ(byteFromTyped(3.5), 4);
    EXPECT_EQ(byteFromTyped(300.0), 255);
}

TEST(LayerUnits, StoredPowerShowsOneDecimalWhenCuttingAndWholeWhenEngraving) {
    struct Case {
        int stored;
        double cutting;
        int engraving;
    } const cases[] = {
        {255, 100.0, 100},
        {100, 39.2, 39},
        {85, 33.3, 33},
        {1, 0.4, 0},
        {51, 20.0, 20},  // 19.999999999999996 with the engraving factor
        {128, 50.2, 50},
        {0, 0.0, 0},
        // A typed whole percent comes back as typed: 70 is stored as 178
        // (178.49999...) and 50 as 127, not shown as 69.8 and 49.8.
        {178, 70.0, 70},
        {127, 50.0, 50},
    };
    // Cutting shows stored / 2.55 to one decimal, so 100 shows 39.2 and 1 shows 0.4; engraving
    // shows a whole percent, so 1 shows 0.
    for (const Case& c : cases) {
        const auto b = static_cast<std::uint8_t>(c.stored);
        EXPECT_DOUBLE_EQ(powerPercentCutting(b), c.cutting) << c.stored;
        EXPECT_EQ(powerPercentEngraving(b), c.engraving) << c.stored;
    }
}

TEST(LayerUnits, EveryShownPowerAndEveryWholePercentRoundTrips) {
    // Every byte must survive show-then-store, and its shown value must already have at most one
    // decimal, so that formatRounded changes nothing.
    for (int b = 0; b <= 255; ++b) {
        const auto stored = static_cast<std::uint8_t>(b);
        const double shown = powerPercentCutting(stored);
        EXPECT_EQ(powerFromPercent(shown), stored) << b;
        EXPECT_EQ(formatRounded(shown, PercentDecimals), formatNumber(shown)) << b;
    }
    // Conversely, each whole percent from 0 to 100 must come back exactly after store-then-show.
    for (int percent = 0; percent <= 100; ++percent)
        EXPECT_DOUBLE_EQ(powerPercentCutting(powerFromPercent(percent)), percent) << percent;
}

TEST(LayerUnits, ShownValuesAreRoundedToTheirUnitsDecimals) {
    struct Case {
        double value;
        int decimals;
        const char* shown;
    } const cases[] = {
        {321.145900054159, MillimetreDecimals, "321.146"},
        {-16.2107116642715, MillimetreDecimals, "-16.211"},
        {400.000000000034, MillimetreDecimals, "400"},
        {-0.0001, MillimetreDecimals, "0"},
        {static_cast<double>(8.015001f), SpeedDecimals, "8"},
        {static_cast<double>(3.5000005f), SpeedDecimals, "3.5"},
        {12.25, SpeedDecimals, "12.2"},  // halves to even
    };
    // Millimetres keep three decimals and speeds one; -0.0001 rounds to zero and prints with no
    // sign, and a float such as 8.015001f still shows 8.
    for (const Case& c : cases) EXPECT_EQ(formatRounded(c.value, c.decimals), c.shown) << c.value;
}

TEST(LayerUnits, PitchConvertsBetweenMillimetresAndPulses) {
    // Density is pitch divided by step unit, rounded half to even: 0.1 / 0.00375 = 26.67 gives 27,
    // and 1.25 / 0.5 = 2.5 gives 2.
    EXPECT_EQ(densityFromPitch(0.1, 0.00375), 27);            // 26.67
    EXPECT_EQ(densityFromPitch(1.25, 0.5), 2);                // 2.5 to even
    EXPECT_EQ(densityFromPitch(1.75, 0.5), 4);                // 3.5 to even
    // The reverse multiplies density by step unit and shows four decimals: 3 x 0.0333333 =
    // 0.0999999 becomes 0.1.
    EXPECT_DOUBLE_EQ(pitchFromDensity(27, 0.00375), 0.1012);  // 0.10124999...
    EXPECT_DOUBLE_EQ(pitchFromDensity(3, 0.0333333), 0.1);
    // Without loaded settings there is no step unit: keep the stored value.
    EXPECT_FALSE(densityFromPitch(0.1, 0.0).has_value());
    EXPECT_FALSE(densityFromPitch(0.1, -1.0).has_value());
}

TEST(LayerUnits, TextThatIsNotANumberCountsAsZero) {
    struct Case {
        const char* text;
        double value;
    } const cases[] = {
        {"12.5", 12.5}, {" 8 ", 8.0}, {"+3", 3.0},  {"-2", -2.0},   {".5", 0.5},
        {"1e2", 100.0}, {"", 0.0},    {"abc", 0.0}, {"12abc", 0.0}, {"1,5", 0.0},
        {"+-1", 0.0},   {"inf", 0.0}, {"nan", 0.0},
    };
    // The whole text, spaces aside, must be a finite decimal: a sign, a leading dot and an
    // exponent pass, while trailing letters, a comma, a doubled sign, inf and nan all give 0.
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(parseTypedNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(LayerUnits, NumbersAreFormattedAsPlainShortestDecimals) {
    // Output never uses exponent form, a float prints as its own shortest text (0.1f gives 0.1),
    // 1e20 is written out in full, and -0.0 loses its sign.
    EXPECT_EQ(formatNumber(39.2), "39.2");
    EXPECT_EQ(formatNumber(8.0f), "8");
    EXPECT_EQ(formatNumber(250.0f), "250");
    EXPECT_EQ(formatNumber(3.5f), "3.5");
    EXPECT_EQ(formatNumber(0.1f), "0.1");  // not 0.100000001
    EXPECT_EQ(formatNumber(0.1012), "0.1012");
    EXPECT_EQ(formatNumber(-0.0), "0");
    EXPECT_EQ(formatNumber(1e20), "100000000000000000000");
    EXPECT_EQ(formatNumber(0.00001), "0.00001");
}

TEST(LayerUnits, ValueRulesAcceptTheirRangeWithItsBounds) {
    using R = LayerValueRule;
    struct Case {
        R rule;
        double value;
        bool ok;
    } const cases[] = {
        {R::Positive, 0.0, false}, {R::Positive, 0.001, true}, {R::Positive, -1.0, false},
        {R::Percent, 0.0, true},   {R::Percent, 100.0, true},  {R::Percent, 100.01, false},
        {R::Percent, -0.1, false}, {R::Byte, 0.0, true},       {R::Byte, 255.0, true},
        {R::Byte, 255.5, false},   {R::Byte, -1.0, false},
    };
    // Positive excludes zero, while Percent and Byte include both ends of 0..100 and 0..255;
    // values just past either end fail.
    for (const Case& c : cases) {
        EXPECT_EQ(acceptsLayerValue(c.rule, c.value), c.ok)
            << static_cast<int>(c.rule) << ' ' << c.value;
    }
    EXPECT_EQ(std::string(layerValueMessage(R::Positive)), "此值必须为大于0的有效数字");
    EXPECT_EQ(std::string(layerValueMessage(R::Percent)), "此值必须为介于0到100之间的有效数字");
    EXPECT_EQ(std::string(layerValueMessage(R::Byte)), "此值必须为介于0到255之间的有效数字");
}

}  // namespace
}  // namespace lasmira

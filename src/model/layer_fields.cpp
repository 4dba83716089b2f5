/*
 * Each LayerField maps to one row of the constant table below: caption, unit, the entry kinds that
 * show it, its LayerValueRule and two function pointers, one to turn LayerParams into text and one
 * to store a typed number. The public functions look a row up with layerField, which indexes by
 * enum value, and call its members, so the table order must match the enum. Storing and checking
 * are separate calls: storeLayerField never checks the rule. Several rows write the same stored
 * member with different rounding. For example, CutPower1 and EngravePower1Tenths both write
 * Power1.
 */
#include "model/layer_fields.h"

namespace lasmira {

namespace {

using F = LayerField;
using P = LayerParams;
// Speed and acceleration rows are shown for every entry kind, including idle travel (entry 11).
constexpr std::uint8_t AllEntries = CuttingEntry | EngravingEntry | IdleEntry;
// Both choice captions null marks a row as a plain number box.
constexpr std::array<const char*, 2> Number{nullptr, nullptr};

// Speeds to a tenth of a mm/s: a value brought in by a file or computed from
// the controller's shows as 8, not 8.015001.
std::string speedText(float v) { return formatRounded(v, SpeedDecimals); }
// The cutting view shows a whole or one-decimal percent: 178 shows "70" and 85 shows "33.3".
std::string cutPercent(std::uint8_t v) { return formatNumber(powerPercentCutting(v)); }
// The engraving view is always whole. For example, 100 x 0.392156… = 39.2 becomes "39".
std::string engravePercent(std::uint8_t v) { return std::to_string(powerPercentEngraving(v)); }
// Speeds are kept as float, so the typed double is narrowed.
float single(double typed) { return static_cast<float>(typed); }
// Any non-zero typed index stores 1, so a choice row only ever writes Mode 0 or 1.
std::uint8_t choice(double typed) { return static_cast<std::uint8_t>(typed != 0.0 ? 1 : 0); }

// clang-format off
constexpr std::array<LayerFieldSpec, LayerFieldCount> Rows = {{
    {F::StartSpeed, "初速度", "mm/s", AllEntries, LayerValueRule::Positive, Number,
     [](const P& p, double) { return speedText(p.StartSpeed); },
     [](P& p, double v, double) { p.StartSpeed = single(v); }},
    {F::Accel, "加速度", "mm/s²", AllEntries, LayerValueRule::Positive, Number,
     [](const P& p, double) { return speedText(p.Accel); },
     [](P& p, double v, double) { p.Accel = single(v); }},
    {F::MaxSpeed, "驱动速度", "mm/s", AllEntries, LayerValueRule::Positive, Number,
     [](const P& p, double) { return speedText(p.MaxSpeed); },
     [](P& p, double v, double) { p.MaxSpeed = single(v); }},
    {F::EngravePitch, "雕刻密度", "mm", EngravingEntry, LayerValueRule::Positive, Number,
     [](const P& p, double step) { return formatNumber(pitchFromDensity(p.Density, step)); },
     [](P& p, double v, double step) {
         // Without a usable step unit (settings not loaded) the pitch stays.
         if (const auto d = densityFromPitch(v, step)) p.Density = *d;
     }},
    {F::CutPower1, "激光功率1", "%", CuttingEntry, LayerValueRule::Percent, Number,
     [](const P& p, double) { return cutPercent(p.Power1); },
     [](P& p, double v, double) { p.Power1 = powerFromPercent(v); }},
    {F::CutPower1B, "激光功率1", "%", CuttingEntry, LayerValueRule::Percent, Number,
     [](const P& p, double) { return cutPercent(p.Power1B); },
     [](P& p, double v, double) { p.Power1B = powerFromPercent(v); }},
    {F::CutPower2, "激光功率2", "%", CuttingEntry, LayerValueRule::Percent, Number,
     [](const P& p, double) { return cutPercent(p.Power2); },
     [](P& p, double v, double) { p.Power2 = powerFromPercent(v); }},
    {F::CutPower2B, "激光功率2", "%", CuttingEntry, LayerValueRule::Percent, Number,
     [](const P& p, double) { return cutPercent(p.Power2B); },
     [](P& p, double v, double) { p.Power2B = powerFromPercent(v); }},
    {F::EngravePower1, "激光功率1", "%", EngravingEntry, LayerValueRule::Percent, Number,
     [](const P& p, double) { return engravePercent(p.Power1); },
     [](P& p, double v, double) { p.Power1 = powerFromPercent(v); }},
    {F::EngravePower2, "激光功率2", "%", EngravingEntry, LayerValueRule::Percent, Number,
     [](const P& p, double) { return engravePercent(p.Power2); },
     [](P& p, double v, double) { p.Power2 = powerFromPercent(v); }},
    {F::LaserOnLead, "出光提前", "", CuttingEntry, LayerValueRule::Byte, Number,
     [](const P& p, double) { return std::to_string(p.LaserOnLead); },
     [](P& p, double v, double) { p.LaserOnLead = byteFromTyped(v); }},
    {F::LaserOffDelay, "关光延时", "", CuttingEntry, LayerValueRule::Byte, Number,
     [](const P& p, double) { return std::to_string(p.LaserOffDelay); },
     [](P& p, double v, double) { p.LaserOffDelay = byteFromTyped(v); }},
    {F::CutMode, "输出模式", "", CuttingEntry, LayerValueRule::Byte, {"切割模式", "划线模式"},
     [](const P& p, double) { return std::to_string(p.Mode & 1); },
     [](P& p, double v, double) { p.Mode = choice(v); }},
    {F::EngraveMode, "雕刻模式", "", EngravingEntry, LayerValueRule::Byte, {"双向雕刻", "单向雕刻"},
     [](const P& p, double) { return std::to_string(p.Mode & 1); },
     [](P& p, double v, double) { p.Mode = choice(v); }},
    {F::CutPower1BWhole, "激光功率1", "%", CuttingEntry, LayerValueRule::Percent, Number,
     [](const P& p, double) { return engravePercent(p.Power1B); },
     [](P& p, double v, double) { p.Power1B = powerFromPercent(v); }},
    {F::CutPower2BWhole, "激光功率2", "%", CuttingEntry, LayerValueRule::Percent, Number,
     [](const P& p, double) { return engravePercent(p.Power2B); },
     [](P& p, double v, double) { p.Power2B = powerFromPercent(v); }},
    {F::EngravePower1Tenths, "激光功率1", "%", EngravingEntry, LayerValueRule::Percent, Number,
     [](const P& p, double) { return cutPercent(p.Power1); },
     [](P& p, double v, double) { p.Power1 = powerFromPercent(v); }},
    {F::EngravePower2Tenths, "激光功率2", "%", EngravingEntry, LayerValueRule::Percent, Number,
     [](const P& p, double) { return cutPercent(p.Power2); },
     [](P& p, double v, double) { p.Power2 = powerFromPercent(v); }},
}};
// clang-format on

constexpr bool rowsInOrder() {
    // Checked at compile time because layerField indexes Rows by enum value. A row out of place
    // would make a box convert with another field's lambdas.
    for (std::size_t i = 0; i < LayerFieldCount; ++i)
        if (static_cast<std::size_t>(Rows[i].id) != i) return false;
    return true;
}
static_assert(rowsInOrder(), "row i of the layer field table has id i");

}  // namespace

// The exported table is the same checked Rows, so the enum-to-row rule holds for it too.
const std::array<LayerFieldSpec, LayerFieldCount> LayerFields = Rows;

// Chooses by threshold: 11 and above is idle, 8..10 engraving, everything below cutting (9 gives
// EngravingEntry, 3 CuttingEntry). Numbers above 11 also report idle, so the range check lives in
// layerFieldApplies.
LayerEntryKind layerEntryKind(int entry) {
    if (entry >= IdleTravelEntry) return IdleEntry;
    if (entry >= FirstEngravingEntry) return EngravingEntry;
    return CuttingEntry;
}

bool layerFieldApplies(LayerField f, int entry) {
    // Out-of-range entries have no fields at all.
    if (entry < 0 || entry >= LayerEntryCount) return false;
    // The bit test matches the entry's kind against the row's mask. EngravePitch (mask 2) on entry
    // 9 gives 2 & 2, which applies. On entry 3 it gives 2 & 1 = 0, which does not.
    return (layerField(f).entries & layerEntryKind(entry)) != 0;
}

// engraveStepUnit only matters to the pitch row. Every other row ignores it.
std::string showLayerField(LayerField f, const LayerParams& p, double engraveStepUnit) {
    return layerField(f).show(p, engraveStepUnit);
}

// Out-of-range values are not refused here: powers and timing bytes are clamped to 0..255 by the
// conversions, and speeds are stored as given.
void storeLayerField(LayerField f, LayerParams& p, double typed, double engraveStepUnit) {
    layerField(f).store(p, typed, engraveStepUnit);
}

// Choice rows carry the Byte rule, so any index 0..255 passes. choice() then folds every non-zero
// index into 1.
bool acceptsLayerField(LayerField f, double typed) {
    return acceptsLayerValue(layerField(f).rule, typed);
}

const char* layerFieldMessage(LayerField f) { return layerValueMessage(layerField(f).rule); }

}  // namespace lasmira

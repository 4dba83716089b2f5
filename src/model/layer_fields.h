// The layer parameters as the operator sees them: one row per field with its
// caption, unit, which layer entries show it, the rule a typed value must
// keep, and the conversion between the stored value and the shown text. The
// layer panel and the parameter dialogs bind their boxes to these rows, so a
// field is converted and checked the same way wherever it is edited.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/layer_table.h"
#include "model/layer_units.h"

namespace lasmira {

enum class LayerField : std::uint8_t {
    StartSpeed,     // mm/s
    Accel,          // mm/s²
    MaxSpeed,       // mm/s
    EngravePitch,   // mm, stored as Density in Y pulses
    CutPower1,      // %, Power1
    CutPower1B,     // %, Power1B
    CutPower2,      // %, Power2
    CutPower2B,     // %, Power2B
    EngravePower1,  // whole %, Power1
    EngravePower2,  // whole %, Power2
    LaserOnLead,    // 0..255
    LaserOffDelay,  // 0..255
    CutMode,        // Mode & 1: "切割模式", "划线模式"
    EngraveMode,    // Mode & 1: "双向雕刻", "单向雕刻"
    // The same powers as the parameter dialogs show them: the second cutting
    // powers as whole percent, the engraving powers with one decimal.
    CutPower1BWhole,      // %, Power1B
    CutPower2BWhole,      // %, Power2B
    EngravePower1Tenths,  // %, Power1
    EngravePower2Tenths,  // %, Power2
    Count
};

inline constexpr std::size_t LayerFieldCount = static_cast<std::size_t>(LayerField::Count);

// The kinds of layer table entries, or-ed in `LayerFieldSpec::entries`.
enum LayerEntryKind : std::uint8_t {
    CuttingEntry = 1 << 0,    // entries 0..7
    EngravingEntry = 1 << 1,  // entries 8..10
    IdleEntry = 1 << 2,       // entry 11
};

LayerEntryKind layerEntryKind(int entry);

struct LayerFieldSpec {
    LayerField id;
    const char* caption;  // UTF-8, the label beside the box
    const char* unit;     // UTF-8, "" for none
    std::uint8_t entries;
    // A typed value is checked by `rule` (range and message); choices have
    // two captions instead and take the index typed.
    LayerValueRule rule;
    std::array<const char*, 2> choices;  // both null for a number
    // Stored -> shown text, with its rounding rule.
    std::string (*show)(const LayerParams& p, double engraveStepUnit);
    // Typed value -> stored value, with its rounding rule.
    void (*store)(LayerParams& p, double typed, double engraveStepUnit);
};

// Row i has id i.
extern const std::array<LayerFieldSpec, LayerFieldCount> LayerFields;

inline const LayerFieldSpec& layerField(LayerField f) {
    return LayerFields[static_cast<std::size_t>(f)];
}

// Whether layer table entry `entry` (0..11) has the field.
bool layerFieldApplies(LayerField f, int entry);

// The text a box shows for the field of `p`.
std::string showLayerField(LayerField f, const LayerParams& p, double engraveStepUnit);

// Stores a typed value (already read as a number, see parseTypedNumber).
void storeLayerField(LayerField f, LayerParams& p, double typed, double engraveStepUnit);

// Whether a typed value keeps the field's rule; the message otherwise.
bool acceptsLayerField(LayerField f, double typed);
const char* layerFieldMessage(LayerField f);

}  // namespace lasmira

/*
 * Builds the layer table and the settings the program ships, writes them in each format's own
 * encoding, and puts each file into a data folder only where that file is missing or empty. Each
 * table starts from its format's load defaults and overrides only a few fields, so any other field
 * keeps its load value. ensureDataFiles is the entry point. The shipped tables and their encoded
 * bytes can also be fetched on their own.
 */
#include "document/shipped_defaults.h"

#include <fstream>
#include <string_view>
#include <system_error>

#include "document/data_dir.h"
#include "document/layer_file.h"
#include "document/settings_file.h"

namespace lasmira {

namespace {

// Entries 0..11: cutting 0..7, engraving 0..2, selection (r, g, b).
constexpr int ShippedColours[LayerEntryCount][3] = {
    {0, 0, 0},        // black
    {230, 0, 0},      // red
    {0, 0, 255},      // blue
    {0, 150, 0},      // green
    {128, 0, 192},    // purple
    {255, 128, 0},    // orange
    {0, 140, 140},    // teal
    {130, 70, 20},    // brown
    {120, 120, 120},  // grey
    {150, 150, 0},    // olive
    {0, 140, 255},    // azure
    {255, 20, 147},   // deep pink: selected elements
};

// Applied only to the engraving entries. At 0.00375 mm per Y pulse, 27 pulses come to 0.10125 mm.
constexpr std::int32_t ShippedEngravingPitch = 27;  // Y pulses

// Writes only when the path does not exist, or is an existing regular file of zero bytes. Any
// error from the filesystem queries leaves the path alone, so a file whose state cannot be checked
// is never overwritten.
void writeIfLacking(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(file, ec);
    if (ec) return;
    if (exists) {
        const auto size = std::filesystem::file_size(file, ec);
        // A path that is not a regular file fails one of these checks and is left alone, so only a
        // plain empty file is replaced.
        if (ec || size != 0 || !std::filesystem::is_regular_file(file, ec)) return;
    }
    // Truncating cannot lose content here, because the file is either new or already empty.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Starts from applyLayerDefaults, so speeds, powers and timing keep their load values. It then
// sets the colour of every entry from ShippedColours, and the pitch of entries FirstEngravingEntry
// up to but not including IdleTravelEntry.
LayerTable shippedLayerTable() {
    LayerTable t{};
    applyLayerDefaults(t);
    for (int i = 0; i < LayerEntryCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        t[k].Color = makeColor(ShippedColours[k][0], ShippedColours[k][1], ShippedColours[k][2]);
        if (i >= FirstEngravingEntry && i < IdleTravelEntry) t[k].Density = ShippedEngravingPitch;
    }
    return t;
}

// computeDerived runs after the overrides, so any values it derives come from the shipped table
// size and spacing rather than from the load defaults.
Settings shippedSettings() {
    Settings s;
    applySettingsDefaults(s);
    s.TableWidth = 1300;
    s.TableHeight = 900;
    s.SortScheme = 1;
    // Kept squared: 0.01 is 0.1 mm squared.
    s.NodeSpacingSq = 0.01f;
    s.computeDerived();
    return s;
}

std::vector<std::uint8_t> shippedLayerFile() { return encodeLayerTable(shippedLayerTable()); }

std::vector<std::uint8_t> shippedSettingsFile() { return encodeSettings(shippedSettings()); }

// The two writes are independent, so a failure with the layer file does not stop the settings
// file.
void ensureDataFiles(const std::filesystem::path& dir) {
    writeIfLacking(dataFile(dir, LayerFileName), shippedLayerFile());
    writeIfLacking(dataFile(dir, SettingsFileName), shippedSettingsFile());
}

}  // namespace lasmira

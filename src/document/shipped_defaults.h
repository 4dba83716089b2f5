// The layer file and the settings file the program ships: what a fresh
// installation starts from. The load defaults of the two formats (all layer
// colours nearly the same green, a 0 x 0 work table) are for a file that
// cannot be read and make a poor start, so a data folder that lacks either
// file gets the shipped copy before it is first read.
//
// Shipped layer table: the load defaults for speeds, powers and timing,
// eight clearly distinct cutting colours, three engraving colours with a
// pitch of 27 Y pulses (0.1 mm at the shipped 0.00375 mm per pulse) and a
// deep pink selection colour that none of them resembles.
// Shipped settings: the load defaults plus a 1300 x 900 mm work table, the
// "top to bottom" opening sort and a 0.1 mm minimum node spacing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "model/layer_table.h"
#include "model/settings.h"

namespace lasmira {

LayerTable shippedLayerTable();
Settings shippedSettings();

// The two files' bytes (336 and 3072 bytes).
std::vector<std::uint8_t> shippedLayerFile();
std::vector<std::uint8_t> shippedSettingsFile();

// Writes the shipped layer and settings files into `dir` where it lacks
// them. A file that is missing or empty (0 bytes, as an earlier start left
// it) counts as lacking; a file with content is never touched. Failures are
// ignored: the readers then fall back to the load defaults.
void ensureDataFiles(const std::filesystem::path& dir);

}  // namespace lasmira

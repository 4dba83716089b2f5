// The layer file "zLayer.lyr" in the program folder: the default layer table
// as twelve 28-byte records, entry 0 first, 336 bytes, little-endian, packed.
//
// Record layout (the same in the native drawing file and the factory file):
//   0  Accel          binary32, mm/s²
//   4  StartSpeed     binary32, mm/s
//   8  MaxSpeed       binary32, mm/s
//  12  Color          int32, 0x00BBGGRR
//  16  Density        int32
//  20  LaserOnLead    u8
//  21  LaserOffDelay  u8
//  22  Power1         u8
//  23  Power2         u8
//  24  Power1B        u8
//  25  Power2B        u8
//  26  Mode           u8
//  27  NoOutput       u8
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "model/bytes.h"
#include "model/layer_table.h"

namespace lasmira {

inline constexpr const char* LayerFileName = "zLayer.lyr";

// One record, field by field.
void writeLayerParams(ByteWriter& w, const LayerParams& p);
// Reads one record; on short input the reader fails and the missing fields
// read as zero (check r.ok()).
LayerParams readLayerParams(ByteReader& r);

// The whole table as its 336-byte image.
std::vector<std::uint8_t> encodeLayerTable(const LayerTable& t);

// Lays `size` bytes of a table image over `t`: byte i of the image replaces
// byte i of t's current image, bytes past `size` keep what t held, bytes past
// 336 are ignored. Used for layer files that are shorter than a full table.
void overlayLayerTable(LayerTable& t, const std::uint8_t* data, std::size_t size);

// Reads the layer file into `t`. A missing file is created empty. The
// defaults (applyLayerDefaults) are applied first and the bytes the file
// holds are laid over them, so a short or empty file leaves the defaults in
// the bytes it lacks (a partial last record included) and a longer file is
// read up to its first 336 bytes. When the file cannot be opened or read, t
// keeps just the defaults. Returns true only when a whole table was read.
bool readLayerFile(const std::filesystem::path& file, LayerTable& t);

// Writes the 336 bytes of `t` to the layer file. Returns false when the file
// could not be written; callers ignore the failure.
bool writeLayerFile(const std::filesystem::path& file, const LayerTable& t);

// Makes `color` (0x00BBGGRR) the default selection colour: reads the layer
// file, sets entry 11's colour and writes the table back. Only the colour
// becomes a default; the file's other values are kept. Returns false when
// the file could not be written; callers ignore the failure.
bool writeDefaultSelectionColor(const std::filesystem::path& file, std::int32_t color);

}  // namespace lasmira

// The factory file "QXSTS.qxs" in the data folder: the machine builder's
// known-good copy of the layer table and the settings, 464 bytes with no
// record structure, little-endian, packed:
//
//   offset size
//      0   336  layer table, 12 records of 28 bytes (layout in layer_file.h)
//    336    30  DeviceParams (layout in settings_file.h)
//    366     4  MmPerRev (binary32)
//    370     4  PulsesPerRevX (int32)
//    374     4  PulsesPerRevY (int32)
//    378     4  TableWidth (int32, mm)
//    382     4  BacklashX (binary32)
//    386     4  CompRangeX (binary32)
//    390     4  ReverseOffsetX (binary32)
//    394     4  EngraveBuffer (binary32)
//    398     4  TableHeight (int32, mm)
//    402     4  BacklashY (binary32)
//    406     4  CompRangeY (binary32)
//    410     4  ReverseOffsetY (binary32)
//    414     4  SpeedDivisor (int32)
//    418     4  ReceiveDelay (int32, ms)
//    422     4  SendDelay (int32, ms)
//    426    16  port number, code page, blank-padded
//    442     1  SortScheme
//    443     3  RootOrder
//    446     4  OvercutLength (binary32)
//    450     4  NodeSpacingSq (binary32, mm²)
//    454     4  SmoothMaxDeviation (binary32)
//    458     4  SmoothMinAngle (binary32, degrees)
//    462     2  DstAutoSmooth (int16, 0 / -1)
//
// A restore takes the file only as a whole: it is read and checked
// completely before anything is applied, so a short or damaged copy changes
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/layer_table.h"
#include "model/settings.h"

namespace lasmira {

inline constexpr const char* FactoryFileName = "QXSTS.qxs";
inline constexpr std::size_t FactoryFileSize = 464;

struct FactoryValues {
    LayerTable Layers{};
    // Every stored settings value; the derived values are left at zero.
    Settings Config;
};

std::vector<std::uint8_t> encodeFactoryFile(const LayerTable& layers, const Settings& s);

// The values of a complete, sound factory image, or nothing with the reason
// in `why`. Sound means exactly 464 bytes and every value one the settings
// load would keep as it is: finite numbers; MmPerRev, the pulses per
// revolution, SpeedDivisor, SmoothMaxDeviation and the homing speed above 0;
// SmoothMinAngle strictly between 90 and 180; table size and delays not
// negative; SortScheme 0..2; RootOrder a permutation of 1, 2, 3;
// DstAutoSmooth 0 or -1; laser mode 0 or 255; layer modes and output flags
// 0 or 1.
std::optional<FactoryValues> decodeFactoryFile(const std::vector<std::uint8_t>& bytes,
                                               std::string& why);

// Writes the file through a temporary file renamed over the old copy, so a
// failed write leaves the previous copy. False when it could not be written.
bool writeFactoryFile(const std::filesystem::path& file, const LayerTable& layers,
                      const Settings& s);

// Reads and checks the whole file (at most one byte past 464 is read, so a
// longer file is refused without reading it all).
std::optional<FactoryValues> readFactoryFile(const std::filesystem::path& file, std::string& why);

// True when the folder holds an entry named exactly "QXSTS.qxs" (case
// counts, also on file systems that ignore it).
bool factoryFileExists(const std::filesystem::path& dir);

// Puts restored values into effect in memory: the layer table and every
// stored settings value; the derived pulse constants are recomputed.
void applyFactoryValues(const FactoryValues& v, LayerTable& layers, Settings& s);

}  // namespace lasmira

// The settings file "QXsystem.sys": the machine and program settings that
// are not per layer, one value per 128-byte record.
//
// Layout (24 records, 3072 bytes; each value starts at its record's first
// byte, the rest of the record is written as zeros; little-endian integers,
// binary32 floats):
//   1 DeviceParams (30 bytes packed)   13 ReverseOffsetY
//   2 MmPerRev                         14 SpeedDivisor
//   3 PulsesPerRevX                    15 ReceiveDelay (ms)
//   4 PulsesPerRevY                    16 SendDelay (ms)
//   5 TableWidth (mm)                  17 port number, 16 bytes code page, blank-padded
//   6 BacklashX                        18 SortScheme (1 byte)
//   7 CompRangeX                       19 RootOrder (3 bytes)
//   8 ReverseOffsetX                   20 OvercutLength
//   9 EngraveBuffer                    21 NodeSpacingSq (mm²)
//  10 TableHeight (mm)                 22 SmoothMaxDeviation
//  11 BacklashY                        23 SmoothMinAngle (degrees)
//  12 CompRangeY                       24 DstAutoSmooth (16-bit, 0 / -1)
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/geometry_service.h"
#include "model/bytes.h"
#include "model/settings.h"
#include "model/workspace.h"

namespace lasmira {

inline constexpr const char* SettingsFileName = "QXsystem.sys";
inline constexpr std::size_t SettingsRecordSize = 128;
inline constexpr std::size_t SettingsRecordCount = 24;
inline constexpr std::size_t SettingsFileSize = SettingsRecordSize * SettingsRecordCount;
inline constexpr std::size_t PortNameFieldSize = 16;

// DeviceParams, 30 bytes packed, field by field in the order of the struct
// (shared with the factory file). The reader reads zeros past its end.
void writeDeviceParams(ByteWriter& w, const DeviceParams& d);
void readDeviceParams(ByteReader& r, DeviceParams& d);

// The port number's 16-byte field: the bytes it was read from while the text
// is unchanged (s.PortNameField), else the text in the code page,
// blank-padded. readPortNameField sets both s.PortName and s.PortNameField.
std::string portNameField(const Settings& s);
void readPortNameField(std::string_view field, Settings& s);

// The 3072 bytes of the file for these values.
std::vector<std::uint8_t> encodeSettings(const Settings& s);

// Reads the records present in `bytes` into `s`. Every stored value is first
// set to zero, so a record missing from a short file reads as zero. Derived
// values and defaults are not touched (see applySettingsDefaults).
void decodeSettings(const std::vector<std::uint8_t>& bytes, Settings& s);

// The load-time rules: defaults for missing or impossible values, the root
// order check, then the derived pulse constants.
void applySettingsDefaults(Settings& s);

// Reads the file (creating it empty when missing), applies the defaults and
// derives the pulse constants. Never fails outright: a missing, short or
// unreadable file leaves zeros for what could not be read, then the defaults.
// Returns true when all 24 records were read.
bool loadSettingsFile(const std::filesystem::path& file, Settings& s);

// Puts loaded settings into effect: the drawing extent becomes the work
// table, the geometry service gets the engraving step unit and the squared
// minimum vertex spacing, and the bitmap table is reset to its staging slot.
void applySettings(Workspace& ws, GeometryService& geo);

// Writes the 24 records. Returns false when the file cannot be written (the
// previous file is then left as it was).
bool saveSettingsFile(const std::filesystem::path& file, const Settings& s);

}  // namespace lasmira

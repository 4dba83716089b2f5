// The native drawing file (".qxl"): the layer table, the drawing extent and
// the root order in a fixed 499-byte header, then every live shape in cutting
// order, the engraving objects with references to their member shapes, and
// an end record. Little-endian, packed, no padding.
//
// Header (0-based offsets):
//   0    "SLXQ"
//   4    12 layer records of 28 bytes (Accel, StartSpeed, MaxSpeed as binary32,
//        Color, Density as int32, then LaserOnLead, LaserOffDelay, Power1,
//        Power2, Power1B, Power2B, Mode, NoOutput)
//   340  DrawingExtent: MaxX, MinX, MaxY, MinY (binary64)
//   372  int16 1-based position of the first record (we write 500)
//   374  0x8C, then the three RootOrder bytes at 375
//   378  zero up to offset 498
// Records from offset 499:
//   0xAA shape: type code, Flags, Layer, Pen, int32 PointCount n, bounding
//        box (4 doubles), Points[0..n] (X, Y doubles; element 0 is the
//        segment cache)
//   0x96 0xAA  the same for a shape of the Mix layer
//   0xA0 engraving object: Flags, ServiceByte, Layer, Pen, ServiceData[8],
//        ScanOriginY (double), int32 MemberCount m, m + 1 int32 entries:
//        entry 0 is 0, entry k the 1-based ordinal of member k's shape among
//        the shape records of the file, 0 when that shape was not written
//   0x96 0xA0  an engraving object under the Mix root (read, never written)
//   0xFF 00 44 4E 45  end record
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "model/drawing.h"
#include "model/layer_table.h"
#include "model/workspace.h"

namespace lasmira {

inline constexpr std::size_t NativeRecordsOffset = 499;  // position 500
inline constexpr std::int16_t NativeRecordsPosition = 500;
inline constexpr std::uint8_t NativeRootOrderMarker = 0x8C;
inline constexpr std::uint8_t NativeShapeTag = 0xAA;
inline constexpr std::uint8_t NativeEngraveTag = 0xA0;
inline constexpr std::uint8_t NativeMixPrefix = 0x96;
inline constexpr std::uint8_t NativeEndTag = 0xFF;
inline constexpr std::uint32_t NativeEndValue = 0x454E4400;

// Type code of a shape kind (compared in upper case, so "PolyLine" and
// "Polyline" agree). Kinds outside the six names are stored as polylines,
// which every shape is in memory.
std::uint8_t nativeTypeCode(const std::string& kind);
// The kind named by a type code; empty for codes outside 1..6.
const char* nativeKindName(std::uint8_t code);

// The file's bytes. Shapes and engraving objects are written as they are
// after deselection: the selected bit cleared and the pen of a selected
// shape recomputed, so the bytes do not depend on the selection. Deleted
// shapes and engraving objects are left out.
std::vector<std::uint8_t> encodeNativeFile(const Document& doc, const LayerTable& layers,
                                           const RootOrderBytes& rootOrder);

// Writes the file next to `path` and renames it over `path` when complete,
// so a failure leaves the previous file as it was. False when it could not
// be written.
bool writeNativeFile(const std::filesystem::path& path, const Workspace& ws);

struct NativeReadSummary {
    bool Recognised = false;  // the magic was there
    std::int32_t ShapesRead = 0;
    std::int32_t EngraveObjectsRead = 0;
    bool EndRecordSeen = false;
    bool Truncated = false;  // a record ran past the end of the data; reading stopped there
};

// Appends the file's shapes and engraving objects to the workspace's
// document, each shape with a one-member group of its own and its tree node.
// An empty document (no shapes, no bitmaps) also takes the header's layer
// table, extent and root order (the tree is cleared to the new root order).
// Nothing is normalised. Bad input never allocates more than the data can
// hold: a record whose counts run past the end ends the reading there and
// the records before it stay.
NativeReadSummary decodeNativeFile(Workspace& ws, std::span<const std::uint8_t> data);

// Reads a whole file and decodes it. A file that cannot be read changes
// nothing (Recognised false).
NativeReadSummary readNativeFile(const std::filesystem::path& path, Workspace& ws);

// File helpers shared by the drawing formats.
//
// Replaces the file at `path` by `bytes` atomically: the bytes go to a
// temporary file in the same folder, which is renamed over `path` only
// when it was written completely.
bool replaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// The whole content of a file; false when it cannot be opened or read.
bool readWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out);

}  // namespace lasmira

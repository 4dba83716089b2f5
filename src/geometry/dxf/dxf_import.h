// DXF import: bytes in, shapes out. The in-memory entry point is what
// GeometryService::ImportDxf and the fuzz target call; it never touches the
// file system and never throws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "geometry/dxf/dxf_convert.h"
#include "geometry/geometry_service.h"
#include "geometry/import_report.h"
#include "model/drawing.h"

namespace lasmira::dxf {

struct DxfImportResult {
    std::size_t shapesAdded = 0;
    // Shapes made per source entity type (block references expanded).
    std::array<std::size_t, static_cast<std::size_t>(SourceType::Count)> taken{};
    bool binary = false;
    bool reachedEof = false;  // false: the file ended before its EOF marker
    bool limited = false;     // a size limit cut the import short
    double mmPerUnit = 1.0;
};

// Appends the shapes of a DXF file (ASCII or binary) after the last element
// of `shapes`, which gets its element 0 if it is empty.
// `report`, when given, receives what was read and left out: entities per
// type of the ENTITIES section, the types not read (TEXT, MTEXT, HATCH,
// DIMENSION, 3D entities, ...), paper-space entities, entities on layers
// that are off or frozen (left out unless `options` includes them), block
// references expanded, and the drawing unit found and applied.
DxfImportResult importDxf(std::span<const std::uint8_t> bytes, std::vector<Shape>& shapes,
                          const ProgressFn& progress = {}, ImportReport* report = nullptr,
                          const ConvertOptions& options = {});

// A DXF file: read whole (at most MaxDxfFileSize bytes) and imported as
// importDxf does; what went wrong, if anything. GeometryService::ImportDxf
// is this with the defaults (hidden layers left out, no report).
ReadProblem importDxfFile(const std::filesystem::path& path, std::vector<Shape>& shapes,
                          const ProgressFn& progress = {}, ImportReport* report = nullptr,
                          const ConvertOptions& options = {});

// Largest file ImportDxf reads.
inline constexpr std::uintmax_t MaxDxfFileSize = 1024ull * 1024 * 1024;

}  // namespace lasmira::dxf

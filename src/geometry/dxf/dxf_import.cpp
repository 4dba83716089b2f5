#include "geometry/dxf/dxf_import.h"

#include <exception>
#include <fstream>
#include <system_error>

#include "geometry/dxf/dxf_reader.h"

namespace lasmira::dxf {

DxfImportResult importDxf(std::span<const std::uint8_t> bytes, std::vector<Shape>& shapes,
                          const ProgressFn& progress) {
    DxfImportResult result;
    if (shapes.empty()) shapes.emplace_back();
    try {
        ReadInfo info;
        const Drawing drawing = readDrawing(bytes, &info);
        result.binary = info.binary;
        result.reachedEof = info.reachedEof;
        const ConvertResult converted = convertDrawing(drawing, shapes, progress);
        result.shapesAdded = converted.shapesAdded;
        result.taken = converted.taken;
        result.limited = converted.limited;
        result.mmPerUnit = converted.mmPerUnit;
    } catch (const std::exception&) {
        // Out of memory while building: what was appended stays.
    }
    return result;
}

}  // namespace lasmira::dxf

namespace lasmira {

void GeometryService::ImportDxf(const std::filesystem::path& path, std::vector<Shape>& shapes,
                                const ProgressFn& progress) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size == 0 || size > dxf::MaxDxfFileSize) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::exception&) {
        return;
    }
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    dxf::importDxf(bytes, shapes, progress);
}

}  // namespace lasmira

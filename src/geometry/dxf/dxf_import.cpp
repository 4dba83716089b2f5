#include "geometry/dxf/dxf_import.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <string_view>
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

namespace {

// Whether text that ended before its EOF marker was a DXF file at all: a
// section starts near the top ("0" then "SECTION" on the next line).
bool looksLikeDxf(std::span<const std::uint8_t> bytes, bool binary) {
    if (binary) return true;
    const std::size_t n = std::min<std::size_t>(bytes.size(), 64 * 1024);
    const std::string_view head(reinterpret_cast<const char*>(bytes.data()), n);
    return head.find("SECTION") != std::string_view::npos;
}

}  // namespace

ReadProblem GeometryService::ImportDxf(const std::filesystem::path& path,
                                       std::vector<Shape>& shapes, const ProgressFn& progress) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return ReadProblem::Unreadable;
    if (size == 0) return ReadProblem::Empty;
    if (size > dxf::MaxDxfFileSize) return ReadProblem::TooLarge;
    std::ifstream in(path, std::ios::binary);
    if (!in) return ReadProblem::Unreadable;
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::exception&) {
        return ReadProblem::TooLarge;
    }
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    const dxf::DxfImportResult result = dxf::importDxf(bytes, shapes, progress);
    if (!result.reachedEof)
        return looksLikeDxf(bytes, result.binary) ? ReadProblem::Truncated
                                                  : ReadProblem::NotRecognised;
    if (result.limited) return ReadProblem::TooLarge;
    return ReadProblem::None;
}

}  // namespace lasmira

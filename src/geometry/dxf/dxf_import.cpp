/*
 * Reads a DXF drawing from disk or from memory and appends its shapes to the caller's list.
 * importDxfFile checks the file size, reads the whole file into a buffer and passes it to
 * importDxf. importDxf runs readDrawing, then convertDrawing, and, when a report is given,
 * fillReport to summarise entity counts, hidden layers, expanded block references and units.
 * Exceptions inside importDxf are caught, so the shapes appended before a failure stay in the
 * list. A file that ends before its EOF marker is classed as truncated or unrecognised by
 * looksLikeDxf.
 */
#include "geometry/dxf/dxf_import.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "geometry/dxf/dxf_reader.h"
#include "geometry/huge_pages.h"

namespace lasmira::dxf {

namespace {

// Names the $INSUNITS codes listed here; any other code, e.g. 3, comes out as "code 3".
std::string unitName(int insunits) {
    switch (insunits) {
        case 1:
            return "inches";
        case 2:
            return "feet";
        case 4:
            return "millimetres";
        case 5:
            return "centimetres";
        case 6:
            return "metres";
        default:
            return "code " + std::to_string(insunits);
    }
}

void fillReport(ImportReport& report, const ReadInfo& info, const Drawing& drawing,
                const ConvertResult& converted) {
    report.format = "DXF";
    for (const auto& [type, n] : info.entityTypes) {
        if (isReadEntityType(type))
            report.countRead(type, static_cast<std::int64_t>(n));
        else
            report.countSkipped(type, static_cast<std::int64_t>(n));
    }
    if (drawing.paperSpaceEntities > 0)
        report.countSkipped("paper space", static_cast<std::int64_t>(drawing.paperSpaceEntities));
    // The keys are sorted so the layer notes come out in name order, whatever order the map
    // iterates in.
    std::vector<std::string> hidden;
    for (const auto& [key, layer] : drawing.hiddenLayers) hidden.push_back(key);
    std::sort(hidden.begin(), hidden.end());
    for (const std::string& key : hidden) {
        const auto& [name, why] = drawing.hiddenLayers.at(key);
        const auto it = converted.hiddenSkipped.find(key);
        // A hidden layer with no entities left out still gets a note saying 0, but no skipped
        // count.
        const std::size_t n = it == converted.hiddenSkipped.end() ? 0 : it->second;
        if (n > 0)
            report.countSkipped("layer " + name + " (" + why + ")", static_cast<std::int64_t>(n));
        report.notes.push_back("layer " + name + " is " + why + ": " + std::to_string(n) +
                               " entities left out");
    }
    if (converted.instances > 0)
        report.notes.push_back("block references expanded: " + std::to_string(converted.instances));
    if (drawing.insunits != 0)
        report.notes.push_back("units: " + unitName(drawing.insunits) + " ($INSUNITS " +
                               std::to_string(drawing.insunits) +
                               "), 1 unit = " + std::to_string(converted.mmPerUnit) + " mm");
    else
        report.notes.push_back("units: none given, 1 unit = 1 mm");
}

}  // namespace

DxfImportResult importDxf(std::span<const std::uint8_t> bytes, std::vector<Shape>& shapes,
                          const ProgressFn& progress, ImportReport* report,
                          const ConvertOptions& options) {
    DxfImportResult result;
    // An empty list first gets a default element 0, so imported shapes start at index 1 or later.
    if (shapes.empty()) shapes.emplace_back();
    try {
        ReadInfo info;
        const Drawing drawing = readDrawing(bytes, &info);
        result.binary = info.binary;
        result.reachedEof = info.reachedEof;
        // binary and reachedEof are already set here, so they survive if conversion throws, while
        // the shape counts stay at 0.
        const ConvertResult converted = convertDrawing(drawing, shapes, progress, {}, options);
        if (report) fillReport(*report, info, drawing, converted);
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
    // Only the first 64 KiB are searched. Binary input was already recognised by its binary form,
    // so it always counts as DXF.
    const std::size_t n = std::min<std::size_t>(bytes.size(), 64 * 1024);
    const std::string_view head(reinterpret_cast<const char*>(bytes.data()), n);
    return head.find("SECTION") != std::string_view::npos;
}

}  // namespace

namespace dxf {

ReadProblem importDxfFile(const std::filesystem::path& path, std::vector<Shape>& shapes,
                          const ProgressFn& progress, ImportReport* report,
                          const ConvertOptions& options) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // Size errors, empty files and over-large files are rejected before any buffer is allocated.
    if (ec) return ReadProblem::Unreadable;
    if (size == 0) return ReadProblem::Empty;
    if (size > dxf::MaxDxfFileSize) return ReadProblem::TooLarge;
    std::ifstream in(path, std::ios::binary);
    if (!in) return ReadProblem::Unreadable;
    std::vector<std::uint8_t> bytes;
    try {
        bytes.reserve(static_cast<std::size_t>(size));
        adviseHugePages(bytes);
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::exception&) {
        // A failed allocation of a buffer the size of the file is reported as TooLarge.
        return ReadProblem::TooLarge;
    }
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // gcount shrinks the buffer when fewer bytes arrive than file_size reported, e.g. for a file
    // cut while it is read.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    const dxf::DxfImportResult result = dxf::importDxf(bytes, shapes, progress, report, options);
    // Truncation is checked before the size limit, so a cut-off file that also hit a limit reports
    // Truncated or NotRecognised.
    if (!result.reachedEof)
        return looksLikeDxf(bytes, result.binary) ? ReadProblem::Truncated
                                                  : ReadProblem::NotRecognised;
    if (result.limited) return ReadProblem::TooLarge;
    return ReadProblem::None;
}

}  // namespace dxf

ReadProblem GeometryService::ImportDxf(const std::filesystem::path& path,
                                       std::vector<Shape>& shapes, const ProgressFn& progress) {
    // Uses the default arguments: no progress report and default conversion options.
    return dxf::importDxfFile(path, shapes, progress);
}

}  // namespace lasmira

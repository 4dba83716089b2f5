// The geometry service's PLT import and export.
#include <span>

#include "geometry/file_bytes.h"
#include "geometry/geometry_service.h"
#include "geometry/hpgl/hpgl_export.h"
#include "geometry/hpgl/hpgl_import.h"

namespace lasmira {

void GeometryService::ImportPlt(const std::filesystem::path& path, std::vector<Shape>& shapes,
                                const ProgressFn& progress) {
    const auto bytes = readFileBytes(path);
    if (!bytes) return;
    hpgl::importPlt(*bytes, shapes, progress);
}

bool GeometryService::ExportPlt(const std::filesystem::path& path, const Document& doc) {
    const std::string text = hpgl::exportPlt(doc);
    return writeFileReplacing(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace lasmira

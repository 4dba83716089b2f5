// The geometry service's PLT import and export.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <span>

#include "geometry/file_bytes.h"
#include "geometry/geometry_service.h"
#include "geometry/hpgl/hpgl_export.h"
#include "geometry/hpgl/hpgl_import.h"

namespace lasmira {

namespace {

// Whether bytes that gave no shape hold plotter commands at all: one of the
// commands every plotter file starts or draws with, in either case, followed
// by a parameter, a terminator or the end of a line.
bool looksLikeHpgl(std::span<const std::uint8_t> d) {
    static constexpr const char* Commands[] = {"IN", "PU", "PD", "PA", "PR",
                                               "SP", "DF", "SC", "IP"};
    const std::size_t n = std::min<std::size_t>(d.size(), 64 * 1024);
    for (std::size_t i = 0; i + 2 <= n; ++i) {
        const char a = static_cast<char>(std::toupper(d[i]));
        const char b = static_cast<char>(std::toupper(d[i + 1]));
        const char next = i + 2 < d.size() ? static_cast<char>(d[i + 2]) : ';';
        const bool ends = next == ';' || next == ',' || next == '-' || next == '+' || next == '.' ||
                          next == ' ' || next == '\r' || next == '\n' ||
                          (next >= '0' && next <= '9');
        if (!ends) continue;
        for (const char* c : Commands)
            if (a == c[0] && b == c[1]) return true;
    }
    return false;
}

}  // namespace

ReadProblem GeometryService::ImportPlt(const std::filesystem::path& path,
                                       std::vector<Shape>& shapes, const ProgressFn& progress,
                                       ImportReport* report) {
    const auto bytes = readFileBytes(path);
    if (!bytes) return ReadProblem::Unreadable;
    if (bytes->empty()) return ReadProblem::Empty;
    const std::size_t before = shapes.size();
    hpgl::importPlt(*bytes, shapes, progress, report);
    // Plotter files have no end marker, so a file cut short cannot be told
    // from a whole one; only a file with no plotter command is refused.
    if (shapes.size() <= std::max<std::size_t>(before, 1) && !looksLikeHpgl(*bytes))
        return ReadProblem::NotRecognised;
    return ReadProblem::None;
}

bool GeometryService::ExportPlt(const std::filesystem::path& path, const Document& doc) {
    const std::string text = hpgl::exportPlt(doc);
    return writeFileReplacing(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace lasmira

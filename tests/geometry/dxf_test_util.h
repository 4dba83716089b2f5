// Small DXF texts for the importer tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "geometry/dxf/dxf_import.h"

namespace dxftest {

using Group = std::pair<int, std::string>;

// "code\nvalue\n" for each group.
inline std::string groups(std::initializer_list<Group> gs) {
    std::string out;
    for (const auto& [c, v] : gs) out += std::to_string(c) + "\n" + v + "\n";
    return out;
}

// Wraps body between the 0/SECTION, 2/name pair and a closing 0/ENDSEC.
inline std::string section(const std::string& name, const std::string& body) {
    return groups({{0, "SECTION"}, {2, name}}) + body + groups({{0, "ENDSEC"}});
}

// A whole file: optional header $INSUNITS, layer table, blocks and entities.
inline std::string file(const std::string& entities, const std::string& blocks = "",
                        const std::string& layers = "", int insunits = -1) {
    // Sections are written in the order HEADER, TABLES, BLOCKS, ENTITIES. A negative insunits,
    // empty layers or empty blocks leave out that section. ENTITIES is always written, and 0/EOF
    // ends the text.
    std::string out;
    if (insunits >= 0)
        out += section("HEADER", groups({{9, "$INSUNITS"}, {70, std::to_string(insunits)}}));
    if (!layers.empty())
        out += section("TABLES",
                       groups({{0, "TABLE"}, {2, "LAYER"}}) + layers + groups({{0, "ENDTAB"}}));
    if (!blocks.empty()) out += section("BLOCKS", blocks);
    out += section("ENTITIES", entities);
    return out + groups({{0, "EOF"}});
}

inline std::string line(double x1, double y1, double x2, double y2, int colour = 256,
                        const std::string& layer = "0") {
    // Group 62 holds the colour, 10/20 the start point and 11/21 the end point. std::to_string
    // writes each coordinate with six decimal places.
    return groups({{0, "LINE"},
                   {8, layer},
                   {62, std::to_string(colour)},
                   {10, std::to_string(x1)},
                   {20, std::to_string(y1)},
                   {11, std::to_string(x2)},
                   {21, std::to_string(y2)}});
}

inline std::string layerRecord(const std::string& name, int colour) {
    // The record's flags (group 70) are 0 and its colour is in group 62. These records belong
    // between the TABLE and ENDTAB that file() writes.
    return groups({{0, "LAYER"}, {2, name}, {70, "0"}, {62, std::to_string(colour)}});
}

// shapes starts out holding one default Shape before the import runs, and progress collects the
// messages in the order received.
struct Imported {
    std::vector<lasmira::Shape> shapes{lasmira::Shape{}};
    lasmira::dxf::DxfImportResult result;
    std::vector<std::string> progress;
};

inline Imported import(const std::string& text) {
    Imported im;
    // The text is copied byte for byte. The callback appends each progress message the importer
    // reports.
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    im.result = lasmira::dxf::importDxf(bytes, im.shapes,
                                        [&](const std::string& s) { im.progress.push_back(s); });
    return im;
}

inline std::vector<lasmira::PointD> vertices(const lasmira::Shape& s) {
    // Drops Points[0] and returns all the remaining elements; this is not limited by PointCount.
    return {s.Points.begin() + 1, s.Points.end()};
}

}  // namespace dxftest

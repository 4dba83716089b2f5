// The DXF import report and layers that are switched off or frozen: what
// was read and left out, with counts, and hidden layers not cut unless asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dxf_test_util.h"
#include "geometry/dxf/dxf_import.h"

using namespace lasmira;
using namespace dxftest;

namespace {

std::int64_t countOf(const ImportReport::Counts& counts, const std::string& name) {
    for (const auto& [k, v] : counts)
        if (k == name) return v;
    return 0;
}

// Layer record with flags (1 frozen) and colour (negative: off).
std::string layer(const std::string& name, int flags, int colour) {
    return groups(
        {{0, "LAYER"}, {2, name}, {70, std::to_string(flags)}, {62, std::to_string(colour)}});
}

std::string circle(const std::string& onLayer, double r, bool paper = false) {
    std::string g = groups({{0, "CIRCLE"}, {8, onLayer}});
    if (paper) g += groups({{67, "1"}});
    return g + groups({{10, "0"}, {20, "0"}, {40, std::to_string(r)}});
}

// A drawing with what a mechanical drawing holds besides its contour.
std::string drawing() {
    const std::string layers = layer("0", 0, 7) + layer("CUT", 0, 1) + layer("AUX", 0, -3) +
                               layer("OLD", 1, 5) + layer("BOTH", 1, -2);
    const std::string blocks =
        groups({{0, "BLOCK"}, {8, "0"}, {2, "B"}, {70, "0"}, {10, "0"}, {20, "0"}}) +
        line(0, 0, 1, 1) + groups({{0, "ENDBLK"}});
    std::string entities = line(0, 0, 10, 0, 256, "CUT") + circle("CUT", 5) + circle("AUX", 20) +
                           circle("OLD", 30) + line(0, 0, 0, 9, 256, "BOTH") +
                           circle("CUT", 1, true);
    for (const char* type : {"TEXT", "MTEXT", "HATCH", "DIMENSION", "3DFACE", "TEXT"})
        entities += groups({{0, type}, {8, "CUT"}});
    entities += groups({{0, "INSERT"}, {8, "CUT"}, {2, "B"}, {10, "50"}, {20, "0"}});
    entities += groups({{0, "INSERT"}, {8, "AUX"}, {2, "B"}, {10, "60"}, {20, "0"}});
    return file(entities, blocks, layers, 4);
}

struct Reported {
    std::vector<Shape> shapes{Shape{}};
    ImportReport report;
};

Reported importWith(const std::string& text, bool includeHidden) {
    Reported r;
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    dxf::ConvertOptions options;
    options.includeHiddenLayers = includeHidden;
    dxf::importDxf(bytes, r.shapes, {}, &r.report, options);
    return r;
}

}  // namespace

TEST(DxfReport, countsWhatWasReadAndWhatWasLeftOut) {
    const Reported r = importWith(drawing(), false);
    EXPECT_EQ(r.report.format, "DXF");
    // Entities of the ENTITIES section by type, the paper-space circle included.
    EXPECT_EQ(countOf(r.report.read, "LINE"), 2);
    EXPECT_EQ(countOf(r.report.read, "CIRCLE"), 4);
    EXPECT_EQ(countOf(r.report.read, "INSERT"), 2);
    EXPECT_EQ(countOf(r.report.skipped, "TEXT"), 2);
    for (const char* type : {"MTEXT", "HATCH", "DIMENSION", "3DFACE"})
        EXPECT_EQ(countOf(r.report.skipped, type), 1) << type;
    EXPECT_EQ(countOf(r.report.skipped, "paper space"), 1);
    EXPECT_EQ(countOf(r.report.skipped, "layer AUX (off)"), 2);  // a circle and a block reference
    EXPECT_EQ(countOf(r.report.skipped, "layer OLD (frozen)"), 1);
    EXPECT_EQ(countOf(r.report.skipped, "layer BOTH (off, frozen)"), 1);
    const auto& notes = r.report.notes;
    auto has = [&](const std::string& text) {
        for (const std::string& n : notes)
            if (n.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("block references expanded: 1"));
    EXPECT_TRUE(has("units: millimetres ($INSUNITS 4)"));
    EXPECT_TRUE(has("layer AUX is off: 2 entities left out"));
    // Cut: the line, the circle and the block's line on layer CUT.
    EXPECT_EQ(r.shapes.size(), 4u);
}

TEST(DxfReport, hiddenLayersAreReadWhenAskedFor) {
    const Reported r = importWith(drawing(), true);
    // The AUX and OLD circles, the BOTH line and the second block reference too.
    EXPECT_EQ(r.shapes.size(), 8u);
    EXPECT_EQ(countOf(r.report.skipped, "layer AUX (off)"), 0);
    EXPECT_TRUE(r.report.notes.size() >= 3);
}

TEST(DxfReport, fixturesListTheTypesTheyLeaveOut) {
    const auto dir = std::filesystem::path(LASMIRA_FIXTURES_DIR) / "dxf";
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no fixtures";
    std::int64_t skippedTypes = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        const Reported r = importWith(text, false);
        SCOPED_TRACE(e.path().filename().string());
        // Every file says which units it was read in.
        bool units = false;
        for (const std::string& n : r.report.notes) units = units || n.starts_with("units: ");
        EXPECT_TRUE(units);
        for (const auto& [type, n] : r.report.skipped) {
            EXPECT_GT(n, 0) << type;
            ++skippedTypes;
        }
    }
    EXPECT_GT(skippedTypes, 0);
    // The flange's frozen construction layer is left out, and said so.
    const auto flange = dir / "qcad-flange.dxf";
    if (std::filesystem::exists(flange)) {
        std::ifstream in(flange, std::ios::binary);
        const Reported r = importWith({std::istreambuf_iterator<char>(in), {}}, false);
        EXPECT_GT(countOf(r.report.skipped, "layer aux_iso (off, frozen)"), 0);
    }
}

// Real-world DXF files written by other programs (../shared/fixtures/dxf).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "geometry/dxf/dxf_import.h"

using namespace lasmira;
namespace fs = std::filesystem;

namespace {

// The directory comes from a build-time macro. When it is absent, fixtures() returns nothing and
// each test here skips.
fs::path fixtureDir() { return fs::path(LASMIRA_FIXTURES_DIR) / "dxf"; }

std::vector<fs::path> fixtures() {
    std::vector<fs::path> files;
    if (!fs::is_directory(fixtureDir())) return files;
    for (const auto& e : fs::directory_iterator(fixtureDir()))
        if (e.is_regular_file()) files.push_back(e.path());
    // Directory iteration order is unspecified, so sorting keeps the files, and any failures, in
    // the same order from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// The extents start at plus and minus infinity so that the first shape sets them; a fixture with
// no shapes keeps them infinite.
struct Summary {
    std::map<std::string, std::size_t> taken;  // by entity type
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    dxf::DxfImportResult result;
};

// Reads the whole file and imports it after a one-element placeholder. The per-type counters
// become a name-to-count map that keeps only nonzero entries, and every shape's bounding box is
// folded into the extents.
Summary importFixture(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<Shape> shapes(1);
    Summary s;
    s.result = dxf::importDxf(bytes, shapes);
    for (std::size_t t = 0; t < s.result.taken.size(); ++t)
        if (s.result.taken[t])
            s.taken[dxf::sourceTypeName(static_cast<dxf::SourceType>(t))] = s.result.taken[t];
    for (std::size_t i = 1; i < shapes.size(); ++i) {
        const Shape& sh = shapes[i];
        // Slot 0 of Points is unused, so a shape with n vertices holds n + 1 points; layer numbers
        // go no higher than 7.
        EXPECT_EQ(sh.Points.size(), static_cast<std::size_t>(sh.PointCount) + 1);
        EXPECT_LE(sh.Layer, 7);
        s.minX = std::min(s.minX, sh.MinX);
        s.minY = std::min(s.minY, sh.MinY);
        s.maxX = std::max(s.maxX, sh.MaxX);
        s.maxY = std::max(s.maxY, sh.MaxY);
    }
    return s;
}

// Files where the reference reader and we part ways on purpose.
const std::map<std::string, std::string> KnownDifferences = {
    {"dxfparser-arcs-as-splines.dxf",
     "ezdxf 0.18 drops SPLINE entities from header-less files it takes for R12"},
    {"qcad-spline007.dxf", "ezdxf loses the SPLINE when it recovers the unclosed HEADER"},
    {"emb-geometric_objects.dxf", "ezdxf cannot read the file (handle 0 in its tables)"},
    {"openscad-nothing-decimal-comma-separated.dxf",
     "ezdxf reads \"2,5\" as 2; we read decimal commas as decimal points"},
};

}  // namespace

TEST(DxfFixtures, everyFixtureLoadsWithinItsLimits) {
    const auto files = fixtures();
    if (files.empty()) GTEST_SKIP() << "no fixtures at " << fixtureDir();
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        const Summary s = importFixture(f);
        EXPECT_FALSE(s.result.limited);
    }
}

TEST(DxfFixtures, binaryFilesImportTheirEntities) {
    if (fixtures().empty()) GTEST_SKIP() << "no fixtures";
    const std::map<std::string, std::size_t> lines = {{"ezdxf-bin_dxf_r12.dxf", 3},
                                                      {"ixmilia-diamond-bin.dxf", 12}};
    for (const auto& [name, count] : lines) {
        const Summary s = importFixture(fixtureDir() / name);
        EXPECT_TRUE(s.result.binary) << name;
        // at() throws when no LINE was taken at all, so a binary file that yields nothing fails
        // here rather than reading as zero.
        EXPECT_EQ(s.taken.at("LINE"), count) << name;
    }
}

// Compares every fixture with what ezdxf reads (tools/compare_ezdxf.py): the
// same entities taken and extents within 0.01 mm.
TEST(DxfFixtures, agreeWithTheReferenceReader) {
    if (fixtures().empty()) GTEST_SKIP() << "no fixtures";
    const std::string python = "/usr/bin/python3";
    // The check needs a Python interpreter at this path with ezdxf importable; without either, the
    // test skips instead of failing.
    if (!fs::exists(python) ||
        std::system((python + " -c 'import ezdxf' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "ezdxf is not installed";
    // The script gets a glob of the fixture directory. The parsing below reads one tab-separated
    // row per file: name, the taken counts (or "-" for none), and then four box numbers.
    const std::string cmd = python + " " + LASMIRA_TOOLS_DIR + "/compare_ezdxf.py " +
                            (fixtureDir() / "*").string() + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string out;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe.get()))
        out.append(buf.data(), n);

    std::istringstream lines(out);
    std::string row;
    int compared = 0;
    while (std::getline(lines, row)) {
        std::istringstream cols(row);
        std::string name, kinds, box;
        std::getline(cols, name, '\t');
        std::getline(cols, kinds, '\t');
        std::getline(cols, box);
        SCOPED_TRACE(name);
        if (KnownDifferences.count(name)) continue;
        const Summary s = importFixture(fixtureDir() / name);
        // rfind with start 0 matches only at the front, so this fails any row whose counts begin
        // with ERROR.
        ASSERT_NE(kinds.rfind("ERROR", 0), 0u) << kinds;
        std::string ours;
        // The order of types is fixed because the two strings are compared whole, for example
        // "LINE=3,ARC=1".
        for (const char* t :
             {"LINE", "ARC", "CIRCLE", "ELLIPSE", "LWPOLYLINE", "POLYLINE", "SPLINE"})
            if (s.taken.count(t))
                ours += (ours.empty() ? "" : ",") + std::string(t) + "=" +
                        std::to_string(s.taken.at(t));
        if (kinds == "-") {
            EXPECT_TRUE(ours.empty()) << ours;
            ++compared;
            continue;
        }
        EXPECT_EQ(ours, kinds);
        std::istringstream b(box);
        double minX, minY, maxX, maxY;
        ASSERT_TRUE(b >> minX >> minY >> maxX >> maxY);
        // The tolerance is 0.01 mm plus one part in a billion of the largest coordinate, so a box
        // reaching 1e7 allows 0.02.
        const double tol = 0.01 + 1e-9 * std::max({std::fabs(minX), std::fabs(maxX),
                                                   std::fabs(minY), std::fabs(maxY)});
        EXPECT_NEAR(s.minX, minX, tol);
        EXPECT_NEAR(s.minY, minY, tol);
        EXPECT_NEAR(s.maxX, maxX, tol);
        EXPECT_NEAR(s.maxY, maxY, tol);
        ++compared;
    }
    // Every fixture must either have been compared or be listed as a known difference. A file the
    // script leaves out, or a map entry with no matching file, breaks this count.
    EXPECT_EQ(compared + static_cast<int>(KnownDifferences.size()),
              static_cast<int>(fixtures().size()));
}

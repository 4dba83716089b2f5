// lasmira-cli transform: the edit commands applied to a whole drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "geometry/geometry_service.h"

using namespace lasmira;

namespace {

// The shared input drawing; the later comments give it a span of 0..30 x 0..10 mm, which the
// expected extents below depend on.
const std::string Source = std::string(LASMIRA_TEST_DATA_DIR) + "/cli/two_layers.plt";

// Runs the command line with captured streams and returns its exit code; standard output is
// discarded, and the error text is copied out only when the caller passes a string for it.
int runCli(const std::vector<std::string>& args, std::string* err = nullptr) {
    std::ostringstream out, e;
    const int code = cli::run(args, out, e);
    if (err) *err = e.str();
    return code;
}

// Every file these tests write lives in the system temp folder under one prefix; each test removes
// its own files once it has loaded them.
std::filesystem::path temp(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("lasmira_cli_transform_" + name);
}

// Loads a drawing into a fresh workspace with its own geometry service. A failed load records a
// non-fatal failure with the error text but still returns the workspace, so the calling test
// carries on.
std::unique_ptr<Workspace> load(const std::filesystem::path& p) {
    auto ws = std::make_unique<Workspace>();
    GeometryService geometry;
    std::string error;
    EXPECT_EQ(cli::loadDrawing(p, *ws, geometry, error), cli::ExitOk) << error;
    return ws;
}

// Count and bounds of the shapes not marked deleted. The extent starts inverted (each Max at
// -1e300, each Min at 1e300) so the first live shape sets every bound; with no live shape it stays
// inverted.
struct Live {
    int shapes = 0;
    Extent e{-1e300, 1e300, -1e300, 1e300};
};
// Shapes are indexed from 1 to ShapeCount inclusive; slot 0 is never read.
Live live(const Document& d) {
    Live l;
    for (std::int32_t n = 1; n <= d.ShapeCount(); ++n) {
        const Shape& s = d.Shapes[static_cast<std::size_t>(n)];
        if (s.Flags & ShapeDeleted) continue;
        ++l.shapes;
        l.e.MaxX = std::max(l.e.MaxX, s.MaxX);
        l.e.MinX = std::min(l.e.MinX, s.MinX);
        l.e.MaxY = std::max(l.e.MaxY, s.MaxY);
        l.e.MinY = std::min(l.e.MinY, s.MinY);
    }
    return l;
}

}  // namespace

// Four quarter turns make a full turn, so every vertex must come back to within 0.001 mm of where
// it was.
TEST(CliTransform, fourQuarterTurnsGiveTheOriginalVertices) {
    // A native drawing as the source, so both sides list the shapes in the same order.
    const auto source = temp("source.qxl");
    const auto out = temp("turned.qxl");
    ASSERT_EQ(runCli({"convert", Source, source.string()}), 0);
    // Repeated options are applied one after another, so all four rotations take effect rather
    // than only the last.
    ASSERT_EQ(runCli({"transform", source.string(), out.string(), "--rotate", "90", "--rotate",
                      "90", "--rotate", "90", "--rotate", "90"}),
              0);
    const auto before = load(source);
    const auto after = load(out);
    // The files are removed right after loading and before any ASSERT, so a failed check cannot
    // leave them behind in the temp folder.
    std::filesystem::remove(out);
    std::filesystem::remove(source);
    std::vector<PointD> a, b;
    // One pass per document fills a or b. Points start at index 1, which is why the copy begins at
    // begin() + 1.
    for (const auto* d : {&before->Doc, &after->Doc}) {
        auto& pts = d == &before->Doc ? a : b;
        for (std::int32_t n = 1; n <= d->ShapeCount(); ++n) {
            const Shape& s = d->Shapes[static_cast<std::size_t>(n)];
            if (s.Flags & ShapeDeleted) continue;
            pts.insert(pts.end(), s.Points.begin() + 1, s.Points.end());
        }
    }
    // Without this check, two empty lists would pass the comparison trivially.
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].X, b[i].X, 0.001) << i;
        EXPECT_NEAR(a[i].Y, b[i].Y, 0.001) << i;
    }
}

// The drawing's extent follows the transforms: stored in the saved drawing
// and reported by info as the live shapes'; a drawing saved without a
// transform keeps its bytes.
TEST(CliTransform, theSavedAndReportedExtentAreTheLiveShapes) {
    const auto source = temp("extent_source.qxl");
    const auto turned = temp("extent_turned.qxl");
    const auto same = temp("extent_same.qxl");
    ASSERT_EQ(runCli({"convert", Source, source.string()}), 0);
    ASSERT_EQ(runCli({"transform", source.string(), turned.string(), "--rotate", "90"}), 0);
    ASSERT_EQ(runCli({"transform", source.string(), same.string()}), 0);
    // Reads a whole file as raw bytes, to compare the files exactly.
    const auto bytes = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // A transform with no edit options writes the source back unchanged, byte for byte.
    EXPECT_EQ(bytes(same), bytes(source));
    std::ostringstream out, e;
    // info runs while the turned file still exists; its JSON is parsed further down.
    ASSERT_EQ(cli::run({"info", turned.string(), "--json"}, out, e), 0) << e.str();
    const auto after = load(turned);
    std::filesystem::remove(source);
    std::filesystem::remove(turned);
    std::filesystem::remove(same);
    const Live got = live(after->Doc);
    // two_layers.plt spans 30 x 10 mm: turned, 10 x 30.
    EXPECT_NEAR(got.e.MaxX - got.e.MinX, 10, 1e-4);
    const Extent& stored = after->Doc.DrawingExtent;
    EXPECT_NEAR(stored.MinX, got.e.MinX, 1e-4);
    EXPECT_NEAR(stored.MaxX, got.e.MaxX, 1e-4);
    EXPECT_NEAR(stored.MinY, got.e.MinY, 1e-4);
    EXPECT_NEAR(stored.MaxY, got.e.MaxY, 1e-4);
    const std::string json = out.str();
    // Finds the key's first occurrence after "extent": and parses the number after it. The offset
    // key.size() + 3 skips the two quotes and the colon, e.g. 4 + 3 = 7 characters for "minX":. A
    // missing key yields -1e300, so the expectations below fail.
    const auto field = [&](const std::string& key) {
        const std::size_t at = json.find("\"" + key + "\":", json.find("\"extent\":"));
        return at == std::string::npos ? -1e300 : std::stod(json.substr(at + key.size() + 3));
    };
    EXPECT_NEAR(field("minX"), got.e.MinX, 1e-4);
    EXPECT_NEAR(field("maxX"), got.e.MaxX, 1e-4);
    EXPECT_NEAR(field("minY"), got.e.MinY, 1e-4);
    EXPECT_NEAR(field("maxY"), got.e.MaxY, 1e-4);
}

TEST(CliTransform, arrayMultipliesTheShapesAndGrowsTheExtent) {
    const auto out = temp("array.qxl");
    // Three columns and two rows make six copies. Spacings of 40 and -15 add 2 x 40 = 80 to the
    // width and one row step of 15 to the height.
    ASSERT_EQ(runCli({"transform", Source, out.string(), "--array", "3,2,40,-15"}), 0);
    const Live in = live(load(Source)->Doc);
    const Live got = live(load(out)->Doc);
    std::filesystem::remove(out);
    EXPECT_EQ(got.shapes, 6 * in.shapes);
    EXPECT_DOUBLE_EQ(got.e.MaxX - got.e.MinX, in.e.MaxX - in.e.MinX + 2 * 40);
    EXPECT_DOUBLE_EQ(got.e.MaxY - got.e.MinY, in.e.MaxY - in.e.MinY + 15);
}

TEST(CliTransform, optionsApplyInOrderAboutTheDrawingCentre) {
    const auto out = temp("moved.qxl");
    // two_layers.plt spans 0..30 x 0..10: centre (15, 5).
    ASSERT_EQ(runCli({"transform", Source, out.string(), "--move", "10,-5", "--mirror", "x",
                      "--scale", "2,1", "--rotate", "180", "--about", "0,0"}),
              0);
    // The centre used by each step is that of the drawing as it stands at that step: the scale
    // turns about 25, the centre of the moved 10..40, not 15.
    const Live got = live(load(out)->Doc);
    std::filesystem::remove(out);
    // Moved to 10..40 x -5..5, mirrored in place, doubled in X about 25: -5..55,
    // then turned half about the origin.
    EXPECT_NEAR(got.e.MinX, -55, 1e-4);
    EXPECT_NEAR(got.e.MaxX, 5, 1e-4);
    EXPECT_NEAR(got.e.MinY, -5, 1e-4);
    EXPECT_NEAR(got.e.MaxY, 5, 1e-4);
}

TEST(CliTransform, badOptionsExitWithUsageAndWriteNothing) {
    struct Case {
        std::vector<std::string> options;
        const char* named;
    };
    // Each case must fail in option parsing with ExitUsage, name the faulty option in the error
    // text, and leave no output file. The last four parse but produce an infinite result.
    const Case cases[] = {
        {{"--shear", "1"}, "--shear"},
        {{"--move", "1"}, "--move"},
        {{"--move", "1,x"}, "--move"},
        {{"--rotate", "ninety"}, "--rotate"},
        {{"--rotate", "1e999"}, "--rotate"},
        {{"--scale", "0"}, "--scale"},
        {{"--scale", "1,2,3"}, "--scale"},
        {{"--mirror", "z"}, "--mirror"},
        {{"--array", "0,2,1,1"}, "--array"},
        {{"--array", "-3,2,1,1"}, "--array"},
        {{"--array", "2.5,2,1,1"}, "--array"},
        {{"--array", "3,2,1"}, "--array"},
        {{"--array", "30000,30000,1,1"}, "--array"},
        {{"--about", "1,1"}, "--about"},
        {{"--rotate"}, "--rotate"},
        // Results that overflow to infinity.
        {{"--move", "1e308,1e308"}, "--move"},
        {{"--rotate", "90", "--about", "1e308,-1e308"}, "--rotate"},
        {{"--scale", "1e307"}, "--scale"},
        {{"--array", "2,1,1.7e308,0"}, "--array"},
    };
    const auto out = temp("never.qxl");
    // Removed first, so the exists check below can only see a file written by a failing case.
    std::filesystem::remove(out);
    for (const Case& c : cases) {
        std::vector<std::string> args{"transform", Source, out.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::string err;
        EXPECT_EQ(runCli(args, &err), cli::ExitUsage) << c.named;
        EXPECT_NE(err.find(c.named), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.named;
    }
}

// lasmira-cli: info and convert.
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/layer_file.h"
#include "document/native_file.h"
#include "document/settings_file.h"
#include "document/shipped_defaults.h"
#include "document/wxz_file.h"
#include "geometry/geometry_service.h"

using namespace lasmira;

namespace {

// Fixture folder for the command-line tests, built from a path the build defines; the trailing
// slash lets file names be appended directly.
const std::string DataDir = std::string(LASMIRA_TEST_DATA_DIR) + "/cli/";

// Exit code plus everything the command wrote to standard output and standard error during one
// run.
struct CliRun {
    int code;
    std::string out, err;
};

// Runs the command inside the test process with string streams in place of the real streams, so
// tests can compare exact output text and exit codes without starting a program.
CliRun runCli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = cli::run(args, out, err);
    return {code, out.str(), err.str()};
}

// Puts scratch files in the system temp folder under a shared prefix; each test removes the files
// it makes once it has read them back.
std::filesystem::path temp(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("lasmira_cli_" + name);
}

}  // namespace

// Compares the whole JSON line byte for byte, trailing newline included. The shape counts include
// the deleted shape, while vertexCount (2 + 5 = 7), extent and the layer and kind tables cover
// only the two live shapes. All eight layers 0 to 7 appear even when empty, and the report counts
// the PLT commands read.
TEST(CliInfo, jsonSummaryHasTheDocumentedLayout) {
    const std::string file = DataDir + "two_layers.plt";
    const CliRun r = runCli({"info", file, "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string expected =
        "{\"file\":\"" + file +
        "\",\"format\":\"plt\",\"shapeCount\":3,\"liveShapes\":2,\"deletedShapes\":1,"
        "\"vertexCount\":7,"
        "\"extent\":{\"minX\":0,\"minY\":0,\"maxX\":30,\"maxY\":10,\"width\":30,\"height\":10},"
        "\"layers\":[{\"layer\":0,\"shapes\":1,\"vertices\":2},{\"layer\":1,\"shapes\":1,"
        "\"vertices\":5},{\"layer\":2,\"shapes\":0,\"vertices\":0},{\"layer\":3,\"shapes\":0,"
        "\"vertices\":0},{\"layer\":4,\"shapes\":0,\"vertices\":0},{\"layer\":5,\"shapes\":0,"
        "\"vertices\":0},{\"layer\":6,\"shapes\":0,\"vertices\":0},{\"layer\":7,\"shapes\":0,"
        "\"vertices\":0}],"
        "\"kinds\":[{\"kind\":\"Polyline\",\"shapes\":2,\"vertices\":7}],\"bitmapCount\":0,"
        "\"report\":{\"format\":\"PLT\",\"read\":[{\"type\":\"IN\",\"count\":1},{\"type\":\"SP\","
        "\"count\":3},{\"type\":\"PU\",\"count\":6},{\"type\":\"PD\",\"count\":3}],"
        "\"skipped\":[],\"notes\":[]}}\n";
    EXPECT_EQ(r.out, expected);
}

// With --shapes every shape is listed, deleted ones too; the closed square has five vertices
// because its last vertex repeats the first.
TEST(CliInfo, shapesListEveryShapeWithItsVertices) {
    const CliRun r = runCli({"info", DataDir + "two_layers.plt", "--json", "--shapes"});
    ASSERT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("{\"index\":1,\"kind\":\"Polyline\",\"layer\":1,\"engraveLayer\":-1,"
                         "\"flags\":8,\"closed\":true,\"deleted\":false,\"bounds\":{\"minX\":0,"
                         "\"minY\":0,\"maxX\":10,\"maxY\":10,\"width\":10,\"height\":10},"
                         "\"vertices\":[[0,0],[10,0],[10,10],[0,10],[0,0]]}"),
              std::string::npos)
        << r.out;
    // The third shape stays in the listing with deleted true, on layer 2, although the layer table
    // above gives layer 2 no shapes.
    EXPECT_NE(r.out.find("\"index\":3,\"kind\":\"Polyline\",\"layer\":2,\"engraveLayer\":-1,"
                         "\"flags\":1,\"closed\":false,\"deleted\":true"),
              std::string::npos);

    // The text form counts live shapes and names deleted ones in brackets, prints millimetres with
    // three decimals and shows flags in hex (8 becomes 0x8).
    const CliRun text = runCli({"info", DataDir + "two_layers.plt", "--shapes"});
    ASSERT_EQ(text.code, 0);
    EXPECT_NE(text.out.find("shapes:   2 (1 deleted)\n"), std::string::npos) << text.out;
    EXPECT_NE(
        text.out.find("extent:   X 0.000 .. 30.000, Y 0.000 .. 10.000 mm (30.000 x 10.000)\n"),
        std::string::npos);
    EXPECT_NE(text.out.find("#1 Polyline layer 1 flags 0x8 closed, 5 vertices"), std::string::npos);
    EXPECT_NE(text.out.find("  10.000, 10.000\n"), std::string::npos);
}

// Only the last extension decides, in any letter case: "a.plt.bak" is Unknown, and "plt" with no
// dot has no extension at all.
TEST(CliInfo, fileTypeFollowsTheExtensionInAnyCase) {
    struct Case {
        const char* name;
        cli::Format format;
    } cases[] = {{"a.dxf", cli::Format::Dxf},         {"A.DXF", cli::Format::Dxf},
                 {"a.plt", cli::Format::Plt},         {"a.HPGL", cli::Format::Plt},
                 {"a.hpg", cli::Format::Plt},         {"a.hp", cli::Format::Plt},
                 {"a.Dst", cli::Format::Dst},         {"a.bmp", cli::Format::Bmp},
                 {"a.QXL", cli::Format::Qxl},         {"a.wxz", cli::Format::Wxz},
                 {"a.qxl.bak", cli::Format::Unknown}, {"a.txt", cli::Format::Unknown},
                 {"a.plt.bak", cli::Format::Unknown}, {"plt", cli::Format::Unknown}};
    for (const auto& c : cases) EXPECT_EQ(cli::formatForPath(c.name), c.format) << c.name;
}

TEST(CliInfo, aDrawingWithNothingInItHasNoExtent) {
    // A whole DST (header and end record) without a single stitch.
    const auto path = temp("empty.dst");
    // Header text padded with spaces to 512 bytes, then the three bytes the comment above calls
    // the end record, so the file holds no stitches.
    std::string dst = "LA:empty\r\x1a";
    dst.resize(512, ' ');
    dst += std::string("\x00\x00\xF3", 3);
    std::ofstream(path, std::ios::binary) << dst;
    const CliRun r = runCli({"info", path.string(), "--json"});
    std::filesystem::remove(path);
    // With no vertices the extent is written as null rather than as a box of zeros.
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("\"shapeCount\":0,\"liveShapes\":0,\"deletedShapes\":0,\"vertexCount\":0,"
                         "\"extent\":null,"),
              std::string::npos)
        << r.out;
}

// Exit code 2 means the arguments are wrong, including a file type unknown by its extension, which
// is refused before the file is opened; code 1 means a file could not be read or written. Every
// case must leave standard output empty. Argument checks come first: "a.plt" does not exist, yet
// the extra argument is reported instead.
TEST(CliErrors, exitCodesTellUsageFromUnreadableInput) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{}, 2, "usage:"},
        {{"draw"}, 2, "unknown command draw"},
        {{"info"}, 2, "usage:"},
        {{"info", "a.plt", "b.plt"}, 2, "usage:"},
        {{"info", "a.plt", "--svg"}, 2, "unknown option --svg"},
        {{"info", DataDir + "notes.txt"}, 2, "unknown file type"},
        {{"info", "/nonexistent/drawing.plt"}, 1, "cannot read"},
        {{"info", temp("dir.dxf").string()}, 1, "cannot read"},
        {{"convert", DataDir + "two_layers.plt"}, 2, "usage:"},
        {{"convert", DataDir + "two_layers.plt", "a", "b"}, 2, "usage:"},
        {{"convert", DataDir + "notes.txt", "out.qxl"}, 2, "unknown file type"},
        {{"convert", "/nonexistent/a.dst", temp("x.plt").string()}, 1, "cannot read"},
        {{"convert", DataDir + "two_layers.plt", "/nonexistent/dir/out.plt"}, 1, "cannot write"},
        {{"convert", DataDir + "two_layers.plt", "/nonexistent/dir/out.qxl"}, 1, "cannot write"},
        {{"convert", DataDir + "two_layers.plt", "/nonexistent/dir/out.wxz"}, 1, "cannot write"},
        {{"info", DataDir + "two_layers.plt", "--layers"}, 2, "missing FILE after --layers"},
        {{"info", DataDir + "two_layers.plt", "--settings", "a", "--settings", "b"},
         2,
         "repeated option --settings"},
        {{"info", DataDir + "two_layers.plt", "--layers", "/nonexistent/zLayer.lyr"},
         1,
         "cannot read layer file"},
        {{"convert", DataDir + "two_layers.plt", "x.qxl", "--settings", "/nonexistent/s.sys"},
         1,
         "cannot read settings file"},
        // An empty settings file is refused, not taken for the defaults.
        {{"estimate", "/nonexistent/job.bin", "--settings", temp("empty.sys").string()},
         1,
         "cannot read settings"},
    };
    // The cases need a directory named like a DXF file, which passes the extension check but
    // cannot be read, and an empty settings file; both are made before the loop runs.
    std::filesystem::create_directories(temp("dir.dxf"));
    std::ofstream{temp("empty.sys")};
    for (const auto& c : cases) {
        std::string joined;
        // The joined arguments label any failing case in the test output.
        for (const auto& a : c.args) joined += a + ' ';
        SCOPED_TRACE(joined);
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    std::filesystem::remove(temp("dir.dxf"));
}

// Converting back to PLT writes 40 units per millimetre, so 20 mm becomes 800 and 30 mm becomes
// 1200. Layer 0 goes out under SP1 and layer 1 under SP2, and the deleted shape is left out.
// Reading the result again gives the same live totals and extent, with no deleted shapes.
TEST(CliConvert, writesPltThatReadsBackToTheSameDrawing) {
    const auto out = temp("converted.plt");
    const CliRun r = runCli({"convert", DataDir + "two_layers.plt", out.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream in(out, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(
        text,
        "IN;\nSP1;\nPU800,0;\nPD1200,0;\nSP2;\nPU0,0;\nPD400,0,400,400,0,400,0,0;\nPU;SP0;\n");
    const CliRun again = runCli({"info", out.string(), "--json"});
    std::filesystem::remove(out);
    EXPECT_NE(again.out.find("\"liveShapes\":2,\"deletedShapes\":0,\"vertexCount\":7,"
                             "\"extent\":{\"minX\":0,\"minY\":0,\"maxX\":30,\"maxY\":10,"),
              std::string::npos)
        << again.out;
}

// The summary of the live shapes (vertex count, extent, layers, kinds),
// which a conversion must keep.
std::string liveSummary(const std::string& json) {
    // Takes the text from "vertexCount" up to the shape list. If either marker is missing the
    // whole JSON is returned, which still differs from a proper summary, so a comparison fails
    // instead of matching two empty strings.
    const std::size_t from = json.find("\"vertexCount\"");
    const std::size_t to = json.find(",\"shapes\":[");
    return from == std::string::npos || to == std::string::npos ? json
                                                                : json.substr(from, to - from);
}

// Converting to the native file, to WXZ (by name or by any other
// extension) and opening the result again keeps every live shape; the
// deleted one is left out of both files.
TEST(CliConvert, nativeAndWxzOutputsOpenToTheSameDrawing) {
    const std::string source = DataDir + "two_layers.plt";
    const CliRun original = runCli({"info", source, "--json", "--shapes"});
    ASSERT_EQ(original.code, 0) << original.err;
    // ".svg" has no writer of its own, so it is written as WXZ; only the two native names must
    // start with the bytes "SLXQ".
    for (const char* name : {"conv.qxl", "conv.QXL", "conv.wxz", "conv.svg"}) {
        const auto out = temp(name);
        ASSERT_EQ(runCli({"convert", source, out.string()}).code, 0) << name;
        std::ifstream in(out, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        in.close();
        const std::string n(name);
        const bool native = n.ends_with("qxl") || n.ends_with("QXL");
        EXPECT_EQ(bytes.substr(0, 4) == "SLXQ", native) << name;
        // A WXZ file is opened under its own extension.
        auto reopened = out;
        // The reader is chosen by extension, so a WXZ written under another name is copied to a
        // ".wxz" name before it is opened again.
        if (!native) {
            reopened = temp("reopen.wxz");
            std::filesystem::copy_file(out, reopened,
                                       std::filesystem::copy_options::overwrite_existing);
        }
        const CliRun back = runCli({"info", reopened.string(), "--json", "--shapes"});
        std::filesystem::remove(out);
        ASSERT_EQ(back.code, 0) << back.err;
        // WXZ names a two-vertex shape "Line" and spells "PolyLine": the
        // kinds only survive the native file.
        const auto beforeKinds = [](const std::string& j) {
            return j.substr(0, j.find("\"kinds\""));
        };
        EXPECT_EQ(beforeKinds(liveSummary(back.out)), beforeKinds(liveSummary(original.out)))
            << name;
        if (native) {
            EXPECT_EQ(liveSummary(back.out), liveSummary(original.out)) << name;
        }
        // shapeCount 2 shows the deleted shape was never written to either file.
        EXPECT_NE(back.out.find(native ? "\"format\":\"qxl\",\"shapeCount\":2,"
                                       : "\"format\":\"wxz\",\"shapeCount\":2,"),
                  std::string::npos)
            << back.out;
        EXPECT_NE(back.out.find("\"vertices\":[[0,0],[10,0],[10,10],[0,10],[0,0]]"),
                  std::string::npos)
            << back.out;
        EXPECT_NE(back.out.find("\"vertices\":[[20,0],[30,0]]"), std::string::npos) << back.out;
    }
    std::filesystem::remove(temp("reopen.wxz"));
}

// Skipped when the sample bitmap is missing from the fixtures. "bitmapCount":1 followed by the
// closing brace shows the summary ends there, with no report object as the PLT summary has.
TEST(CliInfo, aBitmapOpensWithoutShapes) {
    const auto bmp = std::filesystem::path(LASMIRA_FIXTURES_DIR) / "bmp" / "bmpsuite-rgb24.bmp";
    if (!std::filesystem::exists(bmp)) GTEST_SKIP() << "no sample bitmap";
    const CliRun r = runCli({"info", bmp.string(), "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"format\":\"bmp\",\"shapeCount\":0,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"bitmapCount\":1}"), std::string::npos) << r.out;
}

// Starts the built program as its own process with every display variable removed, so it must run
// without a window system; each run has 30 seconds to finish.
TEST(CliProgram, runsWithoutADisplay) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LASMIRA_CLI),
            {QStringLiteral("info"), QString::fromStdString(DataDir + "two_layers.plt")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardOutput().contains("shapes:   2 (1 deleted)"));

    // The same process object runs a second time; an unknown extension must give exit code 2 here
    // too.
    p.start(QStringLiteral(LASMIRA_CLI), {QStringLiteral("info"), QStringLiteral("x.doc")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 2);
}

TEST(CliOrder, reportsGroupsPerListMembersPerGroupAndIdleTravel) {
    // A 10 mm square drawn as four separate strokes (40 plotter units per
    // mm), and a line at the top right where the head starts its way.
    const auto path = temp("order.plt");
    // The square is four strokes that meet at shared corners, with the line from (50, 50) to (60,
    // 50) mm.
    std::ofstream(path) << "IN;PU0,0;PD400,0;PU0,400;PD400,400;PU400,400;PD400,0;PU0,0;PD0,400;"
                           "PU2000,2000;PD2400,2000;";
    // Scheme 1 and spacing 0.1 mm are the defaults, so the plain and JSON runs must agree; the
    // third run stops the strokes from being joined.
    const CliRun text = runCli({"info", path.string(), "--order"});
    const CliRun json = runCli(
        {"info", path.string(), "--json", "--order", "--scheme", "1", "--node-spacing", "0.1"});
    const CliRun apart = runCli({"info", path.string(), "--order", "--node-spacing", "0"});
    std::filesystem::remove(path);
    // In drawing order the head goes 50 to (0, 0), 14.142 to (0, 10), 0 to (10, 10), 10 to (0, 0),
    // then 64.031 to the line: 138.173 mm. "1 x 1, 4 x 1" means one group of one shape and one
    // group of four.
    ASSERT_EQ(text.code, 0) << text.err;
    // Head from (0, 50) to the line (50 mm), then from (60, 50) to the
    // square's nearest corner (10, 10): 50 + 64.031 mm.
    EXPECT_NE(text.out.find("order:    scheme 1, node spacing 0.100 mm\n"
                            "list  groups  shapes  members per group\n"
                            "0     2       5       1 x 1, 4 x 1\n"
                            "idle travel: 114.031 mm (drawing order 138.173 mm)\n"),
              std::string::npos)
        << text.out;
    ASSERT_EQ(json.code, 0) << json.err;
    // Only the leading digits of idleTravel are matched, since the JSON number carries more
    // decimals than the text form.
    EXPECT_NE(json.out.find(",\"order\":{\"scheme\":1,\"nodeSpacing\":0.1,\"idleTravel\":114.03"),
              std::string::npos)
        << json.out;
    // The second list is reported even when it is empty.
    EXPECT_NE(json.out.find("\"lists\":[{\"list\":0,\"groups\":2,\"membersPerGroup\":[1,4]},"
                            "{\"list\":1,\"groups\":0,\"membersPerGroup\":[]}"),
              std::string::npos);
    // With spacing 0 the strokes are not joined although their ends meet exactly, giving five
    // groups of one shape.
    EXPECT_NE(apart.out.find("0     5       5       1 x 5\n"), std::string::npos) << apart.out;
    // Without --order the summary stays as it was.
    EXPECT_EQ(runCli({"info", DataDir + "two_layers.plt"}).out.find("order:"), std::string::npos);
}

TEST(CliOrder, schemeThreeEntersTheSquareAtTheCornerThatShortensTheWay) {
    // The drawing of the test above: the square first, entered at its
    // corner (10, 10), then the line from (50, 50): 41.231 + 56.569 mm.
    const auto path = temp("order3.plt");
    std::ofstream(path) << "IN;PU0,0;PD400,0;PU0,400;PD400,400;PU400,400;PD400,0;PU0,0;PD0,400;"
                           "PU2000,2000;PD2400,2000;";
    const CliRun r = runCli({"info", path.string(), "--order", "--scheme", "3"});
    std::filesystem::remove(path);
    ASSERT_EQ(r.code, 0) << r.err;
    // From (0, 50) to the corner (10, 10) is the square root of 100 + 1600, 41.231 mm. From there
    // to (50, 50) is the square root of 1600 + 1600, 56.569 mm. Together that is 97.800 mm,
    // against 114.031 mm with scheme 1.
    EXPECT_NE(r.out.find("order:    scheme 3, node spacing 0.100 mm\n"
                         "list  groups  shapes  members per group\n"
                         "0     2       5       1 x 1, 4 x 1\n"
                         "idle travel: 97.800 mm (drawing order 138.173 mm)\n"),
              std::string::npos)
        << r.out;
}

// Refused values: a missing value, scheme 4, a scheme that is not an integer, a negative spacing
// and a spacing with a unit attached; each gives exit code 2.
TEST(CliOrder, schemeAndSpacingNeedValidValues) {
    const std::string file = DataDir + "two_layers.plt";
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"info", file, "--order", "--scheme"},
             {"info", file, "--order", "--scheme", "4"},
             {"info", file, "--order", "--scheme", "1.5"},
             {"info", file, "--order", "--node-spacing", "-1"},
             {"info", file, "--order", "--node-spacing", "0.1mm"}}) {
        const CliRun r = runCli(args);
        EXPECT_EQ(r.code, 2) << args.back();
        EXPECT_NE(r.err.find("bad value for"), std::string::npos) << r.err;
    }
}

// --smooth runs the smoothing command on every live shape before writing:
// a gently bending outline gets denser within the tolerance, a square keeps
// its corners, a straight polyline loses its middle vertices.
TEST(CliConvert, smoothOptionSmoothsEveryShapeBeforeWriting) {
    const auto source = temp("smooth_in.plt");
    {
        // PLT units are 0.025 mm: a 36-gon of radius 20 mm around (100, 100) mm.
        std::ofstream plt(source, std::ios::binary);
        // The 36-gon starts at angle 0 and, at k = 36, comes back to the same point, so it has 37
        // vertices. Centre 4000 units is 100 mm and radius 800 units is 20 mm.
        plt << "IN;SP1;PU4800,4000;PD";
        for (int k = 1; k <= 36; ++k) {
            const double a = k * 3.14159265358979 / 18;
            plt << (k > 1 ? "," : "") << std::lround(4000 + 800 * std::cos(a)) << ','
                << std::lround(4000 + 800 * std::sin(a));
        }
        // The square has five vertices. The polyline runs (0, 20), (5, 20), (10, 20), (15, 20)
        // then up to (15, 30) mm, so its middle three vertices lie on one straight line.
        plt << ";PU0,0;PD400,0,400,400,0,400,0,0;PU0,800;PD200,800,400,800,600,800,600,1200;PU;";
    }
    // Counts the '[' characters from each "vertices":[ to the next "]]" and subtracts the outer
    // bracket, so [[0,0],[10,0]] gives 3 - 1 = 2.
    const auto vertexCounts = [](const std::string& json) {
        std::vector<int> counts;
        for (std::size_t at = json.find("\"vertices\":["); at != std::string::npos;
             at = json.find("\"vertices\":[", at + 1)) {
            const std::size_t end = json.find("]]", at);
            int n = 0;
            for (std::size_t i = at; i < end; ++i) n += json[i] == '[' ? 1 : 0;
            counts.push_back(n - 1);
        }
        return counts;
    };
    const auto out = temp("smooth_out.qxl");
    const CliRun plain = runCli({"info", source.string(), "--json", "--shapes"});
    ASSERT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(vertexCounts(plain.out), (std::vector<int>{37, 5, 5}));

    // The square keeps its five vertices at 120 degrees, while the collinear middle points go: 5
    // become 3.
    const CliRun r = runCli({"convert", source.string(), out.string(), "--smooth", "--angle", "120",
                             "--tolerance", "0.5"});
    ASSERT_EQ(r.code, 0) << r.err;
    const CliRun back = runCli({"info", out.string(), "--json", "--shapes"});
    ASSERT_EQ(back.code, 0) << back.err;
    const std::vector<int> counts = vertexCounts(back.out);
    ASSERT_EQ(counts.size(), 3u) << back.out;
    EXPECT_GT(counts[0], 37);
    EXPECT_EQ(counts[1], 5);
    EXPECT_EQ(counts[2], 3);
    EXPECT_NE(back.out.find("[[0,20],[15,20],[15,30]]"), std::string::npos) << back.out;

    // Defaults (135 degrees, 0.02 mm) also apply to a WXZ target.
    const auto wxz = temp("smooth_out.wxz");
    // Only the exit code is checked for the WXZ output.
    EXPECT_EQ(runCli({"convert", source.string(), wxz.string(), "--smooth"}).code, 0);
    std::filesystem::remove(wxz);
    std::filesystem::remove(out);
    std::filesystem::remove(source);
}

// Refused here: --angle without --smooth, the angles 90 and 180 (while 120 is accepted above), a
// negative, non-numeric or missing tolerance, an unknown option and a missing output path.
TEST(CliConvert, smoothOptionsNeedSmoothAndSaneValues) {
    const std::string in = DataDir + "two_layers.plt";
    const std::string out = temp("never.qxl").string();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"convert", in, out, "--angle", "120"},
          {"convert", in, out, "--smooth", "--angle", "90"},
          {"convert", in, out, "--smooth", "--angle", "180"},
          {"convert", in, out, "--smooth", "--tolerance", "-1"},
          {"convert", in, out, "--smooth", "--tolerance", "abc"},
          {"convert", in, out, "--smooth", "--tolerance"},
          {"convert", in, out, "--smoothly"},
          {"convert", in, "--smooth"}}) {
        const CliRun r = runCli(args);
        EXPECT_EQ(r.code, 2) << args.back();
        EXPECT_NE(r.err.find("usage"), std::string::npos) << args.back();
    }
    // The output file never appears, so all these checks happen before anything is written.
    EXPECT_FALSE(std::filesystem::exists(out));
}

// The tool reads no data folder: the load defaults, unless a layer or
// settings file is named. What it used shows in the files it writes.
TEST(CliDataFiles, layerAndSettingsFilesReplaceTheLoadDefaults) {
    const auto layers = temp("given.lyr");
    const auto settings = temp("given.sys");
    std::ofstream(layers, std::ios::binary)
        .write(reinterpret_cast<const char*>(shippedLayerFile().data()), LayerTableSize);
    Settings given = shippedSettings();
    // A non-zero overcut marks the settings file, so its use can be seen in what is written.
    given.OvercutLength = 1.5f;
    const auto settingsBytes = encodeSettings(given);
    std::ofstream(settings, std::ios::binary)
        .write(reinterpret_cast<const char*>(settingsBytes.data()),
               static_cast<std::streamsize>(settingsBytes.size()));

    // Without a layer file the tool is expected to use a zeroed table with applyLayerDefaults
    // applied, not the shipped table.
    LayerTable defaults{};
    applyLayerDefaults(defaults);
    struct Case {
        std::vector<std::string> extra;
        LayerTable layers;
        float overcut;
    } cases[] = {
        {{}, defaults, 0.0f},
        {{"--layers", layers.string()}, shippedLayerTable(), 0.0f},
        {{"--settings", settings.string(), "--layers", layers.string()}, shippedLayerTable(), 1.5f},
    };
    for (const Case& c : cases) {
        // Each case passes a different number of extra arguments (0, 2 and 4), so the count
        // identifies it.
        SCOPED_TRACE(c.extra.size());
        const auto qxl = temp("data_files.qxl");
        const auto wxz = temp("data_files.wxz");
        // Each case writes both outputs: the native file carries the layer table and the WXZ
        // header carries the overcut length.
        for (const auto& out : {qxl, wxz}) {
            std::vector<std::string> args{"convert", DataDir + "two_layers.plt", out.string()};
            args.insert(args.end(), c.extra.begin(), c.extra.end());
            ASSERT_EQ(runCli(args).code, 0);
        }
        auto native = std::make_unique<Workspace>();
        ASSERT_TRUE(readNativeFile(qxl, *native).Recognised);
        EXPECT_EQ(native->Layers, c.layers);
        auto text = std::make_unique<Workspace>();
        GeometryService geometry;
        ASSERT_TRUE(readWxzFile(wxz, *text, geometry).HeaderRead);
        EXPECT_EQ(text->Config.OvercutLength, c.overcut);
        std::filesystem::remove(qxl);
        std::filesystem::remove(wxz);
    }
    std::filesystem::remove(layers);
    std::filesystem::remove(settings);
}

// A damaged drawing is reported with what could be read and a warning; a
// file with nothing of its format in it is an error with the reason.
TEST(CliInfo, damagedFilesWarnAndUnrecognisableOnesFail) {
    // An ENTITIES section with three lines at x = 10, 20 and 30 mm, and no section end.
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 1; i <= 3; ++i)
        dxf += "0\nLINE\n8\n0\n10\n" + std::to_string(10 * i) + "\n20\n0\n11\n" +
               std::to_string(10 * i) + "\n21\n10\n";
    const auto cutDxf = temp("cut.dxf");
    // Dropping the last ten characters cuts off the last line's end point, leaving its group code
    // without a value.
    std::ofstream(cutDxf, std::ios::binary) << dxf.substr(0, dxf.size() - 10);
    const CliRun json = runCli({"info", cutDxf.string(), "--json"});
    // A cut file still succeeds with code 0; the warning is listed last in the JSON, just before
    // the closing brace.
    EXPECT_EQ(json.code, 0) << json.err;
    EXPECT_NE(json.out.find(",\"warnings\":[\"the file is cut short: "), std::string::npos)
        << json.out;
    EXPECT_EQ(json.out.substr(json.out.size() - 3), "]}\n");
    const CliRun text = runCli({"info", cutDxf.string()});
    EXPECT_NE(text.out.find("warning:  the file is cut short: "), std::string::npos) << text.out;

    // Files with nothing of their format in them, and an empty file, fail with code 1, give the
    // reason on standard error and print nothing on standard output.
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"garbage.dxf", "hello, this is not a drawing\n", "no structure of the format found"},
        {"garbage.dst", std::string(600, 'x'), "no structure of the format found"},
        {"nothing.plt", "", "the file is empty"},
    };
    for (const Case& c : cases) {
        const auto path = temp(c.name);
        std::ofstream(path, std::ios::binary) << c.bytes;
        const CliRun r = runCli({"info", path.string(), "--json"});
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.name;
        std::filesystem::remove(path);
    }
    std::filesystem::remove(cutDxf);
    // A whole file has no warnings at all.
    EXPECT_EQ(runCli({"info", DataDir + "two_layers.plt", "--json"}).out.find("warnings"),
              std::string::npos);
}

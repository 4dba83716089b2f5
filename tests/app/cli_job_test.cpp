// lasmira-cli's job commands: compile, decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "document/native_file.h"
#include "full_disk.h"
#include "model/layer_table.h"

using namespace lasmira;
namespace fs = std::filesystem;

namespace {

const std::string DataDir = std::string(LASMIRA_TEST_DATA_DIR) + "/cli/";

struct CliRun {
    int code;
    std::string out, err;
};

CliRun runCli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = cli::run(args, out, err);
    return {code, out.str(), err.str()};
}

std::string temp(const std::string& name) {
    return (fs::temp_directory_path() / ("lasmira_cli_job_" + name)).string();
}

// Reads the whole file as bytes in binary mode. A file that cannot be opened gives an empty
// vector.
std::vector<char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(CliJob, CompileThenDecodeListsEveryPath) {
    // two_layers.plt: shapes on two layers that do not touch.
    const std::string job = temp("two.job");
    // Two compiles of the same drawing with the same seed must give byte-identical jobs.
    const CliRun c = runCli({"compile", DataDir + "two_layers.plt", "-o", job, "--seed", "7"});
    ASSERT_EQ(c.code, 0) << c.err;
    const CliRun again =
        runCli({"compile", DataDir + "two_layers.plt", "-o", job + "2", "--seed", "7"});
    ASSERT_EQ(again.code, 0);
    EXPECT_EQ(readAll(job), readAll(job + "2"));  // a fixed seed gives the same bytes

    // The first decoded record, the job header with code 87, sits at offset 32. The start speed
    // record is listed with its single operand 213.
    const CliRun d = runCli({"decode", job, "--json"});
    ASSERT_EQ(d.code, 0) << d.err;
    EXPECT_NE(d.out.find("\"marker\":\"LASMIRA JOB V1.0\",\"markerOk\":true,\"complete\":true"),
              std::string::npos)
        << d.out;
    EXPECT_NE(d.out.find("\"cutPaths\":2,"), std::string::npos) << d.out;
    EXPECT_NE(d.out.find("{\"offset\":32,\"code\":\"87\",\"name\":\"job header\""),
              std::string::npos);
    EXPECT_NE(d.out.find("\"code\":\"04\",\"name\":\"start speed\",\"operands\":[213],\"speed\":"),
              std::string::npos);
    // Without --json, decode writes plain text that starts with the marker line.
    const CliRun text = runCli({"decode", job});
    EXPECT_NE(text.out.find("marker:  LASMIRA JOB V1.0"), std::string::npos);
    fs::remove(job);
    fs::remove(job + "2");
}

TEST(CliJob, ForeignDamagedAndUncompilableInput) {
    const std::string job = temp("bad.job");
    ASSERT_EQ(runCli({"compile", DataDir + "two_layers.plt", "-o", job}).code, 0);
    std::vector<char> bytes = readAll(job);

    {  // not ours
        std::vector<char> foreign = bytes;
        // Flipping every bit of the first byte breaks the marker, so decode must reject the file
        // as "bad marker" with exit code 1.
        foreign[0] = static_cast<char>(foreign[0] ^ 0xFF);
        std::ofstream(job, std::ios::binary)
            .write(foreign.data(), static_cast<std::streamsize>(foreign.size()));
        const CliRun d = runCli({"decode", job});
        EXPECT_EQ(d.code, 1);
        EXPECT_NE(d.err.find("bad marker"), std::string::npos);
    }
    {  // cut inside the header record's operands: stops at its offset 32
        // Only the first 40 bytes are kept. The header record starts at offset 32 and its operands
        // do not fit in the remaining 8 bytes, so decode reports offset 32 both on the error
        // stream and as "stopOffset".
        std::ofstream(job, std::ios::binary).write(bytes.data(), 40);
        const CliRun d = runCli({"decode", job, "--json"});
        EXPECT_EQ(d.code, 1);
        EXPECT_NE(d.err.find("stopped at offset 32"), std::string::npos) << d.err;
        EXPECT_NE(d.out.find("\"stopOffset\":32,"), std::string::npos) << d.out;
    }
    {  // a drawing whose moves do not fit: refused, nothing written
        const std::string plt = temp("far.plt");
        // 200 m apart at the default 266.67 pulses/mm.
        std::ofstream(plt) << "IN;PU0,0;PD400,0;PU8000000,0;PD8000400,0;";
        const std::string out = temp("far.job");
        // The output is removed first, so the exists check below shows the failed compile wrote
        // nothing.
        fs::remove(out);
        const CliRun c = runCli({"compile", plt, "-o", out});
        EXPECT_EQ(c.code, 1);
        EXPECT_NE(c.err.find("does not fit the job format"), std::string::npos) << c.err;
        EXPECT_FALSE(fs::exists(out));
        fs::remove(plt);
    }
    // compile without -o is a usage error and exits with code 2.
    EXPECT_EQ(runCli({"compile", DataDir + "two_layers.plt"}).code, 2);
    // A job file that does not exist exits with code 1.
    EXPECT_EQ(runCli({"decode", temp("missing.job")}).code, 1);
    fs::remove(job);
}

TEST(CliJob, DefaultsAreThoseOfAFreshInstallation) {
    // A picture engraved with the shipped layer table (0.1 mm between
    // lines); the load defaults' pitch of 0 would leave it out.
    const std::string bmp = std::string(LASMIRA_FIXTURES_DIR) + "/bmp/bmpsuite-pal1.bmp";
    // The test is skipped when the fixture set is not installed.
    if (!fs::exists(bmp)) GTEST_SKIP() << "no fixtures";
    const std::string job = temp("picture.job");
    ASSERT_EQ(runCli({"compile", bmp, "-o", job, "--seed", "1"}).code, 0);
    const CliRun d = runCli({"decode", job, "--json"});
    ASSERT_EQ(d.code, 0) << d.err;
    EXPECT_NE(d.out.find("\"engravingBlocks\":1,"), std::string::npos);
    EXPECT_NE(d.out.find("\"name\":\"sweep left to right\""), std::string::npos);
    fs::remove(job);
}

TEST(CliJob, EstimateAndPreview) {
    const std::string job = temp("est.job");
    ASSERT_EQ(runCli({"compile", DataDir + "two_layers.plt", "-o", job}).code, 0);
    const CliRun e = runCli({"estimate", job, "--json"});
    ASSERT_EQ(e.code, 0) << e.err;
    // rfind starting at position 0 checks that the output begins with this prefix.
    EXPECT_EQ(e.out.rfind("{\"file\":", 0), 0u);
    EXPECT_NE(e.out.find("\"complete\":true,\"seconds\":"), std::string::npos) << e.out;
    EXPECT_NE(e.out.find("\"groups\":[{\"kind\":\"cutting\""), std::string::npos) << e.out;

    const std::string png = temp("est.png");
    const CliRun p = runCli({"preview", job, "-o", png, "--width", "300"});
    ASSERT_EQ(p.code, 0) << p.err;
    const std::vector<char> bytes = readAll(png);
    ASSERT_GT(bytes.size(), 8u);
    // A PNG file's signature has the letters "PNG" at bytes 1 to 3.
    EXPECT_EQ(std::string(bytes.data() + 1, 3), "PNG");
    EXPECT_EQ(runCli({"preview", job}).code, 2);                             // no -o
    // A width of 5 is refused as a usage error.
    EXPECT_EQ(runCli({"preview", job, "-o", png, "--width", "5"}).code, 2);  // too narrow
    fs::remove(job);
    fs::remove(png);
}

// Outputs written onto a full disk: exit 1, the old file as it was and no
// working file left beside it, whether the output is smaller than a block
// (the job) or larger (the picture).
TEST(CliJob, OutputsOntoAFullDiskKeepTheOldFile) {
    const std::string job = temp("disk.job");
    ASSERT_EQ(runCli({"compile", DataDir + "two_layers.plt", "-o", job}).code, 0);
    // The full disk holds an old job and an old picture. The test skips with the disk's own reason
    // when it cannot be set up.
    test::FullDisk disk(temp("full"), {{"old.job", "old job"}, {"old.png", "old picture"}});
    if (!disk.ready()) GTEST_SKIP() << disk.reason();
    const struct {
        std::vector<std::string> args;
        const char* file;
        const char* old;
    } cases[] = {
        {{"compile", DataDir + "two_layers.plt", "-o", disk.path("old.job").string()},
         "old.job",
         "old job"},
        {{"preview", job, "-o", disk.path("old.png").string(), "--width", "2000"},
         "old.png",
         "old picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        // The old file must keep its content byte for byte after the failed write.
        EXPECT_EQ(disk.read(c.file), c.old);
    }
    std::vector<std::string> left;
    // The folder must contain exactly "filler" and the two old files, so no working file is left
    // beside them.
    for (const auto& e : fs::directory_iterator(disk.path(""))) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"filler", "old.job", "old.png"}));
    fs::remove(job);
}

// A drawing whose coordinates are not finite numbers compiles to nothing:
// exit 1 and no job, not an empty one.
TEST(CliJob, NonFiniteCoordinatesAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    // Three bad cases: one infinite point; a line whose points are all infinite; and a NaN
    // coordinate.
    for (const std::vector<PointD>& points :
         {std::vector<PointD>{{0, 0}, {inf, inf}}, std::vector<PointD>{{inf, 0}, {inf, 10}},
          std::vector<PointD>{{0, 0}, {10, std::numeric_limits<double>::quiet_NaN()}}}) {
        const std::string drawing = temp("infinite.qxl");
        const std::string job = temp("infinite.job");
        fs::remove(job);
        {
            Workspace ws;
            applyLayerDefaults(ws.Layers);
            // A finite polyline comes first, so the compile is refused because of the bad shape
            // alone, even though the drawing has a usable shape.
            appendShape(ws.Doc, {{0, 0}, {10, 0}}, 0, "Polyline", false);
            appendShape(ws.Doc, points, 0, "Polyline", false);
            ASSERT_TRUE(writeNativeFile(drawing, ws));
        }
        const CliRun r = runCli({"compile", drawing, "-o", job});
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.err.find("cannot compile"), std::string::npos) << r.err;
        // The job file must not exist at all; an empty job would also fail this check.
        EXPECT_FALSE(fs::exists(job));
        fs::remove(drawing);
    }
}

}  // namespace

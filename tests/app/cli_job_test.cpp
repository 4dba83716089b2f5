// lasmira-cli's job commands: compile, decode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"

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

std::vector<char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(CliJob, CompileThenDecodeListsEveryPath) {
    // two_layers.plt: shapes on two layers that do not touch.
    const std::string job = temp("two.job");
    const CliRun c = runCli({"compile", DataDir + "two_layers.plt", "-o", job, "--seed", "7"});
    ASSERT_EQ(c.code, 0) << c.err;
    const CliRun again =
        runCli({"compile", DataDir + "two_layers.plt", "-o", job + "2", "--seed", "7"});
    ASSERT_EQ(again.code, 0);
    EXPECT_EQ(readAll(job), readAll(job + "2"));  // a fixed seed gives the same bytes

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
        foreign[0] = static_cast<char>(foreign[0] ^ 0xFF);
        std::ofstream(job, std::ios::binary)
            .write(foreign.data(), static_cast<std::streamsize>(foreign.size()));
        const CliRun d = runCli({"decode", job});
        EXPECT_EQ(d.code, 1);
        EXPECT_NE(d.err.find("bad marker"), std::string::npos);
    }
    {  // cut inside the header record's operands: stops at its offset 32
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
        fs::remove(out);
        const CliRun c = runCli({"compile", plt, "-o", out});
        EXPECT_EQ(c.code, 1);
        EXPECT_NE(c.err.find("does not fit the job format"), std::string::npos) << c.err;
        EXPECT_FALSE(fs::exists(out));
        fs::remove(plt);
    }
    EXPECT_EQ(runCli({"compile", DataDir + "two_layers.plt"}).code, 2);
    EXPECT_EQ(runCli({"decode", temp("missing.job")}).code, 1);
    fs::remove(job);
}

TEST(CliJob, DefaultsAreThoseOfAFreshInstallation) {
    // A picture engraved with the shipped layer table (0.1 mm between
    // lines); the load defaults' pitch of 0 would leave it out.
    const std::string bmp = std::string(LASMIRA_FIXTURES_DIR) + "/bmp/bmpsuite-pal1.bmp";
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
    EXPECT_EQ(e.out.rfind("{\"file\":", 0), 0u);
    EXPECT_NE(e.out.find("\"complete\":true,\"seconds\":"), std::string::npos) << e.out;
    EXPECT_NE(e.out.find("\"groups\":[{\"kind\":\"cutting\""), std::string::npos) << e.out;

    const std::string png = temp("est.png");
    const CliRun p = runCli({"preview", job, "-o", png, "--width", "300"});
    ASSERT_EQ(p.code, 0) << p.err;
    const std::vector<char> bytes = readAll(png);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.data() + 1, 3), "PNG");
    EXPECT_EQ(runCli({"preview", job}).code, 2);                             // no -o
    EXPECT_EQ(runCli({"preview", job, "-o", png, "--width", "5"}).code, 2);  // too narrow
    fs::remove(job);
    fs::remove(png);
}

}  // namespace

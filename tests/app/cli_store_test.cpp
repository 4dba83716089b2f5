// lasmira-cli device: the controller's file store through the command line,
// against the simulator on a test clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/device_command.h"
#include "full_disk.h"

using namespace lasmira;
namespace fs = std::filesystem;

namespace {

const std::string DataDir = std::string(LASMIRA_TEST_DATA_DIR) + "/cli/";
// How many capture names after the test clock's start a planted link covers.
constexpr int PlantedNames = 4000;

struct StoreRun {
    int code;
    std::string out, err;
};

// The folder name includes the test name and the process id, so no two tests share a simulator
// state.
struct CliStore : ::testing::Test {
    fs::path dir = fs::temp_directory_path() /
                   ("lasmira_cli_store_" +
                    std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                    "_" + std::to_string(QCoreApplication::applicationPid()));
    std::string job = (dir / "two.job").string();
    // Each test starts with an empty folder and a job compiled with a fixed seed.
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ostringstream out, err;
        ASSERT_EQ(
            cli::run({"compile", DataDir + "two_layers.plt", "-o", job, "--seed", "3"}, out, err),
            0)
            << err.str();
    }
    void TearDown() override { fs::remove_all(dir); }
    // The job without its last byte (the end record).
    std::string cutJob() {
        const std::string path = (dir / "cut.job").string();
        std::ifstream in(job, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Removes the final byte, which is the end record.
        bytes.pop_back();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Each call starts a new ManualClock at 1000000 ms. The planted link names below are built
    // from that same starting value.
    StoreRun device(std::vector<std::string> words) {
        std::vector<std::string> args{"--port", "SIM:" + (dir / "sim.state").string()};
        args.insert(args.end(), words.begin(), words.end());
        std::ostringstream out, err;
        ManualClock clock(1'000'000);
        const int code = cli::runDevice(args, out, err, dir / "default.sim", &clock);
        return {code, out.str(), err.str()};
    }
};

TEST_F(CliStore, DownloadListReadRenameMakeCurrentDeleteAndFormat) {
    StoreRun r = device({"download", job, "--name", "two", "--verify"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "stored: file 1 two, 1 blocks, verified\n");
    // Download progress is written to the error stream, not to the output.
    EXPECT_NE(r.err.find("downloading: 2/2 blocks"), std::string::npos);
    ASSERT_EQ(device({"download", job, "--name", "second"}).code, 0);

    r = device({"files", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The default store has 2048 blocks. The second download is the current file, and each file
    // takes one block.
    EXPECT_EQ(r.out,
              "{\"deviceModel\":3,\"capacityBlocks\":2048,\"usedBlocks\":2,\"freeBlocks\":2046,"
              "\"currentFileId\":2,\"files\":["
              "{\"id\":1,\"name\":\"two\",\"startAddress\":0,\"blocks\":1,\"repeat\":1,\"rows\":1,"
              "\"columns\":1,\"rowPitch\":0,\"columnPitch\":0,\"seconds\":0,\"current\":false},"
              "{\"id\":2,\"name\":\"second\",\"startAddress\":1,\"blocks\":1,\"repeat\":1,"
              "\"rows\":1,\"columns\":1,\"rowPitch\":0,\"columnPitch\":0,\"seconds\":0,"
              "\"current\":true}]}\n");

    // Read back: the drawing's 30 x 10 mm within a pulse, its start the origin.
    const std::string back = (dir / "back.wxz").string();
    r = device({"read", "1", back});
    ASSERT_EQ(r.code, 0) << r.err;
    // Only the part before " x " is compared, so the exact height in the output does not matter.
    EXPECT_EQ(r.out.substr(0, r.out.find(" x ")), "read: file 1, 2 shapes, 30");
    std::ostringstream info, infoErr;
    ASSERT_EQ(cli::run({"info", back, "--json"}, info, infoErr), 0);
    EXPECT_NE(info.str().find("\"shapes\":2"), std::string::npos) << info.str();
    const std::string raw = (dir / "back.job").string();
    ASSERT_EQ(device({"read", "1", raw, "--raw"}).code, 0);
    // --raw writes the stored job bytes back unchanged, 508 bytes.
    EXPECT_EQ(fs::file_size(raw), 508u);

    EXPECT_EQ(device({"rename", "1", "second"}).code, 1);  // taken by file 2
    r = device({"rename", "1", "面板"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(device({"make-current", "1"}).out, "current: file 1\n");
    r = device({"files"});
    // "*" marks the current file. 0.5KB is one 512-byte block.
    EXPECT_NE(r.out.find("* 1 面板 0.5KB"), std::string::npos) << r.out;

    EXPECT_EQ(device({"delete", "1"}).out, "deleted: file 1\n");
    EXPECT_EQ(device({"delete", "1"}).code, 1);  // gone
    r = device({"format", "--yes"});
    ASSERT_EQ(r.code, 0) << r.err;
    // 2048 blocks of 512 bytes each is 1024 KB.
    EXPECT_EQ(r.out, "formatted: 1024KB\n");
    EXPECT_NE(device({"files", "--json"}).out.find("\"files\":[]"), std::string::npos);
}

TEST_F(CliStore, FailuresEndWithTheProgramsMessage) {
    const std::string cut = cutJob();
    struct Case {
        std::vector<std::string> fault;  // sim-fault words, or empty
        std::vector<std::string> words;
        int code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"refuse-blocks", "3"}, {"download", job, "--name", "a"}, 0, ""},
        {{"refuse-blocks", "1000"},
         {"download", job, "--name", "b"},
         1,
         "下载数据出错，请重试错误号：50"},
        {{"restart-after", "1"},
         {"download", job, "--name", "c"},
         1,
         "设备在下载过程中重新启动，文件没有保存。请重新下载"},
        {{}, {"download", job, "--name", "a"}, 1, "指定的文件名a已存在。请指定另一文件名。"},
        {{}, {"download", DataDir + "two_layers.plt", "--name", "d"}, 1, "not a compiled job"},
        {{}, {"download", job, "--name", "seventeen-chars-x"}, 2, "1 to 16 characters"},
        {{}, {"format"}, 2, "add --yes"},
        {{}, {"read", "0", "x.wxz"}, 2, "bad file number"},
        {{"never-answer"}, {"files"}, 1, "设备没有响应"},
        // A job cut short is refused before anything is sent.
        {{}, {"download", cut, "--name", "e"}, 1, "加工数据不完整，没有下载 (no end record)"},
        // Answers that are missing, unreadable or short: never an empty store.
        {{"mute"}, {"files"}, 1, "no readable file table"},
        {{"corrupt", "0"}, {"files"}, 1, "no readable file table"},
        {{"drop", "1"}, {"files"}, 1, "the file table came back damaged"},
        {{"mute"}, {"download", job, "--name", "f"}, 1, "no readable file table"},
        {{"drop", "1"}, {"download", job, "--name", "g"}, 1, "damaged"},
        {{"corrupt", "0"}, {"read", "1", (dir / "x.wxz").string()}, 1, "no readable file table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Each case starts with its fault cleared, so no fault carries over from the case before.
        ASSERT_EQ(device({"sim-fault", "none"}).code, 0);
        if (!c.fault.empty()) {
            std::vector<std::string> w{"sim-fault"};
            w.insert(w.end(), c.fault.begin(), c.fault.end());
            ASSERT_EQ(device(w).code, 0);
        }
        const StoreRun r = device(c.words);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Only the download that got through is listed.
    ASSERT_EQ(device({"sim-fault", "none"}).code, 0);
    const StoreRun r = device({"files", "--json"});
    EXPECT_NE(r.out.find("\"name\":\"a\""), std::string::npos);
    EXPECT_EQ(r.out.find("\"name\":\"b\""), std::string::npos);
    EXPECT_EQ(r.out.find("\"name\":\"c\""), std::string::npos);
    for (const char* name : {"e", "f", "g"})
        EXPECT_EQ(r.out.find("\"name\":\"" + std::string(name) + '"'), std::string::npos);
}

TEST_F(CliStore, TwoProcessesOnOneSimulatorTakeTurns) {
    const QString port = QString::fromStdString("SIM:" + (dir / "sim.state").string());
    // The send delay makes each download last long enough to overlap.
    QProcess first, second;
    // Both processes are started before either is waited on, and the send delay makes their
    // downloads overlap.
    for (auto [p, name] : {std::pair{&first, "one"}, std::pair{&second, "two"}})
        p->start(LASMIRA_CLI, QStringList{"device", "--port", port, "--send-delay", "150",
                                          "download", QString::fromStdString(job), "--name", name});
    for (QProcess* p : {&first, &second}) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    const std::string a = first.readAllStandardOutput().toStdString();
    const std::string b = second.readAllStandardOutput().toStdString();
    // The first 14 characters are "stored: file N". Different file numbers show that each process
    // stored its own file.
    EXPECT_NE(a.substr(0, 14), b.substr(0, 14)) << a << b;  // "stored: file N"
    const StoreRun r = device({"files", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"name\":\"one\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"name\":\"two\""), std::string::npos) << r.out;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // Saves any existing value before overwriting it, so the destructor can put it back.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // Restores the saved value, or removes the variable if it was not set before.
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the string passed in must outlive this object. String literals
    // do.
    const char* name_;
    // Empty when the variable was not set before.
    std::optional<std::string> old_;
};

// The read-back's working file: a link planted under the name the tool
// would use in the shared temporary folder is not followed, and a write to
// it the disk refuses fails the command instead of giving back short data.
TEST_F(CliStore, TheReadBackNeitherFollowsPlantedLinksNorLosesWrites) {
    ASSERT_EQ(device({"download", job, "--name", "two"}).code, 0);
    const fs::path shared = dir / "tmp";
    fs::create_directories(shared);
    const ScopedEnv tmp("TMPDIR", shared.string());
    const ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());

    // Names as the test clock makes them: links to a file of another owner.
    const fs::path victim = dir / "victim";
    std::ofstream(victim) << "keep me";
    // Plants one link to the victim file for each millisecond from the clock's start, under the
    // name the read-back would use for that time.
    for (int ms = 1'000'000; ms < 1'000'000 + PlantedNames; ++ms)
        fs::create_symlink(victim, shared / ("lasmira-cli-ReData-" + std::to_string(ms)));
    const std::string raw = (dir / "back.job").string();
    StoreRun r = device({"read", "1", raw, "--raw"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(fs::file_size(raw), 508u);
    // A verified download also reads the file back, so it must get past the planted links too.
    EXPECT_EQ(device({"download", job, "--name", "three", "--verify"}).code, 0);
    std::ifstream in(victim);
    // The victim must still hold its original content, so none of the links was written through.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
    // Nothing of the read-backs is left in the data folder.
    EXPECT_TRUE(!fs::exists(dir / "data" / "lasmira") || fs::is_empty(dir / "data" / "lasmira"));

    // Both folders on a full disk.
    test::FullDisk disk(dir / "full", {{"lasmira/", ""}});
    if (!disk.ready()) GTEST_SKIP() << disk.reason();
    // Both the temporary folder and the data folder now point at the full disk.
    const ScopedEnv fullTmp("TMPDIR", disk.path("").string());
    const ScopedEnv fullData("XDG_DATA_HOME", disk.path("").string());
    r = device({"read", "1", raw, "--raw"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot write the read-back"), std::string::npos) << r.err;
    // The earlier raw output of 508 bytes is left as it was.
    EXPECT_EQ(fs::file_size(raw), 508u);
    r = device({"download", job, "--name", "four", "--verify"});
    EXPECT_EQ(r.code, 1);
    // With no room for the read-back, verification fails with the program's verification-failed
    // message.
    EXPECT_NE(r.err.find("下载校验失败"), std::string::npos) << r.err;
}

// read --raw onto a full disk keeps the old file and fails.
TEST_F(CliStore, RawReadOntoAFullDiskKeepsTheOldFile) {
    ASSERT_EQ(device({"download", job, "--name", "two"}).code, 0);
    test::FullDisk disk(dir / "full", {{"old.job", "old job"}});
    if (!disk.ready()) GTEST_SKIP() << disk.reason();
    // The raw read is written straight over an old file on the full disk, which must keep its
    // content.
    const StoreRun r = device({"read", "1", disk.path("old.job").string(), "--raw"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    EXPECT_EQ(disk.read("old.job"), "old job");
}

}  // namespace

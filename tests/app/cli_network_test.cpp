// lasmira-cli device against `sim-serve` over loopback: the same commands as
// on the in-process simulator, through the network port and a real socket,
// on the real clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli.h"
#include "cli/device_command.h"
#include "cli/sim_serve_command.h"
#include "device/link.h"
#include "device/qt_serial/qt_ports.h"
#include "device/sim/simulator.h"
#include "model/host.h"

using namespace lasmira;
namespace fs = std::filesystem;

namespace {

// A Host that answers every message with Ok, does nothing for progress, events or redraws, and
// reports a clock that stays at 0.
class QuietHost : public Host {
public:
    Answer message(const std::string&, MessageButtons, MessageIcon) override { return Answer::Ok; }
    void progress(const std::string&) override {}
    void processEvents() override {}
    void redrawAll() override {}
    std::int64_t nowMs() override { return 0; }
};

struct NetRun {
    int code;
    std::string out, err;
};

struct CliNetwork : ::testing::Test {
    // The folder name includes the test name and the process id, so separate tests and parallel
    // runs never share a folder or state file.
    fs::path dir = fs::temp_directory_path() /
                   ("lasmira_cli_network_" +
                    std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                    "_" + std::to_string(QCoreApplication::applicationPid()));
    fs::path state = dir / "served.sim";
    // Read by the server thread, which serves until this is set. TearDown sets it before joining.
    std::atomic<bool> stop{false};
    std::thread server;
    std::uint16_t port = 0;
    std::ostringstream serverOut, serverErr;

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        // A small store, so a format takes a quarter of a second.
        sim::ControllerState s = sim::factoryState();
        // 64 blocks makes formatting quick. At 512 bytes a block, the format step below reports 64
        // x 512 = 32 KB.
        s.capacityBlocks = 64;
        std::string error;
        ASSERT_TRUE(sim::saveState(state, s, error)) << error;
        // The server passes its bound port to the callback, which fulfils this promise. SetUp
        // waits up to 10 seconds for it, so tests only run once the server is listening.
        std::promise<std::uint16_t> listening;
        auto ready = listening.get_future();
        server = std::thread([this, &listening] {
            cli::SimServeOptions o;
            o.stateFile = state;
            cli::serveSimulator(o, stop, serverOut, serverErr,
                                [&](std::uint16_t p) { listening.set_value(p); });
        });
        ASSERT_EQ(ready.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        port = ready.get();
    }
    // The stop flag must be set before join, or the join would wait for ever. The folder is
    // removed only after the server thread has ended.
    void TearDown() override {
        stop = true;
        if (server.joinable()) server.join();
        fs::remove_all(dir);
    }
    std::string url() const { return "rfc2217://127.0.0.1:" + std::to_string(port); }
    // The port defaults to this fixture's server. A different port, such as a SIM: state file, can
    // be given instead.
    NetRun device(std::vector<std::string> words, const std::string& on = {}) {
        std::vector<std::string> args{"--port", on.empty() ? url() : on};
        args.insert(args.end(), words.begin(), words.end());
        std::ostringstream out, err;
        const int code = cli::runDevice(args, out, err, dir / "default.sim");
        return {code, out.str(), err.str()};
    }
};

TEST_F(CliNetwork, EveryDeviceCommandWorksOverTheNetwork) {
    const std::string job = (dir / "two.job").string();
    {
        std::ostringstream out, err;
        ASSERT_EQ(cli::run({"compile", std::string(LASMIRA_TEST_DATA_DIR) + "/cli/two_layers.plt",
                            "-o", job, "--seed", "3"},
                           out, err),
                  0)
            << err.str();
    }
    struct Step {
        std::vector<std::string> words;
        std::string out;  // expected start of the output
    };
    const std::vector<Step> steps = {
        {{"name"}, "LASMIRA SIM\n"},
        {{"status", "--json"}, "{\"port\":\"" + url() + "\",\"name\":\"LASMIRA SIM\""},
        {{"params", "--json"}, "{\"jogStep\":200,\"jogStepMm\":1,\"startSpeed\":10,"},
        {{"system-params", "--json"}, "{\"mmPerRev\":32,\"pulsesPerRevX\":6400,"},
        {{"download", job, "--name", "two", "--verify"},
         "stored: file 1 two, 1 blocks, verified\n"},
        {{"download", job, "--name", "second"}, "stored: file 2 second, 1 blocks"},
        {{"files", "--json"}, "{\"deviceModel\":3,\"capacityBlocks\":64,\"usedBlocks\":2,"},
        {{"read", "1", (dir / "back.wxz").string()}, "read: file 1, 2 shapes, 30"},
        {{"rename", "1", "面板"}, ""},
        {{"make-current", "1"}, "current: file 1\n"},
        {{"delete", "1"}, "deleted: file 1\n"},
        {{"format", "--yes"}, "formatted: 32KB\n"},
        {{"jog", "x", "+", "--hold", "100"}, "sent: FF 0A 01 22 00\nsent: FF 0A 03 26 00\n"},
        {{"jog", "y", "-", "--step"}, "sent: FF 0F 02 21 00\n"},
        {{"frame"}, "sent: FF 0D 00\n"},
        {{"start"}, "sent: FF 87 00\n"},
        {{"pause"}, "sent: FF 47 00\n"},
        {{"stop"}, "sent: FF 27 00\n"},
        {{"home"}, "sent: FF 17 00\n"},
        {{"position"}, "X: 0 mm\n"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.words[0]);
        const NetRun r = device(s.words);
        EXPECT_EQ(r.code, 0) << r.err;
        // Only the start of each output is compared, because later text such as timings or sizes
        // may vary.
        EXPECT_EQ(r.out.substr(0, s.out.size()), s.out);
    }
    // The served simulator kept it all in its state file.
    sim::ControllerState saved;
    std::string error;
    ASSERT_TRUE(sim::loadState(state, saved, error)) << error;
    // The last two steps, delete then format, leave the saved store with no files.
    EXPECT_TRUE(saved.files.empty());
}

TEST_F(CliNetwork, FaultsSetOnTheStateFileReachTheServedSimulator) {
    const std::string simPort = "SIM:" + state.string();
    // The fault is set directly on the state file through a SIM: port, not through the network
    // server.
    ASSERT_EQ(device({"sim-fault", "never-answer"}, simPort).code, 0);
    // Taken over within a fifth of a second.
    NetRun r;
    // Polls up to 20 times, 50 ms apart, until the served simulator has picked up the fault and
    // "name" fails.
    for (int i = 0; i < 20; ++i) {
        r = device({"name"});
        if (r.code != 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.empty());
    ASSERT_EQ(device({"sim-fault", "none"}, simPort).code, 0);
    // After the fault is cleared, polls the same way until "name" succeeds again.
    for (int i = 0; i < 20; ++i) {
        r = device({"name"});
        if (r.code == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(r.out, "LASMIRA SIM\n");
}

TEST_F(CliNetwork, AnUnreachablePortFailsWithItsReason) {
    // Stops the server first, so nothing is listening on the port.
    stop = true;
    server.join();
    const NetRun r = device({"name"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot open " + url()), std::string::npos) << r.err;
    // An address with no port number is rejected with a usage message that names the HOST:PORT
    // form.
    const NetRun usage = device({"name"}, "rfc2217://nowhere");
    EXPECT_NE(usage.err.find("HOST:PORT"), std::string::npos) << usage.err;
}

TEST_F(CliNetwork, ThePortListOpensANetworkPortLikeALocalOne) {
    // The window's port provider, given the network port by its path.
    SteadyClock clock;
    QtPortProvider ports(clock, dir / "default.sim");
    QuietHost host;
    // A network port is opened by the provider directly, with no in-process simulator behind it.
    OpenedLine opened = ports.open({"127.0.0.1:" + std::to_string(port), url(), false}, host);
    ASSERT_EQ(opened.status, PortStatus::Opened) << opened.error;
    ASSERT_TRUE(opened.line);
    EXPECT_EQ(opened.simulator, nullptr);
    std::string name;
    LinkHooks hooks;
    hooks.deviceName = [&](const std::string& n) { name = n; };
    DeviceLink link(*opened.line, host, clock, hooks);
    link.Request = frame(Cmd::DeviceName);
    EXPECT_EQ(link.Transact(TransactMode::AwaitAnswer), TransactOk) << link.failureText();
    // The device name comes back padded with spaces to 16 characters: the 11 characters of
    // "LASMIRA SIM" plus 5 spaces.
    EXPECT_EQ(name, "LASMIRA SIM     ");
}

TEST(CliSimServe, UsageErrorsExitTwo) {
    // Cases in order: no --listen; --listen with no value; port 70000, which is above 65535; an
    // IPv6-style address; and an unknown option.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"sim-serve"},
                                                 {"sim-serve", "--listen"},
                                                 {"sim-serve", "--listen", "70000"},
                                                 {"sim-serve", "--listen", "::1:2217"},
                                                 {"sim-serve", "--listen", "2217", "--bogus"}}) {
        std::ostringstream out, err;
        EXPECT_EQ(cli::run(args, out, err), 2) << args.back();
        EXPECT_NE(err.str().find("usage"), std::string::npos);
    }
}

}  // namespace

// The application object owns the main thread's Qt data, which the sockets,
// the port thread and the saved files use; without it that data is never
// freed.
int main(int argc, char** argv) {
    // The application object is created before any test runs and lives until every test has
    // finished.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

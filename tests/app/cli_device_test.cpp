// lasmira-cli device: the controller simulator through the command line.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#ifdef __linux__
#include <signal.h>
#endif

#include "cli/cli.h"
#include "cli/device_command.h"
#include "cli/ports_command.h"
#include "device/qt_serial/network_devices.h"
#include "device/qt_serial/qt_ports.h"

using namespace lasmira;

namespace {

struct DeviceRun {
    int code;
    std::string out, err;
};

struct CliDevice : ::testing::Test {
    // One folder per test and process: ctest runs the cases of this suite in
    // parallel, and a shared folder would be wiped under a running case.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("lasmira_cli_device_" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
         std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::path state = dir / "bench.sim";
    void SetUp() override {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    DeviceRun device(std::vector<std::string> args) {
        std::ostringstream out, err;
        // The simulated controller and the link's waits on a test clock.
        ManualClock clock(1'000'000);
        const int code = cli::runDevice(args, out, err, dir / "default.sim", &clock);
        return {code, out.str(), err.str()};
    }
    std::string port() const { return "SIM:" + state.string(); }
};

TEST_F(CliDevice, ReadsTheSimulatedController) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"name"}, "LASMIRA SIM\n"},
        {{"status", "--json"},
         "{\"port\":\"" + port() +
             "\",\"name\":\"LASMIRA "
             "SIM\",\"running\":false,\"ready\":true,\"status\":\"设备就绪\"}\n"},
        {{"params", "--json"},
         "{\"jogStep\":200,\"jogStepMm\":1,\"startSpeed\":10,\"accel\":50,\"maxSpeed\":100,"
         "\"homeSpeed\":50,\"homeX\":0,\"homeY\":0,\"homeXMm\":0,\"homeYMm\":0,\"laserPower\":128,"
         "\"laserPowerPercent\":50,\"laserMode\":0,\"speedFactor\":1}\n"},
        {{"system-params", "--json"},
         "{\"mmPerRev\":32,\"pulsesPerRevX\":6400,\"pulsesPerRevY\":6400,\"pulsesPerMmX\":200,"
         "\"pulsesPerMmY\":200,\"tableWidth\":1300,\"tableHeight\":900,\"engraveBuffer\":0,"
         "\"backlashX\":0,\"backlashY\":0,\"compRangeX\":0,\"compRangeY\":0,\"reverseOffsetX\":0,"
         "\"reverseOffsetY\":0}\n"},
        {{"position"}, "X: 0 mm\nY: 0 mm\nRawX: -1\nRawY: -1\n"},
    };
    for (const auto& [words, expected] : cases) {
        std::vector<std::string> args{"--port", port()};
        args.insert(args.end(), words.begin(), words.end());
        const DeviceRun r = device(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, expected);
    }
    EXPECT_TRUE(std::filesystem::exists(state));
    // Port SIM keeps its state in the given default file.
    EXPECT_EQ(device({"--port", "SIM", "name"}).out, "LASMIRA SIM\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "default.sim"));
}

TEST_F(CliDevice, LinkFailuresExitOneWithTheMessage) {
    for (const char* fault : {"never-answer", "hold-cts", "line-fails"}) {
        SCOPED_TRACE(fault);
        ASSERT_EQ(device({"--port", port(), "sim-fault", "none"}).code, 0);
        ASSERT_EQ(device({"--port", port(), "sim-fault", fault}).code, 0);
        for (const char* command : {"name", "status", "params", "system-params", "position"}) {
            const DeviceRun r = device({"--port", port(), command});
            EXPECT_EQ(r.code, 1) << command;
            EXPECT_TRUE(r.out.empty());
            EXPECT_NE(r.err.find("设备没有响应"), std::string::npos) << r.err;
        }
    }
}

TEST_F(CliDevice, UsageErrorsExitTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"name"},                              // no port
        {"--port", "SIM"},                     // no command
        {"--port", "SIM", "dance"},            // unknown command
        {"--port", "SIM", "name", "--json"},   // no JSON for a name
        {"--port", "SIM", "--bogus", "name"},  // unknown option
        {"--port", "SIM", "--send-delay", "x", "name"},
        {"--port", "/dev/null", "sim-fault", "mute"},  // faults only for the simulator
        {"--port", "SIM", "sim-fault", "late"},        // needs a count
        {"--port", "SIM", "sim-fault", "gremlins"},
        {"--port", "SIM", "jog", "z", "+"},
        {"--port", "SIM", "jog", "x"},
        {"--port", "SIM", "start", "now"},
        {"--port", "SIM", "--step", "start"},
        {"--port", "SIM", "--step", "--hold", "5", "jog", "x", "+"},
        {"--port", "SIM", "--hold", "20000", "jog", "x", "+"},
        {"--port", "SIM", "set-params"},
    };
    for (const auto& args : cases) {
        const DeviceRun r = device(args);
        EXPECT_EQ(r.code, 2) << args.back();
        EXPECT_NE(r.err.find("usage"), std::string::npos);
    }
    // A damaged state file is not replaced: the port does not open.
    std::ofstream(state) << "junk";
    const DeviceRun r = device({"--port", port(), "name"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot open"), std::string::npos);
}

TEST_F(CliDevice, MachineControlSendsItsRequests) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"start"}, "sent: FF 87 00\n"},
        {{"pause"}, "sent: FF 47 00\n"},
        {{"stop", "--json"}, "{\"command\":\"stop\",\"sent\":[\"FF 27 00\"]}\n"},
        {{"home"}, "sent: FF 17 00\n"},
        {{"frame"}, "sent: FF 0D 00\n"},
        {{"jog", "x", "-"}, "sent: FF 0A 01 23 00\nsent: FF 0A 03 26 00\n"},
        {{"jog", "y", "+", "--hold", "0"}, "sent: FF 0A 02 22 00\nsent: FF 0A 03 26 00\n"},
        {{"jog", "x", "+", "--step"}, "sent: FF 0F 01 20 00\n"},
        {{"jog", "y", "-", "--step"}, "sent: FF 0F 02 21 00\n"},
    };
    for (const auto& [words, expected] : cases) {
        std::vector<std::string> args{"--port", port()};
        args.insert(args.end(), words.begin(), words.end());
        const DeviceRun r = device(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, expected);
    }
    // A continuous jog moved the head and was stopped: it stays where it is.
    const std::string here = device({"--port", port(), "position"}).out;
    EXPECT_NE(here, "X: 0 mm\nY: 0 mm\nRawX: -1\nRawY: -1\n");
    EXPECT_EQ(device({"--port", port(), "position"}).out, here);
}

TEST_F(CliDevice, SetParamsWritesWhatFitsAndRefusesTheRest) {
    const auto file = dir / "params.json";
    auto set = [&](const std::string& json) {
        std::ofstream(file) << json;
        return device({"--port", port(), "set-params", file.string()});
    };
    // At 200 pulses per mm: 150 mm/s -> word 3000 = 0x0BB8; 12.5 mm -> 2500 = 0x09C4;
    // 40 % -> 102 = 0x66; the untouched fields keep the simulator's values.
    DeviceRun r = set(R"({"maxSpeed":150,"laserPowerPercent":40,"homeXMm":12.5,"laserMode":255})");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "sent: FF 09 C8 00 E8 03 B8 0B FF 00 C8 00 00 00 00 C8 00 00 00 C8 66 00 00 09 C4 "
              "00 00 00 00 00 00 00 00 E8 03 00\n");
    const std::string written = device({"--port", port(), "params", "--json"}).out;
    EXPECT_NE(written.find("\"maxSpeed\":150,"), std::string::npos) << written;
    EXPECT_NE(written.find("\"homeXMm\":12.5,"), std::string::npos) << written;
    EXPECT_NE(written.find("\"laserMode\":255,"), std::string::npos) << written;

    const std::vector<std::pair<std::string, std::string>> refused = {
        {R"({"laserPowerPercent":100.5})", "此值必须为介于0到100之间的有效数字"},
        {R"({"jogStepMm":0})", "此值必须为大于0的有效数字"},
        {R"({"homeSpeed":-1})", "此值必须为大于0的有效数字"},
        {R"({"maxSpeed":3300})", "最高速度"},  // word 66000 does not fit 16 bits
        {R"({"homeYMm":2e7})", "复位坐标Y"},
    };
    for (const auto& [json, message] : refused) {
        r = set(json);
        EXPECT_EQ(r.code, 1) << json;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
    for (const char* bad : {"[1]", R"({"speed":1})", R"({"maxSpeed":"fast"})", "{"}) {
        EXPECT_EQ(set(bad).code, 2) << bad;
    }
    EXPECT_EQ(device({"--port", port(), "params", "--json"}).out, written);
}

TEST_F(CliDevice, SetParamsReportsAWriteThatReadsBackOtherwise) {
    // Byte 3 of every answer (the acceleration's low byte) arrives inverted:
    // the record read agrees with itself, so it is written, but what the
    // controller then holds does not read back as written.
    ASSERT_EQ(device({"--port", port(), "sim-fault", "corrupt", "3"}).code, 0);
    const auto file = dir / "power.json";
    std::ofstream(file) << R"({"laserPowerPercent":40})";
    const DeviceRun r = device({"--port", port(), "set-params", file.string()});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.err.find("read back differ from those written"), std::string::npos) << r.err;
}

#ifdef __linux__
// Whether process `pid` catches signal `sig` (its SigCgt mask in /proc).
bool catches(qint64 pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1u;
    return false;
}

TEST_F(CliDevice, SignalsDuringAJogSendTheStopFirst) {
    const QString simPort = QString::fromStdString(port());
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        ASSERT_EQ(device({"--port", port(), "sim-reset"}).code, 0);
        QProcess p;
        p.start(LASMIRA_CLI,
                QStringList{"device", "--port", simPort, "jog", "x", "+", "--hold", "10000"});
        ASSERT_TRUE(p.waitForStarted(30000));
        // The handlers go in just before the move request: wait for them,
        // then let the head travel a little.
        for (int i = 0; i < 300 && !catches(p.processId(), sig); ++i) QThread::msleep(20);
        ASSERT_TRUE(catches(p.processId(), sig));
        QThread::msleep(300);
        ASSERT_EQ(p.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(p.processId()), sig);
        ASSERT_TRUE(p.waitForFinished(30000));
        // The process ends by the signal itself, after the stop.
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(p.exitCode(), sig);
        EXPECT_NE(p.readAllStandardError().toStdString().find("the jog was stopped"),
                  std::string::npos);
        // Only the jog stop stores where a continuous move took the head.
        const DeviceRun at = device({"--port", port(), "position"});
        ASSERT_EQ(at.code, 0) << at.err;
        EXPECT_NE(at.out, "X: 0 mm\nY: 0 mm\nRawX: -1\nRawY: -1\n");
    }
}
#endif

// What `params --json` prints can be edited and written back: a field equal
// to what was printed keeps the device's exact value, a changed one is the
// edit, and a value in pulses and its twin in mm (or percent) must agree
// when both were changed.
TEST_F(CliDevice, SetParamsTakesWhatParamsPrints) {
    const auto file = dir / "params.json";
    const auto read = [&] {
        const DeviceRun r = device({"--port", port(), "params", "--json"});
        EXPECT_EQ(r.code, 0) << r.err;
        return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    };
    struct Case {
        const char* edits;  // merged into the object params printed
        int code;
        const char* expect;  // fields params prints afterwards, or the message
    };
    const Case cases[] = {
        // 201 pulses is 1.005 mm: printed rounded, kept exact by later writes.
        {R"({"homeX":201})", 0, R"({"homeX":201})"},
        {R"({"maxSpeed":120})", 0, R"({"maxSpeed":120,"homeX":201})"},
        // Power 129 prints as 51 %, which would be written back as 130.
        {R"({"laserPower":129})", 0, R"({"laserPower":129,"laserPowerPercent":51})"},
        {R"({"accel":60})", 0, R"({"accel":60,"laserPower":129,"homeX":201})"},
        {R"({"homeYMm":2.5})", 0, R"({"homeY":500,"homeX":201})"},
        {R"({"jogStep":400,"jogStepMm":2})", 0, R"({"jogStep":400,"jogStepMm":2})"},
        {R"({"speedFactor":1.5})", 0, R"({"speedFactor":1,"jogStep":400})"},
        {R"({"jogStep":600,"jogStepMm":5})", 2, "jogStep and jogStepMm disagree"},
        {R"({"laserPower":10,"laserPowerPercent":50})", 2,
         "laserPower and laserPowerPercent disagree"},
        {R"({"jogStep":1.5})", 2, "jogStep must be a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edits);
        QJsonObject o = read();
        const QJsonObject edits = QJsonDocument::fromJson(c.edits).object();
        for (auto it = edits.begin(); it != edits.end(); ++it) o[it.key()] = it.value();
        std::ofstream(file) << QJsonDocument(o).toJson().toStdString();
        const DeviceRun r = device({"--port", port(), "set-params", file.string()});
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.code != 0) {
            EXPECT_NE(r.err.find(c.expect), std::string::npos) << r.err;
            continue;
        }
        const QJsonObject now = read();
        const QJsonObject expected = QJsonDocument::fromJson(c.expect).object();
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(now[it.key()].toDouble(), it.value().toDouble()) << it.key().toStdString();
    }
}

TEST_F(CliDevice, TheProgramRunsTheSimulator) {
    QProcess p;
    p.start(LASMIRA_CLI, QStringList{"device", "--port", QString::fromStdString(port()), "name"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardOutput().toStdString(), "LASMIRA SIM\n");
}

// The ports are numbered as the device list numbers them, the simulator
// last; the path is what `device --port` takes.
TEST(CliPorts, ListsThePortsTheProgramScans) {
    ManualClock clock;
    QtPortProvider fixed(clock, "unused.sim");
    fixed.setSystemPorts({"/dev/ttyS2", "/dev/ttyUSB0"});
    std::ostringstream text, json, err;
    EXPECT_EQ(cli::runPorts({"ports"}, fixed, text, err), 0);
    EXPECT_EQ(text.str(),
              "1\tttyS2\t/dev/ttyS2\n2\tttyUSB0\t/dev/ttyUSB0\n3\tSIM\tSIM\t(simulator)\n");
    EXPECT_EQ(cli::runPorts({"ports", "--json"}, fixed, json, err), 0);
    const QJsonArray list =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.str())).object()["ports"].toArray();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[1].toObject()["path"].toString(), "/dev/ttyUSB0");
    EXPECT_EQ(list[2].toObject()["number"].toInt(), 3);
    EXPECT_TRUE(list[2].toObject()["simulator"].toBool());
    EXPECT_EQ(cli::runPorts({"ports", "--all"}, fixed, text, err), 2);

    // The machine's own ports: every one a device that exists, in the
    // program's stable order, then the simulator.
    QtPortProvider real(clock, "unused.sim");
    const std::vector<PortInfo> ports = real.ports();
    ASSERT_FALSE(ports.empty());
    EXPECT_TRUE(ports.back().simulator);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i + 1 < ports.size(); ++i) {
#ifndef _WIN32  // COM1..COM16 are listed whether they exist or not
        EXPECT_TRUE(std::filesystem::exists(ports[i].path)) << ports[i].path;
#endif
        paths.push_back(ports[i].path);
    }
    std::vector<std::string> sorted = paths;
    QtPortProvider::sortPortPaths(sorted);
    EXPECT_EQ(paths, sorted);
}

// The network devices added in the window come from the per-user store
// (entries that are not HOST:PORT and repeats dropped) and are listed after
// the serial ports, before the simulator, with the path `device --port` takes.
TEST(CliPorts, ListsTheRememberedNetworkDevices) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings store(dir.filePath(QStringLiteral("user.ini")), QSettings::IniFormat);
    store.setValue(
        QStringLiteral("NetworkDevices/Devices"),
        QStringList{"192.168.1.20:4001", "no port", "192.168.1.20:4001", "[::1]:2217", "host:0"});
    store.setValue(QStringLiteral("NetworkDevices/Chosen"), QStringLiteral("elsewhere:1"));
    NetworkDevices remembered = NetworkDevices::load(store);
    EXPECT_EQ(remembered.devices, (std::vector<std::string>{"192.168.1.20:4001", "[::1]:2217"}));
    EXPECT_EQ(remembered.chosen, "");  // not one of the devices
    NetworkDevices::saveChosen(store, "[::1]:2217");
    EXPECT_EQ(NetworkDevices::load(store).chosen, "[::1]:2217");

    ManualClock clock;
    QtPortProvider fixed(clock, "unused.sim");
    fixed.setSystemPorts({"/dev/ttyS0"});
    fixed.setNetworkDevices(remembered.devices);
    std::ostringstream text, json, err;
    EXPECT_EQ(cli::runPorts({"ports"}, fixed, text, err), 0);
    EXPECT_EQ(text.str(),
              "1\tttyS0\t/dev/ttyS0\n"
              "2\t192.168.1.20:4001\trfc2217://192.168.1.20:4001\t(network)\n"
              "3\t[::1]:2217\trfc2217://[::1]:2217\t(network)\n"
              "4\tSIM\tSIM\t(simulator)\n");
    EXPECT_EQ(cli::runPorts({"ports", "--json"}, fixed, json, err), 0);
    const QJsonArray list =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.str())).object()["ports"].toArray();
    ASSERT_EQ(list.size(), 4);
    EXPECT_FALSE(list[0].toObject()["network"].toBool());
    EXPECT_TRUE(list[1].toObject()["network"].toBool());
    EXPECT_EQ(list[2].toObject()["path"].toString(), "rfc2217://[::1]:2217");
    EXPECT_FALSE(list[3].toObject()["network"].toBool());
}

}  // namespace

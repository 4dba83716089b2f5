// The port scan, the device probe, port switching, the status timer's work
// and the parameter requests with their messages, against the simulator and
// the scripted line on a manual clock.
#include "device/discovery.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "device/param_io.h"
#include "device/sim/simulator.h"
#include "device/status_poller.h"
#include "fake_line.h"
#include "test_util.h"

namespace lasmira {
namespace {

using test::FakeHost;
using test::FakeLine;
using test::hex;

// What sits behind a port of the fake machine.
enum class Behind { Absent, Held, Silent, Named, Anonymous };

struct FakePorts : PortProvider {
    ManualClock& clock;
    std::vector<std::pair<std::string, Behind>> list;
    std::map<std::string, std::string> names;  // device names of the Named ports
    std::vector<std::string> opened;           // every successful open, in order
    std::map<std::string, sim::Simulator*> live;

    explicit FakePorts(ManualClock& c) : clock(c) {}

    std::vector<PortInfo> ports() override {
        std::vector<PortInfo> out;
        for (const auto& [path, behind] : list)
            out.push_back({path.substr(path.rfind('/') + 1), path, path == "SIM"});
        return out;
    }
    OpenedLine open(const PortInfo& port, Host&) override {
        OpenedLine out;
        Behind behind = Behind::Absent;
        for (const auto& [path, b] : list)
            if (path == port.path) behind = b;
        if (behind == Behind::Absent) return out;
        if (behind == Behind::Held) {
            out.status = PortStatus::InUse;
            return out;
        }
        sim::ControllerState state = sim::factoryState();
        if (names.count(port.path)) state.name = names[port.path];
        auto simulator = std::make_unique<sim::Simulator>(clock, state);
        simulator->faults().neverAnswer = behind == Behind::Silent;
        simulator->faults().dropAnswerBytes = behind == Behind::Anonymous ? 1 : 0;
        live[port.path] = simulator.get();
        out.simulator = simulator.get();
        out.line = std::move(simulator);
        out.status = PortStatus::Opened;
        opened.push_back(port.path);
        return out;
    }
};

struct DiscoveryFixture : ::testing::Test {
    ManualClock clock{1000};
    FakeHost host;
    FakePorts ports{clock};
    Settings settings;
    double speedFactor = 1.0;
    ClosedLine none;
    DeviceLink link{none, host, clock};
    int paramsShown = 0;
    DeviceDiscovery discovery{link,
                              host,
                              clock,
                              ports,
                              settings,
                              speedFactor,
                              DiscoveryHooks{{}, {}, [this] { ++paramsShown; }, {}, {}}};

    void machine() {
        ports.list = {{"/dev/ttyS0", Behind::Absent},
                      {"/dev/ttyS1", Behind::Held},
                      {"/dev/ttyS2", Behind::Silent},
                      {"/dev/ttyUSB0", Behind::Named},
                      {"/dev/ttyUSB1", Behind::Anonymous},
                      {"/dev/ttyUSB2", Behind::Named},
                      {"SIM", Behind::Named}};
        ports.names["/dev/ttyUSB0"] = "LASER-A         ";
        ports.names["/dev/ttyUSB2"] = "LASER-B         ";
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& item : discovery.items()) out.push_back(item.key + " " + item.text);
        return out;
    }
    const DeviceListItem& selectedItem() const {
        return discovery.items().at(static_cast<std::size_t>(discovery.selected()));
    }
};

TEST_F(DiscoveryFixture, ScanListsEveryPortAndOpensTheSavedDevicePort) {
    machine();
    settings.PortName = "6";
    discovery.ScanPorts();
    EXPECT_EQ(texts(), (std::vector<std::string>{"P2 ttyS1(已被占用)", "P3 ttyS2(无设备)",
                                                 "P4 ttyUSB0(LASER-A)", "P5 ttyUSB1(匿名设备)",
                                                 "P6 ttyUSB2(LASER-B)", "P7 SIM(模拟控制器)",
                                                 "S 刷新设备列表"}));
    EXPECT_EQ(discovery.items().back().image, "S7");
    EXPECT_EQ(discovery.items()[2].tooltip, "/dev/ttyUSB0");
    EXPECT_EQ(discovery.openKey(), "P6");
    EXPECT_EQ(selectedItem().key, "P6");
    EXPECT_EQ(discovery.PortNames[0], "6");
    EXPECT_EQ(settings.PortName, "6");
    EXPECT_FALSE(link.DeviceReady);
    EXPECT_TRUE(host.messages.empty());
    // The held port was never opened, nor the simulator asked.
    for (const std::string& path : ports.opened) {
        EXPECT_NE(path, "/dev/ttyS1");
        EXPECT_NE(path, "SIM");
    }
}

TEST_F(DiscoveryFixture, ScanChoosesThePortToOpen) {
    struct Case {
        const char* saved;
        std::vector<std::pair<std::string, Behind>> ports;
        const char* opened;  // key, "" none
    };
    const Case cases[] = {
        // A saved port that holds no device: the first device port.
        {"1", {{"/a", Behind::Silent}, {"/b", Behind::Named}, {"/c", Behind::Named}}, "P2"},
        {"3", {{"/a", Behind::Silent}, {"/b", Behind::Named}, {"/c", Behind::Named}}, "P3"},
        // An anonymous device counts as a device.
        {"9", {{"/a", Behind::Silent}, {"/b", Behind::Anonymous}}, "P2"},
        // No device at all: the first free port.
        {"1", {{"/a", Behind::Held}, {"/b", Behind::Silent}, {"/c", Behind::Silent}}, "P2"},
        // The simulator only when it is the saved choice.
        {"SIM", {{"/a", Behind::Named}, {"SIM", Behind::Named}}, "P2"},
        {"0", {{"/a", Behind::Silent}, {"SIM", Behind::Named}}, "P1"},
    };
    for (const Case& c : cases) {
        ports.list = c.ports;
        settings.PortName = c.saved;
        discovery.ScanPorts();
        EXPECT_EQ(discovery.openKey(), c.opened) << c.saved;
        EXPECT_TRUE(host.messages.empty()) << c.saved;
    }
}

TEST_F(DiscoveryFixture, NothingUsableShowsTheThreeLinesAndOnlyTheRefreshItem) {
    ports.list = {{"/a", Behind::Absent}, {"/b", Behind::Held}};
    settings.PortName = "2";
    discovery.ScanPorts();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], NoPortMessage);
    EXPECT_EQ(texts(), (std::vector<std::string>{"P2 b(已被占用)", "S 刷新设备列表"}));
    EXPECT_EQ(selectedItem().key, "S");
    EXPECT_EQ(discovery.PortNames[0], "0");
    EXPECT_FALSE(discovery.portOpen());
}

TEST_F(DiscoveryFixture, ProbeLoadsTheDeviceAndMarksItsItem) {
    machine();
    settings.PortName = "4";
    discovery.ScanPorts();
    ASSERT_TRUE(discovery.ProbeDevice());
    EXPECT_EQ(settings.TableWidth, 1300);  // the simulator's system parameters
    EXPECT_GT(settings.PulsesPerMmX, 0.0);
    EXPECT_EQ(settings.Device.JogStep, 200);
    EXPECT_EQ(paramsShown, 1);
    EXPECT_EQ(selectedItem().image, "S6");
    EXPECT_EQ(selectedItem().text, "ttyUSB0(LASER-A)");
    const auto& log = ports.live["/dev/ttyUSB0"]->frameLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], hex("FF 1B 00"));
    EXPECT_EQ(log[1], hex("FF 08 00"));
    EXPECT_EQ(log[2], hex("FF 19 00"));
}

TEST_F(DiscoveryFixture, ProbeOfASilentPortFailsWithoutATransaction) {
    ports.list = {{"/a", Behind::Silent}};
    discovery.ScanPorts();
    const std::int64_t before = clock.nowMs();
    EXPECT_FALSE(discovery.ProbeDevice());
    EXPECT_LT(clock.nowMs() - before, 100);  // the handshake only, no one-second time-out
    EXPECT_TRUE(ports.live["/a"]->frameLog().empty());
}

TEST_F(DiscoveryFixture, SwitchingPorts) {
    machine();
    settings.PortName = "4";
    discovery.ScanPorts();
    link.DeviceReady = discovery.ProbeDevice();
    ASSERT_TRUE(link.DeviceReady);
    const int p6 = 4;  // item index of P6

    // While a transfer runs the operator is asked first; No keeps the port.
    link.ReceivePending = true;
    host.reply = Answer::No;
    discovery.ImageCombo2_Click(p6);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], SwitchWhileBusyQuestion);
    EXPECT_EQ(discovery.openKey(), "P4");
    EXPECT_EQ(selectedItem().key, "P4");
    link.ReceivePending = false;

    // Otherwise no question: the new port is opened and probed.
    discovery.ImageCombo2_Click(p6);
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(discovery.openKey(), "P6");
    EXPECT_EQ(discovery.PortNames[0], "6");
    EXPECT_TRUE(link.DeviceReady);
    EXPECT_EQ(selectedItem().text, "ttyUSB2(LASER-B)");

    // A port that no longer opens: back to the one that was open, silently.
    ports.list[3].second = Behind::Absent;
    discovery.ImageCombo2_Click(2);  // P4
    EXPECT_EQ(discovery.openKey(), "P6");
    EXPECT_EQ(selectedItem().key, "P6");
    EXPECT_TRUE(discovery.portOpen());
    EXPECT_EQ(host.messages.size(), 1u);
}

// ---------------------------------------------------------------- status timer

struct PollerFixture : DiscoveryFixture {
    std::string label4, panel1, current, last;
    bool download = false;
    int readyShown = 0;
    StatusPoller poller{link, discovery, clock, view()};

    StatusView view() {
        StatusView v;
        v.state = [this](const std::string& l, const std::string& p) {
            label4 = l;
            panel1 = p;
        };
        v.currentRun = [this](const std::string& t) { current = t; };
        v.lastRun = [this](const std::string& t) { last = t; };
        v.downloadEnabled = [this](bool on) { download = on; };
        v.deviceReady = [this] { ++readyShown; };
        return v;
    }
    void tick() {
        clock.advance(StatusPoller::IntervalMs);
        poller.Timer1_Timer();
    }
};

TEST_F(PollerFixture, ProbeSpreadOverTicksOneRequestEach) {
    ports.list = {{"SIM", Behind::Named}};
    settings.PortName = "SIM";
    discovery.ScanPorts();
    sim::Simulator& sim = *ports.live["SIM"];
    int ticks = 0;
    while (!link.DeviceReady && ticks < 10) {
        const std::size_t before = sim.frameLog().size();
        const std::int64_t start = clock.nowMs();
        tick();
        ++ticks;
        EXPECT_LE(sim.frameLog().size() - before, 1u) << "tick " << ticks;
        EXPECT_LT(clock.nowMs() - start - StatusPoller::IntervalMs, 1100) << "tick " << ticks;
    }
    EXPECT_EQ(ticks, 4);  // system, device parameters, file table (no hook here), name
    EXPECT_EQ(label4, ReadyLabel);
    EXPECT_EQ(panel1, ReadyPanel);
    EXPECT_TRUE(download);
    EXPECT_EQ(readyShown, 1);
    EXPECT_EQ(selectedItem().image, "S6");
    // Ready: the ticks that follow ask nothing.
    const std::size_t settled = sim.frameLog().size();
    tick();
    tick();
    EXPECT_EQ(sim.frameLog().size(), settled);

    // Suspended ticks do nothing at all.
    {
        StatusPoller::Pause pause(poller);
        label4.clear();
        tick();
        EXPECT_EQ(label4, "");
    }
    tick();
    EXPECT_EQ(label4, ReadyLabel);
}

TEST_F(PollerFixture, NoDeviceNoPortAndTheRunClock) {
    // No port open: a tick reads nothing and says so.
    poller.Timer1_Timer();
    EXPECT_EQ(label4, NoDeviceLabel);
    EXPECT_EQ(panel1, NoDevicePanel);

    // A port that holds DSR high with nothing answering (a virtual machine's
    // serial port does this): no device, no run, no clock.
    FakeLine line{clock};
    link.setLine(line);
    line.acceptRts = false;
    line.dsr = true;
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(label4, NoDeviceLabel);
    EXPECT_EQ(panel1, NoDevicePanel);
    EXPECT_EQ(current, "");
    EXPECT_EQ(last, "");

    // A device that answered the probe runs a job (DSR high).
    line.dsr = false;
    link.DeviceReady = true;
    tick();
    line.dsr = true;
    tick();
    EXPECT_EQ(label4, RunningLabel);
    EXPECT_EQ(panel1, RunningPanel);
    EXPECT_FALSE(download);
    for (int i = 0; i < 4; ++i) tick();  // 1.4 s after the first running tick
    EXPECT_EQ(current, "当前加工时间：00：00：01.4");
    line.dsr = false;
    tick();
    EXPECT_EQ(label4, ReadyLabel);
    EXPECT_TRUE(download);
    line.dsr = true;
    tick();
    EXPECT_EQ(last, "上次加工时间：00：00：01.4");
    EXPECT_EQ(current, "当前加工时间：00：00：00.0");
    EXPECT_TRUE(line.requests.empty());
    link.DeviceReady = false;
    link.setLine(none);
}

// What the operator sent decides what a low DSR means: a pause keeps the
// job's clock, a frame trace is not timed.
TEST_F(PollerFixture, PauseKeepsTheClockAndTheFrameTraceIsNotTimed) {
    FakeLine line{clock};
    link.setLine(line);
    line.acceptRts = false;
    link.DeviceReady = true;
    tick();
    // Runs whose DSR is high for `ticks` ticks each; before each run and
    // after each its action, or none.
    struct Step {
        std::optional<MachineAction> before;
        int ticks;
        std::optional<MachineAction> after;
        const char* label;    // after the run, DSR low
        const char* current;  // after the run
        const char* last;
    };
    const Step steps[] = {
        // A job runs 1.4 s and is paused: "暂停", the clock stays. (The
        // first run's start shows the empty previous run.)
        {MachineAction::Start, 5, MachineAction::Pause, PausedLabel, "当前加工时间：00：00：01.4",
         "上次加工时间：00：00：00.0"},
        // Resumed for 0.7 s more: the same job, 2.1 s; the pause was not counted.
        {MachineAction::Start, 3, std::nullopt, ReadyLabel, "当前加工时间：00：00：02.1",
         "上次加工时间：00：00：00.0"},
        // The frame trace: neither a new run nor time.
        {MachineAction::Frame, 4, std::nullopt, ReadyLabel, "当前加工时间：00：00：02.1",
         "上次加工时间：00：00：00.0"},
        // The next job: the previous one's 2.1 s move to panel 5.
        {MachineAction::Start, 2, MachineAction::Pause, PausedLabel,
         "当前加工时间：00：00：00.3", "上次加工时间：00：00：02.1"},
        // A trace while paused keeps the pause; stopping ends the job.
        {MachineAction::Frame, 3, MachineAction::Stop, ReadyLabel, "当前加工时间：00：00：00.3",
         "上次加工时间：00：00：02.1"},
    };
    int k = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(k++);
        if (s.before) poller.noteAction(*s.before);
        line.dsr = true;
        for (int i = 0; i < s.ticks; ++i) {
            tick();
            EXPECT_EQ(label4, RunningLabel);
        }
        if (s.after) poller.noteAction(*s.after);
        line.dsr = false;
        tick();
        EXPECT_EQ(label4, s.label);
        EXPECT_EQ(panel1, s.label == PausedLabel ? PausedPanel : ReadyPanel);
        EXPECT_EQ(current, s.current);
        EXPECT_EQ(last, s.last);
    }
    link.DeviceReady = false;
    link.setLine(none);
}

TEST(RunClock, Text) {
    EXPECT_EQ(runClockText(0, 1, 5.3f), "00：01：05.3");
    EXPECT_EQ(runClockText(12, 59, 0.04f), "12：59：00.0");
}

// ---------------------------------------------------------------- parameters

struct ParamFixture : ::testing::Test {
    ManualClock clock{1000};
    FakeLine line{clock};
    FakeHost host;
    DeviceLink link{line, host, clock};
    Settings s;

    void answerWith(const std::string& bytes) {
        line.respond = [b = hex(bytes)](const Bytes&) { return b; };
    }
};

TEST_F(ParamFixture, SystemReadTakesAllOrNothing) {
    s.MmPerRev = 24;
    s.TableWidth = 600;
    // MmPerRev 0: nothing taken, failure with code 0.
    answerWith(
        "1B 55 00 00 00 00 00*4 00 19 00 19 14 05 84 03 05 FB 32 00 E7 FF 00 00 FA 00 AA 00");
    EXPECT_EQ(ReadSystemParams(&link, s, host, Report::Always), -1);
    EXPECT_EQ(s.TableWidth, 600);
    EXPECT_EQ(host.messages.back(), "提取系统参数失败，错误号：0");
    // A good answer: every field, and the derived pulses per millimetre.
    answerWith(
        "1B 55 00 00 C0 41 00*4 00 19 00 19 14 05 84 03 05 FB 32 00 E7 FF 00 00 FA 00 AA 00");
    EXPECT_EQ(ReadSystemParams(&link, s, host, Report::Always), 0);
    EXPECT_EQ(s.TableWidth, 1300);
    EXPECT_FLOAT_EQ(s.BacklashY, -0.05f);
    EXPECT_DOUBLE_EQ(s.PulsesPerMmX, 6400.0 / 24);
    EXPECT_EQ(host.messages.back(), "提取系统参数成功");
    // Silent: nothing shown.
    const std::size_t shown = host.messages.size();
    EXPECT_EQ(ReadSystemParams(&link, s, host, Report::Silent), 0);
    EXPECT_EQ(host.messages.size(), shown);
    // A request that did not take place does not take the older answer.
    line.acceptRts = false;
    s.TableWidth = 600;
    EXPECT_EQ(ReadSystemParams(&link, s, host, Report::Silent), -1);
    EXPECT_EQ(s.TableWidth, 600);
}

TEST_F(ParamFixture, WritesReportTheirOutcome) {
    s.MmPerRev = 24;
    s.PulsesPerRevX = s.PulsesPerRevY = 6400;
    s.computeDerived();
    s.Device.JogStep = 100;
    s.Device.MaxSpeed = s.Device.StartSpeed = s.Device.Accel = s.Device.HomeSpeed = 10;
    struct Case {
        const char* answer;
        bool controller;  // false: nothing takes the line
        int code;
        const char* system;
        const char* device;
    };
    const Case cases[] = {
        {"", true, 0, "提交系统参数成功", "提交设备参数成功"},
        {"FF 38", true, 0x38, "提交系统参数失败，错误号：56", "提交设备参数失败，错误号：56"},
        // A request that never left is no success.
        {"", false, -1, "提交系统参数失败，错误号：0", "提交设备参数失败，错误号：0"},
    };
    for (const Case& c : cases) {
        answerWith(c.answer);
        line.acceptRts = c.controller;
        host.messages.clear();
        EXPECT_EQ(WriteSystemParams(&link, s, host, Report::Always), c.code) << c.system;
        EXPECT_EQ(WriteDeviceParams(&link, s, 1.0, host, Report::Always), c.code);
        // The 0x38 answer also shows the dispatcher's own message.
        ASSERT_GE(host.messages.size(), 2u);
        EXPECT_EQ(host.messages[host.messages.size() - 1], c.device);
        EXPECT_NE(std::find(host.messages.begin(), host.messages.end(), c.system),
                  host.messages.end());
    }
}

TEST_F(ParamFixture, ValuesThatDoNotFitAreRefusedBeforeAnythingIsSent) {
    s.MmPerRev = 24;
    s.PulsesPerRevX = s.PulsesPerRevY = 6400;
    s.BacklashX = 1.28f;  // 128 does not fit a signed byte
    EXPECT_EQ(WriteSystemParams(&link, s, host, Report::Silent), -1);
    ASSERT_EQ(host.messages.size(), 1u);  // shown even to a silent caller
    EXPECT_NE(host.messages[0].find("X轴间隙(mm)"), std::string::npos);
    s.computeDerived();
    s.Device.JogStep = 0;
    EXPECT_EQ(WriteDeviceParams(&link, s, 1.0, host, Report::Silent), -1);
    EXPECT_TRUE(line.requests.empty());
}

TEST_F(ParamFixture, HeadPosition) {
    answerWith("00 FF FF FF FF 00 00 0A 6F");  // X -1, Y 2671
    const auto h = ReadHeadPosition(link, 6400.0 / 24, 6400.0 / 24);
    ASSERT_TRUE(h);
    EXPECT_EQ(line.requests.back(), hex("FF 15 00"));
    EXPECT_DOUBLE_EQ(h->xMm, 0.0);
    EXPECT_DOUBLE_EQ(h->yMm, 10.02);  // 2672 / 266.67
    answerWith("00 FF FF FF FF 00 00 0A");
    EXPECT_FALSE(ReadHeadPosition(link, 6400.0 / 24, 6400.0 / 24));
    answerWith("FF 2A");
    EXPECT_FALSE(ReadHeadPosition(link, 6400.0 / 24, 6400.0 / 24));
}

}  // namespace
}  // namespace lasmira

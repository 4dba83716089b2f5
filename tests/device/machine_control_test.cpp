/*
 * Checks the machine-control layer at three levels. First, the exact request bytes built for
 * machine actions, held buttons and parameter writes. Second, the fit and operator-input rules
 * that refuse parameter values before they are encoded. Third, MachineControl driven through a
 * DeviceLink against the simulator. The fixture tests set host.onEvents, which fires while the
 * link waits for a transaction (as the LinkBusy checks show), to release a button while the line
 * is busy; they then check the frame order in the simulator's log, the owed release and the
 * simulated laser state.
 */
#include "device/machine_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "device/param_io.h"
#include "device/params.h"
#include "device/sim/simulator.h"
#include "fake_line.h"
#include "test_util.h"

namespace lasmira {
namespace {

using test::FakeHost;
using test::hex;

// Each case pairs a built request with its expected hex. The laser press and release bytes are the
// same whether or not the flag is set, while every jog request changes with it.
TEST(MachineRequests, GoldenBytes) {
    const std::vector<std::pair<Bytes, std::string>> cases = {
        {machineRequest(MachineAction::Start), "FF 87 00"},
        {machineRequest(MachineAction::Pause), "FF 47 00"},
        {machineRequest(MachineAction::Stop), "FF 27 00"},
        {machineRequest(MachineAction::Home), "FF 17 00"},
        {machineRequest(MachineAction::Frame), "FF 0D 00"},
        {pressRequest(HeldButton::Laser, false), "FF 0E 03 00"},
        {pressRequest(HeldButton::Laser, true), "FF 0E 03 00"},
        {*releaseRequest(HeldButton::Laser, false), "FF 0E 83 00"},
        {*releaseRequest(HeldButton::Laser, true), "FF 0E 83 00"},
        {pressRequest(HeldButton::JogLeft, false), "FF 0A 01 23 00"},
        {pressRequest(HeldButton::JogRight, false), "FF 0A 01 22 00"},
        {pressRequest(HeldButton::JogUp, false), "FF 0A 02 22 00"},
        {pressRequest(HeldButton::JogDown, false), "FF 0A 02 23 00"},
        {pressRequest(HeldButton::JogLeft, true), "FF 0F 01 21 00"},
        {pressRequest(HeldButton::JogRight, true), "FF 0F 01 20 00"},
        {pressRequest(HeldButton::JogUp, true), "FF 0F 02 20 00"},
        {pressRequest(HeldButton::JogDown, true), "FF 0F 02 21 00"},
        {*releaseRequest(HeldButton::JogUp, false), "FF 0A 03 26 00"},
    };
    // The expected string is streamed as the failure message, so a mismatch names its case.
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(bytes, hex(expected)) << expected;
    // A stepped jog has no release request at all: releaseRequest gives an empty optional, which
    // is why StepJogSendsNothingOnRelease sees no frame.
    EXPECT_FALSE(releaseRequest(HeldButton::JogLeft, true));
}

// Each field gets a distinct value so its place in the packed body can be read off the golden
// bytes; HomeX = -2 shows a negative value written out in two's complement as FF FF FF FE.
TEST(DeviceParamsRequest, GoldenBytes) {
    DeviceParams p;
    p.StartSpeed = 10;    // 10 × 266.67 / 10 = 266.67 -> 267 = 0x010B
    p.Accel = 50;         // 1333.3 -> 1333 = 0x0535
    p.MaxSpeed = 300.04;  // 8001.07 -> 8001 -> sent as 1
    p.HomeSpeed = 0;      // 0 -> sent as 1
    p.LaserMode = 255;
    p.JogStep = 0x01020304;
    p.LaserPower = 0x80;
    p.HomeX = -2;
    p.HomeY = 0x00001000;
    // 6400 / 24 is the PulsesPerRevX / MmPerRev pair that ParamsFit also uses, about 266.67; the
    // speed words below are scaled by this ratio.
    const double ppmX = 6400.0 / 24.0;  // × 256 = 68266.67 -> 68267 = 0x010AAB
    // The last argument is the speed factor; 1.0 leaves the words as computed, while the check
    // below shows a larger factor dividing them.
    const auto body = encodeDeviceParams(p, ppmX, 1.0);
    EXPECT_EQ(writeDeviceParamsRequest(body),
              hex("FF 09 0B 01 35 05 01 00 FF AB 0A 01 01 02 03 04 01 02 03 04 80 "
                  "FF FF FF FE 00 00 10 00 00 00 00 00 01 00 00"));
    // With the speed factor 1.5 the words shrink by it: 10 / 1.5 -> 178 = 0xB2.
    EXPECT_EQ(encodeDeviceParams(p, ppmX, 1.5)[0], 0xB2);
}

// Floats go out as their IEEE 754 bit patterns with the low byte first, as the bytes 00 00 C0 41
// for 24.0 show; the backlash, range and offset fields go out as scaled integers.
TEST(SystemParamsRequest, GoldenBytes) {
    SystemParams s;
    s.MmPerRev = 24.0f;      // 0x41C00000
    s.EngraveBuffer = 0.5f;  // 0x3F000000
    s.PulsesPerRevX = 6400;  // 0x1900
    s.PulsesPerRevY = 3200;  // 0x0C80
    s.TableWidth = 1300;     // 0x0514
    s.TableHeight = 900;     // 0x0384
    s.BacklashX = 0.05f;     // 5
    s.BacklashY = -0.05f;    // 0xFB
    s.CompRangeX = 2.0f;     // 50 = 0x0032
    s.CompRangeY = -1.0f;    // -25 = 0xFFE7
    s.ReverseOffsetX = 0.0f;
    s.ReverseOffsetY = 10.0f;  // 250 = 0x00FA
    // An empty misfit text means every field fits, so value() below is called on a filled
    // optional.
    ASSERT_EQ(systemParamsMisfit(s), "");
    EXPECT_EQ(writeSystemParamsRequest(encodeSystemParams(s).value()),
              hex("FF 1C 55 00 00 C0 41 00 00 00 3F 00 19 80 0C 14 05 84 03 05 FB "
                  "32 00 E7 FF 00 00 FA 00 AA 00"));
}

TEST(ParamsFit, ValuesThatDoNotFitAreRefused) {
    SystemParams ok;
    ok.MmPerRev = 24;
    ok.PulsesPerRevX = ok.PulsesPerRevY = 6400;
    // Each change breaks a single field of an otherwise valid record, and the caption is the text
    // the misfit report must contain for that field.
    const std::vector<std::pair<std::function<void(SystemParams&)>, std::string>> sys = {
        {[](SystemParams& s) { s.BacklashX = 1.28f; }, "X轴间隙(mm)"},
        {[](SystemParams& s) { s.BacklashY = -1.29f; }, "Y轴间隙(mm)"},
        {[](SystemParams& s) { s.CompRangeX = 1310.72f; }, "X轴补偿范围"},
        {[](SystemParams& s) { s.ReverseOffsetY = -1311.0f; }, "Y轴反向偏移"},
        {[](SystemParams& s) { s.PulsesPerRevX = 65536; }, "X轴细分步"},
        {[](SystemParams& s) { s.TableHeight = -1; }, "台面高度(mm)"},
        {[](SystemParams& s) { s.MmPerRev = 0; }, "转距"},
    };
    for (const auto& [change, caption] : sys) {
        // Starting from a fresh copy of ok each time keeps exactly one broken field per check.
        SystemParams s = ok;
        change(s);
        EXPECT_NE(systemParamsMisfit(s).find(caption), std::string::npos) << caption;
        // The encoder itself refuses: no wrapped byte can reach the wire.
        std::string why;
        EXPECT_FALSE(encodeSystemParams(s, &why)) << caption;
        // The reason the encoder writes out is the very text systemParamsMisfit returns.
        EXPECT_EQ(why, systemParamsMisfit(s));
    }
    // The bounds are those of signed integers. Backlash is sent ×100 (0.05 -> 5), so -1.28 -> -128
    // fits a signed byte while 1.28 -> 128 does not. Range is sent ×25 (2.0 -> 50), so -1310.72 ->
    // -32768 fits sixteen bits while 1310.72 -> 32768 does not.
    SystemParams edge = ok;
    edge.BacklashX = -1.28f;
    edge.CompRangeY = -1310.72f;
    EXPECT_EQ(systemParamsMisfit(edge), "");

    DeviceParams d;
    d.JogStep = 100;
    d.MaxSpeed = 2457;  // 2457 × 266.67 / 10 = 65520: fits
    EXPECT_EQ(deviceParamsMisfit(d, 6400.0 / 24, 1.0), "");
    d.MaxSpeed = 2458;  // 65547: no 16-bit word
    EXPECT_NE(deviceParamsMisfit(d, 6400.0 / 24, 1.0).find("最高速度"), std::string::npos);
}

// fromInput turns operator values into device units using the per-axis ratio; it returns an empty
// optional on refusal and writes the reason into error.
TEST(ParamsInput, OperatorRules) {
    const double ppm = 6400.0 / 24;
    DeviceParamInput good{1, 10, 50, 100, 30, 5, 6, 40, 0};
    std::string error;
    const auto p = fromInput(good, ppm, ppm, error);
    ASSERT_TRUE(p) << error;
    // 267 is 266.67 rounded and 1333 is 5 × 266.67 = 1333.3 rounded, so millimetre inputs come out
    // scaled by ppm.
    EXPECT_EQ(p->JogStep, 267);
    EXPECT_EQ(p->HomeX, 1333);
    EXPECT_EQ(p->LaserPower, 102);  // 40 × 2.55
    const std::vector<std::pair<std::function<void(DeviceParamInput&)>, std::string>> bad = {
        {[](DeviceParamInput& i) { i.laserPercent = 100.5; }, PowerRangeMessage},
        {[](DeviceParamInput& i) { i.laserPercent = -1; }, PowerRangeMessage},
        {[](DeviceParamInput& i) { i.jogStepMm = 0; }, PositiveMessage},
        {[](DeviceParamInput& i) { i.homeSpeed = -3; }, PositiveMessage},
        {[](DeviceParamInput& i) { i.accel = std::nan(""); }, PositiveMessage},
        {[](DeviceParamInput& i) { i.homeXMm = 1e8; }, "复位坐标X："},
        {[](DeviceParamInput& i) { i.laserMode = 7; }, "控光模式"},
    };
    for (const auto& [change, text] : bad) {
        DeviceParamInput in = good;
        change(in);
        // Clearing error makes each find see only this case's message.
        error.clear();
        EXPECT_FALSE(fromInput(in, ppm, ppm, error)) << text;
        EXPECT_NE(error.find(text), std::string::npos) << error;
    }
}

// Members are built in declaration order, and each needs those above it: the simulator runs on the
// manual clock, the link joins simulator, host and clock, and the control drives the link and
// reports through the host.
struct ControlFixture : ::testing::Test {
    ManualClock clock{100};
    sim::Simulator sim{clock};
    FakeHost host;
    DeviceLink link{sim, host, clock};
    MachineControl control{link, host};
    // Only valid once a frame has been sent; back() on an empty log is undefined.
    const Bytes& lastFrame() const { return sim.frameLog().back(); }
};

TEST_F(ControlFixture, QuickClickReleasesAfterThePress) {
    // The release arrives while the press request waits for the controller.
    bool released = false;
    // The hook fires while the press transaction is still in progress; the flag makes the release
    // happen only once.
    host.onEvents = [&] {
        if (!released && link.LinkBusy()) {
            released = true;
            // A release while the line is busy is not sent at once; it returns TransactBusy and
            // stays owed, and its final outcome shows up later in ReleaseResult.
            EXPECT_EQ(control.release(HeldButton::Laser), TransactBusy);
        }
    };
    EXPECT_EQ(control.press(HeldButton::Laser, false), TransactOk);
    host.onEvents = nullptr;
    ASSERT_TRUE(released);
    // By the time press returns, the owed release has gone out right after the press frame and
    // succeeded.
    EXPECT_EQ(control.ReleaseResult, TransactOk);
    EXPECT_FALSE(control.owesRelease());
    ASSERT_GE(sim.frameLog().size(), 2u);
    EXPECT_EQ(sim.frameLog()[sim.frameLog().size() - 2], hex("FF 0E 03 00"));
    EXPECT_EQ(lastFrame(), hex("FF 0E 83 00"));
    EXPECT_FALSE(sim.laserOn());
}

TEST_F(ControlFixture, StepJogSendsNothingOnRelease) {
    control.press(HeldButton::JogLeft, true);
    // Counted after the press, so any frame sent by the release would raise it.
    const auto sent = sim.frameLog().size();
    EXPECT_EQ(lastFrame(), hex("FF 0F 01 21 00"));
    control.release(HeldButton::JogLeft);
    EXPECT_EQ(sim.frameLog().size(), sent);
}

TEST_F(ControlFixture, ReleaseHeldStopsJogAndLaser) {
    control.press(HeldButton::JogUp, false);
    EXPECT_EQ(lastFrame(), hex("FF 0A 02 22 00"));
    // Pressing another button stops the first one before.
    control.press(HeldButton::Laser, false);
    const auto& log = sim.frameLog();
    EXPECT_EQ(log[log.size() - 2], hex("FF 0A 03 26 00"));
    EXPECT_TRUE(sim.laserOn());
    // releaseHeld stops whatever is held without naming the button.
    control.releaseHeld();  // e.g. the window lost the focus
    EXPECT_FALSE(sim.laserOn());
    EXPECT_FALSE(control.held());
}

TEST_F(ControlFixture, FailedLaserOffIsRetriedThenWarned) {
    control.press(HeldButton::Laser, false);
    const auto before = sim.frameLog().size();
    // From here on every line transaction fails, so the laser-off request cannot get through.
    sim.faults().lineFails = true;
    control.release(HeldButton::Laser);
    EXPECT_NE(control.ReleaseResult, TransactOk);
    // Only one warning is given for the whole run of attempts, not one per attempt.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], LaserOffFailedMessage);
    // Retries are bounded: at most ReleaseAttempts further frames reach the simulator.
    EXPECT_LE(sim.frameLog().size(), before + MachineControl::ReleaseAttempts);
}

TEST_F(ControlFixture, ReleaseOwedWhileAnotherRequestRuns) {
    control.press(HeldButton::JogRight, false);
    // A status request is on the line when the release comes.
    bool released = false;
    host.onEvents = [&] {
        if (!released && link.LinkBusy()) {
            released = true;
            control.release(HeldButton::JogRight);
        }
    };
    // Any request that awaits an answer keeps the line busy long enough for the hook to fire.
    link.Request = frame(Cmd::DeviceName);
    ASSERT_EQ(link.Transact(TransactMode::AwaitAnswer), TransactOk);
    host.onEvents = nullptr;
    ASSERT_TRUE(released);
    // Sent as soon as the status request was done, which keeps its answer.
    EXPECT_FALSE(control.owesRelease());
    EXPECT_EQ(lastFrame(), hex("FF 0A 03 26 00"));
    // The owed release went out without replacing the answer of the request it waited for.
    EXPECT_EQ(link.Answer.at(0), Tag::DeviceName);
}

TEST_F(ControlFixture, AnOwedReleaseGoesOutWhenTheLineIsFreeBeforeAnyOtherRequest) {
    const auto nameRequest = [this] {
        link.Request = frame(Cmd::DeviceName);
        return link.Transact(TransactMode::AwaitAnswer);
    };
    // Two ways the line becomes free: the next request, the status tick.
    for (const bool tick : {false, true}) {
        SCOPED_TRACE(tick ? "status tick" : "next request");
        control.press(HeldButton::Laser, false);
        // The release finds the line busy, and the hook is held back so that
        // it stays owed past that transaction's end.
        auto hook = std::move(link.hooks().lineFree);
        link.hooks().lineFree = nullptr;
        host.onEvents = [&] {
            if (link.LinkBusy() && control.held()) control.release(HeldButton::Laser);
        };
        nameRequest();
        host.onEvents = nullptr;
        // Put back before the path under test, so that path runs with the hook in place.
        link.hooks().lineFree = std::move(hook);
        ASSERT_TRUE(control.owesRelease());
        ASSERT_TRUE(sim.laserOn());
        const std::size_t before = sim.frameLog().size();
        if (tick) {
            // sendOwed is the path that a status tick takes when the line is free.
            link.sendOwed();
        } else {
            ASSERT_EQ(nameRequest(), TransactOk);
            EXPECT_EQ(link.Answer.at(0), Tag::DeviceName);
        }
        ASSERT_GT(sim.frameLog().size(), before);
        // The owed release is the first frame after before; in the next-request path it goes out
        // ahead of the name request.
        EXPECT_EQ(sim.frameLog()[before], hex("FF 0E 83 00"));
        EXPECT_FALSE(sim.laserOn());
        EXPECT_FALSE(control.owesRelease());
    }
}

TEST_F(ControlFixture, RecordsAreTakenWhenTwoReadsAgree) {
    // readTwice sends the same request twice and compares the two answers.
    TwiceRead r = readTwice(link, frame(Cmd::ReadDeviceParams));
    EXPECT_TRUE(r.agreed);
    EXPECT_EQ(r.answer.size(), DeviceParamAnswerBytes);
    // The line garbles the second answer only.
    const std::size_t first = sim.frameLog().size() + 1;
    host.onEvents = [&] {
        if (sim.frameLog().size() == first) sim.faults().corruptAnswerByte = 3;
    };
    r = readTwice(link, frame(Cmd::ReadDeviceParams));
    host.onEvents = nullptr;
    // A mismatch is not a line failure: both transactions succeed and only agreed is false.
    EXPECT_EQ(r.result, TransactOk);
    EXPECT_FALSE(r.agreed);
    sim.faults().lineFails = true;
    // With the line failing, the failure is reported in result and agreed stays false.
    r = readTwice(link, frame(Cmd::ReadDeviceParams));
    EXPECT_NE(r.result, TransactOk);
    EXPECT_FALSE(r.agreed);
}

}  // namespace
}  // namespace lasmira

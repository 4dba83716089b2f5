// The device features of the real main window against the simulated
// controller: discovery and status, the parameter section and dialogs, the
// communication settings, jogging and the laser, a network device.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "device/param_io.h"
#include "device/qt_serial/qt_ports.h"
#include "device/rfc2217/rfc2217_server.h"
#include "device/sim/simulator.h"
#include "ui/device_commands.h"
#include "ui/device_dialogs.h"
#include "ui/device_panel.h"
#include "ui/device_param_section.h"
#include "window_fixture.h"

namespace lasmira {
namespace {

Bytes bytes(std::initializer_list<int> v) { return Bytes(v.begin(), v.end()); }

class DeviceWindowTest : public test::WindowTest {
protected:
    // The window as at start-up on a machine without serial ports whose
    // operator chose the simulator: the scan opens it, the timer probes it.
    MainWindow& started() {
        MainWindow& w = loadedWindow();
        w.host().setAnswerer([this](const std::string& text, MessageButtons) {
            messages_.push_back(text);
            return std::optional<Answer>(reply_);
        });
        devices().ports().setSystemPorts({});
        devices().ports().setSimulatorPort("SIM:" + dir_.filePath("ctl.sim").toStdString());
        ws_.Config.PortName = "SIM";
        w.ScanPorts();
        for (int i = 0; i < 10 && !devices().link().DeviceReady; ++i) devices().Timer1_Timer();
        return w;
    }
    DeviceCommands& devices() { return window().devices(); }
    sim::Simulator& sim() { return *window().simulator(); }
    QComboBox* combo() { return window().devicePanel()->imageCombo2(); }
    QString label4() { return window().devicePanel()->label4()->text(); }
    template <class T>
    T* child(const char* name) {
        return window().findChild<T*>(QString::fromLatin1(name));
    }
    DeviceParamSection& section() { return devices().paramSection(); }

    std::vector<std::string> messages_;
    Answer reply_ = Answer::Ok;
};

TEST_F(DeviceWindowTest, StartsFindsTheControllerAndDrivesIt) {
    started();
    ASSERT_NE(window().simulator(), nullptr);
    EXPECT_TRUE(devices().link().DeviceReady);
    EXPECT_EQ(label4(), QStringLiteral("设备就绪！"));
    EXPECT_EQ(combo()->currentText(), QStringLiteral("SIM(LASMIRA SIM)"));
    EXPECT_EQ(combo()->itemText(combo()->count() - 1), QStringLiteral("刷新设备列表"));
    EXPECT_EQ(ws_.Config.PulsesPerMmX, 200.0);  // the controller's system parameters
    EXPECT_EQ(section().box(DeviceParamSection::JogStep)->text(), QStringLiteral("1"));
    EXPECT_EQ(section().box(DeviceParamSection::Power)->text(), QStringLiteral("50.2"));  // 128
    EXPECT_TRUE(messages_.empty());

    // Device parameters: submitted from the section, read back by "提取".
    section().box(DeviceParamSection::MoveSpeed)->setText(QStringLiteral("80"));
    section().box(DeviceParamSection::Power)->setText(QStringLiteral("40"));
    QTest::mouseClick(section().submitButton(), Qt::LeftButton);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "提交设备参数成功");
    EXPECT_EQ(sim().state().device[18], 102);  // 40 % × 2.55
    section().box(DeviceParamSection::MoveSpeed)->setText(QStringLiteral("5"));
    QTest::mouseClick(section().fetchButton(), Qt::LeftButton);
    EXPECT_EQ(messages_.back(), "提取设备参数成功");
    EXPECT_EQ(section().box(DeviceParamSection::MoveSpeed)->text(), QStringLiteral("80"));

    // System parameters through the link the parameter dialogs use.
    ws_.Config.TableWidth = 1000;
    EXPECT_EQ(WriteSystemParams(window().deviceLink(), ws_.Config, window().host(), Report::Silent),
              0);
    ws_.Config.TableWidth = 0;
    EXPECT_EQ(ReadSystemParams(window().deviceLink(), ws_.Config, window().host(), Report::Silent),
              0);
    EXPECT_EQ(ws_.Config.TableWidth, 1000);

    // A step jog to the right moves the head by the jog step.
    child<QCheckBox>("Check1")->setChecked(true);
    QTest::mouseClick(child<QPushButton>("Command10"), Qt::LeftButton);
    EXPECT_EQ(sim().frameLog().back(), bytes({0xFF, 0x0F, 0x01, 0x20, 0x00}));
    EXPECT_EQ(sim().head().first, 200);
    child<QCheckBox>("Check1")->setChecked(false);

    // A laser click so short that the release arrives during the press request.
    QPushButton* laser = child<QPushButton>("Command3");
    const QPoint at = laser->rect().center();
    QCoreApplication::postEvent(
        laser, new QMouseEvent(QEvent::MouseButtonRelease, at, laser->mapToGlobal(at),
                               Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    QTest::mousePress(laser, Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
    EXPECT_EQ(sim().frameLog().back(), bytes({0xFF, 0x0E, 0x83, 0x00}));
    EXPECT_FALSE(sim().laserOn());

    // The window deactivated while the laser button is held.
    QTest::mousePress(laser, Qt::LeftButton);
    ASSERT_TRUE(sim().laserOn());
    QEvent change(QEvent::ActivationChange);
    QCoreApplication::sendEvent(&window(), &change);
    EXPECT_FALSE(sim().laserOn());
    EXPECT_EQ(sim().frameLog().back(), bytes({0xFF, 0x0E, 0x83, 0x00}));
    QTest::mouseRelease(laser, Qt::LeftButton);
}

TEST_F(DeviceWindowTest, StatusFollowsTheMachine) {
    started();
    // The controller goes away: the next request marks the port, the label
    // follows at the next tick, and the timer finds it again once it is back.
    sim().faults().neverAnswer = true;
    QTest::mouseClick(child<QPushButton>("Command2"), Qt::LeftButton);  // home: no answer
    EXPECT_FALSE(devices().link().DeviceReady);
    EXPECT_EQ(combo()->currentText(), QStringLiteral("SIM(无设备)"));
    devices().Timer1_Timer();
    EXPECT_EQ(label4(), QStringLiteral("无设备！"));
    EXPECT_EQ(child<QLabel>("StatusBar1_Panel1")->text(), QStringLiteral("无设备"));
    sim().faults().neverAnswer = false;
    for (int i = 0; i < 10 && !devices().link().DeviceReady; ++i) devices().Timer1_Timer();
    EXPECT_EQ(label4(), QStringLiteral("设备就绪！"));
    EXPECT_EQ(child<QLabel>("StatusBar1_Panel1")->text(), QStringLiteral("设备就绪"));
    EXPECT_EQ(combo()->currentText(), QStringLiteral("SIM(LASMIRA SIM)"));
}

// A stored job of `seconds` made current in the simulated controller.
void storeJob(sim::Simulator& sim, std::uint16_t seconds) {
    sim::SimFile f;
    f.id = 1;
    f.props.name = fileName16("JOB");
    f.props.seconds = seconds;
    f.data.assign(DataBlockBytes, 0);
    sim.state().files.push_back(f);
    sim.state().currentFileId = 1;
}

TEST_F(DeviceWindowTest, HighDsrWithoutAnAnsweringDeviceIsNoDevice) {
    started();
    storeJob(sim(), 600);
    const QString panel4 = child<QLabel>("StatusBar1_Panel4")->text();
    const QString panel5 = child<QLabel>("StatusBar1_Panel5")->text();
    QTest::mouseClick(child<QPushButton>("Command7"), Qt::LeftButton);
    ASSERT_TRUE(sim().modemLines()->dsr);
    // The controller stops answering (DSR stays high): the next request marks the port.
    sim().faults().neverAnswer = true;
    QTest::mouseClick(child<QPushButton>("Command2"), Qt::LeftButton);
    ASSERT_FALSE(devices().link().DeviceReady);
    for (int i = 0; i < 3; ++i) {
        devices().Timer1_Timer();
        QTest::qWait(120);
    }
    EXPECT_EQ(label4(), QStringLiteral("无设备！"));
    EXPECT_EQ(child<QLabel>("StatusBar1_Panel1")->text(), QStringLiteral("无设备"));
    // No run clock, no previous run.
    EXPECT_EQ(child<QLabel>("StatusBar1_Panel4")->text(), panel4);
    EXPECT_EQ(child<QLabel>("StatusBar1_Panel5")->text(), panel5);
    EXPECT_TRUE(window().action(QStringLiteral("Toolbar3_DataOut"))->isEnabled());
}

TEST_F(DeviceWindowTest, PausedJobKeepsItsClockAndTheFrameTraceIsNotTimed) {
    started();
    storeJob(sim(), 600);
    QLabel* panel1 = child<QLabel>("StatusBar1_Panel1");
    QLabel* panel4 = child<QLabel>("StatusBar1_Panel4");
    QLabel* panel5 = child<QLabel>("StatusBar1_Panel5");
    const auto runFor = [&](int ms) {
        devices().Timer1_Timer();
        QTest::qWait(ms);
        devices().Timer1_Timer();
    };
    // The seconds of "当前加工时间：00：00：SS.S".
    const auto shown = [&] { return panel4->text().section(QStringLiteral("："), -1).toDouble(); };

    QTest::mouseClick(child<QPushButton>("Command7"), Qt::LeftButton);
    runFor(400);
    EXPECT_EQ(label4(), QStringLiteral("设备正在运行！"));
    const double before = shown();
    EXPECT_GE(before, 0.3);
    const QString previous = panel5->text();  // the run before this job

    // Paused: said so, the clock stands still.
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    runFor(300);
    EXPECT_EQ(label4(), QStringLiteral("暂停"));
    EXPECT_EQ(panel1->text(), QStringLiteral("暂停"));
    EXPECT_EQ(shown(), before);

    // Resumed: the same job's clock goes on, nothing moves to panel 5.
    QTest::mouseClick(child<QPushButton>("Command7"), Qt::LeftButton);
    runFor(300);
    EXPECT_EQ(label4(), QStringLiteral("设备正在运行！"));
    EXPECT_GE(shown(), before + 0.2);
    EXPECT_LT(shown(), before + 1.0);
    EXPECT_EQ(panel5->text(), previous);

    // Stopped, then the frame traced: the trace is neither a run nor timed.
    QTest::mouseClick(child<QPushButton>("Command13"), Qt::LeftButton);
    runFor(0);
    EXPECT_EQ(label4(), QStringLiteral("设备就绪！"));
    const QString job = panel4->text();
    QTest::mouseClick(child<QPushButton>("Command14"), Qt::LeftButton);
    runFor(300);
    EXPECT_EQ(label4(), QStringLiteral("设备正在运行！"));
    EXPECT_EQ(panel4->text(), job);
    EXPECT_EQ(panel5->text(), previous);
}

TEST_F(DeviceWindowTest, ParameterRulesRefuseBadValues) {
    started();
    const std::size_t sent = sim().frameLog().size();
    struct Case {
        int box;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {DeviceParamSection::Power, "101", "此值必须为介于0到100之间的有效数字"},
        {DeviceParamSection::JogStep, "0", "此值必须为大于0的有效数字"},
        {DeviceParamSection::HomeSpeed, "abc", "此值必须为大于0的有效数字"},
        // 70000 mm/s needs a speed word above 65535: refused, never wrapped.
        {DeviceParamSection::MoveSpeed, "70000", "最高速度的数值超出设备可接受的范围"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        section().Command12_Click();
        section().box(c.box)->setText(QString::fromUtf8(c.text));
        messages_.clear();
        QTest::mouseClick(section().submitButton(), Qt::LeftButton);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], c.message);
    }
    EXPECT_EQ(sim().frameLog().size(), sent);
    // "放弃" shows what is held.
    QTest::mouseClick(section().undoButton(), Qt::LeftButton);
    EXPECT_EQ(section().box(DeviceParamSection::MoveSpeed)->text(), QStringLiteral("100"));
}

// Held values show rounded to their units (mm to 3 decimals, speeds to 1,
// the power as the percent typed for it); submitting them untouched sends
// exactly what is held.
TEST_F(DeviceWindowTest, ParametersShowRoundedAndUntouchedOnesAreKept) {
    started();
    DeviceParams& held = ws_.Config.Device;
    held.JogStep = 333;  // 1.665 mm at 200 pulses per mm
    held.MaxSpeed = 80.015001f;
    held.HomeSpeed = 20.5000005f;
    held.HomeX = 3243;      // 16.215 mm
    held.LaserPower = 178;  // typed as 70 %
    const DeviceParams before = held;
    section().Command12_Click();
    const std::pair<int, const char*> shown[] = {{DeviceParamSection::JogStep, "1.665"},
                                                 {DeviceParamSection::MoveSpeed, "80"},
                                                 {DeviceParamSection::HomeSpeed, "20.5"},
                                                 {DeviceParamSection::HomeX, "16.215"},
                                                 {DeviceParamSection::Power, "70"}};
    for (const auto& [box, text] : shown) EXPECT_EQ(section().box(box)->text(), text) << box;
    QTest::mouseClick(section().submitButton(), Qt::LeftButton);
    EXPECT_EQ(ws_.Config.Device, before);
}

TEST_F(DeviceWindowTest, DeviceParamsDialogReadsPositionAndWrites) {
    started();
    // The head one jog step right of the origin.
    child<QCheckBox>("Check1")->setChecked(true);
    QTest::mouseClick(child<QPushButton>("Command10"), Qt::LeftButton);
    int runs = 0;
    devices().runDialog = [&](QDialog& d) {
        ++runs;
        auto& dialog = dynamic_cast<DeviceParamsDialog&>(d);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("设备参数"));
        EXPECT_EQ(dialog.box(DeviceParamsDialog::MaxSpeed)->text(), QStringLiteral("100"));
        QTest::mouseClick(dialog.positionButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.box(DeviceParamsDialog::HomeX)->text(), QStringLiteral("1"));
        // A refused value keeps the dialog open.
        dialog.box(DeviceParamsDialog::Power)->setText(QStringLiteral("120"));
        dialog.accept();
        EXPECT_EQ(dialog.result(), std::nullopt);
        EXPECT_EQ(messages_.front(), "激光功率：此值必须为介于0到100之间的有效数字");
        dialog.box(DeviceParamsDialog::Power)->setText(QStringLiteral("20"));
        return int(QDialog::Accepted);
    };
    window().action(QStringLiteral("munEquipment"))->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ws_.Config.Device.HomeX, 200);
    EXPECT_EQ(sim().state().device[18], 51);  // 20 % × 2.55
    EXPECT_EQ(section().box(DeviceParamSection::HomeX)->text(), QStringLiteral("1"));
}

TEST_F(DeviceWindowTest, CommunicationSettingsSetTheDelaysAndThePort) {
    started();
    devices().runDialog = [&](QDialog& d) {
        auto& dialog = dynamic_cast<CommSettingsDialog&>(d);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("通信设置"));
        EXPECT_EQ(dialog.portList()->currentText(), QStringLiteral("SIM"));
        EXPECT_EQ(dialog.deviceBox()->text(), QStringLiteral("LASMIRA SIM"));
        dialog.sendDelayBox()->setText(QStringLiteral("-3"));
        dialog.accept();
        EXPECT_EQ(messages_.back(), DelayRangeMessage);
        dialog.sendDelayBox()->setText(QStringLiteral("2.6"));
        dialog.receiveDelayBox()->setText(QStringLiteral("4"));
        dialog.accept();
        return dialog.result();
    };
    window().action(QStringLiteral("mnuFileSerial"))->trigger();
    EXPECT_EQ(ws_.Config.SendDelay, 3);
    EXPECT_EQ(devices().link().SendDelay, 3);
    EXPECT_EQ(devices().link().ReceiveDelay, 4);
    // The port chosen again is opened again and probed.
    EXPECT_TRUE(devices().link().DeviceReady);
    EXPECT_EQ(ws_.Config.PortName, "SIM");
}

// The simulator served as a network serial port on a loopback port, on its
// own thread.
struct ServedSimulator {
    std::atomic<bool> stop{false};
    std::atomic<bool> client{false};  // a client is connected
    std::uint16_t port = 0;
    std::thread thread;
    ServedSimulator() {
        std::promise<std::uint16_t> ready;
        auto readyFuture = ready.get_future();
        thread = std::thread([this, &ready] {
            SteadyClock clock;
            sim::Simulator simulator(clock);
            Rfc2217Server server(simulator);
            std::string error;
            server.listen("", 0, error);
            ready.set_value(server.port());
            while (!stop) {
                server.poll(2);
                client = server.hasClient();
            }
        });
        port = readyFuture.get();
    }
    ~ServedSimulator() {
        stop = true;
        thread.join();
    }
};

// "添加网络设备…" on a machine without serial ports: the device is listed as
// HOST:PORT, chosen, probed like a local port, and found again by the next
// start from the per-user store.
TEST_F(DeviceWindowTest, AddsANetworkDeviceThatTheNextStartFindsAgain) {
    ServedSimulator served;
    ASSERT_NE(served.port, 0);
    const QString label = QStringLiteral("127.0.0.1:%1").arg(served.port);
    // `simulatorChosen`: the simulator is offered and the settings name it.
    const auto start = [this](bool simulatorChosen) {
        MainWindow& w = loadedWindow();
        w.host().setAnswerer([this](const std::string& text, MessageButtons) {
            messages_.push_back(text);
            return std::optional<Answer>(reply_);
        });
        devices().ports().setSystemPorts({});
        devices().ports().setSimulatorPort(
            simulatorChosen ? "SIM:" + dir_.filePath("ctl.sim").toStdString() : "");
        ws_.Config.PortName = simulatorChosen ? "SIM" : "0";
        w.ScanPorts();
    };
    const auto probe = [this] {
        for (int i = 0; i < 10 && !devices().link().DeviceReady; ++i) devices().Timer1_Timer();
    };
    start(false);
    EXPECT_EQ(messages_, std::vector<std::string>{NoPortMessage});
    // The entry sits before the refresh item, which stays last.
    const int add = combo()->count() - 2;
    ASSERT_EQ(combo()->itemText(add), QStringLiteral("添加网络设备…"));
    EXPECT_EQ(combo()->itemText(add + 1), QStringLiteral("刷新设备列表"));

    // A port out of range is refused in the dialog; then the server's port.
    messages_.clear();
    int dialogs = 0;
    devices().runDialog = [&](QDialog& d) {
        ++dialogs;
        auto* dialog = qobject_cast<NetworkDeviceDialog*>(&d);
        EXPECT_NE(dialog, nullptr);
        if (!dialog) return int(QDialog::Rejected);
        dialog->hostBox()->setText(QStringLiteral(" 127.0.0.1 "));
        dialog->portBox()->setText(QStringLiteral("70000"));
        dialog->accept();
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(messages_, std::vector<std::string>{NetworkAddressMessage});
        dialog->portBox()->setText(QString::number(served.port));
        dialog->accept();
        return d.result();
    };
    emit combo()->activated(add);
    EXPECT_EQ(dialogs, 1);
    // The scan asked the device's name; the timer's probe makes it ready.
    EXPECT_EQ(combo()->currentText(), label + QStringLiteral("(LASMIRA SIM)"));
    probe();
    EXPECT_TRUE(devices().link().DeviceReady);
    EXPECT_EQ(label4(), QStringLiteral("设备就绪！"));
    EXPECT_EQ(combo()->currentText(), label + QStringLiteral("(LASMIRA SIM)"));
    EXPECT_EQ(combo()->itemData(combo()->currentIndex(), Qt::ToolTipRole).toString(),
              QStringLiteral("rfc2217://") + label);
    EXPECT_EQ(ws_.Config.PulsesPerMmX, 200.0);  // read from the served controller
    EXPECT_EQ(messages_.size(), 1u);

    // The next start: the same per-user store; the network device is
    // listed and chosen again, over the simulator the settings still name.
    win_.reset();
    // The server takes one client at a time: wait until it has seen the
    // first window's connection go.
    for (int i = 0; i < 500 && served.client; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(served.client);
    messages_.clear();
    start(true);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(combo()->currentText(), label + QStringLiteral("(LASMIRA SIM)"));
    probe();
    EXPECT_TRUE(devices().link().DeviceReady);
    EXPECT_EQ(label4(), QStringLiteral("设备就绪！"));
}

}  // namespace
}  // namespace lasmira

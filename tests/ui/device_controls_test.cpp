// The "设备控制" section of the real main window against the simulated
// controller.
#include "ui/device_controls.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "device/qt_serial/qt_ports.h"
#include "device/sim/simulator.h"
#include "ui/device_commands.h"
#include "window_fixture.h"

namespace lasmira {
namespace {

// Attaches the main window to the simulated controller through a SIM: port backed by a file in the
// test's directory, then reads the simulator's frame log to see which requests each button sends.
class DeviceControlsTest : public test::WindowTest {
protected:
    sim::Simulator& attach() {
        QString error;
        const QString port = QStringLiteral("SIM:") + dir_.filePath(QStringLiteral("ctl.sim"));
        // A failed attach is reported with the window's error text.
        EXPECT_TRUE(loadedWindow().attachDevice(port, error)) << error.toStdString();
        return *window().simulator();
    }
    QPushButton* button(const char* name) {
        return window().findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Builds a frame from byte values written as ints, so expected requests read as they appear in
    // the log.
    static Bytes hexBytes(std::initializer_list<int> v) { return Bytes(v.begin(), v.end()); }
};

TEST_F(DeviceControlsTest, QuickLaserClickEndsWithTheLaserOff) {
    sim::Simulator& sim = attach();
    QPushButton* laser = button("Command3");
    ASSERT_NE(laser, nullptr);
    // The release is already queued when the press goes out: it is handled
    // while the press request waits for the controller.
    const QPoint at = laser->rect().center();
    // The release is posted before the press is sent, so it already waits in the queue when the
    // press starts its request.
    QCoreApplication::postEvent(
        laser, new QMouseEvent(QEvent::MouseButtonRelease, at, laser->mapToGlobal(at),
                               Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    QTest::mousePress(laser, Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
    const auto& log = sim.frameLog();
    ASSERT_GE(log.size(), 2u);
    // The log must end with the press frame followed by the release frame, so the release went out
    // only after the press, and the simulator ends with the laser off.
    EXPECT_EQ(log[log.size() - 2], hexBytes({0xFF, 0x0E, 0x03, 0x00}));
    EXPECT_EQ(log.back(), hexBytes({0xFF, 0x0E, 0x83, 0x00}));
    EXPECT_FALSE(sim.laserOn());
}

TEST_F(DeviceControlsTest, LaserReleasedDuringAStatusProbeEndsWithTheLaserOff) {
    // Started on the simulator as the operator's port: the scan opens it,
    // the status timer probes it.
    DeviceCommands& devices = loadedWindow().devices();
    // With no system ports listed, the scan can only find the simulator port, named SIM as
    // configured.
    devices.ports().setSystemPorts({});
    devices.ports().setSimulatorPort("SIM:" + dir_.filePath("ctl.sim").toStdString());
    ws_.Config.PortName = "SIM";
    window().ScanPorts();
    // Up to ten timer ticks for the handshake; if the device is still not ready the test stops
    // here.
    for (int i = 0; i < 10 && !devices.link().DeviceReady; ++i) devices.Timer1_Timer();
    ASSERT_TRUE(devices.link().DeviceReady);
    sim::Simulator& sim = *window().simulator();
    // The device is probed again: the first tick takes the handshake, the
    // second reads the device parameters through the link.
    devices.link().DeviceReady = false;
    devices.Timer1_Timer();
    QPushButton* laser = button("Command3");
    const QPoint at = laser->rect().center();
    QTest::mousePress(laser, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(sim.laserOn());
    // The release is handled while the probe's request holds the line.
    QCoreApplication::postEvent(
        laser, new QMouseEvent(QEvent::MouseButtonRelease, at, laser->mapToGlobal(at),
                               Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    const std::size_t before = sim.frameLog().size();
    // This tick probes the device; the release posted above is handled while the probe's request
    // is under way, and the last frame must still be the release.
    devices.Timer1_Timer();
    ASSERT_GT(sim.frameLog().size(), before) << "the probe sent no request";
    EXPECT_EQ(sim.frameLog().back(), hexBytes({0xFF, 0x0E, 0x83, 0x00}));
    EXPECT_FALSE(sim.laserOn());
    // No release may be left pending for later.
    EXPECT_FALSE(devices.machine().owesRelease());
}

TEST_F(DeviceControlsTest, DeactivatedWindowReleasesTheHeldLaser) {
    sim::Simulator& sim = attach();
    QPushButton* laser = button("Command3");
    QTest::mousePress(laser, Qt::LeftButton);
    ASSERT_TRUE(sim.laserOn());
    QEvent change(QEvent::ActivationChange);
    // The offscreen window is not active, so this change event counts as losing activation and
    // must switch the laser off.
    QCoreApplication::sendEvent(&window(), &change);  // the offscreen window is not active
    EXPECT_FALSE(sim.laserOn());
    EXPECT_EQ(sim.frameLog().back(), hexBytes({0xFF, 0x0E, 0x83, 0x00}));
    // Releasing the button afterwards leaves the log ending with the same release frame.
    QTest::mouseRelease(laser, Qt::LeftButton);  // nothing more to release
    EXPECT_EQ(sim.frameLog().back(), hexBytes({0xFF, 0x0E, 0x83, 0x00}));
}

TEST_F(DeviceControlsTest, ButtonsSendTheirRequests) {
    sim::Simulator& sim = attach();
    struct Case {
        const char* button;
        bool step;
        // One-frame cases send their frame on the click; two-frame cases send one on press and a
        // second on release.
        std::vector<Bytes> sent;  // press, then release
    };
    const Case cases[] = {
        {"Command7", false, {hexBytes({0xFF, 0x87, 0x00})}},
        {"Command1", false, {hexBytes({0xFF, 0x47, 0x00})}},
        {"Command13", false, {hexBytes({0xFF, 0x27, 0x00})}},
        {"Command2", false, {hexBytes({0xFF, 0x17, 0x00})}},
        {"Command14", false, {hexBytes({0xFF, 0x0D, 0x00})}},
        {"Command8",
         false,
         {hexBytes({0xFF, 0x0A, 0x01, 0x23, 0x00}), hexBytes({0xFF, 0x0A, 0x03, 0x26, 0x00})}},
        {"Command10",
         false,
         {hexBytes({0xFF, 0x0A, 0x01, 0x22, 0x00}), hexBytes({0xFF, 0x0A, 0x03, 0x26, 0x00})}},
        {"Command9",
         false,
         {hexBytes({0xFF, 0x0A, 0x02, 0x22, 0x00}), hexBytes({0xFF, 0x0A, 0x03, 0x26, 0x00})}},
        {"Command11",
         false,
         {hexBytes({0xFF, 0x0A, 0x02, 0x23, 0x00}), hexBytes({0xFF, 0x0A, 0x03, 0x26, 0x00})}},
        {"Command8", true, {hexBytes({0xFF, 0x0F, 0x01, 0x21, 0x00})}},
        {"Command9", true, {hexBytes({0xFF, 0x0F, 0x02, 0x20, 0x00})}},
    };
    auto* check1 = window().findChild<QCheckBox*>(QStringLiteral("Check1"));
    ASSERT_NE(check1, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.step ? " step" : ""));
        // Check1 selects step mode, where Command8 and Command9 send a single frame instead of a
        // press and release pair.
        check1->setChecked(c.step);
        const std::size_t before = sim.frameLog().size();
        QTest::mouseClick(button(c.button), Qt::LeftButton);
        // Only the frames logged during this click are compared, whatever earlier cases sent.
        const std::vector<Bytes> sent(sim.frameLog().begin() + long(before), sim.frameLog().end());
        EXPECT_EQ(sent, c.sent);
    }
    // After all clicks the laser must not have been left on.
    EXPECT_FALSE(sim.laserOn());
}

}  // namespace
}  // namespace lasmira

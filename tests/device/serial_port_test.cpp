// The real port backend on a pseudo-terminal pair: the data path in both
// directions. A pseudo-terminal has no modem lines, so RTS, CTS and DSR are
// not tested here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "device/qt_serial/open_port.h"
#include "device/qt_serial/qt_serial_line.h"

namespace lasmira {
namespace {

struct Pty {
    int master = -1, slave = -1;
    std::string name;
    Pty() {
        char buf[256] = {};
        if (::openpty(&master, &slave, buf, nullptr, nullptr) == 0) name = buf;
    }
    ~Pty() {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
};

// Polls `f` for up to two seconds of real time (the pty is a real device).
template <class F>
bool eventually(F f) {
    for (int i = 0; i < 2000; ++i) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(QtSerialLine, CarriesBytesBothWaysOnAPseudoTerminal) {
    Pty pty;
    ASSERT_FALSE(pty.name.empty());
    QtSerialLine line;
    std::string error;
    ASSERT_EQ(line.open(pty.name, error), PortOpen::Opened) << error;
    ASSERT_TRUE(line.isOpen());

    // Program -> controller.
    const Bytes request{0xFF, 0x19, 0x00};
    ASSERT_TRUE(line.write(request));
    ASSERT_TRUE(eventually([&] { return line.bytesToWrite().value_or(1) == 0; }));
    Bytes got(16);
    ssize_t n = 0;
    ASSERT_TRUE(eventually([&] {
        n = ::read(pty.master, got.data(), got.size());
        return n > 0;
    }));
    got.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(got, request);

    // Controller -> program, every byte value.
    Bytes answer(256);
    for (std::size_t i = 0; i < answer.size(); ++i) answer[i] = static_cast<std::uint8_t>(i);
    // The pty's line discipline must pass bytes through unchanged.
    ASSERT_EQ(::write(pty.master, answer.data(), answer.size()), 256);
    ASSERT_TRUE(eventually([&] { return line.bytesAvailable().value_or(0) >= answer.size(); }));
    const auto first = line.read(100);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 100u);
    const auto rest = line.read(1000);
    ASSERT_TRUE(rest);
    Bytes all = *first;
    all.insert(all.end(), rest->begin(), rest->end());
    EXPECT_EQ(all, answer);
    line.close();
    EXPECT_FALSE(line.isOpen());
    EXPECT_FALSE(line.write(request));
    EXPECT_FALSE(line.bytesAvailable());
}

TEST(QtSerialLine, MissingDeviceIsAFailureWithAMessage) {
    QtSerialLine line;
    std::string error;
    EXPECT_EQ(line.open("/dev/lasmira-no-such-port", error), PortOpen::Failed);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(line.isOpen());
}

TEST(OpenPort, SimulatorPortsAndTheirStateFiles) {
    const auto dir = std::filesystem::temp_directory_path() / "lasmira-open-port-test";
    std::filesystem::remove_all(dir);
    SteadyClock clock;
    const auto userState = dir / "user" / "SIM";
    {
        OpenedPort p = openPort("SIM", clock, userState);
        ASSERT_TRUE(p.line) << p.error;
        EXPECT_TRUE(p.simulator);
        EXPECT_TRUE(std::filesystem::exists(userState));  // created from the factory state
    }
    const auto own = dir / "bench.sim";
    {
        OpenedPort p = openPort("SIM:" + own.string(), clock, userState);
        ASSERT_TRUE(p.line) << p.error;
        EXPECT_TRUE(std::filesystem::exists(own));
    }
    std::ofstream(dir / "junk") << "not a state";
    const OpenedPort bad = openPort("SIM:" + (dir / "junk").string(), clock, userState);
    EXPECT_FALSE(bad.line);
    EXPECT_NE(bad.error.find("junk"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// The program's poll timer brings an unasked transfer to the link's handler.
TEST(LinePoller, DeliversTheRestartNoticeOutsideATransaction) {
    SteadyClock clock;
    sim::Simulator simulator(clock);
    SilentHost host;
    DeviceLink link(simulator, host, clock);
    link.DeviceReady = true;
    LinePoller poller(link);
    simulator.restart();
    QElapsedTimer waited;
    waited.start();
    while (link.DeviceReady && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(link.DeviceReady);
    EXPECT_EQ(link.Answer, (Bytes{0x1D, 0x1D, 0x1D}));
}

}  // namespace
}  // namespace lasmira

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

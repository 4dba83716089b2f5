// Event-loop latency of the main window while Timer1 polls a controller that
// never answers (the simulator with its "never answer" fault): a 5 ms timer
// records how late each of its turns comes; the worst and the 99th-percentile
// lateness over a few seconds of polling are the figures. A second case
// keeps the operator pressing "设备回原点" meanwhile, so a one-second request
// time-out runs inside the loop as well.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "device/qt_serial/qt_ports.h"
#include "device/sim/simulator.h"
#include "document/qt_path.h"
#include "geometry/geometry_service.h"
#include "model/workspace.h"
#include "ui/device_commands.h"
#include "ui/main_window.h"
#include "ui/qt_host.h"

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "status_latency_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

void runSilent(benchmark::State& state, bool pressHome) {
    app();
    QTemporaryDir dir;
    lasmira::Workspace ws;
    ws.DataDir = lasmira::fromQtPath(dir.path());
    lasmira::GeometryService geo;
    QSettings store(dir.filePath("recent.ini"), QSettings::IniFormat);
    lasmira::MainWindow w(ws, geo, store);
    w.host().setAnswerer(
        [](const std::string&, lasmira::MessageButtons) { return lasmira::Answer::Ok; });
    w.windowLoad();
    w.devices().ports().setSystemPorts({});
    w.devices().ports().setSimulatorPort("SIM:" + dir.filePath("silent.sim").toStdString());
    ws.Config.PortName = "SIM";
    w.ScanPorts();
    w.simulator()->faults().neverAnswer = true;
    w.timer1()->start();
    auto* home = w.findChild<QPushButton*>(QStringLiteral("Command2"));

    std::vector<double> late;
    for (auto _ : state) {
        late.clear();
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QTimer probe;
        probe.setInterval(5);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (last != 0) late.push_back(std::max(0.0, (now - last) / 1e6 - 5.0));
            last = now;
        });
        probe.start();
        QTimer press;
        if (pressHome) {
            press.setInterval(700);
            QObject::connect(&press, &QTimer::timeout, home, &QPushButton::click);
            press.start();
        }
        while (clock.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        probe.stop();
        press.stop();
    }
    std::sort(late.begin(), late.end());
    state.counters["turns"] = static_cast<double>(late.size());
    state.counters["max_late_ms"] = late.empty() ? 0.0 : late.back();
    state.counters["p99_late_ms"] =
        late.empty() ? 0.0 : late[static_cast<std::size_t>(0.99 * (late.size() - 1))];
    w.timer1()->stop();
}

void BM_StatusTimerSilentController(benchmark::State& state) { runSilent(state, false); }
void BM_StatusTimerSilentControllerWithRequests(benchmark::State& state) { runSilent(state, true); }

}  // namespace

BENCHMARK(BM_StatusTimerSilentController)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusTimerSilentControllerWithRequests)->Iterations(1)->Unit(benchmark::kMillisecond);

// How long the window stops handling events while the generated
// 200,000-entity DXF drawing is opened and then imported through the real
// main window: a 10 ms timer runs throughout and the longest gap between two
// of its ticks is reported (target: under 100 ms). The read and the sort run
// on a worker; what remains on the window's thread is taking the result
// over (tree, colours, fit and redraw).
//
// Not a Google Benchmark program: it runs each step once and prints one line
// per step. Extra command-line flags (as bench/run_all.sh may pass) are
// ignored.
#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "../geometry/generated_dxf.h"
#include "document/qt_path.h"
#include "geometry/geometry_service.h"
#include "model/workspace.h"
#include "ui/file_commands.h"
#include "ui/file_dialogs.h"
#include "ui/main_window.h"
#include "ui/qt_host.h"

using namespace lasmira;

namespace {

struct GapMeter {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    int ticks = 0;

    GapMeter() {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
            ++ticks;
        });
    }
    void start() {
        clock.start();
        last = 0;
        longest = 0;
        ticks = 0;
        timer.start();
    }
    void stop() { timer.stop(); }
};

void measure(const char* name, GapMeter& meter, const std::function<void()>& step) {
    meter.start();
    QElapsedTimer wall;
    wall.start();
    // The step starts from the event loop, as a menu click would.
    QTimer::singleShot(20, step);
    while (wall.elapsed() < 40 || meter.ticks < 3) QCoreApplication::processEvents();
    bool done = false;
    QTimer::singleShot(0, [&] { done = true; });
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    meter.stop();
    std::printf("%-28s wall %6lld ms   longest event-loop gap %5lld ms (target < 100)\n", name,
                static_cast<long long>(wall.elapsed()), static_cast<long long>(meter.longest));
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    (void)argc;

    bench::generatedDxf200k();  // writes the file once
    const QString file = toQtPath(bench::generatedDxf200kPath());

    QTemporaryDir dir;
    Workspace ws;
    ws.DataDir = fromQtPath(dir.path());
    GeometryService geometry;
    QSettings store(dir.filePath(QStringLiteral("recent.ini")), QSettings::IniFormat);
    {
        MainWindow window(ws, geometry, store);
        window.host().setAnswerer(
            [](const std::string&, MessageButtons) -> std::optional<Answer> { return Answer::No; });
        window.windowLoad();
        window.resize(1280, 800);
        window.show();
        QCoreApplication::processEvents();

        GapMeter meter;
        measure("open 200,000 entities", meter, [&] { window.FileOpen(file); });
        std::printf("  shapes after the open: %d\n", ws.Doc.ShapeCount());
        window.fileCommands().setFileDialog([&](const FileDialogSpec&) { return file; });
        measure("import 200,000 more", meter, [&] { window.fileCommands().importFile(); });
        std::printf("  shapes after the import: %d\n", ws.Doc.ShapeCount());
    }
    return 0;
}

// How long the window stops handling events while the generated
// 200,000-entity DXF drawing is opened and then imported through the real
// main window, and the imported copy placed: a 10 ms timer runs throughout
// and the longest gap between two of its ticks is reported (target: under
// 100 ms). The read and the sort run on a worker; what remains on the
// window's thread is taking the result over (tree, colours, fit and redraw)
// and, for the import, the placement preview that follows the pointer and
// the click that puts the shapes down.
//
// Not a Google Benchmark program: it runs each step once and prints one line
// per step. Extra command-line flags (as bench/run_all.sh may pass) are
// ignored.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "../geometry/generated_dxf.h"
#include "canvas/canvas.h"
#include "document/qt_path.h"
#include "geometry/geometry_service.h"
#include "model/workspace.h"
#include "ui/canvas_widget.h"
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

// A mouse event on the canvas at widget pixel (x, y), as the window system
// would deliver it.
void sendMouse(QWidget* w, QEvent::Type type, int x, int y, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    const QPointF at(x, y);
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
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
        std::printf("  shapes after the import: %d (placing: %s)\n", ws.Doc.ShapeCount(),
                    window.canvas().state().CommandMode == 9 ? "yes" : "no");
        // The imported copy follows the pointer across the canvas, one move
        // per event-loop turn, and is put down by a click.
        QWidget* canvas = window.canvasWidget();
        const int w = canvas->width(), h = canvas->height();
        measure("placement preview, 20 moves", meter, [&] {
            for (int i = 1; i <= 20; ++i) {
                sendMouse(canvas, QEvent::MouseMove, w / 4 + i * w / 50, h / 4 + i * h / 60,
                          Qt::NoButton, Qt::NoButton);
                // The window handles what is pending (repaints, the meter's
                // ticks) before the next move, as between real pointer moves.
                QElapsedTimer pause;
                pause.start();
                while (pause.elapsed() < 15) QCoreApplication::processEvents();
            }
        });
        measure("place by a click", meter, [&] {
            sendMouse(canvas, QEvent::MouseButtonPress, w / 2, h / 2, Qt::LeftButton,
                      Qt::LeftButton);
            sendMouse(canvas, QEvent::MouseButtonRelease, w / 2, h / 2, Qt::LeftButton,
                      Qt::NoButton);
        });
        std::printf("  after the click: %d shapes, placing: %s, undo steps: %d\n",
                    ws.Doc.ShapeCount(), window.canvas().state().CommandMode == 9 ? "yes" : "no",
                    ws.Doc.UndoCount());
    }
    return 0;
}

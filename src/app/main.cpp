// lasmira: start-up of the program.
#include <QApplication>
#include <QSettings>
#include <QTimer>
#include <optional>

#include "app/command_line.h"
#include "app/single_instance.h"
#include "document/data_dir.h"
#include "document/qt_path.h"
#include "ui/main_window.h"
#include "ui/session.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("corVane"));
    QCoreApplication::setApplicationName(QStringLiteral("lasmira"));

    // A second start while the program runs hands the drawing it names (if
    // any) to the running program, which opens it and comes to the front,
    // and ends.
    const QString lockPath = lasmira::SingleInstance::defaultLockPath();
    const std::optional<QString> drawing =
        lasmira::drawingFromCommandLine(lasmira::joinCommandLine(app.arguments()));
    lasmira::SingleInstance instance(lockPath);
    if (!instance.tryAcquire()) {
        lasmira::SingleInstance::handOver(lockPath, drawing.value_or(QString()));
        return 0;
    }

    // The interface language (and Qt's Chinese dialog texts) comes with the
    // main window, from the per-user settings store.
    // The recent-file list: the per-user store of organisation "corVane",
    // application "lasmira".
    QSettings recentStore;
    lasmira::Session session(
        lasmira::resolveDataDir(lasmira::fromQtPath(QCoreApplication::applicationDirPath())),
        recentStore);
    session.start(drawing);
    instance.listen([&session](const QString& path) {
        // Out of the socket's handler first: the open may ask questions and
        // runs its own event loop.
        QTimer::singleShot(0, &session.window(),
                           [&session, path] { session.receiveDrawing(path); });
    });
    return app.exec();
}

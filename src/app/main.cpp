// lasmira: start-up of the program.
#include <QApplication>
#include <QSettings>

#include "app/command_line.h"
#include "app/single_instance.h"
#include "document/data_dir.h"
#include "document/qt_path.h"
#include "ui/session.h"
#include "ui/translations.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("corVane"));
    QCoreApplication::setApplicationName(QStringLiteral("lasmira"));

    // A second start while the program runs ends at once, without a word.
    lasmira::SingleInstance instance(lasmira::SingleInstance::defaultLockPath());
    if (!instance.tryAcquire()) return 0;

    lasmira::installQtTranslations(app);

    // The recent-file list: the per-user store of organisation "corVane",
    // application "lasmira".
    QSettings recentStore;
    lasmira::Session session(
        lasmira::resolveDataDir(lasmira::fromQtPath(QCoreApplication::applicationDirPath())),
        recentStore);
    session.start(lasmira::drawingFromCommandLine(lasmira::joinCommandLine(app.arguments())));
    return app.exec();
}

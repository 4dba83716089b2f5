// lasmira-uninstall: removes what lasmira-setup registered, before the
// program files are removed. No window; waits about a second (the program
// that started it may still be ending), then ends by itself. Failing steps
// are skipped silently.
//
//   lasmira-uninstall [--dry-run] [--user]
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

#include "document/qt_path.h"
#include "install/install_main.h"
#include "install/install_steps.h"

namespace {

// The installation folder is the one this program was started from. When the
// system cannot tell (the executable was removed while starting), nothing is
// done: relative paths would land in the working folder.
bool knowsProgramFolder() {
    if (!QCoreApplication::applicationDirPath().isEmpty()) return true;
    std::fprintf(stderr, "%s: cannot tell the program folder\n", "lasmira-uninstall");
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace lasmira::install;
    QCoreApplication app(argc, argv);
    if (!knowsProgramFolder()) return 1;
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const Options opt = parseOptions(arguments);
    if (opt.help || opt.silent || !opt.unknown.isEmpty()) {
        const bool bad = opt.silent || !opt.unknown.isEmpty();
        std::fprintf(bad ? stderr : stdout,
                     "usage: lasmira-uninstall [--dry-run] [--user]\n"
                     "  --dry-run  print the steps, one per line, and change nothing\n"
                     "  --user     remove this user's registration also when run as root\n");
        return bad ? 2 : 0;
    }
    const Target target = currentTarget(lasmira::fromQtPath(QCoreApplication::applicationDirPath()),
                                        std::string(), opt.perUser);
    if (opt.dryRun) {
        for (const Step& s : uninstallSteps(target)) std::printf("%s\n", describe(s).c_str());
        return 0;
    }
    QEventLoop wait;
    QTimer::singleShot(1000, &wait, &QEventLoop::quit);
    wait.exec();
    for (const Step& s : uninstallSteps(target)) runStep(s);
    return 0;
}

// Build-time helper for the install rules: writes the files lasmira-setup
// registers (desktop entry, MIME package, icons) into a staging folder laid
// out like share/, for a program started as PROGRAM (a path, or a bare name
// looked up in PATH).
//
//   lasmira-desktop-files STAGE PROGRAM
#include <QCoreApplication>
#include <cstdio>

#include "document/qt_path.h"
#include "install/install_main.h"
#include "install/install_steps.h"

int main(int argc, char* argv[]) {
    using namespace lasmira::install;
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: lasmira-desktop-files STAGE PROGRAM\n");
        return 2;
    }
    Target t;
    t.dataHome = lasmira::fromQtPath(args[1]);
    t.programDir = lasmira::fromQtPath(args[2]).parent_path();
    t.iconSvg = builtInIcon();
    for (const Step& s : setupSteps(t)) {
        if (s.kind != StepKind::WriteFile) continue;
        if (!runStep(s)) {
            std::fprintf(stderr, "cannot write %s\n", describe(s).c_str());
            return 1;
        }
    }
    return 0;
}

// lasmira-setup: run once after the program files are in place. Makes the
// program folder and its configuration files writable and registers the
// program with the desktop, showing a thin progress bar, then "加载完成".
// Every failing step is skipped silently.
//
//   lasmira-setup [--dry-run] [--silent] [--user]
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

#include "document/qt_path.h"
#include "install/install_main.h"
#include "install/install_steps.h"

namespace {

// The box is 6435 x 1230 twips; the bar is 225 twips high and grows by 230
// twips per registration (15 twips to the pixel at 96 dpi).
constexpr int TwipsPerPixel = 15;
constexpr int BoxWidth = 6435 / TwipsPerPixel;
constexpr int BoxHeight = 1230 / TwipsPerPixel;
constexpr int BarHeight = 225 / TwipsPerPixel;
constexpr int BarStepTwips = 230;

int usage(const QString& unknown) {
    if (!unknown.isEmpty())
        std::fprintf(stderr, "lasmira-setup: unknown argument: %s\n",
                     unknown.toLocal8Bit().constData());
    std::fprintf(unknown.isEmpty() ? stdout : stderr,
                 "usage: lasmira-setup [--dry-run] [--silent] [--user]\n"
                 "  --dry-run  print the steps, one per line, and change nothing\n"
                 "  --silent   no window and no closing message\n"
                 "  --user     register for this user also when run as root\n");
    return unknown.isEmpty() ? 0 : 2;
}

}  // namespace

namespace {

// The installation folder is the one this program was started from. When the
// system cannot tell (the executable was removed while starting), nothing is
// done: relative paths would land in the working folder.
bool knowsProgramFolder() {
    if (!QCoreApplication::applicationDirPath().isEmpty()) return true;
    std::fprintf(stderr, "%s: cannot tell the program folder\n", "lasmira-setup");
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace lasmira::install;
    // The options are read before any window system is needed, so that
    // --dry-run and --silent also run without a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const Options opt = parseOptions(arguments);
    if (opt.help || !opt.unknown.isEmpty()) return usage(opt.unknown);

    if (opt.dryRun || opt.silent) {
        QCoreApplication app(argc, argv);
        if (!knowsProgramFolder()) return 1;
        const Target target =
            currentTarget(lasmira::fromQtPath(QCoreApplication::applicationDirPath()),
                          builtInIcon(), opt.perUser);
        for (const Step& s : setupSteps(target)) {
            if (opt.dryRun)
                std::printf("%s\n", describe(s).c_str());
            else
                runStep(s);
        }
        return 0;
    }

    QApplication app(argc, argv);
    if (!knowsProgramFolder()) return 1;
    const Target target = currentTarget(lasmira::fromQtPath(QCoreApplication::applicationDirPath()),
                                        builtInIcon(), opt.perUser);

    // Borderless, fixed size, centred and kept out of the task bar.
    QWidget box(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    box.setObjectName(QStringLiteral("setupBox"));
    box.setFixedSize(BoxWidth, BoxHeight);
    auto* layout = new QVBoxLayout(&box);
    auto* caption = new QLabel(QStringLiteral("正在加载组件………………"), &box);
    auto* bar = new QLabel(&box);
    bar->setObjectName(QStringLiteral("progressBar"));
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(QStringLiteral("background-color: #1f5fbf;"));
    bar->setFixedSize(0, BarHeight);
    layout->addWidget(caption);
    layout->addWidget(bar, 0, Qt::AlignLeft);
    layout->addStretch();
    box.setStyleSheet(QStringLiteral("#setupBox { border: 1px solid #808080; }"));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        box.move(screen->availableGeometry().center() - box.rect().center());
    box.show();

    QTimer::singleShot(0, &box, [&] {
        int barTwips = 0;
        for (const Step& s : setupSteps(target)) {
            runStep(s);  // a failure is skipped: the next step runs
            if (!s.registration) continue;
            QCoreApplication::processEvents();
            barTwips += BarStepTwips;
            bar->setFixedWidth(barTwips / TwipsPerPixel);
        }
        QCoreApplication::processEvents();
        QMessageBox::information(&box, QStringLiteral("lasmira"), QStringLiteral("加载完成"));
        box.close();
    });
    return app.exec();
}

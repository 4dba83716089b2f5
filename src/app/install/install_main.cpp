/*
 * Reads the switches of the companion programs and the SVG icon built into the program.
 */
#include "install/install_main.h"

#include <QFile>

namespace lasmira::install {

Options parseOptions(const QStringList& arguments) {
    Options o;
    for (const QString& a : arguments) {
        // Switches may come in any order and may repeat; only the first argument not understood is
        // kept.
        if (a == QLatin1String("--dry-run"))
            o.dryRun = true;
        else if (a == QLatin1String("--silent"))
            o.silent = true;
        else if (a == QLatin1String("--user"))
            o.perUser = true;
        else if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            o.help = true;
        else if (o.unknown.isEmpty())
            o.unknown = a;
    }
    return o;
}

std::string builtInIcon() {
    QFile f(QStringLiteral(":/lasmira/lasmira.svg"));
    // A missing resource gives empty text, which setup then writes as empty icon files.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

}  // namespace lasmira::install

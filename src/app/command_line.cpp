/*
 * Rebuilds the command line as one string, then takes it as a drawing path only if it ends in
 * "qxl"; the two functions are meant to be chained.
 */
#include "app/command_line.h"

namespace lasmira {

QString joinCommandLine(const QStringList& arguments) {
    return arguments.mid(1).join(QLatin1Char(' '));
}

std::optional<QString> drawingFromCommandLine(const QString& commandLine) {
    if (commandLine.size() <= 3) return std::nullopt;
    QString path = commandLine;
    if (path.startsWith(QLatin1Char('"'))) path = path.mid(1, path.size() - 2);
    if (path.right(3).toUpper() != QLatin1String("QXL")) return std::nullopt;
    return path;
}

}  // namespace lasmira

// The drawing named on the program's command line.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace lasmira {

// The arguments after the program name joined by single blanks: the command
// line as one string, the way the shell handed it over (a path with blanks
// that arrived split into several arguments is whole again).
QString joinCommandLine(const QStringList& arguments);

// The native drawing the command line names, if any. A line of 3 characters
// or fewer names nothing; a line starting with a double quote loses its first
// and last character; the rest is taken when it ends in "qxl" (any case).
std::optional<QString> drawingFromCommandLine(const QString& commandLine);

}  // namespace lasmira

// The association in the classes of the current user (no administrative
// rights needed, unlike the machine-wide classes root).
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "document/file_association.h"
#include "document/qt_path.h"

namespace lasmira {

bool updateFileAssociation(const std::filesystem::path& programPath) {
    if (programPath.empty()) return false;
    const QFileInfo program(toQtPath(programPath));
    QString dir = QDir::toNativeSeparators(program.absolutePath());
    if (!dir.endsWith(QLatin1Char('\\'))) dir += QLatin1Char('\\');
    // Quoted, so that a program folder with blanks still opens the file.
    const QString command =
        QLatin1Char('"') + dir + program.fileName() + QStringLiteral("\" \"%1\"");

    // "Default" addresses a key's default value.
    QSettings classes(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes"),
                      QSettings::NativeFormat);
    const QString current =
        classes.value(QStringLiteral("Corvane/shell/open/command/Default")).toString();
    if (current.size() > 1 && current == command) return true;

    classes.setValue(QStringLiteral(".qxl/Default"), QStringLiteral("Corvane"));
    classes.setValue(QStringLiteral("Corvane/Default"), QStringLiteral("Qxlfiles"));
    classes.setValue(QStringLiteral("Corvane/shell/open/command/Default"), command);
    classes.setValue(QStringLiteral("Corvane/DefaultIcon/Default"),
                     dir + QStringLiteral("qxlfile.sys,0&"));
    classes.sync();
    return classes.status() == QSettings::NoError;
}

}  // namespace lasmira

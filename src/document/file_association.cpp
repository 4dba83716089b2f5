#include "document/file_association.h"

#include <QDir>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <fstream>
#include <system_error>

#include "document/qt_path.h"

namespace lasmira {

namespace {

std::string pathUtf8(const std::filesystem::path& p) { return toQtPath(p).toStdString(); }

// Compares first, like the registry check: an unchanged file is not touched,
// so its modification time stays and no database refresh follows.
enum class WriteResult { Unchanged, Written, Failed };

WriteResult writeIfDifferent(const std::filesystem::path& file, const std::string& content) {
    {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            // A file larger than what we would write cannot be equal; do not
            // read more than one byte beyond our content's size.
            std::string current(content.size() + 1, '\0');
            in.read(current.data(), static_cast<std::streamsize>(current.size()));
            current.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
            if (current == content) return WriteResult::Unchanged;
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return WriteResult::Failed;
    QSaveFile out(toQtPath(file));
    if (!out.open(QIODevice::WriteOnly)) return WriteResult::Failed;
    const auto size = static_cast<qint64>(content.size());
    if (out.write(content.data(), size) != size) {
        out.cancelWriting();
        return WriteResult::Failed;
    }
    return out.commit() ? WriteResult::Written : WriteResult::Failed;
}

// Runs a database tool on one folder if the tool is installed; its outcome
// does not matter to us (the files are in place either way).
void runTool(const QString& tool, const std::filesystem::path& dir) {
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty()) return;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(exe, QStringList{toQtPath(dir)});
    if (!p.waitForStarted(5000)) return;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(1000);
    }
}

}  // namespace

std::filesystem::path xdgDataHome() {
    const QString env = qEnvironmentVariable("XDG_DATA_HOME");
    if (!env.isEmpty() && QDir::isAbsolutePath(env)) return fromQtPath(env);
    return fromQtPath(QDir::homePath()) / ".local" / "share";
}

std::string desktopExecArgument(std::string_view utf8) {
    // Quoting rules of the Exec key: inside double quotes, '"', '`', '$' and
    // '\' are escaped with a backslash; '%' is written "%%" so it is not
    // taken for a field code. Quoting is applied always, which is valid for
    // any argument and keeps blanks in the program path from splitting it.
    std::string arg = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') arg += '\\';
        if (c == '%') arg += '%';
        arg += c;
    }
    arg += '"';
    // Then the value is escaped as any string value of a desktop entry.
    std::string value;
    for (char c : arg) {
        switch (c) {
            case '\\': value += "\\\\"; break;
            case '\n': value += "\\n"; break;
            case '\t': value += "\\t"; break;
            case '\r': value += "\\r"; break;
            default: value += c;
        }
    }
    return value;
}

std::string desktopEntryText(const std::filesystem::path& programPath) {
    std::string t;
    t += "[Desktop Entry]\n";
    t += "Type=Application\n";
    t += "Name=lasmira\n";
    t += "Comment=Laser cutting and engraving\n";
    t += "Exec=" + desktopExecArgument(pathUtf8(programPath)) + " %f\n";
    t += "Icon=lasmira\n";
    t += "Terminal=false\n";
    t += "MimeType=" + std::string(QxlMimeType) + ";\n";
    t += "Categories=Graphics;Engineering;\n";
    return t;
}

std::string mimePackageText() {
    std::string t;
    t += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    t += "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    t += "  <mime-type type=\"" + std::string(QxlMimeType) + "\">\n";
    t += "    <comment>lasmira drawing</comment>\n";
    t += "    <magic priority=\"50\">\n";
    t += "      <match type=\"string\" offset=\"0\" value=\"SLXQ\"/>\n";
    t += "    </magic>\n";
    t += "    <glob pattern=\"*.qxl\"/>\n";
    t += "  </mime-type>\n";
    t += "</mime-info>\n";
    return t;
}

bool updateFileAssociation(const std::filesystem::path& dataHome,
                           const std::filesystem::path& programPath) {
    if (dataHome.empty() || programPath.empty()) return false;
    const auto apps = dataHome / "applications";
    const auto mime = dataHome / "mime";
    const WriteResult desktop =
        writeIfDifferent(apps / DesktopEntryName, desktopEntryText(programPath));
    const WriteResult package =
        writeIfDifferent(mime / "packages" / MimePackageName, mimePackageText());
    if (package == WriteResult::Written) runTool(QStringLiteral("update-mime-database"), mime);
    if (desktop == WriteResult::Written) runTool(QStringLiteral("update-desktop-database"), apps);
    return desktop != WriteResult::Failed && package != WriteResult::Failed;
}

#ifndef _WIN32
bool updateFileAssociation(const std::filesystem::path& programPath) {
    return updateFileAssociation(xdgDataHome(), programPath);
}
#endif

}  // namespace lasmira

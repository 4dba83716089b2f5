/*
 * Turns a Target into ordered lists of Step records, then either describes each step (for
 * --dry-run) or carries it out. setupSteps and uninstallSteps only build data. Both use
 * desktopFiles, so uninstall removes the same paths setup wrote, and both end with the two
 * database refreshes that read the folders just changed. On Windows, setup stops after the
 * permission steps with one association step, and uninstall deletes two registry keys through reg.
 */
#include "install/install_steps.h"

#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <system_error>

#include "document/file_association.h"
#include "document/qt_path.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace lasmira::install {

namespace {

// The icon names the desktop looks up: the application's, and the generic
// name of our MIME type ("/" replaced by "-").
constexpr const char* AppIconName = "lasmira.svg";
constexpr const char* MimeIconName = "application-x-lasmira-qxl.svg";

// The only factory that leaves registration false, so the permission steps do not advance the
// progress bar.
Step makeWritable(std::filesystem::path p) {
    Step s;
    s.kind = StepKind::MakeWritable;
    s.path = std::move(p);
    return s;
}

Step writeFile(std::filesystem::path p, std::string content) {
    Step s;
    s.kind = StepKind::WriteFile;
    s.path = std::move(p);
    s.content = std::move(content);
    s.registration = true;
    return s;
}

Step removeFile(std::filesystem::path p) {
    Step s;
    s.kind = StepKind::RemoveFile;
    s.path = std::move(p);
    s.registration = true;
    return s;
}

Step run(std::string program, std::vector<std::string> args) {
    Step s;
    s.kind = StepKind::Run;
    s.program = std::move(program);
    s.args = std::move(args);
    s.registration = true;
    return s;
}

// QString::toStdString yields UTF-8, so paths are described in one encoding on every platform.
std::string utf8(const std::filesystem::path& p) { return toQtPath(p).toStdString(); }

std::filesystem::path programPath(const Target& t) {
    // The executable's path is composed from the platform; whether it exists is not checked.
    return t.programDir / (t.windows ? "lasmira.exe" : "lasmira");
}

std::string shown(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"\\'") == std::string::npos) return arg;
    std::string q = "\"";
    for (char c : arg) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + '"';
}

// The files of the freedesktop.org registration, in the order they are made.
struct DesktopFiles {
    std::filesystem::path entry, mimePackage, appIcon, mimeIcon, mimeDir, appsDir;
};

DesktopFiles desktopFiles(const Target& t) {
    DesktopFiles f;
    f.appsDir = t.dataHome / "applications";
    f.mimeDir = t.dataHome / "mime";
    const auto icons = t.dataHome / "icons" / "hicolor" / "scalable";
    f.entry = f.appsDir / DesktopEntryName;
    f.mimePackage = f.mimeDir / "packages" / MimePackageName;
    f.appIcon = icons / "apps" / AppIconName;
    f.mimeIcon = icons / "mimetypes" / MimeIconName;
    return f;
}

// The classes of the current user, as reg.exe names them.
constexpr const char* WinClasses = "HKCU\\Software\\Classes\\";

}  // namespace

std::filesystem::path registrationDataHome(bool perUser) {
#ifndef _WIN32
    // The effective user id decides, so root without --user registers system-wide under
    // /usr/local/share.
    if (!perUser && ::geteuid() == 0) return "/usr/local/share";
#endif
    return xdgDataHome();
}

Target currentTarget(const std::filesystem::path& programDir, std::string iconSvg, bool perUser) {
    Target t;
    t.programDir = programDir;
#ifdef _WIN32
    (void)perUser;  // the association is the current user's in any case
    // dataHome stays empty here, since the Windows steps use only the program path.
    t.windows = true;
#else
    t.dataHome = registrationDataHome(perUser);
#endif
    t.iconSvg = std::move(iconSvg);
    return t;
}

std::vector<Step> setupSteps(const Target& t) {
    std::vector<Step> steps;
    // A MakeWritable step fails, and is skipped, when its path does not exist.
    steps.push_back(makeWritable(t.programDir));
    steps.push_back(makeWritable(t.programDir / "zLayer.lyr"));
    steps.push_back(makeWritable(t.programDir / "QXsystem.sys"));
    if (t.windows) {
        Step s;
        s.kind = StepKind::Associate;
        s.path = programPath(t);
        s.registration = true;
        steps.push_back(s);
        return steps;
    }
    const DesktopFiles f = desktopFiles(t);
    steps.push_back(writeFile(f.entry, desktopEntryText(programPath(t))));
    steps.push_back(writeFile(f.mimePackage, mimePackageText()));
    steps.push_back(writeFile(f.appIcon, t.iconSvg));
    steps.push_back(writeFile(f.mimeIcon, t.iconSvg));
    // The database refreshes come after all the files are written, so they read the new package
    // and entry.
    steps.push_back(run("update-mime-database", {utf8(f.mimeDir)}));
    steps.push_back(run("update-desktop-database", {utf8(f.appsDir)}));
    return steps;
}

std::vector<Step> uninstallSteps(const Target& t) {
    std::vector<Step> steps;
    if (t.windows) {
        // "/f" keeps reg from asking for confirmation; each of the two keys is a separate step.
        for (const char* key : {".qxl", "Corvane"})
            steps.push_back(run("reg", {"delete", std::string(WinClasses) + key, "/f"}));
        return steps;
    }
    const DesktopFiles f = desktopFiles(t);
    // The removals follow the same order as setup's writes.
    steps.push_back(removeFile(f.entry));
    steps.push_back(removeFile(f.mimePackage));
    steps.push_back(removeFile(f.appIcon));
    steps.push_back(removeFile(f.mimeIcon));
    steps.push_back(run("update-mime-database", {utf8(f.mimeDir)}));
    steps.push_back(run("update-desktop-database", {utf8(f.appsDir)}));
    return steps;
}

std::string describe(const Step& s) {
    switch (s.kind) {
        case StepKind::MakeWritable:
            return "make-writable " + shown(utf8(s.path));
        case StepKind::WriteFile:
            return "write " + shown(utf8(s.path));
        case StepKind::RemoveFile:
            return "remove " + shown(utf8(s.path));
        case StepKind::Associate:
            return "associate .qxl " + shown(utf8(s.path));
        case StepKind::Run: {
            std::string line = "run " + shown(s.program);
            for (const auto& a : s.args) line += " " + shown(a);
            return line;
        }
    }
    // Reached only for a kind outside the enum, and then gives an empty line.
    return {};
}

bool runStep(const Step& s) {
    std::error_code ec;
    switch (s.kind) {
        case StepKind::MakeWritable:
            // A missing path counts as a failure; only the owner's write bit is added, and the
            // other bits are kept.
            if (!std::filesystem::exists(s.path, ec)) return false;
            std::filesystem::permissions(s.path, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ec);
            return !ec;
        case StepKind::WriteFile: {
            // The parent folders are created first. QSaveFile writes to a temporary file and
            // replaces the target on commit, so a failed write leaves the old file as it was.
            std::filesystem::create_directories(s.path.parent_path(), ec);
            if (ec) return false;
            QSaveFile out(toQtPath(s.path));
            if (!out.open(QIODevice::WriteOnly)) return false;
            const auto size = static_cast<qint64>(s.content.size());
            if (out.write(s.content.data(), size) != size) {
                out.cancelWriting();
                return false;
            }
            return out.commit();
        }
        case StepKind::RemoveFile:
            // remove returns false when the file is absent, so a file that is already gone also
            // reports failure.
            return std::filesystem::remove(s.path, ec) && !ec;
        case StepKind::Associate:
            return updateFileAssociation(s.path);
        case StepKind::Run: {
            // The program is looked up in PATH; if it is not found, nothing is started.
            const QString exe = QStandardPaths::findExecutable(QString::fromStdString(s.program));
            if (exe.isEmpty()) return false;
            QStringList args;
            for (const auto& a : s.args) args << QString::fromStdString(a);
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.setStandardErrorFile(QProcess::nullDevice());
            p.start(exe, args);  // an argument list: no shell sees the paths
            // The process gets 5 s to start and 60 s to finish; on a timeout it is killed and
            // given one more second.
            if (!p.waitForStarted(5000)) return false;
            if (!p.waitForFinished(60000)) {
                p.kill();
                p.waitForFinished(1000);
                return false;
            }
            // Only a normal exit with code 0 counts as success, so a crash counts as a failure.
            return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        }
    }
    // Reached only for a kind outside the enum.
    return false;
}

}  // namespace lasmira::install

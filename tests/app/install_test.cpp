// lasmira-setup and lasmira-uninstall: the step lists, and both programs run
// for real from a program folder whose path holds blanks and Chinese
// characters, into a temporary home.
#include <gtest/gtest.h>

#include <QMimeDatabase>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/qt_path.h"
#include "install/install_steps.h"

using namespace lasmira;
using namespace lasmira::install;
namespace fs = std::filesystem;

namespace {

// A Linux target whose program folder holds a blank and Chinese characters and whose data home
// holds a blank, so the step texts show how quoting keeps each path whole. windows is left unset
// here; the Windows steps are checked separately below.
Target linuxTarget() {
    Target t;
    t.programDir = fs::path(u8"/opt/laser 程序");
    t.dataHome = fs::path(u8"/home/a b/.local/share");
    t.iconSvg = "<svg/>";
    return t;
}

// describe renders a step as the one-line text that the dry runs print.
std::vector<std::string> lines(const std::vector<Step>& steps) {
    std::vector<std::string> out;
    for (const Step& s : steps) out.push_back(describe(s));
    return out;
}

// Reads a file whole, in binary, so its text can be searched.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// The exact order matters: the program folder and its two configuration files are made writable
// first, then the four files are written, then the two databases are rebuilt over the folders just
// written.
TEST(InstallSteps, setupAndUninstallListTheirStepsInOrder) {
    const Target t = linuxTarget();
    const std::vector<std::string> setup = {
        "make-writable \"/opt/laser 程序\"",
        "make-writable \"/opt/laser 程序/zLayer.lyr\"",
        "make-writable \"/opt/laser 程序/QXsystem.sys\"",
        "write \"/home/a b/.local/share/applications/lasmira.desktop\"",
        "write \"/home/a b/.local/share/mime/packages/lasmira.xml\"",
        "write \"/home/a b/.local/share/icons/hicolor/scalable/apps/lasmira.svg\"",
        "write \"/home/a b/.local/share/icons/hicolor/scalable/mimetypes/"
        "application-x-lasmira-qxl.svg\"",
        "run update-mime-database \"/home/a b/.local/share/mime\"",
        "run update-desktop-database \"/home/a b/.local/share/applications\"",
    };
    EXPECT_EQ(lines(setupSteps(t)), setup);
    const std::vector<std::string> uninstall = {
        "remove \"/home/a b/.local/share/applications/lasmira.desktop\"",
        "remove \"/home/a b/.local/share/mime/packages/lasmira.xml\"",
        "remove \"/home/a b/.local/share/icons/hicolor/scalable/apps/lasmira.svg\"",
        "remove \"/home/a b/.local/share/icons/hicolor/scalable/mimetypes/"
        "application-x-lasmira-qxl.svg\"",
        "run update-mime-database \"/home/a b/.local/share/mime\"",
        "run update-desktop-database \"/home/a b/.local/share/applications\"",
    };
    EXPECT_EQ(lines(uninstallSteps(t)), uninstall);

    // Six registrations move the setup bar; a path is always one argument.
    int registrations = 0;
    // Every Run step passes its path as a single argument, so a path with blanks is never split
    // into several.
    for (const Step& s : setupSteps(t)) {
        registrations += s.registration ? 1 : 0;
        if (s.kind == StepKind::Run) {
            ASSERT_EQ(s.args.size(), 1u);
        }
    }
    EXPECT_EQ(registrations, 6);

    // The same target with windows set: setup ends by associating .qxl with the .exe, and
    // uninstall becomes two registry deletions with no file removals.
    Target w = t;
    w.windows = true;
    EXPECT_EQ(lines(setupSteps(w)).back(), "associate .qxl \"/opt/laser 程序/lasmira.exe\"");
    EXPECT_EQ(
        lines(uninstallSteps(w)),
        (std::vector<std::string>{"run reg delete \"HKCU\\\\Software\\\\Classes\\\\.qxl\" /f",
                                  "run reg delete \"HKCU\\\\Software\\\\Classes\\\\Corvane\" /f"}));
}

// The set of files setup writes must equal the set uninstall removes, so an uninstall leaves none
// of them behind.
TEST(InstallSteps, uninstallRemovesExactlyWhatSetupWrote) {
    std::set<fs::path> written, removed;
    for (const Step& s : setupSteps(linuxTarget()))
        if (s.kind == StepKind::WriteFile) written.insert(s.path);
    for (const Step& s : uninstallSteps(linuxTarget()))
        if (s.kind == StepKind::RemoveFile) removed.insert(s.path);
    EXPECT_EQ(written, removed);
}

// Runs the real setup and uninstall executables, copied into a fresh program folder next to a
// fresh home for each test.
class InstallPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test: ctest runs the tests in parallel.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The folder name holds blanks and Chinese characters and ends with the test's name. The
        // u8 path is converted to the platform's narrow string before the name is appended.
        root = fs::temp_directory_path() / (fs::path(u8"lasmira 安装 测试 ").string() + name);
        fs::remove_all(root);
        programDir = root / fs::path(u8"程序 目录");
        home = root / "home";
        fs::create_directories(programDir);
        fs::create_directories(home);
        // LASMIRA_SETUP and LASMIRA_UNINSTALL are the built programs. The dry run below expects
        // this copy's folder in its first make-writable line, so they must run from here.
        for (const char* exe : {LASMIRA_SETUP, LASMIRA_UNINSTALL})
            fs::copy_file(exe, programDir / fs::path(exe).filename());
        // A configuration file copied from a read-only medium.
        std::ofstream(programDir / "zLayer.lyr") << "x";
        // Taking away owner write gives the make-writable step real work to do. The dry run must
        // leave the file this way; the real setup must restore write access.
        fs::permissions(programDir / "zLayer.lyr", fs::perms::owner_write,
                        fs::perm_options::remove);
    }
    void TearDown() override { fs::remove_all(root); }

    struct Run {
        int code;
        std::string out;
    };
    // HOME points at the temp home and XDG_DATA_HOME is removed, so the programs fall back to
    // HOME/.local/share. The offscreen platform lets them start with no display. The test waits at
    // most 60 s for each run.
    Run run(const char* exe, const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), toQtPath(home));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(toQtPath(programDir / fs::path(exe).filename()), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), p.readAllStandardOutput().toStdString()};
    }
    // Lists every regular file under the temp home, at any depth.
    std::vector<fs::path> homeFiles() const {
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(home))
            if (e.is_regular_file()) files.push_back(e.path());
        return files;
    }

    fs::path root, programDir, home;
};

TEST_F(InstallPrograms, dryRunsPrintTheStepsAndChangeNothing) {
    const Run setup = run(LASMIRA_SETUP, {QStringLiteral("--dry-run"), QStringLiteral("--user")});
    ASSERT_EQ(setup.code, 0);
    const std::string share = (home / ".local" / "share").string();
    const std::string expected = "make-writable \"" + programDir.string() + "\"\n";
    // The first printed line names this copy's program folder, quoted.
    EXPECT_EQ(setup.out.substr(0, expected.size()), expected);
    EXPECT_NE(setup.out.find("write \"" + share + "/applications/lasmira.desktop\"\n"),
              std::string::npos);
    const Run uninstall =
        run(LASMIRA_UNINSTALL, {QStringLiteral("--dry-run"), QStringLiteral("--user")});
    ASSERT_EQ(uninstall.code, 0);
    EXPECT_EQ(uninstall.out.substr(0, 7), "remove ");
    // A dry run of both programs writes nothing into the home and leaves zLayer.lyr read-only.
    EXPECT_TRUE(homeFiles().empty());
    EXPECT_EQ(fs::status(programDir / "zLayer.lyr").permissions() & fs::perms::owner_write,
              fs::perms::none);
    // An unknown option makes setup exit with code 2.
    EXPECT_EQ(run(LASMIRA_SETUP, {QStringLiteral("--bogus")}).code, 2);
}

TEST_F(InstallPrograms, setupRegistersAndUninstallLeavesNoTrace) {
    ASSERT_EQ(run(LASMIRA_SETUP, {QStringLiteral("--silent"), QStringLiteral("--user")}).code, 0);
    const fs::path share = home / ".local" / "share";
    EXPECT_NE(fs::status(programDir / "zLayer.lyr").permissions() & fs::perms::owner_write,
              fs::perms::none);
    const std::string entry = readAll(share / "applications" / "lasmira.desktop");
    EXPECT_NE(entry.find("Exec=\"" + (programDir / "lasmira").string() + "\" %f\n"),
              std::string::npos)
        << entry;
    EXPECT_NE(readAll(share / "mime" / "packages" / "lasmira.xml").find("*.qxl"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(share / "icons" / "hicolor" / "scalable" / "apps" / "lasmira.svg"));
    // globs2 is produced by update-mime-database, so it is checked only when that tool is on the
    // PATH.
    if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty()) {
        EXPECT_NE(readAll(share / "mime" / "globs2").find("application/x-lasmira-qxl:*.qxl"),
                  std::string::npos);
    }
    // A drawing is now of our type for the desktop's MIME database (read
    // here the way Qt's file dialogs and the desktops read it).
    const fs::path drawing = root / fs::path(u8"图 纸.qxl");
    // Any file with the native extension will do; its type is judged from its name.
    std::ofstream(drawing) << "SLXQ";
    // XDG_DATA_HOME is set in this test process only, so QMimeDatabase reads the temp home's
    // database; it is unset again right after, so other tests do not see it.
    qputenv("XDG_DATA_HOME", toQtPath(share).toUtf8());
    EXPECT_EQ(QMimeDatabase().mimeTypeForFile(toQtPath(drawing)).name().toStdString(),
              "application/x-lasmira-qxl");
    qunsetenv("XDG_DATA_HOME");

    ASSERT_EQ(run(LASMIRA_UNINSTALL, {QStringLiteral("--user")}).code, 0);
    // The databases may stay, but nothing in the home names us any more.
    for (const fs::path& f : homeFiles()) {
        EXPECT_EQ(f.filename().string().find("lasmira"), std::string::npos) << f;
        EXPECT_EQ(readAll(f).find("lasmira"), std::string::npos) << f;
    }
}

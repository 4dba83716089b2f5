/*
 * Tests that register the program as the handler for its drawing files in a user data folder,
 * meaning a desktop entry plus a mime package. The folder is a share subfolder of a temporary
 * directory. The checks cover how the Exec key quotes the program path, what the first
 * registration writes, and that a later update for the same path leaves the files alone. They also
 * check that a moved program rewrites only the desktop entry, that a damaged entry is restored,
 * and that a folder that cannot be written makes the update return false.
 */
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <string>

#include "document/file_association.h"

using namespace lasmira;
namespace fs = std::filesystem;

namespace {

class FileAssociation : public ::testing::Test {
protected:
    // Stands in for the data home under which applications and mime/packages are created; the
    // folder itself is created by the code under test.
    fs::path home() const { return fs::path(tmp.path().toStdString()) / "share"; }
    fs::path desktopFile() const { return home() / "applications" / DesktopEntryName; }
    fs::path mimeFile() const { return home() / "mime" / "packages" / MimePackageName; }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Puts a file's modification time well in the past, so any rewrite shows.
    static fs::file_time_type age(const fs::path& p) {
        // Thirty days back is far enough that a rewrite during the test can never produce the same
        // time again.
        const auto old = fs::last_write_time(p) - std::chrono::hours(24 * 30);
        fs::last_write_time(p, old);
        return old;
    }
    QTemporaryDir tmp;
};

}  // namespace

TEST(DesktopExec, programPathIsQuotedAndEscapedForTheExecKey) {
    // Each case pairs a program path with the exact Exec value: the path is put in double quotes,
    // quotes and backslashes inside it are escaped, and a percent sign is doubled.
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/lasmira", R"("/usr/bin/lasmira")"},
        {"/opt/laser tools/lasmira", R"("/opt/laser tools/lasmira")"},
        // '$' and '`' are escaped inside the quotes; the backslash that does
        // it is then escaped again as a string value.
        {"/opt/a$b`c/lasmira", R"("/opt/a\\$b\\`c/lasmira")"},
        {R"(/opt/a"b/lasmira)", R"("/opt/a\\"b/lasmira")"},
        {R"(/opt/a\b/lasmira)", R"("/opt/a\\\\b/lasmira")"},
        {"/opt/100%/lasmira", R"("/opt/100%%/lasmira")"},
        {"/opt/a\nb/lasmira", R"("/opt/a\nb/lasmira")"},
    };
    // Structured bindings take each pair apart, and streaming the path names the failing case.
    for (const auto& [path, exec] : cases) EXPECT_EQ(desktopExecArgument(path), exec) << path;
}

TEST_F(FileAssociation, firstUpdateRegistersTheProgramForQxlDrawings) {
    ASSERT_TRUE(updateFileAssociation(home(), "/opt/laser tools/lasmira"));
    const std::string entry = read(desktopFile());
    // Searching with the newlines on both sides checks that the key stands on a line of its own,
    // and that %f follows the quoted path.
    EXPECT_NE(entry.find("\nExec=\"/opt/laser tools/lasmira\" %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=application/x-lasmira-qxl;\n"), std::string::npos) << entry;
    ASSERT_TRUE(fs::exists(mimeFile()));

    // When the mime database tool is installed, it has compiled our package:
    // the glob and the magic show up in the generated tables.
    if (QStandardPaths::findExecutable("update-mime-database").isEmpty())
        GTEST_SKIP() << "update-mime-database not installed";
    // globs2 and magic are produced by the tool from the package, so finding the type there shows
    // that the package registers both the .qxl extension and the SLXQ magic.
    EXPECT_NE(read(home() / "mime" / "globs2").find("application/x-lasmira-qxl:*.qxl"),
              std::string::npos);
    const std::string magic = read(home() / "mime" / "magic");
    EXPECT_NE(magic.find("application/x-lasmira-qxl"), std::string::npos);
    EXPECT_NE(magic.find("SLXQ"), std::string::npos);
}

TEST_F(FileAssociation, secondUpdateForTheSameProgramLeavesTheFilesUntouched) {
    ASSERT_TRUE(updateFileAssociation(home(), "/opt/lasmira/lasmira"));
    const std::string entry = read(desktopFile());
    // The age is set after the first update, so a rewrite in the second update would move the time
    // forward again.
    const auto entryTime = age(desktopFile());
    const auto mimeTime = age(mimeFile());
    ASSERT_TRUE(updateFileAssociation(home(), "/opt/lasmira/lasmira"));
    // Equal times show that neither file was written, not merely that the same content was written
    // again.
    EXPECT_EQ(fs::last_write_time(desktopFile()), entryTime);
    EXPECT_EQ(fs::last_write_time(mimeFile()), mimeTime);
    EXPECT_EQ(read(desktopFile()), entry);
}

TEST_F(FileAssociation, movedProgramRewritesTheDesktopEntryOnly) {
    ASSERT_TRUE(updateFileAssociation(home(), "/opt/lasmira/lasmira"));
    const auto entryTime = age(desktopFile());
    const auto mimeTime = age(mimeFile());
    // Only the Exec path differs from the first update, so the mime package, which does not name
    // the program, keeps its old time.
    ASSERT_TRUE(updateFileAssociation(home(), "/home/me/lasmira/lasmira"));
    EXPECT_NE(fs::last_write_time(desktopFile()), entryTime);
    EXPECT_EQ(fs::last_write_time(mimeFile()), mimeTime);
    EXPECT_NE(read(desktopFile()).find("Exec=\"/home/me/lasmira/lasmira\" %f"), std::string::npos);
}

TEST_F(FileAssociation, damagedEntryIsRepaired) {
    ASSERT_TRUE(updateFileAssociation(home(), "/opt/lasmira/lasmira"));
    const std::string entry = read(desktopFile());
    // A second Exec line is appended, so the entry no longer matches what the update would write.
    std::ofstream(desktopFile(), std::ios::app) << "Exec=/elsewhere %f\n";
    ASSERT_TRUE(updateFileAssociation(home(), "/opt/lasmira/lasmira"));
    EXPECT_EQ(read(desktopFile()), entry);
}

TEST_F(FileAssociation, unwritableDataHomeFailsQuietly) {
    fs::create_directories(home().parent_path());
    // A plain file where the data home should be makes every folder creation under it fail.
    std::ofstream(home()) << "a file where the folder should be";
    EXPECT_FALSE(updateFileAssociation(home(), "/opt/lasmira/lasmira"));
}

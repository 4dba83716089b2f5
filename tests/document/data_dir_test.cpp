/*
 * Tests how the data folder is chosen. The program's own folder is used when it can be written.
 * Otherwise a user folder is created and seeded with shipped files, either from the program folder
 * or, for a prefix install, from its share/lasmira folder. Each test works under a fresh
 * QTemporaryDir, and the program and user folders are only paths until a test creates them.
 */
#include "document/data_dir.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <string>

using namespace lasmira;
namespace fs = std::filesystem;

namespace {

class DataDir : public ::testing::Test {
protected:
    fs::path root() const { return fs::path(tmp.path().toStdString()); }
    fs::path exeDir() const { return root() / "program"; }
    fs::path userDir() const { return root() / "user" / "lasmira"; }
    static void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    QTemporaryDir tmp;
};

}  // namespace

TEST_F(DataDir, writableProgramFolderHoldsTheDataItself) {
    fs::create_directories(exeDir());
    EXPECT_EQ(resolveDataDir(exeDir(), userDir()), exeDir());
    EXPECT_FALSE(fs::exists(userDir()));
    EXPECT_TRUE(fs::is_empty(exeDir()));  // the write probe leaves nothing behind
}

TEST_F(DataDir, missingProgramFolderFallsBackToACreatedUserFolder) {
    EXPECT_EQ(resolveDataDir(exeDir(), userDir()), userDir());
    EXPECT_TRUE(fs::is_directory(userDir()));
}

TEST_F(DataDir, readOnlyProgramFolderFallsBackToTheUserFolderSeededFromIt) {
    fs::create_directories(exeDir());
    write(exeDir() / "zLayer.lyr", "shipped layers");
    fs::permissions(exeDir(), fs::perms::owner_read | fs::perms::owner_exec);
    // Permissions do not bind root, so if the folder is still writable, the restriction is undone
    // before skipping so that the temporary folder can be removed.
    if (isWritableFolder(exeDir())) {
        fs::permissions(exeDir(), fs::perms::owner_all);
        GTEST_SKIP() << "permissions do not restrict this user (running as root?)";
    }
    const fs::path got = resolveDataDir(exeDir(), userDir());
    // Write access is restored before the checks, so the temporary folder can be deleted even when
    // a check fails.
    fs::permissions(exeDir(), fs::perms::owner_all);
    EXPECT_EQ(got, userDir());
    EXPECT_EQ(read(userDir() / "zLayer.lyr"), "shipped layers");
}

TEST_F(DataDir, installationUnderAPrefixSeedsTheUserFolderFromItsShareFolder) {
    // /usr/bin/lasmira with its data in /usr/share/lasmira. The program
    // folder is left out here so that it also counts as unwritable for root.
    const fs::path share = root() / "usr" / "share" / "lasmira";
    fs::create_directories(share);
    write(share / "zLayer.lyr", "packaged layers");
    write(share / "QXsystem.sys", "packaged settings");
    // The program folder usr/bin does not exist; the data is found in the sibling share/lasmira
    // under the same prefix.
    EXPECT_EQ(resolveDataDir(root() / "usr" / "bin", userDir()), userDir());
    EXPECT_EQ(read(userDir() / "zLayer.lyr"), "packaged layers");
    EXPECT_EQ(read(userDir() / "QXsystem.sys"), "packaged settings");
}

TEST_F(DataDir, seedingCopiesOnlyTheFilesTheUserFolderLacks) {
    fs::create_directories(exeDir());
    fs::create_directories(userDir());
    write(exeDir() / "zLayer.lyr", "shipped layers");
    write(exeDir() / "QXsystem.sys", "shipped settings");
    write(exeDir() / "tempfile", "a job");
    write(userDir() / "QXsystem.sys", "the user's settings");
    // The user's own settings survive. tempfile, though present only in the program folder, is not
    // copied, so seeding takes a set of known files, not everything missing.
    seedDataDir(exeDir(), userDir());
    EXPECT_EQ(read(userDir() / "zLayer.lyr"), "shipped layers");
    EXPECT_EQ(read(userDir() / "QXsystem.sys"), "the user's settings");
    EXPECT_FALSE(fs::exists(userDir() / "QXSTS.qxs"));
    EXPECT_FALSE(fs::exists(userDir() / "tempfile"));
}

TEST(DataFile, joinsWithExactlyOneSeparator) {
    EXPECT_EQ(dataFile("/opt/lasmira", "QXsystem.sys"), fs::path("/opt/lasmira/QXsystem.sys"));
    // A trailing separator on the folder does not double the slash.
    EXPECT_EQ(dataFile("/opt/lasmira/", "QXsystem.sys"), fs::path("/opt/lasmira/QXsystem.sys"));
}

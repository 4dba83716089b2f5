/*
 * Tests the factory password and the factory file: checking, setting and storing the password,
 * refusing damaged records, keeping the delivered password out of every source and built program,
 * and running the `factory-password` and `factory-file` commands. Each test gets its own temporary
 * folder and INI store from the fixture, so no test sees another's record. The command tests start
 * the built program as a child process, with the per-user configuration folder pointed into that
 * temporary folder.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/factory_password.h"
#include "cli/cli.h"
#include "document/factory_file.h"

namespace lasmira {
namespace {

// The delivered password, put together here so no file holds it as one word.
QString delivered() { return QStringLiteral("Tol") + QStringLiteral("brek"); }

class FactoryCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // If the folder could not be made, the ASSERT ends SetUp and gtest skips the test body, so
        // a null store_ is never used.
        store_ = std::make_unique<QSettings>(dir_.filePath(QStringLiteral("store.ini")),
                                             QSettings::IniFormat);
    }
    QTemporaryDir dir_;
    std::unique_ptr<QSettings> store_;
};

TEST_F(FactoryCommandsTest, theDeliveredPasswordOpensUntilANewOneIsSet) {
    EXPECT_TRUE(checkFactoryPassword(*store_, delivered()));
    // Differing case, a trailing space, a six-character prefix and the empty text are all refused:
    // the comparison neither trims nor folds case.
    for (const QString& wrong :
         {QStringLiteral("tolbrek"), QStringLiteral("TOLBREK"), delivered() + QStringLiteral(" "),
          delivered().left(6), QString()}) {
        EXPECT_FALSE(checkFactoryPassword(*store_, wrong)) << wrong.toStdString();
    }
    // Non-ASCII text with a space, so the whole Unicode text has to be matched.
    ASSERT_TRUE(setFactoryPassword(*store_, QStringLiteral("新的口令 2")));
    EXPECT_TRUE(checkFactoryPassword(*store_, QStringLiteral("新的口令 2")));
    EXPECT_FALSE(checkFactoryPassword(*store_, delivered()));
    // Only a salted digest is stored, never the text; two records of one
    // password differ by their salt.
    const QString record = store_->value(QLatin1String(FactoryPasswordKey)).toString();
    EXPECT_TRUE(record.startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_FALSE(record.contains(QStringLiteral("口令")));
    // Equal passwords give unequal records, so a record can only be checked through
    // passwordMatches, never by comparing strings.
    EXPECT_NE(makePasswordRecord(QStringLiteral("x")), makePasswordRecord(QStringLiteral("x")));
}

TEST_F(FactoryCommandsTest, aDamagedRecordOpensNothing) {
    const QString good = makePasswordRecord(QStringLiteral("pw"));
    // Splitting at '$' gives the tag, rounds, salt and digest, which the damaged forms below
    // replace one at a time.
    const QStringList parts = good.split(QLatin1Char('$'));
    const QString damaged[] = {
        QStringLiteral("pw"),
        QStringLiteral("md5$1$00$00"),
        parts[0] + QStringLiteral("$1$") + parts[2] + QLatin1Char('$') +
            parts[3],                                                              // too few rounds
        parts[0] + QLatin1Char('$') + parts[1] + QStringLiteral("$$") + parts[3],  // no salt
        good.left(good.size() - 2),                                                // short digest
    };
    // Each damaged form is refused even with the right password: a record that fails to parse
    // never counts as a match.
    for (const QString& r : damaged)
        EXPECT_FALSE(passwordMatches(r, QStringLiteral("pw"))) << r.toStdString();
    // The undamaged record still matches, so the refusals above come from the damage alone.
    EXPECT_TRUE(passwordMatches(good, QStringLiteral("pw")));
}

// Neither the sources nor the built programs hold the delivered password,
// in UTF-8 or in UTF-16.
TEST_F(FactoryCommandsTest, thePasswordIsInNoSourceAndNoProgram) {
    const QByteArray utf8 = delivered().toUtf8();
    // The UTF-16 form is QString's own code units, two bytes each, in this machine's byte order.
    const QByteArray utf16(reinterpret_cast<const char*>(delivered().utf16()),
                           delivered().size() * 2);
    QStringList files{QStringLiteral(LASMIRA_CLI)};
#ifdef LASMIRA_PROGRAM
    files << QStringLiteral(LASMIRA_PROGRAM);
#endif
    QDirIterator sources(QStringLiteral(LASMIRA_SOURCE_DIR "/src"), QDir::Files,
                         QDirIterator::Subdirectories);
    while (sources.hasNext()) files << sources.next();
    // The floor of 50 files keeps the test from passing on an empty list when the source path is
    // wrong.
    ASSERT_GT(files.size(), 50);
    for (const QString& f : files) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.toStdString();
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains(utf8)) << f.toStdString();
        EXPECT_FALSE(bytes.contains(utf16)) << f.toStdString();
    }
}

// lasmira-cli factory-password --stdin writes the program's per-user store.
TEST_F(FactoryCommandsTest, theCommandSetsThePasswordFromStandardInput) {
    // Writes `input` to standard input and closes it, so the command sees the end of its input,
    // then returns the exit code and standard output.
    auto run = [&](const QByteArray& input, const QStringList& extra = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The per-user store is written under XDG_CONFIG_HOME, so it lands in the test's folder.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LASMIRA_CLI),
                QStringList{QStringLiteral("factory-password"), QStringLiteral("--stdin")} + extra);
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(30000));
        return std::make_pair(p.exitCode(), p.readAllStandardOutput());
    };
    const QString storeFile = dir_.filePath(QStringLiteral("corVane/lasmira.conf"));
    EXPECT_EQ(run("\n").first, 1);
    EXPECT_FALSE(QFile::exists(storeFile));
    // The current password comes first; a wrong one changes nothing.
    EXPECT_EQ(run("guessed\nmachine builder\n").first, 1);
    // A single line that is not the current password fails too, and neither failure creates the
    // store file.
    EXPECT_EQ(run("machine builder\n").first, 1);
    EXPECT_FALSE(QFile::exists(storeFile));

    // CRLF line ends are accepted; the check at 600 shows the new password is stored without the
    // carriage return.
    const auto [code, out] =
        run(delivered().toUtf8() + "\r\nmachine builder\r\n", {QStringLiteral("--json")});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, QByteArray("{\"command\":\"factory-password\",\"changed\":true}\n"));
    // Only its owner may read the store that holds the digest.
    EXPECT_EQ(QFile::permissions(storeFile), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser);
    {
        // Scoped so this reader is gone before later runs rewrite the same file.
        QSettings written(storeFile, QSettings::IniFormat);
        EXPECT_TRUE(checkFactoryPassword(written, QStringLiteral("machine builder")));
        EXPECT_FALSE(checkFactoryPassword(written, delivered()));
    }
    // The delivered password no longer opens it; the set one does.
    EXPECT_EQ(run(delivered().toUtf8() + "\nthird\n").first, 1);
    EXPECT_EQ(run("machine builder\nthird\n").first, 0);
    // The owner's reset: --force takes the new password alone, and narrows
    // a store that had become readable by others.
    QFile::setPermissions(storeFile, QFile::permissions(storeFile) | QFileDevice::ReadOther);
    // With --force only one line is read: the new password, with no current one asked for.
    EXPECT_EQ(run("fourth\n", {QStringLiteral("--force")}).first, 0);
    EXPECT_FALSE(QFile::permissions(storeFile) & QFileDevice::ReadOther);
    QSettings reset(storeFile, QSettings::IniFormat);
    EXPECT_TRUE(checkFactoryPassword(reset, QStringLiteral("fourth")));

    QProcess p;
    p.start(QStringLiteral(LASMIRA_CLI),
            {QStringLiteral("factory-password"), QStringLiteral("--bogus")});
    ASSERT_TRUE(p.waitForFinished(30000));
    // An unknown option is a usage error, exit 2.
    EXPECT_EQ(p.exitCode(), 2);
}

// factory-file make writes what "保存" writes; show checks it whole.
TEST_F(FactoryCommandsTest, factoryFileMakeAndShow) {
    const std::string file = dir_.filePath(QStringLiteral("QXSTS.qxs")).toStdString();
    std::ostringstream out, err;
    ASSERT_EQ(cli::run({"factory-file", "make", file}, out, err), 0) << err.str();
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    // A made file has exactly FactoryFileSize bytes.
    ASSERT_EQ(bytes.size(), FactoryFileSize);

    ASSERT_EQ(cli::run({"factory-file", "show", file, "--json"}, out, err), 0) << err.str();
    const std::string json = out.str();
    // `out` still holds anything `make` printed, so matching at position 0 also shows that `make`
    // wrote nothing to standard output.
    EXPECT_EQ(json.rfind("{\"layers\":[{\"accel\":3.5,\"startSpeed\":8,\"maxSpeed\":250,", 0), 0u)
        << json;
    EXPECT_NE(json.find("\"mmPerRev\":24,\"pulsesPerRevX\":6400"), std::string::npos) << json;
    EXPECT_NE(json.find("\"rootOrder\":\"123\""), std::string::npos) << json;

    // One byte short: `show` must refuse the file with exit 1, print nothing to standard output
    // and give a byte count in its message.
    bytes.pop_back();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    std::ostringstream out2, err2;
    EXPECT_EQ(cli::run({"factory-file", "show", file}, out2, err2), 1);
    EXPECT_TRUE(out2.str().empty());
    EXPECT_NE(err2.str().find("463 bytes"), std::string::npos) << err2.str();
    // `list` is not a factory-file subcommand, so it is a usage error.
    EXPECT_EQ(cli::run({"factory-file", "list"}, out2, err2), 2);
}

}  // namespace
}  // namespace lasmira

/*
 * Exercises SingleInstance through a lock file in a fresh temporary folder for each test. A held
 * lock refuses a second acquire until its holder is destroyed, and a lock left by a process that
 * exited without cleanup can be taken over. A later start can hand a path over to the running
 * holder, whose listen callback receives it. The hand-over needs a Qt event loop, so the suite
 * creates one QCoreApplication and pumps its events while handOver waits on another thread.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <future>

#include "app/single_instance.h"

using namespace lasmira;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    // Only one QCoreApplication may exist per process; argc and argv are static because Qt keeps
    // references to them for the application's lifetime.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    QTemporaryDir dir_;
    QString lockPath() const { return dir_.filePath(QStringLiteral("lasmira.lock")); }
};

}  // namespace

TEST_F(SingleInstanceTest, aSecondStartIsRefusedWhileTheFirstRunsAndAllowedAfterIt) {
    ASSERT_TRUE(dir_.isValid());
    auto first = std::make_unique<SingleInstance>(lockPath());
    ASSERT_TRUE(first->tryAcquire());
    SingleInstance second(lockPath());
    EXPECT_FALSE(second.tryAcquire());
    // Destroying the first holder releases the lock, so the same second object can now take it.
    first.reset();
    EXPECT_TRUE(second.tryAcquire());
}

TEST_F(SingleInstanceTest, aLockLeftByAProgramThatDiedIsTakenOver) {
    ASSERT_TRUE(dir_.isValid());
    QProcess holder;
    // LASMIRA_LOCK_HOLDER is the helper program that takes the lock and exits with _Exit. Exit
    // code 0 means it did acquire the lock.
    holder.start(QStringLiteral(LASMIRA_LOCK_HOLDER), {lockPath()});
    ASSERT_TRUE(holder.waitForFinished(10000));
    ASSERT_EQ(holder.exitCode(), 0);
    ASSERT_TRUE(QFile::exists(lockPath())) << "the dead holder left no lock behind";
    SingleInstance next(lockPath());
    EXPECT_TRUE(next.tryAcquire());
}

// A second start hands its drawing over: the path arrives byte for byte
// (a line feed in a name is part of it), and only an existing regular file
// named *.qxl is taken; anything else is refused and never reaches the
// program.
TEST_F(SingleInstanceTest, aHandOverTakesThePathWholeAndOnlyAnExistingNativeDrawing) {
    ASSERT_TRUE(dir_.isValid());
    SingleInstance first(lockPath());
    ASSERT_TRUE(first.tryAcquire());
    QStringList received;
    ASSERT_TRUE(first.listen([&received](const QString& path) { received << path; }));

    auto file = [&](const QString& name) {
        QFile f(dir_.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    };
    const QString folder = dir_.filePath(QStringLiteral("folder.qxl"));
    QDir().mkpath(folder);
    const QString pipe = dir_.filePath(QStringLiteral("pipe.qxl"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        QString path;
        bool taken;
    } cases[] = {
        {file(QStringLiteral("two\nlines.qxl")), true},
        {file(QStringLiteral("UPPER.QXL")), true},
        {file(QStringLiteral(" spaced .qxl")), true},
        {QString(), true},  // no drawing: the first only comes to the front
        {file(QStringLiteral("notqxl")), false},
        {file(QStringLiteral("drawing.dxf")), false},
        {dir_.filePath(QStringLiteral("missing.qxl")), false},
        {folder, false},
        {pipe, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        received.clear();
        // handOver blocks until the first instance answers, and that answer is only produced while
        // this thread processes events. So the call runs on another thread while this loop pumps
        // events every 5 ms.
        auto sent = std::async(std::launch::async,
                               [&] { return SingleInstance::handOver(lockPath(), c.path); });
        while (sent.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        // One more pass delivers any callback still queued after handOver returned.
        QCoreApplication::processEvents();
        EXPECT_EQ(sent.get(), c.taken);
        EXPECT_EQ(received, c.taken ? QStringList{c.path} : QStringList{});
    }
}

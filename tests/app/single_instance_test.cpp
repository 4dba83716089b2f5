#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "app/single_instance.h"

using namespace lasmira;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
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
    first.reset();
    EXPECT_TRUE(second.tryAcquire());
}

TEST_F(SingleInstanceTest, aLockLeftByAProgramThatDiedIsTakenOver) {
    ASSERT_TRUE(dir_.isValid());
    QProcess holder;
    holder.start(QStringLiteral(LASMIRA_LOCK_HOLDER), {lockPath()});
    ASSERT_TRUE(holder.waitForFinished(10000));
    ASSERT_EQ(holder.exitCode(), 0);
    ASSERT_TRUE(QFile::exists(lockPath())) << "the dead holder left no lock behind";
    SingleInstance next(lockPath());
    EXPECT_TRUE(next.tryAcquire());
}

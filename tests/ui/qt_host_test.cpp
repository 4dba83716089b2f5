/*
 * Tests QtHost's message boxes, progress label and redraw hook under the shared offscreen
 * QApplication. The fixture makes a hidden parent widget, a label and a QtHost that has no label;
 * tests that need the label build their own host. Each modal box is answered by a zero-delay timer
 * that runs inside the box's event loop, finds the active QMessageBox and clicks a button or sends
 * a key, so message() returns without a user.
 */
#include "ui/qt_host.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <memory>

#include "qt_app.h"
#include "ui/translations.h"

namespace lasmira {
namespace {

// host_ is declared last, so it is destroyed before parent_, which it was given; label_ is
// parent_'s child and is deleted with it.
class QtHostTest : public ::testing::Test {
protected:
    // The QApplication must exist before any widget is created.
    void SetUp() override {
        test::testApp();
        parent_ = std::make_unique<QWidget>();
        label_ = new QLabel(parent_.get());
        label_->hide();
        host_ = std::make_unique<QtHost>(parent_.get(), nullptr);
    }

    // Runs message() and, once the box is up, presses `press` (or `key`
    // when `press` is NoButton). Returns the answer and the box's buttons.
    Answer answer(MessageButtons buttons, QMessageBox::StandardButton press,
                  QStringList* texts = nullptr, Qt::Key key = Qt::Key_Escape) {
        // Scheduled before message() so it fires inside the modal loop; if no QMessageBox is
        // active it returns without pressing anything.
        QTimer::singleShot(0, [=] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (texts)
                for (QAbstractButton* b : box->buttons()) texts->append(b->text());
            // NoButton means "send a key" instead, Escape by default, to test the answer the box
            // gives to that key.
            if (press == QMessageBox::NoButton)
                QTest::keyClick(box, key);
            else
                box->button(press)->click();
        });
        return host_->message("请先选取对象", buttons, MessageIcon::Question);
    }

    std::unique_ptr<QWidget> parent_;
    QLabel* label_ = nullptr;
    std::unique_ptr<QtHost> host_;
};

TEST_F(QtHostTest, theAnswerIsTheButtonPressedAndEscapeMeansNoOrCancel) {
    struct Case {
        MessageButtons buttons;
        QMessageBox::StandardButton press;
        Answer expected;
    };
    // The Escape cases expect No for Yes/No, Cancel for Yes/No/Cancel, and Ok for a lone OK.
    const Case cases[] = {
        {MessageButtons::Ok, QMessageBox::Ok, Answer::Ok},
        {MessageButtons::OkCancel, QMessageBox::Cancel, Answer::Cancel},
        {MessageButtons::YesNo, QMessageBox::Yes, Answer::Yes},
        {MessageButtons::YesNo, QMessageBox::NoButton, Answer::No},
        {MessageButtons::YesNoCancel, QMessageBox::No, Answer::No},
        {MessageButtons::YesNoCancel, QMessageBox::NoButton, Answer::Cancel},
        {MessageButtons::RetryCancel, QMessageBox::Retry, Answer::Retry},
        {MessageButtons::Ok, QMessageBox::NoButton, Answer::Ok},
    };
    for (const Case& c : cases) {
        // The pressed button labels each case, so a failure names the case it came from.
        SCOPED_TRACE(static_cast<int>(c.press));
        EXPECT_EQ(answer(c.buttons, c.press), c.expected);
    }
}

// Enter takes the default button, which is never the destructive answer:
// the format and restore questions are OK/Cancel and Yes/No.
TEST_F(QtHostTest, enterGivesTheDefaultAnswerWhichIsNeverTheDestructiveOne) {
    const std::pair<MessageButtons, Answer> cases[] = {
        {MessageButtons::Ok, Answer::Ok},
        {MessageButtons::OkCancel, Answer::Cancel},
        {MessageButtons::YesNo, Answer::No},
        {MessageButtons::YesNoCancel, Answer::Yes},
        {MessageButtons::RetryCancel, Answer::Retry},
    };
    for (const auto& [buttons, expected] : cases) {
        SCOPED_TRACE(static_cast<int>(buttons));
        // The plain defaultAnswer mapping and a real Return press on the box must agree.
        EXPECT_EQ(defaultAnswer(buttons), expected);
        EXPECT_EQ(answer(buttons, QMessageBox::NoButton, nullptr, Qt::Key_Return), expected);
    }
}

TEST_F(QtHostTest, boxesWithATitleOfTheirOwnCarryItAndEveryOtherOneTheProgramsName) {
    const std::pair<const char*, const char*> cases[] = {
        {"指定的文件名job1已存在。请指定另一文件名。", "重命名文件是出错"},
        {"无法重命名002;指定的文件与现有文件重名。请指定另一文件名。", "重命名文件是出错"},
        {"请先选取对象", "lasmira"},
        // Only the whole pattern counts, not a text that merely starts alike.
        {"指定的文件名", "lasmira"},
    };
    for (const auto& [text, title] : cases) {
        SCOPED_TRACE(text);
        QString seen;
        // `seen` is written while message() is still running and is read only after it returns.
        QTimer::singleShot(0, [&seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            seen = box->windowTitle();
            box->accept();
        });
        host_->message(text, MessageButtons::Ok, MessageIcon::Critical);
        EXPECT_EQ(seen, QString::fromUtf8(title));
    }
}

TEST_F(QtHostTest, standardButtonsSpeakChineseOnceQtsTranslationIsInstalled) {
    // Skipped when the translation cannot be installed.
    if (!installQtTranslations(*QCoreApplication::instance()))
        GTEST_SKIP() << "Qt's Chinese translation is not installed";
    QStringList texts;
    answer(MessageButtons::YesNo, QMessageBox::Yes, &texts);
    ASSERT_EQ(texts.size(), 2);
    for (const QString& t : texts) EXPECT_FALSE(t.contains(QStringLiteral("Yes")) || t.contains(QStringLiteral("No"))) << t.toStdString();
}

TEST_F(QtHostTest, progressTextShowsOnTheLabelAndAnEmptyTextHidesIt) {
    // A second host is built with label_, since the fixture's host_ has no label.
    QtHost host(parent_.get(), label_);
    // The parent is shown because isVisible() is true only when every ancestor is visible too.
    parent_->show();
    host.progress("正在读取数据，已取得图形单元:120");
    EXPECT_TRUE(label_->isVisible());
    EXPECT_EQ(label_->text(), QStringLiteral("正在读取数据，已取得图形单元:120"));
    host.progress("");
    EXPECT_FALSE(label_->isVisible());
}

TEST_F(QtHostTest, redrawGoesToTheCanvasAndTheClockNeverRunsBackwards) {
    int redraws = 0;
    // The third argument is the redraw hook; redrawAll() is expected to call it exactly once.
    QtHost host(parent_.get(), label_, [&] { ++redraws; });
    host.redrawAll();
    EXPECT_EQ(redraws, 1);
    const auto a = host.nowMs();
    host.processEvents();
    EXPECT_GE(host.nowMs(), a);
    // nowMs() is expected to be nonnegative and not to decrease across processEvents().
    EXPECT_GE(a, 0);
}

}  // namespace
}  // namespace lasmira

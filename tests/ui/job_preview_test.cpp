/*
 * Drives the main window's preview menu action. With a small drawing loaded, it checks the opened
 * preview window's estimate, slider, labels and zoom. With a drawing whose shapes lie too far
 * apart, it checks that a message box gives the reason and no preview window is created. The
 * fixture builds each drawing in the window test's workspace and rebuilds the object tree from it
 * before the action runs.
 */
#include "ui/job_preview.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "model/layer_table.h"
#include "model/tree_layout.h"
#include "window_fixture.h"

namespace lasmira::test {
namespace {

class JobPreviewTest : public WindowTest {
protected:
    MainWindow& shownWithDrawing() {
        MainWindow& w = loadedWindow();
        applyLayerDefaults(ws_.Layers);  // as the program's start-up leaves them
        // A three-point polyline on layer 0 and a two-point line on layer 2 give the two paths the
        // first test expects in its single group.
        appendShape(ws_.Doc, {{0, 0}, {40, 0}, {40, 30}}, 0, "Polyline", false);
        appendShape(ws_.Doc, {{60, 10}, {90, 10}}, 2, "Line", false);
        rebuildTreeFull(ws_.Tree, ws_.Doc, ws_.Config.RootOrder);
        w.resize(1280, 800);
        w.show();
        return w;
    }
    JobPreviewWindow* openPreview(MainWindow& w) {
        QAction* a = w.action(QStringLiteral("mnuJobPreview"));
        EXPECT_NE(a, nullptr);
        if (!a) return nullptr;
        EXPECT_EQ(a->text(), QStringLiteral("预览(&V)"));
        a->trigger();
        // A few passes of the event loop let the triggered action create and show the preview
        // before it is looked up by object name; a null result means no preview was made.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        return w.findChild<JobPreviewWindow*>("JobPreview");
    }
};

TEST_F(JobPreviewTest, operationMenuOpensThePreviewOfTheCompiledJob) {
    MainWindow& w = shownWithDrawing();
    JobPreviewWindow* p = openPreview(w);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->windowTitle(), QStringLiteral("预览"));
    const JobEstimate& est = p->estimate();
    ASSERT_EQ(est.Groups.size(), 1u);  // both layers hold the default values
    EXPECT_EQ(est.Groups[0].Paths, 2);
    EXPECT_GT(est.Seconds, est.IdleSeconds);
    EXPECT_LT(est.Seconds, 10.0);  // 100 mm of cuts at up to 250 mm/s
    // The slider's top value equals the segment count, so setting it to 0 below rewinds the replay
    // to its start.
    EXPECT_EQ(p->slider()->maximum(), static_cast<int>(est.Segments.size()));
    EXPECT_TRUE(
        p->findChild<QLabel*>("lblEstimate")->text().startsWith(QStringLiteral("预计加工时间：")));

    // Replaying to the start leaves only the start ring; zoom widens the picture.
    const int full = p->picture()->pixmap().width();
    p->findChild<QPushButton*>("cmdZoomIn")->click();
    EXPECT_GT(p->picture()->pixmap().width(), full);
    p->slider()->setValue(0);
    EXPECT_TRUE(p->findChild<QLabel*>("lblReplay")->text().startsWith(QStringLiteral("0:00:00 /")));
    p->close();
}

TEST_F(JobPreviewTest, aDrawingThatCannotBeCompiledShowsTheReasonInsteadOfAWindow) {
    MainWindow& w = loadedWindow();
    appendShape(ws_.Doc, {{0, 0}, {10, 0}}, 0, "Line", false);
    appendShape(ws_.Doc, {{200000, 0}, {200010, 0}}, 0, "Line", false);  // 53 million pulses away
    rebuildTreeFull(ws_.Tree, ws_.Doc, ws_.Config.RootOrder);
    // Events run while compiling, so the box is looked for until it shows.
    QStringList shown;
    // The message box runs its own modal loop inside the triggered action, so only a timer firing
    // from that loop can read and accept it; polling every 10 ms records the text of each box
    // shown.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown.push_back(box->text());
            box->accept();
        }
    });
    closer.start(10);
    EXPECT_EQ(openPreview(w), nullptr);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("does not fit the job format")))
        << shown[0].toStdString();
}

}  // namespace
}  // namespace lasmira::test

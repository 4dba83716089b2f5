#include "ui/session.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <fstream>
#include <functional>

#include "app/single_instance.h"
#include "canvas/canvas.h"
#include "document/layer_file.h"
#include "document/native_file.h"
#include "document/qt_path.h"
#include "document/settings_file.h"
#include "document/shipped_defaults.h"
#include "model/tree_layout.h"
#include "qt_app.h"
#include "ui/file_commands.h"
#include "ui/layer_panel.h"
#include "ui/main_window.h"
#include "ui/qt_host.h"

namespace lasmira {
namespace {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::testApp();
        QApplication::setQuitOnLastWindowClosed(false);
        ASSERT_TRUE(dir_.isValid());
        store_ = std::make_unique<QSettings>(dir_.filePath("recent.ini"), QSettings::IniFormat);
    }
    std::filesystem::path dataDir() const { return fromQtPath(dir_.path()); }
    // Message boxes are answered Ok and recorded instead of shown.
    void answerMessages(Session& s) {
        s.window().host().setAnswerer([this](const std::string& text, MessageButtons) {
            messages_.push_back(text);
            return std::optional<Answer>(Answer::Ok);
        });
    }
    std::vector<std::string> messages_;
    QTemporaryDir dir_;
    std::unique_ptr<QSettings> store_;
};

TEST_F(SessionTest, startReadsTheLayerFileBeforeTheWindowLoadsAndOpensTheNamedDrawing) {
    LayerTable table{};
    applyLayerDefaults(table);
    table[0].Color = makeColor(0xAA, 0x11, 0x22);
    ASSERT_TRUE(writeLayerFile(dataDir() / LayerFileName, table));

    Session s(dataDir(), *store_);
    answerMessages(s);
    s.window().updateAssociation = [] {};
    s.workspace().Doc.SpeedFactor = 1.5;
    s.start(QStringLiteral("/work/plate.qxl"), false);

    EXPECT_EQ(s.workspace().Layers[0].Color, makeColor(0xAA, 0x11, 0x22));
    // The window load built its colours from that table.
    EXPECT_EQ(s.window().picture6Color(), QColor(0xAA, 0x11, 0x22));
    EXPECT_EQ(s.workspace().Doc.SpeedFactor, 1.0);
    EXPECT_EQ(s.window().fileOpenRequests(), QStringList{"/work/plate.qxl"});
    EXPECT_TRUE(s.window().timer1()->isActive());
    EXPECT_EQ(s.window().timer1()->interval(), 350);
}

TEST_F(SessionTest, withoutADrawingNothingIsOpenedAndAnEmptyDataFolderGetsTheShippedFiles) {
    Session s(dataDir(), *store_);
    answerMessages(s);
    s.window().updateAssociation = [] {};
    s.start(std::nullopt, false);
    EXPECT_TRUE(s.window().fileOpenRequests().isEmpty());
    EXPECT_EQ(s.workspace().Layers, shippedLayerTable());
    EXPECT_EQ(s.workspace().Layers[11].MaxSpeed, 250.0f);
    EXPECT_EQ(std::filesystem::file_size(dataDir() / LayerFileName), LayerTableSize);
    EXPECT_EQ(std::filesystem::file_size(dataDir() / SettingsFileName), SettingsFileSize);
}

// What a fresh installation shows: layer pens an operator can tell apart,
// a selection pen unlike all of them, and the outline of a real work table.
TEST_F(SessionTest, aFreshInstallationShowsDistinctLayerColoursAndTheWorkTable) {
    // An earlier start may have left the files empty: they count as missing.
    { std::ofstream(dataDir() / LayerFileName, std::ios::binary); }
    Session s(dataDir(), *store_);
    answerMessages(s);
    s.window().updateAssociation = [] {};
    s.start(std::nullopt, false);
    s.window().resize(1000, 700);
    s.window().show();
    QApplication::processEvents();

    const auto& pens = s.window().layerPanel()->LayerPens();
    const auto distance = [](const QColor& a, const QColor& b) {
        const int dr = a.red() - b.red(), dg = a.green() - b.green(), db = a.blue() - b.blue();
        return std::sqrt(double(dr * dr + dg * dg + db * db));
    };
    for (int i = 0; i < 12; ++i)
        for (int j = i + 1; j < 12; ++j)
            EXPECT_GT(distance(pens[i].color(), pens[j].color()), 80.0) << i << " " << j;

    const Settings& c = s.workspace().Config;
    EXPECT_GT(c.TableWidth, 0);
    EXPECT_GT(c.TableHeight, 0);
    // "台面全景" fits the table: its outline fills a good part of the canvas.
    s.window().action(QStringLiteral("mnuSeeFloor"))->trigger();
    QApplication::processEvents();
    const QRect outline = s.window().shape6()->geometry();
    EXPECT_GT(outline.width(), s.window().picture1()->width() / 3);
    EXPECT_GT(outline.height(), s.window().picture1()->height() / 3);
}

// Double-clicking a drawing while the program runs: the second start hands
// the file to the first and ends; the first opens it.
TEST_F(SessionTest, aSecondStartHandsItsDrawingToTheFirstWhichOpensIt) {
    Workspace w;
    clearTreeToRoots(w.Tree, w.Config.RootOrder);
    appendShape(w.Doc, {{10, 20}, {30, 40}}, 1, "Line", false);
    const QString file = dir_.filePath(QStringLiteral("handed over.qxl"));
    ASSERT_TRUE(writeNativeFile(fromQtPath(file), w));

    Session s(dataDir(), *store_);
    answerMessages(s);
    s.window().updateAssociation = [] {};
    s.start(std::nullopt, false);

    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString lockPath = runtime.filePath(QStringLiteral("lasmira.lock"));
    SingleInstance first(lockPath);
    ASSERT_TRUE(first.tryAcquire());
    ASSERT_TRUE(first.listen([&s](const QString& path) { s.receiveDrawing(path); }));

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(LASMIRA_PROGRAM), {file});
    ASSERT_TRUE(second.waitForStarted(10000));
    QElapsedTimer clock;
    clock.start();
    while (second.state() != QProcess::NotRunning && clock.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();

    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(s.window().fileOpenRequests(), QStringList{file});
    EXPECT_EQ(s.workspace().Doc.ShapeCount(), 1);
    EXPECT_TRUE(s.window().isVisible());
    // Only the running program's lock is there: the second start took none.
    EXPECT_TRUE(first.held());
}

// A recent file and a drawing handed over by a second start are opened as
// Open opens: the running command (here a move waiting for its base point)
// ends first instead of acting on the opened drawing.
TEST_F(SessionTest, aRecentFileOrAHandedOverDrawingEndsTheRunningCommandFirst) {
    Workspace w;
    clearTreeToRoots(w.Tree, w.Config.RootOrder);
    appendShape(w.Doc, {{10, 20}, {30, 40}}, 1, "Line", false);
    const QString file = dir_.filePath(QStringLiteral("plate.qxl"));
    ASSERT_TRUE(writeNativeFile(fromQtPath(file), w));

    const std::function<void(Session&)> routes[] = {
        [&](Session& s) {
            s.window().setRecentFile(0, file);
            s.window().action(QStringLiteral("numFilename_0"))->trigger();
        },
        [&](Session& s) { s.receiveDrawing(file); },
    };
    for (const auto& route : routes) {
        Session s(dataDir(), *store_);
        s.window().host().setAnswerer([](const std::string& text, MessageButtons) {
            return std::optional<Answer>(text == SaveChangesQuestion ? Answer::No : Answer::Ok);
        });
        s.window().updateAssociation = [] {};
        s.start(std::nullopt, false);
        Document& doc = s.workspace().Doc;
        s.window().SelectShape(appendShape(doc, {{0, 0}, {50, 0}}, 0, "Line", false));
        s.window().canvas().commands().startMove();
        ASSERT_EQ(s.window().canvas().state().CommandMode, 1);

        route(s);
        ASSERT_EQ(s.window().fileOpenRequests(), QStringList{file});
        EXPECT_EQ(s.window().canvas().state().CommandMode, 0);
        EXPECT_EQ(doc.PendingOp.Op, 0);
        ASSERT_EQ(doc.ShapeCount(), 1);
        EXPECT_EQ(doc.Shapes[1].Points[1], (PointD{10, 20}));
        EXPECT_FALSE(doc.Shapes[1].Flags & ShapeSelected);
    }
}

}  // namespace
}  // namespace lasmira

// A main window over a workspace whose data folder and recent-file store
// are temporary; the file association is recorded, never written.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/qt_path.h"
#include "geometry/geometry_service.h"
#include "model/tree_layout.h"
#include "model/workspace.h"
#include "qt_app.h"
#include "ui/file_commands.h"
#include "ui/main_window.h"
#include "ui/qt_host.h"

namespace lasmira::test {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        QApplication::setQuitOnLastWindowClosed(false);
        ASSERT_TRUE(dir_.isValid());
        ws_.DataDir = fromQtPath(dir_.path());
        store_ = std::make_unique<QSettings>(storePath(), QSettings::IniFormat);
    }
    void TearDown() override {
        win_.reset();
        store_.reset();
    }

    QString storePath() const { return dir_.filePath(QStringLiteral("recent.ini")); }

    MainWindow& window() {
        if (!win_) {
            win_ = std::make_unique<MainWindow>(ws_, geo_, *store_);
            win_->updateAssociation = [this] { ++associationUpdates_; };
            // The save question and the file-problem messages are answered
            // here (and recorded): "No" keeps the drawing unsaved, as tests
            // that never asked for saving expect. Other boxes show.
            win_->host().setAnswerer(
                [this](const std::string& text, MessageButtons) -> std::optional<Answer> {
                    const bool ours = text == SaveChangesQuestion ||
                                      text.rfind(CannotReadFileText, 0) == 0 ||
                                      text.rfind("文件不完整", 0) == 0;
                    if (!ours) return std::nullopt;
                    answered_.push_back(text);
                    return text == SaveChangesQuestion ? saveAnswer_ : Answer::Ok;
                });
        }
        return *win_;
    }
    MainWindow& loadedWindow() {
        window().windowLoad();
        return *win_;
    }
    // The loaded window at 1280 x 800, shown and active, its events run.
    MainWindow& shown() {
        MainWindow& w = loadedWindow();
        w.resize(1280, 800);
        w.show();
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        settle();
        return w;
    }
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // A DXF fixture the way an open leaves it: imported, normalised, one
    // group per live shape, the tree rebuilt. False when the fixture is absent.
    bool importFixture(const char* name) {
        const std::filesystem::path path =
            std::filesystem::path(LASMIRA_FIXTURES_DIR) / "dxf" / name;
        if (!std::filesystem::exists(path)) return false;
        Document& d = ws_.Doc;
        geo_.ImportDxf(path, d.Shapes);
        normalise(d, 1, d.DrawingExtent);
        for (std::int32_t n = 1; n <= d.ShapeCount(); ++n) {
            Shape& s = d.Shapes[static_cast<std::size_t>(n)];
            applyPenRule(s);
            if (!(s.Flags & ShapeDeleted)) d.appendGroup(s.cuttingLayer(), n);
        }
        rebuildTreeFull(ws_.Tree, d, ws_.Config.RootOrder);
        return d.ShapeCount() > 0;
    }

    QTemporaryDir dir_;
    Workspace ws_;
    GeometryService geo_;
    std::unique_ptr<QSettings> store_;
    std::unique_ptr<MainWindow> win_;
    int associationUpdates_ = 0;
    // The file-problem messages and save questions answered so far, and the
    // answer the save question gets.
    std::vector<std::string> answered_;
    Answer saveAnswer_ = Answer::No;
};

}  // namespace lasmira::test

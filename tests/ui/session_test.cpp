#include "ui/session.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "document/layer_file.h"
#include "document/qt_path.h"
#include "qt_app.h"
#include "ui/main_window.h"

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
    QTemporaryDir dir_;
    std::unique_ptr<QSettings> store_;
};

TEST_F(SessionTest, startReadsTheLayerFileBeforeTheWindowLoadsAndOpensTheNamedDrawing) {
    LayerTable table{};
    applyLayerDefaults(table);
    table[0].Color = makeColor(0xAA, 0x11, 0x22);
    ASSERT_TRUE(writeLayerFile(dataDir() / LayerFileName, table));

    Session s(dataDir(), *store_);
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

TEST_F(SessionTest, withoutADrawingNothingIsOpenedAndAMissingLayerFileGivesTheDefaults) {
    Session s(dataDir(), *store_);
    s.window().updateAssociation = [] {};
    s.start(std::nullopt, false);
    EXPECT_TRUE(s.window().fileOpenRequests().isEmpty());
    EXPECT_EQ(s.workspace().Layers[1].Color, 65025);
    EXPECT_EQ(s.workspace().Layers[11].MaxSpeed, 250.0f);
}

}  // namespace
}  // namespace lasmira

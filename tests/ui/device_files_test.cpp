// The controller's file store and the download through the real main
// window, against the simulated controller: the "数据输出方案" dialog, the
// file tree (TreeView2) with its summary (Label8), the "文件属性" dialog,
// read back, delete and format.
#include "ui/device_files.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "device/sim/simulator.h"
#include "model/tree_layout.h"
#include "ui/canvas_widget.h"
#include "ui/output_scheme.h"
#include "window_fixture.h"

namespace lasmira {
namespace {

class DeviceFilesTest : public test::WindowTest {
protected:
    sim::Simulator& attach() {
        MainWindow& w = loadedWindow();
        w.resize(1280, 800);
        w.show();
        QString error;
        const QString port = QStringLiteral("SIM:") + dir_.filePath(QStringLiteral("files.sim"));
        EXPECT_TRUE(w.attachDevice(port, error)) << error.toStdString();
        w.host().setAnswerer([this](const std::string& text, MessageButtons) {
            messages_.push_back(text);
            return std::optional<Answer>(text == SaveChangesQuestion ? Answer::No : Answer::Ok);
        });
        return *w.simulator();
    }
    std::int32_t square(double x, double y, double side, std::uint8_t layer) {
        return appendShape(ws_.Doc,
                           {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}},
                           layer, "Polyline", true);
    }
    // Two squares on two cutting layers with their own values, and a third
    // square turned into an engraving object.
    void drawing() {
        ws_.Config.EngraveStepUnit = 0.01;
        ws_.Layers[8].Density = 100;  // 1 mm between scan lines
        for (LayerParams& p : ws_.Layers) {
            p.StartSpeed = 10.0f;
            p.Accel = 100.0f;
            p.MaxSpeed = 50.0f;
            p.Power1 = p.Power2 = 128;
        }
        ws_.Layers[0].MaxSpeed = 40.0f;
        ws_.Layers[3].MaxSpeed = 25.0f;
        ws_.Layers[3].Power1 = 100;
        square(0, 0, 40, 0);
        square(60, 0, 40, 3);
        const std::int32_t e = square(0, 60, 20, 0);
        rebuildTreeFull(ws_.Tree, ws_.Doc, ws_.Config.RootOrder);
        window().canvas().ComputeDrawingExtent(ws_.Doc.DrawingExtent);
        window().FitView();
        window().DrawAll();
        QCoreApplication::processEvents();
        window().canvas().SelectShape(e);
        window().action(QStringLiteral("mnuOptionELayer1"))->trigger();
        ASSERT_EQ(ws_.Doc.EngraveObjectCount(), 1);
    }
    QTreeWidget* tree() { return window().findChild<QTreeWidget*>(QStringLiteral("TreeView2")); }
    std::vector<std::string> files() {
        std::vector<std::string> names;
        const QTreeWidgetItem* root = tree()->topLevelItem(0);
        EXPECT_EQ(root->text(0), QStringLiteral("设备文件夹"));
        for (int i = 0; i < root->childCount(); ++i)
            names.push_back(root->child(i)->text(0).toStdString());
        return names;
    }
    // Downloads through the dialog; `edit` may change it before the confirm.
    DownloadResult download(const std::function<void(OutputSchemeDialog&)>& edit = {}) {
        DownloadResult result;
        window().outputScheme().setDialogRunner([&](OutputSchemeDialog& d) {
            if (edit) edit(d);
            d.confirm();
            result = d.result();
        });
        window().buttonClick(QStringLiteral("DataOut"));
        return result;
    }
    void trigger(const char* name) { window().action(QString::fromLatin1(name))->trigger(); }

    std::vector<std::string> messages_;
};

TEST_F(DeviceFilesTest, DownloadReadBackRenameMakeCurrentDeleteAndFormat) {
    sim::Simulator& sim = attach();
    drawing();
    std::string proposed, estimate;
    bool verifyOn = false;
    const DownloadResult first = download([&](OutputSchemeDialog& d) {
        proposed = d.findChild<QLineEdit*>(QStringLiteral("txtFileName"))->text().toStdString();
        estimate = d.findChild<QLabel*>(QStringLiteral("lblEstimate"))->text().toStdString();
        verifyOn = d.findChild<QCheckBox*>(QStringLiteral("chkVerify"))->isChecked();
    });
    ASSERT_TRUE(first.ok()) << first.Message << " " << int(first.Outcome) << " "
                            << (messages_.empty() ? "" : messages_.back());
    EXPECT_EQ(proposed, "001");
    EXPECT_TRUE(verifyOn);
    EXPECT_NE(estimate.find("预计加工时间："), std::string::npos);
    EXPECT_NE(estimate.find("切割层3"), std::string::npos);
    EXPECT_NE(estimate.find("雕刻层0"), std::string::npos);
    EXPECT_EQ(files(), std::vector<std::string>{"001"});
    EXPECT_FALSE(std::filesystem::exists(ws_.DataDir / "tempfile"));
    const QString label8 = window().findChild<QLabel*>(QStringLiteral("Label8"))->text();
    EXPECT_TRUE(label8.startsWith(QStringLiteral("总容量：1024KB\n已用空间：")))
        << label8.toStdString();
    EXPECT_EQ(tree()->currentItem()->text(0), QStringLiteral("001"));

    // Read back into a new drawing: the two cut squares, on the layers of
    // their two parameter sets, within a pulse of where they were relative
    // to the job's start (the drawing's top-left corner, 0 / 80).
    trigger("mnuEqGetData");
    ASSERT_EQ(ws_.Doc.ShapeCount(), 2);
    const double pulse = 1.0 / ws_.Config.PulsesPerMmX + 1e-9;
    std::vector<std::pair<double, double>> corners;
    for (std::int32_t n = 1; n <= 2; ++n) {
        const Shape& s = ws_.Doc.Shapes[static_cast<std::size_t>(n)];
        corners.emplace_back(s.MinX, s.MaxY);
        EXPECT_NEAR(s.MaxX - s.MinX, 40.0, pulse);
        EXPECT_NEAR(s.MaxY - s.MinY, 40.0, pulse);
    }
    std::sort(corners.begin(), corners.end());
    EXPECT_NEAR(corners[0].first, 0.0, pulse);
    EXPECT_NEAR(corners[0].second, -40.0, pulse);
    EXPECT_NEAR(corners[1].first, 60.0, pulse);
    EXPECT_NEAR(ws_.Layers[1].MaxSpeed, 25.0, 0.1);  // speed words are whole numbers
    EXPECT_EQ(ws_.Layers[1].Power1, 100);

    // A second file, then the first renamed through "文件属性": a taken name
    // is refused and nothing is sent; a new one is stored.
    ASSERT_TRUE(download().ok());
    EXPECT_EQ(files(), (std::vector<std::string>{"001", "002"}));
    window().deviceFiles().makeCurrent(QStringLiteral("F1"));
    EXPECT_EQ(sim.state().currentFileId, 1);
    int shown = 0;
    window().deviceFiles().setDialogRunner([&](QDialog& d) {
        ++shown;
        auto* name = d.findChild<QLineEdit*>(QStringLiteral("txtName"));
        auto* ok = d.findChild<QPushButton*>(QStringLiteral("cmdOK"));
        EXPECT_FALSE(ok->isEnabled());
        name->setText(QStringLiteral("002"));
        emit name->textEdited(name->text());
        const std::size_t sent = sim.frameLog().size();
        ok->click();
        EXPECT_EQ(messages_.back(), "无法重命名002;指定的文件与现有文件重名。请指定另一文件名。");
        EXPECT_EQ(sim.frameLog().size(), sent);
        name->setText(QStringLiteral("PANEL"));
        d.findChild<QLineEdit*>(QStringLiteral("txtRepeat"))->setText(QStringLiteral("300"));
        ok->click();
    });
    trigger("mnuEqRevamp");
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(files(), (std::vector<std::string>{"PANEL", "002"}));
    EXPECT_EQ(sim.state().files[0].props.repeat, 44);  // 300 modulo 256

    // Delete the current file, then format the store.
    trigger("mnuEqDEL");
    EXPECT_EQ(files(), std::vector<std::string>{"002"});
    sim.state().capacityBlocks = 48;
    sim.formatBlockUs = 300;
    trigger("mnuEqFormat");
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(messages_.back(), "格式化完成");
    EXPECT_TRUE(window()
                    .findChild<QLabel*>(QStringLiteral("Label8"))
                    ->text()
                    .startsWith(QStringLiteral("总容量：24KB")));
}

TEST_F(DeviceFilesTest, ResendBoundAndRestartDuringTheDownload) {
    sim::Simulator& sim = attach();
    drawing();
    sim.faults().refuseBlocks = 3;
    ASSERT_TRUE(download().ok());
    EXPECT_EQ(files(), std::vector<std::string>{"001"});

    sim.faults().refuseBlocks = 1'000'000;
    DownloadResult r = download();
    EXPECT_EQ(r.Outcome, DownloadOutcome::Refused);
    EXPECT_EQ(messages_.back(), "下载数据出错，请重试错误号：50");
    EXPECT_EQ(files(), std::vector<std::string>{"001"});

    sim.faults().refuseBlocks = 0;
    sim.faults().restartAfterBlocks = 1;
    r = download();
    EXPECT_EQ(r.Outcome, DownloadOutcome::Restarted);
    EXPECT_EQ(messages_.back(), RestartedDuringDownloadMessage);
    EXPECT_EQ(files(), std::vector<std::string>{"001"});
}

// The output dialog shows values rounded to their units, keeps a value left
// as shown exactly, and writes every caption on a layer colour in black or
// white, whichever reads on it.
TEST_F(DeviceFilesTest, TheOutputDialogShowsRoundedValuesAndReadableLayerCaptions) {
    attach();
    drawing();
    ws_.Layers[0].Color = makeColor(0, 0, 0);
    ws_.Layers[2].Color = makeColor(0, 0, 255);
    ws_.Layers[3].Color = makeColor(255, 255, 0);
    ws_.Layers[0].StartSpeed = 8.015001f;
    ws_.Layers[0].Accel = 3.5000005f;
    ws_.Layers[0].Power1 = 178;  // typed as 70 %
    ws_.Layers[0].Power2 = 127;  // typed as 50 %
    ws_.Layers[8].Density = 27;
    ws_.Config.EngraveStepUnit = 0.00375;
    const LayerParams before = ws_.Layers[0];
    QStringList texts;
    QColor captionText[4], swatchText;
    bool kept = false;
    window().outputScheme().setDialogRunner([&](OutputSchemeDialog& d) {
        const auto box = [&](const char* name) {
            return d.findChild<QLineEdit*>(QString::fromLatin1(name));
        };
        for (const char* name : {"txtStartSpeed", "txtAccel", "txtPower1", "txtPower2"})
            texts << box(name)->text();
        for (int l : {0, 2, 3}) {
            const auto* caption = d.findChild<QLabel*>(QStringLiteral("lblLayer_%1").arg(l));
            captionText[l] = caption->palette().color(caption->foregroundRole());
        }
        for (QLabel* l : d.findChildren<QLabel*>())
            if (l->text() == QStringLiteral("图  层"))
                swatchText = l->palette().color(l->foregroundRole());
        // Left as shown: the exact values stay.
        for (const char* name : {"txtStartSpeed", "txtAccel", "txtPower1", "txtPower2"})
            emit box(name)->editingFinished();
        const LayerParams& now = ws_.Layers[0];
        kept = now.StartSpeed == before.StartSpeed && now.Accel == before.Accel &&
               now.Power1 == before.Power1 && now.Power2 == before.Power2;
        auto* layers = d.findChild<QComboBox*>(QStringLiteral("cboLayer"));
        layers->setCurrentIndex(8);
        texts << box("txtDensity")->text();
        d.cancel();
    });
    window().buttonClick(QStringLiteral("DataOut"));
    EXPECT_EQ(texts, (QStringList{"8", "3.5", "70", "50", "0.1012"}));
    EXPECT_TRUE(kept);
    EXPECT_EQ(captionText[0], QColor(Qt::white));
    EXPECT_EQ(captionText[2], QColor(Qt::white));
    EXPECT_EQ(captionText[3], QColor(Qt::black));
    EXPECT_EQ(swatchText, QColor(Qt::white));  // layer 0 is shown first

    // Shown in either language, every layer caption fits its column.
    for (const char* language : {"mnuLanguageZh", "mnuLanguageEn"}) {
        SCOPED_TRACE(language);
        window().action(QString::fromLatin1(language))->trigger();
        window().outputScheme().setDialogRunner([&](OutputSchemeDialog& d) {
            d.show();
            QCoreApplication::processEvents();
            for (int l = 0; l < 11; ++l) {
                const auto* caption = d.findChild<QLabel*>(QStringLiteral("lblLayer_%1").arg(l));
                EXPECT_GE(caption->width(), caption->minimumSizeHint().width()) << l;
                EXPECT_GE(caption->height(), caption->heightForWidth(caption->width())) << l;
            }
            if (const char* out = std::getenv("LASMIRA_OUTPUT_GRAB"))
                d.grab().save(QString::fromLocal8Bit(out) + QLatin1String(language) +
                              QStringLiteral(".png"));
            d.cancel();
        });
        window().buttonClick(QStringLiteral("DataOut"));
    }
    window().action(QStringLiteral("mnuLanguageZh"))->trigger();
}

}  // namespace
}  // namespace lasmira

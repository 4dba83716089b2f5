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
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "device/sim/simulator.h"
#include "document/native_file.h"
#include "job/job_reader.h"
#include "model/tree_layout.h"
#include "ui/canvas_widget.h"
#include "ui/device_commands.h"
#include "ui/device_param_section.h"
#include "ui/output_scheme.h"
#include "ui/translations.h"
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
            if (onMessage)
                if (const std::optional<Answer> a = onMessage(text)) return a;
            if (const auto it = answers_.find(text); it != answers_.end()) return it->second;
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
    // Answers for particular texts; nothing: the box shows.
    std::map<std::string, std::optional<Answer>> answers_;
    // Asked first, with every message; nothing: the answers above.
    std::function<std::optional<Answer>(const std::string&)> onMessage;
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

// A model-2 controller (speeds divided by 1.5) whose mechanics changed
// since the last probe (100 pulses per mm instead of 200): the download
// compiles with both, and the parameter section writes its speed words with
// the same factor.
TEST_F(DeviceFilesTest, DownloadUsesTheControllersMechanicsAndModel) {
    sim::Simulator& sim = attach();
    sim.state().model = 2;
    sim.state().system[8] = 0x80;  // X and Y: 3200 pulses per 32 mm
    sim.state().system[9] = 0x0C;
    sim.state().system[10] = 0x80;
    sim.state().system[11] = 0x0C;
    ws_.Config.MmPerRev = 32.0f;
    ws_.Config.PulsesPerRevX = ws_.Config.PulsesPerRevY = 6400;
    ws_.Config.PulsesPerMmX = ws_.Config.PulsesPerMmY = 200.0;
    drawing();
    ASSERT_TRUE(download().ok());
    EXPECT_EQ(ws_.Config.PulsesPerMmX, 100.0);
    EXPECT_EQ(ws_.Doc.SpeedFactor, 1.5);

    // The job header carries the idle-travel start speed (10 mm/s) and
    // acceleration (100 mm/s²), divided by 1.5, in pulses per 10 s.
    const Bytes& job = sim.state().files.back().data;
    std::vector<std::int64_t> header;
    std::size_t stop = 0;
    forEachJobRecord(std::span<const std::uint8_t>(job.data(), job.size()),
                     [&](const JobRecord& r) {
                         if (r.Code == 0x87 && header.empty())
                             header.assign(r.Operands.begin(), r.Operands.end());
                     },
                     stop);
    ASSERT_EQ(header.size(), 7u);
    const double divisor = ws_.Config.SpeedDivisor > 0 ? ws_.Config.SpeedDivisor : 10;
    EXPECT_EQ(header[0], std::lround(10 / 1.5 * 100 / divisor));
    EXPECT_EQ(header[1], std::lround(100 / 1.5 * 100 / divisor));

    // "移动速度：" 80 mm/s goes out as round(80 / 1.5 × 100 / 10).
    DeviceParamSection& section = window().devices().paramSection();
    section.Command12_Click();
    section.box(DeviceParamSection::JogStep)->setText(QStringLiteral("1"));
    section.box(DeviceParamSection::HomeSpeed)->setText(QStringLiteral("50"));
    section.box(DeviceParamSection::MoveSpeed)->setText(QStringLiteral("80"));
    section.submitButton()->click();
    EXPECT_EQ(messages_.back(), "提交设备参数成功");
    EXPECT_EQ(sim.state().device[4] | sim.state().device[5] << 8, 533);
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

// Reading a job back replaces the drawing by a new, untitled one: Save asks
// for a name instead of writing the read-back over the file the previous
// drawing came from, and the progress of its sort goes when it ends.
TEST_F(DeviceFilesTest, aJobReadBackIsAnUntitledDrawingThatSaveNeverWritesOverTheOpenedFile) {
    attach();
    drawing();
    const std::filesystem::path qxl = ws_.DataDir / "plate.qxl";
    ASSERT_TRUE(writeNativeFile(qxl, ws_));
    const QString plate = toQtPath(qxl);
    window().FileOpen(plate);
    ASSERT_EQ(window().windowTitle(), "lasmira-[" + plate + "]");
    const auto bytes = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string saved = bytes(qxl);
    ASSERT_TRUE(download().ok());

    ws_.Config.SortScheme = 1;  // a sort that reports its progress
    trigger("mnuEqGetData");
    ASSERT_EQ(ws_.Doc.ShapeCount(), 2);
    EXPECT_TRUE(window().fileCommands().workflow().saveTarget().empty());
    EXPECT_TRUE(window().windowTitle().startsWith(QStringLiteral("lasmira-[未命名]")))
        << window().windowTitle().toStdString();
    EXPECT_FALSE(window().findChild<QLabel*>(QStringLiteral("Label2"))->isVisible());

    std::vector<FileDialogSpec> asked;
    const QString copy = toQtPath(ws_.DataDir / "read back.qxl");
    window().fileCommands().setFileDialog([&](const FileDialogSpec& request) {
        asked.push_back(request);
        return copy;
    });
    trigger("mnuFileSave");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, FileDialogSpec::Kind::Save);
    EXPECT_EQ(bytes(qxl), saved);
    Workspace back;
    EXPECT_EQ(readNativeFile(fromQtPath(copy), back).ShapesRead, 2);
    EXPECT_EQ(window().windowTitle(), "lasmira-[" + copy + "]");
}

// The download says how it ended and stays open until that is
// acknowledged; a job larger than the table is sent only when the operator
// goes on; cancelling during the compilation closes the dialog.
TEST_F(DeviceFilesTest, theDownloadTellsItsResultAsksBeforeAnOversizedJobAndCancelCloses) {
    sim::Simulator& sim = attach();
    drawing();
    // Runs the dialog through `steps` (which end with it confirmed or
    // cancelled) with `answer` for every message box.
    const auto run = [this](const std::function<void(OutputSchemeDialog&)>& steps,
                            const std::function<Answer(const std::string&)>& answer) {
        window().outputScheme().setDialogRunner([&](OutputSchemeDialog& d) {
            onMessage = [&answer](const std::string& text) {
                return std::optional<Answer>(answer(text));
            };
            d.show();
            steps(d);
            onMessage = {};
        });
        window().buttonClick(QStringLiteral("DataOut"));
    };

    for (const bool verify : {true, false}) {
        std::string status;
        DownloadResult r;
        run(
            [&](OutputSchemeDialog& d) {
                d.findChild<QCheckBox*>(QStringLiteral("chkVerify"))->setChecked(verify);
                d.confirm();
                r = d.result();
            },
            [&](const std::string&) {
                const auto* dialog = window().findChild<OutputSchemeDialog*>();
                if (!dialog) return Answer::Ok;
                status =
                    dialog->findChild<QLabel*>(QStringLiteral("lblStatus"))->text().toStdString();
                return Answer::Ok;
            });
        ASSERT_TRUE(r.ok());
        const char* told = verify ? DownloadVerifiedMessage : DownloadDoneMessage;
        ASSERT_FALSE(messages_.empty());
        EXPECT_EQ(messages_.back(), told);
        EXPECT_EQ(status, told);  // and the dialog says so behind the message
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"001", "002"}));

    // The drawing spans 100 x 80 mm; the controller's table is made smaller
    // (the download reads the system parameters before it compiles).
    const auto setTable = [&sim](std::uint16_t w, std::uint16_t h) {
        sim.state().system[12] = static_cast<std::uint8_t>(w & 0xFF);
        sim.state().system[13] = static_cast<std::uint8_t>(w >> 8);
        sim.state().system[14] = static_cast<std::uint8_t>(h & 0xFF);
        sim.state().system[15] = static_cast<std::uint8_t>(h >> 8);
    };
    setTable(90, 70);
    for (const Answer goOn : {Answer::No, Answer::Yes}) {
        bool editing = false;
        std::string question;
        run(
            [&](OutputSchemeDialog& d) {
                d.confirm();
                editing = d.isVisible() &&
                          d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->isEnabled();
                if (editing) d.cancel();
            },
            [&](const std::string& text) {
                if (text.rfind("作业尺寸 ", 0) != 0) return Answer::Ok;
                question = text;
                return goOn;
            });
        EXPECT_NE(question.find(" mm 大于台面 90 x 70 mm，确实要继续下载吗？"), std::string::npos)
            << question;
        EXPECT_EQ(editing, goOn == Answer::No);
        EXPECT_EQ(files().size(), goOn == Answer::No ? 2u : 3u);
    }

    setTable(1300, 900);
    bool closed = false;
    run(
        [&](OutputSchemeDialog& d) {
            // Pressed while the job compiles (the compiler lets events run).
            QTimer::singleShot(0, &d, [&d] { d.cancel(); });
            d.confirm();
            closed = !d.isVisible() && d.QDialog::result() == QDialog::Rejected;
        },
        [](const std::string&) { return Answer::Ok; });
    EXPECT_TRUE(closed);
    EXPECT_EQ(files().size(), 3u);
}

// Enter on the format question keeps the controller's files: its default
// button is Cancel.
TEST_F(DeviceFilesTest, enterOnTheFormatQuestionKeepsTheStore) {
    attach();
    drawing();
    ASSERT_TRUE(download().ok());
    answers_[FormatQuestion] = std::nullopt;
    bool asked = false;
    QTimer press;  // Enter, once the question is up
    press.setInterval(10);
    QObject::connect(&press, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        press.stop();
        asked = box->text() == uiText(FormatQuestion);
        QTest::keyClick(box, Qt::Key_Return);
    });
    press.start();
    trigger("mnuEqFormat");
    press.stop();
    EXPECT_TRUE(asked);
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

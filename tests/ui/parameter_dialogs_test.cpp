// The Settings menu's parameter dialogs and factory parameters, driven
// through the real main window: every dialog runs through the window's
// settings commands with a script standing in for the operator.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>

#include "../document/factory_golden.h"
#include "device/param_transfer.h"
#include "document/factory_file.h"
#include "document/layer_file.h"
#include "document/settings_file.h"
#include "ui/factory_dialogs.h"
#include "ui/layer_colors.h"
#include "ui/layer_panel.h"
#include "ui/settings_commands.h"
#include "window_fixture.h"

namespace lasmira {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Script = std::function<void(QDialog&)>;

// Exact texts the checks must show; tests compare the strings passed to dialogMessage with these.
constexpr const char* PercentMessage = "此值必须为介于0到100之间的有效数字";
constexpr const char* ByteMessage = "此值必须为介于0到255之间的有效数字";
constexpr const char* PositiveMessage = "此值必须为大于0的有效数字";

// Whole file as bytes; a missing file yields an empty vector because the stream reads nothing.
Bytes readRaw(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Overwrites the whole file, used to plant full or cut factory images.
void writeRaw(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Fails the test when the named child is missing but still returns null, so helpers check it
// before use.
template <typename T>
T* child(QDialog& d, const char* name) {
    T* w = d.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

QLineEdit* box(QDialog& d, const char* name) { return child<QLineEdit>(d, name); }

void click(QDialog& d, const char* name) {
    if (auto* b = child<QPushButton>(d, name)) b->click();
}

// The operator types into a box (an edit, so the box counts as modified)
// and leaves it with Tab; the check runs once the focus change is over.
void typeAndLeave(QDialog& d, const char* name, const QString& text) {
    QLineEdit* b = box(d, name);
    if (!b) return;
    b->setText(text);
    // setText does not set the modified flag, so it is set by hand as a typed edit would.
    b->setModified(true);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(b, &out);
    // Processing events here makes any message appear before the script's next step.
    QCoreApplication::processEvents();
}

// "确定"; a refused value keeps the dialog open, then "取消" closes it.
void okOrCancel(QDialog& d) {
    // OK on a refused value leaves the result not Accepted; Cancel then ends the dialog so
    // runDialog can return.
    click(d, "OKButton");
    if (d.result() != QDialog::Accepted) click(d, "CancelButton");
}

class ParameterDialogsTest : public test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Default layer values go in before the window loads, so every test starts from the same
        // table.
        applyLayerDefaults(ws_.Layers);
        loadedWindow();
        SettingsCommands& c = commands();
        // Every dialog the commands open runs here instead of modally: the next queued script for
        // its object name drives it, an empty queue rejects it, and runs_ counts openings; the
        // returned result is what the command sees.
        c.runDialog = [this](QDialog& d) {
            auto& queue = scripts_[d.objectName()];
            ++runs_[d.objectName()];
            if (queue.empty()) {
                d.reject();
            } else {
                Script s = std::move(queue.front());
                queue.pop_front();
                s(d);
            }
            return d.result();
        };
        // Messages are recorded instead of shown; tests compare both text and title.
        c.dialogMessage = [this](const QString& text, const QString& title) {
            messages_.push_back(text);
            titles_.push_back(title);
        };
        // Returns whatever the test set; nextColor_ starts empty.
        c.chooseColor = [this](const QColor&) -> std::optional<QColor> { return nextColor_; };
        // Host questions and notices are recorded; only the restore question gets restoreAnswer_,
        // everything else gets Ok.
        window().host().setAnswerer(
            [this](const std::string& text, MessageButtons) -> std::optional<Answer> {
                hostMessages_.push_back(text);
                return text == "确定要恢复出厂参数值吗？" ? restoreAnswer_ : Answer::Ok;
            });
    }

    SettingsCommands& commands() { return window().settingsCommands(); }
    // Scripts for one dialog run in the order it opens, so a dialog that opens twice needs two.
    void script(const char* dialog, Script s) {
        scripts_[QString::fromLatin1(dialog)].push_back(std::move(s));
    }
    fs::path dataFile(const char* name) const { return ws_.DataDir / name; }
    void attachSimulator() {
        QString error;
        // The SIM: prefix with a state file in the test directory attaches the simulated
        // controller; failure stops the test with the error text.
        const QString port = QStringLiteral("SIM:") + dir_.filePath(QStringLiteral("sim.state"));
        ASSERT_TRUE(window().attachDevice(port, error)) << error.toStdString();
    }
    // Text of the layer panel's box for field i, or empty if the panel has no such box.
    QString panelBox(int i) {
        auto* b = window().layerPanel()->findChild<QLineEdit*>(QStringLiteral("Text2_%1").arg(i));
        return b ? b->text() : QString();
    }

    std::map<QString, std::deque<Script>> scripts_;
    std::map<QString, int> runs_;
    std::vector<QString> messages_, titles_;
    std::vector<std::string> hostMessages_;
    std::optional<QColor> nextColor_;
    // Yes by default, so restore tests go ahead unless they set No.
    Answer restoreAnswer_ = Answer::Yes;
};

// Each bad value shows its message (when the box is left and again on "确定")
// and changes nothing; each good value reaches the layer table on "确定".
TEST_F(ParameterDialogsTest, layerDialogsCheckEachBoxAndStoreGoodValuesConverted) {
    // One box edit per case: a message means refused, otherwise stored checks the table after OK.
    struct Case {
        LayerDialogKind kind;
        int listIndex;  // Combo1
        const char* box;
        const char* typed;
        const char* message;  // null: accepted
        std::function<bool(const LayerTable&)> stored;
    };
    const auto entry = [](int e) { return static_cast<std::size_t>(e); };
    // Percent boxes store bytes of 255: 33.3 % is 84.9, stored 85, and 100 % gives 255. 12.5 in
    // Text1_5 stores 12, x in Text1_6 stores 0 with no message, and Text1_11 writes entry 11
    // whatever the list shows. Engraving list index 1 is entry 9: density 0.1 mm over 0.00375 mm
    // is 26.7, stored 27, and 0.5 % is 1.275, stored 1.
    const Case cases[] = {
        {LayerDialogKind::Cutting, 2, "Text1_3", "120", PercentMessage, {}},
        {LayerDialogKind::Cutting, 2, "Text1_7", "-1", PercentMessage, {}},
        {LayerDialogKind::Cutting, 2, "Text1_5", "256", ByteMessage, {}},
        {LayerDialogKind::Cutting, 2, "Text1_0", "0", PositiveMessage, {}},
        {LayerDialogKind::Cutting, 2, "Text1_10", "abc", PositiveMessage, {}},
        {LayerDialogKind::Cutting, 2, "Text1_3", "33.3", nullptr,
         [&](const LayerTable& t) { return t[entry(2)].Power1 == 85; }},
        {LayerDialogKind::Cutting, 2, "Text1_8", "100", nullptr,
         [&](const LayerTable& t) { return t[entry(2)].Power2B == 255; }},
        {LayerDialogKind::Cutting, 2, "Text1_5", "12.5", nullptr,
         [&](const LayerTable& t) { return t[entry(2)].LaserOnLead == 12; }},
        {LayerDialogKind::Cutting, 2, "Text1_6", "x", nullptr,
         [&](const LayerTable& t) { return t[entry(2)].LaserOffDelay == 0; }},
        {LayerDialogKind::Cutting, 2, "Text1_11", "300", nullptr,
         [&](const LayerTable& t) { return t[entry(11)].MaxSpeed == 300.0f; }},
        {LayerDialogKind::Engraving, 1, "Text1_4", "100.5", PercentMessage, {}},
        {LayerDialogKind::Engraving, 1, "Text1_5", "0", PositiveMessage, {}},
        {LayerDialogKind::Engraving, 1, "Text1_7", "-2", PositiveMessage, {}},
        {LayerDialogKind::Engraving, 1, "Text1_5", "0.1", nullptr,
         [&](const LayerTable& t) { return t[entry(9)].Density == 27; }},
        {LayerDialogKind::Engraving, 1, "Text1_3", "0.5", nullptr,
         [&](const LayerTable& t) { return t[entry(9)].Power1 == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " = " + c.typed);
        messages_.clear();
        // Copied per case so a refused value can be shown to change nothing.
        const LayerTable before = ws_.Layers;
        const char* name =
            c.kind == LayerDialogKind::Cutting ? "CuttingParamsDialog" : "EngravingParamsDialog";
        script(name, [&](QDialog& d) {
            child<QComboBox>(d, "Combo1")->setCurrentIndex(c.listIndex);
            typeAndLeave(d, c.box, QString::fromUtf8(c.typed));
            okOrCancel(d);
        });
        const DialogOutcome o = c.kind == LayerDialogKind::Cutting ? commands().cuttingParams()
                                                                   : commands().engravingParams();
        // A refused value shows its message twice, on leaving the box and on OK, and Cancel ends
        // the dialog.
        if (c.message) {
            ASSERT_EQ(messages_.size(), 2u);
            EXPECT_EQ(messages_[0], QString::fromUtf8(c.message));
            EXPECT_EQ(messages_[1], QString::fromUtf8(c.message));
            EXPECT_FALSE(o.accepted);
            EXPECT_EQ(ws_.Layers, before);
        } else {
            EXPECT_TRUE(messages_.empty());
            EXPECT_TRUE(o.accepted);
            EXPECT_TRUE(c.stored(ws_.Layers));
        }
    }
}

TEST_F(ParameterDialogsTest, layerDialogShowsTheCopyConvertedAndCancelDropsEdits) {
    LayerParams& p = ws_.Layers[3];
    p.Power1 = 100;   // 39.2 %
    p.Power1B = 100;  // 39 % (whole)
    ws_.Layers[10].Density = 80;
    ws_.Layers[10].Power2 = 100;
    // Snapshot after the setup edits; neither run below may change the table.
    const LayerTable before = ws_.Layers;
    script("CuttingParamsDialog", [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("切割参数"));
        child<QComboBox>(d, "Combo1")->setCurrentIndex(3);
        EXPECT_EQ(box(d, "Text1_3")->text(), QStringLiteral("39.2"));
        EXPECT_EQ(box(d, "Text1_7")->text(), QStringLiteral("39"));
        // Left as shown, the rounded text never replaces the stored byte.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box(d, "Text1_7"), &out);
        // Edited, then cancelled: 77 must not reach the table.
        typeAndLeave(d, "Text1_0", QStringLiteral("77"));
        click(d, "CancelButton");
    });
    commands().cuttingParams();
    EXPECT_EQ(ws_.Layers, before);

    script("EngravingParamsDialog", [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("雕刻参数"));
        // Engraving list index 2 is entry 10, whose density and power were set above.
        child<QComboBox>(d, "Combo1")->setCurrentIndex(2);
        EXPECT_EQ(box(d, "Text1_5")->text(), QStringLiteral("0.3"));  // 80 x 0.00375 mm
        EXPECT_EQ(box(d, "Text1_4")->text(), QStringLiteral("39.2"));
        click(d, "OKButton");
    });
    EXPECT_TRUE(commands().engravingParams().accepted);
    // OK without edits leaves every byte as it was, though the shown texts were rounded.
    EXPECT_EQ(ws_.Layers, before);
}

// With real focus: leaving a refused box for another box complains and takes
// the focus back; leaving it for "取消" just cancels.
TEST_F(ParameterDialogsTest, leavingForCancelChecksNothing) {
    script("CuttingParamsDialog", [&](QDialog& d) {
        // Shown and made active so setFocus really moves focus and the check runs as for an
        // operator.
        d.show();
        QApplication::setActiveWindow(&d);
        QLineEdit* power = box(d, "Text1_3");
        power->setFocus(Qt::OtherFocusReason);
        power->setText(QStringLiteral("120"));
        power->setModified(true);
        // Tabbing to another box runs the check: one message, and focus returns to the refused
        // box.
        box(d, "Text1_4")->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        EXPECT_EQ(messages_.size(), 1u);
        EXPECT_TRUE(power->hasFocus());
        // Mouse focus on Cancel runs no check, so no second message.
        child<QPushButton>(d, "CancelButton")->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        EXPECT_EQ(messages_.size(), 1u);
        click(d, "CancelButton");
    });
    const LayerTable before = ws_.Layers;
    EXPECT_FALSE(commands().cuttingParams().accepted);
    EXPECT_EQ(ws_.Layers, before);
}

TEST_F(ParameterDialogsTest, colourChangesRebuildThePensAndTheSameColourChangesNothing) {
    const std::int32_t old = ws_.Layers[0].Color;
    // The same colour layer 0 already has, so choosing it must not count as a change.
    nextColor_ = layerColor(old);
    script("CuttingParamsDialog", [&](QDialog& d) {
        // Only checks that the swatch label exists.
        child<QLabel>(d, "Picture1");
        static_cast<LayerParamsDialog&>(d).chooseSwatchColor();
        EXPECT_EQ(ws_.ColorChanged, 0);
        click(d, "OKButton");
    });
    EXPECT_FALSE(commands().cuttingParams().coloursChanged);

    nextColor_ = QColor(10, 20, 30);
    script("CuttingParamsDialog", [&](QDialog& d) {
        static_cast<LayerParamsDialog&>(d).chooseSwatchColor();
        // ColorChanged counts inside the dialog; OK stores the colour, rebuilds the layer panel's
        // pens and returns the count to 0.
        EXPECT_EQ(ws_.ColorChanged, 1);
        click(d, "OKButton");
    });
    EXPECT_TRUE(commands().cuttingParams().coloursChanged);
    EXPECT_EQ(ws_.Layers[0].Color, makeColor(10, 20, 30));
    EXPECT_EQ(window().layerPanel()->LayerPens()[0].color(), QColor(10, 20, 30));
    EXPECT_EQ(ws_.ColorChanged, 0);
}

TEST_F(ParameterDialogsTest, defaultsAreWrittenAndReadForTheDialogsEntriesOnly) {
    const fs::path file = dataFile(LayerFileName);
    LayerTable defaults{};
    applyLayerDefaults(defaults);
    // The file starts as the defaults, so entries the engraving dialog does not own can be
    // compared with them.
    ASSERT_TRUE(writeLayerFile(file, defaults));
    const LayerTable before = ws_.Layers;

    // "设为默认值" in the engraving dialog, then "取消".
    script("EngravingParamsDialog", [&](QDialog& d) {
        typeAndLeave(d, "Text1_0", QStringLiteral("33"));   // entry 8
        typeAndLeave(d, "Text1_8", QStringLiteral("444"));  // idle MaxSpeed
        // Set default writes the dialog's entries to the file even though Cancel then drops the
        // edits from memory; entries 0 to 7 in the file stay the defaults.
        click(d, "SetDefaultButton");
        click(d, "CancelButton");
    });
    commands().engravingParams();
    EXPECT_EQ(ws_.Layers, before);
    LayerTable onDisk{};
    ASSERT_TRUE(readLayerFile(file, onDisk));
    for (int e = 0; e < 8; ++e)
        EXPECT_EQ(onDisk[static_cast<std::size_t>(e)], defaults[static_cast<std::size_t>(e)]);
    EXPECT_EQ(onDisk[8].StartSpeed, 33.0f);
    EXPECT_EQ(onDisk[11].MaxSpeed, 444.0f);

    // "读取默认值" in the cutting dialog takes entries 0..7 and 11 from the file.
    onDisk[5].MaxSpeed = 77.0f;
    // Entry 9 changes in the file too but belongs to the engraving dialog, so reading defaults in
    // the cutting dialog must not take it.
    onDisk[9].MaxSpeed = 55.0f;
    ASSERT_TRUE(writeLayerFile(file, onDisk));
    script("CuttingParamsDialog", [&](QDialog& d) {
        // Reading defaults refills the dialog's copy: entry 11's speed shows 444 and entry 5,
        // after switching the list, shows 77; OK then stores them.
        click(d, "ReadDefaultButton");
        EXPECT_EQ(box(d, "Text1_11")->text(), QStringLiteral("444"));
        child<QComboBox>(d, "Combo1")->setCurrentIndex(5);
        EXPECT_EQ(box(d, "Text1_2")->text(), QStringLiteral("77"));
        click(d, "OKButton");
    });
    commands().cuttingParams();
    EXPECT_EQ(ws_.Layers[5].MaxSpeed, 77.0f);
    EXPECT_EQ(ws_.Layers[11].MaxSpeed, 444.0f);
    EXPECT_EQ(ws_.Layers[9], before[9]);
}

TEST_F(ParameterDialogsTest, switchingRunsTheOtherDialogAndComesBackWithItsIdleSpeeds) {
    script("CuttingParamsDialog", [&](QDialog& d) {
        typeAndLeave(d, "Text1_0", QStringLiteral("12"));
        // Switch leaves this dialog with its unsaved 12, opens engraving, then reopens cutting.
        click(d, "SwitchButton");
    });
    script("EngravingParamsDialog", [&](QDialog& d) {
        EXPECT_FALSE(child<QPushButton>(d, "SwitchButton")->isEnabled());
        // Text1_6 in engraving is entry 11's start speed, which cutting shows as Text1_9.
        typeAndLeave(d, "Text1_6", QStringLiteral("9"));
        click(d, "OKButton");
    });
    script("CuttingParamsDialog", [&](QDialog& d) {
        EXPECT_EQ(box(d, "Text1_9")->text(), QStringLiteral("9"));
        EXPECT_EQ(box(d, "Text1_0")->text(), QStringLiteral("12"));  // kept while away
        click(d, "OKButton");
    });
    // One OK stores both the kept 12 for entry 0 and the 9 from the engraving run.
    EXPECT_TRUE(commands().cuttingParams().accepted);
    EXPECT_EQ(ws_.Layers[0].StartSpeed, 12.0f);
    EXPECT_EQ(ws_.Layers[11].StartSpeed, 9.0f);
    // The layer panel shows entry 0 again from the table.
    EXPECT_EQ(window().layerPanel()->shownEntry(), 0);
    EXPECT_EQ(panelBox(0), QStringLiteral("12"));
}

TEST_F(ParameterDialogsTest, menuItemsOpenTheirDialogs) {
    const char* items[] = {"mnuSpeed", "mnuCarve", "mnuIntegration", "mnuRepay"};
    const char* dialogs[] = {"CuttingParamsDialog", "EngravingParamsDialog", "GeneralParamsDialog",
                             "SystemParamsDialog"};
    // No scripts are queued, so each dialog is rejected at once; only the run count is checked.
    for (int i = 0; i < 4; ++i) {
        window().action(QString::fromLatin1(items[i]))->trigger();
        EXPECT_EQ(runs_[QString::fromLatin1(dialogs[i])], 1) << items[i];
    }
}

TEST_F(ParameterDialogsTest, generalDialogChecksItsBoxesAndStoresOnOk) {
    const struct {
        const char* box;
        const char* typed;
        const char* message;
    } refused[] = {
        {"Text1_0", "90", "此值必须为大于90小于180的有效数字"},
        {"Text1_0", "180", "此值必须为大于90小于180的有效数字"},
        {"Text1_3", "-0.1", "此值不得小于0"},
        {"Text1_4", "-1", "此值不得小于0"},
    };
    // Settings are compared through their encoded bytes.
    const Settings before = ws_.Config;
    for (const auto& c : refused) {
        SCOPED_TRACE(c.box);
        messages_.clear();
        script("GeneralParamsDialog", [&](QDialog& d) {
            typeAndLeave(d, c.box, QString::fromUtf8(c.typed));
            okOrCancel(d);
        });
        EXPECT_FALSE(commands().generalParams());
        ASSERT_FALSE(messages_.empty());
        EXPECT_EQ(messages_.front(), QString::fromUtf8(c.message));
        EXPECT_EQ(encodeSettings(ws_.Config), encodeSettings(before));
    }

    messages_.clear();
    script("GeneralParamsDialog", [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("综合参数"));
        typeAndLeave(d, "Text1_0", QStringLiteral("91"));
        typeAndLeave(d, "Text1_1", QStringLiteral("0.05"));
        typeAndLeave(d, "Text1_3", QStringLiteral("1.5"));
        // The node spacing box takes a distance but stores its square: 0.05 gives 0.0025, and
        // reopening shows 0.05 again.
        typeAndLeave(d, "Text1_4", QStringLiteral("0.05"));
        // Option1 maps to DstAutoSmooth -1 and list index 2 to SortScheme 2.
        child<QRadioButton>(d, "Option1")->setChecked(true);
        child<QComboBox>(d, "Combo1")->setCurrentIndex(2);
        click(d, "OKButton");
    });
    EXPECT_TRUE(commands().generalParams());
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(ws_.Config.SmoothMinAngle, 91.0f);
    EXPECT_EQ(ws_.Config.SmoothMaxDeviation, 0.05f);
    EXPECT_EQ(ws_.Config.OvercutLength, 1.5f);
    EXPECT_EQ(ws_.Config.NodeSpacingSq, 0.0025f);
    EXPECT_EQ(ws_.Config.DstAutoSmooth, -1);
    EXPECT_EQ(ws_.Config.SortScheme, 2);
    script("GeneralParamsDialog", [&](QDialog& d) {
        EXPECT_EQ(box(d, "Text1_4")->text(), QStringLiteral("0.05"));
        click(d, "CancelButton");
    });
    commands().generalParams();

    // The values reach the settings file when the window closes.
    window().close();
    Settings saved;
    std::ifstream in(dataFile(SettingsFileName), std::ios::binary);
    decodeSettings(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                   saved);
    EXPECT_EQ(saved.SmoothMinAngle, 91.0f);
    EXPECT_EQ(saved.NodeSpacingSq, 0.0025f);
    EXPECT_EQ(saved.SortScheme, 2);
    EXPECT_EQ(saved.DstAutoSmooth, -1);
}

TEST_F(ParameterDialogsTest, generalDialogShowsAndKeepsTheShortestTravelScheme) {
    // Scheme 3 is the fourth and last list entry; opening and OK must show and keep it.
    ws_.Config.SortScheme = 3;
    script("GeneralParamsDialog", [&](QDialog& d) {
        auto* combo = child<QComboBox>(d, "Combo1");
        EXPECT_EQ(combo->count(), 4);
        EXPECT_EQ(combo->itemText(3), QStringLiteral("最短空程"));
        EXPECT_EQ(combo->currentIndex(), 3);
        click(d, "OKButton");
    });
    EXPECT_TRUE(commands().generalParams());
    EXPECT_EQ(ws_.Config.SortScheme, 3);
}

TEST_F(ParameterDialogsTest, systemDialogWithoutAControllerReportsAndStillStoresLocally) {
    script("SystemParamsDialog", [&](QDialog& d) {
        // Without a controller the dialog opens on the values in memory, where MmPerRev shows 24.
        EXPECT_EQ(box(d, "Text1")->text(), QStringLiteral("24"));
        // Set without focus changes, so these values are checked only on OK.
        box(d, "Text2")->setText(QStringLiteral("3200"));
        box(d, "Text3")->setText(QStringLiteral("600.5"));  // halves to even
        box(d, "Text9")->setText(QStringLiteral("401.5"));
        box(d, "Text4")->setText(QStringLiteral("0.05"));
        click(d, "OKButton");
    });
    EXPECT_TRUE(commands().systemParams());
    // The read on opening and the send on OK both fail with error 0, but OK still stores locally.
    EXPECT_EQ(hostMessages_, (std::vector<std::string>{"提取系统参数失败，错误号：0",
                                                       "提交系统参数失败，错误号：0"}));
    EXPECT_EQ(ws_.Config.PulsesPerRevX, 3200);
    EXPECT_EQ(ws_.Config.TableWidth, 600);
    // 600.5 becomes 600 and 401.5 becomes 402, each half going to the even neighbour.
    EXPECT_EQ(ws_.Config.TableHeight, 402);
    EXPECT_EQ(ws_.Config.BacklashX, 0.05f);
    // Pulses per mm derive as pulses per revolution over mm per revolution: 3200 / 24 = 133.33.
    EXPECT_DOUBLE_EQ(ws_.Config.PulsesPerMmX, 3200.0 / 24.0);
}

TEST_F(ParameterDialogsTest, systemDialogReadsTheControllerOnOpeningAndSendsOnOk) {
    attachSimulator();
    script("SystemParamsDialog", [&](QDialog& d) {
        // The simulated controller's mechanics replace the values in memory.
        EXPECT_EQ(box(d, "Text1")->text(), QString::number(ws_.Config.MmPerRev));
        // Text7 edits the engrave buffer, which the read back from the controller must return.
        box(d, "Text7")->setText(QStringLiteral("2.5"));
        click(d, "OKButton");
    });
    EXPECT_TRUE(commands().systemParams());
    EXPECT_TRUE(hostMessages_.empty());
    Settings back;
    // A silent read back returns 0 on success and fills a fresh Settings from the controller.
    ASSERT_EQ(ReadSystemParams(window().deviceLink(), back, window().host(), Report::Silent), 0);
    EXPECT_EQ(back.EngraveBuffer, 2.5f);
    EXPECT_EQ(back.MmPerRev, ws_.Config.MmPerRev);
}

// ---------------------------------------------------------------- factory parameters

// The delivered password, put together here so it appears in no source as one word.
QString deliveredPassword() { return QStringLiteral("Tol") + QStringLiteral("brek"); }

TEST_F(ParameterDialogsTest, wrongPasswordsAreRetriedAndCancelOpensNothing) {
    script("LoginDialog", [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("登录"));
        QLineEdit* pw = box(d, "txtPassword");
        EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
        // Three wrong entries, each refused with a message titled like the dialog, which stays
        // open.
        for (const QString& wrong : {QStringLiteral("tolbrek"), QStringLiteral(""),
                                     deliveredPassword() + QStringLiteral(" ")}) {
            pw->setText(wrong);
            click(d, "OKButton");
            EXPECT_NE(d.result(), QDialog::Accepted);
        }
        click(d, "CancelButton");
    });
    commands().factorySetup();
    EXPECT_EQ(messages_, std::vector<QString>(3, QStringLiteral("口令无效，请重试！")));
    EXPECT_EQ(titles_, std::vector<QString>(3, QStringLiteral("登录")));
    EXPECT_EQ(runs_[QStringLiteral("FactoryDialog")], 0);
}

TEST_F(ParameterDialogsTest, factorySaveWritesTheGoldenFileAndSendsBothParameterSets) {
    attachSimulator();
    test::goldenFactoryValues(ws_.Layers, ws_.Config);
    // Derived values are recomputed from the golden ones before the commands use them.
    ws_.Config.computeDerived();
    script("LoginDialog", [&](QDialog& d) {
        box(d, "txtPassword")->setText(deliveredPassword());
        click(d, "OKButton");
    });
    // A parameter button closes the factory dialog, runs its dialog and
    // brings the factory dialog back.
    script("FactoryDialog", [&](QDialog& d) { click(d, "GeneralButton"); });
    script("GeneralParamsDialog", [&](QDialog& d) { click(d, "CancelButton"); });
    script("FactoryDialog", [&](QDialog& d) {
        auto& f = static_cast<FactoryDialog&>(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("出厂参数"));
        // Save is enabled only while the confirm box is checked, tried both ways.
        EXPECT_FALSE(f.saveButton()->isEnabled());
        f.confirmBox()->setChecked(true);
        EXPECT_TRUE(f.saveButton()->isEnabled());
        f.confirmBox()->setChecked(false);
        EXPECT_FALSE(f.saveButton()->isEnabled());
        f.confirmBox()->setChecked(true);
        f.saveButton()->click();
    });
    commands().factorySetup();
    EXPECT_EQ(runs_[QStringLiteral("FactoryDialog")], 2);
    EXPECT_EQ(runs_[QStringLiteral("GeneralParamsDialog")], 1);
    // The written factory file must match the golden image byte for byte, compared as hex.
    EXPECT_EQ(test::toHex(readRaw(dataFile(FactoryFileName))), test::goldenFactoryHex());
    // Device parameters, then system parameters, then the completion notice.
    EXPECT_EQ(hostMessages_, (std::vector<std::string>{"提交设备参数成功", "提交系统参数成功",
                                                       "出厂参数设置完成。"}));
    Settings back;
    ASSERT_EQ(ReadSystemParams(window().deviceLink(), back, window().host(), Report::Silent), 0);
    // The controller now holds the golden table width and pulses per revolution.
    EXPECT_EQ(back.TableWidth, 1300);
    EXPECT_EQ(back.PulsesPerRevY, 3200);
}

TEST_F(ParameterDialogsTest, restoreAsksFirstAndATruncatedOrMissingFileChangesNothing) {
    const LayerTable layers = ws_.Layers;
    // Encoded settings and the raw layer file are kept to show nothing in memory or on disk moved.
    const Bytes settings = encodeSettings(ws_.Config);
    const Bytes layerFile = readRaw(dataFile(LayerFileName));
    LayerTable goldenLayers{};
    Settings golden;
    test::goldenFactoryValues(goldenLayers, golden);
    Bytes image = encodeFactoryFile(goldenLayers, golden);

    // Answering No stops after the question, though the file is complete.
    restoreAnswer_ = Answer::No;
    writeRaw(dataFile(FactoryFileName), image);
    commands().factoryRestore();
    EXPECT_EQ(hostMessages_, std::vector<std::string>{"确定要恢复出厂参数值吗？"});

    // The window's closed signal marks a successful restore; none may fire here.
    QSignalSpy closed(&window(), &MainWindow::closed);
    restoreAnswer_ = Answer::Yes;
    // An empty file and two prefixes of the image, 336 and 463 bytes long, must each fail after
    // the question and leave layers, settings, layer file and window as they were.
    for (std::size_t size : {std::size_t{0}, std::size_t{336}, std::size_t{463}}) {
        SCOPED_TRACE(size);
        hostMessages_.clear();
        writeRaw(dataFile(FactoryFileName),
                 Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size)));
        commands().factoryRestore();
        EXPECT_EQ(hostMessages_,
                  (std::vector<std::string>{"确定要恢复出厂参数值吗？", "出厂参数恢复失败。"}));
        EXPECT_EQ(ws_.Layers, layers);
        EXPECT_EQ(encodeSettings(ws_.Config), settings);
        EXPECT_EQ(readRaw(dataFile(LayerFileName)), layerFile);
        EXPECT_EQ(closed.count(), 0);
    }
    hostMessages_.clear();
    // With the file removed, the restore fails the same way.
    fs::remove(dataFile(FactoryFileName));
    commands().factoryRestore();
    EXPECT_EQ(hostMessages_.back(), "出厂参数恢复失败。");
    EXPECT_EQ(ws_.Layers, layers);
}

TEST_F(ParameterDialogsTest, restoreEndsTheProgramAndTheNextStartShowsTheRestoredValues) {
    attachSimulator();
    LayerTable goldenLayers{};
    Settings golden;
    test::goldenFactoryValues(goldenLayers, golden);
    writeRaw(dataFile(FactoryFileName), encodeFactoryFile(goldenLayers, golden));
    QSignalSpy closed(&window(), &MainWindow::closed);

    commands().factoryRestore();
    EXPECT_EQ(hostMessages_, (std::vector<std::string>{"确定要恢复出厂参数值吗？",
                                                       "出厂参数已经恢复，请重新启动软件。"}));
    // Success closes the window once, and the controller holds the golden table height.
    EXPECT_EQ(closed.count(), 1);
    Settings sent;
    ASSERT_EQ(ReadSystemParams(window().deviceLink(), sent, window().host(), Report::Silent), 0);
    EXPECT_EQ(sent.TableHeight, 900);
    // The first window is destroyed before the second starts on the same data directory.
    win_.reset();

    // The next start: the layer file before the window, the settings at its load.
    Workspace next;
    next.DataDir = ws_.DataDir;
    // As at program start, the layer file is read before the window exists; windowLoad reads the
    // settings.
    readLayerFile(next.DataDir / LayerFileName, next.Layers);
    GeometryService geo;
    MainWindow second(next, geo, *store_);
    second.windowLoad();
    EXPECT_EQ(next.Layers, goldenLayers);
    EXPECT_EQ(next.Config.TableWidth, 1300);
    EXPECT_EQ(next.Config.MmPerRev, 32.0f);
    EXPECT_EQ(next.Config.RootOrder, (RootOrderBytes{3, 1, 2}));
    EXPECT_EQ(next.Config.PortName, "3");
    auto* startSpeed = second.layerPanel()->findChild<QLineEdit*>(QStringLiteral("Text2_0"));
    ASSERT_NE(startSpeed, nullptr);
    // The layer panel shows the restored start speed of entry 0.
    EXPECT_EQ(startSpeed->text(), QStringLiteral("2"));
}

TEST_F(ParameterDialogsTest, restoreWithoutAControllerKeepsTheRestoredValuesAndSaysItFailed) {
    LayerTable goldenLayers{};
    Settings golden;
    test::goldenFactoryValues(goldenLayers, golden);
    writeRaw(dataFile(FactoryFileName), encodeFactoryFile(goldenLayers, golden));
    QSignalSpy closed(&window(), &MainWindow::closed);
    commands().factoryRestore();
    // Without a controller the restore reports failure and the window stays open, yet the golden
    // layers are already in memory, in the layer file and on the panel.
    EXPECT_EQ(hostMessages_.back(), "出厂参数恢复失败。");
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(ws_.Layers, goldenLayers);
    LayerTable onDisk{};
    ASSERT_TRUE(readLayerFile(dataFile(LayerFileName), onDisk));
    EXPECT_EQ(onDisk, goldenLayers);
    EXPECT_EQ(panelBox(0), QStringLiteral("2"));
}

}  // namespace
}  // namespace lasmira

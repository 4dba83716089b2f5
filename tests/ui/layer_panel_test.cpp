/*
 * Tests the layer panel against a workspace whose layer table starts from the defaults, with the
 * panel's hooks for messages, the colour dialog and moving the selection replaced by recorders.
 * The helpers act as an operator would: picking from the ImageCombo1 list, typing into Text2_
 * boxes, leaving a box, double-clicking the Label3 swatch, and clicking Command5 to submit or
 * Command4 to discard. The tests cover IniColor's image lists and pens, the boxes each kind of
 * entry shows, conversion between stored values and shown text, what submit writes, focus-out
 * checks, and when a pick moves the selection.
 */
#include "ui/layer_panel.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <random>
#include <set>

#include "document/layer_file.h"
#include "qt_app.h"
#include "ui/layer_colors.h"

namespace lasmira {
namespace {

namespace fs = std::filesystem;

QPixmap solid(const QColor& c) {
    QPixmap pm(16, 16);
    pm.fill(c);
    return pm;
}

// The middle pixel of a solid test picture is its fill colour.
QColor centre(const QPixmap& pm) {
    return pm.toImage().pixelColor(pm.width() / 2, pm.height() / 2);
}

// ImageList1 in the order the main window paints it; each picture its own
// grey level so a copy can be traced to its source position.
const QStringList TabKeys = {"S5", "S11", "S13", "S6", "S9", "S14", "S7", "S8", "S0", "S10", "S1"};
// Position i gets grey 10·i, so position 0 is black and position 10 is (100,100,100), distinct
// across all eleven keys.
QColor tabColor(int position) { return QColor(10 * position, 10 * position, 10 * position); }

class LayerPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::testApp();
        // A random number in the folder name keeps runs from sharing one data directory.
        dir_ =
            fs::temp_directory_path() / ("lasmira_panel_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        ws_.DataDir = dir_;
        // The engraving step unit scales the density shown in box 3; with 0.00375 a stored density
        // of 27 shows as 0.1012.
        ws_.Config.EngraveStepUnit = 0.00375;
        applyLayerDefaults(ws_.Layers);
        // ImageList1 is filled in TabKeys order with each position's grey, which the IniColor test
        // traces into ImageList4.
        for (int i = 0; i < TabKeys.size(); ++i)
            images_.ImageList1.add(TabKeys[i], solid(tabColor(i)));
        images_.ImageList3.add("SelAll", solid(Qt::red));
        images_.ImageList3.add("UnSel", solid(Qt::green));  // no "Shield": must not crash

        panel_ = std::make_unique<LayerPanel>(ws_, images_);
        // The hooks stand in for the message box, the colour dialog and the selection move, so the
        // tests see what the panel asked for and no window opens.
        panel_->showMessage = [this](const QString& t) { messages_ << t; };
        panel_->chooseColor = [this](const QColor& initial) -> std::optional<QColor> {
            dialogInitial_ = initial;
            return nextColor_;
        };
        panel_->moveSelectionToLayer = [this](int entry) { moves_.push_back(entry); };
        // IniColor runs once here so every test starts with the image lists, the combo list and
        // the pens already built.
        panel_->IniColor();
    }
    void TearDown() override {
        panel_.reset();
        fs::remove_all(dir_);
    }

    template <typename T>
    T* child(const QString& name) {
        // Looks the widget up by object name and records a failure naming it when it is absent.
        T* w = panel_->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QLineEdit* text2(int i) { return child<QLineEdit>(QStringLiteral("Text2_%1").arg(i)); }
    QLabel* label1(int i) { return child<QLabel>(QStringLiteral("Label1_%1").arg(i)); }
    QComboBox* list() { return child<QComboBox>("ImageCombo1"); }
    // isVisibleTo the panel tells whether a box would show even though the panel itself is mostly
    // never shown.
    bool shown(QWidget* w) { return w->isVisibleTo(panel_.get()); }

    // The operator picks a list item.
    void pick(const QString& item) {
        const int index = list()->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        list()->setCurrentIndex(index);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the pick
        // is completed by emitting it; a bare setCurrentIndex stands for a refresh instead.
        emit list()->activated(index);
    }
    void chooseSwatch(std::optional<QColor> c) {
        // The colour the stubbed dialog will return is set before the double-click that opens it;
        // nullopt stands for a cancelled dialog.
        nextColor_ = c;
        QTest::mouseDClick(child<QLabel>("Label3"), Qt::LeftButton);
    }
    // setText changes the box without any focus change, so no check runs until leave is called.
    void type(int box, const QString& t) { text2(box)->setText(t); }
    void submit() { QTest::mouseClick(child<QWidget>("Command5"), Qt::LeftButton); }
    // The operator leaves a box; the check runs once the focus change is over.
    void leave(int box, Qt::FocusReason reason = Qt::TabFocusReason) {
        // sendEvent delivers the focus-out straight to the box without moving the real focus; the
        // reason passed decides whether the panel treats it as the operator leaving.
        QFocusEvent out(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(text2(box), &out);
        QCoreApplication::processEvents();
    }
    // The swatch shows its colour through the label's Window palette role.
    QColor swatchColor() { return child<QLabel>("Label3")->palette().color(QPalette::Window); }

    std::int32_t selectShapeOnLayer(std::uint8_t layer) {
        // Appends a two-point line on the given layer, flags it selected and adds its index to the
        // document's selection, returning that index.
        const std::int32_t n = appendShape(ws_.Doc, {{0, 0}, {10, 0}}, layer, "Line", false);
        ws_.Doc.Shapes[static_cast<std::size_t>(n)].Flags |= ShapeSelected;
        ws_.Doc.Selection.push_back(n);
        return n;
    }

    fs::path dir_;
    Workspace ws_;
    ImageLists images_;
    std::unique_ptr<LayerPanel> panel_;
    QStringList messages_;
    std::optional<QColor> nextColor_;
    QColor dialogInitial_;
    std::vector<int> moves_;
};

// --- colours, swatches, pens ------------------------------------------------

TEST_F(LayerPanelTest, IniColorFillsTheImageListsListAndPensFromTheTable) {
    // Changing entry 5 after SetUp's run shows that the second IniColor reads the table anew
    // instead of keeping the old pictures.
    ws_.Layers[5].Color = makeColor(0x12, 0x34, 0x56);
    QSignalSpy rebuilt(panel_.get(), &LayerPanel::colorsRebuilt);
    QSignalSpy current(panel_.get(), &LayerPanel::currentLayerColorChanged);
    panel_->IniColor();  // a second run must not duplicate anything

    // Tree images: the first eleven pictures of ImageList1 by position.
    for (int i = 0; i < 11; ++i) {
        // Key S(i+1) of ImageList4 must hold the picture at position i of ImageList1, so S1 is the
        // black picture added under S5, not the one added under S1.
        EXPECT_EQ(centre(images_.ImageList4.image(QStringLiteral("S%1").arg(i + 1))), tabColor(i))
            << i;
    }
    EXPECT_EQ(centre(images_.ImageList2.image("Selall")), QColor(Qt::red));
    EXPECT_EQ(centre(images_.ImageList2.image("unSel")), QColor(Qt::green));
    EXPECT_TRUE(images_.ImageList2.contains("Shield"));
    // Three selection pictures plus L0 to L11 make 15; ImageList4 holds S1 to S11 plus the same
    // twelve layer pictures, 23; these counts after two runs show nothing was added twice.
    EXPECT_EQ(images_.ImageList2.count(), 3 + 12);
    EXPECT_EQ(images_.ImageList4.count(), 11 + 12);
    for (int i = 0; i < 12; ++i) {
        const QColor c = layerColor(ws_.Layers[static_cast<std::size_t>(i)].Color);
        EXPECT_EQ(centre(images_.ImageList2.image(QStringLiteral("L%1").arg(i))), c) << i;
        EXPECT_EQ(centre(images_.ImageList4.image(QStringLiteral("L%1").arg(i))), c) << i;
        EXPECT_EQ(panel_->LayerPens()[static_cast<std::size_t>(i)].color(), c) << i;
        EXPECT_EQ(panel_->LayerPens()[static_cast<std::size_t>(i)].width(), 1);
    }
    EXPECT_EQ(layerColor(ws_.Layers[11].Color), QColor(0x0B, 0xEA, 0x0A));

    // The list holds one item per table entry in entry order: cutting layers for entries 0 to 7,
    // engraving layers for 8 to 10, and 空程 for entry 11.
    QStringList items;
    for (int i = 0; i < list()->count(); ++i) items << list()->itemText(i);
    EXPECT_EQ(items, (QStringList{"切割层0", "切割层1", "切割层2", "切割层3", "切割层4", "切割层5",
                                  "切割层6", "切割层7", "雕刻层0", "雕刻层1", "雕刻层2", "空程"}));
    EXPECT_EQ(list()->currentIndex(), 0);
    EXPECT_FALSE(list()->itemIcon(11).isNull());

    // The spies were attached before the second run, so each signal is counted for that run alone;
    // the colour carried is entry 0's because the list sits at index 0.
    EXPECT_EQ(rebuilt.count(), 1);
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current.at(0).at(0).value<QColor>(), layerColor(ws_.Layers[0].Color));

    panel_->deletePens();
    EXPECT_EQ(panel_->LayerPens()[3].style(), Qt::NoPen);
}

TEST_F(LayerPanelTest, LoadColorFollowsTheTableAndTheCurrentDrawingLayer) {
    pick("雕刻层1");
    ws_.Layers[3].Color = makeColor(200, 10, 20);
    // The drawing layer, not the list, decides the colour signalled: entry 3's, while the list
    // keeps showing 雕刻层1, entry 9.
    ws_.Doc.CurrentLayer = 3;
    QSignalSpy current(panel_.get(), &LayerPanel::currentLayerColorChanged);
    panel_->LoadColor();

    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current.at(0).at(0).value<QColor>(), QColor(200, 10, 20));
    EXPECT_EQ(panel_->LayerPens()[3].color(), QColor(200, 10, 20));
    EXPECT_EQ(centre(images_.ImageList4.image("L3")), QColor(200, 10, 20));
    EXPECT_EQ(list()->currentText(), "雕刻层1");  // the list keeps its selection
    EXPECT_EQ(panel_->shownEntry(), 9);
}

TEST_F(LayerPanelTest, LayerButtonsReportTheirKeyAndCtrl) {
    QStringList keys;
    // The expected list fixes the order in which findChildren finds the toolbar's buttons, eight
    // layer buttons, then two selection buttons, three more layer buttons and the last selection
    // button.
    for (auto* b : child<QWidget>("Toolbar1")->findChildren<QToolButton*>())
        keys << b->objectName();
    EXPECT_EQ(keys, (QStringList{"L0", "L1", "L2", "L3", "L4", "L5", "L6", "L7", "全选", "撤消选定",
                                 "L8", "L9", "L10", "选定屏蔽对象"}));
    EXPECT_FALSE(child<QToolButton>("L10")->icon().isNull());

    // The panel is shown so the simulated clicks land on visible buttons.
    panel_->show();
    QSignalSpy clicked(panel_.get(), &LayerPanel::layerButtonClicked);
    // The signal carries the button's object name and whether Ctrl was held: true for the
    // Ctrl-click on L8, false for the plain click on 全选.
    QTest::mouseClick(child<QToolButton>("L8"), Qt::LeftButton, Qt::ControlModifier);
    QTest::mouseClick(child<QToolButton>("全选"), Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(0).at(0).toString(), "L8");
    EXPECT_TRUE(clicked.at(0).at(1).toBool());
    EXPECT_EQ(clicked.at(1).at(0).toString(), "全选");
    EXPECT_FALSE(clicked.at(1).at(1).toBool());
}

// --- the three views ----------------------------------------------------------

TEST_F(LayerPanelTest, EachKindOfEntryShowsItsOwnBoxes) {
    // Each view lists the Text2_ boxes its entry shows, whether Combo1 and Combo2 show, the
    // captions of Label1_0, Label1_6 and Label1_7, and whether Label1_8 shows; 空程 appears twice so
    // that returning to it from an engraving or cutting entry is checked too.
    struct View {
        const char* item;
        std::set<int> boxes;
        bool combo1, combo2;
        const char* label0;
        const char* label6;  // "" = hidden
        const char* label7;
        bool label8;
    } const views[] = {
        {"空程", {0, 1, 2}, false, false, "选中颜色", "", "", false},
        {"雕刻层1", {0, 1, 2, 3, 8, 9}, false, true, "图层颜色", "雕刻密度", "雕刻模式", false},
        {"切割层2",
         {0, 1, 2, 4, 5, 6, 7, 10, 11},
         true,
         false,
         "图层颜色",
         "出光提前",
         "关光延时",
         true},
        {"空程", {0, 1, 2}, false, false, "选中颜色", "", "", false},
        {"切割层0",
         {0, 1, 2, 4, 5, 6, 7, 10, 11},
         true,
         false,
         "图层颜色",
         "出光提前",
         "关光延时",
         true},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.item);
        pick(v.item);
        // All twelve boxes are checked both ways, so a box left over from the previous view fails
        // as surely as a missing one.
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(shown(text2(i)), v.boxes.count(i) == 1) << "Text2_" << i;
        EXPECT_EQ(shown(child<QWidget>("Combo1")), v.combo1);
        EXPECT_EQ(shown(child<QWidget>("Combo2")), v.combo2);
        EXPECT_TRUE(shown(child<QWidget>("Label3")));
        EXPECT_EQ(label1(0)->text(), v.label0);
        EXPECT_EQ(shown(label1(6)), *v.label6 != '\0');
        if (*v.label6 != '\0') {
            EXPECT_EQ(label1(6)->text(), v.label6);
            EXPECT_EQ(label1(7)->text(), v.label7);
        }
        EXPECT_EQ(shown(label1(8)), v.label8);
        for (int i = 1; i <= 3; ++i) EXPECT_TRUE(shown(label1(i)));
    }
}

TEST_F(LayerPanelTest, ValuesAreShownInPercentAndMillimetres) {
    LayerParams& cut = ws_.Layers[2];
    cut.StartSpeed = 10.5f;
    cut.Accel = 0.1f;
    cut.MaxSpeed = 250.0f;
    cut.Power1 = 100;
    cut.Power1B = 255;
    cut.Power2 = 85;
    cut.Power2B = 0;
    cut.LaserOnLead = 7;
    cut.LaserOffDelay = 255;
    cut.Mode = 1;
    LayerParams& eng = ws_.Layers[9];
    eng.Power1 = 100;
    eng.Power2 = 255;
    eng.Density = 27;
    eng.Mode = 1;

    pick("切割层2");
    // Powers show as a percent of 255 with one decimal: 100 gives 39.2, 85 gives 33.3, 255 gives
    // 100 and 0 gives 0; speeds show without trailing zeros, and boxes 10 and 11 show the stored
    // bytes as they are.
    const std::pair<int, const char*> cutting[] = {{0, "10.5"}, {1, "0.1"}, {2, "250"},
                                                   {4, "39.2"}, {5, "100"}, {6, "33.3"},
                                                   {7, "0"},    {10, "7"},  {11, "255"}};
    for (const auto& [box, t] : cutting) EXPECT_EQ(text2(box)->text(), t) << box;
    // Mode 1 shows the combo's item at index 1, matching the submit test, where index 1 stores
    // Mode 1.
    EXPECT_EQ(child<QComboBox>("Combo1")->currentText(), "划线模式");
    EXPECT_EQ(swatchColor(), layerColor(cut.Color));

    pick("雕刻层1");
    // An engraving power shows as a whole percent, so 100 of 255 is 39 here, not the cutting
    // view's 39.2.
    EXPECT_EQ(text2(8)->text(), "39");
    EXPECT_EQ(text2(9)->text(), "100");
    // Density 27 times the 0.00375 step unit is 0.10125, shown as 0.1012.
    EXPECT_EQ(text2(3)->text(), "0.1012");
    EXPECT_EQ(child<QComboBox>("Combo2")->currentText(), "单向雕刻");
}

// Values brought in by a file or the controller show rounded to their units
// (speeds to a tenth, a power as the percent typed for it); submitting
// without touching a box keeps the stored value exactly.
TEST_F(LayerPanelTest, RoundedValuesShowAndUntouchedBoxesKeepTheStoredValue) {
    LayerParams& cut = ws_.Layers[2];
    // 8.015001 shows as "8", not "8.0", and 3.5000005 as "3.5".
    cut.StartSpeed = 8.015001f;
    cut.Accel = 3.5000005f;
    cut.Power1 = 178;  // typed as 70 %
    cut.Power2 = 127;  // typed as 50 %
    const LayerTable before = ws_.Layers;

    pick("切割层2");
    const std::pair<int, const char*> cutting[] = {{0, "8"}, {1, "3.5"}, {4, "70"}, {6, "50"}};
    for (const auto& [box, t] : cutting) EXPECT_EQ(text2(box)->text(), t) << box;
    // Submitting with no box edited leaves the whole table equal, so the shown 8 and 70 are not
    // written back over 8.015001 and 178.
    submit();
    EXPECT_EQ(ws_.Layers, before);
    // Editing one box writes only that box: StartSpeed becomes 8.3 while Accel keeps its unrounded
    // 3.5000005.
    type(0, "8.3");
    submit();
    EXPECT_EQ(ws_.Layers[2].StartSpeed, 8.3f);
    EXPECT_EQ(ws_.Layers[2].Accel, before[2].Accel);
}

// Text on a layer colour is black or white, whichever reads on it.
TEST_F(LayerPanelTest, TextOnALayerColourTakesBlackOrWhiteByItsLuminance) {
    // The pairs pin where the switch falls: pure red and 128 grey take black text, while 128 green
    // and 128 purple take white.
    const std::pair<QColor, QColor> cases[] = {
        {Qt::black, Qt::white},           {Qt::white, Qt::black},
        {QColor(0, 0, 255), Qt::white},   {QColor(255, 255, 0), Qt::black},
        {QColor(0, 128, 0), Qt::white},   {QColor(0, 255, 0), Qt::black},
        {QColor(255, 0, 0), Qt::black},   {QColor(128, 0, 128), Qt::white},
        {QColor(0, 255, 255), Qt::black}, {QColor(128, 128, 128), Qt::black},
    };
    for (const auto& [background, text] : cases)
        EXPECT_EQ(textColorOn(background), text) << background.name().toStdString();

    // A black colour on entry 2 shows the swatch itself follows the rule, with white text on a
    // black background.
    ws_.Layers[2].Color = makeColor(0, 0, 0);
    pick("切割层2");
    const QPalette pal = child<QLabel>("Label3")->palette();
    EXPECT_EQ(pal.color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(pal.color(QPalette::WindowText), QColor(Qt::white));
}

// --- submit, discard, colour --------------------------------------------------

TEST_F(LayerPanelTest, SubmitStoresTheTypedValuesOfTheShownEntry) {
    const LayerTable before = ws_.Layers;
    pick("切割层4");
    type(0, "12.5");
    type(1, "800");
    type(2, "300");
    type(4, "100");
    type(5, "0.5");
    type(6, "33.3");
    // "abc" in box 7 stores Power2B 0, as text that is not a number counts as zero.
    type(7, "abc");
    type(10, "12");
    type(11, "255");
    child<QComboBox>("Combo1")->setCurrentIndex(1);
    submit();
    // Percent boxes convert to 0 to 255: 100 gives 255, 0.5 gives 1 (1.275 rounded), and 33.3
    // gives 85 (84.9 rounded); boxes 10 and 11 store their numbers as typed.
    const LayerParams& p = ws_.Layers[4];
    EXPECT_EQ(p.StartSpeed, 12.5f);
    EXPECT_EQ(p.Accel, 800.0f);
    EXPECT_EQ(p.MaxSpeed, 300.0f);
    EXPECT_EQ(p.Power1, 255);
    EXPECT_EQ(p.Power1B, 1);
    EXPECT_EQ(p.Power2, 85);
    EXPECT_EQ(p.Power2B, 0);
    EXPECT_EQ(p.LaserOnLead, 12);
    EXPECT_EQ(p.LaserOffDelay, 255);
    EXPECT_EQ(p.Mode, 1);

    pick("雕刻层2");
    type(3, "0.1");
    type(8, "50");
    type(9, "100");
    child<QComboBox>("Combo2")->setCurrentIndex(1);
    submit();
    const LayerParams& e = ws_.Layers[10];
    // Density 0.1 over the 0.00375 step unit is 26.7, stored as 27; 50 % of 255 is 127.5, stored
    // as 127.
    EXPECT_EQ(e.Density, 27);
    EXPECT_EQ(e.Power1, 127);
    EXPECT_EQ(e.Power2, 255);
    EXPECT_EQ(e.Mode, 1);
    EXPECT_EQ(e.LaserOnLead, before[10].LaserOnLead);  // not an engraving field

    // Entries next to the two edited ones, plus the selection entry 11, stay exactly as they were.
    for (std::size_t i : {0u, 3u, 5u, 9u, 11u}) EXPECT_EQ(ws_.Layers[i], before[i]) << i;
    EXPECT_FALSE(fs::exists(dir_ / LayerFileName));  // only the selection colour goes to disk
}

TEST_F(LayerPanelTest, NewSelectionColourReachesPenElevenAndTheLayerFile) {
    LayerTable onDisk{};
    applyLayerDefaults(onDisk);
    // The file copy differs from memory in entry 11's speed and entry 2's density, so the
    // read-back shows which fields submit writes to disk.
    onDisk[11].StartSpeed = 42.0f;
    onDisk[2].Density = 5;
    ASSERT_TRUE(writeLayerFile(dir_ / LayerFileName, onDisk));

    pick("空程");
    const std::int32_t before = ws_.Layers[11].Color;
    chooseSwatch(QColor(1, 2, 3));
    // ColorChanged goes to 1 as soon as a different colour is chosen and back to 0 once submit
    // applies it.
    EXPECT_EQ(ws_.ColorChanged, 1);
    EXPECT_EQ(ws_.Layers[11].Color, before) << "the table changes only on submit";
    type(0, "77");
    submit();

    EXPECT_EQ(ws_.Layers[11].Color, makeColor(1, 2, 3));
    EXPECT_EQ(ws_.Layers[11].StartSpeed, 77.0f);
    // Submit also repaints entry 11's pen and its L11 picture in ImageList2.
    EXPECT_EQ(panel_->LayerPens()[11].color(), QColor(1, 2, 3));
    EXPECT_EQ(centre(images_.ImageList2.image("L11")), QColor(1, 2, 3));
    EXPECT_EQ(ws_.ColorChanged, 0);

    LayerTable back{};
    ASSERT_TRUE(readLayerFile(dir_ / LayerFileName, back));
    LayerTable expected = onDisk;
    expected[11].Color = makeColor(1, 2, 3);  // the colour only: speeds stay in memory
    EXPECT_EQ(back, expected);
}

TEST_F(LayerPanelTest, NewCuttingLayerColourChangesOnlyTheTableInMemory) {
    LayerTable onDisk{};
    applyLayerDefaults(onDisk);
    ASSERT_TRUE(writeLayerFile(dir_ / LayerFileName, onDisk));
    // The write time shows the file is not rewritten at all, not merely rewritten with the same
    // contents.
    const auto stamp = fs::last_write_time(dir_ / LayerFileName);

    pick("切割层3");
    chooseSwatch(QColor(250, 0, 0));
    submit();
    EXPECT_EQ(ws_.Layers[3].Color, makeColor(250, 0, 0));
    EXPECT_EQ(panel_->LayerPens()[3].color(), QColor(250, 0, 0));
    LayerTable back{};
    ASSERT_TRUE(readLayerFile(dir_ / LayerFileName, back));
    EXPECT_EQ(back, onDisk);
    EXPECT_EQ(fs::last_write_time(dir_ / LayerFileName), stamp);
}

TEST_F(LayerPanelTest, AColourNotSubmittedIsDroppedByPickingOrDiscarding) {
    const std::int32_t original = ws_.Layers[3].Color;
    pick("切割层3");
    chooseSwatch(QColor(0, 0, 250));
    EXPECT_EQ(swatchColor(), QColor(0, 0, 250));
    EXPECT_EQ(ws_.ColorChanged, 1);
    // Picking another entry drops the pending colour, so coming back to 切割层3 shows the table's
    // colour again and submit stores the original.
    pick("切割层4");
    EXPECT_EQ(ws_.ColorChanged, 0);
    pick("切割层3");
    EXPECT_EQ(swatchColor(), layerColor(original));
    submit();
    EXPECT_EQ(ws_.Layers[3].Color, original);

    chooseSwatch(QColor(0, 250, 0));
    QTest::mouseClick(child<QWidget>("Command4"), Qt::LeftButton);  // "放弃"
    // Discarding clears the pending colour and restores the swatch in the same way.
    EXPECT_EQ(ws_.ColorChanged, 0);
    EXPECT_EQ(swatchColor(), layerColor(original));
}

TEST_F(LayerPanelTest, ColourDialogStartsFromItsLastColourAndSameColourIsNoChange) {
    pick("切割层1");
    chooseSwatch(QColor(9, 9, 9));
    // The first dialog opens on black; the second opens on the colour last chosen, even for
    // another entry and after that colour was dropped.
    EXPECT_EQ(dialogInitial_, QColor(Qt::black));
    pick("切割层2");
    chooseSwatch(std::nullopt);  // cancelled
    EXPECT_EQ(dialogInitial_, QColor(9, 9, 9));
    EXPECT_EQ(ws_.ColorChanged, 0);
    EXPECT_EQ(swatchColor(), layerColor(ws_.Layers[2].Color));

    // Choosing the colour the entry already has is not counted as a change.
    chooseSwatch(layerColor(ws_.Layers[2].Color));
    EXPECT_EQ(ws_.ColorChanged, 0);
}

// --- validation -----------------------------------------------------------------

TEST_F(LayerPanelTest, LeavingABoxWithABadValueShowsItsRuleAndSelectsTheText) {
    // In the cases, boxes 0, 1 and 3 take the positive rule, boxes 4 and 9 the percent rule and
    // box 10 the byte rule; the accepted cases show 0.01, 0 and the range tops 100 and 255 pass.
    const QString positive = "此值必须为大于0的有效数字";
    const QString percent = "此值必须为介于0到100之间的有效数字";
    const QString byte = "此值必须为介于0到255之间的有效数字";
    struct Case {
        const char* item;
        int box;
        const char* text;
        QString message;  // empty: accepted
    } const cases[] = {
        {"切割层0", 0, "0", positive},    {"切割层0", 1, "abc", positive},
        {"切割层0", 2, "0.01", {}},       {"雕刻层0", 3, "-1", positive},
        {"切割层0", 4, "100.5", percent}, {"切割层0", 7, "100", {}},
        {"雕刻层0", 9, "-1", percent},    {"雕刻层0", 8, "0", {}},
        {"切割层0", 10, "256", byte},     {"切割层0", 11, "255", {}},
        {"切割层0", 11, "x", {}},  // not a number counts as 0, which is in range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " Text2_" + std::to_string(c.box) + " " + c.text);
        pick(c.item);
        messages_.clear();
        type(c.box, c.text);
        // The text is deselected first, so any selection after leaving can only come from the
        // panel selecting the bad value.
        text2(c.box)->deselect();
        leave(c.box);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages_.isEmpty());
        } else {
            EXPECT_EQ(messages_, QStringList{c.message});
            EXPECT_EQ(text2(c.box)->selectedText(), c.text);
        }
    }
}

TEST_F(LayerPanelTest, ABadBoxTakesTheFocusBackWithoutStartingAnotherCheck) {
    // The panel must be shown and active for the real focus to move between boxes.
    panel_->show();
    panel_->activateWindow();
    pick("切割层0");
    type(10, "300");
    type(11, "300");
    // Box 11 also holds a bad value, so a second message would appear if taking the focus back to
    // box 10 set off the check on box 11.
    text2(11)->setFocus(Qt::TabFocusReason);  // the operator tabbed on
    leave(10);
    EXPECT_EQ(messages_.size(), 1);
    EXPECT_TRUE(text2(10)->hasFocus());

    // Focus taken by the program or by another window is not the operator
    // leaving the box.
    leave(10, Qt::OtherFocusReason);
    leave(10, Qt::ActiveWindowFocusReason);
    leave(10, Qt::PopupFocusReason);
    EXPECT_EQ(messages_.size(), 1);
}

// --- picking moves the selection ----------------------------------------------

TEST_F(LayerPanelTest, PickingACuttingLayerMovesTheSelectionOnlyWhenSomethingDiffers) {
    // Three shapes all on layer 2: picking their own layer asks for nothing, picking 切割层5 asks for
    // one move to entry 5.
    for (int i = 0; i < 3; ++i) selectShapeOnLayer(2);
    pick("切割层2");
    EXPECT_TRUE(moves_.empty());
    pick("切割层5");
    EXPECT_EQ(moves_, std::vector<int>{5});

    moves_.clear();
    // Picking 空程, entry 11, asks for no move here.
    pick("空程");
    EXPECT_TRUE(moves_.empty());

    // An engraving shape on cutting layer 5 counts by its cutting layer.
    ws_.Doc = Document{};
    selectShapeOnLayer(0x15);
    pick("切割层5");
    EXPECT_TRUE(moves_.empty());
}

TEST_F(LayerPanelTest, PickingWhileACommandRunsNeverMovesAnything) {
    bool idle = false;
    // While commandIdle reports false the panel asks for no move, whatever the selection holds.
    panel_->commandIdle = [&] { return idle; };
    selectShapeOnLayer(2);
    // An engraving object is selected as well, so picks of cutting and engraving entries both have
    // something that could move.
    ws_.Doc.EngraveObjects.push_back(EngraveObject{});
    ws_.Doc.EngraveSelection.push_back(1);
    for (const char* item : {"切割层5", "雕刻层2", "切割层0"}) pick(item);
    EXPECT_TRUE(moves_.empty());
    idle = true;
    pick("切割层6");
    EXPECT_EQ(moves_, std::vector<int>{6});
}

TEST_F(LayerPanelTest, RefreshingThePanelNeverMovesButTheNextPickDoes) {
    selectShapeOnLayer(2);
    pick("切割层2");
    list()->setCurrentIndex(5);  // a refresh shows whatever the list holds
    panel_->LoadColor();
    panel_->IniColor();
    QTest::mouseClick(child<QWidget>("Command4"), Qt::LeftButton);  // "放弃"
    // None of these refresh paths goes through activated, so none asks for a move.
    panel_->refreshFromTable();
    EXPECT_TRUE(moves_.empty());

    // A submit without a colour change disarms the move: the next pick only
    // shows its entry, the one after it moves again.
    pick("切割层3");
    moves_.clear();
    // The shape stays on layer 2, differing from entries 4 and 5, so only the disarming explains
    // the missing move after submit.
    ws_.Doc.Shapes[1].Layer = 2;
    submit();
    pick("切割层4");
    EXPECT_TRUE(moves_.empty());
    pick("切割层5");
    EXPECT_EQ(moves_, std::vector<int>{5});
}

TEST_F(LayerPanelTest, PickingAnEngravingLayerChecksObjectsThenBitmaps) {
    struct Case {
        std::uint8_t objectLayer;  // 0: no engraving object selected
        std::uint8_t bitmapLayer;  // 0: no bitmap selected
        bool hookMoves;            // the move also moves the bitmaps
        std::vector<int> expected;
    } const cases[] = {
        {9, 0, true, {}},      {8, 0, true, {9}}, {0, 8, true, {9}}, {8, 8, true, {9}},
        {8, 8, false, {9, 9}}, {9, 8, true, {9}}, {0, 9, true, {}},
    };
    // With an inert hook, an object and a bitmap on layer 8 give two moves to 9: the objects are
    // checked and moved, then the bitmaps are still found on layer 8 and moved again; when the
    // hook relayers both kinds, the second check finds nothing left.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.objectLayer) + "/" + std::to_string(c.bitmapLayer) +
                     (c.hookMoves ? " moving" : " inert"));
        ws_.Doc = Document{};
        if (c.objectLayer != 0) {
            EngraveObject o;
            // Layer and Pen are set alike so the case does not depend on which of the two the
            // panel reads.
            o.Layer = o.Pen = c.objectLayer;
            ws_.Doc.EngraveObjects.push_back(o);
            ws_.Doc.EngraveSelection.push_back(1);
        }
        if (c.bitmapLayer != 0) {
            BitmapObject b;
            b.Layer = b.Pen = c.bitmapLayer;
            ws_.Doc.Bitmaps.push_back(b);
            ws_.Doc.BitmapSelection.push_back(1);
        }
        moves_.clear();
        panel_->moveSelectionToLayer = [&](int entry) {
            moves_.push_back(entry);
            if (!c.hookMoves) return;
            for (auto& o : ws_.Doc.EngraveObjects) o.Layer = static_cast<std::uint8_t>(entry);
            for (auto& b : ws_.Doc.Bitmaps) b.Layer = static_cast<std::uint8_t>(entry);
        };
        pick("雕刻层1");
        EXPECT_EQ(moves_, c.expected);
    }
}

}  // namespace
}  // namespace lasmira

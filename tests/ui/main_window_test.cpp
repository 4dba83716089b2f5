/*
 * Tests for the lasmira main window, checking how it is built, how it behaves, how it lays itself
 * out and what it does on load and close. Three tables (Toolbar3, Toolbar4, Menus) give the
 * expected tool-bar buttons and menu items in order, and the composition tests walk the built
 * window and compare it with them index by index. Behaviour tests trigger actions, buttons and
 * events and look at the result. whenOpen queues an inspector that runs while a pop-up menu or
 * modal box blocks the call that opened it. The load-and-close tests first write into the
 * WindowTest fixture's workspace ws_ and settings file, then check the fitted view, the trees and
 * what closing writes back.
 */
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <vector>

#include "canvas/view_transform.h"
#include "document/layer_file.h"
#include "document/settings_file.h"
#include "ui/actions.h"
#include "ui/device_panel.h"
#include "ui/layer_colors.h"
#include "ui/object_tree_model.h"
#include "ui/twips.h"
#include "window_fixture.h"

namespace lasmira {
namespace {

using test::WindowTest;

// Expected tool-bar entry: key is compared with the action's data() and, after the bar's
// "Toolbar3_" or "Toolbar4_" prefix, with its objectName; tip is the UTF-8 tooltip.
struct Button {
    const char* key;
    const char* tip;
};

// The buttons of the two tool bars, in order, as the program defines them.
const std::vector<Button> Toolbar3 = {
    {"New", "新建"},
    {"Open", "打开"},
    {"Import", "导入"},
    {"Save", "保存"},
    {"Export", "导出"},
    {"UnSel", "撤消有选定"},
    {"SelAll", "全选"},
    {"SelMode", "选取模式"},
    {"SceneMove", "场景平移"},
    {"SceneIn", "场景放大"},
    {"SceneOut", "场景缩小"},
    {"Panorama", "图形全景"},
    {"WorkArea", "设备工作区域"},
    {"Engraving", "创建雕刻"},
    {"UnEngraving", "删除雕刻"},
    {"ELayer", "雕刻层切换"},
    {"CLayer", "切割层切换"},
    {"Group", "群组"},
    {"Taxis", "排列切割顺序"},
    {"Smooth", "多段线圆滑"},
    {"DataOut", "数据输出"},
    {"Start", "开始运行"},
    {"Pause", "暂停运行"},
    {"Stop", "停止运行"},
};
// The second bar, which the first test expects to be vertical and docked on the left. Keys such as
// "Are" must match the program's spelling exactly, because they are compared as strings.
const std::vector<Button> Toolbar4 = {
    {"Undo", "撤消"},   {"Delete", "删除"},        {"Copy", "复制"},      {"Array", "阵列"},
    {"Rotate", "旋转"}, {"VFlip", "垂直翻转"},     {"HFlip", "水平翻转"}, {"Move", "移动"},
    {"Scale", "缩放"},  {"Layer", "当前绘制图层"}, {"Line", "直线"},      {"Rect", "矩形"},
    {"Are", "圆弧"},    {"Circle", "圆"},          {"Ellipse", "椭圆弧"},
};

// Expected menu entry: name is both the action's objectName and the key for MainWindow::action(),
// and caption is compared with text() including its & mnemonic marker.
struct Item {
    const char* name;
    const char* caption;
    const char* shortcut;  // portable text form, "" for none
};

// Expected menu: name is looked up through MainWindow::menu() and compared with the QMenu's
// objectName. A submenu such as mnuSeeSelMode appears twice in Menus: as an item of its parent,
// whose QAction carries the same name, and as its own entry listing its items. The numFilename_0
// to numFilename_6 slots have empty captions, and mnuEditQuashSelect shows Esc only in its
// caption, with no shortcut set.
struct MenuSpec {
    const char* name;
    const char* caption;
    std::vector<Item> items;  // in order, separators left out
};

// Every menu with its items in order.
const std::vector<MenuSpec> Menus = {
    {"mnuFile",
     "文件(&F)",
     {{"mnuFileNew", "新建(&N)", ""},
      {"mnuFileOpen", "打开(&O)...", ""},
      {"mnuFileOpenBMP", "导入(&I)...", ""},
      {"mnuFileSave", "保存(&S)", ""},
      {"mnuFileSaveAs", "另存为(&A)...", ""},
      {"mnuFileSaveAsPLT", "另存为PLT(&P)...", ""},
      {"mnuFileSerial", "通讯设置(&C)....", ""},
      {"mnuFileExit", "退出(&X)", ""},
      {"numFilename_0", "", ""},
      {"numFilename_1", "", ""},
      {"numFilename_2", "", ""},
      {"numFilename_3", "", ""},
      {"numFilename_4", "", ""},
      {"numFilename_5", "", ""},
      {"numFilename_6", "", ""}}},
    {"mnuEdit",
     "编辑(&E)",
     {{"mnuEditUndo", "撤消(&U)", "Ctrl+Z"},
      {"mnuEditRedo", "重做(&O)", "Ctrl+Shift+Z"},
      {"mnuEditSelectAll", "全选(&A)", "Ctrl+A"},
      {"mnuEditQuashSelect", "撤消选定(&Q)   Esc", ""},
      {"mnuEditDelete", "删除(&D)", "Del"},
      {"mnuEditCopy", "复制(&C)", "Ctrl+C"},
      {"mnuEditArray", "阵列(&A)", "Ctrl+Y"},
      {"mnuEditRotate", "旋转(&R)", "Ctrl+R"},
      {"mnuEditVFlip", "垂直翻转(&V)", "Ctrl+V"},
      {"mnuEditHFlip", "水平翻转(&H)", "Ctrl+H"},
      {"mnuEditMove", "移动(&M)", "Ctrl+M"},
      {"mnuEditScale", "缩放(&S)", "Ctrl+S"},
      {"mnuEditNode", "节点编辑(&E)", "Ctrl+E"}}},
    {"mnuSee",
     "视图(&V)",
     {{"mnuSeeScreen", "雕刻对象(&E)", "F7"},
      {"mnuSeeshield", "屏蔽对象(&H)", "F6"},
      {"mnuSeeFloor", "台面全景(&F)", "F5"},
      {"mnuSeePictrue", "图形全景(&P)", "F4"},
      {"mnuSeeMove", "场景平移(&M)", "F3"},
      {"mnuZoomIn", "放大(&I)", ""},
      {"mnuZoomOut", "缩小(&O)", ""},
      {"mnuSeeSelMode", "选取方式(&S)", ""}}},
    {"mnuSeeSelMode",
     "选取方式(&S)",
     {{"mnuSeeSelMult", "多选(&M)", ""},
      {"mnuSeeSelSingle", "单选(&S)", ""},
      {"mnuSeeSelDel", "删选(&D)", ""},
      {"mnuSeeSelEng", "选雕刻(&E)", ""},
      {"mnuSeeSelCut", "选切割(&C)", ""},
      {"mnuSeeSelShi", "选屏蔽(&H)", ""}}},
    {"mnuSet",
     "设置(&S)",
     {{"mnuSpeed", "切割参数(&C)...", ""},
      {"mnuCarve", "雕刻参数(&E)...", ""},
      {"mnuIntegration", "综合参数(&I)...", ""},
      {"mnuRepay", "系统参数(&R)...", ""},
      {"munEquipment", "设备参数(&D)...", ""},
      {"mnuSetIni", "出厂参数设置(&O)...", ""},
      {"mnuSetT", "出厂参数恢复(&T)", ""},
      {"mnuLanguage", "语言(&L)", ""}}},
    {"mnuLanguage",
     "语言(&L)",
     {{"mnuLanguageZh", "中文(&C)", ""}, {"mnuLanguageEn", "英文(&E)", ""}}},
    {"mnuDraw",
     "绘图(&D)",
     {{"mnuDrawLine", "线段(&L)", ""},
      {"mnuDrawpoly", "距形(&P)", ""},
      {"mnuDrawArc", "圆弧(&A)", ""},
      {"mnuDrawCricle", "整圆(&R)", ""},
      {"mnuDrawEllpise", "椭圆(&E)", ""},
      {"mnuDrawLayer", "当前绘制图层(&T)", ""}}},
    {"mnuDrawLayer",
     "当前绘制图层(&T)",
     {{"mnuDrawL0_0", "图层0(&0)", ""},
      {"mnuDrawL0_1", "图层1(&1)", ""},
      {"mnuDrawL0_2", "图层2(&2)", ""},
      {"mnuDrawL0_3", "图层3(&3)", ""},
      {"mnuDrawL0_4", "图层4(&4)", ""},
      {"mnuDrawL0_5", "图层5(&5)", ""},
      {"mnuDrawL0_6", "图层6(&6)", ""},
      {"mnuDrawL0_7", "图层7(&7)", ""}}},
    {"mnuOption",
     "操作(&O)",
     {{"mnuOptioncarve", "生成雕刻对象(&B)", ""},
      {"mnuOptionUndocarve", "删除雕刻对象(&Q)", ""},
      {"mnuClayer", "雕刻层选择(&E)", ""},
      {"mnuLlayer", "切割层选择(&C)", ""},
      {"mnuOptionGang", "群组(&G)", "Ctrl+G"},
      {"mnushield", "屏蔽层(&S)", ""},
      {"mnuUnshield", "撤销屏蔽(&U)", ""},
      {"mnuAutoTaxis", "自动排序(&A)...", ""},
      {"mnutaxis", "手动排序(&M)", ""},
      {"mnuOptionStart", "开始(&R)", ""},
      {"mnuOptionStop", "停止(&T)", ""},
      {"mnuOptionPause", "暂停(&P)", ""},
      {"mnuEqLoadData", "加载数据(&L)", ""},
      {"mnuJobPreview", "预览(&V)", ""},
      {"mnuEquipment", "设备数据处理(&D)", ""},
      {"mnuOptionSmooth", "多段线圆滑(&H)", ""},
      {"mnu", "切痕补偿", ""},
      {"mnu1", "插入引线", ""}}},
    {"mnuOptioncarve",
     "生成雕刻对象(&B)",
     {{"mnuOptionELayer1", "雕刻层0(&0)", ""},
      {"mnuOptionELayer2", "雕刻层1(&1)", ""},
      {"mnuOptionELayer3", "雕刻层2(&2)", ""}}},
    {"mnuClayer",
     "雕刻层选择(&E)",
     {{"mnuClayer1", "雕刻层0(&0)", ""},
      {"mnuClayer2", "雕刻层1(&1)", ""},
      {"mnuClayer3", "雕刻层2(&2)", ""}}},
    {"mnuLlayer",
     "切割层选择(&C)",
     {{"mnuLayer_0", "切割层0(&0)", ""},
      {"mnuLayer_1", "切割层1(&1)", ""},
      {"mnuLayer_2", "切割层2(&2)", ""},
      {"mnuLayer_3", "切割层3(&3)", ""},
      {"mnuLayer_4", "切割层4(&4)", ""},
      {"mnuLayer_5", "切割层5(&5)", ""},
      {"mnuLayer_6", "切割层6(&6)", ""},
      {"mnuLayer_7", "切割层7(&7)", ""},
      {"mnushield1", "屏蔽层(&S)", ""},
      {"mnuUnshield1", "撤销屏蔽(&U)", ""}}},
    {"mnutaxis",
     "手动排序(&M)",
     {{"mnuTop", "置于顶点(&T)", "Ctrl+T"},
      {"mnuButton", "置于底部(&B)", "Ctrl+B"},
      {"mnuUP", "上移(&F)", "Ctrl+U"},
      {"mnuDown", "下移(&N)", "Ctrl+D"},
      {"mnuDswitch", "切换方向(&O)", "Ctrl+O"},
      {"mnuspwitch", "移动起点(&J)", "Ctrl+J"},
      {"mnuPtoP", "端点连接(&P)", "Ctrl+P"}}},
    {"mnuEquipment",
     "设备数据处理(&D)",
     {{"mnuEqGetData", "导出数据(&G)", ""},
      {"mnuEqRefurbish", "刷新(&E)", ""},
      {"mnuEqRevamp", "修改(&R)", ""},
      {"mnuEqDEL", "删除(&D)", ""},
      {"mnuEqFormat", "格式化(&F)", ""}}},
    {"mnuHelp", "帮助(&H)", {{"numabout", "关于(&A)...", ""}}},
};

// Keeps submenu actions but drops separators, so position i lines up with MenuSpec::items[i],
// which lists no separators.
std::vector<QAction*> itemsOf(QMenu* m) {
    std::vector<QAction*> out;
    for (QAction* a : m->actions())
        if (!a->isSeparator()) out.push_back(a);
    return out;
}

// Only non-separator actions that carry data are kept, so each kept entry has a button key to
// compare with the table row at the same index.
std::vector<QAction*> buttonsOf(QToolBar* bar) {
    std::vector<QAction*> out;
    for (QAction* a : bar->actions())
        if (!a->isSeparator() && a->data().isValid()) out.push_back(a);
    return out;
}

// Closes whatever pop-up menu or modal box is open once the event loop runs.
template <class F>
void whenOpen(F&& inspect) {
    // A zero-delay single shot runs at the next event-loop pass. That pass happens inside the
    // modal loop started by the caller's next call, so inspect sees the open menu or box. It must
    // close it, or that call never returns. The lambda is mutable so that a callable with a
    // non-const call operator can still be invoked.
    QTimer::singleShot(0, [inspect = std::forward<F>(inspect)]() mutable { inspect(); });
}

using MainWindowComposition = WindowTest;
using MainWindowBehaviour = WindowTest;
using MainWindowLoadAndClose = WindowTest;

// Both bars are checked with one loop; SCOPED_TRACE labels a failure with the bar prefix and the
// button key.
TEST_F(MainWindowComposition, toolBarsHoldEveryButtonInOrderWithKeyTooltipAndPicture) {
    MainWindow& w = window();
    // The first element names std::tuple explicitly so the braced second element takes the same
    // type; the bar, its table and its objectName prefix are bound together.
    for (const auto& [bar, table, prefix] : {std::tuple{w.toolbar3(), &Toolbar3, "Toolbar3_"},
                                             {w.toolbar4(), &Toolbar4, "Toolbar4_"}}) {
        SCOPED_TRACE(prefix);
        const auto buttons = buttonsOf(bar);
        // ASSERT rather than EXPECT, so the indexed loop below cannot read past the end of
        // buttons.
        ASSERT_EQ(buttons.size(), table->size());
        for (std::size_t i = 0; i < table->size(); ++i) {
            const Button& b = (*table)[i];
            SCOPED_TRACE(b.key);
            EXPECT_EQ(buttons[i]->data().toString(), QString::fromLatin1(b.key));
            EXPECT_EQ(buttons[i]->objectName(), QString::fromLatin1(prefix) + b.key);
            EXPECT_EQ(buttons[i]->toolTip(), QString::fromUtf8(b.tip));
            // Each button must carry a non-null icon.
            EXPECT_FALSE(buttons[i]->icon().isNull());
        }
    }
    EXPECT_EQ(w.toolbar3()->orientation(), Qt::Horizontal);
    // Toolbar3 runs horizontally along the top and Toolbar4 vertically, in the left tool-bar area.
    EXPECT_EQ(w.toolbar4()->orientation(), Qt::Vertical);
    EXPECT_EQ(w.toolBarArea(w.toolbar4()), Qt::LeftToolBarArea);

    // "SelMode": a button with a drop-down arrow opening the selection-mode menu.
    auto* selMode =
        qobject_cast<QToolButton*>(w.toolbar3()->widgetForAction(w.action("Toolbar3_SelMode")));
    ASSERT_NE(selMode, nullptr);
    // MenuButtonPopup gives the button its own click plus an arrow; the arrow must open the very
    // QMenu that also hangs under mnuSee.
    EXPECT_EQ(selMode->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(selMode->menu(), w.menu("mnuSeeSelMode"));

    // Picture6 is a label placed inside Toolbar4; its tooltip is the same text as the Layer
    // button's tip, and a later test reads its colour through picture6Color().
    auto* picture6 = w.findChild<QLabel*>("Picture6");
    ASSERT_NE(picture6, nullptr);
    EXPECT_TRUE(w.toolbar4()->isAncestorOf(picture6));
    EXPECT_EQ(picture6->toolTip(), QStringLiteral("当前绘制图层"));
}

// Only the seven top-level menus sit on the menu bar; submenus are reached through their parent's
// items.
TEST_F(MainWindowComposition, menusHoldEveryItemInOrderWithCaptionAndShortcut) {
    MainWindow& w = window();
    QStringList barMenus;
    for (QAction* a : w.menuBar()->actions()) barMenus << a->objectName();
    EXPECT_EQ(barMenus, (QStringList{"mnuFile", "mnuEdit", "mnuSee", "mnuSet", "mnuDraw",
                                     "mnuOption", "mnuHelp"}));
    for (const MenuSpec& expected : Menus) {
        SCOPED_TRACE(expected.name);
        QMenu* m = w.menu(expected.name);
        // A missing menu stops only this spec; the loop goes on to the next one.
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->title(), QString::fromUtf8(expected.caption));
        EXPECT_EQ(m->objectName(), QString::fromLatin1(expected.name));
        const auto items = itemsOf(m);
        ASSERT_EQ(items.size(), expected.items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& it = expected.items[i];
            SCOPED_TRACE(it.name);
            EXPECT_EQ(items[i]->objectName(), QString::fromLatin1(it.name));
            EXPECT_EQ(items[i]->text(), QString::fromUtf8(it.caption));
            // An empty string gives an empty QKeySequence, which equals an action without a
            // shortcut, so one comparison covers both cases; "Del" and "Ctrl+Shift+Z" are parsed
            // from Qt's portable text form.
            EXPECT_EQ(items[i]->shortcut(), QKeySequence(QString::fromLatin1(it.shortcut)));
            // Lookup by name must return the same object found in the menu, so two actions cannot
            // share one name.
            EXPECT_EQ(w.action(it.name), items[i]);
        }
    }
}

// Walks ActionTable and checks that each row's id maps through actions() to an action named after
// the row. A menu exists exactly for Menu rows. A Button row's key maps back to its id, and its
// name carries the prefix of the bar given by its place.
TEST_F(MainWindowComposition, everyRowOfTheActionTableIsBuiltUnderItsOwnName) {
    MainWindow& w = window();
    QSet<QString> names;
    for (const ActionSpec& s : ActionTable) {
        const QString name = QString::fromLatin1(s.objectName);
        SCOPED_TRACE(s.objectName);
        EXPECT_FALSE(names.contains(name));  // a name found twice would hide a row
        names.insert(name);
        QAction* a = w.actions()[s.id];
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->objectName(), name);
        EXPECT_EQ(w.action(name), a);
        // Comparing two booleans fails both when a Menu row lacks its menu and when another kind
        // has one.
        EXPECT_EQ(w.actions().menu(s.id) != nullptr, s.kind == ActionKind::Menu);
        if (s.kind == ActionKind::Button) {
            EXPECT_EQ(buttonByKey(buttonKey(s.id)), s.id);
            // For example, Rotate lives on the left bar, so its action is named "Toolbar4_Rotate",
            // the name a later test triggers.
            EXPECT_EQ(name, (s.place == ActionPlace::TopBar ? "Toolbar3_" : "Toolbar4_") +
                                buttonKey(s.id));
        }
    }
    // An unknown key and an empty key both map to no button.
    EXPECT_EQ(buttonByKey("NoSuchButton"), std::nullopt);
    EXPECT_EQ(buttonByKey(""), std::nullopt);
}

TEST_F(MainWindowComposition, menuItemsStartVisibleEnabledAndCheckedAsDesigned) {
    MainWindow& w = window();
    // A hidden action is also disabled; `enabled` is its state once shown.
    struct State {
        const char* name;
        bool visible, enabled, checked;
    };
    // Expected start states, for example: mnushield1 is hidden but enabled once shown, mnuEditNode
    // stays disabled even when shown, mnu is visible yet disabled, and mnuSeeSelMult and
    // mnuDrawL0_0 start checked within their groups.
    const State states[] = {
        {"mnuEditNode", false, false, false},  {"mnuSeeSelCut", false, false, false},
        {"mnushield1", false, true, false},    {"mnuUnshield1", false, true, false},
        {"mnutaxisBar11", false, true, false}, {"mnuFileBar3", false, true, false},
        {"mnu", true, false, false},           {"mnu1", true, false, false},
        {"mnuSeeSelMult", true, true, true},   {"mnuSeeSelSingle", true, true, false},
        {"mnuDrawL0_0", true, true, true},     {"mnuDrawL0_1", true, true, false},
        {"numFilename_0", false, true, false}, {"numFilename_6", false, true, false},
        {"mnuEditUndo", true, true, false},
    };
    // Visibility and check state are read before setVisible(true) changes the action; enabled can
    // only be read truthfully after it.
    for (const State& s : states) {
        SCOPED_TRACE(s.name);
        QAction* a = w.action(s.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->isVisible(), s.visible);
        EXPECT_EQ(a->isChecked(), s.checked);
        // Showing the action first lets isEnabled report the designed flag rather than the
        // forced-off state of a hidden action.
        a->setVisible(true);
        EXPECT_EQ(a->isEnabled(), s.enabled);
    }
    // Separators are registered under names too, which is why they appear in the state table.
    EXPECT_TRUE(w.action("mnuFileBar3")->isSeparator());
    EXPECT_TRUE(w.action("mnutaxisBar11")->isSeparator());
}

// The window is never shown here, so visibility is checked with isVisibleTo against the window
// rather than with isVisible.
TEST_F(MainWindowComposition, sideTabsCanvasStatusBarAndTheirControls) {
    MainWindow& w = window();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("lasmira"));
    QTabWidget* tabs = w.ssTab1();
    // ASSERT so the four indexed tabs below exist.
    ASSERT_EQ(tabs->count(), 4);
    const QStringList captions{"顺序", "图层", "操作", "文档"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tabs->tabText(i), captions[i]);
    // Each tab page must contain its control: the object tree, two panels named Picture3 and
    // Picture5, and the device tree.
    EXPECT_TRUE(tabs->widget(0)->isAncestorOf(w.treeView1()));
    EXPECT_TRUE(tabs->widget(1)->isAncestorOf(w.findChild<QWidget*>("Picture3")));
    EXPECT_TRUE(tabs->widget(2)->isAncestorOf(w.findChild<QWidget*>("Picture5")));
    EXPECT_TRUE(tabs->widget(3)->isAncestorOf(w.treeView2()));
    EXPECT_TRUE(w.treeView1()->isHeaderHidden());
    EXPECT_TRUE(w.treeView1()->uniformRowHeights());

    const QStringList orderTips{"顶端",     "上移",     "下移",     "底端",
                                "重新排序", "移动起点", "切换方向", "端点连接"};
    // The eight Command16_n buttons are matched by index to their tooltips and must sit inside
    // Frame7.
    for (int i = 0; i < 8; ++i) {
        auto* b = w.findChild<QAbstractButton*>(QStringLiteral("Command16_%1").arg(i));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->toolTip(), orderTips[i]);
        EXPECT_TRUE(w.findChild<QWidget*>("Frame7")->isAncestorOf(b));
    }
    const QStringList fileCaptions{"刷新", "修改", "删除", "格式化"};
    // The four Command17_n buttons are matched by text rather than tooltip and must sit inside
    // Frame6.
    for (int i = 0; i < 4; ++i) {
        auto* b = w.findChild<QAbstractButton*>(QStringLiteral("Command17_%1").arg(i));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), fileCaptions[i]);
        EXPECT_TRUE(w.findChild<QWidget*>("Frame6")->isAncestorOf(b));
    }
    // The two collapsible section headers of the device panel, both required before their texts
    // are read.
    auto* control = w.findChild<QToolButton*>("DeviceControlHeader");
    auto* params = w.findChild<QToolButton*>("DeviceParamsHeader");
    ASSERT_TRUE(control && params);
    EXPECT_EQ(control->text(), QStringLiteral("设备控制"));
    EXPECT_EQ(params->text(), QStringLiteral("设备参数"));

    // The canvas holds the command line, the prompt label and the table outline.
    EXPECT_TRUE(w.picture1()->isAncestorOf(w.text1()));
    EXPECT_TRUE(w.picture1()->isAncestorOf(w.label2()));
    EXPECT_TRUE(w.picture1()->isAncestorOf(w.shape6()));
    // The command line and prompt label start hidden; isVisibleTo asks whether they would show
    // once the window is shown.
    EXPECT_FALSE(w.text1()->isVisibleTo(&w));
    EXPECT_FALSE(w.label2()->isVisibleTo(&w));
    // The label keeps a prompt text in its dynamic "tag" property, separate from the text it
    // displays.
    EXPECT_EQ(w.label2()->property("tag").toString(),
              QStringLiteral("正在读取数据，已取得图形单元:"));
    // The command line uses SimSun at 10.5 points, checked as the first family of its font.
    EXPECT_DOUBLE_EQ(w.text1()->font().pointSizeF(), 10.5);
    EXPECT_EQ(w.text1()->font().families().value(0), QStringLiteral("SimSun"));

    const QStringList panels{"", "", "", "当前加工时间：", "上次加工时间："};
    // Panels are named from 1, hence i + 1; the first three start empty and the last two hold
    // fixed prefixes.
    for (int i = 0; i < 5; ++i) {
        auto* l =
            w.statusBar1()->findChild<QLabel*>(QStringLiteral("StatusBar1_Panel%1").arg(i + 1));
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->text(), panels[i]);
    }
    EXPECT_EQ(w.timer1()->objectName(), QStringLiteral("Timer1"));
    // The timer has a 350 ms period and is not started by construction.
    EXPECT_EQ(w.timer1()->interval(), 350);
    EXPECT_FALSE(w.timer1()->isActive());
}

// Handlers are registered by button key, and triggering the action named Toolbar4_Rotate reaches
// the handler for "Rotate". Clicking an unknown or empty key must neither fail nor reach another
// handler, which the final count of 1 confirms.
TEST_F(MainWindowBehaviour, buttonsDispatchByKeyAndAnUnknownKeyDoesNothing) {
    MainWindow& w = window();
    int rotations = 0;
    w.setButtonHandler("Rotate", [&] { ++rotations; });
    w.action("Toolbar4_Rotate")->trigger();
    EXPECT_EQ(rotations, 1);
    w.buttonClick("NoSuchButton");
    w.buttonClick(QString());
    // DataOut opens the output scheme; without a port it only says so.
    std::vector<std::string> said;
    // The answerer stands in for the message box: it records each text and answers Ok, so no modal
    // dialog blocks the test.
    w.host().setAnswerer([&](const std::string& text, MessageButtons) {
        said.push_back(text);
        return std::optional<Answer>(Answer::Ok);
    });
    w.buttonClick("DataOut");
    // With no device port open, DataOut's only visible effect is this single message.
    EXPECT_EQ(said, std::vector<std::string>{"设备没有响应"});
    EXPECT_EQ(rotations, 1);
}

// Each pop-up button opens its own menu. The cutting-layer button also shows the two shield items
// and their separator, but only while its menu is open. The window is shown because a pop-up needs
// a visible parent.
TEST_F(MainWindowBehaviour, popUpButtonsOpenTheirMenusAndCLayerShowsTheShieldItemsOnlyMeanwhile) {
    MainWindow& w = loadedWindow();
    w.show();
    const std::pair<const char*, const char*> popups[] = {{"Engraving", "mnuOptioncarve"},
                                                          {"ELayer", "mnuClayer"},
                                                          {"CLayer", "mnuLlayer"},
                                                          {"Layer", "mnuDrawLayer"}};
    for (const auto& [key, menuName] : popups) {
        SCOPED_TRACE(key);
        QWidget* opened = nullptr;
        bool shieldVisible = false;
        // Queued before the click, because buttonClick runs the menu and returns only once it
        // closes.
        whenOpen([&] {
            opened = QApplication::activePopupWidget();
            shieldVisible = w.action("mnushield1")->isVisible() &&
                            w.action("mnuUnshield1")->isVisible() &&
                            w.action("mnutaxisBar11")->isVisible();
            // Closing the pop-up ends its loop so that buttonClick returns; if nothing opened,
            // opened stays null and the comparison below fails.
            if (opened) opened->close();
        });
        w.buttonClick(key);
        EXPECT_EQ(opened, w.menu(menuName));
        // Only CLayer shows the shield items; afterwards, for every key, all three must be hidden
        // again.
        EXPECT_EQ(shieldVisible, std::string(key) == "CLayer");
        EXPECT_FALSE(w.action("mnushield1")->isVisible());
        EXPECT_FALSE(w.action("mnuUnshield1")->isVisible());
        EXPECT_FALSE(w.action("mnutaxisBar11")->isVisible());
    }
}

// The context-menu event is delivered synchronously, and activePopupWidget is read after sendEvent
// returns. The test therefore relies on the canvas opening mnuEdit without blocking.
TEST_F(MainWindowBehaviour, theEditMenuIsTheCanvasContextMenu) {
    MainWindow& w = loadedWindow();
    w.show();
    const QPoint at(40, 40);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, w.picture1()->mapToGlobal(at));
    QApplication::sendEvent(w.picture1(), &e);
    QWidget* opened = QApplication::activePopupWidget();
    EXPECT_EQ(opened, w.menu("mnuEdit"));
    if (opened) opened->close();
}

// The colour is set before loading because loading builds the layer swatches from ws_.Layers, as
// the colour test further down also shows.
TEST_F(MainWindowBehaviour, choosingADrawingLayerChecksItAloneAndColoursTheSwatch) {
    ws_.Layers[5].Color = makeColor(0x12, 0x34, 0x56);
    MainWindow& w = loadedWindow();
    w.action("mnuDrawL0_5")->trigger();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(w.action(QStringLiteral("mnuDrawL0_%1").arg(i))->isChecked(), i == 5) << i;
    EXPECT_EQ(ws_.Doc.CurrentLayer, 5);
    EXPECT_EQ(w.picture6Color(), QColor(0x12, 0x34, 0x56));
}

// Focus only lands in an active window, so the test activates it and waits for that. It first
// moves focus to the tree, so only the click on the label can put focus into the command line.
TEST_F(MainWindowBehaviour, clickingTheProgressLabelPutsTheFocusIntoTheCommandLine) {
    MainWindow& w = loadedWindow();
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.text1()->show();
    w.label2()->setText(QStringLiteral("命令:"));
    w.label2()->show();
    w.treeView1()->setFocus();
    QTest::mouseClick(w.label2(), Qt::LeftButton);
    EXPECT_TRUE(w.text1()->hasFocus());
}

// trigger() blocks in the message box's loop; the queued inspector reads its text and accepts it
// so the call returns.
TEST_F(MainWindowBehaviour, theAboutBoxNamesTheProgramAndItsLicence) {
    MainWindow& w = window();
    QString text;
    whenOpen([&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->accept();
        }
    });
    w.action("numabout")->trigger();
    EXPECT_TRUE(text.contains("lasmira"));
    EXPECT_TRUE(text.contains("GPL-3.0-or-later"));
}

// A twip is 1/1440 inch, so at 96 dpi 400 twips is about 26.7 pixels before twipsToPixels makes it
// whole. The too-small resize must be clamped to that minimum once events are processed.
TEST_F(MainWindowBehaviour, shrinkingBelow400By300TwipsStopsAtThatMinimum) {
    MainWindow& w = loadedWindow();
    w.show();
    const double dpi = w.logicalDpi();
    const QSize minimum(twipsToPixels(400, dpi), twipsToPixels(300, dpi));
    EXPECT_EQ(w.minimumSize(), minimum);
    w.resize(3, 3);
    QApplication::processEvents();
    EXPECT_EQ(w.size(), minimum);
}

// The canvas starts at the client's top-left and fills its height. The side tabs take tabWidth and
// leave 6 pixels on each side, so the canvas width is client width minus tabWidth minus 12. For
// example, 1380 - 300 - 12 = 1068.
TEST_F(MainWindowBehaviour, canvasAndSideTabsShareTheClientAreaAsDesigned) {
    MainWindow& w = loadedWindow();
    w.show();
    w.resize(1400, 900);
    QApplication::processEvents();
    const double dpi = w.logicalDpi();
    QWidget* client = w.centralWidget();
    const QRect canvas = w.picture1()->geometry();
    const QRect tabs = w.ssTab1()->geometry();
    EXPECT_EQ(canvas.topLeft(), QPoint(0, 0));
    EXPECT_EQ(canvas.height(), client->height());
    EXPECT_EQ(tabs.height(), client->height());
    EXPECT_EQ(tabs.width(), w.tabWidth());
    EXPECT_EQ(tabs.left(), canvas.right() + 1 + 6);
    EXPECT_EQ(client->width() - (tabs.right() + 1), 6);

    // Both side panels are 35 pixels shorter than the client area. The object tree is a further
    // 1750 twips shorter than a panel, and the device tree is 60 twips shorter than the object
    // tree. Each button frame starts 75 twips below its tree.
    const int panel = client->height() - 35;
    EXPECT_EQ(w.findChild<QWidget*>("Picture3")->height(), panel);
    EXPECT_EQ(w.findChild<QWidget*>("Picture5")->height(), panel);
    const QRect tree1 = w.treeView1()->geometry();
    const QRect tree2 = w.treeView2()->geometry();
    EXPECT_EQ(tree1.height(), panel - twipsToPixels(1750, dpi));
    EXPECT_EQ(tree2.height(), tree1.height() - twipsToPixels(60, dpi));
    EXPECT_EQ(w.findChild<QWidget*>("Frame7")->y() - (tree1.bottom() + 1), twipsToPixels(75, dpi));
    EXPECT_EQ(w.findChild<QWidget*>("Frame6")->y() - (tree2.bottom() + 1), twipsToPixels(75, dpi));
}

// The arguments describe a client area narrower than the side tabs. Each derived size must clamp
// to zero rather than go negative.
TEST(ClientLayout, aWindowNarrowerThanTheSideTabsGivesAnEmptyCanvasNotANegativeOne) {
    const ClientLayout l = computeClientLayout(100, 20, 270, 96);
    EXPECT_EQ(l.canvas.width(), 0);
    EXPECT_EQ(l.panelHeight, 0);
    EXPECT_EQ(l.tree1Height, 0);
    EXPECT_EQ(l.tree2Height, 0);
}

TEST(InitialPlacement, fullWidthFromTheTopLeftAndTheScreenHeightLess430Twips) {
    // 430 twips at 96 dpi = 28.67 pixels -> 29; at 144 dpi = 43.
    EXPECT_EQ(initialPlacement(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), 96),
              QRect(0, 0, 1920, 1040));  // kept inside the available area
    // The available area covers the whole screen here, so the height is 900 - 29 = 871. In the
    // case above, 1080 - 29 = 1051 would pass the available bottom and is cut to 1040.
    EXPECT_EQ(initialPlacement(QRect(0, 0, 1600, 900), QRect(0, 0, 1600, 900), 96),
              QRect(0, 0, 1600, 871));
    // At 144 dpi the 43-pixel cut gives 1440 - 43 = 1397. The rectangle starts at the available
    // area's top, 32, and ends at 1429, inside that area.
    EXPECT_EQ(initialPlacement(QRect(0, 0, 2560, 1440), QRect(0, 32, 2560, 1408), 144),
              QRect(0, 32, 2560, 1397));
}

// The settings file is written before loading so load reads it. Each layer group's LastGroup is
// set to 4 so the test can see that load resets it to -1.
TEST_F(MainWindowLoadAndClose, loadFitsTheWorkTableAndOutlinesIt) {
    Settings s;
    s.TableWidth = 1300;
    s.TableHeight = 900;
    s.MmPerRev = 24;
    s.PulsesPerRevX = s.PulsesPerRevY = 6400;
    s.RootOrder = {3, 1, 2};
    ASSERT_TRUE(saveSettingsFile(ws_.DataDir / SettingsFileName, s));
    for (LayerGroups& g : ws_.Doc.Groups) g.LastGroup = 4;

    MainWindow& w = loadedWindow();
    EXPECT_EQ(ws_.Config.TableWidth, 1300);
    EXPECT_EQ(ws_.Doc.DrawingExtent, (Extent{1300, 0, 900, 0}));
    const ViewFit fit =
        fitExtent(ws_.Doc.DrawingExtent, w.picture1()->width(), w.picture1()->height());
    // A positive canvas width means the fit compared below is not a degenerate zero-size one.
    EXPECT_GT(w.picture1()->width(), 0);
    EXPECT_DOUBLE_EQ(ws_.Doc.ViewScale, fit.Scale);
    EXPECT_EQ(ws_.Doc.ViewOriginX, fit.OriginX);
    EXPECT_EQ(ws_.Doc.ViewOriginY, fit.OriginY);
    const PixelRect outline = tableOutline(ws_.Doc, 1300, 900);
    // The outline shape's geometry is the table outline in canvas pixels, each edge rounded with
    // qRound.
    EXPECT_EQ(w.shape6()->geometry(), QRect(qRound(outline.Left), qRound(outline.Top),
                                            qRound(outline.Width), qRound(outline.Height)));

    // The tree holds its roots in the stored order and no group is left.
    QStringList roots;
    for (int r = 0; r < w.treeModel()->rowCount(); ++r)
        roots << w.treeModel()->index(r, 0).data(ObjectTreeModel::KeyRole).toString();
    // RootOrder {3, 1, 2} from the settings file becomes the root keys O3, O1, O2 in that order.
    EXPECT_EQ(roots, (QStringList{"O3", "O1", "O2"}));
    EXPECT_TRUE(w.treeView1()->isExpanded(w.treeModel()->indexOfKey("O2")));
    for (const LayerGroups& g : ws_.Doc.Groups) EXPECT_EQ(g.LastGroup, -1);

    // After load, the tab at index 2 is selected and each of the four tabs has an icon.
    EXPECT_EQ(w.ssTab1()->currentIndex(), 2);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(w.ssTab1()->tabIcon(i).isNull()) << i;
    // The device tree holds one empty root with key F0.
    ASSERT_EQ(w.treeView2()->topLevelItemCount(), 1);
    QTreeWidgetItem* root = w.treeView2()->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("设备文件夹"));
    EXPECT_EQ(root->data(0, Qt::UserRole).toString(), QStringLiteral("F0"));
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_TRUE(w.devicePanel()->fold().controlOpen);
}

// Layer 0's colour reaches the swatch because drawing layer 0 is current after load. The image
// list holds entries under keys such as "S1" and "L11".
TEST_F(MainWindowLoadAndClose, loadBuildsTheLayerColoursFromTheTable) {
    ws_.Layers[0].Color = makeColor(200, 10, 20);
    MainWindow& w = loadedWindow();
    EXPECT_EQ(w.picture6Color(), QColor(200, 10, 20));
    EXPECT_TRUE(w.imageLists().ImageList4.contains("S1"));
    EXPECT_TRUE(w.imageLists().ImageList4.contains("L11"));
}

// Closing writes the settings file and the recent-file list, and updates the association through
// the fixture counter. A repeated close must not run that sequence again.
TEST_F(MainWindowLoadAndClose, closeSavesSettingsRecentFilesAndTheAssociationOnce) {
    MainWindow& w = loadedWindow();
    ws_.Config.TableWidth = 777;
    w.setRecentFile(1, "/work/a.qxl");
    w.setRecentFile(5, "/work/b c.qxl");
    w.close();
    w.close();  // a second close does not run the sequence again
    EXPECT_EQ(associationUpdates_, 1);

    Settings back;
    loadSettingsFile(ws_.DataDir / SettingsFileName, back);
    EXPECT_EQ(back.TableWidth, 777);

    QSettings stored(storePath(), QSettings::IniFormat);
    stored.beginGroup("OpenHistory");
    // Only the two filled slots, 1 and 5, are stored as keys; a path with a space comes back
    // unchanged.
    EXPECT_EQ(stored.childKeys().size(), 2);
    stored.endGroup();
    const RecentFiles::Captions captions = RecentFiles::load(stored);
    EXPECT_EQ(captions[1], QStringLiteral("/work/a.qxl"));
    EXPECT_EQ(captions[5], QStringLiteral("/work/b c.qxl"));
}

// With the data folder pointed at a folder that does not exist, the settings cannot be saved. The
// close still updates the association and stores the recent file in store_.
TEST_F(MainWindowLoadAndClose, aSettingsFileThatCannotBeWrittenDoesNotStopTheClose) {
    MainWindow& w = loadedWindow();
    ws_.DataDir = ws_.DataDir / "no such folder";
    w.setRecentFile(0, "/work/a.qxl");
    w.close();
    EXPECT_EQ(associationUpdates_, 1);
    EXPECT_EQ(RecentFiles::load(*store_)[0], QStringLiteral("/work/a.qxl"));
}

// FileOpen only records the requested path; no shape is loaded into the document.
TEST_F(MainWindowLoadAndClose, fileOpenRecordsTheRequestOnly) {
    MainWindow& w = loadedWindow();
    w.FileOpen("/work/plate.qxl");
    EXPECT_EQ(w.fileOpenRequests(), QStringList{"/work/plate.qxl"});
    EXPECT_EQ(ws_.Doc.ShapeCount(), 0);
}

}  // namespace
}  // namespace lasmira

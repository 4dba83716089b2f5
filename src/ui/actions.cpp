/*
 * Describes every menu, submenu, separator and toolbar button of the main window as one constexpr
 * table of ActionSpec rows, built by small helper functions. A compile-time check makes row i hold
 * ActionId i and places each menu entry after its parent menu. ActionSet::build walks the rows in
 * that order: it creates each QMenu before its entries need it, records every menu and action by
 * id, and applies the row's flags. Toolbar buttons carry a key taken from their object name. Their
 * clicks go through click() to handlers registered with setButtonHandler. Free functions look up
 * rows by id, button key or object name.
 */
#include "ui/actions.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "ui/image_list.h"

namespace lasmira {

namespace {

using A = ActionId;
using K = QKeyCombination;
// The empty flag set, for rows with no flags.
constexpr std::uint8_t None = 0;

constexpr ActionSpec bar(A id, const char* name, const char* caption) {
    // A top-level menu has no parent menu. A::Count fills the parent field, which only Menu-place
    // rows read.
    return {id, ActionKind::Menu, ActionPlace::MenuBar, A::Count, name, caption, K(), "", None};
}
constexpr ActionSpec sub(A id, A parent, const char* name, const char* caption,
                         std::uint8_t flags = None) {
    // A submenu that hangs under the menu `parent`.
    return {id, ActionKind::Menu, ActionPlace::Menu, parent, name, caption, K(), "", flags};
}
constexpr ActionSpec item(A id, A parent, const char* name, const char* caption,
                          std::uint8_t flags = None, K shortcut = K()) {
    // An empty K() means no shortcut; hasShortcut checks for it before build sets one.
    return {id, ActionKind::Item, ActionPlace::Menu, parent, name, caption, shortcut, "", flags};
}
constexpr ActionSpec key(A id, A parent, const char* name, const char* caption, K shortcut,
                         std::uint8_t flags = None) {
    // The same as item, with the shortcut moved ahead of the flags for rows that always have one.
    return item(id, parent, name, caption, flags, shortcut);
}
constexpr ActionSpec separator(A id, A parent, const char* name, std::uint8_t flags) {
    // A separator is a row with its own id, so build stores its QAction, and flags such as Hidden
    // apply to it like any entry.
    return {id, ActionKind::Separator, ActionPlace::Menu, parent, name, "", K(), "", flags};
}
// A button's object name is its bar and key; its picture is keyed like the button.
constexpr ActionSpec top(A id, const char* name, const char* icon, const char* tip,
                         std::uint8_t flags = None) {
    // For buttons the caption field carries the tooltip text, and build uses it for both the text
    // and the tooltip.
    return {id, ActionKind::Button, ActionPlace::TopBar, A::Count, name, tip, K(), icon, flags};
}
constexpr ActionSpec left(A id, const char* name, const char* icon, const char* tip,
                          std::uint8_t flags = None) {
    // This is the same as top, but the button goes on the left toolbar.
    return {id, ActionKind::Button, ActionPlace::LeftBar, A::Count, name, tip, K(), icon, flags};
}

// Combines Ctrl with a key, for the many Ctrl shortcuts in the table.
constexpr K ctrl(Qt::Key k) { return Qt::CTRL | k; }
// Check makes an entry checkable but unchecked.
constexpr std::uint8_t Check = Checkable;
// Radio1 is checkable and starts checked. build adds no QActionGroup, so these entries stay
// independent checkable actions.
constexpr std::uint8_t Radio1 = Checkable | Checked;

// clang-format off
constexpr std::array<ActionSpec, ActionCount> Rows = {{
    bar(A::MenuFile, "mnuFile", "文件(&F)"),
    item(A::FileNew, A::MenuFile, "mnuFileNew", "新建(&N)"),
    item(A::FileOpen, A::MenuFile, "mnuFileOpen", "打开(&O)..."),
    item(A::FileImport, A::MenuFile, "mnuFileOpenBMP", "导入(&I)..."),
    item(A::FileSave, A::MenuFile, "mnuFileSave", "保存(&S)"),
    item(A::FileSaveAs, A::MenuFile, "mnuFileSaveAs", "另存为(&A)..."),
    item(A::FileSavePlt, A::MenuFile, "mnuFileSaveAsPLT", "另存为PLT(&P)..."),
    item(A::FileSerial, A::MenuFile, "mnuFileSerial", "通讯设置(&C)....", SeparatorBefore),
    item(A::FileExit, A::MenuFile, "mnuFileExit", "退出(&X)", SeparatorBefore),
    separator(A::FileRecentBar, A::MenuFile, "mnuFileBar3", Hidden),
    item(A::Recent0, A::MenuFile, "numFilename_0", "", Hidden),
    item(A::Recent1, A::MenuFile, "numFilename_1", "", Hidden),
    item(A::Recent2, A::MenuFile, "numFilename_2", "", Hidden),
    item(A::Recent3, A::MenuFile, "numFilename_3", "", Hidden),
    item(A::Recent4, A::MenuFile, "numFilename_4", "", Hidden),
    item(A::Recent5, A::MenuFile, "numFilename_5", "", Hidden),
    item(A::Recent6, A::MenuFile, "numFilename_6", "", Hidden),

    bar(A::MenuEdit, "mnuEdit", "编辑(&E)"),
    key(A::EditUndo, A::MenuEdit, "mnuEditUndo", "撤消(&U)", ctrl(Qt::Key_Z)),
    key(A::EditRedo, A::MenuEdit, "mnuEditRedo", "重做(&O)", K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
        SeparatorAfter | Disabled),
    key(A::EditSelectAll, A::MenuEdit, "mnuEditSelectAll", "全选(&A)", ctrl(Qt::Key_A)),
    item(A::EditDeselect, A::MenuEdit, "mnuEditQuashSelect", "撤消选定(&Q)   Esc", SeparatorAfter),
    key(A::EditDelete, A::MenuEdit, "mnuEditDelete", "删除(&D)", K(Qt::Key_Delete)),
    key(A::EditCopy, A::MenuEdit, "mnuEditCopy", "复制(&C)", ctrl(Qt::Key_C)),
    key(A::EditArray, A::MenuEdit, "mnuEditArray", "阵列(&A)", ctrl(Qt::Key_Y)),
    key(A::EditRotate, A::MenuEdit, "mnuEditRotate", "旋转(&R)", ctrl(Qt::Key_R)),
    key(A::EditVFlip, A::MenuEdit, "mnuEditVFlip", "垂直翻转(&V)", ctrl(Qt::Key_V)),
    key(A::EditHFlip, A::MenuEdit, "mnuEditHFlip", "水平翻转(&H)", ctrl(Qt::Key_H)),
    key(A::EditMove, A::MenuEdit, "mnuEditMove", "移动(&M)", ctrl(Qt::Key_M)),
    key(A::EditScale, A::MenuEdit, "mnuEditScale", "缩放(&S)", ctrl(Qt::Key_S)),
    key(A::EditNode, A::MenuEdit, "mnuEditNode", "节点编辑(&E)", ctrl(Qt::Key_E), Hidden | Disabled),

    bar(A::MenuView, "mnuSee", "视图(&V)"),
    key(A::ViewEngraving, A::MenuView, "mnuSeeScreen", "雕刻对象(&E)", K(Qt::Key_F7)),
    key(A::ViewShielded, A::MenuView, "mnuSeeshield", "屏蔽对象(&H)", K(Qt::Key_F6), SeparatorAfter),
    key(A::ViewTable, A::MenuView, "mnuSeeFloor", "台面全景(&F)", K(Qt::Key_F5)),
    key(A::ViewDrawing, A::MenuView, "mnuSeePictrue", "图形全景(&P)", K(Qt::Key_F4)),
    key(A::ViewPan, A::MenuView, "mnuSeeMove", "场景平移(&M)", K(Qt::Key_F3), Check),
    item(A::ViewZoomIn, A::MenuView, "mnuZoomIn", "放大(&I)", Check),
    item(A::ViewZoomOut, A::MenuView, "mnuZoomOut", "缩小(&O)", Check | SeparatorAfter),
    sub(A::MenuSelectionMode, A::MenuView, "mnuSeeSelMode", "选取方式(&S)"),
    item(A::SelectAdd, A::MenuSelectionMode, "mnuSeeSelMult", "多选(&M)", Radio1),
    item(A::SelectSingle, A::MenuSelectionMode, "mnuSeeSelSingle", "单选(&S)", Check),
    item(A::SelectRemove, A::MenuSelectionMode, "mnuSeeSelDel", "删选(&D)", Check),
    item(A::SelectEngraving, A::MenuSelectionMode, "mnuSeeSelEng", "选雕刻(&E)", Check),
    item(A::SelectCutOnly, A::MenuSelectionMode, "mnuSeeSelCut", "选切割(&C)", Check | Hidden | Disabled),
    item(A::SelectHidden, A::MenuSelectionMode, "mnuSeeSelShi", "选屏蔽(&H)", Check),

    bar(A::MenuSettings, "mnuSet", "设置(&S)"),
    item(A::SetCutting, A::MenuSettings, "mnuSpeed", "切割参数(&C)..."),
    item(A::SetEngraving, A::MenuSettings, "mnuCarve", "雕刻参数(&E)..."),
    item(A::SetGeneral, A::MenuSettings, "mnuIntegration", "综合参数(&I)..."),
    item(A::SetSystem, A::MenuSettings, "mnuRepay", "系统参数(&R)...", SeparatorAfter),
    item(A::SetDevice, A::MenuSettings, "munEquipment", "设备参数(&D)...", SeparatorAfter),
    item(A::SetFactory, A::MenuSettings, "mnuSetIni", "出厂参数设置(&O)..."),
    item(A::SetFactoryRestore, A::MenuSettings, "mnuSetT", "出厂参数恢复(&T)", SeparatorAfter),
    sub(A::MenuLanguage, A::MenuSettings, "mnuLanguage", "语言(&L)"),
    item(A::LanguageChinese, A::MenuLanguage, "mnuLanguageZh", "中文(&C)", Radio1),
    item(A::LanguageEnglish, A::MenuLanguage, "mnuLanguageEn", "英文(&E)", Check),

    bar(A::MenuDraw, "mnuDraw", "绘图(&D)"),
    item(A::DrawLine, A::MenuDraw, "mnuDrawLine", "线段(&L)"),
    item(A::DrawRect, A::MenuDraw, "mnuDrawpoly", "距形(&P)"),
    item(A::DrawArc, A::MenuDraw, "mnuDrawArc", "圆弧(&A)"),
    item(A::DrawCircle, A::MenuDraw, "mnuDrawCricle", "整圆(&R)"),
    item(A::DrawEllipse, A::MenuDraw, "mnuDrawEllpise", "椭圆(&E)", SeparatorAfter),
    sub(A::MenuDrawLayer, A::MenuDraw, "mnuDrawLayer", "当前绘制图层(&T)"),
    item(A::DrawLayer0, A::MenuDrawLayer, "mnuDrawL0_0", "图层0(&0)", Radio1),
    item(A::DrawLayer1, A::MenuDrawLayer, "mnuDrawL0_1", "图层1(&1)", Check),
    item(A::DrawLayer2, A::MenuDrawLayer, "mnuDrawL0_2", "图层2(&2)", Check),
    item(A::DrawLayer3, A::MenuDrawLayer, "mnuDrawL0_3", "图层3(&3)", Check),
    item(A::DrawLayer4, A::MenuDrawLayer, "mnuDrawL0_4", "图层4(&4)", Check),
    item(A::DrawLayer5, A::MenuDrawLayer, "mnuDrawL0_5", "图层5(&5)", Check),
    item(A::DrawLayer6, A::MenuDrawLayer, "mnuDrawL0_6", "图层6(&6)", Check),
    item(A::DrawLayer7, A::MenuDrawLayer, "mnuDrawL0_7", "图层7(&7)", Check),

    bar(A::MenuOperation, "mnuOption", "操作(&O)"),
    sub(A::MenuCreateEngraving, A::MenuOperation, "mnuOptioncarve", "生成雕刻对象(&B)"),
    item(A::CreateEngraving0, A::MenuCreateEngraving, "mnuOptionELayer1", "雕刻层0(&0)"),
    item(A::CreateEngraving1, A::MenuCreateEngraving, "mnuOptionELayer2", "雕刻层1(&1)"),
    item(A::CreateEngraving2, A::MenuCreateEngraving, "mnuOptionELayer3", "雕刻层2(&2)"),
    item(A::DeleteEngraving, A::MenuOperation, "mnuOptionUndocarve", "删除雕刻对象(&Q)"),
    sub(A::MenuEngravingLayer, A::MenuOperation, "mnuClayer", "雕刻层选择(&E)"),
    item(A::EngravingLayer0, A::MenuEngravingLayer, "mnuClayer1", "雕刻层0(&0)"),
    item(A::EngravingLayer1, A::MenuEngravingLayer, "mnuClayer2", "雕刻层1(&1)"),
    item(A::EngravingLayer2, A::MenuEngravingLayer, "mnuClayer3", "雕刻层2(&2)"),
    sub(A::MenuCuttingLayer, A::MenuOperation, "mnuLlayer", "切割层选择(&C)", SeparatorBefore),
    item(A::CuttingLayer0, A::MenuCuttingLayer, "mnuLayer_0", "切割层0(&0)"),
    item(A::CuttingLayer1, A::MenuCuttingLayer, "mnuLayer_1", "切割层1(&1)"),
    item(A::CuttingLayer2, A::MenuCuttingLayer, "mnuLayer_2", "切割层2(&2)"),
    item(A::CuttingLayer3, A::MenuCuttingLayer, "mnuLayer_3", "切割层3(&3)"),
    item(A::CuttingLayer4, A::MenuCuttingLayer, "mnuLayer_4", "切割层4(&4)"),
    item(A::CuttingLayer5, A::MenuCuttingLayer, "mnuLayer_5", "切割层5(&5)"),
    item(A::CuttingLayer6, A::MenuCuttingLayer, "mnuLayer_6", "切割层6(&6)"),
    item(A::CuttingLayer7, A::MenuCuttingLayer, "mnuLayer_7", "切割层7(&7)"),
    separator(A::CuttingLayerShieldBar, A::MenuCuttingLayer, "mnutaxisBar11", Hidden),
    item(A::CuttingLayerShield, A::MenuCuttingLayer, "mnushield1", "屏蔽层(&S)", Hidden),
    item(A::CuttingLayerUnshield, A::MenuCuttingLayer, "mnuUnshield1", "撤销屏蔽(&U)", Hidden),
    key(A::Group, A::MenuOperation, "mnuOptionGang", "群组(&G)", ctrl(Qt::Key_G)),
    item(A::Shield, A::MenuOperation, "mnushield", "屏蔽层(&S)"),
    item(A::Unshield, A::MenuOperation, "mnuUnshield", "撤销屏蔽(&U)", SeparatorAfter),
    item(A::AutoSort, A::MenuOperation, "mnuAutoTaxis", "自动排序(&A)..."),
    sub(A::MenuManualOrder, A::MenuOperation, "mnutaxis", "手动排序(&M)", SeparatorAfter),
    key(A::OrderTop, A::MenuManualOrder, "mnuTop", "置于顶点(&T)", ctrl(Qt::Key_T)),
    key(A::OrderBottom, A::MenuManualOrder, "mnuButton", "置于底部(&B)", ctrl(Qt::Key_B)),
    key(A::OrderUp, A::MenuManualOrder, "mnuUP", "上移(&F)", ctrl(Qt::Key_U)),
    key(A::OrderDown, A::MenuManualOrder, "mnuDown", "下移(&N)", ctrl(Qt::Key_D)),
    key(A::OrderReverse, A::MenuManualOrder, "mnuDswitch", "切换方向(&O)", ctrl(Qt::Key_O)),
    key(A::OrderMoveStart, A::MenuManualOrder, "mnuspwitch", "移动起点(&J)", ctrl(Qt::Key_J)),
    key(A::OrderJoin, A::MenuManualOrder, "mnuPtoP", "端点连接(&P)", ctrl(Qt::Key_P)),
    item(A::MachineStart, A::MenuOperation, "mnuOptionStart", "开始(&R)"),
    item(A::MachineStop, A::MenuOperation, "mnuOptionStop", "停止(&T)"),
    item(A::MachinePause, A::MenuOperation, "mnuOptionPause", "暂停(&P)", SeparatorAfter),
    item(A::LoadData, A::MenuOperation, "mnuEqLoadData", "加载数据(&L)"),
    item(A::JobPreview, A::MenuOperation, "mnuJobPreview", "预览(&V)"),
    sub(A::MenuDeviceData, A::MenuOperation, "mnuEquipment", "设备数据处理(&D)", SeparatorAfter),
    item(A::DeviceGetData, A::MenuDeviceData, "mnuEqGetData", "导出数据(&G)"),
    item(A::DeviceRefresh, A::MenuDeviceData, "mnuEqRefurbish", "刷新(&E)"),
    item(A::DeviceRevamp, A::MenuDeviceData, "mnuEqRevamp", "修改(&R)"),
    item(A::DeviceDelete, A::MenuDeviceData, "mnuEqDEL", "删除(&D)"),
    item(A::DeviceFormat, A::MenuDeviceData, "mnuEqFormat", "格式化(&F)"),
    item(A::Smooth, A::MenuOperation, "mnuOptionSmooth", "多段线圆滑(&H)"),
    item(A::KerfCompensation, A::MenuOperation, "mnu", "切痕补偿", Disabled),
    item(A::LeadIn, A::MenuOperation, "mnu1", "插入引线", Disabled),

    bar(A::MenuHelp, "mnuHelp", "帮助(&H)"),
    item(A::About, A::MenuHelp, "numabout", "关于(&A)..."),

    // Toolbar3: file, selection, view, engraving, layers, order, output, machine.
    top(A::ButtonNew, "Toolbar3_New", "New", "新建"),
    top(A::ButtonOpen, "Toolbar3_Open", "Open", "打开"),
    top(A::ButtonImport, "Toolbar3_Import", "Import", "导入"),
    top(A::ButtonSave, "Toolbar3_Save", "Save", "保存"),
    top(A::ButtonExport, "Toolbar3_Export", "Export", "导出", SeparatorAfter),
    top(A::ButtonDeselect, "Toolbar3_UnSel", "UnSel", "撤消有选定"),
    top(A::ButtonSelectAll, "Toolbar3_SelAll", "SelAll", "全选"),
    top(A::ButtonSelectionMode, "Toolbar3_SelMode", "SelMode", "选取模式", SeparatorAfter),
    top(A::ButtonPan, "Toolbar3_SceneMove", "SceneMove", "场景平移", Check),
    top(A::ButtonZoomIn, "Toolbar3_SceneIn", "SceneIn", "场景放大", Check),
    top(A::ButtonZoomOut, "Toolbar3_SceneOut", "SceneOut", "场景缩小", Check),
    top(A::ButtonFitDrawing, "Toolbar3_Panorama", "Panorama", "图形全景"),
    top(A::ButtonFitTable, "Toolbar3_WorkArea", "WorkArea", "设备工作区域", SeparatorAfter),
    top(A::ButtonEngraving, "Toolbar3_Engraving", "Engraving", "创建雕刻"),
    top(A::ButtonDeleteEngraving, "Toolbar3_UnEngraving", "UnEngraving", "删除雕刻"),
    top(A::ButtonEngravingLayer, "Toolbar3_ELayer", "ELayer", "雕刻层切换", SeparatorAfter),
    top(A::ButtonCuttingLayer, "Toolbar3_CLayer", "CLayer", "切割层切换"),
    top(A::ButtonGroup, "Toolbar3_Group", "Group", "群组"),
    top(A::ButtonSort, "Toolbar3_Taxis", "Taxis", "排列切割顺序"),
    top(A::ButtonSmooth, "Toolbar3_Smooth", "Smooth", "多段线圆滑", SeparatorAfter),
    top(A::ButtonDataOut, "Toolbar3_DataOut", "DataOut", "数据输出", SeparatorAfter),
    top(A::ButtonStart, "Toolbar3_Start", "Start", "开始运行"),
    top(A::ButtonPause, "Toolbar3_Pause", "Pause", "暂停运行"),
    top(A::ButtonStop, "Toolbar3_Stop", "Stop", "停止运行"),

    // Toolbar4: editing and drawing.
    left(A::ButtonUndo, "Toolbar4_Undo", "Undo", "撤消", SeparatorAfter),
    left(A::ButtonDelete, "Toolbar4_Delete", "Delete", "删除"),
    left(A::ButtonCopy, "Toolbar4_Copy", "Copy", "复制"),
    left(A::ButtonArray, "Toolbar4_Array", "Array", "阵列"),
    left(A::ButtonRotate, "Toolbar4_Rotate", "Rotate", "旋转"),
    left(A::ButtonVFlip, "Toolbar4_VFlip", "VFlip", "垂直翻转"),
    left(A::ButtonHFlip, "Toolbar4_HFlip", "HFlip", "水平翻转"),
    left(A::ButtonMove, "Toolbar4_Move", "Move", "移动"),
    left(A::ButtonScale, "Toolbar4_Scale", "Scale", "缩放", SeparatorAfter),
    left(A::ButtonDrawLayer, "Toolbar4_Layer", "Layer", "当前绘制图层", SeparatorAfter),
    left(A::ButtonLine, "Toolbar4_Line", "Line", "直线"),
    left(A::ButtonRect, "Toolbar4_Rect", "Rect", "矩形"),
    left(A::ButtonArc, "Toolbar4_Are", "Are", "圆弧"),
    left(A::ButtonCircle, "Toolbar4_Circle", "Circle", "圆"),
    left(A::ButtonEllipse, "Toolbar4_Ellipse", "Ellipse", "椭圆弧"),
}};
// clang-format on

// Row i holds id i, and an entry's menu comes before it.
constexpr bool tableIsOrdered(const std::array<ActionSpec, ActionCount>& rows) {
    // Walks every row once, so a missing, duplicated or misplaced id fails the check.
    for (std::size_t i = 0; i < ActionCount; ++i) {
        const ActionSpec& s = rows[i];
        if (index(s.id) != i) return false;
        if (s.place == ActionPlace::Menu) {
            const std::size_t p = index(s.parent);
            // build reads menus_[index(parent)] while handling a row, so the parent must be an
            // earlier row of kind Menu. For example, FileNew at row 1 points to MenuFile at row 0.
            if (p >= i || rows[p].kind != ActionKind::Menu) return false;
        }
    }
    return true;
}
// The check runs at compile time, so a reordered row or a wrong parent stops the build instead of
// leaving a null menu pointer at run time.
static_assert(tableIsOrdered(Rows), "each row's id is its position; menus come before their items");

}  // namespace

// This exported copy of Rows is what every lookup and ActionSet::build iterate.
const std::array<ActionSpec, ActionCount> ActionTable = Rows;

namespace {

// Compares the combined key values against an empty combination, so only rows given a shortcut
// through item or key pass.
bool hasShortcut(const ActionSpec& s) { return s.shortcut.toCombined() != K().toCombined(); }

}  // namespace

// This direct indexing relies on the ordering check above.
const ActionSpec& actionSpec(ActionId id) { return ActionTable[index(id)]; }

// The key is the object name after its first underscore, so "Toolbar3_New" gives "New".
// Non-buttons give an empty string. A name without an underscore would come back whole, since
// indexOf's -1 plus 1 is 0.
QString buttonKey(ActionId id) {
    const ActionSpec& s = actionSpec(id);
    if (s.kind != ActionKind::Button) return {};
    const QString name = QString::fromLatin1(s.objectName);
    return name.mid(name.indexOf(QLatin1Char('_')) + 1);
}

std::optional<ActionId> buttonByKey(const QString& key) {
    // Returns nothing for an empty key without scanning the table.
    if (key.isEmpty()) return std::nullopt;
    // A linear scan over all rows; only Button rows are compared, and the first match wins.
    for (const ActionSpec& s : ActionTable)
        if (s.kind == ActionKind::Button && buttonKey(s.id) == key) return s.id;
    return std::nullopt;
}

std::optional<ActionId> actionByName(const QString& objectName) {
    // Compares each row's Latin-1 object name and returns the first row that matches; no match
    // gives nullopt.
    for (const ActionSpec& s : ActionTable)
        if (QLatin1String(s.objectName) == objectName) return s.id;
    return std::nullopt;
}

void ActionSet::build(QMenuBar& menuBar, QToolBar& topBar, QToolBar& leftBar,
                      const ImageList& buttonImages) {
    // Rows are processed in table order, and that order is also the order in which entries appear
    // in menus and on toolbars.
    for (const ActionSpec& s : ActionTable) {
        const std::size_t i = index(s.id);
        const QString name = QString::fromLatin1(s.objectName);
        const QString caption = QString::fromUtf8(s.caption);
        // A parent menu exists by now because the ordering check puts it earlier. Rows that are
        // not in a menu get null.
        QMenu* parentMenu = s.place == ActionPlace::Menu ? menus_[index(s.parent)] : nullptr;
        QToolBar* toolBar = s.place == ActionPlace::TopBar    ? &topBar
                            : s.place == ActionPlace::LeftBar ? &leftBar
                                                              : nullptr;
        // A separator flag adds a plain separator to whichever container the row belongs to,
        // before the entry itself.
        if (s.flags & SeparatorBefore) {
            if (parentMenu) parentMenu->addSeparator();
            if (toolBar) toolBar->addSeparator();
        }
        QAction* a = nullptr;
        switch (s.kind) {
            case ActionKind::Menu: {
                // Menus without a parent go straight onto the menu bar. The QMenu is kept so later
                // rows can add to it.
                QMenu* m = parentMenu ? parentMenu->addMenu(caption) : menuBar.addMenu(caption);
                m->setObjectName(name);
                menus_[i] = m;
                // The menu's own action is stored, so the name and flags below apply to the menu
                // entry itself.
                a = m->menuAction();
                break;
            }
            case ActionKind::Separator:
                // Separator rows come only from the separator helper, which always sets a menu
                // place, so parentMenu is set here.
                a = parentMenu->addSeparator();
                break;
            case ActionKind::Item:
                a = parentMenu->addAction(caption);
                break;
            case ActionKind::Button: {
                const QString iconKey = QString::fromLatin1(s.iconKey);
                // The icon is looked up in the image list by the row's icon key.
                a = toolBar->addAction(buttonImages.icon(iconKey), caption);
                // The button key is kept in the action's data, so code holding the QAction can map
                // it back with buttonByKey.
                a->setData(buttonKey(s.id));
                a->setToolTip(caption);
                const ActionId id = s.id;
                // The toolbar is the connection's context, so the connection ends with the
                // toolbar; a click reaches this ActionSet's handler for the id.
                QObject::connect(a, &QAction::triggered, toolBar, [this, id] { click(id); });
                break;
            }
        }
        // Every kind gets the row's object name, including the menu action and separators.
        a->setObjectName(name);
        if (hasShortcut(s)) a->setShortcut(QKeySequence(s.shortcut));
        // Checkable is set before Checked because QAction ignores setChecked on an action that is
        // not checkable.
        if (s.flags & Checkable) a->setCheckable(true);
        if (s.flags & Checked) a->setChecked(true);
        if (s.flags & Disabled) a->setEnabled(false);
        if (s.flags & Hidden) a->setVisible(false);
        // actions_ ends up holding the QAction for every id, including menus and separators.
        actions_[i] = a;
        // Separator-after rows add a trailing separator, so two neighbouring flags can produce two
        // separators.
        if (s.flags & SeparatorAfter) {
            if (parentMenu) parentMenu->addSeparator();
            if (toolBar) toolBar->addSeparator();
        }
    }
}

void ActionSet::setButtonHandler(ActionId button, std::function<void()> handler) {
    // A later call for the same button replaces the earlier handler.
    handlers_[index(button)] = std::move(handler);
}

void ActionSet::click(ActionId button) const {
    // A button with no handler does nothing when clicked.
    if (const auto& h = handlers_[index(button)]) h();
}

}  // namespace lasmira

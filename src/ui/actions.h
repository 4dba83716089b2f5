// The main window's named actions: every menu, menu item, named separator
// and tool-bar button is one row of a constant table (`ActionTable`),
// indexed by `ActionId`. The window builds its menu bar and both tool bars
// by walking the table in order; features connect to an action by its id,
// never by its object name, so a misspelt action is a compile error.
//
// Object names are those of the window's design and never change: tests and
// the settings of other programs may know them. Control arrays use an
// underscore (`numFilename_3`, `mnuLayer_5`); tool-bar buttons are named
// after their bar and key (`Toolbar4_Rotate`).
#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;

namespace lasmira {

class ImageList;

enum class ActionId : std::uint16_t {
    // File "文件(&F)"
    MenuFile,
    FileNew,
    FileOpen,
    FileImport,
    FileSave,
    FileSaveAs,
    FileSavePlt,
    FileSerial,
    FileExit,
    FileRecentBar,  // the separator above the recent files
    Recent0,        // Recent0 + i: recent file i, 0..6
    Recent1,
    Recent2,
    Recent3,
    Recent4,
    Recent5,
    Recent6,
    // Edit "编辑(&E)", also the canvas's context menu
    MenuEdit,
    EditUndo,
    EditRedo,
    EditSelectAll,
    EditDeselect,
    EditDelete,
    EditCopy,
    EditArray,
    EditRotate,
    EditVFlip,
    EditHFlip,
    EditMove,
    EditScale,
    EditNode,
    // View "视图(&V)"
    MenuView,
    ViewEngraving,
    ViewShielded,
    ViewTable,
    ViewDrawing,
    ViewPan,
    ViewZoomIn,
    ViewZoomOut,
    MenuSelectionMode,
    SelectAdd,
    SelectSingle,
    SelectRemove,
    SelectEngraving,
    SelectCutOnly,
    SelectHidden,
    // Settings "设置(&S)"
    MenuSettings,
    SetCutting,
    SetEngraving,
    SetGeneral,
    SetSystem,
    SetDevice,
    SetFactory,
    SetFactoryRestore,
    MenuLanguage,
    LanguageChinese,
    LanguageEnglish,
    // Draw "绘图(&D)"
    MenuDraw,
    DrawLine,
    DrawRect,
    DrawArc,
    DrawCircle,
    DrawEllipse,
    MenuDrawLayer,
    DrawLayer0,  // DrawLayer0 + i: current drawing layer i, 0..7
    DrawLayer1,
    DrawLayer2,
    DrawLayer3,
    DrawLayer4,
    DrawLayer5,
    DrawLayer6,
    DrawLayer7,
    // Operation "操作(&O)"
    MenuOperation,
    MenuCreateEngraving,
    CreateEngraving0,  // CreateEngraving0 + i: engraving layer i, 0..2
    CreateEngraving1,
    CreateEngraving2,
    DeleteEngraving,
    MenuEngravingLayer,
    EngravingLayer0,  // EngravingLayer0 + i: engraving layer i, 0..2
    EngravingLayer1,
    EngravingLayer2,
    MenuCuttingLayer,
    CuttingLayer0,  // CuttingLayer0 + i: cutting layer i, 0..7
    CuttingLayer1,
    CuttingLayer2,
    CuttingLayer3,
    CuttingLayer4,
    CuttingLayer5,
    CuttingLayer6,
    CuttingLayer7,
    CuttingLayerShieldBar,  // shown with the two items below, by "CLayer" only
    CuttingLayerShield,
    CuttingLayerUnshield,
    Group,
    Shield,
    Unshield,
    AutoSort,
    MenuManualOrder,
    OrderTop,
    OrderBottom,
    OrderUp,
    OrderDown,
    OrderReverse,
    OrderMoveStart,
    OrderJoin,
    MachineStart,
    MachineStop,
    MachinePause,
    LoadData,
    JobPreview,
    MenuDeviceData,
    DeviceGetData,
    DeviceRefresh,
    DeviceRevamp,
    DeviceDelete,
    DeviceFormat,
    Smooth,
    KerfCompensation,
    LeadIn,
    // Help "帮助(&H)"
    MenuHelp,
    About,
    // Toolbar3, top
    ButtonNew,
    ButtonOpen,
    ButtonImport,
    ButtonSave,
    ButtonExport,
    ButtonDeselect,
    ButtonSelectAll,
    ButtonSelectionMode,
    ButtonPan,
    ButtonZoomIn,
    ButtonZoomOut,
    ButtonFitDrawing,
    ButtonFitTable,
    ButtonEngraving,
    ButtonDeleteEngraving,
    ButtonEngravingLayer,
    ButtonCuttingLayer,
    ButtonGroup,
    ButtonSort,
    ButtonSmooth,
    ButtonDataOut,
    ButtonStart,
    ButtonPause,
    ButtonStop,
    // Toolbar4, left
    ButtonUndo,
    ButtonDelete,
    ButtonCopy,
    ButtonArray,
    ButtonRotate,
    ButtonVFlip,
    ButtonHFlip,
    ButtonMove,
    ButtonScale,
    ButtonDrawLayer,
    ButtonLine,
    ButtonRect,
    ButtonArc,
    ButtonCircle,
    ButtonEllipse,
    Count
};

constexpr std::size_t ActionCount = static_cast<std::size_t>(ActionId::Count);

constexpr std::size_t index(ActionId id) { return static_cast<std::size_t>(id); }

// The i-th member of a run of ids (Recent0 + i, CuttingLayer0 + i...).
constexpr ActionId nth(ActionId first, int i) {
    return static_cast<ActionId>(static_cast<int>(first) + i);
}

enum class ActionKind : std::uint8_t {
    Item,       // a menu item
    Menu,       // a menu of the menu bar or a submenu
    Separator,  // a separator that has a name (shown and hidden by features)
    Button,     // a tool-bar button
};

enum class ActionPlace : std::uint8_t {
    MenuBar,  // a top-level menu
    Menu,     // inside the menu `ActionSpec::parent`
    TopBar,   // Toolbar3
    LeftBar,  // Toolbar4
};

// Initial state and layout marks, or-ed together.
enum ActionFlag : std::uint8_t {
    SeparatorBefore = 1 << 0,  // an unnamed separator goes before the entry
    SeparatorAfter = 1 << 1,   // an unnamed separator goes after the entry
    Checkable = 1 << 2,
    Checked = 1 << 3,
    Hidden = 1 << 4,
    Disabled = 1 << 5,
};

struct ActionSpec {
    ActionId id;
    ActionKind kind;
    ActionPlace place;
    ActionId parent;         // the menu holding the entry (place Menu)
    const char* objectName;  // Latin-1
    const char* caption;     // UTF-8; the tooltip of a button
    QKeyCombination shortcut;
    const char* iconKey;  // ImageList3 key of a button, "" for none
    std::uint8_t flags;
};

// The table, in the order of the menus and the tool bars; row i has id i.
extern const std::array<ActionSpec, ActionCount> ActionTable;

const ActionSpec& actionSpec(ActionId id);
// A tool-bar button's key ("Rotate" of "Toolbar4_Rotate").
QString buttonKey(ActionId id);
// The button with this key, if any.
std::optional<ActionId> buttonByKey(const QString& key);
// The action with this object name, if any.
std::optional<ActionId> actionByName(const QString& objectName);

// The built actions of one window, and the click handlers of its tool-bar
// buttons. Features keep a reference and connect by id.
class ActionSet {
public:
    // Walks the table: menus go into `menuBar`, buttons into `topBar` and
    // `leftBar` with their pictures from `buttonImages`. Button clicks go
    // through `click`. Objects are parented to their menus and bars.
    void build(QMenuBar& menuBar, QToolBar& topBar, QToolBar& leftBar,
               const ImageList& buttonImages);

    // The action of an entry (a menu's own action for a menu).
    QAction* operator[](ActionId id) const { return actions_[index(id)]; }
    QMenu* menu(ActionId id) const { return menus_[index(id)]; }

    // Runs `f` when the item is chosen (or the button clicked).
    template <class F>
    QMetaObject::Connection onTriggered(ActionId id, const QObject* context, F&& f) const;

    // A tool-bar button's click handler; a button without one does nothing.
    void setButtonHandler(ActionId button, std::function<void()> handler);
    void click(ActionId button) const;

    // A menu item and a tool-bar button running the same command.
    template <class F>
    void bind(ActionId item, ActionId button, const QObject* context, F f);

private:
    std::array<QAction*, ActionCount> actions_{};
    std::array<QMenu*, ActionCount> menus_{};
    std::array<std::function<void()>, ActionCount> handlers_{};
};

}  // namespace lasmira

#include <QAction>

namespace lasmira {

template <class F>
QMetaObject::Connection ActionSet::onTriggered(ActionId id, const QObject* context, F&& f) const {
    return QObject::connect((*this)[id], &QAction::triggered, context,
                            [f = std::forward<F>(f)](bool) { f(); });
}

template <class F>
void ActionSet::bind(ActionId item, ActionId button, const QObject* context, F f) {
    onTriggered(item, context, f);
    setButtonHandler(button, std::function<void()>(std::move(f)));
}

}  // namespace lasmira

// The main window: canvas (Picture1) with the command line and progress
// label, the two tool bars, the menus, the side tabs (object tree, layer
// panel, device panel, device files) and the status bar; its load, resize
// and close sequences and the dispatch of the tool-bar buttons by key.
#pragma once

#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QRect>
#include <QSettings>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

#include "geometry/geometry_service.h"
#include "model/workspace.h"
#include "ui/actions.h"
#include "ui/image_list.h"
#include "ui/recent_files.h"
#include "ui/translations.h"

class QAction;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace lasmira {

class DeviceFiles;
class DevicePanel;
class DrawCommands;
class OutputScheme;
class DeviceControls;
class DeviceCommands;
class DeviceLink;
namespace sim {
class Simulator;
}
class LayerPanel;
class ObjectTreeModel;
class QtHost;
class AutoSorter;
class Canvas;
class CanvasWidget;
class FileCommands;
class PlanningCommands;
class SettingsCommands;

// Geometry of the client area below the tool bars, in pixels: the canvas
// on the left, 6 pixels, the side tabs, 6 pixels. Heights inside the tab
// pages follow from the canvas height (twips converted at `dpi`).
struct ClientLayout {
    QRect canvas;
    QRect tabs;
    int panelHeight = 0;  // Picture3 and Picture5
    int tree1Height = 0;  // TreeView1: panel height less 1750 twips
    int tree2Height = 0;  // TreeView2: TreeView1's height less 60 twips
    int frame7Top = 0;    // 75 twips below TreeView1
    int frame6Top = 0;    // 75 twips below TreeView2
};
ClientLayout computeClientLayout(int clientWidth, int clientHeight, int tabWidth, double dpi);

// The window's place at start-up: the available area's top-left corner, the
// full width, the screen height less 430 twips (kept inside the available area).
QRect initialPlacement(const QRect& screen, const QRect& available, double dpi);

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Workspace& ws, GeometryService& geo, QSettings& recentStore,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window load sequence. Every step runs even when an earlier one fails.
    void windowLoad();

    // ---- operations other parts call by name ----
    // Opens a drawing into a new document (fileCommands().FileOpen); every
    // request is also recorded.
    void FileOpen(const QString& path);
    // The File menu and file buttons, the document summary (Label7).
    FileCommands& fileCommands() { return *fileCommands_; }
    // Tab 3: the controller's file store; the output scheme and download.
    DeviceFiles& deviceFiles() { return *deviceFiles_; }
    OutputScheme& outputScheme() { return *outputScheme_; }
    const QStringList& fileOpenRequests() const;
    // Full redraw of the canvas.
    void DrawAll();
    // The canvas operations other features call by name (see canvas/canvas.h).
    void FitView();
    void ComputeDrawingExtent(Extent& out);
    void ShowStartMarker();
    void ClearSelection();
    void CancelSelection();
    void SelectShape(std::int32_t n);
    void ComputeSelectionExtent(Extent& out);
    // The canvas logic (view, selection, input) and its widget, Picture1.
    Canvas& canvas() { return *canvas_; }
    CanvasWidget* canvasWidget() const { return canvasWidget_; }
    void IniColor();
    void LoadColor();
    // Shield and unshield the selected shapes ("屏蔽层", "撤销屏蔽").
    void Shield_Layer();
    void Unshield_Layer();

    // ---- menus and tool bars ----
    // Every menu, item and button, by id (ui/actions.h).
    ActionSet& actions() { return actions_; }
    // A click on a tool-bar button (either bar) by key; a key without a
    // handler does nothing. Features bind by id through actions().
    void buttonClick(const QString& key);
    void setButtonHandler(const QString& key, std::function<void()> handler);

    // ---- access for the other parts and for tests ----
    Workspace& workspace() { return ws_; }
    GeometryService& geometryService() { return geo_; }
    ImageLists& imageLists() { return images_; }
    QtHost& host() { return *host_; }
    // The workspace's one automatic sorter (it refuses a second sort while one runs).
    AutoSorter& sorter() { return *sorter_; }
    // The sort-scheme dialog "排序方案" ("自动排序(&A)...", "Taxis", "重新排序").
    void showSortScheme();
    // Look-ups by object name, for tests and diagnostics; features use actions().
    QAction* action(const QString& objectName) const;
    QMenu* menu(const QString& objectName) const;
    QTimer* timer1() const { return statusTimer_; }
    QWidget* picture1() const { return canvasView_; }
    QLineEdit* text1() const { return commandLine_; }
    QLabel* label2() const { return promptLabel_; }
    QWidget* shape6() const { return tableOutline_; }
    QTabWidget* ssTab1() const { return sideTabs_; }
    QTreeView* treeView1() const { return objectTree_; }
    ObjectTreeModel* treeModel() const { return treeModel_; }
    QTreeWidget* treeView2() const { return deviceFileTree_; }
    LayerPanel* layerPanel() const { return layerPanel_; }
    DevicePanel* devicePanel() const { return devicePanel_; }
    QToolBar* toolbar3() const { return topBar_; }
    QToolBar* toolbar4() const { return leftBar_; }
    QStatusBar* statusBar1() const { return statusBar_; }
    double logicalDpi() const;
    // The colour Picture6 shows (the current drawing layer's).
    QColor picture6Color() const;

    // Recent files (the file commands' list, which the File menu shows):
    // entry i is the file's path; an entry is visible only while not empty.
    QString recentFile(int i) const;
    void setRecentFile(int i, const QString& path);

    // Hooks of the close sequence. The file association defaults to the
    // desktop's association of ".qxl" with this program.
    std::function<void()> updateAssociation;

    // Opens PORT (a serial device, "SIM" or "SIM:FILE") as the open port of
    // the device link; false with `error` when it cannot be opened.
    bool attachDevice(const QString& port, QString& error);
    // The simulator behind the link, when the open port is one.
    sim::Simulator* simulator() const;
    DeviceControls* deviceControls() const { return deviceControls_; }
    // The device link (no port open: every request fails at once).
    DeviceLink* deviceLink() const;
    // The Settings menu's parameter dialogs and factory parameters.
    SettingsCommands& settingsCommands() { return *settingsCommands_; }
    // The device link, the port list, Timer1's status poller and the device
    // dialogs.
    DeviceCommands& devices() { return *devices_; }
    // Device discovery: scans the serial ports and opens one (start-up and
    // "刷新设备列表").
    void ScanPorts();
    void ImageCombo2_Click(int index);
    // Shows DeviceParams in the device panel's parameter section.
    void Command12_Click();

    // The width of the side tabs (SSTab1), pixels.
    int tabWidth() const;
    // Shows the side tabs' pictures when every caption fits the panel's
    // width with its picture, and captions alone otherwise (longer captions
    // in English would push the last tab out of the panel).
    void fitSideTabPictures();

    // The interface language (Settings > "语言"): switches and re-labels the
    // open window; the choice is kept in the per-user settings store and
    // applied at the next start.
    void setLanguage(Language language);
    Language language() const { return language_.current(); }

signals:
    // The close sequence has run (the process ends when the last window closes).
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* createPopupMenu() override;

private:
    class ClientArea;
    friend class ClientArea;

    void buildActions();
    void buildClient();
    void buildStatusBar();
    void layoutClient();
    void placeCommandPanel();
    void placeShape6();
    void expandFlaggedNodes();
    void showAbout();
    void popupMenu(QMenu* m, ActionId button);
    void chooseDrawLayer(int layer);
    void setPicture6Color(const QColor& color);
    void Timer1_Timer();
    void runCloseSequence();

    Workspace& ws_;
    GeometryService& geo_;
    QSettings& recentStore_;
    LanguageSwitch language_;
    ImageLists images_;

    ActionSet actions_;
    std::array<QToolButton*, 8> orderButtons_{};  // Command16_0..7 under the object tree

    QToolBar* topBar_ = nullptr;         // Toolbar3
    QToolBar* leftBar_ = nullptr;        // Toolbar4
    QLabel* drawLayerSwatch_ = nullptr;  // Picture6
    DrawCommands* drawCommands_ = nullptr;
    QWidget* clientArea_ = nullptr;
    QWidget* canvasView_ = nullptr;  // Picture1, the canvas widget
    CanvasWidget* canvasWidget_ = nullptr;
    QLineEdit* commandLine_ = nullptr;  // Text1
    QLabel* promptLabel_ = nullptr;     // Label2: prompts and progress
    QWidget* tableOutline_ = nullptr;   // Shape6
    QTabWidget* sideTabs_ = nullptr;    // SSTab1
    std::array<QIcon, 4> sideTabPictures_;
    QTreeView* objectTree_ = nullptr;  // TreeView1
    ObjectTreeModel* treeModel_ = nullptr;
    QFrame* orderFrame_ = nullptr;  // Frame7, the ordering buttons
    QGridLayout* orderGrid_ = nullptr;
    LayerPanel* layerPanel_ = nullptr;
    DevicePanel* devicePanel_ = nullptr;
    QTreeWidget* deviceFileTree_ = nullptr;            // TreeView2
    QFrame* deviceFileFrame_ = nullptr;                // Frame6, the device file buttons
    std::array<QPushButton*, 4> deviceFileButtons_{};  // Command17_0..3
    QLabel* label8_ = nullptr;                         // Label8, the store's capacity
    QProgressBar* progressBar2_ = nullptr;             // ProgressBar2, the format's progress
    DeviceFiles* deviceFiles_ = nullptr;               // a child of the window
    OutputScheme* outputScheme_ = nullptr;             // a child of the window
    QStatusBar* statusBar_ = nullptr;                  // StatusBar1
    std::array<QLabel*, 5> statusPanels_{};            // StatusBar1_Panel1..5
    QTimer* statusTimer_ = nullptr;                    // Timer1, the device status clock
    std::unique_ptr<QtHost> host_;
    // The device features (declared after the host they report through).
    DeviceControls* deviceControls_ = nullptr;
    std::unique_ptr<DeviceCommands> devices_;
    std::unique_ptr<AutoSorter> sorter_;
    std::unique_ptr<Canvas> canvas_;
    std::unique_ptr<FileCommands> fileCommands_;
    PlanningCommands* planningCommands_ = nullptr;  // a child of the window
    SettingsCommands* settingsCommands_ = nullptr;  // a child of the window
    QRect placement_;
    bool placedWithFrame_ = false;
    bool closeDone_ = false;
};

}  // namespace lasmira

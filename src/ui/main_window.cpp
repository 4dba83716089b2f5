#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>

#include "canvas/canvas.h"
#include "canvas/view_transform.h"
#include "document/data_dir.h"
#include "document/file_association.h"
#include "document/qt_path.h"
#include "document/settings_file.h"
#include "model/tree_layout.h"
#include "planning/auto_sort.h"
#include "ui/actions.h"
#include "ui/canvas_widget.h"
#include "ui/canvas_wiring.h"
#include "ui/device_commands.h"
#include "ui/device_controls.h"
#include "ui/device_files.h"
#include "ui/device_panel.h"
#include "ui/draw_commands.h"
#include "ui/edit_commands.h"
#include "ui/file_commands.h"
#include "ui/icons.h"
#include "ui/job_preview.h"
#include "ui/layer_colors.h"
#include "ui/layer_panel.h"
#include "ui/object_tree_model.h"
#include "ui/ordering_commands.h"
#include "ui/output_scheme.h"
#include "ui/planning_commands.h"
#include "ui/qt_host.h"
#include "ui/settings_commands.h"
#include "ui/sort_scheme_dialog.h"
#include "ui/twips.h"

#ifndef LASMIRA_VERSION
#define LASMIRA_VERSION "0"
#endif

namespace lasmira {

namespace {

// Design sizes, twips.
constexpr double SideTabsWidthTw = 4050;
constexpr double MinWindowWidthTw = 400;
constexpr double MinWindowHeightTw = 300;
constexpr double WindowHeightReserveTw = 430;
constexpr double TreeReserveTw = 1750;
constexpr double Tree2ReserveTw = 60;
constexpr double FrameGapTw = 75;

// The ordering buttons under the object tree, Command16_0..7.
struct OrderButtonSpec {
    const char* tip;
    const char* image;
};
constexpr OrderButtonSpec OrderButtons[] = {
    {"顶端", "OrderTop"},         {"上移", "OrderUp"},       {"下移", "OrderDown"},
    {"底端", "OrderBottom"},      {"重新排序", "Taxis"},     {"移动起点", "OrderStart"},
    {"切换方向", "OrderReverse"}, {"端点连接", "OrderJoin"},
};

// The device file buttons under the file tree, Command17_0..3.
constexpr const char* FileButtons[] = {"刷新", "修改", "删除", "格式化"};

// Runs one step of a sequence whose steps are independent: a failing step
// is skipped and the sequence goes on.
template <class F>
void step(F&& f) {
    try {
        f();
    } catch (...) {
    }
}

// The work-table outline over the canvas: a light grey frame 4 pixels wide.
class TableOutline : public QWidget {
public:
    explicit TableOutline(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("Shape6"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QPen pen(QColor(0xC0, 0xC0, 0xC0), 4);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
};

// A tab page whose children are placed by the main window.
class TabPage : public QWidget {
public:
    TabPage(std::function<void()> relayout, QWidget* parent)
        : QWidget(parent), relayout_(std::move(relayout)) {}

protected:
    void resizeEvent(QResizeEvent*) override {
        if (relayout_) relayout_();
    }

private:
    std::function<void()> relayout_;
};

}  // namespace

// The client area below the tool bars; its children are placed by hand, in
// the proportions of the window's design.
class MainWindow::ClientArea : public QWidget {
public:
    explicit ClientArea(MainWindow* owner) : QWidget(owner), owner_(owner) {}

protected:
    void resizeEvent(QResizeEvent*) override { owner_->layoutClient(); }

private:
    MainWindow* owner_;
};

ClientLayout computeClientLayout(int clientWidth, int clientHeight, int tabWidth, double dpi) {
    ClientLayout l;
    const int h = std::max(0, clientHeight);
    const int w = std::max(0, clientWidth - 12 - tabWidth);
    l.canvas = QRect(0, 0, w, h);
    l.tabs = QRect(w + 6, 0, tabWidth, h);
    l.panelHeight = std::max(0, h - 35);
    l.tree1Height = std::max(0, l.panelHeight - twipsToPixels(TreeReserveTw, dpi));
    l.tree2Height = std::max(0, l.tree1Height - twipsToPixels(Tree2ReserveTw, dpi));
    l.frame7Top = l.tree1Height + twipsToPixels(FrameGapTw, dpi);
    l.frame6Top = l.tree2Height + twipsToPixels(FrameGapTw, dpi);
    return l;
}

QRect initialPlacement(const QRect& screen, const QRect& available, double dpi) {
    const int height = screen.height() - twipsToPixels(WindowHeightReserveTw, dpi);
    return QRect(available.left(), available.top(), available.width(),
                 std::clamp(height, 1, std::max(1, available.height())));
}

MainWindow::MainWindow(Workspace& ws, GeometryService& geo, QSettings& recentStore, QWidget* parent)
    : QMainWindow(parent), ws_(ws), geo_(geo), recentStore_(recentStore) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("lasmira"));
    const double dpi = logicalDpi();
    setMinimumSize(twipsToPixels(MinWindowWidthTw, dpi), twipsToPixels(MinWindowHeightTw, dpi));

    const qreal dpr = screen() ? screen()->devicePixelRatio() : 1.0;
    paintImageLists(images_, dpr);
    setWindowIcon(QIcon(paintImage(QStringLiteral("S8"), 64, 1.0)));

    buildActions();
    buildClient();
    buildStatusBar();

    statusTimer_ = new QTimer(this);
    statusTimer_->setObjectName(QStringLiteral("Timer1"));
    statusTimer_->setInterval(350);
    connect(statusTimer_, &QTimer::timeout, this, &MainWindow::Timer1_Timer);

    host_ = std::make_unique<QtHost>(this, promptLabel_, [this] { DrawAll(); });
    canvas_ = std::make_unique<Canvas>(ws_, *canvasWidget_, *host_);
    wireCanvas(CanvasWiringParts{ws_, *canvas_, *canvasWidget_, actions_, *layerPanel_, images_,
                                 *tableOutline_, *objectTree_, *treeModel_, *statusPanels_[1],
                                 *statusPanels_[2], *this});
    setPicture6Color(layerColor(ws_.Layers[0].Color));

    updateAssociation = [] {
        updateFileAssociation(fromQtPath(QCoreApplication::applicationFilePath()));
    };

    // Buttons whose action is a pop-up menu of this window.
    actions_.setButtonHandler(ActionId::ButtonEngraving, [this] {
        popupMenu(actions_.menu(ActionId::MenuCreateEngraving), ActionId::ButtonEngraving);
    });
    actions_.setButtonHandler(ActionId::ButtonEngravingLayer, [this] {
        popupMenu(actions_.menu(ActionId::MenuEngravingLayer), ActionId::ButtonEngravingLayer);
    });
    actions_.setButtonHandler(ActionId::ButtonCuttingLayer, [this] {
        // The shield items belong to this pop-up only.
        const ActionId extra[] = {ActionId::CuttingLayerShieldBar, ActionId::CuttingLayerShield,
                                  ActionId::CuttingLayerUnshield};
        for (ActionId id : extra) actions_[id]->setVisible(true);
        popupMenu(actions_.menu(ActionId::MenuCuttingLayer), ActionId::ButtonCuttingLayer);
        for (ActionId id : extra) actions_[id]->setVisible(false);
    });
    actions_.setButtonHandler(ActionId::ButtonDrawLayer, [this] {
        popupMenu(actions_.menu(ActionId::MenuDrawLayer), ActionId::ButtonDrawLayer);
    });

    sorter_ = std::make_unique<AutoSorter>();
    actions_.bind(ActionId::AutoSort, ActionId::ButtonSort, this, [this] { showSortScheme(); });
    connect(orderButtons_[4], &QToolButton::clicked, this, &MainWindow::showSortScheme);
    // The ordering commands and the object tree's events; a child of the window.
    new OrderingCommands(OrderingParts{ws_, *canvas_, actions_, *objectTree_, *treeModel_,
                                       *layerPanel_, orderButtons_, *canvasWidget_,
                                       *statusPanels_[1], [this] { return logicalDpi(); }},
                         this);
    // Grouping, shielding, smoothing and engraving objects; a child too.
    planningCommands_ = new PlanningCommands(
        PlanningParts{ws_, *canvas_, actions_, geo_, *host_, *canvasWidget_}, this);
    attachJobPreview(actions_, ws_, *host_, this);
    devices_ = std::make_unique<DeviceCommands>(
        DeviceParts{ws_, *host_, actions_, *devicePanel_, *deviceControls_, images_,
                    *statusPanels_[0], *statusPanels_[3], *statusPanels_[4], *this, recentStore_},
        nullptr);

    fileCommands_ = std::make_unique<FileCommands>(
        FileCommandParts{ws_, geo_, *host_, *canvas_, *sorter_, *layerPanel_, actions_, *this,
                         orderGrid_, promptLabel_});
    // The Edit menu's commands and the command line; a child of the window.
    new EditCommands(
        {*canvas_, actions_, *canvasView_, *commandLine_, fileCommands_->workflow().hooks(), this},
        this);
    // Every change the undo list records (a commit, undo, redo, delete) is
    // followed by the caption and the document summary.
    {
        CommandSession& session = canvas_->commands();
        session.undoChanged = [this, shown = std::move(session.undoChanged)] {
            if (shown) shown();
            fileCommands_->scheduleCaption();
        };
    }
    fileCommands_->summaryChanged = [this] { layoutClient(); };
    // The Settings menu's parameter dialogs and factory parameters; a child too.
    settingsCommands_ = new SettingsCommands(
        SettingsCommandParts{ws_, actions_, *layerPanel_, *host_, recentStore_,
                             [this] { return deviceLink(); }, this, [this] { close(); }},
        this);
    // The Draw menu's tools; a child too.
    drawCommands_ = new DrawCommands(
        {*canvas_, actions_, geo_, [this] { fileCommands_->scheduleCaption(); }}, this);

    // The controller's file store (tab 3) and the output scheme with the
    // download; children of the window. The status timer is off while a
    // transfer runs.
    deviceFiles_ =
        new DeviceFiles(DeviceFilesParts{ws_, actions_, *sideTabs_, *deviceFileTree_, *label8_,
                                         *progressBar2_, deviceFileButtons_, images_.ImageList1,
                                         *host_, devices_->clock(), [this] { return deviceLink(); },
                                         [this] { return fileCommands_->confirmDiscard(); },
                                         [this] { fileCommands_->newUntitledDocument(); },
                                         [this] {
                                             sorter_->sortAll(ws_, *host_, ws_.Config.SortScheme);
                                             FitView();
                                             DrawAll();
                                         },
                                         [this](const QString& text) {
                                             fileCommands_->label7()->setText(text);
                                             layoutClient();
                                         },
                                         [this] { LoadColor(); }},
                        this);
    // The one device link serves every port: the store listens to it for good.
    deviceFiles_->attach(&devices_->link());
    devices_->setRefreshFiles([this] { deviceFiles_->Dev_Refresh(); });
    const auto pauseStatus = [this] { devices_->poller().suspend(); };
    const auto resumeStatus = [this] { devices_->poller().resume(); };
    outputScheme_ = new OutputScheme(
        OutputSchemeParts{ws_, *canvas_, actions_, *deviceFiles_, *host_, devices_->clock(), this,
                          [this] { return deviceLink(); }, pauseStatus, resumeStatus,
                          [this] { sideTabs_->setCurrentIndex(2); }, [this] { LoadColor(); }},
        this);

    // Built from the Chinese texts; each one is recorded as its source, then
    // the stored language applies.
    for (const Language l : {Language::Chinese, Language::English})
        actions_.onTriggered(
            l == Language::Chinese ? ActionId::LanguageChinese : ActionId::LanguageEnglish, this,
            [this, l] {
                setLanguage(l);
                storeLanguage(recentStore_, language_.current());
            });
    retranslateTree(*this);
    setLanguage(storedLanguage(recentStore_));
}

void MainWindow::setLanguage(Language language) {
    language_.apply(language);
    const bool english = language_.current() == Language::English;
    actions_[ActionId::LanguageChinese]->setChecked(!english);
    actions_[ActionId::LanguageEnglish]->setChecked(english);
    if (treeModel_) treeModel_->setLanguage(language_.current());
    retranslateTree(*this);
    fitSideTabPictures();
}

void MainWindow::fitSideTabPictures() {
    if (!sideTabs_) return;
    QTabBar* bar = sideTabs_->tabBar();
    const auto count = std::min<std::size_t>(sideTabPictures_.size(), std::size_t(bar->count()));
    for (std::size_t i = 0; i < count; ++i) bar->setTabIcon(int(i), sideTabPictures_[i]);
    // A tab's outer padding may be cut by a few pixels without hiding any of
    // its caption (the Chinese captions with pictures need 2 more than the
    // panel's 270).
    constexpr int slack = 4;
    if (bar->sizeHint().width() <= sideTabs_->width() + slack) return;
    for (int i = 0; i < int(count); ++i) bar->setTabIcon(i, QIcon());
}

void MainWindow::Shield_Layer() { planningCommands_->shield(); }
void MainWindow::Unshield_Layer() { planningCommands_->unshield(); }

MainWindow::~MainWindow() {
    // The file store lets go of the link before the link goes.
    if (deviceFiles_) deviceFiles_->attach(nullptr);
    // Program exit: a held laser or jog is released while the link still
    // exists; the device features go before the panel they fill.
    devices_.reset();
    // The canvas logic goes before its widget.
    if (canvasWidget_) canvasWidget_->setCanvas(nullptr);
}

void MainWindow::showSortScheme() {
    SortSchemeDialog dialog(ws_, *sorter_, *host_, promptLabel_, this);
    dialog.exec();
}

double MainWindow::logicalDpi() const {
    const QScreen* s = screen();
    const double dpi = s ? s->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

int MainWindow::tabWidth() const { return twipsToPixels(SideTabsWidthTw, logicalDpi()); }

// ---------------------------------------------------------------- menus and tool bars

QAction* MainWindow::action(const QString& objectName) const {
    const auto id = actionByName(objectName);
    return id ? actions_[*id] : nullptr;
}

QMenu* MainWindow::menu(const QString& objectName) const {
    const auto id = actionByName(objectName);
    return id ? actions_.menu(*id) : nullptr;
}

void MainWindow::buildActions() {
    topBar_ = new QToolBar(QStringLiteral("Toolbar3"), this);
    topBar_->setObjectName(QStringLiteral("Toolbar3"));
    topBar_->setMovable(false);
    topBar_->setFloatable(false);
    topBar_->setIconSize(QSize(24, 24));
    addToolBar(Qt::TopToolBarArea, topBar_);

    leftBar_ = new QToolBar(QStringLiteral("Toolbar4"), this);
    leftBar_->setObjectName(QStringLiteral("Toolbar4"));
    leftBar_->setMovable(false);
    leftBar_->setFloatable(false);
    leftBar_->setOrientation(Qt::Vertical);
    leftBar_->setIconSize(QSize(24, 24));
    addToolBar(Qt::LeftToolBarArea, leftBar_);

    actions_.build(*menuBar(), *topBar_, *leftBar_, images_.ImageList3);

    // "SelMode": a click leaves any view mode; the arrow opens the
    // selection-mode menu. The menu goes on the button, not the action: an
    // action owning a menu would take over that menu's entry in the View menu.
    if (auto* tb = qobject_cast<QToolButton*>(
            topBar_->widgetForAction(actions_[ActionId::ButtonSelectionMode]))) {
        tb->setMenu(actions_.menu(ActionId::MenuSelectionMode));
        tb->setPopupMode(QToolButton::MenuButtonPopup);
    }

    // The current drawing layer's colour, right under its button.
    drawLayerSwatch_ = new QLabel(leftBar_);
    drawLayerSwatch_->setObjectName(QStringLiteral("Picture6"));
    drawLayerSwatch_->setToolTip(uiText("当前绘制图层"));
    drawLayerSwatch_->setFixedSize(24, 12);
    drawLayerSwatch_->setCursor(Qt::PointingHandCursor);
    drawLayerSwatch_->installEventFilter(this);
    auto* holder = new QWidget(leftBar_);
    auto* hl = new QHBoxLayout(holder);
    hl->setContentsMargins(4, 1, 4, 3);
    hl->addWidget(drawLayerSwatch_, 0, Qt::AlignCenter);
    const QList<QAction*> left = leftBar_->actions();
    const qsizetype layerAt = left.indexOf(actions_[ActionId::ButtonDrawLayer]);
    leftBar_->insertWidget(left.value(layerAt + 1), holder);

    actions_.onTriggered(ActionId::FileExit, this, [this] { close(); });
    for (int i = 0; i < 8; ++i)
        actions_.onTriggered(nth(ActionId::DrawLayer0, i), this, [this, i] { chooseDrawLayer(i); });
    actions_.onTriggered(ActionId::About, this, [this] { showAbout(); });
}

bool MainWindow::attachDevice(const QString& port, QString& error) {
    return devices_->attachDevice(port, error);
}

sim::Simulator* MainWindow::simulator() const { return devices_->simulator(); }

DeviceLink* MainWindow::deviceLink() const { return devices_ ? &devices_->link() : nullptr; }

void MainWindow::ScanPorts() { devices_->ScanPorts(); }

void MainWindow::ImageCombo2_Click(int index) { devices_->ImageCombo2_Click(index); }

void MainWindow::Command12_Click() { devices_->Command12_Click(); }

void MainWindow::changeEvent(QEvent* event) {
    // Nothing stays held while the window is not the operator's.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && deviceControls_)
        deviceControls_->releaseHeld();
    if (event->type() == QEvent::LanguageChange && layerPanel_) {
        retranslateTree(*this);
        fitSideTabPictures();
    }
    QMainWindow::changeEvent(event);
}

QMenu* MainWindow::createPopupMenu() {
    // The tool bars are fixed; no menu for hiding them.
    return nullptr;
}

void MainWindow::showAbout() {
    QMessageBox::about(this, uiText("关于 lasmira"),
                       uiText("<p><b>lasmira</b> %1</p>"
                              "<p>激光切割与雕刻机的 CAM 与设备控制程序。</p>"
                              "<p>许可证：GPL-3.0-or-later</p>")
                           .arg(QStringLiteral(LASMIRA_VERSION)));
}

void MainWindow::buttonClick(const QString& key) {
    if (const auto id = buttonByKey(key)) actions_.click(*id);
}

void MainWindow::setButtonHandler(const QString& key, std::function<void()> handler) {
    if (const auto id = buttonByKey(key)) actions_.setButtonHandler(*id, std::move(handler));
}

void MainWindow::popupMenu(QMenu* m, ActionId button) {
    if (!m) return;
    QPoint at = QCursor::pos();
    const bool top = actionSpec(button).place == ActionPlace::TopBar;
    QToolBar* bar = top ? topBar_ : leftBar_;
    if (QWidget* w = bar->widgetForAction(actions_[button]); w && w->isVisible())
        at = w->mapToGlobal(top ? w->rect().bottomLeft() : w->rect().topRight());
    m->exec(at);
}

void MainWindow::chooseDrawLayer(int layer) {
    for (int i = 0; i < 8; ++i) actions_[nth(ActionId::DrawLayer0, i)]->setChecked(i == layer);
    ws_.Doc.CurrentLayer = static_cast<std::uint8_t>(layer);
    setPicture6Color(layerColor(ws_.Layers[static_cast<std::size_t>(layer)].Color));
}

void MainWindow::setPicture6Color(const QColor& color) {
    drawLayerSwatch_->setProperty("color", color);
    drawLayerSwatch_->setStyleSheet(
        QStringLiteral("QLabel { background-color: %1; border: 1px solid #5f6b73; }")
            .arg(color.name()));
}

QColor MainWindow::picture6Color() const {
    return drawLayerSwatch_->property("color").value<QColor>();
}

// ---------------------------------------------------------------- client area

void MainWindow::buildClient() {
    clientArea_ = new ClientArea(this);
    clientArea_->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(clientArea_);

    // The canvas: white, persistent drawing surface.
    canvasWidget_ = new CanvasWidget(ws_, clientArea_);
    canvasView_ = canvasWidget_;
    canvasView_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(canvasView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        actions_.menu(ActionId::MenuEdit)->popup(canvasView_->mapToGlobal(pos));
    });

    tableOutline_ = new TableOutline(canvasView_);

    commandLine_ = new QLineEdit(canvasView_);
    commandLine_->setObjectName(QStringLiteral("Text1"));
    QFont song;
    song.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    song.setPointSizeF(10.5);
    commandLine_->setFont(song);
    commandLine_->setFrame(false);
    commandLine_->hide();

    promptLabel_ = new QLabel(canvasView_);
    promptLabel_->setObjectName(QStringLiteral("Label2"));
    promptLabel_->setProperty("tag", QStringLiteral("正在读取数据，已取得图形单元:"));
    promptLabel_->setFrameShape(QFrame::Panel);
    promptLabel_->setFrameShadow(QFrame::Sunken);
    promptLabel_->setAutoFillBackground(true);
    promptLabel_->setMargin(2);
    promptLabel_->installEventFilter(this);
    promptLabel_->hide();

    sideTabs_ = new QTabWidget(clientArea_);
    sideTabs_->setObjectName(QStringLiteral("SSTab1"));
    sideTabs_->setDocumentMode(false);
    sideTabs_->setUsesScrollButtons(false);
    sideTabs_->tabBar()->setExpanding(true);

    const auto relayout = [this] { layoutClient(); };

    // Tab 0 "顺序": the object tree and the ordering buttons.
    auto* page0 = new TabPage(relayout, sideTabs_);
    treeModel_ = new ObjectTreeModel(ws_.Tree, images_.ImageList4, this);
    objectTree_ = new QTreeView(page0);
    objectTree_->setObjectName(QStringLiteral("TreeView1"));
    objectTree_->setModel(treeModel_);
    objectTree_->setHeaderHidden(true);
    objectTree_->setUniformRowHeights(true);
    objectTree_->setIconSize(QSize(16, 16));
    objectTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(treeModel_, &QAbstractItemModel::modelReset, this, &MainWindow::expandFlaggedNodes);
    connect(objectTree_, &QTreeView::expanded, this,
            [this](const QModelIndex& i) { ws_.Tree.setExpanded(treeModel_->nodeOf(i), true); });
    connect(objectTree_, &QTreeView::collapsed, this,
            [this](const QModelIndex& i) { ws_.Tree.setExpanded(treeModel_->nodeOf(i), false); });
    orderFrame_ = new QFrame(page0);
    orderFrame_->setObjectName(QStringLiteral("Frame7"));
    auto* grid7 = new QGridLayout(orderFrame_);
    orderGrid_ = grid7;
    grid7->setContentsMargins(0, 0, 0, 0);
    grid7->setSpacing(4);
    for (int i = 0; i < 8; ++i) {
        auto* b = new QToolButton(orderFrame_);
        orderButtons_[static_cast<std::size_t>(i)] = b;
        b->setObjectName(QStringLiteral("Command16_%1").arg(i));
        b->setToolTip(QString::fromUtf8(OrderButtons[i].tip));
        b->setIcon(QIcon(paintImage(QString::fromLatin1(OrderButtons[i].image), 24)));
        b->setIconSize(QSize(24, 24));
        b->setMinimumSize(40, 32);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        grid7->addWidget(b, i / 4, i % 4);
    }
    sideTabs_->addTab(page0, uiText("顺序"));

    // Tab 1 "图层": the layer panel.
    auto* page1 = new TabPage(relayout, sideTabs_);
    layerPanel_ = new LayerPanel(ws_, images_, page1);
    connect(layerPanel_, &LayerPanel::colorsRebuilt, this, [this] {
        treeModel_->refreshImages();
        DrawAll();
    });
    connect(layerPanel_, &LayerPanel::currentLayerColorChanged, this,
            &MainWindow::setPicture6Color);
    sideTabs_->addTab(page1, uiText("图层"));

    // Tab 2 "操作": the device panel.
    auto* page2 = new TabPage(relayout, sideTabs_);
    devicePanel_ = new DevicePanel(images_, logicalDpi(), page2);
    deviceControls_ = new DeviceControls(devicePanel_->controlFrame());
    sideTabs_->addTab(page2, uiText("操作"));

    // Tab 3 "文档": the controller's file store and its buttons.
    auto* page3 = new TabPage(relayout, sideTabs_);
    deviceFileTree_ = new QTreeWidget(page3);
    deviceFileTree_->setObjectName(QStringLiteral("TreeView2"));
    deviceFileTree_->setHeaderHidden(true);
    deviceFileTree_->setColumnCount(1);
    deviceFileTree_->setIconSize(QSize(16, 16));
    deviceFileFrame_ = new QFrame(page3);
    deviceFileFrame_->setObjectName(QStringLiteral("Frame6"));
    auto* row6 = new QHBoxLayout(deviceFileFrame_);
    row6->setContentsMargins(0, 0, 0, 0);
    row6->setSpacing(4);
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(FileButtons[i]), deviceFileFrame_);
        b->setObjectName(QStringLiteral("Command17_%1").arg(i));
        b->setToolTip(QString::fromUtf8(FileButtons[i]));
        row6->addWidget(b);
        deviceFileButtons_[static_cast<std::size_t>(i)] = b;
    }
    label8_ = new QLabel(page3);
    label8_->setObjectName(QStringLiteral("Label8"));
    label8_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    progressBar2_ = new QProgressBar(page3);
    progressBar2_->setObjectName(QStringLiteral("ProgressBar2"));
    progressBar2_->setTextVisible(false);
    progressBar2_->hide();
    sideTabs_->addTab(page3, uiText("文档"));
}

void MainWindow::buildStatusBar() {
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(statusBar_);
    const char* const texts[] = {"", "", "", "当前加工时间：", "上次加工时间："};
    const int stretch[] = {3, 2, 2, 2, 2};
    for (int i = 0; i < 5; ++i) {
        auto* l = new QLabel(QString::fromUtf8(texts[i]), statusBar_);
        l->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(i + 1));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(60);
        l->setMargin(1);
        statusBar_->addPermanentWidget(l, stretch[i]);
        statusPanels_[static_cast<std::size_t>(i)] = l;
    }
}

void MainWindow::layoutClient() {
    if (!clientArea_ || !sideTabs_) return;
    if (isMinimized()) return;
    const double dpi = logicalDpi();
    const ClientLayout l =
        computeClientLayout(clientArea_->width(), clientArea_->height(), tabWidth(), dpi);
    canvasView_->setGeometry(l.canvas);
    if (sideTabs_->geometry() != l.tabs) {
        sideTabs_->setGeometry(l.tabs);
        fitSideTabPictures();
    }

    // Pages are as wide as the tab widget lets them be.
    const int pageWidth = std::max(
        0, sideTabs_->currentWidget() ? sideTabs_->currentWidget()->width() : l.tabs.width() - 4);
    const int inner = std::max(0, pageWidth - 4);
    // Frame7 (ordering buttons and the summary) gets at least the height its
    // contents need at this width; the tree above gives way.
    int tree1Height = l.tree1Height;
    int frame7Top = l.frame7Top;
    int frame7Height = std::max(0, l.panelHeight - l.frame7Top - 2);
    if (QLayout* grid = orderFrame_->layout()) {
        const int need = grid->hasHeightForWidth() ? grid->totalHeightForWidth(inner)
                                                   : grid->totalSizeHint().height();
        const int missing = std::min(need - frame7Height, tree1Height / 2);
        if (missing > 0) {
            tree1Height -= missing;
            frame7Top -= missing;
            frame7Height += missing;
        }
    }
    objectTree_->setGeometry(2, 2, inner, tree1Height);
    orderFrame_->setGeometry(2, 2 + frame7Top, inner, frame7Height);
    layerPanel_->setGeometry(0, 0, pageWidth, l.panelHeight);
    devicePanel_->setGeometry(2, 2, inner, l.panelHeight);
    deviceFileTree_->setGeometry(2, 2, inner, l.tree2Height);
    deviceFileFrame_->setGeometry(2, 2 + l.frame6Top, inner, 30);
    label8_->setGeometry(4, 2 + l.frame6Top + 34, inner - 4, 72);
    progressBar2_->setGeometry(2, 2 + l.frame6Top + 34 + 74, inner, 12);

    placeCommandPanel();
}

void MainWindow::placeCommandPanel() {
    // The command prompt and the command line sit at the bottom of the canvas.
    const int h = std::max(promptLabel_->sizeHint().height(), commandLine_->sizeHint().height());
    const int y = std::max(0, canvasView_->height() - h - 4);
    promptLabel_->adjustSize();
    promptLabel_->move(4, y);
    // The command line's own layout (ControlState 2).
    if (canvas_) canvas_->commands().ControlState(2);
}

void MainWindow::placeShape6() {
    const PixelRect r = tableOutline(ws_.Doc, ws_.Config.TableWidth, ws_.Config.TableHeight);
    tableOutline_->setGeometry(roundToInt32(r.Left), roundToInt32(r.Top), roundToInt32(r.Width),
                               roundToInt32(r.Height));
    tableOutline_->show();
}

void MainWindow::expandFlaggedNodes() {
    // Walk down through expanded nodes only: the shapes under a collapsed
    // layer are never visited.
    std::function<void(NodeId)> walk = [&](NodeId parent) {
        for (NodeId c : ws_.Tree.children(parent)) {
            if (!ws_.Tree.node(c).Expanded) continue;
            objectTree_->expand(treeModel_->indexOf(c));
            walk(c);
        }
    };
    walk(NoNode);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == promptLabel_ && event->type() == QEvent::MouseButtonPress) {
        commandLine_->setFocus();
        return false;
    }
    if (watched == drawLayerSwatch_ && event->type() == QEvent::MouseButtonRelease) {
        popupMenu(actions_.menu(ActionId::MenuDrawLayer), ActionId::ButtonDrawLayer);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- operations

void MainWindow::FileOpen(const QString& path) { fileCommands_->FileOpen(path); }

const QStringList& MainWindow::fileOpenRequests() const { return fileCommands_->openRequests(); }

void MainWindow::DrawAll() {
    canvas_->DrawAll();
    // Every change to the drawing ends in a redraw: the caption's modified
    // flag follows.
    if (fileCommands_) fileCommands_->scheduleCaption();
}

void MainWindow::IniColor() { layerPanel_->IniColor(); }
void MainWindow::LoadColor() { layerPanel_->LoadColor(); }

void MainWindow::Timer1_Timer() {
    // Only the device status poller's tick: polling and the run clock live
    // below the user interface.
    if (devices_) devices_->Timer1_Timer();
}

QString MainWindow::recentFile(int i) const { return fileCommands_->recentFile(i); }

void MainWindow::setRecentFile(int i, const QString& path) {
    fileCommands_->setRecentFile(i, path);
}

// ---------------------------------------------------------------- load and close

void MainWindow::windowLoad() {
    // 1. The canvas, the tree and the serial port are reached through this window.
    // 2. Settings: work table, pulse constants, geometry service set-up.
    step([&] {
        loadSettingsFile(dataFile(ws_.DataDir, SettingsFileName), ws_.Config);
        applySettings(ws_, geo_);
        devices_->applyDelays();
    });
    // 3. Tab pictures.
    step([&] {
        const char* const keys[] = {"S0", "S1", "S8", "S9"};
        for (std::size_t i = 0; i < 4; ++i)
            sideTabPictures_[i] = images_.ImageList1.icon(QString::fromLatin1(keys[i]));
        fitSideTabPictures();
    });
    // 4. The device file tree holds its root only.
    step([&] {
        deviceFileTree_->clear();
        auto* root = new QTreeWidgetItem(deviceFileTree_, QStringList{uiText("设备文件夹")});
        root->setData(0, Qt::UserRole, QStringLiteral("F0"));
        root->setIcon(0, images_.ImageList1.icon(QStringLiteral("S11")));
    });
    // 5. The device parameters held in memory, in the device panel.
    step([&] { Command12_Click(); });
    // 6. Layer colours, pens, layer buttons and list.
    step([&] { IniColor(); });
    // 7. Object tree roots and layer nodes; no group in any layer.
    step([&] {
        clearTreeToRoots(ws_.Tree, ws_.Config.RootOrder);
        for (LayerGroups& lg : ws_.Doc.Groups) {
            lg.LastGroup = -1;
            lg.Groups.clear();
        }
    });
    // 8. Recent files.
    step([&] {
        const RecentFiles::Captions captions = RecentFiles::load(recentStore_);
        fileCommands_->setRecentFiles({captions.begin(), captions.end()});
    });
    // 9. Placement: top-left of the screen, full width, height less 430 twips.
    step([&] {
        if (const QScreen* s = screen()) {
            placement_ = initialPlacement(s->geometry(), s->availableGeometry(), logicalDpi());
            setGeometry(placement_);
        }
        // Lay the window out now, so the canvas has its size for the fit.
        if (layout()) {
            layout()->invalidate();
            layout()->activate();
        }
        layoutClient();
    });
    // 10. The device panel's sections in their start state.
    step([&] { devicePanel_->startState(); });
    // 11. Fit the view to the drawing extent (the work table) and outline the table.
    step([&] {
        lasmira::FitView(ws_.Doc, canvasView_->width(), canvasView_->height());
        placeShape6();
    });
    // 12. Side tab "操作".
    step([&] { sideTabs_->setCurrentIndex(2); });
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (placedWithFrame_ || placement_.isNull()) return;
    placedWithFrame_ = true;
    // The placement is meant for the whole window, frame included; once the
    // window system has framed the window, shrink it to fit.
    QTimer::singleShot(0, this, [this] {
        if (size() != placement_.size()) return;  // resized meanwhile: leave it
        const QSize extra = frameGeometry().size() - geometry().size();
        if (extra.width() <= 0 && extra.height() <= 0) return;
        resize(placement_.size() - extra);
        move(placement_.topLeft());
    });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (deviceControls_) deviceControls_->releaseHeld();
    if (!closeDone_ && fileCommands_) {
        // A read in progress is cancelled first; the window closes once it
        // has stopped.
        if (fileCommands_->reading()) {
            fileCommands_->cancelReading();
            QTimer::singleShot(50, this, &QWidget::close);
            event->ignore();
            return;
        }
        if (!fileCommands_->confirmDiscard()) {
            event->ignore();
            return;
        }
    }
    runCloseSequence();
    event->accept();
}

void MainWindow::runCloseSequence() {
    if (closeDone_) return;
    closeDone_ = true;
    // 1. The recent-file section is rewritten from the captions.
    step([&] {
        RecentFiles::Captions captions;
        for (int i = 0; i < RecentFiles::Count; ++i)
            captions[static_cast<std::size_t>(i)] = recentFile(i);
        RecentFiles::save(recentStore_, captions);
    });
    // 2. The layer pens.
    step([&] { layerPanel_->deletePens(); });
    // 3. Settings, then the file association; failures are ignored.
    step([&] { saveSettingsFile(dataFile(ws_.DataDir, SettingsFileName), ws_.Config); });
    step([&] {
        if (updateAssociation) updateAssociation();
    });
    // 4. The process ends when its last window has closed.
    emit closed();
}

}  // namespace lasmira

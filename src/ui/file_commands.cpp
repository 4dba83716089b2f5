#include "ui/file_commands.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <algorithm>

#include "canvas/canvas.h"
#include "document/qt_path.h"
#include "planning/auto_sort.h"
#include "ui/bitmap_properties_dialog.h"
#include "ui/layer_panel.h"
#include "ui/main_window.h"
#include "ui/qt_host.h"
#include "ui/recent_files.h"

namespace lasmira {

namespace {

constexpr const char* OpenFilter =
    "All Files (*.*)|*.*|QXL/DXF/PLT/DST/BMP/WXZ "
    "Files(*.qxl/*.dxf/*.plt/*wxz/*.dst/*.bmp)|*.qxl;*.dxf;*.plt;*.dst;*.bmp;*.wxz|";
constexpr const char* SaveAsFilter = "qxl Files(*.qxl)|*.qxl|wxz Files(*.wxz)|*.wxz|";
constexpr const char* PltFilter = "PLT Files(*.plt)|*.plt";

std::string utf8(const QString& s) { return s.toStdString(); }

// The proposed name of a save dialog, in the save target's folder when
// there is one.
QString proposedFile(const QString& saveTarget, const char* fallback, const char* extension) {
    const QString name = QString::fromStdString(proposedBaseName(utf8(saveTarget), fallback)) +
                         QString::fromLatin1(extension);
    if (saveTarget.isEmpty()) return name;
    const QFileInfo info(saveTarget);
    return QDir(info.absolutePath()).filePath(name);
}

}  // namespace

FileDialogSpec openDialogSpec(const QString& saveTarget) {
    FileDialogSpec s;
    s.kind = FileDialogSpec::Kind::Open;
    s.filter = QString::fromUtf8(OpenFilter);
    s.filterIndex = 2;
    s.fileName = saveTarget;
    s.hideReadOnly = true;
    return s;
}

FileDialogSpec saveAsDialogSpec(const QString& saveTarget) {
    FileDialogSpec s;
    s.kind = FileDialogSpec::Kind::Save;
    s.filter = QString::fromUtf8(SaveAsFilter);
    s.filterIndex = 1;
    s.fileName = proposedFile(saveTarget, NewQxlBaseName, ".qxl");
    s.overwritePrompt = true;
    return s;
}

FileDialogSpec pltDialogSpec(const QString& saveTarget) {
    FileDialogSpec s;
    s.kind = FileDialogSpec::Kind::Save;
    s.filter = QString::fromUtf8(PltFilter);
    s.filterIndex = 1;
    s.fileName = proposedFile(saveTarget, NewPltBaseName, ".plt");
    s.overwritePrompt = true;
    return s;
}

FileCommands::FileCommands(MainWindow& window) : window_(window) {
    Workspace& ws = window_.workspace();

    // Label7: the document summary under the ordering buttons.
    if (auto* frame7 = window_.findChild<QFrame*>(QStringLiteral("Frame7"))) {
        label7_ = new QLabel(frame7);
        label7_->setObjectName(QStringLiteral("Label7"));
        label7_->setWordWrap(true);
        label7_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (auto* grid = qobject_cast<QGridLayout*>(frame7->layout()))
            grid->addWidget(label7_, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
    }

    WorkflowHooks hooks;
    hooks.clearSelection = [this] { window_.ClearSelection(); };
    hooks.hideStartMarker = [this] { window_.canvas().hideStartMarker(); };
    hooks.fitView = [this] { window_.FitView(); };
    hooks.startBitmapPlacement = [this](std::int32_t) { window_.canvas().startBitmapPlacement(); };
    hooks.refreshColours = [this] { window_.LoadColor(); };
    hooks.refreshLayerPanel = [this] {
        if (window_.layerPanel()) window_.layerPanel()->refreshFromTable();
    };
    hooks.showSummary = [this](const std::string& text) {
        if (label7_) label7_->setText(QString::fromStdString(text));
    };
    hooks.setCaption = [this](const std::string& text) {
        window_.setWindowTitle(QString::fromStdString(text));
    };
    hooks.recentFilesChanged = [this](const std::vector<std::string>& list) {
        showRecentFiles(list);
    };
    hooks.sortAfterOpen = [this](Workspace& w, Host& host, std::uint8_t scheme) {
        window_.sorter().sortAll(w, host, scheme);
    };
    hooks.showBitmapProperties = [this](std::int32_t index) { showBitmapProperties(index); };
    // Ending the running command, the placement of imported shapes (the
    // transform commands) and the smoothing of DST drawings are wired with
    // those commands; until then imported shapes stay where they were read,
    // selected, with PendingOp holding the placement's base point.
    workflow_ = std::make_unique<DocumentWorkflow>(ws, window_.geometryService(), window_.host(),
                                                   std::move(hooks));

    ActionSet& actions = window_.actions();
    const auto bind = [this, &actions](ActionId item, ActionId button, void (FileCommands::*fn)()) {
        actions.bind(item, button, this, [this, fn] { (this->*fn)(); });
    };
    bind(ActionId::FileNew, ActionId::ButtonNew, &FileCommands::newDocument);
    bind(ActionId::FileOpen, ActionId::ButtonOpen, &FileCommands::OpenFile);
    bind(ActionId::FileImport, ActionId::ButtonImport, &FileCommands::importFile);
    bind(ActionId::FileSave, ActionId::ButtonSave, &FileCommands::save);
    actions.onTriggered(ActionId::FileSaveAs, this, [this] { SaveFile(); });
    bind(ActionId::FileSavePlt, ActionId::ButtonExport, &FileCommands::saveAsPlt);
}

FileCommands::~FileCommands() = default;

QString FileCommands::saveTargetText() const { return toQtPath(workflow_->saveTarget()); }

QString FileCommands::askFile(const FileDialogSpec& request) {
    return fileDialog_ ? fileDialog_(request) : runQtFileDialog(&window_, request);
}

void FileCommands::endCommand() {
    if (const auto& end = workflow_->hooks().endCommand) end();
}

void FileCommands::newDocument() { workflow_->newDocument(); }

void FileCommands::OpenFile() {
    endCommand();
    const QString path = askFile(openDialogSpec(saveTargetText()));
    if (!path.isEmpty()) window_.FileOpen(path);
}

void FileCommands::FileOpen(const QString& path) {
    // The list starts from what the menu shows (entries keep their index
    // positions, so there may be gaps).
    std::vector<std::string> captions;
    for (int i = 0; i < RecentFiles::Count; ++i) captions.push_back(utf8(window_.recentFile(i)));
    workflow_->setRecentFiles(std::move(captions));
    workflow_->fileOpen(fromQtPath(path));
}

void FileCommands::showRecentFiles(const std::vector<std::string>& list) {
    // Entries past the new list are cleared: with gaps in the old list they
    // would otherwise keep a second copy of a path moved up.
    for (int i = 0; i < RecentFiles::Count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        window_.setRecentFile(i, k < list.size() ? QString::fromStdString(list[k]) : QString());
    }
}

void FileCommands::importFile() {
    endCommand();
    const QString path = askFile(openDialogSpec(saveTargetText()));
    if (path.isEmpty()) return;
    const bool running = commandRunning ? commandRunning() : !window_.canvas().state().idle();
    const ImportOutcome outcome = workflow_->importFile(fromQtPath(path), running);
    if (outcome == ImportOutcome::ShapesImported) window_.DrawAll();
}

void FileCommands::save() {
    if (workflow_->save() == SaveOutcome::NeedsSaveAs) SaveFile();
}

void FileCommands::SaveFile() {
    const QString path = askFile(saveAsDialogSpec(saveTargetText()));
    if (!path.isEmpty()) workflow_->saveAs(fromQtPath(path));
}

void FileCommands::saveAsPlt() {
    const QString path = askFile(pltDialogSpec(saveTargetText()));
    if (!path.isEmpty()) workflow_->savePlt(fromQtPath(path));
}

void FileCommands::showBitmapProperties(std::int32_t index) {
    Document& doc = window_.workspace().Doc;
    if (index <= 0 || doc.BitmapSelection.empty() || doc.BitmapSelection[0] != index) return;
    BitmapPropertiesDialog dialog(
        doc, [this, &doc] { window_.ComputeDrawingExtent(doc.DrawingExtent); }, &window_);
    if (bitmapRunner_)
        bitmapRunner_(dialog);
    else
        dialog.exec();
}

}  // namespace lasmira

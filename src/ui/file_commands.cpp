#include "ui/file_commands.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "canvas/canvas.h"
#include "document/qt_path.h"
#include "planning/auto_sort.h"
#include "planning/smoothing.h"
#include "ui/actions.h"
#include "ui/background_read.h"
#include "ui/bitmap_properties_dialog.h"
#include "ui/import_report_panel.h"
#include "ui/layer_panel.h"
#include "ui/qt_host.h"
#include "ui/recent_files.h"
#include "ui/translations.h"

namespace lasmira {

namespace {

// Filter pairs "caption|patterns|"; qtFilters adds the patterns to each
// caption. The open dialog starts on every format the reader knows
// (drawingFormatOf), then the drawings and the pictures on their own.
constexpr const char* OpenFilter =
    "全部支持的格式|*.qxl;*.wxz;*.dxf;*.plt;*.dst;*.svg;*.bmp;*.png;*.jpg;*.jpeg;*.gif|"
    "QXL/WXZ/DXF/PLT/DST/SVG 图形文件|*.qxl;*.wxz;*.dxf;*.plt;*.dst;*.svg|"
    "BMP/PNG/JPEG/GIF 图片|*.bmp;*.png;*.jpg;*.jpeg;*.gif|"
    "所有文件|*|";
constexpr const char* SaveAsFilter = "QXL 图形文件|*.qxl|WXZ 图形文件|*.wxz|";
constexpr const char* PltFilter = "PLT 图形文件|*.plt";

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
    s.filter = uiText(OpenFilter);
    s.filterIndex = 1;
    s.fileName = saveTarget;
    s.hideReadOnly = true;
    return s;
}

FileDialogSpec saveAsDialogSpec(const QString& saveTarget) {
    FileDialogSpec s;
    s.kind = FileDialogSpec::Kind::Save;
    s.filter = uiText(SaveAsFilter);
    s.filterIndex = 1;
    s.fileName = proposedFile(saveTarget, NewQxlBaseName, ".qxl");
    s.overwritePrompt = true;
    return s;
}

FileDialogSpec pltDialogSpec(const QString& saveTarget) {
    FileDialogSpec s;
    s.kind = FileDialogSpec::Kind::Save;
    s.filter = uiText(PltFilter);
    s.filterIndex = 1;
    s.fileName = proposedFile(saveTarget, NewPltBaseName, ".plt");
    s.overwritePrompt = true;
    return s;
}

FileCommands::FileCommands(const FileCommandParts& parts, QObject* parent)
    : QObject(parent), parts_(parts) {
    // Label7: the document summary under the ordering buttons.
    if (QGridLayout* grid = parts_.summaryGrid) {
        label7_ = new QLabel(grid->parentWidget());
        label7_->setObjectName(QStringLiteral("Label7"));
        label7_->setWordWrap(true);
        label7_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(label7_, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
    }

    Canvas& canvas = parts_.canvas;
    WorkflowHooks hooks;
    hooks.clearSelection = [&canvas] { canvas.ClearSelection(); };
    hooks.hideStartMarker = [&canvas] { canvas.hideStartMarker(); };
    hooks.fitView = [&canvas] { canvas.FitView(); };
    hooks.startBitmapPlacement = [&canvas](std::int32_t) { canvas.startBitmapPlacement(); };
    hooks.refreshColours = [this] { parts_.layerPanel.LoadColor(); };
    hooks.refreshLayerPanel = [this] { parts_.layerPanel.refreshFromTable(); };
    hooks.showSummary = [this](const std::string& text) {
        if (!label7_) return;
        label7_->setText(uiText(text));
        if (summaryChanged) summaryChanged();  // its last line stays inside the tab
    };
    hooks.setCaption = [this](const std::string& text) {
        captionBase_ = text;
        refreshCaption();
    };
    hooks.recentFilesChanged = [this](const std::vector<std::string>&) { showRecentFiles(); };
    // The sort after an open runs with the read, away from the window's
    // thread, on a drawing of its own: a sorter of its own, too.
    hooks.sortAfterOpen = [](Workspace& w, Host& host, std::uint8_t scheme) {
        AutoSorter sorter;
        sorter.sortAll(w, host, scheme);
    };
    hooks.runInBackground = [this](const std::function<void(Host&)>& work) {
        return background_->run(work);
    };
    hooks.documentReplaced = [this] {
        // Nothing of the new drawing is selected: no size of the old one.
        parts_.canvas.showSelectionSize();
        refreshCaption();
    };
    hooks.showBitmapProperties = [this](std::int32_t index) { showBitmapProperties(index); };
    // The same dialog after a picture was placed by a click, after a double
    // click on a picture and from its tree node.
    canvas.hooks().showBitmapProperties = [this](std::int32_t index) {
        showBitmapProperties(index);
    };
    hooks.showImportReport = [this](const std::filesystem::path& path, const LoadReport& report) {
        showImportReport(toQtPath(path.filename()), report);
    };
    // DST drawings are smoothed shape by shape when DstAutoSmooth is on; the
    // opener normalises afterwards.
    hooks.smoothShape = [](Workspace& w, std::int32_t n) {
        if (n < 1 || n > w.Doc.ShapeCount()) return;
        Smoother(smoothParamsOf(w.Config)).smoothShape(w.Doc.Shapes[static_cast<std::size_t>(n)]);
    };
    // Ending the running command and the placement of imported shapes are
    // wired by the edit commands (edit_commands.cpp).
    workflow_ = std::make_unique<DocumentWorkflow>(parts_.ws, parts_.geometry, parts_.host,
                                                   std::move(hooks));

    // The cancel button of a running read, next to the progress label.
    QWidget* picture1 = parts_.progressLabel ? parts_.progressLabel->parentWidget() : nullptr;
    cancelButton_ = new QPushButton(uiText("取消"), picture1);
    cancelButton_->setObjectName(QStringLiteral("cmdCancelRead"));
    cancelButton_->setToolTip(uiText("停止读取文件，保留当前图形"));
    cancelButton_->hide();
    background_ = std::make_unique<BackgroundRead>(parts_.progressLabel, cancelButton_);

    // The caption follows the modified flag shortly after each redraw
    // (changes end in one), without fingerprinting the drawing per repaint.
    captionTimer_ = new QTimer(this);
    captionTimer_->setSingleShot(true);
    captionTimer_->setInterval(150);
    // The summary follows the same way: drawing, deleting and pictures
    // change its count.
    connect(captionTimer_, &QTimer::timeout, this, [this] {
        refreshCaption();
        refreshSummary();
    });

    ActionSet& actions = parts_.actions;
    const auto bind = [this, &actions](ActionId item, ActionId button, std::function<void()> fn) {
        actions.bind(item, button, this, [fn] { fn(); });
    };
    bind(ActionId::FileNew, ActionId::ButtonNew, [this] { newDocument(); });
    bind(ActionId::FileOpen, ActionId::ButtonOpen, [this] { OpenFile(); });
    bind(ActionId::FileImport, ActionId::ButtonImport, [this] { importFile(); });
    bind(ActionId::FileSave, ActionId::ButtonSave, [this] { save(); });
    actions.onTriggered(ActionId::FileSaveAs, this, [this] { SaveFile(); });
    bind(ActionId::FileSavePlt, ActionId::ButtonExport, [this] { saveAsPlt(); });
    for (int i = 0; i < RecentFiles::Count; ++i) {
        actions.onTriggered(nth(ActionId::Recent0, i), this, [this, i] {
            const QString path = recentFile(i);
            if (!path.isEmpty()) FileOpen(path);
        });
    }
}

FileCommands::~FileCommands() = default;

QString FileCommands::saveTargetText() const { return toQtPath(workflow_->saveTarget()); }

QString FileCommands::askFile(const FileDialogSpec& request) {
    return fileDialog_ ? fileDialog_(request) : runQtFileDialog(&parts_.dialogParent, request);
}

void FileCommands::endCommand() {
    if (const auto& end = workflow_->hooks().endCommand) end();
}

bool FileCommands::modified() const { return workflow_->modified(); }

void FileCommands::scheduleCaption() {
    if (captionTimer_) captionTimer_->start();
}

bool FileCommands::reading() const { return background_->running(); }

void FileCommands::cancelReading() { background_->cancel(); }

void FileCommands::refreshCaption() {
    // A path is shown as it is; only the untitled caption has a translation.
    QString caption = captionBase_ == untitledCaption() ? uiText(captionBase_)
                                                        : QString::fromStdString(captionBase_);
    if (workflow_->modified()) caption += QLatin1Char('*');
    if (parts_.dialogParent.windowTitle() != caption) parts_.dialogParent.setWindowTitle(caption);
}

void FileCommands::refreshSummary() {
    if (!label7_) return;
    const QString text = uiText(documentSummary(parts_.ws.Doc));
    if (label7_->text() == text) return;
    label7_->setText(text);
    if (summaryChanged) summaryChanged();
}

bool FileCommands::confirmDiscard() {
    if (!workflow_->modified()) return true;
    const Answer a = parts_.host.message(SaveChangesQuestion, MessageButtons::YesNoCancel,
                                         MessageIcon::Question);
    if (a == Answer::No) return true;
    if (a != Answer::Yes) return false;
    return save();
}

void FileCommands::newDocument() {
    if (reading() || !confirmDiscard()) return;
    workflow_->newDocument();
    refreshCaption();
}

void FileCommands::newUntitledDocument() {
    workflow_->newUntitledDocument();
    refreshCaption();
}

void FileCommands::OpenFile() {
    endCommand();
    if (reading()) return;
    const QString path = askFile(openDialogSpec(saveTargetText()));
    if (!path.isEmpty()) FileOpen(path);
}

void FileCommands::FileOpen(const QString& path) {
    openRequests_.append(path);
    if (reading()) {
        parts_.host.message(FinishCommandFirstText);
        return;
    }
    // Every route into an open (the menu, a recent file, a drawing handed
    // over by a second start) ends the running command first: a placement
    // or transform in progress belongs to the drawing being replaced.
    endCommand();
    if (!confirmDiscard()) return;
    workflow_->fileOpen(fromQtPath(path));
    refreshCaption();
}

QString FileCommands::recentFile(int i) const {
    const std::vector<std::string>& list = workflow_->recentFiles();
    if (i < 0 || i >= static_cast<int>(list.size())) return {};
    return QString::fromStdString(list[static_cast<std::size_t>(i)]);
}

void FileCommands::setRecentFile(int i, const QString& path) {
    if (i < 0 || i >= RecentFiles::Count) return;
    std::vector<std::string> list = workflow_->recentFiles();
    if (static_cast<int>(list.size()) <= i) list.resize(static_cast<std::size_t>(i) + 1);
    list[static_cast<std::size_t>(i)] = utf8(path);
    workflow_->setRecentFiles(std::move(list));
    showRecentFiles();
}

void FileCommands::setRecentFiles(const std::vector<QString>& paths) {
    std::vector<std::string> list;
    for (const QString& p : paths) {
        if (static_cast<int>(list.size()) >= RecentFiles::Count) break;
        list.push_back(utf8(p));
    }
    workflow_->setRecentFiles(std::move(list));
    showRecentFiles();
}

void FileCommands::showRecentFiles() {
    // Every entry is rewritten: entries past a shorter list are cleared, so
    // a path moved up from a list with gaps leaves no second copy behind.
    bool any = false;
    for (int i = 0; i < RecentFiles::Count; ++i) {
        const QString path = recentFile(i);
        QAction* a = parts_.actions[nth(ActionId::Recent0, i)];
        // The caption is the path itself; '&' would otherwise mark a mnemonic.
        a->setText(QString(path).replace(QLatin1Char('&'), QLatin1String("&&")));
        a->setVisible(!path.isEmpty());
        any = any || !path.isEmpty();
    }
    parts_.actions[ActionId::FileRecentBar]->setVisible(any);
}

void FileCommands::importFile() {
    endCommand();
    const QString path = askFile(openDialogSpec(saveTargetText()));
    if (path.isEmpty()) return;
    const bool running = commandRunning ? commandRunning() : !parts_.canvas.state().idle();
    const ImportOutcome outcome = workflow_->importFile(fromQtPath(path), running);
    // The placement's prompt at the foot of the canvas stays in sight: the
    // report gives way while the operator places what was imported.
    const bool placing =
        outcome == ImportOutcome::ShapesImported || outcome == ImportOutcome::BitmapPlacement;
    if (placing && reportPanel_) reportPanel_->hide();
    if (outcome == ImportOutcome::ShapesImported) parts_.canvas.DrawAll();
}

bool FileCommands::save() {
    const SaveOutcome outcome = workflow_->save();
    if (outcome == SaveOutcome::NeedsSaveAs) return SaveFile();
    refreshCaption();
    return outcome == SaveOutcome::Saved;
}

bool FileCommands::SaveFile() {
    const QString path = askFile(saveAsDialogSpec(saveTargetText()));
    if (path.isEmpty()) return false;
    const bool saved = workflow_->saveAs(fromQtPath(path)) == SaveOutcome::Saved;
    refreshCaption();
    return saved;
}

void FileCommands::saveAsPlt() {
    const QString path = askFile(pltDialogSpec(saveTargetText()));
    if (!path.isEmpty()) workflow_->savePlt(fromQtPath(path));
}

void FileCommands::showImportReport(const QString& fileName, const LoadReport& report) {
    const bool cutShort = report.status == LoadStatus::Partial;
    // A drawing read in full with nothing left out needs no report to be
    // acknowledged; one already on screen shows the new drawing's.
    const bool worthShowing = cutShort || !report.importReport.skipped.empty();
    if (!worthShowing && !(reportPanel_ && reportPanel_->isVisible())) return;
    if (!reportPanel_) {
        reportPanel_ = new ImportReportPanel(&parts_.dialogParent);
        reportPanel_->setIncludeHiddenLayers(workflow_->includeHiddenLayers());
        reportPanel_->includeHiddenLayersChanged = [this](bool on) {
            workflow_->setIncludeHiddenLayers(on);
        };
    }
    reportPanel_->showReport(fileName, report.importReport, report.shapesRead,
                             cutShort ? uiText(partialReadMessage(report.shapesRead)) : QString());
    reportPanel_->show();
    reportPanel_->raise();
}

void FileCommands::showBitmapProperties(std::int32_t index) {
    Document& doc = parts_.ws.Doc;
    if (index <= 0 || doc.BitmapSelection.empty() || doc.BitmapSelection[0] != index) return;
    BitmapPropertiesDialog dialog(
        doc, [this, &doc] { parts_.canvas.ComputeDrawingExtent(doc.DrawingExtent); },
        &parts_.dialogParent);
    if (bitmapRunner_)
        bitmapRunner_(dialog);
    else
        dialog.exec();
}

}  // namespace lasmira

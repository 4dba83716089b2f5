// The File menu and the file buttons of the main window: New, Open, Import,
// Save, Save As, Save as PLT and the recent-file entries, over the document
// workflow. Also the document summary (Label7, under the ordering buttons of
// the "顺序" tab) and the bitmap-properties dialog an opened bitmap shows.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "document/workflow.h"
#include "ui/file_dialogs.h"

class QGridLayout;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace lasmira {

class ActionSet;
class AutoSorter;
class BackgroundRead;
class BitmapPropertiesDialog;
class ImportReportPanel;
class Canvas;
class LayerPanel;

// The question before New, Open and closing discard a modified drawing.
inline constexpr const char* SaveChangesQuestion = "是否保存对当前图形的修改？";

// The open dialog (Open and Import) and the two save dialogs, as the file
// commands describe them. `saveTarget` is the current save target.
FileDialogSpec openDialogSpec(const QString& saveTarget);
FileDialogSpec saveAsDialogSpec(const QString& saveTarget);
FileDialogSpec pltDialogSpec(const QString& saveTarget);

// The parts of the window the file commands use.
struct FileCommandParts {
    Workspace& ws;
    GeometryService& geometry;
    Host& host;
    Canvas& canvas;
    AutoSorter& sorter;  // the workspace's one automatic sorter
    LayerPanel& layerPanel;
    ActionSet& actions;
    QWidget& dialogParent;     // the main window: dialogs and the caption
    QGridLayout* summaryGrid;  // Frame7's grid; Label7 goes under its buttons
    // Label2: the progress of a read; the cancel button goes next to it.
    QLabel* progressLabel = nullptr;
};

class FileCommands : public QObject {
    Q_OBJECT
public:
    // Connects the File menu's items, the recent files and the tool-bar
    // buttons "New", "Open", "Import", "Save" and "Export".
    explicit FileCommands(const FileCommandParts& parts, QObject* parent = nullptr);
    ~FileCommands() override;

    // New (mnuFileNew, "New"), after the save question.
    void newDocument();
    // A new drawing for one that does not come from a file (a job read back
    // from the controller): no save target, caption "lasmira-[未命名]".
    void newUntitledDocument();
    // Open (mnuFileOpen, "Open"): ends the command, shows the open dialog
    // and opens the chosen file.
    void OpenFile();
    // FileOpen: ends the running command and, after the save question,
    // loads `path` into a new document and updates the save target, the
    // summary, the recent-file list and the caption. Every request is also
    // recorded (`openRequests`). The reading runs on a worker thread with
    // the progress label and the cancel button shown; the window keeps
    // working meanwhile.
    void FileOpen(const QString& path);

    // The save question for a modified drawing ("是否保存对当前图形的修改？",
    // Yes/No/Cancel): Yes saves (Save As when there is no native target).
    // True when the caller may go on: the drawing was not modified, was
    // saved, or the operator chose No.
    bool confirmDiscard();
    // The drawing differs from the last New, open or save.
    bool modified() const;
    // The caption with the modified flag ("*" after the name), now, or
    // shortly (after each redraw, so a burst of redraws costs one check).
    void refreshCaption();
    // The document summary under the ordering buttons from the drawing now.
    void refreshSummary();
    void scheduleCaption();
    // Whether a drawing is being read, and cancelling that read.
    bool reading() const;
    void cancelReading();
    QPushButton* cancelButton() const { return cancelButton_; }
    // Called after the summary text changed (the window lays Frame7 out again).
    std::function<void()> summaryChanged;
    const QStringList& openRequests() const { return openRequests_; }

    // The recent-file list is the workflow's; the File menu only shows it.
    // Entry i's path, "" when empty; entries keep their index positions.
    QString recentFile(int i) const;
    void setRecentFile(int i, const QString& path);
    void setRecentFiles(const std::vector<QString>& paths);
    // Import (mnuFileOpenBMP, "Import").
    void importFile();
    // Save (mnuFileSave, "Save"): the native save target without a dialog,
    // otherwise Save As. True when the drawing was written.
    bool save();
    // Save As (mnuFileSaveAs): native for names ending in "QXL", WXZ for any
    // other name. True when the drawing was written.
    bool SaveFile();
    // Save as PLT (mnuFileSaveAsPLT, "Export").
    void saveAsPlt();

    DocumentWorkflow& workflow() { return *workflow_; }
    QLabel* label7() const { return label7_; }

    // Tests answer the dialogs through these.
    void setFileDialog(FileDialogFn fn) { fileDialog_ = std::move(fn); }
    // Runs the bitmap-properties dialog; the default shows it modally.
    void setBitmapPropertiesRunner(std::function<void(BitmapPropertiesDialog&)> fn) {
        bitmapRunner_ = std::move(fn);
    }

    // The import report window, once a foreign drawing was read (else null).
    ImportReportPanel* importReportPanel() const { return reportPanel_; }

    // Whether the canvas is in a command or one of its sub-states (Import
    // refuses to start then). Empty: the canvas's CommandMode and CommandStep.
    std::function<bool()> commandRunning;

private:
    QString askFile(const FileDialogSpec& request);
    void showBitmapProperties(std::int32_t index);
    void showImportReport(const QString& fileName, const LoadReport& report);
    void showRecentFiles();
    void endCommand();
    QString saveTargetText() const;

    FileCommandParts parts_;
    QStringList openRequests_;
    std::unique_ptr<DocumentWorkflow> workflow_;
    FileDialogFn fileDialog_;
    std::function<void(BitmapPropertiesDialog&)> bitmapRunner_;
    QLabel* label7_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    ImportReportPanel* reportPanel_ = nullptr;
    std::unique_ptr<BackgroundRead> background_;
    QTimer* captionTimer_ = nullptr;
    std::string captionBase_ = ProgramCaption;
};

}  // namespace lasmira

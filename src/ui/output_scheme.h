// "数据输出(&D)...": the checks before the output scheme, the "数据输出方案"
// dialog (file name, repeat count and array, selection and start point, the
// layer grid, the parameter editor, the time estimate) and its confirm: the
// job compiled into "tempfile" and downloaded into the controller's store,
// optionally read back and compared.
#pragma once

#include <QDialog>
#include <QObject>
#include <array>
#include <functional>

#include "device/download.h"
#include "job/compiler.h"
#include "model/workspace.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace lasmira {

class ActionSet;
class Canvas;
class DeviceFiles;
class DeviceLink;
class QtHost;

// What the dialog says when the download ended with the file stored.
inline constexpr const char* DownloadVerifiedMessage = "下载完成，校验无误";
inline constexpr const char* DownloadDoneMessage = "下载完成";

// The question before a job that is larger than the work table is sent
// (sizes in mm, two decimals at most): "作业尺寸 W x H mm 大于台面 TW x TH mm，
// 确实要继续下载吗？".
std::string oversizeQuestion(double width, double height, double tableWidth, double tableHeight);

struct OutputSchemeParts {
    Workspace& ws;
    Canvas& canvas;
    ActionSet& actions;
    DeviceFiles& files;
    QtHost& host;
    Clock& clock;
    QWidget* dialogParent;
    std::function<DeviceLink*()> link;
    // The status poller is off from the create request to the end of the
    // transfer (no-ops when absent).
    std::function<void()> pauseStatus;
    std::function<void()> resumeStatus;
    std::function<void()> showDeviceFiles;  // SSTab1 to tab 3
    std::function<void()> layersChanged;    // the layer panel from LayerTable
};

class OutputSchemeDialog;

class OutputScheme : public QObject {
    Q_OBJECT
public:
    explicit OutputScheme(OutputSchemeParts parts, QObject* parent = nullptr);

    // The menu item and the tool-bar button: checks, then the dialog.
    void open();

    // The dialog runs through this (tests drive it instead of exec()).
    using DialogRunner = std::function<void(OutputSchemeDialog&)>;
    void setDialogRunner(DialogRunner run) { runDialog_ = std::move(run); }

private:
    bool preChecks();
    OutputSchemeParts parts_;
    DialogRunner runDialog_;
    std::string lastDeviceName_;
};

class OutputSchemeDialog : public QDialog {
    Q_OBJECT
public:
    OutputSchemeDialog(OutputSchemeParts& parts, DeviceLink& link, QWidget* parent);

    void confirm();  // cmdOK
    void cancel();   // cmdCancel
    const DownloadResult& result() const { return result_; }
    // Total and per-layer time of the job as it would be compiled now.
    void estimate();

private:
    void setSelectionOnly(bool on);
    void useExtent(bool selection);
    void showEntry(int e);
    bool submit(QLineEdit* box);
    void build();
    // Asks before a job larger than the work table (`job`: the compiled
    // bytes; the array counts and pitches come from the boxes). True when
    // it fits or the operator goes on.
    bool fitsTableOrGoOn(const Bytes& job);
    // Back to editing after a download that did not start.
    void editAgain();

    OutputSchemeParts& parts_;
    DeviceLink& link_;
    Extent extent_;
    OutputFilter filter_ = WholeDrawingFilter;
    bool cancelled_ = false;
    bool busy_ = false;
    int entry_ = 0;
    DownloadResult result_;

    QLineEdit* name_ = nullptr;
    QLineEdit* time_ = nullptr;
    QLineEdit* repeat_ = nullptr;
    QLineEdit* rows_ = nullptr;
    QLineEdit* rowPitch_ = nullptr;
    QLineEdit* rowGap_ = nullptr;
    QLineEdit* columns_ = nullptr;
    QLineEdit* columnPitch_ = nullptr;
    QLineEdit* columnGap_ = nullptr;
    QCheckBox* selectionOnly_ = nullptr;
    QRadioButton* wholeCorner_ = nullptr;
    QRadioButton* selectionCorner_ = nullptr;
    QCheckBox* verify_ = nullptr;
    QComboBox* layerList_ = nullptr;
    QLabel* layerSwatch_ = nullptr;
    std::array<QLineEdit*, 11> values_{};
    QLabel* estimate_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

}  // namespace lasmira

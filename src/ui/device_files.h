// Side tab 3 ("文档"): the controller's file store as a tree (TreeView2, root
// "设备文件夹" and one node per stored file), its capacity summary (Label8),
// the buttons Command17_0..3 and the device-data menu items (refresh,
// change properties, delete, format, read back into the drawing), and the
// "文件属性" dialog. The store and its operations live below the user
// interface (device/file_store.h); this class shows them and asks.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "device/file_store.h"
#include "model/workspace.h"

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace lasmira {

class ActionSet;
class DeviceLink;
class ImageList;
class QtHost;

struct DeviceFilesParts {
    Workspace& ws;
    ActionSet& actions;
    QTabWidget& tabs;  // SSTab1; the device files are tab 3 (index 2)
    QTreeWidget& tree;
    QLabel& label8;
    QProgressBar& progressBar2;
    std::array<QPushButton*, 4> buttons;  // Command17_0..3
    const ImageList& images;              // "S10" file, "S11" folder
    QtHost& host;
    Clock& clock;
    // The link of the open port (null while none is open).
    std::function<DeviceLink*()> link;
    // Read back: a new, untitled drawing is started (no save target, so Save
    // asks for a name), then, once the shapes are in, sorted, fitted and
    // redrawn; the summary text goes under the ordering buttons.
    std::function<bool()> confirmDiscard;  // the save question of a changed drawing
    std::function<void()> newDocument;
    std::function<void()> sortFitAndRedraw;
    std::function<void(const QString&)> summary;
    std::function<void()> layersChanged;
};

class DeviceFiles : public QObject {
    Q_OBJECT
public:
    explicit DeviceFiles(DeviceFilesParts parts, QObject* parent = nullptr);
    ~DeviceFiles() override;

    // A new link (port opened): the store's answers come through it.
    void attach(DeviceLink* link);

    FileStore& store() { return store_; }
    // "F" + id of the selected node, or "" when none.
    QString currentNodeKey() const;

    void Dev_Refresh();
    void makeCurrent(const QString& key);  // what a click on a node does
    void changeProperties();
    void deleteCurrent();
    void format();
    void readBack();

    // The "文件属性" dialog runs through this (tests drive the dialog and
    // press its buttons instead of the default exec()).
    using DialogRunner = std::function<void(QDialog&)>;
    void setDialogRunner(DialogRunner run) { runDialog_ = std::move(run); }

private:
    void showStore();
    QTreeWidgetItem* nodeFor(std::uint8_t fileId) const;
    StoreOps* ops();

    DeviceFilesParts parts_;
    FileStore store_;
    DeviceLink* link_ = nullptr;
    std::unique_ptr<StoreOps> ops_;
    DialogRunner runDialog_;
    bool showing_ = false;
};

}  // namespace lasmira

// The sort-scheme dialog "排序方案": which cutting layers are sorted on their
// own ("分层结构") and which are merged into the Mix layer ("复合结构"), the
// scheme, and the start of a new automatic sort of the whole drawing.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <vector>

#include "model/host.h"
#include "model/workspace.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace lasmira {

class AutoSorter;

// A list of cutting-layer items. Items dragged from the other list and
// dropped here move across; a drop on the list they came from does nothing.
class LayerItemList : public QListWidget {
    Q_OBJECT
public:
    // Mime type of a drag: the objectName of the list it started from.
    static const char* const MimeType;

    explicit LayerItemList(QWidget* parent = nullptr);

signals:
    // Items were dropped here from the list named `sourceName`.
    void droppedFrom(const QString& sourceName);

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool fromOtherList(const QMimeData* mime) const;
};

class SortSchemeDialog : public QDialog {
    Q_OBJECT
public:
    // `progressLabel` is the main window's progress label, cleared and shown
    // when a sort starts.
    SortSchemeDialog(Workspace& ws, AutoSorter& sorter, Host& host, QLabel* progressLabel,
                     QWidget* parent = nullptr);

    LayerItemList* layerList() const { return layers_; }
    LayerItemList* compoundList() const { return compound_; }
    QComboBox* schemeBox() const { return scheme_; }

    // Moves every selected item of `from` to the end of `to` (last item
    // first), then sorts `from` by text.
    void moveSelected(QListWidget* from, QListWidget* to);
    // The cutting layers of the compound list, in list order.
    std::vector<int> compoundLayers() const;

    // "确定": keeps the chosen scheme as the opening scheme and closes.
    void confirm();
    // "开始排序": sorts the whole drawing anew with the chosen scheme (the
    // opening scheme stays as it was), then closes. A drawing without
    // shapes just closes.
    void startSort();

private:
    Workspace& ws_;
    AutoSorter& sorter_;
    Host& host_;
    QLabel* progressLabel_;
    LayerItemList* layers_ = nullptr;
    LayerItemList* compound_ = nullptr;
    QComboBox* scheme_ = nullptr;
};

}  // namespace lasmira

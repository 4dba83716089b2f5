/*
 * Shows the controller's file store as a tree under one root, plus a capacity text in label8, and
 * carries out its refresh, select, rename, delete, format and read-back commands. The store object
 * keeps the file table and calls back to redraw the tree whenever it changes. The commands go
 * through a StoreOps that is created lazily on the attached link and discarded whenever the link
 * changes; without a link most commands do nothing. Each tree node carries "F" plus its file id as
 * a key, and the root is "F0". Read-back replaces the open document through callbacks in
 * DeviceFilesParts.
 */
#include "ui/device_files.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTime>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "device/link.h"
#include "document/code_page.h"
#include "job/stored_drawing.h"
#include "model/numeric.h"
#include "ui/actions.h"
#include "ui/download_fields.h"
#include "ui/image_list.h"
#include "ui/number_text.h"
#include "ui/qt_host.h"
#include "ui/translations.h"

namespace lasmira {

namespace {

// The tab that format() brings to the front when its first progress report arrives.
constexpr int DeviceFilesTab = 2;
// File name under the workspace's data directory where read-back keeps the captured bytes.
constexpr const char* CaptureFileName = "ReData";

QString q(const std::string& s) { return uiText(s); }
QString nameText(const DeviceFileEntry& e) {
    // Entry names are fixed-width code-page bytes and are converted before they are shown.
    return QString::fromStdString(fromFixedCodePageField(e.nameBytes()));
}

}  // namespace

DeviceFiles::DeviceFiles(DeviceFilesParts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)), store_(parts_.host, parts_.ws.Doc.SpeedFactor) {
    // By default the dialog runs modally; its result is ignored, because the OK handler does the
    // work itself.
    runDialog_ = [](QDialog& d) { d.exec(); };
    store_.changed = [this] { showStore(); };
    ActionSet& a = parts_.actions;
    a.onTriggered(ActionId::DeviceRefresh, this, [this] { Dev_Refresh(); });
    a.onTriggered(ActionId::DeviceRevamp, this, [this] { changeProperties(); });
    a.onTriggered(ActionId::DeviceDelete, this, [this] { deleteCurrent(); });
    a.onTriggered(ActionId::DeviceFormat, this, [this] { format(); });
    a.onTriggered(ActionId::DeviceGetData, this, [this] { readBack(); });
    // The four optional buttons are refresh, properties, delete and format, in that order; null
    // ones are skipped.
    const std::array<std::function<void()>, 4> handlers = {
        [this] { Dev_Refresh(); }, [this] { changeProperties(); }, [this] { deleteCurrent(); },
        [this] { format(); }};
    for (std::size_t i = 0; i < 4; ++i)
        if (parts_.buttons[i]) connect(parts_.buttons[i], &QPushButton::clicked, this, handlers[i]);
    QTreeWidget& tree = parts_.tree;
    connect(&tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        // Clicks that arrive while showStore() is rebuilding the tree are ignored.
        if (item && !showing_) makeCurrent(item->data(0, Qt::UserRole).toString());
    });
    tree.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* m = parts_.actions.menu(ActionId::MenuDeviceData))
            m->popup(parts_.tree.viewport()->mapToGlobal(at));
    });
    parts_.progressBar2.hide();
    showStore();
}

DeviceFiles::~DeviceFiles() { attach(nullptr); }

void DeviceFiles::attach(DeviceLink* link) {
    // The previous link's three file hooks are cleared before the new one is attached.
    if (link_) {
        LinkHooks& h = link_->hooks();
        h.fileTable = nullptr;
        h.fileStored = nullptr;
        h.currentFile = nullptr;
    }
    link_ = link;
    // The cached StoreOps is bound to the old link, so it is dropped here and ops() rebuilds it on
    // the new one.
    ops_.reset();
    if (link_) store_.attach(link_->hooks());
}

StoreOps* DeviceFiles::ops() {
    if (!link_) return nullptr;
    // Built on first use; callers get null while no link is attached.
    if (!ops_) ops_ = std::make_unique<StoreOps>(*link_, store_, parts_.host, parts_.clock);
    return ops_.get();
}

QTreeWidgetItem* DeviceFiles::nodeFor(std::uint8_t fileId) const {
    QTreeWidgetItem* root = parts_.tree.topLevelItem(0);
    if (!root) return nullptr;
    // Only the root's children are searched, e.g. file 7 is the child keyed "F7"; the root's "F0"
    // never matches here.
    const QString key = QStringLiteral("F%1").arg(fileId);
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->data(0, Qt::UserRole).toString() == key) return root->child(i);
    return nullptr;
}

QString DeviceFiles::currentNodeKey() const {
    const QTreeWidgetItem* item = parts_.tree.currentItem();
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void DeviceFiles::showStore() {
    showing_ = true;
    QTreeWidget& tree = parts_.tree;
    tree.clear();
    auto* root = new QTreeWidgetItem(QStringList{uiText("设备文件夹")});
    root->setData(0, Qt::UserRole, QStringLiteral("F0"));
    root->setIcon(0, parts_.images.icon(QStringLiteral("S11")));
    tree.addTopLevelItem(root);
    for (const DeviceFileEntry& e : store_.FileTable) {
        auto* node = new QTreeWidgetItem(root, QStringList{nameText(e)});
        node->setData(0, Qt::UserRole, QStringLiteral("F%1").arg(e.FileId));
        node->setIcon(0, parts_.images.icon(QStringLiteral("S10")));
    }
    root->setExpanded(true);
    // The selection follows the store's current file id; an id with no node, such as 0, clears it.
    if (QTreeWidgetItem* current = nodeFor(store_.Info.CurrentFileId)) {
        tree.setCurrentItem(current);
        tree.scrollToItem(current);
    } else {
        tree.setCurrentItem(nullptr);
    }
    QStringList lines;
    // Each capacity line is translated and the lines are joined with newlines into label8.
    for (const std::string& l : store_.capacityLines()) lines << q(l);
    parts_.label8.setText(lines.join(QChar('\n')));
    showing_ = false;
}

void DeviceFiles::Dev_Refresh() {
    if (StoreOps* o = ops()) {
        o->Dev_Refresh();
    } else {
        // Without a link only the store itself is told a refresh has begun.
        store_.beginRefresh();
    }
}

void DeviceFiles::makeCurrent(const QString& key) {
    if (key == QStringLiteral("F0")) {
        Dev_Refresh();
        return;
    }
    bool ok = false;
    // "F12" gives 12; keys that do not parse or fall outside 1..255 are ignored.
    const int id = key.mid(1).toInt(&ok);
    if (!ok || id < 1 || id > 255) return;
    // A click on the file that is already current, with its entry present, sends nothing.
    if (id == store_.Info.CurrentFileId && store_.current()) return;
    StoreOps* o = ops();
    if (!o) {
        // Without a link, redrawing moves the selection back to the store's current file, undoing
        // the click.
        showStore();
        return;
    }
    o->makeCurrent(static_cast<std::uint8_t>(id));
}

void DeviceFiles::changeProperties() {
    QDialog dialog(parts_.tree.window());
    dialog.setObjectName(QStringLiteral("frmFileProperties"));
    dialog.setWindowTitle(uiText("文件属性"));
    auto* grid = new QGridLayout(&dialog);
    const auto box = [&](const char* name, int row, int column, const QString& caption) {
        auto* label = new QLabel(caption, &dialog);
        auto* edit = new QLineEdit(&dialog);
        edit->setObjectName(QString::fromUtf8(name));
        grid->addWidget(label, row, column);
        grid->addWidget(edit, row, column + 1);
        return edit;
    };
    QLineEdit* name = box("txtName", 0, 0, uiText("当前文件："));
    // The name box allows 16 characters, and fileName16 fits the converted bytes to the stored
    // field.
    name->setMaxLength(16);
    QLineEdit* time = box("txtTime", 1, 0, uiText("加工时间："));
    QLineEdit* repeat = box("txtRepeat", 2, 0, uiText("重复次数："));
    QLineEdit* rows = box("txtRows", 3, 0, uiText("行  数："));
    QLineEdit* rowPitch = box("txtRowPitch", 4, 0, uiText("行间隔："));
    // The two "+" boxes hold extra millimetres added to the row and column pitch, starting at 0.
    QLineEdit* rowGap = box("txtRowGap", 4, 2, QStringLiteral("+"));
    QLineEdit* columns = box("txtColumns", 5, 0, uiText("列  数："));
    QLineEdit* columnPitch = box("txtColumnPitch", 6, 0, uiText("列间隔："));
    QLineEdit* columnGap = box("txtColumnGap", 6, 2, QStringLiteral("+"));
    rowGap->setText(QStringLiteral("0"));
    columnGap->setText(QStringLiteral("0"));
    auto* size = new QLabel(&dialog);
    size->setObjectName(QStringLiteral("lblSize"));
    grid->addWidget(size, 7, 0, 1, 4);
    auto* ok = new QPushButton(uiText("确定"), &dialog);
    ok->setObjectName(QStringLiteral("cmdOK"));
    auto* cancel = new QPushButton(uiText("取消"), &dialog);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 8, 0, 1, 4);

    const double ppmX = parts_.ws.Config.PulsesPerMmX, ppmY = parts_.ws.Config.PulsesPerMmY;
    // With no current file, every box is disabled and the size label shows the error text.
    const DeviceFileEntry* e = store_.Info.CurrentFileId != 0 ? store_.current() : nullptr;
    if (e) {
        name->setText(nameText(*e));
        time->setText(q(timeOfDayText(e->RunSeconds)));
        repeat->setText(QString::number(e->RepeatCount));
        rows->setText(QString::number(e->RowCount));
        // Pitches are stored in pulses and shown in millimetres; a zero scale shows 0.
        showMillimetres(rowPitch, ppmY > 0 ? e->RowPitch / ppmY : 0.0);
        columns->setText(QString::number(e->ColumnCount));
        showMillimetres(columnPitch, ppmX > 0 ? e->ColumnPitch / ppmX : 0.0);
        size->setText(q("文件大小：" + blocksAsKb(e->BlockCount)));
    } else {
        for (QLineEdit* b :
             {name, time, repeat, rows, rowPitch, rowGap, columns, columnPitch, columnGap})
            b->setEnabled(false);
        size->setText(uiText("出错，错误号"));
    }
    // OK becomes clickable only after an edit, so an untouched dialog can only be cancelled.
    ok->setEnabled(false);
    for (QLineEdit* b :
         {name, time, repeat, rows, rowPitch, rowGap, columns, columnPitch, columnGap})
        connect(b, &QLineEdit::textEdited, ok, [ok] { ok->setEnabled(true); });
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(ok, &QPushButton::clicked, &dialog, [&] {
        // The name is converted to the system code page before fitting, so the duplicate check
        // compares the bytes that would be stored.
        const std::string bytes = toSystemCodePage(name->text().toStdString());
        FileProperties p;
        p.name = fileName16(bytes);
        // On a clash the dialog stays open with the name selected and nothing is sent.
        if (store_.nameTaken(p.name, store_.Info.CurrentEntry)) {
            parts_.host.message("无法重命名" + name->text().toStdString() +
                                    ";指定的文件与现有文件重名。请指定另一文件名。",
                                MessageButtons::Ok, MessageIcon::Critical);
            name->setFocus();
            name->selectAll();
            return;
        }
        p.repeat = countByte(typed(repeat));
        p.rows = countByte(typed(rows));
        p.columns = countByte(typed(columns));
        // A pitch left as shown keeps its pulses exactly.
        const auto length = [](const QLineEdit* b) { return shownExactly(b).value_or(typed(b)); };
        // Each pitch is the shown or typed length plus its gap box, converted with the scale of
        // that axis.
        p.rowPitch = pitchPulses(length(rowPitch) + typed(rowGap), ppmY);
        p.columnPitch = pitchPulses(length(columnPitch) + typed(columnGap), ppmX);
        // A time such as "1:02:03" gives 3723 seconds; text that is not a time is read as a number
        // of seconds and rounded half to even.
        const QTime t = QTime::fromString(time->text().trimmed(), QStringLiteral("H:mm:ss"));
        const double seconds =
            t.isValid() ? t.msecsSinceStartOfDay() / 1000.0 : roundHalfEven(typed(time));
        // The value is clamped to 0..65535 before the cast to the 16-bit seconds field.
        p.seconds = static_cast<std::uint16_t>(std::clamp(seconds, 0.0, 65535.0));
        // Without a link the dialog still closes, but nothing is sent.
        if (StoreOps* o = ops()) o->changeProperties(p);
        dialog.accept();
    });
    runDialog_(dialog);
}

void DeviceFiles::deleteCurrent() {
    if (StoreOps* o = ops()) o->deleteCurrent();
}

void DeviceFiles::format() {
    StoreOps* o = ops();
    if (!o) return;
    bool shown = false;
    // The first progress report switches to the device files tab, sets the bar's range to the
    // capacity and shows it; later reports only update the text and a value capped at the
    // capacity.
    o->format(true, [this, &shown](const FormatView& v) {
        if (!shown) {
            shown = true;
            parts_.tabs.setCurrentIndex(DeviceFilesTab);
            parts_.progressBar2.setRange(0, static_cast<int>(v.capacityBlocks));
            parts_.progressBar2.show();
        }
        parts_.label8.setText(q(v.text()));
        parts_.progressBar2.setValue(
            std::min(v.doneBlocks, static_cast<std::int32_t>(v.capacityBlocks)));
    });
    // The bar is hidden once format() returns, whatever the result.
    parts_.progressBar2.hide();
}

void DeviceFiles::readBack() {
    StoreOps* o = ops();
    const DeviceFileEntry* e = store_.current();
    if (!o || !e) return;
    // Reading back happens only while the tree's selected node is the store's current file; e.g.
    // with file 3 selected and file 5 current, nothing happens.
    if (currentNodeKey() != QStringLiteral("F%1").arg(store_.Info.CurrentFileId)) return;
    // The drawing on screen is replaced: a changed one is offered for saving.
    if (parts_.confirmDiscard && !parts_.confirmDiscard()) return;
    const std::filesystem::path capture = parts_.ws.DataDir / CaptureFileName;
    Bytes bytes;
    // Any outcome other than Read leaves the open document untouched.
    if (o->readBack(store_.Info.CurrentEntry, capture, bytes) != StoreOps::ReadOutcome::Read)
        return;
    // A new document is started, the job is loaded into it, and the layers are refreshed; sorting,
    // fitting and redrawing happen only when shapes were loaded.
    if (parts_.newDocument) parts_.newDocument();
    const StoredDrawing d = loadStoredJob(bytes, parts_.ws);
    if (parts_.layersChanged) parts_.layersChanged();
    if (d.Shapes > 0 && parts_.sortFitAndRedraw) parts_.sortFitAndRedraw();
    const Extent& x = parts_.ws.Doc.DrawingExtent;
    // With no shapes, the size is 0 by 0 and the extent is not read.
    const double w = d.Shapes > 0 ? x.MaxX - x.MinX : 0.0;
    const double h = d.Shapes > 0 ? x.MaxY - x.MinY : 0.0;
    // The summary gives the shape count and the extent's width and height to two decimals.
    if (parts_.summary)
        parts_.summary(uiText("全部内容：%1个图形单元\n\n最小矩形：%2W*%3H")
                           .arg(parts_.ws.Doc.ShapeCount())
                           .arg(QString::number(w, 'f', 2), QString::number(h, 'f', 2)));
}

}  // namespace lasmira

/*
 * Builds the sort-scheme dialog from two drag-and-drop lists of the eight cutting layers, a scheme
 * combo box and three buttons. A drag carries only the name of the list it started from. The
 * receiving list reports that name, and the dialog itself moves the source list's selected items.
 * Each item keeps its layer as the text "L<n>" under Qt::UserRole, which compoundLayers parses
 * back. The combo box index is the scheme number: confirm stores it in the settings, while
 * startSort passes it, with the compound layers, to the sorter without storing it.
 */
#include "ui/sort_scheme_dialog.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include "planning/auto_sort.h"
#include "ui/layer_colors.h"
#include "ui/translations.h"

namespace lasmira {

// This format both tags a drag and recognises one; a drag from anywhere else lacks it and is
// refused.
const char* const LayerItemList::MimeType = "application/x-lasmira-layer-items";

LayerItemList::LayerItemList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
}

QStringList LayerItemList::mimeTypes() const { return {QString::fromLatin1(MimeType)}; }

// The dragged items are not encoded, only the source list's objectName, which the dialog uses to
// pick the list whose selection moves. Qt's drag takes ownership of the returned object.
QMimeData* LayerItemList::mimeData(const QList<QListWidgetItem*>&) const {
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(MimeType), objectName().toUtf8());
    return mime;
}

bool LayerItemList::fromOtherList(const QMimeData* mime) const {
    if (!mime || !mime->hasFormat(QString::fromLatin1(MimeType))) return false;
    // A drag from this same list carries this list's own name and is refused, so both lists need
    // distinct object names for a move to be accepted.
    return QString::fromUtf8(mime->data(QString::fromLatin1(MimeType))) != objectName();
}

void LayerItemList::dragEnterEvent(QDragEnterEvent* event) {
    if (fromOtherList(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void LayerItemList::dragMoveEvent(QDragMoveEvent* event) {
    if (fromOtherList(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void LayerItemList::dropEvent(QDropEvent* event) {
    if (!fromOtherList(event->mimeData())) {
        event->ignore();
        return;
    }
    emit droppedFrom(QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(MimeType))));
    // The items are moved by the dialog; a copy action keeps the list the
    // drag started from from removing them a second time.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

SortSchemeDialog::SortSchemeDialog(Workspace& ws, AutoSorter& sorter, Host& host,
                                   QLabel* progressLabel, QWidget* parent)
    : QDialog(parent), ws_(ws), sorter_(sorter), host_(host), progressLabel_(progressLabel) {
    setObjectName(QStringLiteral("SortSchemeDialog"));
    setWindowTitle(uiText("排序方案"));
    setModal(true);

    layers_ = new LayerItemList(this);
    layers_->setObjectName(QStringLiteral("LayerList"));
    compound_ = new LayerItemList(this);
    compound_->setObjectName(QStringLiteral("CompoundList"));
    // Exactly eight cutting layers, 0 through 7, all start in the left list. Each swatch comes
    // from that layer's colour in the workspace table, so ws_.Layers must hold at least eight
    // entries.
    for (int n = 0; n < 8; ++n) {
        auto* item = new QListWidgetItem(
            QIcon(paintLayerSwatch(layerColor(ws_.Layers[static_cast<std::size_t>(n)].Color))),
            uiText("切割层%1").arg(n));
        item->setData(Qt::UserRole, QStringLiteral("L%1").arg(n));
        layers_->addItem(item);
    }

    auto* toRight = new QPushButton(QStringLiteral("==>"), this);
    toRight->setObjectName(QStringLiteral("MoveToCompound"));
    auto* toLeft = new QPushButton(QStringLiteral("<=="), this);
    toLeft->setObjectName(QStringLiteral("MoveToLayers"));
    connect(toRight, &QPushButton::clicked, this, [this] { moveSelected(layers_, compound_); });
    connect(toLeft, &QPushButton::clicked, this, [this] { moveSelected(compound_, layers_); });
    // The source name is checked again, so only a drop from the other list moves anything. What
    // moves is the source list's current selection, which is what Qt dragged.
    connect(layers_, &LayerItemList::droppedFrom, this, [this](const QString& source) {
        if (source == compound_->objectName()) moveSelected(compound_, layers_);
    });
    connect(compound_, &LayerItemList::droppedFrom, this, [this](const QString& source) {
        if (source == layers_->objectName()) moveSelected(layers_, compound_);
    });

    scheme_ = new QComboBox(this);
    scheme_->setObjectName(QStringLiteral("SchemeBox"));
    scheme_->addItems(
        {uiText("源作图顺序"), uiText("由上到下"), uiText("由左到右"), uiText("最短空程")});
    // A scheme this program does not know is taken as "由上到下", as the
    // settings reader does.
    scheme_->setCurrentIndex(ws_.Config.SortScheme <= SortShortestTravel ? ws_.Config.SortScheme
                                                                         : SortTopDown);

    auto* ok = new QPushButton(uiText("确定"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    auto* cancel = new QPushButton(uiText("取消"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    auto* start = new QPushButton(uiText("开始排序"), this);
    start->setObjectName(QStringLiteral("StartButton"));
    connect(ok, &QPushButton::clicked, this, &SortSchemeDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(start, &QPushButton::clicked, this, &SortSchemeDialog::startSort);

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(uiText("分层结构"), this), 0, 0);
    lists->addWidget(new QLabel(uiText("复合结构"), this), 0, 2);
    lists->addWidget(layers_, 1, 0);
    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(toRight);
    arrows->addWidget(toLeft);
    arrows->addStretch();
    lists->addLayout(arrows, 1, 1);
    lists->addWidget(compound_, 1, 2);

    auto* schemeRow = new QHBoxLayout;
    schemeRow->addWidget(new QLabel(uiText("排序方案："), this));
    schemeRow->addWidget(scheme_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* top = new QVBoxLayout(this);
    top->addLayout(lists);
    top->addLayout(schemeRow);
    top->addLayout(buttons);
}

// Walking from the end keeps the indexes of items not yet visited valid after takeItem removes
// one. For example, with items 1 and 4 selected, item 4 is taken first, then item 1, so they
// arrive in `to` as 4 then 1. Sorting by text restores layer order in `from` only; `to` keeps
// arrival order.
void SortSchemeDialog::moveSelected(QListWidget* from, QListWidget* to) {
    for (int i = from->count() - 1; i >= 0; --i) {
        if (!from->item(i)->isSelected()) continue;
        QListWidgetItem* item = from->takeItem(i);
        to->addItem(item);
    }
    from->sortItems(Qt::AscendingOrder);
}

std::vector<int> SortSchemeDialog::compoundLayers() const {
    std::vector<int> out;
    for (int i = 0; i < compound_->count(); ++i) {
        const QString key = compound_->item(i)->data(Qt::UserRole).toString();
        bool ok = false;
        // The leading 'L' is dropped and the rest read as a number, so "L5" gives 5; an item whose
        // key does not parse is skipped.
        const int layer = key.mid(1).toInt(&ok);
        if (ok) out.push_back(layer);
    }
    return out;
}

void SortSchemeDialog::confirm() {
    // max turns the -1 that QComboBox reports with nothing selected into 0, and the index is then
    // narrowed to the stored byte.
    ws_.Config.SortScheme = static_cast<std::uint8_t>(std::max(0, scheme_->currentIndex()));
    accept();
}

void SortSchemeDialog::startSort() {
    // With no shapes there is nothing to sort, and the dialog still closes as accepted.
    if (ws_.Doc.ShapeCount() <= 0) {
        accept();
        return;
    }
    // The dialog is hidden and the progress label reset before the sort runs; a null label is
    // skipped and the sort still runs.
    hide();
    if (progressLabel_) {
        progressLabel_->clear();
        progressLabel_->show();
    }
    sorter_.sortFromScratch(ws_, host_,
                            static_cast<std::uint8_t>(std::max(0, scheme_->currentIndex())),
                            compoundLayers());
    accept();
}

}  // namespace lasmira

/*
 * Edits the layer table ws_.Layers in a panel with fourteen layer buttons and a detail frame for
 * one entry. IniColor and LoadColor rebuild the swatch images and the drawing pens, then call
 * refresh. refresh shows the listed entry through pickEntry without touching the selection; an
 * entry the operator picks from the list also moves the selection onto that layer through
 * moveSelectionToLayer. submit writes the visible boxes back into the table and rebuilds colours
 * when ws_.ColorChanged is 1. A double click on the swatch sets that flag, and boxes the operator
 * leaves are checked on a queued call.
 */
#include "ui/layer_panel.h"

#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "document/layer_file.h"
#include "model/layer_fields.h"
#include "ui/layer_colors.h"
#include "ui/translations.h"

namespace lasmira {

namespace {

// Field widths of the parameter boxes, in pixels: two boxes side by side
// (a power and its second value) or one box spanning both columns.
constexpr int FieldWidth = 64;
constexpr int FieldSpacing = 6;
// 2 × 64 + 6 = 134 px, so one wide box lines up with two narrow boxes and the gap between them.
constexpr int WideFieldWidth = 2 * FieldWidth + FieldSpacing;

// The list item of entry e is item e + 1; k = 0 means no item is selected.
constexpr int IdleTravelItem = IdleTravelEntry + 1;  // "空程"
constexpr int FirstEngravingItem = FirstEngravingEntry + 1;

// The eleven swatch buttons report and draw the same key. The other three report their Chinese
// caption but take their picture from ImageList2's "Selall", "unSel" and "Shield".
struct LayerButtonSpec {
    const char16_t* key;    // what layerButtonClicked reports
    const char16_t* image;  // ImageList2 key
};

// The layer buttons in their order on the tool bar.
constexpr LayerButtonSpec LayerButtons[14] = {
    {u"L0", u"L0"},       {u"L1", u"L1"},
    {u"L2", u"L2"},       {u"L3", u"L3"},
    {u"L4", u"L4"},       {u"L5", u"L5"},
    {u"L6", u"L6"},       {u"L7", u"L7"},
    {u"全选", u"Selall"}, {u"撤消选定", u"unSel"},
    {u"L8", u"L8"},       {u"L9", u"L9"},
    {u"L10", u"L10"},     {u"选定屏蔽对象", u"Shield"},
};

// The idle-travel test comes first because that entry lies past FirstEngravingEntry and would
// otherwise get an engraving name. Engraving layers are numbered from 0: entry FirstEngravingEntry
// is "雕刻层0".
QString entryName(int entry) {
    if (entry == IdleTravelEntry) return uiText("空程");
    if (entry >= FirstEngravingEntry) return uiText("雕刻层%1").arg(entry - FirstEngravingEntry);
    return uiText("切割层%1").arg(entry);
}

QString text(const std::string& s) { return QString::fromStdString(s); }

// The field each parameter box edits (Text2_0..11).
constexpr LayerField BoxFields[12] = {
    LayerField::StartSpeed,    LayerField::Accel,       LayerField::MaxSpeed,
    LayerField::EngravePitch,  LayerField::CutPower1,   LayerField::CutPower1B,
    LayerField::CutPower2,     LayerField::CutPower2B,  LayerField::EngravePower1,
    LayerField::EngravePower2, LayerField::LaserOnLead, LayerField::LaserOffDelay,
};

// No range check: `box` must be 0..11.
LayerField fieldOfBox(int box) { return BoxFields[static_cast<std::size_t>(box)]; }

}  // namespace

struct LayerPanel::Controls {
    QGroupBox* buttonFrame = nullptr;   // "层选定按钮"
    QWidget* layerButtonBar = nullptr;  // Toolbar1
    std::array<QToolButton*, 14> layerButtons{};
    QGroupBox* detailFrame = nullptr;      // "层详细参数"
    QComboBox* entryList = nullptr;        // ImageCombo1
    QLabel* swatchLabel = nullptr;         // Label3
    std::array<QLabel*, 9> labels{};       // Label1_0..8
    std::array<QLineEdit*, 12> boxes{};    // Text2_0..11
    QComboBox* cutModes = nullptr;         // Combo1
    QComboBox* engraveModes = nullptr;     // Combo2
    QPushButton* discardButton = nullptr;  // Command4 "放弃"
    QPushButton* submitButton = nullptr;   // Command5 "提交"

    // Read by submit and shownEntry, so submit writes to the entry whose values are on screen.
    int shownItem = 0;              // list item shown (entry + 1), 0 = none
    bool applyLayerOnPick = false;  // a pick by the operator moves the selection
    QColor swatch{Qt::black};       // Label3's colour
    QColor lastDialogColor{Qt::black};
    // Set while validateBox shows its message, so a re-entrant check does nothing.
    bool validating = false;
    // Written by the event filter on each mouse release over a tool button, then read and cleared
    // by that button's clicked handler.
    Qt::KeyboardModifiers clickModifiers;
};

LayerPanel::LayerPanel(Workspace& ws, ImageLists& images, QWidget* parent)
    : QWidget(parent), ws_(ws), images_(images), c_(std::make_unique<Controls>()) {
    setObjectName(QStringLiteral("Picture3"));
    // The default message and colour hooks are public members and can be replaced. A cancelled
    // QColorDialog returns an invalid colour, which becomes nullopt.
    showMessage = [this](const QString& t) {
        QMessageBox::information(window(), QGuiApplication::applicationDisplayName(), t);
    };
    chooseColor = [this](const QColor& initial) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, window());
        if (!chosen.isValid()) return std::nullopt;
        return chosen;
    };
    buildControls();
}

LayerPanel::~LayerPanel() = default;

void LayerPanel::buildControls() {
    Controls& c = *c_;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(6);

    // Layer buttons: two rows of seven.
    c.buttonFrame = new QGroupBox(uiText("层选定按钮"), this);
    const QString ctrlHint = uiText("点击\"层选定按钮\"时按住Ctrl可实现多层并选");
    c.buttonFrame->setToolTip(ctrlHint);
    auto* frameLayout = new QVBoxLayout(c.buttonFrame);
    frameLayout->setContentsMargins(6, 4, 6, 6);
    c.layerButtonBar = new QWidget(c.buttonFrame);
    c.layerButtonBar->setObjectName(QStringLiteral("Toolbar1"));
    c.layerButtonBar->setToolTip(ctrlHint);
    auto* bar = new QGridLayout(c.layerButtonBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    for (int i = 0; i < 14; ++i) {
        const QString key = QString::fromUtf16(LayerButtons[i].key);
        auto* b = new QToolButton(c.layerButtonBar);
        b->setObjectName(key);
        b->setAutoRaise(true);
        b->setIconSize(QSize(LayerSwatchSize, LayerSwatchSize));
        b->setFixedSize(26, 26);
        b->setFocusPolicy(Qt::NoFocus);
        // "L10" gives entry 10 and its entry name. The other buttons show their own key as the
        // tip.
        if (key.startsWith(QLatin1Char('L'))) {
            b->setToolTip(entryName(key.mid(1).toInt()));
        } else {
            b->setToolTip(key);
        }
        b->installEventFilter(this);
        connect(b, &QToolButton::clicked, this, [this, key] {
            // Ctrl counts whether it was held at the mouse release or is held now. Clearing the
            // field after use keeps one click's modifiers from carrying over to the next.
            const Qt::KeyboardModifiers mods =
                c_->clickModifiers | QGuiApplication::keyboardModifiers();
            c_->clickModifiers = {};
            emit layerButtonClicked(key, mods.testFlag(Qt::ControlModifier));
        });
        c.layerButtons[static_cast<std::size_t>(i)] = b;
        // Two rows of seven: i / 7 is the row and i % 7 the column. The stretch in column 7 keeps
        // the buttons packed to the left.
        bar->addWidget(b, i / 7, i % 7);
    }
    bar->setColumnStretch(7, 1);
    frameLayout->addWidget(c.layerButtonBar);
    outer->addWidget(c.buttonFrame);

    // Parameters of the entry picked in the list.
    c.detailFrame = new QGroupBox(uiText("层详细参数"), this);
    auto* grid = new QGridLayout(c.detailFrame);
    grid->setContentsMargins(8, 6, 8, 8);
    grid->setHorizontalSpacing(FieldSpacing);
    grid->setVerticalSpacing(4);

    c.entryList = new QComboBox(c.detailFrame);
    c.entryList->setObjectName(QStringLiteral("ImageCombo1"));
    c.entryList->setToolTip(uiText("指定选定对象的新图层"));
    c.entryList->setIconSize(QSize(LayerSwatchSize, LayerSwatchSize));
    c.entryList->setMaxVisibleItems(LayerEntryCount);
    // activated fires only on the operator's choice. setCurrentIndex from code, such as in
    // selectListEntry or IniColor, does not run pickEntry.
    connect(c.entryList, &QComboBox::activated, this, [this](int) { pickEntry(); });
    grid->addWidget(c.entryList, 0, 0, 1, 3);

    static const char16_t* const captions[9] = {u"图层颜色", u"初速度",    u"加速度",
                                                u"驱动速度", u"激光功率1", u"激光功率2",
                                                u"出光提前", u"关光延时",  u"输出模式"};
    for (int i = 0; i < 9; ++i) {
        auto* l = new QLabel(QString::fromUtf16(captions[i]), c.detailFrame);
        l->setObjectName(QStringLiteral("Label1_%1").arg(i));
        c.labels[static_cast<std::size_t>(i)] = l;
    }
    for (int i = 0; i < 12; ++i) {
        auto* t = new QLineEdit(c.detailFrame);
        t->setObjectName(QStringLiteral("Text2_%1").arg(i));
        t->installEventFilter(this);
        c.boxes[static_cast<std::size_t>(i)] = t;
    }
    auto box = [&](int i) { return c.boxes[static_cast<std::size_t>(i)]; };
    auto label = [&](int i) { return c.labels[static_cast<std::size_t>(i)]; };

    c.swatchLabel = new QLabel(c.detailFrame);
    c.swatchLabel->setObjectName(QStringLiteral("Label3"));
    c.swatchLabel->setFrameShape(QFrame::Panel);
    c.swatchLabel->setFrameShadow(QFrame::Sunken);
    c.swatchLabel->setAutoFillBackground(true);
    c.swatchLabel->setFixedSize(WideFieldWidth, 20);
    c.swatchLabel->installEventFilter(this);

    c.cutModes = new QComboBox(c.detailFrame);
    c.cutModes->setObjectName(QStringLiteral("Combo1"));
    c.cutModes->addItems({uiText("切割模式"), uiText("划线模式")});
    c.engraveModes = new QComboBox(c.detailFrame);
    c.engraveModes->setObjectName(QStringLiteral("Combo2"));
    c.engraveModes->addItems({uiText("双向雕刻"), uiText("单向雕刻")});

    for (int i : {0, 1, 2, 3, 8, 9, 10, 11}) box(i)->setFixedWidth(WideFieldWidth);
    for (int i : {4, 5, 6, 7}) box(i)->setFixedWidth(FieldWidth);
    c.cutModes->setFixedWidth(WideFieldWidth);
    c.engraveModes->setFixedWidth(WideFieldWidth);

    // Rows share their label between the views: the cutting view uses the
    // pairs of power boxes, laser timing and Combo1; the engraving view the
    // single power boxes, the pitch and Combo2 in the same rows.
    const int span = 2;
    grid->addWidget(label(0), 1, 0);
    grid->addWidget(c.swatchLabel, 1, 1, 1, span);
    grid->addWidget(label(1), 2, 0);
    grid->addWidget(box(0), 2, 1, 1, span);
    grid->addWidget(label(2), 3, 0);
    grid->addWidget(box(1), 3, 1, 1, span);
    grid->addWidget(label(3), 4, 0);
    grid->addWidget(box(2), 4, 1, 1, span);
    grid->addWidget(label(4), 5, 0);
    grid->addWidget(box(4), 5, 1);
    grid->addWidget(box(5), 5, 2);
    // Boxes 4 and 5 share this cell with wide box 8. pickEntry shows one set or the other, and
    // boxes 10/3 and 11/Combo2 share rows the same way.
    grid->addWidget(box(8), 5, 1, 1, span);
    grid->addWidget(label(5), 6, 0);
    grid->addWidget(box(6), 6, 1);
    grid->addWidget(box(7), 6, 2);
    grid->addWidget(box(9), 6, 1, 1, span);
    grid->addWidget(label(6), 7, 0);
    grid->addWidget(box(10), 7, 1, 1, span);
    grid->addWidget(box(3), 7, 1, 1, span);
    grid->addWidget(label(7), 8, 0);
    grid->addWidget(box(11), 8, 1, 1, span);
    grid->addWidget(c.engraveModes, 8, 1, 1, span);
    grid->addWidget(label(8), 9, 0);
    grid->addWidget(c.cutModes, 9, 1, 1, span);

    c.discardButton = new QPushButton(uiText("放弃"), c.detailFrame);
    c.discardButton->setObjectName(QStringLiteral("Command4"));
    c.submitButton = new QPushButton(uiText("提交"), c.detailFrame);
    c.submitButton->setObjectName(QStringLiteral("Command5"));
    // Opening a DXF, PLT or DST re-reads the layer file, so what is submitted
    // here lasts only until then; the parameter dialogs make it the default.
    c.submitButton->setToolTip(
        uiText("提交的参数只用于当前图形，打开DXF、PLT或DST文件时会重新读取图层文件；"
               "要长期保留，请在参数设置对话框中点击\"设为默认值\"。"));
    connect(c.discardButton, &QPushButton::clicked, this, [this] { discard(); });
    connect(c.submitButton, &QPushButton::clicked, this, [this] { submit(); });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(FieldSpacing);
    buttons->addStretch(1);
    buttons->addWidget(c.discardButton);
    buttons->addWidget(c.submitButton);
    grid->addLayout(buttons, 10, 0, 1, 3);
    grid->setRowMinimumHeight(10, 30);
    grid->setColumnStretch(3, 1);
    // The label column keeps the width of its longest caption in every view,
    // so the boxes do not shift when the operator picks another entry.
    int labelWidth = 0;
    // Measures every caption any view puts in column 0, including the ones pickEntry sets later.
    for (const char16_t* caption : {u"激光功率1", u"雕刻密度", u"雕刻模式", u"选中颜色"}) {
        labelWidth = std::max(
            labelWidth, label(0)->fontMetrics().horizontalAdvance(QString::fromUtf16(caption)));
    }
    grid->setColumnMinimumWidth(0, labelWidth + 4);
    // The frame is as tall as the rows of the current view, never taller.
    c.detailFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    outer->addWidget(c.detailFrame);
    outer->addStretch(1);

    // Until IniColor fills the list the panel shows the cutting view, empty.
    box(3)->hide();
    box(8)->hide();
    box(9)->hide();
    c.engraveModes->hide();
}

// -1 when no entry is shown.
int LayerPanel::shownEntry() const { return c_->shownItem - 1; }

// List index i is entry i. No pickEntry runs here, so the detail boxes keep showing the last entry
// until refresh or a pick by the operator.
void LayerPanel::selectListEntry(int entry) { c_->entryList->setCurrentIndex(entry); }

void LayerPanel::IniColor() {
    Controls& c = *c_;
    // Updates are off while the list and icons are rebuilt, so the panel is not repainted after
    // each item.
    setUpdatesEnabled(false);
    c.entryList->clear();
    for (int i = 0; i < LayerEntryCount; ++i) c.entryList->addItem(entryName(i));
    rebuildImages();
    setUpdatesEnabled(true);

    // IniColor always shows and announces entry 0. LoadColor keeps the listed entry and announces
    // the document's current layer.
    c.entryList->setCurrentIndex(0);
    setSwatch(layerColor(ws_.Layers[0].Color));
    refresh();
    emit currentLayerColorChanged(layerColor(ws_.Layers[0].Color));
    // The pens are rebuilt before colorsRebuilt is emitted, so listeners see the new pens.
    rebuildPens();
    emit colorsRebuilt();
}

void LayerPanel::LoadColor() {
    setUpdatesEnabled(false);
    rebuildImages();
    setUpdatesEnabled(true);

    refresh();
    // A current layer at or past the entry count falls back to entry 0.
    const int current = ws_.Doc.CurrentLayer < LayerEntryCount ? ws_.Doc.CurrentLayer : 0;
    emit currentLayerColorChanged(layerColor(ws_.Layers[static_cast<std::size_t>(current)].Color));
    rebuildPens();
    emit colorsRebuilt();
}

void LayerPanel::refreshFromTable() { refresh(); }

void LayerPanel::rebuildImages() {
    Controls& c = *c_;
    // The icons are fetched again after the rebuild, because the buttons and list items still hold
    // icons made from the old pixmaps.
    rebuildLayerImages(images_, ws_.Layers);
    for (int i = 0; i < 14; ++i) {
        c.layerButtons[static_cast<std::size_t>(i)]->setIcon(
            images_.ImageList2.icon(QString::fromUtf16(LayerButtons[i].image)));
    }
    // The list items show the swatches of their entries.
    for (int i = 0; i < c.entryList->count() && i < LayerEntryCount; ++i) {
        c.entryList->setItemIcon(i, images_.ImageList2.icon(swatchKey(i)));
    }
}

void LayerPanel::rebuildPens() {
    for (int i = 0; i < LayerEntryCount; ++i) {
        // A cosmetic pen stays one device pixel wide whatever the view's scale.
        QPen pen(layerColor(ws_.Layers[static_cast<std::size_t>(i)].Color), 1, Qt::SolidLine);
        pen.setCosmetic(true);
        pens_[static_cast<std::size_t>(i)] = pen;
    }
}

void LayerPanel::deletePens() {
    // Leaves every slot holding NoPen, so nothing drawn with these pens shows until rebuildPens
    // runs.
    for (QPen& p : pens_) p = QPen(Qt::NoPen);
}

void LayerPanel::setSwatch(const QColor& color) {
    c_->swatch = color;
    paintOnLayerColor(*c_->swatchLabel, color);
}

void LayerPanel::refresh() {
    // pickEntry only shows the entry while this flag is false. It sets the flag to true on its way
    // out, so the next pick by the operator moves the selection.
    c_->applyLayerOnPick = false;
    pickEntry();
}

void LayerPanel::pickEntry() {
    Controls& c = *c_;
    auto box = [&](int i) { return c.boxes[static_cast<std::size_t>(i)]; };
    auto label = [&](int i) { return c.labels[static_cast<std::size_t>(i)]; };
    auto show = [](QWidget* w, bool visible) { w->setHidden(!visible); };

    // No current item gives k = 0. The controls are then left as they are, but the flag and
    // ColorChanged are still reset.
    const int k = c.entryList->currentIndex() + 1;
    c.shownItem = k;
    const int e = k - 1;
    if (e >= 0 && e < LayerEntryCount) {
        const LayerParams& p = ws_.Layers[static_cast<std::size_t>(e)];
        const auto fill = [&](int i) {
            box(i)->setText(text(showLayerField(fieldOfBox(i), p, ws_.Config.EngraveStepUnit)));
        };
        setSwatch(layerColor(p.Color));

        // Start from the cutting view.
        show(c.cutModes, true);
        // Only the low bit of Mode selects the combo item, both here and for Combo2.
        c.cutModes->setCurrentIndex(p.Mode & 1);
        show(box(8), false);
        show(box(9), false);
        for (int i = 4; i <= 7; ++i) show(box(i), true);
        label(4)->setText(uiText("激光功率1"));
        label(5)->setText(uiText("激光功率2"));
        for (int i = 4; i <= 8; ++i) show(label(i), true);
        label(0)->setText(uiText("图层颜色"));

        // Engraving entries are those from FirstEngravingEntry up to, but not including, idle
        // travel. They show boxes 8, 9 and 3 and Combo2 in place of the power pairs, the timing
        // boxes and Combo1.
        if (k >= FirstEngravingItem && k < IdleTravelItem) {
            show(c.cutModes, false);
            show(c.engraveModes, true);
            c.engraveModes->setCurrentIndex(p.Mode & 1);
            for (int i : {4, 5, 6, 7, 10, 11}) show(box(i), false);
            for (int i : {8, 9, 3}) show(box(i), true);
            for (int i : {8, 9, 3}) fill(i);
            label(6)->setText(uiText("雕刻密度"));
            label(7)->setText(uiText("雕刻模式"));
            show(label(8), false);
        } else if (k == IdleTravelItem) {
            show(c.cutModes, false);
            show(c.engraveModes, false);
            for (int i = 3; i <= 11; ++i) show(box(i), false);
            for (int i = 4; i <= 8; ++i) show(label(i), false);
            label(0)->setText(uiText("选中颜色"));
        } else {
            for (int i = 4; i <= 11; ++i) show(box(i), true);
            for (int i : {3, 8, 9}) show(box(i), false);
            show(c.cutModes, true);
            show(c.engraveModes, false);
            label(6)->setText(uiText("出光提前"));
            label(7)->setText(uiText("关光延时"));
            for (int i : {10, 11, 5, 7}) fill(i);
        }

        // The speeds, and the two first powers in the cutting view's form
        // (whatever view shows them).
        for (int i : {0, 1, 2, 4, 6}) fill(i);

        applyPickToSelection(e);
    }
    c.applyLayerOnPick = true;
    // Reloading the swatch from the table drops any chosen colour that was not submitted, so the
    // pending flag is cleared too.
    ws_.ColorChanged = 0;
}

void LayerPanel::applyPickToSelection(int e) {
    // Nothing moves without the hook, or while commandIdle reports a command in progress.
    if (!c_->applyLayerOnPick || !moveSelectionToLayer) return;
    if (commandIdle && !commandIdle()) return;
    const Document& d = ws_.Doc;

    if (e < FirstEngravingEntry) {
        bool differs = false;
        // Selection slot 0 is skipped, and ids outside 1..size−1 are ignored. An empty selection,
        // or one already entirely on `e`, calls no move.
        for (std::size_t i = 1; i < d.Selection.size() && !differs; ++i) {
            const std::int32_t s = d.Selection[i];
            if (s >= 1 && s < static_cast<std::int32_t>(d.Shapes.size())) {
                differs = d.Shapes[static_cast<std::size_t>(s)].cuttingLayer() != e;
            }
        }
        if (differs) moveSelectionToLayer(e);
        return;
    }
    // Picking idle travel never moves objects.
    if (e >= IdleTravelEntry) return;

    // Engraving objects and bitmaps move together; a selection of bitmaps
    // alone is caught by the second check.
    auto engraveDiffers = [&] {
        for (std::size_t i = 1; i < d.EngraveSelection.size(); ++i) {
            const std::int32_t v = d.EngraveSelection[i];
            if (v >= 1 && v < static_cast<std::int32_t>(d.EngraveObjects.size()) &&
                d.EngraveObjects[static_cast<std::size_t>(v)].Layer != e) {
                return true;
            }
        }
        return false;
    };
    auto bitmapDiffers = [&] {
        for (std::size_t i = 1; i < d.BitmapSelection.size(); ++i) {
            const std::int32_t b = d.BitmapSelection[i];
            if (b >= 1 && b < static_cast<std::int32_t>(d.Bitmaps.size()) &&
                d.Bitmaps[static_cast<std::size_t>(b)].Layer != e) {
                return true;
            }
        }
        return false;
    };
    // Each check that finds a difference calls the hook, so one pick can call moveSelectionToLayer
    // twice.
    if (engraveDiffers()) moveSelectionToLayer(e);
    if (bitmapDiffers()) moveSelectionToLayer(e);
}

void LayerPanel::submit() {
    Controls& c = *c_;
    const int e = c.shownItem - 1;
    // With nothing shown, nothing is written.
    if (e < 0 || e >= LayerEntryCount) return;
    auto value = [&](int i) {
        return parseTypedNumber(c.boxes[static_cast<std::size_t>(i)]->text().toStdString());
    };

    LayerParams& p = ws_.Layers[static_cast<std::size_t>(e)];
    // The swatch colour is written back whether or not it changed.
    p.Color = tableColor(c.swatch);
    // Every box of the entry's view goes into its field, but a box still
    // showing the stored value's (rounded) text keeps that value exactly.
    const double step = ws_.Config.EngraveStepUnit;
    for (int i = 0; i < 12; ++i) {
        const LayerField f = fieldOfBox(i);
        // Only fields that apply to this entry are written, so a box hidden in this view keeps its
        // stored value.
        if (!layerFieldApplies(f, e)) continue;
        if (c.boxes[static_cast<std::size_t>(i)]->text() == text(showLayerField(f, p, step)))
            continue;
        storeLayerField(f, p, value(i), step);
    }
    if (e < FirstEngravingEntry) {
        // Cutting and engraving entries store their mode combo. For idle travel, only a set data
        // directory makes the selection colour a saved default.
        storeLayerField(LayerField::CutMode, p, c.cutModes->currentIndex(), 0);
    } else if (e < IdleTravelEntry) {
        storeLayerField(LayerField::EngraveMode, p, c.engraveModes->currentIndex(), 0);
    } else if (!ws_.DataDir.empty()) {
        // Only the selection colour becomes a default; the idle-travel
        // speeds stay in memory.
        writeDefaultSelectionColor(ws_.DataDir / LayerFileName, p.Color);
    }

    // The pick after a submit only shows its entry; rebuilding the colours
    // refreshes the panel, which re-arms the layer move.
    c.applyLayerOnPick = false;
    // Only a colour change needs the images and pens rebuilt. LoadColor's refresh clears
    // ColorChanged again.
    if (ws_.ColorChanged == 1) LoadColor();
}

// Reloads every box and the swatch from the table, dropping unsubmitted edits and a chosen colour.
void LayerPanel::discard() {
    ws_.ColorChanged = 0;
    refresh();
}

void LayerPanel::chooseSwatchColor() {
    if (!chooseColor) return;
    // The dialog opens on the last colour chosen in it, not on the swatch.
    const std::optional<QColor> chosen = chooseColor(c_->lastDialogColor);
    if (!chosen || !chosen->isValid()) return;
    c_->lastDialogColor = *chosen;
    // Compared as table colours, so only a change in red, green or blue marks the colour as
    // changed.
    if (tableColor(*chosen) != tableColor(c_->swatch)) {
        setSwatch(*chosen);
        ws_.ColorChanged = 1;
    }
}

void LayerPanel::message(const QString& t) {
    if (showMessage) showMessage(t);
}

void LayerPanel::validateBox(int i) {
    Controls& c = *c_;
    QLineEdit* box = c.boxes[static_cast<std::size_t>(i)];
    // The call arrives queued, so by now the box may have been hidden by a view switch; hidden
    // boxes are not checked.
    if (c.validating || box->isHidden()) return;
    const LayerField field = fieldOfBox(i);
    if (acceptsLayerField(field, parseTypedNumber(box->text().toStdString()))) return;
    c.validating = true;
    message(uiText(layerFieldMessage(field)));
    // OtherFocusReason is one the filter ignores, so taking the focus back starts no new check.
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    c.validating = false;
}

bool LayerPanel::eventFilter(QObject* watched, QEvent* event) {
    Controls& c = *c_;
    switch (event->type()) {
        case QEvent::FocusOut: {
            // Only the operator leaving a box is checked: focus moved by the
            // program (a refused box taking the focus back) or by another
            // window (the message box itself) is not, so two bad boxes never
            // take turns complaining.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::MouseFocusReason && reason != Qt::TabFocusReason &&
                reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason) {
                break;
            }
            for (int i = 0; i < 12; ++i) {
                if (watched == c.boxes[static_cast<std::size_t>(i)]) {
                    // After the focus change completes, so the message box
                    // does not open in the middle of it.
                    QMetaObject::invokeMethod(
                        this, [this, i] { validateBox(i); }, Qt::QueuedConnection);
                    break;
                }
            }
            break;
        }
        case QEvent::MouseButtonDblClick:
            if (watched == c.swatchLabel &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                chooseSwatchColor();
                // The swatch's double click is consumed. Every other event goes on to the default
                // filter.
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (qobject_cast<QToolButton*>(watched) != nullptr) {
                // Recorded before the button handles the release and emits clicked, so the clicked
                // handler can read it.
                c.clickModifiers = static_cast<QMouseEvent*>(event)->modifiers();
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace lasmira

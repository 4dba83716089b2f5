/*
 * Edits the laser parameters of either the cutting entries or the engraving entries of the layer
 * table, plus the idle-travel entry both kinds share. All edits go to copy_, a snapshot of
 * ws.Layers taken at construction, and reach the workspace only through confirm, which writes back
 * just this dialog's entries. Each box in boxes_ ties a line edit to a field and to either the
 * shown entry or the idle entry; leaveBox validates and stores a typed value, and
 * showEntry/showIdle refill the boxes from copy_. The default buttons read and write the layer
 * file in the data directory, and the switch button closes with SwitchResult so the caller can
 * open the other kind and report back through otherClosed.
 */
#include "ui/layer_params_dialog.h"

#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/layer_file.h"
#include "model/layer_units.h"
#include "ui/layer_colors.h"
#include "ui/translations.h"

namespace lasmira {

namespace {

constexpr int BoxWidth = 72;

QString utf8(const char* s) { return QString::fromUtf8(s); }

// Puts the given boxes side by side with an optional unit label after them, so that a pair such as
// power 1 and its second box shares one "%" row.
QWidget* withUnit(QWidget* parent, std::initializer_list<QWidget*> boxes, const char* unit) {
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (QWidget* b : boxes) row->addWidget(b);
    if (unit && *unit) row->addWidget(new QLabel(utf8(unit), holder));
    row->addStretch(1);
    return holder;
}

}  // namespace

// entries_ must be contiguous from its front except for the trailing idle entry, because a combo
// index maps to entry entries_.front() + index.
LayerParamsDialog::LayerParamsDialog(LayerDialogKind kind, Workspace& ws, QWidget* parent)
    : ParamDialog(parent), kind_(kind), ws_(ws), copy_(ws.Layers) {
    const bool cutting = kind_ == LayerDialogKind::Cutting;
    setObjectName(cutting ? QStringLiteral("CuttingParamsDialog")
                          : QStringLiteral("EngravingParamsDialog"));
    setWindowTitle(cutting ? uiText("切割参数") : uiText("雕刻参数"));
    if (cutting) {
        for (int e = 0; e < FirstEngravingEntry; ++e) entries_.push_back(e);
    } else {
        for (int e = FirstEngravingEntry; e < IdleTravelEntry; ++e) entries_.push_back(e);
    }
    // The idle entry is appended last in both kinds, so confirm and the default buttons cover it,
    // while build stops listing combo items when it reaches it.
    entries_.push_back(IdleTravelEntry);
    // An invalid colour from QColorDialog means the dialog was cancelled, which is reported as no
    // value.
    chooseColor = [this](const QColor& initial) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(initial, this);
        if (!c.isValid()) return std::nullopt;
        return c;
    };
    build();
    // shownEntry_ has to be set before showEntry, which indexes copy_ with it.
    shownEntry_ = entries_.front();
    showEntry();
    showIdle();
}

void LayerParamsDialog::build() {
    const bool cutting = kind_ == LayerDialogKind::Cutting;
    auto* outer = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    entryList_ = new QComboBox(this);
    entryList_->setObjectName(QStringLiteral("Combo1"));
    for (int e : entries_) {
        if (e == IdleTravelEntry) break;
        // Engraving items are numbered from 0 by subtracting FirstEngravingEntry, while cutting
        // items use the table entry itself.
        entryList_->addItem(cutting ? uiText("切割层%1").arg(e)
                                    : uiText("雕刻层%1").arg(e - FirstEngravingEntry));
    }
    swatch_ = new QLabel(this);
    swatch_->setObjectName(QStringLiteral("Picture1"));
    swatch_->setFrameShape(QFrame::Panel);
    swatch_->setFrameShadow(QFrame::Sunken);
    swatch_->setAutoFillBackground(true);
    swatch_->setFixedSize(48, 22);
    swatch_->setCursor(Qt::PointingHandCursor);
    swatch_->setToolTip(uiText("单击选择图层颜色"));
    // The filter turns a left click on the swatch into the colour dialog.
    swatch_->installEventFilter(this);
    top->addWidget(entryList_);
    top->addWidget(swatch_);
    top->addStretch(1);
    outer->addLayout(top);

    auto* middle = new QHBoxLayout;
    auto* layerForm = new QFormLayout;
    // The idle flag decides in target() whether a box writes to the shown entry or to
    // IdleTravelEntry.
    auto add = [&](const char* name, LayerField f, bool idle) {
        QLineEdit* e = addBox(name);
        e->setFixedWidth(BoxWidth);
        boxes_.push_back({e, f, idle});
        return e;
    };
    // The speed captions are kept in variables so the idle group below reuses the same text.
    const char* startCaption = "初 速 度(mm/s)：";
    const char* accelCaption = "加 速 度(mm/s^2)：";
    const char* maxCaption = "最高速度(mm/s)：";
    layerForm->addRow(utf8(startCaption), add("Text1_0", LayerField::StartSpeed, false));
    layerForm->addRow(utf8(accelCaption), add("Text1_1", LayerField::Accel, false));
    layerForm->addRow(utf8(maxCaption), add("Text1_2", LayerField::MaxSpeed, false));
    modes_ = new QComboBox(this);
    modes_->setObjectName(QStringLiteral("Combo2"));
    if (cutting) {
        QLineEdit* p1 = add("Text1_3", LayerField::CutPower1, false);
        QLineEdit* p2 = add("Text1_4", LayerField::CutPower2, false);
        QLineEdit* lead = add("Text1_5", LayerField::LaserOnLead, false);
        QLineEdit* delay = add("Text1_6", LayerField::LaserOffDelay, false);
        QLineEdit* p1b = add("Text1_7", LayerField::CutPower1BWhole, false);
        QLineEdit* p2b = add("Text1_8", LayerField::CutPower2BWhole, false);
        layerForm->addRow(uiText("激光功率1："), withUnit(this, {p1, p1b}, "%"));
        layerForm->addRow(uiText("激光功率2："), withUnit(this, {p2, p2b}, "%"));
        layerForm->addRow(uiText("出光提前："), lead);
        layerForm->addRow(uiText("关光延时："), delay);
        modes_->addItems({uiText("切割模式"), uiText("划线模式")});
        layerForm->addRow(uiText("输出模式："), modes_);
    } else {
        QLineEdit* p1 = add("Text1_3", LayerField::EngravePower1Tenths, false);
        QLineEdit* p2 = add("Text1_4", LayerField::EngravePower2Tenths, false);
        QLineEdit* pitch = add("Text1_5", LayerField::EngravePitch, false);
        layerForm->addRow(uiText("激光功率1："), withUnit(this, {p1}, "%"));
        layerForm->addRow(uiText("激光功率2："), withUnit(this, {p2}, "%"));
        layerForm->addRow(uiText("雕刻密度："), withUnit(this, {pitch}, "mm"));
        modes_->addItems({uiText("双向雕刻"), uiText("单向雕刻")});
        layerForm->addRow(uiText("雕刻方式："), modes_);
    }
    middle->addLayout(layerForm);

    auto* idleFrame = new QGroupBox(uiText("空程速度"), this);
    auto* idleForm = new QFormLayout(idleFrame);
    // Idle boxes continue the object-name numbering after the layer boxes: cutting uses
    // Text1_0..Text1_8, so its idle boxes are Text1_9..Text1_11, and engraving uses
    // Text1_0..Text1_5, so its idle boxes are Text1_6..Text1_8.
    const int firstIdle = cutting ? 9 : 6;
    const LayerField speeds[3] = {LayerField::StartSpeed, LayerField::Accel, LayerField::MaxSpeed};
    const char* captions[3] = {startCaption, accelCaption, maxCaption};
    for (int i = 0; i < 3; ++i) {
        // The QByteArray is kept in a variable so the pointer from constData stays valid while
        // addBox uses it.
        const QByteArray name = QStringLiteral("Text1_%1").arg(firstIdle + i).toLatin1();
        QLineEdit* e = add(name.constData(), speeds[i], true);
        // addBox reparents to the dialog; the frame's layout takes it over.
        idleForm->addRow(utf8(captions[i]), e);
    }
    middle->addSpacing(12);
    middle->addWidget(idleFrame, 0, Qt::AlignTop);
    outer->addLayout(middle);

    auto* buttons = new QHBoxLayout;
    auto* setDefault = new QPushButton(uiText("设为默认值"), this);
    setDefault->setObjectName(QStringLiteral("SetDefaultButton"));
    auto* readDefault = new QPushButton(uiText("读取默认值"), this);
    readDefault->setObjectName(QStringLiteral("ReadDefaultButton"));
    switchButton_ = new QPushButton(cutting ? uiText("雕刻参数") : uiText("切割参数"), this);
    switchButton_->setObjectName(QStringLiteral("SwitchButton"));
    // The switch stays disabled until setSwitchEnabled(true) is called.
    switchButton_->setEnabled(false);
    for (QPushButton* b : {setDefault, readDefault, switchButton_}) {
        // With auto-default off, pressing Enter in a box does not click one of these buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    connect(setDefault, &QPushButton::clicked, this, [this] { setAsDefault(); });
    connect(readDefault, &QPushButton::clicked, this, [this] { readDefaults(); });
    connect(switchButton_, &QPushButton::clicked, this, [this] { switchToOther(); });
    addOkCancel(buttons);
    outer->addLayout(buttons);

    // When checkPending rejects the typed value, the combo is put back on the shown entry with its
    // signals blocked, so this handler does not run again; for example, shown entry 2 in the
    // cutting dialog restores index 2.
    connect(entryList_, &QComboBox::currentIndexChanged, this, [this](int) {
        // A value being typed belongs to the entry it was typed for.
        if (!checkPending()) {
            const QSignalBlocker block(entryList_);
            entryList_->setCurrentIndex(shownEntry_ - entries_.front());
            return;
        }
        shownEntry_ = selectedEntry();
        showEntry();
    });
    // activated fires only on user choice, so the setCurrentIndex in showEntry does not store
    // anything; the chosen index is stored as the mode of the shown entry.
    connect(modes_, &QComboBox::activated, this, [this](int index) {
        const LayerField f =
            kind_ == LayerDialogKind::Cutting ? LayerField::CutMode : LayerField::EngraveMode;
        storeLayerField(f, copy_[static_cast<std::size_t>(shownEntry_)], index, 0);
    });
}

void LayerParamsDialog::setSwitchEnabled(bool on) { switchButton_->setEnabled(on); }

int LayerParamsDialog::selectedEntry() const {
    // std::max guards the -1 index of an empty combo; in the cutting dialog, index 3 gives entry
    // 3.
    return entries_.front() + std::max(0, entryList_->currentIndex());
}

std::filesystem::path LayerParamsDialog::layerFile() const { return ws_.DataDir / LayerFileName; }

const LayerParamsDialog::Box* LayerParamsDialog::boxOf(QLineEdit* edit) const {
    for (const Box& b : boxes_)
        if (b.edit == edit) return &b;
    return nullptr;
}

LayerParams& LayerParamsDialog::target(const Box& b) {
    return copy_[static_cast<std::size_t>(b.idle ? IdleTravelEntry : shownEntry_)];
}

void LayerParamsDialog::setSwatch(std::int32_t color) {
    paintOnLayerColor(*swatch_, layerColor(color));
}

void LayerParamsDialog::showEntry() {
    const LayerParams& p = copy_[static_cast<std::size_t>(shownEntry_)];
    setSwatch(p.Color);
    // Only the low bit of Mode selects the combo item, so the index is always 0 or 1.
    modes_->setCurrentIndex(p.Mode & 1);
    for (const Box& b : boxes_) {
        // Idle boxes are skipped so that changing the shown entry leaves the shared idle values on
        // screen.
        if (b.idle) continue;
        b.edit->setText(
            QString::fromStdString(showLayerField(b.field, p, ws_.Config.EngraveStepUnit)));
    }
}

void LayerParamsDialog::showIdle() {
    const LayerParams& p = copy_[IdleTravelEntry];
    for (const Box& b : boxes_) {
        if (!b.idle) continue;
        b.edit->setText(
            QString::fromStdString(showLayerField(b.field, p, ws_.Config.EngraveStepUnit)));
    }
}

// Returns an empty string when the box is unknown, unchanged or accepted, otherwise the field's
// validation message, leaving the box marked modified.
QString LayerParamsDialog::leaveBox(QLineEdit* edit) {
    const Box* b = boxOf(edit);
    // A box left as it was shown keeps the stored value (whose shown text is
    // rounded) untouched.
    if (!b || !edit->isModified()) return {};
    const double typed = parseTypedNumber(edit->text().toStdString());
    if (!acceptsLayerField(b->field, typed)) return utf8(layerFieldMessage(b->field));
    storeLayerField(b->field, target(*b), typed, ws_.Config.EngraveStepUnit);
    // Clearing the flag keeps a later leave of the same box from storing the value again.
    edit->setModified(false);
    return {};
}

// The colour comparison is made before each entry is overwritten; when any of this dialog's
// colours differ, ColorChanged is set to 2.
void LayerParamsDialog::confirm() {
    bool colours = false;
    for (int e : entries_) {
        const auto i = static_cast<std::size_t>(e);
        colours = colours || ws_.Layers[i].Color != copy_[i].Color;
        ws_.Layers[i] = copy_[i];
    }
    outcome_.accepted = true;
    // ORing keeps a colour change already reported by the other dialog through otherClosed.
    outcome_.coloursChanged = outcome_.coloursChanged || colours;
    if (colours) ws_.ColorChanged = 2;
}

void LayerParamsDialog::chooseSwatchColor() {
    if (!chooseColor) return;
    // The colour dialog opens on the last colour chosen here, not on the shown entry's colour.
    const std::optional<QColor> chosen = chooseColor(lastDialogColor_);
    if (!chosen || !chosen->isValid()) return;
    lastDialogColor_ = *chosen;
    LayerParams& p = copy_[static_cast<std::size_t>(shownEntry_)];
    const std::int32_t c = tableColor(*chosen);
    // A choice that maps to the stored table value changes nothing and leaves ColorChanged alone.
    if (c == p.Color) return;
    p.Color = c;
    setSwatch(c);
    // ColorChanged is set to 1 as soon as the copy changes, before any confirm.
    ws_.ColorChanged = 1;
}

void LayerParamsDialog::setAsDefault() {
    if (!checkPending()) return;
    // The file is read first so that the other kind's entries in it are written back unchanged.
    LayerTable defaults{};
    readLayerFile(layerFile(), defaults);
    for (int e : entries_)
        defaults[static_cast<std::size_t>(e)] = copy_[static_cast<std::size_t>(e)];
    writeLayerFile(layerFile(), defaults);
}

// Replaces this dialog's entries in the copy, the idle entry included, and redraws every box;
// typed text that was not yet stored is overwritten.
void LayerParamsDialog::readDefaults() {
    LayerTable defaults{};
    readLayerFile(layerFile(), defaults);
    for (int e : entries_)
        copy_[static_cast<std::size_t>(e)] = defaults[static_cast<std::size_t>(e)];
    showEntry();
    showIdle();
}

void LayerParamsDialog::switchToOther() {
    // The enabled check also covers calls that do not come from a click.
    if (!switchButton_->isEnabled() || !checkPending()) return;
    done(SwitchResult);
}

// Called after the other kind's dialog closes, with its outcome.
void LayerParamsDialog::otherClosed(const DialogOutcome& other) {
    if (other.accepted) {
        // Idle travel is shared: the other dialog's confirmed speeds show here.
        copy_[IdleTravelEntry] = ws_.Layers[IdleTravelEntry];
        showIdle();
    }
    outcome_.coloursChanged = outcome_.coloursChanged || other.coloursChanged;
}

bool LayerParamsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == swatch_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        chooseSwatchColor();
        return true;
    }
    return ParamDialog::eventFilter(watched, event);
}

}  // namespace lasmira

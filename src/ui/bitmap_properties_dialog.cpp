/*
 * Edits one bitmap record of the document in a modal dialog. The constructor takes the first id of
 * the bitmap selection as the record, builds the controls and fills them from that record; an
 * `index_` of 0 means no record, and then nothing is shown or stored. While the dialog is open,
 * typing in a size box rewrites the other from the record's proportions, and leaving a box checks
 * that it is positive. `done` writes the controls back only on Accepted, then asks the owner to
 * recompute the extent, and in every case clears the first selection slot.
 */
#include "ui/bitmap_properties_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "ui/number_text.h"
#include "ui/translations.h"

namespace lasmira {

namespace {

constexpr const char* PositiveNumberText = "请输入大于 0 的有效数字";

// Boxes start empty; `showRecord` fills them when there is a record.
QLineEdit* numberBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

}  // namespace

// Millimetres with 3 decimals, trailing zeros dropped ("101.587", "20").
QString BitmapPropertiesDialog::numberText(double v) { return millimetreText(v); }

// Reads the longest numeric prefix, allowing leading spaces: "12.5mm" gives 12.5 and ".5" gives
// 0.5. Text with no leading number, or text that does not convert, gives 0, which the callers
// treat as not positive.
double BitmapPropertiesDialog::leadingNumber(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch()) return 0.0;
    bool ok = false;
    const double v = m.captured(0).trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

BitmapPropertiesDialog::BitmapPropertiesDialog(Document& doc, std::function<void()> recomputeExtent,
                                               QWidget* parent)
    : QDialog(parent), doc_(doc), recomputeExtent_(std::move(recomputeExtent)) {
    setObjectName(QStringLiteral("BitmapPropertiesDialog"));
    setWindowTitle(uiText("位图属性"));
    setModal(true);
    // Records are numbered from 1 up to `BitmapCount()`. An empty selection, 0, or an id outside
    // that range leaves the dialog without a record.
    const std::int32_t b = doc_.BitmapSelection.empty() ? 0 : doc_.BitmapSelection[0];
    if (b > 0 && b <= doc_.BitmapCount()) index_ = b;
    buildControls();
    showRecord();
}

void BitmapPropertiesDialog::buildControls() {
    auto* outer = new QVBoxLayout(this);

    outlineCut_ = new QCheckBox(uiText("外宽切割"), this);
    outlineCut_->setObjectName(QStringLiteral("Check1"));
    outer->addWidget(outlineCut_);

    auto* modeRow = new QHBoxLayout;
    negativeEngraving_ = new QRadioButton(uiText("阴雕"), this);
    negativeEngraving_->setObjectName(QStringLiteral("Option1"));
    positiveEngraving_ = new QRadioButton(uiText("阳雕"), this);
    positiveEngraving_->setObjectName(QStringLiteral("Option2"));
    modeRow->addWidget(negativeEngraving_);
    modeRow->addWidget(positiveEngraving_);
    modeRow->addStretch();
    outer->addLayout(modeRow);

    auto* layers = new QFormLayout;
    engravingLayer_ = new QComboBox(this);
    engravingLayer_->setObjectName(QStringLiteral("Combo2"));
    // Combo index i stands for engraving layer i + 8 (see `showRecord` and `store`).
    for (int i = 0; i < 3; ++i) engravingLayer_->addItem(uiText("雕刻层%1").arg(i));
    layers->addRow(uiText("雕刻层："), engravingLayer_);
    cuttingLayer_ = new QComboBox(this);
    cuttingLayer_->setObjectName(QStringLiteral("Combo1"));
    for (int i = 0; i < 8; ++i) cuttingLayer_->addItem(uiText("切割层%1").arg(i));
    layers->addRow(uiText("切割层："), cuttingLayer_);
    // How grey becomes dots; in the order of DitherMode.
    dither_ = new QComboBox(this);
    dither_->setObjectName(QStringLiteral("ComboDither"));
    dither_->addItem(uiText("阈值 (50%)"));
    dither_->addItem(uiText("误差扩散 Floyd–Steinberg"));
    dither_->addItem(uiText("误差扩散 Jarvis–Judice–Ninke"));
    dither_->addItem(uiText("有序抖动 Bayer 8×8"));
    dither_->setToolTip(uiText("灰度图像转换为雕刻网点的方式（不保存到图形文件）"));
    layers->addRow(uiText("网点方式："), dither_);
    outer->addLayout(layers);

    auto* size = new QGroupBox(uiText("图像大小"), this);
    auto* sizeForm = new QFormLayout(size);
    widthBox_ = numberBox(size, "Text7");
    heightBox_ = numberBox(size, "Text8");
    sizeForm->addRow(uiText("宽(mm)："), widthBox_);
    sizeForm->addRow(uiText("高(mm)："), heightBox_);
    keepAspect_ = new QCheckBox(uiText("按比例调整"), size);
    keepAspect_->setObjectName(QStringLiteral("Check2"));
    // Proportional sizing starts on.
    keepAspect_->setChecked(true);
    sizeForm->addRow(keepAspect_);
    outer->addWidget(size);

    auto* corner = new QGroupBox(uiText("左下角坐标"), this);
    auto* cornerForm = new QFormLayout(corner);
    leftBox_ = numberBox(corner, "Text1");
    bottomBox_ = numberBox(corner, "Text2");
    cornerForm->addRow(uiText("X(mm)："), leftBox_);
    cornerForm->addRow(uiText("Y(mm)："), bottomBox_);
    outer->addWidget(corner);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(uiText("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(uiText("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    // OK closes without a check of its own and ends in `done(Accepted)`, where the record is
    // stored.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);

    // The other side follows while the operator types; the check for a
    // positive size runs when the box is left, so a value being typed
    // ("0.5" passes through "0") is not interrupted.
    connect(widthBox_, &QLineEdit::textEdited, this, [this] { widthTyped(); });
    connect(heightBox_, &QLineEdit::textEdited, this, [this] { heightTyped(); });
    connect(widthBox_, &QLineEdit::editingFinished, this, [this] { checkPositive(widthBox_); });
    connect(heightBox_, &QLineEdit::editingFinished, this, [this] { checkPositive(heightBox_); });
}

void BitmapPropertiesDialog::showRecord() {
    if (index_ == 0) return;
    const BitmapObject& b = doc_.Bitmaps[static_cast<std::size_t>(index_)];
    outlineCut_->setChecked((b.Flags & BitmapCutOutline) != 0);
    positiveEngraving_->setChecked((b.Flags & BitmapPositive) != 0);
    negativeEngraving_->setChecked((b.Flags & BitmapPositive) == 0);
    // Only layers 8..10 map to combo entries 0..2. Any other layer, a cutting layer above 7 or a
    // dither above 3 shows entry 0, which `store` then writes back on OK.
    engravingLayer_->setCurrentIndex(b.Layer >= 8 && b.Layer <= 10 ? b.Layer - 8 : 0);
    cuttingLayer_->setCurrentIndex(b.CutLayer <= 7 ? b.CutLayer : 0);
    dither_->setCurrentIndex(b.Dither <= 3 ? b.Dither : 0);
    widthBox_->setText(numberText(b.Width));
    heightBox_->setText(numberText(b.Height));
    leftBox_->setText(numberText(b.Left));
    bottomBox_->setText(numberText(b.Bottom));
}

// Proportions are those of the stored record, not of the boxes.
void BitmapPropertiesDialog::widthTyped() {
    if (index_ == 0 || !keepAspect_->isChecked()) return;
    const BitmapObject& b = doc_.Bitmaps[static_cast<std::size_t>(index_)];
    const double w = leadingNumber(widthBox_->text());
    // A zero or unreadable entry leaves the other box alone. Example: with a 40×20 record, typing
    // 10 as the width shows a height of 5. `setText` does not emit `textEdited`, so the boxes do
    // not echo back and forth.
    if (w > 0 && b.Width != 0) heightBox_->setText(numberText(w * b.Height / b.Width));
}

void BitmapPropertiesDialog::heightTyped() {
    if (index_ == 0 || !keepAspect_->isChecked()) return;
    const BitmapObject& b = doc_.Bitmaps[static_cast<std::size_t>(index_)];
    const double h = leadingNumber(heightBox_->text());
    if (h > 0 && b.Height != 0) widthBox_->setText(numberText(h * b.Width / b.Height));
}

void BitmapPropertiesDialog::checkPositive(QLineEdit* box) {
    // Only the leading number counts, so "5abc" passes as 5.
    if (leadingNumber(box->text()) > 0) return;
    const QString text = QString::fromUtf8(PositiveNumberText);
    // The `message` hook replaces the message box when it is set.
    if (message)
        message(text);
    else
        QMessageBox::information(this, windowTitle(), text);
    box->setFocus();
    box->selectAll();
}

void BitmapPropertiesDialog::store() {
    if (index_ == 0) return;
    BitmapObject& b = doc_.Bitmaps[static_cast<std::size_t>(index_)];
    // Only the two bits this dialog controls are cleared; every other flag bit of the record is
    // kept.
    std::uint8_t flags = b.Flags & static_cast<std::uint8_t>(~(BitmapCutOutline | BitmapPositive));
    if (outlineCut_->isChecked()) flags |= BitmapCutOutline;
    if (positiveEngraving_->isChecked()) flags |= BitmapPositive;
    b.Flags = flags;
    // The layer and the pen both become the combo index plus 8; for example, combo 2 gives 10.
    b.Layer = b.Pen = static_cast<std::uint8_t>(engravingLayer_->currentIndex() + 8);
    b.CutLayer = static_cast<std::uint8_t>(cuttingLayer_->currentIndex());
    b.Dither = static_cast<std::uint8_t>(dither_->currentIndex());
    // The boxes show 3 decimals: a value left as shown keeps its full
    // precision.
    const auto take = [](QLineEdit* box, double& value) {
        // A box whose text still equals the formatted stored value keeps the stored value.
        // Example: 101.58749 shows as "101.587", and leaving it untouched keeps 101.58749. Any
        // changed text is re-read, and unreadable text stores 0.
        if (box->text() != numberText(value)) value = leadingNumber(box->text());
    };
    take(widthBox_, b.Width);
    take(heightBox_, b.Height);
    take(leftBox_, b.Left);
    take(bottomBox_, b.Bottom);
    // Runs after the size and corner are stored, since both may have moved the bitmap.
    if (recomputeExtent_) recomputeExtent_();
}

void BitmapPropertiesDialog::done(int result) {
    // This runs for OK, Cancel and closing alike; only Accepted writes the record.
    if (result == QDialog::Accepted) store();
    // The first selection slot is cleared whatever the result.
    if (!doc_.BitmapSelection.empty()) doc_.BitmapSelection[0] = 0;
    QDialog::done(result);
}

}  // namespace lasmira

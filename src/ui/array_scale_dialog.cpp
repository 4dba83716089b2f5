/*
 * Builds and checks the array form or the scale form for one request. Each constructor sets only
 * its own request pointer, so whichever of `array_` and `scale_` is non-null decides the mode
 * everywhere after. `build` lays out the boxes, which are later found by object name through
 * `field`. In scale mode, the side combos and the proportion check are wired to rewrite other
 * boxes. OK runs `accept`, which reads the whole form into a copy of the request and writes it
 * back only when every box passes.
 */
#include "ui/array_scale_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "model/numeric.h"
#include "ui/number_text.h"
#include "ui/translations.h"

namespace lasmira {

namespace {

// A box left as shown gives the exact value behind its rounded text.
std::optional<double> numberIn(const QLineEdit* box) {
    if (const auto exact = shownExactly(box)) return exact;
    bool ok = false;
    // Otherwise the trimmed text must parse as a number; text that does not parse, or parses to an
    // infinite or NaN value, gives no number, which callers report as a bad entry.
    const double v = box->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A box for a count (its text a whole number) or a length in mm.
QLineEdit* addBox(QFormLayout* form, QWidget* owner, const char* name, const char* caption,
                  double value, QWidget* beside = nullptr) {
    auto* box = new QLineEdit(owner);
    showMillimetres(box, value);
    box->setObjectName(QString::fromLatin1(name));
    // With `beside`, the box and that widget share one row, and the box takes the spare width
    // (stretch 1).
    if (beside) {
        auto* row = new QHBoxLayout;
        row->addWidget(box, 1);
        row->addWidget(beside);
        form->addRow(QString::fromUtf8(caption), row);
    } else {
        form->addRow(QString::fromUtf8(caption), box);
    }
    return box;
}

}  // namespace

ArrayScaleDialog::ArrayScaleDialog(ArrayRequest& request, QWidget* parent)
    : QDialog(parent), array_(&request) {
    build(true);
}

ArrayScaleDialog::ArrayScaleDialog(ScaleRequest& request, QWidget* parent)
    : QDialog(parent), scale_(&request) {
    build(false);
}

// Searches every descendant by object name; a name that belongs to the other mode, such as "Text7"
// in the array form, gives null.
QLineEdit* ArrayScaleDialog::field(const char* objectName) const {
    return findChild<QLineEdit*>(QString::fromLatin1(objectName));
}

void ArrayScaleDialog::build(bool array) {
    setObjectName(QStringLiteral("frmArray"));
    auto* top = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QString::fromUtf8(array ? "阵列" : "缩放"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    setWindowTitle(frame->title());
    auto* form = new QFormLayout(frame);
    if (array) {
        addBox(form, frame, "Text1", "行数：", array_->Rows);
        addBox(form, frame, "Text2", "行间距：", array_->RowSpacing);
        addBox(form, frame, "Text3", "列数：", array_->Columns);
        addBox(form, frame, "Text4", "列间距：", array_->ColumnSpacing);
    } else {
        // The defaults come from the selection's extent: with MinX 10 and MaxX 50, base X shows 30
        // and the width shows 40.
        const Extent& e = scale_->Selection;
        combo1_ = new QComboBox(frame);
        combo1_->setObjectName(QStringLiteral("Combo1"));
        combo1_->addItems({uiText("左"), uiText("中"), uiText("右")});
        // Index 1 is the centre, matching the centred base point shown below.
        combo1_->setCurrentIndex(1);
        combo2_ = new QComboBox(frame);
        combo2_->setObjectName(QStringLiteral("Combo2"));
        combo2_->addItems({uiText("上"), uiText("中"), uiText("下")});
        combo2_->setCurrentIndex(1);
        QLineEdit* baseX =
            addBox(form, frame, "Text6", "基点X(mm)：", (e.MaxX + e.MinX) / 2, combo1_);
        QLineEdit* baseY =
            addBox(form, frame, "Text5", "基点Y(mm)：", (e.MaxY + e.MinY) / 2, combo2_);
        QLineEdit* w = addBox(form, frame, "Text7", "宽(mm)：", e.MaxX - e.MinX);
        QLineEdit* h = addBox(form, frame, "Text8", "高(mm)：", e.MaxY - e.MinY);
        check1_ = new QCheckBox(uiText("按比例缩放"), frame);
        check1_->setObjectName(QStringLiteral("Check1"));
        check1_->setChecked(true);
        form->addRow(check1_);
        // The lambdas copy the extent. Choosing a side only rewrites the base box, and typing in
        // the box leaves the combo as it is.
        connect(combo1_, &QComboBox::currentIndexChanged, this, [baseX, e](int i) {
            showMillimetres(baseX, i == 0 ? e.MinX : i == 2 ? e.MaxX : (e.MaxX + e.MinX) / 2);
        });
        // Y grows upward: index 0 (top) gives MaxY and index 2 (bottom) gives MinY.
        connect(combo2_, &QComboBox::currentIndexChanged, this, [baseY, e](int i) {
            showMillimetres(baseY, i == 0 ? e.MaxY : i == 2 ? e.MinY : (e.MaxY + e.MinY) / 2);
        });
        // Only `textEdited` is connected, so the other box rewritten by `showMillimetres` does not
        // fire its own handler back.
        connect(w, &QLineEdit::textEdited, this, &ArrayScaleDialog::widthEdited);
        connect(h, &QLineEdit::textEdited, this, &ArrayScaleDialog::heightEdited);
    }
    top->addWidget(frame);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(uiText("确定"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("cmdOK"));
    buttons->addButton(uiText("取消"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cmdCancel"));
    // OK goes through the validating `accept` override; Cancel uses QDialog's own reject, not the
    // private overload below.
    connect(buttons, &QDialogButtonBox::accepted, this, &ArrayScaleDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
}

void ArrayScaleDialog::widthEdited() {
    const Extent& e = scale_->Selection;
    const double w = e.MaxX - e.MinX, h = e.MaxY - e.MinY;
    // A side of length 0 would divide by zero, so nothing follows then. Example: a 40×20 selection
    // with 10 typed as the width shows a height of 5.
    if (!check1_->isChecked() || w == 0.0 || h == 0.0) return;
    if (const auto v = numberIn(field("Text7"))) showMillimetres(field("Text8"), *v * h / w);
}

void ArrayScaleDialog::heightEdited() {
    const Extent& e = scale_->Selection;
    const double w = e.MaxX - e.MinX, h = e.MaxY - e.MinY;
    if (!check1_->isChecked() || w == 0.0 || h == 0.0) return;
    if (const auto v = numberIn(field("Text8"))) showMillimetres(field("Text7"), *v * w / h);
}

// Only reports the problem; the dialog stays open and the box's text is selected, so the next
// keystroke replaces it.
void ArrayScaleDialog::reject(QLineEdit* box, const char* text) {
    const QString t = QString::fromUtf8(text);
    if (message)
        message(t);
    else
        QMessageBox::information(this, windowTitle(), t);
    box->setFocus();
    box->selectAll();
}

bool ArrayScaleDialog::readArray() {
    const auto count = [&](const char* name, std::int32_t& out) {
        QLineEdit* box = field(name);
        const auto v = numberIn(box);
        // The value is rounded half to even before the range check, so 0.5 becomes 0 and is
        // refused, while 1.5 becomes 2.
        if (!v || roundHalfEven(*v) < 1.0 || roundHalfEven(*v) > 32767.0) {
            reject(box, CountRangeText);
            return false;
        }
        out = static_cast<std::int32_t>(roundHalfEven(*v));
        return true;
    };
    const auto spacing = [&](const char* name, double& out) {
        QLineEdit* box = field(name);
        const auto v = numberIn(box);
        if (!v) {
            reject(box, NumberText);
            return false;
        }
        out = *v;
        return true;
    };
    // Work on a copy: a failure partway leaves the request untouched. The short-circuit stops at
    // the first bad box, so only one message shows.
    ArrayRequest r = *array_;
    if (!count("Text1", r.Rows) || !spacing("Text2", r.RowSpacing) || !count("Text3", r.Columns) ||
        !spacing("Text4", r.ColumnSpacing))
        return false;
    *array_ = r;
    return true;
}

bool ArrayScaleDialog::readScale() {
    ScaleRequest r = *scale_;
    const auto value = [&](const char* name, double& out, bool positive) {
        QLineEdit* box = field(name);
        const auto v = numberIn(box);
        if (!v || (positive && *v <= 0.0)) {
            reject(box, positive ? PositiveNumberText : NumberText);
            return false;
        }
        out = *v;
        return true;
    };
    // A side of length 0 keeps its factor at 1 whatever the box says.
    const Extent& e = r.Selection;
    // A box must be positive only when its side has length; for a zero-width selection, any finite
    // width, including 0, is accepted. Boxes are checked in the order X, Y, width, height.
    if (!value("Text6", r.BaseX, false) || !value("Text5", r.BaseY, false) ||
        !value("Text7", r.Width, e.MaxX != e.MinX) || !value("Text8", r.Height, e.MaxY != e.MinY))
        return false;
    *scale_ = r;
    return true;
}

void ArrayScaleDialog::accept() {
    // A failed read returns without closing.
    if (array_ ? !readArray() : !readScale()) return;
    QDialog::accept();
}

}  // namespace lasmira

/*
 * Builds the general-parameters form over a Settings object held by reference, fills it from those
 * settings, and writes them back only in confirm. leaveBox and confirm are the ParamDialog hooks.
 * leaveBox returns an empty string for an accepted value, or else the message to show. confirm
 * copies back only the text boxes the operator edited, so the rounding shown on screen never
 * alters a stored value.
 */
#include "ui/general_params_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "model/layer_units.h"
#include "ui/translations.h"

namespace lasmira {

namespace {

double typed(const QLineEdit* box) { return parseTypedNumber(box->text().toStdString()); }
QString number(double v) { return QString::fromStdString(formatNumber(v)); }
QString number(float v) { return QString::fromStdString(formatNumber(v)); }

}  // namespace

// Non-positive squares show as 0. A stored 2.0 gives root 1.4142135...; times 1e5 that is
// 141421.35..., nearbyint makes it 141421, and it is shown as 1.41421.
QString GeneralParamsDialog::nodeSpacingText(float spacingSq) {
    const double root = spacingSq > 0.0f ? std::sqrt(static_cast<double>(spacingSq)) : 0.0;
    return number(std::nearbyint(root * 1e5) / 1e5);
}

GeneralParamsDialog::GeneralParamsDialog(Settings& settings, QWidget* parent)
    : ParamDialog(parent), s_(settings) {
    setObjectName(QStringLiteral("GeneralParamsDialog"));
    setWindowTitle(uiText("综合参数"));

    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    overcut_ = addBox("Text1_3");
    overcut_->setToolTip(uiText("闭合图形切割终点越过起点的长度"));
    spacing_ = addBox("Text1_4");
    spacing_->setToolTip(uiText("打开图形时，相距小于此值的节点合并"));
    angle_ = addBox("Text1_0");
    angle_->setToolTip(uiText("折线夹角大于此角度时才做圆滑"));
    deviation_ = addBox("Text1_1");
    deviation_->setToolTip(uiText("圆滑后的曲线偏离原折线的最大距离"));
    form->addRow(uiText("切割闭合补偿(mm)："), overcut_);
    form->addRow(uiText("节点最小间距(mm)："), spacing_);
    form->addRow(uiText("圆滑最小角度(度)："), angle_);
    form->addRow(uiText("圆滑最大公差(mm)："), deviation_);

    auto* dstRow = new QHBoxLayout;
    dstYes_ = new QRadioButton(uiText("是"), this);
    dstYes_->setObjectName(QStringLiteral("Option1"));
    dstNo_ = new QRadioButton(uiText("否"), this);
    dstNo_->setObjectName(QStringLiteral("Option2"));
    auto* group = new QButtonGroup(this);
    group->addButton(dstYes_);
    group->addButton(dstNo_);
    dstRow->addWidget(dstYes_);
    dstRow->addWidget(dstNo_);
    dstRow->addStretch(1);
    form->addRow(uiText("DST打开自动圆滑："), dstRow);

    scheme_ = new QComboBox(this);
    scheme_->setObjectName(QStringLiteral("Combo1"));
    scheme_->addItems(
        {uiText("源作图顺序"), uiText("由上到下"), uiText("由左到右"), uiText("最短空程")});
    form->addRow(uiText("图形打开排序方案："), scheme_);
    outer->addLayout(form);

    auto* buttons = new QHBoxLayout;
    addOkCancel(buttons);
    outer->addLayout(buttons);

    // setText clears each box's modified flag, and confirm relies on that flag to tell edited
    // boxes from untouched ones.
    overcut_->setText(number(s_.OvercutLength));
    spacing_->setText(nodeSpacingText(s_.NodeSpacingSq));
    angle_->setText(number(s_.SmoothMinAngle));
    deviation_->setText(number(s_.SmoothMaxDeviation));
    (s_.DstAutoSmooth != 0 ? dstYes_ : dstNo_)->setChecked(true);
    // A scheme this program does not know shows as "由上到下", as the
    // settings reader takes it.
    scheme_->setCurrentIndex(s_.SortScheme <= 3 ? s_.SortScheme : 1);
}

// The angle box takes only values strictly between 90 and 180, so 90 and 180 themselves are
// refused; every other box takes 0 and above.
QString GeneralParamsDialog::leaveBox(QLineEdit* box) {
    const double v = typed(box);
    if (box == angle_) {
        if (v > 90.0 && v < 180.0) return {};
        return uiText("此值必须为大于90小于180的有效数字");
    }
    return v >= 0.0 ? QString() : uiText("此值不得小于0");
}

void GeneralParamsDialog::confirm() {
    // A box left as shown keeps its stored value exactly (the node spacing
    // shows a rounded root).
    if (overcut_->isModified()) s_.OvercutLength = static_cast<float>(typed(overcut_));
    // The box shows the root, so the typed distance is squared back: typing 0.05 stores 0.0025.
    // Were this done for an untouched box, re-squaring the shown 1.41421 would store 1.99999...
    // instead of 2.
    if (spacing_->isModified()) {
        const double d = typed(spacing_);
        s_.NodeSpacingSq = static_cast<float>(d * d);
    }
    if (angle_->isModified()) s_.SmoothMinAngle = static_cast<float>(typed(angle_));
    if (deviation_->isModified()) s_.SmoothMaxDeviation = static_cast<float>(typed(deviation_));
    // Yes is stored as -1 and no as 0; the constructor reads any nonzero value as yes.
    s_.DstAutoSmooth = dstYes_->isChecked() ? std::int16_t{-1} : std::int16_t{0};
    // The combo holds four entries and was given an index from 0 to 3, so the stored scheme stays
    // in that range.
    s_.SortScheme = static_cast<std::uint8_t>(scheme_->currentIndex());
}

}  // namespace lasmira

/*
 * Builds the system-parameter dialog as a two-column grid of twelve line edits and moves values
 * between those edits and the shared Settings. The Field enum indexes both the Fields table and
 * boxes_, so one number finds a field's box name, caption and edit. showValues writes the settings
 * into the edits, and load lets the controller overwrite the settings first. confirm parses the
 * edits back, derives pulses per millimetre and hands the result to sendToController.
 */
#include "ui/system_params_dialog.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "model/layer_units.h"
#include "model/numeric.h"
#include "ui/number_text.h"
#include "ui/translations.h"

namespace lasmira {

namespace {

// These values index Fields and boxes_, so the enum, the table and the constructor loop must stay
// in the same order.
enum Field {
    MmPerRev,
    PulsesPerRevX,
    PulsesPerRevY,
    TableWidth,
    TableHeight,
    BacklashX,
    BacklashY,
    CompRangeX,
    CompRangeY,
    ReverseOffsetX,
    ReverseOffsetY,
    EngraveBuffer,
};

struct FieldSpec {
    const char* box;
    const char* caption;
};

// In the order of the enum; X fields in the left column, Y fields in the right.
constexpr FieldSpec Fields[12] = {
    {"Text1", "转距："},         {"Text2", "X轴细分步："},    {"Text8", "Y轴细分步："},
    {"Text3", "台面宽度(mm)："}, {"Text9", "台面高度(mm)："}, {"Text4", "X轴间隙(mm)："},
    {"Text10", "Y轴间隙(mm)："}, {"Text5", "X轴补偿范围："},  {"Text11", "Y轴补偿范围："},
    {"Text6", "X轴反向偏移："},  {"Text12", "Y轴反向偏移："}, {"Text7", "雕刻缓冲(mm)："},
};

// Floats go through the shared number formatter; whole numbers become plain decimal text.
QString number(float v) { return QString::fromStdString(formatNumber(v)); }
QString number(std::int32_t v) { return QString::number(v); }

}  // namespace

SystemParamsDialog::SystemParamsDialog(Settings& settings, QWidget* parent)
    : ParamDialog(parent), s_(settings) {
    setObjectName(QStringLiteral("SystemParamsDialog"));
    setWindowTitle(uiText("系统参数"));
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    for (int i = 0; i < 12; ++i) {
        boxes_[static_cast<std::size_t>(i)] = addBox(Fields[i].box);
        boxes_[static_cast<std::size_t>(i)]->setFixedWidth(90);
    }
    // Each field takes two grid columns: its right-aligned caption at column*2 and its edit at
    // column*2+1. For example, place(BacklashY, 3, 1) puts the caption at row 3, column 2 and the
    // edit at column 3.
    auto place = [&](int field, int row, int column) {
        grid->addWidget(new QLabel(QString::fromUtf8(Fields[field].caption), this), row, column * 2,
                        Qt::AlignRight);
        grid->addWidget(boxes_[static_cast<std::size_t>(field)], row, column * 2 + 1);
    };
    place(MmPerRev, 0, 0);
    // The grid order differs from the enum: the engraving buffer sits on the first row, beside the
    // travel per revolution.
    place(EngraveBuffer, 0, 1);
    place(PulsesPerRevX, 1, 0);
    place(PulsesPerRevY, 1, 1);
    place(TableWidth, 2, 0);
    place(TableHeight, 2, 1);
    place(BacklashX, 3, 0);
    place(BacklashY, 3, 1);
    place(CompRangeX, 4, 0);
    place(CompRangeY, 4, 1);
    place(ReverseOffsetX, 5, 0);
    place(ReverseOffsetY, 5, 1);
    outer->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    addOkCancel(buttons);
    outer->addLayout(buttons);
    // The edits show the in-memory values straight away; load replaces them with the controller's
    // when it is called.
    showValues();
}

void SystemParamsDialog::load(const std::function<void(Settings&)>& readFromController) {
    // An empty reader leaves the settings untouched and only refreshes the edits.
    if (readFromController) readFromController(s_);
    showValues();
}

void SystemParamsDialog::showValues() {
    auto set = [&](Field f, const QString& t) { boxes_[static_cast<std::size_t>(f)]->setText(t); };
    set(MmPerRev, number(s_.MmPerRev));
    set(PulsesPerRevX, number(s_.PulsesPerRevX));
    set(PulsesPerRevY, number(s_.PulsesPerRevY));
    set(TableWidth, number(s_.TableWidth));
    set(TableHeight, number(s_.TableHeight));
    // The millimetre lengths use their own display helper, unlike the plain numbers set above.
    showMillimetres(boxes_[BacklashX], s_.BacklashX);
    showMillimetres(boxes_[BacklashY], s_.BacklashY);
    set(CompRangeX, number(s_.CompRangeX));
    set(CompRangeY, number(s_.CompRangeY));
    set(ReverseOffsetX, number(s_.ReverseOffsetX));
    set(ReverseOffsetY, number(s_.ReverseOffsetY));
    showMillimetres(boxes_[EngraveBuffer], s_.EngraveBuffer);
}

void SystemParamsDialog::confirm() {
    // A length left as shown keeps the value behind its rounded text.
    auto value = [&](Field f) {
        const QLineEdit* box = boxes_[static_cast<std::size_t>(f)];
        if (const auto exact = shownExactly(box)) return *exact;
        return parseTypedNumber(box->text().toStdString());
    };
    auto single = [&](Field f) { return static_cast<float>(value(f)); };
    s_.MmPerRev = single(MmPerRev);
    // The four counts are rounded to whole numbers; every other field stays a float.
    s_.PulsesPerRevX = roundToInt32(value(PulsesPerRevX));
    s_.PulsesPerRevY = roundToInt32(value(PulsesPerRevY));
    s_.TableWidth = roundToInt32(value(TableWidth));
    s_.TableHeight = roundToInt32(value(TableHeight));
    s_.BacklashX = single(BacklashX);
    s_.BacklashY = single(BacklashY);
    s_.CompRangeX = single(CompRangeX);
    s_.CompRangeY = single(CompRangeY);
    s_.ReverseOffsetX = single(ReverseOffsetX);
    s_.ReverseOffsetY = single(ReverseOffsetY);
    s_.EngraveBuffer = single(EngraveBuffer);
    // The engraving step unit, the drawing extent and the table outline
    // follow at the next start.
    const double mm = static_cast<double>(s_.MmPerRev);
    // Pulses per millimetre are pulses per revolution divided by millimetres per revolution: 4000
    // pulses over 5 mm gives 800. A zero travel gives 0 instead of dividing by zero.
    s_.PulsesPerMmX = mm != 0.0 ? s_.PulsesPerRevX / mm : 0.0;
    s_.PulsesPerMmY = mm != 0.0 ? s_.PulsesPerRevY / mm : 0.0;
    // The send comes only after all twelve fields and both derived values are stored, so the
    // controller receives the complete set.
    if (sendToController) sendToController(s_);
}

}  // namespace lasmira

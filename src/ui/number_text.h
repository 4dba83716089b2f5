// The texts dialog boxes show for numbers, each rounded to what its field
// measures (layer_units.h): millimetres to 3 decimals, speeds and percent to
// 1, powers as the percent that stores back as the same byte. A box whose
// text is still the shown one keeps the exact value behind it (see
// `showValue`), so opening a dialog and confirming it changes nothing.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

#include "model/layer_units.h"

namespace lasmira {

inline QString millimetreText(double mm) {
    return QString::fromStdString(formatRounded(mm, MillimetreDecimals));
}

inline QString speedText(double mmPerSecond) {
    return QString::fromStdString(formatRounded(mmPerSecond, SpeedDecimals));
}

inline QString powerText(std::uint8_t stored) {
    return QString::fromStdString(formatRounded(powerPercentCutting(stored), PercentDecimals));
}

// Shows `text`, made from `exact`, in the box and remembers both, so that
// a box left as shown gives back `exact` (shownExactly) instead of its
// rounded text.
inline void showValue(QLineEdit* box, const QString& text, double exact) {
    box->setText(text);
    box->setProperty("shownText", text);
    box->setProperty("exactValue", exact);
}

inline void showMillimetres(QLineEdit* box, double mm) { showValue(box, millimetreText(mm), mm); }
inline void showSpeed(QLineEdit* box, double mmPerSecond) {
    showValue(box, speedText(mmPerSecond), mmPerSecond);
}
inline void showPower(QLineEdit* box, std::uint8_t stored) {
    showValue(box, powerText(stored), stored / 2.55);
}

// The value showValue put in the box, while the box still shows it.
inline std::optional<double> shownExactly(const QLineEdit* box) {
    const QVariant text = box->property("shownText");
    if (!text.isValid() || box->text() != text.toString()) return std::nullopt;
    return box->property("exactValue").toDouble();
}

}  // namespace lasmira

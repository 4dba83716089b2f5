// The array / scale dialog: one form with the frame "阵列" (rows, row
// spacing, columns, column spacing) or the frame "缩放" (base point by
// coordinates or by left/centre/right and top/centre/bottom of the
// selection, target width and height, optionally in proportion), shown for
// the command that runs.
#pragma once

#include <QDialog>
#include <functional>

#include "canvas/commands/session.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;

namespace lasmira {

class ArrayScaleDialog : public QDialog {
    Q_OBJECT
public:
    // The array form, filled from the request's defaults.
    ArrayScaleDialog(ArrayRequest& request, QWidget* parent = nullptr);
    // The scale form for the selection of the request.
    ArrayScaleDialog(ScaleRequest& request, QWidget* parent = nullptr);

    QLineEdit* field(const char* objectName) const;
    // Shows a check's message; a message box unless a test replaces it.
    std::function<void(const QString&)> message;

    // OK: the fields are checked; a bad one shows its message, keeps the
    // dialog open and selects the field's text.
    void accept() override;

private:
    void build(bool array);
    bool readArray();
    bool readScale();
    void reject(QLineEdit* box, const char* text);
    void widthEdited();
    void heightEdited();

    ArrayRequest* array_ = nullptr;
    ScaleRequest* scale_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QComboBox* combo2_ = nullptr;
    QCheckBox* check1_ = nullptr;
};

// Messages of the dialog's checks.
inline constexpr const char* PositiveNumberText = "此值必须为大于0的有效数字";
inline constexpr const char* CountRangeText = "此值必须为介于1到32767之间的有效数字";
inline constexpr const char* NumberText = "请输入有效数字";

}  // namespace lasmira

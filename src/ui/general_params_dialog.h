// The general parameters dialog "综合参数": overcut length, minimum node
// spacing (the settings keep its square), smoothing angle and tolerance,
// smoothing of DST drawings on opening, and the sorting scheme applied on
// opening. Boxes are checked when left; "确定" stores all six values.
#pragma once

#include "model/settings.h"
#include "ui/param_dialog.h"

class QComboBox;
class QRadioButton;

namespace lasmira {

class GeneralParamsDialog : public ParamDialog {
    Q_OBJECT
public:
    explicit GeneralParamsDialog(Settings& settings, QWidget* parent = nullptr);

    // The text the node spacing box shows for a stored square: its root,
    // rounded to 5 decimals.
    static QString nodeSpacingText(float spacingSq);

protected:
    QString leaveBox(QLineEdit* box) override;
    void confirm() override;

private:
    Settings& s_;
    QLineEdit* angle_ = nullptr;      // Text1_0
    QLineEdit* deviation_ = nullptr;  // Text1_1
    QLineEdit* overcut_ = nullptr;    // Text1_3
    QLineEdit* spacing_ = nullptr;    // Text1_4
    QRadioButton* dstYes_ = nullptr;  // Option1
    QRadioButton* dstNo_ = nullptr;   // Option2
    QComboBox* scheme_ = nullptr;     // Combo1
};

}  // namespace lasmira

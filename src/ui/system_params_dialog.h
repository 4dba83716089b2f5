// The system parameters dialog "系统参数": the machine's mechanics (travel
// per revolution, pulses per revolution, table size, backlash, compensation,
// reverse offsets, engraving buffer). Opening first asks the controller for
// its values (through `readFromController`), then shows those in memory;
// "确定" stores the twelve values (whole numbers rounded, halves to even),
// recomputes the pulses per millimetre and sends them (`sendToController`).
// There is no field validation: text that is not a number counts as 0.
#pragma once

#include <array>
#include <functional>

#include "model/settings.h"
#include "ui/param_dialog.h"

namespace lasmira {

class SystemParamsDialog : public ParamDialog {
    Q_OBJECT
public:
    SystemParamsDialog(Settings& settings, QWidget* parent = nullptr);

    // Run once the dialog is built (before it shows): the controller's
    // values are read into the settings and then displayed.
    void load(const std::function<void(Settings&)>& readFromController);
    // Called by "确定" after the values are stored.
    std::function<void(const Settings&)> sendToController;

protected:
    QString leaveBox(QLineEdit*) override { return {}; }
    void confirm() override;

private:
    void showValues();

    Settings& s_;
    // Text1, Text2, Text8, Text3, Text9, Text4, Text10, Text5, Text11,
    // Text6, Text12, Text7 in the order of the fields they edit.
    std::array<QLineEdit*, 12> boxes_{};
};

}  // namespace lasmira

// The buttons of the "设备控制" section: start, pause, stop, home, frame, the
// laser and the four jogs with the continuous/step switch. The laser and the
// jogs act while held; their release is also sent when the button loses the
// mouse grab or is hidden, and when the owner calls releaseHeld() (window
// deactivated or closed, program exit).
#pragma once

#include <QObject>
#include <map>

#include "device/machine_control.h"

class QAbstractButton;
class QCheckBox;
class QPushButton;
class QWidget;

namespace lasmira {

class DeviceControls : public QObject {
    Q_OBJECT
public:
    // Builds the buttons inside `frame`.
    explicit DeviceControls(QWidget* frame);

    // Null while no device link exists: the buttons then do nothing.
    void setControl(MachineControl* control) { control_ = control; }
    void releaseHeld();

    QPushButton* heldButton(HeldButton b) const { return held_.at(b); }
    QCheckBox* stepSwitch() const { return check1_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pressed(HeldButton b);
    void released(HeldButton b);

    MachineControl* control_ = nullptr;
    std::map<HeldButton, QPushButton*> held_;
    QCheckBox* check1_ = nullptr;
};

}  // namespace lasmira

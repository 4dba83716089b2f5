// The "设备参数" section of the device panel: the manual-operation values the
// operator changes most (jog step, laser power and mode, move and homing
// speeds, home position) with "提取", "提交" and "放弃".
//
// A box that is left with a value its rule refuses keeps the focus with its
// text selected, after the rule's message. "提交" checks every box again and
// refuses values that do not fit the device's fields; nothing is sent then.
#pragma once

#include <QObject>
#include <functional>

#include "device/link.h"
#include "model/workspace.h"

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;

namespace lasmira {

class Host;

class DeviceParamSection : public QObject {
    Q_OBJECT
public:
    // Builds the boxes inside `frame`. `link` is the device link every
    // request goes through.
    DeviceParamSection(QFrame* frame, Workspace& ws, Host& host, DeviceLink& link);

    // Command12_Click ("放弃"): shows DeviceParams again.
    void Command12_Click();
    // Shows a record in the boxes.
    void show(const DeviceParams& p);
    // "提取": reads the controller's parameters (with report) and shows them,
    // or DeviceParams when the read fails; DeviceParams is not changed.
    void fetch();
    // "提交": the boxes into DeviceParams and written (with report).
    void submit();

    QLineEdit* box(int i) const { return boxes_[i]; }  // Boxes order
    QComboBox* modeList() const { return mode_; }
    QPushButton* fetchButton() const { return fetch_; }
    QPushButton* submitButton() const { return submit_; }
    QPushButton* undoButton() const { return undo_; }

    enum Boxes { JogStep, Power, MoveSpeed, HomeSpeed, HomeX, HomeY, BoxCount };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The rule of box i: empty when the text is acceptable, else the message.
    QString check(int i) const;

    Workspace& ws_;
    Host& host_;
    DeviceLink& link_;
    QLineEdit* boxes_[BoxCount] = {};
    QComboBox* mode_ = nullptr;
    QPushButton* fetch_ = nullptr;
    QPushButton* submit_ = nullptr;
    QPushButton* undo_ = nullptr;
    bool checking_ = false;
};

}  // namespace lasmira

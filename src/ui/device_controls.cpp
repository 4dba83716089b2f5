/*
 * Builds the machine control buttons in a grid inside the given frame and passes their clicks to
 * whatever MachineControl is set, doing nothing while none is. Start, pause, stop, home and frame
 * each send one action per click, while the laser and the four jog buttons send a press on mouse
 * down and a release on mouse up. The step checkbox's state goes along with every press. An event
 * filter on the held buttons, together with releaseHeld(), sends the release when the button loses
 * the grab, hides, loses focus or changes its enabled state.
 */
#include "ui/device_controls.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QPushButton>

#include "ui/translations.h"

namespace lasmira {

DeviceControls::DeviceControls(QWidget* frame) : QObject(frame) {
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(4);
    // Each button gets its object name and caption from the tables below, and the grid places it
    // at the given row and column.
    auto make = [&](const char* name, const char* caption, int row, int col) {
        auto* b = new QPushButton(QString::fromUtf8(caption), frame);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(b, row, col);
        return b;
    };
    const struct {
        const char* name;
        const char* caption;
        MachineAction action;
        int row, col;
    } oneShot[] = {
        {"Command7", "开始运行", MachineAction::Start, 0, 0},
        {"Command1", "暂停运行", MachineAction::Pause, 0, 1},
        {"Command13", "停止运行", MachineAction::Stop, 0, 2},
        {"Command2", "设备回原点", MachineAction::Home, 1, 0},
        {"Command14", "走边框", MachineAction::Frame, 1, 2},
    };
    for (const auto& o : oneShot) {
        QPushButton* b = make(o.name, o.caption, o.row, o.col);
        const MachineAction a = o.action;
        // The action is copied into the lambda, so each button keeps its own action after the loop
        // variable is gone.
        connect(b, &QPushButton::clicked, this, [this, a] {
            // Results are not reported; the status line tells whether a device is ready.
            if (control_) control_->act(a);
        });
    }
    const struct {
        const char* name;
        const char* caption;
        HeldButton button;
        int row, col;
    } held[] = {
        {"Command3", "出光", HeldButton::Laser, 1, 1},
        {"Command9", "上移", HeldButton::JogUp, 2, 1},
        {"Command8", "左移", HeldButton::JogLeft, 3, 0},
        {"Command10", "右移", HeldButton::JogRight, 3, 2},
        {"Command11", "下移", HeldButton::JogDown, 4, 1},
    };
    for (const auto& h : held) {
        QPushButton* b = make(h.name, h.caption, h.row, h.col);
        const HeldButton hb = h.button;
        // The map lets releaseHeld() and eventFilter() find the widget behind each held button.
        held_[hb] = b;
        b->installEventFilter(this);
        connect(b, &QPushButton::pressed, this, [this, hb] { pressed(hb); });
        connect(b, &QPushButton::released, this, [this, hb] { released(hb); });
    }
    check1_ = new QCheckBox(uiText("点动"), frame);
    check1_->setObjectName(QStringLiteral("Check1"));
    check1_->setToolTip(uiText("连动与点动转换"));
    check1_->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(check1_, 3, 1, Qt::AlignCenter);
    grid->setRowStretch(5, 1);
}

void DeviceControls::pressed(HeldButton b) {
    // Every press carries the step checkbox's current state; releases do not.
    if (control_) control_->press(b, check1_->isChecked());
}

void DeviceControls::released(HeldButton b) {
    if (control_) control_->release(b);
}

void DeviceControls::releaseHeld() {
    // The buttons' pressed look is cleared even when no control is set; only then is the control
    // asked to release.
    for (auto& [hb, button] : held_)
        if (button->isDown()) button->setDown(false);
    if (control_) control_->releaseHeld();
}

bool DeviceControls::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (t == QEvent::UngrabMouse || t == QEvent::Hide || t == QEvent::FocusOut ||
        t == QEvent::EnabledChange) {
        for (auto& [hb, button] : held_) {
            // Only the button the control reports as held is released, so an event on a different
            // held button sends nothing.
            if (button == watched && control_ && control_->held() == hb) {
                button->setDown(false);
                control_->release(hb);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace lasmira

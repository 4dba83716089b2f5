/*
 * Builds the controller requests for one-shot machine actions and held buttons, and drives them
 * over a shared DeviceLink. MachineControl keeps the held button in held_ and a release that met a
 * busy link in owed_. settle runs before each press, after releaseHeld and from the link's
 * lineFree hook, and sends that owed release ahead of anything else. All requests pass through
 * send, and releases also through sendRelease, which retries line failures and then warns the
 * operator.
 */
#include "device/machine_control.h"

#include "device/protocol.h"

namespace lasmira {

namespace {

struct JogCode {
    std::uint8_t axis;
    bool positive;
};

// Up is +Y and left is −X. The laser falls to the X-minus default, which pressRequest never
// reaches because it handles the laser first.
JogCode jogCode(HeldButton b) {
    switch (b) {
        case HeldButton::JogLeft:
            return {Axis::X, false};
        case HeldButton::JogRight:
            return {Axis::X, true};
        case HeldButton::JogUp:
            return {Axis::Y, true};
        case HeldButton::JogDown:
            return {Axis::Y, false};
        case HeldButton::Laser:
            break;
    }
    return {Axis::X, false};
}

}  // namespace

Bytes machineRequest(MachineAction action) {
    switch (action) {
        case MachineAction::Start:
            return frame(Cmd::Start);
        case MachineAction::Pause:
            return frame(Cmd::Pause);
        case MachineAction::Stop:
            return frame(Cmd::Stop);
        case MachineAction::Home:
            return frame(Cmd::Home);
        case MachineAction::Frame:
            return frame(Cmd::TraceFrame);
    }
    return frame(Cmd::Stop);
}

Bytes pressRequest(HeldButton button, bool step) {
    if (button == HeldButton::Laser) return laserRequest(true);
    const JogCode j = jogCode(button);
    if (step) return jogStepRequest(j.axis, j.positive ? JogDir::StepPlus : JogDir::StepMinus);
    return jogRequest(j.axis, j.positive ? JogDir::Plus : JogDir::Minus);
}

std::optional<Bytes> releaseRequest(HeldButton button, bool step) {
    if (button == HeldButton::Laser) return laserRequest(false);
    if (step) return std::nullopt;
    return jogStopRequest();
}

MachineControl::MachineControl(DeviceLink& link, Host& host) : link_(link), host_(host) {
    // The hook captures this; the destructor clears it so the link never calls settle on a
    // destroyed object.
    link_.hooks().lineFree = [this] { settle(); };
}

MachineControl::~MachineControl() { link_.hooks().lineFree = nullptr; }

std::int16_t MachineControl::send(const Bytes& request) {
    // The request of the transaction under way may not be written yet.
    if (link_.LinkBusy()) return TransactBusy;
    link_.Request = request;
    return link_.Transact(TransactMode::AwaitAnswer);
}

std::int16_t MachineControl::act(MachineAction action) {
    const std::int16_t r = send(machineRequest(action));
    // Only a success without a controller error is reported, and only when a callback is set.
    if (r == TransactOk && link_.DeviceError == 0 && taken) taken(action);
    return r;
}

std::int16_t MachineControl::press(HeldButton button, bool step) {
    if (held_) releaseHeld();
    settle();
    // Zeroed so that the check after send sees only a release made while this press request was on
    // the line.
    ReleaseResult = 0;
    held_ = button;
    heldStep_ = step && button != HeldButton::Laser;
    pressing_ = true;
    const std::int16_t r = send(pressRequest(button, heldStep_));
    pressing_ = false;
    // The release came while the press request was on the line.
    if (ReleaseResult == TransactBusy && owed_) settle();
    return r;
}

std::int16_t MachineControl::release(HeldButton button) {
    // A release of a button not held, or a repeated release, returns success without sending
    // anything.
    if (held_ != button) return TransactOk;
    const bool step = heldStep_;
    held_.reset();
    if (step) return TransactOk;
    ReleaseResult = sendRelease(button);
    return ReleaseResult;
}

void MachineControl::releaseHeld() {
    if (held_) release(*held_);
    settle();
}

bool MachineControl::settle() {
    if (!owed_) return true;
    if (link_.LinkBusy()) return false;
    const HeldButton b = *owed_;
    // Cleared before sending because sendRelease sets it again when the link turns out busy, which
    // makes the result false.
    owed_.reset();
    ReleaseResult = sendRelease(b);
    return !owed_;
}

std::int16_t MachineControl::sendRelease(HeldButton button) {
    const Bytes request = *releaseRequest(button, false);
    std::int16_t r = TransactOk;
    // With ReleaseAttempts 3, two line failures followed by a success return success; a busy
    // result ends the loop at once without using up attempts.
    for (int attempt = 0; attempt < ReleaseAttempts; ++attempt) {
        r = send(request);
        if (r == TransactOk) {
            owed_.reset();
            return r;
        }
        if (r == TransactBusy) {
            // Another request is on the line: the link's lineFree hook
            // sends it when that one is done.
            owed_ = button;
            return r;
        }
    }
    // Every attempt failed: the release is no longer owed, and a critical message asks the
    // operator to act.
    owed_.reset();
    host_.message(button == HeldButton::Laser ? LaserOffFailedMessage : JogStopFailedMessage,
                  MessageButtons::Ok, MessageIcon::Critical);
    return r;
}

}  // namespace lasmira

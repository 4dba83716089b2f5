// Manual control of the machine: the one-shot requests (start, pause, stop,
// home, frame) and the buttons held down (laser, four jogs).
//
// A held button sends its request on press and its release request on
// release. The release can arrive while the press request still waits for
// the controller; it then finds the link busy (result 4) and the press
// handler sends it once its own request is done, so a quick click never
// leaves the laser on or the head moving. A release that fails on the line
// is retried a few times and then reported with a warning, and a release
// that found the link busy with some other transaction is owed: the link's
// `lineFree` hook sends it as soon as that transaction has ended (and before
// any other request), so a laser button released during a status probe
// still turns the laser off.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "device/link.h"
#include "model/host.h"

namespace lasmira {

enum class MachineAction { Start, Pause, Stop, Home, Frame };
enum class HeldButton { Laser, JogLeft, JogRight, JogUp, JogDown };

Bytes machineRequest(MachineAction action);
// What a press sends; `step` is ignored for the laser.
Bytes pressRequest(HeldButton button, bool step);
// What the release sends: laser off, or the jog stop after a continuous jog;
// nothing after a step.
std::optional<Bytes> releaseRequest(HeldButton button, bool step);

inline constexpr const char* LaserOffFailedMessage =
    "关闭激光的命令未能送达设备，激光可能仍在出光！\n请立即按下设备的急停按钮或切断激光电源。";
inline constexpr const char* JogStopFailedMessage =
    "停止移动的命令未能送达设备，激光头可能仍在移动！\n请立即按下设备的急停按钮或切断电源。";

class MachineControl {
public:
    // Attempts of a release request before the warning.
    static constexpr int ReleaseAttempts = 3;

    // Takes the link's `lineFree` hook for the owed release.
    MachineControl(DeviceLink& link, Host& host);
    ~MachineControl();
    MachineControl(const MachineControl&) = delete;
    MachineControl& operator=(const MachineControl&) = delete;

    // The `Transact` result of the last release request.
    std::int16_t ReleaseResult = 0;
    // Told of every one-shot request the controller took (status display).
    std::function<void(MachineAction)> taken;

    std::int16_t act(MachineAction action);
    // A press of `button`; a button still held is released first.
    std::int16_t press(HeldButton button, bool step);
    // The release of `button` (nothing when it is not the one held).
    std::int16_t release(HeldButton button);
    // Releases whatever is held, and sends an owed release: lost mouse
    // grab, window deactivated or closed, program exit.
    void releaseHeld();
    // Sends an owed release if the link is free; true when none is owed.
    bool settle();

    std::optional<HeldButton> held() const { return held_; }
    bool owesRelease() const { return owed_.has_value(); }

private:
    std::int16_t send(const Bytes& request);
    // Sends the release of `button`, retrying line failures; on a busy link
    // the release is owed.
    std::int16_t sendRelease(HeldButton button);

    DeviceLink& link_;
    Host& host_;
    std::optional<HeldButton> held_;
    bool heldStep_ = false;
    bool pressing_ = false;
    std::optional<HeldButton> owed_;
};

}  // namespace lasmira

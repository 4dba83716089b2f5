#include "device/status_poller.h"

#include <cmath>
#include <cstdio>

namespace lasmira {

std::string runClockText(int hours, int minutes, float seconds) {
    // Tenths rounded the way the display shows them; 59.96 s reads 60.0
    // only until the next update carries it into the minutes.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d：%02d：%04.1f", hours, minutes,
                  static_cast<double>(seconds));
    return buf;
}

StatusPoller::StatusPoller(DeviceLink& link, DeviceDiscovery& discovery, Clock& clock,
                           StatusView view)
    : link_(link), discovery_(discovery), clock_(clock), view_(std::move(view)) {}

void StatusPoller::showReady(bool ready) {
    if (view_.state)
        view_.state(ready ? ReadyLabel : NoDeviceLabel, ready ? ReadyPanel : NoDevicePanel);
}

void StatusPoller::startClock(std::int64_t now) {
    // A run has just started: the previous one's time moves to panel 5.
    // (A run already going at start-up is timed from the first tick.)
    if (wasIdle_ && view_.lastRun)
        view_.lastRun(LastRunCaption + runClockText(hours_, minutes_, seconds_));
    seconds_ = 0.0f;
    minutes_ = hours_ = 0;
    lastUpdateMs_ = now;
    clockStarted_ = true;
    if (view_.currentRun)
        view_.currentRun(CurrentRunCaption + runClockText(hours_, minutes_, seconds_));
}

void StatusPoller::advanceClock(std::int64_t now) {
    if (now - lastUpdateMs_ >= 100) {
        seconds_ += static_cast<float>(now - lastUpdateMs_) / 1000.0f;
        lastUpdateMs_ = now;
        if (seconds_ >= 60.0f) {
            seconds_ -= 60.0f;
            ++minutes_;
        }
        if (minutes_ >= 60) {
            minutes_ = 0;
            ++hours_;
        }
    }
    if (view_.currentRun)
        view_.currentRun(CurrentRunCaption + runClockText(hours_, minutes_, seconds_));
}

void StatusPoller::forgetJob() {
    paused_ = false;
    trace_ = Trace::None;
}

void StatusPoller::noteAction(MachineAction action) {
    const bool running = !wasIdle_ && clockStarted_;
    switch (action) {
        case MachineAction::Start:
            if (trace_ == Trace::Sent) trace_ = Trace::None;
            if (trace_ == Trace::Paused) trace_ = Trace::Sent;
            break;
        case MachineAction::Pause:
            if (trace_ == Trace::Running)
                trace_ = Trace::Paused;
            else if (running)
                paused_ = true;
            break;
        case MachineAction::Stop:
            forgetJob();
            break;
        case MachineAction::Frame:
            // A trace asked for while a job runs is not started by the controller.
            if (wasIdle_ && trace_ == Trace::None) trace_ = Trace::Sent;
            break;
        case MachineAction::Home:
            break;
    }
}

void StatusPoller::Timer1_Timer() {
    // A laser-off or jog stop still owed goes out first, even while the
    // poller is off.
    link_.sendOwed();
    // A tick started while another waits inside a transaction (events run
    // there) does nothing: at most one transaction belongs to a tick.
    if (suspended() || inTick_) return;
    inTick_ = true;
    discovery_.releaseRetired();
    SerialLine& line = link_.line();
    bool dsr = false;
    if (line.isOpen()) {
        const auto m = line.modemLines();
        dsr = m && m->dsr;
    }
    // Only a device that answered the probe runs anything.
    const bool running = dsr && link_.DeviceReady;
    const std::int64_t now = clock_.nowMs();
    if (running) {
        if (trace_ == Trace::Sent && wasIdle_) trace_ = Trace::Running;
        if (trace_ != Trace::Running) {
            if (paused_) {
                // Resumed: the same job's clock goes on; the pause is not counted.
                paused_ = false;
                lastUpdateMs_ = now;
            } else if (wasIdle_ || !clockStarted_) {
                startClock(now);
            }
            advanceClock(now);
        }
        if (view_.state) view_.state(RunningLabel, RunningPanel);
        if (view_.downloadEnabled) view_.downloadEnabled(false);
        wasIdle_ = false;
    } else {
        if (trace_ == Trace::Running) trace_ = Trace::None;
        wasIdle_ = true;
        if (view_.downloadEnabled) view_.downloadEnabled(true);
        if (!link_.DeviceReady) forgetJob();
        if (!link_.DeviceReady && line.isOpen() && !link_.LinkBusy()) probeStep();
        if (link_.DeviceReady && paused_ && view_.state)
            view_.state(PausedLabel, PausedPanel);
        else
            showReady(link_.DeviceReady);
    }
    inTick_ = false;
}

void StatusPoller::probeStep() {
    if (discovery_.openPort() != probePort_) {
        stage_ = ProbeStage::Handshake;
        probePort_ = discovery_.openPort();
    }
    switch (stage_) {
        case ProbeStage::Handshake:
            if (discovery_.probeHandshake()) stage_ = ProbeStage::DeviceParams;
            break;
        case ProbeStage::DeviceParams:
            deviceFailed_ = !discovery_.probeDeviceParams();
            stage_ = ProbeStage::Files;
            break;
        case ProbeStage::Files:
            discovery_.probeFiles();
            stage_ = ProbeStage::Name;
            break;
        case ProbeStage::Name:
            discovery_.probeName();
            stage_ = ProbeStage::Handshake;
            if (!deviceFailed_ && discovery_.openPort() == probePort_) {
                discovery_.markReady();
                link_.DeviceReady = true;
                if (view_.deviceReady) view_.deviceReady();
            }
            break;
    }
}

}  // namespace lasmira

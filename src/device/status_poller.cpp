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
    bool running = false;
    if (line.isOpen()) {
        const auto m = line.modemLines();
        running = m && m->dsr;
    }
    const std::int64_t now = clock_.nowMs();
    if (running) {
        if (wasIdle_ || !clockStarted_) {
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
        if (view_.state) view_.state(RunningLabel, RunningPanel);
        if (view_.downloadEnabled) view_.downloadEnabled(false);
        wasIdle_ = false;
    } else {
        wasIdle_ = true;
        if (view_.downloadEnabled) view_.downloadEnabled(true);
        if (!link_.DeviceReady && line.isOpen() && !link_.LinkBusy()) probeStep();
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

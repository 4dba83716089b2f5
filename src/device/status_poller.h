// The status timer's work (`Timer1`, every 350 ms): whether the machine
// runs (DSR), the run clock, whether a device is ready, and probing the
// device again while it is not.
//
// A tick does at most one transaction, so the window never waits more than
// one request's time-out inside a tick: the probe of a device that is not
// ready is spread over the ticks that follow (the modem-line handshake and
// the system parameters, then the device parameters, then the file table,
// then the device name). Without an open port a tick does no transaction.
//
// Other long work switches the poller off while it talks to the controller
// (port scans and switches, the job download, the file store):
//
//     StatusPoller::Pause pause(poller);  // resumes when it goes out of scope
//
// or the plain pair suspend() / resume(), which nest. A suspended tick does
// nothing at all.
//
// The machine's state is shown only for a device that answered the probe:
// DSR alone (a port with nothing behind it may hold it high) says nothing.
// DSR cannot tell a paused job from a finished one, nor a job from the frame
// trace, so the poller is told what the operator sent (noteAction): a job
// paused from here shows "暂停" and keeps its clock, which goes on when the
// job resumes; the run of a frame trace is not timed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "device/clock.h"
#include "device/discovery.h"
#include "device/link.h"
#include "device/machine_control.h"

namespace lasmira {

inline constexpr const char* RunningLabel = "设备正在运行！";
inline constexpr const char* ReadyLabel = "设备就绪！";
inline constexpr const char* NoDeviceLabel = "无设备！";
inline constexpr const char* RunningPanel = "设备正在运行";
inline constexpr const char* ReadyPanel = "设备就绪";
inline constexpr const char* NoDevicePanel = "无设备";
inline constexpr const char* PausedLabel = "暂停";
inline constexpr const char* PausedPanel = "暂停";
inline constexpr const char* CurrentRunCaption = "当前加工时间：";
inline constexpr const char* LastRunCaption = "上次加工时间：";

// "00：01：05.3": hours and minutes two digits, seconds with tenths, the
// full-width colon between.
std::string runClockText(int hours, int minutes, float seconds);

// Where the poller's findings go.
struct StatusView {
    std::function<void(const std::string& label4, const std::string& panel1)> state;
    std::function<void(const std::string& text)> currentRun;  // status panel 4
    std::function<void(const std::string& text)> lastRun;     // status panel 5
    std::function<void(bool enabled)> downloadEnabled;        // the "DataOut" button
    // A probe found the device ready: show DeviceParams (Command12_Click).
    std::function<void()> deviceReady;
};

class StatusPoller {
public:
    static constexpr int IntervalMs = 350;

    StatusPoller(DeviceLink& link, DeviceDiscovery& discovery, Clock& clock, StatusView view);

    // One tick of Timer1.
    void Timer1_Timer();
    // The controller took `action` (start, pause, stop, frame) from the
    // operator.
    void noteAction(MachineAction action);
    bool paused() const { return paused_; }

    void suspend() { ++suspended_; }
    void resume() {
        if (suspended_ > 0) --suspended_;
    }
    bool suspended() const { return suspended_ > 0; }

    class Pause {
    public:
        explicit Pause(StatusPoller& p) : p_(p) { p_.suspend(); }
        ~Pause() { p_.resume(); }
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        StatusPoller& p_;
    };

    // The run clock.
    int hours() const { return hours_; }
    int minutes() const { return minutes_; }
    float seconds() const { return seconds_; }

private:
    enum class ProbeStage { Handshake, DeviceParams, Files, Name };
    void probeStep();
    void showReady(bool ready);
    void startClock(std::int64_t now);
    void advanceClock(std::int64_t now);
    void forgetJob();

    DeviceLink& link_;
    DeviceDiscovery& discovery_;
    Clock& clock_;
    StatusView view_;
    int suspended_ = 0;
    bool inTick_ = false;
    bool wasIdle_ = false;
    bool clockStarted_ = false;
    bool paused_ = false;   // a job paused from here, not stopped since
    // The frame trace: sent while idle and not run yet, paused while it ran
    // (the next start resumes it), running.
    enum class Trace { None, Sent, Paused, Running };
    Trace trace_ = Trace::None;
    float seconds_ = 0.0f;
    int minutes_ = 0;
    int hours_ = 0;
    std::int64_t lastUpdateMs_ = 0;
    ProbeStage stage_ = ProbeStage::Handshake;
    bool deviceFailed_ = false;
    int probePort_ = 0;  // the port the probe in progress began on
};

}  // namespace lasmira

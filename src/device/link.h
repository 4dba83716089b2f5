// The device link: the one serial transaction through which every request
// to the controller goes (`Transact`), the handler of the line's events, the
// dispatch of answers (`Data_traffic`) and capture of a long answer to a file.
//
// Everything runs on one thread. Waits read the injected clock and let
// pending events run through the host, so other handlers (buttons, the
// status timer, the line's events) can run while a transaction waits; a
// nested `Transact` finds `LinkBusy` and returns 4 without touching anything.
//
// The line's events come from polling: `serviceLine()` reads CTS and DSR,
// turns their edges into the handler's events and fires the receive event
// when the receive threshold is reached. The waits of `Transact` call it
// themselves; outside a transaction its owner calls it from a timer (a few
// milliseconds while `transferActive()`, slower otherwise), since the serial
// driver reports no modem-line changes on every platform.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "device/clock.h"
#include "device/protocol.h"
#include "device/serial_line.h"
#include "model/host.h"

namespace lasmira {

// Results of `Transact`.
enum TransactResult : std::int16_t {
    TransactOk = 0,          // sent (and the answer, if any, read and handled)
    TransactNoLine = 1,      // the controller did not take the line
    TransactSending = 3,     // a send phase was still marked as running
    TransactBusy = 4,        // another transaction runs; nothing touched
    TransactLineFailed = 5,  // the serial layer failed, or the answer never ended
};

enum class TransactMode { AwaitAnswer = 0, NoAnswer = 2 };

// What the answers feed: the file table, the port list. Each is optional.
struct LinkHooks {
    // Tag 0x03, exactly 34 bytes: a new file was stored (the whole answer).
    std::function<void(const Bytes&)> fileStored;
    // Tag 0x06: the file table (the whole answer, any length).
    std::function<void(const Bytes&)> fileTable;
    // Tag 0x11: the controller's current file.
    std::function<void(std::uint8_t fileId)> currentFile;
    // Tag 0x19, exactly 18 bytes: the 16 name bytes (system code page).
    std::function<void(const std::string& name16)> deviceName;
    // A ready device stopped taking the line: its port is to be shown as
    // having no device.
    std::function<void()> deviceLost;
    // The controller announced a restart (after `DeviceReady` was cleared).
    std::function<void()> restarted;
    // The line is free: before a transaction starts, after one ended, and
    // when the owner's timer asks (`sendOwed`). Whoever owes a request (a
    // laser-off or jog stop that found the line busy) sends it from here;
    // the transaction around it keeps its own request and answer.
    std::function<void()> lineFree;
};

class DeviceLink {
public:
    // Time limits of the answer wait (step 10 has none on the wire): the
    // controller must send a byte or drop CTS within this time, or the
    // transaction fails with result 5.
    static constexpr std::int64_t LineTimeoutMs = 1000;
    static constexpr std::int64_t AnswerIdleLimitMs = 10'000;
    static constexpr std::int64_t CaptureIdleLimitMs = 30'000;
    // The receive threshold used while capturing a read-back.
    static constexpr int CaptureThreshold = 512;

    DeviceLink(SerialLine& line, Host& host, Clock& clock, LinkHooks hooks = {});
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;
    ~DeviceLink();

    // Link state (names as everywhere in the program).
    Bytes Request;                // the frame to send
    Bytes Answer;                 // the last answer read
    std::int16_t AnswerTop = -1;  // index of the last byte of Answer; -1 none
    std::uint8_t DeviceError = 0;
    bool Sending = false;
    bool ReceivePending = false;
    bool CaptureToFile = false;
    bool DeviceReady = false;
    bool Formatting = false;
    std::int32_t FormatProgress = 0;
    std::int32_t ReceiveDelay = 0;  // ms
    std::int32_t SendDelay = 0;     // ms

    // Sends `Request`; see TransactResult. Never throws.
    std::int16_t Transact(TransactMode mode);
    std::int16_t Transact(int mode) {
        return Transact(mode == 2 ? TransactMode::NoAnswer : TransactMode::AwaitAnswer);
    }

    // Runs the `lineFree` hook when no transaction is under way (the status
    // timer's tick, idle moments of a command).
    void sendOwed();

    // Acts on the tag of `Answer` (see LinkHooks); error answers set
    // `DeviceError`, and 0x2F and 0x38 show their messages.
    void Data_traffic();

    // Polls the line and runs the event handler for what changed. Does
    // nothing when called from inside itself.
    void serviceLine();

    // Capture of the next answer to a file (read-back): opens `path` for
    // binary writing and sets `CaptureToFile`. At most `limitBytes` are
    // written; a longer answer fails the transaction, and so does a write
    // the disk refuses. Returns false when the file cannot be created or
    // `path` exists as anything but a regular file (a symbolic link among
    // them).
    bool beginCapture(const std::filesystem::path& path, std::uint64_t limitBytes);
    // Closes the capture file if it is still open and clears `CaptureToFile`.
    void endCapture();
    std::uint64_t capturedBytes() const { return captured_; }
    // True when a write to the capture file or its close failed (full disk):
    // the file then lacks bytes the controller sent.
    bool captureWriteFailed() const { return captureWriteFailed_; }

    // 0 (no receive events) or CaptureThreshold during a read-back.
    void setReceiveThreshold(int bytes) { threshold_ = bytes; }

    // True while something on the line needs quick polling.
    bool transferActive() const {
        return busy_ || Sending || ReceivePending || CaptureToFile || Formatting;
    }
    bool LinkBusy() const { return busy_; }

    // Why the last transaction returned 1 or 5 (for service messages).
    const std::string& failureText() const { return failure_; }

    // The line in use; the caller may swap lines when switching ports.
    SerialLine& line() { return *line_; }
    void setLine(SerialLine& line);
    LinkHooks& hooks() { return hooks_; }

private:
    std::int16_t transactOnce(TransactMode mode);
    // The `lineFree` hook around a transaction; the link's request, answer
    // and error stay what they were.
    void runLineFree();
    void pump();
    bool waitMs(std::int64_t ms);
    // Reads the input buffer into Answer (at most MaxAnswerBytes; the rest is
    // read and dropped, and such an answer is not dispatched). Returns false
    // on a failure of the serial layer.
    bool readAnswer(bool& overlong);
    bool appendCapture(const Bytes& bytes);
    void takeAnswer();  // the common end of step 11 and of the CTS fall
    std::int16_t failLine(std::string why);
    void onCtsRise();
    void onCtsFall();
    void onReceive();

    SerialLine* line_;
    Host& host_;
    Clock& clock_;
    LinkHooks hooks_;
    bool busy_ = false;  // LinkBusy
    bool inService_ = false;
    bool inLineFree_ = false;
    bool lastCts_ = false;
    bool lastDsr_ = false;
    int threshold_ = 0;
    std::ofstream capture_;
    std::uint64_t captured_ = 0;
    std::uint64_t captureLimit_ = 0;
    bool captureOverflow_ = false;
    bool captureWriteFailed_ = false;
    std::string failure_;
};

}  // namespace lasmira

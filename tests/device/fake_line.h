// A scripted controller behind a serial line, on a manual clock: it raises
// CTS when RTS rises, takes the bytes written while RTS is high as one
// request, holds CTS high for a while after RTS drops, puts its answer into
// the input buffer and drops CTS. Faults are switches on the fake.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "device/clock.h"
#include "device/serial_line.h"
#include "model/host.h"

namespace lasmira::test {

class FakeLine : public SerialLine {
public:
    explicit FakeLine(ManualClock& clock) : clock_(clock) {}

    // Behaviour.
    bool acceptRts = true;          // false: no controller (CTS never rises)
    bool ctsStuckHigh = false;      // CTS high whatever happens
    bool holdAfterRequest = false;  // CTS never falls after a request
    std::int64_t acceptDelayMs = 2;
    std::int64_t busyMs = 5;   // CTS high after RTS drops, before the answer
    std::int64_t drainMs = 1;  // until the output buffer is empty
    bool failWrite = false;
    bool trickle = false;  // after a request, one byte a millisecond for ever
    std::function<Bytes(const Bytes& request)> respond = [](const Bytes&) { return Bytes{}; };
    bool dsr = false;

    // What happened.
    std::vector<Bytes> requests;
    bool rts = false;
    std::vector<std::pair<std::int64_t, bool>> rtsLog;  // (time, level)
    std::int64_t lastWriteAt = -1;
    Bytes input;

    // The controller starts a transfer of its own: CTS high, then `bytes`
    // once RTS is granted.
    void announce(Bytes bytes) {
        pendingUnasked_ = std::move(bytes);
        phase_ = Phase::Announce;
    }

    bool isOpen() const override { return true; }
    bool setRts(bool high) override {
        update();
        if (high != rts) rtsLog.emplace_back(clock_.nowMs(), high);
        rts = high;
        const std::int64_t now = clock_.nowMs();
        if (high && phase_ == Phase::Idle) {
            phase_ = Phase::Accept;
            acceptAt_ = now + acceptDelayMs;
            current_.clear();
        } else if (high && phase_ == Phase::Announce) {
            phase_ = Phase::Answer;
            answer_ = pendingUnasked_;
            answerAt_ = now + busyMs;
        } else if (!high && phase_ == Phase::Accept) {
            if (current_.empty()) {
                phase_ = Phase::Idle;
            } else {
                requests.push_back(current_);
                answer_ = respond(current_);
                phase_ = Phase::Answer;
                answerAt_ = now + busyMs;
            }
        }
        return true;
    }
    std::optional<ModemLines> modemLines() override {
        update();
        ModemLines m;
        m.dsr = dsr;
        const std::int64_t now = clock_.nowMs();
        switch (phase_) {
            case Phase::Idle:
                m.cts = false;
                break;
            case Phase::Accept:
                m.cts = acceptRts && now >= acceptAt_;
                break;
            case Phase::Answer:
            case Phase::Announce:
                m.cts = true;
                break;
        }
        m.cts = m.cts || ctsStuckHigh;
        return m;
    }
    bool write(const Bytes& bytes) override {
        update();
        if (failWrite) return false;
        current_.insert(current_.end(), bytes.begin(), bytes.end());
        lastWriteAt = clock_.nowMs();
        drainAt_ = lastWriteAt + drainMs;
        return true;
    }
    std::optional<std::size_t> bytesToWrite() override {
        return clock_.nowMs() >= drainAt_ ? 0 : current_.size();
    }
    std::optional<std::size_t> bytesAvailable() override {
        update();
        return input.size();
    }
    std::optional<Bytes> read(std::size_t max) override {
        update();
        const std::size_t n = std::min(max, input.size());
        Bytes out(input.begin(), input.begin() + static_cast<long>(n));
        input.erase(input.begin(), input.begin() + static_cast<long>(n));
        return out;
    }
    std::string errorText() const override { return failWrite ? "write refused" : ""; }

private:
    enum class Phase { Idle, Accept, Answer, Announce };
    void update() {
        const std::int64_t now = clock_.nowMs();
        if (phase_ != Phase::Answer || now < answerAt_) return;
        if (trickle) {
            if (lastTrickle_ < answerAt_) lastTrickle_ = answerAt_;
            while (lastTrickle_ < now) {
                input.push_back(0x06);
                ++lastTrickle_;
            }
            return;
        }
        if (holdAfterRequest) return;
        input.insert(input.end(), answer_.begin(), answer_.end());
        phase_ = Phase::Idle;
    }

    ManualClock& clock_;
    Phase phase_ = Phase::Idle;
    std::int64_t acceptAt_ = 0, answerAt_ = 0, drainAt_ = 0, lastTrickle_ = 0;
    Bytes current_, answer_, pendingUnasked_;
};

// A host that records messages and runs a test's code while events are let
// through (as a button handler would run inside a transaction's wait).
class FakeHost : public Host {
public:
    std::vector<std::string> messages;
    std::function<void()> onEvents;
    Answer reply = Answer::Ok;  // to every message
    Answer message(const std::string& text, MessageButtons, MessageIcon) override {
        messages.push_back(text);
        return reply;
    }
    void progress(const std::string&) override {}
    void processEvents() override {
        if (onEvents) onEvents();
    }
    void redrawAll() override {}
    std::int64_t nowMs() override { return 0; }
};

}  // namespace lasmira::test

// The clock every wait of the device link reads. The program and the
// command-line tool use the steady clock; tests advance a fake one, so the
// one-second time-outs run in no time and no test sleeps in real time.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

namespace lasmira {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds from an arbitrary fixed point; never goes back.
    virtual std::int64_t nowMs() = 0;
    // The same in microseconds, for what is modelled finer than a
    // millisecond (the simulator's bytes on the wire).
    virtual std::int64_t nowUs() { return nowMs() * 1000; }
    // Called once per turn of every wait loop, after pending events have run:
    // the steady clock gives the processor away for a moment, a test clock
    // moves on by a millisecond.
    virtual void tick() = 0;
};

class SteadyClock : public Clock {
public:
    std::int64_t nowMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    std::int64_t nowUs() override {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void tick() override { std::this_thread::sleep_for(std::chrono::microseconds(200)); }
};

// A clock that only moves when told to (tests, the simulator's own checks).
class ManualClock : public Clock {
public:
    explicit ManualClock(std::int64_t start = 0, std::int64_t stepMs = 1)
        : nowUs_(start * 1000), stepUs_(stepMs * 1000) {}
    std::int64_t nowMs() override { return nowUs_ / 1000; }
    std::int64_t nowUs() override { return nowUs_; }
    void tick() override { nowUs_ += stepUs_; }
    void advance(std::int64_t ms) { nowUs_ += ms * 1000; }
    // A finer step per wait turn (the download benchmark).
    void setStepUs(std::int64_t us) { stepUs_ = us; }

private:
    std::int64_t nowUs_;
    std::int64_t stepUs_;
};

}  // namespace lasmira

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
    void tick() override { std::this_thread::sleep_for(std::chrono::microseconds(200)); }
};

// A clock that only moves when told to (tests, the simulator's own checks).
class ManualClock : public Clock {
public:
    explicit ManualClock(std::int64_t start = 0, std::int64_t stepMs = 1)
        : now_(start), step_(stepMs) {}
    std::int64_t nowMs() override { return now_; }
    void tick() override { now_ += step_; }
    void advance(std::int64_t ms) { now_ += ms; }

private:
    std::int64_t now_;
    std::int64_t step_;
};

}  // namespace lasmira

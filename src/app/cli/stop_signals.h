// Catching the operator's stop (Ctrl-C, kill, a closed terminal) while the
// machine moves: the command sends its stop first, then ends with the
// signal's own status.
#pragma once

namespace lasmira::cli {

// While alive, SIGINT, SIGTERM and (where it exists) SIGHUP are recorded
// instead of ending the process; a signal the process was started ignoring
// stays ignored. The previous handlers come back with the destructor.
// SIGKILL cannot be caught: a killed command leaves the machine as it is.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The first signal caught, 0 when none.
    int caught() const;
    // Puts the default handlers back and raises the caught signal again, so
    // the process ends as the signal would have ended it. Returns (with
    // 128 + the signal's number, the shell's status for it) only where the
    // signal does not end the process.
    int endWithSignal();

private:
    using Handler = void (*)(int);
    Handler previous_[3] = {};
    bool installed_[3] = {};
};

}  // namespace lasmira::cli

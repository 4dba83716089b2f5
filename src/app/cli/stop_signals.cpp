/*
 * Installs a recording handler for the watched stop signals while a StopSignals lives and keeps
 * the first signal in one static flag. endWithSignal later restores default handling and raises
 * that signal again. Each constructor clears the shared flag.
 */
#include "cli/stop_signals.h"

#include <csignal>

namespace lasmira::cli {

namespace {

// A signal handler can only reach a flag of static storage.
volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void recordSignal(int sig) {
    // Only the first signal is kept; later ones are dropped.
    if (caughtSignal == 0) caughtSignal = sig;
}

// A 0 slot marks a platform without SIGHUP and is skipped.
constexpr int Watched[3] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#else
    0,
#endif
};

}  // namespace

StopSignals::StopSignals() {
    caughtSignal = 0;
    for (int i = 0; i < 3; ++i) {
        if (Watched[i] == 0) continue;
        const Handler before = std::signal(Watched[i], recordSignal);
        if (before == SIG_ERR) continue;
        // Ignoring is put back and installed_ stays false, so the destructor and endWithSignal
        // leave this signal alone.
        if (before == SIG_IGN) {
            std::signal(Watched[i], SIG_IGN);
            continue;
        }
        previous_[i] = before;
        installed_[i] = true;
    }
}

StopSignals::~StopSignals() {
    for (int i = 0; i < 3; ++i)
        if (installed_[i]) std::signal(Watched[i], previous_[i]);
}

int StopSignals::caught() const { return caughtSignal; }

int StopSignals::endWithSignal() {
    const int sig = caughtSignal;
    if (sig == 0) return 0;
    for (int i = 0; i < 3; ++i) {
        if (!installed_[i]) continue;
        std::signal(Watched[i], SIG_DFL);
        installed_[i] = false;
    }
    std::raise(sig);
    return 128 + sig;
}

}  // namespace lasmira::cli

// Opening the port the operator named: a device path or COM name, a network
// port "rfc2217://HOST:PORT" (device/rfc2217/), or the controller simulator:
// "SIM" (its state in the per-user data folder) or "SIM:FILE" (its state in
// FILE, created from the factory state when missing).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "device/clock.h"
#include "device/qt_serial/qt_serial_line.h"
#include "device/serial_line.h"
#include "device/sim/simulator.h"

class QLockFile;

namespace lasmira {

inline constexpr const char* SimulatorPortName = "SIM";

struct OpenedPort {
    // The simulator's state file is locked (FILE.lock beside it) while this
    // lives, so two processes on one state file take turns instead of both
    // storing their file over the other's. Declared first: released last.
    std::shared_ptr<QLockFile> stateLock;
    std::unique_ptr<SerialLine> line;     // null when the port could not be opened
    sim::Simulator* simulator = nullptr;  // set when `line` is the simulator
    PortOpen status = PortOpen::Failed;
    std::string error;
};

bool isSimulatorPort(const std::string& portName);

// The simulator's state file for a port name ("SIM" -> `defaultState`).
std::filesystem::path simulatorStateFile(const std::string& portName,
                                         const std::filesystem::path& defaultState);

// How long opening a simulator port waits for another process's lock.
inline constexpr int SimulatorLockWaitMs = 30'000;

// `lockWaitMs`: how long a simulator port waits for another process's
// lock on its state file (the window does not wait).
OpenedPort openPort(const std::string& portName, Clock& clock,
                    const std::filesystem::path& defaultSimState,
                    int lockWaitMs = SimulatorLockWaitMs);

}  // namespace lasmira

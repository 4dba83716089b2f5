/*
 * Turns a port name into an opened SerialLine by trying three routes in order: simulator names,
 * network names, and otherwise a local serial device. The simulator route first locks a file
 * beside its state file. It then loads the state, or creates it from the factory state, and
 * returns the lock inside OpenedPort so the lock lasts as long as the caller keeps the result.
 * Every failure returns early with error set and line null.
 */
#include "device/qt_serial/open_port.h"

#include <QLockFile>
#include <QString>
#include <system_error>

#include "device/rfc2217/rfc2217_line.h"

namespace lasmira {

bool isSimulatorPort(const std::string& portName) {
    // Only "SIM" itself or a name starting with "SIM:" counts; "SIMX" is not a simulator name.
    return portName == SimulatorPortName || portName.starts_with(std::string(SimulatorPortName) + ":");
}

std::filesystem::path simulatorStateFile(const std::string& portName,
                                         const std::filesystem::path& defaultState) {
    if (portName == SimulatorPortName) return defaultState;
    // Drops the four characters "SIM:", so "SIM:/tmp/a.state" gives "/tmp/a.state". The bytes are
    // taken as UTF-8.
    const std::string file = portName.substr(4);
    return std::filesystem::path(std::u8string(file.begin(), file.end()));
}

OpenedPort openPort(const std::string& portName, Clock& clock,
                    const std::filesystem::path& defaultSimState, int lockWaitMs) {
    OpenedPort out;
    if (isSimulatorPort(portName)) {
        const auto path = simulatorStateFile(portName, defaultSimState);
        // This happens for "SIM:" with nothing after it, or for "SIM" when defaultState is empty.
        if (path.empty()) {
            out.error = "no file named for the simulator's state";
            return out;
        }
        std::error_code ec;
        // The error from creating the folders is ignored here; a missing folder then shows up as a
        // lock or save failure.
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
        std::filesystem::path lockPath = path;
        // For example, "a.state" locks "a.state.lock".
        lockPath += ".lock";
        const std::u8string lockName = lockPath.u8string();
        auto lock = std::make_shared<QLockFile>(
            QString::fromUtf8(reinterpret_cast<const char*>(lockName.data()),
                              static_cast<qsizetype>(lockName.size())));
        // Held for the whole command, however long; a lock whose process
        // has died is taken over.
        lock->setStaleLockTime(0);
        // A lockWaitMs of 0 tries the lock only once.
        if (!lock->tryLock(lockWaitMs)) {
            // LockFailedError means another holder has the lock. Any other error means the lock
            // file itself could not be made.
            out.error = lock->error() == QLockFile::LockFailedError
                            ? "the simulator's state file is in use by another process"
                            : "cannot create " + lockPath.string();
            return out;
        }
        // The lock moves into the result before the state is read, so it is held even when loading
        // fails. It is released when the result is dropped.
        out.stateLock = std::move(lock);
        sim::ControllerState state = sim::factoryState();
        // An existing file is loaded. A missing one gets the factory state written at once, so the
        // next open finds it.
        if (std::filesystem::exists(path, ec)) {
            if (!sim::loadState(path, state, out.error)) return out;
        } else {
            if (!sim::saveState(path, state, out.error)) return out;
        }
        auto simulator = std::make_unique<sim::Simulator>(clock, std::move(state));
        simulator->setStateFile(path);
        // This raw pointer stays valid only while line owns the simulator.
        out.simulator = simulator.get();
        out.line = std::move(simulator);
        out.status = PortOpen::Opened;
        return out;
    }
    if (isNetworkPort(portName)) {
        auto net = std::make_unique<Rfc2217Line>();
        // A network open reports success or failure only, so a failure always leaves the status at
        // Failed, never InUse.
        if (!net->open(portName, out.error)) return out;
        out.line = std::move(net);
        out.status = PortOpen::Opened;
        return out;
    }
    auto port = std::make_unique<QtSerialLine>();
    // The status is whatever the serial line reports, including InUse; the line is kept only when
    // the open succeeded.
    out.status = port->open(portName, out.error);
    if (out.status == PortOpen::Opened) out.line = std::move(port);
    return out;
}

}  // namespace lasmira

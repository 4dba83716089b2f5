// The machine's serial ports for the port scan: COM1..COM16 on Windows, the
// ports the system reports elsewhere (/dev/ttyS*, /dev/ttyUSB*,
// /dev/ttyACM*, ...) in a stable order, then the network devices added to
// the list, the controller simulator last.
//
// Opening runs on a short-lived worker thread while the caller lets events
// run: a port whose driver hangs on open is given up after OpenGiveUpMs (the
// worker closes it whenever the driver lets go). A network port opens on a
// worker thread too, within the network line's own bounds (about 3 s).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "device/clock.h"
#include "device/discovery.h"

namespace lasmira {

class QtPortProvider : public PortProvider {
public:
    static constexpr int OpenGiveUpMs = 1500;

    // `simulatorPort`: the simulator's entry ("SIM", or "SIM:FILE"), empty
    // for none; "SIM" keeps its state in `defaultSimState`.
    QtPortProvider(Clock& clock, std::filesystem::path defaultSimState,
                   std::string simulatorPort = "SIM");

    void setSimulatorPort(std::string port) { simulatorPort_ = std::move(port); }
    // Replaces the system's list (tests, service work): device paths in the
    // given order; an empty list means no serial port at all.
    void setSystemPorts(std::vector<std::string> paths) { fixed_ = std::move(paths); }
    // The network devices the operator added ("HOST:PORT"), listed after
    // the serial ports and before the simulator.
    void setNetworkDevices(std::vector<std::string> devices) { network_ = std::move(devices); }
    const std::vector<std::string>& networkDevices() const { return network_; }

    std::vector<PortInfo> ports() override;
    OpenedLine open(const PortInfo& port, Host& host) override;

    // The stable order of device paths: by name, numbers compared by value
    // (ttyS2 before ttyS10).
    static void sortPortPaths(std::vector<std::string>& paths);

private:
    OpenedLine openNetwork(const PortInfo& port, Host& host);

    Clock& clock_;
    std::filesystem::path defaultSimState_;
    std::string simulatorPort_;
    std::optional<std::vector<std::string>> fixed_;
    std::vector<std::string> network_;
};

}  // namespace lasmira

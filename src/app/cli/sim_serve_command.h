// lasmira-cli sim-serve: the controller simulator as a network serial port
// (RFC 2217), so another program instance, another machine or any RFC 2217
// client can drive a simulated controller over a real socket.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace lasmira::cli {

struct SimServeOptions {
    std::string host = "127.0.0.1";  // loopback unless an address is given
    std::uint16_t port = 0;          // 0: any free port
    std::filesystem::path stateFile;
};

// Serves until `stop` is set; `listening` gets the port once it listens.
// Faults set on the state file meanwhile (`device --port SIM:FILE
// sim-fault …`) are taken over within a fifth of a second.
int serveSimulator(const SimServeOptions& options, const std::atomic<bool>& stop, std::ostream& out,
                   std::ostream& err, const std::function<void(std::uint16_t)>& listening = {});

// `sim-serve --listen [ADDR:]PORT [--state FILE]`; runs until interrupted.
int runSimServe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const std::filesystem::path& defaultState);

}  // namespace lasmira::cli

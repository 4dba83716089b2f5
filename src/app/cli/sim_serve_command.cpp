/*
 * Serves the simulated controller over RFC 2217 on a TCP address. runSimServe parses --listen and
 * --state, installs SIGINT/SIGTERM handlers that only set a flag, and calls serveSimulator with
 * that flag as its stop. serveSimulator loads the state file, or creates it from the factory
 * state, and starts the server. It then polls until stopped, and every 200 ms takes faults that
 * other commands wrote to the file.
 */
#include "cli/sim_serve_command.h"

#include <chrono>
#include <csignal>
#include <system_error>

#include "device/clock.h"
#include "device/rfc2217/rfc2217_line.h"
#include "device/rfc2217/rfc2217_server.h"
#include "device/sim/simulator.h"

namespace lasmira::cli {

namespace {

constexpr int ExitOk = 0, ExitFailed = 1, ExitUsage = 2;
constexpr const char* Usage =
    "usage: lasmira-cli sim-serve --listen [ADDR:]PORT [--state FILE]\n"
    "ADDR: the address to listen on (default 127.0.0.1; [::1] for IPv6, 0.0.0.0 for every\n"
    "      interface); FILE: the simulator's state (default: that of port SIM)\n";

// Set by SIGINT/SIGTERM: the one thing a signal handler may touch.
std::atomic<bool> interrupted{false};
// The handler only stores to an atomic flag, which the serving loop reads as its stop.
extern "C" void onSignal(int) { interrupted = true; }

}  // namespace

int serveSimulator(const SimServeOptions& options, const std::atomic<bool>& stop, std::ostream& out,
                   std::ostream& err, const std::function<void(std::uint16_t)>& listening) {
    sim::ControllerState state = sim::factoryState();
    std::string error;
    std::error_code ec;
    // Passing ec means an error while testing existence is treated as a missing file; the save
    // that follows then reports any failure.
    if (std::filesystem::exists(options.stateFile, ec)) {
        if (!sim::loadState(options.stateFile, state, error)) {
            err << "lasmira-cli: " << error << '\n';
            return ExitFailed;
        }
    } else {
        if (options.stateFile.has_parent_path())
            std::filesystem::create_directories(options.stateFile.parent_path(), ec);
        if (!sim::saveState(options.stateFile, state, error)) {
            err << "lasmira-cli: " << error << '\n';
            return ExitFailed;
        }
    }
    SteadyClock clock;
    sim::Simulator simulator(clock, std::move(state));
    simulator.setStateFile(options.stateFile);
    Rfc2217Server server(simulator);
    // std::endl flushes each log line as it is written.
    server.log = [&out](const std::string& line) { out << "sim-serve: " << line << std::endl; };
    if (!server.listen(options.host, options.port, error)) {
        err << "lasmira-cli: " << error << '\n';
        return ExitFailed;
    }
    const NetworkAddress here{options.host, server.port()};
    out << "sim-serve: the simulator (state " << options.stateFile.string() << ") on rfc2217://"
        << here.display() << std::endl;
    // The callback receives server.port(), the port the server reports after listen.
    if (listening) listening(server.port());

    auto nextCheck = std::chrono::steady_clock::now();
    while (!stop) {
        server.poll(2);
        const auto now = std::chrono::steady_clock::now();
        // Polling continues without reading the file until 200 ms have passed since the last
        // check.
        if (now < nextCheck) continue;
        nextCheck = now + std::chrono::milliseconds(200);
        // Another command changed the state file: take over its faults (the
        // simulator's own saves carry the faults it has, so they change
        // nothing here). Read each time rather than trusting the file's time,
        // which may not move between two writes close together; a file
        // caught half written is read again at the next check.
        sim::ControllerState onDisk;
        // A failed read is skipped and retried at the next check.
        if (!sim::loadState(options.stateFile, onDisk, error)) continue;
        // Only faults and storeValid are taken from the file; the rest of its state is ignored.
        if (onDisk.faults != simulator.faults() ||
            onDisk.storeValid != simulator.state().storeValid) {
            simulator.faults() = onDisk.faults;
            simulator.state().storeValid = onDisk.storeValid;
            out << "sim-serve: faults taken from the state file" << std::endl;
        }
    }
    return ExitOk;
}

int runSimServe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const std::filesystem::path& defaultState) {
    SimServeOptions options;
    options.stateFile = defaultState;
    bool listenGiven = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // A flag given last with no value falls through to the usage error.
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--listen" && hasValue) {
            std::string error;
            const auto a = parseHostPort(args[++i], error, "127.0.0.1");
            if (!a) {
                err << "lasmira-cli: " << error << '\n' << Usage;
                return ExitUsage;
            }
            options.host = a->host;
            options.port = a->port;
            listenGiven = true;
        } else if (args[i] == "--state" && hasValue) {
            const std::string& file = args[++i];
            // Built through u8string so a UTF-8 argument names the right file.
            options.stateFile = std::filesystem::path(std::u8string(file.begin(), file.end()));
        } else {
            err << Usage;
            return ExitUsage;
        }
    }
    // --listen is required, and an empty state path is refused.
    if (!listenGiven || options.stateFile.empty()) {
        err << Usage;
        return ExitUsage;
    }
    // The handlers are installed just before serving, with interrupted as the stop flag.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    return serveSimulator(options, interrupted, out, err);
}

}  // namespace lasmira::cli

// lasmira-cli device: the controller over the program's own link code.
//
//   lasmira-cli device --port PORT [--send-delay MS] [--receive-delay MS] COMMAND
//
// PORT: a device path (/dev/ttyUSB0) or COM name, SIM (the controller
// simulator, its state in the per-user data folder) or SIM:FILE (its state
// in FILE). COMMAND: name | status [--json] | params [--json] |
// system-params [--json] | position [--json]; for the simulator also
// sim-fault FAULT [N] and sim-reset. Exit 0 done, 1 the port cannot be opened
// or the controller does not answer (the program's message on standard
// error), 2 usage. Output: docs/formats/cli.md.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "device/clock.h"

namespace lasmira::cli {

// `args` are the arguments after "device". `simState` is the simulator's
// state file for port SIM. Waits read `clock` (the steady clock when null).
int runDevice(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              const std::filesystem::path& simState, Clock* clock = nullptr);

// The per-user data folder's simulator state file.
std::filesystem::path defaultSimulatorState();

}  // namespace lasmira::cli

// lasmira-cli device … files | download | read | make-current | rename |
// delete | format: the controller's file store.
//
//   lasmira-cli device --port PORT [--send-delay MS] [--receive-delay MS]
//       files [--json]
//       download JOB --name NAME [--verify] [--repeat N]
//       read N OUT [--raw] [--settings QXsystem.sys]
//       make-current N | rename N NAME | delete N | format --yes
//
// N is a file number as `files` lists it. JOB is a compiled job (lasmira-cli
// compile). OUT is a drawing chosen by extension as convert writes it, or
// with --raw the job bytes as stored. Progress of long transfers goes to
// standard error. Exit 0 done, 1 failed (the program's message on standard
// error), 2 usage. Output: docs/formats/cli.md.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "device/clock.h"

namespace lasmira::cli {

// True when the device command in `args` (the arguments after "device") is
// one of the file-store commands.
bool isStoreCommand(const std::vector<std::string>& args);

int runStoreCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const std::filesystem::path& simState, Clock* clock = nullptr);

}  // namespace lasmira::cli

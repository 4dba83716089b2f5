// lasmira-cli's job commands: compile a drawing into the controller's job
// stream, list a job's records, and (see job_estimate) its time and preview.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace lasmira::cli {

// Runs `compile`, `decode`, `estimate` or `preview` (args[0]). Returns -1
// when args[0] is none of them.
int runJobCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lasmira::cli

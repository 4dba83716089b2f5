// lasmira-cli defaults DIR: writes the shipped layer file and settings file
// into DIR where it lacks them (missing or empty), as the program does for
// its data folder at start-up; files with content are kept. The build runs it
// to put both files next to the program.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace lasmira::cli {

// `args` starts with "defaults". Exit 0 when both files are there afterwards,
// 1 when DIR is not a folder or a file could not be written, 2 usage.
int runDefaults(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lasmira::cli

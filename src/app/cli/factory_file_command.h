// lasmira-cli factory-file: the factory copy "QXSTS.qxs" from scripts.
//   factory-file show FILE [--json]   checks the whole file as a restore does
//                                     and prints its values
//   factory-file make OUT [--layers LAYERFILE] [--settings SETTINGSFILE]
//                                     writes a factory copy of the given
//                                     layer and settings files (load
//                                     defaults without them)
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace lasmira::cli {

// `args` starts with "factory-file". Exit 0 done; 1 a file that is not a
// sound factory copy, or that cannot be read or written; 2 usage.
int runFactoryFile(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lasmira::cli

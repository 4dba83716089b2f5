// The layer and settings files a command of lasmira-cli may be given
// (--layers FILE, --settings FILE). Without them the tool uses the load
// defaults of both formats and reads nothing from the data folder, so its
// results do not depend on the machine it runs on.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "model/workspace.h"

namespace lasmira::cli {

struct DataFiles {
    std::optional<std::filesystem::path> layers;
    std::optional<std::filesystem::path> settings;
};

// Takes "--layers FILE" and "--settings FILE" out of `args` (each at most
// once, anywhere after the command) and leaves the rest in `rest`. False,
// with the message in `error`, when one of them lacks its FILE or is repeated.
bool extractDataFiles(const std::vector<std::string>& args, DataFiles& files,
                      std::vector<std::string>& rest, std::string& error);

// Puts the layer table and the settings into `ws`: the load defaults (over
// whatever settings `ws` holds), with
// the named files read over them as the program reads them (a short layer
// file keeps the defaults in the bytes it lacks; the settings get their
// load rules and derived values). Neither file is created or written. False,
// with the message in `error`, when a named file cannot be read.
bool applyDataFiles(const DataFiles& files, Workspace& ws, std::string& error);

}  // namespace lasmira::cli

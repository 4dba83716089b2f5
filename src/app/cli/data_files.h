// The layer and settings files a command of lasmira-cli may be given
// (--layers FILE, --settings FILE). Without them the tool uses the load
// defaults of both formats and reads nothing from the data folder, so its
// results do not depend on the machine it runs on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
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

// Whether `path` names a regular file (links followed). Every input of the
// tool is checked with it before it is opened: opening a FIFO waits for a
// writer for ever and a device node never ends.
bool isRegularFile(const std::filesystem::path& path);

// Writes an output file (a job, a preview, stored bytes) through a temporary
// file in the same folder that is renamed over `name` only when every byte
// and the close succeeded, so a full disk or a refused write keeps the old
// file. False, with "lasmira-cli: cannot write NAME" on `err`, when it could
// not be written or `name` is something other than a regular file.
bool writeOutputFile(const std::string& name, std::span<const std::uint8_t> bytes,
                     std::ostream& err);

// Reads the whole file at `path` into `bytes`. False for anything but a
// regular file, a file larger than `limit` bytes or a short read.
bool readFileUpTo(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                  std::uintmax_t limit);

// The system values of the job and store commands (--settings FILE): the
// named file read as the program reads it (at most four times the format's
// size; the bytes past the format are ignored), or the load defaults when
// `file` is empty. The tool never creates a missing file. False, with the
// message on `err`, when the file cannot be read or is empty.
bool loadSettingsOption(const std::string& file, Settings& s, std::ostream& err);

}  // namespace lasmira::cli

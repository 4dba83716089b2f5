/*
 * Handles the --layers and --settings options of the tool and the reading and writing of its
 * files. extractDataFiles strips the two options from the argument list into a DataFiles.
 * applyDataFiles then turns that DataFiles into layer and settings state on a Workspace, and
 * loadSettingsOption does the same for a lone Settings. Every read checks for a regular file
 * first. writeOutputFile refuses a target that mayReplaceWithFile rejects, before any byte is
 * written.
 */
#include "cli/data_files.h"

#include <algorithm>
#include <fstream>
#include <ostream>

#include "document/layer_file.h"
#include "document/native_file.h"
#include "document/settings_file.h"
#include "geometry/file_bytes.h"

namespace lasmira::cli {

namespace {

// The UTF-8 bytes are copied into a u8string so the path is decoded as UTF-8 on every platform,
// not in the narrow locale encoding; shown does the reverse for messages.
std::filesystem::path utf8Path(const std::string& s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

std::string shown(const std::filesystem::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

// The type is checked first so a FIFO or device node is refused before readWholeFile opens it; an
// error from the check counts as not a regular file.
bool readFile(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    return readWholeFile(file, bytes);
}

}  // namespace

bool extractDataFiles(const std::vector<std::string>& args, DataFiles& files,
                      std::vector<std::string>& rest, std::string& error) {
    rest.clear();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool layers = args[i] == "--layers";
        // Index 0 is the command word and is always kept, even if it spells an option. Example:
        // {info, --layers, a.lyr, x.dxf} leaves rest as {info, x.dxf} and sets layers to a.lyr.
        if (i == 0 || (!layers && args[i] != "--settings")) {
            rest.push_back(args[i]);
            continue;
        }
        auto& slot = layers ? files.layers : files.settings;
        // A slot already filled counts as repeated, whether an earlier option or the caller's
        // `files` filled it. An option given as the last argument lacks its FILE.
        if (slot || i + 1 >= args.size()) {
            error = (slot ? "repeated option " : "missing FILE after ") + args[i];
            return false;
        }
        slot = utf8Path(args[++i]);
    }
    return true;
}

bool applyDataFiles(const DataFiles& files, Workspace& ws, std::string& error) {
    // The layer defaults go in first, so a layer file read below only overwrites the bytes it has.
    applyLayerDefaults(ws.Layers);
    std::vector<std::uint8_t> bytes;
    if (files.settings) {
        if (!readFile(*files.settings, bytes)) {
            error = "cannot read settings file " + shown(*files.settings);
            return false;
        }
        // Bytes past the format's size are dropped; a shorter file is passed on as it is.
        bytes.resize(std::min(bytes.size(), SettingsFileSize));
        decodeSettings(bytes, ws.Config);
    }
    // Runs whether or not a settings file was decoded, so the defaults and derived values go over
    // the decoded fields or over whatever ws.Config already held.
    applySettingsDefaults(ws.Config);
    if (files.layers) {
        if (!readFile(*files.layers, bytes)) {
            error = "cannot read layer file " + shown(*files.layers);
            return false;
        }
        // Applied last, so a failing settings file returns before the layer table is touched by a
        // file.
        overlayLayerTable(ws.Layers, bytes.data(), bytes.size());
    }
    return true;
}

bool isRegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool writeOutputFile(const std::string& name, std::span<const std::uint8_t> bytes,
                     std::ostream& err) {
    const std::filesystem::path path = utf8Path(name);
    // A target that mayReplaceWithFile rejects gets its own message, distinct from a failed write.
    if (!mayReplaceWithFile(path)) {
        err << "lasmira-cli: cannot write " << name << ": not a regular file\n";
        return false;
    }
    if (!writeFileReplacing(path, bytes)) {
        err << "lasmira-cli: cannot write " << name << '\n';
        return false;
    }
    return true;
}

bool readFileUpTo(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                  std::uintmax_t limit) {
    std::error_code ec;
    if (!isRegularFile(path)) return false;
    const auto size = std::filesystem::file_size(path, ec);
    // The size is checked before reading, so a file over the limit is refused without loading it.
    // A file that shrinks between the size query and the read fails the gcount check.
    if (ec || size > limit) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    return static_cast<std::uintmax_t>(in.gcount()) == size;
}

bool loadSettingsOption(const std::string& file, Settings& s, std::ostream& err) {
    if (!file.empty()) {
        std::vector<std::uint8_t> bytes;
        // Up to four times the format's size is accepted, then only the first SettingsFileSize
        // bytes are kept. An empty file is refused even though it reads.
        if (!readFileUpTo(utf8Path(file), bytes, SettingsFileSize * 4) || bytes.empty()) {
            err << "lasmira-cli: cannot read settings " << file << '\n';
            return false;
        }
        bytes.resize(std::min(bytes.size(), SettingsFileSize));
        decodeSettings(bytes, s);
    }
    // Runs after decoding, or alone when `file` is empty.
    applySettingsDefaults(s);
    return true;
}

}  // namespace lasmira::cli

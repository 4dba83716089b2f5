/*
 * Implements the defaults command. It asks ensureDataFiles to fill the folder and then judges the
 * outcome only by the sizes of the two files it finds there.
 */
#include "cli/defaults_command.h"

#include <ostream>
#include <system_error>

#include "document/data_dir.h"
#include "document/layer_file.h"
#include "document/settings_file.h"
#include "document/shipped_defaults.h"

namespace lasmira::cli {

int runDefaults(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        err << "usage: lasmira-cli defaults DIR\n";
        return 2;
    }
    // DIR is taken as UTF-8. A path that is missing or not a folder exits 1 before anything is
    // written.
    const std::filesystem::path dir(std::u8string(args[1].begin(), args[1].end()));
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        err << "lasmira-cli: not a folder: " << args[1] << '\n';
        return 1;
    }
    ensureDataFiles(dir);
    bool complete = true;
    for (const auto& [name, size] : {std::pair{LayerFileName, LayerTableSize},
                                     std::pair{SettingsFileName, SettingsFileSize}}) {
        // A size error or a zero size marks the run incomplete. Any other size that differs from
        // the format's is reported as kept, so a 10-byte layer file still exits 0.
        const auto got = std::filesystem::file_size(dataFile(dir, name), ec);
        if (ec || got == 0) {
            err << "lasmira-cli: cannot write " << name << '\n';
            complete = false;
        } else if (got != size) {
            out << name << ": kept (" << got << " bytes)\n";
        } else {
            out << name << ": present\n";
        }
    }
    return complete ? 0 : 1;
}

}  // namespace lasmira::cli

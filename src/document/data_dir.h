// The data folder: where the layer, settings and factory files and the
// working files "tempfile" and "ReData" live.
//
// It is the program's own folder, as long as we may write there. A system-wide
// installation (a read-only program folder) keeps them in a per-user folder
// instead.
#pragma once

#include <filesystem>
#include <string_view>

namespace lasmira {

// The per-user data folder: the user's generic data location + "/lasmira"
// (on Linux $XDG_DATA_HOME/lasmira or ~/.local/share/lasmira). Not created.
std::filesystem::path userDataDir();

// True when a file can be created in `dir` (checked by creating and removing
// a temporary file, which is the only test ACLs and read-only mounts agree with).
bool isWritableFolder(const std::filesystem::path& dir);

// Copies the configuration files ("zLayer.lyr", "QXsystem.sys", "QXSTS.qxs")
// that the program folder ships and the user folder lacks, so a system-wide
// installation starts from its shipped configuration. Never overwrites.
void seedDataDir(const std::filesystem::path& exeDir, const std::filesystem::path& userDir);

// `exeDir` when it is writable; otherwise `userDir`, created if needed and
// seeded from the program folder, then from <exeDir>/../share/lasmira (the
// data folder of an installation under a prefix such as /usr).
std::filesystem::path resolveDataDir(const std::filesystem::path& exeDir,
                                     const std::filesystem::path& userDir);

// The same with userDataDir() as the per-user folder. The caller passes the
// executable's folder (QCoreApplication::applicationDirPath()).
std::filesystem::path resolveDataDir(const std::filesystem::path& exeDir);

// A file in the data folder.
std::filesystem::path dataFile(const std::filesystem::path& dir, std::string_view name);

}  // namespace lasmira

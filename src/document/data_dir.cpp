#include "document/data_dir.h"

#include <QStandardPaths>
#include <QTemporaryFile>
#include <system_error>

#include "document/qt_path.h"

namespace lasmira {

namespace {

// Files a system-wide installation may ship beside the program as the
// starting configuration.
constexpr std::string_view SeedFiles[] = {"zLayer.lyr", "QXsystem.sys", "QXSTS.qxs"};

}  // namespace

void seedDataDir(const std::filesystem::path& exeDir, const std::filesystem::path& userDir) {
    for (std::string_view name : SeedFiles) {
        std::error_code ec;
        const auto to = dataFile(userDir, name);
        if (std::filesystem::exists(to, ec) || ec) continue;
        const auto from = dataFile(exeDir, name);
        if (!std::filesystem::is_regular_file(from, ec)) continue;
        std::filesystem::copy_file(from, to, ec);  // a failed copy leaves defaults
    }
}

std::filesystem::path userDataDir() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return fromQtPath(base) / "lasmira";
}

bool isWritableFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    if (dir.empty() || !std::filesystem::is_directory(dir, ec)) return false;
    QTemporaryFile probe(toQtPath(dir / ".lasmira-probe-XXXXXX"));
    return probe.open();  // removed again when probe goes out of scope
}

std::filesystem::path resolveDataDir(const std::filesystem::path& exeDir,
                                     const std::filesystem::path& userDir) {
    if (isWritableFolder(exeDir)) return exeDir;
    std::error_code ec;
    std::filesystem::create_directories(userDir, ec);
    if (!ec) {
        // Beside the program first, then where an installation under a
        // prefix keeps its data (<prefix>/bin -> <prefix>/share/lasmira).
        seedDataDir(exeDir, userDir);
        seedDataDir(exeDir.parent_path() / "share" / "lasmira", userDir);
    }
    return userDir;
}

std::filesystem::path resolveDataDir(const std::filesystem::path& exeDir) {
    return resolveDataDir(exeDir, userDataDir());
}

std::filesystem::path dataFile(const std::filesystem::path& dir, std::string_view name) {
    return dir / std::filesystem::path(name);
}

}  // namespace lasmira

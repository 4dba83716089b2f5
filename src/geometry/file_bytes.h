// Whole files in and out. Reading has a size limit so that a huge or endless
// file (a device node, a pipe) cannot exhaust memory; writing never replaces
// anything but a regular file and never leaves a partial one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace lasmira {

inline constexpr std::size_t MaxImportFileBytes = std::size_t{1} << 30;  // 1 GiB

// The file's bytes, or nothing when it cannot be opened or read. A file
// longer than `maxBytes` yields its first `maxBytes` bytes.
std::optional<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& path,
                                                       std::size_t maxBytes = MaxImportFileBytes);

// Whether a save may put a file at `path`: nothing is there yet, or a
// regular file (symbolic links followed). A FIFO, a device node, a socket or
// a folder is never replaced by a save, whoever runs the program.
bool mayReplaceWithFile(const std::filesystem::path& path);

// Replaces the file at `path` by `bytes`: they go to a temporary file in
// the same folder, which is renamed over `path` only when it was written
// completely, so a failed write leaves the previous file as it was. False,
// with nothing changed, when it could not be written or `path` names
// something other than a regular file.
bool writeFileReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace lasmira

// Reads a whole input file for the importers, with a size limit so that a
// huge or endless file (a device node, a pipe) cannot exhaust memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace lasmira {

inline constexpr std::size_t MaxImportFileBytes = std::size_t{1} << 30;  // 1 GiB

// The file's bytes, or nothing when it cannot be opened or read. A file
// longer than `maxBytes` yields its first `maxBytes` bytes.
std::optional<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& path,
                                                       std::size_t maxBytes = MaxImportFileBytes);

}  // namespace lasmira

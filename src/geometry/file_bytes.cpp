#include "geometry/file_bytes.h"

#include <fstream>

namespace lasmira {

std::optional<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& path,
                                                       std::size_t maxBytes) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    // Read in blocks rather than trusting a size the file system reports.
    constexpr std::size_t Block = 1 << 16;
    while (bytes.size() < maxBytes) {
        const std::size_t want = std::min(Block, maxBytes - bytes.size());
        const std::size_t old = bytes.size();
        bytes.resize(old + want);
        in.read(reinterpret_cast<char*>(bytes.data() + old), static_cast<std::streamsize>(want));
        const auto got = static_cast<std::size_t>(in.gcount());
        bytes.resize(old + got);
        if (got < want) break;
    }
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace lasmira

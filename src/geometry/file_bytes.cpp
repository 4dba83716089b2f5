#include "geometry/file_bytes.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QString>
#include <fstream>
#include <system_error>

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

namespace {

QString qtPath(const std::filesystem::path& p) {
#ifdef _WIN32
    return QString::fromStdWString(p.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(p.native()));
#endif
}

}  // namespace

bool mayReplaceWithFile(const std::filesystem::path& path) {
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    if (st.type() == std::filesystem::file_type::not_found) return true;
    if (ec) return false;
    return st.type() == std::filesystem::file_type::regular;
}

bool writeFileReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    if (!mayReplaceWithFile(path)) return false;
    QSaveFile file(qtPath(path));
    // Unbuffered: a write the disk refuses after a partial one (full disk,
    // size limit) must fail here. Through the write buffer the remainder was
    // only queued, its failure surfaced in commit's flush, and commit renamed
    // the cut-off file over the target anyway.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    const char* p = reinterpret_cast<const char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        const qint64 n = file.write(p, static_cast<qint64>(left));
        if (n <= 0) return false;  // the temporary file is discarded, the target stays
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (file.error() != QFileDevice::NoError) return false;
    return file.commit();
}

}  // namespace lasmira

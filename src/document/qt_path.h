// Conversions between std::filesystem::path and the QString paths Qt's file
// classes take, without losing non-ASCII names on either platform.
#pragma once

#include <QFile>
#include <QString>
#include <filesystem>

namespace lasmira {

inline QString toQtPath(const std::filesystem::path& p) {
#ifdef _WIN32
    return QString::fromStdWString(p.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(p.native()));
#endif
}

inline std::filesystem::path fromQtPath(const QString& p) {
#ifdef _WIN32
    return std::filesystem::path(p.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(p).toStdString());
#endif
}

}  // namespace lasmira

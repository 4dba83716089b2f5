// The recent-file list of the File menu: seven entries numFilename_0..6,
// kept in the per-user settings store, section "OpenHistory", as one value
// per entry whose name is the file's full path and whose data is the entry's
// index written as decimal text.
#pragma once

#include <QSettings>
#include <QString>
#include <array>

namespace lasmira {

class RecentFiles {
public:
    static constexpr int Count = 7;
    using Captions = std::array<QString, Count>;

    // The settings store treats '/' (and '\' on some back ends) in a value
    // name as a group separator, so a path is stored with '%', '/' and '\'
    // percent-encoded; decoding gives the path back exactly.
    static QString encodeKey(const QString& path);
    static QString decodeKey(const QString& key);

    // The captions found in the section: entry i holds the path of the value
    // whose data is i. Values whose data is not 0..6 are ignored; a missing
    // section gives seven empty captions.
    static Captions load(QSettings& store);

    // Replaces the section by one value per non-empty caption.
    static void save(QSettings& store, const Captions& captions);

    static QString sectionName() { return QStringLiteral("OpenHistory"); }
};

}  // namespace lasmira

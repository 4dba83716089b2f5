/*
 * Keeps the recent-file captions in one settings group, each path stored as a key whose value is
 * its slot index. The path is escaped in the key because QSettings treats '/' and '\' as group
 * separators. Loading decodes the keys back into the slots; saving rewrites the whole group.
 */
#include "ui/recent_files.h"

namespace lasmira {

QString RecentFiles::encodeKey(const QString& path) {
    QString out;
    // '%' is escaped too, so decoding is unambiguous: "C:\a/b%" becomes "C:%5Ca%2Fb%25".
    out.reserve(path.size() + 8);
    for (const QChar c : path) {
        if (c == QLatin1Char('%'))
            out += QLatin1String("%25");
        else if (c == QLatin1Char('/'))
            out += QLatin1String("%2F");
        else if (c == QLatin1Char('\\'))
            out += QLatin1String("%5C");
        else
            out += c;
    }
    return out;
}

QString RecentFiles::decodeKey(const QString& key) {
    QString out;
    out.reserve(key.size());
    for (qsizetype i = 0; i < key.size(); ++i) {
        // Codes other than 25, 2F and 5C, in either case, are copied as they stand.
        if (key[i] == QLatin1Char('%') && i + 2 < key.size()) {
            const QString code = key.mid(i + 1, 2).toUpper();
            if (code == QLatin1String("25") || code == QLatin1String("2F") ||
                code == QLatin1String("5C")) {
                out += code == QLatin1String("25")   ? QLatin1Char('%')
                       : code == QLatin1String("2F") ? QLatin1Char('/')
                                                     : QLatin1Char('\\');
                i += 2;
                continue;
            }
        }
        out += key[i];
    }
    return out;
}

RecentFiles::Captions RecentFiles::load(QSettings& store) {
    Captions captions;
    store.beginGroup(sectionName());
    const QStringList keys = store.childKeys();
    for (const QString& key : keys) {
        const QString data = store.value(key).toString().trimmed();
        bool ok = false;
        const int index = data.toInt(&ok);
        // Values that are not numbers or fall outside 0..Count-1 are skipped; when two keys name
        // the same slot, the later one wins.
        if (!ok || index < 0 || index >= Count) continue;
        captions[static_cast<std::size_t>(index)] = decodeKey(key);
    }
    store.endGroup();
    return captions;
}

void RecentFiles::save(QSettings& store, const Captions& captions) {
    // The old group is removed first so paths dropped from the list vanish; empty slots are not
    // written, and sync flushes to storage.
    store.remove(sectionName());
    store.beginGroup(sectionName());
    for (int i = 0; i < Count; ++i) {
        const QString& path = captions[static_cast<std::size_t>(i)];
        if (!path.isEmpty()) store.setValue(encodeKey(path), QString::number(i));
    }
    store.endGroup();
    store.sync();
}

}  // namespace lasmira

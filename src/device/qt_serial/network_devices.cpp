/*
 * Reads and writes the operator's network device list and the chosen entry in one QSettings group.
 * load rewrites each stored entry into its display form through parseHostPort. It drops entries
 * that do not parse and entries it has already seen, and it keeps the chosen entry only if it is
 * still in the cleaned list. Each save function writes one key and syncs at once, and portPath
 * builds the path the port list opens for an entry.
 */
#include "device/qt_serial/network_devices.h"

#include <QStringList>
#include <algorithm>

#include "device/rfc2217/rfc2217_line.h"

namespace lasmira {

namespace {

const QString Section = QStringLiteral("NetworkDevices");

}  // namespace

NetworkDevices NetworkDevices::load(QSettings& store) {
    NetworkDevices out;
    store.beginGroup(Section);
    const QStringList list = store.value(QStringLiteral("Devices")).toStringList();
    const std::string chosen = store.value(QStringLiteral("Chosen")).toString().toStdString();
    store.endGroup();
    for (const QString& entry : list) {
        std::string error;
        // Entries are trimmed before parsing. The parser's error text is not used, because a bad
        // entry is simply skipped.
        const auto address = parseHostPort(entry.trimmed().toStdString(), error);
        if (!address) continue;
        const std::string text = address->display();
        // Repeats are found by comparing display texts, not the stored texts.
        if (std::find(out.devices.begin(), out.devices.end(), text) == out.devices.end())
            out.devices.push_back(text);
    }
    // When the chosen entry is no longer in the list, chosen stays empty.
    if (std::find(out.devices.begin(), out.devices.end(), chosen) != out.devices.end())
        out.chosen = chosen;
    return out;
}

void NetworkDevices::saveDevices(QSettings& store, const std::vector<std::string>& devices) {
    QStringList list;
    for (const std::string& d : devices) list.push_back(QString::fromStdString(d));
    store.beginGroup(Section);
    // An empty list removes the key instead of storing an empty list.
    if (list.isEmpty())
        store.remove(QStringLiteral("Devices"));
    else
        store.setValue(QStringLiteral("Devices"), list);
    store.endGroup();
    // The sync makes the change reach the store at once, not at some later point.
    store.sync();
}

void NetworkDevices::saveChosen(QSettings& store, const std::string& chosen) {
    store.beginGroup(Section);
    store.setValue(QStringLiteral("Chosen"), QString::fromStdString(chosen));
    store.endGroup();
    store.sync();
}

std::string NetworkDevices::portPath(const std::string& device) {
    // The path is a plain concatenation, with no check of the entry.
    return NetworkPortScheme + device;
}

}  // namespace lasmira

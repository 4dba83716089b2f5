// The network devices the operator added to the device list, kept in the
// per-user settings store (section "NetworkDevices"): "Devices", the list of
// "HOST:PORT" texts in the order they were added, and "Chosen", the one that
// was the open port when the program last chose a port ("" when a local
// port or the simulator was). The fixed-layout settings file keeps only the
// local port number, so its layout stays as it is.
#pragma once

#include <QSettings>
#include <string>
#include <vector>

namespace lasmira {

struct NetworkDevices {
    std::vector<std::string> devices;  // "HOST:PORT", an IPv6 host in brackets
    std::string chosen;

    // Entries that do not read as HOST:PORT are dropped, repeats kept once.
    static NetworkDevices load(QSettings& store);
    static void saveDevices(QSettings& store, const std::vector<std::string>& devices);
    static void saveChosen(QSettings& store, const std::string& chosen);
    // What the port provider opens for an entry.
    static std::string portPath(const std::string& device);
};

}  // namespace lasmira

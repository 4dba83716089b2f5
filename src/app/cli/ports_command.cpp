/*
 * Lists the ports of a PortProvider as numbered tab-separated lines or as a JSON object, numbering
 * from 1 in the provider's order. The second runPorts builds a QtPortProvider over the machine's
 * ports and the simulator, adds the network devices stored in the per-user settings, and hands it
 * to the first.
 */
#include "cli/ports_command.h"

#include <QSettings>
#include <ostream>

#include "cli/cli.h"
#include "cli/device_command.h"
#include "cli/json_out.h"
#include "device/clock.h"
#include "device/discovery.h"
#include "device/qt_serial/network_devices.h"
#include "device/qt_serial/qt_ports.h"

namespace lasmira::cli {

int runPorts(const std::vector<std::string>& args, PortProvider& ports, std::ostream& out,
             std::ostream& err) {
    // Any argument other than --json is a usage error; a repeated --json is accepted.
    bool json = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--json") {
            json = true;
        } else {
            err << "usage: lasmira-cli ports [--json]\n";
            return ExitUsage;
        }
    }
    const std::vector<PortInfo> list = ports.ports();
    if (json) out << "{\"ports\":[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        const PortInfo& p = list[i];
        if (json) {
            // The number i + 1 matches the text listing. Name and path go through jsonString for
            // escaping.
            out << (i ? "," : "") << "{\"number\":" << i + 1 << ",\"name\":";
            jsonString(out, p.label);
            out << ",\"path\":";
            jsonString(out, p.path);
            out << ",\"simulator\":" << (p.simulator ? "true" : "false")
                << ",\"network\":" << (p.network ? "true" : "false") << '}';
        } else {
            // What `device --port` takes is the path.
            out << i + 1 << '\t' << p.label << '\t' << p.path
                << (p.simulator ? "\t(simulator)"
                    : p.network ? "\t(network)"
                                : "")
                << '\n';
        }
    }
    if (json) out << "]}\n";
    return ExitOk;
}

int runPorts(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    SteadyClock clock;
    // A fresh SteadyClock and the default simulator state are passed so the simulator entry can be
    // listed.
    QtPortProvider ports(clock, defaultSimulatorState());
    // The network devices added to the window's device list, from the
    // program's own per-user store (see src/app/main.cpp).
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corVane"),
                    QStringLiteral("lasmira"));
    // Network devices are set before listing so they appear in the numbering.
    ports.setNetworkDevices(NetworkDevices::load(store).devices);
    return runPorts(args, ports, out, err);
}

}  // namespace lasmira::cli

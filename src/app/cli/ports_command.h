// lasmira-cli ports [--json]: the serial ports the program scans for a
// controller, numbered as the device list numbers them: the serial ports, the
// network devices added to the list, the simulator last.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace lasmira {
class PortProvider;
}

namespace lasmira::cli {

// `args` starts with "ports". Exit 0, or 2 on a usage error.
int runPorts(const std::vector<std::string>& args, PortProvider& ports, std::ostream& out,
             std::ostream& err);
// The same over the machine's own ports, the remembered network devices and
// the simulator ("SIM").
int runPorts(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lasmira::cli

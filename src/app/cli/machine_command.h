// lasmira-cli device … start | pause | stop | home | frame | jog | set-params:
// manual machine control and the device-parameter write.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "device/clock.h"
#include "device/link.h"
#include "model/host.h"

namespace lasmira::cli {

struct MachineOptions {
    bool json = false;
    bool step = false;          // jog: one step instead of a continuous move
    std::int32_t holdMs = 200;  // jog: how long a continuous move lasts
};

bool isMachineCommand(const std::string& command);
// The words after the port's options; false (with `why`) when they do not
// make a command.
bool checkMachineWords(const std::vector<std::string>& words, std::string& why);
int runMachineCommand(const std::vector<std::string>& words, const MachineOptions& options,
                      DeviceLink& link, Host& host, Clock& clock, std::ostream& out,
                      std::ostream& err);

}  // namespace lasmira::cli

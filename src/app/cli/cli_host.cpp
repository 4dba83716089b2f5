#include "cli/cli_host.h"

#include "device/link.h"
#include "device/protocol.h"

namespace lasmira::cli {

void reportNoResponse(std::ostream& err, const DeviceLink& link, std::int16_t result) {
    err << "lasmira-cli: " << NoResponseMessage;
    if (!link.failureText().empty())
        err << " (" << link.failureText() << ')';
    else if (result == TransactBusy)
        err << " (the link is busy)";
    err << '\n';
}

}  // namespace lasmira::cli

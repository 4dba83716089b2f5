/*
 * Reports device link failures on standard error for the command-line device commands.
 * reportNoResponse builds the no-answer line. readStable sends a request twice through readTwice
 * and, on failure, reports through reportNoResponse or a mismatch message before returning false.
 */
#include "cli/cli_host.h"

#include "device/link.h"
#include "device/param_io.h"
#include "device/protocol.h"

namespace lasmira::cli {

// The link's own failure text is preferred over the busy note; with neither, the line ends after
// the fixed message.
void reportNoResponse(std::ostream& err, const DeviceLink& link, std::int16_t result) {
    err << "lasmira-cli: " << NoResponseMessage;
    if (!link.failureText().empty())
        err << " (" << link.failureText() << ')';
    else if (result == TransactBusy)
        err << " (the link is busy)";
    err << '\n';
}

bool readStable(std::ostream& err, DeviceLink& link, const Bytes& request,
                const std::string& what) {
    const TwiceRead r = readTwice(link, request);
    if (r.result != TransactOk) {
        reportNoResponse(err, link, r.result);
        return false;
    }
    // Both answers arrived but differ, so neither is trusted and the caller gets false.
    if (!r.agreed) {
        err << "lasmira-cli: two reads of " << what
            << " differ: the line garbles the controller's answers\n";
        return false;
    }
    return true;
}

}  // namespace lasmira::cli

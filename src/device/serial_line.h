// The serial line as the device link sees it: a byte pipe with the three
// modem lines it drives and reads by hand (RTS out; CTS and DSR in). No
// driver flow control. Implemented by the real port (device/qt_serial/), the
// network port (device/rfc2217/) and the controller simulator (device/sim/);
// the link never knows which.
//
// Every operation reports failure of the serial layer by returning false (or
// nullopt); the link turns that into its result 5. Nothing here blocks: the
// link waits by polling, letting events run between polls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lasmira {

using Bytes = std::vector<std::uint8_t>;

struct ModemLines {
    bool cts = false;
    bool dsr = false;
};

class SerialLine {
public:
    virtual ~SerialLine() = default;

    virtual bool isOpen() const = 0;
    // Raises or drops RTS.
    virtual bool setRts(bool high) = 0;
    // Current levels of CTS and DSR.
    virtual std::optional<ModemLines> modemLines() = 0;
    // Queues bytes for sending.
    virtual bool write(const Bytes& bytes) = 0;
    // Bytes queued but not yet sent (the output-buffer count).
    virtual std::optional<std::size_t> bytesToWrite() = 0;
    // Bytes received and not yet read.
    virtual std::optional<std::size_t> bytesAvailable() = 0;
    // Takes up to `max` received bytes out of the input buffer.
    virtual std::optional<Bytes> read(std::size_t max) = 0;
    // Throws away everything received and not read, before a request. A
    // line whose far end buffers too (a network port) asks it to do the same.
    virtual bool discardInput() {
        const auto avail = bytesAvailable();
        return avail && (*avail == 0 || read(*avail));
    }
    // What went wrong last, for messages ("" when nothing did).
    virtual std::string errorText() const = 0;
};

}  // namespace lasmira

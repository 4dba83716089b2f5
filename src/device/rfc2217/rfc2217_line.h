// A serial line on the far side of a TCP connection, carried with its
// settings and modem lines by the Telnet COM-PORT option (RFC 2217): a
// terminal server, ser2net's telnet(rfc2217) accepter, or the simulator
// served by `lasmira-cli sim-serve`. Port names "rfc2217://HOST:PORT"
// (HOST an IPv4 address, an IPv6 address in brackets, or a host name).
//
// Like the local port it is polled: every call first moves what the socket
// holds (zero-time waits), so it needs no event loop. Opening blocks for at
// most the name lookup, connect and negotiation limits (one second each).
// A lost connection fails every call; from a second after the loss the next
// call opens it again (at most one attempt a second), so the next probe of
// the port finds a device that came back.
//
// Order of the two streams (see docs/formats/serial.md):
//  - Data, RTS changes and purges go out on the one TCP stream in the order
//    the link makes them; the output buffer counts as empty only once the
//    bytes have been handed to the socket and their time on the wire at
//    115,200 baud has passed (and the server has not asked to suspend),
//    so the link's RTS drop reaches the server after the request's bytes.
//  - A modem-state notification becomes visible to `modemLines()` only in
//    the order it arrived, one change per call, and data received after it
//    becomes readable only once the change has been seen. Data received
//    before a CTS fall is therefore readable when the fall is seen, and the
//    bytes of a later answer never join the earlier one.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/rfc2217/telnet.h"
#include "device/serial_line.h"

class QTcpSocket;
class QThread;

namespace lasmira {

inline constexpr const char* NetworkPortScheme = "rfc2217://";

struct NetworkAddress {
    std::string host;  // without brackets
    std::uint16_t port = 0;
    // "HOST:PORT", an IPv6 host in brackets.
    std::string display() const;
};

bool isNetworkPort(const std::string& portName);
// Reads "rfc2217://HOST:PORT"; nullopt (with `error`) for anything else.
std::optional<NetworkAddress> parseNetworkPort(const std::string& portName, std::string& error);
// Reads "HOST:PORT" or "[V6]:PORT" ("PORT" alone when `defaultHost` is given).
std::optional<NetworkAddress> parseHostPort(const std::string& text, std::string& error,
                                            const std::string& defaultHost = {});

class Rfc2217Line : public SerialLine {
public:
    struct Limits {
        int lookupMs = 1000;
        int connectMs = 1000;
        int negotiateMs = 1000;
    };

    Rfc2217Line();
    ~Rfc2217Line() override;

    // Connects and sets the line up (115200 8N1, no flow control, RTS low,
    // CTS and DSR changes reported). False with the reason in `error`.
    bool open(const std::string& portName, std::string& error);
    bool open(const std::string& portName, std::string& error, Limits limits);
    void close();
    // Hands the connection to `thread` (call on the thread that opened it):
    // a line opened on a worker thread is then used on the caller's.
    void moveToThread(QThread* thread);

    bool isOpen() const override;
    bool setRts(bool high) override;
    std::optional<ModemLines> modemLines() override;
    bool write(const Bytes& bytes) override;
    std::optional<std::size_t> bytesToWrite() override;
    std::optional<std::size_t> bytesAvailable() override;
    std::optional<Bytes> read(std::size_t max) override;
    bool discardInput() override;
    std::string errorText() const override;

private:
    struct ModemChange {
        ModemLines lines;
        Bytes after;  // data received after this change
    };
    bool usable();
    void pump();
    void send(const Bytes& bytes);
    void onOption(std::uint8_t verb, std::uint8_t option);
    void onSubnegotiation(const Bytes& sub);
    void onData(std::uint8_t byte);
    bool negotiate(int limitMs, std::string& error);
    std::int64_t nowUs() const;

    std::unique_ptr<QTcpSocket> socket_;
    NetworkAddress address_;
    // After a lost connection: the name to open again, and when it was lost.
    std::string portName_;
    Limits limits_;
    std::int64_t lostAtUs_ = 0;
    telnet::Reader reader_;
    std::string error_;
    bool open_ = false;
    // Options (ours: WILL sent / agreed; theirs: DO sent / agreed).
    bool willSent_[256] = {};
    bool doSent_[256] = {};
    bool localOn_[256] = {};
    bool remoteOn_[256] = {};
    std::string refused_;  // an option or setting the server refused
    // Replies to the settings sent while opening: (code, value), in order.
    std::vector<std::pair<std::uint8_t, Bytes>> replies_;
    // Input.
    std::deque<std::uint8_t> data_;
    std::deque<ModemChange> changes_;
    ModemLines lines_;
    bool purging_ = false;        // data received before the purge's reply is stale
    bool purgeAnswered_ = false;  // the server has answered a purge before
    std::int64_t purgeSinceUs_ = 0;
    // Output.
    bool suspended_ = false;
    Bytes held_;                   // data held while the server asks us to wait
    std::int64_t wireFreeUs_ = 0;  // when the bytes written so far are off the wire
};

}  // namespace lasmira

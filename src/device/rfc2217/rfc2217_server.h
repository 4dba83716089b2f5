// The server side of a network serial line (RFC 2217): puts a SerialLine —
// the controller simulator — behind a TCP port, so any RFC 2217 client can
// drive it. One client at a time; another one is turned away while it is
// connected.
//
// The order guarantees of the client hold here too: received data, RTS
// changes and purges are applied in the order they arrived, and an RTS
// change waits until the line has sent every byte written before it. On
// the way back each turn sends the data the line has produced before the
// modem state read after it, so a CTS fall follows the answer it ends.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "device/rfc2217/telnet.h"
#include "device/serial_line.h"

class QTcpServer;
class QTcpSocket;

namespace lasmira {

class Rfc2217Server {
public:
    explicit Rfc2217Server(SerialLine& line);
    ~Rfc2217Server();
    Rfc2217Server(const Rfc2217Server&) = delete;
    Rfc2217Server& operator=(const Rfc2217Server&) = delete;

    // Listens on `host` (an address; "" is 127.0.0.1) and `port` (0: any
    // free one, see port()).
    bool listen(const std::string& host, std::uint16_t port, std::string& error);
    std::uint16_t port() const;
    bool hasClient() const;

    // One turn: takes a new client, applies what it sent, passes on what
    // the line produced and its modem-line changes. Waits at most `waitMs`
    // for the network when nothing is to be done.
    void poll(int waitMs);

    // Client connected / gone, settings asked for (for the operator's log).
    std::function<void(const std::string&)> log;

private:
    struct Action {
        enum Kind { Data, Rts, Purge } kind;
        Bytes data;
        bool high = false;
    };
    void accept();
    void dropClient(const std::string& why);
    void onOption(std::uint8_t verb, std::uint8_t option);
    void onSubnegotiation(const Bytes& sub);
    void applyActions();
    void sendModemState(bool force);
    void send(const Bytes& bytes);
    void say(const std::string& text) {
        if (log) log(text);
    }

    SerialLine& line_;
    std::unique_ptr<QTcpServer> server_;
    std::unique_ptr<QTcpSocket> client_;
    telnet::Reader reader_;
    std::deque<Action> actions_;
    bool willSent_[256] = {};
    bool doSent_[256] = {};
    bool rts_ = false;
    std::uint8_t modemMask_ = 0;
    bool modemReported_ = false;
    ModemLines reported_;
};

}  // namespace lasmira

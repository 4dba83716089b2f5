/*
 * Serves a SerialLine to a single TCP client using Telnet with the COM-PORT option. listen() must
 * come first; the caller then calls poll() repeatedly. Each poll reads the client's bytes into the
 * telnet reader, accepts or turns away connections, performs queued requests on the line, and
 * sends back the line's data and modem state. Option and settings requests are answered at once,
 * but data, RTS changes and purges are queued as actions, which applyActions() performs strictly
 * in arrival order. The RTS state set on the line is tracked so that a departing client never
 * leaves it raised.
 */
#include "device/rfc2217/rfc2217_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>
#include <thread>

#include "device/protocol.h"

namespace lasmira {

using namespace telnet;

namespace {
constexpr std::size_t ReadChunk = 4096;
constexpr int ClosingGraceMs = 300;
Bytes be32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}
}  // namespace

Rfc2217Server::Rfc2217Server(SerialLine& line) : line_(line) {
    // Consecutive data bytes join the last action when it is data, so the line gets few large
    // writes while staying in order with RTS and purge actions.
    reader_.onData = [this](std::uint8_t b) {
        if (actions_.empty() || actions_.back().kind != Action::Data)
            actions_.push_back({Action::Data, {}, false});
        actions_.back().data.push_back(b);
    };
    reader_.onOption = [this](std::uint8_t verb, std::uint8_t option) { onOption(verb, option); };
    reader_.onSubnegotiation = [this](const Bytes& sub) { onSubnegotiation(sub); };
}

Rfc2217Server::~Rfc2217Server() {
    if (client_) dropClient("server stopped");
}

bool Rfc2217Server::listen(const std::string& host, std::uint16_t port, std::string& error) {
    // An empty host listens on the loopback address only.
    QHostAddress address(QHostAddress::LocalHost);
    if (!host.empty() && !address.setAddress(QString::fromStdString(host))) {
        error = "not an address to listen on: " + host;
        return false;
    }
    server_ = std::make_unique<QTcpServer>();
    server_->setMaxPendingConnections(4);
    if (!server_->listen(address, port)) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + ": " +
                server_->errorString().toStdString();
        server_.reset();
        return false;
    }
    return true;
}

// Zero while not listening; after listening on port 0 it gives the port the system chose.
std::uint16_t Rfc2217Server::port() const { return server_ ? server_->serverPort() : 0; }

bool Rfc2217Server::hasClient() const { return client_ != nullptr; }

void Rfc2217Server::accept() {
    while (server_->hasPendingConnections()) {
        // setParent(nullptr) takes the socket out of the server's ownership, so the unique_ptr
        // alone deletes it.
        std::unique_ptr<QTcpSocket> s(server_->nextPendingConnection());
        s->setParent(nullptr);
        // A client that has just closed may not have been seen leaving yet:
        // it gets a moment before the newcomer is turned away.
        if (client_) {
            client_->waitForDisconnected(ClosingGraceMs);
            if (client_->state() != QAbstractSocket::ConnectedState)
                dropClient("connection closed");
        }
        if (client_) {
            say("turned away " + s->peerAddress().toString().toStdString() +
                " (a client is connected)");
            s->close();
            continue;
        }
        client_ = std::move(s);
        client_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        say("client " + client_->peerAddress().toString().toStdString() + " connected");
        // Each new client starts with fresh option marks, an empty action queue, a full modem mask
        // and no reported state, so the first modem report goes out whatever the lines are.
        std::fill(std::begin(willSent_), std::end(willSent_), false);
        std::fill(std::begin(doSent_), std::end(doSent_), false);
        actions_.clear();
        modemMask_ = 0xFF;  // every modem-line change until the client says otherwise
        modemReported_ = false;
        // Assigning a fresh Reader drops any partial telnet sequence left by the previous client
        // and also replaces the callbacks, which is why they are set again.
        reader_ = Reader{};
        reader_.onData = [this](std::uint8_t b) {
            if (actions_.empty() || actions_.back().kind != Action::Data)
                actions_.push_back({Action::Data, {}, false});
            actions_.back().data.push_back(b);
        };
        reader_.onOption = [this](std::uint8_t v, std::uint8_t o) { onOption(v, o); };
        reader_.onSubnegotiation = [this](const Bytes& sub) { onSubnegotiation(sub); };
        // Asks the client for COM-PORT and offers binary and suppress-go-ahead both ways. The
        // marks keep onOption() from repeating these when the client agrees.
        Bytes out;
        appendOption(out, Do, OptComPort);
        appendOption(out, Will, OptBinary);
        appendOption(out, Do, OptBinary);
        appendOption(out, Will, OptSuppressGoAhead);
        appendOption(out, Do, OptSuppressGoAhead);
        doSent_[OptComPort] = doSent_[OptBinary] = doSent_[OptSuppressGoAhead] = true;
        willSent_[OptBinary] = willSent_[OptSuppressGoAhead] = true;
        send(out);
    }
}

void Rfc2217Server::dropClient(const std::string& why) {
    // The controller must not be left with a request half made.
    if (rts_) line_.setRts(false);
    rts_ = false;
    if (client_) {
        // abort() closes at once without sending unsent data; the client's queued actions are
        // dropped with it.
        client_->abort();
        client_.reset();
    }
    actions_.clear();
    say("client gone (" + why + ")");
}

void Rfc2217Server::send(const Bytes& bytes) {
    if (!client_ || bytes.empty()) return;
    client_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    client_->flush();
}

// Answers option verbs, sending DO or WILL only when not already sent, so agreements to our own
// offers end the exchange. A refusal of something we had asked for is acknowledged once with DONT
// or WONT.
void Rfc2217Server::onOption(std::uint8_t verb, std::uint8_t option) {
    Bytes out;
    const bool ours = option == OptBinary || option == OptSuppressGoAhead;
    switch (verb) {
        case Will:  // the client offers: we take COM-PORT, binary and SGA
            if (ours || option == OptComPort) {
                if (!doSent_[option]) appendOption(out, Do, option);
                doSent_[option] = true;
            } else {
                appendOption(out, Dont, option);
            }
            break;
        case Do:
            if (ours) {
                if (!willSent_[option]) appendOption(out, Will, option);
                willSent_[option] = true;
            } else if (option == OptComPort) {
                // Some clients ask the server to offer it: agree.
                if (!willSent_[option]) appendOption(out, Will, option);
                willSent_[option] = true;
            } else {
                appendOption(out, Wont, option);
            }
            break;
        case Wont:
            if (doSent_[option]) appendOption(out, Dont, option);
            doSent_[option] = false;
            break;
        case Dont:
            if (willSent_[option]) appendOption(out, Wont, option);
            willSent_[option] = false;
            break;
        default:
            break;
    }
    send(out);
}

void Rfc2217Server::onSubnegotiation(const Bytes& sub) {
    if (sub.size() < 2 || sub[0] != OptComPort) return;
    const std::uint8_t code = sub[1];
    const Bytes v(sub.begin() + 2, sub.end());
    // Each reply uses the request code plus ServerOffset and is sent at once, before any queued
    // action runs.
    const auto reply = [&](const Bytes& value) {
        Bytes out;
        appendComPort(out, static_cast<std::uint8_t>(code + Com::ServerOffset), value);
        send(out);
    };
    // The simulated line runs at 115200 8N1 without flow control and
    // answers every request with what it actually uses.
    switch (code) {
        case Com::Signature:
            reply(v.empty() ? Bytes{'l', 'a', 's', 'm', 'i', 'r', 'a', ' ', 's', 'i', 'm'} : v);
            break;
        case Com::SetBaudRate: {
            const std::uint32_t asked =
                v.size() == 4 ? (std::uint32_t{v[0]} << 24) | (v[1] << 16) | (v[2] << 8) | v[3] : 0;
            if (asked != 0 && asked != Baud) say("refused " + std::to_string(asked) + " baud");
            reply(be32(Baud));
            break;
        }
        case Com::SetDataSize:
            reply({8});
            break;
        case Com::SetParity:
            reply({ParityNone});
            break;
        case Com::SetStopSize:
            reply({StopBits1});
            break;
        case Com::SetControl: {
            const std::uint8_t c = v.empty() ? 0 : v[0];
            // RTS changes are queued behind the data received before them rather than applied
            // here, so the line sees RTS move only after those bytes. The reply still goes out at
            // once.
            if (c == ControlRtsOn || c == ControlRtsOff) {
                actions_.push_back({Action::Rts, {}, c == ControlRtsOn});
                reply({c});
            } else if (c == 10) {  // asks for the RTS state
                reply({rts_ ? ControlRtsOn : ControlRtsOff});
            } else if (c >= 7 && c <= 9) {  // DTR: not wired
                reply({c == 7 ? std::uint8_t{9} : c});
            } else if (c >= 13) {  // inbound flow control: none
                reply({14});
            } else {
                reply({ControlNoFlow});
            }
            break;
        }
        case Com::SetLineStateMask:
            reply({v.empty() ? std::uint8_t{0} : v[0]});
            break;
        case Com::SetModemStateMask:
            // An empty value sets the mask to 0, which stops unforced reports. The forced report
            // that follows still answers with the current state.
            modemMask_ = v.empty() ? 0 : v[0];
            reply({modemMask_});
            sendModemState(true);
            break;
        case Com::NotifyModemState:  // the client asks for the state now
            sendModemState(true);
            break;
        case Com::PurgeData:
            // The purge is queued, so it runs only after the data ahead of it has been written.
            // The reply goes out now, ahead of anything the line receives later.
            actions_.push_back({Action::Purge, {}, false});
            reply({v.empty() ? std::uint8_t{1} : v[0]});
            break;
        default:  // flow-control suspend/resume of our output: it is small
            break;
    }
}

// Runs the queued actions in order. An RTS action stays at the front while the line still has
// bytes to send, which also halts everything behind it; the next poll() tries again.
void Rfc2217Server::applyActions() {
    while (!actions_.empty()) {
        Action& a = actions_.front();
        if (a.kind == Action::Data) {
            line_.write(a.data);
        } else if (a.kind == Action::Rts) {
            // Not before the bytes written ahead of it have left.
            const auto left = line_.bytesToWrite();
            // An unknown count (nullopt) does not hold the change back.
            if (left && *left > 0) return;
            line_.setRts(a.high);
            rts_ = a.high;
        } else {
            // Purge: what the line has received and not yet passed on. The
            // reply went out already, ahead of anything received later.
            line_.discardInput();
        }
        actions_.pop_front();
    }
}

void Rfc2217Server::sendModemState(bool force) {
    const auto lines = line_.modemLines();
    if (!lines) return;
    // The first report always counts as a change; after that, only a CTS or DSR difference does.
    const bool changed =
        !modemReported_ || lines->cts != reported_.cts || lines->dsr != reported_.dsr;
    if (!force && (!changed || modemMask_ == 0)) return;
    const ModemLines before = modemReported_ ? reported_ : ModemLines{};
    const std::uint8_t state = modemStateByte(*lines, before);
    Bytes out;
    // Forced reports ignore the mask. Otherwise the mask filters the low four bits, and the high
    // four are always kept.
    appendComPort(out, Com::ServerOffset + Com::NotifyModemState,
                  {static_cast<std::uint8_t>(force ? state : (state & (modemMask_ | 0xF0)))});
    send(out);
    reported_ = *lines;
    modemReported_ = true;
}

void Rfc2217Server::poll(int waitMs) {
    if (!server_) return;
    if (client_) {
        if (client_->bytesToWrite() > 0) client_->flush();
        // Wait for the network only while no request or answer is under way.
        const bool quiet = actions_.empty() && !rts_ && !(modemReported_ && reported_.cts);
        if (!client_->waitForReadyRead(quiet ? waitMs : 0) && !quiet)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        // Reads in chunks of 4096 until the socket is empty; the reader's callbacks answer and
        // queue as the bytes are fed.
        while (client_->bytesAvailable() > 0) {
            const QByteArray got = client_->read(ReadChunk);
            reader_.feed(reinterpret_cast<const std::uint8_t*>(got.constData()),
                         static_cast<std::size_t>(got.size()));
        }
        // A client that left makes room before the next one is looked at.
        if (client_->state() != QAbstractSocket::ConnectedState) dropClient("connection closed");
    }
    // With a client connected, new connections are checked without waiting; without one, the wait
    // for a connection is the poll's idle time.
    if (server_->hasPendingConnections() || server_->waitForNewConnection(client_ ? 0 : waitMs))
        accept();
    if (!client_) return;
    applyActions();
    // Data first, then the modem state read after it.
    if (const auto avail = line_.bytesAvailable(); avail && *avail > 0) {
        if (const auto got = line_.read(*avail)) {
            Bytes out;
            appendData(out, got->data(), got->size());
            send(out);
        }
    }
    sendModemState(false);
}

}  // namespace lasmira

#include "device/rfc2217/rfc2217_line.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <charconv>
#include <future>
#include <thread>

#include "device/protocol.h"

namespace lasmira {

namespace {

using namespace telnet;

// How long the server may keep its reply to a purge before the data after
// it counts as fresh anyway.
constexpr std::int64_t PurgeReplyLimitUs = 1'000'000;
// A lost connection is opened again no sooner than this after the loss.
constexpr std::int64_t ReconnectAfterUs = 1'000'000;

// Produces the four big-endian bytes in which the COM-PORT baud-rate value is sent; 115200
// (0x0001C200) becomes 00 01 C2 00.
Bytes be32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// Names an option for the refusal message that negotiate() reports; onOption() only passes binary
// or COM-PORT here.
std::string optionName(std::uint8_t option) {
    switch (option) {
        case OptBinary:
            return "binary transmission";
        case OptComPort:
            return "the COM-PORT option (RFC 2217)";
        default:
            return "option " + std::to_string(option);
    }
}

}  // namespace

// A host containing a colon can only be IPv6, so it is bracketed to keep the port separator
// unambiguous: "::1" with port 4000 gives "[::1]:4000".
std::string NetworkAddress::display() const {
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool isNetworkPort(const std::string& portName) { return portName.starts_with(NetworkPortScheme); }

// Three shapes are tried in order: a bracketed IPv6 host, the last colon as separator, or the
// whole text as the port with defaultHost. For example, "[::1]:4000" gives host "::1", "box:4000"
// gives "box", and "4000" with defaultHost "localhost" gives localhost:4000.
std::optional<NetworkAddress> parseHostPort(const std::string& text, std::string& error,
                                            const std::string& defaultHost) {
    NetworkAddress a;
    std::string portText;
    if (text.starts_with("[")) {
        const auto close = text.find(']');
        // The closing bracket must be followed directly by a colon and at least one more
        // character, so "[::1]" and "[::1]x80" are rejected here.
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            error = "expected [IPv6 address]:PORT, got \"" + text + "\"";
            return std::nullopt;
        }
        a.host = text.substr(1, close - 1);
        portText = text.substr(close + 2);
    } else if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        a.host = text.substr(0, colon);
        portText = text.substr(colon + 1);
        // rfind splits "fe80::1:80" into "fe80::1" and "80", which is ambiguous, so an unbracketed
        // host that still holds a colon is refused.
        if (a.host.find(':') != std::string::npos) {
            error = "an IPv6 address goes in brackets: [" + a.host + "]:PORT";
            return std::nullopt;
        }
    } else if (!defaultHost.empty()) {
        a.host = defaultHost;
        portText = text;
    } else {
        error = "expected HOST:PORT, got \"" + text + "\"";
        return std::nullopt;
    }
    unsigned port = 0;
    const auto [end, ec] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The port must parse completely as a number from 1 to 65535: "80x" fails the end check, and
    // "0" and "70000" fail the range check. An empty host such as ":80" is refused too.
    if (a.host.empty() || portText.empty() || ec != std::errc{} ||
        end != portText.data() + portText.size() || port == 0 || port > 65535) {
        error = "expected HOST:PORT with a port from 1 to 65535, got \"" + text + "\"";
        return std::nullopt;
    }
    a.port = static_cast<std::uint16_t>(port);
    return a;
}

std::optional<NetworkAddress> parseNetworkPort(const std::string& portName, std::string& error) {
    if (!isNetworkPort(portName)) {
        error = "not a network port: \"" + portName + "\"";
        return std::nullopt;
    }
    // Strips the scheme and parses the rest with no default host, so a port name must always carry
    // a host.
    return parseHostPort(portName.substr(std::string(NetworkPortScheme).size()), error);
}

Rfc2217Line::Rfc2217Line() {
    // The reader splits the received stream into data bytes, option verbs and subnegotiations, and
    // hands each to its handler below; all of them run inside pump().
    reader_.onData = [this](std::uint8_t b) { onData(b); };
    reader_.onOption = [this](std::uint8_t verb, std::uint8_t option) { onOption(verb, option); };
    reader_.onSubnegotiation = [this](const Bytes& sub) { onSubnegotiation(sub); };
}

Rfc2217Line::~Rfc2217Line() { close(); }

std::int64_t Rfc2217Line::nowUs() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Rfc2217Line::moveToThread(QThread* thread) {
    if (socket_) socket_->moveToThread(thread);
}

bool Rfc2217Line::open(const std::string& portName, std::string& error) {
    return open(portName, error, Limits{});
}

bool Rfc2217Line::open(const std::string& portName, std::string& error, Limits limits) {
    // Closing first resets every option flag and queue, so nothing from an earlier connection
    // leaks into this one.
    close();
    portName_ = portName;
    limits_ = limits;
    const auto address = parseNetworkPort(portName, error);
    if (!address) return false;
    address_ = *address;

    // The name lookup runs on a thread of its own, so a resolver that takes
    // its time holds nobody up longer than the limit.
    QHostAddress host;
    // setAddress succeeds for a literal IPv4 or IPv6 address, which skips the name lookup.
    if (!host.setAddress(QString::fromStdString(address_.host))) {
        // The promise is shared with the detached thread so that it stays alive if the wait below
        // gives up; a late answer then goes to a future nobody reads.
        auto promise = std::make_shared<std::promise<QHostInfo>>();
        auto found = promise->get_future();
        std::thread([promise, name = QString::fromStdString(address_.host)] {
            promise->set_value(QHostInfo::fromName(name));
        }).detach();
        if (found.wait_for(std::chrono::milliseconds(limits.lookupMs)) !=
            std::future_status::ready) {
            error = "the host name " + address_.host + " was not found within " +
                    std::to_string(limits.lookupMs) + " ms";
            return false;
        }
        const QHostInfo info = found.get();
        if (info.addresses().isEmpty()) {
            error = "unknown host " + address_.host;
            return false;
        }
        host = info.addresses().front();
    }

    socket_ = std::make_unique<QTcpSocket>();
    socket_->connectToHost(host, address_.port);
    if (!socket_->waitForConnected(limits.connectMs)) {
        error = "cannot connect to " + address_.display() + ": " +
                (socket_->error() == QAbstractSocket::SocketTimeoutError
                     ? "no answer within " + std::to_string(limits.connectMs) + " ms"
                     : socket_->errorString().toStdString());
        socket_.reset();
        return false;
    }
    // Requests are small and every one waits for the last: no coalescing.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket_->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    // open_ must be set before negotiating, because pump() does nothing on a line that is not
    // open.
    open_ = true;
    // close() here also clears portName_; usable() restores the name itself when a reopen attempt
    // fails.
    if (!negotiate(limits.negotiateMs, error)) {
        close();
        return false;
    }
    error.clear();
    error_.clear();
    return true;
}

// Offers WILL for binary, suppress-go-ahead and COM-PORT, and asks DO for binary and
// suppress-go-ahead. It then pumps the socket until COM-PORT is agreed, the settings are sent,
// binary runs both ways and each of five settings has a reply. The marks in willSent_ and doSent_
// keep onOption() from answering the server's agreement with a second offer.
bool Rfc2217Line::negotiate(int limitMs, std::string& error) {
    Bytes out;
    for (const std::uint8_t opt : {OptBinary, OptSuppressGoAhead, OptComPort}) {
        appendOption(out, Will, opt);
        willSent_[opt] = true;
    }
    for (const std::uint8_t opt : {OptBinary, OptSuppressGoAhead}) {
        appendOption(out, Do, opt);
        doSent_[opt] = true;
    }
    send(out);

    const std::int64_t deadline = nowUs() + std::int64_t{limitMs} * 1000;
    bool settingsSent = false;
    // Server replies carry the request code plus ServerOffset; replies_ keeps them in arrival
    // order, and reply() returns the first match or an empty value.
    const auto answered = [this](std::uint8_t code) {
        return std::any_of(replies_.begin(), replies_.end(),
                           [&](const auto& r) { return r.first == code; });
    };
    const auto reply = [this](std::uint8_t code) {
        for (const auto& r : replies_)
            if (r.first == code) return r.second;
        return Bytes{};
    };
    for (;;) {
        // onOption() sets refused_ when the server declines binary or COM-PORT, which ends the
        // negotiation at once.
        if (!refused_.empty()) {
            error = address_.display() + " refused " + refused_;
            return false;
        }
        // localOn_[OptComPort] turns true only when the server sends DO COM-PORT, so the settings
        // go out only after it has agreed to take them.
        if (!settingsSent && localOn_[OptComPort]) {
            // The line settings, once the server takes COM-PORT commands.
            Bytes s;
            appendComPort(s, Com::SetBaudRate, be32(Baud));
            appendComPort(s, Com::SetDataSize, {8});
            appendComPort(s, Com::SetParity, {ParityNone});
            appendComPort(s, Com::SetStopSize, {StopBits1});
            appendComPort(s, Com::SetControl, {ControlNoFlow});
            appendComPort(s, Com::SetControl, {ControlRtsOff});
            appendComPort(s, Com::SetLineStateMask, {0});
            appendComPort(s, Com::SetModemStateMask,
                          {ModemCts | ModemDsr | ModemDeltaCts | ModemDeltaDsr});
            send(s);
            settingsSent = true;
        }
        const std::uint8_t S = Com::ServerOffset;
        if (settingsSent && localOn_[OptBinary] && remoteOn_[OptBinary] &&
            answered(S + Com::SetBaudRate) && answered(S + Com::SetDataSize) &&
            answered(S + Com::SetParity) && answered(S + Com::SetStopSize) &&
            answered(S + Com::SetControl))
            break;
        const std::int64_t left = deadline - nowUs();
        if (left <= 0) {
            error = address_.display() + " did not complete the serial-line negotiation within " +
                    std::to_string(limitMs) + " ms" +
                    (localOn_[OptComPort] ? "" : " (no RFC 2217 server there?)");
            return false;
        }
        // Waits in slices of 1 to 20 ms. With 350 ms left, 350 is clamped to 20; with 0.5 ms left,
        // 0 becomes 1, so the loop never polls with a zero wait.
        socket_->waitForReadyRead(static_cast<int>(std::clamp<std::int64_t>(left / 1000, 1, 20)));
        pump();
        if (!open_) {
            error = address_.display() + " closed the connection while the line was set up";
            return false;
        }
    }
    // A setting the server did not take is reported, never used quietly.
    const auto check = [&](std::uint8_t code, const Bytes& want, const char* what,
                           const auto& show) {
        const Bytes got = reply(Com::ServerOffset + code);
        if (got == want) return true;
        error = address_.display() + " refused the line setting " + what + " (it answered " +
                show(got) + ")";
        return false;
    };
    // Reads the reply bytes as a big-endian number, so 00 01 C2 00 shows as 115200.
    const auto number = [](const Bytes& v) {
        std::uint32_t n = 0;
        for (const std::uint8_t b : v) n = (n << 8) | b;
        return std::to_string(n);
    };
    return check(Com::SetBaudRate, be32(Baud), "115200 baud",
                 [&](const Bytes& v) { return number(v) + " baud"; }) &&
           check(Com::SetDataSize, {8}, "8 data bits", number) &&
           check(Com::SetParity, {ParityNone}, "no parity", number) &&
           check(Com::SetStopSize, {StopBits1}, "1 stop bit", number) &&
           check(Com::SetControl, {ControlNoFlow}, "no flow control", number);
}

// While still connected, RTS is dropped on the server before the socket goes. The write is
// flushed, and the disconnect is waited for up to 100 ms.
void Rfc2217Line::close() {
    if (socket_) {
        if (open_ && socket_->state() == QAbstractSocket::ConnectedState) {
            Bytes out;
            appendComPort(out, Com::SetControl, {ControlRtsOff});
            socket_->write(reinterpret_cast<const char*>(out.data()),
                           static_cast<qint64>(out.size()));
            socket_->flush();
            socket_->disconnectFromHost();
            if (socket_->state() != QAbstractSocket::UnconnectedState)
                socket_->waitForDisconnected(100);
        }
        socket_.reset();
    }
    open_ = false;
    // Clearing the name marks the close as deliberate, because usable() reopens only while
    // portName_ is set.
    portName_.clear();
    std::fill(std::begin(willSent_), std::end(willSent_), false);
    std::fill(std::begin(doSent_), std::end(doSent_), false);
    std::fill(std::begin(localOn_), std::end(localOn_), false);
    std::fill(std::begin(remoteOn_), std::end(remoteOn_), false);
    refused_.clear();
    replies_.clear();
    data_.clear();
    changes_.clear();
    lines_ = {};
    purging_ = suspended_ = purgeAnswered_ = false;
    held_.clear();
    wireFreeUs_ = 0;
}

bool Rfc2217Line::isOpen() const { return open_; }

// Each send is flushed at once, so requests and data keep the order in which they were made.
void Rfc2217Line::send(const Bytes& bytes) {
    if (!socket_ || bytes.empty()) return;
    socket_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    socket_->flush();
}

// Moves whatever the socket holds through the reader, using a zero-time wait so that no event loop
// is needed. A close is recorded with its time, from which usable() counts the reconnect delay. A
// purge whose reply has not come within PurgeReplyLimitUs stops discarding input here.
void Rfc2217Line::pump() {
    if (!open_ || !socket_) return;
    if (socket_->bytesToWrite() > 0) socket_->flush();
    socket_->waitForReadyRead(0);
    const QByteArray got = socket_->readAll();
    if (!got.isEmpty())
        reader_.feed(reinterpret_cast<const std::uint8_t*>(got.constData()),
                     static_cast<std::size_t>(got.size()));
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        open_ = false;
        lostAtUs_ = nowUs();
        error_ = "the connection to " + address_.display() + " was closed (" +
                 socket_->errorString().toStdString() + ")";
    }
    if (purging_ && nowUs() - purgeSinceUs_ > PurgeReplyLimitUs) purging_ = false;
}

// Every public call starts here. Once a second has passed since a loss, one reopen is tried with
// the last limits. A failed attempt restores the name that close() cleared and restarts the
// one-second wait, so attempts come at most once a second.
bool Rfc2217Line::usable() {
    pump();
    if (!open_ && !portName_.empty() && nowUs() - lostAtUs_ >= ReconnectAfterUs) {
        // The device may be back: one attempt, then again a second later.
        const std::string name = portName_;
        std::string why;
        if (!open(name, why, limits_)) {
            portName_ = name;
            lostAtUs_ = nowUs();
            error_ = why;
        }
    }
    if (!open_ && error_.empty()) error_ = "the network port is not open";
    return open_;
}

// Answers the server's option verbs. WILL or DO is sent only if not already sent, so an agreement
// to our own offer ends the exchange instead of echoing. Options other than binary,
// suppress-go-ahead and COM-PORT are declined.
void Rfc2217Line::onOption(std::uint8_t verb, std::uint8_t option) {
    const bool wanted = option == OptBinary || option == OptSuppressGoAhead || option == OptComPort;
    Bytes out;
    switch (verb) {
        case Do:
            if (wanted) {
                if (!willSent_[option]) appendOption(out, Will, option);
                willSent_[option] = localOn_[option] = true;
            } else {
                appendOption(out, Wont, option);
            }
            break;
        case Dont:
            if (localOn_[option] || willSent_[option]) {
                // Losing binary or COM-PORT makes the line unusable, so the refusal is recorded
                // for negotiate() to report; for other options only the flags are cleared.
                if (option == OptBinary || option == OptComPort) refused_ = optionName(option);
                if (localOn_[option]) appendOption(out, Wont, option);
            }
            localOn_[option] = willSent_[option] = false;
            break;
        case Will:
            if (option == OptBinary || option == OptSuppressGoAhead) {
                if (!doSent_[option]) appendOption(out, Do, option);
                doSent_[option] = remoteOn_[option] = true;
            } else if (option == OptComPort) {
                remoteOn_[option] = true;  // harmless; some servers offer it
                if (!doSent_[option]) appendOption(out, Do, option);
                doSent_[option] = true;
            } else {
                appendOption(out, Dont, option);
            }
            break;
        case Wont:
            if (remoteOn_[option] || doSent_[option]) {
                if (option == OptBinary) refused_ = optionName(option);
                if (remoteOn_[option]) appendOption(out, Dont, option);
            }
            remoteOn_[option] = doSent_[option] = false;
            break;
        default:
            break;
    }
    send(out);
}

void Rfc2217Line::onSubnegotiation(const Bytes& sub) {
    // Only COM-PORT subnegotiations with at least a code byte are handled; the code is the second
    // byte, and the rest is its value.
    if (sub.size() < 2 || sub[0] != OptComPort) return;
    const std::uint8_t code = sub[1];
    const Bytes value(sub.begin() + 2, sub.end());
    switch (code) {
        case Com::ServerOffset + Com::NotifyModemState:
            if (!value.empty()) {
                ModemLines m;
                m.cts = (value[0] & ModemCts) != 0;
                m.dsr = (value[0] & ModemDsr) != 0;
                // A modem-state notification becomes a queued change. Data received after it
                // collects in that change's own buffer until modemLines() takes it.
                changes_.push_back({m, {}});
            }
            break;
        case Com::ServerOffset + Com::FlowControlSuspend:
            suspended_ = true;
            break;
        case Com::ServerOffset + Com::FlowControlResume:
            suspended_ = false;
            // Data held during a suspend goes out in one frame on resume, ahead of anything
            // written later.
            if (!held_.empty()) {
                Bytes out;
                appendData(out, held_.data(), held_.size());
                held_.clear();
                send(out);
            }
            break;
        case Com::ServerOffset + Com::PurgeData:
            // The purge's reply ends the discarding, and purgeAnswered_ lets later purges wait for
            // their reply.
            purging_ = false;
            purgeAnswered_ = true;
            break;
        default:
            // Other server replies are kept for negotiate(). At most 64 are stored, so a server
            // that keeps sending them cannot grow the list.
            if (code > Com::ServerOffset && replies_.size() < 64)
                replies_.emplace_back(code, value);
            break;
    }
}

// Data is dropped while a purge's reply is awaited. Otherwise it goes to the readable queue, or
// behind the newest pending modem change, so it becomes readable only once that change is seen.
void Rfc2217Line::onData(std::uint8_t byte) {
    if (purging_) return;
    if (changes_.empty())
        data_.push_back(byte);
    else
        changes_.back().after.push_back(byte);
}

bool Rfc2217Line::setRts(bool high) {
    if (!usable()) return false;
    Bytes out;
    appendComPort(out, Com::SetControl, {high ? ControlRtsOn : ControlRtsOff});
    send(out);
    // The second check reports a connection that closed while sending.
    return usable();
}

std::optional<ModemLines> Rfc2217Line::modemLines() {
    if (!usable()) return std::nullopt;
    // One change per look, and the data behind it only with it.
    if (!changes_.empty()) {
        ModemChange& c = changes_.front();
        lines_ = c.lines;
        data_.insert(data_.end(), c.after.begin(), c.after.end());
        changes_.pop_front();
    }
    return lines_;
}

bool Rfc2217Line::write(const Bytes& bytes) {
    if (!usable()) return false;
    // Models the wire: the bytes start when both now and the previous bytes are done, and each
    // takes BitsPerByte bits at Baud. So 100 bytes add 100 × BitsPerByte × 1,000,000 / 115200 µs.
    const std::int64_t start = std::max(nowUs(), wireFreeUs_);
    wireFreeUs_ = start + static_cast<std::int64_t>(bytes.size()) * BitsPerByte * 1'000'000 / Baud;
    // While the server asks to suspend, the bytes are kept in held_ and reported as written; they
    // still count in bytesToWrite().
    if (suspended_) {
        held_.insert(held_.end(), bytes.begin(), bytes.end());
        return true;
    }
    Bytes out;
    out.reserve(bytes.size() + 16);
    appendData(out, bytes.data(), bytes.size());
    send(out);
    return usable();
}

std::optional<std::size_t> Rfc2217Line::bytesToWrite() {
    if (!usable()) return std::nullopt;
    // Converts the modelled wire time still left back into bytes, rounding up so that a fraction
    // of a byte counts as one. The largest of that, the socket's unsent bytes and held_ is
    // returned, so zero means all three are empty.
    const std::int64_t leftUs = wireFreeUs_ - nowUs();
    const std::size_t onWire =
        leftUs > 0 ? static_cast<std::size_t>((leftUs * Baud + BitsPerByte * 1'000'000 - 1) /
                                              (BitsPerByte * 1'000'000))
                   : 0;
    const auto inSocket = static_cast<std::size_t>(std::max<qint64>(0, socket_->bytesToWrite()));
    return std::max({onWire, inSocket, held_.size()});
}

std::optional<std::size_t> Rfc2217Line::bytesAvailable() {
    if (!usable()) return std::nullopt;
    return data_.size();
}

std::optional<Bytes> Rfc2217Line::read(std::size_t max) {
    if (!usable()) return std::nullopt;
    // Returns up to max bytes from the front; an empty queue gives an empty vector, not nullopt.
    const std::size_t n = std::min(max, data_.size());
    Bytes out(data_.begin(), data_.begin() + static_cast<long>(n));
    data_.erase(data_.begin(), data_.begin() + static_cast<long>(n));
    return out;
}

bool Rfc2217Line::discardInput() {
    if (!usable()) return false;
    // What the server still holds, or has sent and is on its way, is stale
    // too: everything before the purge's reply is dropped.
    data_.clear();
    // Data queued behind pending modem changes is dropped too, but the changes themselves stay, so
    // no CTS or DSR edge is lost.
    for (ModemChange& c : changes_) c.after.clear();
    Bytes out;
    appendComPort(out, Com::PurgeData, {PurgeReceive});
    send(out);
    // Only a server known to answer purges is waited for; with another one
    // the data after the purge would be lost until the time limit.
    purging_ = purgeAnswered_;
    purgeSinceUs_ = nowUs();
    return usable();
}

std::string Rfc2217Line::errorText() const { return error_; }

}  // namespace lasmira

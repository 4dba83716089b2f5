// The network port against scripted RFC 2217 servers on loopback: each
// server runs on a thread of its own, reads what the line sends through the
// same Telnet reader, and answers as its script says. Then the simulator
// served over loopback, through the link.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "device/link.h"
#include "device/rfc2217/rfc2217_line.h"
#include "device/rfc2217/rfc2217_server.h"
#include "device/sim/simulator.h"
#include "fake_line.h"

namespace lasmira {
namespace {

using namespace telnet;
using Clock = std::chrono::steady_clock;

// What a scripted server saw, in order: "data" runs, option commands and
// COM-PORT commands.
struct Event {
    // A Data event leaves code at 0; consecutive data bytes collect in one event until an option
    // or COM-PORT command breaks the run.
    enum Kind { Data, Option, Com } kind;
    std::uint8_t code = 0;  // verb or COM-PORT code
    Bytes value;            // option number, command value or data
};

// Peer is used only on the server thread. It wraps the accepted socket, feeds what it reads
// through the Telnet Reader and records the reader's callbacks as events.
class Peer {
public:
    explicit Peer(QTcpSocket& s) : s_(s) {
        reader_.onData = [this](std::uint8_t b) {
            // A new Data event starts only after a non-data event, so a data run split by a
            // COM-PORT command becomes two events.
            if (events.empty() || events.back().kind != Event::Data)
                events.push_back({Event::Data, 0, {}});
            events.back().value.push_back(b);
        };
        reader_.onOption = [this](std::uint8_t v, std::uint8_t o) {
            events.push_back({Event::Option, v, {o}});
        };
        reader_.onSubnegotiation = [this](const Bytes& sub) {
            // Subnegotiations of other options, or too short to hold a code, are dropped.
            if (sub.size() >= 2 && sub[0] == OptComPort)
                events.push_back({Event::Com, sub[1], Bytes(sub.begin() + 2, sub.end())});
        };
    }
    std::vector<Event> events;

    void send(const Bytes& b) {
        s_.write(reinterpret_cast<const char*>(b.data()), static_cast<qint64>(b.size()));
        s_.flush();
        // The flush and the bounded wait push the bytes out on a thread that runs no Qt event
        // loop; waiting only while connected avoids stalling on a closed socket.
        if (s_.state() == QAbstractSocket::ConnectedState) s_.waitForBytesWritten(100);
    }
    // Reads until `done` holds for the events so far (at most two seconds).
    bool readUntil(const std::function<bool(const std::vector<Event>&)>& done) {
        // The condition is checked before every read, so one already met returns at once; false
        // means the two seconds ran out or the connection dropped.
        const auto end = Clock::now() + std::chrono::seconds(2);
        while (!done(events)) {
            if (Clock::now() > end || s_.state() != QAbstractSocket::ConnectedState) return false;
            // Each wait is up to 10 ms; then whatever arrived, possibly nothing, goes through the
            // reader.
            s_.waitForReadyRead(10);
            const QByteArray got = s_.readAll();
            reader_.feed(reinterpret_cast<const std::uint8_t*>(got.constData()),
                         static_cast<std::size_t>(got.size()));
        }
        return true;
    }
    bool sawCom(std::uint8_t code, const Bytes& value) const {
        for (const Event& e : events)
            if (e.kind == Event::Com && e.code == code && e.value == value) return true;
        return false;
    }
    // The usual answer to the line's opening: agree to the options, echo
    // each setting unless `answer` says otherwise.
    bool handshake(const std::function<Bytes(std::uint8_t code, const Bytes& asked)>& answer = {}) {
        Bytes out;
        appendOption(out, Do, OptComPort);
        appendOption(out, Will, OptBinary);
        appendOption(out, Do, OptBinary);
        send(out);
        // readUntil calls the predicate again with all events each time; done is the index of the
        // first unanswered one, so no command is answered twice.
        std::size_t done = 0;
        const bool ok = readUntil([&](const std::vector<Event>& ev) {
            for (; done < ev.size(); ++done) {
                const Event& e = ev[done];
                if (e.kind != Event::Com) continue;
                Bytes reply;
                const Bytes value = answer ? answer(e.code, e.value) : e.value;
                // Each reply carries the command's code plus ServerOffset, with the value echoed
                // or the one answer gives.
                appendComPort(reply, static_cast<std::uint8_t>(e.code + Com::ServerOffset), value);
                send(reply);
                // SetModemStateMask ends the opening; commands after it in the same batch are left
                // unanswered.
                if (e.code == Com::SetModemStateMask) return true;
            }
            return false;
        });
        // Clearing the events leaves a script only the traffic that follows the opening.
        events.clear();
        return ok;
    }

private:
    QTcpSocket& s_;
    Reader reader_;
};

// A one-client server on 127.0.0.1 running `script` on its own thread.
class ScriptedServer {
public:
    // at is 0 to take any free port, or a given port so that a test can bring a server back on the
    // same one.
    explicit ScriptedServer(std::function<void(Peer&)> script, std::uint16_t at = 0) {
        std::promise<std::uint16_t> port;
        auto portFuture = port.get_future();
        // port is captured by reference; the constructor waits on its future before returning, and
        // the thread uses it only before then.
        thread_ = std::thread([this, script = std::move(script), &port, at] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, at);
            port.set_value(server.serverPort());
            // With no client within five seconds the thread ends and finished_ stays false.
            if (!server.waitForNewConnection(5000)) return;
            std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
            Peer peer(*s);
            // A failed ASSERT inside script returns from it early, and finished_ is still set.
            script(peer);
            finished_ = true;
            // Keep the connection until the test is done with it.
            while (!stop_) {
                s->waitForReadyRead(5);
                s->readAll();
            }
        });
        port_ = portFuture.get();
    }
    ~ScriptedServer() {
        stop_ = true;
        // join waits for the script to end, up to the five-second accept wait if no client ever
        // came.
        thread_.join();
    }
    std::string url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
    std::uint16_t port() const { return port_; }
    bool finished() const { return finished_; }

private:
    std::thread thread_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false}, finished_{false};
};

template <class F>
bool eventually(F f, int ms = 2000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!f()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

std::int64_t msSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

TEST(NetworkPortName, Addresses) {
    struct Case {
        const char* name;
        const char* host;
        int port;
    };
    // A null host marks a name that must be refused with an error: an unbracketed IPv6 address,
    // port 0, a port over 65535, a missing port, and a device path.
    for (const Case& c :
         {Case{"rfc2217://192.168.1.20:4001", "192.168.1.20", 4001},
          Case{"rfc2217://[::1]:2217", "::1", 2217},
          Case{"rfc2217://laser-box.local:7000", "laser-box.local", 7000},
          Case{"rfc2217://::1:2217", nullptr, 0}, Case{"rfc2217://host:0", nullptr, 0},
          Case{"rfc2217://host:70000", nullptr, 0}, Case{"rfc2217://host", nullptr, 0},
          Case{"/dev/ttyUSB0", nullptr, 0}}) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto a = parseNetworkPort(c.name, error);
        ASSERT_EQ(a.has_value(), c.host != nullptr);
        if (a) {
            EXPECT_EQ(a->host, c.host);
            EXPECT_EQ(a->port, c.port);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
    // display puts an IPv6 host in brackets so the port stays separable.
    EXPECT_EQ((NetworkAddress{"::1", 2217}.display()), "[::1]:2217");
}

TEST(NetworkPort, NegotiatesTheLineSettings) {
    ScriptedServer server([](Peer& p) {
        Bytes out;
        appendOption(out, Do, OptComPort);
        appendOption(out, Will, OptBinary);
        appendOption(out, Do, OptBinary);
        // The line is expected to answer this unused option with Wont.
        appendOption(out, Do, 31);  // window size: not ours
        p.send(out);
        std::size_t done = 0;
        p.readUntil([&](const std::vector<Event>& ev) {
            for (; done < ev.size(); ++done)
                if (ev[done].kind == Event::Com) {
                    Bytes r;
                    // Each setting is echoed back under its code plus 100.
                    appendComPort(r, static_cast<std::uint8_t>(ev[done].code + 100),
                                  ev[done].value);
                    p.send(r);
                    if (ev[done].code == Com::SetModemStateMask) return true;
                }
            return false;
        });
        const auto has = [&](std::uint8_t verb, std::uint8_t opt) {
            for (const Event& e : p.events)
                if (e.kind == Event::Option && e.code == verb && e.value == Bytes{opt}) return true;
            return false;
        };
        EXPECT_TRUE(has(Will, OptBinary));
        EXPECT_TRUE(has(Do, OptBinary));
        EXPECT_TRUE(has(Will, OptComPort));
        EXPECT_TRUE(has(Wont, 31));
        // 0x0001C200 is 115200, sent with the most significant byte first.
        EXPECT_TRUE(p.sawCom(Com::SetBaudRate, {0x00, 0x01, 0xC2, 0x00}));
        EXPECT_TRUE(p.sawCom(Com::SetDataSize, {8}));
        EXPECT_TRUE(p.sawCom(Com::SetParity, {ParityNone}));
        EXPECT_TRUE(p.sawCom(Com::SetStopSize, {StopBits1}));
        EXPECT_TRUE(p.sawCom(Com::SetControl, {ControlNoFlow}));
        // Both SetControl values must have been seen: no flow control, and RTS off.
        EXPECT_TRUE(p.sawCom(Com::SetControl, {ControlRtsOff}));
        EXPECT_TRUE(p.sawCom(Com::SetModemStateMask, {0x33}));
    });
    Rfc2217Line line;
    std::string error;
    ASSERT_TRUE(line.open(server.url(), error)) << error;
    // The script's checks run on the server thread, so the test waits for the script to end.
    EXPECT_TRUE(eventually([&] { return server.finished(); }));
    EXPECT_TRUE(line.isOpen());
}

TEST(NetworkPort, EveryByteValueCrossesBothWays) {
    Bytes all;
    // 0xFF is the Telnet command byte, so each one must be doubled on the wire and undoubled on
    // arrival; the extra pair puts two of them in a row.
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
    all.push_back(0xFF);  // a request frame starts with 0xFF
    all.push_back(0xFF);
    std::promise<Bytes> received;
    ScriptedServer server([&](Peer& p) {
        ASSERT_TRUE(p.handshake());
        p.readUntil([&](const std::vector<Event>& ev) {
            // All data arrives as one run, so the last Data event grows until it holds every byte.
            return !ev.empty() && ev.back().value.size() >= all.size();
        });
        received.set_value(p.events.empty() ? Bytes{} : p.events.back().value);
        Bytes out;
        appendData(out, all.data(), all.size());
        p.send(out);
    });
    Rfc2217Line line;
    std::string error;
    ASSERT_TRUE(line.open(server.url(), error)) << error;
    ASSERT_TRUE(line.write(all));
    // get blocks until the server thread has set the value.
    EXPECT_EQ(received.get_future().get(), all);
    ASSERT_TRUE(eventually([&] { return *line.bytesAvailable() >= all.size(); }));
    EXPECT_EQ(*line.read(1000), all);
}

TEST(NetworkPort, KeepsTheOrderOfDataRtsAndModemChanges) {
    std::promise<std::vector<Event>> seen;
    ScriptedServer server([&](Peer& p) {
        ASSERT_TRUE(p.handshake());
        // Everything in one write: data, CTS up, data, CTS and DSR down, data.
        Bytes out{'a'};
        // Each notification carries the new line states together with the delta bits of what
        // changed.
        appendComPort(out, Com::ServerOffset + Com::NotifyModemState, {ModemCts | ModemDeltaCts});
        out.push_back('b');
        appendComPort(out, Com::ServerOffset + Com::NotifyModemState, {ModemDsr | ModemDeltaCts});
        out.push_back('c');
        appendComPort(out, Com::ServerOffset + Com::NotifyModemState, {ModemDeltaDsr});
        p.send(out);
        p.readUntil([](const std::vector<Event>& ev) {
            return !ev.empty() && ev.back().kind == Event::Com &&
                   ev.back().value == Bytes{ControlRtsOff};
        });
        seen.set_value(p.events);
    });
    Rfc2217Line line;
    std::string error;
    ASSERT_TRUE(line.open(server.url(), error)) << error;

    // A change and the data after it are seen one change per look.
    ASSERT_TRUE(eventually([&] { return *line.bytesAvailable() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // all of it has arrived
    // Only the 'a' is readable: data after a modem change is held back until that change has been
    // looked at.
    EXPECT_EQ(*line.bytesAvailable(), 1u);
    struct Look {
        bool cts, dsr;
        const char* readable;
    };
    for (const Look& want :
         {Look{true, false, "ab"}, Look{false, true, "abc"}, Look{false, false, "abc"}}) {
        const auto m = line.modemLines();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->cts, want.cts);
        EXPECT_EQ(m->dsr, want.dsr);
        EXPECT_EQ(*line.bytesAvailable(), std::string(want.readable).size());
    }
    EXPECT_EQ(*line.read(10), (Bytes{'a', 'b', 'c'}));

    // RTS changes travel between the bytes written before and after them,
    // and the output buffer counts as empty only after the wire time.
    ASSERT_TRUE(line.setRts(true));
    const Bytes block(DataBlockBytes, 0x42);
    const auto t0 = Clock::now();
    ASSERT_TRUE(line.write(block));
    // Right after the write, the bytes still count as waiting to be written.
    EXPECT_GT(*line.bytesToWrite(), 0u);
    ASSERT_TRUE(eventually([&] { return *line.bytesToWrite() == 0; }));
    // 508 bytes × 10 bits at 115,200 baud: 44.1 ms.
    EXPECT_GE(msSince(t0), 44);
    ASSERT_TRUE(line.setRts(false));
    const auto ev = seen.get_future().get();
    // Exactly three events follow the opening: RTS on, the block as one data run, then RTS off, in
    // the order they were issued.
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].kind, Event::Com);
    EXPECT_EQ(ev[0].value, Bytes{ControlRtsOn});
    EXPECT_EQ(ev[1].kind, Event::Data);
    EXPECT_EQ(ev[1].value, block);
    EXPECT_EQ(ev[2].value, Bytes{ControlRtsOff});
}

TEST(NetworkPort, APurgeDropsWhatWasInFlightBeforeTheServersReply) {
    ScriptedServer server([](Peer& p) {
        ASSERT_TRUE(p.handshake());
        std::size_t done = 0, purges = 0;
        p.readUntil([&](const std::vector<Event>& ev) {
            for (; done < ev.size(); ++done) {
                if (ev[done].kind != Event::Com || ev[done].code != Com::PurgeData) continue;
                // Bytes the device sent before the purge are still on their
                // way when the reply goes out; the first purge is answered
                // at once, the second after such bytes.
                Bytes out;
                // purges counts the replies sent; only the second reply is preceded by stale
                // bytes.
                if (purges++ > 0) out = {'o', 'l', 'd'};
                appendComPort(out, Com::ServerOffset + Com::PurgeData, {PurgeReceive});
                // The 'n' after the reply is data sent after the purge, which must be kept.
                out.push_back('n');
                p.send(out);
            }
            return purges == 2;
        });
    });
    Rfc2217Line line;
    std::string error;
    ASSERT_TRUE(line.open(server.url(), error)) << error;
    for (int round = 0; round < 2; ++round) {
        // discardInput sends PurgeData and drops whatever arrives before the server's reply, so
        // both rounds must read only the 'n'.
        ASSERT_TRUE(line.discardInput());
        ASSERT_TRUE(eventually([&] { return *line.bytesAvailable() >= 1; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(*line.read(10), Bytes{'n'}) << round;
    }
}

TEST(NetworkPort, FailuresToOpenAreBoundedAndSaySo) {
    struct Case {
        const char* what;
        std::function<void(Peer&)> script;  // null: nobody listens
        const char* url;                    // null: the scripted server's
        const char* says;
    };
    const std::vector<Case> cases = {
        {"refuses the speed",
         [](Peer& p) {
             p.handshake([](std::uint8_t code, const Bytes& v) {
                 // 0x2580 is 9600, the speed named in the expected error text.
                 return code == Com::SetBaudRate ? Bytes{0x00, 0x00, 0x25, 0x80} : v;
             });
         },
         nullptr, "refused the line setting 115200 baud (it answered 9600 baud)"},
        {"refuses the parity",
         [](Peer& p) {
             p.handshake([](std::uint8_t code, const Bytes& v) {
                 return code == Com::SetParity ? Bytes{2} : v;
             });
         },
         nullptr, "refused the line setting no parity"},
        {"refuses COM-PORT",
         [](Peer& p) {
             Bytes out;
             appendOption(out, Dont, OptComPort);
             p.send(out);
         },
         nullptr, "refused the COM-PORT option"},
        {"stalls the negotiation", [](Peer&) {}, nullptr, "did not complete"},
        {"nobody listens", nullptr, "refused", "cannot connect"},
        {"unknown host", nullptr, "rfc2217://no-such-host.invalid:2217", "host"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ScriptedServer> server;
        std::string url;
        if (c.script) {
            server = std::make_unique<ScriptedServer>(c.script);
            url = server->url();
        } else if (std::string(c.url) == "refused") {
            // A port just given up by a listener: nobody is there.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            url = "rfc2217://127.0.0.1:" + std::to_string(probe.serverPort());
            // Closed before open, so the port has no listener and the connection is refused.
            probe.close();
        } else {
            url = c.url;
        }
        Rfc2217Line line;
        std::string error;
        const auto t0 = Clock::now();
        EXPECT_FALSE(line.open(url, error));
        // Every failure must be reported within 1.5 s.
        EXPECT_LT(msSince(t0), 1500);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_FALSE(line.isOpen());
        // A failed open leaves no modem lines to read.
        EXPECT_FALSE(line.modemLines());
    }
}

// A controller behind a scripted server: CTS follows RTS, no answers; the
// connection is cut after `blocks` data blocks.
void controllerThatDrops(Peer& p, std::size_t blocks) {
    ASSERT_TRUE(p.handshake());
    // seen counts finished blocks, bytes counts data since the last RTS change, and done is the
    // first unprocessed event.
    std::size_t seen = 0, done = 0, bytes = 0;
    p.readUntil([&](const std::vector<Event>& ev) {
        for (; done < ev.size(); ++done) {
            const Event& e = ev[done];
            if (e.kind == Event::Data) bytes += e.value.size();
            if (e.kind != Event::Com || e.code != Com::SetControl) continue;
            Bytes out;
            const bool up = e.value == Bytes{ControlRtsOn};
            // A block counts as sent when RTS goes off after at least DataBlockBytes of data.
            if (!up && bytes >= DataBlockBytes) ++seen;
            if (!up) bytes = 0;
            // Returning ends the script without answering this RTS change; the connection then
            // stays up until the ScriptedServer is destroyed.
            if (seen >= blocks) return true;
            // Otherwise CTS is reported to follow RTS, with the CTS delta bit set.
            appendComPort(out, Com::ServerOffset + Com::NotifyModemState,
                          {static_cast<std::uint8_t>((up ? ModemCts : 0) | ModemDeltaCts)});
            p.send(out);
        }
        return false;
    });
}

TEST(NetworkPort, ADroppedConnectionFailsTheTransactionAndALaterOneReconnects) {
    test::FakeHost host;
    SteadyClock clock;
    auto server = std::make_unique<ScriptedServer>([](Peer& p) { controllerThatDrops(p, 3); });
    Rfc2217Line line;
    std::string error;
    ASSERT_TRUE(line.open(server->url(), error)) << error;
    // The link wraps the line already opened; with a steady clock its timeouts run in real time.
    DeviceLink link(line, host, clock);
    const std::uint16_t port = server->port();
    std::vector<std::int16_t> results;
    for (int b = 0; b < 5; ++b) {
        link.Request = Bytes(DataBlockBytes, static_cast<std::uint8_t>(0xF0 + b));
        results.push_back(link.Transact(TransactMode::NoAnswer));
        // Resetting the pointer destroys the server, and that closes the connection.
        if (b == 2) server.reset();  // the server goes away after the third block
    }
    // The three blocks before the loss succeed, and the two after it both fail with the same
    // nonzero result.
    EXPECT_EQ(results, (std::vector<std::int16_t>{0, 0, 0, 5, 5}));
    EXPECT_NE(link.failureText().find("closed"), std::string::npos) << link.failureText();
    EXPECT_FALSE(line.isOpen());

    // From a second after the loss the line opens again by itself, so the
    // next probe finds a server that came back on the same port.
    server = std::make_unique<ScriptedServer>([](Peer& p) { controllerThatDrops(p, 100); }, port);
    // 1100 ms outlasts the one second after the loss before the line may open again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    link.Request = Bytes(DataBlockBytes, 1);
    EXPECT_EQ(link.Transact(TransactMode::NoAnswer), TransactOk) << link.failureText();
    EXPECT_TRUE(line.isOpen());
}

// The simulator served on loopback, driven through the link.
struct ServedSimulator {
    std::atomic<bool> stop{false};
    std::uint16_t port = 0;
    std::thread thread;
    std::function<void(sim::Simulator&)> onStart;
    explicit ServedSimulator(std::function<void(sim::Simulator&)> setUp = {}) {
        std::promise<std::uint16_t> ready;
        auto readyFuture = ready.get_future();
        thread = std::thread([this, &ready, setUp] {
            SteadyClock clock;
            sim::Simulator simulator(clock);
            if (setUp) setUp(simulator);
            Rfc2217Server server(simulator);
            std::string error;
            // An empty host and port 0 are passed to listen; the port actually taken goes back to
            // the constructor through the promise.
            server.listen("", 0, error);
            ready.set_value(server.port());
            while (!stop) server.poll(2);
        });
        port = readyFuture.get();
    }
    ~ServedSimulator() {
        stop = true;
        thread.join();
    }
    std::string url() const { return "rfc2217://127.0.0.1:" + std::to_string(port); }
};

TEST(NetworkPort, TheServedSimulatorAnswersThroughTheLink) {
    ServedSimulator served;
    Rfc2217Line line;
    std::string error;
    ASSERT_TRUE(line.open(served.url(), error)) << error;
    test::FakeHost host;
    SteadyClock clock;
    std::vector<Bytes> stored;
    std::string name;
    LinkHooks hooks;
    hooks.deviceName = [&](const std::string& n) { name = n; };
    hooks.fileStored = [&](const Bytes& e) { stored.push_back(e); };
    DeviceLink link(line, host, clock, hooks);
    const auto send = [&](Bytes r, TransactMode mode = TransactMode::AwaitAnswer) {
        link.Request = std::move(r);
        return link.Transact(mode);
    };
    ASSERT_EQ(send(frame(Cmd::DeviceName)), TransactOk) << link.failureText();
    // The simulator's name, padded with spaces to 16 characters.
    EXPECT_EQ(name, "LASMIRA SIM     ");
    // A download whose blocks are full of 0xFF, the byte Telnet escapes.
    FileProperties p;
    p.name = fileName16("NET");
    ASSERT_EQ(send(createFileRequest(p)), TransactOk);
    // Each block is followed by an acceptance, and the third by LastBlock instead, which completes
    // the file and fires fileStored.
    for (int b = 0; b < 3; ++b) {
        ASSERT_EQ(send(Bytes(DataBlockBytes, 0xFF)), TransactOk);
        EXPECT_EQ(link.DeviceError, 0);
        ASSERT_EQ(send(frame(b < 2 ? Cmd::BlockAccepted : Cmd::LastBlock)), TransactOk);
    }
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][5], 3);  // blocks
    // Reads three blocks back from block 0, passing byte 1 of the stored record and the file name.
    ASSERT_EQ(send(readBackRequest(stored[0][1], 0, 3, p.name)), TransactOk);
    EXPECT_EQ(link.Answer, Bytes(3 * DataBlockBytes, 0xFF));
}

TEST(NetworkPort, AServerWithAClientTurnsTheNextAway) {
    ServedSimulator served;
    Rfc2217Line first, second;
    std::string error;
    ASSERT_TRUE(first.open(served.url(), error)) << error;
    // The server holds one client at a time: the second open fails with an error, while the first
    // still reads its modem lines.
    EXPECT_FALSE(second.open(served.url(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(first.modemLines());
}

}  // namespace
}  // namespace lasmira

int main(int argc, char** argv) {
    // A QCoreApplication is created before the tests and lives until they end, for the Qt network
    // classes they use.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

/*
 * Lists and opens the ports the port scan offers. ports() builds the list in this order: local
 * serial paths (a fixed list, COM1..COM16 on Windows, or the system's report, sorted), then
 * network entries, then the simulator entry. open() sends network paths and local serial devices
 * to a QThread worker. Meanwhile the calling thread keeps running host events and ticking the
 * clock, and the two threads share a mutex-guarded result through a shared_ptr. The simulator
 * opens directly with no lock wait. Each opened Qt object is moved to the calling thread before it
 * is handed back.
 */
#include "device/qt_serial/qt_ports.h"

#include <QSerialPort>
#include <QSerialPortInfo>
#include <QThread>
#include <algorithm>
#include <memory>
#include <mutex>

#include "device/qt_serial/network_devices.h"
#include "device/qt_serial/open_port.h"
#include "device/qt_serial/qt_serial_line.h"
#include "device/rfc2217/rfc2217_line.h"

namespace lasmira {

namespace {

// Splits "ttyUSB12" into ("ttyUSB", 12); no trailing number gives -1.
std::pair<std::string, long> splitNumber(const std::string& s) {
    // The scan walks back over the trailing digits; "ttyUSB12" stops at i = 6. More than nine
    // digits count as no number, so std::stol stays within range.
    std::size_t i = s.size();
    while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9') --i;
    if (i == s.size() || s.size() - i > 9) return {s, -1};
    return {s.substr(0, i), std::stol(s.substr(i))};
}

std::string baseName(const std::string& path) {
    // Both separators are accepted, so Windows and Unix paths both work.
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a worker thread's open leaves for the waiting caller.
struct OpenAttempt {
    // The mutex guards every other field, and the caller and the worker both read and write them.
    std::mutex m;
    bool done = false;
    // The caller sets this when it gives up, so the worker then keeps nothing.
    bool abandoned = false;
    std::unique_ptr<QSerialPort> port;
    PortStatus status = PortStatus::Failed;
    std::string error;
};

}  // namespace

QtPortProvider::QtPortProvider(Clock& clock, std::filesystem::path defaultSimState,
                               std::string simulatorPort)
    : clock_(clock),
      defaultSimState_(std::move(defaultSimState)),
      simulatorPort_(std::move(simulatorPort)) {}

void QtPortProvider::sortPortPaths(std::vector<std::string>& paths) {
    // Prefixes are compared first, then the numbers by value. A name with no number (-1) sorts
    // before numbered names with the same prefix, so "ttyS" comes before "ttyS0".
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        const auto [pa, na] = splitNumber(a);
        const auto [pb, nb] = splitNumber(b);
        if (pa != pb) return pa < pb;
        return na < nb;
    });
}

std::vector<PortInfo> QtPortProvider::ports() {
    std::vector<PortInfo> out;
#ifdef Q_OS_WIN
    // On Windows with no fixed list, the 16 names fill out, so the system query below is skipped.
    // A fixed list bypasses the 16 names.
    if (!fixed_) {
        for (int p = 1; p <= 16; ++p) {
            const std::string name = "COM" + std::to_string(p);
            out.push_back({name, name, false});
        }
    }
#endif
    if (out.empty()) {
        // A fixed list is used as given, unsorted, and an empty fixed list gives no serial ports.
        std::vector<std::string> paths = fixed_.value_or(std::vector<std::string>{});
        if (!fixed_) {
            for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
                paths.push_back(info.systemLocation().toStdString());
            sortPortPaths(paths);
        }
        for (const std::string& path : paths) out.push_back({baseName(path), path, false});
    }
    for (const std::string& device : network_)
        out.push_back({device, NetworkDevices::portPath(device), false, true});
    // The third field set to true marks the simulator. The entry is shown as "SIM" even when its
    // path is "SIM:FILE".
    if (!simulatorPort_.empty()) out.push_back({SimulatorPortName, simulatorPort_, true});
    return out;
}

OpenedLine QtPortProvider::openNetwork(const PortInfo& port, Host& host) {
    // Name lookup, connect and negotiation take a second each at most; they
    // run on a worker thread while events run here, so the window does not
    // freeze meanwhile. The opened connection moves to this thread.
    struct Result {
        std::mutex m;
        bool done = false;
        std::unique_ptr<Rfc2217Line> line;
        std::string error;
    };
    auto result = std::make_shared<Result>();
    QThread* home = QThread::currentThread();
    QThread* worker = QThread::create([result, path = port.path, home] {
        auto line = std::make_unique<Rfc2217Line>();
        std::string error;
        const bool ok = line->open(path, error);
        // The line is moved while it still belongs to the worker thread, and before it is
        // published, so the caller receives an object that lives on its own thread.
        if (ok) line->moveToThread(home);
        std::lock_guard<std::mutex> lock(result->m);
        if (ok) result->line = std::move(line);
        result->error = error;
        result->done = true;
    });
    worker->start();
    // There is no deadline here; the wait ends only when the worker finishes, which relies on the
    // network line's own time limits. Each pass runs events, ticks the clock and sleeps 200 µs.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(result->m);
            if (result->done) break;
        }
        host.processEvents();
        clock_.tick();
        QThread::usleep(200);
    }
    // Deleted here, not by deleteLater: the command-line tool has no event
    // loop that would run the deferred delete.
    worker->wait();
    delete worker;
    OpenedLine out;
    // The status depends only on whether a line arrived. The error text is copied in both cases.
    out.status = result->line ? PortStatus::Opened : PortStatus::Failed;
    out.error = result->error;
    out.line = std::move(result->line);
    return out;
}

OpenedLine QtPortProvider::open(const PortInfo& port, Host& host) {
    OpenedLine out;
    // Network paths are checked before the simulator flag.
    if (isNetworkPort(port.path)) return openNetwork(port, host);
    if (port.simulator) {
        // The simulator opens at once.
        OpenedPort sim = openPort(port.path, clock_, defaultSimState_, 0);
        out.line = std::move(sim.line);
        out.simulator = sim.simulator;
        out.status = out.line ? PortStatus::Opened : PortStatus::Failed;
        out.error = sim.error;
        return out;
    }
    auto attempt = std::make_shared<OpenAttempt>();
    QThread* home = QThread::currentThread();
    const QString name = QString::fromStdString(port.path);
    QThread* worker = QThread::create([attempt, name, home] {
        auto serial = std::make_unique<QSerialPort>();
        serial->setPortName(name);
        serial->setBaudRate(Baud);
        serial->setParity(QSerialPort::NoParity);
        serial->setDataBits(QSerialPort::Data8);
        serial->setStopBits(QSerialPort::OneStop);
        serial->setFlowControl(QSerialPort::NoFlowControl);
        const bool ok = serial->open(QIODevice::ReadWrite);
        std::lock_guard<std::mutex> lock(attempt->m);
        // Returning here destroys serial at the end of the lambda, which closes the port that
        // opened late.
        if (attempt->abandoned) return;  // closed here, as the caller left
        if (ok) {
            // The port is moved to the caller's thread before it is stored, for the same reason as
            // in openNetwork.
            serial->moveToThread(home);
            attempt->port = std::move(serial);
            attempt->status = PortStatus::Opened;
        } else {
            // The serial layer's "already open" on this platform: access refused.
            attempt->status = serial->error() == QSerialPort::PermissionError ? PortStatus::InUse
                                                                              : PortStatus::Failed;
            attempt->error = serial->errorString().toStdString();
        }
        attempt->done = true;
    });
    worker->start();
    const std::int64_t start = clock_.nowMs();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(attempt->m);
            if (attempt->done) break;
            // The deadline is checked under the lock. A worker finishing at the same moment
            // therefore either sets done first or sees abandoned, never both.
            if (clock_.nowMs() - start >= OpenGiveUpMs) {
                attempt->abandoned = true;
                // The status stays Failed.
                out.error = "the port did not open within " + std::to_string(OpenGiveUpMs) + " ms";
                return out;
            }
        }
        host.processEvents();
        clock_.tick();
    }
    out.status = attempt->status;
    out.error = attempt->error;
    // The line takes the already opened port, so its own open is never called.
    if (attempt->port) out.line = std::make_unique<QtSerialLine>(std::move(attempt->port));
    return out;
}

}  // namespace lasmira

/*
 * Wraps a QSerialPort as a SerialLine that the code polls and never blocks on. Each query first
 * does a zero-time wait so Qt handles pending I/O. It then calls healthy(), which copies any port
 * error into error_ and clears it on the port. LinePoller calls DeviceLink::serviceLine from a
 * QTimer, on the fast interval while a transfer is active and on the slow one otherwise.
 */
#include "device/qt_serial/qt_serial_line.h"

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <termios.h>
#endif

namespace lasmira {

QtSerialLine::QtSerialLine() : port_(std::make_unique<QSerialPort>()) {}

// A null argument gets a fresh, unopened port, so port_ is never null.
QtSerialLine::QtSerialLine(std::unique_ptr<QSerialPort> opened) : port_(std::move(opened)) {
    if (!port_) port_ = std::make_unique<QSerialPort>();
}

// Closing also lowers RTS if the port is open.
QtSerialLine::~QtSerialLine() { close(); }

PortOpen QtSerialLine::open(const std::string& name, std::string& error) {
    // Opening again first closes any port already open.
    close();
    port_->setPortName(QString::fromStdString(name));
    port_->setBaudRate(Baud);
    port_->setParity(QSerialPort::NoParity);
    port_->setDataBits(QSerialPort::Data8);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadWrite)) {
        error = port_->errorString().toStdString();
        // The error is read before clearError resets it; PermissionError is what marks a port in
        // use.
        const bool inUse = port_->error() == QSerialPort::PermissionError;
        port_->clearError();
        return inUse ? PortOpen::InUse : PortOpen::Failed;
    }
    error.clear();
    // A successful open also clears any error text kept from before.
    error_.clear();
    return PortOpen::Opened;
}

void QtSerialLine::close() {
    if (port_->isOpen()) {
        // RTS is lowered before the port closes.
        port_->setRequestToSend(false);
        port_->close();
    }
}

bool QtSerialLine::isOpen() const { return port_->isOpen(); }

bool QtSerialLine::healthy() {
    const auto e = port_->error();
    if (e == QSerialPort::NoError) return true;
    // Zero-time waits report TimeoutError when nothing is pending, so it counts as healthy and is
    // cleared.
    if (e == QSerialPort::TimeoutError) {  // a zero-time wait found nothing
        port_->clearError();
        return true;
    }
    error_ = port_->errorString().toStdString();
    port_->clearError();
    return false;
}

bool QtSerialLine::setRts(bool high) {
    if (!port_->isOpen()) {
        error_ = "the port is not open";
        return false;
    }
    if (!port_->setRequestToSend(high)) {
        // healthy() is called only to copy the port's error text; the fallback text is used when
        // error_ is still empty.
        healthy();
        if (error_.empty()) error_ = "cannot set RTS";
        return false;
    }
    return true;
}

std::optional<ModemLines> QtSerialLine::modemLines() {
    if (!port_->isOpen()) {
        error_ = "the port is not open";
        return std::nullopt;
    }
    const QSerialPort::PinoutSignals s = port_->pinoutSignals();
    if (!healthy()) return std::nullopt;
    ModemLines m;
    m.cts = s.testFlag(QSerialPort::ClearToSendSignal);
    m.dsr = s.testFlag(QSerialPort::DataSetReadySignal);
    return m;
}

bool QtSerialLine::write(const Bytes& bytes) {
    if (!port_->isOpen()) {
        error_ = "the port is not open";
        return false;
    }
    const qint64 n = port_->write(reinterpret_cast<const char*>(bytes.data()),
                                  static_cast<qint64>(bytes.size()));
    // A partial write counts as a failure.
    if (n != static_cast<qint64>(bytes.size())) {
        healthy();
        if (error_.empty()) error_ = "write refused";
        return false;
    }
    return true;
}

std::optional<std::size_t> QtSerialLine::bytesToWrite() {
    if (!port_->isOpen()) {
        error_ = "the port is not open";
        return std::nullopt;
    }
    // A zero-time wait lets Qt pass its buffered bytes to the driver before they are counted.
    if (port_->bytesToWrite() > 0) port_->waitForBytesWritten(0);
    if (!healthy()) return std::nullopt;
    std::size_t left = static_cast<std::size_t>(port_->bytesToWrite());
#ifdef Q_OS_UNIX
    // What the driver still holds counts too: the send delay starts when the
    // last byte has left.
    int queued = 0;
    // The driver queue is asked only once Qt's own buffer is empty. If the ioctl fails, the count
    // stays 0.
    if (left == 0 && ::ioctl(static_cast<int>(port_->handle()), TIOCOUTQ, &queued) == 0 &&
        queued > 0)
        left = static_cast<std::size_t>(queued);
#endif
    return left;
}

std::optional<std::size_t> QtSerialLine::bytesAvailable() {
    if (!port_->isOpen()) {
        error_ = "the port is not open";
        return std::nullopt;
    }
    // The zero-time wait pulls waiting input into Qt's buffer before it is counted.
    port_->waitForReadyRead(0);
    if (!healthy()) return std::nullopt;
    return static_cast<std::size_t>(port_->bytesAvailable());
}

std::optional<Bytes> QtSerialLine::read(std::size_t max) {
    if (!port_->isOpen()) {
        error_ = "the port is not open";
        return std::nullopt;
    }
    port_->waitForReadyRead(0);
    if (!healthy()) return std::nullopt;
    // Returns at most max bytes, and possibly none.
    const QByteArray got = port_->read(static_cast<qint64>(max));
    // Checked again because the read itself can set an error.
    if (!healthy()) return std::nullopt;
    return Bytes(got.begin(), got.end());
}

std::string QtSerialLine::errorText() const { return error_; }

LinePoller::LinePoller(DeviceLink& link, QObject* parent) : QObject(parent), link_(link) {
    // A PreciseTimer keeps the millisecond intervals close to what was asked.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start(SlowMs);
}

void LinePoller::poll() {
    link_.serviceLine();
    // The interval is changed only when it differs, so the timer is not restarted on every poll.
    const int want = link_.transferActive() ? FastMs : SlowMs;
    if (timer_.interval() != want) timer_.setInterval(want);
}

}  // namespace lasmira

// The real serial port behind the SerialLine interface (QtSerialPort):
// 115200 baud, no parity, 8 data bits, 1 stop bit, no driver flow control,
// RTS driven by hand, CTS and DSR read on request.
//
// The port is used without an event loop of its own: every read of the
// counts first lets the port take what the driver holds (a zero-time wait),
// so the command-line tool and the link's polling waits work alike.
#pragma once

#include <QObject>
#include <QSerialPort>
#include <QTimer>
#include <memory>
#include <string>

#include "device/link.h"
#include "device/serial_line.h"

namespace lasmira {

enum class PortOpen { Opened, InUse, Failed };

class QtSerialLine : public SerialLine {
public:
    QtSerialLine();
    // Takes a port already opened with the line settings (the port scan
    // opens on a worker thread and hands the port over).
    explicit QtSerialLine(std::unique_ptr<QSerialPort> opened);
    ~QtSerialLine() override;

    // Opens `name` (a device path such as /dev/ttyUSB0, or COM3) with the
    // line settings; `error` says why not.
    PortOpen open(const std::string& name, std::string& error);
    void close();

    bool isOpen() const override;
    bool setRts(bool high) override;
    std::optional<ModemLines> modemLines() override;
    bool write(const Bytes& bytes) override;
    std::optional<std::size_t> bytesToWrite() override;
    std::optional<std::size_t> bytesAvailable() override;
    std::optional<Bytes> read(std::size_t max) override;
    std::string errorText() const override;

private:
    bool healthy();
    std::unique_ptr<QSerialPort> port_;
    std::string error_;
};

// Calls the link's serviceLine() from a timer: every 2 ms while a transfer
// runs, every 20 ms otherwise. The serial driver reports no modem-line
// changes on Linux, so this is how CTS and DSR edges and unasked transfers
// reach the link's handler outside a transaction.
class LinePoller : public QObject {
public:
    LinePoller(DeviceLink& link, QObject* parent = nullptr);
    static constexpr int FastMs = 2;
    static constexpr int SlowMs = 20;

private:
    void poll();
    DeviceLink& link_;
    QTimer timer_;
};

}  // namespace lasmira

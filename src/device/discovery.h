// Finding the controller: the port scan, the device list the operator picks
// from, switching ports, the device probe and the device-name request.
//
// Ports come from a `PortProvider` (the machine's serial ports in a stable
// order, numbered from 1, and the controller simulator last); the list is a
// plain model (`DeviceListItem`) that the window's combo shows. One
// `DeviceLink` serves every port: opening a port swaps the link's line, and
// while no port is open the link talks to a closed line whose every call
// fails.
//
// Everything runs on the window's thread; waits let events run through the
// host, so the window stays alive while a port that does not answer is
// tried (about a second each).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/clock.h"
#include "device/link.h"
#include "device/serial_line.h"
#include "model/host.h"
#include "model/settings.h"

namespace lasmira {

namespace sim {
class Simulator;
}

// What the scan notes for a port (`PortNames` entries).
inline constexpr const char* PortHeld = "已被占用";
inline constexpr const char* PortNoDevice = "无设备";
inline constexpr const char* PortAnonymous = "匿名设备";
inline constexpr const char* PortSimulator = "模拟控制器";
// The list's last item, which scans again.
inline constexpr const char* RefreshItemText = "刷新设备列表";
inline constexpr const char* RefreshItemKey = "S";
// After it, in the window's combo only: adds a network device.
inline constexpr const char* AddNetworkItemText = "添加网络设备…";
inline constexpr const char* AddNetworkItemKey = "N";
// PortNames(0) when the simulator is the chosen port.
inline constexpr const char* SimulatorPortNumber = "SIM";

inline constexpr const char* NoPortMessage =
    "没有可用的端口资源，请关闭一个其它占用端口资源的程序再运行本应用程序，\n"
    "如果还不能解决问题请重新启动计算机后再运行本应用程序。\n"
    "如个重启计算机后还不能解决问题，请打开计算机的硬件设备管理器，检查并解决串口资源问题。";
inline constexpr const char* SwitchWhileBusyQuestion =
    "通讯正在进行中，建议等待通讯完成后再操作。\n确实要终止当前通讯吗？";

struct PortInfo {
    std::string label;  // "COM3" on Windows, "ttyUSB0" elsewhere, "SIM"
    std::string path;   // what the provider opens; shown as the item's tooltip
    bool simulator = false;
    bool network = false;  // label "HOST:PORT", path "rfc2217://HOST:PORT"
};

enum class PortStatus { Opened, InUse, Failed };

struct OpenedLine {
    std::unique_ptr<SerialLine> line;     // set when opened
    sim::Simulator* simulator = nullptr;  // set when the line is the simulator
    PortStatus status = PortStatus::Failed;
    std::string error;
};

class PortProvider {
public:
    virtual ~PortProvider() = default;
    // The ports in a stable order; entry i is port number i + 1. The
    // simulator, when offered, is the last.
    virtual std::vector<PortInfo> ports() = 0;
    // Opens a port with the line settings. A port that hangs on open is
    // given up (Failed) after a moment; meanwhile events run through `host`.
    virtual OpenedLine open(const PortInfo& port, Host& host) = 0;
};

// A line that is not open: every call fails (result 5 of `Transact`).
class ClosedLine : public SerialLine {
public:
    bool isOpen() const override { return false; }
    bool setRts(bool) override { return false; }
    std::optional<ModemLines> modemLines() override { return std::nullopt; }
    bool write(const Bytes&) override { return false; }
    std::optional<std::size_t> bytesToWrite() override { return std::nullopt; }
    std::optional<std::size_t> bytesAvailable() override { return std::nullopt; }
    std::optional<Bytes> read(std::size_t) override { return std::nullopt; }
    std::string errorText() const override { return "no port is open"; }
};

// One item of the device list (`ImageCombo2`).
struct DeviceListItem {
    std::string key;    // "P" + port number, or "S"
    std::string text;   // "COM3(无设备)", "刷新设备列表"
    std::string image;  // "S5", "S6" (device ready), "S7" (refresh)
    std::string tooltip;
};

// What the window and the status poller need from the rest of the program.
struct DiscoveryHooks {
    // The list changed (items, texts, images or the selection).
    std::function<void()> listChanged;
    // Dev_Refresh: the file table is read again (after a probe).
    std::function<void()> refreshFiles;
    // The device parameters were read into the settings by a probe.
    std::function<void()> deviceParamsRead;
    // The 16 name bytes (system code page) as UTF-8 text; without it bytes
    // outside ASCII show as '?'.
    std::function<std::string(const std::string&)> decodeName;
    // A port became the chosen one: the label of a network port, "" for a
    // local port or the simulator (whose number the settings keep).
    std::function<void(const std::string&)> networkChosen;
};

class DeviceDiscovery {
public:
    // Pause between the probe's requests (ms, events running).
    static constexpr int ProbePauseMs = 10;

    DeviceDiscovery(DeviceLink& link, Host& host, Clock& clock, PortProvider& ports,
                    Settings& settings, double& speedFactor, DiscoveryHooks hooks = {});
    ~DeviceDiscovery();
    DeviceDiscovery(const DeviceDiscovery&) = delete;
    DeviceDiscovery& operator=(const DeviceDiscovery&) = delete;

    // `PortNames`: element 0 the chosen port's number as text ("0" none,
    // "SIM" the simulator; mirrored into the settings), element p what is
    // known of port p: "", PortHeld, PortNoDevice, PortAnonymous or the
    // 16-character device name.
    std::vector<std::string> PortNames{"0"};

    // The port scan. The caller keeps the status timer off meanwhile.
    void ScanPorts();
    // Tests the device on the open port and loads its data; true when ready.
    bool ProbeDevice();
    // The probe in its four steps, for callers that spread it over time
    // (the status poller): the handshake and the system parameters (false:
    // no device), the device parameters into the settings (false: failed),
    // the file table, the device name; then markReady() when the device
    // parameters were read.
    bool probeHandshake();
    bool probeDeviceParams();
    void probeFiles();
    void probeName();
    void markReady();
    // 0x19; the open port's entry becomes PortNoDevice on a failed request,
    // PortAnonymous on an answer that is not a name. The `Transact` result.
    std::int16_t ReadDeviceName();
    // The operator chose item `index` of the list (also the communication
    // settings dialog's confirm). The caller keeps the status timer off.
    void ImageCombo2_Click(int index);

    // Opens the port of a name outside the list ("SIM:FILE", a device
    // path) and makes it the open port; false with `error` when it cannot.
    bool attach(const std::string& portName, OpenedLine opened, std::string& error);

    // The network port (its label, "HOST:PORT") to choose at the next scan
    // when it is listed and not held; "" prefers the settings' local port.
    void setNetworkChoice(std::string label) { networkChoice_ = std::move(label); }
    const std::string& networkChoice() const { return networkChoice_; }

    // The list and its selection.
    const std::vector<DeviceListItem>& items() const { return items_; }
    int selected() const { return selected_; }
    // The key of the open port's item (the combo's tag); "" when none.
    const std::string& openKey() const { return openKey_; }
    int openPort() const { return openPort_; }
    const std::vector<PortInfo>& ports() const { return ports_; }
    // The port number of a list key ("P3" -> 3), 0 for others.
    static int portOfKey(const std::string& key);
    // The item label of port p ("COM3", "ttyUSB0", "SIM").
    std::string portLabel(int p) const;

    bool scanning() const { return scanning_; }
    bool portOpen() const { return line_ && line_->isOpen(); }
    sim::Simulator* simulator() const { return simulator_; }

    // Lines replaced while a transaction still ran on them are kept until
    // the link is free; the status poller calls this.
    void releaseRetired();

private:
    void closePort();
    void usePort(int p, OpenedLine opened);
    bool openPortNumber(int p);
    void setPortName0(const std::string& v);
    // Records port p as the chosen one (PortNames(0), the settings, the hook).
    void choosePort(int p);
    void markNoDevice();
    void changed();
    void waitMs(int ms);
    int indexOfKey(const std::string& key) const;

    DeviceLink& link_;
    Host& host_;
    Clock& clock_;
    PortProvider& provider_;
    Settings& settings_;
    double& speedFactor_;
    DiscoveryHooks hooks_;
    ClosedLine closed_;
    std::unique_ptr<SerialLine> line_;
    std::vector<std::unique_ptr<SerialLine>> retired_;
    sim::Simulator* simulator_ = nullptr;
    std::vector<PortInfo> ports_;
    std::vector<DeviceListItem> items_;
    int selected_ = -1;
    std::string openKey_;
    int openPort_ = 0;
    bool scanning_ = false;
    std::string networkChoice_;
};

}  // namespace lasmira

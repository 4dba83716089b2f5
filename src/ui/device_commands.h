// The device features of the main window: the device list and status label
// of the "设备状态" frame, Timer1's status poller, the parameter section,
// the "设备参数" and "通信设置" dialogs, and the machine control buttons'
// link.
//
// It owns the one device link of the program (which every port shares; see
// device/discovery.h), the port provider, the machine control and the line
// poller. Other features reach the link and the status poller through it:
// the job download and the file store switch the poller off while they talk
// to the controller (`StatusPoller::Pause pause(devices.poller())`).
#pragma once

#include <QObject>
#include <array>
#include <functional>
#include <memory>

#include "device/clock.h"
#include "device/discovery.h"
#include "device/link.h"
#include "device/machine_control.h"
#include "device/status_poller.h"
#include "model/workspace.h"
#include "ui/actions.h"
#include "ui/image_list.h"

class QDialog;
class QSettings;
class QLabel;
class QWidget;

namespace lasmira {

class DeviceControls;
class DeviceParamSection;
class DevicePanel;
class LinePoller;
class QtHost;
class QtPortProvider;

struct DeviceParts {
    Workspace& ws;
    QtHost& host;
    ActionSet& actions;
    DevicePanel& panel;
    DeviceControls& controls;
    const ImageLists& images;
    QLabel& panel1;    // StatusBar1 panel 1: device state
    QLabel& panel4;    // current run time
    QLabel& panel5;    // last run time
    QWidget& window;   // dialog parent; its tag is "S" while a scan runs
    QSettings& store;  // per-user store: the network devices added to the list
};

class DeviceCommands : public QObject {
    Q_OBJECT
public:
    DeviceCommands(DeviceParts parts, QObject* parent);
    ~DeviceCommands() override;

    // The port scan (Timer1's work off meanwhile).
    void ScanPorts();
    // The operator chose item `index` of ImageCombo2: the discovery's list
    // with "添加网络设备…" before its last item, the refresh item.
    void ImageCombo2_Click(int index);
    // "添加网络设备…": asks host and port, remembers the device, makes it
    // the chosen port and scans.
    void addNetworkDevice();
    // Shows DeviceParams in the parameter section ("放弃").
    void Command12_Click();
    // Timer1's tick.
    void Timer1_Timer();
    // Opens a port outside the list ("SIM:FILE", a device path) as the open
    // port; false with `error` when it cannot be opened.
    bool attachDevice(const QString& port, QString& error);
    // Window deactivated or closed, program exit: nothing stays held.
    void releaseHeld();
    // The link's delays from the settings (after they were loaded).
    void applyDelays();

    void showCommSettings();
    void showDeviceParams();

    // Runs a modal dialog; tests replace it to fill and confirm without a
    // modal loop. Returns the dialog's result.
    std::function<int(QDialog&)> runDialog;

    DeviceLink& link() { return *link_; }
    // The clock the link waits by (the file store and the download use it too).
    Clock& clock() { return clock_; }
    StatusPoller& poller() { return *poller_; }
    DeviceDiscovery& discovery() { return *discovery_; }
    MachineControl& machine() { return *machine_; }
    QtPortProvider& ports() { return *ports_; }
    DeviceParamSection& paramSection() { return *section_; }
    sim::Simulator* simulator() const;
    // Dev_Refresh, read after every probe; the file store sets it.
    void setRefreshFiles(std::function<void()> f) { refreshFiles_ = std::move(f); }

private:
    void showList();
    // The combo's index of "添加网络设备…" (-1 while the list is empty).
    int addItemIndex() const;
    // Item `index` of the discovery's list chosen.
    void chooseItem(int index);
    void setState(const std::string& label4, const std::string& panel1);

    DeviceParts parts_;
    SteadyClock clock_;
    ClosedLine noLine_;
    std::unique_ptr<QtPortProvider> ports_;
    std::unique_ptr<DeviceLink> link_;
    std::unique_ptr<DeviceDiscovery> discovery_;
    std::unique_ptr<StatusPoller> poller_;
    std::unique_ptr<MachineControl> machine_;
    std::unique_ptr<LinePoller> linePoller_;
    DeviceParamSection* section_ = nullptr;
    std::function<void()> refreshFiles_;
    bool showingList_ = false;
};

}  // namespace lasmira

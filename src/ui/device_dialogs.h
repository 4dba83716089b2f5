// The device dialogs: "设备参数" (every manual-operation parameter, with
// "读取当前坐标"), "通信设置" (the link's two delays and the port) and
// "添加网络设备" (host and port of a network serial port).
//
// Both only edit; their callers (DeviceCommands) decide what a confirm does,
// so a test can fill the boxes and accept without a modal loop.
#pragma once

#include <QDialog>
#include <optional>

#include "device/discovery.h"
#include "device/link.h"
#include "model/workspace.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lasmira {

class Host;

inline constexpr const char* DelayRangeMessage = "此值必须为介于0到1000之间的有效数字";
inline constexpr const char* ScanRunningMessage = "正在搜索设备，请稍候再试";
inline constexpr const char* NetworkAddressMessage =
    "请输入主机名或IP地址，以及1到65535之间的端口号";

class DeviceParamsDialog : public QDialog {
    Q_OBJECT
public:
    // Shows `p` (the controller's record, or DeviceParams when it could not
    // be read); "读取当前坐标" asks `link` for the head position.
    DeviceParamsDialog(const DeviceParams& p, Workspace& ws, Host& host, DeviceLink& link,
                       QWidget* parent = nullptr);

    enum Boxes { JogStep, StartSpeed, Accel, MaxSpeed, Power, HomeSpeed, HomeX, HomeY, BoxCount };
    QLineEdit* box(int i) const { return boxes_[i]; }
    QComboBox* modeList() const { return mode_; }
    QPushButton* positionButton() const { return position_; }

    // The boxes as a record, or nothing after the message of the first box
    // that breaks its rule (that box gets the focus).
    std::optional<DeviceParams> result();
    // "读取当前坐标".
    void readPosition();

    void accept() override;

private:
    Workspace& ws_;
    Host& host_;
    DeviceLink& link_;
    QLineEdit* boxes_[BoxCount] = {};
    QComboBox* mode_ = nullptr;
    QPushButton* position_ = nullptr;
};

class CommSettingsDialog : public QDialog {
    Q_OBJECT
public:
    CommSettingsDialog(const Settings& settings, const DeviceDiscovery& discovery, Host& host,
                       QWidget* parent = nullptr);

    QLineEdit* receiveDelayBox() const { return receive_; }
    QLineEdit* sendDelayBox() const { return send_; }
    QComboBox* portList() const { return ports_; }
    QLineEdit* deviceBox() const { return device_; }

    // After accept: the delays (ms) and the chosen port number (0 none).
    int receiveDelay() const { return receiveDelay_; }
    int sendDelay() const { return sendDelay_; }
    int chosenPort() const;

    void accept() override;

private:
    void showDevice();

    const DeviceDiscovery& discovery_;
    Host& host_;
    QLineEdit* receive_ = nullptr;
    QLineEdit* send_ = nullptr;
    QComboBox* ports_ = nullptr;
    QLineEdit* device_ = nullptr;
    int receiveDelay_ = 0;
    int sendDelay_ = 0;
};

class NetworkDeviceDialog : public QDialog {
    Q_OBJECT
public:
    explicit NetworkDeviceDialog(Host& host, QWidget* parent = nullptr);

    QLineEdit* hostBox() const { return host_; }
    QLineEdit* portBox() const { return port_; }
    // After accept: "HOST:PORT" (an IPv6 address in brackets).
    const std::string& device() const { return device_; }

    void accept() override;

private:
    Host& messages_;
    QLineEdit* host_ = nullptr;
    QLineEdit* port_ = nullptr;
    std::string device_;
};

}  // namespace lasmira

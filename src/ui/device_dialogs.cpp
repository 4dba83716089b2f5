/*
 * Builds the device parameter, communication settings and network device dialogs and checks their
 * input when they are confirmed. Each accept() override leaves the dialog open when a value breaks
 * its rule, shows a warning through Host and selects the box at fault. The parameter dialog
 * converts between the controller's pulses and the millimetres shown, using the workspace's pulses
 * per millimetre, and can fill the home boxes from the head position read over the link. The
 * settings dialog lists the discovery's known ports with their numbers and shows the device name
 * of whichever one is chosen.
 */
#include "ui/device_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "device/param_io.h"
#include "device/params.h"
#include "device/rfc2217/rfc2217_line.h"
#include "model/host.h"
#include "ui/number_text.h"
#include "ui/translations.h"

namespace lasmira {

namespace {

// 确定 and 取消 under the dialog's fields, wired to accept and reject.
void addOkCancel(QDialog& dialog, QBoxLayout& outer) {
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(uiText("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(uiText("取消"), QDialogButtonBox::RejectRole);
    outer.addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
}

// A box left as shown gives the exact value behind its rounded text.
double number(const QLineEdit* box) {
    // When the text is unchanged, shownExactly gives the unrounded value; otherwise the text is
    // parsed, and anything unparsable becomes NaN, so every later range comparison on it fails.
    if (const auto exact = shownExactly(box)) return *exact;
    bool ok = false;
    const double v = box->text().trimmed().toDouble(&ok);
    return ok ? v : std::nan("");
}

QLabel* caption(const char* text, QWidget* parent) {
    return new QLabel(QString::fromUtf8(text), parent);
}

}  // namespace

// ---------------------------------------------------------------- 设备参数

DeviceParamsDialog::DeviceParamsDialog(const DeviceParams& p, Workspace& ws, Host& host,
                                       DeviceLink& link, QWidget* parent)
    : QDialog(parent), ws_(ws), host_(host), link_(link) {
    setObjectName(QStringLiteral("DeviceParamsDialog"));
    setWindowTitle(uiText("设备参数"));
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(uiText("手动操作参数"), this);
    auto* grid = new QGridLayout(group);
    const struct {
        const char* caption;
        const char* name;
        const char* unit;
    } rows[BoxCount] = {
        {"点动步距：", "TextJogStep", "mm"},   {"初 速 度：", "TextStartSpeed", "mm/s"},
        {"加 速 度：", "TextAccel", "mm/s²"},  {"最高速度：", "TextMaxSpeed", "mm/s"},
        {"激光功率：", "TextLaserPower", "%"}, {"复位速度：", "TextHomeSpeed", "mm/s"},
        {"复位坐标X：", "TextHomeX", "mm"},    {"复位坐标Y：", "TextHomeY", "mm"},
    };
    int row = 0;
    for (int i = 0; i < BoxCount; ++i) {
        // The laser mode list takes the row before the home speed box, so from HomeSpeed on each
        // grid row is one past the box index, e.g. HomeSpeed sits on row 6.
        if (i == HomeSpeed) {
            mode_ = new QComboBox(group);
            mode_->setObjectName(QStringLiteral("ComboLaserMode"));
            mode_->addItems({uiText("自动模式"), uiText("手动模式")});
            grid->addWidget(caption("控光模式：", group), row, 0, Qt::AlignRight);
            grid->addWidget(mode_, row++, 1);
        }
        boxes_[i] = new QLineEdit(group);
        boxes_[i]->setObjectName(QString::fromLatin1(rows[i].name));
        grid->addWidget(caption(rows[i].caption, group), row, 0, Qt::AlignRight);
        grid->addWidget(boxes_[i], row, 1);
        grid->addWidget(caption(rows[i].unit, group), row++, 2);
    }
    position_ = new QPushButton(uiText("读取当前坐标"), group);
    position_->setObjectName(QStringLiteral("CommandReadPosition"));
    grid->addWidget(position_, row++, 1);
    outer->addWidget(group);
    addOkCancel(*this, *outer);
    connect(position_, &QPushButton::clicked, this, &DeviceParamsDialog::readPosition);

    const double ppmX = ws_.Config.PulsesPerMmX, ppmY = ws_.Config.PulsesPerMmY;
    // A zero or negative scale shows 0 mm instead of dividing; e.g. 800 pulses at 80 pulses/mm
    // shows 10 mm.
    auto mm = [](double pulses, double ppm) { return ppm > 0.0 ? pulses / ppm : 0.0; };
    // The jog step is converted with the X scale only.
    showMillimetres(boxes_[JogStep], mm(p.JogStep, ppmX));
    showSpeed(boxes_[StartSpeed], p.StartSpeed);
    showSpeed(boxes_[Accel], p.Accel);
    showSpeed(boxes_[MaxSpeed], p.MaxSpeed);
    showPower(boxes_[Power], p.LaserPower);
    showSpeed(boxes_[HomeSpeed], p.HomeSpeed);
    showMillimetres(boxes_[HomeX], mm(p.HomeX, ppmX));
    showMillimetres(boxes_[HomeY], mm(p.HomeY, ppmY));
    // Any non-zero LaserMode shows the second item, and result() writes 255 for it, so a non-zero
    // value other than 255 comes back as 255.
    mode_->setCurrentIndex(p.LaserMode != 0 ? 1 : 0);
}

void DeviceParamsDialog::readPosition() {
    // When the position cannot be read, a warning is shown and the home boxes keep their values.
    const auto h = ReadHeadPosition(link_, ws_.Config.PulsesPerMmX, ws_.Config.PulsesPerMmY);
    if (!h) {
        host_.message(PositionReadFailedMessage, MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    showMillimetres(boxes_[HomeX], h->xMm);
    showMillimetres(boxes_[HomeY], h->yMm);
}

std::optional<DeviceParams> DeviceParamsDialog::result() {
    DeviceParamInput in;
    in.jogStepMm = number(boxes_[JogStep]);
    in.startSpeed = number(boxes_[StartSpeed]);
    in.accel = number(boxes_[Accel]);
    in.maxSpeed = number(boxes_[MaxSpeed]);
    in.laserPercent = number(boxes_[Power]);
    in.homeSpeed = number(boxes_[HomeSpeed]);
    in.homeXMm = number(boxes_[HomeX]);
    in.homeYMm = number(boxes_[HomeY]);
    in.laserMode = mode_->currentIndex() == 0 ? 0 : 255;
    std::string error;
    // fromInput reports conversion errors; a record it does produce is then checked by
    // deviceParamsMisfit against the X scale and the document's speed factor, and an empty string
    // means it fits.
    auto p = fromInput(in, ws_.Config.PulsesPerMmX, ws_.Config.PulsesPerMmY, error);
    if (p) error = deviceParamsMisfit(*p, ws_.Config.PulsesPerMmX, ws_.Doc.SpeedFactor);
    if (p && error.empty()) return p;
    host_.message(error, MessageButtons::Ok, MessageIcon::Warning);
    // The box the message names takes the focus.
    const QString why = QString::fromStdString(error);
    // Captions without their colons, matched against the start of the message; when no caption
    // matches, the message is shown but no box takes the focus.
    const char* const captions[BoxCount] = {"点动步距", "初 速 度", "加 速 度",  "最高速度",
                                            "激光功率", "复位速度", "复位坐标X", "复位坐标Y"};
    for (int i = 0; i < BoxCount; ++i) {
        if (why.startsWith(QString::fromUtf8(captions[i]))) {
            boxes_[i]->setFocus();
            boxes_[i]->selectAll();
            break;
        }
    }
    return std::nullopt;
}

void DeviceParamsDialog::accept() {
    // result() has already shown its message on failure, so the dialog just stays open.
    if (!result()) return;
    QDialog::accept();
}

// ---------------------------------------------------------------- 通信设置

CommSettingsDialog::CommSettingsDialog(const Settings& settings, const DeviceDiscovery& discovery,
                                       Host& host, QWidget* parent)
    : QDialog(parent), discovery_(discovery), host_(host) {
    setObjectName(QStringLiteral("CommSettingsDialog"));
    setWindowTitle(uiText("通信设置"));
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    receive_ = new QLineEdit(QString::number(settings.ReceiveDelay), this);
    receive_->setObjectName(QStringLiteral("TextReceiveDelay"));
    send_ = new QLineEdit(QString::number(settings.SendDelay), this);
    send_->setObjectName(QStringLiteral("TextSendDelay"));
    ports_ = new QComboBox(this);
    ports_->setObjectName(QStringLiteral("ComboPort"));
    device_ = new QLineEdit(this);
    device_->setObjectName(QStringLiteral("TextOnlineDevice"));
    device_->setReadOnly(true);
    grid->addWidget(caption("接收缓冲时间(ms)：", this), 0, 0, Qt::AlignRight);
    grid->addWidget(receive_, 0, 1);
    grid->addWidget(caption("发送缓冲时间(ms)：", this), 1, 0, Qt::AlignRight);
    grid->addWidget(send_, 1, 1);
    grid->addWidget(caption("可用端口号COM：", this), 2, 0, Qt::AlignRight);
    grid->addWidget(ports_, 2, 1);
    grid->addWidget(caption("在线设备(编号)：", this), 3, 0, Qt::AlignRight);
    grid->addWidget(device_, 3, 1);
    outer->addLayout(grid);
    addOkCancel(*this, *outer);

    // Every port something is known of, with its number.
    const auto& names = discovery_.PortNames;
    // Index 0 is skipped and blank names are left out; each item stores its port number as data,
    // so chosenPort() stays correct across those gaps.
    for (std::size_t p = 1; p < names.size(); ++p) {
        const QString entry = QString::fromStdString(names[p]).trimmed();
        if (entry.isEmpty()) continue;
        ports_->addItem(QString::fromStdString(discovery_.portLabel(static_cast<int>(p))),
                        static_cast<int>(p));
    }
    // When the open port is not listed, findData gives -1, nothing is selected, and chosenPort()
    // returns 0.
    ports_->setCurrentIndex(ports_->findData(discovery_.openPort()));
    connect(ports_, &QComboBox::currentIndexChanged, this, [this] { showDevice(); });
    showDevice();
}

int CommSettingsDialog::chosenPort() const {
    return ports_->currentIndex() < 0 ? 0 : ports_->currentData().toInt();
}

void CommSettingsDialog::showDevice() {
    const int p = chosenPort();
    const auto& names = discovery_.PortNames;
    // Port 0 or a number past the list leaves the device box empty.
    device_->setText(p > 0 && p < static_cast<int>(names.size())
                         ? QString::fromStdString(names[static_cast<std::size_t>(p)]).trimmed()
                         : QString());
}

void CommSettingsDialog::accept() {
    const struct {
        QLineEdit* box;
        int* value;
    } delays[] = {{receive_, &receiveDelay_}, {send_, &sendDelay_}};
    // The receive delay is checked and stored before the send delay, so a bad send delay leaves
    // the receive value already updated.
    for (const auto& d : delays) {
        const double v = number(d.box);
        // Whole milliseconds, rounded; a second at most.
        if (!(v >= 0.0 && v <= 1000.0)) {
            host_.message(DelayRangeMessage, MessageButtons::Ok, MessageIcon::Warning);
            d.box->setFocus();
            d.box->selectAll();
            return;
        }
        *d.value = static_cast<int>(std::nearbyint(v));
    }
    QDialog::accept();
}

// ---------------------------------------------------------------- 添加网络设备

NetworkDeviceDialog::NetworkDeviceDialog(Host& host, QWidget* parent)
    : QDialog(parent), messages_(host) {
    setObjectName(QStringLiteral("NetworkDeviceDialog"));
    setWindowTitle(uiText("添加网络设备"));
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    host_ = new QLineEdit(this);
    host_->setObjectName(QStringLiteral("TextHost"));
    host_->setMinimumWidth(200);
    port_ = new QLineEdit(this);
    port_->setObjectName(QStringLiteral("TextPort"));
    port_->setMaxLength(5);
    grid->addWidget(caption("主机名或IP地址：", this), 0, 0, Qt::AlignRight);
    grid->addWidget(host_, 0, 1);
    grid->addWidget(caption("端口号：", this), 1, 0, Qt::AlignRight);
    grid->addWidget(port_, 1, 1);
    outer->addLayout(grid);
    addOkCancel(*this, *outer);
}

void NetworkDeviceDialog::accept() {
    std::string hostText = host_->text().trimmed().toStdString();
    // An IPv6 address may be typed with or without its brackets.
    if (hostText.find(':') != std::string::npos && hostText.front() != '[')
        hostText = "[" + hostText + "]";
    const std::string portText = port_->text().trimmed().toStdString();
    std::string error;
    // A host with a space, tab or slash is rejected without being parsed.
    const auto address = hostText.find_first_of(" \t/") == std::string::npos
                             ? parseHostPort(hostText + ":" + portText, error)
                             : std::nullopt;
    if (!address) {
        messages_.message(NetworkAddressMessage, MessageButtons::Ok, MessageIcon::Warning);
        // The box at fault: the host unless it is filled and the port is not a number.
        const bool portNumber = !portText.empty() && portText.size() <= 5 &&
                                portText.find_first_not_of("0123456789") == std::string::npos &&
                                std::stoi(portText) >= 1 && std::stoi(portText) <= 65535;
        QLineEdit* box = !hostText.empty() && !portNumber ? port_ : host_;
        box->setFocus();
        box->selectAll();
        return;
    }
    // The accepted address is stored in the form parseHostPort displays it.
    device_ = address->display();
    QDialog::accept();
}

}  // namespace lasmira

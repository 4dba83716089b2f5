/*
 * DeviceCommands owns the device stack and ties it to the window. The constructor builds, in
 * dependency order, the port provider, a DeviceLink on noLine_, discovery, the status poller,
 * machine control and the line poller, then connects the device combo, menu actions and machine
 * buttons. The combo shows discovery's items with an "add network device" entry placed before the
 * last one, and addItemIndex keeps the two indexings in step. Operations that talk to the device
 * release any held laser or jog and pause the status poller for their scope through
 * StatusPoller::Pause. The destructor takes the parts down again in reverse order.
 */
#include "ui/device_commands.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QSettings>
#include <QWidget>
#include <algorithm>

#include "device/param_io.h"
#include "device/qt_serial/network_devices.h"
#include "device/qt_serial/open_port.h"
#include "device/qt_serial/qt_ports.h"
#include "device/qt_serial/qt_serial_line.h"
#include "document/code_page.h"
#include "document/data_dir.h"
#include "ui/device_controls.h"
#include "ui/device_dialogs.h"
#include "ui/device_panel.h"
#include "ui/device_param_section.h"
#include "ui/qt_host.h"
#include "ui/translations.h"

namespace lasmira {

DeviceCommands::DeviceCommands(DeviceParts parts, QObject* parent)
    : QObject(parent), parts_(parts) {
    // runDialog is a member, so how dialogs run can be replaced. By default it is a modal exec().
    runDialog = [](QDialog& d) { return d.exec(); };
    ports_ = std::make_unique<QtPortProvider>(clock_, userDataDir() / "simulator.state");
    // The link starts on noLine_; a real line comes from attaching a port through discovery.
    link_ = std::make_unique<DeviceLink>(noLine_, parts_.host, clock_);
    DiscoveryHooks hooks;
    hooks.listChanged = [this] { showList(); };
    hooks.refreshFiles = [this] {
        if (refreshFiles_) refreshFiles_();
    };
    hooks.decodeName = [](const std::string& bytes) { return fromFixedCodePageField(bytes); };
    hooks.networkChosen = [this](const std::string& label) {
        NetworkDevices::saveChosen(parts_.store, label);
    };
    // Remembered network devices and the last choice are loaded before discovery is built, so its
    // first list already includes them.
    const NetworkDevices remembered = NetworkDevices::load(parts_.store);
    ports_->setNetworkDevices(remembered.devices);
    discovery_ =
        std::make_unique<DeviceDiscovery>(*link_, parts_.host, clock_, *ports_, parts_.ws.Config,
                                          parts_.ws.Doc.SpeedFactor, std::move(hooks));
    discovery_->setNetworkChoice(remembered.chosen);
    StatusView view;
    view.state = [this](const std::string& l, const std::string& p) { setState(l, p); };
    view.currentRun = [this](const std::string& t) { parts_.panel4.setText(uiText(t)); };
    view.lastRun = [this](const std::string& t) { parts_.panel5.setText(uiText(t)); };
    view.downloadEnabled = [this](bool on) {
        parts_.actions[ActionId::ButtonDataOut]->setEnabled(on);
    };
    // When the device becomes ready, the parameter section's Command12_Click runs.
    view.deviceReady = [this] { Command12_Click(); };
    poller_ = std::make_unique<StatusPoller>(*link_, *discovery_, clock_, std::move(view));
    machine_ = std::make_unique<MachineControl>(*link_, parts_.host);
    // Every machine action is reported to the poller.
    machine_->taken = [this](MachineAction a) { poller_->noteAction(a); };
    linePoller_ = std::make_unique<LinePoller>(*link_);
    parts_.controls.setControl(machine_.get());

    section_ = new DeviceParamSection(parts_.panel.paramsFrame(), parts_.ws, parts_.host, *link_);

    QComboBox* combo = parts_.panel.imageCombo2();
    // QComboBox::activated fires only on a user choice, not on programmatic index changes.
    connect(combo, &QComboBox::activated, this, [this](int index) { ImageCombo2_Click(index); });
    parts_.actions.onTriggered(ActionId::FileSerial, this, [this] { showCommSettings(); });
    parts_.actions.onTriggered(ActionId::SetDevice, this, [this] { showDeviceParams(); });
    const std::pair<ActionId, ActionId> machine[] = {
        {ActionId::MachineStart, ActionId::ButtonStart},
        {ActionId::MachinePause, ActionId::ButtonPause},
        {ActionId::MachineStop, ActionId::ButtonStop}};
    const MachineAction what[] = {MachineAction::Start, MachineAction::Pause, MachineAction::Stop};
    // i indexes both arrays, so each menu item and its button run the same machine action.
    for (int i = 0; i < 3; ++i) {
        const MachineAction a = what[i];
        // Results are not reported; the status label tells whether a device is ready.
        parts_.actions.bind(machine[i].first, machine[i].second, this,
                            [this, a] { machine_->act(a); });
    }
    showList();
}

DeviceCommands::~DeviceCommands() {
    // Program exit: a held laser or jog is released while the link still exists.
    releaseHeld();
    // The controls stop using machine_ before it is destroyed on the next lines.
    parts_.controls.setControl(nullptr);
    linePoller_.reset();
    machine_.reset();
    poller_.reset();
    discovery_.reset();
}

sim::Simulator* DeviceCommands::simulator() const { return discovery_->simulator(); }

void DeviceCommands::releaseHeld() { parts_.controls.releaseHeld(); }

// The delays are copied from the configuration onto the link. This runs before every scan and
// after the communication settings are accepted.
void DeviceCommands::applyDelays() {
    link_->ReceiveDelay = parts_.ws.Config.ReceiveDelay;
    link_->SendDelay = parts_.ws.Config.SendDelay;
}

void DeviceCommands::Timer1_Timer() { poller_->Timer1_Timer(); }

void DeviceCommands::setState(const std::string& label4, const std::string& panel1) {
    parts_.panel.label4()->setText(uiText(label4));
    parts_.panel1.setText(uiText(panel1));
}

// showingList_ makes ImageCombo2_Click ignore combo signals during the rebuild. The combo is
// cleared only when its keys differ from the new list; otherwise items are updated in place, which
// keeps the combo's own state. With discovery items d0, d1, d2, the add index is 2 and the combo
// shows d0, d1, add, d2. An empty discovery list shows no add entry.
void DeviceCommands::showList() {
    QComboBox* combo = parts_.panel.imageCombo2();
    showingList_ = true;
    std::vector<DeviceListItem> items = discovery_->items();
    const int add = addItemIndex();
    if (add >= 0)
        items.insert(items.begin() + add, {AddNetworkItemKey, AddNetworkItemText, "S7", ""});
    bool same = combo->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < combo->count(); ++i)
        same =
            combo->itemData(i).toString().toStdString() == items[static_cast<std::size_t>(i)].key;
    if (!same) combo->clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DeviceListItem& it = items[i];
        const QIcon icon = parts_.images.ImageList1.icon(QString::fromStdString(it.image));
        const QString text = uiText(it.text);
        const int at = static_cast<int>(i);
        if (!same)
            combo->addItem(icon, text, QString::fromStdString(it.key));
        else {
            combo->setItemIcon(at, icon);
            combo->setItemText(at, text);
        }
        combo->setItemData(at, uiText(it.tooltip), Qt::ToolTipRole);
    }
    const int selected = discovery_->selected();
    // Discovery indexes at or after the add entry shift up by one: with the add entry at 2,
    // selection 2 becomes combo index 3, while selection 1 stays 1.
    combo->setCurrentIndex(add >= 0 && selected >= add ? selected + 1 : selected);
    combo->setProperty("tag", QString::fromStdString(discovery_->openKey()));
    // The window's "tag" is "S" while a scan runs and empty otherwise. The combo's tag holds the
    // open port's key.
    parts_.window.setProperty("tag", discovery_->scanning() ? QStringLiteral("S") : QString());
    showingList_ = false;
}

void DeviceCommands::ScanPorts() {
    releaseHeld();
    // The poller stays paused until this function returns, so it cannot talk to the device during
    // the scan.
    StatusPoller::Pause pause(*poller_);
    applyDelays();
    discovery_->ScanPorts();
}

void DeviceCommands::ImageCombo2_Click(int index) {
    if (showingList_) return;
    const int add = addItemIndex();
    if (add >= 0 && index == add) {
        addNetworkDevice();
        return;
    }
    // Combo indexes after the add entry shift back down, so combo index 3 becomes discovery index
    // 2.
    chooseItem(add >= 0 && index > add ? index - 1 : index);
}

int DeviceCommands::addItemIndex() const {
    const auto& items = discovery_->items();
    // This is -1 for an empty list, meaning there is no add entry.
    return items.empty() ? -1 : static_cast<int>(items.size()) - 1;
}

void DeviceCommands::chooseItem(int index) {
    releaseHeld();
    StatusPoller::Pause pause(*poller_);
    discovery_->ImageCombo2_Click(index);
    // If the chosen device is ready at once, its parameters are handled through Command12_Click.
    if (link_->DeviceReady) Command12_Click();
}

void DeviceCommands::addNetworkDevice() {
    // The combo shows the open port again whatever the dialog's outcome.
    showList();
    if (discovery_->scanning()) {
        parts_.host.message(ScanRunningMessage, MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    NetworkDeviceDialog dialog(parts_.host, &parts_.window);
    if (runDialog(dialog) != QDialog::Accepted) return;
    if (link_->LinkBusy()) {
        parts_.host.message("设备正忙，请稍候再试", MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    // A device name is stored only if it is not yet in the list. It is then chosen, and a full
    // scan connects to it.
    std::vector<std::string> devices = ports_->networkDevices();
    if (std::find(devices.begin(), devices.end(), dialog.device()) == devices.end()) {
        devices.push_back(dialog.device());
        NetworkDevices::saveDevices(parts_.store, devices);
        ports_->setNetworkDevices(devices);
    }
    discovery_->setNetworkChoice(dialog.device());
    ScanPorts();
}

bool DeviceCommands::attachDevice(const QString& port, QString& error) {
    releaseHeld();
    if (link_->LinkBusy()) {
        error = uiText("设备正忙，请稍候再试");
        return false;
    }
    StatusPoller::Pause pause(*poller_);
    const std::string name = port.toStdString();
    // The port name serves as both fields of PortInfo. Whether it is a simulator port is judged
    // from the name.
    PortInfo info{name, name, isSimulatorPort(name)};
    OpenedLine opened = ports_->open(info, parts_.host);
    std::string why;
    if (!discovery_->attach(name, std::move(opened), why)) {
        error = uiText(why);
        return false;
    }
    return true;
}

void DeviceCommands::Command12_Click() { section_->Command12_Click(); }

void DeviceCommands::showCommSettings() {
    if (discovery_->scanning()) {
        parts_.host.message(ScanRunningMessage, MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    CommSettingsDialog dialog(parts_.ws.Config, *discovery_, parts_.host, &parts_.window);
    if (runDialog(dialog) != QDialog::Accepted) return;
    // The delays are stored and applied even when no port is chosen.
    parts_.ws.Config.ReceiveDelay = dialog.receiveDelay();
    parts_.ws.Config.SendDelay = dialog.sendDelay();
    applyDelays();
    const int p = dialog.chosenPort();
    if (p <= 0) return;
    // The port number becomes a key such as "P3" for 3. A key missing from the list is ignored
    // without a message.
    const std::string key = "P" + std::to_string(p);
    const auto& items = discovery_->items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].key != key) continue;
        chooseItem(static_cast<int>(i));
        break;
    }
}

void DeviceCommands::showDeviceParams() {
    DeviceParams shown = parts_.ws.Config.Device;
    {
        // The inner scope resumes the poller while the dialog is open. If reading fails (a nonzero
        // result), the configured parameters are shown and the speed factor is left unchanged.
        StatusPoller::Pause pause(*poller_);
        DeviceParams fresh;
        double factor = parts_.ws.Doc.SpeedFactor;
        if (ReadDeviceParams(*link_, parts_.host, parts_.ws.Config.PulsesPerMmX, fresh, factor,
                             false) == 0) {
            parts_.ws.Doc.SpeedFactor = factor;
            shown = fresh;
        }
    }
    DeviceParamsDialog dialog(shown, parts_.ws, parts_.host, *link_, &parts_.window);
    if (runDialog(dialog) != QDialog::Accepted) return;
    const std::optional<DeviceParams> p = dialog.result();
    if (!p) return;
    parts_.ws.Config.Device = *p;
    // This pause lasts to the end of the function, covering both the write and the Command12_Click
    // that follows it.
    StatusPoller::Pause pause(*poller_);
    // Silent on success; a failure is not kept from the operator.
    WriteDeviceParams(link_.get(), parts_.ws.Config, parts_.ws.Doc.SpeedFactor, parts_.host,
                      Report::Failures);
    Command12_Click();
}

}  // namespace lasmira

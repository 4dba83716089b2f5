/*
 * Finds the controller among the ports a PortProvider lists and keeps the port list shown to the
 * operator. ScanPorts opens each non-simulator port once, asks it for the device name, records a
 * status per port in PortNames (slot 0 holds the saved choice), builds items_ from keys P<n> plus
 * a refresh item, and then opens one chosen port. A click in the list or attach swaps the open
 * line; ProbeDevice must pass before a chosen port is marked ready. The link holds either line_ or
 * closed_, and the constructor's hooks route name answers and lost-device events to the open port.
 */
#include "device/discovery.h"

#include <algorithm>

#include "device/param_io.h"
#include "device/protocol.h"

namespace lasmira {

namespace {

// Strips spaces, tabs and line ends at both ends; an all-blank string becomes empty.
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Trailing NULs and blanks pad a device name.
std::string asciiName(const std::string& bytes) {
    // NUL becomes a space so trailing padding trims away, and any other control or non-ASCII byte
    // becomes '?'. Example: ABC followed by two NULs gives ABC.
    std::string out;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        out.push_back(u == 0 ? ' ' : (u < 0x20 || u > 0x7E) ? '?' : c);
    }
    return trimmed(out);
}

}  // namespace

DeviceDiscovery::DeviceDiscovery(DeviceLink& link, Host& host, Clock& clock, PortProvider& ports,
                                 Settings& settings, double& speedFactor, DiscoveryHooks hooks)
    : link_(link),
      host_(host),
      clock_(clock),
      provider_(ports),
      settings_(settings),
      speedFactor_(speedFactor),
      hooks_(std::move(hooks)) {
    // The link starts on the closed line, so nothing reaches a port until one is opened.
    link_.setLine(closed_);
    link_.hooks().deviceName = [this](const std::string& name16) {
        // Names arriving while no port is open, or for a slot past the list, are dropped.
        if (openPort_ <= 0 || openPort_ >= static_cast<int>(PortNames.size())) return;
        std::string name =
            hooks_.decodeName ? trimmed(hooks_.decodeName(name16)) : asciiName(name16);
        // A blank name still marks a device that answered.
        PortNames[static_cast<std::size_t>(openPort_)] = name.empty() ? PortAnonymous : name;
    };
    link_.hooks().deviceLost = [this] { markNoDevice(); };
    if (!settings_.PortName.empty()) PortNames[0] = settings_.PortName;
}

DeviceDiscovery::~DeviceDiscovery() {
    // The hooks capture this, so they are cleared first, and the link is moved off line_ before
    // line_ is destroyed with the object.
    link_.hooks().deviceName = nullptr;
    link_.hooks().deviceLost = nullptr;
    link_.setLine(closed_);
    if (line_) line_->setRts(false);
}

int DeviceDiscovery::portOfKey(const std::string& key) {
    // At most three digits after P are read: P12 gives 12, P1234 gives 123, and P, Px or P0 give
    // 0, which callers take as no port.
    if (key.size() < 2 || key[0] != 'P') return 0;
    int p = 0;
    for (std::size_t i = 1; i < key.size() && i <= 3; ++i) {
        if (key[i] < '0' || key[i] > '9') return 0;
        p = p * 10 + (key[i] - '0');
    }
    return p;
}

std::string DeviceDiscovery::portLabel(int p) const {
    if (p >= 1 && p <= static_cast<int>(ports_.size()))
        return ports_[static_cast<std::size_t>(p - 1)].label;
    return "COM" + std::to_string(p);
}

int DeviceDiscovery::indexOfKey(const std::string& key) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].key == key) return static_cast<int>(i);
    return -1;
}

void DeviceDiscovery::changed() {
    if (hooks_.listChanged) hooks_.listChanged();
}

void DeviceDiscovery::waitMs(int ms) {
    // Pending events keep running through the pause; with a ManualClock each tick moves time on,
    // so the loop still ends.
    const std::int64_t start = clock_.nowMs();
    while (clock_.nowMs() - start < ms) {
        host_.processEvents();
        clock_.tick();
    }
}

void DeviceDiscovery::setPortName0(const std::string& v) {
    PortNames[0] = v;
    settings_.PortName = v;
}

void DeviceDiscovery::choosePort(int p) {
    const PortInfo& port = ports_[static_cast<std::size_t>(p - 1)];
    if (port.network) {
        // The settings file has room for a port number only; the label goes
        // to the hook's store and the local choice stays as it was.
        PortNames[0] = port.label;
        networkChoice_ = port.label;
    } else {
        // The simulator is saved as SimulatorPortNumber and other local ports as their number;
        // clearing networkChoice_ tells the hook that no network port is chosen.
        setPortName0(port.simulator ? SimulatorPortNumber : std::to_string(p));
        networkChoice_.clear();
    }
    if (hooks_.networkChosen) hooks_.networkChosen(networkChoice_);
}

void DeviceDiscovery::releaseRetired() {
    if (!link_.LinkBusy()) retired_.clear();
}

void DeviceDiscovery::closePort() {
    if (line_) {
        line_->setRts(false);
        link_.setLine(closed_);
        // A transaction still running on the old line (events run inside
        // it) must find it alive; it fails at its next call.
        if (link_.LinkBusy())
            retired_.push_back(std::move(line_));
        else
            line_.reset();
    }
    // Cleared even when no line was open, so hooks that check openPort_ ignore late events.
    simulator_ = nullptr;
    openPort_ = 0;
}

void DeviceDiscovery::usePort(int p, OpenedLine opened) {
    // Every caller closes the previous port first, so line_ is empty here, and the link is
    // switched only once the new line is owned.
    line_ = std::move(opened.line);
    simulator_ = opened.simulator;
    openPort_ = p;
    link_.setLine(*line_);
}

bool DeviceDiscovery::openPortNumber(int p) {
    if (p < 1 || p > static_cast<int>(ports_.size())) return false;
    OpenedLine opened = provider_.open(ports_[static_cast<std::size_t>(p - 1)], host_);
    if (opened.status != PortStatus::Opened || !opened.line) return false;
    usePort(p, std::move(opened));
    return true;
}

void DeviceDiscovery::ScanPorts() {
    // Flags, the open port and the list are reset before probing; PortNames gets slot 0 plus one
    // slot per port, with 0 in slot 0 when nothing is saved.
    scanning_ = true;
    link_.Formatting = false;
    link_.DeviceReady = false;
    closePort();
    ports_ = provider_.ports();
    PortNames.assign(ports_.size() + 1, std::string());
    PortNames[0] = settings_.PortName.empty() ? "0" : settings_.PortName;
    items_.clear();
    selected_ = -1;
    openKey_.clear();
    changed();

    // Network ports that could not be opened (listed as without a device).
    std::vector<bool> unreachable(ports_.size(), false);
    for (std::size_t i = 0; i < ports_.size(); ++i) {
        const int p = static_cast<int>(i) + 1;
        if (ports_[i].simulator) {
            // Listed, never asked unasked-for: the simulator is opened only
            // when it is the chosen port.
            PortNames[i + 1] = PortSimulator;
            continue;
        }
        OpenedLine opened = provider_.open(ports_[i], host_);
        if (opened.status == PortStatus::InUse) {
            PortNames[i + 1] = PortHeld;
            continue;
        }
        if (opened.status != PortStatus::Opened || !opened.line) {
            // A local port that does not open does not exist; a network
            // device the operator added stays listed, to be chosen again.
            if (ports_[i].network) {
                PortNames[i + 1] = PortNoDevice;
                unreachable[i] = true;
            }
            continue;
        }
        usePort(p, std::move(opened));
        host_.processEvents();
        // A failed transaction marks the port as without a device; an answer whose length is not
        // NameAnswerBytes, or after which the name hook left the slot empty, marks an anonymous
        // device.
        link_.Request = frame(Cmd::DeviceName);
        const std::int16_t r = link_.Transact(TransactMode::AwaitAnswer);
        if (r != TransactOk)
            PortNames[i + 1] = PortNoDevice;
        else if (link_.AnswerTop + 1 != static_cast<int>(NameAnswerBytes) ||
                 PortNames[i + 1].empty())
            PortNames[i + 1] = PortAnonymous;
        // Each port is closed after its probe, so at most one is open during the scan.
        closePort();
    }

    // The list: every port that exists, then the refresh item.
    std::vector<int> devicePorts;
    int firstFree = 0;
    int simPort = 0;
    int networkPort = 0;
    for (std::size_t i = 0; i < ports_.size(); ++i) {
        const int p = static_cast<int>(i) + 1;
        const std::string status = trimmed(PortNames[i + 1]);
        // An empty status means a local port that did not open; it is left out of the list.
        if (status.empty()) continue;
        items_.push_back(
            {"P" + std::to_string(p), portLabel(p) + "(" + status + ")", "S5", ports_[i].path});
        // The remembered network port counts only when it was reachable and not in use; with
        // duplicate labels the last match wins.
        if (ports_[i].network && !networkChoice_.empty() && ports_[i].label == networkChoice_ &&
            !unreachable[i] && status != PortHeld)
            networkPort = p;
        // Network ports without a device never become a fallback, and held ports are never chosen.
        if (ports_[i].simulator)
            simPort = p;
        else if (status == PortNoDevice) {
            // An empty network port is opened only when it was the choice.
            if (firstFree == 0 && !ports_[i].network) firstFree = p;
        } else if (status != PortHeld) {
            devicePorts.push_back(p);
        }
    }

    int chosen = 0;
    const std::string saved = trimmed(PortNames[0]);
    // Priority: the network choice, then the simulator if it was saved, then the saved number if
    // that port has a device, else the first device port, else the first free local port. Example:
    // saved 5 with device ports 2 and 5 picks 5; saved 3 picks 2.
    if (networkPort != 0) {
        chosen = networkPort;
    } else if (saved == SimulatorPortNumber && simPort != 0) {
        chosen = simPort;
    } else if (!devicePorts.empty()) {
        const int want = std::atoi(saved.c_str());
        chosen = std::find(devicePorts.begin(), devicePorts.end(), want) != devicePorts.end()
                     ? want
                     : devicePorts.front();
    } else {
        chosen = firstFree;
    }

    items_.push_back({RefreshItemKey, RefreshItemText, "S7", ""});
    // Having no candidate shows a critical message, while a candidate that fails to open is
    // dropped silently; either way the saved choice becomes 0 and the refresh item is selected.
    if (chosen == 0 || !openPortNumber(chosen)) {
        if (chosen == 0) host_.message(NoPortMessage, MessageButtons::Ok, MessageIcon::Critical);
        setPortName0("0");
        selected_ = static_cast<int>(items_.size()) - 1;
        link_.DeviceReady = false;
        scanning_ = false;
        changed();
        return;
    }
    // The scan opens and saves the chosen port but does not probe it, so DeviceReady stays false.
    choosePort(chosen);
    openKey_ = "P" + std::to_string(chosen);
    selected_ = indexOfKey(openKey_);
    link_.DeviceReady = false;
    scanning_ = false;
    changed();
}

std::int16_t DeviceDiscovery::ReadDeviceName() {
    link_.Request = frame(Cmd::DeviceName);
    const std::int16_t r = link_.Transact(TransactMode::AwaitAnswer);
    // A successful answer of the right length leaves whatever name the hook stored.
    if (openPort_ > 0 && openPort_ < static_cast<int>(PortNames.size())) {
        auto& entry = PortNames[static_cast<std::size_t>(openPort_)];
        if (r != TransactOk)
            entry = PortNoDevice;
        else if (link_.AnswerTop + 1 != static_cast<int>(NameAnswerBytes))
            entry = PortAnonymous;
    }
    return r;
}

bool DeviceDiscovery::probeHandshake() {
    SerialLine& line = link_.line();
    if (!line.isOpen()) return false;
    // 1. A running job is not disturbed.
    const auto lines = line.modemLines();
    if (!lines || lines->dsr) return false;
    // 2, 3. Something must take the line when asked.
    if (!line.setRts(true)) return false;
    bool cts = false;
    // CTS is polled for up to 31 wait turns; without it RTS is dropped again.
    for (int i = 0; i < 31 && !cts; ++i) {
        host_.processEvents();
        clock_.tick();
        const auto m = line.modemLines();
        cts = m && m->cts;
    }
    if (!cts) {
        line.setRts(false);
        return false;
    }
    // RTS is set low on each of another 31 turns, leaving the line released after a short pause.
    for (int i = 0; i < 31; ++i) {
        host_.processEvents();
        clock_.tick();
        line.setRts(false);
    }
    // 4.
    if (trimmed(PortNames[0]) == "0" || openPort_ == 0) return false;
    return ReadSystemParams(&link_, settings_, host_, Report::Silent) != 2;
}

bool DeviceDiscovery::probeDeviceParams() {
    // The read goes into copies, so a failed read keeps the stored parameters and speed factor.
    DeviceParams read = settings_.Device;
    double factor = speedFactor_;
    if (ReadDeviceParams(link_, host_, settings_.PulsesPerMmX, read, factor, false) != 0)
        return false;
    settings_.Device = read;
    speedFactor_ = factor;
    if (hooks_.deviceParamsRead) hooks_.deviceParamsRead();
    return true;
}

void DeviceDiscovery::probeFiles() {
    if (hooks_.refreshFiles) hooks_.refreshFiles();
}

void DeviceDiscovery::probeName() { ReadDeviceName(); }

bool DeviceDiscovery::ProbeDevice() {
    if (!probeHandshake()) return false;
    // 5.
    waitMs(ProbePauseMs);
    // Files and the name are still read when this fails; only this result decides readiness.
    const bool deviceRead = probeDeviceParams();
    waitMs(ProbePauseMs);
    probeFiles();
    waitMs(ProbePauseMs);
    probeName();
    // 6.
    if (!deviceRead) return false;
    markReady();
    return true;
}

void DeviceDiscovery::markReady() {
    // The text is rebuilt from the port's slot, picking up a name the hook stored during the
    // probe.
    const int i = indexOfKey("P" + std::to_string(openPort_));
    if (i < 0) return;
    auto& item = items_[static_cast<std::size_t>(i)];
    item.image = "S6";
    item.text =
        portLabel(openPort_) + "(" + trimmed(PortNames[static_cast<std::size_t>(openPort_)]) + ")";
    changed();
}

void DeviceDiscovery::markNoDevice() {
    if (openPort_ <= 0 || openPort_ >= static_cast<int>(PortNames.size())) return;
    PortNames[static_cast<std::size_t>(openPort_)] = PortNoDevice;
    const int i = indexOfKey("P" + std::to_string(openPort_));
    if (i < 0) return;
    auto& item = items_[static_cast<std::size_t>(i)];
    item.image = "S5";
    item.text = portLabel(openPort_) + "(" + PortNoDevice + ")";
    changed();
}

void DeviceDiscovery::ImageCombo2_Click(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    const std::string key = items_[static_cast<std::size_t>(index)].key;
    // Leaving a ready device that is sending, awaiting an answer or scanning needs confirmation;
    // any answer but Yes restores the selection to the open port.
    if (link_.DeviceReady && (link_.Sending || link_.ReceivePending || scanning_)) {
        if (host_.message(SwitchWhileBusyQuestion, MessageButtons::YesNo, MessageIcon::Warning) !=
            Answer::Yes) {
            selected_ = indexOfKey(openKey_);
            changed();
            return;
        }
    }
    if (key == RefreshItemKey) {
        ScanPorts();
        return;
    }
    const int p = portOfKey(key);
    if (p == 0) return;
    // Remembered before closing, so a failed open can return to it.
    const int previous = portOfKey(openKey_);
    closePort();
    link_.DeviceReady = false;
    if (!openPortNumber(p)) {
        // Back to the port that was open, without a message.
        if (previous != 0) openPortNumber(previous);
        selected_ = indexOfKey(openKey_);
        changed();
        return;
    }
    choosePort(p);
    openKey_ = key;
    selected_ = index;
    // The list is redrawn and events run before the probe, whose result alone sets DeviceReady.
    changed();
    host_.processEvents();
    link_.DeviceReady = ProbeDevice();
}

bool DeviceDiscovery::attach(const std::string& portName, OpenedLine opened, std::string& error) {
    if (opened.status != PortStatus::Opened || !opened.line) {
        error = opened.error.empty() ? "cannot open " + portName : opened.error;
        return false;
    }
    closePort();
    link_.DeviceReady = false;
    // The port joins the list before the refresh item.
    const bool sim = opened.simulator != nullptr;
    ports_.push_back({portName, portName, sim});
    const int p = static_cast<int>(ports_.size());
    PortNames.resize(ports_.size() + 1);
    PortNames[static_cast<std::size_t>(p)] = sim ? PortSimulator : PortNoDevice;
    // The refresh item is kept last: it is added if missing, and the new port is inserted just
    // before it.
    if (items_.empty() || items_.back().key != RefreshItemKey)
        items_.push_back({RefreshItemKey, RefreshItemText, "S7", ""});
    items_.insert(items_.end() - 1,
                  {"P" + std::to_string(p),
                   portName + "(" + PortNames[static_cast<std::size_t>(p)] + ")", "S5", portName});
    // The attached port is opened but neither probed nor written to the settings, since choosePort
    // is not called.
    usePort(p, std::move(opened));
    openKey_ = "P" + std::to_string(p);
    selected_ = indexOfKey(openKey_);
    changed();
    return true;
}

}  // namespace lasmira

#include "cli/machine_command.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstdio>
#include <map>

#include "cli/cli_host.h"
#include "cli/data_files.h"
#include "device/answers.h"
#include "device/machine_control.h"
#include "device/params.h"

namespace lasmira::cli {

namespace {

constexpr int ExitOk = 0, ExitFailed = 1, ExitUsage = 2;

const std::map<std::string, MachineAction>& actions() {
    static const std::map<std::string, MachineAction> a = {{"start", MachineAction::Start},
                                                           {"pause", MachineAction::Pause},
                                                           {"stop", MachineAction::Stop},
                                                           {"home", MachineAction::Home},
                                                           {"frame", MachineAction::Frame}};
    return a;
}

std::string hexText(const Bytes& b) {
    std::string s;
    char buf[4];
    for (std::size_t i = 0; i < b.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", b[i]);
        if (i) s += ' ';
        s += buf;
    }
    return s;
}

void report(std::ostream& out, bool json, const std::string& command,
            const std::vector<Bytes>& sent) {
    if (json) {
        out << "{\"command\":\"" << command << "\",\"sent\":[";
        for (std::size_t i = 0; i < sent.size(); ++i)
            out << (i ? "," : "") << '"' << hexText(sent[i]) << '"';
        out << "]}\n";
        return;
    }
    for (const Bytes& b : sent) out << "sent: " << hexText(b) << '\n';
}

std::optional<HeldButton> jogButton(const std::string& axis, const std::string& sign) {
    if (axis == "x") return sign == "+" ? HeldButton::JogRight : HeldButton::JogLeft;
    return sign == "+" ? HeldButton::JogUp : HeldButton::JogDown;
}

// Reads the file's fields over the current values; false with a message when
// the file is not a JSON object of numbers with known keys.
bool readInput(const std::string& path, DeviceParamInput& in, std::string& why) {
    QFile f(QString::fromStdString(path));
    if (!isRegularFile(std::u8string(path.begin(), path.end())) || !f.open(QIODevice::ReadOnly)) {
        why = "cannot read " + path;
        return false;
    }
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        why = path + " is not a JSON object";
        return false;
    }
    const std::map<std::string, double*> fields = {
        {"jogStepMm", &in.jogStepMm}, {"startSpeed", &in.startSpeed},
        {"accel", &in.accel},         {"maxSpeed", &in.maxSpeed},
        {"homeSpeed", &in.homeSpeed}, {"homeXMm", &in.homeXMm},
        {"homeYMm", &in.homeYMm},     {"laserPowerPercent", &in.laserPercent}};
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const std::string key = it.key().toStdString();
        if (!it.value().isDouble()) {
            why = key + " must be a number";
            return false;
        }
        const double v = it.value().toDouble();
        if (key == "laserMode") {
            if (v != 0.0 && v != 255.0) {
                why = "laserMode must be 0 (自动模式) or 255 (手动模式)";
                return false;
            }
            in.laserMode = static_cast<int>(v);
        } else if (const auto f2 = fields.find(key); f2 != fields.end()) {
            *f2->second = v;
        } else {
            why = "unknown field " + key;
            return false;
        }
    }
    return true;
}

int setParams(const std::string& path, const MachineOptions& options, DeviceLink& link,
              std::ostream& out, std::ostream& err) {
    auto exchange = [&](Bytes request) {
        link.Request = std::move(request);
        const std::int16_t r = link.Transact(TransactMode::AwaitAnswer);
        if (r != TransactOk) reportNoResponse(err, link, r);
        return r == TransactOk;
    };
    if (!exchange(frame(Cmd::ReadSystemParams))) return ExitFailed;
    const auto sys = parseSystemParams(link.Answer, link.DeviceError);
    if (!sys.params) {
        err << "lasmira-cli: 提取系统参数失败，错误号：" << sys.code << '\n';
        return ExitFailed;
    }
    const double ppmX = sys.params->pulsesPerMmX(), ppmY = sys.params->pulsesPerMmY();
    if (!exchange(frame(Cmd::ReadDeviceParams))) return ExitFailed;
    const auto cur = parseDeviceParams(link.Answer, link.DeviceError, ppmX);
    if (!cur.params) {
        err << "lasmira-cli: 提取设备参数失败，错误号：" << cur.code << '\n';
        return ExitFailed;
    }
    DeviceParamInput in = toInput(*cur.params, ppmX, ppmY);
    std::string why;
    if (!readInput(path, in, why)) {
        err << "lasmira-cli: " << why << '\n';
        return ExitUsage;
    }
    const auto p = fromInput(in, ppmX, ppmY, why);
    if (p) why = deviceParamsMisfit(*p, ppmX, cur.speedFactor);
    if (!p || !why.empty()) {
        err << "lasmira-cli: " << why << '\n';
        return ExitFailed;
    }
    const Bytes request = writeDeviceParamsRequest(encodeDeviceParams(*p, ppmX, cur.speedFactor));
    if (!exchange(request)) return ExitFailed;
    if (link.DeviceError != 0) {
        err << "lasmira-cli: 提交设备参数失败，错误号：" << int(link.DeviceError) << '\n';
        return ExitFailed;
    }
    report(out, options.json, "set-params", {request});
    return ExitOk;
}

}  // namespace

bool isMachineCommand(const std::string& c) {
    return actions().count(c) || c == "jog" || c == "set-params";
}

bool checkMachineWords(const std::vector<std::string>& w, std::string& why) {
    if (actions().count(w[0])) {
        if (w.size() == 1) return true;
        why = w[0] + " takes no arguments";
    } else if (w[0] == "jog") {
        if (w.size() == 3 && (w[1] == "x" || w[1] == "y") && (w[2] == "+" || w[2] == "-"))
            return true;
        why = "jog needs an axis (x or y) and a direction (+ or -)";
    } else if (w[0] == "set-params") {
        if (w.size() == 2) return true;
        why = "set-params needs a JSON file";
    }
    return false;
}

int runMachineCommand(const std::vector<std::string>& words, const MachineOptions& options,
                      DeviceLink& link, Host& host, Clock& clock, std::ostream& out,
                      std::ostream& err) {
    const std::string& command = words[0];
    if (command == "set-params") return setParams(words[1], options, link, out, err);
    MachineControl control(link, host);
    if (const auto a = actions().find(command); a != actions().end()) {
        const std::int16_t r = control.act(a->second);
        if (r != TransactOk) {
            reportNoResponse(err, link, r);
            return ExitFailed;
        }
        report(out, options.json, command, {machineRequest(a->second)});
        return ExitOk;
    }
    // jog
    const HeldButton button = *jogButton(words[1], words[2]);
    std::vector<Bytes> sent{pressRequest(button, options.step)};
    const std::int16_t pressed = control.press(button, options.step);
    if (!options.step) {
        // The move lasts while the "button" is held; the stop goes out even
        // when the press failed, since the controller may have taken it.
        const std::int64_t end = clock.nowMs() + (pressed == TransactOk ? options.holdMs : 0);
        while (clock.nowMs() < end) {
            link.serviceLine();
            clock.tick();
        }
        control.release(button);
        sent.push_back(*releaseRequest(button, false));
        if (control.ReleaseResult != TransactOk) {
            reportNoResponse(err, link, control.ReleaseResult);
            return ExitFailed;
        }
    }
    if (pressed != TransactOk) {
        reportNoResponse(err, link, pressed);
        return ExitFailed;
    }
    report(out, options.json, "jog", sent);
    return ExitOk;
}

}  // namespace lasmira::cli

/*
 * Runs the manual machine commands over a DeviceLink: the five one-shot actions, a jog, and the
 * device-parameter write. isMachineCommand and checkMachineWords vet the words first, because
 * runMachineCommand indexes words[1] and words[2] without checking them. set-params reads the
 * system and device parameter records, merges a JSON file over the current values through
 * printedParams and readInput, writes the result, then reads it back and compares it byte by byte.
 * A command that succeeds reports the request bytes it sent, as hex text or as JSON.
 */
#include "cli/machine_command.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "cli/cli_host.h"
#include "cli/data_files.h"
#include "cli/stop_signals.h"
#include "device/answers.h"
#include "device/machine_control.h"
#include "device/params.h"

namespace lasmira::cli {

namespace {

// ExitUsage covers bad words and also a bad input file, through the usage flag of readInput.
constexpr int ExitOk = 0, ExitFailed = 1, ExitUsage = 2;

// A function-local static, so the map is built once on first use. Its keys are the command words
// that take no arguments.
const std::map<std::string, MachineAction>& actions() {
    static const std::map<std::string, MachineAction> a = {{"start", MachineAction::Start},
                                                           {"pause", MachineAction::Pause},
                                                           {"stop", MachineAction::Stop},
                                                           {"home", MachineAction::Home},
                                                           {"frame", MachineAction::Frame}};
    return a;
}

// Produces uppercase hex with a space between bytes, so bytes 0x0A 0xFF give "0A FF". buf holds
// two digits and the terminator.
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

// The command and hex strings are written without escaping. The only commands passed here are the
// fixed command words, and the hex text holds only hex digits and spaces.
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

// Any axis but "x" is taken as y, and any sign but "+" as the negative direction.
// checkMachineWords has already limited them to x/y and +/-. Both branches return a value.
std::optional<HeldButton> jogButton(const std::string& axis, const std::string& sign) {
    if (axis == "x") return sign == "+" ? HeldButton::JogRight : HeldButton::JogLeft;
    return sign == "+" ? HeldButton::JogUp : HeldButton::JogDown;
}

// What `params --json` prints for the device parameters `p`: a field of the
// file equal to it leaves the device's value exactly as it is.
std::map<std::string, double> printedParams(const DeviceParams& p, double ppmX, double ppmY) {
    // The power percent is rounded to a whole number: LaserPower 128 gives nearbyint(12800/255) =
    // 50. The mm fields are 0 when pulses per mm is not positive. speedFactor is always printed as
    // 0.
    return {{"jogStep", p.JogStep},
            {"jogStepMm", ppmX > 0 ? round2(p.JogStep / ppmX) : 0.0},
            {"startSpeed", round2(p.StartSpeed)},
            {"accel", round2(p.Accel)},
            {"maxSpeed", round2(p.MaxSpeed)},
            {"homeSpeed", round2(p.HomeSpeed)},
            {"homeX", p.HomeX},
            {"homeY", p.HomeY},
            {"homeXMm", ppmX > 0 ? round2(p.HomeX / ppmX) : 0.0},
            {"homeYMm", ppmY > 0 ? round2(p.HomeY / ppmY) : 0.0},
            {"laserPower", p.LaserPower},
            {"laserPowerPercent", std::nearbyint(p.LaserPower * 100.0 / 255.0)},
            {"laserMode", p.LaserMode},
            {"speedFactor", 0.0}};
}

// Reads the file over the device's current values `cur` into `out`; false
// with a message when the file is not a JSON object of numbers with known
// keys, or when a value is refused. Every field `params --json` prints is
// taken: a field that differs from what it prints now is an edit. The pulse
// fields and their millimetre (or percent) twins are one value: when both
// were edited they must agree as `params` would print them; `speedFactor`
// is the controller's and is ignored.
bool readInput(const std::string& path, const DeviceParams& cur, double ppmX, double ppmY,
               DeviceParams& out, std::string& why, bool& usage) {
    // usage starts true, so any fault in the file itself (unreadable, not JSON, bad key or value)
    // exits as a usage error. It is cleared just before fromInput, whose refusals count as
    // failures.
    usage = true;
    QFile f(QString::fromStdString(path));
    // A path that is not a regular file is refused before QFile opens it.
    if (!isRegularFile(std::u8string(path.begin(), path.end())) || !f.open(QIODevice::ReadOnly)) {
        why = "cannot read " + path;
        return false;
    }
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    // Parse errors and a top level that is an array or scalar are refused alike.
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        why = path + " is not a JSON object";
        return false;
    }
    // A file field equal to this printed value is not an edit. So a file saved by `params --json`
    // and fed back unchanged edits nothing.
    const std::map<std::string, double> now = printedParams(cur, ppmX, ppmY);
    std::map<std::string, double> edits;
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const std::string key = it.key().toStdString();
        // isDouble is true for every JSON number, integers included. The whole-number rules for
        // pulse fields are applied later.
        if (!it.value().isDouble()) {
            why = key + " must be a number";
            return false;
        }
        const auto known = now.find(key);
        if (known == now.end()) {
            why = "unknown field " + key;
            return false;
        }
        const double v = it.value().toDouble();
        // Only differences are kept. If the file has jogStep 100 and the device holds 100, nothing
        // is recorded. speedFactor is accepted as a key but never recorded.
        if (key != "speedFactor" && v != known->second) edits[key] = v;
    }
    // edited tests presence without inserting. whole reads edits[key], which would insert a zero
    // for a missing key, so it is only called after edited has confirmed the key.
    const auto edited = [&](const char* key) { return edits.count(key) != 0; };
    const auto whole = [&](const char* key, double lo, double hi) {
        const double v = edits[key];
        // floor(v) == v rejects fractions, and both bounds are inclusive: jogStep 0 fails its
        // lower bound of 1.
        if (std::floor(v) == v && v >= lo && v <= hi) return true;
        why = std::string(key) + " must be a whole number from " + std::to_string(std::int64_t(lo)) +
              " to " + std::to_string(std::int64_t(hi));
        return false;
    };
    // Starts from the current values in input form, so fields the file leaves alone pass through
    // fromInput.
    DeviceParamInput in = toInput(cur, ppmX, ppmY);
    for (const auto& [key, field] :
         {std::pair<const char*, double*>{"startSpeed", &in.startSpeed},
          {"accel", &in.accel},
          {"maxSpeed", &in.maxSpeed},
          {"homeSpeed", &in.homeSpeed}})
        if (edited(key)) *field = edits[key];
    // A value in pulses and its twin in millimetres (or percent).
    struct Twin {
        const char* pulses;
        const char* scaled;
        double perUnit;  // pulses per mm, 2.55 per percent
        double lo, hi;   // the pulse value's range
        double* input;
        bool percent;
    };
    // laserPower runs 0–255 at 2.55 per percent, so a pulse edit of 51 becomes 20 percent in the
    // input. The other pulse edits become millimetres by dividing by pulses per mm.
    const Twin twins[] = {
        {"jogStep", "jogStepMm", ppmX, 1, 2147483647.0, &in.jogStepMm, false},
        {"homeX", "homeXMm", ppmX, -2147483648.0, 2147483647.0, &in.homeXMm, false},
        {"homeY", "homeYMm", ppmY, -2147483648.0, 2147483647.0, &in.homeYMm, false},
        {"laserPower", "laserPowerPercent", 2.55, 0, 255, &in.laserPercent, true},
    };
    // When the pulse field was edited, it wins: it must be whole and in range, and any scaled edit
    // must match it as printed. With ppmX 80, homeX 1000 prints as 12.5, so homeXMm 12.5 agrees
    // and 12.6 disagrees. A scaled edit alone is passed straight to the input.
    for (const Twin& t : twins) {
        if (edited(t.pulses)) {
            if (!whole(t.pulses, t.lo, t.hi)) return false;
            // Written as a negated comparison, so zero, negative and NaN pulses per mm are all
            // refused.
            if (!(t.perUnit > 0)) {
                why = std::string(t.pulses) + " cannot be converted: no pulses per mm";
                return false;
            }
            const double p = edits[t.pulses];
            // Uses the same formulas as printedParams, so agreement is tested on the printed form.
            const double shown = t.percent ? std::nearbyint(p * 100.0 / 255.0) : round2(p / t.perUnit);
            if (edited(t.scaled) && edits[t.scaled] != shown) {
                why = std::string(t.pulses) + " and " + t.scaled + " disagree";
                return false;
            }
            *t.input = p / t.perUnit;
        } else if (edited(t.scaled)) {
            *t.input = edits[t.scaled];
        }
    }
    // Only 0 and 255 are accepted, and the value is stored as an int.
    if (edited("laserMode")) {
        const double v = edits["laserMode"];
        if (v != 0.0 && v != 255.0) {
            why = "laserMode must be 0 (自动模式) or 255 (手动模式)";
            return false;
        }
        in.laserMode = static_cast<int>(v);
    }
    // From here on, a refusal is a failure rather than a usage error.
    usage = false;
    // fromInput fills why when it refuses the input.
    std::optional<DeviceParams> p = fromInput(in, ppmX, ppmY, why);
    if (!p) return false;
    // What was not edited stays exactly as the device holds it (the
    // millimetre values are rounded to two decimals).
    if (!edited("jogStep") && !edited("jogStepMm")) p->JogStep = cur.JogStep;
    if (!edited("homeX") && !edited("homeXMm")) p->HomeX = cur.HomeX;
    if (!edited("homeY") && !edited("homeYMm")) p->HomeY = cur.HomeY;
    if (!edited("laserPower") && !edited("laserPowerPercent")) p->LaserPower = cur.LaserPower;
    // out is assigned only on success.
    out = *p;
    return true;
}

// The order matters: the system record first, for pulses per mm, which parsing the device record
// needs. Then the device record, the merge, the fit check, the write, and the read-back.
int setParams(const std::string& path, const MachineOptions& options, DeviceLink& link,
              std::ostream& out, std::ostream& err) {
    // Sends the request and waits for an answer. It returns true only on TransactOk; a device
    // error in the answer is checked by the caller.
    auto exchange = [&](Bytes request) {
        link.Request = std::move(request);
        const std::int16_t r = link.Transact(TransactMode::AwaitAnswer);
        if (r != TransactOk) reportNoResponse(err, link, r);
        return r == TransactOk;
    };
    // The values not given are written back as read: both records are read
    // twice, and nothing is written when the two reads differ.
    if (!readStable(err, link, frame(Cmd::ReadSystemParams), "the system parameters"))
        return ExitFailed;
    const auto sys = parseSystemParams(link.Answer, link.DeviceError);
    if (!sys.params) {
        err << "lasmira-cli: 提取系统参数失败，错误号：" << sys.code << '\n';
        return ExitFailed;
    }
    // Pulses per mm come from the system record and feed both the device-record parse and the
    // merge.
    const double ppmX = sys.params->pulsesPerMmX(), ppmY = sys.params->pulsesPerMmY();
    if (!readStable(err, link, frame(Cmd::ReadDeviceParams), "the device parameters"))
        return ExitFailed;
    const auto cur = parseDeviceParams(link.Answer, link.DeviceError, ppmX);
    if (!cur.params) {
        err << "lasmira-cli: 提取设备参数失败，错误号：" << cur.code << '\n';
        return ExitFailed;
    }
    std::string why;
    bool usage = false;
    DeviceParams p;
    if (!readInput(path, *cur.params, ppmX, ppmY, p, why, usage)) {
        err << "lasmira-cli: " << why << '\n';
        return usage ? ExitUsage : ExitFailed;
    }
    // An empty result means p fits; anything else is a failure, not a usage error.
    why = deviceParamsMisfit(p, ppmX, cur.speedFactor);
    if (!why.empty()) {
        err << "lasmira-cli: " << why << '\n';
        return ExitFailed;
    }
    // Encoded with the speedFactor read from the device, not a value from the file.
    const Bytes request = writeDeviceParamsRequest(encodeDeviceParams(p, ppmX, cur.speedFactor));
    if (!exchange(request)) return ExitFailed;
    // The exchange succeeded, but the controller reported an error.
    if (link.DeviceError != 0) {
        err << "lasmira-cli: 提交设备参数失败，错误号：" << int(link.DeviceError) << '\n';
        return ExitFailed;
    }
    // Reported before the read-back, so the sent bytes are shown even when verification fails.
    report(out, options.json, "set-params", {request});
    // The controller's record read back must be what was written (answer
    // byte 28 carries the speed-factor mark instead of the written byte).
    if (!readStable(err, link, frame(Cmd::ReadDeviceParams), "the written device parameters"))
        return ExitFailed;
    const Bytes& back = link.Answer;
    bool same = link.DeviceError == 0 && back.size() == DeviceParamAnswerBytes &&
                back[0] == Tag::DeviceParams;
    // The answer has one tag byte before the record and the request is offset by two. So k = 0
    // compares back[1] with request[2], and k = 27 (answer byte 28) is skipped.
    for (std::size_t k = 0; same && k < DeviceParamBytes; ++k)
        same = k + 1 == 28 || back[k + 1] == request[k + 2];
    if (!same) {
        err << "lasmira-cli: the device parameters read back differ from those written: "
               "check them with params\n";
        return ExitFailed;
    }
    return ExitOk;
}

}  // namespace

bool isMachineCommand(const std::string& c) {
    return actions().count(c) || c == "jog" || c == "set-params";
}

// w must not be empty. An unknown first word returns false and leaves why untouched.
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

// Precondition: words has passed checkMachineWords.
int runMachineCommand(const std::vector<std::string>& words, const MachineOptions& options,
                      DeviceLink& link, Host& host, Clock& clock, std::ostream& out,
                      std::ostream& err) {
    const std::string& command = words[0];
    // set-params does not use MachineControl, so it is handled before one is built.
    if (command == "set-params") return setParams(words[1], options, link, out, err);
    MachineControl control(link, host);
    if (const auto a = actions().find(command); a != actions().end()) {
        // The action is reported only when its transaction succeeded.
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
    // The press request is recorded first; a release request is added only for a continuous move.
    std::vector<Bytes> sent{pressRequest(button, options.step)};
    // A continuous move is stopped before the process ends on a signal.
    std::optional<StopSignals> stopSignals;
    // Signal handling is set up before the press. A signal already caught returns before anything
    // is sent.
    if (!options.step) {
        stopSignals.emplace();
        if (stopSignals->caught()) return stopSignals->endWithSignal();
    }
    const std::int16_t pressed = control.press(button, options.step);
    if (!options.step) {
        // The move lasts while the "button" is held; the stop goes out even
        // when the press failed, since the controller may have taken it.
        const std::int64_t end = clock.nowMs() + (pressed == TransactOk ? options.holdMs : 0);
        // The line is serviced and the clock ticked while the button is held, until the hold ends
        // or a signal arrives.
        while (clock.nowMs() < end && !stopSignals->caught()) {
            link.serviceLine();
            clock.tick();
        }
        control.release(button);
        sent.push_back(*releaseRequest(button, false));
        // On a signal, a release failure is reported in preference to the stop message. Both
        // streams are flushed before endWithSignal.
        if (const int sig = stopSignals->caught()) {
            if (control.ReleaseResult != TransactOk)
                reportNoResponse(err, link, control.ReleaseResult);
            else
                err << "lasmira-cli: signal " << sig << ": the jog was stopped\n";
            out.flush();
            err.flush();
            return stopSignals->endWithSignal();
        }
        // A release failure fails the command even when the press succeeded.
        if (control.ReleaseResult != TransactOk) {
            reportNoResponse(err, link, control.ReleaseResult);
            return ExitFailed;
        }
    }
    // Checked after the release, so a failed continuous press still gets its stop sent.
    if (pressed != TransactOk) {
        reportNoResponse(err, link, pressed);
        return ExitFailed;
    }
    // sent holds the press request and, for a continuous move, the release request.
    report(out, options.json, "jog", sent);
    return ExitOk;
}

}  // namespace lasmira::cli

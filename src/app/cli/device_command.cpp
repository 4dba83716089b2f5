/*
 * Implements the device command of the tool. It parses options and command words, checks how they
 * combine, and opens the port (serial, network or simulator). It then either edits the simulator's
 * stored state, hands off to the machine or store commands, or queries the controller through a
 * DeviceLink. Queries go through Session, which wraps one transaction with the program's no-answer
 * message, and print a Record in text or JSON form. Every query past name and status first reads
 * the system parameters, because their pulses per millimetre convert the other records' values.
 */
#include "cli/device_command.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>

#include "cli/cli_host.h"
#include "cli/machine_command.h"
#include "cli/store_command.h"
#include "device/answers.h"
#include "device/link.h"
#include "device/qt_serial/open_port.h"
#include "document/code_page.h"
#include "document/data_dir.h"
#include "json_out.h"

namespace lasmira::cli {

namespace {

// Local exit codes with the same values as ExitCode in cli.h.
constexpr int ExitOk = 0, ExitFailed = 1, ExitUsage = 2;

constexpr const char* Usage =
    "usage: lasmira-cli device --port PORT [--send-delay MS] [--receive-delay MS] COMMAND\n"
    "PORT: a serial device (/dev/ttyUSB0, COM3), rfc2217://HOST:PORT (a network serial port),\n"
    "      SIM or SIM:FILE (the controller simulator)\n"
    "COMMAND: name | status [--json] | params [--json] | system-params [--json] |\n"
    "         position [--json] | start | pause | stop | home | frame |\n"
    "         jog x|y +|- [--step | --hold MS] | set-params FILE.json | sim-fault FAULT [N] |\n"
    "         sim-reset | files | download | read | make-current | rename | delete | format\n"
    "jog: a continuous move lasts --hold MS (default 200, at most 10000) and is then stopped;\n"
    "     --step moves by the controller's jog step\n"
    "set-params: the fields params --json prints (jogStep or jogStepMm, startSpeed, accel,\n"
    "     maxSpeed, homeSpeed, homeX(Mm), homeY(Mm), laserPower(Percent), laserMode 0 or 255);\n"
    "     fields left out or unchanged keep the device's values\n"
    "FAULT: none, never-answer, hold-cts, mute, late MS, drop N, corrupt N,\n"
    "       restart-after N, refuse-blocks N, line-fails, store-invalid\n";

// One object or one "key: value" block, fields in the order given.
class Record {
public:
    // With json false, text fields print raw and flags as yes or no; with json true the same
    // fields form one object on one line.
    explicit Record(bool json) : json_(json) {}
    template <class T>
    void add(const std::string& key, const std::string& label, T v, const std::string& unit = "") {
        std::ostringstream s;
        jsonNumber(s, v);
        fields_.push_back({key, label, s.str(), unit, false});
    }
    void text(const std::string& key, const std::string& label, const std::string& v) {
        std::ostringstream s;
        jsonString(s, v);
        fields_.push_back({key, label, json_ ? s.str() : v, "", true});
    }
    void flag(const std::string& key, const std::string& label, bool v) {
        fields_.push_back(
            {key, label, json_ ? (v ? "true" : "false") : (v ? "yes" : "no"), "", false});
    }
    // JSON uses the keys and drops labels and units. Text prints one "label: value" line per
    // field, with the unit after a space when there is one.
    void write(std::ostream& o) const {
        if (json_) {
            o << '{';
            for (std::size_t i = 0; i < fields_.size(); ++i) {
                if (i) o << ',';
                jsonString(o, fields_[i].key);
                o << ':' << fields_[i].value;
            }
            o << "}\n";
            return;
        }
        for (const Field& f : fields_) {
            o << f.label << ": " << f.value;
            if (!f.unit.empty()) o << ' ' << f.unit;
            o << '\n';
        }
    }

private:
    struct Field {
        std::string key, label, value, unit;
        bool isText;
    };
    bool json_;
    std::vector<Field> fields_;
};

// Rounds a millimetre value through round2 for the params report.
double mm2(double v) { return round2(v); }

struct Session {
    DeviceLink& link;
    std::ostream& err;

    // Sends a request and reports a link failure with the program's message.
    bool exchange(Bytes request) {
        // The request moves into link.Request. Only TransactOk counts as success; any other result
        // is reported and false is returned.
        link.Request = std::move(request);
        const std::int16_t r = link.Transact(TransactMode::AwaitAnswer);
        if (r == TransactOk) return true;
        reportNoResponse(err, link, r);
        return false;
    }

    std::optional<SystemParams> systemParams() {
        // Read twice: every conversion of the other records rests on it.
        if (!readStable(err, link, frame(Cmd::ReadSystemParams), "the system parameters"))
            return std::nullopt;
        // Parsed only after both reads agreed. A missing params result prints the parser's error
        // code and yields nullopt.
        const auto r = parseSystemParams(link.Answer, link.DeviceError);
        if (!r.params) err << "lasmira-cli: 提取系统参数失败，错误号：" << r.code << '\n';
        return r.params;
    }
};

bool parseCount(const std::string& text, std::int32_t& out) {
    // The whole text must be a decimal number with nothing after it. A text like -5 parses but
    // fails out >= 0. A text like 12a may leave 12 in out before it is rejected, but every caller
    // then exits.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc{} && r.ptr == text.data() + text.size() && out >= 0;
}

int simFault(sim::Simulator& simulator, const std::vector<std::string>& words, std::ostream& out,
             std::ostream& err, const std::filesystem::path& stateFile) {
    sim::ControllerState& state = simulator.state();
    sim::SimFaults& f = state.faults;
    if (words.empty() || words.size() > 2) {
        err << Usage;
        return ExitUsage;
    }
    const std::string& name = words[0];
    // Faults that take a count are reached through pointers to SimFaults members, so one branch
    // sets any of them: "drop 3" stores 3 in dropAnswerBytes.
    static const std::map<std::string, std::int32_t sim::SimFaults::*> counted = {
        {"late", &sim::SimFaults::answerDelayMs},
        {"drop", &sim::SimFaults::dropAnswerBytes},
        {"corrupt", &sim::SimFaults::corruptAnswerByte},
        {"restart-after", &sim::SimFaults::restartAfterBlocks},
        {"refuse-blocks", &sim::SimFaults::refuseBlocks},
    };
    if (const auto it = counted.find(name); it != counted.end()) {
        std::int32_t n = 0;
        if (words.size() != 2 || !parseCount(words[1], n)) {
            err << "lasmira-cli: " << name << " needs a count\n" << Usage;
            return ExitUsage;
        }
        f.*(it->second) = n;
    } else if (words.size() != 1) {
        err << Usage;
        return ExitUsage;
    } else if (name == "none") {
        // none clears every fault and also makes the store valid again, undoing store-invalid.
        f = sim::SimFaults{};
        state.storeValid = true;
    } else if (name == "never-answer") {
        f.neverAnswer = true;
    } else if (name == "hold-cts") {
        f.holdCts = true;
    } else if (name == "mute") {
        f.mute = true;
    } else if (name == "line-fails") {
        f.lineFails = true;
    } else if (name == "store-invalid") {
        state.storeValid = false;
    } else {
        err << "lasmira-cli: unknown fault " << name << '\n' << Usage;
        return ExitUsage;
    }
    std::string error;
    // The change reaches the simulator only through the state file written here. If saving fails,
    // nothing is printed on out and the exit is 1.
    if (!sim::saveState(stateFile, state, error)) {
        err << "lasmira-cli: " << error << '\n';
        return ExitFailed;
    }
    out << "simulator: " << name << (words.size() == 2 ? " " + words[1] : "") << '\n';
    return ExitOk;
}

}  // namespace

// The default simulator state path: simulator.state in the user data folder.
std::filesystem::path defaultSimulatorState() { return userDataDir() / "simulator.state"; }

int runDevice(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              const std::filesystem::path& simState, Clock* injected) {
    // The file store's commands parse their own options.
    if (isStoreCommand(args)) return runStoreCommand(args, out, err, simState, injected);
    std::string port;
    std::int32_t sendDelay = 0, receiveDelay = 0;
    bool json = false;
    MachineOptions machine;
    bool holdGiven = false;
    std::vector<std::string> words;
    // Options may come anywhere among the words. Each option that takes a value consumes the next
    // argument, and the other arguments collect in words in order, the first being the command.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--port" || a == "--send-delay" || a == "--receive-delay") {
            if (i + 1 >= args.size()) {
                err << "lasmira-cli: " << a << " needs a value\n" << Usage;
                return ExitUsage;
            }
            const std::string& v = args[++i];
            if (a == "--port") {
                port = v;
            } else if (!parseCount(v, a == "--send-delay" ? sendDelay : receiveDelay) ||
                       (a == "--send-delay" ? sendDelay : receiveDelay) > 10'000) {
                err << "lasmira-cli: bad value for " << a << " (0..10000 ms)\n" << Usage;
                return ExitUsage;
            }
        } else if (a == "--json") {
            json = true;
        } else if (a == "--step") {
            machine.step = true;
        } else if (a == "--hold") {
            // The value is checked before it is consumed. holdGiven records the option itself, so
            // the later checks see --hold even when its value equals holdMs's initial value.
            if (i + 1 >= args.size() || !parseCount(args[i + 1], machine.holdMs) ||
                machine.holdMs > 10'000) {
                err << "lasmira-cli: bad value for --hold (0..10000 ms)\n" << Usage;
                return ExitUsage;
            }
            ++i;
            holdGiven = true;
        } else if (a.starts_with("--")) {
            err << "lasmira-cli: unknown option " << a << '\n' << Usage;
            return ExitUsage;
        } else {
            words.push_back(a);
        }
    }
    // Only these names pass here; the store commands were dispatched above and never reach this
    // list.
    static const std::vector<std::string> commands = {
        "name",  "status", "params", "system-params", "position", "sim-fault", "sim-reset",
        "start", "pause",  "stop",   "home",          "frame",    "jog",       "set-params"};
    // A missing port or command prints only the usage; an unrecognised command also prints its
    // name.
    if (port.empty() || words.empty() ||
        std::find(commands.begin(), commands.end(), words[0]) == commands.end()) {
        if (!words.empty() &&
            std::find(commands.begin(), commands.end(), words[0]) == commands.end())
            err << "lasmira-cli: unknown device command " << words[0] << '\n';
        err << Usage;
        return ExitUsage;
    }
    const std::string command = words[0];
    const bool service = command == "sim-fault" || command == "sim-reset";
    const bool machineCommand = isMachineCommand(command);
    if (machineCommand) {
        std::string why;
        if (!checkMachineWords(words, why) ||
            ((machine.step || holdGiven) && (command != "jog" || (machine.step && holdGiven)))) {
            if (!why.empty()) err << "lasmira-cli: " << why << '\n';
            err << Usage;
            return ExitUsage;
        }
    } else if (machine.step || holdGiven) {
        err << Usage;
        return ExitUsage;
    }
    // Query commands and sim-reset take no further words, and --json is refused for name and both
    // simulator commands. The words of sim-fault are checked in simFault.
    if ((!service && !machineCommand && words.size() != 1) ||
        (command == "sim-reset" && words.size() != 1) || (json && (command == "name" || service))) {
        err << Usage;
        return ExitUsage;
    }
    // Simulator commands require a port that isSimulatorPort accepts, checked before anything is
    // opened.
    if (service && !isSimulatorPort(port)) {
        err << "lasmira-cli: " << command << " needs the simulator (--port SIM or SIM:FILE)\n"
            << Usage;
        return ExitUsage;
    }

    SteadyClock steady;
    // The injected clock is used when one is given; otherwise the local steady clock, which lives
    // until this function returns.
    Clock& clock = injected ? *injected : steady;
    OpenedPort opened = openPort(port, clock, simState);
    // The port is opened even for sim-reset, so a port that cannot be opened fails that command
    // too.
    if (!opened.line) {
        err << "lasmira-cli: cannot open " << port << ": " << opened.error << '\n';
        return ExitFailed;
    }
    if (command == "sim-reset") {
        std::string error;
        // sim-reset overwrites the state file with the factory state without any exchange on the
        // link.
        if (!sim::saveState(simulatorStateFile(port, simState), sim::factoryState(), error)) {
            err << "lasmira-cli: " << error << '\n';
            return ExitFailed;
        }
        out << "simulator: factory state\n";
        return ExitOk;
    }
    if (command == "sim-fault")
        return simFault(*opened.simulator, {words.begin() + 1, words.end()}, out, err,
                        simulatorStateFile(port, simState));

    StderrHost host(err, clock);
    std::optional<std::string> name;
    LinkHooks hooks;
    // The hook stores the decoded device name whenever the link reports one; name and status read
    // it after their exchange.
    hooks.deviceName = [&name](const std::string& raw) { name = fromFixedCodePageField(raw); };
    DeviceLink link(*opened.line, host, clock, hooks);
    link.SendDelay = sendDelay;
    link.ReceiveDelay = receiveDelay;
    Session s{link, err};
    // Machine commands use the link, host and clock directly and receive --json through the
    // options.
    if (machineCommand) {
        machine.json = json;
        return runMachineCommand(words, machine, link, host, clock, out, err);
    }

    if (command == "name") {
        if (!s.exchange(frame(Cmd::DeviceName))) return ExitFailed;
        // Something answered, but not with a name.
        out << (name ? *name : std::string("匿名设备")) << '\n';
        // A transaction that succeeds without delivering a name prints the fixed fallback text
        // instead.
        return ExitOk;
    }
    if (command == "status") {
        // The modem lines are sampled before the name request. DSR set means running, and an
        // absent reading counts as not running.
        const auto lines = opened.line->modemLines();
        if (!s.exchange(frame(Cmd::DeviceName))) return ExitFailed;
        const bool running = lines && lines->dsr;
        bool ready = false;
        // Ready needs no device error, an answer of exactly DeviceParamAnswerBytes and the
        // device-params tag first. A running device skips this request and is reported as not
        // ready.
        if (!running) {
            // The probe's test: the device parameters can be read.
            if (!s.exchange(frame(Cmd::ReadDeviceParams))) return ExitFailed;
            ready = link.DeviceError == 0 && link.Answer.size() == DeviceParamAnswerBytes &&
                    link.Answer[0] == Tag::DeviceParams;
        }
        Record r(json);
        r.text("port", "port", port);
        r.text("name", "name", name ? *name : std::string("匿名设备"));
        r.flag("running", "running", running);
        r.flag("ready", "ready", ready);
        // The status text prefers running over ready, and ready over neither.
        r.text("status", "status", running ? "设备正在运行" : ready ? "设备就绪" : "无设备");
        r.write(out);
        return ExitOk;
    }

    // The rest need the mechanics for their conversions.
    const auto sys = s.systemParams();
    if (!sys) return ExitFailed;
    // These ratios convert every pulse value below; the X ratio also goes into parseDeviceParams.
    const double ppmX = sys->pulsesPerMmX(), ppmY = sys->pulsesPerMmY();

    if (command == "system-params") {
        Record r(json);
        r.add("mmPerRev", "MmPerRev", sys->MmPerRev, "mm");
        r.add("pulsesPerRevX", "PulsesPerRevX", sys->PulsesPerRevX);
        r.add("pulsesPerRevY", "PulsesPerRevY", sys->PulsesPerRevY);
        r.add("pulsesPerMmX", "PulsesPerMmX", ppmX);
        r.add("pulsesPerMmY", "PulsesPerMmY", ppmY);
        r.add("tableWidth", "TableWidth", sys->TableWidth, "mm");
        r.add("tableHeight", "TableHeight", sys->TableHeight, "mm");
        r.add("engraveBuffer", "EngraveBuffer", sys->EngraveBuffer, "mm");
        r.add("backlashX", "BacklashX", sys->BacklashX, "mm");
        r.add("backlashY", "BacklashY", sys->BacklashY, "mm");
        r.add("compRangeX", "CompRangeX", sys->CompRangeX, "mm");
        r.add("compRangeY", "CompRangeY", sys->CompRangeY, "mm");
        r.add("reverseOffsetX", "ReverseOffsetX", sys->ReverseOffsetX, "mm");
        r.add("reverseOffsetY", "ReverseOffsetY", sys->ReverseOffsetY, "mm");
        r.write(out);
        return ExitOk;
    }
    if (command == "params") {
        if (!readStable(err, link, frame(Cmd::ReadDeviceParams), "the device parameters"))
            return ExitFailed;
        const auto d = parseDeviceParams(link.Answer, link.DeviceError, ppmX);
        if (!d.params) {
            err << "lasmira-cli: 提取设备参数失败，错误号：" << d.code << '\n';
            return ExitFailed;
        }
        const DeviceParams& p = *d.params;
        Record r(json);
        r.add("jogStep", "JogStep", p.JogStep, "pulses");
        // Pulse values become millimetres by dividing by the axis's pulses per mm, and a
        // non-positive ratio gives 0. For example, JogStep 100 with ppmX 80 gives 1.25 before
        // round2.
        r.add("jogStepMm", "JogStepMm", ppmX > 0 ? mm2(p.JogStep / ppmX) : 0.0, "mm");
        r.add("startSpeed", "StartSpeed", mm2(p.StartSpeed), "mm/s");
        r.add("accel", "Accel", mm2(p.Accel), "mm/s²");
        r.add("maxSpeed", "MaxSpeed", mm2(p.MaxSpeed), "mm/s");
        r.add("homeSpeed", "HomeSpeed", mm2(p.HomeSpeed), "mm/s");
        r.add("homeX", "HomeX", p.HomeX, "pulses");
        r.add("homeY", "HomeY", p.HomeY, "pulses");
        r.add("homeXMm", "HomeXMm", ppmX > 0 ? mm2(p.HomeX / ppmX) : 0.0, "mm");
        r.add("homeYMm", "HomeYMm", ppmY > 0 ? mm2(p.HomeY / ppmY) : 0.0, "mm");
        r.add("laserPower", "LaserPower", static_cast<int>(p.LaserPower));
        // Power is scaled by 100/255 and rounded to the nearest integer: 128 gives 50.2, printed
        // as 50, and 255 gives 100.
        r.add("laserPowerPercent", "LaserPowerPercent",
              static_cast<int>(std::nearbyint(p.LaserPower * 100.0 / 255.0)), "%");
        r.add("laserMode", "LaserMode", static_cast<int>(p.LaserMode));
        r.add("speedFactor", "SpeedFactor", d.speedFactor);
        r.write(out);
        return ExitOk;
    }
    // position
    if (!s.exchange(frame(Cmd::HeadPosition))) return ExitFailed;
    // A device error skips parsing, so a device error and an unparsable answer print the same
    // failure.
    const auto h =
        link.DeviceError == 0 ? parseHeadPosition(link.Answer, ppmX, ppmY) : std::nullopt;
    if (!h) {
        err << "lasmira-cli: 读取坐标失败\n";
        return ExitFailed;
    }
    Record r(json);
    r.add("x", "X", h->xMm, "mm");
    r.add("y", "Y", h->yMm, "mm");
    r.add("rawX", "RawX", h->rawX);
    r.add("rawY", "RawY", h->rawY);
    r.write(out);
    return ExitOk;
}

}  // namespace lasmira::cli

/*
 * Runs the factory-file subcommand. `show` reads one factory copy and prints its layer table,
 * device parameters and settings. `make` builds a workspace from optional layer and settings files
 * and writes it as a factory copy. Printing goes through Printer, which produces either indented
 * text lines or one JSON object from the same sequence of open, number, text and close calls, so
 * print sets the key order once for both forms. Exit codes follow the header: 0 done, 1 a file
 * that cannot be read or written, 2 usage.
 */
#include "cli/factory_file_command.h"

#include <ostream>

#include "cli/cli.h"
#include "cli/data_files.h"
#include "cli/json_out.h"
#include "document/factory_file.h"
#include "model/workspace.h"

namespace lasmira::cli {

namespace {

// Printed, with exit 2, for any argument list that neither branch of runFactoryFile accepts.
constexpr const char* Usage =
    "usage: lasmira-cli factory-file show FILE [--json]\n"
    "       lasmira-cli factory-file make OUT [--layers LAYERFILE] [--settings SETTINGSFILE]\n";

// One object or line per value, keys in the file's order.
class Printer {
public:
    // In text mode only keys and values are printed; the brace, bracket and comma steps write
    // nothing but still keep first_ in step.
    Printer(std::ostream& o, bool json) : o_(o), json_(json) {}
    // A null key opens an anonymous object, either the top level or a list element. In text mode
    // it prints nothing, so the caller writes a layer's heading itself.
    void open(const char* key) {
        if (json_) {
            sep();
            if (key) o_ << '"' << key << "\":";
            o_ << '{';
            first_ = true;
        } else if (key) {
            o_ << key << ":\n";
        }
    }
    // first_ becomes false so that the next key of the enclosing object gets its comma: after one
    // layer closes, the next layer's open writes ",{".
    void close() {
        if (json_) o_ << '}';
        first_ = false;
    }
    // Singles print in their own shortest form (0.05, not 0.0500000007).
    template <class T>
    void number(const char* key, T v) {
        if (json_) {
            sep();
            o_ << '"' << key << "\":";
            jsonNumber(o_, v);
        } else {
            o_ << "  " << key << ": ";
            jsonNumber(o_, v);
            o_ << '\n';
        }
    }
    void text(const char* key, const std::string& v) {
        if (json_) {
            sep();
            o_ << '"' << key << "\":";
            jsonString(o_, v);
        } else {
            o_ << "  " << key << ": " << v << '\n';
        }
    }
    // Text mode prints no heading for a list; the caller heads each element.
    void openList(const char* key) {
        if (json_) {
            sep();
            o_ << '"' << key << "\":[";
            first_ = true;
        }
    }
    void closeList() {
        if (json_) o_ << ']';
        first_ = false;
    }

private:
    // Writes the comma before every member except the first of the current object or list. open
    // and openList reset first_ after writing their own comma.
    void sep() {
        if (!first_) o_ << ',';
        first_ = false;
    }
    std::ostream& o_;
    bool json_;
    bool first_ = true;
};

// JSON trace for two layers: {"layers":[{"accel":...},{...}],"device":{...},"settings":{...}}
// followed by one newline. Text: "layer 0:" with indented lines for each layer, then "device:" and
// "settings:" blocks.
void print(std::ostream& o, const FactoryValues& v, bool json) {
    Printer p(o, json);
    p.open(nullptr);
    p.openList("layers");
    for (std::size_t i = 0; i < v.Layers.size(); ++i) {
        const LayerParams& l = v.Layers[i];
        if (!json) o << "layer " << i << ":\n";
        p.open(nullptr);
        p.number("accel", l.Accel);
        p.number("startSpeed", l.StartSpeed);
        p.number("maxSpeed", l.MaxSpeed);
        p.number("color", l.Color);
        p.number("density", l.Density);
        p.number("laserOnLead", l.LaserOnLead);
        p.number("laserOffDelay", l.LaserOffDelay);
        p.number("power1", l.Power1);
        p.number("power2", l.Power2);
        p.number("power1B", l.Power1B);
        p.number("power2B", l.Power2B);
        p.number("mode", l.Mode);
        p.number("noOutput", l.NoOutput);
        p.close();
    }
    p.closeList();
    const Settings& s = v.Config;
    const DeviceParams& d = s.Device;
    p.open("device");
    p.number("jogStep", d.JogStep);
    p.number("startSpeed", d.StartSpeed);
    p.number("accel", d.Accel);
    p.number("maxSpeed", d.MaxSpeed);
    p.number("homeSpeed", d.HomeSpeed);
    p.number("homeX", d.HomeX);
    p.number("homeY", d.HomeY);
    p.number("laserPower", d.LaserPower);
    p.number("laserMode", d.LaserMode);
    p.close();
    p.open("settings");
    p.number("mmPerRev", s.MmPerRev);
    p.number("pulsesPerRevX", s.PulsesPerRevX);
    p.number("pulsesPerRevY", s.PulsesPerRevY);
    p.number("tableWidth", s.TableWidth);
    p.number("backlashX", s.BacklashX);
    p.number("compRangeX", s.CompRangeX);
    p.number("reverseOffsetX", s.ReverseOffsetX);
    p.number("engraveBuffer", s.EngraveBuffer);
    p.number("tableHeight", s.TableHeight);
    p.number("backlashY", s.BacklashY);
    p.number("compRangeY", s.CompRangeY);
    p.number("reverseOffsetY", s.ReverseOffsetY);
    p.number("speedDivisor", s.SpeedDivisor);
    p.number("receiveDelay", s.ReceiveDelay);
    p.number("sendDelay", s.SendDelay);
    p.text("port", s.PortName);
    p.number("sortScheme", s.SortScheme);
    // The three entries are joined without separators, so RootOrder {1, 0, 2} prints as the text
    // "102".
    p.text("rootOrder", std::to_string(s.RootOrder[0]) + std::to_string(s.RootOrder[1]) +
                            std::to_string(s.RootOrder[2]));
    p.number("overcutLength", s.OvercutLength);
    p.number("nodeSpacingSq", s.NodeSpacingSq);
    p.number("smoothMaxDeviation", s.SmoothMaxDeviation);
    p.number("smoothMinAngle", s.SmoothMinAngle);
    p.number("dstAutoSmooth", s.DstAutoSmooth);
    p.close();
    // Closes the top-level object opened with a null key.
    p.close();
    if (json) o << '\n';
}

}  // namespace

int runFactoryFile(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // show needs FILE at args[2]. Every word after it must be --json (repeats are allowed); any
    // other word is a usage error.
    if (args.size() >= 3 && args[1] == "show") {
        bool json = false;
        for (std::size_t i = 3; i < args.size(); ++i) {
            if (args[i] != "--json") {
                err << Usage;
                return 2;
            }
            json = true;
        }
        // why keeps this text when the path is not a regular file; otherwise it is passed to
        // readFactoryFile, and its content ends up in the message below.
        std::string why = "not a regular file";
        const auto v =
            isRegularFile(pathFromUtf8(args[2])) ? readFactoryFile(args[2], why) : std::nullopt;
        if (!v) {
            err << "lasmira-cli: " << args[2] << ": not a factory copy (" << why << ")\n";
            return 1;
        }
        print(out, *v, json);
        return 0;
    }
    // extractDataFiles moves the --layers and --settings pairs into files. What remains must be
    // exactly three words, with OUT at index 2, so a missing or extra output path is a usage
    // error.
    if (args.size() >= 3 && args[1] == "make") {
        DataFiles files;
        std::vector<std::string> rest;
        std::string error;
        if (!extractDataFiles(args, files, rest, error) || rest.size() != 3) {
            if (!error.empty()) err << error << '\n';
            err << Usage;
            return 2;
        }
        // Starts from a fresh Workspace; applyDataFiles lays the given files over it before
        // anything is written.
        Workspace ws;
        if (!applyDataFiles(files, ws, error)) {
            err << "lasmira-cli: " << error << '\n';
            return 1;
        }
        if (!writeFactoryFile(rest[2], ws.Layers, ws.Config)) {
            err << "lasmira-cli: cannot write " << rest[2] << '\n';
            return 1;
        }
        return 0;
    }
    err << Usage;
    return 2;
}

}  // namespace lasmira::cli

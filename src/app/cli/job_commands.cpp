/*
 * Implements the compile, decode, estimate and preview subcommands, which runJobCommand dispatches
 * on args[0]. compile loads settings, a layer table and a drawing into one Workspace, sets the
 * output dialog's defaults and runs the job compiler. decode hands the job bytes to
 * writeJobListing. estimate and preview share parseJobInput and loadEstimate, which replays the
 * job with traceJob, then either print times or render a PNG. All four return ExitOk, ExitUsage or
 * ExitUnreadable, and a job that ends early still produces its output before the non-zero exit.
 */
#include "cli/job_commands.h"

#include <QBuffer>
#include <QByteArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <span>

#include "cli/cli.h"
#include "cli/data_files.h"
#include "cli/job_listing.h"
#include "document/layer_file.h"
#include "document/settings_file.h"
#include "document/shipped_defaults.h"
#include "geometry/dither.h"
#include "job/compiler.h"
#include "job/job_reader.h"
#include "job/job_trace.h"
#include "job/preview.h"
#include "json_out.h"
#include "model/layer_table.h"

namespace lasmira::cli {

namespace {

constexpr const char* JobUsage =
    "usage: lasmira-cli compile DRAWING -o JOB [--settings QXsystem.sys] [--layers zLayer.lyr]\n"
    "                           [--selection-only [--selection-corner]] [--seed N]\n"
    "                           [--dither threshold|floyd|jarvis|bayer]\n"
    "       lasmira-cli decode JOB [--json] [--settings QXsystem.sys]\n"
    "       lasmira-cli estimate JOB [--json] [--settings QXsystem.sys]\n"
    "       lasmira-cli preview JOB -o PNG [--width PX] [--settings QXsystem.sys]\n";

// Largest job the tool reads (bytes).
constexpr std::uintmax_t MaxJobFileSize = 1ull << 30;

// --- compile ---------------------------------------------------------------

int compileCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string drawing, output, settingsFile, layersFile;
    bool selectionOnly = false, selectionCorner = false, seeded = false;
    std::uint32_t seed = 0;
    std::optional<DitherMode> dither;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next word as the option's value and moves i past it. Returns false when the
        // option is the last word.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        bool ok = true;
        if (a == "-o") {
            ok = value(output);
        } else if (a == "--settings") {
            ok = value(settingsFile);
        } else if (a == "--layers") {
            ok = value(layersFile);
        } else if (a == "--selection-only") {
            selectionOnly = true;
        } else if (a == "--selection-corner") {
            selectionCorner = true;
        } else if (a == "--dither") {
            std::string text;
            // The assignment inside the test stores the parsed mode; an unknown name leaves dither
            // empty and fails the test.
            ok = value(text) && (dither = ditherFromName(text)).has_value();
        } else if (a == "--seed") {
            std::string text;
            ok = value(text);
            // The whole word must parse as an unsigned number: "12x" stops before the x and "-1"
            // fails, and both are usage errors.
            const auto r = std::from_chars(text.data(), text.data() + text.size(), seed);
            ok = ok && r.ec == std::errc{} && r.ptr == text.data() + text.size();
            seeded = true;
        } else if (a.starts_with("-")) {
            // Unknown options and a second positional word are both rejected.
            ok = false;
        } else if (drawing.empty()) {
            drawing = a;
        } else {
            ok = false;
        }
        if (!ok) {
            err << "bad argument " << a << '\n' << JobUsage;
            return ExitUsage;
        }
    }
    // --selection-corner given without --selection-only is a usage error.
    if (drawing.empty() || output.empty() || (selectionCorner && !selectionOnly)) {
        err << JobUsage;
        return ExitUsage;
    }

    auto ws = std::make_unique<Workspace>();
    // Settings are loaded before the drawing, whose open uses them (scheme 0 without --settings).
    if (!loadSettingsOption(settingsFile, ws->Config, err)) return ExitUnreadable;
    // The program's layer file on a fresh installation: what a foreign
    // drawing gets (a native drawing brings its own table).
    if (layersFile.empty()) ws->Layers = shippedLayerTable();
    GeometryService geometry;
    std::string error;
    const int rc = loadDrawing(pathFromUtf8(drawing), *ws, geometry, error);
    if (rc != ExitOk) {
        err << "lasmira-cli: " << error << '\n';
        return rc;
    }
    // Every picture of the drawing dotted the same way (drawing files do
    // not store the choice).
    if (dither)
        for (BitmapObject& b : ws->Doc.Bitmaps) b.Dither = static_cast<std::uint8_t>(*dither);
    // Without files the job is compiled as the program compiles it on a
    // fresh installation, with the shipped layer table (set before the open)
    // and the shipped settings' node spacing of 0.1 mm; the load defaults'
    // engraving pitch of 0 would engrave nothing. The rest of the shipped
    // settings (work table, opening scheme) concern the open, which stays as
    // every command opens (scheme 0 without --settings).
    if (settingsFile.empty()) ws->Config.NodeSpacingSq = shippedSettings().NodeSpacingSq;
    if (!layersFile.empty()) {
        std::vector<std::uint8_t> bytes;
        // The layer file is read after the drawing, so it replaces even a native drawing's own
        // table. At most LayerTableSize * 4 bytes are read, and defaults are applied before the
        // bytes are laid over them.
        if (!readFileUpTo(pathFromUtf8(layersFile), bytes, LayerTableSize * 4)) {
            err << "lasmira-cli: cannot read layers " << layersFile << '\n';
            return ExitUnreadable;
        }
        applyLayerDefaults(ws->Layers);
        overlayLayerTable(ws->Layers, bytes.data(), bytes.size());
    }
    // As the output dialog opens: every layer output, no pauses (the pause
    // flags share Density of the cutting and LaserOnLead of the engraving
    // layers while it is open).
    for (int l = 0; l < IdleTravelEntry; ++l) {
        // Only layers below IdleTravelEntry are reset; those below FirstEngravingEntry are treated
        // as cutting layers.
        LayerParams& p = ws->Layers[static_cast<std::size_t>(l)];
        p.NoOutput = 0;
        if (l < FirstEngravingEntry)
            p.Density = 0;
        else
            p.LaserOnLead = 0;
    }
    OutputFilter filter = WholeDrawingFilter;
    if (selectionOnly) {
        bool any = false;
        // Shapes are numbered from 1 to ShapeCount, so index 0 of Shapes is never examined. A
        // shape counts when it is selected and not deleted.
        for (std::int32_t n = 1; n <= ws->Doc.ShapeCount(); ++n) {
            const Shape& s = ws->Doc.Shapes[static_cast<std::size_t>(n)];
            if ((s.Flags & ShapeSelected) && !(s.Flags & ShapeDeleted)) any = true;
        }
        // A selection-only job with nothing selected stops here with ExitUnreadable.
        if (!any) {
            err << "lasmira-cli: no shape of the drawing is selected\n";
            return ExitUnreadable;
        }
        filter = SelectionOnlyFilter;
    }
    // The reference corner depends on --selection-corner alone: with --selection-only but without
    // it, the corner is still the whole drawing's.
    const PointD corner =
        jobReferenceCorner(ws->Doc, selectionCorner ? SelectionOnlyFilter : WholeDrawingFilter);

    // A given --seed makes the compiler's random draws repeatable; without one, each run is seeded
    // from random_device.
    std::mt19937 rng(seeded ? seed : std::random_device{}());
    CompileHooks hooks;
    // generate_canonical gives doubles in [0, 1) built from 32 bits of the generator.
    hooks.random = [&rng] { return std::generate_canonical<double, 32>(rng); };
    CompileRequest request{ws->Doc, ws->Tree, ws->Layers, ws->Config, filter, corner};
    const CompileResult result = compileJob(request, hooks);
    if (!result.ok()) {
        err << "lasmira-cli: cannot compile " << drawing << ": " << result.Error << '\n';
        return ExitUnreadable;
    }
    // The byte count is printed only after the file has been written.
    if (!writeOutputFile(output, result.Bytes, err)) return ExitUnreadable;
    out << output << ": " << result.Bytes.size() << " bytes\n";
    return ExitOk;
}

// --- decode ----------------------------------------------------------------

int decodeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string file, settingsFile;
    bool json = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--json") {
            json = true;
        } else if (args[i] == "--settings" && i + 1 < args.size()) {
            settingsFile = args[++i];
        } else if (args[i].starts_with("-") || !file.empty()) {
            err << "bad argument " << args[i] << '\n' << JobUsage;
            return ExitUsage;
        } else {
            file = args[i];
        }
    }
    if (file.empty()) {
        err << JobUsage;
        return ExitUsage;
    }
    Settings cfg;
    // The settings supply the pulses per millimetre and the speed divisor that the listing uses to
    // convert operands.
    if (!loadSettingsOption(settingsFile, cfg, err)) return ExitUnreadable;
    std::vector<std::uint8_t> bytes;
    if (!readFileUpTo(pathFromUtf8(file), bytes, MaxJobFileSize)) {
        err << "lasmira-cli: cannot read " << file << '\n';
        return ExitUnreadable;
    }
    // The listing goes to out before the status is checked, so a bad or cut-off job still shows
    // what could be read, followed by the error and ExitUnreadable.
    const ListingStatus listing = writeJobListing(bytes, cfg, file, json, out);
    if (!listing.MarkerOk) {
        err << "lasmira-cli: " << file << " is not a job of this program (bad marker)\n";
        return ExitUnreadable;
    }
    if (!listing.Ended) {
        err << "lasmira-cli: " << file << ": reading stopped at offset " << listing.StopOffset
            << ": " << listing.Problem << '\n';
        return ExitUnreadable;
    }
    return ExitOk;
}

// --- estimate and preview --------------------------------------------------

// Options shared by the commands that read a job.
struct JobInput {
    std::string file, output, settingsFile;
    bool json = false;
    int width = 800;
};

// wantsOutput selects preview's options (-o and --width) and makes --json an error; for estimate
// it is the reverse.
int parseJobInput(const std::vector<std::string>& args, JobInput& in, bool wantsOutput,
                  std::ostream& err) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool ok = true;
        if (a == "--json" && !wantsOutput) {
            in.json = true;
        } else if (a == "--settings" && i + 1 < args.size()) {
            in.settingsFile = args[++i];
        } else if (a == "-o" && wantsOutput && i + 1 < args.size()) {
            in.output = args[++i];
        } else if (a == "--width" && wantsOutput && i + 1 < args.size()) {
            const std::string& t = args[++i];
            // The width must be a whole number from 64 to 20000; "800px" fails the end check.
            const auto r = std::from_chars(t.data(), t.data() + t.size(), in.width);
            ok = r.ec == std::errc{} && r.ptr == t.data() + t.size() && in.width >= 64 &&
                 in.width <= 20000;
        } else if (a.starts_with("-") || !in.file.empty()) {
            ok = false;
        } else {
            in.file = a;
        }
        if (!ok) {
            err << "bad argument " << a << '\n' << JobUsage;
            return ExitUsage;
        }
    }
    // Preview also needs -o; a second file word has already been rejected above.
    if (in.file.empty() || (wantsOutput && in.output.empty())) {
        err << JobUsage;
        return ExitUsage;
    }
    return ExitOk;
}

// Reads and replays a job. ExitOk, or ExitUnreadable with the message shown.
int loadEstimate(const JobInput& in, JobEstimate& est, TraceDetail detail, std::ostream& err) {
    Settings cfg;
    if (!loadSettingsOption(in.settingsFile, cfg, err)) return ExitUnreadable;
    std::vector<std::uint8_t> bytes;
    if (!readFileUpTo(pathFromUtf8(in.file), bytes, MaxJobFileSize)) {
        err << "lasmira-cli: cannot read " << in.file << '\n';
        return ExitUnreadable;
    }
    // An incomplete job is not an error here. est.Complete is left for the caller, which still
    // reports whatever was traced.
    est = traceJob(bytes, cfg, detail);
    if (!est.MarkerOk) {
        err << "lasmira-cli: " << in.file << " is not a job of this program (bad marker)\n";
        return ExitUnreadable;
    }
    return ExitOk;
}

// Rounds to whole seconds, clamps negatives to 0 and lets the hours grow without limit: 3725.4 s
// gives "1:02:05".
std::string clockText(double seconds) {
    const auto total = static_cast<long long>(std::llround(std::max(seconds, 0.0)));
    char buf[40];
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", total / 3600, (total / 60) % 60,
                  total % 60);
    return buf;
}

int estimateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    JobInput in;
    if (const int rc = parseJobInput(args, in, false, err); rc != ExitOk) return rc;
    JobEstimate est;
    if (const int rc = loadEstimate(in, est, TraceDetail::TotalsOnly, err); rc != ExitOk) return rc;
    double cutting = 0.0, engraving = 0.0;
    // Each group's seconds are added to the engraving or the cutting total according to its kind.
    for (const EstimateGroup& g : est.Groups) (g.Engraving ? engraving : cutting) += g.Seconds;
    if (in.json) {
        out << "{\"file\":";
        jsonString(out, in.file);
        out << ",\"complete\":" << (est.Complete ? "true" : "false") << ",\"seconds\":";
        jsonNumber(out, est.Seconds);
        out << ",\"idleSeconds\":";
        jsonNumber(out, est.IdleSeconds);
        out << ",\"idleLength\":";
        jsonNumber(out, est.IdleLength);
        out << ",\"cuttingSeconds\":";
        jsonNumber(out, cutting);
        out << ",\"engravingSeconds\":";
        jsonNumber(out, engraving);
        out << ",\"pauses\":" << est.Pauses << ",\"groups\":[";
        for (std::size_t i = 0; i < est.Groups.size(); ++i) {
            const EstimateGroup& g = est.Groups[i];
            if (i) out << ',';
            out << "{\"kind\":\"" << (g.Engraving ? "engraving" : "cutting")
                << "\",\"startSpeed\":";
            jsonNumber(out, g.StartSpeed);
            out << ",\"accel\":";
            jsonNumber(out, g.Accel);
            out << ",\"maxSpeed\":";
            jsonNumber(out, g.MaxSpeed);
            out << ",\"power1\":" << g.Power1 << ",\"power2\":" << g.Power2
                << ",\"paths\":" << g.Paths << ",\"length\":";
            jsonNumber(out, g.Length);
            out << ",\"seconds\":";
            jsonNumber(out, g.Seconds);
            out << '}';
        }
        out << "]}\n";
    } else {
        // Each formatted line must fit in 200 characters; snprintf truncates anything longer.
        char line[200];
        std::snprintf(line, sizeof line, "total:     %s (%.1f s)\n", clockText(est.Seconds).c_str(),
                      est.Seconds);
        out << line;
        std::snprintf(line, sizeof line, "idle:      %s (%.1f s, %.1f mm)\n",
                      clockText(est.IdleSeconds).c_str(), est.IdleSeconds, est.IdleLength);
        out << line;
        std::snprintf(line, sizeof line, "cutting:   %.1f s\nengraving: %.1f s\npauses:    %d\n",
                      cutting, engraving, est.Pauses);
        out << line;
        out << "set  kind       start    accel      max  power  paths   length mm   seconds\n";
        for (std::size_t i = 0; i < est.Groups.size(); ++i) {
            const EstimateGroup& g = est.Groups[i];
            std::snprintf(line, sizeof line,
                          "%-4zu %-9s %7.2f %8.2f %8.2f %3d/%-3d %6d %11.1f %9.1f\n", i,
                          g.Engraving ? "engraving" : "cutting", g.StartSpeed, g.Accel, g.MaxSpeed,
                          g.Power1, g.Power2, g.Paths, g.Length, g.Seconds);
            out << line;
        }
    }
    // The figures are already printed, but the exit is ExitUnreadable so that a script can tell
    // the job was truncated.
    if (!est.Complete) {
        err << "lasmira-cli: " << in.file << ": the job ends early; estimated up to there\n";
        return ExitUnreadable;
    }
    return ExitOk;
}

int previewCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    JobInput in;
    if (const int rc = parseJobInput(args, in, true, err); rc != ExitOk) return rc;
    JobEstimate est;
    if (const int rc = loadEstimate(in, est, TraceDetail::Segments, err); rc != ExitOk) return rc;
    PreviewOptions options;
    options.WidthPx = in.width;
    const QImage image = renderJobPreview(est, options);
    // Encoded in memory first, so the old file stays until the whole image
    // is written.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The buffer lives in a nested scope so that it is closed before png is read.
        if (!image.save(&buffer, "PNG")) {
            err << "lasmira-cli: cannot encode the preview\n";
            return ExitUnreadable;
        }
    }
    const std::span<const std::uint8_t> pngBytes(
        reinterpret_cast<const std::uint8_t*>(png.constData()),
        static_cast<std::size_t>(png.size()));
    if (!writeOutputFile(in.output, pngBytes, err)) return ExitUnreadable;
    out << in.output << ": " << image.width() << " x " << image.height() << " px\n";
    // The PNG is already written; an early end only changes the exit code.
    if (!est.Complete) {
        err << "lasmira-cli: " << in.file << ": the job ends early; drawn up to there\n";
        return ExitUnreadable;
    }
    return ExitOk;
}

}  // namespace

int runJobCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Returns -1 when args is empty or args[0] names none of the four commands.
    if (args.empty()) return -1;
    if (args[0] == "compile") return compileCommand(args, out, err);
    if (args[0] == "decode") return decodeCommand(args, out, err);
    if (args[0] == "estimate") return estimateCommand(args, out, err);
    if (args[0] == "preview") return previewCommand(args, out, err);
    return -1;
}

}  // namespace lasmira::cli

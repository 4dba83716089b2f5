/*
 * Carries out the device file-store commands. parse fills Options and checks that each command has
 * the right number of words and only options it uses. runStoreCommand first does every check that
 * needs no controller (file numbers, stored names, the job file), then opens the port and builds
 * FileStore, DeviceLink and StoreOps around shared LinkHooks. format runs straight away. Every
 * other command refuses a controller showing DSR, reads the whole file table and then dispatches
 * on the command word. Usage errors return ExitUsage; every other failure returns ExitUnreadable.
 */
#include "cli/store_command.h"

#include <QTemporaryFile>
#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>
#include <ostream>

#include "cli/cli.h"
#include "cli/cli_host.h"
#include "cli/data_files.h"
#include "cli/json_out.h"
#include "device/download.h"
#include "device/file_store.h"
#include "device/link.h"
#include "device/qt_serial/open_port.h"
#include "document/code_page.h"
#include "document/data_dir.h"
#include "document/qt_path.h"
#include "document/settings_file.h"
#include "geometry/geometry_service.h"
#include "job/job_reader.h"
#include "job/stored_drawing.h"
#include "model/layer_table.h"
#include "model/tree_layout.h"
#include "planning/auto_sort.h"

namespace lasmira::cli {

namespace {

constexpr const char* StoreUsage =
    "usage: lasmira-cli device --port PORT [--send-delay MS] [--receive-delay MS] STORE-COMMAND\n"
    "STORE-COMMAND: files [--json] | download JOB --name NAME [--verify] [--repeat N] |\n"
    "               read N OUT [--raw] [--settings QXsystem.sys] | make-current N |\n"
    "               rename N NAME | delete N | format --yes\n"
    "N: a file number as files lists it; JOB: a compiled job (lasmira-cli compile);\n"
    "OUT: a drawing by extension (.qxl, .plt, else WXZ), or with --raw the stored bytes\n";

// isStoreCommand matches the first bare argument against this list.
const std::vector<std::string> StoreCommands = {"files",  "download", "read",  "make-current",
                                                "rename", "delete",   "format"};

// Largest job the tool reads (the store holds at most 2^16 blocks a file).
constexpr std::uintmax_t MaxJobBytes = std::uintmax_t{65535} * DataBlockBytes;

// Progress lines on standard error, one per tenth of the work.
class ProgressLines {
public:
    ProgressLines(std::ostream& err, std::string what) : err_(err), what_(std::move(what)) {}
    // A line is printed each time the completed tenth rises. With total 250, done 25 gives tenth 1
    // and prints; done 40 is still tenth 1 and prints nothing. last_ starts at -1, so a first call
    // with done 0 also prints. A total of 0 or less prints nothing.
    void operator()(std::int64_t done, std::int64_t total) {
        if (total <= 0) return;
        // The clamp keeps a done above total at tenth 10.
        const std::int64_t tenth = std::clamp<std::int64_t>(done * 10 / total, 0, 10);
        if (tenth <= last_) return;
        last_ = tenth;
        err_ << what_ << ": " << done << '/' << total << " blocks\n";
    }

private:
    std::ostream& err_;
    std::string what_;
    std::int64_t last_ = -1;
};

// Parses the whole string as an integer within inclusive bounds. out can be overwritten even when
// false is returned, as with a partly numeric string or a value out of range.
bool parseNumber(const std::string& text, long long lo, long long hi, long long& out) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc{} && r.ptr == text.data() + text.size() && out >= lo && out <= hi;
}

std::string nameOf(const DeviceFileEntry& e) { return fromFixedCodePageField(e.nameBytes()); }

// The JSON form lists every table field. The text form prints the capacity lines, then one line
// per file, with "* " marking the current one.
void writeFiles(std::ostream& o, const FileStore& store, bool json) {
    const StoreInfo& i = store.Info;
    if (json) {
        // int{} widens the byte-sized fields so the stream prints them as numbers, not characters.
        o << "{\"deviceModel\":" << int{i.DeviceModel} << ",\"capacityBlocks\":" << i.CapacityBlocks
          << ",\"usedBlocks\":" << i.UsedBlocks << ",\"freeBlocks\":" << i.FreeBlocks
          << ",\"currentFileId\":" << int{i.CurrentFileId} << ",\"files\":[";
        // The current file is found by its 1-based table position compared with CurrentEntry, not
        // by FileId.
        for (std::size_t k = 0; k < store.FileTable.size(); ++k) {
            const DeviceFileEntry& e = store.FileTable[k];
            if (k) o << ',';
            o << "{\"id\":" << int{e.FileId} << ",\"name\":";
            jsonString(o, nameOf(e));
            o << ",\"startAddress\":" << e.StartAddress << ",\"blocks\":" << e.BlockCount
              << ",\"repeat\":" << int{e.RepeatCount} << ",\"rows\":" << int{e.RowCount}
              << ",\"columns\":" << int{e.ColumnCount} << ",\"rowPitch\":" << e.RowPitch
              << ",\"columnPitch\":" << e.ColumnPitch << ",\"seconds\":" << e.RunSeconds
              << ",\"current\":" << (static_cast<int>(k + 1) == i.CurrentEntry ? "true" : "false")
              << '}';
        }
        o << "]}\n";
        return;
    }
    for (const std::string& line : store.capacityLines()) o << line << '\n';
    for (std::size_t k = 0; k < store.FileTable.size(); ++k) {
        const DeviceFileEntry& e = store.FileTable[k];
        o << (static_cast<int>(k + 1) == i.CurrentEntry ? "* " : "  ") << int{e.FileId} << ' '
          << nameOf(e) << ' ' << blocksAsKb(e.BlockCount) << " repeat " << int{e.RepeatCount}
          << " array " << int{e.RowCount} << 'x' << int{e.ColumnCount} << " time "
          << timeOfDayText(e.RunSeconds) << '\n';
    }
}

// words collects the bare arguments: the command word followed by its positional values.
struct Options {
    std::string port;
    std::int32_t sendDelay = 0, receiveDelay = 0;
    bool json = false, verify = false, raw = false, yes = false;
    std::string name, settings;
    bool nameGiven = false;
    // repeat starts at 1, so leaving it out passes the download-only check in parse.
    long long repeat = 1;
    std::vector<std::string> words;
};

// Returns false on any mismatch. For a missing port or command word, a wrong word count or an
// option that does not fit, it prints nothing itself and leaves the usage text to the caller.
bool parse(const std::vector<std::string>& args, Options& o, std::ostream& err) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takesValue = a == "--port" || a == "--send-delay" || a == "--receive-delay" ||
                                a == "--name" || a == "--settings" || a == "--repeat";
        if (takesValue) {
            if (i + 1 >= args.size()) {
                err << "lasmira-cli: " << a << " needs a value\n";
                return false;
            }
            // The next argument is taken as the value even if it starts with "--", so `--name
            // --json` names the file "--json".
            const std::string& v = args[++i];
            long long n = 0;
            if (a == "--port") {
                o.port = v;
            } else if (a == "--name") {
                o.name = v;
                o.nameGiven = true;
            } else if (a == "--settings") {
                o.settings = v;
            } else if (a == "--repeat") {
                // --repeat is parsed straight into o.repeat, range 0..255.
                if (!parseNumber(v, 0, 255, o.repeat)) {
                    err << "lasmira-cli: bad value for --repeat (0..255)\n";
                    return false;
                }
            } else if (!parseNumber(v, 0, 10'000, n)) {
                // Only --send-delay and --receive-delay get this far; both take 0..10000 ms.
                err << "lasmira-cli: bad value for " << a << " (0..10000 ms)\n";
                return false;
            } else {
                (a == "--send-delay" ? o.sendDelay : o.receiveDelay) = static_cast<std::int32_t>(n);
            }
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--verify") {
            o.verify = true;
        } else if (a == "--raw") {
            o.raw = true;
        } else if (a == "--yes") {
            o.yes = true;
        } else if (a.starts_with("--")) {
            err << "lasmira-cli: unknown option " << a << '\n';
            return false;
        } else {
            o.words.push_back(a);
        }
    }
    // With no port or no command word, parse fails without a message of its own.
    if (o.port.empty() || o.words.empty()) return false;
    const std::string& c = o.words[0];
    const std::size_t n = o.words.size();
    // Word counts include the command word. download needs JOB and --name; read needs N and OUT;
    // rename needs N and NAME; make-current and delete need N only.
    const bool shape = (c == "files" && n == 1) || (c == "download" && n == 2 && o.nameGiven) ||
                       (c == "read" && n == 3) || (c == "make-current" && n == 2) ||
                       (c == "rename" && n == 3) || (c == "delete" && n == 2) ||
                       (c == "format" && n == 1);
    // Each option is allowed only with the command that uses it. --repeat counts as given only
    // when its value is not 1.
    const bool optionsFit = (!o.json || c == "files") && (!o.verify || c == "download") &&
                            (!o.nameGiven || c == "download") &&
                            (o.repeat == 1 || c == "download") && (!o.raw || c == "read") &&
                            (o.settings.empty() || c == "read") && (!o.yes || c == "format");
    // This message is printed even when other checks fail as well.
    if (c == "format" && !o.yes) err << "lasmira-cli: format erases every stored file; add --yes\n";
    return shape && optionsFit && (c != "format" || o.yes);
}

// A file name as the controller stores it: 16 single-byte codes at most.
bool storedName(const std::string& utf8, FileName16& out, std::ostream& err) {
    // The 16-byte limit applies after conversion to the system code page. An empty result and an
    // embedded NUL are both refused.
    const std::string bytes = toSystemCodePage(utf8);
    if (bytes.empty() || bytes.size() > 16 || bytes.find('\0') != std::string::npos) {
        err << "lasmira-cli: a file name has 1 to 16 characters of the system code page\n";
        return false;
    }
    out = fileName16(bytes);
    return true;
}

// The read-back's working file: a new file (O_EXCL, never an existing name)
// that only its owner may read, in the per-user data folder rather than the
// shared temporary folder. Removed when the returned object goes.
std::unique_ptr<QTemporaryFile> makeCaptureFile(std::ostream& err) {
    // An error from create_directories is not checked here; a folder that cannot be made shows up
    // as the open failure below.
    const std::filesystem::path dir = userDataDir();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // QTemporaryFile replaces the trailing XXXXXX with a unique part when it opens the file.
    auto file = std::make_unique<QTemporaryFile>(toQtPath(dir / "lasmira-cli-ReData-XXXXXX"));
    if (!file->open()) {
        err << "lasmira-cli: cannot create a working file in " << dir.string() << '\n';
        return nullptr;
    }
    file->close();  // kept until destroyed; the link writes it by name
    return file;
}

}  // namespace

// Skips the link options together with their values, and any other option, then decides on the
// first bare word. With no bare word it returns false.
bool isStoreCommand(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // These options take a value. Skipping the value keeps a port named, for example, "files"
        // from being taken as the command.
        if (a == "--port" || a == "--send-delay" || a == "--receive-delay") {
            ++i;
            continue;
        }
        if (a.starts_with("--")) continue;
        return std::find(StoreCommands.begin(), StoreCommands.end(), a) != StoreCommands.end();
    }
    return false;
}

int runStoreCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const std::filesystem::path& simState, Clock* injected) {
    Options o;
    if (!parse(args, o, err)) {
        err << StoreUsage;
        return ExitUsage;
    }
    const std::string command = o.words[0];
    // Checks that need no controller come first.
    long long number = 0;
    // All four commands take a file number from 1 to 255 as their second word.
    if (command == "read" || command == "make-current" || command == "rename" ||
        command == "delete") {
        if (!parseNumber(o.words[1], 1, 255, number)) {
            err << "lasmira-cli: bad file number " << o.words[1] << '\n' << StoreUsage;
            return ExitUsage;
        }
    }
    FileName16 newName{};
    // download takes its name from --name, rename from its third word. Both are converted and
    // length-checked before the port is opened.
    if ((command == "download" && !storedName(o.name, newName, err)) ||
        (command == "rename" && !storedName(o.words[2], newName, err)))
        return ExitUsage;
    Bytes job;
    if (command == "download") {
        // The read is capped at MaxJobBytes.
        if (!readFileUpTo(pathFromUtf8(o.words[1]), job, MaxJobBytes)) {
            err << "lasmira-cli: cannot read " << o.words[1] << '\n';
            return ExitUnreadable;
        }
        // The job passes three checks before any port is opened: it must be readable, carry the
        // compiled-job marker, and have no defect that jobDefect names.
        if (!listJob(job).MarkerOk) {
            err << "lasmira-cli: " << o.words[1]
                << " is not a compiled job (lasmira-cli compile makes one)\n";
            return ExitUnreadable;
        }
        if (const std::string why = jobDefect(job); !why.empty()) {
            err << "lasmira-cli: " << o.words[1] << ": " << DamagedJobMessage << " (" << why
                << ")\n";
            return ExitUnreadable;
        }
    }
    Settings settings;
    // Settings are loaded only for read, which needs them to rebuild a drawing from the stored
    // job.
    if (command == "read" && !loadSettingsOption(o.settings, settings, err)) return ExitUnreadable;

    SteadyClock steady;
    // A clock passed in by the caller replaces the steady clock.
    Clock& clock = injected ? *injected : steady;
    OpenedPort opened = openPort(o.port, clock, simState);
    if (!opened.line) {
        err << "lasmira-cli: cannot open " << o.port << ": " << opened.error << '\n';
        return ExitUnreadable;
    }
    StderrHost host(err, clock, o.yes);
    FileStore store(host);
    LinkHooks hooks;
    store.attach(hooks);
    DeviceLink link(*opened.line, host, clock, hooks);
    link.SendDelay = o.sendDelay;
    link.ReceiveDelay = o.receiveDelay;
    StoreOps ops(link, store, host, clock);

    // Reports the transaction result r through reportNoResponse and gives back the exit code to
    // return.
    const auto failed = [&](std::int16_t r) {
        reportNoResponse(err, link, r);
        return ExitUnreadable;
    };

    // format comes before the DSR check and the table read that every other command goes through.
    if (command == "format") {
        ProgressLines lines(err, "formatting");
        const auto outcome =
            ops.format(false, [&](const FormatView& v) { lines(v.doneBlocks, v.capacityBlocks); });
        // NotStarted is reported as a missing line.
        if (outcome == StoreOps::FormatOutcome::NotStarted) return failed(TransactNoLine);
        if (outcome != StoreOps::FormatOutcome::Done) return ExitUnreadable;  // said why
        // Even after Done, success needs a fresh table and no device error.
        if (link.DeviceError != 0 || !store.Known) {
            err << "lasmira-cli: the file table could not be read after the format\n";
            return ExitUnreadable;
        }
        out << "formatted: " << blocksAsKb(store.Info.CapacityBlocks) << '\n';
        return ExitOk;
    }

    // A controller asserting DSR is taken as running and refused. A port that reports no modem
    // lines passes.
    if (const auto lines = opened.line->modemLines(); lines && lines->dsr) {
        err << "lasmira-cli: 设备正在运行\n";
        return ExitUnreadable;
    }
    // The table must come whole: an empty or short answer is no empty store.
    const auto readTable = [&]() -> bool {
        // A failed Dev_Refresh transaction is reported through failed, and the lambda returns
        // false.
        if (const std::int16_t r = ops.Dev_Refresh(); r != TransactOk) {
            failed(r);
            return false;
        }
        if (link.DeviceError != 0) {
            // 0x2F has been reported with the program's own message.
            if (link.DeviceError != DevError::StoreInvalid)
                err << "lasmira-cli: the controller refused to send its file table (error "
                    << int{link.DeviceError} << ")\n";
            return false;
        }
        // A table that is not Known and one flagged Damaged are refused with separate messages.
        if (!store.Known) {
            err << "lasmira-cli: the controller sent no readable file table\n";
            return false;
        }
        if (store.Damaged) {
            err << "lasmira-cli: the file table came back damaged\n";
            return false;
        }
        return true;
    };
    // Every command from here on starts from a table that was just read in full.
    if (!readTable()) return ExitUnreadable;

    if (command == "files") {
        // Printed only when a second read agrees (the line has no checksum).
        const std::vector<DeviceFileEntry> table = store.FileTable;
        const StoreInfo info = store.Info;
        if (!readTable()) return ExitUnreadable;
        // Both the entries and the store info must compare equal.
        if (store.FileTable != table || store.Info != info) {
            err << "lasmira-cli: two reads of the file table differ: the line garbles the "
                   "controller's answers\n";
            return ExitUnreadable;
        }
        writeFiles(out, store, o.json);
        return ExitOk;
    }
    if (command == "download") {
        // The name is checked against the table just read, before any transfer starts.
        if (store.nameTaken(newName)) {
            err << "lasmira-cli: 指定的文件名" << o.name << "已存在。请指定另一文件名。\n";
            return ExitUnreadable;
        }
        // A full table is refused before any data is sent.
        if (store.FileTable.size() >= MaxStoredFiles) {
            err << "lasmira-cli: " << TooManyFilesDuringDownloadMessage << '\n';
            return ExitUnreadable;
        }
        DownloadRequest request;
        request.Properties.name = newName;
        // A --repeat of 0 is stored as 1.
        request.Properties.repeat = static_cast<std::uint8_t>(o.repeat == 0 ? 1 : o.repeat);
        request.Job = std::move(job);
        request.Verify = o.verify;
        // The download gets the same defect check that was run on the job above.
        request.CheckJob = [](const Bytes& b) { return jobDefect(b); };
        // Only --verify creates a working file for the read-back. Without it, Capture is left
        // unset.
        const auto capture = o.verify ? makeCaptureFile(err) : nullptr;
        if (o.verify && !capture) return ExitUnreadable;
        if (capture) request.Capture = fromQtPath(capture->fileName());
        ProgressLines lines(err, "downloading");
        DownloadHooks h;
        h.progress = [&](std::int64_t v, std::int64_t m) { lines(v, m); };
        const DownloadResult r = downloadJob(link, store, host, clock, request, h);
        // CreateFailed is reported as a missing line.
        if (r.Outcome == DownloadOutcome::CreateFailed) return failed(TransactNoLine);
        if (!r.ok()) {
            // The download's own message has been printed; a failed link says why.
            if (!link.failureText().empty()) reportNoResponse(err, link, TransactLineFailed);
            return ExitUnreadable;
        }
        out << "stored: file " << int{r.FileId} << ' ' << o.name << ", " << r.Blocks << " blocks"
            << (o.verify ? ", verified" : "") << '\n';
        return ExitOk;
    }

    // indexOf returns the file's 1-based table position, or 0 when the number is absent. read,
    // make-current, rename and delete all reach this point.
    const int entry = store.indexOf(static_cast<std::uint8_t>(number));
    if (entry == 0) {
        err << "lasmira-cli: no file " << number << " in the controller\n";
        return ExitUnreadable;
    }
    const auto id = static_cast<std::uint8_t>(number);
    if (command == "read") {
        Bytes bytes;
        // read always needs the working file, even with --raw.
        const auto captureFile = makeCaptureFile(err);
        if (!captureFile) return ExitUnreadable;
        const std::filesystem::path capture = fromQtPath(captureFile->fileName());
        const auto read = ops.readBack(entry, capture, bytes);
        if (read == StoreOps::ReadOutcome::CaptureFailed) {
            err << "lasmira-cli: cannot write the read-back to " << capture.string() << '\n';
            return ExitUnreadable;
        }
        if (read == StoreOps::ReadOutcome::Short) {
            // The expected size is the entry's block count times DataBlockBytes; entry - 1 turns
            // the 1-based position into an index.
            err << "lasmira-cli: the read-back of file " << int{id} << " is short: " << bytes.size()
                << " of "
                << store.FileTable[static_cast<std::size_t>(entry - 1)].BlockCount * DataBlockBytes
                << " bytes\n";
            return ExitUnreadable;
        }
        // Any other outcome that is not Read is reported as a failed line.
        if (read != StoreOps::ReadOutcome::Read) return failed(TransactLineFailed);
        if (o.raw) {
            if (!writeOutputFile(o.words[2], bytes, err)) return ExitUnreadable;
            out << "read: file " << int{id} << ", " << bytes.size() << " bytes\n";
            return ExitOk;
        }
        // A fresh workspace gets the loaded settings, default layers and a root-only tree before
        // the stored job is loaded into it.
        auto ws = std::make_unique<Workspace>();
        ws->Config = settings;
        applyLayerDefaults(ws->Layers);
        clearTreeToRoots(ws->Tree, ws->Config.RootOrder);
        const StoredDrawing d = loadStoredJob(bytes, *ws);
        if (!d.MarkerOk) {
            err << "lasmira-cli: file " << int{id} << " is not a job this program reads\n";
            return ExitUnreadable;
        }
        StderrHost quiet(err, clock);
        AutoSorter sorter;
        // The rebuilt drawing is sorted with the settings' scheme before it is saved.
        sorter.sortAll(*ws, quiet, ws->Config.SortScheme);
        GeometryService geometry;
        if (const int rc = saveDrawing(*ws, geometry, o.words[2], err); rc != ExitOk) return rc;
        const Extent& e = ws->Doc.DrawingExtent;
        // The size is the extent's width and height, or 0 x 0 when no shapes were loaded.
        out << "read: file " << int{id} << ", " << d.Shapes << " shapes, "
            << (d.Shapes > 0 ? e.MaxX - e.MinX : 0.0) << " x "
            << (d.Shapes > 0 ? e.MaxY - e.MinY : 0.0) << " mm\n";
        return ExitOk;
    }
    // The others work on the current file: make file N current first.
    if (!ops.makeCurrent(id)) {
        err << "lasmira-cli: the controller refused to make file " << int{id} << " current (error "
            << int{link.DeviceError} << ")\n";
        return ExitUnreadable;
    }
    // For make-current, making the file current is the whole command.
    if (command == "make-current") {
        out << "current: file " << int{id} << '\n';
        return ExitOk;
    }
    if (command == "rename") {
        // Starts from the current file's properties so that only the name changes.
        FileProperties p = store.current()->properties();
        p.name = newName;
        // Any outcome other than Changed or DuplicateName is reported with the link's device
        // error.
        switch (ops.changeProperties(p)) {
            case StoreOps::PropertiesOutcome::Changed:
                out << "renamed: file " << int{id} << ' ' << o.words[2] << '\n';
                return ExitOk;
            case StoreOps::PropertiesOutcome::DuplicateName:
                err << "lasmira-cli: 无法重命名" << o.words[2]
                    << ";指定的文件与现有文件重名。请指定另一文件名。\n";
                return ExitUnreadable;
            default:
                err << "lasmira-cli: the controller refused the new name (error "
                    << int{link.DeviceError} << ")\n";
                return ExitUnreadable;
        }
    }
    // delete
    if (!ops.deleteCurrent() || store.indexOf(id) != 0) {
        // Reached either when deleteCurrent fails or when the number is still in the table
        // afterwards; both count as not deleted.
        err << "lasmira-cli: the controller did not delete file " << int{id} << '\n';
        return ExitUnreadable;
    }
    out << "deleted: file " << int{id} << '\n';
    return ExitOk;
}

}  // namespace lasmira::cli

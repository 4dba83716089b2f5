/*
 * Keeps the local picture of the controller's file store and runs the requests that change it.
 * FileStore is filled only through the link's hooks set by attach(). A table answer rebuilds the
 * table, a new-file answer appends an entry and a current-file answer moves the selection. Each of
 * these ends in finish(), which recomputes free space and calls changed. StoreOps sends the
 * refresh, make-current, rename, delete, format and read-back requests, and relies on the hooks
 * having updated the store by the time Transact returns. Entries are numbered from 1, and 0 means
 * none.
 */
#include "device/file_store.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace lasmira {

namespace {
// Little-endian: bytes 0x34, 0x12 give 0x1234.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Pending events let run between a delete and the refresh after it.
constexpr int DeleteSettleTurns = 301;
}  // namespace

FileProperties DeviceFileEntry::properties() const {
    FileProperties p;
    p.name = FileName;
    p.repeat = RepeatCount;
    p.rows = RowCount;
    p.columns = ColumnCount;
    p.rowPitch = RowPitch;
    p.columnPitch = ColumnPitch;
    p.seconds = RunSeconds;
    return p;
}

std::string DeviceFileEntry::nameBytes() const {
    std::string s;
    for (const std::uint8_t c : FileName) {
        if (c == 0) break;
        s.push_back(static_cast<char>(c));
    }
    return s;
}

// Entry layout: byte 0 is the file id, bytes 1-3 the start address, bytes 4-5 the block count, and
// the properties follow from byte 6.
DeviceFileEntry parseFileEntry(const std::uint8_t* e) {
    DeviceFileEntry f;
    f.FileId = e[0];
    f.StartAddress = get24(e + 1);
    f.BlockCount = le16(e + 4);
    const FileProperties p = decodeFileProperties(e + 6);
    f.FileName = p.name;
    f.RepeatCount = p.repeat;
    f.RowCount = p.rows;
    f.ColumnCount = p.columns;
    f.RowPitch = p.rowPitch;
    f.ColumnPitch = p.columnPitch;
    f.RunSeconds = p.seconds;
    return f;
}

// Two blocks make one KB: 3 gives "1.5KB" and -3 gives "-1.5KB". For -1, the integer division
// gives 0 and loses the sign, which the "-0" case restores, so the result is "-0.5KB".
std::string blocksAsKb(std::int64_t blocks) {
    std::string s = std::to_string(blocks / 2);
    if (blocks < 0 && blocks > -2) s = "-0";
    if (blocks % 2 != 0) s += ".5";
    return s + "KB";
}

// Hours do not wrap at 24: 3725 gives "1:02:05" and 90000 gives "25:00:00"; negative input shows
// as "0:00:00".
std::string timeOfDayText(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buf;
}

// The hooks capture this, so the store must stay alive for as long as the link can call them.
void FileStore::attach(LinkHooks& hooks) {
    hooks.fileTable = [this](const Bytes& a) { onTable(a); };
    hooks.fileStored = [this](const Bytes& a) { onNewFile(a); };
    hooks.currentFile = [this](std::uint8_t id) { onCurrentFile(id); };
}

// The table is cleared and marked unknown before the table request, so a request that gets no
// answer leaves the store unknown instead of stale.
void FileStore::beginRefresh() {
    Damaged = false;
    FileTable.clear();
    Info.UsedBlocks = 0;
    Info.CurrentEntry = 0;
    Known = false;
    if (changed) changed();
}

// Every table answer starts from an empty table; an answer shorter than the header leaves the
// store unknown and damaged.
void FileStore::onTable(const Bytes& a) {
    FileTable.clear();
    Info.UsedBlocks = 0;
    Info.CurrentEntry = 0;
    Damaged = false;
    if (a.size() < FileTableHeaderBytes) {
        Known = false;
        Damaged = true;
        if (changed) changed();
        host_.message(TableTooShortMessage, MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    Info.DeviceModel = a[1];
    // Model 2 sets the speed factor to 1.5 and model 3 to 1.0; any other model leaves it
    // unchanged.
    if (a[1] == 2) SpeedFactor = 1.5;
    if (a[1] == 3) SpeedFactor = 1.0;
    Info.CapacityBlocks = get24(&a[2]);
    Info.CurrentFileId = a[14];
    // Whole entries only, and no more than the controller can hold.
    const std::size_t carried = (a.size() - FileTableHeaderBytes) / FileEntryBytes;
    bool damaged =
        (a.size() - FileTableHeaderBytes) % FileEntryBytes != 0 || carried > MaxStoredFiles;
    const std::size_t n = std::min(carried, MaxStoredFiles);
    FileTable.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const DeviceFileEntry e = parseFileEntry(&a[FileTableHeaderBytes + FileEntryBytes * k]);
        // A file of no blocks, or one reaching past the store, cannot exist;
        // neither can one more file than the store has room for.
        const std::uint64_t end = std::uint64_t{e.StartAddress} + e.BlockCount;
        // Invalid entries are skipped but mark the table damaged. CurrentEntry counts only kept
        // entries, so it stays 0 when the current file was skipped or absent.
        if (e.BlockCount == 0 || end > Info.CapacityBlocks ||
            std::uint64_t{Info.UsedBlocks} + e.BlockCount > Info.CapacityBlocks) {
            damaged = true;
            continue;
        }
        FileTable.push_back(e);
        Info.UsedBlocks += e.BlockCount;
        if (e.FileId == Info.CurrentFileId) Info.CurrentEntry = static_cast<int>(FileTable.size());
    }
    finish();
    Damaged = damaged;
    if (damaged) host_.message(TableDamagedMessage, MessageButtons::Ok, MessageIcon::Warning);
}

// Expects the answer tag byte plus exactly one entry; any other size is ignored and leaves the
// table as it was.
void FileStore::onNewFile(const Bytes& a) {
    if (a.size() != FileEntryBytes + 1) return;
    const DeviceFileEntry e = parseFileEntry(&a[1]);
    FileTable.push_back(e);
    Info.UsedBlocks += e.BlockCount;
    Info.CurrentFileId = e.FileId;
    Info.CurrentEntry = static_cast<int>(FileTable.size());
    finish();
}

// An id not in the table still becomes CurrentFileId but leaves CurrentEntry where it was.
void FileStore::onCurrentFile(std::uint8_t fileId) {
    Info.CurrentFileId = fileId;
    if (const int k = indexOf(fileId); k != 0) Info.CurrentEntry = k;
    finish();
}

void FileStore::finish() {
    Known = true;
    Info.FreeBlocks = std::int64_t{Info.CapacityBlocks} - Info.UsedBlocks;
    if (changed) changed();
}

// Null when no entry is current (0) or the index lies beyond the table.
const DeviceFileEntry* FileStore::current() const {
    if (Info.CurrentEntry < 1 || Info.CurrentEntry > static_cast<int>(FileTable.size()))
        return nullptr;
    return &FileTable[static_cast<std::size_t>(Info.CurrentEntry - 1)];
}

int FileStore::indexOf(std::uint8_t fileId) const {
    for (std::size_t k = 0; k < FileTable.size(); ++k)
        if (FileTable[k].FileId == fileId) return static_cast<int>(k + 1);
    return 0;
}

// exceptEntry (1-based) lets an entry keep its own name when its properties change; 0 checks every
// entry.
bool FileStore::nameTaken(const FileName16& name, int exceptEntry) const {
    for (std::size_t k = 0; k < FileTable.size(); ++k)
        if (static_cast<int>(k + 1) != exceptEntry && FileTable[k].FileName == name) return true;
    return false;
}

// Tries "001", "002" and so on, and returns the first name no entry holds.
std::string FileStore::proposedName() const {
    for (int n = 1;; ++n) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%03d", n);
        if (!nameTaken(fileName16(buf))) return buf;
    }
}

std::vector<std::string> FileStore::capacityLines() const {
    if (!Known) return {"总容量：未知", "已用空间：未知", "可用空间：未知", "当前文件大小：未知"};
    const DeviceFileEntry* c = current();
    return {"总容量：" + blocksAsKb(Info.CapacityBlocks),
            "已用空间：" + blocksAsKb(Info.UsedBlocks), "可用空间：" + blocksAsKb(Info.FreeBlocks),
            "当前文件大小：" + blocksAsKb(c ? c->BlockCount : 0)};
}

std::string FormatView::text() const {
    return std::string("正在格式化………\n") +
           (capacityKnown ? "总容量：" + blocksAsKb(capacityBlocks) : std::string("总容量：未知")) +
           "\n已完成：" + blocksAsKb(doneBlocks);
}

// Returns the table request's result; a StoreInvalid answer then leads to the format question,
// whose outcome is not returned.
std::int16_t StoreOps::Dev_Refresh() {
    store_.beginRefresh();
    link_.Request = frame(Cmd::FileTable);
    const std::int16_t r = link_.Transact(TransactMode::AwaitAnswer);
    if (r == TransactOk && link_.DeviceError == DevError::StoreInvalid) format(true);
    return r;
}

bool StoreOps::makeCurrent(std::uint8_t fileId) {
    link_.Request = makeCurrentRequest(fileId);
    const std::int16_t r = link_.Transact(TransactMode::AwaitAnswer);
    // Announcing the old current id again runs finish() and changed, so a view that already moved
    // its selection goes back.
    if (r != TransactOk || link_.DeviceError != 0) {
        // The previous current file stays; the view selects it again.
        store_.onCurrentFile(store_.Info.CurrentFileId);
        return false;
    }
    store_.onCurrentFile(fileId);
    return true;
}

StoreOps::PropertiesOutcome StoreOps::changeProperties(const FileProperties& p) {
    const int k = store_.Info.CurrentEntry;
    // Both checks run before any request: first that there is a current file, then that no other
    // entry holds the name.
    if (store_.Info.CurrentFileId == 0 || !store_.current())
        return PropertiesOutcome::NoCurrentFile;
    if (store_.nameTaken(p.name, k)) return PropertiesOutcome::DuplicateName;
    link_.Request = filePropertiesRequest(p);
    if (link_.Transact(TransactMode::AwaitAnswer) != TransactOk || link_.DeviceError != 0)
        return PropertiesOutcome::Failed;
    // The entry may have moved while the request ran (an answer in between).
    const int now = store_.indexOf(store_.Info.CurrentFileId);
    if (now == 0) return PropertiesOutcome::Failed;
    // Only the property fields change locally; the start address and block count stay.
    DeviceFileEntry& e = store_.FileTable[static_cast<std::size_t>(now - 1)];
    e.FileName = p.name;
    e.RunSeconds = p.seconds;
    e.RepeatCount = p.repeat;
    e.RowCount = p.rows;
    e.ColumnCount = p.columns;
    e.RowPitch = p.rowPitch;
    e.ColumnPitch = p.columnPitch;
    if (store_.changed) store_.changed();
    return PropertiesOutcome::Changed;
}

bool StoreOps::deleteCurrent() {
    link_.Request = frame(Cmd::DeleteCurrent);
    // A failed transaction returns without re-reading the table; a refusal by the controller still
    // waits and refreshes, but returns false.
    if (link_.Transact(TransactMode::AwaitAnswer) != TransactOk) return false;
    const bool refused = link_.DeviceError != 0;
    for (int i = 0; i < DeleteSettleTurns; ++i) host_.processEvents();
    Dev_Refresh();
    return !refused;
}

StoreOps::FormatOutcome StoreOps::format(bool ask,
                                         const std::function<void(const FormatView&)>& progress) {
    if (ask &&
        host_.message(FormatQuestion, MessageButtons::OkCancel, MessageIcon::Warning) != Answer::Ok)
        return FormatOutcome::Declined;
    // Progress and the Formatting flag are set before the request so the link counts the
    // controller's progress from 0; the request itself awaits no answer.
    link_.FormatProgress = 0;
    link_.Formatting = true;
    link_.Request = frame(Cmd::Format);
    if (link_.Transact(TransactMode::NoAnswer) != TransactOk) {
        link_.Formatting = false;
        return FormatOutcome::NotStarted;
    }
    SerialLine& line = link_.line();
    FormatView view;
    view.capacityBlocks = UnknownCapacityBlocks;
    bool shown = false;
    bool stalled = false;
    std::int32_t lastProgress = -1;
    std::int64_t lastChange = clock_.nowMs();
    for (;;) {
        host_.processEvents();
        link_.serviceLine();
        const auto lines = line.modemLines();
        // The loop runs while CTS is asserted; CTS dropping, or the modem state not being
        // readable, ends it as finished.
        if (!lines || !lines->cts) break;
        const std::int64_t now = clock_.nowMs();
        // Each change of FormatProgress restarts the idle timer; no change for FormatIdleLimitMs
        // counts as stalled.
        if (link_.FormatProgress != lastProgress) {
            lastProgress = link_.FormatProgress;
            lastChange = now;
        } else if (now - lastChange >= FormatIdleLimitMs) {
            stalled = true;
            break;
        }
        // Once progress passes 10, the pending bytes are read once. Only a 4-byte answer yields
        // the capacity from bytes 1-3; otherwise the view shows the capacity as unknown.
        if (!shown && link_.FormatProgress > 10) {
            shown = true;
            // The controller's first answer: 0x05 and the capacity in blocks.
            Bytes in;
            if (const auto avail = line.bytesAvailable(); avail && *avail > 0)
                if (auto got = line.read(*avail)) in = std::move(*got);
            if (in.size() == 4) {
                view.capacityKnown = true;
                view.capacityBlocks = get24(&in[1]);
            }
        }
        if (shown) {
            view.doneBlocks = link_.FormatProgress;
            if (progress) progress(view);
        }
        clock_.tick();
    }
    link_.Formatting = false;
    if (stalled) {
        host_.message(FormatFailedMessage, MessageButtons::Ok, MessageIcon::Warning);
        return FormatOutcome::Stalled;
    }
    Dev_Refresh();
    // The done message appears only when the refresh got no controller error; Done is returned
    // either way.
    if (link_.DeviceError == 0) host_.message(FormatDoneMessage, MessageButtons::Ok);
    return FormatOutcome::Done;
}

// Entries are 1-based. The request uses a copy of the entry, so its values stay fixed even if the
// table changes while the link runs.
StoreOps::ReadOutcome StoreOps::readBack(int entry, const std::filesystem::path& capture,
                                         Bytes& out) {
    out.clear();
    if (entry < 1 || entry > static_cast<int>(store_.FileTable.size()))
        return ReadOutcome::NothingToRead;
    const DeviceFileEntry e = store_.FileTable[static_cast<std::size_t>(entry - 1)];
    // The controller sends at most the file's blocks.
    const std::uint64_t limit = std::uint64_t{e.BlockCount} * StoreBlockBytes;
    if (!link_.beginCapture(capture, limit)) return ReadOutcome::CaptureFailed;
    link_.setReceiveThreshold(DeviceLink::CaptureThreshold);
    link_.Request = readBackRequest(e.FileId, e.StartAddress, e.BlockCount, e.FileName);
    const std::int16_t r = link_.Transact(TransactMode::AwaitAnswer);
    // The capture and the receive threshold are undone whatever Transact returned.
    link_.endCapture();
    link_.setReceiveThreshold(0);
    // LinkFailed stays when Transact failed; a failed capture write overrides every other result.
    ReadOutcome outcome = ReadOutcome::LinkFailed;
    if (link_.captureWriteFailed()) {
        outcome = ReadOutcome::CaptureFailed;
    } else if (r == TransactOk) {
        std::ifstream in(capture, std::ios::binary);
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Every byte the controller sent must have come back from the file,
        // and an answer cut short (or none at all) is no stored file.
        if (in.bad() || out.size() != link_.capturedBytes()) {
            out.clear();
            outcome = ReadOutcome::CaptureFailed;
        } else {
            // A file with fewer bytes than its block count in data blocks is Short, not Read,
            // though its bytes are still returned in out.
            outcome = out.size() < std::uint64_t{e.BlockCount} * DataBlockBytes ? ReadOutcome::Short
                                                                                : ReadOutcome::Read;
        }
    }
    // Once the capture has begun, the capture file is removed on every path; an error while
    // removing it is ignored.
    std::error_code ec;
    std::filesystem::remove(capture, ec);
    return outcome;
}

}  // namespace lasmira

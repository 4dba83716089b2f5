// The controller's file store as the program mirrors it: the file table
// (`FileTable`), the capacity summary (`StoreInfo`), the answers that fill
// them (tags 0x06, 0x03, 0x11) and the operations on the stored files:
// refresh, make current, change properties, delete, format and read back.
//
// The table answer carries no count of its own: its length says how many
// 33-byte entries follow the 15-byte header. Only whole entries are read; a
// tail that is no whole entry, entries beyond the 240 the controller can
// hold, and entries whose sizes cannot be (no blocks, or reaching past the
// capacity) are reported once and left out of the table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/clock.h"
#include "device/link.h"
#include "device/protocol.h"
#include "model/host.h"

namespace lasmira {

// One stored file, as the 33-byte entry of the table carries it.
struct DeviceFileEntry {
    std::uint8_t FileId = 0;
    std::uint32_t StartAddress = 0;  // 24 bits; passed back when reading the file
    std::uint16_t BlockCount = 0;    // 0.5 KB blocks
    FileName16 FileName{};           // single-byte codes, zero padded
    std::uint8_t RepeatCount = 0;
    std::uint8_t RowCount = 0;
    std::uint8_t ColumnCount = 0;
    std::int32_t RowPitch = 0;     // Y pulses, sign-extended from bit 23
    std::int32_t ColumnPitch = 0;  // X pulses
    std::uint16_t RunSeconds = 0;

    FileProperties properties() const;
    // The name's bytes up to the first zero (system code page).
    std::string nameBytes() const;
    friend bool operator==(const DeviceFileEntry&, const DeviceFileEntry&) = default;
};

// Reads one entry from its 33 bytes.
DeviceFileEntry parseFileEntry(const std::uint8_t* bytes33);

struct StoreInfo {
    std::uint8_t DeviceModel = 0;
    std::uint32_t CapacityBlocks = 0;
    std::uint32_t UsedBlocks = 0;
    std::int64_t FreeBlocks = 0;  // CapacityBlocks - UsedBlocks
    std::uint8_t CurrentFileId = 0;
    int CurrentEntry = 0;  // 1-based index into FileTable; 0 when not found
    friend bool operator==(const StoreInfo&, const StoreInfo&) = default;
};

// Fixed texts of the file store.
inline constexpr const char* TableTooShortMessage = "读取文件表出错，请重试刷新";
inline constexpr const char* TableDamagedMessage =
    "文件表数据有误，已忽略无法识别的部分。请重试刷新";
inline constexpr const char* FormatQuestion =
    "警告：格式化将丢失设备存储器上的所有数据。\n惹想格式化单击“确定”，惹想退出单击“取消”。";
inline constexpr const char* FormatDoneMessage = "格式化完成";
inline constexpr const char* FormatFailedMessage = "格式化失败：设备没有完成格式化";

// "1024KB", "0.5KB": blocks of 0.5 KB as the labels show them.
std::string blocksAsKb(std::int64_t blocks);
// "h:mm:ss" of a number of seconds (the processing time).
std::string timeOfDayText(std::int64_t seconds);

class FileStore {
public:
    // The speed factor is kept where the compiler and the device-parameter
    // words read it (`speedFactor`); without one the store keeps its own.
    explicit FileStore(Host& host) : SpeedFactor(ownFactor_), host_(host) {}
    FileStore(Host& host, double& speedFactor) : SpeedFactor(speedFactor), host_(host) {}
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    // Entries 1..n are FileTable[0..n-1].
    std::vector<DeviceFileEntry> FileTable;
    StoreInfo Info;
    // The divisor of the layer speeds: set by a table answer with device
    // model 2 (1.5) or 3 (1); other models leave it.
    double& SpeedFactor;
    // False while the table is being read (the labels say "未知").
    bool Known = false;
    // The last table answer was too short or had parts that could not be
    // read (left out of the table): the table may lack files that exist.
    bool Damaged = false;

    // Called after every change of the table or the current file.
    std::function<void()> changed;

    // Wires the three answers of the link to this store.
    void attach(LinkHooks& hooks);

    // The answers.
    void beginRefresh();  // empties the table; the labels show "未知"
    void onTable(const Bytes& answer);
    void onNewFile(const Bytes& answer);  // exactly 34 bytes
    void onCurrentFile(std::uint8_t fileId);

    const DeviceFileEntry* current() const;
    // 1-based index of the entry with `fileId`, 0 when there is none.
    int indexOf(std::uint8_t fileId) const;
    // True when another entry than `exceptEntry` (1-based, 0 none) has this name.
    bool nameTaken(const FileName16& name, int exceptEntry = 0) const;
    // The smallest number n >= 1, as "001", "002", ..., that no file is named.
    std::string proposedName() const;
    // The four lines under the tree: capacity, used, free, current size.
    std::vector<std::string> capacityLines() const;

private:
    void finish();
    Host& host_;
    double ownFactor_ = 1.0;
};

// What the format shows while it runs.
struct FormatView {
    bool capacityKnown = false;
    std::uint32_t capacityBlocks = 0;  // 524288 when unknown
    std::int32_t doneBlocks = 0;       // DSR changes seen
    // "正在格式化………", the capacity and "已完成：" + done, one per line.
    std::string text() const;
};

// The operations on the stored files, over the link.
class StoreOps {
public:
    StoreOps(DeviceLink& link, FileStore& store, Host& host, Clock& clock)
        : link_(link), store_(store), host_(host), clock_(clock) {}

    // A format that shows no DSR change for this long while the controller
    // holds CTS high has stopped.
    static constexpr std::int64_t FormatIdleLimitMs = 10'000;
    // Capacity assumed when the format does not say it (blocks).
    static constexpr std::uint32_t UnknownCapacityBlocks = 0x80000;

    // Reads the file table (0xFF 0x06 0x00); a store reported invalid (0x2F)
    // leads to the format, which asks first. Returns the Transact result.
    std::int16_t Dev_Refresh();

    // Makes file `fileId` current; false when the controller refused it or
    // did not answer (the previous current file stays).
    bool makeCurrent(std::uint8_t fileId);

    enum class PropertiesOutcome { Changed, DuplicateName, NoCurrentFile, Failed };
    // Sends 0x14 for the current file and, when the controller takes it,
    // puts exactly the values sent into its entry. A name another file has
    // is refused before anything is sent.
    PropertiesOutcome changeProperties(const FileProperties& p);

    // Deletes the current file (no question) and refreshes the table.
    bool deleteCurrent();

    enum class FormatOutcome { Done, Declined, NotStarted, Stalled };
    // Formats the store: asks (unless `ask` is false), sends 0x05, counts the
    // DSR changes while CTS is high and reports them through `progress`,
    // then refreshes the table and says "格式化完成".
    FormatOutcome format(bool ask, const std::function<void(const FormatView&)>& progress = {});

    enum class ReadOutcome { Read, NothingToRead, CaptureFailed, LinkFailed, Short };
    // Reads file `entry` (1-based) back through the capture file `capture`
    // (deleted afterwards) into `out`. Fewer bytes than the file's blocks
    // hold (508 each) are `Short` (`out` holds what came).
    ReadOutcome readBack(int entry, const std::filesystem::path& capture, Bytes& out);

private:
    DeviceLink& link_;
    FileStore& store_;
    Host& host_;
    Clock& clock_;
};

}  // namespace lasmira

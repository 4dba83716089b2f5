// The job download: a compiled job sent into the controller's file store.
//
// The sequence on the wire: command 0x01 creates the file (name, repeat
// count, array, processing time); the job follows in unframed blocks of 508
// bytes, the last one filled up with zero bytes; after each accepted block
// 0x02 says that more follow, and 0x03 after the last one makes the
// controller store the file and answer with its table entry (tag 0x03). A
// block answered with 0x32 is announced again with 0x02 and resent, at most
// `MaxBlockAttempts` times. Cancelling takes effect after the current block
// and ends the transfer with 0x16.
//
// A verified download reads the new file back and compares it with the
// blocks sent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "device/clock.h"
#include "device/file_store.h"
#include "device/link.h"
#include "model/host.h"

namespace lasmira {

// How often one block is sent before the download gives up on 0x32.
inline constexpr int MaxBlockAttempts = 20;

// Fixed texts of the download.
inline constexpr const char* NoSpaceMessage = "存储器空间不足！";
inline constexpr const char* TooManyFilesDuringDownloadMessage =
    "文件数已超出额定范围(最多240个)！请删除部分没用的文件或执行格式化操作进行全面清除";
inline constexpr const char* BlockRefusedMessage = "下载数据出错，请重试";
inline constexpr const char* RestartedDuringDownloadMessage =
    "设备在下载过程中重新启动，文件没有保存。请重新下载";
inline constexpr const char* VerifyReadFailedMessage = "下载校验失败：无法读回刚下载的文件";
inline constexpr const char* DamagedJobMessage = "加工数据不完整，没有下载";
inline constexpr const char* TransferText = "正在传送数据……………";
inline constexpr const char* VerifyText = "正在校验数据……………";

// Number of 508-byte blocks a job of `bytes` bytes takes (0 for none).
std::int64_t downloadBlocks(std::uint64_t bytes);
// The text beside the progress bar during the transfer:
// "正在传送数据……………     (共" + blocks × 0.5 + "KB)".
std::string transferStatus(std::int64_t blocks);
// "下载校验失败：读回的文件在第 N 字节处与发送的数据不同" (N counted from 0).
std::string verifyMismatchMessage(std::uint64_t offset);

struct DownloadHooks {
    // The progress bar: value and maximum (blocks + 1).
    std::function<void(std::int64_t value, std::int64_t maximum)> progress;
    std::function<void(const std::string&)> status;
    // Asked after every accepted block.
    std::function<bool()> cancelled;
    // The status poller stays off from the create request to the end.
    std::function<void()> pauseStatus;
    std::function<void()> resumeStatus;
    // The operator is shown the device files (too many files).
    std::function<void()> showFiles;
};

struct DownloadRequest {
    FileProperties Properties;
    Bytes Job;
    bool Verify = false;
    // Working file of the verifying read-back (deleted afterwards).
    std::filesystem::path Capture;
    // Why `Job` may not be sent ("" when it may): checked before anything
    // goes out (the job reader lives above this module).
    std::function<std::string(const Bytes&)> CheckJob;
};

enum class DownloadOutcome {
    Stored,        // the controller stored the file (and, verifying, it read back the same)
    Cancelled,     // the operator cancelled; 0x16 was sent
    Empty,         // nothing to send
    Damaged,       // the job did not pass CheckJob; nothing was sent
    NoSpace,       // more blocks than the store has free
    CreateFailed,  // the create request did not get through (no message)
    TooManyFiles,  // 0x31
    StoreInvalid,  // 0x2F (the table was re-read)
    Refused,       // a block or request refused, or 0x32 beyond the bound
    Restarted,     // the controller restarted during the transfer
    LineFailed,    // the link failed during the transfer
    VerifyFailed,  // the file read back differs, or could not be read
};

struct DownloadResult {
    DownloadOutcome Outcome = DownloadOutcome::Refused;
    std::string Message;  // what the operator was shown ("" when nothing)
    std::int64_t Blocks = 0;
    std::int64_t Resends = 0;
    std::uint8_t FileId = 0;           // the stored file
    std::uint64_t MismatchOffset = 0;  // VerifyFailed: first differing byte
    bool ok() const { return Outcome == DownloadOutcome::Stored; }
};

// Runs the download. Messages go through `host`; the new file's table entry
// reaches `store` through the link's hooks (see FileStore::attach).
DownloadResult downloadJob(DeviceLink& link, FileStore& store, Host& host, Clock& clock,
                           const DownloadRequest& request, const DownloadHooks& hooks = {});

// The first offset at which `got` differs from `sent` filled up with zero
// bytes to whole blocks, or nothing when they are the same.
std::optional<std::uint64_t> firstDifference(const Bytes& sent, const Bytes& got);

}  // namespace lasmira

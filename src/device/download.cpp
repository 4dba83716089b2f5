/*
 * Runs one job download as a Transfer object that lives only for one downloadJob call. run()
 * checks the job and sends the create request. It then sends each zero-filled block, followed by a
 * 0x02 or 0x03 frame. Every answer passes through answered(), which turns a restart, a link
 * failure or a controller error into the result's outcome and message. RestartWatch takes over the
 * link's restart hook for the Transfer's lifetime and puts the previous one back on destruction.
 * The free helpers size a job in blocks, build the status texts and compare the read-back file
 * with what was sent.
 */
#include "device/download.h"

#include <algorithm>

namespace lasmira {

namespace {

// The line must be seen quiet this many turns in a row before the abort.
constexpr int QuietTurnsBeforeAbort = 51;

// Watches the link for the controller's restart notice while a transfer
// runs, and gives the hook back afterwards.
class RestartWatch {
public:
    // The new hook still calls the saved one, so other listeners keep seeing restarts during the
    // transfer; the lambda captures this, which is why copying is deleted.
    explicit RestartWatch(DeviceLink& link) : link_(link), saved_(link.hooks().restarted) {
        link_.hooks().restarted = [this] {
            seen_ = true;
            if (saved_) saved_();
        };
    }
    ~RestartWatch() { link_.hooks().restarted = saved_; }
    RestartWatch(const RestartWatch&) = delete;
    RestartWatch& operator=(const RestartWatch&) = delete;
    bool seen() const { return seen_; }

private:
    DeviceLink& link_;
    std::function<void()> saved_;
    bool seen_ = false;
};

// Keeps references to the request and hooks, so it must not outlive the downloadJob call that
// builds it; result_ gathers outcome, counts and file id as run() proceeds.
class Transfer {
public:
    Transfer(DeviceLink& link, FileStore& store, Host& host, Clock& clock,
             const DownloadRequest& request, const DownloadHooks& hooks)
        : link_(link),
          store_(store),
          host_(host),
          clock_(clock),
          request_(request),
          hooks_(hooks),
          watch_(link) {}

    DownloadResult run();

private:
    // Every request of the transfer awaits an answer; the Transact result is returned and the
    // controller's own error code is left in link_.DeviceError.
    std::int16_t send(Bytes request) {
        link_.Request = std::move(request);
        return link_.Transact(TransactMode::AwaitAnswer);
    }
    // An empty message records the outcome without showing any box.
    void tell(DownloadOutcome outcome, std::string message) {
        result_.Outcome = outcome;
        result_.Message = message;
        if (!message.empty()) host_.message(message, MessageButtons::Ok, MessageIcon::Warning);
    }
    // The common checks after every request of the transfer; false when the
    // transfer has ended (with its message).
    bool answered(std::int16_t r);
    // The maximum is Blocks + 1: one step per accepted block plus a final step once the last block
    // is stored.
    void progress(std::int64_t value) {
        if (hooks_.progress) hooks_.progress(value, result_.Blocks + 1);
    }
    void abort() {
        // Let whatever is on the line end first.
        int quiet = 0;
        // Any turn with the link sending or awaiting a reception resets the count, so the abort
        // frame goes out only after 51 idle turns in a row and does not collide with traffic still
        // in flight.
        while (quiet < QuietTurnsBeforeAbort) {
            host_.processEvents();
            link_.serviceLine();
            quiet = (link_.Sending || link_.ReceivePending) ? 0 : quiet + 1;
            clock_.tick();
        }
        send(frame(Cmd::AbortDownload));
    }
    void verify();
    // After the last block went without the new-file answer: reads the file
    // table again and looks for the file, current and named as sent, that
    // the table did not hold before.
    bool storedAfterAll();

    DeviceLink& link_;
    FileStore& store_;
    Host& host_;
    Clock& clock_;
    const DownloadRequest& request_;
    const DownloadHooks& hooks_;
    RestartWatch watch_;
    DownloadResult result_;
};

// The order matters: a restart seen during the request wins over the Transact result, and the
// controller's error code is looked at only after a successful Transact. ResendBlock passes as
// answered so the caller decides on resending.
bool Transfer::answered(std::int16_t r) {
    if (watch_.seen()) {
        tell(DownloadOutcome::Restarted, RestartedDuringDownloadMessage);
        return false;
    }
    if (r != TransactOk) {
        std::string why = "通讯失败，连接超时。请重试";
        tell(DownloadOutcome::LineFailed, why);
        return false;
    }
    switch (link_.DeviceError) {
        case 0:
        case DevError::ResendBlock:
            return true;
        case DevError::TooManyFiles:
            tell(DownloadOutcome::TooManyFiles, TooManyFilesDuringDownloadMessage);
            if (hooks_.showFiles) hooks_.showFiles();
            return false;
        // No tell() here, so no second box appears; Dev_Refresh clears the table and, if the table
        // request reports StoreInvalid again, offers to format.
        case DevError::StoreInvalid:
            // The dispatcher has said so; the table is read again.
            result_.Outcome = DownloadOutcome::StoreInvalid;
            result_.Message = std::string(StoreInvalidMessage);
            StoreOps(link_, store_, host_, clock_).Dev_Refresh();
            return false;
        default:
            tell(DownloadOutcome::Refused,
                 std::string(BlockRefusedMessage) + "错误号：" + std::to_string(link_.DeviceError));
            return false;
    }
}

// The ids known before the re-read keep an older file that is current under the same name from
// being taken for the new one; any error, restart, or unknown or damaged table counts as not
// stored.
bool Transfer::storedAfterAll() {
    if (link_.DeviceError != 0 || watch_.seen()) return false;
    std::vector<std::uint8_t> known;
    for (const DeviceFileEntry& e : store_.FileTable) known.push_back(e.FileId);
    if (StoreOps(link_, store_, host_, clock_).Dev_Refresh() != TransactOk ||
        link_.DeviceError != 0 || !store_.Known || store_.Damaged)
        return false;
    const DeviceFileEntry* c = store_.current();
    return c && c->FileName == request_.Properties.name &&
           std::find(known.begin(), known.end(), c->FileId) == known.end();
}

DownloadResult Transfer::run() {
    const Bytes& job = request_.Job;
    result_.Blocks = downloadBlocks(job.size());
    // This check, CheckJob and the free-space check all run before anything is sent.
    if (result_.Blocks == 0) {
        tell(DownloadOutcome::Empty, "图形无效");
        return result_;
    }
    if (request_.CheckJob && !request_.CheckJob(job).empty()) {
        tell(DownloadOutcome::Damaged, DamagedJobMessage);
        return result_;
    }
    if (store_.Info.FreeBlocks < result_.Blocks) {
        tell(DownloadOutcome::NoSpace, NoSpaceMessage);
        return result_;
    }
    if (hooks_.status) hooks_.status(transferStatus(result_.Blocks));
    progress(0);

    // The create request: a failure here ends quietly (the dialog stays).
    if (hooks_.pauseStatus) hooks_.pauseStatus();
    // Resumes the status poller on every return from here on, the early ones included.
    struct Resume {
        const DownloadHooks& h;
        ~Resume() {
            if (h.resumeStatus) h.resumeStatus();
        }
    } resume{hooks_};
    const std::int16_t created = send(createFileRequest(request_.Properties));
    // When a restart was seen, the failure is left to answered(), which reports Restarted with a
    // message; otherwise the create failure ends with no message.
    if (created != TransactOk && !watch_.seen()) {
        result_.Outcome = DownloadOutcome::CreateFailed;
        return result_;
    }
    // The controller can refuse the create itself (store full, invalid).
    if (!answered(created)) return result_;
    // A resend request is not valid for the create, so it is refused instead of retried.
    if (link_.DeviceError == DevError::ResendBlock) {
        tell(DownloadOutcome::Refused,
             std::string(BlockRefusedMessage) + "错误号：" + std::to_string(link_.DeviceError));
        return result_;
    }

    std::int64_t bar = 0;
    for (std::int64_t b = 0; b < result_.Blocks; ++b) {
        // With a 1017-byte job and 508-byte blocks, the third block holds only byte 1016, and
        // resize fills the rest with zeros.
        const std::size_t from = static_cast<std::size_t>(b) * DataBlockBytes;
        const std::size_t to = std::min(job.size(), from + DataBlockBytes);
        Bytes block(job.begin() + static_cast<long>(from), job.begin() + static_cast<long>(to));
        block.resize(DataBlockBytes, 0);
        // The bar rises before each send and drops back on a 0x32 answer, so it advances only for
        // accepted blocks. After MaxBlockAttempts refusals the transfer is refused and the line
        // aborted; otherwise the block is announced again with 0x02 and sent once more.
        for (int attempt = 1;; ++attempt) {
            progress(++bar);
            if (!answered(send(block))) return result_;
            if (link_.DeviceError != DevError::ResendBlock) break;
            progress(--bar);
            if (attempt >= MaxBlockAttempts) {
                tell(DownloadOutcome::Refused, std::string(BlockRefusedMessage) + "错误号：" +
                                                   std::to_string(DevError::ResendBlock));
                abort();
                return result_;
            }
            ++result_.Resends;
            if (!answered(send(frame(Cmd::BlockAccepted)))) return result_;
            host_.processEvents();
        }
        // Cancelling is checked only between blocks: after the current block was accepted and
        // before its 0x02 or 0x03 frame.
        if (hooks_.cancelled && hooks_.cancelled()) {
            abort();
            result_.Outcome = DownloadOutcome::Cancelled;
            return result_;
        }
        const bool last = b + 1 == result_.Blocks;
        // The table size before the 0x03 shows afterwards whether the store's onNewFile appended
        // the stored entry and made it current.
        const int before = static_cast<int>(store_.FileTable.size());
        if (!answered(send(frame(last ? Cmd::LastBlock : Cmd::BlockAccepted)))) return result_;
        if (last) {
            progress(result_.Blocks + 1);
            // The new-file answer has gone to the store through the link.
            if (static_cast<int>(store_.FileTable.size()) != before + 1 || !store_.current()) {
                // No answer of its own: the file may have been stored all the
                // same, which only the file table can tell.
                if (!storedAfterAll()) {
                    tell(DownloadOutcome::Refused, std::string(BlockRefusedMessage) + "错误号：" +
                                                       std::to_string(link_.DeviceError));
                    return result_;
                }
            }
            result_.FileId = store_.current()->FileId;
        }
    }
    result_.Outcome = DownloadOutcome::Stored;
    if (request_.Verify) verify();
    return result_;
}

void Transfer::verify() {
    if (hooks_.status) hooks_.status(VerifyText);
    Bytes got;
    const auto read = StoreOps(link_, store_, host_, clock_)
                          .readBack(store_.indexOf(result_.FileId), request_.Capture, got);
    // Only a complete read counts; a Short read, a capture problem or a restart during the read
    // all fail the verification.
    if (read != StoreOps::ReadOutcome::Read || watch_.seen()) {
        tell(DownloadOutcome::VerifyFailed, VerifyReadFailedMessage);
        return;
    }
    if (const auto at = firstDifference(request_.Job, got)) {
        result_.MismatchOffset = *at;
        tell(DownloadOutcome::VerifyFailed, verifyMismatchMessage(*at));
    }
}

}  // namespace

// Rounds up: 1016 bytes give 2 blocks, 1017 give 3.
std::int64_t downloadBlocks(std::uint64_t bytes) {
    return bytes == 0 ? 0 : static_cast<std::int64_t>((bytes - 1) / DataBlockBytes + 1);
}

std::string transferStatus(std::int64_t blocks) {
    return std::string(TransferText) + "     (共" + blocksAsKb(blocks).substr(0) + ")";
}

std::string verifyMismatchMessage(std::uint64_t offset) {
    return "下载校验失败：读回的文件在第 " + std::to_string(offset) + " 字节处与发送的数据不同";
}

// The job is compared as if zero-filled to whole blocks, as sent. With 600 bytes sent (padded to
// 1016) and 900 read back, bytes 0 to 899 are compared and, if equal, 900 is returned because the
// lengths differ.
std::optional<std::uint64_t> firstDifference(const Bytes& sent, const Bytes& got) {
    const std::uint64_t padded =
        static_cast<std::uint64_t>(downloadBlocks(sent.size())) * DataBlockBytes;
    const std::uint64_t common = std::min<std::uint64_t>(padded, got.size());
    for (std::uint64_t i = 0; i < common; ++i) {
        const std::uint8_t want = i < sent.size() ? sent[static_cast<std::size_t>(i)] : 0;
        if (got[static_cast<std::size_t>(i)] != want) return i;
    }
    if (got.size() != padded) return common;
    return std::nullopt;
}

DownloadResult downloadJob(DeviceLink& link, FileStore& store, Host& host, Clock& clock,
                           const DownloadRequest& request, const DownloadHooks& hooks) {
    return Transfer(link, store, host, clock, request, hooks).run();
}

}  // namespace lasmira

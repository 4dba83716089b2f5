#include "device/link.h"

#include <algorithm>
#include <utility>

namespace lasmira {

namespace {
// Bytes one read takes while capturing (Answer is indexed by a 16-bit value).
constexpr std::size_t CaptureChunkBytes = 32767;
// How long the output buffer may stay non-empty without draining.
constexpr std::int64_t DrainLimitMs = 10'000;
}  // namespace

DeviceLink::DeviceLink(SerialLine& line, Host& host, Clock& clock, LinkHooks hooks)
    : line_(&line), host_(host), clock_(clock), hooks_(std::move(hooks)) {
    setLine(line);
}

DeviceLink::~DeviceLink() { endCapture(); }

void DeviceLink::setLine(SerialLine& line) {
    line_ = &line;
    // The levels the line has now are no edges.
    if (const auto lines = line_->modemLines()) {
        lastCts_ = lines->cts;
        lastDsr_ = lines->dsr;
    } else {
        lastCts_ = lastDsr_ = false;
    }
}

void DeviceLink::pump() {
    host_.processEvents();
    serviceLine();
    clock_.tick();
}

bool DeviceLink::waitMs(std::int64_t ms) {
    // Measured in microseconds, so a delay is never cut short by the
    // millisecond it starts in.
    const std::int64_t start = clock_.nowUs();
    while (clock_.nowUs() - start < ms * 1000) pump();
    return true;
}

std::int16_t DeviceLink::failLine(std::string why) {
    Sending = false;
    ReceivePending = false;
    endCapture();
    line_->setRts(false);
    busy_ = false;
    const std::string detail = line_->errorText();
    failure_ = detail.empty() ? std::move(why) : why + ": " + detail;
    return TransactLineFailed;
}

std::int16_t DeviceLink::Transact(TransactMode mode) {
    // 1. A nested call changes nothing at all.
    if (busy_) return TransactBusy;
    // An owed release goes out before anything else, and one that came
    // while this transaction waited goes out as soon as it has ended.
    runLineFree();
    const std::int16_t r = transactOnce(mode);
    runLineFree();
    return r;
}

void DeviceLink::sendOwed() {
    if (!busy_) runLineFree();
}

void DeviceLink::runLineFree() {
    // A read-back or a format owns the line's answers until it has ended.
    if (!hooks_.lineFree || inLineFree_ || busy_ || CaptureToFile || Formatting) return;
    inLineFree_ = true;
    Bytes request = Request;
    Bytes answer = Answer;
    const std::int16_t answerTop = AnswerTop;
    const std::uint8_t deviceError = DeviceError;
    std::string failure = failure_;
    hooks_.lineFree();
    Request = std::move(request);
    Answer = std::move(answer);
    AnswerTop = answerTop;
    DeviceError = deviceError;
    failure_ = std::move(failure);
    inLineFree_ = false;
}

std::int16_t DeviceLink::transactOnce(TransactMode mode) {
    busy_ = true;
    DeviceError = 0;
    failure_.clear();

    // 2. A send phase still marked as running.
    if (Sending) {
        endCapture();
        busy_ = false;
        return TransactSending;
    }

    // 3. The controller must not hold the line.
    if (!line_->setRts(false)) return failLine("cannot drop RTS");
    std::int64_t start = clock_.nowMs();
    for (;;) {
        serviceLine();
        const auto lines = line_->modemLines();
        if (!lines) return failLine("cannot read the modem lines");
        if (!lines->cts) break;
        if (clock_.nowMs() - start >= LineTimeoutMs) {
            busy_ = false;
            failure_ = "the controller holds CTS high (busy)";
            return TransactNoLine;
        }
        host_.processEvents();
        clock_.tick();
    }

    // 4. Nothing stale is taken for the answer.
    if (!line_->discardInput()) return failLine("cannot read the input");
    Answer.clear();
    AnswerTop = -1;
    Sending = true;

    // 5. Ask for the line and wait for the controller to accept.
    if (!line_->setRts(true)) return failLine("cannot raise RTS");
    start = clock_.nowMs();
    for (;;) {
        const auto lines = line_->modemLines();
        if (!lines) return failLine("cannot read the modem lines");
        if (lines->cts) {
            lastCts_ = true;  // the controller accepting our request
            break;
        }
        if (clock_.nowMs() - start >= LineTimeoutMs) {
            Sending = false;
            ReceivePending = false;
            line_->setRts(false);
            endCapture();
            busy_ = false;
            failure_ = "the controller did not raise CTS within 1000 ms";
            if (DeviceReady) {
                DeviceReady = false;
                if (hooks_.deviceLost) hooks_.deviceLost();
            }
            return TransactNoLine;
        }
        pump();
    }

    // 6. Send and let the output buffer run empty.
    if (!line_->write(Request)) return failLine("cannot write");
    start = clock_.nowMs();
    std::size_t lastLeft = Request.size() + 1;
    for (;;) {
        const auto left = line_->bytesToWrite();
        if (!left) return failLine("cannot read the output buffer");
        if (*left == 0) break;
        if (*left != lastLeft) {
            lastLeft = *left;
            start = clock_.nowMs();
        } else if (clock_.nowMs() - start >= DrainLimitMs) {
            return failLine("the output buffer does not drain");
        }
        pump();
    }

    // 7.-8. The send delay, then give the line back.
    waitMs(SendDelay);
    Sending = false;
    if (!line_->setRts(false)) return failLine("cannot drop RTS");

    // 9.
    if (mode == TransactMode::NoAnswer) {
        busy_ = false;
        return TransactOk;
    }

    // 10. The controller answers while it holds CTS high; the CTS handler may
    // take the answer meanwhile. Bounded: the wire sets no limit here.
    ReceivePending = true;
    std::int64_t lastActivity = clock_.nowMs();
    std::size_t lastAvail = 0;
    std::uint64_t lastCaptured = captured_;
    for (;;) {
        serviceLine();
        if (captureOverflow_) return failLine("the read-back is longer than the stored file");
        if (captureWriteFailed_) return failLine("cannot write the capture file");
        const auto lines = line_->modemLines();
        if (!lines) return failLine("cannot read the modem lines");
        if (!lines->cts) {
            lastCts_ = false;
            break;
        }
        const auto avail = line_->bytesAvailable();
        if (!avail) return failLine("cannot read the input");
        if (*avail != lastAvail || captured_ != lastCaptured) {
            lastAvail = *avail;
            lastCaptured = captured_;
            lastActivity = clock_.nowMs();
        }
        if (CaptureToFile) {
            if (captured_ + *avail > captureLimit_)
                return failLine("the read-back is longer than the stored file");
        } else if (*avail > MaxAnswerBytes) {
            return failLine("the answer is longer than any the controller sends");
        }
        const std::int64_t limit = CaptureToFile ? CaptureIdleLimitMs : AnswerIdleLimitMs;
        if (clock_.nowMs() - lastActivity >= limit)
            return failLine(CaptureToFile ? "the read-back stopped before its end"
                                          : "the controller held CTS high without finishing "
                                            "its answer");
        host_.processEvents();
        clock_.tick();
    }

    // 11. Take the answer unless the handler did.
    if (ReceivePending) {
        ReceivePending = false;
        waitMs(ReceiveDelay);
        bool overlong = false;
        if (!readAnswer(overlong)) return failLine("cannot read the input");
        if (overlong) return failLine("the answer is longer than any the controller sends");
        if (captureOverflow_) return failLine("the read-back is longer than the stored file");
        takeAnswer();
    }

    // 12.
    busy_ = false;
    return TransactOk;
}

bool DeviceLink::readAnswer(bool& overlong) {
    overlong = false;
    const auto avail = line_->bytesAvailable();
    if (!avail) return false;
    const std::size_t max = CaptureToFile ? CaptureChunkBytes : MaxAnswerBytes;
    const std::size_t take = std::min(*avail, max);
    Bytes got;
    if (take > 0) {
        auto r = line_->read(take);
        if (!r) return false;
        got = std::move(*r);
    }
    if (*avail > max && !CaptureToFile) {
        // Drop the rest; such an answer is not acted upon.
        overlong = true;
        if (!line_->read(*avail - take)) return false;
    }
    Answer = std::move(got);
    AnswerTop = static_cast<std::int16_t>(static_cast<int>(Answer.size()) - 1);
    return true;
}

bool DeviceLink::appendCapture(const Bytes& bytes) {
    if (!capture_.is_open()) return true;
    std::uint64_t take = bytes.size();
    if (captured_ + take > captureLimit_) {
        take = captureLimit_ - captured_;
        captureOverflow_ = true;
    }
    // Flushed at once: a write the disk refuses must fail this read-back, not
    // vanish in the stream's buffer and leave a short file behind.
    capture_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(take));
    capture_.flush();
    if (!capture_) captureWriteFailed_ = true;
    captured_ += take;
    return !captureOverflow_ && !captureWriteFailed_;
}

void DeviceLink::takeAnswer() {
    if (AnswerTop < 0) return;
    if (CaptureToFile) {
        appendCapture(Answer);
        endCapture();
    } else {
        Data_traffic();
    }
}

bool DeviceLink::beginCapture(const std::filesystem::path& path, std::uint64_t limitBytes) {
    endCapture();
    // Only a regular file (or a new one) is written: a link planted at the
    // name would make the read-back overwrite whatever it points to.
    std::error_code ec;
    const auto type = std::filesystem::symlink_status(path, ec).type();
    if (type != std::filesystem::file_type::not_found &&
        type != std::filesystem::file_type::regular)
        return false;
    capture_.clear();
    capture_.open(path, std::ios::binary | std::ios::trunc);
    if (!capture_.is_open()) return false;
    captured_ = 0;
    captureLimit_ = limitBytes;
    captureOverflow_ = false;
    captureWriteFailed_ = false;
    CaptureToFile = true;
    return true;
}

void DeviceLink::endCapture() {
    if (capture_.is_open()) {
        capture_.close();
        if (!capture_) captureWriteFailed_ = true;
    }
    CaptureToFile = false;
}

void DeviceLink::serviceLine() {
    if (inService_) return;
    inService_ = true;
    if (const auto lines = line_->modemLines()) {
        if (lines->cts != lastCts_) {
            lastCts_ = lines->cts;
            if (lines->cts)
                onCtsRise();
            else
                onCtsFall();
        }
        if (lines->dsr != lastDsr_) {
            lastDsr_ = lines->dsr;
            if (Formatting) ++FormatProgress;
        }
    }
    if (threshold_ > 0) {
        const auto avail = line_->bytesAvailable();
        if (avail && *avail >= static_cast<std::size_t>(threshold_)) onReceive();
    }
    inService_ = false;
}

void DeviceLink::onCtsRise() {
    if (Sending) return;  // the controller accepting our request
    // The controller wants to send: grant it the line.
    if (const auto avail = line_->bytesAvailable(); avail && *avail > 0) line_->read(*avail);
    ReceivePending = true;
    line_->setRts(true);
}

void DeviceLink::onCtsFall() {
    if (!ReceivePending) return;
    ReceivePending = false;
    waitMs(ReceiveDelay);
    bool overlong = false;
    if (readAnswer(overlong) && !overlong) {
        takeAnswer();
    } else if (CaptureToFile) {
        endCapture();
    }
    line_->setRts(false);
}

void DeviceLink::onReceive() {
    bool overlong = false;
    if (!readAnswer(overlong)) return;
    if (AnswerTop >= 0 && CaptureToFile) appendCapture(Answer);
}

void DeviceLink::Data_traffic() {
    DeviceError = 0;
    const std::size_t n =
        AnswerTop < 0 ? 0 : std::min(static_cast<std::size_t>(AnswerTop) + 1, Answer.size());
    if (n < 2) return;
    switch (Answer[0]) {
        case Tag::FileStored:
            if (n == FileEntryBytes + 1 && hooks_.fileStored)
                hooks_.fileStored(Bytes(Answer.begin(), Answer.begin() + static_cast<long>(n)));
            break;
        case Tag::FileTable:
            if (hooks_.fileTable)
                hooks_.fileTable(Bytes(Answer.begin(), Answer.begin() + static_cast<long>(n)));
            break;
        case Tag::CurrentFile:
            if (hooks_.currentFile) hooks_.currentFile(Answer[1]);
            break;
        case Tag::DeviceName:
            if (n == NameAnswerBytes && hooks_.deviceName)
                hooks_.deviceName(std::string(Answer.begin() + 2, Answer.begin() + 18));
            break;
        case Tag::Restarted:
            if (n >= 3 && Answer[1] == Tag::Restarted && Answer[2] == Tag::Restarted) {
                DeviceReady = false;
                if (hooks_.restarted) hooks_.restarted();
            }
            break;
        case Tag::Error:
            DeviceError = Answer[1];
            if (DeviceError == DevError::StoreInvalid)
                host_.message(std::string(StoreInvalidMessage), MessageButtons::Ok,
                              MessageIcon::None);
            else if (DeviceError == DevError::ParamsUnverified)
                host_.message(std::string(ParamsUnverifiedMessage), MessageButtons::Ok,
                              MessageIcon::None);
            break;
        default:
            break;
    }
}

}  // namespace lasmira

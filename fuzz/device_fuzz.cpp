// Arbitrary bytes as the controller's answer: straight into the dispatcher
// and the parsers of the answers, and through a whole transaction on a line
// that answers with them (split where the input says, for the capture path).
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "device/answers.h"
#include "device/link.h"
#include "device/protocol.h"

using namespace lasmira;

namespace {

// A controller that takes any request and answers with the given bytes.
class ReplayLine : public SerialLine {
public:
    ReplayLine(ManualClock& clock, Bytes answer) : clock_(clock), answer_(std::move(answer)) {}
    bool isOpen() const override { return true; }
    bool setRts(bool high) override {
        if (high && !rts_ && phase_ == 0) phase_ = 1;
        if (!high && rts_ && phase_ == 1) {
            phase_ = 2;
            doneAt_ = clock_.nowMs() + 3;
        }
        rts_ = high;
        return true;
    }
    std::optional<ModemLines> modemLines() override {
        step();
        return ModemLines{phase_ == 1 || phase_ == 2, (answer_.size() & 1) != 0};
    }
    bool write(const Bytes&) override { return true; }
    std::optional<std::size_t> bytesToWrite() override { return 0; }
    std::optional<std::size_t> bytesAvailable() override {
        step();
        return input_.size();
    }
    std::optional<Bytes> read(std::size_t max) override {
        step();
        const std::size_t n = std::min(max, input_.size());
        Bytes out(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n));
        input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n));
        return out;
    }
    std::string errorText() const override { return {}; }

private:
    void step() {
        if (phase_ == 2 && clock_.nowMs() >= doneAt_) {
            input_.insert(input_.end(), answer_.begin(), answer_.end());
            phase_ = 0;
        }
    }
    ManualClock& clock_;
    Bytes answer_, input_;
    bool rts_ = false;
    int phase_ = 0;
    std::int64_t doneAt_ = 0;
};

// What the file store does with a table answer: header and whole entries.
void readTable(const Bytes& t) {
    if (t.size() < FileTableHeaderBytes) return;
    (void)get24(&t[2]);
    for (std::size_t at = FileTableHeaderBytes; at + FileEntryBytes <= t.size();
         at += FileEntryBytes) {
        (void)get24(&t[at + 1]);
        (void)decodeFileProperties(&t[at + 6]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes answer(data, data + size);
    for (std::uint8_t error : {std::uint8_t{0}, std::uint8_t{0x2F}}) {
        (void)parseSystemParams(answer, error);
        (void)parseDeviceParams(answer, error, 200.0);
        (void)parseDeviceParams(answer, error, 0.0);
    }
    (void)parseHeadPosition(answer, 266.6666, 0.0);
    (void)parseDeviceName(answer);

    ManualClock clock;
    ReplayLine line(clock, answer);
    SilentHost host;
    LinkHooks hooks;
    hooks.fileTable = readTable;
    hooks.fileStored = [](const Bytes& b) {
        // One entry after the tag: read it as a one-entry table.
        Bytes t(FileTableHeaderBytes - 1, 0);
        t.insert(t.end(), b.begin(), b.end());
        readTable(t);
    };
    DeviceLink link(line, host, clock, hooks);

    // The dispatcher on its own, with AnswerTop right and wrong.
    link.Answer = answer;
    for (int top : {static_cast<int>(std::min<std::size_t>(size, 32767)) - 1, 32767, -1, 0}) {
        link.AnswerTop = static_cast<std::int16_t>(top);
        link.Data_traffic();
    }

    // A whole transaction; the first byte chooses a capture limit.
    link.Request = frame(Cmd::FileTable);
    if (size > 0 && (data[0] & 1)) {
        link.setReceiveThreshold(DeviceLink::CaptureThreshold);
        // A regular file of this process: captures refuse anything else.
        static const std::filesystem::path capture =
            std::filesystem::temp_directory_path() /
            ("lasmira-device-fuzz-" + std::to_string(::getpid()) + ".capture");
        link.beginCapture(capture, static_cast<std::uint64_t>(data[0]) * 64);
    }
    (void)link.Transact(0);
    link.endCapture();
    return 0;
}

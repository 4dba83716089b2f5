// A controller simulator behind a serial line: it speaks the controller's
// side of the whole protocol on the injected clock, so every device feature
// can be built, tested and tried without a machine. The operator can choose
// it as port "SIM" (state in the per-user data folder) or "SIM:FILE".
//
// The line: CTS rises shortly after RTS; the bytes written while RTS is high
// are one request, complete when RTS drops; the controller holds CTS high
// while it works and answers, and drops it after its last byte. Bytes travel
// at 115,200 baud, 10 bits a byte, in both directions. DSR is high while a
// job runs and toggles once per block while the store is formatted.
//
// Nothing runs by itself: every call reads the clock and brings the
// simulated controller up to that moment.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "device/clock.h"
#include "device/protocol.h"
#include "device/serial_line.h"

namespace lasmira::sim {

// The simulated controller's own handshake times (microseconds).
inline constexpr std::int64_t AcceptUs = 200;    // RTS up -> CTS up
inline constexpr std::int64_t ProcessUs = 1000;  // request complete -> first answer byte
inline constexpr std::int64_t CtsTailUs = 100;   // last answer byte -> CTS down

// Ways to make the simulated controller misbehave (tests, service work).
struct SimFaults {
    bool neverAnswer = false;              // no controller: CTS never rises
    bool holdCts = false;                  // CTS stuck high
    bool mute = false;                     // takes requests, answers nothing
    std::int32_t answerDelayMs = 0;        // extra time before each answer
    std::int32_t dropAnswerBytes = 0;      // bytes left off the end of each answer
    std::int32_t corruptAnswerByte = -1;   // index of an answer byte sent inverted
    std::int32_t restartAfterBlocks = -1;  // restart once this many blocks arrived
    std::int32_t refuseBlocks = 0;         // answer 0x32 to this many blocks
    bool lineFails = false;                // every call of the serial layer fails
    friend bool operator==(const SimFaults&, const SimFaults&) = default;
};

struct SimFile {
    std::uint8_t id = 0;
    std::uint32_t startAddress = 0;  // in blocks
    FileProperties props;
    Bytes data;  // whole 508-byte blocks
    std::uint16_t blockCount() const {
        return static_cast<std::uint16_t>(data.size() / DataBlockBytes);
    }
    // The 33-byte file-table entry.
    Bytes entry() const;
};

// Everything the simulated controller keeps across power cycles (and in its
// state file).
struct ControllerState {
    std::string name;  // 16 bytes, blank padded
    std::array<std::uint8_t, SystemParamBytes> system{};
    std::array<std::uint8_t, DeviceParamBytes> device{};  // as the write request carries them
    std::uint8_t model = 3;               // 2: speeds × 1.5 (answer byte 28 is 0x55), 3: × 1
    std::uint32_t capacityBlocks = 2048;  // 1 MB
    bool storeValid = true;
    std::uint8_t currentFileId = 0;
    std::int32_t headX = 0, headY = 0;  // pulses
    std::vector<SimFile> files;
    SimFaults faults;
};

ControllerState factoryState();

// The state file (docs/formats/sim-state.md). load returns false with a
// message for a file that is not a readable state file.
bool loadState(const std::filesystem::path& path, ControllerState& out, std::string& error);
bool saveState(const std::filesystem::path& path, const ControllerState& state, std::string& error);

class Simulator : public SerialLine {
public:
    explicit Simulator(Clock& clock, ControllerState state = factoryState());

    // Saves the state there after every request that changed it.
    void setStateFile(std::filesystem::path path) { stateFile_ = std::move(path); }
    ControllerState& state() { return state_; }
    SimFaults& faults() { return state_.faults; }
    // Every request received, in order (data blocks included).
    const std::vector<Bytes>& frameLog() const { return log_; }
    bool laserOn() const { return laserOn_; }
    bool jobRunning();
    // The head now (a continuous jog moves it), pulses.
    std::pair<std::int32_t, std::int32_t> head();
    // The controller restarts: an open download is lost and it announces
    // itself with 0x1D 0x1D 0x1D.
    void restart();
    // Time one formatted block takes (DSR toggles once per block).
    std::int64_t formatBlockUs = 4000;

    bool isOpen() const override { return true; }
    bool setRts(bool high) override;
    std::optional<ModemLines> modemLines() override;
    bool write(const Bytes& bytes) override;
    std::optional<std::size_t> bytesToWrite() override;
    std::optional<std::size_t> bytesAvailable() override;
    std::optional<Bytes> read(std::size_t max) override;
    std::string errorText() const override;

private:
    enum class Phase { Idle, Accepting, Working, Announcing, Formatting };
    std::int64_t nowUs() { return clock_.nowUs(); }
    static std::int64_t byteEndUs(std::int64_t startUs, std::size_t k);  // k-th byte, 1-based
    void update();
    void handle(const Bytes& request);
    // Queues an answer after the processing time; CTS falls after it.
    void answer(Bytes bytes);
    void answerError(std::uint8_t code) { answer({Tag::Error, code}); }
    void noAnswer() { answer({}); }
    void changed();
    void settleJog(std::int64_t atUs);
    std::int32_t speedPulsesPerS() const;
    Bytes fileTable() const;
    SimFile* file(std::uint8_t id);
    void startJob(std::int64_t durationUs);

    Clock& clock_;
    ControllerState state_;
    std::filesystem::path stateFile_;
    std::vector<Bytes> log_;
    Phase phase_ = Phase::Idle;
    bool rts_ = false;
    std::int64_t acceptAtUs_ = 0;
    std::int64_t ctsLowAtUs_ = 0;
    std::int64_t txFreeAtUs_ = 0;  // program -> controller transmitter busy until
    Bytes request_;
    struct InByte {
        std::int64_t atUs;
        std::uint8_t value;
    };
    std::deque<InByte> toProgram_;
    Bytes announce_;
    std::int64_t announceAtUs_ = 0;
    // Download in progress.
    bool downloading_ = false;
    SimFile download_;
    std::int32_t blocksSinceCreate_ = 0;
    // A refused create: the code every block of that download gets, until
    // its last block or an abort (0 when none).
    std::uint8_t refusedDownload_ = 0;
    // The host has seen CTS high for the restart notice (its RTS rise is the
    // grant, not a request of its own).
    bool announceSeen_ = false;
    // Format.
    std::int64_t formatStartUs_ = 0;
    // Job: DSR high from start to end; a pause keeps what is left.
    std::int64_t jobEndUs_ = 0;
    std::int64_t jobLeftUs_ = 0;  // while paused
    bool laserOn_ = false;
    // Continuous jog.
    bool jogging_ = false;
    std::uint8_t jogAxis_ = 0;
    int jogSign_ = 0;
    std::int64_t jogStartUs_ = 0;
};

}  // namespace lasmira::sim

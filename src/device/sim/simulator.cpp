/*
 * Simulates the controller behind the SerialLine interface, with all timing taken from the
 * injected Clock instead of real waits. RTS rising moves an idle controller to Accepting, CTS
 * comes up after AcceptUs, write() collects the request, and RTS falling hands it to handle().
 * handle() either queues a timed answer through answer(), which holds CTS up in Working until
 * ctsLowAtUs_, or answers nothing. update() runs at the start of most calls and moves the phase on
 * as time passes, including a queued restart notice that is sent once RTS grants it. Every change
 * to the stored state is saved through changed().
 */
#include "device/sim/simulator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace lasmira::sim {

namespace {

constexpr std::int64_t RestartUs = 50'000;  // a restart until the notice
constexpr std::int64_t NoticeGapUs = 5'000;  // CTS down between an answer and the notice
constexpr std::uint8_t NoDownload = 0x3A;   // a block or end without a create
constexpr std::uint8_t StoreFull = 0x33;    // a block that does not fit
constexpr std::uint8_t NoSuchFile = 0x3C;   // unknown file or no current file
constexpr std::uint8_t UnknownCommand = 0x3F;

std::int32_t be32(const std::uint8_t* p) { return getBE32(p); }
// Little-endian: bytes {0x40, 0x19} read as 0x1940 = 6464.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void putLE16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
// Big-endian: 200 is stored as 00 00 00 C8.
void putBE(std::uint8_t* p, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (24 - 8 * i));
}

}  // namespace

// Layout of an entry: id, 24-bit start, 16-bit block count low byte first, then the encoded
// properties; fileTable and the FileStored answer both use it.
Bytes SimFile::entry() const {
    Bytes e{id};
    put24(e, static_cast<std::int32_t>(startAddress & 0xFFFFFF));
    const std::uint16_t n = blockCount();
    e.push_back(static_cast<std::uint8_t>(n & 0xFF));
    e.push_back(static_cast<std::uint8_t>(n >> 8));
    const Bytes p = encodeFileProperties(props);
    e.insert(e.end(), p.begin(), p.end());
    return e;
}

ControllerState factoryState() {
    ControllerState s;
    s.name = "LASMIRA SIM     ";
    // Mechanics: 32 mm and 6400 pulses a revolution (200 pulses/mm), a
    // 1300 x 900 mm table, no backlash or compensation.
    auto& y = s.system;
    const float mmPerRev = 32.0f;
    std::uint32_t bits;
    // The float's bits go into system[0..3] low byte first, the same order head() uses to rebuild
    // them.
    std::memcpy(&bits, &mmPerRev, 4);
    for (int i = 0; i < 4; ++i)
        y[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
    // 6400 pulses over 32 mm gives the 200 pulses/mm that head() derives per axis.
    putLE16(&y[8], 6400);
    putLE16(&y[10], 6400);
    putLE16(&y[12], 1300);
    putLE16(&y[14], 900);
    // Manual operation: start 10, acceleration 50, maximum 100, homing
    // 50 mm/s as speed words (v × 20); jog step 1 mm; power 50 %.
    auto& d = s.device;
    // Speed words are v × 20: 10 → 200, 50 → 1000, 100 → 2000; speedPulsesPerS reads the word at
    // d[4].
    putLE16(&d[0], 200);
    putLE16(&d[2], 1000);
    putLE16(&d[4], 2000);
    d[6] = 0;                               // automatic laser mode
    // 200 × 256 = 51200 = 0x00C800, stored high byte first.
    d[7] = 0x00, d[8] = 0xC8, d[9] = 0x00;  // 200 pulses/mm × 256
    putBE(&d[10], 200);
    // d[14] is the step JogStep moves by: 200 pulses, 1 mm at 200 pulses/mm.
    putBE(&d[14], 200);
    d[18] = 128;
    // d[19] and d[23] are the position Home moves the head to.
    putBE(&d[19], 0);
    putBE(&d[23], 0);
    putLE16(&d[31], 1000);
    return s;
}

Simulator::Simulator(Clock& clock, ControllerState state)
    : clock_(clock), state_(std::move(state)) {}

// Time at which the k-th byte after startUs has fully arrived; multiplying before dividing keeps
// rounding to one truncation.
std::int64_t Simulator::byteEndUs(std::int64_t startUs, std::size_t k) {
    return startUs + static_cast<std::int64_t>(k) * BitsPerByte * 1'000'000 / Baud;
}

std::string Simulator::errorText() const {
    return state_.faults.lineFails ? "simulated failure of the serial line" : "";
}

// Moves the phase on from the clock alone; callers run it before reading state and again after
// changing it.
void Simulator::update() {
    const std::int64_t now = nowUs();
    // An answer or format ends once the time for dropping CTS has passed.
    if ((phase_ == Phase::Working || phase_ == Phase::Formatting) && now >= ctsLowAtUs_)
        phase_ = Phase::Idle;
    // The notice waits for CTS to have been down a moment after an answer,
    // so the host sees that answer end.
    if (phase_ == Phase::Idle && !announce_.empty() &&
        now >= std::max(announceAtUs_, ctsLowAtUs_ + NoticeGapUs)) {
        phase_ = Phase::Announcing;
        announceSeen_ = false;
    }
    if (phase_ == Phase::Announcing && rts_) {
        // Granted: send the notice.
        const Bytes notice = announce_;
        announce_.clear();
        for (std::size_t k = 0; k < notice.size(); ++k)
            toProgram_.push_back({byteEndUs(now + AcceptUs, k + 1), notice[k]});
        ctsLowAtUs_ = byteEndUs(now + AcceptUs, notice.size()) + CtsTailUs;
        phase_ = Phase::Working;
    }
}

bool Simulator::setRts(bool high) {
    if (state_.faults.lineFails) return false;
    update();
    const std::int64_t now = nowUs();
    // A controller still starting up after a restart takes no request. RTS
    // rising before the host could see CTS up for the notice is a request of
    // the host's own: it is served first, the notice follows it.
    const bool requestBeforeNotice = phase_ == Phase::Announcing && !announceSeen_;
    if (high && !rts_ && !state_.faults.neverAnswer &&
        ((phase_ == Phase::Idle && announce_.empty()) || requestBeforeNotice)) {
        // CTS does not rise at once; modemLines reports it only from acceptAtUs_ on.
        phase_ = Phase::Accepting;
        acceptAtUs_ = now + AcceptUs;
        request_.clear();
    }
    // RTS falling ends the request; an empty one goes back to Idle with no answer.
    if (!high && rts_ && phase_ == Phase::Accepting) {
        if (request_.empty()) {
            phase_ = Phase::Idle;
        } else {
            log_.push_back(request_);
            // After the move request_'s contents are unspecified; clear() makes it empty for the
            // next request.
            const Bytes request = std::move(request_);
            request_.clear();
            handle(request);
        }
    }
    // rts_ is set before the second update so that a notice in Announcing is sent as soon as RTS
    // is high.
    rts_ = high;
    update();
    return true;
}

std::optional<ModemLines> Simulator::modemLines() {
    if (state_.faults.lineFails) return std::nullopt;
    update();
    const std::int64_t now = nowUs();
    ModemLines m;
    // holdCts forces CTS high; otherwise it is high in Accepting only after the accept delay, and
    // throughout Working, Announcing and Formatting.
    m.cts = state_.faults.holdCts || (phase_ == Phase::Accepting && now >= acceptAtUs_) ||
            phase_ == Phase::Working || phase_ == Phase::Announcing || phase_ == Phase::Formatting;
    if (phase_ == Phase::Announcing) announceSeen_ = true;
    bool toggle = false;
    if (phase_ == Phase::Formatting) {
        // done counts whole formatBlockUs periods since the format began; an odd count inverts
        // DSR. Example: 2.5 periods → done 2 → no inversion.
        const std::int64_t done = (now - formatStartUs_) / formatBlockUs;
        toggle = (done & 1) != 0;
    }
    // DSR is the job state XOR the format toggle.
    m.dsr = jobRunning() != toggle;
    return m;
}

bool Simulator::write(const Bytes& bytes) {
    if (state_.faults.lineFails) return false;
    update();
    // Sending is serial: new bytes start when the earlier ones are done. Two writes of 10 bytes at
    // the same instant end 20 byte times after the first starts.
    const std::int64_t start = std::max(nowUs(), txFreeAtUs_);
    txFreeAtUs_ = byteEndUs(start, bytes.size());
    // Only a controller that has accepted a request is listening.
    if (phase_ == Phase::Accepting) request_.insert(request_.end(), bytes.begin(), bytes.end());
    return true;
}

std::optional<std::size_t> Simulator::bytesToWrite() {
    if (state_.faults.lineFails) return std::nullopt;
    const std::int64_t now = nowUs();
    // The time left is converted to bytes and rounded up, so even 1 µs left counts as one byte
    // still to send.
    if (now >= txFreeAtUs_) return 0;
    const std::int64_t leftUs = txFreeAtUs_ - now;
    return static_cast<std::size_t>((leftUs * Baud + BitsPerByte * 1'000'000 - 1) /
                                    (BitsPerByte * 1'000'000));
}

std::optional<std::size_t> Simulator::bytesAvailable() {
    if (state_.faults.lineFails) return std::nullopt;
    update();
    const std::int64_t now = nowUs();
    std::size_t n = 0;
    // Counts from the front and stops at the first byte not yet due, the same order read() takes
    // them in.
    for (const InByte& b : toProgram_) {
        if (b.atUs > now) break;
        ++n;
    }
    return n;
}

std::optional<Bytes> Simulator::read(std::size_t max) {
    if (state_.faults.lineFails) return std::nullopt;
    update();
    const std::int64_t now = nowUs();
    Bytes out;
    while (!toProgram_.empty() && out.size() < max && toProgram_.front().atUs <= now) {
        out.push_back(toProgram_.front().value);
        toProgram_.pop_front();
    }
    return out;
}

// Faults are applied in order: mute, cut bytes off the end, flip one byte, delay. Example: 5 bytes
// with dropAnswerBytes 2 keep the first 3; a corruptAnswerByte of 4 then lies past the end and
// changes nothing.
void Simulator::answer(Bytes bytes) {
    const SimFaults& f = state_.faults;
    if (f.mute) bytes.clear();
    if (f.dropAnswerBytes > 0)
        bytes.resize(bytes.size() -
                     std::min(bytes.size(), static_cast<std::size_t>(f.dropAnswerBytes)));
    if (f.corruptAnswerByte >= 0 && static_cast<std::size_t>(f.corruptAnswerByte) < bytes.size())
        bytes[static_cast<std::size_t>(f.corruptAnswerByte)] ^= 0xFF;
    const std::int64_t start = nowUs() + ProcessUs + std::int64_t{f.answerDelayMs} * 1000;
    for (std::size_t k = 0; k < bytes.size(); ++k)
        toProgram_.push_back({byteEndUs(start, k + 1), bytes[k]});
    // CTS stays up until the last byte has arrived plus CtsTailUs, which ends the answer for the
    // host.
    ctsLowAtUs_ = byteEndUs(start, bytes.size()) + CtsTailUs;
    phase_ = Phase::Working;
}

// The saved head position is taken live from head(), so a jog in progress is included; save errors
// are dropped.
void Simulator::changed() {
    if (stateFile_.empty()) return;
    ControllerState copy = state_;
    const auto [x, y] = head();
    copy.headX = x;
    copy.headY = y;
    std::string error;
    saveState(stateFile_, copy, error);
}

bool Simulator::jobRunning() { return nowUs() < jobEndUs_; }

// jobLeftUs_ is cleared so that a later Start does not resume an older paused remainder.
void Simulator::startJob(std::int64_t durationUs) {
    jobEndUs_ = nowUs() + durationUs;
    jobLeftUs_ = 0;
}

// Example: word 2000 → 20000 pulses/s, 100 mm/s at 200 pulses/mm; a zero word falls back to 1000.
std::int32_t Simulator::speedPulsesPerS() const {
    // A speed word is v × pulses/mm / 10.
    const std::int32_t w = le16(&state_.device[4]);
    return w > 0 ? w * 10 : 1000;
}

std::pair<std::int32_t, std::int32_t> Simulator::head() {
    std::int64_t x = state_.headX, y = state_.headY;
    if (jogging_) {
        // Integer math, multiplying before dividing: 20000 pulses/s for 1.5 s moves 30000 pulses,
        // signed by direction.
        const std::int64_t moved = static_cast<std::int64_t>(speedPulsesPerS()) *
                                   (nowUs() - jogStartUs_) / 1'000'000 * jogSign_;
        // The table in pulses bounds the travel.
        float mmPerRev;
        std::uint32_t bits = static_cast<std::uint32_t>(state_.system[0]) |
                             (static_cast<std::uint32_t>(state_.system[1]) << 8) |
                             (static_cast<std::uint32_t>(state_.system[2]) << 16) |
                             (static_cast<std::uint32_t>(state_.system[3]) << 24);
        std::memcpy(&mmPerRev, &bits, 4);
        const bool isX = jogAxis_ == Axis::X;
        // Example: 6400 / 32 = 200 pulses/mm; a non-finite or non-positive float gives 0, which
        // turns off the clamp below.
        const double ppm = std::isfinite(mmPerRev) && mmPerRev > 0.0f
                               ? le16(&state_.system[isX ? 8 : 10]) / double(mmPerRev)
                               : 0.0;
        // A 1300 mm X table at 200 pulses/mm bounds X to 0..260000 pulses.
        const double table = le16(&state_.system[isX ? 12 : 14]) * ppm;
        std::int64_t& v = isX ? x : y;
        v += moved;
        // Only the jogging axis is clamped; the other keeps its stored value.
        if (table > 0.0) v = std::clamp<std::int64_t>(v, 0, static_cast<std::int64_t>(table));
    }
    return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

// Folds a running jog into headX/headY and stops it; commands that move or home the head call it
// first so that the live motion is not lost.
void Simulator::settleJog(std::int64_t atUs) {
    if (!jogging_) return;
    const auto [x, y] = head();
    state_.headX = x;
    state_.headY = y;
    jogging_ = false;
    jogStartUs_ = atUs;
}

SimFile* Simulator::file(std::uint8_t id) {
    for (SimFile& f : state_.files)
        if (f.id == id) return &f;
    return nullptr;
}

// Layout: tag, model, 24-bit capacity, 9 zero bytes, current file id, then one entry per file in
// list order.
Bytes Simulator::fileTable() const {
    Bytes t{Tag::FileTable, state_.model};
    put24(t, static_cast<std::int32_t>(state_.capacityBlocks & 0xFFFFFF));
    t.insert(t.end(), 9, 0);  // reserved
    t.push_back(state_.currentFileId);
    for (const SimFile& f : state_.files) {
        const Bytes e = f.entry();
        t.insert(t.end(), e.begin(), e.end());
    }
    return t;
}

// Clears the download, motion, laser and job, settling the jog position first.
void Simulator::restart() {
    update();
    downloading_ = false;
    refusedDownload_ = 0;
    settleJog(nowUs());
    laserOn_ = false;
    jobEndUs_ = jobLeftUs_ = 0;
    // The reset drops CTS and loses what was being sent; once up again the
    // controller asks for the line to announce itself.
    toProgram_.clear();
    phase_ = Phase::Idle;
    // The notice is due RestartUs later; update() moves to Announcing only after that and CTS's
    // gap, and sends it once RTS is high.
    announce_ = {Tag::Restarted, Tag::Restarted, Tag::Restarted};
    announceAtUs_ = nowUs() + RestartUs;
}

// Carries out one complete request and either queues an answer or gives none; any error goes back
// through answerError.
void Simulator::handle(const Bytes& r) {
    const std::int64_t now = nowUs();
    // A data block of a download: the only unframed request.
    if (r.size() == DataBlockBytes) {
        // A refused create keeps refusing every following block until LastBlock, AbortDownload,
        // Format or a new create.
        if (refusedDownload_ != 0) return answerError(refusedDownload_);
        if (!downloading_) return answerError(NoDownload);
        // The refusal count goes down and is saved, so the remaining refusals carry over in the
        // state file.
        if (state_.faults.refuseBlocks > 0) {
            --state_.faults.refuseBlocks;
            changed();
            return answerError(DevError::ResendBlock);
        }
        std::uint32_t used = 0;
        for (const SimFile& f : state_.files) used += f.blockCount();
        // Counts blocks already stored, blocks taken in this download and this one. Example:
        // capacity 100, 90 used, 9 taken → 100 fits; the next block is refused.
        if (used + download_.blockCount() + 1 > state_.capacityBlocks)
            return answerError(StoreFull);
        download_.data.insert(download_.data.end(), r.begin(), r.end());
        ++blocksSinceCreate_;
        if (state_.faults.restartAfterBlocks > 0 &&
            blocksSinceCreate_ >= state_.faults.restartAfterBlocks) {
            // Set to -1 and saved so that the restart happens once.
            state_.faults.restartAfterBlocks = -1;
            changed();
            restart();
            return;
        }
        return noAnswer();
    }
    // A framed request needs at least 3 bytes, opening 0xFF and closing 0x00.
    if (r.size() < 3 || r[0] != 0xFF || r.back() != 0x00) {
        // A malformed parameter write gets ParamsUnverified instead of UnknownCommand.
        if (r.size() >= 2 && r[0] == 0xFF &&
            (r[1] == Cmd::WriteDeviceParams || r[1] == Cmd::WriteSystemParams))
            return answerError(DevError::ParamsUnverified);
        return answerError(UnknownCommand);
    }
    const std::uint8_t code = r[1];
    const std::size_t n = r.size();
    switch (code) {
        case Cmd::CreateFile: {
            if (n != 30) return answerError(UnknownCommand);
            downloading_ = false;
            refusedDownload_ = !state_.storeValid                       ? DevError::StoreInvalid
                               : state_.files.size() >= MaxStoredFiles ? DevError::TooManyFiles
                                                                       : 0;
            if (refusedDownload_ != 0) return answerError(refusedDownload_);
            downloading_ = true;
            download_ = SimFile{};
            download_.props = decodeFileProperties(&r[2]);
            blocksSinceCreate_ = 0;
            return noAnswer();
        }
        case Cmd::BlockAccepted:
            if (refusedDownload_ != 0) return answerError(refusedDownload_);
            return downloading_ ? noAnswer() : answerError(NoDownload);
        case Cmd::LastBlock: {
            // std::exchange reports a pending refusal and clears it in one step, so the next
            // download starts fresh.
            if (const std::uint8_t refused = std::exchange(refusedDownload_, 0); refused != 0)
                return answerError(refused);
            if (!downloading_) return answerError(NoDownload);
            // A file of no blocks would be a damaged table entry.
            if (download_.data.empty()) {
                downloading_ = false;
                return answerError(NoDownload);
            }
            downloading_ = false;
            // The lowest id from 1 not yet in use.
            std::uint8_t id = 1;
            while (file(id) && id < 255) ++id;
            std::uint32_t used = 0;
            for (const SimFile& f : state_.files) used += f.blockCount();
            download_.id = id;
            // The new file starts right after all used blocks, the sum of the stored files' block
            // counts.
            download_.startAddress = used;
            state_.files.push_back(download_);
            state_.currentFileId = id;
            changed();
            Bytes a{Tag::FileStored};
            const Bytes e = download_.entry();
            a.insert(a.end(), e.begin(), e.end());
            return answer(a);
        }
        case Cmd::AbortDownload:
            downloading_ = false;
            refusedDownload_ = 0;
            return noAnswer();
        case Cmd::DeleteCurrent: {
            const auto it =
                std::find_if(state_.files.begin(), state_.files.end(),
                             [&](const SimFile& f) { return f.id == state_.currentFileId; });
            if (state_.currentFileId == 0 || it == state_.files.end())
                return answerError(NoSuchFile);
            // The files behind it move down into its space, so the store stays
            // one run of used blocks and a new file goes at its end.
            const std::uint32_t freed = it->blockCount();
            const std::uint32_t from = it->startAddress;
            state_.files.erase(it);
            for (SimFile& f : state_.files)
                if (f.startAddress > from) f.startAddress -= freed;
            // The next one down becomes current.
            state_.currentFileId = state_.files.empty() ? 0 : state_.files.front().id;
            changed();
            return noAnswer();
        }
        case Cmd::Format: {
            state_.files.clear();
            state_.currentFileId = 0;
            state_.storeValid = true;
            downloading_ = false;
            refusedDownload_ = 0;
            changed();
            // The capacity answer first, then one DSR change per block while
            // CTS stays high.
            const Bytes capacity{Cmd::Format,
                                 static_cast<std::uint8_t>(state_.capacityBlocks & 0xFF),
                                 static_cast<std::uint8_t>((state_.capacityBlocks >> 8) & 0xFF),
                                 static_cast<std::uint8_t>((state_.capacityBlocks >> 16) & 0xFF)};
            // answer() sets Working; the lines below switch to Formatting and keep CTS up for
            // capacity × formatBlockUs, or longer if the answer ends later.
            answer(capacity);
            formatStartUs_ = now;
            ctsLowAtUs_ =
                std::max(ctsLowAtUs_, now + std::int64_t{state_.capacityBlocks} * formatBlockUs);
            phase_ = Phase::Formatting;
            return;
        }
        case Cmd::FileTable:
            if (!state_.storeValid) return answerError(DevError::StoreInvalid);
            return answer(fileTable());
        case Cmd::ReadBack: {
            if (n != 25) return answerError(UnknownCommand);
            const SimFile* f = file(r[2]);
            if (!f) return answerError(NoSuchFile);
            return answer(f->data);
        }
        case Cmd::ReadDeviceParams: {
            Bytes a{Tag::DeviceParams};
            a.insert(a.end(), state_.device.begin(), state_.device.end());
            // Index 28 of the answer is device byte 27, since the tag fills index 0.
            a[28] = state_.model == 2 ? 0x55 : 0x00;
            return answer(a);
        }
        case Cmd::WriteDeviceParams:
            // A valid write is code header (2 bytes), the device block and the closing byte.
            if (n != DeviceParamBytes + 3) return answerError(DevError::ParamsUnverified);
            std::copy(r.begin() + 2, r.begin() + 2 + DeviceParamBytes, state_.device.begin());
            changed();
            return noAnswer();
        case Cmd::Jog: {
            if (n != 5) return answerError(UnknownCommand);
            settleJog(now);
            if (r[3] == JogDir::Halt) {
                changed();
                return noAnswer();
            }
            // Any other axis or direction value still settles the jog but starts none.
            if ((r[2] == Axis::X || r[2] == Axis::Y) &&
                (r[3] == JogDir::Plus || r[3] == JogDir::Minus)) {
                jogging_ = true;
                jogAxis_ = r[2];
                jogSign_ = r[3] == JogDir::Plus ? 1 : -1;
                jogStartUs_ = now;
            }
            return noAnswer();
        }
        case Cmd::JogStep: {
            if (n != 5) return answerError(UnknownCommand);
            settleJog(now);
            const std::int32_t step = be32(&state_.device[14]);
            // Any other direction value gives sign 0: no move, but the state is still saved.
            const int sign = r[3] == JogDir::StepPlus ? 1 : r[3] == JogDir::StepMinus ? -1 : 0;
            if (r[2] == Axis::X) state_.headX += sign * step;
            if (r[2] == Axis::Y) state_.headY += sign * step;
            changed();
            return noAnswer();
        }
        case Cmd::TraceFrame:
            // A trace runs as a 2 s job, started only if no job is running.
            if (!jobRunning()) startJob(2'000'000);
            return noAnswer();
        case Cmd::Laser:
            // Any other length leaves the laser as it is.
            if (n == 4) laserOn_ = r[2] == 0x03;
            return noAnswer();
        case Cmd::MakeCurrent:
            if (n != 4 || !file(r[2])) return answerError(NoSuchFile);
            state_.currentFileId = r[2];
            changed();
            return noAnswer();
        case Cmd::FileProperties: {
            if (n != 30) return answerError(UnknownCommand);
            SimFile* f = file(state_.currentFileId);
            if (!f) return answerError(NoSuchFile);
            f->props = decodeFileProperties(&r[2]);
            changed();
            return noAnswer();
        }
        case Cmd::HeadPosition: {
            // The controller counts the other way round, from -1.
            const auto [x, y] = head();
            Bytes a{0x00};
            // Example: x 0 → -1, x 200 → -201.
            putBE32(a, -x - 1);
            putBE32(a, -y - 1);
            return answer(a);
        }
        case Cmd::Home:
            settleJog(now);
            state_.headX = be32(&state_.device[19]);
            state_.headY = be32(&state_.device[23]);
            changed();
            return noAnswer();
        case Cmd::DeviceName: {
            Bytes a{Tag::DeviceName, 0x00};
            std::string name = state_.name;
            name.resize(16, ' ');
            a.insert(a.end(), name.begin(), name.end());
            return answer(a);
        }
        case Cmd::ReadSystemParams: {
            Bytes a{Tag::SystemParams, 0x55};
            a.insert(a.end(), state_.system.begin(), state_.system.end());
            a.push_back(0xAA);
            a.push_back(0x00);
            return answer(a);
        }
        case Cmd::WriteSystemParams:
            // A valid write is 0xFF, code, 0x55, the system block, 0xAA, 0x00: SystemParamBytes +
            // 5 bytes.
            if (n != SystemParamBytes + 5 || r[2] != 0x55 || r[n - 2] != 0xAA)
                return answerError(DevError::ParamsUnverified);
            std::copy(r.begin() + 3, r.begin() + 3 + SystemParamBytes, state_.system.begin());
            changed();
            return noAnswer();
        case Cmd::Stop:
            jobEndUs_ = jobLeftUs_ = 0;
            laserOn_ = false;
            return noAnswer();
        case Cmd::Pause:
            if (jobRunning()) {
                // The remaining time is kept; Start resumes it before looking at the current file.
                jobLeftUs_ = jobEndUs_ - now;
                jobEndUs_ = 0;
            }
            return noAnswer();
        case Cmd::Start: {
            if (jobRunning()) return noAnswer();
            if (jobLeftUs_ > 0) {
                startJob(jobLeftUs_);
                return noAnswer();
            }
            const SimFile* f = file(state_.currentFileId);
            if (!f) return answerError(NoSuchFile);
            // The stored processing time, or half a second per block.
            const std::int64_t us =
                f->props.seconds > 0 ? std::int64_t{f->props.seconds} * 1'000'000
                                     : std::max<std::int64_t>(1'000'000, f->blockCount() * 500'000);
            startJob(us);
            return noAnswer();
        }
        default:
            return answerError(UnknownCommand);
    }
}

}  // namespace lasmira::sim

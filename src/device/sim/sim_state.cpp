// The simulator's state file: see docs/formats/sim-state.md.
#include <fstream>
#include <iterator>
#include <system_error>

#include "device/sim/simulator.h"
#include "model/bytes.h"

namespace lasmira::sim {

namespace {
// Every state file starts with these bytes and this version; loadState rejects any file whose
// first fields differ.
constexpr std::string_view Magic = "LMSIMST1";
constexpr std::uint32_t Version = 1;
// A state file is never larger than a full store can make it.
constexpr std::uintmax_t MaxStateBytes = 64u << 20;
}  // namespace

// Writes the fields in a fixed order: header, padded name, the system and device blocks, the
// scalars, the fault settings, a 16-bit file count, then per file its id, start, encoded
// properties, block count and data. loadState reads in exactly this order, so a change to one
// needs the same change to the other.
bool saveState(const std::filesystem::path& path, const ControllerState& s, std::string& error) {
    ByteWriter w;
    w.bytes(Magic);
    w.u32(Version);
    std::string name = s.name;
    // Padded or cut to exactly 16 bytes, so loadState's fixed r.str(16) lines up with the fields
    // that follow.
    name.resize(16, ' ');
    w.bytes(name);
    w.bytes(s.system.data(), s.system.size());
    w.bytes(s.device.data(), s.device.size());
    w.u8(s.model);
    w.u32(s.capacityBlocks);
    w.u8(s.storeValid ? 1 : 0);
    w.u8(s.currentFileId);
    w.i32(s.headX);
    w.i32(s.headY);
    const SimFaults& f = s.faults;
    w.u8(f.neverAnswer ? 1 : 0);
    w.u8(f.holdCts ? 1 : 0);
    w.u8(f.mute ? 1 : 0);
    w.i32(f.answerDelayMs);
    w.i32(f.dropAnswerBytes);
    w.i32(f.corruptAnswerByte);
    w.i32(f.restartAfterBlocks);
    w.i32(f.refuseBlocks);
    w.u8(f.lineFails ? 1 : 0);
    // The count is stored in 16 bits; loadState refuses any count above MaxStoredFiles.
    w.u16(static_cast<std::uint16_t>(s.files.size()));
    for (const SimFile& file : s.files) {
        w.u8(file.id);
        w.u32(file.startAddress);
        const Bytes p = encodeFileProperties(file.props);
        w.bytes(p.data(), p.size());
        w.u16(file.blockCount());
        w.bytes(file.data.data(), std::size_t{file.blockCount()} * DataBlockBytes);
    }
    // Written beside the old file and renamed over it, so a failed write
    // never leaves half a state behind.
    std::filesystem::path tmp = path;
    // For example "sim.state" is written first as "sim.state.tmp".
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot write " + tmp.string();
            return false;
        }
        out.write(reinterpret_cast<const char*>(w.data().data()),
                  static_cast<std::streamsize>(w.size()));
        // A failed flush shows that the data never fully reached the file, so it is caught before
        // the rename can replace the good state.
        if (!out.flush()) {
            error = "cannot write " + tmp.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        error = "cannot replace " + path.string() + ": " + ec.message();
        // Clean-up is best effort: its error overwrites ec and is ignored, since the message above
        // is already set.
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

bool loadState(const std::filesystem::path& path, ControllerState& out, std::string& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The size is checked before reading, so an oversized file is never pulled into memory.
    if (ec || size > MaxStateBytes) {
        error = ec ? "cannot read " + path.string() : path.string() + " is too large";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading to the end sets eof, which is the normal outcome; only other stream failures count
    // as a read error.
    if (!in.good() && !in.eof()) {
        error = "cannot read " + path.string();
        return false;
    }
    ByteReader r(data);
    const auto bad = [&] {
        error = path.string() + " is not a simulator state file";
        return false;
    };
    // After the header each field is read in saveState's order; the checks come after the file
    // count.
    if (r.str(Magic.size()) != Magic || r.u32() != Version) return bad();
    ControllerState s;
    s.name = r.str(16);
    for (auto& b : s.system) b = r.u8();
    for (auto& b : s.device) b = r.u8();
    s.model = r.u8();
    s.capacityBlocks = r.u32();
    s.storeValid = r.u8() != 0;
    s.currentFileId = r.u8();
    s.headX = r.i32();
    s.headY = r.i32();
    SimFaults& f = s.faults;
    f.neverAnswer = r.u8() != 0;
    f.holdCts = r.u8() != 0;
    f.mute = r.u8() != 0;
    f.answerDelayMs = r.i32();
    f.dropAnswerBytes = r.i32();
    f.corruptAnswerByte = r.i32();
    f.restartAfterBlocks = r.i32();
    f.refuseBlocks = r.i32();
    f.lineFails = r.u8() != 0;
    const std::uint16_t count = r.u16();
    // Capacity must fit in 24 bits, the width the simulator's file table sends it in.
    if (!r.ok() || count > MaxStoredFiles || s.capacityBlocks > 0xFFFFFF) return bad();
    for (std::uint16_t k = 0; k < count; ++k) {
        SimFile file;
        file.id = r.u8();
        file.startAddress = r.u32();
        const std::string p = r.str(FilePropertyBytes);
        const std::uint16_t blocks = r.u16();
        const std::size_t bytes = std::size_t{blocks} * DataBlockBytes;
        // The block data's length is checked against what is left before it is taken, so a false
        // block count ends in bad() rather than a short read.
        if (!r.ok() || bytes > r.remaining()) return bad();
        file.props = decodeFileProperties(reinterpret_cast<const std::uint8_t*>(p.data()));
        const std::string d = r.str(bytes);
        file.data.assign(d.begin(), d.end());
        s.files.push_back(std::move(file));
    }
    // Trailing bytes after the last file also mark the file as bad.
    if (!r.ok() || !r.atEnd()) return bad();
    // out is replaced only after the whole file parsed, so on any failure the caller keeps its
    // previous state.
    out = std::move(s);
    return true;
}

}  // namespace lasmira::sim

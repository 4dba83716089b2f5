// Reading job streams back: a record-by-record listing (for checking what
// the controller receives) and the parser that rebuilds cut paths and layer
// parameters from a job stored in the controller.
//
// Both read only what the bytes hold: every record is bounded by the input,
// nothing is allocated beyond a constant per input byte, and damaged input
// ends the reading at the offset where it went wrong.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "model/drawing.h"
#include "model/layer_table.h"
#include "model/settings.h"

namespace lasmira {

// Operand layout of a record code.
enum class RecordLayout {
    None,         // code only (also every unknown code)
    Byte,         // 0x86
    TwoBytes,     // 0x46, 0x66
    Word,         // 0x02, 0x04, 0x05
    Move,         // 0x08, 0x09, 0x17, 0x18, 0x19, 0x28, 0x29, 0x38, 0x48
    VarInt,       // 0x20, 0x21, 0x0B, 0x0C, 0x8B, 0x8C
    JobHeader,    // 0x87: word, word, long, long, word, word, word
    EngraveBegin  // 0x8A: varint, word, word, word, word
};
RecordLayout recordLayout(std::uint8_t code);
// A short English name of a code ("idle move", "laser on"); "unknown" else.
const char* recordName(std::uint8_t code);
bool isKnownRecord(std::uint8_t code);

// The operands of one record (at most seven), held inline so a listing of
// millions of records makes no allocation per record.
class RecordOperands {
public:
    void clear() { count_ = 0; }
    void push_back(std::int32_t v) {
        if (count_ < values_.size()) values_[count_++] = v;
    }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::int64_t operator[](std::size_t i) const { return values_[i]; }
    const std::int32_t* begin() const { return values_.data(); }
    const std::int32_t* end() const { return values_.data() + count_; }

private:
    std::array<std::int32_t, 7> values_{};
    std::uint8_t count_ = 0;
};

struct JobRecord {
    std::size_t Offset = 0;
    std::uint8_t Code = 0;
    RecordOperands Operands;  // moves: dx, dy
};

// Calls `visit` for every record after the marker block, in order, until
// the end record (included) or the end of the data. Returns false, with
// `stopOffset` at the record, when a record's operands run past the end;
// true otherwise (stopOffset after the last record read).
bool forEachJobRecord(std::span<const std::uint8_t> bytes,
                      const std::function<void(const JobRecord&)>& visit, std::size_t& stopOffset);

// The listing of a job: every record after the marker block, in order.
struct JobListing {
    bool MarkerOk = false;
    std::string Marker;  // the 16 characters recovered (empty when too short)
    std::vector<JobRecord> Records;
    bool Ended = false;          // an end record 0x27 was read
    std::size_t StopOffset = 0;  // where reading stopped (after 0x27, or the damage)
    std::string Problem;         // empty, or why the reading stopped early
};

// Lists the records. A job whose marker is not ours lists nothing.
JobListing listJob(std::span<const std::uint8_t> bytes);

// Why `bytes` is not a whole job, in English ("" when it is: our marker,
// then records that read through to the end record). A download checks this
// before its first block, so a cut-off job never reaches the controller.
std::string jobDefect(std::span<const std::uint8_t> bytes);

// A cut path rebuilt from a stored job, in mm relative to the job's start.
struct StoredPath {
    std::vector<PointD> Points;
    int Layer = 0;  // layer entry of its parameter set (0..7)
};

struct StoredJob {
    bool MarkerOk = false;
    std::vector<StoredPath> Paths;
    // Layer entries 0..n-1 rebuilt from the distinct parameter sets: speeds,
    // powers, laser lead and off delay (other fields zero).
    std::vector<LayerParams> Layers;
    bool HasIdle = false;
    LayerParams Idle;  // speeds of the idle-travel entry from the header
};

// Rebuilds the cut paths and layer parameters of a stored job with the
// system values of `config` (pulses per mm, speed divisor). A parameter set
// beyond the eighth reuses the last cutting layer.
StoredJob parseStoredJob(std::span<const std::uint8_t> bytes, const Settings& config);

}  // namespace lasmira

// The job stream's number encodings and its identifying marker block.
//
// Encodings (all little-endian):
// - byte: 0..255;
// - word: 16 bits, a negative value v stored as v + 65536; -32768..65535;
// - long: 32-bit two's complement;
// - varint: a header byte (bits 0-1: count of value bytes that follow, bit 2:
//   negative), then the value's low bytes up to the highest one of the three
//   that differs from the sign byte (0x00 or 0xFF); -16,777,216..16,777,215;
// - move: a header byte (bits 0-1 dx byte count, bit 2 dx negative, bits 4-5
//   dy byte count, bit 6 dy negative), the dx bytes, then the dy bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lasmira {

// The 16 characters that identify job data written by this program. The
// writer scrambles them into the 32-byte marker block; the reader accepts a
// job only when they come back unchanged.
inline constexpr std::string_view JobMarker = "LASMIRA JOB V1.0";
static_assert(JobMarker.size() == 16);
inline constexpr std::size_t MarkerBlockSize = 32;

inline constexpr std::int64_t WordMin = -32768;
inline constexpr std::int64_t WordMax = 65535;
inline constexpr std::int64_t VarIntMin = -16'777'216;
inline constexpr std::int64_t VarIntMax = 16'777'215;

// Returns a random fraction in [0, 1). The marker's filler nibbles come from
// it, so a fixed sequence gives reproducible files.
using RandomFraction = std::function<double()>;

// Builds a new marker block: every character's high nibble in bytes 0..15
// and its low nibble in bytes 16..31, each completed by a random nibble,
// every byte rotated left by two bits.
std::array<std::uint8_t, MarkerBlockSize> makeMarkerBlock(const RandomFraction& random);

// The 16 characters recovered from a marker block (rotate right by two,
// join the nibbles). Needs 32 bytes.
std::string readMarker(const std::uint8_t* block);

// A value that does not fit the encoding it must be written in.
class EncodingRangeError : public std::runtime_error {
public:
    EncodingRangeError(std::string encoding, std::int64_t value);
    const std::string& encoding() const { return encoding_; }
    std::int64_t value() const { return value_; }

private:
    std::string encoding_;
    std::int64_t value_;
};

// Appends the encodings to a byte vector. Values outside an encoding's range
// throw EncodingRangeError and leave the vector unchanged.
void appendWord(std::vector<std::uint8_t>& out, std::int64_t v);
void appendLong(std::vector<std::uint8_t>& out, std::int64_t v);
void appendVarInt(std::vector<std::uint8_t>& out, std::int64_t v);
void appendMove(std::vector<std::uint8_t>& out, std::int64_t dx, std::int64_t dy);

// Reading side: a cursor over job bytes that never reads past the end. A
// read that runs out of bytes sets failed() and returns 0.
class JobCursor {
public:
    JobCursor(const std::uint8_t* data, std::size_t size) : p_(data), size_(size) {}
    std::size_t pos() const { return pos_; }
    std::size_t size() const { return size_; }
    bool atEnd() const { return pos_ >= size_; }
    bool failed() const { return failed_; }
    void seek(std::size_t pos) { pos_ = pos <= size_ ? pos : size_; }

    std::uint8_t byte();
    std::int32_t word();  // 0..65535 as stored
    std::int32_t longValue();
    std::int32_t varInt();
    // The header's two parts: count in bits 0-1, sign in bit 2.
    std::int32_t varIntPart(std::uint8_t header);
    std::pair<std::int32_t, std::int32_t> move();

private:
    const std::uint8_t* p_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace lasmira

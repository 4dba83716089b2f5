/*
 * Writes and reads the job stream's number encodings and builds and reads the marker block. The
 * append functions check the range before pushing anything, so a thrown EncodingRangeError leaves
 * the output unchanged. Varints and moves store only as many low bytes as the value needs, with
 * the sign in the header. JobCursor reverses this by pre-filling the sign bits. The marker block
 * mixes the marker's nibbles with random ones and rotates every byte, and readMarker undoes both.
 */
#include "job/encoding.h"

#include <cmath>

namespace lasmira {

namespace {

// Example: 0xC1 rotated left by two becomes 0x07, and rotateRight2 turns 0x07 back into 0xC1.
std::uint8_t rotateLeft2(std::uint8_t b) {
    return static_cast<std::uint8_t>(((b * 4) & 0xFF) | (b >> 6));
}
std::uint8_t rotateRight2(std::uint8_t b) {
    return static_cast<std::uint8_t>((b >> 2) | ((b & 3) << 6));
}

// A random nibble: the fraction times 15, rounded (halves to even).
std::uint8_t randomNibble(const RandomFraction& random) {
    // A missing source, NaN or a negative value gives 0, and anything above 1 counts as 1. For
    // example, f = 0.5 gives 7.5, which rounds to 8.
    double f = random ? random() : 0.0;
    if (!(f >= 0.0)) f = 0.0;
    if (f > 1.0) f = 1.0;
    return static_cast<std::uint8_t>(std::nearbyint(f * 15.0));
}

// Bytes of a varint value after the header: the count of low bytes needed.
int varIntByteCount(std::int64_t v) {
    // Scans bytes 2, 1 and 0 from the top and returns one more than the index of the first byte
    // that differs from the sign byte. Examples: 300 (0x12C) gives 2, −200 (0xFFFFFF38) gives 1,
    // and 0 and −1 give 0. Byte 3 is never stored, since the range check keeps it equal to the
    // sign.
    const std::uint32_t u = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
    const std::uint32_t sign = v < 0 ? 0xFFu : 0x00u;
    for (int n = 3; n >= 1; --n) {
        if (((u >> (8 * (n - 1))) & 0xFFu) != sign) return n;
    }
    return 0;
}

void checkVarInt(std::int64_t v) {
    if (v < VarIntMin || v > VarIntMax) throw EncodingRangeError("varint", v);
}

}  // namespace

// Each character draws two random nibbles in order: the first completes its high-nibble byte and
// the second its low-nibble byte.
std::array<std::uint8_t, MarkerBlockSize> makeMarkerBlock(const RandomFraction& random) {
    std::array<std::uint8_t, MarkerBlockSize> block{};
    for (std::size_t i = 0; i < 16; ++i) {
        const auto c = static_cast<std::uint8_t>(JobMarker[i]);
        const std::uint8_t r = randomNibble(random);
        const std::uint8_t r2 = randomNibble(random);
        block[i] = static_cast<std::uint8_t>((c & 0xF0) | r);
        block[i + 16] = static_cast<std::uint8_t>((r2 << 4) | (c & 0x0F));
    }
    for (std::uint8_t& b : block) b = rotateLeft2(b);
    return block;
}

// Reads 32 bytes and discards the random nibbles.
std::string readMarker(const std::uint8_t* block) {
    std::string s(16, '\0');
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint8_t hi = rotateRight2(block[i]);
        const std::uint8_t lo = rotateRight2(block[i + 16]);
        s[i] = static_cast<char>((hi & 0xF0) | (lo & 0x0F));
    }
    return s;
}

EncodingRangeError::EncodingRangeError(std::string encoding, std::int64_t value)
    : std::runtime_error(encoding + " value " + std::to_string(value) + " out of range"),
      encoding_(std::move(encoding)),
      value_(value) {}

// Example: −1 is stored as 0xFFFF, bytes FF FF. JobCursor::word returns it as 65535.
void appendWord(std::vector<std::uint8_t>& out, std::int64_t v) {
    if (v < WordMin || v > WordMax) throw EncodingRangeError("word", v);
    const auto u = static_cast<std::uint16_t>(v < 0 ? v + 65536 : v);
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
}

void appendLong(std::vector<std::uint8_t>& out, std::int64_t v) {
    if (v < INT32_MIN || v > INT32_MAX) throw EncodingRangeError("long", v);
    const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF));
}

// The header is the byte count plus 4 when negative, followed by that many bytes, lowest first.
void appendVarInt(std::vector<std::uint8_t>& out, std::int64_t v) {
    checkVarInt(v);
    const int n = varIntByteCount(v);
    out.push_back(static_cast<std::uint8_t>(n | (v < 0 ? 4 : 0)));
    const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF));
}

// Example: dx = 300, dy = −1 give header 0x02 | 0x40 = 0x42, then bytes 0x2C 0x01 and no dy bytes.
void appendMove(std::vector<std::uint8_t>& out, std::int64_t dx, std::int64_t dy) {
    checkVarInt(dx);
    checkVarInt(dy);
    const int nx = varIntByteCount(dx);
    const int ny = varIntByteCount(dy);
    out.push_back(
        static_cast<std::uint8_t>(nx | (dx < 0 ? 0x04 : 0) | (ny << 4) | (dy < 0 ? 0x40 : 0)));
    const auto ux = static_cast<std::uint32_t>(static_cast<std::int32_t>(dx));
    const auto uy = static_cast<std::uint32_t>(static_cast<std::int32_t>(dy));
    for (int i = 0; i < nx; ++i) out.push_back(static_cast<std::uint8_t>((ux >> (8 * i)) & 0xFF));
    for (int i = 0; i < ny; ++i) out.push_back(static_cast<std::uint8_t>((uy >> (8 * i)) & 0xFF));
}

// Past the end, the cursor does not advance, and failed() stays set for all later reads.
std::uint8_t JobCursor::byte() {
    if (pos_ >= size_) {
        failed_ = true;
        return 0;
    }
    return p_[pos_++];
}

std::int32_t JobCursor::word() {
    const std::uint8_t lo = byte();
    const std::uint8_t hi = byte();
    return lo | (hi << 8);
}

// Assembles four bytes, lowest first, and reinterprets them as signed.
std::int32_t JobCursor::longValue() {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(byte()) << (8 * i);
    return static_cast<std::int32_t>(u);
}

std::int32_t JobCursor::varIntPart(std::uint8_t header) {
    // The reader fills all four bytes with the sign, then overwrites the low
    // ones with those stored.
    std::uint32_t u = (header & 0x04) ? 0xFFFFFFFFu : 0u;
    const int n = header & 0x03;
    for (int i = 0; i < n; ++i) {
        // Clears the sign-filled byte before placing the stored one in it.
        u &= ~(0xFFu << (8 * i));
        u |= static_cast<std::uint32_t>(byte()) << (8 * i);
    }
    return static_cast<std::int32_t>(u);
}

std::int32_t JobCursor::varInt() { return varIntPart(byte()); }

// The low three bits and bits 4 to 6 go to varIntPart as two separate headers.
std::pair<std::int32_t, std::int32_t> JobCursor::move() {
    const std::uint8_t h = byte();
    const std::int32_t dx = varIntPart(static_cast<std::uint8_t>(h & 0x07));
    const std::int32_t dy = varIntPart(static_cast<std::uint8_t>((h >> 4) & 0x07));
    return {dx, dy};
}

}  // namespace lasmira

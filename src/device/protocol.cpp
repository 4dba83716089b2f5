/*
 * Builds the byte sequences of the controller's requests and packs and unpacks the numbers inside
 * them. Each request builder collects its parameters in a Bytes vector and hands them to frame,
 * which adds the start byte, the command code and the closing zero. File properties use one shared
 * encoder for the create and the properties requests, and a decoder that reads the same 27-byte
 * layout back. The 24-bit helpers put the low byte first, and the 32-bit helpers put the high byte
 * first.
 */
#include "device/protocol.h"

#include <algorithm>

namespace lasmira {

Bytes frame(std::uint8_t code, const Bytes& params) {
    Bytes f;
    // The three extra bytes are the start byte, the code and the terminator, so the frame is built
    // with a single allocation.
    f.reserve(params.size() + 3);
    f.push_back(0xFF);
    f.push_back(code);
    f.insert(f.end(), params.begin(), params.end());
    f.push_back(0x00);
    return f;
}

FileName16 fileName16(std::string_view codePageBytes) {
    FileName16 n{};
    // Because n is zero-initialised, a short name stays padded with zero bytes. Bytes past the
    // 16th are dropped.
    const std::size_t take = std::min<std::size_t>(codePageBytes.size(), n.size());
    for (std::size_t i = 0; i < take; ++i) n[i] = static_cast<std::uint8_t>(codePageBytes[i]);
    return n;
}

void put24(Bytes& out, std::int32_t v) {
    // The value is converted to unsigned so shifting a negative value is well defined. Only the
    // low 24 bits are sent: -1 gives FF FF FF and 0x123456 gives 56 34 12.
    const auto u = static_cast<std::uint32_t>(v);
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>((u >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>((u >> 16) & 0xFF));
}

std::uint32_t get24(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
}

std::int32_t get24Signed(const std::uint8_t* p) {
    const std::uint32_t u = get24(p);
    // Bit 23 is the sign.
    return (u & 0x800000u) ? static_cast<std::int32_t>(u) - 0x1000000
                           : static_cast<std::int32_t>(u);
}

std::int32_t getBE32(const std::uint8_t* p) {
    // The first byte is the most significant, so the bytes 00 00 01 00 read as 256.
    const std::uint32_t u = (static_cast<std::uint32_t>(p[0]) << 24) |
                            (static_cast<std::uint32_t>(p[1]) << 16) |
                            (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
    // A value with the top bit set comes out negative, so FF FF FF FF reads as -1.
    return static_cast<std::int32_t>(u);
}

void putBE32(Bytes& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    // The shifts run 24, 16, 8, 0, so the most significant byte goes first, the reverse of put24.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>((u >> shift) & 0xFF));
}

Bytes encodeFileProperties(const FileProperties& p) {
    // Layout: name at bytes 0..15, then repeat at 16, rows at 17 and columns at 18. The row pitch
    // fills 19..21, the column pitch 22..24 and the seconds 25..26, 27 bytes in all.
    Bytes b(p.name.begin(), p.name.end());
    b.push_back(p.repeat);
    b.push_back(p.rows);
    b.push_back(p.columns);
    // Pitches outside -8388608..8388607 lose their high bits, so they do not come back unchanged
    // from decodeFileProperties.
    put24(b, p.rowPitch);
    put24(b, p.columnPitch);
    b.push_back(static_cast<std::uint8_t>(p.seconds & 0xFF));
    b.push_back(static_cast<std::uint8_t>(p.seconds >> 8));
    return b;
}

// The caller must supply at least 27 readable bytes at b, because nothing here checks a length.
FileProperties decodeFileProperties(const std::uint8_t* b) {
    FileProperties p;
    std::copy(b, b + 16, p.name.begin());
    p.repeat = b[16];
    p.rows = b[17];
    p.columns = b[18];
    p.rowPitch = get24Signed(b + 19);
    p.columnPitch = get24Signed(b + 22);
    // The two bytes are combined as an int with the low byte first, then narrowed to 16 bits.
    p.seconds = static_cast<std::uint16_t>(b[25] | (b[26] << 8));
    return p;
}

Bytes createFileRequest(const FileProperties& p) {
    return frame(Cmd::CreateFile, encodeFileProperties(p));
}

Bytes filePropertiesRequest(const FileProperties& p) {
    return frame(Cmd::FileProperties, encodeFileProperties(p));
}

Bytes readBackRequest(std::uint8_t fileId, std::uint32_t startAddress, std::uint16_t blocks,
                      const FileName16& name) {
    Bytes b{fileId};
    // The address is cut to 24 bits before sending, so 0x01234567 goes out as 67 45 23.
    put24(b, static_cast<std::int32_t>(startAddress & 0xFFFFFF));
    b.push_back(static_cast<std::uint8_t>(blocks & 0xFF));
    b.push_back(static_cast<std::uint8_t>(blocks >> 8));
    b.insert(b.end(), name.begin(), name.end());
    return frame(Cmd::ReadBack, b);
}

Bytes writeDeviceParamsRequest(const std::array<std::uint8_t, DeviceParamBytes>& params) {
    return frame(Cmd::WriteDeviceParams, Bytes(params.begin(), params.end()));
}

Bytes writeSystemParamsRequest(const std::array<std::uint8_t, SystemParamBytes>& params) {
    // The 0x55 and 0xAA bytes sit inside the frame's parameters. The whole request is therefore FF
    // 1C 55, then the 26 bytes, then AA 00, which makes 31 bytes.
    Bytes b{0x55};
    b.insert(b.end(), params.begin(), params.end());
    b.push_back(0xAA);
    return frame(Cmd::WriteSystemParams, b);
}

Bytes jogRequest(std::uint8_t axis, std::uint8_t direction) {
    // For example, jogRequest(Axis::X, JogDir::Plus) gives FF 0A 01 22 00.
    return frame(Cmd::Jog, {axis, direction});
}
// Stopping sends the continuous Jog code with Halt for both axes; JogStep is not used for this.
Bytes jogStopRequest() { return frame(Cmd::Jog, {Axis::Both, JogDir::Halt}); }
Bytes jogStepRequest(std::uint8_t axis, std::uint8_t direction) {
    return frame(Cmd::JogStep, {axis, direction});
}
Bytes laserRequest(bool on) {
    // The on byte and the off byte differ only in their top bit.
    return frame(Cmd::Laser, {static_cast<std::uint8_t>(on ? 0x03 : 0x83)});
}
Bytes makeCurrentRequest(std::uint8_t fileId) { return frame(Cmd::MakeCurrent, {fileId}); }

}  // namespace lasmira

// The controller's wire protocol: request frames, command codes, answer tags,
// error codes and their fixed messages.
//
// A request is 0xFF, the command code, the command's parameters and 0x00;
// there is no length field and no checksum. Multi-byte numbers are
// little-endian except the 32-bit fields of the device parameters and of the
// head position, which are big-endian. The 508-byte data blocks of a job
// download are the only bytes sent without this framing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "device/serial_line.h"

namespace lasmira {

namespace Cmd {
inline constexpr std::uint8_t CreateFile = 0x01;  // name 16, repeat, rows, cols, pitch 3+3, time 2
inline constexpr std::uint8_t BlockAccepted = 0x02;  // more blocks follow / resend follows
inline constexpr std::uint8_t LastBlock = 0x03;
inline constexpr std::uint8_t DeleteCurrent = 0x04;
inline constexpr std::uint8_t Format = 0x05;
inline constexpr std::uint8_t FileTable = 0x06;
inline constexpr std::uint8_t ReadBack = 0x07;  // id, start 3, blocks 2, name 16
inline constexpr std::uint8_t ReadDeviceParams = 0x08;
inline constexpr std::uint8_t WriteDeviceParams = 0x09;  // 33 parameter bytes
inline constexpr std::uint8_t Jog = 0x0A;                // axis, direction
inline constexpr std::uint8_t TraceFrame = 0x0D;
inline constexpr std::uint8_t Laser = 0x0E;    // 0x03 on, 0x83 off
inline constexpr std::uint8_t JogStep = 0x0F;  // axis, direction
inline constexpr std::uint8_t MakeCurrent = 0x11;
inline constexpr std::uint8_t FileProperties = 0x14;  // the 27 bytes of CreateFile
inline constexpr std::uint8_t HeadPosition = 0x15;
inline constexpr std::uint8_t AbortDownload = 0x16;
inline constexpr std::uint8_t Home = 0x17;
inline constexpr std::uint8_t DeviceName = 0x19;
inline constexpr std::uint8_t ReadSystemParams = 0x1B;
inline constexpr std::uint8_t WriteSystemParams = 0x1C;  // 0x55, 26 bytes, 0xAA
inline constexpr std::uint8_t Stop = 0x27;
inline constexpr std::uint8_t Pause = 0x47;
inline constexpr std::uint8_t Start = 0x87;
}  // namespace Cmd

// The first byte of an answer.
namespace Tag {
inline constexpr std::uint8_t FileStored = 0x03;  // exactly 34 bytes
inline constexpr std::uint8_t FileTable = 0x06;   // at least 15 bytes
inline constexpr std::uint8_t CurrentFile = 0x11;
inline constexpr std::uint8_t DeviceName = 0x19;  // exactly 18 bytes
inline constexpr std::uint8_t SystemParams = 0x1B;
inline constexpr std::uint8_t Restarted = 0x1D;  // 0x1D 0x1D 0x1D
inline constexpr std::uint8_t DeviceParams = 0xB2;
inline constexpr std::uint8_t Error = 0xFF;
}  // namespace Tag

namespace DevError {
inline constexpr std::uint8_t StoreInvalid = 0x2F;
inline constexpr std::uint8_t TooManyFiles = 0x31;
inline constexpr std::uint8_t ResendBlock = 0x32;
inline constexpr std::uint8_t ParamsUnverified = 0x38;
}  // namespace DevError

namespace Axis {
inline constexpr std::uint8_t X = 1, Y = 2, Both = 3;
}
namespace JogDir {
inline constexpr std::uint8_t Plus = 0x22, Minus = 0x23;          // continuous
inline constexpr std::uint8_t StepPlus = 0x20, StepMinus = 0x21;  // one step
inline constexpr std::uint8_t Halt = 0x26;
}  // namespace JogDir

// Sizes on the wire.
inline constexpr std::size_t DataBlockBytes = 508;   // download block, unframed
inline constexpr std::size_t StoreBlockBytes = 512;  // capacity unit (0.5 KB)
inline constexpr std::size_t FileEntryBytes = 33;
inline constexpr std::size_t FileTableHeaderBytes = 15;
inline constexpr std::size_t MaxStoredFiles = 240;
inline constexpr std::size_t FilePropertyBytes = 27;  // name .. processing time
inline constexpr std::size_t DeviceParamBytes = 33;   // of the write request
inline constexpr std::size_t SystemParamBytes = 26;   // between 0x55 and 0xAA
inline constexpr std::size_t NameAnswerBytes = 18;
inline constexpr std::size_t SystemParamAnswerBytes = 30;
inline constexpr std::size_t DeviceParamAnswerBytes = 34;
inline constexpr std::size_t PositionAnswerBytes = 9;
// The longest answer the table allows: the file table with 240 entries.
inline constexpr std::size_t MaxAnswerBytes =
    FileTableHeaderBytes + FileEntryBytes * MaxStoredFiles;

// Line settings of every port: 115200 baud, no parity, 8 data bits, 1 stop bit.
inline constexpr int Baud = 115200;
inline constexpr int BitsPerByte = 10;  // start, 8 data, stop

// Fixed messages of the error answers the dispatcher reports itself.
inline constexpr std::string_view StoreInvalidMessage = "存储器无效，请格式化！";
inline constexpr std::string_view ParamsUnverifiedMessage =
    "设备参数验证失败，导致失败的原因可能是“通讯设置……”中“发送缓冲时间”的值太小，"
    "请增加1mS试试看";
// What callers show when the controller does not answer a request.
inline constexpr std::string_view NoResponseMessage = "设备没有响应";

// 0xFF, code, params, 0x00.
Bytes frame(std::uint8_t code, const Bytes& params = {});

// The requests with parameters. Names are 16 single-byte codes, shorter ones
// padded with zero bytes, longer ones cut.
using FileName16 = std::array<std::uint8_t, 16>;
FileName16 fileName16(std::string_view codePageBytes);

struct FileProperties {
    FileName16 name{};
    std::uint8_t repeat = 1, rows = 1, columns = 1;
    std::int32_t rowPitch = 0;     // Y pulses, 24-bit two's complement on the wire
    std::int32_t columnPitch = 0;  // X pulses
    std::uint16_t seconds = 0;     // processing time
    friend bool operator==(const FileProperties&, const FileProperties&) = default;
};
// The 27 bytes shared by the create and the properties requests (and bytes
// 6..32 of a file-table entry).
Bytes encodeFileProperties(const FileProperties& p);
FileProperties decodeFileProperties(const std::uint8_t* bytes27);

Bytes createFileRequest(const FileProperties& p);
Bytes filePropertiesRequest(const FileProperties& p);
Bytes readBackRequest(std::uint8_t fileId, std::uint32_t startAddress, std::uint16_t blocks,
                      const FileName16& name);
Bytes writeDeviceParamsRequest(const std::array<std::uint8_t, DeviceParamBytes>& params);
Bytes writeSystemParamsRequest(const std::array<std::uint8_t, SystemParamBytes>& params);
Bytes jogRequest(std::uint8_t axis, std::uint8_t direction);      // 0x0A
Bytes jogStopRequest();                                           // FF 0A 03 26 00
Bytes jogStepRequest(std::uint8_t axis, std::uint8_t direction);  // 0x0F
Bytes laserRequest(bool on);
Bytes makeCurrentRequest(std::uint8_t fileId);

// 24-bit two's complement fields (pitches), least significant byte first.
void put24(Bytes& out, std::int32_t v);
std::int32_t get24Signed(const std::uint8_t* p);
std::uint32_t get24(const std::uint8_t* p);
std::int32_t getBE32(const std::uint8_t* p);
void putBE32(Bytes& out, std::int32_t v);

}  // namespace lasmira

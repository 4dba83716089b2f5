// Telnet framing for a serial line carried over TCP with its settings and
// modem lines (the COM-PORT option, RFC 2217): the command bytes, the
// reader that splits a received stream into data, option commands and
// sub-negotiations in the order they arrived, and the writers. Shared by
// the network line and the simulator's server.
#pragma once

#include <cstdint>
#include <functional>

#include "device/serial_line.h"

namespace lasmira::telnet {

inline constexpr std::uint8_t Iac = 255;
inline constexpr std::uint8_t Dont = 254;
inline constexpr std::uint8_t Do = 253;
inline constexpr std::uint8_t Wont = 252;
inline constexpr std::uint8_t Will = 251;
inline constexpr std::uint8_t Sb = 250;
inline constexpr std::uint8_t Se = 240;

inline constexpr std::uint8_t OptBinary = 0;
inline constexpr std::uint8_t OptSuppressGoAhead = 3;
inline constexpr std::uint8_t OptComPort = 44;

// COM-PORT sub-commands as the client sends them; the server answers with
// the same code plus ServerOffset.
namespace Com {
inline constexpr std::uint8_t Signature = 0;
inline constexpr std::uint8_t SetBaudRate = 1;
inline constexpr std::uint8_t SetDataSize = 2;
inline constexpr std::uint8_t SetParity = 3;
inline constexpr std::uint8_t SetStopSize = 4;
inline constexpr std::uint8_t SetControl = 5;
inline constexpr std::uint8_t NotifyLineState = 6;
inline constexpr std::uint8_t NotifyModemState = 7;
inline constexpr std::uint8_t FlowControlSuspend = 8;
inline constexpr std::uint8_t FlowControlResume = 9;
inline constexpr std::uint8_t SetLineStateMask = 10;
inline constexpr std::uint8_t SetModemStateMask = 11;
inline constexpr std::uint8_t PurgeData = 12;
inline constexpr std::uint8_t ServerOffset = 100;
}  // namespace Com

// Values used with them.
inline constexpr std::uint8_t ParityNone = 1;
inline constexpr std::uint8_t StopBits1 = 1;
inline constexpr std::uint8_t ControlNoFlow = 1;
inline constexpr std::uint8_t ControlRtsOn = 11;
inline constexpr std::uint8_t ControlRtsOff = 12;
inline constexpr std::uint8_t PurgeReceive = 1;  // what the server has received from the device
inline constexpr std::uint8_t ModemCts = 0x10;
inline constexpr std::uint8_t ModemDsr = 0x20;
inline constexpr std::uint8_t ModemDeltaCts = 0x01;
inline constexpr std::uint8_t ModemDeltaDsr = 0x02;

// Splits a received byte stream; keeps its state across calls, so a
// command cut between two reads is taken whole.
class Reader {
public:
    std::function<void(std::uint8_t)> onData;
    std::function<void(std::uint8_t verb, std::uint8_t option)> onOption;
    // The bytes between IAC SB and IAC SE, doubled IACs undone.
    std::function<void(const Bytes&)> onSubnegotiation;

    void feed(const std::uint8_t* bytes, std::size_t n);

private:
    enum class State { Data, Iac, Option, Sub, SubIac };
    State state_ = State::Data;
    std::uint8_t verb_ = 0;
    Bytes sub_;
};

// Data with every 0xFF doubled, appended to `out`.
void appendData(Bytes& out, const std::uint8_t* bytes, std::size_t n);
void appendOption(Bytes& out, std::uint8_t verb, std::uint8_t option);
// IAC SB COM-PORT code value IAC SE, the value's 0xFF doubled.
void appendComPort(Bytes& out, std::uint8_t code, const Bytes& value);

std::uint8_t modemStateByte(ModemLines lines, ModemLines before);

}  // namespace lasmira::telnet

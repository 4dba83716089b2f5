/*
 * Turns a raw telnet byte stream into data bytes, option commands and sub-negotiation bodies, and
 * builds the outgoing frames. Reader::feed runs a five-state machine whose state lives in the
 * object, so a sequence split across reads finishes on the next call; each piece goes to its
 * callback as soon as it is complete. The append helpers escape every 0xFF, and modemStateByte
 * packs CTS/DSR levels and their changes into one value.
 */
#include "device/rfc2217/telnet.h"

namespace lasmira::telnet {

void Reader::feed(const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = bytes[i];
        switch (state_) {
            case State::Data:
                if (b == Iac)
                    state_ = State::Iac;
                else if (onData)
                    onData(b);
                break;
            case State::Iac:
                // IAC IAC is an escaped 0xFF that belongs to the data, so it is passed on and the
                // state returns to plain data.
                if (b == Iac) {
                    state_ = State::Data;
                    if (onData) onData(b);
                } else if (b == Will || b == Wont || b == Do || b == Dont) {
                    verb_ = b;
                    state_ = State::Option;
                } else if (b == Sb) {
                    sub_.clear();
                    state_ = State::Sub;
                } else {
                    state_ = State::Data;  // NOP, GA and the like carry nothing here
                }
                break;
            case State::Option:
                // The state goes back to Data before the callback; the verb saved in verb_ two
                // bytes earlier is paired with this option byte.
                state_ = State::Data;
                if (onOption) onOption(verb_, b);
                break;
            case State::Sub:
                if (b == Iac)
                    state_ = State::SubIac;
                else if (sub_.size() < 64)  // longer ones are none of ours
                    sub_.push_back(b);
                break;
            case State::SubIac:
                if (b == Iac) {
                    state_ = State::Sub;
                    if (sub_.size() < 64) sub_.push_back(b);
                } else {
                    // IAC SE ends it (anything else after IAC ends it too).
                    state_ = State::Data;
                    // sub_ is only cleared at the next IAC SB, so its contents stay as they are
                    // after the callback returns.
                    if (onSubnegotiation) onSubnegotiation(sub_);
                }
                break;
        }
    }
}

void appendData(Bytes& out, const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(bytes[i]);
        // For example {0x41, 0xFF} appends 0x41 0xFF 0xFF.
        if (bytes[i] == Iac) out.push_back(Iac);
    }
}

void appendOption(Bytes& out, std::uint8_t verb, std::uint8_t option) {
    out.push_back(Iac);
    out.push_back(verb);
    out.push_back(option);
}

void appendComPort(Bytes& out, std::uint8_t code, const Bytes& value) {
    out.push_back(Iac);
    out.push_back(Sb);
    out.push_back(OptComPort);
    out.push_back(code);
    // The code byte is written as is; only the value gets its 0xFF bytes doubled.
    appendData(out, value.data(), value.size());
    out.push_back(Iac);
    out.push_back(Se);
}

// Example: CTS now high, before low, DSR low in both gives 0x10 | 0x01 = 0x11.
std::uint8_t modemStateByte(ModemLines lines, ModemLines before) {
    std::uint8_t v = 0;
    if (lines.cts) v |= ModemCts;
    if (lines.dsr) v |= ModemDsr;
    if (lines.cts != before.cts) v |= ModemDeltaCts;
    if (lines.dsr != before.dsr) v |= ModemDeltaDsr;
    return v;
}

}  // namespace lasmira::telnet

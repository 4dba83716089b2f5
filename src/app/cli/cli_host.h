// The host the device commands of lasmira-cli run under: messages go to
// standard error, there are no events to pump and no window to redraw.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "device/clock.h"
#include "device/serial_line.h"
#include "model/host.h"

namespace lasmira {
class DeviceLink;
}

namespace lasmira::cli {

// A question (OK/Cancel) is answered OK only when the operator said so on the
// command line (`yes`); every other message is printed.
class StderrHost : public Host {
public:
    StderrHost(std::ostream& err, Clock& clock, bool yes = false)
        : err_(err), clock_(clock), yes_(yes) {}
    Answer message(const std::string& text, MessageButtons buttons, MessageIcon) override {
        if (buttons == MessageButtons::OkCancel) return yes_ ? Answer::Ok : Answer::Cancel;
        err_ << "lasmira-cli: " << text << '\n';
        return Answer::Ok;
    }
    void progress(const std::string&) override {}
    void processEvents() override {}
    void redrawAll() override {}
    std::int64_t nowMs() override { return clock_.nowMs(); }

private:
    std::ostream& err_;
    Clock& clock_;
    bool yes_;
};

// "The device does not answer" with the link's own reason when it has one.
void reportNoResponse(std::ostream& err, const DeviceLink& link, std::int16_t result);

// Sends `request` twice (the line has no checksum); true when both answers
// came and agree, the link's answer then being that one. Otherwise says on
// `err` what failed (`what`: "the device parameters").
bool readStable(std::ostream& err, DeviceLink& link, const Bytes& request, const std::string& what);

}  // namespace lasmira::cli

/*
 * Carries out the system-parameter read and write and the device-parameter write over a DeviceLink
 * that may be null. The writes first check the values with systemParamsMisfit or
 * deviceParamsMisfit and refuse before sending. Reads and writes then exchange one request, map
 * the outcome to 0, the controller's error number or -1, and show a message as the Report value
 * allows. systemParamsOf and takeSystemParams copy the twelve system fields between Settings and
 * SystemParams.
 */
#include "device/param_transfer.h"

#include <string>

#include "device/params.h"
#include "device/protocol.h"

namespace lasmira {

namespace {

// Sends the request and returns the transaction's result; 1 (no line) when
// no controller is attached.
std::int16_t exchange(DeviceLink* link, Bytes request) {
    if (!link) return TransactNoLine;
    link->Request = std::move(request);
    return link->Transact(TransactMode::AwaitAnswer);
}

int deviceError(const DeviceLink* link) { return link ? link->DeviceError : 0; }

void say(Host& host, Report report, const std::string& text, bool failed) {
    // Always shows both outcomes, Failures only failed ones, and Silent nothing.
    if (report == Report::Always || (failed && report == Report::Failures))
        host.message(text, MessageButtons::Ok,
                     failed ? MessageIcon::Warning : MessageIcon::Information);
}

}  // namespace

SystemParams systemParamsOf(const Settings& s) {
    SystemParams p;
    p.MmPerRev = s.MmPerRev;
    p.EngraveBuffer = s.EngraveBuffer;
    p.PulsesPerRevX = s.PulsesPerRevX;
    p.PulsesPerRevY = s.PulsesPerRevY;
    p.TableWidth = s.TableWidth;
    p.TableHeight = s.TableHeight;
    p.BacklashX = s.BacklashX;
    p.BacklashY = s.BacklashY;
    p.CompRangeX = s.CompRangeX;
    p.CompRangeY = s.CompRangeY;
    p.ReverseOffsetX = s.ReverseOffsetX;
    p.ReverseOffsetY = s.ReverseOffsetY;
    return p;
}

void takeSystemParams(Settings& s, const SystemParams& p) {
    s.MmPerRev = p.MmPerRev;
    s.EngraveBuffer = p.EngraveBuffer;
    s.PulsesPerRevX = p.PulsesPerRevX;
    s.PulsesPerRevY = p.PulsesPerRevY;
    s.TableWidth = p.TableWidth;
    s.TableHeight = p.TableHeight;
    s.BacklashX = p.BacklashX;
    s.BacklashY = p.BacklashY;
    s.CompRangeX = p.CompRangeX;
    s.CompRangeY = p.CompRangeY;
    s.ReverseOffsetX = p.ReverseOffsetX;
    s.ReverseOffsetY = p.ReverseOffsetY;
    // Recomputed from the new values through SystemParams, so the pulse constants match the fields
    // just taken.
    s.PulsesPerMmX = p.pulsesPerMmX();
    s.PulsesPerMmY = p.pulsesPerMmY();
}

int ReadSystemParams(DeviceLink* link, Settings& s, Host& host, Report report) {
    const std::int16_t result = exchange(link, frame(Cmd::ReadSystemParams));
    // Without a link there is no answer: an empty one reads as error 0. A
    // request that did not take place leaves an older answer behind, which
    // is not this one.
    SystemParamsRead r;
    // TransactOk implies a link, since a null link yields TransactNoLine, so link is dereferenced
    // only on this branch.
    if (result == TransactOk)
        r = parseSystemParams(link->Answer, link->DeviceError);
    else
        r.code = deviceError(link);
    if (!r.params) {
        say(host, report, "提取系统参数失败，错误号：" + std::to_string(r.code), true);
        // A failure with error 0 returns -1, so a failure never returns 0.
        return r.code == 0 ? -1 : r.code;
    }
    takeSystemParams(s, *r.params);
    say(host, report, "提取系统参数成功", false);
    return 0;
}

int WriteSystemParams(DeviceLink* link, const Settings& s, Host& host, Report report) {
    const SystemParams p = systemParamsOf(s);
    if (const std::string misfit = systemParamsMisfit(p); !misfit.empty()) {
        host.message(misfit, MessageButtons::Ok, MessageIcon::Warning);
        return -1;
    }
    // The encoding is taken only after the misfit check above has passed.
    const std::int16_t r = exchange(link, writeSystemParamsRequest(*encodeSystemParams(p)));
    if (r != TransactOk || deviceError(link) != 0) {
        // The message shows the controller's error number, which is 0 when the transaction itself
        // failed; the return is then -1.
        say(host, report, "提交系统参数失败，错误号：" + std::to_string(deviceError(link)), true);
        return deviceError(link) != 0 ? deviceError(link) : -1;
    }
    say(host, report, "提交系统参数成功", false);
    return 0;
}

int WriteDeviceParams(DeviceLink* link, const Settings& s, double speedFactor, Host& host,
                      Report report) {
    if (const std::string misfit = deviceParamsMisfit(s.Device, s.PulsesPerMmX, speedFactor);
        !misfit.empty()) {
        host.message(misfit, MessageButtons::Ok, MessageIcon::Warning);
        return -1;
    }
    // The speed words are computed with the same X pulses per millimetre and speed factor that the
    // check just accepted.
    const std::int16_t r = exchange(
        link, writeDeviceParamsRequest(encodeDeviceParams(s.Device, s.PulsesPerMmX, speedFactor)));
    if (r != TransactOk || deviceError(link) != 0) {
        say(host, report, "提交设备参数失败，错误号：" + std::to_string(deviceError(link)), true);
        return deviceError(link) != 0 ? deviceError(link) : -1;
    }
    say(host, report, "提交设备参数成功", false);
    return 0;
}

}  // namespace lasmira

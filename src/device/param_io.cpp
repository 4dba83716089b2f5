/*
 * Runs the device-parameter read, a double read of any request and the head-position query over a
 * DeviceLink. Each waits for the controller's answer and then takes only the bytes up to AnswerTop
 * from the link's answer buffer. Parsing is left to parseDeviceParams and parseHeadPosition.
 */
#include "device/param_io.h"

#include "device/params.h"
#include "device/protocol.h"

namespace lasmira {

namespace {

// The answer of the last transaction: Answer up to AnswerTop (Answer may
// still hold older bytes when nothing arrived).
Bytes lastAnswer(const DeviceLink& link) {
    if (link.AnswerTop < 0) return {};
    // AnswerTop is the index of the last byte, clamped to the buffer: AnswerTop 4 gives 5 bytes,
    // and AnswerTop 100 with a 64-byte buffer gives 64.
    const auto n = std::min<std::size_t>(link.Answer.size(), std::size_t(link.AnswerTop) + 1);
    return Bytes(link.Answer.begin(), link.Answer.begin() + static_cast<std::ptrdiff_t>(n));
}

// Sends `request` and waits for the answer; the transaction's result.
std::int16_t exchange(DeviceLink& link, Bytes request) {
    link.Request = std::move(request);
    return link.Transact(TransactMode::AwaitAnswer);
}

void say(Host& host, bool report, const std::string& text, bool failed) {
    if (report)
        host.message(text, MessageButtons::Ok,
                     failed ? MessageIcon::Warning : MessageIcon::Information);
}

}  // namespace

int ReadDeviceParams(DeviceLink& link, Host& host, double pulsesPerMmX, DeviceParams& out,
                     double& speedFactor, bool report) {
    const std::int16_t result = exchange(link, frame(Cmd::ReadDeviceParams));
    DeviceParamsRead r;
    // A failed transaction reports the controller's error when it gave one, and otherwise the
    // Transact result.
    if (result != TransactOk)
        r.code = link.DeviceError != 0 ? link.DeviceError : result;
    else
        r = parseDeviceParams(lastAnswer(link), link.DeviceError, pulsesPerMmX);
    // out and speedFactor are written only here, so a failure leaves the caller's values as they
    // were.
    if (r.code == 0 && r.params) {
        out = *r.params;
        speedFactor = r.speedFactor;
        say(host, report, "提取设备参数成功", false);
        return 0;
    }
    // An answer of another length carries no code of its own.
    const int code = r.code != 0 ? r.code : 5;
    say(host, report, "提取设备参数失败，错误号：" + std::to_string(code), true);
    return code;
}

TwiceRead readTwice(DeviceLink& link, const Bytes& request) {
    TwiceRead r;
    r.result = exchange(link, request);
    // The second read happens only after the first succeeds; agreed stays false on any failure.
    if (r.result != TransactOk) return r;
    r.answer = lastAnswer(link);
    r.deviceError = link.DeviceError;
    r.result = exchange(link, request);
    if (r.result != TransactOk) return r;
    r.agreed = lastAnswer(link) == r.answer && link.DeviceError == r.deviceError;
    return r;
}

std::optional<HeadPosition> ReadHeadPosition(DeviceLink& link, double pulsesPerMmX,
                                             double pulsesPerMmY) {
    const std::int16_t result = exchange(link, frame(Cmd::HeadPosition));
    if (result != TransactOk || link.DeviceError != 0) return std::nullopt;
    return parseHeadPosition(lastAnswer(link), pulsesPerMmX, pulsesPerMmY);
}

}  // namespace lasmira

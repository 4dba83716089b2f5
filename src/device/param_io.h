// The device-parameter read and the head-position query, for the device
// panel's section, the "设备参数" dialog and the device probe. The other
// three parameter transfers (system read and write, device write) are in
// param_transfer.h.
#pragma once

#include <optional>

#include "device/answers.h"
#include "device/link.h"
#include "device/param_transfer.h"
#include "model/host.h"
#include "model/settings.h"

namespace lasmira {

inline constexpr const char* PositionReadFailedMessage = "读取坐标失败";

// 0x08: fills `out` and `speedFactor` (1.5 when answer byte 28 is 0x55) only
// on success, speeds converted with `pulsesPerMmX`; 0, or the error number
// ("提取设备参数成功" / "提取设备参数失败，错误号：" with `report`). A request
// that did not take place fails with its `Transact` result, an answer of
// another length with 5: a failure never returns 0.
int ReadDeviceParams(DeviceLink& link, Host& host, double pulsesPerMmX, DeviceParams& out,
                     double& speedFactor, bool report);

// The line carries no checksum: a record is read twice, and only two
// answers that agree (bytes and error) are taken for what the controller
// holds. A line that garbles answers at random shows as a disagreement.
struct TwiceRead {
    std::int16_t result = TransactOk;  // the first failing transaction's result
    bool agreed = false;               // both reads got through and agree
    Bytes answer;                      // the first read's answer
    std::uint8_t deviceError = 0;      // and its error
};
TwiceRead readTwice(DeviceLink& link, const Bytes& request);

// 0x15: the head position in mm, or nothing (the caller shows
// PositionReadFailedMessage).
std::optional<HeadPosition> ReadHeadPosition(DeviceLink& link, double pulsesPerMmX,
                                             double pulsesPerMmY);

}  // namespace lasmira

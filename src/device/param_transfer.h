// The four parameter transfers as the program's dialogs use them: read and
// write the system parameters, write the device parameters, each with its
// success and failure messages when the caller asks for a report.
//
// Every function takes the link as a pointer: without a controller attached
// (null) the call fails as a controller that never answers does, with error
// number 0, and touches nothing.
#pragma once

#include "device/answers.h"
#include "device/link.h"
#include "model/host.h"
#include "model/settings.h"

namespace lasmira {

// Which results a transfer shows: none (silent callers), only failures, or
// success and failure alike.
enum class Report { Silent, Failures, Always };

// The system parameters carried by the settings values, and back.
SystemParams systemParamsOf(const Settings& s);
void takeSystemParams(Settings& s, const SystemParams& p);

// Each call returns 0 on success and non-zero on failure: the error number
// the message shows, or -1 where that number is 0 (no answer, or an answer
// without values) or the values were refused before sending.

// Reads the controller's system parameters into `s` (all fields, then the
// pulse constants recomputed); on failure `s` is unchanged
// ("提取系统参数成功" / "提取系统参数失败，错误号：").
int ReadSystemParams(DeviceLink* link, Settings& s, Host& host, Report report);

// Sends the system parameters of `s` ("提交系统参数成功" /
// "提交系统参数失败，错误号："). Values
// that do not fit their wire fields are refused with a message naming the
// field, shown even by a silent call since nothing is sent.
int WriteSystemParams(DeviceLink* link, const Settings& s, Host& host, Report report);

// Sends the device parameters `s.Device` with the X pulses per millimetre of
// `s` and the controller's speed factor. Same results and refusal as above,
// with "提交设备参数成功" / "提交设备参数失败，错误号：".
int WriteDeviceParams(DeviceLink* link, const Settings& s, double speedFactor, Host& host,
                      Report report);

}  // namespace lasmira

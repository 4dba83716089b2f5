/*
 * Decodes controller answers and encodes the system-parameter write. Small readers pull
 * little-endian words and floats from fixed offsets; each parser checks a device error first, then
 * the exact answer length, then its tag or markers, and only then fills a record. Speed words are
 * converted through the X pulses per millimetre and the speed factor that the device-parameter
 * answer carries.
 */
#include "device/answers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "device/params.h"
#include "device/protocol.h"
#include "model/numeric.h"

namespace lasmira {

// nearbyint follows the current rounding mode, by default nearest with halves to even. Example:
// 1.234 becomes 123.4, then 123, then 1.23.
double round2(double v) { return std::nearbyint(v * 100.0) / 100.0; }

namespace {

float f32At(const Bytes& a, std::size_t at) {
    // The four bytes are little-endian and reinterpreted as an IEEE single. No bounds are checked
    // here; callers read only after their length test.
    const std::uint32_t bits = static_cast<std::uint32_t>(a[at]) |
                               (static_cast<std::uint32_t>(a[at + 1]) << 8) |
                               (static_cast<std::uint32_t>(a[at + 2]) << 16) |
                               (static_cast<std::uint32_t>(a[at + 3]) << 24);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}
std::uint16_t u16At(const Bytes& a, std::size_t at) {
    return static_cast<std::uint16_t>(a[at] | (a[at + 1] << 8));
}
std::int16_t i16At(const Bytes& a, std::size_t at) {
    return static_cast<std::int16_t>(u16At(a, at));
}

}  // namespace

SystemParamsRead parseSystemParams(const Bytes& a, std::uint8_t deviceError) {
    SystemParamsRead r;
    if (deviceError != 0) {
        r.code = deviceError;
        return r;
    }
    if (a.size() != SystemParamAnswerBytes) return r;  // code 0
    if (a[0] != Tag::SystemParams || a[1] != 0x55 || a[28] != 0xAA || a[29] != 0x00) {
        r.code = 5;
        return r;
    }
    SystemParams p;
    p.MmPerRev = f32At(a, 2);
    // Tested before any other field: a zero MmPerRev leaves params empty with code 0, the same
    // outcome as a wrong length.
    if (p.MmPerRev == 0.0f) return r;  // nothing taken, code 0
    p.EngraveBuffer = f32At(a, 6);
    p.PulsesPerRevX = u16At(a, 10);
    p.PulsesPerRevY = u16At(a, 12);
    p.TableWidth = u16At(a, 14);
    p.TableHeight = u16At(a, 16);
    // A signed byte over 100: 0xF6 is -10, so -0.10 mm. The 16-bit fields below are over 25, so 50
    // reads as 2.0 mm.
    p.BacklashX = static_cast<float>(static_cast<std::int8_t>(a[18]) / 100.0);
    p.BacklashY = static_cast<float>(static_cast<std::int8_t>(a[19]) / 100.0);
    p.CompRangeX = static_cast<float>(i16At(a, 20) / 25.0);
    p.CompRangeY = static_cast<float>(i16At(a, 22) / 25.0);
    p.ReverseOffsetX = static_cast<float>(i16At(a, 24) / 25.0);
    p.ReverseOffsetY = static_cast<float>(i16At(a, 26) / 25.0);
    r.params = p;
    return r;
}

std::optional<std::array<std::uint8_t, 26>> encodeSystemParams(const SystemParams& p,
                                                               std::string* why) {
    // Every value is checked before any byte is built, so a failure never yields a partial array.
    if (std::string misfit = systemParamsMisfit(p); !misfit.empty()) {
        if (why) *why = std::move(misfit);
        return std::nullopt;
    }
    Bytes b;
    auto f32 = [&b](float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    };
    auto w16 = [&b](double v) {
        // Rounds, then keeps the low 16 bits, low byte first: -1.0 mm of compensation is -25, sent
        // as E7 FF.
        const auto u =
            static_cast<std::uint16_t>(static_cast<std::int32_t>(roundToInt32(v)) & 0xFFFF);
        b.push_back(static_cast<std::uint8_t>(u & 0xFF));
        b.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    f32(p.MmPerRev);
    f32(p.EngraveBuffer);
    w16(p.PulsesPerRevX);
    w16(p.PulsesPerRevY);
    w16(p.TableWidth);
    w16(p.TableHeight);
    b.push_back(static_cast<std::uint8_t>(roundToInt32(p.BacklashX * 100.0) & 0xFF));
    b.push_back(static_cast<std::uint8_t>(roundToInt32(p.BacklashY * 100.0) & 0xFF));
    w16(p.CompRangeX * 25.0);
    w16(p.CompRangeY * 25.0);
    w16(p.ReverseOffsetX * 25.0);
    w16(p.ReverseOffsetY * 25.0);
    std::array<std::uint8_t, 26> out{};
    std::copy(b.begin(), b.end(), out.begin());
    return out;
}

double speedFromWord(std::uint16_t w, double pulsesPerMmX, double speedFactor) {
    if (!(pulsesPerMmX > 0.0)) return 0.0;
    // Example: word 100 at 80 pulses per mm gives 100 × 10 / 80 = 12.5 mm/s, or 18.75 with factor
    // 1.5. A pulse count that is not positive (NaN included) gives 0.
    return round2(w * 10.0 / pulsesPerMmX * speedFactor);
}

std::uint16_t speedToWord(double v, double pulsesPerMmX, double speedFactor) {
    const std::int32_t w = roundToInt32(v / speedFactor * pulsesPerMmX / 10.0);
    // The inverse of speedFromWord: 12.5 mm/s at 80 pulses per mm and factor 1 gives 100. Any
    // multiple of 8001, negative ones too, becomes 1.
    if (w % 8001 == 0) return 1;
    return static_cast<std::uint16_t>(w & 0xFFFF);
}

DeviceParamsRead parseDeviceParams(const Bytes& a, std::uint8_t deviceError, double pulsesPerMmX) {
    DeviceParamsRead r;
    if (deviceError != 0) {
        r.code = deviceError;
        return r;
    }
    if (a.size() != DeviceParamAnswerBytes) return r;
    if (a[0] != Tag::DeviceParams) {
        r.code = 5;
        return r;
    }
    // The factor is taken first because every speed below depends on it. Unlike the system answer,
    // only the tag is checked here, not 0x55/0xAA markers.
    r.speedFactor = a[28] == 0x55 ? 1.5 : 1.0;
    DeviceParams p;
    p.StartSpeed = static_cast<float>(speedFromWord(u16At(a, 1), pulsesPerMmX, r.speedFactor));
    p.Accel = static_cast<float>(speedFromWord(u16At(a, 3), pulsesPerMmX, r.speedFactor));
    p.MaxSpeed = static_cast<float>(speedFromWord(u16At(a, 5), pulsesPerMmX, r.speedFactor));
    p.LaserMode = a[7];
    // Speed words are little-endian, while jog step and home position come through getBE32; bytes
    // 8 to 14 and 29 to 31 are not read.
    p.JogStep = getBE32(&a[15]);
    p.LaserPower = a[19];
    p.HomeX = getBE32(&a[20]);
    p.HomeY = getBE32(&a[24]);
    p.HomeSpeed = static_cast<float>(speedFromWord(u16At(a, 32), pulsesPerMmX, r.speedFactor));
    r.params = p;
    return r;
}

std::optional<HeadPosition> parseHeadPosition(const Bytes& a, double pulsesPerMmX,
                                              double pulsesPerMmY) {
    if (a.size() != PositionAnswerBytes) return std::nullopt;
    HeadPosition h;
    h.rawX = getBE32(&a[1]);
    h.rawY = getBE32(&a[5]);
    auto mm = [](std::int32_t p, double ppm) {
        if (!(ppm > 0.0)) return 0.0;
        // The value is widened before adding 1 so the largest int32 cannot overflow. Example: raw
        // -8001 at 80 pulses per mm gives |-8000| / 80 = 100.00.
        return round2(static_cast<double>(std::llabs(static_cast<long long>(p) + 1)) / ppm);
    };
    h.xMm = mm(h.rawX, pulsesPerMmX);
    h.yMm = mm(h.rawY, pulsesPerMmY);
    return h;
}

std::optional<std::string> parseDeviceName(const Bytes& a) {
    if (a.size() != NameAnswerBytes || a[0] != Tag::DeviceName) return std::nullopt;
    // Byte 1 is skipped and NUL padding is kept, for the caller to clean.
    return std::string(a.begin() + 2, a.end());
}

}  // namespace lasmira

/*
 * Checks parameter values against their wire fields, turns them into request bytes, and converts
 * device parameters between operator units and pulses. The misfit functions run before
 * encodeDeviceParams, which refuses nothing itself. fromInput validates typed values, and toInput
 * produces them from stored parameters. All range checks go through fits, which rounds to the
 * nearest integer before comparing.
 */
#include "device/params.h"

#include <cmath>
#include <cstring>

namespace lasmira {

namespace {

bool fits(double v, double lo, double hi) {
    if (!std::isfinite(v)) return false;
    // Rounding before the range test matches the nearbyint used when the values are encoded; NaN
    // and infinities never fit.
    const double r = std::nearbyint(v);
    return r >= lo && r <= hi;
}

std::string outOfRange(const std::string& caption) {
    return caption + "的数值超出设备可接受的范围";
}

// The speed word before the 8001 rule; nothing when it cannot be sent.
std::optional<std::int64_t> rawSpeedWord(double v, double pulsesPerMmX, double speedFactor) {
    if (!(speedFactor > 0.0)) return std::nullopt;
    // Example: 100 mm/s with speed factor 1.5 and 150 pulses per mm gives 100 / 1.5 × 150 / 10 =
    // 1000. A speed factor that is zero, negative or NaN yields nothing.
    const double w = v / speedFactor * pulsesPerMmX / 10.0;
    if (!fits(w, 0.0, 65535.0)) return std::nullopt;
    return static_cast<std::int64_t>(std::nearbyint(w));
}

void putWord(std::uint8_t* at, std::uint16_t w) {
    at[0] = static_cast<std::uint8_t>(w & 0xFF);
    at[1] = static_cast<std::uint8_t>(w >> 8);
}

// Big-endian two's complement: -1 is written FF FF FF FF.
void putBE(std::uint8_t* at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(u >> (24 - 8 * i));
}

}  // namespace

std::string systemParamsMisfit(const SystemParams& p) {
    // MmPerRev must be positive and finite; EngraveBuffer need only be finite.
    if (!std::isfinite(p.MmPerRev) || !(p.MmPerRev > 0.0f)) return outOfRange("转距");
    if (!std::isfinite(p.EngraveBuffer)) return outOfRange("雕刻缓冲(mm)");
    // Each field is scaled to its wire units before the test. Backlash goes in hundredths of a
    // millimetre into a signed byte, so 1.27 mm fits and 1.28 mm does not. Compensation range and
    // reverse offset are multiplied by 25 into a signed 16-bit word.
    const struct {
        const char* caption;
        double value, lo, hi;
    } fields[] = {
        {"X轴细分步", double(p.PulsesPerRevX), 1, 65535},
        {"Y轴细分步", double(p.PulsesPerRevY), 1, 65535},
        {"台面宽度(mm)", double(p.TableWidth), 0, 65535},
        {"台面高度(mm)", double(p.TableHeight), 0, 65535},
        {"X轴间隙(mm)", p.BacklashX * 100.0, -128, 127},
        {"Y轴间隙(mm)", p.BacklashY * 100.0, -128, 127},
        {"X轴补偿范围", p.CompRangeX * 25.0, -32768, 32767},
        {"Y轴补偿范围", p.CompRangeY * 25.0, -32768, 32767},
        {"X轴反向偏移", p.ReverseOffsetX * 25.0, -32768, 32767},
        {"Y轴反向偏移", p.ReverseOffsetY * 25.0, -32768, 32767},
    };
    for (const auto& f : fields)
        if (!fits(f.value, f.lo, f.hi)) return outOfRange(f.caption);
    return {};
}

std::string deviceParamsMisfit(const DeviceParams& p, double pulsesPerMmX, double speedFactor) {
    // The X scale goes out as pulses per millimetre × 256 in 24 bits, so up to about 65535.99
    // pulses per millimetre fit.
    if (!(pulsesPerMmX > 0.0) || !fits(pulsesPerMmX * 256.0, 0, 0xFFFFFF))
        return outOfRange("X轴细分步");
    const struct {
        const char* caption;
        float v;
    } speeds[] = {{"初 速 度", p.StartSpeed},
                  {"加 速 度", p.Accel},
                  {"最高速度", p.MaxSpeed},
                  {"复位速度", p.HomeSpeed}};
    // A speed of 0 passes here; only fromInput refuses it.
    for (const auto& s : speeds)
        if (s.v < 0.0f || !rawSpeedWord(s.v, pulsesPerMmX, speedFactor))
            return outOfRange(s.caption);
    if (p.JogStep <= 0) return outOfRange("点动步距");
    return {};
}

std::array<std::uint8_t, DeviceParamBytes> encodeDeviceParams(const DeviceParams& p,
                                                              double pulsesPerMmX,
                                                              double speedFactor) {
    std::array<std::uint8_t, DeviceParamBytes> b{};
    auto word = [&](float v) {
        const std::int64_t w = rawSpeedWord(v, pulsesPerMmX, speedFactor).value_or(0);
        // A word that is a multiple of 8001, 0 included, goes out as 1: 0 and 8001 both become 1,
        // while 8000 stays 8000.
        return static_cast<std::uint16_t>(w % 8001 == 0 ? 1 : w);
    };
    putWord(&b[0], word(p.StartSpeed));
    putWord(&b[2], word(p.Accel));
    putWord(&b[4], word(p.MaxSpeed));
    b[6] = p.LaserMode;
    // Example: 150 pulses per millimetre gives 38400, sent as 00 96 00 in bytes 7 to 9.
    const auto scale = static_cast<std::uint32_t>(std::nearbyint(pulsesPerMmX * 256.0));
    b[7] = static_cast<std::uint8_t>(scale & 0xFF);
    b[8] = static_cast<std::uint8_t>((scale >> 8) & 0xFF);
    b[9] = static_cast<std::uint8_t>((scale >> 16) & 0xFF);
    putBE(&b[10], p.JogStep);
    putBE(&b[14], p.JogStep);
    b[18] = p.LaserPower;
    putBE(&b[19], p.HomeX);
    putBE(&b[23], p.HomeY);
    // b[27..30]: two zero words
    putWord(&b[31], word(p.HomeSpeed));
    return b;
}

DeviceParamInput toInput(const DeviceParams& p, double pulsesPerMmX, double pulsesPerMmY) {
    // A pulses-per-mm value that is not positive shows the length as 0 instead of dividing by it.
    auto mm = [](double pulses, double ppm) { return ppm > 0.0 ? round2(pulses / ppm) : 0.0; };
    DeviceParamInput in;
    in.jogStepMm = mm(p.JogStep, pulsesPerMmX);
    in.startSpeed = p.StartSpeed;
    in.accel = p.Accel;
    in.maxSpeed = p.MaxSpeed;
    in.homeSpeed = p.HomeSpeed;
    in.homeXMm = mm(p.HomeX, pulsesPerMmX);
    in.homeYMm = mm(p.HomeY, pulsesPerMmY);
    in.laserPercent = round2(p.LaserPower / 2.55);
    in.laserMode = p.LaserMode;
    return in;
}

std::optional<DeviceParams> fromInput(const DeviceParamInput& in, double pulsesPerMmX,
                                      double pulsesPerMmY, std::string& error) {
    const struct {
        const char* caption;
        double v;
    } positive[] = {{"点动步距：", in.jogStepMm},
                    {"初 速 度：", in.startSpeed},
                    {"加 速 度：", in.accel},
                    {"最高速度：", in.maxSpeed},
                    {"复位速度：", in.homeSpeed}};
    for (const auto& f : positive) {
        // Zero and negative values are refused, as are infinities and NaN.
        if (!std::isfinite(f.v) || !(f.v > 0.0)) {
            error = std::string(f.caption) + PositiveMessage;
            return std::nullopt;
        }
    }
    if (!std::isfinite(in.laserPercent) || in.laserPercent < 0.0 || in.laserPercent > 100.0) {
        error = std::string("激光功率：") + PowerRangeMessage;
        return std::nullopt;
    }
    if (in.laserMode != 0 && in.laserMode != 255) {
        error = "控光模式：只能是0（自动模式）或255（手动模式）";
        return std::nullopt;
    }
    const struct {
        const char* caption;
        double pulses;
    } lengths[] = {{"点动步距：", in.jogStepMm * pulsesPerMmX},
                   {"复位坐标X：", in.homeXMm * pulsesPerMmX},
                   {"复位坐标Y：", in.homeYMm * pulsesPerMmY}};
    for (const auto& f : lengths) {
        // Lengths are checked after conversion to pulses, against the signed 32-bit range that
        // putBE writes; home coordinates may be zero or negative.
        if (!fits(f.pulses, -2147483648.0, 2147483647.0)) {
            error = outOfRange(f.caption);
            return std::nullopt;
        }
    }
    DeviceParams p;
    p.JogStep = static_cast<std::int32_t>(std::nearbyint(lengths[0].pulses));
    p.HomeX = static_cast<std::int32_t>(std::nearbyint(lengths[1].pulses));
    p.HomeY = static_cast<std::int32_t>(std::nearbyint(lengths[2].pulses));
    p.StartSpeed = static_cast<float>(in.startSpeed);
    p.Accel = static_cast<float>(in.accel);
    p.MaxSpeed = static_cast<float>(in.maxSpeed);
    p.HomeSpeed = static_cast<float>(in.homeSpeed);
    // 100 percent gives 255; the range check above keeps the result within a byte.
    p.LaserPower = static_cast<std::uint8_t>(std::nearbyint(in.laserPercent * 2.55));
    p.LaserMode = static_cast<std::uint8_t>(in.laserMode);
    // Checked again after rounding: 0.001 mm at 150 pulses per mm is 0.15 pulses, which rounds to
    // 0 and is refused.
    if (p.JogStep <= 0) {
        error = std::string("点动步距：") + PositiveMessage;
        return std::nullopt;
    }
    return p;
}

}  // namespace lasmira

#include "document/settings_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

#include "document/code_page.h"
#include "geometry/file_bytes.h"
#include "model/bytes.h"

namespace lasmira {

namespace {

// Record k (1-based) starts at byte (k - 1) * 128.
constexpr std::size_t recordOffset(int k) {
    return static_cast<std::size_t>(k - 1) * SettingsRecordSize;
}

// True for a usable positive quantity (rejects zero, negatives, NaN and
// infinities that a damaged file may hold).
bool positive(float v) { return std::isfinite(v) && v > 0.0f; }

}  // namespace

std::string portNameField(const Settings& s) {
    if (s.PortNameField.size() == PortNameFieldSize &&
        fromFixedCodePageField(s.PortNameField) == s.PortName)
        return s.PortNameField;
    return toFixedCodePageField(s.PortName, PortNameFieldSize);
}

void readPortNameField(std::string_view field, Settings& s) {
    s.PortName = fromFixedCodePageField(field);
    s.PortNameField = std::string(field);
}

void writeDeviceParams(ByteWriter& w, const DeviceParams& d) {
    w.i32(d.JogStep);
    w.f32(d.StartSpeed);
    w.f32(d.Accel);
    w.f32(d.MaxSpeed);
    w.f32(d.HomeSpeed);
    w.i32(d.HomeX);
    w.i32(d.HomeY);
    w.u8(d.LaserPower);
    w.u8(d.LaserMode);
}

void readDeviceParams(ByteReader& r, DeviceParams& d) {
    d.JogStep = r.i32();
    d.StartSpeed = r.f32();
    d.Accel = r.f32();
    d.MaxSpeed = r.f32();
    d.HomeSpeed = r.f32();
    d.HomeX = r.i32();
    d.HomeY = r.i32();
    d.LaserPower = r.u8();
    d.LaserMode = r.u8();
}

std::vector<std::uint8_t> encodeSettings(const Settings& s) {
    ByteWriter w;
    int record = 1;
    // Each value starts a new record; whatever it leaves of the 128 bytes is zero.
    auto next = [&] {
        w.padTo(recordOffset(record));
        ++record;
    };
    next();
    writeDeviceParams(w, s.Device);
    next();
    w.f32(s.MmPerRev);
    next();
    w.i32(s.PulsesPerRevX);
    next();
    w.i32(s.PulsesPerRevY);
    next();
    w.i32(s.TableWidth);
    next();
    w.f32(s.BacklashX);
    next();
    w.f32(s.CompRangeX);
    next();
    w.f32(s.ReverseOffsetX);
    next();
    w.f32(s.EngraveBuffer);
    next();
    w.i32(s.TableHeight);
    next();
    w.f32(s.BacklashY);
    next();
    w.f32(s.CompRangeY);
    next();
    w.f32(s.ReverseOffsetY);
    next();
    w.i32(s.SpeedDivisor);
    next();
    w.i32(s.ReceiveDelay);
    next();
    w.i32(s.SendDelay);
    next();
    w.bytes(portNameField(s));
    next();
    w.u8(s.SortScheme);
    next();
    for (std::uint8_t b : s.RootOrder) w.u8(b);
    next();
    w.f32(s.OvercutLength);
    next();
    w.f32(s.NodeSpacingSq);
    next();
    w.f32(s.SmoothMaxDeviation);
    next();
    w.f32(s.SmoothMinAngle);
    next();
    w.i16(s.DstAutoSmooth);
    w.padTo(SettingsFileSize);
    return std::move(w.data());
}

void decodeSettings(const std::vector<std::uint8_t>& bytes, Settings& s) {
    // A value whose bytes are not all present reads as zero: each record is
    // read through its own reader over exactly the bytes the file holds.
    auto record = [&](int k) {
        const std::size_t off = recordOffset(k);
        if (off >= bytes.size()) return ByteReader(nullptr, 0);
        return ByteReader(bytes.data() + off, std::min(SettingsRecordSize, bytes.size() - off));
    };
    {
        ByteReader r = record(1);
        if (r.remaining() >= DeviceParamsSize)
            readDeviceParams(r, s.Device);
        else
            s.Device = DeviceParams{};
    }
    s.MmPerRev = record(2).f32();
    s.PulsesPerRevX = record(3).i32();
    s.PulsesPerRevY = record(4).i32();
    s.TableWidth = record(5).i32();
    s.BacklashX = record(6).f32();
    s.CompRangeX = record(7).f32();
    s.ReverseOffsetX = record(8).f32();
    s.EngraveBuffer = record(9).f32();
    s.TableHeight = record(10).i32();
    s.BacklashY = record(11).f32();
    s.CompRangeY = record(12).f32();
    s.ReverseOffsetY = record(13).f32();
    s.SpeedDivisor = record(14).i32();
    s.ReceiveDelay = record(15).i32();
    s.SendDelay = record(16).i32();
    {
        ByteReader r = record(17);
        if (r.remaining() >= PortNameFieldSize) {
            readPortNameField(r.str(PortNameFieldSize), s);
        } else {
            s.PortName.clear();
            s.PortNameField.clear();
        }
    }
    s.SortScheme = record(18).u8();
    {
        ByteReader r = record(19);
        if (r.remaining() >= 3)
            for (std::uint8_t& b : s.RootOrder) b = r.u8();
        else
            s.RootOrder = {0, 0, 0};
    }
    s.OvercutLength = record(20).f32();
    s.NodeSpacingSq = record(21).f32();
    s.SmoothMaxDeviation = record(22).f32();
    s.SmoothMinAngle = record(23).f32();
    s.DstAutoSmooth = record(24).i16();
}

void applySettingsDefaults(Settings& s) {
    if (!positive(s.Device.HomeSpeed)) s.Device.HomeSpeed = 100.0f;
    if (!positive(s.MmPerRev)) s.MmPerRev = 24.0f;
    if (s.PulsesPerRevX <= 0) s.PulsesPerRevX = 6400;
    if (s.PulsesPerRevY <= 0) s.PulsesPerRevY = 6400;
    if (s.SpeedDivisor <= 0) s.SpeedDivisor = 10;
    if (!positive(s.SmoothMaxDeviation)) s.SmoothMaxDeviation = 0.02f;
    if (!(s.SmoothMinAngle > 90.0f && s.SmoothMinAngle < 180.0f)) s.SmoothMinAngle = 135.0f;
    // Opening schemes 0..3 exist; a value this program does not know (a newer
    // program's scheme, a damaged byte) sorts from the top down.
    if (s.SortScheme > 3) s.SortScheme = 1;

    RootOrderBytes& o = s.RootOrder;
    if (o[0] == o[1] || o[0] == o[2] || o[1] == o[2]) o = DefaultRootOrder;
    for (std::uint8_t& b : o) b = static_cast<std::uint8_t>(b & 3);
    // Distinct bytes such as 4, 5, 6 pass the test above but end as 0, 1, 2,
    // an order the object tree cannot lay out.
    RootOrderBytes sorted = o;
    std::sort(sorted.begin(), sorted.end());
    if (sorted != DefaultRootOrder) o = DefaultRootOrder;

    s.computeDerived();
}

bool loadSettingsFile(const std::filesystem::path& file, Settings& s) {
    std::vector<std::uint8_t> bytes;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) && !ec) {
        // A missing file is created empty so the folder shows where the
        // settings will be kept; failing to create it changes nothing.
        std::ofstream create(file, std::ios::binary);
    } else {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            // Never read more than the file's 24 records, whatever its size.
            bytes.resize(SettingsFileSize);
            in.read(reinterpret_cast<char*>(bytes.data()),
                    static_cast<std::streamsize>(bytes.size()));
            bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        }
    }
    decodeSettings(bytes, s);
    applySettingsDefaults(s);
    return bytes.size() == SettingsFileSize;
}

void applySettings(Workspace& ws, GeometryService& geo) {
    const Settings& s = ws.Config;
    Extent& e = ws.Doc.DrawingExtent;
    e.MaxX = s.TableWidth;
    e.MinX = 0.0;
    e.MaxY = s.TableHeight;
    e.MinY = 0.0;
    geo.SetPulseUnit(s.EngraveStepUnit);
    geo.SetMinSpacingSq(MinVertexSpacingSq);
    ws.Doc.Bitmaps.resize(1);
}

bool saveSettingsFile(const std::filesystem::path& file, const Settings& s) {
    const std::vector<std::uint8_t> bytes = encodeSettings(s);
    // Written beside and renamed over the old file, so a failed write never
    // leaves a truncated settings file behind.
    return writeFileReplacing(file, bytes);
}

}  // namespace lasmira

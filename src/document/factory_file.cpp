/*
 * Turns the layer table and settings into the packed factory image and back. Encode and decode
 * walk the fields in one shared order, so each value lands at the same offset both ways. Decoding
 * fills a separate FactoryValues and returns it only after three checks pass: the size, that the
 * reader neither ran short nor left bytes over, and that unsound() finds nothing. readFactoryFile
 * feeds decode from disk. applyFactoryValues is the only step that changes live state.
 */
#include "document/factory_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

#include "document/layer_file.h"
#include "document/settings_file.h"
#include "geometry/file_bytes.h"
#include "model/bytes.h"

namespace lasmira {

// The write order must stay in step with decodeFactoryFile. A reordered field is read into the
// wrong member, and an added or dropped one changes the size that decode demands.
std::vector<std::uint8_t> encodeFactoryFile(const LayerTable& layers, const Settings& s) {
    ByteWriter w;
    for (const LayerParams& p : layers) writeLayerParams(w, p);
    writeDeviceParams(w, s.Device);
    w.f32(s.MmPerRev);
    w.i32(s.PulsesPerRevX);
    w.i32(s.PulsesPerRevY);
    w.i32(s.TableWidth);
    w.f32(s.BacklashX);
    w.f32(s.CompRangeX);
    w.f32(s.ReverseOffsetX);
    w.f32(s.EngraveBuffer);
    w.i32(s.TableHeight);
    w.f32(s.BacklashY);
    w.f32(s.CompRangeY);
    w.f32(s.ReverseOffsetY);
    w.i32(s.SpeedDivisor);
    w.i32(s.ReceiveDelay);
    w.i32(s.SendDelay);
    w.bytes(portNameField(s));
    w.u8(s.SortScheme);
    for (std::uint8_t b : s.RootOrder) w.u8(b);
    w.f32(s.OvercutLength);
    w.f32(s.NodeSpacingSq);
    w.f32(s.SmoothMaxDeviation);
    w.f32(s.SmoothMinAngle);
    w.i16(s.DstAutoSmooth);
    return std::move(w.data());
}

namespace {

bool finite(float v) { return std::isfinite(v); }
// NaN fails both std::isfinite and the comparison, so positive rejects NaN as well as infinities,
// zero and negatives.
bool positive(float v) { return std::isfinite(v) && v > 0.0f; }

// The first value the settings load would not keep as it is; empty when
// every value is sound.
std::string unsound(const FactoryValues& v) {
    for (std::size_t i = 0; i < v.Layers.size(); ++i) {
        const LayerParams& p = v.Layers[i];
        const std::string entry = "layer entry " + std::to_string(i);
        // The entry index counts from 0, so the message names the entry by its place in the table,
        // e.g. "layer entry 11" for the last of 12.
        if (!finite(p.Accel) || !finite(p.StartSpeed) || !finite(p.MaxSpeed))
            return entry + ": speed is not a number";
        if (p.Mode > 1 || p.NoOutput > 1) return entry + ": mode or output flag out of range";
    }
    const Settings& s = v.Config;
    const DeviceParams& d = s.Device;
    // The start speed, acceleration and top speed need only be finite; only the homing speed must
    // also be above zero.
    if (!finite(d.StartSpeed) || !finite(d.Accel) || !finite(d.MaxSpeed) || !positive(d.HomeSpeed))
        return "device speeds out of range";
    if (d.LaserMode != 0 && d.LaserMode != 255) return "laser mode out of range";
    if (!positive(s.MmPerRev)) return "MmPerRev out of range";
    if (s.PulsesPerRevX <= 0 || s.PulsesPerRevY <= 0) return "pulses per revolution out of range";
    if (s.TableWidth < 0 || s.TableHeight < 0) return "table size out of range";
    for (float f : {s.BacklashX, s.BacklashY, s.CompRangeX, s.CompRangeY, s.ReverseOffsetX,
                    s.ReverseOffsetY, s.EngraveBuffer, s.OvercutLength, s.NodeSpacingSq}) {
        if (!finite(f)) return "a mechanical or drawing value is not a number";
    }
    // NodeSpacingSq is checked for finiteness in the loop above, then here for its sign, so a
    // negative value reports its own reason.
    if (s.NodeSpacingSq < 0.0f) return "NodeSpacingSq out of range";
    if (s.SpeedDivisor <= 0) return "SpeedDivisor out of range";
    if (s.ReceiveDelay < 0 || s.SendDelay < 0) return "serial delays out of range";
    if (s.SortScheme > 2) return "SortScheme out of range";
    // A sorted copy equal to {1, 2, 3} means each value occurs exactly once; e.g. {3, 1, 2} sorts
    // to {1, 2, 3} and passes, while {1, 1, 3} stays {1, 1, 3} and fails.
    RootOrderBytes order = s.RootOrder;
    std::sort(order.begin(), order.end());
    if (order != RootOrderBytes{1, 2, 3}) return "RootOrder is not a permutation of 1, 2, 3";
    if (!positive(s.SmoothMaxDeviation)) return "SmoothMaxDeviation out of range";
    // The range test is negated as a whole, so NaN, for which both comparisons are false, is
    // refused too.
    if (!(s.SmoothMinAngle > 90.0f && s.SmoothMinAngle < 180.0f))
        return "SmoothMinAngle out of range";
    if (s.DstAutoSmooth != 0 && s.DstAutoSmooth != -1) return "DstAutoSmooth out of range";
    return {};
}

}  // namespace

std::optional<FactoryValues> decodeFactoryFile(const std::vector<std::uint8_t>& bytes,
                                               std::string& why) {
    // The size is checked before any parsing, so the reader check below can only fail if the field
    // reads do not add up to FactoryFileSize.
    if (bytes.size() != FactoryFileSize) {
        why = "the file holds " + std::to_string(bytes.size()) + " bytes, not " +
              std::to_string(FactoryFileSize);
        return std::nullopt;
    }
    ByteReader r(bytes.data(), bytes.size());
    FactoryValues v;
    for (LayerParams& p : v.Layers) p = readLayerParams(r);
    Settings& s = v.Config;
    readDeviceParams(r, s.Device);
    s.MmPerRev = r.f32();
    s.PulsesPerRevX = r.i32();
    s.PulsesPerRevY = r.i32();
    s.TableWidth = r.i32();
    s.BacklashX = r.f32();
    s.CompRangeX = r.f32();
    s.ReverseOffsetX = r.f32();
    s.EngraveBuffer = r.f32();
    s.TableHeight = r.i32();
    s.BacklashY = r.f32();
    s.CompRangeY = r.f32();
    s.ReverseOffsetY = r.f32();
    s.SpeedDivisor = r.i32();
    s.ReceiveDelay = r.i32();
    s.SendDelay = r.i32();
    readPortNameField(r.str(PortNameFieldSize), s);
    s.SortScheme = r.u8();
    for (std::uint8_t& b : s.RootOrder) b = r.u8();
    s.OvercutLength = r.f32();
    s.NodeSpacingSq = r.f32();
    s.SmoothMaxDeviation = r.f32();
    s.SmoothMinAngle = r.f32();
    s.DstAutoSmooth = r.i16();
    // ok() false means a read ran past the end, and remaining() nonzero means bytes were left
    // unread.
    if (!r.ok() || r.remaining() != 0) {
        why = "the file's layout does not add up";
        return std::nullopt;
    }
    // why is assigned even on success, where it becomes empty, so no earlier reason remains.
    why = unsound(v);
    if (!why.empty()) return std::nullopt;
    return v;
}

bool writeFactoryFile(const std::filesystem::path& file, const LayerTable& layers,
                      const Settings& s) {
    return writeFileReplacing(file, encodeFactoryFile(layers, s));
}

std::optional<FactoryValues> readFactoryFile(const std::filesystem::path& file, std::string& why) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "the file cannot be opened";
        return std::nullopt;
    }
    // The buffer asks for 465 bytes. A 464-byte file gives gcount 464 with eof set, which only
    // bad() would treat as an error; a longer one gives 465 and decode refuses it by size.
    std::vector<std::uint8_t> bytes(FactoryFileSize + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (in.bad()) {
        why = "the file cannot be read";
        return std::nullopt;
    }
    return decodeFactoryFile(bytes, why);
}

// The directory is walked and names compared, rather than testing dir/name, so that a
// case-ignoring file system cannot match another spelling. An unreadable directory, or a matching
// entry that is not a regular file, gives false.
bool factoryFileExists(const std::filesystem::path& dir) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename() == FactoryFileName) {
            std::error_code kind;
            return it->is_regular_file(kind);
        }
    }
    return false;
}

void applyFactoryValues(const FactoryValues& v, LayerTable& layers, Settings& s) {
    layers = v.Layers;
    s = v.Config;
    // Runs after the whole Settings is replaced, because v.Config carries the derived values at
    // zero.
    s.computeDerived();
}

}  // namespace lasmira

/*
 * Reads and writes the layer table as packed records, one per entry, and writeLayerParams and
 * readLayerParams are the one record layout the factory file also uses. Reading starts from the
 * defaults and lays whatever bytes the file holds over them, so a short file replaces only the
 * leading fields. Writing replaces the file through a rename.
 */
#include "document/layer_file.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "geometry/file_bytes.h"

namespace lasmira {

// 3 floats, 2 int32 and 8 bytes make 28 bytes per record; readLayerParams must read them back in
// this order.
void writeLayerParams(ByteWriter& w, const LayerParams& p) {
    w.f32(p.Accel);
    w.f32(p.StartSpeed);
    w.f32(p.MaxSpeed);
    w.i32(p.Color);
    w.i32(p.Density);
    w.u8(p.LaserOnLead);
    w.u8(p.LaserOffDelay);
    w.u8(p.Power1);
    w.u8(p.Power2);
    w.u8(p.Power1B);
    w.u8(p.Power2B);
    w.u8(p.Mode);
    w.u8(p.NoOutput);
}

LayerParams readLayerParams(ByteReader& r) {
    LayerParams p;
    p.Accel = r.f32();
    p.StartSpeed = r.f32();
    p.MaxSpeed = r.f32();
    p.Color = r.i32();
    p.Density = r.i32();
    p.LaserOnLead = r.u8();
    p.LaserOffDelay = r.u8();
    p.Power1 = r.u8();
    p.Power2 = r.u8();
    p.Power1B = r.u8();
    p.Power2B = r.u8();
    p.Mode = r.u8();
    p.NoOutput = r.u8();
    return p;
}

std::vector<std::uint8_t> encodeLayerTable(const LayerTable& t) {
    ByteWriter w;
    for (const LayerParams& p : t) writeLayerParams(w, p);
    return std::move(w.data());
}

// Encodes the current table, copies the given bytes over its front and decodes the result. E.g. 40
// bytes replace entry 0 whole and the three speeds of entry 1, and leave the rest as they were.
void overlayLayerTable(LayerTable& t, const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image = encodeLayerTable(t);
    std::copy_n(data, std::min(size, image.size()), image.begin());
    ByteReader r(image);
    for (LayerParams& p : t) p = readLayerParams(r);
}

bool readLayerFile(const std::filesystem::path& file, LayerTable& t) {
    applyLayerDefaults(t);

    std::error_code ec;
    // The file is created only when exists reports it missing without an error; after an error the
    // open below decides.
    if (!std::filesystem::exists(file, ec) && !ec) {
        // The program has always created the file on first use; it stays
        // empty until a table is written to it.
        std::ofstream create(file, std::ios::binary);
    }

    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::vector<std::uint8_t> buf(LayerTableSize);
    in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
    if (in.bad()) return false;
    const auto got = static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0));
    overlayLayerTable(t, buf.data(), got);
    // True only for a full-size file, yet a shorter one still leaves the overlaid table in t.
    return got == LayerTableSize;
}

bool writeLayerFile(const std::filesystem::path& file, const LayerTable& t) {
    // Written beside and renamed over the old file: a failed write keeps the
    // previous table.
    return writeFileReplacing(file, encodeLayerTable(t));
}

// Reads the current table first so that only the IdleTravelEntry colour changes; the return value
// of the read is ignored, so a missing or short file supplies defaults for the rest.
bool writeDefaultSelectionColor(const std::filesystem::path& file, std::int32_t color) {
    LayerTable defaults{};
    readLayerFile(file, defaults);
    defaults[IdleTravelEntry].Color = color;
    return writeLayerFile(file, defaults);
}

}  // namespace lasmira

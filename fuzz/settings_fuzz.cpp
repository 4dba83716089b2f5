// Feeds arbitrary bytes to the settings file decoder as the program loads
// it (decode, then the load-time defaults), then uses what was loaded the
// way the program does: the work table becomes the drawing extent, the
// engraving step converts layer densities to pitches and back. The loaded
// settings written out and read again must give the same file, and the
// port field comes back as it was read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/settings_file.h"
#include "model/layer_units.h"

using namespace lasmira;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + std::min(size, SettingsFileSize));
    Settings s;
    decodeSettings(bytes, s);
    applySettingsDefaults(s);

    const std::vector<std::uint8_t> written = encodeSettings(s);
    if (written.size() != SettingsFileSize) __builtin_trap();
    // The port field, unchanged since it was read, is written back byte for
    // byte whatever it holds.
    constexpr std::size_t PortField = 16 * SettingsRecordSize;
    if (bytes.size() >= PortField + PortNameFieldSize &&
        !std::equal(bytes.begin() + PortField, bytes.begin() + PortField + PortNameFieldSize,
                    written.begin() + PortField))
        __builtin_trap();
    Settings again;
    decodeSettings(written, again);
    applySettingsDefaults(again);
    if (encodeSettings(again) != written) __builtin_trap();

    // What the loaded values feed.
    Workspace ws;
    GeometryService geo;
    ws.Config = s;
    applySettings(ws, geo);
    for (std::int32_t density : {1, 27, 100000})
        (void)densityFromPitch(pitchFromDensity(density, s.EngraveStepUnit), s.EngraveStepUnit);
    (void)formatNumber(s.MmPerRev);
    (void)formatNumber(s.EngraveStepUnit);
    return 0;
}

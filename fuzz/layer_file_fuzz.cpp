// Feeds arbitrary bytes to the layer file reader as the program reads it
// (the load defaults, then the file's bytes laid over them), then shows and
// converts every entry as the layer panel and the parameter dialogs do. The
// table's image must hold exactly the bytes the file gave.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/layer_file.h"
#include "model/layer_units.h"

using namespace lasmira;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LayerTable t;
    applyLayerDefaults(t);
    overlayLayerTable(t, data, size);
    const std::vector<std::uint8_t> image = encodeLayerTable(t);
    if (image.size() != LayerTableSize) __builtin_trap();
    if (!std::equal(data, data + std::min(size, LayerTableSize), image.begin())) __builtin_trap();

    for (const LayerParams& p : t) {
        (void)formatNumber(p.Accel);
        (void)formatNumber(p.StartSpeed);
        (void)formatNumber(p.MaxSpeed);
        (void)powerPercentCutting(p.Power1);
        (void)powerPercentEngraving(p.Power2);
        const double pitch = pitchFromDensity(p.Density, 0.00375);
        (void)formatNumber(pitch);
        (void)densityFromPitch(pitch, 0.00375);
        (void)acceptsLayerValue(LayerValueRule::Positive, p.MaxSpeed);
    }
    return 0;
}

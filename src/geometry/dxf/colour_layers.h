// Cutting layers from colours: the distinct effective colours (AutoCAD
// colour index after resolving BYLAYER and BYBLOCK) get layers 0..7 in the
// order in which they first appear; any further colour shares layer 7.
#pragma once

#include <array>
#include <cstdint>

namespace lasmira::dxf {

class ColourLayerMap {
public:
    ColourLayerMap() { layerOf_.fill(-1); }

    // Layer 0..7 for a colour index 1..255 (other values count as 7, white).
    std::uint8_t layerFor(int aci);

    int distinctColours() const { return distinct_; }

private:
    std::array<std::int8_t, 256> layerOf_{};
    int distinct_ = 0;
};

}  // namespace lasmira::dxf

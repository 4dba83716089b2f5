/*
 * Gives each colour index a layer on first use and remembers it, so repeats return the same layer.
 */
#include "geometry/dxf/colour_layers.h"

namespace lasmira::dxf {

std::uint8_t ColourLayerMap::layerFor(int aci) {
    if (aci < 1 || aci > 255) aci = 7;
    auto& slot = layerOf_[static_cast<std::size_t>(aci)];
    if (slot < 0) {
        // The eighth new colour gets layer 7, and so does every later one.
        slot = static_cast<std::int8_t>(distinct_ < 7 ? distinct_ : 7);
        ++distinct_;
    }
    return static_cast<std::uint8_t>(slot);
}

}  // namespace lasmira::dxf

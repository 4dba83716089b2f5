/*
 * Resets colour, laser timing, both A powers and the three speeds of all twelve entries to fixed
 * values; Density, Mode, NoOutput and the B powers stay as they were.
 */
#include "model/layer_table.h"

namespace lasmira {

void applyLayerDefaults(LayerTable& table) {
    for (int i = 0; i < LayerEntryCount; ++i) {
        LayerParams& p = table[static_cast<std::size_t>(i)];
        p.Color = i * 65025;  // 0 black, 1 = 0x00FE01, ..., 11 = 0x0AEA0B
        p.LaserOnLead = 0;
        p.LaserOffDelay = 0;
        p.Power1 = 100;
        p.Power2 = 150;
        p.Accel = 3.5f;
        p.StartSpeed = 8.0f;
        p.MaxSpeed = 250.0f;
    }
}

}  // namespace lasmira

#include "model/settings.h"

namespace lasmira {

void Settings::computeDerived() {
    // Single-precision operands promoted to double, as the stored values are.
    const double mm = static_cast<double>(MmPerRev);
    PulsesPerMmX = mm != 0.0 ? PulsesPerRevX / mm : 0.0;
    PulsesPerMmY = mm != 0.0 ? PulsesPerRevY / mm : 0.0;
    EngraveStepUnit = PulsesPerRevY != 0 ? mm / PulsesPerRevY : 0.0;
}

}  // namespace lasmira

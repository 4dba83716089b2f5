// Window measures given in twips (1/1440 inch) converted at the screen's
// logical resolution.
#pragma once

#include "model/numeric.h"

namespace lasmira {

inline int twipsToPixels(double twips, double dpi) { return roundToInt32(twips * dpi / 1440.0); }
inline double pixelsToTwips(double pixels, double dpi) { return pixels * 1440.0 / dpi; }

}  // namespace lasmira

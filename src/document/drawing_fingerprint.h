// A 64-bit fingerprint of the drawing itself: the shapes (vertices, layer,
// kind, the deleted/hidden/closed/engraved/shielded bits), the cutting
// order, the engraving objects and the bitmaps' places and layers.
// Selection, pens, the view and the work lists leave it unchanged, so
// selecting, zooming or panning never makes a drawing "modified"; a change
// of any shape, of the order or of a layer assignment does. The layer table
// and the settings are the program's (New keeps them) and are not part of it.
#pragma once

#include <cstdint>

#include "model/workspace.h"

namespace lasmira {

std::uint64_t drawingFingerprint(const Workspace& ws);

}  // namespace lasmira

// A job read back from the controller turned into a drawing: its cut paths
// become polylines on the layers of their parameter sets, and those sets'
// speeds, powers and laser timing (and the header's idle-travel speeds) go
// into the layer table. The job's start point becomes the origin.
#pragma once

#include <cstdint>
#include <span>

#include "model/workspace.h"

namespace lasmira {

struct StoredDrawing {
    bool MarkerOk = false;    // false: not one of our jobs; nothing was added
    std::int32_t Shapes = 0;  // shapes added
};

// Appends the job's paths to `ws.Doc` (the caller starts a new document
// first) and normalises them into the drawing extent. The caller sorts and
// rebuilds the object tree, as after opening a drawing.
StoredDrawing loadStoredJob(std::span<const std::uint8_t> bytes, Workspace& ws);

}  // namespace lasmira

// Grouping and shielding: the group command gathers the selected shapes, from
// whatever cutting layers, into one new group of the Mix layer; shield takes
// the selected shapes out of the job (and, unless they belong to an
// engraving object, out of sight); unshield brings them back. None of them
// touches the geometry or writes an undo record, and none redraws: the
// caller clears the selection and redraws where the function says so.
#pragma once

#include "model/workspace.h"

namespace lasmira {

// Walks the Mix layer's groups, then those of layers 0..7, taking the
// selected members out in walking order (the rest stay, an emptied group
// keeps LastMember -1) and appends them as one new Mix group; then rebuilds
// the tree in full, which drops the emptied groups. The shapes keep their
// Layer bytes. False (nothing changed) when nothing selected sits in a
// group. The caller clears the selection and redraws everything.
bool groupSelection(Workspace& ws);

// Every selected shape gets ShapeShielded, and ShapeHidden unless it has
// ShapeEngraved; its tree image becomes "S6", or "S3" for an engraved one.
// False when the selection is empty. The caller clears the selection and
// redraws everything.
bool shieldSelection(Workspace& ws);

// Every selected shape loses ShapeShielded and ShapeHidden; its tree image
// becomes "S4" when engraved, else "S1". False when the selection is empty.
// The caller clears the selection, redrawing the shapes that were selected.
bool unshieldSelection(Workspace& ws);

}  // namespace lasmira

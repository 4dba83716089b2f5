// HPGL (PLT) export of a drawing.
//
// The output is plain HPGL that plotters, cutters and other programs read:
//   IN;
//   SP1;            one per cutting layer that has shapes, layers 0..7 in turn
//   PU x,y;         first vertex of a shape
//   PD x,y,x,y...;  its other vertices, at most 32 pairs per command
//   ...
//   PU;SP0;
// Coordinates are absolute integers in plotter units (40 per millimetre,
// halves rounded to even), one command per line. Shapes are written in
// cutting order (layer by layer, group by group, member by member, the Mix
// layer's members under their own cutting layer); live shapes that no group
// holds yet (a drawing not sorted since import) follow in table order.
// Deleted shapes and shapes with fewer than two vertices are left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/drawing.h"

namespace lasmira::hpgl {

// Shape indices of every live shape in cutting order, grouped by cutting
// layer (the order the export writes them).
std::vector<std::int32_t> exportOrder(const Document& doc);

std::string exportPlt(const Document& doc);

}  // namespace lasmira::hpgl

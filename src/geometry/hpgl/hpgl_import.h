// HPGL (PLT) import: plotter commands to polylines in millimetres.
//
// Units: 40 plotter units per millimetre. Pens: SP n draws on cutting layer
// n - 1, clamped to 0..7 (SP0 and a file without SP draw on layer 0).
//
// Polylines: a run of pen-down moves is one "Polyline" shape, whether it is
// given by PD, PA, PR, PE or arcs (AA, AR, AT, RT) drawn with the pen down;
// PU, SP, IN, PG, a window edge and the commands below end it. CI and
// wedges (EW, WG) are separate closed shapes ("Circle" for CI, "Polyline" for
// wedges), as are the rectangles of EA, ER, RA and RR; they leave the pen
// where it was. Arcs are flattened with the program's chord rule; the chord
// angle parameter of the file is not used.
//
// Coordinates: SC scaling onto P1/P2 (IP) in its anisotropic, isotropic and
// point-factor forms; without IP, P1 = (0, 0) and P2 = (33600, 47520), an
// 840 x 1188 mm sheet. IP turns scaling off until the next SC (so that files
// that send SC before IP keep their plotter units). RO 90/180/270 turns the
// drawing about the origin. IW clips to a window; IW without parameters
// clips to the page set by PS (length along X, width along Y, seen from the
// turned axes under RO 90/270) and to nothing when no page was set; DF and IN
// remove the window. The page itself clips nothing. Polygon mode (PM)
// outlines are imported as closed polylines whether or not the file fills or
// edges them.
//
// Skipped: labels and everything about characters, line types, pen widths,
// fill types, and every command not named above.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "geometry/geometry_service.h"
#include "geometry/import_report.h"
#include "model/drawing.h"

namespace lasmira::hpgl {

inline constexpr double UnitsPerMm = 40.0;

// Appends the shapes read from `data` to `shapes` (element 0 present).
// Never throws; damaged input yields what was read before the damage.
// `report` (format "PLT") counts the commands acted on by mnemonic under
// `read` and the others (labels, line types, unknown commands; "XX
// (malformed)" for a command whose parameters could not be read) under
// `skipped`, and notes where reading stopped early.
void importPlt(std::span<const std::uint8_t> data, std::vector<Shape>& shapes,
               const ProgressFn& progress = {}, ImportReport* report = nullptr);

}  // namespace lasmira::hpgl

// Engraving objects: a set of closed outlines that the laser fills line by
// line. Creating one from the selection (its scan lines built at the
// engraving layer's pitch, the members shielded), deleting the selected ones
// with the selected bitmaps, and the pixel runs that show an object's scan
// lines and a bitmap's rows on the canvas. Moving objects between
// engraving layers is moveEngravingToLayer (manual_order.h).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "model/host.h"
#include "model/workspace.h"

namespace lasmira {

inline constexpr const char* SelectEngravingText = "请选定雕刻对象";

// The geometry service's scan-line builder (GeometryService::BuildScanLines):
// fills the lines and their top index and the object's ScanOriginY and
// service bytes from the member shapes at a pitch in mm.
using ScanLineBuilder =
    std::function<void(std::vector<ScanLine>& lines, std::int32_t& top, EngraveObject& object,
                       const std::vector<Shape>& shapes, double pitch)>;

// Line pitch of engraving layer entry 8..10 in mm: the layer's Density (Y
// pulses) times EngraveStepUnit (mm per Y pulse).
double engravePitch(const Workspace& ws, int entry);

enum class EngraveCreate {
    Nothing,  // the selection is empty
    Empty,    // fewer than two scan lines: no object was made
    Created,  // the new object is the last one; its scan lines are in Doc.ScanLines
};

// Makes an engraving object on layer entry `entry` (8..10) from the
// selection: members = the selection, scan lines built, then the members are
// shielded (shieldSelection) and the node "V"n, text "Engraving"n, image
// "S5", becomes the last child of "E"entry. No engraving nibble and no
// ShapeEngraved bit is set on the members. The caller clears the selection
// and redraws (everything after Created, the selection otherwise), then
// shows the new object's scan lines.
EngraveCreate createEngraveObject(Workspace& ws, int entry, const ScanLineBuilder& build);

// Deletes the selected engraving objects (members lose ShapeEngraved,
// ShapeShielded and their engraving nibble but stay hidden; their tree images
// follow their flags) and the selected bitmaps: deleted bit set, tree node
// removed, both selection lists emptied. With nothing of either selected,
// shows "请选定雕刻对象" and returns false. The caller clears the selection
// and redraws everything.
bool deleteSelectedEngraving(Workspace& ws, Host& host);

// One horizontal run of canvas pixels drawn with a layer pen.
struct PixelRun {
    std::uint8_t Pen = 0;
    std::int32_t Y = 0, X1 = 0, X2 = 0;
    friend bool operator==(const PixelRun&, const PixelRun&) = default;
};

// Runs on canvas rows outside 0..rowLimit - 1 are left out: nobody sees
// them, and a large object zoomed in would otherwise ask for millions.
inline constexpr std::int32_t NoRowLimit = 2147483647;

// The runs of lines 0..top of `lines` for an object (pen = the object's Pen),
// for the view in `doc` (ViewScale, ViewOriginX, ViewOriginY).
void appendScanLineRuns(const Document& doc, const EngraveObject& object,
                        const std::vector<ScanLine>& lines, std::int32_t top, double pitch,
                        std::vector<PixelRun>& out, std::int32_t rowLimit = NoRowLimit);

// The runs of a bitmap's rows, one row every layer pitch: positive
// engraving (BitmapPositive) draws the pairs (Xs(0), Xs(1)), (Xs(2), Xs(3)),
// ... of rows with one or more than two values after the first, negative
// engraving the gaps between them. Of several rows that fall on one canvas
// row only the first is drawn.
void appendBitmapRuns(const Document& doc, const BitmapObject& bitmap, double pitch,
                      std::vector<PixelRun>& out, std::int32_t rowLimit = NoRowLimit);

// What the view command "雕刻对象" (F7) draws: for each selected, not deleted
// engraving object in selection order its freshly built scan lines (when
// there are at least two), then the rows of each selected, not deleted
// bitmap.
std::vector<PixelRun> selectedEngravingRuns(Workspace& ws, const ScanLineBuilder& build,
                                            std::int32_t rowLimit = NoRowLimit);

}  // namespace lasmira

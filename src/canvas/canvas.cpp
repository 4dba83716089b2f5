/*
 * Keeps the drawing canvas in step with the document: repaints everything in batches, keeps the
 * shape, bitmap and engraving selections, and turns pointer, wheel, key and layer-button input
 * into window selection, panning, zooming and bitmap placement. The document's lists are 1-based,
 * and clearing a list leaves only a zero entry at index 0. Shared input state lives in st_: the
 * command step (idle, window, pan, zoom, place bitmap), the last pointer and window anchor in
 * pixels, and RedrawBusy, which DrawAll sets to -1 while painting and which anything can reset to
 * 0 to make it start over. While st_.CommandMode is nonzero, pointer and key input goes to
 * commands_ instead of this selection logic.
 */
#include "canvas/canvas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "model/numeric.h"
#include "model/tree_layout.h"

namespace lasmira {

namespace {

// Shapes drawn between two pointer polls in DrawAll. For example, 400 shapes are drawn as 1–150,
// 151–300 and 301–400, so events can run three times during one redraw.
constexpr std::int32_t RedrawBatch = 150;
constexpr std::uint8_t SelectionPen = 11;
constexpr const char* PlaceBitmapPrompt = "请在绘图区单击，指定位图左下角的位置";

// Shape and bitmap numbers are 1-based, so 0 and anything above the count are rejected before
// indexing.
bool validShape(const Document& d, std::int32_t n) { return n >= 1 && n <= d.ShapeCount(); }
bool validBitmap(const Document& d, std::int32_t n) { return n >= 1 && n <= d.BitmapCount(); }

// Shortest fixed-notation text of a double ("12.5", "0", "1300").
std::string shortestFixed(double v) {
    // Zero, NaN and infinities all read "0"; a zero test here also keeps "-0" out.
    if (v == 0.0 || !std::isfinite(v)) return "0";
    char buf[400];
    // Fixed format with no precision gives the shortest text that reads back as the same double.
    // 12.5 gives "12.5", and 1300.0 gives "1300" with no decimals.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc()) return "0";
    return std::string(buf, r.ptr);
}

void drawEngravingOutlines(const Document& d, CanvasView& v) {
    // The members of an engraving object are hidden so that they are not
    // cut, and its scan lines are drawn only on request (F7): without its
    // outline the object would be invisible after the next redraw. The
    // outline takes the engraving layer's pen, the selection pen while the
    // object is selected.
    for (std::int32_t o = 1; o <= d.EngraveObjectCount(); ++o) {
        const EngraveObject& obj = d.EngraveObjects[static_cast<std::size_t>(o)];
        // Objects with bit 0x01 set get no outline. Bit 0x04 is the selected mark that
        // SelectInWindow and SelectNodeItems set.
        if (obj.Flags & 0x01) continue;
        const std::uint8_t pen = (obj.Flags & 0x04) ? SelectionPen : obj.Pen;
        // Members are 1-based, so at most MemberCount+1 slots are read, clamped to the vector's
        // size. A negative count counts as 0, which draws nothing.
        const auto members = std::min<std::size_t>(
            static_cast<std::size_t>(std::max(obj.MemberCount, 0)) + 1, obj.Members.size());
        for (std::size_t i = 1; i < members; ++i) {
            const std::int32_t n = obj.Members[i];
            // Member numbers that are out of range, or shapes marked deleted, are skipped rather
            // than trusted.
            if (!validShape(d, n) || (d.Shapes[static_cast<std::size_t>(n)].Flags & ShapeDeleted))
                continue;
            v.drawShape(n, pen);
        }
    }
}

}  // namespace

// ------------------------------------------------------------------ helpers

bool windowHits(const Shape& s, float L, float R, float B, float T) {
    const float maxX = static_cast<float>(s.MaxX), minX = static_cast<float>(s.MinX);
    const float maxY = static_cast<float>(s.MaxY), minY = static_cast<float>(s.MinY);
    // First the bounding box is compared with the window. If they do not overlap at all, nothing
    // on the shape can lie inside.
    if (L > maxX || minX > R || minY > T || B > maxY) return false;
    // If the box lies strictly inside the window in x (or in y) and the boxes overlap, the
    // connected path must pass through the window, so it counts as a hit without testing segments.
    if ((minX > L && R > maxX) || (T > maxY && minY > B)) return true;
    // Points are 1-based, and the count is clamped to the stored points so a PointCount that is
    // too large cannot read past the vector.
    const std::int32_t n =
        std::min<std::int32_t>(s.PointCount, static_cast<std::int32_t>(s.Points.size()) - 1);
    for (std::int32_t m = 2; m <= n; ++m) {
        const float x1 = static_cast<float>(s.Points[static_cast<std::size_t>(m - 1)].X);
        const float y1 = static_cast<float>(s.Points[static_cast<std::size_t>(m - 1)].Y);
        const float x2 = static_cast<float>(s.Points[static_cast<std::size_t>(m)].X);
        const float y2 = static_cast<float>(s.Points[static_cast<std::size_t>(m)].Y);
        // Skip a segment whose two ends lie beyond the same window edge; it cannot reach the
        // window.
        if ((x1 > R && x2 > R) || (x1 < L && x2 < L) || (y1 > T && y2 > T) || (y1 < B && y2 < B))
            continue;
        const float dx = x1 - x2, dy = y1 - y2;
        // A segment that is near-vertical or near-horizontal (less than 0.1 across) and survives
        // the test above is taken as a hit. This also avoids dividing by a tiny dx or k below.
        if (std::fabs(dx) < 0.1f || std::fabs(dy) < 0.1f) return true;
        // The line y = k·x + c is tested where it crosses the four window edges. Example: window
        // 0..10 both ways, points (−5,0) and (5,10). Then k = 1 and c = 5, so atL = 5 lies between
        // B and T, and the shape is hit.
        const float k = dy / dx;
        const float c = y2 - x2 * k;
        const float atL = k * L + c;
        const float atR = k * R + c;
        const float atB = (B - c) / k;
        const float atT = (T - c) / k;
        if ((B < atL && atL < T) || (B < atR && atR < T) || (L < atB && atB < R) ||
            (L < atT && atT < R))
            return true;
    }
    return false;
}

// Modifiers chosen at the press override the current selection mode. Shift removes, Ctrl adds
// hidden shapes, Shift+Ctrl picks a single shape, and Alt picks engraving objects. Any other mix
// selects nothing.
std::uint8_t windowModeFor(std::uint8_t selectionMode, Modifiers m) {
    if (!m.Shift && !m.Ctrl && !m.Alt) return selectionMode;
    if (m.Shift && !m.Ctrl && !m.Alt) return SelectRemove;
    if (!m.Shift && m.Ctrl && !m.Alt) return SelectHiddenAdd;
    if (m.Shift && m.Ctrl && !m.Alt) return SelectSingle;
    if (!m.Shift && !m.Ctrl && m.Alt) return SelectEngraving;
    return SelectNothing;
}

// F2 cycles through the modes: add, single, remove, engraving, hidden-add, then back to add. Any
// other mode, such as SelectCutOnly, stays as it is.
std::uint8_t nextSelectionMode(std::uint8_t mode) {
    switch (mode) {
        case SelectAdd:
            return SelectSingle;
        case SelectSingle:
            return SelectRemove;
        case SelectRemove:
            return SelectEngraving;
        case SelectEngraving:
            return SelectHiddenAdd;
        case SelectHiddenAdd:
            return SelectAdd;
        default:
            return mode;
    }
}

std::string selectionSizeText(const Extent& e) {
    // Width and height are rounded to three decimals, with ties to even. A width of 12.3456
    // becomes 12345.6, then 12346, giving "W:12.346". The text has the form "W:w ;H:h".
    const double w = roundHalfEven((e.MaxX - e.MinX) * 1000.0) / 1000.0;
    const double h = roundHalfEven((e.MaxY - e.MinY) * 1000.0) / 1000.0;
    return "W:" + shortestFixed(w) + " ;H:" + shortestFixed(h);
}

std::string pointerReadout(float x, float y) {
    // Millimetres to the micrometre: the resolution the operator works in.
    const auto text = [](float v) {
        if (!std::isfinite(v)) v = 0.0f;
        char buf[64];
        // Three decimals of a millimetre are micrometres; a NaN or infinite value reads 0.000.
        std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
        // No "-0.000" for a value that rounds to zero.
        return std::string(buf) == "-0.000" ? std::string("0.000") : std::string(buf);
    };
    // For example, (1.5, −2) reads "1.500;-2.000 mm".
    return text(x) + ";" + text(y) + " mm";
}

PixelRect bitmapPixelRect(const BitmapObject& b, const ViewTransform& v) {
    // Pixel y grows downwards, so the rectangle's top edge comes from the bitmap's top (Bottom +
    // Height), not its Bottom.
    return {v.OriginX + v.Scale * b.Left, v.OriginY - v.Scale * (b.Bottom + b.Height),
            v.Scale * b.Width, v.Scale * b.Height};
}

std::array<PixelPoint, 5> bitmapOutline(const BitmapObject& b, const ViewTransform& v) {
    const PixelPoint ll = toPixel(v, b.Left, b.Bottom);
    const PixelPoint lr = toPixel(v, b.Left + b.Width, b.Bottom);
    const PixelPoint ur = toPixel(v, b.Left + b.Width, b.Bottom + b.Height);
    const PixelPoint ul = toPixel(v, b.Left, b.Bottom + b.Height);
    // Five points, the first repeated at the end, so the outline draws as a closed polyline.
    return {ll, lr, ur, ul, ll};
}

// ------------------------------------------------------------------ view

Canvas::Canvas(Workspace& ws, CanvasView& view, Host& host) : ws_(ws), v_(view), host_(host) {}

void Canvas::FitView() { lasmira::FitView(ws_.Doc, v_.widthPx(), v_.heightPx()); }

void Canvas::ComputeDrawingExtent(Extent& out) const {
    // The extent depends on the view's size in pixels as well as on the document.
    out = drawingExtentOf(ws_.Doc, v_.widthPx(), v_.heightPx());
}

void Canvas::fitDrawing() {
    ComputeDrawingExtent(ws_.Doc.DrawingExtent);
    FitView();
    DrawAll();
}

void Canvas::fitTable() {
    Document& d = ws_.Doc;
    ComputeDrawingExtent(d.DrawingExtent);
    const Extent kept = d.DrawingExtent;
    // The table's extent is swapped in only while the view is fitted and drawn. Afterwards
    // DrawingExtent again holds the drawing's own extent, which later fits and selections rely on.
    d.DrawingExtent = tableExtentFrom(kept, ws_.Config.TableWidth, ws_.Config.TableHeight);
    FitView();
    DrawAll();
    d.DrawingExtent = kept;
}

void Canvas::redrawOrRestart() {
    // RedrawBusy is nonzero only while DrawAll is painting. Setting it to 0 makes DrawAll's batch
    // loop notice after its next event pass and start over with the new view.
    if (st_.RedrawBusy != 0)
        st_.RedrawBusy = 0;  // the running redraw starts over with the new view
    else
        DrawAll();
}

void Canvas::Zoom(double factor) {
    Document& d = ws_.Doc;
    // The zoom pivots on the last pointer position. The returned pivot and anchor are the same
    // pixels moved by the zoom, so a pending window box stays on the same drawing points. Factors
    // 1.25 and 0.8 undo each other.
    const ZoomResult z =
        zoomAbout(view(), factor, {st_.PointerX, st_.PointerY}, {st_.AnchorX, st_.AnchorY});
    d.ViewScale = z.View.Scale;
    d.ViewOriginX = z.View.OriginX;
    d.ViewOriginY = z.View.OriginY;
    st_.PointerX = z.Pivot.x;
    st_.PointerY = z.Pivot.y;
    st_.AnchorX = z.Anchor.x;
    st_.AnchorY = z.Anchor.y;
    redrawOrRestart();
}

void Canvas::DrawAll() {
    // A handler running while a redraw lets input through asks for a full
    // repaint: the running redraw starts over instead of nesting a second one.
    if (inDrawAll_) {
        // Resetting RedrawBusy to 0 is the same restart signal that redrawOrRestart uses. The
        // outer DrawAll sees it after its processEvents call.
        st_.RedrawBusy = 0;
        return;
    }
    inDrawAll_ = true;
    Document& d = ws_.Doc;
    for (;;) {
        // RedrawBusy is -1 for the whole paint, including each restart. inDrawAll_ stays true
        // across restarts and is cleared only at the one exit below.
        st_.RedrawBusy = -1;
        v_.beginRedraw();
        // The pointer's starting position; after each batch it is compared to tell a drag from a
        // held, still button.
        const PointerPoll start = v_.pollPointer();
        const ViewTransform vt = view();
        v_.placeTableOutline(tableOutline(d, ws_.Config.TableWidth, ws_.Config.TableHeight));
        for (std::int32_t b = 1; b <= d.BitmapCount(); ++b) {
            const BitmapObject& bm = d.Bitmaps[static_cast<std::size_t>(b)];
            if (bm.Flags & BitmapDeleted) continue;
            v_.paintBitmap(b, bitmapPixelRect(bm, vt));
        }
        bool restart = false;
        const std::int32_t count = d.ShapeCount();
        for (std::int32_t first = 1; first <= count && !restart; first += RedrawBatch) {
            const std::int32_t last = std::min(count, first + RedrawBatch - 1);
            for (std::int32_t n = first; n <= last; ++n) {
                const Shape& s = d.Shapes[static_cast<std::size_t>(n)];
                // Only shapes with neither of the two low flag bits set are painted, each with its
                // own pen. SelectAll picks shapes by the same test.
                if ((s.Flags & 0x03) == 0) v_.drawShape(n, s.Pen);
            }
            const PointerPoll now = v_.pollPointer();
            const bool moved = now.ScreenX != start.ScreenX || now.ScreenY != start.ScreenY;
            // Events run when no button is held, or when the left button is held and the pointer
            // has moved. A still press is not disturbed, but a drag (pan, window box) can move the
            // view mid-redraw.
            if ((!now.Left && !now.Right) || (now.Left && moved)) host_.processEvents();
            // The document may have shrunk while events ran.
            if (st_.RedrawBusy == 0 || d.ShapeCount() < count) restart = true;
        }
        // Starting over repeats the whole paint from beginRedraw, so no half-painted frame mixes
        // two views.
        if (restart) continue;
        drawEngravingOutlines(d, v_);
        for (std::int32_t i = 1; i <= d.BitmapSelectionCount(); ++i)
            drawBitmapOutline(d.BitmapSelection[static_cast<std::size_t>(i)], false);
        // Overlays go on top of the shapes: the engraving outlines, the selected bitmaps'
        // outlines, then the running command's preview or the pending window box, and last the
        // start marker.
        if (st_.CommandMode != 0) {
            commands_.RedrawPreview();
        } else if (st_.CommandStep == ModeWindow) {
            v_.invertBox({st_.AnchorX, st_.AnchorY}, {st_.PointerX, st_.PointerY});
        }
        ShowStartMarker();
        v_.endRedraw();
        st_.RedrawBusy = 0;
        inDrawAll_ = false;
        return;
    }
}

void Canvas::SetViewMode(std::uint8_t mode) {
    // Every call first clears the shown mode, and the cleared state remains for any mode other
    // than pan and zoom. Calling this with ModeIdle therefore also unchecks the previous mode.
    v_.showViewMode(0);
    checkedViewMode_ = 0;
    switch (mode) {
        case ModePan:
        case ModeZoomIn:
        case ModeZoomOut:
            v_.showViewMode(mode);
            checkedViewMode_ = mode;
            // Pan, zoom-in and zoom-out each get their own pointer image. Idle gets image 0.
            v_.setPointerImage(mode == ModePan ? 1 : mode == ModeZoomIn ? 4 : 3);
            st_.CommandStep = mode;
            break;
        case ModeIdle:
            v_.setPointerImage(0);
            st_.CommandStep = 0;
            break;
        case ModePlaceBitmap:
            // Placing a bitmap changes no mode; it only disables the view-mode items while
            // st_.CommandStep is ModePlaceBitmap. Callers set CommandStep before calling:
            // startBitmapPlacement sets it first (items disabled), while cancel and the placing
            // click set it to idle first (items enabled again).
            v_.setViewModeItemsEnabled(st_.CommandStep != ModePlaceBitmap);
            break;
        default:
            break;
    }
}

void Canvas::toggleViewMode(std::uint8_t mode) {
    // Picking the mode that is already checked returns to idle, so a menu item or button works as
    // an on/off switch.
    SetViewMode(checkedViewMode_ == mode ? std::uint8_t{ModeIdle} : mode);
}

void Canvas::startBitmapPlacement() {
    st_.CommandStep = ModePlaceBitmap;
    SetViewMode(ModePlaceBitmap);
    // The picture follows the pointer; nothing else tells the operator that
    // a click is awaited.
    host_.progress(PlaceBitmapPrompt);
}

void Canvas::hideStartMarker() { v_.setStartMarker(std::nullopt); }

void Canvas::ShowStartMarker() {
    const Document& d = ws_.Doc;
    // With no valid current shape the marker is hidden rather than left at a stale place.
    if (!validShape(d, d.CurrentShape)) {
        hideStartMarker();
        return;
    }
    v_.setStartMarker(startMarkerOf(d.Shapes[static_cast<std::size_t>(d.CurrentShape)], view()));
}

// ------------------------------------------------------------------ selection

void Canvas::drawBitmapOutline(std::int32_t n, bool erase) {
    // Invalid bitmap numbers are ignored. erase=true takes down an outline drawn earlier.
    if (!validBitmap(ws_.Doc, n)) return;
    v_.drawOutline(bitmapOutline(ws_.Doc.Bitmaps[static_cast<std::size_t>(n)], view()), erase);
}

void Canvas::SelectShape(std::int32_t n) {
    Document& d = ws_.Doc;
    if (!validShape(d, n)) return;
    Shape& s = d.Shapes[static_cast<std::size_t>(n)];
    // The shape is repainted at once in the selection pen, and Pen keeps that colour for later
    // full redraws until applyPenRule restores it.
    v_.drawShape(n, SelectionPen);
    s.Pen = SelectionPen;
    // A shape already selected keeps its one place in the list.
    if (s.Flags & ShapeSelected) return;
    s.Flags |= ShapeSelected;
    d.Selection.push_back(n);
}

void Canvas::DeselectAt(std::int32_t p) {
    Document& d = ws_.Doc;
    // p is a position in the Selection list, not a shape number.
    if (p < 1 || p > d.SelectionCount()) return;
    const std::int32_t n = d.Selection[static_cast<std::size_t>(p)];
    if (validShape(d, n)) {
        Shape& s = d.Shapes[static_cast<std::size_t>(n)];
        // The flag is cleared and the pen reset by applyPenRule before repainting, so the shape
        // shows its normal pen again.
        s.Flags &= static_cast<std::uint8_t>(~ShapeSelected);
        applyPenRule(s);
        v_.drawShape(n, s.Pen);
    }
    // Removal moves the last entry into the freed slot. This is quick but changes the list's
    // order, so callers that remove while walking the list must walk it from the end.
    d.Selection[static_cast<std::size_t>(p)] = d.Selection.back();
    d.Selection.pop_back();
}

// drawShapes=false leaves the screen as it is, for callers that repaint everything right after.
void Canvas::clearSelectionState(bool drawShapes) {
    Document& d = ws_.Doc;
    for (std::int32_t i = 1; i <= d.SelectionCount(); ++i) {
        const std::int32_t n = d.Selection[static_cast<std::size_t>(i)];
        if (!validShape(d, n)) continue;
        Shape& s = d.Shapes[static_cast<std::size_t>(n)];
        s.Flags &= static_cast<std::uint8_t>(~ShapeSelected);
        applyPenRule(s);
        if (drawShapes) v_.drawShape(n, s.Pen);
    }
    // Each list keeps only its zero placeholder, so its count becomes 0. The current shape goes
    // with the selection.
    d.Selection.assign(1, 0);
    d.CurrentShape = 0;
    for (std::int32_t i = 1; i <= d.BitmapSelectionCount(); ++i) {
        const std::int32_t b = d.BitmapSelection[static_cast<std::size_t>(i)];
        if (!validBitmap(d, b)) continue;
        // The outline is erased while the bitmap's position is still known, then its selected flag
        // is cleared.
        drawBitmapOutline(b, true);
        d.Bitmaps[static_cast<std::size_t>(b)].Flags &= static_cast<std::uint8_t>(~BitmapSelected);
    }
    d.BitmapSelection.assign(1, 0);
    for (std::int32_t i = 1; i <= d.EngraveSelectionCount(); ++i) {
        const std::int32_t o = d.EngraveSelection[static_cast<std::size_t>(i)];
        if (o >= 1 && o <= d.EngraveObjectCount())
            d.EngraveObjects[static_cast<std::size_t>(o)].Flags &= static_cast<std::uint8_t>(~0x04);
    }
    d.EngraveSelection.assign(1, 0);
}

void Canvas::ClearSelection() {
    // Every formerly selected shape is repainted with its own pen. This is cheaper than a full
    // redraw when the selection is small.
    clearSelectionState(true);
    v_.setSelectionText(NoSelectionText);
    ShowStartMarker();
    v_.showCanvas();
}

void Canvas::showSelectionSize() {
    Document& d = ws_.Doc;
    if (d.SelectionCount() < 1 && d.BitmapSelectionCount() < 1) {
        v_.setSelectionText(NoSelectionText);
        return;
    }
    ComputeSelectionExtent(d.SelectionExtent);
    v_.setSelectionText(selectionSizeText(d.SelectionExtent));
}

void Canvas::CancelSelection() {
    // Shapes are not repainted one by one; the full DrawAll that follows paints them all with
    // their restored pens.
    clearSelectionState(false);
    DrawAll();
    v_.setDeleteEngravingEnabled(false);
    v_.setSelectionText(NoSelectionText);
    ShowStartMarker();
}

void Canvas::SelectAll() {
    Document& d = ws_.Doc;
    // The old selection is released first, so a shape that no longer qualifies does not keep the
    // selected flag or pen.
    for (std::int32_t i = 1; i <= d.SelectionCount(); ++i) {
        const std::int32_t n = d.Selection[static_cast<std::size_t>(i)];
        if (!validShape(d, n)) continue;
        Shape& s = d.Shapes[static_cast<std::size_t>(n)];
        s.Flags &= static_cast<std::uint8_t>(~ShapeSelected);
        applyPenRule(s);
    }
    d.Selection.assign(1, 0);
    // The pen is set here without drawing; the DrawAll at the end paints the new selection.
    for (std::int32_t n = 1; n <= d.ShapeCount(); ++n) {
        Shape& s = d.Shapes[static_cast<std::size_t>(n)];
        if ((s.Flags & 0x03) != 0) continue;
        s.Pen = SelectionPen;
        s.Flags |= ShapeSelected;
        d.Selection.push_back(n);
    }
    // The bitmap selection is kept, so the extent covers the selected bitmaps too. DrawingExtent
    // is overwritten here with this extent.
    ComputeSelectionExtent(d.DrawingExtent);
    d.SelectionExtent = d.DrawingExtent;
    v_.setSelectionText(d.SelectionCount() > 0 || d.BitmapSelectionCount() > 0
                            ? selectionSizeText(d.SelectionExtent)
                            : NoSelectionText);
    DrawAll();
}

void Canvas::SelectInWindow(double x1, double y1, double x2, double y2, std::uint8_t mode) {
    Document& d = ws_.Doc;
    const ViewTransform vt = view();
    // The window comes in pixels and is turned into drawing units. It is normalised so that L ≤ R
    // and B ≤ T, whichever corner was pressed first.
    const float ax = vt.drawingX(x1), bx = vt.drawingX(x2);
    const float ay = vt.drawingY(y1), by = vt.drawingY(y2);
    const float L = std::min(ax, bx), R = std::max(ax, bx);
    const float B = std::min(ay, by), T = std::max(ay, by);
    // The selection's length before the change, used below to find the first shape this window
    // added.
    const std::int32_t before = d.SelectionCount();
    const auto hits = [&](std::int32_t n) {
        return windowHits(d.Shapes[static_cast<std::size_t>(n)], L, R, B, T);
    };
    const auto flags = [&](std::int32_t n) { return d.Shapes[static_cast<std::size_t>(n)].Flags; };

    switch (mode) {
        case SelectAdd:
        case SelectHiddenAdd:
        case SelectCutOnly: {
            // Shapes match when their flags under the mask equal want. Add wants none of the three
            // low bits set. Hidden-add wants exactly bit 0x02 among them. Cut-only also requires
            // bit 0x80 to be clear.
            const std::uint8_t mask = mode == SelectCutOnly ? 0x87 : 0x07;
            const std::uint8_t want = mode == SelectHiddenAdd ? 0x02 : 0x00;
            for (std::int32_t n = 1; n <= d.ShapeCount(); ++n)
                if ((flags(n) & mask) == want && hits(n)) SelectShape(n);
            break;
        }
        case SelectRemove:
            // The list is walked from the end, because DeselectAt moves the last entry into the
            // freed slot. That entry has then already been tested, so none is skipped.
            for (std::int32_t p = d.SelectionCount(); p >= 1; --p) {
                const std::int32_t n = d.Selection[static_cast<std::size_t>(p)];
                if (validShape(d, n) && hits(n)) DeselectAt(p);
            }
            break;
        case SelectSingle:
            // Only the lowest-numbered shape that qualifies and is hit is taken, and any earlier
            // selection is cleared first.
            for (std::int32_t n = 1; n <= d.ShapeCount(); ++n) {
                if ((flags(n) & 0x07) != 0 || !hits(n)) continue;
                ClearSelection();
                SelectShape(n);
                if (d.SelectionCount() == 1) {
                    const Shape& s = d.Shapes[static_cast<std::size_t>(n)];
                    // The selection's extent is this one shape's bounding box, in the field order
                    // MaxX, MinX, MaxY, MinY.
                    d.SelectionExtent = {s.MaxX, s.MinX, s.MaxY, s.MinY};
                }
                break;
            }
            break;
        case SelectEngraving: {
            for (std::int32_t o = 1; o <= d.EngraveObjectCount(); ++o) {
                EngraveObject& obj = d.EngraveObjects[static_cast<std::size_t>(o)];
                if (obj.Flags & 0x01) continue;
                bool hit = false;
                // An object is picked when any one of its members passes the same flag test
                // SelectEngraveMembers uses and is hit by the window.
                for (std::int32_t i = 1; i <= obj.MemberCount && !hit; ++i) {
                    if (static_cast<std::size_t>(i) >= obj.Members.size()) break;
                    const std::int32_t n = obj.Members[static_cast<std::size_t>(i)];
                    hit = validShape(d, n) && (flags(n) & 0x47) == 0x40 && hits(n);
                }
                if (!hit) continue;
                d.EngraveSelection.push_back(o);
                SelectEngraveMembers(o);
                obj.Flags |= 0x04;
            }
            for (std::int32_t b = 1; b <= d.BitmapCount(); ++b) {
                BitmapObject& bm = d.Bitmaps[static_cast<std::size_t>(b)];
                // Bitmaps with bit 0x01 or 0x04 set are skipped. The rest are picked on a plain
                // box overlap, with edges that only touch counting as a hit.
                if ((bm.Flags & 0x05) != 0) continue;
                const float left = static_cast<float>(bm.Left);
                const float bottom = static_cast<float>(bm.Bottom);
                const float right = static_cast<float>(bm.Left + bm.Width);
                const float top = static_cast<float>(bm.Bottom + bm.Height);
                if (L <= right && left <= R && bottom <= T && B <= top) {
                    d.BitmapSelection.push_back(b);
                    bm.Flags |= BitmapSelected;
                }
            }
            // Engraving members and bitmaps were only marked, not drawn; this paints the whole
            // selection in one pass.
            RedrawSelection();
            break;
        }
        default:
            break;
    }

    v_.showCanvas();
    if (d.SelectionCount() < 1) {
        d.CurrentShape = 0;
        if (d.BitmapSelectionCount() < 1) {
            v_.setSelectionText(NoSelectionText);
        } else {
            ComputeSelectionExtent(d.SelectionExtent);
            v_.setSelectionText(selectionSizeText(d.SelectionExtent));
        }
    } else {
        ComputeSelectionExtent(d.SelectionExtent);
        if (d.SelectionCount() > before) {
            // Appended shapes start at position before+1, so the current shape becomes the first
            // one this window added.
            d.CurrentShape = d.Selection[static_cast<std::size_t>(before + 1)];
        } else if (!validShape(d, d.CurrentShape) ||
                   (d.Shapes[static_cast<std::size_t>(d.CurrentShape)].Flags & ShapeSelected) ==
                       0) {
            // The current shape is kept while it is still selected; otherwise the first entry in
            // the list takes over.
            d.CurrentShape = d.Selection[1];
        }
        v_.setSelectionText(selectionSizeText(d.SelectionExtent));
    }
    if (d.CurrentShape > 0) {
        // The tree's selected node follows the current shape, in the model and in the widget.
        const std::string key = shapeKey(d.CurrentShape);
        ws_.Tree.setSelected(ws_.Tree.find(key));
        v_.selectTreeNode(key);
    }
    ShowStartMarker();
}

void Canvas::SelectEngraveMembers(std::int32_t object) {
    Document& d = ws_.Doc;
    if (object < 1 || object > d.EngraveObjectCount()) return;
    const EngraveObject& obj = d.EngraveObjects[static_cast<std::size_t>(object)];
    // Only members with flags & 0x47 equal to 0x40 are added. The list gets no duplicate check,
    // and nothing is drawn or given a pen here; RedrawSelection does that afterwards.
    for (std::int32_t i = 1; i <= obj.MemberCount; ++i) {
        if (static_cast<std::size_t>(i) >= obj.Members.size()) break;
        const std::int32_t n = obj.Members[static_cast<std::size_t>(i)];
        if (!validShape(d, n)) continue;
        Shape& s = d.Shapes[static_cast<std::size_t>(n)];
        if ((s.Flags & 0x47) != 0x40) continue;
        s.Flags |= ShapeSelected;
        d.Selection.push_back(n);
    }
}

void Canvas::RedrawSelection() {
    Document& d = ws_.Doc;
    // Every listed shape gets the selection pen and flag again. This repaints a selection that was
    // only marked, or puts it back on top after a full redraw.
    for (std::int32_t i = 1; i <= d.SelectionCount(); ++i) {
        const std::int32_t n = d.Selection[static_cast<std::size_t>(i)];
        if (!validShape(d, n)) continue;
        Shape& s = d.Shapes[static_cast<std::size_t>(n)];
        s.Pen = SelectionPen;
        s.Flags |= ShapeSelected;
        v_.drawShape(n, SelectionPen);
    }
    for (std::int32_t i = 1; i <= d.BitmapSelectionCount(); ++i)
        drawBitmapOutline(d.BitmapSelection[static_cast<std::size_t>(i)], false);
}

void Canvas::ComputeSelectionExtent(Extent& out) const {
    const Document& d = ws_.Doc;
    // With nothing selected, out is left unchanged rather than zeroed.
    if (d.SelectionCount() < 1 && d.BitmapSelectionCount() < 1) return;
    // Values of ±1e36 act as sentinels that any real coordinate replaces.
    double maxX = -1e36, maxY = -1e36, minX = 1e36, minY = 1e36;
    for (std::int32_t i = 1; i <= d.SelectionCount(); ++i) {
        const std::int32_t n = d.Selection[static_cast<std::size_t>(i)];
        if (!validShape(d, n)) continue;
        const Shape& s = d.Shapes[static_cast<std::size_t>(n)];
        maxX = std::max(maxX, s.MaxX);
        minX = std::min(minX, s.MinX);
        maxY = std::max(maxY, s.MaxY);
        minY = std::min(minY, s.MinY);
    }
    for (std::int32_t i = 1; i <= d.BitmapSelectionCount(); ++i) {
        const std::int32_t b = d.BitmapSelection[static_cast<std::size_t>(i)];
        if (!validBitmap(d, b)) continue;
        const BitmapObject& bm = d.Bitmaps[static_cast<std::size_t>(b)];
        maxX = std::max(maxX, bm.Left + bm.Width);
        minX = std::min(minX, bm.Left);
        maxY = std::max(maxY, bm.Bottom + bm.Height);
        minY = std::min(minY, bm.Bottom);
    }
    // The sentinels survive only when every listed number was invalid; the extent is then zeroed
    // instead of holding ±1e36.
    if (minX > maxX || minY > maxY) {
        out = Extent{};
        return;
    }
    out = {maxX, minX, maxY, minY};
}

void Canvas::OrderSelection() { orderSelectionByGroups(ws_.Doc); }

void Canvas::SelectNodeItems(const std::string& key) {
    Document& d = ws_.Doc;
    const NodeId node = ws_.Tree.find(key);
    if (node == NoNode || key.empty()) return;
    // Nodes with image "S7", and "S7" children of an 'F' node, are never selected.
    if (ws_.Tree.node(node).Image == "S7") return;
    const std::optional<std::int32_t> index = keyIndex(key);
    // The key's first letter gives the item type. 'P' is one shape and 'F' a node whose children
    // are shapes. 'C' and 'E' hold nested nodes and are walked recursively. 'B' is a bitmap and
    // 'V' an engraving object.
    switch (key[0]) {
        case 'P':
            if (index) SelectShape(*index);
            break;
        case 'F':
            for (NodeId c : ws_.Tree.children(node)) {
                const TreeNode& child = ws_.Tree.node(c);
                if (child.Image == "S7") continue;
                if (const auto n = keyIndex(child.Key)) SelectShape(*n);
            }
            break;
        case 'C':
        case 'E': {
            // Copy: selecting never changes the tree, but stay safe anyway.
            const std::vector<NodeId> children = ws_.Tree.children(node);
            for (NodeId c : children) SelectNodeItems(ws_.Tree.node(c).Key);
            break;
        }
        case 'B': {
            if (!index || !validBitmap(d, *index)) break;
            BitmapObject& bm = d.Bitmaps[static_cast<std::size_t>(*index)];
            if (bm.Flags & BitmapDeleted) break;
            for (std::int32_t i = 1; i <= d.BitmapSelectionCount(); ++i) {
                const std::int32_t b = d.BitmapSelection[static_cast<std::size_t>(i)];
                if (validBitmap(d, b) && b != *index)
                    d.Bitmaps[static_cast<std::size_t>(b)].Flags &=
                        static_cast<std::uint8_t>(~BitmapSelected);
            }
            // A bitmap node makes its bitmap the only selected bitmap. The flags of the others are
            // cleared, but their outlines are not erased here.
            d.BitmapSelection.assign({0, *index});
            bm.Flags |= BitmapSelected;
            v_.setDeleteEngravingEnabled(true);
            drawBitmapOutline(*index, false);
            break;
        }
        case 'V': {
            if (!index || *index < 1 || *index > d.EngraveObjectCount()) break;
            EngraveObject& obj = d.EngraveObjects[static_cast<std::size_t>(*index)];
            if (obj.Flags & 0x01) break;
            // A second click on an already selected object does not add it or its members to the
            // lists again, but still repaints the selection.
            const bool already = (obj.Flags & 0x04) != 0;
            obj.Flags |= 0x04;
            v_.setDeleteEngravingEnabled(true);
            if (!already) {
                d.EngraveSelection.push_back(*index);
                SelectEngraveMembers(*index);
            }
            RedrawSelection();
            break;
        }
        default:
            break;
    }
}

void Canvas::SetSelectionMode(std::uint8_t mode) {
    v_.showSelectionMode(mode);
    st_.SelectionMode = mode;
    // Switching to single selection starts from an empty selection.
    if (mode == SelectSingle) ClearSelection();
}

void Canvas::SelectShielded() {
    Document& d = ws_.Doc;
    ComputeDrawingExtent(d.DrawingExtent);
    const ViewTransform vt = view();
    const Extent& e = d.DrawingExtent;
    // One pixel beyond the extent on every side, so shapes on its edge lie
    // strictly inside the window.
    SelectInWindow(vt.pixelX(e.MinX) - 1.0, vt.pixelY(e.MaxY) - 1.0, vt.pixelX(e.MaxX) + 1.0,
                   vt.pixelY(e.MinY) + 1.0, SelectHiddenAdd);
}

// Order matters: a running command only gets the escape, and nothing else is reset.
void Canvas::cancel() {
    if (st_.CommandMode != 0) {
        commands_.escape();
        return;
    }
    const std::uint8_t oldStep = st_.CommandStep;
    // CommandStep is set to 0 before SetViewMode(ModePlaceBitmap), so SetViewMode sees placement
    // has ended and turns the view-mode items back on.
    st_.CommandStep = 0;
    if (oldStep == ModePlaceBitmap) {
        // The picture stays where the pointer left it; the prompt goes and
        // the view modes are offered again.
        host_.progress("");
        SetViewMode(ModePlaceBitmap);
    }
    CancelSelection();
    // The pending operation's shape list goes back to its zero placeholder.
    ws_.Doc.PendingOp.ShapeCount = 0;
    ws_.Doc.PendingOp.ShapeList.assign(1, 0);
    commands_.ControlState(0);
    // Leaving a view mode also releases its menu item, button and pointer.
    if (oldStep >= ModePan && oldStep <= ModeZoomOut) SetViewMode(ModeIdle);
}

// ------------------------------------------------------------------ input

void Canvas::placeBitmapAt(double x, double y) {
    Document& d = ws_.Doc;
    const std::int32_t n = d.BitmapCount();
    // The picture being placed is always the last bitmap. With none, the click changes nothing.
    if (n < 1) return;
    BitmapObject& bm = d.Bitmaps[static_cast<std::size_t>(n)];
    const ViewTransform vt = view();
    // The bitmap's lower-left corner goes to the pointer, in drawing units.
    bm.Left = vt.drawingX(x);
    bm.Bottom = vt.drawingY(y);
}

void Canvas::pointerDown(PointerButton b, double x, double y, Modifiers m) {
    if (b == PointerButton::Middle) {
        // Middle-button panning is handled before any command or mode, so it works in all of them.
        middlePan_ = true;
        middleX_ = roundToInt32(x);
        middleY_ = roundToInt32(y);
        return;
    }
    if (st_.CommandMode != 0) {
        commands_.pointerDown(b, x, y);
        return;
    }
    if (b != PointerButton::Left) return;
    // A second click that completes a window must not move its anchor, so the anchor is reset only
    // when no window is pending.
    if (st_.CommandStep != ModeWindow) {
        st_.AnchorX = st_.PointerX = roundToInt32(x);
        st_.AnchorY = st_.PointerY = roundToInt32(y);
    }
    switch (st_.CommandStep) {
        case ModeIdle:
            // The first click opens the window and remembers its modifiers. pointerUp can then
            // finish the window as a drag with the same modifiers.
            st_.CommandStep = ModeWindow;
            windowByPress_ = true;
            pressModifiers_ = m;
            // invertBox is drawn in place and taken down again by drawing it a second time. Every
            // call that shows a box is paired with one that removes it.
            v_.invertBox({st_.AnchorX, st_.AnchorY}, {st_.PointerX, st_.PointerY});
            v_.showCanvas();
            break;
        case ModeWindow:
            windowByPress_ = false;
            v_.invertBox({st_.AnchorX, st_.AnchorY}, {st_.PointerX, st_.PointerY});
            st_.CommandStep = ModeIdle;
            // The second click takes the modifiers held at that click, not the ones from the
            // first.
            SelectInWindow(st_.AnchorX, st_.AnchorY, st_.PointerX, st_.PointerY,
                           windowModeFor(st_.SelectionMode, m));
            break;
        case ModePan:
            v_.setPointerImage(2);
            break;
        case ModeZoomIn:
            Zoom(1.25);
            break;
        case ModeZoomOut:
            Zoom(0.8);
            break;
        case ModePlaceBitmap: {
            Document& d = ws_.Doc;
            const std::int32_t n = d.BitmapCount();
            placeBitmapAt(x, y);
            st_.CommandStep = ModeIdle;
            st_.CommandMode = 0;
            host_.progress("");
            if (n >= 1) {
                // The placed bitmap is given layer 8, which is later looked up as an engraving
                // layer key for its tree entry.
                d.Bitmaps[static_cast<std::size_t>(n)].Layer = 8;
                // The dialog edits the picture named first in the bitmap
                // selection: the one just placed.
                d.BitmapSelection[0] = n;
                if (hooks_.showBitmapProperties) hooks_.showBitmapProperties(n);
            }
            // The fitted view takes in the placed picture (the extent held
            // before the import does not, and the dialog may be cancelled).
            ComputeDrawingExtent(d.DrawingExtent);
            FitView();
            DrawAll();
            if (n >= 1) {
                const BitmapObject& bm = d.Bitmaps[static_cast<std::size_t>(n)];
                const NodeId layer = ws_.Tree.find(engravingLayerKey(bm.Layer));
                if (layer != NoNode)
                    ws_.Tree.add(layer, "B" + std::to_string(n), "Bitmap" + std::to_string(n),
                                 "S5");
            }
            // Placement has ended (CommandStep is idle), so this call re-enables the view-mode
            // items.
            SetViewMode(ModePlaceBitmap);
            break;
        }
        default:
            break;
    }
}

void Canvas::pointerMove(double x, double y, bool leftHeld, bool middleHeld) {
    const std::int32_t px = roundToInt32(x), py = roundToInt32(y);
    if (middlePan_ && middleHeld) {
        // Dragging with the middle button pans whatever the mode; the window
        // anchor travels with the drawing.
        const std::int32_t dx = px - middleX_, dy = py - middleY_;
        middleX_ = px;
        middleY_ = py;
        // No movement means nothing to redraw.
        if (dx == 0 && dy == 0) return;
        Document& d = ws_.Doc;
        // The view origin and the window anchor move by the same pixel delta, so the drawing
        // follows the pointer.
        d.ViewOriginX += dx;
        d.ViewOriginY += dy;
        st_.AnchorX += dx;
        st_.AnchorY += dy;
        st_.PointerX = px;
        st_.PointerY = py;
        redrawOrRestart();
        return;
    }
    // Any move without the middle button held ends middle-button panning.
    middlePan_ = false;
    bool readout = true;
    if (st_.CommandMode != 0) v_.takeFocus();
    if (st_.CommandStep != 0 && st_.CommandMode == 0) {
        switch (st_.CommandStep) {
            case ModeWindow:
                // The old box is drawn again to remove it, then the box to the new pointer is
                // drawn.
                v_.invertBox({st_.AnchorX, st_.AnchorY}, {st_.PointerX, st_.PointerY});
                v_.invertBox({st_.AnchorX, st_.AnchorY}, {px, py});
                v_.showCanvas();
                break;
            case ModePan:
                if (leftHeld) {
                    Document& d = ws_.Doc;
                    // The origin moves by the pointer's pixel delta since the last move. The
                    // readout is skipped because the point under the pointer stays the same.
                    d.ViewOriginX += px - st_.PointerX;
                    d.ViewOriginY += py - st_.PointerY;
                    st_.PointerX = px;
                    st_.PointerY = py;
                    readout = false;
                    redrawOrRestart();
                }
                break;
            case ModePlaceBitmap:
                placeBitmapAt(x, y);
                // The whole canvas is redrawn so the picture follows the pointer.
                DrawAll();
                break;
            default:
                break;
        }
    }
    // A command gets the pointer only when no redraw is running, so its preview is not drawn over
    // a half-painted frame.
    if (st_.CommandMode != 0 && st_.RedrawBusy == 0) commands_.pointerMove(px, py);
    // The pointer is stored in every case. It is the pivot for Zoom and the corner of the next
    // window box.
    st_.PointerX = px;
    st_.PointerY = py;
    if (readout) {
        const ViewTransform vt = view();
        v_.setPointerText(pointerReadout(vt.drawingX(x), vt.drawingY(y)));
    }
}

void Canvas::pointerUp(PointerButton b, double x, double y) {
    if (b == PointerButton::Middle) {
        middlePan_ = false;
        return;
    }
    if (b == PointerButton::Left) {
        if (st_.CommandMode == 0 && st_.CommandStep == ModePan) v_.setPointerImage(1);
        // A press and release farther apart than DragThreshold pixels, in either direction, finish
        // the window as a drag. Without that, the window stays open for a second click.
        const bool dragged = windowByPress_ && st_.CommandMode == 0 &&
                             st_.CommandStep == ModeWindow &&
                             (std::abs(roundToInt32(x) - st_.AnchorX) > DragThreshold ||
                              std::abs(roundToInt32(y) - st_.AnchorY) > DragThreshold);
        windowByPress_ = false;
        if (dragged) {
            // The box is removed using the last drawn pointer position before that position is
            // replaced by the release point.
            v_.invertBox({st_.AnchorX, st_.AnchorY}, {st_.PointerX, st_.PointerY});
            st_.PointerX = roundToInt32(x);
            st_.PointerY = roundToInt32(y);
            st_.CommandStep = ModeIdle;
            SelectInWindow(st_.AnchorX, st_.AnchorY, st_.PointerX, st_.PointerY,
                           windowModeFor(st_.SelectionMode, pressModifiers_));
        }
        return;
    }
    windowByPress_ = false;
    // Right button. With nothing running the edit menu pops up (the widget
    // shows it as the canvas's context menu).
    if (st_.CommandMode != 0) {
        // The right button ends a running command and drops the selection.
        commands_.EndCommand();
        CancelSelection();
    } else if (st_.CommandStep != ModeIdle) {
        if (st_.CommandStep == ModeWindow) {
            // The pending window's box goes with it.
            v_.invertBox({st_.AnchorX, st_.AnchorY}, {st_.PointerX, st_.PointerY});
            v_.showCanvas();
        }
        // A pending window, a view mode or a placement goes back to idle. SetViewMode(ModeIdle)
        // also sets CommandStep to 0.
        SetViewMode(ModeIdle);
    }
}

void Canvas::doubleClick(double, double) {
    Document& d = ws_.Doc;
    // Only acts when a window is pending (the double click's first press opened one) and at least
    // one bitmap is selected.
    if (st_.CommandMode != 0 || st_.CommandStep != ModeWindow || d.BitmapSelectionCount() < 1)
        return;
    const ViewTransform vt = view();
    const float x = vt.drawingX(st_.PointerX), y = vt.drawingY(st_.PointerY);
    for (std::int32_t i = 1; i <= d.BitmapSelectionCount(); ++i) {
        const std::int32_t b = d.BitmapSelection[static_cast<std::size_t>(i)];
        if (!validBitmap(d, b)) continue;
        const BitmapObject& bm = d.Bitmaps[static_cast<std::size_t>(b)];
        // The point must lie strictly inside the bitmap. The first selected bitmap that holds it
        // goes to slot 0, where the properties dialog looks.
        if (x > bm.Left && x < bm.Left + bm.Width && y > bm.Bottom && y < bm.Bottom + bm.Height) {
            d.BitmapSelection[0] = b;
            // The pending window is dropped rather than finished.
            st_.CommandStep = ModeIdle;
            if (hooks_.showBitmapProperties) hooks_.showBitmapProperties(b);
            DrawAll();
            return;
        }
    }
}

void Canvas::wheel(double x, double y, int steps) {
    if (steps == 0) return;
    st_.PointerX = roundToInt32(x);
    st_.PointerY = roundToInt32(y);
    const double factor = steps > 0 ? 1.25 : 0.8;
    // Each step zooms again, so three steps up multiply the scale by 1.25³ ≈ 1.953, each time
    // about the same pointer.
    for (int i = 0; i < std::abs(steps); ++i) Zoom(factor);
}

bool Canvas::keyDown(CanvasKey key, char32_t ch, Modifiers m) {
    // These keys work in every state, even during a command.
    switch (key) {
        case CanvasKey::PageUp:
            Zoom(1.25);
            return true;
        case CanvasKey::PageDown:
            Zoom(0.8);
            return true;
        case CanvasKey::Escape:
            cancel();
            return true;
        case CanvasKey::F2:
            SetSelectionMode(nextSelectionMode(st_.SelectionMode));
            return true;
        default:
            break;
    }
    if (st_.CommandMode != 0) return commands_.keyDown(key, ch, m);
    // Space acts only when idle with a current shape and without Ctrl or Alt. Plain Space reverses
    // the shape; Shift+Space moves the start point, and only on a closed shape. The marker is then
    // redrawn in its new place.
    if (key == CanvasKey::Space && st_.CommandStep == 0 && ws_.Doc.CurrentShape != 0 && !m.Ctrl &&
        !m.Alt) {
        const std::int32_t n = ws_.Doc.CurrentShape;
        if (!m.Shift) {
            if (hooks_.reverseShape) hooks_.reverseShape(n);
        } else if (validShape(ws_.Doc, n) &&
                   (ws_.Doc.Shapes[static_cast<std::size_t>(n)].Flags & ShapeClosed)) {
            if (hooks_.moveStartPoint) hooks_.moveStartPoint(n);
        }
        ShowStartMarker();
        return true;
    }
    return false;
}

void Canvas::layerButton(const std::string& key, bool ctrl) {
    // Layer buttons are ignored unless st_ reports idle.
    if (!st_.idle()) return;
    if (key.size() >= 2 && key[0] == 'L') {
        const std::optional<std::int32_t> entry = keyIndex(key);
        // Entries 0 to 7 are cutting layers, and Ctrl adds to the selection instead of replacing
        // it. Entries 8 to 10 are engraving layers, which always start from an empty selection.
        if (!entry || *entry < 0 || *entry > 10) return;
        if (*entry < 8) {
            if (!ctrl) ClearSelection();
            SelectNodeItems(cuttingLayerKey(*entry));
        } else {
            ClearSelection();
            const std::string node = engravingLayerKey(*entry);
            // The host's tree-click handler is used when there is one, so the engraving layer is
            // selected as if its tree node had been clicked.
            if (hooks_.treeNodeClick)
                hooks_.treeNodeClick(node);
            else
                SelectNodeItems(node);
        }
        // The status bar shows the size of what the button selected.
        Document& d = ws_.Doc;
        if (d.SelectionCount() > 0 || d.BitmapSelectionCount() > 0) {
            ComputeSelectionExtent(d.SelectionExtent);
            v_.setSelectionText(selectionSizeText(d.SelectionExtent));
        } else {
            v_.setSelectionText(NoSelectionText);
        }
        v_.showCanvas();
        // The host is told which layer entry was used. The named buttons below pass -1, except the
        // first named key, which returns without notifying.
        if (hooks_.showLayerEntry) hooks_.showLayerEntry(*entry);
        return;
    }
    if (key == "全选") {
        SelectAll();
        return;
    }
    if (key == "撤消选定") {
        ClearSelection();
    } else if (key == "选定屏蔽对象") {
        SelectShielded();
    } else {
        return;
    }
    if (hooks_.showLayerEntry) hooks_.showLayerEntry(-1);
}

}  // namespace lasmira

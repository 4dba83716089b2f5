/*
 * Maps drawing millimetres to canvas pixels for fitting, zooming and start markers. fitExtent
 * computes a view that FitView stores in the document, and ViewTransform::of copies those stored
 * values back for the per-pixel helpers. liveExtentOf gathers the box of live shapes and bitmaps,
 * drawingExtentOf gives it a fallback, and tableExtentFrom hangs the work table from that box's
 * top-left corner, as tableOutline does in pixels.
 */
#include "canvas/view_transform.h"

#include <algorithm>
#include <cmath>

#include "model/numeric.h"

namespace lasmira {

ViewFit fitExtent(const Extent& e, int widthPx, int heightPx) {
    // The added millimetre keeps a zero span from dividing by zero. Example: X 0..100 and Y 0..50
    // on 1074 x 576 pixels give byWidth 1024/101 ≈ 10.14 and byHeight 526/51 ≈ 10.31, so the scale
    // is ≈ 10.14 and both spans fit.
    const double byHeight = (static_cast<double>(heightPx) - 50.0) / (e.MaxY - e.MinY + 1.0);
    const double byWidth = (static_cast<double>(widthPx) - 50.0) / (e.MaxX - e.MinX + 1.0);
    ViewFit f;
    f.Scale = byHeight > byWidth ? byWidth : byHeight;
    f.OriginX = roundToInt32(25.0 - f.Scale * e.MinX);
    f.OriginY = roundToInt32(25.0 + f.Scale * e.MaxY);
    return f;
}

void FitView(Document& doc, int widthPx, int heightPx) {
    const ViewFit f = fitExtent(doc.DrawingExtent, widthPx, heightPx);
    doc.ViewScale = f.Scale;
    doc.ViewOriginX = f.OriginX;
    doc.ViewOriginY = f.OriginY;
}

PixelRect tableOutline(const Document& doc, std::int32_t tableWidthMm, std::int32_t tableHeightMm) {
    PixelRect r;
    // Example: scale 2 with a 400 x 300 mm table gives an unrounded rectangle of 804 x 604 pixels.
    r.Left = doc.ViewOriginX + doc.ViewScale * doc.DrawingExtent.MinX - 2.0;
    r.Top = doc.ViewOriginY - doc.ViewScale * doc.DrawingExtent.MaxY - 2.0;
    r.Width = tableWidthMm * doc.ViewScale + 4.0;
    r.Height = tableHeightMm * doc.ViewScale + 4.0;
    return r;
}

}  // namespace lasmira

namespace lasmira {

PixelPoint toPixel(const ViewTransform& v, double x, double y) {
    return {roundToInt32(v.pixelX(x)), roundToInt32(v.pixelY(y))};
}

std::optional<Extent> liveExtentOf(const Document& doc) {
    double maxX = -1e36, maxY = -1e36, minX = 1e36, minY = 1e36;
    // Both lists are read from index 1, so slot 0 never enters the box.
    for (std::size_t i = 1; i < doc.Shapes.size(); ++i) {
        const Shape& s = doc.Shapes[i];
        if (s.Flags & ShapeDeleted) continue;
        maxX = std::max(maxX, s.MaxX);
        minX = std::min(minX, s.MinX);
        maxY = std::max(maxY, s.MaxY);
        minY = std::min(minY, s.MinY);
    }
    for (std::size_t i = 1; i < doc.Bitmaps.size(); ++i) {
        const BitmapObject& b = doc.Bitmaps[i];
        if (b.Flags & BitmapDeleted) continue;
        maxX = std::max(maxX, b.Left + b.Width);
        minX = std::min(minX, b.Left);
        maxY = std::max(maxY, b.Bottom + b.Height);
        minY = std::min(minY, b.Bottom);
    }
    // Nothing is returned only when neither axis has its minimum below its maximum: no live item
    // leaves the ±1e36 sentinels crossed, and a box shrunk to one point also counts as empty,
    // while a single horizontal line still yields an extent.
    if (!(minX < maxX || minY < maxY)) return std::nullopt;
    Extent e;
    e.MaxX = maxX;
    e.MinX = minX;
    e.MaxY = maxY;
    e.MinY = minY;
    return e;
}

Extent drawingExtentOf(const Document& doc, int canvasWidthPx, int canvasHeightPx) {
    if (const std::optional<Extent> e = liveExtentOf(doc)) return *e;
    Extent e;
    e.MaxX = canvasWidthPx;
    e.MaxY = canvasHeightPx;
    return e;
}

Extent tableExtentFrom(const Extent& d, std::int32_t tableWidthMm, std::int32_t tableHeightMm) {
    Extent e = d;
    // MinX and MaxY are kept. Example: MinX 10 and MaxY 200 with a 400 x 300 table give MaxX 410
    // and MinY -100.
    e.MaxX = d.MinX + tableWidthMm;
    e.MinY = d.MaxY - tableHeightMm;
    return e;
}

ZoomResult zoomAbout(const ViewTransform& v, double factor, PixelPoint pivot, PixelPoint anchor) {
    // px, py (and ax, ay) are the drawing coordinates of the pixel, with py
    // minus the drawing Y; both held in single precision.
    const float px = static_cast<float>((pivot.x - v.OriginX) / v.Scale);
    const float py = static_cast<float>((pivot.y - v.OriginY) / v.Scale);
    const float ax = static_cast<float>((anchor.x - v.OriginX) / v.Scale);
    const float ay = static_cast<float>((anchor.y - v.OriginY) / v.Scale);
    ZoomResult r;
    r.View.Scale = v.Scale * factor;
    const double s = r.View.Scale;
    // Example: Scale 2, origin (100, 300), pivot (200, 100), factor 2: px 50, py -100, new scale
    // 4, origin (0, 500), and the pivot maps back to (200, 100).
    r.View.OriginX = roundToInt32(pivot.x - s * px);
    r.View.OriginY = roundToInt32(pivot.y - py * s);
    r.Pivot = {roundToInt32(r.View.OriginX + px * s), roundToInt32(r.View.OriginY + py * s)};
    r.Anchor = {roundToInt32(r.View.OriginX + ax * s), roundToInt32(r.View.OriginY + ay * s)};
    return r;
}

std::optional<StartMarker> startMarkerOf(const Shape& s, const ViewTransform& v) {
    if (s.PointCount < 2 || s.Points.size() < 3) return std::nullopt;
    const PointD& p1 = s.Points[1];
    const PointD& p2 = s.Points[2];
    const double d = std::hypot(p2.X - p1.X, p2.Y - p1.Y);
    // Zero, NaN and infinite lengths are refused, so the division below is always by a finite
    // positive length.
    if (!(d > 0.0) || !std::isfinite(d)) return std::nullopt;
    StartMarker m;
    m.First = toPixel(v, p1.X, p1.Y);
    // The 30-pixel offset is not multiplied by Scale, so the line keeps its length at any zoom.
    // Example: p1 (0, 0), p2 (3, 4), scale 10, origin (0, 0): d is 5 and the end is (18, -24).
    m.DirectionEnd = {roundToInt32(v.OriginX + 30.0 * (p2.X - p1.X) / d + p1.X * v.Scale),
                      roundToInt32(v.OriginY - 30.0 * (p2.Y - p1.Y) / d - p1.Y * v.Scale)};
    return m;
}

}  // namespace lasmira

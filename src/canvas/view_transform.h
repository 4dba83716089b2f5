// The mapping between drawing millimetres (Y up) and canvas pixels (y down):
//   pixel x = ViewOriginX + ViewScale * X,  pixel y = ViewOriginY - ViewScale * Y.
#pragma once

#include <cstdint>
#include <optional>

#include "model/drawing.h"

namespace lasmira {

// The view values a fit produces.
struct ViewFit {
    double Scale = 1.0;        // pixels per mm
    std::int32_t OriginX = 0;  // canvas pixel of the drawing origin
    std::int32_t OriginY = 0;
    friend bool operator==(const ViewFit&, const ViewFit&) = default;
};

// The view that makes `extent` fill a canvas of widthPx x heightPx pixels:
// a 25-pixel margin at the left and top, one extra millimetre added to each
// span, the smaller of the two axis scales; the drawing's top-left corner
// lands on pixel (25, 25). Origins are rounded halves to even.
ViewFit fitExtent(const Extent& extent, int widthPx, int heightPx);

// FitView: fits doc.DrawingExtent and stores the result in the document's
// ViewScale, ViewOriginX and ViewOriginY.
void FitView(Document& doc, int widthPx, int heightPx);

// The work-table outline (Shape6) around the table hung from the extent's
// top-left corner, in canvas pixels: 2 pixels outside on every side.
struct PixelRect {
    double Left = 0.0, Top = 0.0, Width = 0.0, Height = 0.0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};
PixelRect tableOutline(const Document& doc, std::int32_t tableWidthMm, std::int32_t tableHeightMm);

// The view values of a document, copied for a batch of conversions.
struct ViewTransform {
    double Scale = 1.0;
    std::int32_t OriginX = 0;
    std::int32_t OriginY = 0;

    static ViewTransform of(const Document& doc) {
        return {doc.ViewScale, doc.ViewOriginX, doc.ViewOriginY};
    }
    double pixelX(double x) const { return OriginX + Scale * x; }
    double pixelY(double y) const { return OriginY - Scale * y; }
    // Drawing coordinates of a pixel, in single precision (pointer events
    // deliver single-precision pixel positions).
    float drawingX(double px) const { return static_cast<float>((px - OriginX) / Scale); }
    float drawingY(double py) const { return static_cast<float>(-(py - OriginY) / Scale); }
};

// Nearest pixel of a drawing point, halves to even.
struct PixelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};
PixelPoint toPixel(const ViewTransform& v, double x, double y);

// ComputeDrawingExtent: the extent of every shape that is not deleted
// (hidden shapes count) and every bitmap that is not deleted. An empty
// drawing yields the canvas's own pixel size taken as millimetres.
Extent drawingExtentOf(const Document& doc, int canvasWidthPx, int canvasHeightPx);
// The same extent without the empty drawing's stand-in: nothing when no
// shape or bitmap is left.
std::optional<Extent> liveExtentOf(const Document& doc);

// The work table hung from the extent's top-left corner (what "台面全景" fits).
Extent tableExtentFrom(const Extent& drawing, std::int32_t tableWidthMm,
                       std::int32_t tableHeightMm);

// Zoom by `factor` about the pixel (pivotX, pivotY): the pivot's and the
// anchor's drawing positions are held in single precision, the scale is
// multiplied, the origin chosen so that the pivot stays put, and pivot and
// anchor are mapped back with the new view (all pixels halves to even).
struct ZoomResult {
    ViewTransform View;
    PixelPoint Pivot;
    PixelPoint Anchor;
};
ZoomResult zoomAbout(const ViewTransform& v, double factor, PixelPoint pivot, PixelPoint anchor);

// The start marker of a shape: its first vertex in pixels and the end of a
// 30-pixel direction line towards the second vertex. Nothing when the shape
// has fewer than two vertices or its first segment has length 0.
struct StartMarker {
    PixelPoint First;
    PixelPoint DirectionEnd;
    friend bool operator==(const StartMarker&, const StartMarker&) = default;
};
std::optional<StartMarker> startMarkerOf(const Shape& s, const ViewTransform& v);

}  // namespace lasmira

// The mapping between drawing millimetres (Y up) and canvas pixels (y down):
//   pixel x = ViewOriginX + ViewScale * X,  pixel y = ViewOriginY - ViewScale * Y.
#pragma once

#include <cstdint>

#include "model/drawing.h"

namespace lasmira {

// The view values a fit produces.
struct ViewFit {
    double Scale = 1.0;   // pixels per mm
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

}  // namespace lasmira

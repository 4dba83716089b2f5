#include "canvas/view_transform.h"

#include "model/numeric.h"

namespace lasmira {

ViewFit fitExtent(const Extent& e, int widthPx, int heightPx) {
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

PixelRect tableOutline(const Document& doc, std::int32_t tableWidthMm,
                       std::int32_t tableHeightMm) {
    PixelRect r;
    r.Left = doc.ViewOriginX + doc.ViewScale * doc.DrawingExtent.MinX - 2.0;
    r.Top = doc.ViewOriginY - doc.ViewScale * doc.DrawingExtent.MaxY - 2.0;
    r.Width = tableWidthMm * doc.ViewScale + 4.0;
    r.Height = tableHeightMm * doc.ViewScale + 4.0;
    return r;
}

}  // namespace lasmira

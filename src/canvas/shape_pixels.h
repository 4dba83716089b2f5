// Shapes as canvas pixels: the cheap visibility test by bounding box and
// the conversion of a shape's vertices into a reused point buffer, ready for
// a polyline call. Templated on the point type so the painter's own point
// type (two ints) is filled directly, without a copy.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "canvas/view_transform.h"
#include "model/drawing.h"
#include "model/segment_clip.h"

namespace lasmira {

// Pixel coordinates up to this magnitude are drawn as they are; a shape
// reaching beyond (a view zoomed in very far) has its segments clipped first,
// so the painter never sees coordinates it cannot represent.
inline constexpr double SafePixelRange = 4194304.0;  // 2^22
// Pixels drawn outside the canvas still touch it with a wide pen.
inline constexpr double VisibleMargin = 4.0;

// The vertices a shape really holds (a damaged file may claim more).
inline std::int32_t heldVertexCount(const Shape& s) {
    const auto held = static_cast<std::int32_t>(s.Points.size()) - 1;
    return std::min(s.PointCount, held);
}

// Whether the shape's bounding box meets the canvas of w x h pixels.
inline bool boxVisible(const Shape& s, const ViewTransform& v, int w, int h) {
    const double left = v.pixelX(s.MinX), right = v.pixelX(s.MaxX);
    const double top = v.pixelY(s.MaxY), bottom = v.pixelY(s.MinY);
    return right >= -VisibleMargin && left <= w + VisibleMargin && bottom >= -VisibleMargin &&
           top <= h + VisibleMargin;
}

// Converts shape s to pixel polylines and hands each run to onRun(const Pt*,
// int count). A shape whose box misses the canvas costs no per-vertex work.
// Normally the whole shape is one run of its vertices at their nearest
// pixels, as they are (no closing segment); far beyond the canvas each
// segment is clipped and drawn on its own. Returns the number of runs.
template <class Pt, class Emit>
int shapeToPixels(const Shape& s, const ViewTransform& v, int w, int h, std::vector<Pt>& buf,
                  Emit&& onRun) {
    const std::int32_t n = heldVertexCount(s);
    if (n < 1 || !boxVisible(s, v, w, h)) return 0;
    const double left = v.pixelX(s.MinX), right = v.pixelX(s.MaxX);
    const double top = v.pixelY(s.MaxY), bottom = v.pixelY(s.MinY);
    const auto un = static_cast<std::size_t>(n);
    if (buf.size() < un) buf.resize(un);
    const PointD* p = s.Points.data() + 1;
    if (left >= -SafePixelRange && right <= SafePixelRange && top >= -SafePixelRange &&
        bottom <= SafePixelRange) {
        const double sc = v.Scale, ox = v.OriginX, oy = v.OriginY;
        Pt* out = buf.data();
        for (std::size_t i = 0; i < un; ++i) {
            // lrint rounds in the current mode: to nearest, halves to even.
            out[i] = Pt(static_cast<int>(std::lrint(ox + sc * p[i].X)),
                        static_cast<int>(std::lrint(oy - sc * p[i].Y)));
        }
        onRun(static_cast<const Pt*>(out), static_cast<int>(n));
        return 1;
    }
    int runs = 0;
    const double m = 2.0 * VisibleMargin;
    for (std::size_t i = 1; i < un; ++i) {
        double ax = v.pixelX(p[i - 1].X), ay = v.pixelY(p[i - 1].Y);
        double bx = v.pixelX(p[i].X), by = v.pixelY(p[i].Y);
        if (!clipSegment(ax, ay, bx, by, -m, -m, w + m, h + m)) continue;
        buf[0] = Pt(static_cast<int>(std::lrint(ax)), static_cast<int>(std::lrint(ay)));
        buf[1] = Pt(static_cast<int>(std::lrint(bx)), static_cast<int>(std::lrint(by)));
        onRun(static_cast<const Pt*>(buf.data()), 2);
        ++runs;
    }
    return runs;
}

}  // namespace lasmira

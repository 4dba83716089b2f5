/*
 * Draws a JobEstimate's segments onto a white image, using one pen per kind and a speed colour for
 * cut moves. The drawing is scaled so the job's bounds, widened to include the start point, fill
 * the width between fixed margins. Asking for fewer segments than the job has draws a partial
 * replay and marks where it stops.
 */
#include "job/preview.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace lasmira {

// Hue falls linearly with v / vmax, clamped to [0, 1]: v 5 under vmax 10 gives hue 120 (green),
// and a vmax of zero or below gives blue.
QColor speedColor(double v, double vmax) {
    double f = vmax > 0.0 ? v / vmax : 0.0;
    f = std::clamp(f, 0.0, 1.0);
    // Hue 240 (blue) for standing still down to 0 (red) at full speed.
    return QColor::fromHsv(static_cast<int>(std::lround(240.0 * (1.0 - f))), 230, 220);
}

QImage renderJobPreview(const JobEstimate& job, const PreviewOptions& options) {
    const int margin = 12;
    // The width is clamped to 40–20000 px, so the drawable area is at least 16 px wide.
    const int width = std::clamp(options.WidthPx, 2 * margin + 16, 20000);
    Extent b = job.Bounds;
    // The start point is always in the picture.
    b.MaxX = std::max(b.MaxX, 0.0);
    b.MinX = std::min(b.MinX, 0.0);
    b.MaxY = std::max(b.MaxY, 0.0);
    b.MinY = std::min(b.MinY, 0.0);
    // The floor keeps a job that is a single point or a straight line from dividing by zero.
    const double spanX = std::max(b.MaxX - b.MinX, 1e-3);
    const double spanY = std::max(b.MaxY - b.MinY, 1e-3);
    double scale = (width - 2 * margin) / spanX;
    int height = static_cast<int>(std::ceil(spanY * scale)) + 2 * margin;
    // With width 800 and spans of 100 by 50 mm, the scale is 7.76 px/mm and the height is 412 px.
    // A taller result is capped and the scale shrunk so the Y span fits, after which the X span no
    // longer fills the width.
    if (height > options.MaxHeightPx) {
        height = std::max(options.MaxHeightPx, 2 * margin + 16);
        scale = std::min(scale, (height - 2 * margin) / spanY);
    }
    height = std::max(height, 2 * margin + 16);

    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    auto px = [&](const PointD& pt) {
        // Y is flipped so it grows upwards in the picture.
        return QPointF(margin + (pt.X - b.MinX) * scale, height - margin - (pt.Y - b.MinY) * scale);
    };

    QPen idle(QColor(160, 160, 160), 0.8, Qt::DashLine);
    QPen runInOut(QColor(120, 200, 120), 1.0);
    QPen sweep(QColor(215, 215, 215), 1.0);
    QPen burn(QColor(0, 0, 0), 1.2);
    const std::size_t count = std::min(options.Segments, job.Segments.size());
    for (std::size_t i = 0; i < count; ++i) {
        const TraceSegment& s = job.Segments[i];
        switch (s.Kind) {
            case TraceKind::Idle:
                p.setPen(idle);
                break;
            case TraceKind::RunInOut:
                p.setPen(runInOut);
                break;
            case TraceKind::Sweep:
                p.setPen(sweep);
                break;
            case TraceKind::Burn:
                p.setPen(burn);
                break;
            case TraceKind::Cut:
                p.setPen(QPen(speedColor(s.Speed, s.MaxSpeed), 1.6));
                break;
        }
        p.drawLine(px(s.From), px(s.To));
    }
    p.setPen(QPen(QColor(220, 30, 30), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(px({0.0, 0.0}), 4.0, 4.0);
    // Where the replay stands.
    if (count > 0 && count < job.Segments.size()) {
        p.setPen(QPen(QColor(220, 30, 30), 2.0));
        p.drawEllipse(px(job.Segments[count - 1].To), 3.0, 3.0);
    }
    p.end();
    return image;
}

}  // namespace lasmira

// Clipping a segment to an axis-parallel rectangle (Liang-Barsky), shared by
// the plotter importer's clipping window and the canvas's far-zoom drawing.
#pragma once

#include <algorithm>

namespace lasmira {

// Clips a..b to [xmin, xmax] x [ymin, ymax]. False when nothing is left.
// An end that lies inside keeps its exact value.
inline bool clipSegment(double& ax, double& ay, double& bx, double& by, double xmin,
                        double ymin, double xmax, double ymax) {
    double t0 = 0.0, t1 = 1.0;
    const double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - xmin, xmax - ax, ay - ymin, ymax - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    const double ax0 = ax, ay0 = ay;
    if (t0 > 0.0) {
        ax = ax0 + t0 * dx;
        ay = ay0 + t0 * dy;
    }
    if (t1 < 1.0) {
        bx = ax0 + t1 * dx;
        by = ay0 + t1 * dy;
    }
    return true;
}

}  // namespace lasmira

// The curve functions of the geometry service as the drawing tools see
// them: arcs and ellipses turned into polylines, and the few angle helpers
// the tools' prompts need. The geometry service implements it; modules that
// link only the model get it passed in.
#pragma once

#include "model/drawing.h"

namespace lasmira {

// Circle or arc: angles in radians counter-clockwise from +X; the arc runs
// counter-clockwise from StartAngle to EndAngle; equal angles: full circle.
struct ArcSpec {
    double CenterX = 0.0, CenterY = 0.0, Radius = 0.0, StartAngle = 0.0, EndAngle = 0.0;
};

// Ellipse: the point at parameter t is (CenterX + A cos t, CenterY + B sin t).
struct EllipseSpec {
    double CenterX = 0.0, CenterY = 0.0, SemiAxisA = 0.0, SemiAxisB = 0.0, StartParam = 0.0,
           EndParam = 0.0, Reserved = 0.0;
};

class CurveService {
public:
    virtual ~CurveService() = default;
    // Fill shape.Points / PointCount; PointCount <= 1 means the shape is dropped.
    virtual void BuildArc(const ArcSpec& arc, Shape& shape) = 0;
    virtual void BuildEllipse(const EllipseSpec& ellipse, Shape& shape) = 0;
    // The point of the ellipse at parameter t.
    virtual PointD EllipsePoint(double cx, double cy, double a, double b, double reserved,
                                double t) const = 0;
    // The parameter whose point lies in direction `angle` for the axis ratio B / A.
    virtual double PolarToParam(double angle, double ratioBA) const = 0;
    // The angle of (x, y) about (cx, cy), radians in [0, 2π).
    virtual double PointAngle(double cx, double cy, double x, double y) const = 0;
};

}  // namespace lasmira

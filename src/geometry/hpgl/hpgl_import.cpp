#include "geometry/hpgl/hpgl_import.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "geometry/curves.h"
#include "geometry/hpgl/hpgl_lexer.h"
#include "geometry/shape_sink.h"
#include "model/segment_clip.h"

namespace lasmira::hpgl {

namespace {

constexpr double DegToRad = curves::Pi / 180.0;
// P2 when the file sets no P1/P2 (plotter units): an 840 x 1188 mm sheet.
constexpr PointD DefaultP1{0.0, 0.0};
constexpr PointD DefaultP2{33600.0, 47520.0};
// Scale factors beyond this are treated as a damaged SC or IP.
constexpr double MaxScale = 1e9;
// Arc points one import may compute, drawn or not (arcs outside the window
// append nothing, so the shape sink's vertex budget cannot stop a file of
// huge invisible circles); past it the import stops.
constexpr std::size_t MaxArcPoints = 40'000'000;

bool finite(PointD p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

class Interpreter {
public:
    Interpreter(ShapeSink& sink, ImportReport* report) : sink_(sink), report_(report) {
        initialise();
    }

    void run(std::span<const std::uint8_t> data) {
        Lexer lexer(data);
        Command cmd;
        while (!sink_.full() && arcWork_ <= MaxArcPoints && lexer.next(cmd)) {
            const std::string name(cmd.name, 2);
            if (cmd.malformed) {
                if (report_) report_->countSkipped(name + " (malformed)");
                continue;
            }
            const bool acted = execute(cmd);
            if (report_) {
                if (acted)
                    report_->countRead(name);
                else
                    report_->countSkipped(name);
            }
        }
        if (report_) {
            // What was never looked at: the shape limit or the arc budget
            // stopped the reading.
            if (sink_.full()) report_->notes.push_back("stopped at the shape limit");
            if (arcWork_ > MaxArcPoints) report_->notes.push_back("stopped: too many arc points");
        }
        closeSubpolygon();
        sink_.finish();
    }

private:
    // --- state -----------------------------------------------------------

    void initialise() {
        pos_ = {0.0, 0.0};
        penDown_ = false;
        relative_ = false;
        p1_ = DefaultP1;
        p2_ = DefaultP2;
        rotation_ = 0;
        scalingOff();
        hasWindow_ = false;
        polygonMode_ = false;
        polyDrawn_ = false;
    }

    void scalingOff() {
        sx_ = sy_ = 1.0;
        ox_ = oy_ = 0.0;
    }

    // User units to plotter units (unrotated frame), and back.
    PointD toPlot(double u, double v) const { return {u * sx_ + ox_, v * sy_ + oy_}; }
    PointD delta(double du, double dv) const { return {du * sx_, dv * sy_}; }

    // Plotter units (unrotated) to millimetres on the drawing.
    PointD toMm(PointD f) const {
        PointD r = f;
        switch (rotation_) {
            case 90:
                r = {-f.Y, f.X};
                break;
            case 180:
                r = {-f.X, -f.Y};
                break;
            case 270:
                r = {f.Y, -f.X};
                break;
            default:
                break;
        }
        return {r.X / UnitsPerMm, r.Y / UnitsPerMm};
    }

    // --- drawing -----------------------------------------------------------

    // Clips a..b to the window; false when nothing is left.
    bool clip(PointD& a, PointD& b) const {
        if (!hasWindow_) return true;
        return clipSegment(a.X, a.Y, b.X, b.Y, wx0_, wy0_, wx1_, wy1_);
    }

    void segment(PointD a, PointD b, std::string_view kind = "Polyline") {
        if (polygonMode_ && !polyDrawn_) {
            polyStart_ = a;
            polyDrawn_ = true;
        }
        if (!clip(a, b)) return;
        const PointD ma = toMm(a), mb = toMm(b);
        if (!finite(ma) || !finite(mb)) return;
        sink_.lineTo(ma, mb, layer_, kind);
    }

    // Moves or draws to `target` (plotter units) with the current pen.
    void goTo(PointD target) {
        if (!finite(target)) return;
        if (penDown_) {
            segment(pos_, target);
        } else if (polygonMode_) {
            // A pen-up move inside polygon mode starts a new subpolygon.
            closeSubpolygon();
        }
        pos_ = target;
    }

    void closeSubpolygon() {
        if (polygonMode_ && polyDrawn_ && !(pos_ == polyStart_)) segment(pos_, polyStart_);
        polyDrawn_ = false;
    }

    // Points of an arc about centre `c` (plotter units) with radius r in
    // user units, from angle a0 over `sweep` radians, the first point left
    // out. The linear part of the scaling turns circles into ellipses.
    std::vector<PointD> arcPoints(PointD c, double r, double a0, double sweep) {
        const double scale = std::max(std::fabs(sx_), std::fabs(sy_));
        const int n = curves::stepCount(r * scale / UnitsPerMm, sweep);
        arcWork_ += static_cast<std::size_t>(n);
        std::vector<PointD> out;
        out.reserve(static_cast<std::size_t>(n));
        for (int i = 1; i <= n; ++i) {
            const double t = a0 + sweep * i / n;
            out.push_back({c.X + r * std::cos(t) * sx_, c.Y + r * std::sin(t) * sy_});
        }
        return out;
    }

    // Radius (user units) and angle of the current position about c.
    bool polarAbout(PointD c, double& r, double& a0) const {
        const double du = (pos_.X - c.X) / sx_, dv = (pos_.Y - c.Y) / sy_;
        r = std::hypot(du, dv);
        a0 = std::atan2(dv, du);
        return std::isfinite(r) && r > 0.0;
    }

    void arc(PointD c, double sweepDeg) {
        if (!finite(c) || !std::isfinite(sweepDeg)) return;
        double r = 0.0, a0 = 0.0;
        if (!polarAbout(c, r, a0)) return;
        const double sweep = std::clamp(sweepDeg, -360.0, 360.0) * DegToRad;
        if (sweep == 0.0) return;
        if (!penDown_) {
            // Nothing is drawn: the pen only moves to the arc's end.
            goTo({c.X + r * std::cos(a0 + sweep) * sx_, c.Y + r * std::sin(a0 + sweep) * sy_});
            return;
        }
        for (const PointD& p : arcPoints(c, r, a0, sweep)) goTo(p);
    }

    // Arc from the current position through `mid` to `end` (plotter units).
    void threePointArc(PointD mid, PointD end) {
        if (!finite(mid) || !finite(end)) return;
        if (!penDown_) {
            goTo(end);
            return;
        }
        // Work in user units, where the arc is circular.
        auto user = [&](PointD f) { return PointD{(f.X - ox_) / sx_, (f.Y - oy_) / sy_}; };
        const PointD a = user(pos_), b = user(mid), e = user(end);
        const double d = 2.0 * (a.X * (b.Y - e.Y) + b.X * (e.Y - a.Y) + e.X * (a.Y - b.Y));
        const double scale = std::max({std::fabs(a.X), std::fabs(a.Y), std::fabs(b.X),
                                       std::fabs(b.Y), std::fabs(e.X), std::fabs(e.Y), 1.0});
        if (std::fabs(d) <= 1e-12 * scale * scale) {
            goTo(end);  // collinear: a straight line
            return;
        }
        const double a2 = a.X * a.X + a.Y * a.Y, b2 = b.X * b.X + b.Y * b.Y,
                     e2 = e.X * e.X + e.Y * e.Y;
        const PointD cu{(a2 * (b.Y - e.Y) + b2 * (e.Y - a.Y) + e2 * (a.Y - b.Y)) / d,
                        (a2 * (e.X - b.X) + b2 * (a.X - e.X) + e2 * (b.X - a.X)) / d};
        const double a0 = std::atan2(a.Y - cu.Y, a.X - cu.X);
        const double am = std::atan2(b.Y - cu.Y, b.X - cu.X);
        const double ae = std::atan2(e.Y - cu.Y, e.X - cu.X);
        const double toEnd = curves::ccwSweep(a0, ae);
        const double toMid = curves::ccwSweep(a0, am);
        const double sweep = toMid < toEnd ? toEnd : -(curves::TwoPi - toEnd);
        const double r = std::hypot(a.X - cu.X, a.Y - cu.Y);
        std::vector<PointD> pts = arcPoints(toPlot(cu.X, cu.Y), r, a0, sweep);
        if (!pts.empty()) pts.back() = end;
        for (const PointD& p : pts) goTo(p);
    }

    // A closed outline drawn whatever the pen state; the pen stays where it
    // was.
    void closedShape(const std::vector<PointD>& pts, std::string_view kind) {
        closeSubpolygon();
        sink_.finish();
        for (std::size_t i = 1; i < pts.size(); ++i) segment(pts[i - 1], pts[i], kind);
        sink_.finish();
        polyDrawn_ = false;
    }

    void circle(double r) {
        if (!std::isfinite(r) || r == 0.0) return;
        // A negative radius starts the circle at 180 degrees.
        const double a0 = r < 0 ? curves::Pi : 0.0;
        r = std::fabs(r);
        std::vector<PointD> pts{{pos_.X + std::cos(a0) * r * sx_, pos_.Y + std::sin(a0) * r * sy_}};
        const std::vector<PointD> arcPts = arcPoints(pos_, r, a0, curves::TwoPi);
        pts.insert(pts.end(), arcPts.begin(), arcPts.end());
        pts.back() = pts.front();
        closedShape(pts, "Circle");
    }

    void wedge(double r, double startDeg, double sweepDeg) {
        if (!std::isfinite(r) || r == 0.0 || !std::isfinite(startDeg) || !std::isfinite(sweepDeg))
            return;
        const double sweep = std::clamp(sweepDeg, -360.0, 360.0) * DegToRad;
        double a0 = startDeg * DegToRad;
        if (r < 0) {
            r = -r;
            a0 += curves::Pi;
        }
        if (sweep == 0.0) return;
        const PointD first{pos_.X + std::cos(a0) * r * sx_, pos_.Y + std::sin(a0) * r * sy_};
        std::vector<PointD> pts;
        const bool full = std::fabs(sweep) >= curves::TwoPi;
        if (!full) pts.push_back(pos_);
        pts.push_back(first);
        const std::vector<PointD> arcPts = arcPoints(pos_, r, a0, sweep);
        pts.insert(pts.end(), arcPts.begin(), arcPts.end());
        if (full) {
            pts.back() = first;
        } else {
            pts.push_back(pos_);
        }
        closedShape(pts, "Polyline");
    }

    void rectangle(PointD corner) {
        if (!finite(corner)) return;
        const PointD a = pos_;
        closedShape({a, {corner.X, a.Y}, corner, {a.X, corner.Y}, a}, "Polyline");
    }

    // --- commands ------------------------------------------------------------

    // Coordinate pairs of PU, PD, PA, PR: absolute or relative per mode.
    void pairs(const std::vector<double>& p) {
        for (std::size_t i = 0; i + 1 < p.size(); i += 2) {
            const PointD target = relative_ ? PointD{pos_.X + delta(p[i], p[i + 1]).X,
                                                     pos_.Y + delta(p[i], p[i + 1]).Y}
                                            : toPlot(p[i], p[i + 1]);
            goTo(target);
        }
    }

    void penUp() {
        penDown_ = false;
        // Inside polygon mode the next pen-up move closes the subpolygon.
        if (!polygonMode_) sink_.finish();
    }

    void setScaling(const std::vector<double>& p) {
        if (p.empty()) {
            scalingOff();
            return;
        }
        if (p.size() < 4) return;
        const int type = p.size() >= 5 ? static_cast<int>(p[4]) : 0;
        double sx = 0, sy = 0, ox = 0, oy = 0;
        const double w = p2_.X - p1_.X, h = p2_.Y - p1_.Y;
        if (type == 2) {
            // SC xmin, xfactor, ymin, yfactor, 2: plotter units per user unit.
            sx = p[1];
            sy = p[3];
            ox = p1_.X - p[0] * sx;
            oy = p1_.Y - p[2] * sy;
        } else {
            const double uw = p[1] - p[0], uh = p[3] - p[2];
            if (uw == 0.0 || uh == 0.0) return;
            sx = w / uw;
            sy = h / uh;
            if (type == 1) {
                // Isotropic: the smaller scale on both axes, the spare room
                // shared out by the left and bottom percentages.
                const double s = std::min(std::fabs(sx), std::fabs(sy));
                sx = std::copysign(s, sx);
                sy = std::copysign(s, sy);
                const double left = p.size() >= 6 ? p[5] : 50.0;
                const double bottom = p.size() >= 7 ? p[6] : 50.0;
                ox = p1_.X + (w - sx * uw) * left / 100.0 - p[0] * sx;
                oy = p1_.Y + (h - sy * uh) * bottom / 100.0 - p[2] * sy;
            } else {
                ox = p1_.X - p[0] * sx;
                oy = p1_.Y - p[2] * sy;
            }
        }
        if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(ox) || !std::isfinite(oy) ||
            sx == 0.0 || sy == 0.0 || std::fabs(sx) > MaxScale || std::fabs(sy) > MaxScale ||
            std::fabs(sx) < 1.0 / MaxScale || std::fabs(sy) < 1.0 / MaxScale)
            return;
        sx_ = sx;
        sy_ = sy;
        ox_ = ox;
        oy_ = oy;
    }

    void setP1P2(const std::vector<double>& p) {
        if (p.empty()) {
            p1_ = DefaultP1;
            p2_ = DefaultP2;
        } else if (p.size() >= 4) {
            p1_ = {p[0], p[1]};
            p2_ = {p[2], p[3]};
        } else if (p.size() >= 2) {
            const PointD size{p2_.X - p1_.X, p2_.Y - p1_.Y};
            p1_ = {p[0], p[1]};
            p2_ = {p[0] + size.X, p[1] + size.Y};
        } else {
            return;
        }
        scalingOff();
    }

    void setWindow(const std::vector<double>& p) {
        PointD a, b;
        if (p.size() >= 4) {
            a = {p[0], p[1]};
            b = {p[2], p[3]};
        } else if (!p.empty()) {
            return;
        } else if (hasPage_) {
            // The hard-clip limits: the page, seen from the turned axes.
            const bool turned = rotation_ == 90 || rotation_ == 270;
            a = {0.0, 0.0};
            b = turned ? PointD{pageWidth_, pageLength_} : PointD{pageLength_, pageWidth_};
        } else {
            // No page size: nothing to clip to.
            hasWindow_ = false;
            return;
        }
        wx0_ = std::min(a.X, b.X);
        wx1_ = std::max(a.X, b.X);
        wy0_ = std::min(a.Y, b.Y);
        wy1_ = std::max(a.Y, b.Y);
        hasWindow_ = true;
        sink_.finish();
    }

    // False for a command this reader does not act on.
    bool execute(const Command& c) {
        const auto& p = c.params;
        auto param = [&](std::size_t i, double dflt) { return i < p.size() ? p[i] : dflt; };

        if (c.is("PU")) {
            penUp();
            pairs(p);
        } else if (c.is("PD")) {
            penDown_ = true;
            pairs(p);
        } else if (c.is("PA")) {
            relative_ = false;
            pairs(p);
        } else if (c.is("PR")) {
            relative_ = true;
            pairs(p);
        } else if (c.is("PE")) {
            encodedPolyline(c.data);
        } else if (c.is("SP")) {
            closeSubpolygon();
            sink_.finish();
            const double pen = param(0, 0.0);
            layer_ = static_cast<std::uint8_t>(std::clamp(pen - 1.0, 0.0, 7.0));
        } else if (c.is("CI")) {
            if (!p.empty()) circle(p[0]);
        } else if (c.is("AA")) {
            if (p.size() >= 3) arc(toPlot(p[0], p[1]), p[2]);
        } else if (c.is("AR")) {
            if (p.size() >= 3)
                arc({pos_.X + delta(p[0], p[1]).X, pos_.Y + delta(p[0], p[1]).Y}, p[2]);
        } else if (c.is("AT")) {
            if (p.size() >= 4) threePointArc(toPlot(p[0], p[1]), toPlot(p[2], p[3]));
        } else if (c.is("RT")) {
            if (p.size() >= 4) {
                const PointD d1 = delta(p[0], p[1]), d2 = delta(p[2], p[3]);
                threePointArc({pos_.X + d1.X, pos_.Y + d1.Y}, {pos_.X + d2.X, pos_.Y + d2.Y});
            }
        } else if (c.is("EA") || c.is("RA")) {
            if (p.size() >= 2) rectangle(toPlot(p[0], p[1]));
        } else if (c.is("ER") || c.is("RR")) {
            if (p.size() >= 2)
                rectangle({pos_.X + delta(p[0], p[1]).X, pos_.Y + delta(p[0], p[1]).Y});
        } else if (c.is("EW") || c.is("WG")) {
            if (p.size() >= 3) wedge(p[0], p[1], p[2]);
        } else if (c.is("PM")) {
            const int mode = static_cast<int>(param(0, 0.0));
            if (mode == 0) {
                sink_.finish();
                polygonMode_ = true;
                polyDrawn_ = false;
            } else if (mode == 1 || mode == 2) {
                closeSubpolygon();
                sink_.finish();
                if (mode == 2) polygonMode_ = false;
            }
        } else if (c.is("SC")) {
            setScaling(p);
        } else if (c.is("IP")) {
            setP1P2(p);
        } else if (c.is("IW")) {
            setWindow(p);
        } else if (c.is("PS")) {
            // PS length (along X), width (along Y); without them, no page.
            hasPage_ = p.size() >= 1 && p[0] > 0.0;
            pageLength_ = param(0, 0.0);
            pageWidth_ = p.size() >= 2 && p[1] > 0.0 ? p[1] : pageLength_;
        } else if (c.is("RO")) {
            const double r = param(0, 0.0);
            if (r == 0.0 || r == 90.0 || r == 180.0 || r == 270.0) {
                sink_.finish();
                rotation_ = static_cast<int>(r);
            }
        } else if (c.is("IN")) {
            closeSubpolygon();
            sink_.finish();
            initialise();
        } else if (c.is("DF")) {
            relative_ = false;
            scalingOff();
            hasWindow_ = false;
        } else if (c.is("PG")) {
            closeSubpolygon();
            sink_.finish();
        } else {
            // Everything else is skipped.
            return false;
        }
        return true;
    }

    // --- PE: polyline encoded -------------------------------------------------

    // Coordinates, pen numbers and fraction counts are signed integers in
    // base 64 (default) or base 32 (after the '7' flag), least significant
    // digit first; the last digit of a number is taken from the terminator
    // range. Coordinates are relative unless the '=' flag precedes the pair;
    // '<' moves the pen up to the next pair; '>' sets the binary fraction
    // bits; ':' selects a pen.
    void encodedPolyline(std::span<const std::uint8_t> d) {
        std::size_t i = 0;
        bool base32 = false;
        int fraction = 0;
        bool absoluteNext = false, penUpNext = false;
        bool ok = true;

        auto number = [&](long long& out) -> bool {
            unsigned long long v = 0, weight = 1;
            for (int digits = 0; i < d.size(); ++i) {
                std::uint8_t c = d[i];
                if (base32) c &= 0x7F;
                int digit = -1;
                bool last = false;
                if (base32) {
                    if (c >= 63 && c <= 94)
                        digit = c - 63;
                    else if (c >= 95 && c <= 126)
                        digit = c - 95, last = true;
                } else {
                    if (c >= 63 && c <= 126)
                        digit = c - 63;
                    else if (c >= 191 && c <= 254)
                        digit = c - 191, last = true;
                }
                if (digit < 0) {
                    // Spaces, control bytes, DEL and 128..160, 255 are
                    // ignored inside numbers; anything else breaks it.
                    if (c <= 32 || c == 127 || (c >= 128 && c <= 160) || c == 255) continue;
                    return false;
                }
                if (++digits > 10) return false;  // beyond 60 bits
                v += static_cast<unsigned long long>(digit) * weight;
                weight *= base32 ? 32u : 64u;
                if (last) {
                    ++i;
                    const long long mag = static_cast<long long>(v >> 1);
                    out = (v & 1u) ? -mag : mag;
                    return true;
                }
            }
            return false;
        };

        while (ok && i < d.size()) {
            const std::uint8_t raw = d[i];
            const std::uint8_t f = static_cast<std::uint8_t>(raw & 0x7F);
            const bool isValue = base32 ? (f >= 63 && f <= 126)
                                        : ((raw >= 63 && raw <= 126) || (raw >= 191 && raw <= 254));
            if (!isValue) {
                ++i;
                long long v = 0;
                switch (f) {
                    case ':':
                        if ((ok = number(v))) {
                            closeSubpolygon();
                            sink_.finish();
                            layer_ = static_cast<std::uint8_t>(
                                std::clamp(static_cast<double>(v) - 1.0, 0.0, 7.0));
                        }
                        break;
                    case '>':
                        if ((ok = number(v)))
                            fraction = static_cast<int>(std::clamp(v, -26LL, 26LL));
                        break;
                    case '<':
                        penUpNext = true;
                        break;
                    case '=':
                        absoluteNext = true;
                        break;
                    case '7':
                        base32 = true;
                        break;
                    default:
                        break;  // separators and noise
                }
                continue;
            }
            long long x = 0, y = 0;
            if (!(ok = number(x)) || !(ok = number(y))) break;
            const double scale = std::ldexp(1.0, -fraction);
            const double u = static_cast<double>(x) * scale, v = static_cast<double>(y) * scale;
            const PointD target = absoluteNext
                                      ? toPlot(u, v)
                                      : PointD{pos_.X + delta(u, v).X, pos_.Y + delta(u, v).Y};
            if (penUpNext) {
                penUp();
            } else {
                penDown_ = true;
            }
            goTo(target);
            absoluteNext = penUpNext = false;
        }
    }

    ShapeSink& sink_;
    ImportReport* report_ = nullptr;
    std::uint8_t layer_ = 0;
    bool penDown_ = false;
    bool relative_ = false;
    PointD pos_;
    double sx_ = 1, sy_ = 1, ox_ = 0, oy_ = 0;
    PointD p1_ = DefaultP1, p2_ = DefaultP2;
    int rotation_ = 0;
    bool hasWindow_ = false;
    bool hasPage_ = false;
    double pageLength_ = 0, pageWidth_ = 0;
    double wx0_ = 0, wy0_ = 0, wx1_ = 0, wy1_ = 0;
    bool polygonMode_ = false;
    bool polyDrawn_ = false;
    PointD polyStart_;
    std::size_t arcWork_ = 0;
};

}  // namespace

void importPlt(std::span<const std::uint8_t> data, std::vector<Shape>& shapes,
               const ProgressFn& progress, ImportReport* report) {
    ShapeSink sink(shapes, progress);
    if (report) report->format = "PLT";
    Interpreter(sink, report).run(data);
}

}  // namespace lasmira::hpgl

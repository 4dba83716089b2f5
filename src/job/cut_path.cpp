// Planning and writing one cut path: vertex filter, overcut, speed planning
// with look-ahead, the split of every segment into an accelerating and a
// decelerating move, and scribe runs.
#include <cmath>

#include "job/compiler_impl.h"
#include "model/numeric.h"

namespace lasmira::jobimpl {

namespace {

// Direction of one kept segment as a unit vector; a zero-length segment gets (0, 0), which the
// corner tests below read as "no direction".
struct Unit {
    double x = 0.0, y = 0.0;
};

// Quantises a speed value to the controller's step of 10 pulses per second.
float quantise(float v, double ppm) {
    // Rounds to the nearest whole number of 10-pulse steps and converts back to mm/s. For example,
    // v = 12.34 and ppm = 100 give 1234 / 10 = 123.4, which rounds to 123 and comes back as 12.3.
    return static_cast<float>(std::nearbyint(v * ppm / 10.0) * 10.0 / ppm);
}

}  // namespace

// Consumes PathBuffer[0..PathTop] with the parameters in PathParams, so setPathParams must come
// first. It resets PathTop before any early return, so the next path always starts empty.
void Compiler::flushPath() {
    const std::int32_t top = PathTop;
    PathTop = 0;
    if (top < 1) return;
    const std::vector<PointD>& P = PathBuffer;

    // Step 1: the vertices kept, with each segment's length and direction.
    std::vector<PointD> Q;
    std::vector<double> L;
    std::vector<Unit> U;
    // Keeps the invariant that L[i] and U[i] describe the segment Q[i] to Q[i+1], so Q always has
    // one entry more than L. Q is never empty here because P[0] goes in first.
    auto addVertex = [&](const PointD& p) {
        const PointD& a = Q.back();
        const double len = std::sqrt(sq(p.X - a.X) + sq(p.Y - a.Y));
        L.push_back(len);
        U.push_back(len > 0.0 ? Unit{(p.X - a.X) / len, (p.Y - a.Y) / len} : Unit{});
        Q.push_back(p);
    };
    Q.reserve(static_cast<std::size_t>(top) + 1);
    Q.push_back(P[0]);
    // A two-point path is tested against the node-spacing setting, a longer one against
    // MinVertexSpacingSq. Both comparisons are made in single precision.
    if (top == 1) {
        if (asSingle(sq(P[1].X - P[0].X) + sq(P[1].Y - P[0].Y)) > cfg_.NodeSpacingSq)
            addVertex(P[1]);
    } else {
        for (std::int32_t j = 1; j <= top; ++j) {
            const PointD& p = P[static_cast<std::size_t>(j)];
            const PointD& last = Q.back();
            if (asSingle(sq(p.X - last.X) + sq(p.Y - last.Y)) > MinVertexSpacingSq) addVertex(p);
            keepAlive();
        }
        const PointD& end = P[static_cast<std::size_t>(top)];
        // The last point is kept even when closer than the spacing to the previous kept vertex, so
        // the cut ends exactly where the path does.
        if (!(end == Q.back())) addVertex(end);
    }
    std::size_t N = L.size();
    if (N == 0) return;

    // Step 2: quantised speeds. A value that quantises to nothing takes the
    // smallest step, so no division below is by zero.
    const float minStep = static_cast<float>(10.0 / ppmX_);
    float vs = quantise(PathParams.StartSpeed, ppmX_);
    float a = quantise(PathParams.Accel, ppmX_);
    float vmax = quantise(PathParams.MaxSpeed, ppmX_);
    if (!(vmax > 0.0f)) vmax = minStep;
    if (!(a > 0.0f)) a = minStep;
    if (!(vs > 0.0f)) vs = minStep;
    if (vs > vmax) vs = vmax;
    // Throughout, (v² − A0) / K is the distance needed to reach speed v from the start speed, and
    // sqrt(K·L + v²) is the highest speed from which v is still reached within L.
    const float K = 250.0f * a;
    const float A0 = vs * vs;
    const std::int64_t maxWord = speedWord(vmax);

    // Bit 0 of Mode selects scribe mode.
    if ((PathParams.Mode & 1) == 1) {
        // Scribe mode: corner-free runs at constant speed.
        U.push_back(U[N - 1]);
        // Run-up length from start speed to vmax. For example, vs = 10, vmax = 100 and K = 10000
        // give (10000 − 100) / 10000 = 0.99 mm.
        const double Lr = (static_cast<double>(vmax) * vmax - A0) / K;
        auto writeRun = [&](std::size_t ra, std::size_t rb) {
            // A single-segment run shorter than 0.1 mm on both axes is not written at all.
            if (rb == ra + 1 && std::fabs(Q[rb].X - Q[ra].X) < 0.1 &&
                std::fabs(Q[rb].Y - Q[ra].Y) < 0.1)
                return;
            // The run-in point lies Lr behind Q[ra], opposite the run's first segment.
            const PointD R0{Q[ra].X + Lr * (Q[ra].X - Q[ra + 1].X) / L[ra],
                            Q[ra].Y + Lr * (Q[ra].Y - Q[ra + 1].Y) / L[ra]};
            moveTo(rec::RunInPoint, R0);
            // Speed records go out only before the path's first run.
            if (ra == 0) writeSpeedRecords(PathParams);
            moveTo(rec::RunIn, Q[ra]);
            code(rec::LaserOn);
            std::size_t last = ra;
            for (std::size_t k = ra + 1; k <= rb; ++k) {
                const std::int64_t dx = pulsesX(Q[k].X) - pulsesX(CurrentPos.X);
                const std::int64_t dy = pulsesY(Q[k].Y) - pulsesY(CurrentPos.Y);
                // A vertex within 5 pulses of CurrentPos on both axes is not written.
                if (std::llabs(dx) > 5 || std::llabs(dy) > 5) {
                    moveTo(rec::CutAccel, Q[k]);
                    last = k;
                }
                keepAlive();
            }
            code(rec::LaserOff);
            // Run out along the last segment written; when nothing after the
            // run's first vertex was written, along the run's first segment.
            Unit dir = U[ra];
            if (last > ra) {
                const double dx = Q[last].X - Q[last - 1].X;
                const double dy = Q[last].Y - Q[last - 1].Y;
                const double len = std::sqrt(dx * dx + dy * dy);
                if (len > 0.0) dir = {dx / len, dy / len};
            }
            // The run-out covers 0.975 of the run-up length.
            moveTo(rec::RunOut,
                   PointD{Q[last].X + 0.975 * Lr * dir.x, Q[last].Y + 0.975 * Lr * dir.y});
        };
        std::size_t g = 0;
        for (std::size_t j = 1; j <= N; ++j) {
            // A dot product below 0.83 is a turn of more than about 34 degrees, which ends the
            // current run and starts the next at vertex j.
            if (U[j - 1].x * U[j].x + U[j - 1].y * U[j].y < 0.83) {
                writeRun(g, j);
                g = j;
            }
        }
        if (g < N) writeRun(g, N);
        return;
    }

    // Overcut: a closed contour goes on along its start by OvercutLength.
    const float overcut = cfg_.OvercutLength;
    // The contour counts as closed when its ends lie less than about 0.14 mm apart (squared
    // distance 0.02).
    if (overcut > 0.0f && asSingle(sq(Q[0].X - Q[N].X) + sq(Q[0].Y - Q[N].Y)) < 0.02f) {
        double total = 0.0;
        std::size_t i = 0;
        for (; i < N; ++i) {
            total += L[i];
            if (static_cast<float>(total) >= overcut) break;
        }
        // An overcut longer than the contour goes round it once.
        if (i == N) i = N - 1;
        // Example: segments of 5 mm and overcut 7 give i = 1, total 10 and over 3. Then f = (5 −
        // 3) / 5 = 0.4, so the overcut stops 2 mm into the second segment. Overshoots under 0.01
        // mm snap f to 1 or 0.
        const double over = total - overcut;
        double f;
        if (over < 0.01)
            f = 1.0;
        else if (L[i] - over < 0.01)
            f = 0.0;
        else
            f = (L[i] - over) / L[i];
        // Snaps the end onto the start so the copied segments 0..i continue from it exactly.
        Q[N] = Q[0];
        for (std::size_t k = 0; k <= i; ++k) {
            Q.push_back(Q[k + 1]);
            L.push_back(L[k]);
            U.push_back(U[k]);
        }
        N += i + 1;
        // Shortens the last copied segment to the fraction f.
        Q[N] =
            PointD{Q[N - 1].X + f * (Q[N].X - Q[N - 1].X), Q[N - 1].Y + f * (Q[N].Y - Q[N - 1].Y)};
    }

    // Speed planning.
    std::vector<float> V(N + 1, 0.0f);
    std::vector<double> S(N + 1, 0.0);
    V[0] = vs;
    V[N] = vs;
    // Gives the look-ahead loop a direction to read at k = N.
    U.push_back(Unit{U[N - 1].y, U[N - 1].x});
    const auto fK = static_cast<double>(K);
    // Backward pass over the inner vertices. s is |sin| of the corner angle, from the cross
    // product of the two unit directions. The pass is skipped when N = 1.
    for (std::size_t I = N - 1; I >= 1; --I) {
        const std::size_t b = I - 1;
        double s = std::fabs(U[b].y * U[I].x - U[b].x * U[I].y);
        const double chord = sq(Q[b].X - Q[I + 1].X) + sq(Q[b].Y - Q[I + 1].Y);
        // By the law of cosines, a chord no longer than the root of the summed squared sides means
        // a corner of 90 degrees or sharper. Such a corner, or one with s > 0.97, is taken at
        // start speed.
        if (chord <= L[b] * L[b] + L[I] * L[I]) s = 1.0;
        if (s > 0.97) s = 1.0;
        S[I] = s;
        // The corner speed is vs / s, for example 2·vs at s = 0.5. A straight joint (s = 0) gets
        // no corner limit.
        V[I] = s == 0.0 ? 1e30f : static_cast<float>(vs / s);
        const auto brake =
            static_cast<float>(std::sqrt(fK * L[I] + static_cast<double>(V[I + 1]) * V[I + 1]));
        V[I] = std::min(V[I], brake);
        keepAlive();
    }
    for (std::size_t j = 1; j + 1 <= N; ++j) {
        double lim = S[j] == 0.0 ? 1e30 : vs / S[j];
        // Forward pass. d is the distance along the incoming direction from Q[j] to the line of a
        // later segment k. The nearest such lines bound the speed, and the search stops once a
        // candidate no longer lowers the limit.
        for (std::size_t k = j + 1; k <= N; ++k) {
            const double c = U[j - 1].y * U[k].x - U[j - 1].x * U[k].y;
            if (c == 0.0) continue;
            const double w = vs / c;
            const double d =
                std::fabs(((Q[k].Y - Q[j].Y) * U[k].x - (Q[k].X - Q[j].X) * U[k].y) / c);
            const double d4 = std::pow(4.0 * d, 4.0);
            const double cand = std::sqrt(fK * d4 + w * w);
            if (cand < lim)
                lim = cand;
            else
                break;
        }
        lim = std::min(lim, std::sqrt(fK * L[j - 1] + static_cast<double>(V[j - 1]) * V[j - 1]));
        V[j] = static_cast<float>(
            std::min({static_cast<double>(V[j]), lim, static_cast<double>(vmax)}));
        // Lowering V[j] may require earlier vertices to brake sooner. The change propagates
        // backwards until a speed is already low enough, and never touches V[0].
        for (std::size_t m = j - 1; m > 0; --m) {
            const auto v =
                static_cast<float>(std::sqrt(fK * L[m] + static_cast<double>(V[m + 1]) * V[m + 1]));
            if (!(v < V[m])) break;
            V[m] = v;
        }
        keepAlive();
    }
    const double Dmax = (static_cast<double>(vmax) * vmax - A0) / K;

    // Writing.
    moveTo(rec::IdleMove, Q[0]);
    writeSpeedRecords(PathParams);
    code(rec::LaserOn);
    if (PathParams.LaserOnLead != 0) {
        code(rec::LaserTiming);
        byte(PathParams.LaserOnLead);
    }
    // Each segment splits at s into an accelerating part and a decelerating rest. Example: Dj = Dn
    // = 0, L = 4, Dmax = 5 make W = 4, so s = 2 and the split is halfway. With L = 20 instead, s =
    // 15 and the last 5 mm decelerate.
    for (std::size_t j = 0; j < N; ++j) {
        const double Vj = V[j], Vn = V[j + 1];
        const double Dj = (Vj * Vj - A0) / K;
        const double Dn = (Vn * Vn - A0) / K;
        const double W = Dj + Dn + L[j];
        const double s = 2.0 * Dmax > W ? Dn + L[j] - W / 2.0 : Dn + L[j] - Dmax;
        const double r = L[j] - s;
        double f;
        // When either part would be tiny, the whole segment becomes one move. The speed reached at
        // its end is recomputed, capped at vmax or floored at vs.
        if (r < 0.06 && r < s) {
            const double e = Vj * Vj + fK * L[j];
            V[j + 1] =
                e > static_cast<double>(vmax) * vmax ? vmax : static_cast<float>(std::sqrt(e));
            f = 1.0;
        } else if (s < 0.08 && s < r) {
            const double e = Vj * Vj - fK * L[j];
            V[j + 1] = e < A0 ? vs : static_cast<float>(std::sqrt(e));
            f = 0.0;
        } else {
            f = s / L[j];
        }
        if (f != 0.0)
            moveTo(rec::CutAccel,
                   PointD{Q[j].X + f * (Q[j + 1].X - Q[j].X), Q[j].Y + f * (Q[j + 1].Y - Q[j].Y)});
        if (f != 1.0) moveTo(rec::CutDecel, Q[j + 1]);
        CurrentPos = Q[j + 1];
        // Every vertex planned at start speed gets the maximum-speed record again.
        if (V[j + 1] == vs) {
            code(rec::MaxSpeed);
            word(maxWord);
        }
        keepAlive();
    }
    if (PathParams.LaserOffDelay != 0) {
        code(rec::LaserTiming);
        byte(PathParams.LaserOffDelay);
    }
    code(rec::LaserOff);
}

}  // namespace lasmira::jobimpl

// Engraving blocks: an engraving object's scan lines or a bitmap's pixel
// rows swept along X with run-up and run-out margins, one way or both ways.
#include <cmath>
#include <optional>

#include "geometry/dither.h"
#include "geometry/scan_lines.h"
#include "job/compiler_impl.h"
#include "model/numeric.h"

namespace lasmira::jobimpl {

namespace {

// One line to burn: its height and its burning intervals (mm), left to right.
struct Sweep {
    // Absolute height of the line in mm.
    double y = 0.0;
    std::vector<std::pair<double, double>> spans;
    // These need at least one span. Every sweep and look-ahead built in this file has one.
    double first() const { return spans.front().first; }
    double last() const { return spans.back().second; }
};

}  // namespace

// Divides the speeds by speedFactor_ and picks a scale q so that the maximum-speed word stays near
// or below 8000. Example: M = 500 and ppmX = 100 give 50000 / 8000 = 6, so q = 7. The header value
// is then round(8,000,000 / 7) = 1,142,857 and the maximum-speed word is 7143.
void Compiler::writeEngraveHeader(const LayerParams& layer) {
    const double M = layer.MaxSpeed / speedFactor_;
    const double S = layer.StartSpeed / speedFactor_;
    const double A = layer.Accel / speedFactor_;
    const double M11 = req_.Layers[IdleTravelEntry].MaxSpeed / speedFactor_;
    // A non-finite or non-positive maximum speed is first reported by checkMotion as a motion
    // error, before it reaches the integer scale.
    if (!(std::isfinite(M) && M > 0.0)) checkMotion(layer, ppmX_ / divisor_);
    const std::int64_t q = roundToInt32(M * ppmX_) / 8000 + 1;
    if (q <= 0) throw EncodingRangeError("maximum speed", roundToInt32(M * ppmX_));
    const double qd = static_cast<double>(q);
    // With q chosen, every value must still give at least one step at ppmX / q.
    checkMotion(layer, ppmX_ / qd);
    // A word that rounds to zero is written as 1. This also applies to the idle-travel speed of
    // IdleTravelEntry.
    auto scaled = [&](double v) {
        const std::int64_t w = roundToInt32(v * ppmX_ / qd);
        return w == 0 ? 1 : w;
    };
    code(rec::EngraveBegin);
    // The header consists of the scale varint, then the idle, start, acceleration and maximum
    // speed words, in that order.
    varInt(roundToInt32(8'000'000.0 / qd));
    word(scaled(M11));
    word(scaled(S));
    word(scaled(A));
    word(scaled(M));
}

namespace {

// Writes the sweeps of an engraving block. `next(i)` gives the sweep the
// direction choice looks at after sweep i (nullopt: none) and the distance
// down to it in mm; `approachClose(i)` whether the head may start sweep i
// where it stands when it is already beyond the run-up point.
template <typename Next, typename Close>
void writeSweeps(Compiler& c, const std::vector<Sweep>& sweeps, bool bidirectional, Next next,
                 Close approachClose) {
    // Sweeps start left to right, and the direction changes only in bidirectional mode.
    bool leftToRight = true;
    for (std::size_t i = 0; i < sweeps.size(); ++i) {
        const Sweep& sw = sweeps[i];
        const PointD here = c.CurrentPos;
        double start, end;
        if (leftToRight) {
            start = sw.first() - EngraveRunMargin;
            // The head may start where it stands when it is already outside the run-up point.
            // Example: first span at 100 puts the run-up at 70, and a close head at X = 60 starts
            // there.
            if (here.X <= start && approachClose(i)) start = here.X;
            end = sw.last() + EngraveRunMargin;
        } else {
            start = sw.last() + EngraveRunMargin;
            if (here.X >= start && approachClose(i)) start = here.X;
            end = sw.first() - EngraveRunMargin;
        }
        // In one-way mode this default keeps every sweep left to right.
        bool nextLeftToRight = true;
        if (bidirectional) {
            const auto n = next(i);
            if (leftToRight) {
                if (!n) {
                    nextLeftToRight = false;
                } else if (n->first->first() - end > EngraveRunMargin) {
                    nextLeftToRight = true;
                } else {
                    nextLeftToRight = false;
                    if (n->second < EngraveNearGap && n->first->last() + EngraveRunMargin > end)
                        end = n->first->last() + EngraveRunMargin;
                }
            } else {
                if (!n) {
                    nextLeftToRight = true;
                } else if (n->first->last() < end - EngraveRunMargin) {
                    nextLeftToRight = false;
                } else {
                    nextLeftToRight = true;
                    if (n->second < EngraveNearGap && n->first->first() - EngraveRunMargin < end)
                        end = n->first->first() - EngraveRunMargin;
                }
            }
        }
        // All offsets inside a sweep are pulses relative to its start.
        const std::int64_t ps = c.pulsesX(start);
        const std::int64_t pe = c.pulsesX(end);
        c.moveTo(rec::SweepStart, PointD{start, sw.y});
        if (leftToRight) {
            c.code(rec::SweepRight);
            c.varInt(pe - ps);
            for (const auto& [a, b] : sw.spans) {
                c.code(rec::OnRight);
                c.varInt(c.pulsesX(a) - ps);
                c.code(rec::OffRight);
                c.varInt(c.pulsesX(b) - ps);
            }
        } else {
            // Lengths stay positive. Spans are written right to left, on at their right edge, with
            // offsets taken from EngraveBuffer mm right of the start.
            c.code(rec::SweepLeft);
            c.varInt(ps - pe);
            const std::int64_t ref = c.pulsesX(start + c.cfg_.EngraveBuffer);
            for (auto it = sw.spans.rbegin(); it != sw.spans.rend(); ++it) {
                c.code(rec::OnLeft);
                c.varInt(c.pulsesX(it->second) - ref);
                c.code(rec::OffLeft);
                c.varInt(c.pulsesX(it->first) - ref);
            }
        }
        // The head is taken to stand at the sweep's end; no separate run-out move is written.
        c.CurrentPos = PointD{end, sw.y};
        if (bidirectional) leftToRight = nextLeftToRight;
        c.keepAlive();
    }
}

}  // namespace

void Compiler::compileEngraveObject(std::int32_t n) {
    // An index out of range still counts one progress step.
    if (n < 1 || n > doc_.EngraveObjectCount()) {
        step();
        return;
    }
    EngraveObject object = doc_.EngraveObjects[static_cast<std::size_t>(n)];
    // Only entries 8 to 10 are engraving layers; any other layer falls back to 8.
    const int entry = object.Layer >= 8 && object.Layer <= 10 ? object.Layer : 8;
    const LayerParams& layer = req_.Layers[static_cast<std::size_t>(entry)];
    context_ = "engraving object " + std::to_string(n) + " on engraving layer " +
               std::to_string(entry - FirstEngravingEntry);
    // Objects with flag bit 0 set are skipped.
    if (object.Flags & 0x01) {
        step();
        return;
    }
    const double pitch = layer.Density * cfg_.EngraveStepUnit;
    std::vector<ScanLine> lines;
    std::int32_t top = -1;
    buildScanLines(lines, top, object, doc_.Shapes, pitch);
    // When buildScanLines gives no valid top line, nothing is written.
    if (top < 0 || static_cast<std::size_t>(top) >= lines.size()) {
        step();
        return;
    }
    // The order of visit: from the top line down through RefLine.
    std::vector<Sweep> sweeps;
    std::vector<std::int32_t> index;
    for (std::int32_t i = top;;) {
        const ScanLine& line = lines[static_cast<std::size_t>(i)];
        // Spans pair Xs[k] with Xs[k+1], and an odd XCount reads Xs[XCount], so XCount must be a
        // valid index. Example: XCount = 4 gives two spans, (Xs0, Xs1) and (Xs2, Xs3).
        if (line.XCount >= 1 && static_cast<std::size_t>(line.XCount) < line.Xs.size()) {
            Sweep sw;
            sw.y = object.ScanOriginY + i * pitch;
            for (std::int32_t k = 0; k + 1 <= line.XCount; k += 2)
                sw.spans.emplace_back(line.Xs[static_cast<std::size_t>(k)],
                                      line.Xs[static_cast<std::size_t>(k + 1)]);
            sweeps.push_back(std::move(sw));
            index.push_back(i);
        }
        if (i == 0) break;
        const std::int32_t next = line.RefLine;
        // RefLine always points further down; anything else ends the walk.
        if (next < 0 || next >= i) break;
        i = next;
    }
    if (sweeps.empty()) {
        step();
        return;
    }
    const Sweep& firstSweep = sweeps.front();
    // The head moves to the left end of the first sweep. Each power record carries the power byte
    // followed by a zero.
    moveTo(rec::IdleMove, PointD{firstSweep.first(), firstSweep.y});
    code(rec::Power1);
    byte(layer.Power1);
    byte(0);
    code(rec::Power2);
    byte(layer.Power2);
    byte(0);
    writeEngraveHeader(layer);
    // "close": the line after this one lies within the near gap.
    auto gapAfter = [&](std::size_t k) {
        const std::int32_t i = index[k];
        const std::int32_t nextLine = lines[static_cast<std::size_t>(i)].RefLine;
        return (i - nextLine) * pitch;
    };
    auto next = [&](std::size_t k) -> std::optional<std::pair<const Sweep*, double>> {
        if (k + 1 >= sweeps.size()) return std::nullopt;
        return std::make_pair(&sweeps[k + 1], gapAfter(k));
    };
    // Sweep k may start where the head stands only when the line after it lies within
    // EngraveNearGap.
    auto close = [&](std::size_t k) { return gapAfter(k) <= EngraveNearGap; };
    // Sweeps run both ways unless Mode bit 0 is set.
    writeSweeps(*this, sweeps, (layer.Mode & 1) == 0, next, close);
    code(rec::EngraveEnd);
    step();
}

void Compiler::compileBitmap(std::int32_t n) {
    if (n < 1 || n > doc_.BitmapCount()) {
        step();
        return;
    }
    const BitmapObject& bm = doc_.Bitmaps[static_cast<std::size_t>(n)];
    // A deleted picture, or one whose rows are still being built, has
    // nothing to burn (the caller finishes loading before compiling).
    if (bm.Flags & (BitmapDeleted | BitmapBuilding)) {
        step();
        return;
    }
    const int entry = bm.Layer >= 8 && bm.Layer <= 10 ? bm.Layer : 8;
    const LayerParams& layer = req_.Layers[static_cast<std::size_t>(entry)];
    context_ = "bitmap " + std::to_string(n) + " on engraving layer " +
               std::to_string(entry - FirstEngravingEntry);
    const double pitch = layer.Density * cfg_.EngraveStepUnit;
    const bool positive = (bm.Flags & BitmapPositive) != 0;
    // Width of one pixel column in mm, or 0 when the picture has no columns.
    const double colMm = bm.PixelWidth > 0 ? bm.Width / bm.PixelWidth : 0.0;
    const auto rowCount = static_cast<std::int32_t>(bm.Rows.size());

    // The burning intervals of pixel row r, in mm (empty: skipped).
    auto spansOf = [&](const ScanLine& row) {
        std::vector<std::pair<double, double>> spans;
        const std::int32_t xc = row.XCount;
        if (xc < 1 || static_cast<std::size_t>(xc) >= row.Xs.size()) return spans;
        auto xs = [&](std::int32_t k) { return row.Xs[static_cast<std::size_t>(k)]; };
        auto add = [&](double a, double b) {
            spans.emplace_back(bm.Left + a * colMm, bm.Left + b * colMm);
        };
        // A negative picture burns between the interval pairs, so xc = 4 gives only (Xs1, Xs2). A
        // positive picture burns the pairs themselves, skipping a zero-width first or last pair.
        if (!positive) {
            if (xc < 3) return spans;
            for (std::int32_t k = 1; k + 1 <= xc - 1; k += 2) add(xs(k), xs(k + 1));
        } else {
            for (std::int32_t k = 0; k + 1 <= xc; k += 2) {
                if (k == 0 && xs(0) == xs(1)) continue;
                if (k + 1 == xc && xs(xc - 1) == xs(xc)) continue;
                add(xs(k), xs(k + 1));
            }
        }
        return spans;
    };
    auto rowSpans = [&](std::int32_t r) {
        // A row index outside Rows yields no spans.
        if (r < 0 || r >= rowCount) return std::vector<std::pair<double, double>>{};
        return spansOf(bm.Rows[static_cast<std::size_t>(r)]);
    };

    // The head starts at the picture's top-left corner.
    moveTo(rec::IdleMove, PointD{bm.Left, bm.Bottom + bm.Height});
    code(rec::Power1);
    byte(layer.Power1);
    byte(0);
    code(rec::Power2);
    byte(layer.Power2);
    byte(0);
    writeEngraveHeader(layer);

    std::vector<Sweep> sweeps;
    std::vector<double> heights;      // B of each sweep
    std::vector<std::int32_t> rowOf;  // pixel row of each sweep
    // A dithered picture is dotted at the spacing of the engraving lines:
    // the pixel rows the lines sample are dithered together as one picture,
    // and each line burns its own row of dots.
    const auto dither = static_cast<DitherMode>(bm.Dither);
    const bool dithered = dither != DitherMode::Threshold && bm.Pic && bm.Pic->Width > 0 &&
                          bm.Pic->Width == bm.PixelWidth;
    std::vector<ScanLine> lineRows;
    // Lines run from the top down in steps of pitch while B ≥ 0; a NaN also ends the loop.
    // Example: Height 10, PixelHeight 100 and pitch 0.3 give B = 10, 9.7, 9.4 and so on, sampling
    // rows 100, 97, 94 and so on.
    if (pitch > 0.0 && bm.Height > 0.0 && bm.PixelHeight > 0) {
        std::vector<double> lineHeights;
        std::vector<std::int32_t> lineRowOf;
        for (std::int64_t k = 0;; ++k) {
            const double B = bm.Height - static_cast<double>(k) * pitch;
            if (!(B >= 0.0)) break;
            lineHeights.push_back(B);
            lineRowOf.push_back(roundToInt32(B * bm.PixelHeight / bm.Height));
        }
        // All sampled rows are dithered in one call, which returns one ScanLine per line in the
        // same order as lineHeights.
        if (dithered) lineRows = ditheredRows(*bm.Pic, lineRowOf, dither);
        for (std::size_t k = 0; k < lineHeights.size(); ++k) {
            Sweep sw;
            sw.y = bm.Bottom + lineHeights[k];
            sw.spans = dithered ? spansOf(lineRows[k]) : rowSpans(lineRowOf[k]);
            // Lines with nothing to burn are dropped, and heights and rowOf stay parallel to
            // sweeps.
            if (!sw.spans.empty()) {
                sweeps.push_back(std::move(sw));
                heights.push_back(lineHeights[k]);
                rowOf.push_back(lineRowOf[k]);
            }
            keepAlive();
        }
    }
    // The next pixel row below with something to burn, cached per row.
    std::vector<std::int32_t> belowCache(static_cast<std::size_t>(std::max(rowCount, 0)), -2);
    std::vector<Sweep> rowSweeps;
    auto nextRowBelow = [&](std::int32_t r) -> std::int32_t {
        // The search starts one row below r, and r is clamped to the row count first.
        std::int32_t q = std::min(r, rowCount) - 1;
        std::vector<std::int32_t> visited;
        std::int32_t found = -1;
        for (; q >= 0; --q) {
            std::int32_t& cached = belowCache[static_cast<std::size_t>(q)];
            if (cached != -2) {
                found = cached;
                break;
            }
            visited.push_back(q);
            if (!rowSpans(q).empty()) {
                found = q;
                break;
            }
        }
        // Every row passed on the way down has the same answer.
        for (std::int32_t v : visited) belowCache[static_cast<std::size_t>(v)] = found;
        return found;
    };
    // A single Sweep is reused for every look-ahead, so the pointer returned by next is valid only
    // until the next call. writeSweeps reads only its spans.
    Sweep lookahead;
    auto next = [&](std::size_t k) -> std::optional<std::pair<const Sweep*, double>> {
        if (dithered) {
            // The rows are the lines themselves: the next line with dots.
            if (k + 1 >= sweeps.size()) return std::nullopt;
            return std::make_pair(&sweeps[k + 1], heights[k] - heights[k + 1]);
        }
        const std::int32_t q = nextRowBelow(rowOf[k]);
        if (q < 0) return std::nullopt;
        lookahead.y = 0.0;
        lookahead.spans = rowSpans(q);
        // The gap is this line's height minus the height of row q, which is q·Height /
        // PixelHeight.
        const double gap = heights[k] - q * bm.Height / bm.PixelHeight;
        return std::make_pair(&lookahead, gap);
    };
    // The head counts as close when it is no more than EngraveNearGap above this sweep's line.
    auto close = [&](std::size_t k) { return CurrentPos.Y <= sweeps[k].y + EngraveNearGap; };
    writeSweeps(*this, sweeps, (layer.Mode & 1) == 0, next, close);
    code(rec::EngraveEnd);

    if (bm.Flags & BitmapCutOutline) {
        context_ = "outline of bitmap " + std::to_string(n);
        setPathParams(bm.CutLayer & 7);
        const double x = CurrentPos.X;
        const double l = bm.Left, r = bm.Left + bm.Width, b = bm.Bottom, t = bm.Bottom + bm.Height;
        // The outline starts at the bottom corner on the side nearer the head's X and runs round
        // the picture to close where it began. It takes five points, so PathTop is 4.
        if (std::fabs(r - x) > std::fabs(l - x))
            PathBuffer = {{l, b}, {r, b}, {r, t}, {l, t}, {l, b}};
        else
            PathBuffer = {{r, b}, {l, b}, {l, t}, {r, t}, {r, b}};
        PathTop = 4;
        flushPath();
    }
    // Counts one step for the bitmap, including its outline cut.
    step();
}

}  // namespace lasmira::jobimpl

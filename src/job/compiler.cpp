/*
 * Compiles a document into the byte stream of a laser job. run writes a marker block and a header
 * built from the idle travel entry, walks the object tree in the configured root order (engraving
 * entries, cutting layers or the mix layer), and ends with an End record. Shapes on a cutting
 * layer are chained in PathBuffer, and flushPath is called when a gap is wider than the node
 * spacing or a layer ends. Moves become pulse deltas from CurrentPos and pass through per-axis
 * backlash compensation. Range, motion and cancel failures are thrown anywhere but caught only in
 * run, which turns them into an error text or the Cancelled flag and leaves Bytes unset.
 */
#include "job/compiler.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "job/compiler_impl.h"
#include "model/numeric.h"
#include "model/tree_layout.h"

namespace lasmira {

namespace jobimpl {

// Converts the settings to pulses and sets k = B/R². Compensation then follows a parabola: it
// rises from 0 to B over R pulses of forward travel and falls back to 0 over reverse travel down
// to the offset O. An engaged start places the axis at the forward end with full compensation
// already applied.
void BacklashAxis::activate(double backlashMm, double rangeMm, double offsetMm, double pulsesPerMm,
                            bool startEngaged) {
    B = roundToInt32(backlashMm * pulsesPerMm);
    R = roundToInt32(rangeMm * pulsesPerMm);
    O = roundToInt32(offsetMm * pulsesPerMm);
    // A range that rounds to no pulse leaves no room to feed the backlash in:
    // the axis stays uncompensated rather than dividing by zero.
    if (B == 0 || R <= 0) {
        off();
        return;
    }
    // For example, a backlash of 10 pulses over a range of 100 gives k = 10/10000 = 0.001.
    k = static_cast<double>(B) / (static_cast<double>(R) * static_cast<double>(R));
    if (startEngaged) {
        F = R;
        V = R + O;
        C = B;
    } else {
        F = V = C = 0;
    }
}

// Returns the delta with the change in compensation added. F tracks forward travel, capped at R; V
// tracks the reverse position, floored at O; C is the compensation already applied. Each direction
// rebuilds the other's tracker from the inverse parabola, so a reversal continues from the current
// C. Example with B 10, R 100, O 0 starting at rest: d = 40 gives t = 40 and c = round(10 −
// 0.001·3600) = 6. It returns 46 and sets V = round(√6000) = 77.
std::int64_t BacklashAxis::compensate(std::int64_t d) {
    if (B == 0 || d == 0) return d;
    // A slightly negative argument left by rounding is clamped to zero before the square root.
    auto root = [](double v) { return std::sqrt(v > 0.0 ? v : 0.0); };
    if (d > 0) {
        const std::int64_t t = std::min(F + d, R);
        // Once F has reached R the backlash is fully taken up, so forward deltas pass through
        // unchanged; the reverse branch below does the same once V reaches O.
        if (F < R) {
            const double rt = static_cast<double>(R - t);
            const std::int64_t c = roundToInt32(static_cast<double>(B) - k * rt * rt);
            d += c - C;
            C = c;
            V = roundToInt32(root(static_cast<double>(c) / k) + static_cast<double>(O));
        }
        F = t;
    } else {
        const std::int64_t t = std::max(V + d, O);
        if (V > O) {
            const double to = static_cast<double>(t - O);
            const std::int64_t c = roundToInt32(k * to * to);
            d += c - C;
            C = c;
            F = roundToInt32(static_cast<double>(R) - root(static_cast<double>(B - c) / k));
        }
        V = t;
    }
    return d;
}

// The divisor falls back to 10 and the speed factor to 1 when the configured values are not
// positive. total_ is the step count reported with progress.
Compiler::Compiler(const CompileRequest& request, const CompileHooks& hooks)
    : req_(request), hooks_(hooks), doc_(request.Doc), cfg_(request.Config) {
    ppmX_ = cfg_.PulsesPerMmX;
    ppmY_ = cfg_.PulsesPerMmY;
    divisor_ = cfg_.SpeedDivisor > 0 ? cfg_.SpeedDivisor : 10;
    speedFactor_ = doc_.SpeedFactor > 0.0 ? doc_.SpeedFactor : 1.0;
    total_ = static_cast<std::int64_t>(doc_.ShapeCount()) + doc_.BitmapCount() +
             doc_.EngraveObjectCount();
}

void Compiler::word(std::int64_t v) { appendWord(out_, v); }
void Compiler::varInt(std::int64_t v) { appendVarInt(out_, v); }

// Called once per object. A progress callback that returns false aborts the compile through
// Cancelled, which only run catches.
void Compiler::step() {
    ++done_;
    ticks_ = 0;
    if (hooks_.progress && !hooks_.progress(done_, total_)) throw Cancelled{};
}

// Used inside long per-object work. The callback is asked only every 4096 calls, which keeps a
// tight loop cheap.
void Compiler::keepAlive() {
    if ((++ticks_ & 0xFFF) != 0) return;
    if (hooks_.progress && !hooks_.progress(done_, total_)) throw Cancelled{};
}

namespace {
// A value for a message: six significant digits, no trailing zeros.
std::string numberText(double v) {
    if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v > 0 ? "infinity" : "-infinity");
    char buf[32];
    // Passing 0.0 when v compares equal to zero turns −0 into "0".
    std::snprintf(buf, sizeof buf, "%.6g", v == 0.0 ? 0.0 : v);
    return buf;
}

// Positions beyond this many pulses cannot be told apart in a double and
// are far outside every encoding anyway.
constexpr double PulseLimit = 9.0e15;

std::int64_t toPulses(double mm, double perMm) {
    // nearbyint rounds under the current rounding mode. The negated comparison below also refuses
    // NaN.
    const double v = std::nearbyint(mm * perMm);
    if (!(std::fabs(v) < PulseLimit)) throw EncodingRangeError("position", 0);
    return static_cast<std::int64_t>(v);
}
}  // namespace

std::int64_t Compiler::pulsesX(double mm) const { return toPulses(mm, ppmX_); }
std::int64_t Compiler::pulsesY(double mm) const { return toPulses(mm, ppmY_); }

void Compiler::moveTo(std::uint8_t c, PointD target) {
    // Both ends are rounded to pulses on their own and then subtracted, so rounding errors never
    // accumulate along a chain of moves.
    std::int64_t dx = pulsesX(target.X) - pulsesX(CurrentPos.X);
    std::int64_t dy = pulsesY(target.Y) - pulsesY(CurrentPos.Y);
    // Check the move before the backlash state changes, so a refused move
    // leaves nothing half-applied.
    if (dx < VarIntMin || dx > VarIntMax) throw EncodingRangeError("move", dx);
    if (dy < VarIntMin || dy > VarIntMax) throw EncodingRangeError("move", dy);
    dx = backlash_[0].compensate(dx);
    dy = backlash_[1].compensate(dy);
    code(c);
    appendMove(out_, dx, dy);
    CurrentPos = target;
}

std::int64_t Compiler::speedWord(double v) const {
    // For example, 25 mm/s at 100 pulses/mm with divisor 10 gives the word 250.
    return static_cast<std::int64_t>(roundToInt32(v * ppmX_ / divisor_));
}

// wordsPerUnit is words per mm/s. Values are checked before the speed factor divides them, so the
// bound is scaled up by that factor. With 100 pulses/mm, divisor 10 and factor 1, the least value
// is 0.05 mm/s. The isfinite test also rejects NaN.
void Compiler::checkMotion(const LayerParams& p, double wordsPerUnit) const {
    const struct {
        const char* what;
        const char* unit;
        float value;
    } values[] = {{"start speed", "mm/s", p.StartSpeed},
                  {"acceleration", "mm/s²", p.Accel},
                  {"maximum speed", "mm/s", p.MaxSpeed}};
    // Words round to the nearest step: the least value is half a step. A
    // value too large for its word is refused by the word's own encoding.
    const double lowest = 0.5 * speedFactor_ / wordsPerUnit;
    for (const auto& v : values) {
        const double x = v.value;
        if (!(std::isfinite(x) && x >= lowest)) throw MotionValueError{v.what, v.unit, x, lowest};
    }
}

void Compiler::writeSpeedRecords(const LayerParams& p) {
    code(rec::Power1);
    byte(p.Power1);
    byte(p.Power1B);
    code(rec::Power2);
    byte(p.Power2);
    byte(p.Power2B);
    code(rec::StartSpeed);
    word(speedWord(p.StartSpeed));
    code(rec::Accel);
    word(speedWord(p.Accel));
    code(rec::MaxSpeed);
    word(speedWord(p.MaxSpeed));
}

void Compiler::writeHeader() {
    // Set first, so any error raised while writing the header names the idle entry.
    context_ = "idle travel entry (job header)";
    const LayerParams& idle = req_.Layers[IdleTravelEntry];
    checkMotion(idle, ppmX_ / divisor_);
    const double S = idle.StartSpeed / speedFactor_;
    const double A = idle.Accel / speedFactor_;
    const double M = idle.MaxSpeed / speedFactor_;
    // This is integer division. Example: 500 mm/s at 100 pulses/mm gives 50000/8000 = 6, so q = 7,
    // T = round(8e6/7) = 1142857, and the last three words are the speeds in pulses divided by 7.
    const std::int64_t q = roundToInt32(M * ppmX_) / 8000 + 1;
    if (q <= 0) throw EncodingRangeError("idle maximum speed", roundToInt32(M * ppmX_));
    const double qd = static_cast<double>(q);
    code(rec::Header);
    word(speedWord(S));
    word(speedWord(A));
    const std::int64_t T = roundToInt32(8'000'000.0 / qd);
    appendLong(out_, T);
    appendLong(out_, roundToInt32(static_cast<double>(T) * 1.4142135623731));
    word(roundToInt32(S * ppmX_ / qd));
    word(roundToInt32(A * ppmX_ / qd));
    word(roundToInt32(M * ppmX_ / qd));
}

// Leaves the layer's motion values in PathParams, divided by the speed factor. A speed whose word
// would round to zero is raised to 10/ppmX mm/s, which encodes as round(10/divisor).
void Compiler::setPathParams(int layer) {
    PathParams = req_.Layers[static_cast<std::size_t>(layer)];
    checkMotion(PathParams, ppmX_ / divisor_);
    for (float* v : {&PathParams.Accel, &PathParams.StartSpeed, &PathParams.MaxSpeed}) {
        *v = static_cast<float>(*v / speedFactor_);
        if (speedWord(*v) == 0) *v = static_cast<float>(10.0 / ppmX_);
    }
}

void Compiler::appendShapePath(std::int32_t n) {
    // A number outside 1..ShapeCount only counts as a step. Shapes that fail the flag filter or
    // have no vertex are skipped but still counted.
    if (n < 1 || n > doc_.ShapeCount()) {
        step();
        return;
    }
    const Shape& s = doc_.Shapes[static_cast<std::size_t>(n)];
    // Capped by the stored vertices, so a PointCount above Points.size() − 1 never reads past the
    // end.
    const int points =
        std::min<std::int64_t>(s.PointCount, static_cast<std::int64_t>(s.Points.size()) - 1);
    if ((s.Flags & req_.Filter.Mask) == req_.Filter.Value && points >= 1) {
        context_ =
            "shape " + std::to_string(n) + " on cutting layer " + std::to_string(s.cuttingLayer());
        const PointD first = s.Points[1];
        // While a path is pending, a shape whose first vertex lies farther than the node spacing
        // from the path's end starts a new path. The squared distance is rounded to float to match
        // the setting.
        if (PathTop > 0) {
            const PointD& end = PathBuffer[static_cast<std::size_t>(PathTop)];
            const float d2 = asSingle(sq(first.X - end.X) + sq(first.Y - end.Y));
            if (d2 > cfg_.NodeSpacingSq) flushPath();
        }
        // Every vertex must be a position the job can reach, even those a
        // path later drops as too close to their neighbour: a drawing moved
        // out to 1e308 or to infinity is refused, not compiled to nothing.
        for (int i = 1; i <= points; ++i) {
            const PointD& v = s.Points[static_cast<std::size_t>(i)];
            if (!(std::fabs(v.X * ppmX_) < PulseLimit && std::fabs(v.Y * ppmY_) < PulseLimit))
                throw EncodingRangeError("position", 0);
        }
        setPathParams(s.cuttingLayer());
        // Truncates the buffer to PathTop + 1, appends vertices 2..points, then stores vertex 1 at
        // PathTop, replacing the previous end when joined. Example: PathTop 0 and a 3-vertex shape
        // give [v1, v2, v3] with PathTop 2. A joined 2-vertex shape then overwrites index 2, and
        // PathTop becomes 3.
        PathBuffer.resize(static_cast<std::size_t>(PathTop) + 1);
        PathBuffer.insert(PathBuffer.end(), s.Points.begin() + 2, s.Points.begin() + 1 + points);
        PathBuffer[static_cast<std::size_t>(PathTop)] = first;
        PathTop += points - 1;
    }
    step();
}

// Only an axis that is off (B 0) is activated, so a later cutting root keeps the state left by an
// earlier one. X starts disengaged and Y starts engaged.
void Compiler::activateBacklash() {
    if (backlash_[0].B == 0 && cfg_.BacklashX != 0.0f && cfg_.CompRangeX != 0.0f)
        backlash_[0].activate(cfg_.BacklashX, cfg_.CompRangeX, cfg_.ReverseOffsetX, ppmX_, false);
    if (backlash_[1].B == 0 && cfg_.BacklashY != 0.0f && cfg_.CompRangeY != 0.0f)
        backlash_[1].activate(cfg_.BacklashY, cfg_.CompRangeY, cfg_.ReverseOffsetY, ppmY_, true);
}

CompileResult Compiler::run() {
    CompileResult result;
    // Checked before any output is written, because every speed and position is scaled by these
    // values.
    if (!(ppmX_ > 0.0) || !(ppmY_ > 0.0)) {
        result.Error = "pulses per mm must be positive (check the system parameters)";
        return result;
    }
    const auto marker = makeMarkerBlock(hooks_.random);
    out_.assign(marker.begin(), marker.end());
    try {
        writeHeader();
        CurrentPos = req_.ReferenceCorner;
        // Index 0 of the buffer holds the reference corner until the first shape overwrites it.
        PathBuffer.assign(1, req_.ReferenceCorner);
        PathTop = 0;
        backlash_[0].off();
        backlash_[1].off();
        const ObjectTree& tree = req_.Tree;
        const LayerTable& layers = req_.Layers;

        // Visits the shape and group nodes under a cutting layer node.
        auto cutChildren = [&](NodeId layerNode) {
            for (NodeId child : tree.children(layerNode)) {
                const std::string& key = tree.node(child).Key;
                if (key.starts_with("P")) {
                    if (auto n = keyIndex(key)) appendShapePath(*n);
                } else if (key.starts_with("F")) {
                    for (NodeId member : tree.children(child)) {
                        const std::string& mk = tree.node(member).Key;
                        if (!mk.starts_with("P")) continue;
                        if (auto n = keyIndex(mk)) appendShapePath(*n);
                    }
                }
            }
        };

        // Root 1 runs engraving entries FirstEngravingEntry to 10 with backlash off. Root 2 runs
        // cutting layers 0 to 7. Any other value runs the mix layer.
        for (std::uint8_t root : validRootOrder(cfg_.RootOrder)) {
            if (root == 1) {
                backlash_[0].off();
                backlash_[1].off();
                for (int e = FirstEngravingEntry; e <= 10; ++e) {
                    const LayerParams& lp = layers[static_cast<std::size_t>(e)];
                    if (lp.NoOutput == 1) continue;
                    const NodeId node = tree.find(engravingLayerKey(e));
                    if (node == NoNode) continue;
                    const auto& kids = tree.children(node);
                    for (NodeId child : kids) {
                        const std::string& key = tree.node(child).Key;
                        const auto n = keyIndex(key);
                        if (!n) continue;
                        if (key.starts_with("V"))
                            compileEngraveObject(*n);
                        else if (key.starts_with("B"))
                            compileBitmap(*n);
                    }
                    // A pause follows a non-empty engraving layer whose LaserOnLead is 1.
                    if (!kids.empty() && lp.LaserOnLead == 1) code(rec::Pause);
                }
            } else if (root == 2) {
                activateBacklash();
                for (int l = 0; l < 8; ++l) {
                    const LayerParams& lp = layers[static_cast<std::size_t>(l)];
                    if (lp.NoOutput == 1) continue;
                    const NodeId node = tree.find(cuttingLayerKey(l));
                    if (node == NoNode || tree.children(node).empty()) continue;
                    cutChildren(node);
                    // Flushing at the end of each layer keeps a path from spanning two layers.
                    if (PathTop > 0) flushPath();
                    if (lp.Density == 1) code(rec::Pause);
                }
            } else {
                activateBacklash();
                const NodeId node = tree.find(cuttingLayerKey(MixLayer));
                if (node != NoNode) cutChildren(node);
                if (PathTop > 0) flushPath();
            }
        }
        code(rec::End);
    } catch (const Cancelled&) {
        // Every failure path returns before out_ is moved into Bytes.
        result.Cancelled = true;
        return result;
    } catch (const EncodingRangeError& e) {
        result.Error = context_ + ": " + e.encoding() + " value " + std::to_string(e.value()) +
                       " does not fit the job format";
        // Position errors raised here always carry the value 0, so their text drops the number.
        if (e.encoding() == "position")
            result.Error = context_ + ": coordinates too large for the job format";
        return result;
    } catch (const MotionValueError& e) {
        result.Error = context_ + ": " + e.what + " " + numberText(e.value) + ' ' + e.unit +
                       " does not fit the job format (the least is " + numberText(e.lowest) + ' ' +
                       e.unit + ")";
        return result;
    }
    result.Bytes = std::move(out_);
    return result;
}

}  // namespace jobimpl

CompileResult compileJob(const CompileRequest& request, const CompileHooks& hooks) {
    jobimpl::Compiler c(request, hooks);
    return c.run();
}

// Returns the upper-left corner: the least X and the greatest Y over the vertices of non-deleted
// shapes that have vertices. Bitmap top-left corners are added only when the whole drawing is
// wanted. Any filter mask other than the whole-drawing mask limits the corner to selected shapes
// and leaves bitmaps out.
PointD jobReferenceCorner(const Document& doc, OutputFilter filter) {
    double minX = std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();
    auto take = [&](double x, double y) {
        minX = std::min(minX, x);
        maxY = std::max(maxY, y);
    };
    const bool selectionOnly = filter.Mask != WholeDrawingFilter.Mask;
    for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n) {
        const Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
        if ((s.Flags & ShapeDeleted) || s.PointCount < 1) continue;
        // The drawing's extent counts hidden shapes too; the selection's
        // only the selected ones.
        if (selectionOnly && !(s.Flags & ShapeSelected)) continue;
        const auto last =
            std::min<std::size_t>(static_cast<std::size_t>(s.PointCount), s.Points.size() - 1);
        for (std::size_t i = 1; i <= last; ++i) take(s.Points[i].X, s.Points[i].Y);
    }
    if (filter.Mask == WholeDrawingFilter.Mask) {
        for (std::int32_t b = 1; b <= doc.BitmapCount(); ++b) {
            const BitmapObject& bm = doc.Bitmaps[static_cast<std::size_t>(b)];
            if (bm.Flags & BitmapDeleted) continue;
            take(bm.Left, bm.Bottom + bm.Height);
        }
    }
    // When nothing was counted the extremes are still infinite, and a default PointD is returned.
    if (!std::isfinite(minX) || !std::isfinite(maxY)) return {};
    return {minX, maxY};
}

}  // namespace lasmira

// lasmira-cli transform: the edit commands of the canvas applied in order to
// every live shape of a drawing, through the same capture and commit
// functions the window uses, then saved as convert saves.
#include "canvas/commands/transform.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "canvas/commands/session.h"
#include "cli/cli.h"

namespace lasmira::cli {

namespace {

// One option as parsed: its name and the numbers that follow it; for --mirror the single value is
// 0.0 for "x" and 1.0 for "y", and the about fields are set only by a --about that directly
// follows a --rotate.
struct Step {
    std::string option;  // "--move", "--rotate", "--scale", "--mirror", "--array"
    std::vector<double> values;
    bool about = false;
    double aboutX = 0.0, aboutY = 0.0;
};

// Splits on commas and parses each field with from_chars, after skipping one leading '+', which
// from_chars itself would reject; an empty field, trailing characters, an out-of-range value or a
// non-finite one ("inf", "nan") rejects the whole text. Example: "3,+4.5" gives {3, 4.5}, while
// "3,,4" and "1," give nullopt because of the empty field.
std::optional<std::vector<double>> numbers(const std::string& text) {
    std::vector<double> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string::npos ? text.size() : comma;
        double v = 0.0;
        const char* b = text.data() + start;
        const char* e = text.data() + end;
        if (b < e && *b == '+') ++b;
        const auto r = std::from_chars(b, e, v);
        if (b == e || r.ec != std::errc{} || r.ptr != e || !std::isfinite(v)) return std::nullopt;
        out.push_back(v);
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

// Accepts whole numbers from 1 to 32767, the range of the std::int16_t fields the array counts are
// cast into in apply; 0, 1.5 and 40000 are refused.
bool wholeCount(double v) { return v >= 1.0 && v <= 32767.0 && std::floor(v) == v; }

// The live shapes become the selection (selected bit set) and their extent
// the selection extent. Returns false when there is none.
bool selectLive(Document& d) {
    // Element 0 is a placeholder: the selection is read from index 1 up to SelectionCount(), as
    // the clearing loop in runTransform does.
    d.Selection.assign(1, 0);
    // The max/min folds below only work if the max fields start very low and the min fields very
    // high, so the first live shape's bounds replace them.
    Extent e{-1e300, 1e300, -1e300, 1e300};
    // Shapes are numbered from 1; deleted ones stay in the array and are skipped here.
    for (std::int32_t n = 1; n <= d.ShapeCount(); ++n) {
        Shape& s = d.Shapes[static_cast<std::size_t>(n)];
        if (s.Flags & ShapeDeleted) continue;
        s.Flags |= ShapeSelected;
        d.Selection.push_back(n);
        e.MaxX = std::max(e.MaxX, s.MaxX);
        e.MinX = std::min(e.MinX, s.MinX);
        e.MaxY = std::max(e.MaxY, s.MaxY);
        e.MinY = std::min(e.MinY, s.MinY);
    }
    // With no live shape the extent is left as it was and apply does nothing for this step.
    if (d.SelectionCount() < 1) return false;
    d.SelectionExtent = e;
    return true;
}

// Each step reselects every live shape, so a step also acts on the copies an earlier --array made;
// the operation's parameters go into PendingOp between beginTransform and the commit call.
void apply(Workspace& ws, const Step& s) {
    Document& d = ws.Doc;
    if (!selectLive(d)) return;
    const Extent& e = d.SelectionExtent;
    // Without --about the pivot is the centre of the selection extent: X from 0 to 10 and Y from 0
    // to 4 give (5, 2).
    const double cx = s.about ? s.aboutX : (e.MaxX + e.MinX) / 2;
    const double cy = s.about ? s.aboutY : (e.MaxY + e.MinY) / 2;
    std::vector<PreviewRecord> previews;
    const ViewTransform view{};
    UndoRecord& p = d.PendingOp;
    // An array is anchored at the extent's top-left corner (MinX, MaxY), not the centre; SignX and
    // SignY carry the column and row counts, which wholeCount kept within 1..32767.
    if (s.option == "--array") {
        beginTransform(d, e.MinX, e.MaxY, OpArray, view, previews);
        p.SignX = static_cast<std::int16_t>(s.values[0]);
        p.SignY = static_cast<std::int16_t>(s.values[1]);
        p.OffsetX = s.values[2];
        p.OffsetY = s.values[3];
        commitArray(ws, previews);
        return;
    }
    std::uint8_t op = OpMove;
    if (s.option == "--rotate") op = OpRotate;
    if (s.option == "--scale") op = OpScale;
    // "x" (0.0) becomes OpVFlip, which negates SignX; "y" becomes OpHFlip, which negates SignY.
    if (s.option == "--mirror") op = s.values[0] == 0.0 ? OpVFlip : OpHFlip;
    beginTransform(d, cx, cy, op, view, previews);
    if (s.option == "--move") {
        p.OffsetX = s.values[0];
        p.OffsetY = s.values[1];
    } else if (s.option == "--rotate") {
        // Degrees are converted to the HalfTurn unit: 90 degrees gives HalfTurn / 2.
        p.Angle = s.values[0] * HalfTurn / 180.0;
    } else if (s.option == "--scale") {
        p.ScaleX = s.values[0];
        // One factor scales both axes alike: "--scale 2" gives 2 and 2.
        p.ScaleY = s.values.size() > 1 ? s.values[1] : s.values[0];
    } else if (op == OpVFlip) {
        p.SignX = -1;
    } else {
        p.SignY = -1;
    }
    commitTransform(ws, previews);
}

// True when every vertex and bound of the live shapes is a number the
// program can hold: finite and within single precision, in which distances,
// base points and extents are kept (beyond it they become infinite). A move
// by 1e308 or a turn about a point that far away leaves it.
bool withinRange(const Document& d) {
    // About 3.4e38; fabs of NaN compares false, so NaN fails the test as well.
    constexpr double Limit = std::numeric_limits<float>::max();
    auto ok = [](double v) { return std::fabs(v) <= Limit; };  // false for NaN
    for (std::int32_t n = 1; n <= d.ShapeCount(); ++n) {
        const Shape& s = d.Shapes[static_cast<std::size_t>(n)];
        if (s.Flags & ShapeDeleted) continue;
        if (!ok(s.MinX) || !ok(s.MinY) || !ok(s.MaxX) || !ok(s.MaxY)) return false;
        for (const PointD& p : s.Points)
            if (!ok(p.X) || !ok(p.Y)) return false;
    }
    return true;
}

}  // namespace

// Every option is parsed and checked before the drawing is loaded, so a usage error never touches
// a file; args[0] is not read, and the two non-option arguments are IN and OUT, in that order.
// Load errors return the loader's code, and bad values return ExitUsage.
int runTransform(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
    std::vector<std::string> files;
    std::vector<Step> steps;
    const auto bad = [&](const std::string& option) {
        err << "bad value for " << option << '\n';
        return int{ExitUsage};
    };
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!a.starts_with("--")) {
            files.push_back(a);
            continue;
        }
        const bool known = a == "--move" || a == "--rotate" || a == "--scale" || a == "--mirror" ||
                           a == "--array" || a == "--about";
        if (!known) {
            err << "unknown option " << a << '\n';
            return ExitUsage;
        }
        // Each known option, --mirror included, takes exactly one following argument; when it is
        // missing the option is reported as bad.
        if (i + 1 >= args.size()) return bad(a);
        const std::string& text = args[++i];
        if (a == "--mirror") {
            if (text != "x" && text != "y") return bad(a);
            steps.push_back({a, {text == "x" ? 0.0 : 1.0}});
            continue;
        }
        const auto v = numbers(text);
        if (!v) return bad(a);
        // --about amends the step just before it, which must be a --rotate with no pivot yet:
        // "--rotate 90 --about 5,5" is accepted, but a leading --about, a second --about, or one
        // after --move is refused.
        if (a == "--about") {
            if (v->size() != 2 || steps.empty() || steps.back().option != "--rotate" ||
                steps.back().about)
                return bad(a);
            steps.back().about = true;
            steps.back().aboutX = (*v)[0];
            steps.back().aboutY = (*v)[1];
        } else if (a == "--move") {
            if (v->size() != 2) return bad(a);
            steps.push_back({a, *v});
        } else if (a == "--rotate") {
            if (v->size() != 1) return bad(a);
            steps.push_back({a, *v});
        } else if (a == "--scale") {
            if (v->size() < 1 || v->size() > 2) return bad(a);
            // !(f > 0.0) refuses zero and negative factors.
            for (double f : *v)
                if (!(f > 0.0)) return bad(a);
            steps.push_back({a, *v});
        } else {  // --array
            // COLS and ROWS must be whole counts; DX and DY may be any finite numbers.
            if (v->size() != 4 || !wholeCount((*v)[0]) || !wholeCount((*v)[1])) return bad(a);
            steps.push_back({a, *v});
        }
    }
    if (files.size() != 2) {
        err << "usage: lasmira-cli transform IN OUT [--move DX,DY] [--rotate DEG [--about X,Y]] "
               "[--scale SX[,SY]] [--mirror x|y] [--array COLS,ROWS,DX,DY]\n";
        return ExitUsage;
    }
    auto ws = std::make_unique<Workspace>();
    GeometryService geometry;
    std::string error;
    const int rc = loadDrawing(pathFromUtf8(files[0]), *ws, geometry, error);
    if (rc != ExitOk) {
        err << "lasmira-cli: " << error << '\n';
        return rc;
    }
    for (const Step& s : steps) {
        // Checked just before each array step, using the live count as it stands then, which
        // earlier arrays have raised. Each shape gains COLS*ROWS - 1 copies: a 3 by 2 array over
        // 10 live shapes adds 5 * 10 = 50. Even 32767 squared fits easily in int64.
        if (s.option == "--array") {
            std::int64_t live = 0;
            for (std::int32_t n = 1; n <= ws->Doc.ShapeCount(); ++n)
                if (!(ws->Doc.Shapes[static_cast<std::size_t>(n)].Flags & ShapeDeleted)) ++live;
            const auto cells = static_cast<std::int64_t>(s.values[0] * s.values[1]) - 1;
            if (cells * live > MaxArrayShapes) {
                err << "bad value for --array: more than " << MaxArrayShapes << " copies\n";
                return ExitUsage;
            }
        }
        apply(*ws, s);
        // Checked after every step so the message names the step at fault; returning here means
        // saveDrawing is never reached.
        if (!withinRange(ws->Doc)) {
            err << "bad value for " << s.option
                << ": the drawing's coordinates leave the range of numbers; nothing written\n";
            return ExitUsage;
        }
    }
    // Nothing is left selected in the saved drawing.
    Document& d = ws->Doc;
    // Clears the selected bit on the shapes the last step selected and applies applyPenRule to
    // each of them.
    for (std::int32_t i = 1; i <= d.SelectionCount(); ++i) {
        Shape& s = d.Shapes[static_cast<std::size_t>(d.Selection[static_cast<std::size_t>(i)])];
        s.Flags &= static_cast<std::uint8_t>(~ShapeSelected);
        applyPenRule(s);
    }
    // Back to the placeholder-only selection, so the saved drawing selects nothing.
    d.Selection.assign(1, 0);
    // The save's result becomes the exit code.
    return saveDrawing(*ws, geometry, files[1], err);
}

}  // namespace lasmira::cli

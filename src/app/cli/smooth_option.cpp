/*
 * Parses, checks and applies convert's smoothing option. takeSmoothOption is called once per
 * argument and fills a SmoothOption. checkSmoothOption judges the finished combination once all
 * arguments are read. applySmoothOption then smooths the workspace's document and refits its
 * drawing extent. The calls must come in that order: apply does no range checks of its own and
 * uses whatever values check accepted.
 */
#include "cli/smooth_option.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "planning/smoothing.h"

namespace lasmira::cli {

namespace {

// The string must be read whole as a finite double. "1.5x", an empty string, "inf" and "nan" all
// fail, and so does a leading '+', which from_chars does not accept.
bool parseNumber(const std::string& text, double& value) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc{} && r.ptr == text.data() + text.size() && std::isfinite(value);
}

}  // namespace

bool takeSmoothOption(const std::vector<std::string>& args, std::size_t& i, SmoothOption& opt,
                      std::string& error) {
    const std::string& name = args[i];
    if (name == "--smooth") {
        opt.smooth = true;
        return true;
    }
    // Any other argument is left to the caller, with i unchanged.
    if (name != "--angle" && name != "--tolerance") return false;
    double value = 0.0;
    // A missing or unreadable value still returns true, because the argument was one of ours, but
    // with error set and i not advanced; the caller has to look at error.
    if (i + 1 >= args.size() || !parseNumber(args[i + 1], value)) {
        error = "bad value for " + name;
        return true;
    }
    // i now points at the consumed value.
    ++i;
    if (name == "--angle") {
        opt.angle = value;
        opt.angleGiven = true;
    } else {
        opt.tolerance = value;
        opt.toleranceGiven = true;
    }
    return true;
}

bool checkSmoothOption(const SmoothOption& opt, std::string& error) {
    // The Given flags decide here, not the values: `--angle 135` without --smooth is refused even
    // though 135 is in range.
    if ((opt.angleGiven || opt.toleranceGiven) && !opt.smooth) {
        error = "--angle and --tolerance need --smooth";
        return false;
    }
    // Both ends are excluded: 90 and 180 fail, while 90.5 and 135 pass.
    if (opt.angleGiven && !(opt.angle > 90.0 && opt.angle < 180.0)) {
        error = "bad value for --angle (between 90 and 180 degrees)";
        return false;
    }
    if (opt.toleranceGiven && !(opt.tolerance >= 0.0 && opt.tolerance <= 100.0)) {
        error = "bad value for --tolerance (0 to 100 mm)";
        return false;
    }
    return true;
}

std::int32_t applySmoothOption(Workspace& ws, const SmoothOption& opt) {
    if (!opt.smooth) return 0;
    // Starts from the settings' smoothing parameters and overrides only what the command line
    // gave.
    SmoothParams params = smoothParamsOf(ws.Config);
    if (opt.angleGiven) params.MinAngle = static_cast<float>(opt.angle);
    if (opt.toleranceGiven) params.MaxDeviation = static_cast<float>(opt.tolerance);
    Document& doc = ws.Doc;
    // Every live shape; each is smoothed on its own, so the order is free.
    std::vector<std::int32_t> list;
    // Shapes are numbered from 1 to ShapeCount inclusive; entries flagged ShapeDeleted are
    // skipped.
    for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n)
        if (!(doc.Shapes[static_cast<std::size_t>(n)].Flags & ShapeDeleted)) list.push_back(n);
    const std::int32_t done = smoothShapes(doc, list, params);

    // The extent of what is left.
    bool any = false;
    // The extent is seeded from the first live shape rather than from a sentinel, so an empty or
    // fully deleted document leaves DrawingExtent as it was.
    Extent e;
    for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n) {
        const Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
        if (s.Flags & ShapeDeleted) continue;
        if (!any) {
            // Extent's fields go in the order MaxX, MinX, MaxY, MinY.
            e = {s.MaxX, s.MinX, s.MaxY, s.MinY};
            any = true;
            continue;
        }
        e.MaxX = std::max(e.MaxX, s.MaxX);
        e.MinX = std::min(e.MinX, s.MinX);
        e.MaxY = std::max(e.MaxY, s.MaxY);
        e.MinY = std::min(e.MinY, s.MinY);
    }
    if (any) doc.DrawingExtent = e;
    return done;
}

}  // namespace lasmira::cli

/*
 * Runs the lasmira-cli commands: run() takes --layers and --settings off the info and convert
 * command lines, then hands each command name to its handler. info opens one drawing through
 * loadDrawing, which checks the path, applies the data files and loads through DocumentWorkflow
 * with a sort hook and a fixed layer table. It then prints the drawing with writeInfo as text or
 * JSON; both forms are built from summarise() and, with --order, from reportOrder(). convert loads
 * the same way, applies the smoothing option and saves through saveDrawing, which picks the PLT
 * writer or the workflow's save by the output name. Shapes and their vertices are read from index
 * 1.
 */
#include "cli/cli.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>

#include "cli/data_files.h"
#include "cli/defaults_command.h"
#include "cli/device_command.h"
#include "cli/job_commands.h"
#include "cli/smooth_option.h"
#include "cli/factory_file_command.h"
#include "cli/factory_password_command.h"
#include "cli/ports_command.h"
#include "cli/sim_serve_command.h"
#include "document/layer_file.h"
#include "document/settings_file.h"
#include "document/workflow.h"
#include "geometry/geometry_service.h"
#include "json_out.h"
#include "model/tree_layout.h"
#include "planning/auto_sort.h"
#include "planning/order_summary.h"

namespace lasmira::cli {

namespace {

// Sent to err after every usage error, and alone when there are no arguments. Its extension list
// matches the tests in formatForPath, so keep the two in step.
constexpr const char* Usage =
    "usage: lasmira-cli info FILE [--json] [--shapes] [--order [--scheme N] [--node-spacing MM]]\n"
    "                        [--include-hidden-layers]\n"
    "       lasmira-cli convert IN OUT [--smooth [--angle DEG] [--tolerance MM]]\n"
    "       lasmira-cli compile|decode|estimate|preview ... (run without arguments for details)\n"
    "       lasmira-cli device --port PORT COMMAND   (lasmira-cli device for more)\n"
    "       lasmira-cli ports [--json]\n"
    "       lasmira-cli sim-serve --listen [ADDR:]PORT [--state FILE]\n"
    "       lasmira-cli transform IN OUT [--move DX,DY] [--rotate DEG [--about X,Y]]\n"
    "               [--scale SX[,SY]] [--mirror x|y] [--array COLS,ROWS,DX,DY]\n"
    "       info and convert also take [--layers LAYERFILE] [--settings SETTINGSFILE]\n"
    "       lasmira-cli defaults DIR\n"
    "       lasmira-cli factory-password [--stdin] [--force] [--json]\n"
    "       lasmira-cli factory-file show FILE [--json] | make OUT [--layers L] [--settings S]\n"
    "FILE, IN: .qxl, .wxz, .dxf, .plt/.hpgl/.hpg/.hp, .dst, .bmp, .png, .jpg/.jpeg, .gif, .svg\n"
    "OUT: *.plt PLT export, *.qxl native drawing, any other name WXZ\n";

// The cast to unsigned char keeps std::tolower away from negative char values, which bytes above
// 0x7F in a UTF-8 path would otherwise give.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Counts of shapes and vertices.
struct Tally {
    std::int64_t shapes = 0;
    std::int64_t vertices = 0;
};

// Totals over live shapes only; a deleted shape raises the deleted count and touches nothing else.
struct Summary {
    std::int64_t live = 0, deleted = 0, vertices = 0;
    std::array<Tally, 8> layers{};
    std::vector<std::pair<std::string, Tally>> kinds;  // display order
    bool hasExtent = false;
    Extent extent;  // of the live shapes, whatever extent the file stored
};

bool isLive(const Shape& s) { return (s.Flags & ShapeDeleted) == 0; }

// Walks shapes 1..ShapeCount once, building the extent, the per-layer totals and the per-kind
// totals, then puts the kinds in display order.
Summary summarise(const Document& doc) {
    Summary sum;
    std::map<std::string, Tally> kinds;
    for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n) {
        const Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
        if (!isLive(s)) {
            ++sum.deleted;
            continue;
        }
        // The extent is seeded from the first live shape's own box, not from zero, so a drawing
        // lying away from the origin is not stretched to 0,0. The braced values must follow the
        // member order of Extent.
        if (sum.live == 0) sum.extent = {s.MaxX, s.MinX, s.MaxY, s.MinY};
        sum.extent.MaxX = std::max(sum.extent.MaxX, s.MaxX);
        sum.extent.MinX = std::min(sum.extent.MinX, s.MinX);
        sum.extent.MaxY = std::max(sum.extent.MaxY, s.MaxY);
        sum.extent.MinY = std::min(sum.extent.MinY, s.MinY);
        ++sum.live;
        sum.vertices += s.PointCount;
        // Layer & 7 is the cutting layer, always 0..7, so any upper bits in Layer cannot index
        // past the eight tallies.
        Tally& l = sum.layers[static_cast<std::size_t>(s.Layer & 7)];
        ++l.shapes;
        l.vertices += s.PointCount;
        // operator[] creates a zero tally for a new kind name. The std::map keeps the names sorted
        // alphabetically, and the loop at 332 relies on that order.
        Tally& k = kinds[s.Kind];
        ++k.shapes;
        k.vertices += s.PointCount;
    }
    // The six kinds in their usual order, then any other name alphabetically.
    for (const char* name : {"Line", "Polyline", "Arc", "Circle", "Ellipse", "Spline"}) {
        const auto it = kinds.find(name);
        if (it == kinds.end()) continue;
        sum.kinds.emplace_back(it->first, it->second);
        // Erasing the listed name leaves only the unlisted ones for the loop below. For example,
        // kinds {Zed, Circle, Line} come out as Line, Circle, Zed.
        kinds.erase(it);
    }
    for (const auto& [name, t] : kinds) sum.kinds.emplace_back(name, t);
    // With no live shape the extent keeps its default value; both writers then print null or
    // "none" in its place.
    sum.hasExtent = sum.live > 0;
    return sum;
}

// Maps the extension-based format to the loader the workflow uses. All four raster formats go
// through the Bmp loader. loadDrawing rejects Unknown before it gets here, so Other is not reached
// from there.
DrawingFormat workflowFormat(Format f) {
    switch (f) {
        case Format::Dxf:
            return DrawingFormat::Dxf;
        case Format::Plt:
            return DrawingFormat::Plt;
        case Format::Dst:
            return DrawingFormat::Dst;
        case Format::Qxl:
            return DrawingFormat::Native;
        case Format::Wxz:
            return DrawingFormat::Wxz;
        case Format::Bmp:
        case Format::Png:
        case Format::Jpeg:
        case Format::Gif:
            return DrawingFormat::Bmp;
        case Format::Svg:
            return DrawingFormat::Svg;
        default:
            return DrawingFormat::Other;
    }
}

// --- cutting order ---------------------------------------------------------

struct OrderReport {
    // Idle travel and groups per list for the scheme that was asked for.
    OrderSummary sorted;
    // Idle travel when the drawing order is kept, printed beside the sorted figure so the two can
    // be compared.
    double drawingOrderTravel = 0.0;
};

// Sorts copies of the drawing (the one asked for and the drawing order) the
// way the program does after opening it.
OrderReport reportOrder(const Document& doc, const InfoOptions& options) {
    // Each call sorts its own heap copy, so doc stays unchanged and the second sort does not start
    // from the first one's result.
    auto sortCopy = [&](std::uint8_t scheme) {
        auto copy = std::make_unique<Document>(doc);
        // Every layer's groups are emptied and LastGroup set to -1, so the sorter builds its
        // groups from nothing.
        for (LayerGroups& lg : copy->Groups) {
            lg.LastGroup = -1;
            lg.Groups.clear();
        }
        // The work lists as normalisation leaves them: the live shapes by
        // cutting layer (the open has consumed them, and native drawings
        // never had them).
        for (auto& list : copy->Lists) list.assign(1, 0);
        // Element 0 of each list holds its length. For example, live shapes 3 and 5 on layer 2
        // give Lists[2] = {2, 3, 5}.
        for (std::int32_t n = 1; n <= copy->ShapeCount(); ++n) {
            const Shape& s = copy->Shapes[static_cast<std::size_t>(n)];
            if (s.Flags & ShapeDeleted) continue;
            auto& list = copy->Lists[static_cast<std::size_t>(s.Layer & 7)];
            list.push_back(n);
            list[0] = static_cast<std::int32_t>(list.size() - 1);
        }
        AutoSorter sorter;
        SilentHost host;
        // The spacing is passed as its square: --node-spacing 0.5 mm goes in as 0.25.
        const auto spacing = static_cast<float>(options.nodeSpacing * options.nodeSpacing);
        sorter.sortLists(*copy, host, scheme, spacing);
        return summariseOrder(*copy, sortStart(*copy));
    };
    OrderReport r;
    r.sorted = sortCopy(static_cast<std::uint8_t>(options.scheme));
    // Only the travel of the drawing-order sort is kept; its groups are not reported.
    r.drawingOrderTravel = sortCopy(SortKeepDrawingOrder).idleTravel;
    return r;
}

// "4 x 120, 1 x 3": how many groups have each member count.
std::string memberHistogram(const std::vector<std::int32_t>& members) {
    // Keys are member counts in ascending order, each followed by the number of groups with that
    // count. For example, members {1, 4, 4} give "1 x 1, 4 x 2".
    std::map<std::int32_t, std::int64_t> counts;
    for (std::int32_t m : members) ++counts[m];
    std::string out;
    for (const auto& [m, n] : counts) {
        if (!out.empty()) out += ", ";
        out += std::to_string(m) + " x " + std::to_string(n);
    }
    return out;
}

// --- JSON ------------------------------------------------------------------

void jsonBox(std::ostream& o, double minX, double minY, double maxX, double maxY) {
    // Width and height are worked out from the corners, so a box with its maximum below its
    // minimum gives negative values.
    o << "{\"minX\":";
    jsonNumber(o, minX);
    o << ",\"minY\":";
    jsonNumber(o, minY);
    o << ",\"maxX\":";
    jsonNumber(o, maxX);
    o << ",\"maxY\":";
    jsonNumber(o, maxY);
    o << ",\"width\":";
    jsonNumber(o, maxX - minX);
    o << ",\"height\":";
    jsonNumber(o, maxY - minY);
    o << '}';
}

// Writes a JSON array of {type, count} objects in the order the report holds them.
void writeCounts(std::ostream& o, const ImportReport::Counts& counts) {
    o << '[';
    for (std::size_t k = 0; k < counts.size(); ++k) {
        if (k) o << ',';
        o << "{\"type\":";
        jsonString(o, counts[k].first);
        o << ",\"count\":" << counts[k].second << '}';
    }
    o << ']';
}

// Builds one JSON object per call, ending in a newline. Counts and extent come from summarise();
// order, shapes, report and warnings are written only when asked for or when present.
void writeJson(std::ostream& o, const std::string& fileName, Format format, const Document& doc,
               const InfoOptions& options, const std::vector<std::string>& warnings,
               const ImportReport* report) {
    const Summary sum = summarise(doc);
    o << "{\"file\":";
    jsonString(o, fileName);
    o << ",\"format\":\"" << formatName(format) << '"';
    o << ",\"shapeCount\":" << doc.ShapeCount();
    o << ",\"liveShapes\":" << sum.live;
    o << ",\"deletedShapes\":" << sum.deleted;
    o << ",\"vertexCount\":" << sum.vertices;
    o << ",\"extent\":";
    // Without live shapes "extent" is written as null, not as a zero box.
    if (sum.hasExtent) {
        const Extent& e = sum.extent;
        jsonBox(o, e.MinX, e.MinY, e.MaxX, e.MaxY);
    } else {
        o << "null";
    }
    o << ",\"layers\":[";
    for (std::size_t l = 0; l < sum.layers.size(); ++l) {
        if (l) o << ',';
        o << "{\"layer\":" << l << ",\"shapes\":" << sum.layers[l].shapes
          << ",\"vertices\":" << sum.layers[l].vertices << '}';
    }
    o << "],\"kinds\":[";
    for (std::size_t k = 0; k < sum.kinds.size(); ++k) {
        if (k) o << ',';
        o << "{\"kind\":";
        jsonString(o, sum.kinds[k].first);
        o << ",\"shapes\":" << sum.kinds[k].second.shapes
          << ",\"vertices\":" << sum.kinds[k].second.vertices << '}';
    }
    o << ']';
    // The sorts run here on copies, so --order costs two full sorts of the drawing.
    if (options.order) {
        const OrderReport r = reportOrder(doc, options);
        o << ",\"order\":{\"scheme\":" << options.scheme << ",\"nodeSpacing\":";
        jsonNumber(o, options.nodeSpacing);
        o << ",\"idleTravel\":";
        jsonNumber(o, r.sorted.idleTravel);
        o << ",\"idleTravelDrawingOrder\":";
        jsonNumber(o, r.drawingOrderTravel);
        o << ",\"lists\":[";
        for (std::size_t l = 0; l < r.sorted.membersPerGroup.size(); ++l) {
            const auto& groups = r.sorted.membersPerGroup[l];
            if (l) o << ',';
            o << "{\"list\":" << l << ",\"groups\":" << groups.size() << ",\"membersPerGroup\":[";
            for (std::size_t g = 0; g < groups.size(); ++g) o << (g ? "," : "") << groups[g];
            o << "]}";
        }
        o << "]}";
    }
    if (options.shapes) {
        o << ",\"shapes\":[";
        for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n) {
            const Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
            if (n > 1) o << ",\n";
            o << "{\"index\":" << n << ",\"kind\":";
            jsonString(o, s.Kind);
            // engraveLayer is the upper bits of Layer, shifted down by four, minus one. For
            // example, Layer 0x23 gives layer 3 and engraveLayer 1, and Layer 0x03 gives
            // engraveLayer -1.
            o << ",\"layer\":" << static_cast<int>(s.Layer & 7)
              << ",\"engraveLayer\":" << (s.Layer >> 4) - 1
              << ",\"flags\":" << static_cast<int>(s.Flags)
              << ",\"closed\":" << ((s.Flags & ShapeClosed) ? "true" : "false")
              << ",\"deleted\":" << (isLive(s) ? "false" : "true") << ",\"bounds\":";
            jsonBox(o, s.MinX, s.MinY, s.MaxX, s.MaxY);
            o << ",\"vertices\":[";
            // PointCount is capped at the number of stored vertices (the vector size less element
            // 0), so no more vertices are printed than the vector holds.
            const std::int32_t count = std::min<std::int32_t>(
                s.PointCount, static_cast<std::int32_t>(s.Points.size()) - 1);
            for (std::int32_t i = 1; i <= count; ++i) {
                if (i > 1) o << ',';
                o << '[';
                jsonNumber(o, s.Points[static_cast<std::size_t>(i)].X);
                o << ',';
                jsonNumber(o, s.Points[static_cast<std::size_t>(i)].Y);
                o << ']';
            }
            o << "]}";
        }
        o << ']';
    }
    // bitmapCount is written every time, even when it is 0.
    o << ",\"bitmapCount\":" << doc.BitmapCount();
    // Nothing is written for a missing or empty import report.
    if (report && !report->empty()) {
        o << ",\"report\":{\"format\":";
        jsonString(o, report->format);
        o << ",\"read\":";
        writeCounts(o, report->read);
        o << ",\"skipped\":";
        writeCounts(o, report->skipped);
        o << ",\"notes\":[";
        for (std::size_t k = 0; k < report->notes.size(); ++k) {
            if (k) o << ',';
            jsonString(o, report->notes[k]);
        }
        o << "]}";
    }
    if (!warnings.empty()) {
        o << ",\"warnings\":[";
        for (std::size_t w = 0; w < warnings.size(); ++w) {
            if (w) o << ',';
            jsonString(o, warnings[w]);
        }
        o << ']';
    }
    o << "}\n";
}

// --- text ------------------------------------------------------------------

void writeText(std::ostream& o, const std::string& fileName, Format format, const Document& doc,
               const InfoOptions& options, const std::vector<std::string>& warnings,
               const ImportReport* report) {
    // std::fixed and setprecision(3) stay set on o after this returns, so later numbers on the
    // same stream also print with three decimals.
    const Summary sum = summarise(doc);
    o << std::fixed << std::setprecision(3);
    o << "file:     " << fileName << '\n';
    o << "format:   " << formatName(format) << '\n';
    for (const std::string& w : warnings) o << "warning:  " << w << '\n';
    if (report && !report->empty()) {
        auto line = [&o](const char* label, const ImportReport::Counts& counts) {
            if (counts.empty()) return;
            o << label;
            for (std::size_t k = 0; k < counts.size(); ++k)
                o << (k ? ", " : "") << counts[k].first << ' ' << counts[k].second;
            o << '\n';
        };
        line("read:     ", report->read);
        line("skipped:  ", report->skipped);
        for (const std::string& n : report->notes) o << "note:     " << n << '\n';
    }
    o << "shapes:   " << sum.live << " (" << sum.deleted << " deleted)\n";
    o << "vertices: " << sum.vertices << '\n';
    // Bitmaps appear in text only when there are some; JSON always writes the count.
    if (doc.BitmapCount() > 0) o << "bitmaps:  " << doc.BitmapCount() << '\n';
    if (sum.hasExtent) {
        const Extent& e = sum.extent;
        o << "extent:   X " << e.MinX << " .. " << e.MaxX << ", Y " << e.MinY << " .. " << e.MaxY
          << " mm (" << e.MaxX - e.MinX << " x " << e.MaxY - e.MinY << ")\n";
    } else {
        o << "extent:   none\n";
    }
    o << "layer  shapes  vertices\n";
    for (std::size_t l = 0; l < sum.layers.size(); ++l) {
        // Layers without shapes are left out of the text table, though JSON lists all eight.
        if (sum.layers[l].shapes == 0) continue;
        o << std::left << std::setw(7) << l << std::setw(8) << sum.layers[l].shapes
          << sum.layers[l].vertices << '\n';
    }
    o << "kind      shapes  vertices\n";
    for (const auto& [name, t] : sum.kinds) {
        o << std::left << std::setw(10) << name << std::setw(8) << t.shapes << t.vertices << '\n';
    }
    if (options.order) {
        const OrderReport r = reportOrder(doc, options);
        o << "order:    scheme " << options.scheme << ", node spacing " << options.nodeSpacing
          << " mm\n";
        o << "list  groups  shapes  members per group\n";
        for (std::size_t l = 0; l < r.sorted.membersPerGroup.size(); ++l) {
            const auto& groups = r.sorted.membersPerGroup[l];
            if (groups.empty()) continue;
            std::int64_t shapes = 0;
            // The shapes column is the sum of the member counts over the list's groups.
            for (std::int32_t m : groups) shapes += m;
            o << std::left << std::setw(6) << l << std::setw(8) << groups.size() << std::setw(8)
              << shapes << memberHistogram(groups) << '\n';
        }
        o << "idle travel: " << r.sorted.idleTravel << " mm (drawing order " << r.drawingOrderTravel
          << " mm)\n";
    }
    if (!options.shapes) return;
    for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n) {
        const Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
        // Flags are printed in hex, and std::dec is set straight after so the vertex count and the
        // rest of the line are decimal.
        o << '#' << n << ' ' << s.Kind << " layer " << (s.Layer & 7) << " flags 0x" << std::hex
          << static_cast<int>(s.Flags) << std::dec << (isLive(s) ? "" : " deleted")
          << ((s.Flags & ShapeClosed) ? " closed" : "") << ", " << s.PointCount << " vertices, X "
          << s.MinX << " .. " << s.MaxX << ", Y " << s.MinY << " .. " << s.MaxY << '\n';
        // Same cap as in the JSON writer: at most the vertices the vector holds.
        const std::int32_t count =
            std::min<std::int32_t>(s.PointCount, static_cast<std::int32_t>(s.Points.size()) - 1);
        for (std::int32_t i = 1; i <= count; ++i) {
            const PointD& p = s.Points[static_cast<std::size_t>(i)];
            o << "  " << p.X << ", " << p.Y << '\n';
        }
    }
}

}  // namespace

// Building the path from a u8string reads the bytes as UTF-8, not in the platform's narrow
// encoding, so non-ASCII names open the file meant.
std::filesystem::path pathFromUtf8(const std::string& s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

// The extension is lowercased first, so .DXF and .Plt are accepted. A name with no extension gives
// Unknown.
Format formatForPath(const std::filesystem::path& path) {
    const std::string ext = lower(path.extension().string());
    if (ext == ".dxf") return Format::Dxf;
    if (ext == ".plt" || ext == ".hpgl" || ext == ".hpg" || ext == ".hp") return Format::Plt;
    if (ext == ".dst") return Format::Dst;
    if (ext == ".qxl") return Format::Qxl;
    if (ext == ".wxz") return Format::Wxz;
    if (ext == ".bmp") return Format::Bmp;
    if (ext == ".png") return Format::Png;
    if (ext == ".jpg" || ext == ".jpeg") return Format::Jpeg;
    if (ext == ".gif") return Format::Gif;
    if (ext == ".svg") return Format::Svg;
    return Format::Unknown;
}

const char* formatName(Format f) {
    switch (f) {
        case Format::Dxf:
            return "dxf";
        case Format::Plt:
            return "plt";
        case Format::Dst:
            return "dst";
        case Format::Qxl:
            return "qxl";
        case Format::Wxz:
            return "wxz";
        case Format::Bmp:
            return "bmp";
        case Format::Png:
            return "png";
        case Format::Jpeg:
            return "jpeg";
        case Format::Gif:
            return "gif";
        case Format::Svg:
            return "svg";
        default:
            return "unknown";
    }
}

// Returns ExitOk, ExitUsage or ExitUnreadable and fills error on failure. Warnings and
// importReport are written only when their pointers are non-null.
int loadDrawing(const std::filesystem::path& path, Workspace& ws, GeometryService& geometry,
                std::string& error, const DataFiles& dataFiles, std::vector<std::string>* warnings,
                ImportReport* importReport, bool includeHiddenLayers) {
    const Format format = formatForPath(path);
    if (format == Format::Unknown) {
        error = "unknown file type: " + path.string();
        return ExitUsage;
    }
    // Only a regular file is opened: a FIFO would wait for a writer for ever.
    std::error_code ec;
    // The error_code form of status does not throw. When the lookup fails, the type comes back as
    // not_found or none, and both are treated as missing.
    const auto type = std::filesystem::status(path, ec).type();
    const bool missing =
        type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::none;
    // The ifstream test also turns away a regular file that cannot be opened, such as one without
    // read permission.
    if (type != std::filesystem::file_type::regular || !std::ifstream(path, std::ios::binary)) {
        // The suffix appears only for something that exists but is not a regular file. A directory
        // gives "cannot read X: not a regular file"; a missing or unopenable file gives just
        // "cannot read X".
        error =
            "cannot read " + path.string() +
            (missing || type == std::filesystem::file_type::regular ? "" : ": not a regular file");
        return ExitUnreadable;
    }
    // Data files go in before the pulse unit is set, because EngraveStepUnit is read from
    // ws.Config after they are applied.
    if (!applyDataFiles(dataFiles, ws, error)) return ExitUnreadable;
    geometry.SetPulseUnit(ws.Config.EngraveStepUnit);
    // The table is copied now, after the data files are applied, so the reload hook brings back
    // exactly this table.
    const LayerTable layerFile = ws.Layers;
    clearTreeToRoots(ws.Tree, ws.Config.RootOrder);
    SilentHost host;
    AutoSorter sorter;
    WorkflowHooks hooks;
    // The sorter is captured by reference, so it must outlive flow. Both are locals here and are
    // gone once the load returns.
    hooks.sortAfterOpen = [&sorter](Workspace& w, Host& h, std::uint8_t scheme) {
        sorter.sortAll(w, h, scheme);
    };
    // The program reloads its layer file here; the tool takes the table it
    // was given (the load defaults without --layers).
    hooks.reloadLayerTable = [layerFile](Workspace& w) { w.Layers = layerFile; };
    DocumentWorkflow flow(ws, geometry, host, std::move(hooks));
    flow.setIncludeHiddenLayers(includeHiddenLayers);
    // Only an Unreadable status stops the load. A Partial status still returns ExitOk, with a
    // warning.
    const LoadReport report = flow.loadIntoNewDocument(path, workflowFormat(format));
    if (report.status == LoadStatus::Unreadable) {
        error = "cannot read " + path.string() + ": " + readProblemEnglish(report.problem);
        return ExitUnreadable;
    }
    if (importReport) *importReport = report.importReport;
    // For example, a partial read adds "<problem>: 12 shapes read" when a warnings vector was
    // passed.
    if (report.status == LoadStatus::Partial && warnings)
        warnings->push_back(readProblemEnglish(report.problem) + ": " +
                            std::to_string(report.shapesRead) + " shapes read");
    return ExitOk;
}

// --json picks the JSON writer; otherwise the text writer is used. Both take the same inputs.
void writeInfo(std::ostream& out, const std::string& fileName, Format format, const Document& doc,
               const InfoOptions& options, const std::vector<std::string>& warnings,
               const ImportReport* importReport) {
    if (options.json) {
        writeJson(out, fileName, format, doc, options, warnings, importReport);
    } else {
        writeText(out, fileName, format, doc, options, warnings, importReport);
    }
}

int saveDrawing(Workspace& ws, GeometryService& geometry, const std::string& outName,
                std::ostream& err) {
    // The output format by the program's extension test: the last three
    // characters, any case.
    const auto outPath = pathFromUtf8(outName);
    SilentHost host;
    DocumentWorkflow flow(ws, geometry, host);
    // The extension is tested on outName itself, not on outPath.
    const SaveOutcome saved = drawingFormatOf(std::string_view(outName)) == DrawingFormat::Plt
                                  ? flow.savePlt(outPath)
                                  : flow.saveAs(outPath);
    if (saved != SaveOutcome::Saved) {
        // Only NotAFile gets a reason added; any other failure is reported as plain "cannot
        // write".
        err << "lasmira-cli: cannot write " << outName
            << (saved == SaveOutcome::NotAFile ? ": not a regular file" : "") << '\n';
        return ExitUnreadable;
    }
    return ExitOk;
}

// Returns the process exit code. Normal output goes to out, and diagnostics and usage to err.
int run(const std::vector<std::string>& commandLine, std::ostream& out, std::ostream& err) {
    // --layers and --settings belong to the commands that open a drawing
    // through the workflow; the others get their arguments untouched.
    DataFiles dataFiles;
    std::vector<std::string> args = commandLine;
    std::string optionError;
    // Decided from the raw first word, so --layers and --settings are taken out only when the
    // command is info or convert.
    const bool opensDrawing =
        !commandLine.empty() && (commandLine[0] == "info" || commandLine[0] == "convert");
    if (opensDrawing && !extractDataFiles(commandLine, dataFiles, args, optionError)) {
        err << optionError << '\n' << Usage;
        return ExitUsage;
    }
    if (args.empty()) {
        err << Usage;
        return ExitUsage;
    }
    // The names are tested in a fixed order. transform and the job commands are tried after info
    // and convert, and device comes last.
    const std::string& command = args[0];
    if (command == "defaults") return runDefaults(args, out, err);
    if (command == "factory-password") return runFactoryPassword(args, std::cin, out, err);
    if (command == "factory-file") return runFactoryFile(args, out, err);
    if (command == "ports") return runPorts(args, out, err);
    if (command == "sim-serve") return runSimServe(args, out, err, defaultSimulatorState());
    if (command == "info") {
        InfoOptions options;
        bool includeHidden = false;
        std::vector<std::string> files;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--json") {
                options.json = true;
            } else if (args[i] == "--shapes") {
                options.shapes = true;
            } else if (args[i] == "--order") {
                options.order = true;
            } else if (args[i] == "--include-hidden-layers") {
                includeHidden = true;
            } else if (args[i] == "--scheme" || args[i] == "--node-spacing") {
                // Both take a value: a scheme 0..3, a spacing in mm (0..100).
                const std::string& name = args[i];
                // -1 falls outside both accepted ranges, so a missing or unparsable value is
                // rejected.
                double value = -1.0;
                if (i + 1 < args.size()) {
                    const std::string& text = args[++i];
                    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
                    // The whole text must parse: "2x" fails, while "2.0" is read as 2 and accepted
                    // for --scheme.
                    if (r.ec != std::errc{} || r.ptr != text.data() + text.size()) value = -1.0;
                }
                const bool ok = name == "--scheme"
                                    ? (value == 0.0 || value == 1.0 || value == 2.0 || value == 3.0)
                                    : (value >= 0.0 && value <= 100.0);
                if (!ok) {
                    err << "bad value for " << name << '\n' << Usage;
                    return ExitUsage;
                }
                if (name == "--scheme")
                    options.scheme = static_cast<int>(value);
                else
                    options.nodeSpacing = value;
            } else if (args[i].starts_with("--")) {
                err << "unknown option " << args[i] << '\n' << Usage;
                return ExitUsage;
            } else {
                files.push_back(args[i]);
            }
        }
        // info takes exactly one file; none or two print the usage.
        if (files.size() != 1) {
            err << Usage;
            return ExitUsage;
        }
        const auto path = pathFromUtf8(files[0]);
        auto ws = std::make_unique<Workspace>();
        GeometryService geometry;
        std::string error;
        std::vector<std::string> warnings;
        ImportReport importReport;
        const int rc = loadDrawing(path, *ws, geometry, error, dataFiles, &warnings, &importReport,
                                   includeHidden);
        if (rc != ExitOk) {
            err << "lasmira-cli: " << error << '\n';
            return rc;
        }
        writeInfo(out, files[0], formatForPath(path), ws->Doc, options, warnings, &importReport);
        return ExitOk;
    }
    if (command == "convert") {
        std::vector<std::string> files;
        SmoothOption smooth;
        bool includeHidden = false;
        std::string bad;
        for (std::size_t i = 1; i < args.size(); ++i) {
            // takeSmoothOption consumes the smoothing options and their values, moving i forward
            // past them.
            if (takeSmoothOption(args, i, smooth, bad)) continue;
            if (args[i] == "--include-hidden-layers") {
                includeHidden = true;
                continue;
            }
            // An unknown option is noted in bad but still counted as a file; the check below fails
            // on bad either way.
            if (args[i].starts_with("--")) bad = "unknown option " + args[i];
            files.push_back(args[i]);
        }
        // The smoothing values are checked only when nothing else went wrong, so the first problem
        // found is the one reported.
        if (bad.empty()) checkSmoothOption(smooth, bad);
        if (!bad.empty() || files.size() != 2) {
            err << (bad.empty() ? "" : bad + "\n") << Usage;
            return ExitUsage;
        }
        const auto in = pathFromUtf8(files[0]);
        auto ws = std::make_unique<Workspace>();
        GeometryService geometry;
        std::string error;
        std::vector<std::string> warnings;
        const int rc =
            loadDrawing(in, *ws, geometry, error, dataFiles, &warnings, nullptr, includeHidden);
        if (rc != ExitOk) {
            err << "lasmira-cli: " << error << '\n';
            return rc;
        }
        // Warnings go to err, so convert writes nothing to out.
        for (const std::string& w : warnings) err << "lasmira-cli: warning: " << w << '\n';
        applySmoothOption(*ws, smooth);
        return saveDrawing(*ws, geometry, files[1], err);
    }
    if (command == "transform") return runTransform(args, out, err);
    // runJobCommand returns a negative value for a command it does not handle, and then the
    // remaining names are tried.
    if (const int rc = runJobCommand(args, out, err); rc >= 0) return rc;
    // device gets the arguments without the word "device" itself.
    if (command == "device")
        return runDevice({args.begin() + 1, args.end()}, out, err, defaultSimulatorState());
    err << "unknown command " << command << '\n' << Usage;
    return ExitUsage;
}

}  // namespace lasmira::cli

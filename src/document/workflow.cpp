/*
 * Drives the document's file life cycle (New, Open, Import and Save), with captions, a recent-file
 * list and read-problem messages. Open reads into a scratch workspace, possibly through a
 * background runner, and adopt moves the result into the live workspace only when the read
 * finished and gave something, so a cancel or failure leaves the drawing as it was. A foreign
 * import is read into its own list and prepared on a copy of the drawing's relevant state.
 * joinImported then merges it, checking with importBaseHolds whether the drawing changed
 * meanwhile. busy_ refuses overlapping reads, and the fingerprint stored by markClean decides
 * modified().
 */
#include "document/workflow.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <system_error>

#include "document/drawing_fingerprint.h"
#include "document/layer_file.h"
#include "document/native_file.h"
#include "document/wxz_file.h"
#include "geometry/dxf/dxf_import.h"
#include "geometry/file_bytes.h"
#include "model/tree_layout.h"

namespace lasmira {

namespace {

// u8string gives UTF-8 text. Its char8_t units are copied byte for byte into a plain string for
// captions, messages, the recent list and extension checks.
std::string pathText(const std::filesystem::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

// A single in its shortest general form ("600", "12.5", "0.25").
std::string singleText(double v) {
    char buf[32];
    // The value is first narrowed to float and shown with at most seven significant digits, and %G
    // drops trailing zeros. For example, 0.1 narrows to 0.1000000015 and prints as "0.1", and
    // 1300.0 prints as "1300".
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(static_cast<float>(v)));
    return buf;
}

// Hooks are optional std::function members. An unset one is skipped rather than throwing
// bad_function_call.
void call(const std::function<void()>& f) {
    if (f) f();
}

}  // namespace

// Only the last three characters decide, upper-cased first, so "plan.Dxf" and "PLAN.DXF" both give
// Dxf. A path shorter than three characters is Other.
DrawingFormat drawingFormatOf(std::string_view path) {
    if (path.size() < 3) return DrawingFormat::Other;
    std::string ext(path.substr(path.size() - 3));
    // The cast through unsigned char keeps toupper defined for bytes above 127, as in UTF-8 names.
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ext == "QXL") return DrawingFormat::Native;
    if (ext == "WXZ") return DrawingFormat::Wxz;
    if (ext == "DXF") return DrawingFormat::Dxf;
    if (ext == "PLT") return DrawingFormat::Plt;
    if (ext == "DST") return DrawingFormat::Dst;
    if (ext == "SVG") return DrawingFormat::Svg;
    // Pictures Qt decodes go the BMP way (the reader tells them apart by
    // their signature); ".jpeg" is the one four-letter name among them.
    if (ext == "BMP" || ext == "PNG" || ext == "JPG" || ext == "GIF") return DrawingFormat::Bmp;
    // "PEG" alone is not enough: the last five characters must read ".JPEG" in any case.
    if (ext == "PEG" && path.size() >= 5) {
        std::string tail(path.substr(path.size() - 5));
        for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (tail == ".JPEG") return DrawingFormat::Bmp;
    }
    return DrawingFormat::Other;
}

DrawingFormat drawingFormatOf(const std::filesystem::path& path) {
    return drawingFormatOf(std::string_view(pathText(path)));
}

// Takes the part after the last slash of either kind and cuts it at its first dot, so
// "C:\jobs\box.v2.qxl" gives "box". A name with no dot, or one that starts with a dot such as
// ".qxl", gives fallback.
std::string proposedBaseName(std::string_view saveTarget, std::string_view fallback) {
    const std::size_t slash = saveTarget.find_last_of("\\/");
    const std::string_view name =
        slash == std::string_view::npos ? saveTarget : saveTarget.substr(slash + 1);
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(fallback);
    return std::string(name.substr(0, dot));
}

// Counts shapes and pictures by index from 1, skipping those flagged deleted. It reports the
// drawing extent's width and height through singleText.
std::string documentSummary(const Document& doc) {
    const Extent& x = doc.DrawingExtent;
    // The units on the drawing: shapes and pictures, without the deleted
    // ones the undo history keeps.
    std::int64_t units = 0;
    for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n)
        if ((doc.Shapes[static_cast<std::size_t>(n)].Flags & ShapeDeleted) == 0) ++units;
    for (std::int32_t b = 1; b <= doc.BitmapCount(); ++b)
        if ((doc.Bitmaps[static_cast<std::size_t>(b)].Flags & BitmapDeleted) == 0) ++units;
    return "全部内容：" + std::to_string(units) + "个图形单元\r\n\r\n" + "最小矩形：" +
           singleText(x.MaxX - x.MinX) + "W*" + singleText(x.MaxY - x.MinY) + "H";
}

std::string openCaption(std::string_view path) {
    return std::string(ProgramCaption) + "-[" + std::string(path) + "]";
}

std::string untitledCaption() { return openCaption(UntitledName); }

// Puts the opened entry first, then keeps earlier entries in their order, dropping empty ones and
// the repeat of the opened one, until RecentFileCount entries are listed. For example, with a
// count of 4, opening C on [A, C, B, D] gives [C, A, B, D].
std::vector<std::string> updatedRecentList(const std::vector<std::string>& captions,
                                           const std::string& opened) {
    std::vector<std::string> list{opened};
    for (const std::string& c : captions) {
        if (static_cast<int>(list.size()) >= RecentFileCount) break;
        if (!c.empty() && c != opened) list.push_back(c);
    }
    return list;
}

// None gives an empty string, which unreadableMessage takes to mean that no reason line is added.
std::string readProblemText(ReadProblem problem) {
    switch (problem) {
        case ReadProblem::None:
            return "";
        case ReadProblem::Unreadable:
            return "文件不存在或无法打开";
        case ReadProblem::Empty:
            return "文件是空的";
        case ReadProblem::NotRecognised:
            return "文件格式无法识别";
        case ReadProblem::Truncated:
            return "文件不完整";
        case ReadProblem::TooLarge:
            return "文件超出可读取的大小";
        case ReadProblem::Unsupported:
            return "不支持这种文件类型";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer.
    return "";
}

// The same cases as readProblemText, in English.
std::string readProblemEnglish(ReadProblem problem) {
    switch (problem) {
        case ReadProblem::None:
            return "";
        case ReadProblem::Unreadable:
            return "cannot open the file";
        case ReadProblem::Empty:
            return "the file is empty";
        case ReadProblem::NotRecognised:
            return "no structure of the format found";
        case ReadProblem::Truncated:
            return "the file is cut short";
        case ReadProblem::TooLarge:
            return "the file exceeds the reader's limits";
        case ReadProblem::Unsupported:
            return "unsupported file type";
    }
    return "";
}

// Only the file name, not its folder, goes into the message. The reason follows on its own line,
// and only when there is one.
std::string unreadableMessage(const std::filesystem::path& path, ReadProblem problem) {
    const std::string reason = readProblemText(problem);
    return std::string(CannotReadFileText) + pathText(path.filename()) +
           (reason.empty() ? "" : "\r\n" + reason);
}

std::string partialReadMessage(std::int32_t shapesRead) {
    return "文件不完整，已读取 " + std::to_string(shapesRead) + " 个图形单元";
}

DocumentWorkflow::DocumentWorkflow(Workspace& ws, GeometryService& geometry, Host& host,
                                   WorkflowHooks hooks)
    : ws_(ws), geometry_(geometry), host_(host), hooks_(std::move(hooks)) {
    // The drawing as it stands when the workflow is built counts as unmodified.
    markClean();
}

DocumentWorkflow::~DocumentWorkflow() {
    // Waits for the last disposal thread, so the workspace it frees is gone before the workflow
    // is.
    if (disposer_.joinable()) disposer_.join();
}

// Compares a fresh fingerprint of the workspace with the one stored by the last markClean, so a
// New, an open, a successful save or the constructor resets this to false.
bool DocumentWorkflow::modified() const { return drawingFingerprint(ws_) != clean_; }

void DocumentWorkflow::markClean() { clean_ = drawingFingerprint(ws_); }

// The callback captures host by reference, so the host must outlive any reader it is given.
// processEvents after each message keeps the window live, and it is where a requested cancel can
// take effect.
ProgressFn DocumentWorkflow::progressFn(Host& host) {
    return [&host](const std::string& text) {
        host.progress(text);
        host.processEvents();
    };
}

// Empties the tree down to its root nodes in the configured order, then resets the document.
void DocumentWorkflow::resetForOpen() {
    clearTreeToRoots(ws_.Tree, ws_.Config.RootOrder);
    ws_.Doc.reset();
    call(hooks_.hideStartMarker);
}

// Ends any running command first. The empty drawing then gets an extent covering the whole work
// table (0 to TableWidth by 0 to TableHeight), so fitView frames the table. markClean runs after
// the reset, so the empty drawing counts as unmodified.
void DocumentWorkflow::newDocument() {
    call(hooks_.endCommand);
    resetForOpen();
    Extent& x = ws_.Doc.DrawingExtent;
    x.MaxX = ws_.Config.TableWidth;
    x.MinX = 0;
    x.MaxY = ws_.Config.TableHeight;
    x.MinY = 0;
    markClean();
    call(hooks_.documentReplaced);
    call(hooks_.fitView);
    host_.redrawAll();
    if (hooks_.showSummary) hooks_.showSummary(documentSummary(ws_.Doc));
}

// newDocument keeps the save target and caption. This variant clears the target, so the next
// save() finds an empty path, which is shorter than three characters and therefore Other, and asks
// for Save As. Marking the drawing untitled makes its first Save As set the caption.
void DocumentWorkflow::newUntitledDocument() {
    newDocument();
    saveTarget_.clear();
    untitled_ = true;
    if (hooks_.setCaption) hooks_.setCaption(untitledCaption());
}

// Only the four foreign vector formats are read here, into the given list, which may be the
// document's own or a separate one. Any other format gives Unsupported without calling a reader.
ReadProblem DocumentWorkflow::readForeignShapes(DrawingFormat format,
                                                const std::filesystem::path& path,
                                                std::vector<Shape>& shapes, Host& host,
                                                ImportReport* report) {
    switch (format) {
        case DrawingFormat::Dxf: {
            dxf::ConvertOptions options;
            // Whether hidden DXF layers are read follows the workflow's setting at the moment of
            // the call.
            options.includeHiddenLayers = includeHiddenLayers_;
            return dxf::importDxfFile(path, shapes, progressFn(host), report, options);
        }
        case DrawingFormat::Svg:
            return geometry_.ImportSvg(path, shapes, progressFn(host), report);
        case DrawingFormat::Plt:
            return geometry_.ImportPlt(path, shapes, progressFn(host), report);
        case DrawingFormat::Dst:
            return geometry_.ImportDst(path, shapes, progressFn(host), report);
        default:
            return ReadProblem::Unsupported;
    }
}

// Sets busy_ around the work, so that loadIntoNewDocument and importFile refuse to start another
// read while it runs. With a runInBackground hook, the hook runs the work and its result says
// whether it finished. Without one, the work runs inline on host_, and an OperationCancelled throw
// counts as not finished.
bool DocumentWorkflow::runReader(const std::function<void(Host&)>& work) {
    busy_ = true;
    bool finished = true;
    if (hooks_.runInBackground) {
        finished = hooks_.runInBackground(work);
    } else {
        try {
            work(host_);
        } catch (const OperationCancelled&) {
            finished = false;
        }
    }
    busy_ = false;
    return finished;
}

// The native and WXZ readers fill the whole workspace and report through summaries, which are
// mapped here. An unrecognised file gives NotRecognised before truncation is considered, and a
// file without its end record counts as Truncated even if nothing was cut short.
ReadProblem DocumentWorkflow::readShapes(Workspace& ws, Host& host, DrawingFormat format,
                                         const std::filesystem::path& path, ImportReport* report) {
    switch (format) {
        case DrawingFormat::Dxf:
        case DrawingFormat::Plt:
        case DrawingFormat::Dst:
        case DrawingFormat::Svg:
            return readForeignShapes(format, path, ws.Doc.Shapes, host, report);
        case DrawingFormat::Native: {
            const NativeReadSummary r = readNativeFile(path, ws);
            if (!r.Recognised) return ReadProblem::NotRecognised;
            return r.Truncated || !r.EndRecordSeen ? ReadProblem::Truncated : ReadProblem::None;
        }
        case DrawingFormat::Wxz: {
            const WxzReadSummary r = readWxzFile(path, ws, geometry_);
            if (!r.HeaderRead) return ReadProblem::NotRecognised;
            return r.Truncated || !r.EndRecordSeen ? ReadProblem::Truncated : ReadProblem::None;
        }
        // Pictures never reach this switch from the load and import paths, which send them to the
        // bitmap reader first. Both cases fall to Unsupported.
        case DrawingFormat::Bmp:
        case DrawingFormat::Other:
            break;
    }
    return ReadProblem::Unsupported;
}

namespace {

// The problems every format shares, found before any reader runs.
ReadProblem fileProblem(const std::filesystem::path& path) {
    std::error_code ec;
    // is_regular_file is false for a missing path, for a folder and on error, so all three give
    // Unreadable. An empty file is told apart so that the message can say so.
    if (!std::filesystem::is_regular_file(path, ec)) return ReadProblem::Unreadable;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return ReadProblem::Unreadable;
    return size == 0 ? ReadProblem::Empty : ReadProblem::None;
}

}  // namespace

// Builds a workspace with the live settings, layers, data folder, colour state and view, but no
// shapes, pictures, selection or undo history. A read can then fill it without touching the
// drawing on screen. Its tree is emptied to its roots in the live root order.
std::unique_ptr<Workspace> DocumentWorkflow::scratchWorkspace() const {
    auto w = std::make_unique<Workspace>();
    w->Config = ws_.Config;
    w->Layers = ws_.Layers;
    w->DataDir = ws_.DataDir;
    w->ColorChanged = ws_.ColorChanged;
    const Document& d = ws_.Doc;
    Document& n = w->Doc;
    n.DrawingExtent = d.DrawingExtent;
    n.SelectionExtent = d.SelectionExtent;
    n.ViewScale = d.ViewScale;
    n.ViewOriginX = d.ViewOriginX;
    n.ViewOriginY = d.ViewOriginY;
    n.CurrentLayer = d.CurrentLayer;
    n.SpeedFactor = d.SpeedFactor;
    clearTreeToRoots(w->Tree, w->Config.RootOrder);
    return w;
}

// Moves the read content into the live document while the live view (scale, origin, current layer,
// speed factor) stays as it was. The layers and settings of the scratch replace the live ones,
// because readDrawing may reload the layer table into the scratch. The scratch is left with
// moved-from members.
void DocumentWorkflow::adopt(Workspace& scratch) {
    Document& d = ws_.Doc;
    Document& n = scratch.Doc;
    d.Shapes = std::move(n.Shapes);
    d.Groups = std::move(n.Groups);
    d.Lists = std::move(n.Lists);
    d.EngraveObjects = std::move(n.EngraveObjects);
    d.ScanLines = std::move(n.ScanLines);
    d.ScanLineTop = n.ScanLineTop;
    d.Bitmaps = std::move(n.Bitmaps);
    d.DrawingExtent = n.DrawingExtent;
    d.SelectionExtent = n.SelectionExtent;
    d.Selection = std::move(n.Selection);
    d.EngraveSelection = std::move(n.EngraveSelection);
    d.BitmapSelection = std::move(n.BitmapSelection);
    d.CurrentShape = n.CurrentShape;
    // Undo records name shapes of the drawing they were made in: the new
    // drawing starts without any, as after New.
    d.UndoStack.assign(1, UndoRecord{});
    d.RedoStack.clear();
    d.PendingOp = UndoRecord{};
    ws_.Layers = scratch.Layers;
    ws_.Config = scratch.Config;
    ws_.Tree.adopt(std::move(scratch.Tree));
    call(hooks_.hideStartMarker);
    call(hooks_.documentReplaced);
}

// Steps 3 to 5 of the load into a new document, on a workspace of its own
// (any thread: no hook here touches the window).
LoadReport DocumentWorkflow::readDrawing(Workspace& scratch, Host& host, DrawingFormat format,
                                         const std::filesystem::path& path) {
    LoadReport report;
    Document& doc = scratch.Doc;
    report.problem = readShapes(scratch, host, format, path, &report.importReport);
    report.shapesRead = doc.ShapeCount() + doc.EngraveObjectCount();
    if (report.shapesRead <= 0) {
        // A whole file with nothing in it is an empty drawing, not a fault.
        if (report.problem != ReadProblem::None) report.status = LoadStatus::Unreadable;
        return report;
    }
    if (report.problem != ReadProblem::None) report.status = LoadStatus::Partial;
    // DST smoothing runs only when both the setting and the hook are present, and only on shapes
    // with more than three points.
    if (format == DrawingFormat::Dst && scratch.Config.DstAutoSmooth != 0 && hooks_.smoothShape) {
        for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n)
            if (doc.Shapes[static_cast<std::size_t>(n)].PointCount > 3)
                hooks_.smoothShape(scratch, n);
    }
    // Native and WXZ files carry their own layout and layers. Foreign drawings are normalised from
    // shape 1 over the drawing extent, get the layer table reloaded from the data folder (through
    // the hook, else from the layer file), and are sorted with the configured scheme.
    if (format != DrawingFormat::Native && format != DrawingFormat::Wxz) {
        normalise(doc, 1, doc.DrawingExtent);
        if (hooks_.reloadLayerTable)
            hooks_.reloadLayerTable(scratch);
        else
            readLayerFile(scratch.DataDir / LayerFileName, scratch.Layers);
        if (hooks_.sortAfterOpen) hooks_.sortAfterOpen(scratch, host, scratch.Config.SortScheme);
    }
    return report;
}

// Element 0 of Bitmaps takes the header first. When the header reads and its Flags are 0, a copy
// becomes the new last picture, put on FirstEngravingEntry for both layer and pen, and its pixels
// are then loaded. Element 0 keeps the header but drops its picture. A header with non-zero Flags
// is refused as NotRecognised.
LoadReport DocumentWorkflow::openBitmap(const std::filesystem::path& path) {
    host_.progress("");
    LoadReport report;
    auto scratch = scratchWorkspace();
    Document& doc = scratch->Doc;
    report.problem = geometry_.ReadBitmapHeader(path, doc.Bitmaps[0]);
    if (report.problem == ReadProblem::None && doc.Bitmaps[0].Flags == 0) {
        doc.Bitmaps.push_back(doc.Bitmaps[0]);
        doc.Bitmaps[0].Pic.reset();
        BitmapObject& b = doc.Bitmaps.back();
        b.Layer = b.Pen = FirstEngravingEntry;
        report.problem = geometry_.LoadBitmap(path, b);
    } else if (report.problem == ReadProblem::None) {
        report.problem = ReadProblem::NotRecognised;
    }
    if (report.problem != ReadProblem::None) {
        // Undecoded pixels are never handed on: the picture is refused.
        report.status = LoadStatus::Unreadable;
        return report;
    }
    // The scratch is adopted only after a full decode. The new picture is the last one, is
    // selected through slot 0 of BitmapSelection, and is added to the tree as "B<n>" under its
    // engraving layer's node if that node exists.
    adopt(*scratch);
    Document& d = ws_.Doc;
    const std::int32_t index = d.BitmapCount();
    d.BitmapSelection[0] = index;
    if (hooks_.showBitmapProperties) hooks_.showBitmapProperties(index);
    call(hooks_.fitView);
    host_.redrawAll();
    const BitmapObject& placed = d.Bitmaps[static_cast<std::size_t>(index)];
    const NodeId layerNode = ws_.Tree.find(engravingLayerKey(placed.Layer));
    if (layerNode != NoNode)
        ws_.Tree.add(layerNode, "B" + std::to_string(index), "Bitmap" + std::to_string(index),
                     "S5");
    return report;
}

LoadReport DocumentWorkflow::loadIntoNewDocument(const std::filesystem::path& path) {
    return loadIntoNewDocument(path, drawingFormatOf(path));
}

// A load asked for while a read is running is refused as Cancelled. File problems and an unknown
// extension stop before any reader runs. Pictures go to openBitmap without the background runner.
LoadReport DocumentWorkflow::loadIntoNewDocument(const std::filesystem::path& path,
                                                 DrawingFormat format) {
    LoadReport report;
    if (busy_) {
        host_.message(FinishCommandFirstText);
        report.status = LoadStatus::Cancelled;
        return report;
    }
    report.problem = fileProblem(path);
    if (report.problem == ReadProblem::None && format == DrawingFormat::Other)
        report.problem = ReadProblem::Unsupported;
    if (report.problem != ReadProblem::None) {
        report.status = LoadStatus::Unreadable;
        return report;
    }
    host_.progress(ReadingProgressText);
    if (format == DrawingFormat::Bmp) return openBitmap(path);

    auto scratch = scratchWorkspace();
    const bool finished =
        runReader([&](Host& host) { report = readDrawing(*scratch, host, format, path); });
    if (!finished) {
        report = LoadReport{};
        report.status = LoadStatus::Cancelled;
    }
    // Partial and clean reads both replace the drawing. Only Cancelled and Unreadable leave it as
    // it was.
    if (report.status == LoadStatus::Cancelled || report.status == LoadStatus::Unreadable)
        return report;

    adopt(*scratch);
    // The hollowed scratch is dropped at once, before the view is refitted and redrawn.
    scratch.reset();
    // The canvas shows exactly the document, an empty one included.
    call(hooks_.fitView);
    call(hooks_.refreshColours);
    host_.redrawAll();
    return report;
}

// Only Unreadable and Partial loads bring up a warning. Clean and cancelled loads say nothing.
void DocumentWorkflow::tell(const std::filesystem::path& path, const LoadReport& report) {
    if (report.status == LoadStatus::Unreadable)
        host_.message(unreadableMessage(path, report.problem), MessageButtons::Ok,
                      MessageIcon::Warning);
    else if (report.status == LoadStatus::Partial)
        host_.message(partialReadMessage(report.shapesRead), MessageButtons::Ok,
                      MessageIcon::Warning);
}

// The path becomes the save target, the drawing is marked clean, the caption is set and the path
// enters the recent list only after a load that was neither cancelled nor unreadable, so a Partial
// read is saved back to the same file. The progress text is cleared in every case.
LoadReport DocumentWorkflow::fileOpen(const std::filesystem::path& path) {
    const LoadReport report = loadIntoNewDocument(path);
    host_.progress("");
    tell(path, report);
    if (report.status == LoadStatus::Cancelled || report.status == LoadStatus::Unreadable)
        return report;
    saveTarget_ = path;
    untitled_ = false;
    markClean();
    call(hooks_.refreshLayerPanel);
    if (hooks_.showSummary) hooks_.showSummary(documentSummary(ws_.Doc));
    recent_ = updatedRecentList(recent_, pathText(path));
    if (hooks_.recentFilesChanged) hooks_.recentFilesChanged(recent_);
    if (hooks_.setCaption) hooks_.setCaption(openCaption(pathText(path)));
    if (hooks_.showImportReport && !report.importReport.empty())
        hooks_.showImportReport(path, report);
    return report;
}

// Adds to the current drawing instead of replacing it. Pictures are decoded in full and handed to
// placement. Native and WXZ files are read straight into the live document. Foreign files are read
// and prepared away from the window, then joined. A running command or a running read refuses the
// import.
ImportOutcome DocumentWorkflow::importFile(const std::filesystem::path& path, bool commandRunning) {
    if (commandRunning) {
        host_.message(FinishCommandFirstText);
        return ImportOutcome::Refused;
    }
    if (busy_) {
        host_.message(FinishCommandFirstText);
        return ImportOutcome::Refused;
    }
    // The selection is cleared before the read, so afterwards only the new shapes are selected.
    call(hooks_.clearSelection);
    const DrawingFormat format = drawingFormatOf(path);
    LoadReport report;
    report.problem = fileProblem(path);
    if (report.problem == ReadProblem::None && format == DrawingFormat::Other)
        report.problem = ReadProblem::Unsupported;
    if (report.problem != ReadProblem::None) {
        host_.progress("");
        report.status = LoadStatus::Unreadable;
        tell(path, report);
        return ImportOutcome::NothingRead;
    }
    host_.progress(ReadingProgressText);
    Document& doc = ws_.Doc;
    // These counts mark where the new shapes and objects begin. The foreign path takes them again
    // after its read, since the drawing may change meanwhile.
    std::int32_t before = doc.ShapeCount();
    if (format == DrawingFormat::Bmp) {
        // The picture is decoded before it joins the drawing: one that
        // cannot be decoded in full is refused and nothing changes.
        BitmapObject picture;
        report.problem = geometry_.ReadBitmapHeader(path, picture);
        if (report.problem == ReadProblem::None && picture.Flags == 0)
            report.problem = geometry_.LoadBitmap(path, picture);
        else if (report.problem == ReadProblem::None)
            report.problem = ReadProblem::NotRecognised;
        host_.progress("");
        if (report.problem != ReadProblem::None) {
            report.status = LoadStatus::Unreadable;
            tell(path, report);
            return ImportOutcome::NothingRead;
        }
        // As in openBitmap, slot 0 gets the header copy without its picture, and the decoded
        // picture is appended as the last one, selected and handed to placement.
        doc.Bitmaps[0] = picture;
        doc.Bitmaps[0].Pic.reset();
        doc.Bitmaps.push_back(std::move(picture));
        const std::int32_t index = doc.BitmapCount();
        if (hooks_.startBitmapPlacement) hooks_.startBitmapPlacement(index);
        doc.BitmapSelection[0] = index;
        call(hooks_.documentReplaced);
        return ImportOutcome::BitmapPlacement;
    }
    std::int32_t objectsBefore = doc.EngraveObjectCount();
    std::any preparedPlacement;
    if (format == DrawingFormat::Native || format == DrawingFormat::Wxz) {
        // Native drawings bring groups and engraving objects that are
        // numbered after the current ones, so they are read in place.
        report.problem = readShapes(ws_, host_, format, path, &report.importReport);
    } else {
        // Foreign drawings can be large: their shapes are read away from the
        // window into a list of their own (element 0 unused, as in the
        // document), and selected, normalised, sorted and made ready for
        // the placement there too, so the drawing on screen stays whole, the
        // window stays live and a cancel changes nothing. They join the
        // drawing when all that is done.
        std::vector<Shape> fresh(1);
        bool finished = runReader([&](Host& host) {
            report.problem = readForeignShapes(format, path, fresh, host, &report.importReport);
        });
        host_.progress("");
        // A cancelled read returns before any count or message, and the drawing is unchanged.
        if (!finished) return ImportOutcome::NothingRead;
        // The window stayed live during the read: count from the drawing as
        // it is now.
        before = doc.ShapeCount();
        objectsBefore = doc.EngraveObjectCount();
        // fresh starts with one unused element, so a size above 1 means at least one shape was
        // read. Otherwise nothing is prepared, and the count below finds no new shapes.
        if (fresh.size() > 1) {
            // The selection extent is rewritten only when the shapes span
            // one: it starts as the drawing has it now.
            Extent selectionExtent = doc.SelectionExtent;
            // importBase copies what the preparation reads while the window waits. The preparation
            // then runs on that copy, never on ws_.
            ImportBase base = importBase(std::move(fresh));
            finished = runReader([&](Host& host) {
                prepareImported(base, host, selectionExtent, preparedPlacement);
            });
            host_.progress("");
            if (!finished) return ImportOutcome::NothingRead;
            // joinImported returns the shape count the drawing had at the join, which becomes the
            // base for counting and for the new selection.
            before = joinImported(base);
            doc.SelectionExtent = selectionExtent;
        }
    }
    host_.progress("");
    // Shapes and engraving objects both count. For example, 120 shapes before and 150 after, with
    // 4 objects before and 6 after, give 32.
    report.shapesRead = doc.ShapeCount() - before + doc.EngraveObjectCount() - objectsBefore;
    if (report.problem != ReadProblem::None)
        report.status = report.shapesRead > 0 ? LoadStatus::Partial : LoadStatus::Unreadable;
    tell(path, report);
    if (hooks_.showImportReport && !report.importReport.empty() &&
        report.status != LoadStatus::Unreadable)
        hooks_.showImportReport(path, report);
    // Whether anything is placed depends on new shapes alone.
    if (doc.ShapeCount() <= before) return ImportOutcome::NothingRead;
    call(hooks_.documentReplaced);

    if (format == DrawingFormat::Native || format == DrawingFormat::Wxz) {
        // The new shapes become the selection, drawn with the selection pen.
        doc.Selection.assign(1, 0);
        for (std::int32_t n = before + 1; n <= doc.ShapeCount(); ++n) {
            Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
            s.Flags |= ShapeSelected;
            s.Pen = penFor(s.Layer, s.Flags);
            doc.Selection.push_back(n);
        }
        normalise(doc, before + 1, doc.SelectionExtent);
    }

    // The pending undo record is reset and given its operation code and a base at the selection
    // extent's (MinX, MaxY) corner. The placement hook starts from that corner and gets the
    // prepared placement for foreign files, or an empty std::any otherwise.
    UndoRecord& op = doc.PendingOp;
    op = UndoRecord{};
    op.Op = 9;
    op.BaseX = doc.SelectionExtent.MinX;
    op.BaseY = doc.SelectionExtent.MaxY;
    if (hooks_.startPlacement)
        hooks_.startPlacement(op.BaseX, op.BaseY, std::move(preparedPlacement));
    if (hooks_.showSummary) hooks_.showSummary(documentSummary(doc));
    return ImportOutcome::ShapesImported;
}

// Groups are copied only up to LastGroup, and only those whose LastMember is not -1. Their members
// are flattened per layer with one count per group, so prepareImported can rebuild them and
// importBaseHolds can compare them.
DocumentWorkflow::ImportBase DocumentWorkflow::importBase(std::vector<Shape>&& fresh) const {
    // What the import's steps read of the drawing, copied while the window
    // waits, in a form that is quick to copy and to compare: the names and
    // flags the tree shows of the shapes, the groups the sort appends to,
    // the engraving nodes the tree keeps, the extent the sort starts from
    // and the settings.
    const Document& doc = ws_.Doc;
    ImportBase b;
    b.before = doc.ShapeCount();
    b.kinds.reserve(static_cast<std::size_t>(b.before));
    b.flags.reserve(static_cast<std::size_t>(b.before));
    for (std::int32_t n = 1; n <= b.before; ++n) {
        const Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
        b.kinds.push_back(s.Kind);
        b.flags.push_back(s.Flags);
    }
    for (std::size_t l = 0; l < doc.Groups.size(); ++l) {
        const LayerGroups& lg = doc.Groups[l];
        const auto count = std::min<std::size_t>(
            static_cast<std::size_t>(std::max(lg.LastGroup + 1, 0)), lg.Groups.size());
        for (std::size_t g = 0; g < count; ++g) {
            const ShapeGroup& grp = lg.Groups[g];
            if (grp.LastMember == -1) continue;
            b.lastMembers[l].push_back(grp.LastMember);
            b.memberCounts[l].push_back(static_cast<std::int32_t>(grp.Members.size()));
            b.members[l].insert(b.members[l].end(), grp.Members.begin(), grp.Members.end());
        }
    }
    // Entries 8 to 10 are the engraving layers. Their children are kept in tree order.
    for (int e = 8; e <= 10; ++e) {
        const NodeId en = ws_.Tree.find(engravingLayerKey(e));
        if (en == NoNode) continue;
        for (NodeId c : ws_.Tree.children(en)) {
            const TreeNode& t = ws_.Tree.node(c);
            b.engravingNodes.push_back({e, t.Key, t.Text, t.Image});
        }
    }
    b.drawingExtent = doc.DrawingExtent;
    b.config = ws_.Config;
    b.imported = std::move(fresh);
    return b;
}

void DocumentWorkflow::prepareImported(ImportBase& base, Host& host, Extent& selectionExtent,
                                       std::any& placement) {
    // The drawing as the steps see it: the copied shapes (names and flags),
    // groups, engraving nodes, extent and settings, with the imported shapes
    // numbered after the drawing's.
    base.ws = std::make_unique<Workspace>();
    Workspace& w = *base.ws;
    Document& d = w.Doc;
    w.Config = base.config;
    d.DrawingExtent = base.drawingExtent;
    d.Shapes.resize(static_cast<std::size_t>(base.before) + 1);
    d.Shapes.reserve(static_cast<std::size_t>(base.before) + base.imported.size());
    for (std::int32_t n = 1; n <= base.before; ++n) {
        Shape& s = d.Shapes[static_cast<std::size_t>(n)];
        s.Kind = base.kinds[static_cast<std::size_t>(n - 1)];
        s.Flags = base.flags[static_cast<std::size_t>(n - 1)];
    }
    // Element 0 of the imported list is skipped. The emptied list then gives up its memory here,
    // away from the window.
    std::move(base.imported.begin() + 1, base.imported.end(), std::back_inserter(d.Shapes));
    base.imported.clear();
    base.imported.shrink_to_fit();
    // Each layer gets back exactly the kept groups, numbered from 0, with LastGroup at the last
    // one and the members read off the flattened list by their counts.
    for (std::size_t l = 0; l < d.Groups.size(); ++l) {
        LayerGroups& lg = d.Groups[l];
        lg.Groups.resize(base.lastMembers[l].size());
        lg.LastGroup = static_cast<std::int32_t>(lg.Groups.size()) - 1;
        auto from = base.members[l].begin();
        for (std::size_t g = 0; g < lg.Groups.size(); ++g) {
            lg.Groups[g].LastMember = base.lastMembers[l][g];
            lg.Groups[g].Members.assign(from, from + base.memberCounts[l][g]);
            from += base.memberCounts[l][g];
        }
    }
    clearTreeToRoots(w.Tree, w.Config.RootOrder);
    // Each kept engraving node is added again under its layer's node, in the order it was copied.
    for (const EngravingNode& e : base.engravingNodes)
        w.Tree.add(w.Tree.find(engravingLayerKey(e.layer)), e.key, e.text, e.image);

    // The steps an import takes on the drawing: the new shapes become the
    // selection, drawn with the selection pen, are normalised and sorted
    // (the sort appends their groups and rebuilds the tree), and their
    // placement is prepared.
    for (std::int32_t n = base.before + 1; n <= d.ShapeCount(); ++n) {
        Shape& s = d.Shapes[static_cast<std::size_t>(n)];
        s.Flags |= ShapeSelected;
        s.Pen = penFor(s.Layer, s.Flags);
    }
    normalise(d, base.before + 1, selectionExtent);
    if (hooks_.sortAfterOpen) hooks_.sortAfterOpen(w, host, w.Config.SortScheme);
    if (hooks_.preparePlacement) {
        host.processEvents();  // a cancel asked for during the sort ends here
        placement = hooks_.preparePlacement(d.Shapes, base.before + 1, selectionExtent.MinX,
                                            selectionExtent.MaxY);
    }
}

// Tells whether the live drawing still matches the copy taken by importBase. It must have the same
// shape count, extent and root order, the same kinds and flags shape by shape, the same non-empty
// groups member by member, and the same engraving nodes in the same order, with none added or
// missing.
bool DocumentWorkflow::importBaseHolds(const ImportBase& b) const {
    const Document& doc = ws_.Doc;
    if (doc.ShapeCount() != b.before || !(doc.DrawingExtent == b.drawingExtent) ||
        ws_.Config.RootOrder != b.config.RootOrder)
        return false;
    for (std::int32_t n = 1; n <= b.before; ++n) {
        const Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
        if (s.Flags != b.flags[static_cast<std::size_t>(n - 1)] ||
            s.Kind != b.kinds[static_cast<std::size_t>(n - 1)])
            return false;
    }
    for (std::size_t l = 0; l < doc.Groups.size(); ++l) {
        const LayerGroups& lg = doc.Groups[l];
        const auto count = std::min<std::size_t>(
            static_cast<std::size_t>(std::max(lg.LastGroup + 1, 0)), lg.Groups.size());
        std::size_t k = 0;
        std::size_t at = 0;
        for (std::size_t g = 0; g < count; ++g) {
            const ShapeGroup& grp = lg.Groups[g];
            if (grp.LastMember == -1) continue;
            // k walks the kept groups and at the flattened members, in step with the live groups
            // that are not empty.
            if (k >= b.lastMembers[l].size() || b.lastMembers[l][k] != grp.LastMember ||
                static_cast<std::size_t>(b.memberCounts[l][k]) != grp.Members.size() ||
                !std::equal(grp.Members.begin(), grp.Members.end(),
                            b.members[l].begin() + static_cast<std::ptrdiff_t>(at)))
                return false;
            at += grp.Members.size();
            ++k;
        }
        // Fewer live groups than kept ones also counts as a change.
        if (k != b.lastMembers[l].size()) return false;
    }
    std::size_t i = 0;
    for (int e = 8; e <= 10; ++e) {
        const NodeId en = ws_.Tree.find(engravingLayerKey(e));
        if (en == NoNode) continue;
        for (NodeId c : ws_.Tree.children(en)) {
            const TreeNode& t = ws_.Tree.node(c);
            if (i >= b.engravingNodes.size()) return false;
            const EngravingNode& kept = b.engravingNodes[i++];
            if (kept.layer != e || kept.key != t.Key || kept.text != t.Text ||
                kept.image != t.Image)
                return false;
        }
    }
    return i == b.engravingNodes.size();
}

// Moves the prepared shapes into the live drawing and returns its shape count before them. When
// the drawing still matches the copy, the prepared lists, groups and tree are taken whole.
// Otherwise they are renumbered past the shapes added meanwhile and the tree is rebuilt. Either
// way, the new shapes end up as the selection.
std::int32_t DocumentWorkflow::joinImported(ImportBase& b) {
    Document& doc = ws_.Doc;
    Document& d = b.ws->Doc;
    const bool sorted = static_cast<bool>(hooks_.sortAfterOpen);
    const std::int32_t count = d.ShapeCount() - b.before;
    const std::int32_t before = doc.ShapeCount();
    // Checked before any shape moves, because the check reads the live table at its old size.
    const bool holds = importBaseHolds(b);
    if (before == b.before) {
        // The copy's table already has room for every shape, its memory
        // made on the worker: the drawing's shapes trade places with the
        // stand-ins there, and the tables trade places.
        for (std::int32_t n = 0; n <= before; ++n)
            std::swap(doc.Shapes[static_cast<std::size_t>(n)],
                      d.Shapes[static_cast<std::size_t>(n)]);
        std::swap(doc.Shapes, d.Shapes);
    } else {
        // The count changed meanwhile, so only the new shapes, from b.before + 1 in the copy, are
        // appended after the drawing's current ones.
        doc.Shapes.reserve(doc.Shapes.size() + static_cast<std::size_t>(count));
        std::move(d.Shapes.begin() + 1 + b.before, d.Shapes.end(), std::back_inserter(doc.Shapes));
    }
    if (holds) {
        // The drawing is as the copy had it: its groups and tree are the
        // drawing's own, as the steps would have left them here.
        // Swapped, not assigned: the drawing's previous groups and tree
        // are freed with the copy, away from the window's thread.
        doc.Lists = std::move(d.Lists);
        if (sorted) {
            std::swap(doc.Groups, d.Groups);
            ws_.Tree.adopt(std::move(b.ws->Tree));
        }
    } else {
        // Changed meanwhile (the window stayed live): the new shapes' lists
        // and groups are numbered after the shapes the drawing has now, and
        // the tree is rebuilt here.
        const std::int32_t shift = before - b.before;
        for (std::size_t l = 0; l < doc.Lists.size(); ++l) {
            std::vector<std::int32_t>& list = doc.Lists[l];
            list = std::move(d.Lists[l]);
            // An empty list becomes just its unused head 0, which the shift below skips.
            if (list.empty()) list.assign(1, 0);
            for (std::size_t i = 1; i < list.size(); ++i) list[i] += shift;
        }
        for (std::size_t l = 0; sorted && l < doc.Groups.size(); ++l) {
            LayerGroups& into = doc.Groups[l];
            LayerGroups& from = d.Groups[l];
            const auto groups = std::min<std::size_t>(
                static_cast<std::size_t>(std::max(from.LastGroup + 1, 0)), from.Groups.size());
            for (std::size_t g = 0; g < groups; ++g) {
                ShapeGroup& grp = from.Groups[g];
                const auto members = std::min<std::size_t>(
                    static_cast<std::size_t>(std::max(grp.LastMember + 1, 0)), grp.Members.size());
                // The new groups are those of the new shapes.
                if (members == 0 || grp.Members[0] <= b.before) continue;
                // Groups whose first member is a new shape are shifted and appended after the live
                // layer's last group. Groups that were kept are left as the live drawing has them.
                for (std::int32_t& m : grp.Members) m += shift;
                into.LastGroup += 1;
                into.Groups.resize(static_cast<std::size_t>(into.LastGroup) + 1);
                into.Groups.back() = std::move(grp);
            }
        }
        if (sorted) rebuildTreeFull(ws_.Tree, doc, ws_.Config.RootOrder);
    }
    // The selection is rebuilt as its head 0 followed by every new shape, from before + 1 to
    // before + count.
    doc.Selection.assign(1, 0);
    doc.Selection.reserve(static_cast<std::size_t>(count) + 1);
    for (std::int32_t n = before + 1; n <= before + count; ++n) doc.Selection.push_back(n);
    dispose(std::move(b.ws));
    return before;
}

// At most one disposal thread runs at a time. The previous one is joined before a new one starts,
// and the destructor joins the last.
void DocumentWorkflow::dispose(std::unique_ptr<Workspace> w) {
    if (disposer_.joinable()) disposer_.join();
    disposer_ = std::thread([w = std::move(w)]() mutable { w.reset(); });
}

// Returns true, after a message naming the path, when mayReplaceWithFile rejects it. Callers then
// stop without writing.
bool DocumentWorkflow::refuseNonFile(const std::filesystem::path& path) {
    if (mayReplaceWithFile(path)) return false;
    host_.message(NotAFileText + pathText(path));
    return true;
}

// Writes only to a native target. Any other target, including the empty one left by an untitled
// New, asks for Save As. The selection is cleared before writing, and only a successful write
// marks the drawing clean.
SaveOutcome DocumentWorkflow::save() {
    if (drawingFormatOf(saveTarget_) != DrawingFormat::Native) return SaveOutcome::NeedsSaveAs;
    if (refuseNonFile(saveTarget_)) return SaveOutcome::NotAFile;
    call(hooks_.clearSelection);
    if (!writeNativeFile(saveTarget_, ws_)) return SaveOutcome::Failed;
    markClean();
    return SaveOutcome::Saved;
}

// A native name gets a native file, after the selection is cleared. Any other name gets the WXZ
// form, whatever its extension. On success the path becomes the save target and the drawing counts
// as clean.
SaveOutcome DocumentWorkflow::saveAs(const std::filesystem::path& path) {
    if (refuseNonFile(path)) return SaveOutcome::NotAFile;
    bool written;
    if (drawingFormatOf(path) == DrawingFormat::Native) {
        call(hooks_.clearSelection);
        written = writeNativeFile(path, ws_);
    } else {
        written = writeWxzFile(path, ws_);
    }
    if (!written) return SaveOutcome::Failed;
    saveTarget_ = path;
    markClean();
    // An untitled drawing is named by the file it was first saved as.
    if (untitled_) {
        untitled_ = false;
        if (hooks_.setCaption) hooks_.setCaption(openCaption(pathText(path)));
    }
    return SaveOutcome::Saved;
}

// Exports to the path without changing the save target, the clean mark or the caption.
SaveOutcome DocumentWorkflow::savePlt(const std::filesystem::path& path) {
    if (refuseNonFile(path)) return SaveOutcome::NotAFile;
    return geometry_.ExportPlt(path, ws_.Doc) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

}  // namespace lasmira

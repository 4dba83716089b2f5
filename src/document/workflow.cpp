#include "document/workflow.h"

#include <cctype>
#include <cstdio>

#include "document/layer_file.h"
#include "document/native_file.h"
#include "document/wxz_file.h"
#include "geometry/file_bytes.h"
#include "model/tree_layout.h"

namespace lasmira {

namespace {

std::string pathText(const std::filesystem::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

// A single in its shortest general form ("600", "12.5", "0.25").
std::string singleText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(static_cast<float>(v)));
    return buf;
}

void call(const std::function<void()>& f) {
    if (f) f();
}

}  // namespace

DrawingFormat drawingFormatOf(std::string_view path) {
    if (path.size() < 3) return DrawingFormat::Other;
    std::string ext(path.substr(path.size() - 3));
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ext == "QXL") return DrawingFormat::Native;
    if (ext == "WXZ") return DrawingFormat::Wxz;
    if (ext == "DXF") return DrawingFormat::Dxf;
    if (ext == "PLT") return DrawingFormat::Plt;
    if (ext == "DST") return DrawingFormat::Dst;
    if (ext == "BMP") return DrawingFormat::Bmp;
    return DrawingFormat::Other;
}

DrawingFormat drawingFormatOf(const std::filesystem::path& path) {
    return drawingFormatOf(std::string_view(pathText(path)));
}

std::string proposedBaseName(std::string_view saveTarget, std::string_view fallback) {
    const std::size_t slash = saveTarget.find_last_of("\\/");
    const std::string_view name =
        slash == std::string_view::npos ? saveTarget : saveTarget.substr(slash + 1);
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(fallback);
    return std::string(name.substr(0, dot));
}

std::string documentSummary(const Document& doc) {
    const Extent& x = doc.DrawingExtent;
    return "全部内容：" + std::to_string(doc.ShapeCount()) + "个图形单元\r\n\r\n" + "最小矩形：" +
           singleText(x.MaxX - x.MinX) + "W*" + singleText(x.MaxY - x.MinY) + "H";
}

std::string openCaption(std::string_view path) {
    return std::string(ProgramCaption) + "-[" + std::string(path) + "]";
}

std::vector<std::string> updatedRecentList(const std::vector<std::string>& captions,
                                           const std::string& opened) {
    std::vector<std::string> list{opened};
    for (const std::string& c : captions) {
        if (static_cast<int>(list.size()) >= RecentFileCount) break;
        if (!c.empty() && c != opened) list.push_back(c);
    }
    return list;
}

DocumentWorkflow::DocumentWorkflow(Workspace& ws, GeometryService& geometry, Host& host,
                                   WorkflowHooks hooks)
    : ws_(ws), geometry_(geometry), host_(host), hooks_(std::move(hooks)) {}

ProgressFn DocumentWorkflow::progressFn() {
    return [this](const std::string& text) {
        host_.progress(text);
        host_.processEvents();
    };
}

void DocumentWorkflow::resetForOpen() {
    clearTreeToRoots(ws_.Tree, ws_.Config.RootOrder);
    ws_.Doc.reset();
    call(hooks_.hideStartMarker);
}

void DocumentWorkflow::newDocument() {
    call(hooks_.endCommand);
    resetForOpen();
    Extent& x = ws_.Doc.DrawingExtent;
    x.MaxX = ws_.Config.TableWidth;
    x.MinX = 0;
    x.MaxY = ws_.Config.TableHeight;
    x.MinY = 0;
    call(hooks_.fitView);
    host_.redrawAll();
}

void DocumentWorkflow::readShapes(DrawingFormat format, const std::filesystem::path& path) {
    switch (format) {
    case DrawingFormat::Dxf:
        geometry_.ImportDxf(path, ws_.Doc.Shapes, progressFn());
        break;
    case DrawingFormat::Plt:
        geometry_.ImportPlt(path, ws_.Doc.Shapes, progressFn());
        break;
    case DrawingFormat::Dst:
        geometry_.ImportDst(path, ws_.Doc.Shapes, progressFn());
        break;
    case DrawingFormat::Native:
        readNativeFile(path, ws_);
        break;
    case DrawingFormat::Wxz:
        readWxzFile(path, ws_, geometry_);
        break;
    case DrawingFormat::Bmp:
    case DrawingFormat::Other:
        break;
    }
}

void DocumentWorkflow::openBitmap(const std::filesystem::path& path) {
    host_.progress("");
    Document& doc = ws_.Doc;
    geometry_.ReadBitmapHeader(path, doc.Bitmaps[0]);
    if (doc.Bitmaps[0].Flags != 0) return;  // header refused
    doc.Bitmaps.push_back(doc.Bitmaps[0]);
    doc.Bitmaps[0].Pic.reset();
    const std::int32_t index = doc.BitmapCount();
    BitmapObject& b = doc.Bitmaps.back();
    b.Layer = b.Pen = FirstEngravingEntry;
    doc.BitmapSelection[0] = index;
    geometry_.LoadBitmap(path, b);
    if (hooks_.showBitmapProperties) hooks_.showBitmapProperties(index);
    call(hooks_.fitView);
    host_.redrawAll();
    const BitmapObject& placed = doc.Bitmaps[static_cast<std::size_t>(index)];
    const NodeId layerNode = ws_.Tree.find(engravingLayerKey(placed.Layer));
    if (layerNode != NoNode)
        ws_.Tree.add(layerNode, "B" + std::to_string(index), "Bitmap" + std::to_string(index),
                     "S5");
}

void DocumentWorkflow::loadIntoNewDocument(const std::filesystem::path& path) {
    loadIntoNewDocument(path, drawingFormatOf(path));
}

void DocumentWorkflow::loadIntoNewDocument(const std::filesystem::path& path,
                                           DrawingFormat format) {
    resetForOpen();
    host_.progress(ReadingProgressText);
    Document& doc = ws_.Doc;
    if (format == DrawingFormat::Bmp) {
        openBitmap(path);
    } else {
        readShapes(format, path);
        if (format == DrawingFormat::Dst && ws_.Config.DstAutoSmooth != 0 && hooks_.smoothShape) {
            for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n)
                if (doc.Shapes[static_cast<std::size_t>(n)].PointCount > 3)
                    hooks_.smoothShape(ws_, n);
        }
    }
    if (doc.ShapeCount() <= 0) return;

    if (format != DrawingFormat::Native && format != DrawingFormat::Wxz) {
        normalise(doc, 1, doc.DrawingExtent);
        if (hooks_.reloadLayerTable)
            hooks_.reloadLayerTable(ws_);
        else
            readLayerFile(ws_.DataDir / LayerFileName, ws_.Layers);
        if (hooks_.sortAfterOpen) hooks_.sortAfterOpen(ws_, host_, ws_.Config.SortScheme);
    }
    call(hooks_.fitView);
    call(hooks_.refreshColours);
    host_.redrawAll();
}

void DocumentWorkflow::fileOpen(const std::filesystem::path& path) {
    loadIntoNewDocument(path);
    saveTarget_ = path;
    host_.progress("");
    call(hooks_.refreshLayerPanel);
    if (hooks_.showSummary) hooks_.showSummary(documentSummary(ws_.Doc));
    recent_ = updatedRecentList(recent_, pathText(path));
    if (hooks_.recentFilesChanged) hooks_.recentFilesChanged(recent_);
    if (hooks_.setCaption) hooks_.setCaption(openCaption(pathText(path)));
}

ImportOutcome DocumentWorkflow::importFile(const std::filesystem::path& path, bool commandRunning) {
    if (commandRunning) {
        host_.message(FinishCommandFirstText);
        return ImportOutcome::Refused;
    }
    call(hooks_.clearSelection);
    host_.progress(ReadingProgressText);
    Document& doc = ws_.Doc;
    const std::int32_t before = doc.ShapeCount();
    const DrawingFormat format = drawingFormatOf(path);
    bool bitmapWaiting = false;
    if (format == DrawingFormat::Bmp) {
        geometry_.ReadBitmapHeader(path, doc.Bitmaps[0]);
        if (doc.Bitmaps[0].Flags == 0) {
            doc.Bitmaps.push_back(doc.Bitmaps[0]);
            doc.Bitmaps[0].Pic.reset();
            const std::int32_t index = doc.BitmapCount();
            if (hooks_.startBitmapPlacement) hooks_.startBitmapPlacement(index);
            doc.BitmapSelection[0] = index;
            geometry_.LoadBitmap(path, doc.Bitmaps.back());
            bitmapWaiting = true;
        }
    } else {
        readShapes(format, path);
    }
    host_.progress("");
    if (doc.ShapeCount() <= before)
        return bitmapWaiting ? ImportOutcome::BitmapPlacement : ImportOutcome::NothingRead;

    // The new shapes become the selection, drawn with the selection pen.
    doc.Selection.assign(1, 0);
    for (std::int32_t n = before + 1; n <= doc.ShapeCount(); ++n) {
        Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
        s.Flags |= ShapeSelected;
        s.Pen = penFor(s.Layer, s.Flags);
        doc.Selection.push_back(n);
    }
    normalise(doc, before + 1, doc.SelectionExtent);
    if (format != DrawingFormat::Native && format != DrawingFormat::Wxz && hooks_.sortAfterOpen)
        hooks_.sortAfterOpen(ws_, host_, ws_.Config.SortScheme);

    UndoRecord& op = doc.PendingOp;
    op = UndoRecord{};
    op.Op = 9;
    op.BaseX = doc.SelectionExtent.MinX;
    op.BaseY = doc.SelectionExtent.MaxY;
    if (hooks_.startPlacement) hooks_.startPlacement(op.BaseX, op.BaseY);
    if (hooks_.showSummary) hooks_.showSummary(documentSummary(doc));
    return ImportOutcome::ShapesImported;
}

bool DocumentWorkflow::refuseNonFile(const std::filesystem::path& path) {
    if (mayReplaceWithFile(path)) return false;
    host_.message(NotAFileText + pathText(path));
    return true;
}

SaveOutcome DocumentWorkflow::save() {
    if (drawingFormatOf(saveTarget_) != DrawingFormat::Native) return SaveOutcome::NeedsSaveAs;
    if (refuseNonFile(saveTarget_)) return SaveOutcome::NotAFile;
    call(hooks_.clearSelection);
    return writeNativeFile(saveTarget_, ws_) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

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
    return SaveOutcome::Saved;
}

SaveOutcome DocumentWorkflow::savePlt(const std::filesystem::path& path) {
    if (refuseNonFile(path)) return SaveOutcome::NotAFile;
    return geometry_.ExportPlt(path, ws_.Doc) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

}  // namespace lasmira

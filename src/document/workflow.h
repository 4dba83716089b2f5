// New, open, import and save below the window: which reader a path goes to,
// the steps around it (reset, normalisation, layer file, automatic sort,
// selection of imported shapes, save target, recent-file list) and the
// texts the window shows. The dialogs stay in the window; whatever the
// steps need from the canvas, the panels or the sort is reached through
// the hooks, each of which may be left empty.
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "geometry/geometry_service.h"
#include "geometry/import_report.h"
#include "model/host.h"
#include "model/workspace.h"

namespace lasmira {

// Bmp stands for every picture format (BMP, PNG, JPEG, GIF): the geometry
// service tells them apart by their first bytes.
enum class DrawingFormat { Native, Wxz, Dxf, Plt, Dst, Bmp, Svg, Other };

// The extension test: the last three characters of the path in upper case
// (so "a.QXL" is native and "a.qxl.bak" is not).
DrawingFormat drawingFormatOf(std::string_view path);
DrawingFormat drawingFormatOf(const std::filesystem::path& path);

inline constexpr const char* ProgramCaption = "lasmira";
inline constexpr const char* NewQxlBaseName = "newQXL";
inline constexpr const char* NewPltBaseName = "newPLT";
inline constexpr const char* ReadingProgressText = "正在读取数据，已取得图形单元:";
inline constexpr const char* FinishCommandFirstText = "请结束你尚未完成的操作再继续";
inline constexpr int RecentFileCount = 7;

// The name the save dialogs propose: the part of the save target after the
// last backslash (or slash) and before its first dot; `fallback` ("newQXL",
// "newPLT") when that part has no dot or starts with one.
std::string proposedBaseName(std::string_view saveTarget, std::string_view fallback);

// The summary of the ordering tab: "全部内容：" n "个图形单元", two CR LF,
// "最小矩形：" width "W*" height "H" (extent sides as singles); n counts the
// shapes and pictures that are not deleted.
std::string documentSummary(const Document& doc);

// The window caption after an open: "lasmira-[" path "]".
std::string openCaption(std::string_view path);

// The name a drawing that was never saved goes by, and the caption it gives:
// "lasmira-[未命名]".
inline constexpr const char* UntitledName = "未命名";
std::string untitledCaption();

// The recent-file list after opening `opened`: it first, then the entries
// that are not empty and differ from it (exact comparison), at most seven.
std::vector<std::string> updatedRecentList(const std::vector<std::string>& captions,
                                           const std::string& opened);

// What an open or import made of its file.
enum class LoadStatus {
    Complete,    // read in full (possibly an empty drawing)
    Partial,     // read in part: what was read is kept, the operator is told
    Unreadable,  // nothing readable: the current drawing stays, the operator is told
    Cancelled,   // the operator cancelled: the current drawing stays
};

struct LoadReport {
    LoadStatus status = LoadStatus::Complete;
    ReadProblem problem = ReadProblem::None;
    std::int32_t shapesRead = 0;  // shapes and engraving objects the reader added
    ImportReport importReport;    // what a foreign-format reader read and left out
};

// What the workflow asks of the rest of the program.
struct WorkflowHooks {
    std::function<void()> endCommand;      // ends the running command (a placement is undone)
    std::function<void()> clearSelection;  // deselects shapes, engraving objects, bitmaps
    std::function<void()> hideStartMarker;
    std::function<void()> fitView;         // fits the view to DrawingExtent (RedrawBusy cleared)
    std::function<void()> refreshColours;  // colours and pens from the layer table
    std::function<void()> refreshLayerPanel;
    std::function<void(const std::string&)> showSummary;
    std::function<void(const std::string&)> setCaption;
    std::function<void(const std::vector<std::string>&)> recentFilesChanged;
    // The automatic sort of a foreign drawing with the given scheme: takes
    // the layer work lists left by normalisation into GroupLists and
    // rebuilds the tree.
    std::function<void(Workspace&, Host&, std::uint8_t scheme)> sortAfterOpen;
    // Reloading the layer table after a foreign drawing was read. Empty: the
    // layer file of the data folder (created when missing, as at start-up).
    std::function<void(Workspace&)> reloadLayerTable;
    // Smoothing of one shape (DST drawings, when DstAutoSmooth is on).
    std::function<void(Workspace&, std::int32_t shape)> smoothShape;
    // The modal bitmap-properties dialog for bitmap `index`.
    std::function<void(std::int32_t index)> showBitmapProperties;
    // The part of the placement of imported foreign shapes that needs no
    // window: run on the reading worker with the shapes as they will be in
    // the drawing (normalised and sorted; the imported ones from `first`
    // on, in the order they will be selected) and the base point. What it returns is handed
    // to startPlacement; empty: the placement works it all out itself.
    std::function<std::any(const std::vector<Shape>& shapes, std::int32_t first, double baseX,
                           double baseY)>
        preparePlacement;
    // Placement of imported shapes: CommandMode 9 with PendingOp already
    // holding Op 9 and the base point (the upper-left corner, mm), and what
    // preparePlacement returned (empty for native drawings).
    std::function<void(double baseX, double baseY, std::any prepared)> startPlacement;
    // Placement of an imported bitmap (CommandStep 5).
    std::function<void(std::int32_t index)> startBitmapPlacement;
    // Runs the reading of a drawing (`work`, which touches no window and
    // only the workspace it is given) away from the window's thread, with the
    // Host it passes for progress and cancellation, and keeps the window
    // alive until it is done. False when the operator cancelled (`work`
    // then ended by OperationCancelled). Empty: `work` runs here with the
    // workflow's own host.
    std::function<bool(const std::function<void(Host&)>& work)> runInBackground;
    // Any change of the document by the workflow (an open, an import, New).
    std::function<void()> documentReplaced;
    // What a foreign-format reader read and left out, after an open or an
    // import that read something (not for native, WXZ and picture files),
    // with the shapes counted and the problem as the operator was told them.
    std::function<void(const std::filesystem::path&, const LoadReport&)> showImportReport;
};

inline constexpr const char* CannotReadFileText = "无法读取文件：";
// The reason shown after the file's name, and the English form lasmira-cli
// reports.
std::string readProblemText(ReadProblem problem);
std::string readProblemEnglish(ReadProblem problem);
// "无法读取文件：" name, a line break, the reason.
std::string unreadableMessage(const std::filesystem::path& path, ReadProblem problem);
// "文件不完整，已读取 N 个图形单元".
std::string partialReadMessage(std::int32_t shapesRead);

// Thrown by a Host's processEvents (or progress) while a long read runs, when
// the operator has cancelled it. Not an std::exception, so the readers'
// own error handling lets it through.
struct OperationCancelled {};

enum class ImportOutcome {
    Refused,          // a command was running: the message was shown
    NothingRead,      // no shape was added
    BitmapPlacement,  // a bitmap waits to be placed
    ShapesImported,   // the new shapes are selected and being placed
};

enum class SaveOutcome {
    Saved,
    Failed,       // could not be written; the previous file stays
    NeedsSaveAs,  // Save without a native save target
    NotAFile,     // the name is a FIFO, device, folder...: refused, with a message
};

// Shown when a save names something other than a regular file, followed by
// the path: such a thing is never replaced.
inline constexpr const char* NotAFileText = "不能保存到非普通文件：";

class DocumentWorkflow {
public:
    DocumentWorkflow(Workspace& ws, GeometryService& geometry, Host& host,
                     WorkflowHooks hooks = {});
    ~DocumentWorkflow();
    DocumentWorkflow(const DocumentWorkflow&) = delete;
    DocumentWorkflow& operator=(const DocumentWorkflow&) = delete;

    // New: ends the command, clears the tree, resets the document and sets
    // the extent to the work table. The layer table, the save target, the
    // caption and the recent-file list stay.
    void newDocument();
    // A new drawing that does not come from a file (a job read back from the
    // controller): New, but without a save target, so that Save asks for a
    // name and never writes it over the file the previous drawing came
    // from. The caption says "未命名" until Save As names it.
    void newUntitledDocument();

    // FileOpen: loads the file into a new document, makes it the save
    // target, hides the progress label, refreshes the layer panel and the
    // summary, puts it at the top of the recent-file list and sets the
    // caption. A file with nothing readable (and a cancelled read) leaves the
    // current drawing, its save target, caption and list as they were; the
    // operator gets "无法读取文件：" with the reason. A file read in part is
    // opened with what was read, and the operator is told so.
    LoadReport fileOpen(const std::filesystem::path& path);

    // The load step of FileOpen alone: the file is read into a workspace of
    // its own and replaces the document only when something could be read.
    LoadReport loadIntoNewDocument(const std::filesystem::path& path);
    // The same with the reader chosen by the caller instead of the extension
    // test (the command-line tool accepts longer HPGL extensions).
    LoadReport loadIntoNewDocument(const std::filesystem::path& path, DrawingFormat format);

    // Import into the current drawing. `commandRunning`: CommandMode or
    // CommandStep is not 0.
    ImportOutcome importFile(const std::filesystem::path& path, bool commandRunning);

    // Every save refuses a name that is there but is not a regular file (a
    // FIFO, a device node, a folder), showing NotAFileText and the path.
    //
    // Save: the native file to the save target when it names one; otherwise
    // the caller runs Save As.
    SaveOutcome save();
    // Save As: native for names ending in "QXL", WXZ for any other name. The
    // name becomes the save target when written.
    SaveOutcome saveAs(const std::filesystem::path& path);
    // Save as PLT through the geometry service.
    SaveOutcome savePlt(const std::filesystem::path& path);

    const std::filesystem::path& saveTarget() const { return saveTarget_; }
    void setSaveTarget(std::filesystem::path p) { saveTarget_ = std::move(p); }

    // The hooks, for the parts of the window that are wired after construction.
    WorkflowHooks& hooks() { return hooks_; }

    const std::vector<std::string>& recentFiles() const { return recent_; }
    void setRecentFiles(std::vector<std::string> captions) { recent_ = std::move(captions); }

    // DXF entities on layers that are switched off or frozen: left out
    // (the default) or read.
    void setIncludeHiddenLayers(bool include) { includeHiddenLayers_ = include; }
    bool includeHiddenLayers() const { return includeHiddenLayers_; }

    // Whether a read is running (a second open is refused meanwhile).
    bool busy() const { return busy_; }

    // The modified flag: whether the drawing differs from what it was after
    // the last New, open or save (drawingFingerprint, so every change to the
    // drawing counts, by whatever route it came, and undoing it clears it).
    bool modified() const;
    void markClean();

private:
    void resetForOpen();
    ReadProblem readShapes(Workspace& ws, Host& host, DrawingFormat format,
                           const std::filesystem::path& path, ImportReport* report);
    ReadProblem readForeignShapes(DrawingFormat format, const std::filesystem::path& path,
                                  std::vector<Shape>& shapes, Host& host, ImportReport* report);
    // Runs a read through runInBackground when set (here otherwise), marked
    // busy meanwhile; false when the operator cancelled.
    bool runReader(const std::function<void(Host&)>& work);
    LoadReport readDrawing(Workspace& scratch, Host& host, DrawingFormat format,
                           const std::filesystem::path& path);
    LoadReport openBitmap(const std::filesystem::path& path);
    // The import of foreign shapes works on a copy of what its steps read
    // of the drawing (importBase, here), with the imported shapes numbered
    // after the drawing's: selecting, normalising, sorting and preparing the
    // placement run on the reading worker (prepareImported), the result
    // joins the drawing here (joinImported, which returns the number of
    // shapes before the imported ones).
    struct EngravingNode {
        int layer = 0;
        std::string key, text, image;
    };
    struct ImportBase {
        std::int32_t before = 0;
        // Shapes 1..before: names and flags.
        std::vector<std::string> kinds;
        std::vector<std::uint8_t> flags;
        // The groups of each list as the tree rebuild compacts them:
        // LastMember and member count of each, and all members in a row.
        std::array<std::vector<std::int32_t>, GroupListCount> lastMembers, memberCounts, members;
        std::vector<EngravingNode> engravingNodes;
        Extent drawingExtent;
        Settings config;
        // The imported shapes as read (element 0 unused), then, made on the
        // worker, the copy with them sorted into it.
        std::vector<Shape> imported;
        std::unique_ptr<Workspace> ws;
    };
    ImportBase importBase(std::vector<Shape>&& fresh) const;
    void prepareImported(ImportBase& base, Host& host, Extent& selectionExtent,
                         std::any& placement);
    bool importBaseHolds(const ImportBase& base) const;
    std::int32_t joinImported(ImportBase& base);
    // Frees a large workspace on a thread of its own (the previous one is
    // waited for first, and the last one when the workflow ends).
    void dispose(std::unique_ptr<Workspace> w);
    void adopt(Workspace& scratch);
    std::unique_ptr<Workspace> scratchWorkspace() const;
    void tell(const std::filesystem::path& path, const LoadReport& report);
    static ProgressFn progressFn(Host& host);
    bool refuseNonFile(const std::filesystem::path& path);

    Workspace& ws_;
    GeometryService& geometry_;
    Host& host_;
    WorkflowHooks hooks_;
    std::filesystem::path saveTarget_;
    std::vector<std::string> recent_;
    bool busy_ = false;
    bool includeHiddenLayers_ = false;
    bool untitled_ = false;  // since newUntitledDocument, until an open or Save As
    std::uint64_t clean_ = 0;
    std::thread disposer_;
};

}  // namespace lasmira

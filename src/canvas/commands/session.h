// The command session: the editing command in progress (CommandMode and
// CommandStep of the canvas state), the command line's panel and its typed
// answers, the pending operation with its previews, and the undo and redo of
// finished commands. The edit commands (move, copy, the flips, rotate,
// scale, array, delete, placement of imported shapes) run here; drawing
// tools plug in as an EditCommand.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "canvas/commands/command_line.h"
#include "canvas/commands/transform.h"
#include "canvas/input.h"
#include "model/drawing.h"

namespace lasmira {

class Canvas;

// The command line's widgets: the frame with the prompt, the one-line
// command box and the separator (ControlState lays them out).
class CommandPanel {
public:
    virtual ~CommandPanel() = default;
    // Shows the panel with the prompt (inCommand) or hides it; empties the box.
    virtual void showPanel(bool inCommand, const std::string& prompt) = 0;
    // Lays the panel out again without changing what it shows.
    virtual void relayout() = 0;
    virtual std::string boxText() const = 0;
    virtual void setBoxText(const std::string& text) = 0;
    // The box takes the keyboard focus with the caret at the end.
    virtual void focusBox() = 0;
};

// A drawing tool as the session runs it (CommandMode 10 and above): clicks
// and values of its steps, pointer moves for its rubber band, and the rubber
// band redrawn after a full repaint. Undo records it pushes go through
// pushUndo. A tool may end the command (ControlState(0)) from any of these.
class EditCommand {
public:
    virtual ~EditCommand() = default;
    // A left click at canvas pixel (x, y).
    virtual void pointerDown(double x, double y) = 0;
    virtual void pointerMove(std::int32_t x, std::int32_t y) = 0;
    // An option letter (upper case) or Space; true when it was used.
    virtual bool key(char32_t letter) = 0;
    // A typed answer or Enter alone at the current step.
    virtual void answer(const CommandAnswer& a) = 0;
    virtual void drawPreview() = 0;
    virtual void cancel() = 0;
};

// What the scale dialog hands back: base point and target size, mm.
struct ScaleRequest {
    Extent Selection;
    double BaseX = 0.0, BaseY = 0.0;
    double Width = 0.0, Height = 0.0;
};

// What the array dialog hands back.
struct ArrayRequest {
    std::int32_t Rows = 1, Columns = 1;
    double RowSpacing = 0.0, ColumnSpacing = 0.0;  // mm
};

// A placement of more vertices than this previews the outline of the
// shapes' extent instead of every shape: inverting millions of vertices
// twice per pointer move would stall the window.
inline constexpr std::int64_t PlacementOutlineVertices = 100'000;

// Largest number of shapes one array may append (memory stays bounded).
inline constexpr std::int64_t MaxArrayShapes = 10'000'000;
inline constexpr const char* ArrayTooLargeText = "阵列数目过大";

class CommandSession {
public:
    explicit CommandSession(Canvas& canvas) : c_(canvas) {}

    // ---- ports ----
    void setPanel(CommandPanel* panel) { panel_ = panel; }
    // Modal dialogs; true for OK. Without one the command is cancelled.
    std::function<bool(ScaleRequest&)> scaleDialog;
    std::function<bool(ArrayRequest&)> arrayDialog;
    // The undo stack or the redo list changed (menu captions).
    std::function<void()> undoChanged;

    // ---- commands of the Edit menu ----
    bool CheckReady();
    void startMove();
    void startCopy();
    void startVFlip();
    void startHFlip();
    void startRotate();
    void startScale();
    void startArray();
    void DeleteSelection();
    void Undo();
    void Redo();
    // The import hands over its shapes (selected) with PendingOp holding Op 9
    // and the base point (their upper-left corner), and, when its worker
    // made it, their capture about that point (capturePolar, one record per
    // selected shape). Above PlacementOutlineVertices vertices the preview
    // that follows the pointer is the outline of their extent.
    void startPlacement(double baseX, double baseY, std::vector<PreviewRecord>* captured = nullptr);
    // A drawing tool takes over (mode 10..14) at `step`.
    void startTool(std::uint8_t mode, std::uint8_t step, std::unique_ptr<EditCommand> tool);

    // ---- the command line ----
    // 0 hides the panel and ends the mode; 1 shows it; others lay it out.
    // While a command runs the box is emptied and the step's prompt shown.
    void ControlState(int mode);
    // Enter in the command box.
    void ParseCommandLine();
    // A key pressed in the command box without Shift, Ctrl or Alt; true when
    // the session used it (a letter while the box is empty goes to the
    // canvas as an option).
    bool boxKey(CanvasKey key, char32_t ch);
    // Abandons the command (a placement is pushed and undone at once).
    void EndCommand();
    // Esc on the canvas.
    void escape();

    // ---- input from the canvas while a command runs ----
    void pointerDown(PointerButton b, double x, double y);
    void pointerMove(std::int32_t x, std::int32_t y);
    bool keyDown(CanvasKey key, char32_t ch, Modifiers m);

    // ---- the transform mechanism ----
    void BeginTransform(double bx, double by);
    void PreviewMove(std::int32_t x, std::int32_t y);
    void PreviewRotate(std::int32_t x, std::int32_t y);
    void MirrorPreviewX();
    void MirrorPreviewY();
    void RedrawPreview();
    void CommitTransform();
    void CommitArray();
    const std::vector<PreviewRecord>& previews() const { return previews_; }
    // What the preview draws: the captured shapes, or the outline of a
    // large placement.
    const std::vector<PreviewRecord>& drawnPreviews() const {
        return outline_.empty() ? previews_ : outline_;
    }

    // "撤消 移动" / "重做 移动"; empty when there is nothing to undo or redo.
    std::string undoCaption() const;
    std::string redoCaption() const;

private:
    bool editCommand() const;
    void startEdit(std::uint8_t mode, bool order);
    void basePointChosen(double bx, double by, bool byClickOrTyped);
    void drawPreviewRecords();
    std::vector<PreviewRecord>& drawn() { return outline_.empty() ? previews_ : outline_; }
    void recomputePreviewPixels(double turn);
    void discardPreview();
    void afterCommit();
    void finishDialogCommand();
    void showMessage(const char* text);
    void notifyUndo();

    Canvas& c_;
    CommandPanel* panel_ = nullptr;
    std::vector<PreviewRecord> previews_;
    // A large placement's preview: one closed record around the extent of
    // its shapes, captured like them (empty otherwise).
    std::vector<PreviewRecord> outline_;
    std::vector<PreviewRecord>* captured_ = nullptr;  // for the BeginTransform of a placement
    std::unique_ptr<EditCommand> tool_;
    // The tool that ended the command last: kept until the next one starts,
    // since it may still be on the stack when it ends itself.
    std::unique_ptr<EditCommand> retired_;
};

}  // namespace lasmira

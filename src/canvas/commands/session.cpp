/*
 * Runs the edit commands of the canvas from start to commit. A command passes CheckReady and sets
 * CommandMode, then BeginTransform captures previews of PendingOp about a base point and moves
 * CommandStep to the step that waits for a distance, point or angle. Pointer moves and option
 * letters redraw the inverted preview and update PendingOp's offsets, signs and angle; a click or
 * typed answer supplies the last value, and CommitTransform or CommitArray applies it and resets
 * mode and step. While a drawing tool is held in tool_, input goes to it instead. ControlState
 * keeps the panel's prompt in step with CommandStep.
 */
#include "canvas/commands/session.h"

#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "model/numeric.h"

namespace lasmira {

namespace {

// Folds ASCII letters to upper case; anything else gives 0, which callers read as "not an option
// letter".
char32_t upperLetter(char32_t ch) {
    if (ch >= U'a' && ch <= U'z') return ch - U'a' + U'A';
    if (ch >= U'A' && ch <= U'Z') return ch;
    return 0;
}

// Letters that refresh the prompt after acting, also where they mean nothing.
bool refreshesPrompt(char32_t l) {
    // All nine base-point letters of basePointOf are listed, together with F, P and S.
    switch (l) {
        case U'B':
        case U'C':
        case U'D':
        case U'E':
        case U'F':
        case U'G':
        case U'J':
        case U'M':
        case U'P':
        case U'S':
        case U'T':
        case U'U':
            return true;
        default:
            return false;
    }
}

// The base-point letters of step 0 on the selection's extent.
bool basePointOf(char32_t l, const Extent& e, double& x, double& y) {
    // World y grows upward, so MaxY is the top. For an extent of x 0..10 and y 0..4: G gives
    // (5,2), E the upper-left (0,4), C (0,0), U (10,4), M (10,0), D (0,2), J (10,2), T (5,4) and B
    // (5,0). Other letters leave x and y untouched and return false.
    const double cx = (e.MaxX + e.MinX) / 2, cy = (e.MaxY + e.MinY) / 2;
    switch (l) {
        case U'G':
            x = cx, y = cy;
            return true;
        case U'E':
            x = e.MinX, y = e.MaxY;
            return true;
        case U'C':
            x = e.MinX, y = e.MinY;
            return true;
        case U'U':
            x = e.MaxX, y = e.MaxY;
            return true;
        case U'M':
            x = e.MaxX, y = e.MinY;
            return true;
        case U'D':
            x = e.MinX, y = cy;
            return true;
        case U'J':
            x = e.MaxX, y = cy;
            return true;
        case U'T':
            x = cx, y = e.MaxY;
            return true;
        case U'B':
            x = cx, y = e.MinY;
            return true;
        default:
            return false;
    }
}

}  // namespace

// Modes 1 to 9 are the edit commands run here; 0 means no command, and drawing tools run at 10 and
// above.
bool CommandSession::editCommand() const {
    const std::uint8_t m = c_.state().CommandMode;
    return m >= 1 && m <= 9;
}

void CommandSession::showMessage(const char* text) { c_.host().message(text); }

// undoChanged is optional; an unset callback is skipped.
void CommandSession::notifyUndo() {
    if (undoChanged) undoChanged();
}

// ------------------------------------------------------------------ starting

bool CommandSession::CheckReady() {
    // Needs at least one selected shape and an idle canvas. Each refusal shows its message and
    // starts nothing.
    const Document& d = c_.doc();
    if (d.SelectionCount() <= 0) {
        showMessage(SelectFirstText);
        return false;
    }
    if (!c_.state().idle()) {
        showMessage(UnfinishedText);
        return false;
    }
    c_.canvasView().takeFocus();
    return true;
}

void CommandSession::startEdit(std::uint8_t mode, bool order) {
    if (!CheckReady()) return;
    Document& d = c_.doc();
    // The base-point letters and Enter work on the extent of what is selected now.
    c_.ComputeSelectionExtent(d.SelectionExtent);
    c_.state().CommandMode = mode;
    ControlState(1);
    // Only copy and the horizontal flip order the selection here.
    if (order) c_.OrderSelection();
}

void CommandSession::startMove() { startEdit(OpMove, false); }
void CommandSession::startCopy() { startEdit(OpCopy, true); }
void CommandSession::startVFlip() { startEdit(OpVFlip, false); }
void CommandSession::startHFlip() { startEdit(OpHFlip, true); }
void CommandSession::startRotate() { startEdit(OpRotate, false); }

// The dialog opens with the base at the centre and the current width and height. The factors are
// the new size over the old: a 20 mm wide selection given Width 30 gets ScaleX 1.5. A zero width
// or height keeps the factor at 1.0 and avoids dividing by zero. Offsets of zero and signs of 1
// leave only the scaling about the chosen base.
void CommandSession::startScale() {
    if (!CheckReady()) return;
    Document& d = c_.doc();
    CanvasState& st = c_.state();
    st.CommandMode = OpScale;
    c_.OrderSelection();
    c_.ComputeSelectionExtent(d.SelectionExtent);
    ScaleRequest req;
    req.Selection = d.SelectionExtent;
    req.BaseX = (d.SelectionExtent.MaxX + d.SelectionExtent.MinX) / 2;
    req.BaseY = (d.SelectionExtent.MaxY + d.SelectionExtent.MinY) / 2;
    req.Width = d.SelectionExtent.MaxX - d.SelectionExtent.MinX;
    req.Height = d.SelectionExtent.MaxY - d.SelectionExtent.MinY;
    // The factors are measured against this copy of the extent, taken before the dialog runs.
    const Extent sel = d.SelectionExtent;
    if (scaleDialog && scaleDialog(req)) {
        BeginTransform(req.BaseX, req.BaseY);
        UndoRecord& p = d.PendingOp;
        p.OffsetX = p.OffsetY = 0.0;
        p.SignX = p.SignY = 1;
        p.Angle = 0.0;
        const double w = sel.MaxX - sel.MinX, h = sel.MaxY - sel.MinY;
        p.ScaleX = w != 0.0 ? req.Width / w : 1.0;
        p.ScaleY = h != 0.0 ? req.Height / h : 1.0;
        CommitTransform();
    }
    // Mode and step are reset whether the dialog was confirmed, cancelled or missing.
    st.CommandMode = 0;
    st.CommandStep = 0;
}

// The base is the upper-left corner (MinX, MaxY). The default spacing is one extent width to the
// right and one height downward: for x 0..10 and y 0..4, ColumnSpacing is 10 and RowSpacing is -4.
void CommandSession::startArray() {
    if (!CheckReady()) return;
    Document& d = c_.doc();
    CanvasState& st = c_.state();
    st.CommandMode = OpArray;
    c_.OrderSelection();
    c_.ComputeSelectionExtent(d.SelectionExtent);
    const Extent sel = d.SelectionExtent;
    const ViewTransform v = c_.view();
    const PixelPoint base = toPixel(v, sel.MinX, sel.MaxY);
    st.AnchorX = st.PointerX = base.x;
    st.AnchorY = st.PointerY = base.y;
    BeginTransform(sel.MinX, sel.MaxY);
    ArrayRequest req;
    req.ColumnSpacing = sel.MaxX - sel.MinX;
    req.RowSpacing = sel.MinY - sel.MaxY;
    bool committed = false;
    if (arrayDialog && arrayDialog(req)) {
        // The copies beyond the source cell: 3 rows by 4 columns give 11. The product is taken in
        // 64 bits so that large counts cannot overflow.
        const std::int64_t cells = static_cast<std::int64_t>(req.Rows) * req.Columns - 1;
        // Counts travel in the 16-bit SignX and SignY fields, so neither may pass 32767.
        if (req.Rows > 32767 || req.Columns > 32767 ||
            cells * d.PendingOp.ShapeCount > MaxArrayShapes) {
            showMessage(ArrayTooLargeText);
        } else {
            UndoRecord& p = d.PendingOp;
            p.OffsetX = req.ColumnSpacing;
            p.OffsetY = req.RowSpacing;
            // For an array, SignX and SignY carry the column and row counts instead of mirror
            // signs.
            p.SignX = static_cast<std::int16_t>(req.Columns);
            p.SignY = static_cast<std::int16_t>(req.Rows);
            p.Angle = 0.0;
            p.ScaleX = p.ScaleY = 1.0;
            CommitArray();
            committed = true;
        }
    }
    // Reached on cancel, on a missing dialog or on a refused size. ShapeList holds the shape
    // numbers from index 1 on, which are selected again.
    if (!committed) {
        // Cancelled: the source shapes are selected again, as they were.
        std::vector<std::int32_t> sources(d.PendingOp.ShapeList.begin() + 1,
                                          d.PendingOp.ShapeList.end());
        discardPreview();
        d.PendingOp.ShapeCount = 0;
        // ShapeList goes back to a single placeholder at index 0.
        d.PendingOp.ShapeList.assign(1, 0);
        for (std::int32_t n : sources) c_.SelectShape(n);
        c_.DrawAll();
    }
    st.CommandMode = 0;
    st.CommandStep = 0;
}

void CommandSession::DeleteSelection() {
    if (!CheckReady()) return;
    // When nothing was deleted, the selection text, drawing and undo captions stay as they are.
    if (deleteSelection(c_.workspace()).empty()) return;
    c_.canvasView().setSelectionText(NoSelectionText);
    c_.DrawAll();
    notifyUndo();
}

void CommandSession::Undo() {
    if (!c_.state().idle()) return;
    Document& d = c_.doc();
    // The selection is cleared first; only the shapes that undoLast reports are selected again,
    // and the size is shown only when there are some.
    if (d.UndoCount() < 1) return;
    c_.ClearSelection();
    const UndoOutcome out = undoLast(c_.workspace());
    for (std::int32_t n : out.Reselect) c_.SelectShape(n);
    if (!out.Reselect.empty()) {
        c_.ComputeSelectionExtent(d.SelectionExtent);
        c_.canvasView().setSelectionText(selectionSizeText(d.SelectionExtent));
    }
    c_.DrawAll();
    notifyUndo();
}

void CommandSession::Redo() {
    if (!c_.state().idle()) return;
    // Unlike Undo, a redo leaves nothing selected.
    if (c_.doc().RedoStack.empty()) return;
    c_.ClearSelection();
    redoLast(c_.workspace());
    c_.DrawAll();
    notifyUndo();
}

void CommandSession::startPlacement(double baseX, double baseY,
                                    std::vector<PreviewRecord>* captured) {
    Document& d = c_.doc();
    CanvasState& st = c_.state();
    // Step 0 lasts only until BeginTransform, which moves a placement to StepInsertPoint.
    st.CommandMode = OpPlace;
    st.CommandStep = 0;
    c_.ComputeSelectionExtent(d.SelectionExtent);
    const PixelPoint base = toPixel(c_.view(), baseX, baseY);
    st.AnchorX = st.PointerX = base.x;
    st.AnchorY = st.PointerY = base.y;
    // captured_ is set only around this BeginTransform, so no later call reuses the worker's
    // capture.
    captured_ = captured;
    BeginTransform(baseX, baseY);
    captured_ = nullptr;
    ControlState(1);
    c_.canvasView().takeFocus();
}

void CommandSession::startTool(std::uint8_t mode, std::uint8_t step,
                               std::unique_ptr<EditCommand> tool) {
    // A tool cannot start while another command runs; a null tool is ignored.
    if (!c_.state().idle()) {
        showMessage(UnfinishedText);
        return;
    }
    if (!tool) return;
    // The tool that ended last is freed now, since nothing still runs inside it.
    retired_.reset();
    tool_ = std::move(tool);
    c_.state().CommandMode = mode;
    c_.state().CommandStep = step;
    ControlState(1);
}

// ------------------------------------------------------------------ command line

void CommandSession::ControlState(int mode) {
    CanvasState& st = c_.state();
    if (mode == 0) {
        st.CommandMode = 0;
        st.CommandStep = 0;
        // The tool is moved to retired_ rather than destroyed, because a tool may call
        // ControlState(0) from one of its own methods.
        if (tool_) retired_ = std::move(tool_);
        c_.canvasView().setSnapMarker(std::nullopt);
    }
    if (!panel_) return;
    if (mode == 0 || mode == 1) {
        // After mode 0, CommandMode is already 0, so the panel is hidden with an empty prompt.
        const bool running = st.CommandMode != 0;
        panel_->showPanel(running, running ? stepPrompt(st.CommandStep) : "");
    } else {
        panel_->relayout();
    }
}

void CommandSession::ParseCommandLine() {
    CanvasState& st = c_.state();
    if (st.CommandMode == 0) return;
    const std::string text = panel_ ? panel_->boxText() : std::string();
    Document& d = c_.doc();
    UndoRecord& p = d.PendingOp;
    const CommandAnswer a = parseCommandAnswer(text, st.CommandStep, p.BaseX, p.BaseY);
    // An invalid character keeps the text so it can be corrected; a syntax error clears the box;
    // Nothing changes nothing.
    if (a.kind == CommandAnswer::InvalidChar) {
        showMessage(InvalidCharText);
        return;
    }
    if (a.kind == CommandAnswer::SyntaxError) {
        showMessage(SyntaxErrorText);
        if (panel_) panel_->setBoxText("");
        return;
    }
    if (a.kind == CommandAnswer::Nothing) return;
    if (panel_) panel_->setBoxText("");
    if (tool_) {
        tool_->answer(a);
        // The tool may have ended the command itself, so the prompt is refreshed only while a step
        // is still running.
        if (st.CommandStep != 0 && st.CommandMode != 0) ControlState(1);
        return;
    }
    if (!editCommand()) return;
    // Default is Enter with no value.
    const bool empty = a.kind == CommandAnswer::Default;
    switch (st.CommandStep) {
        case StepBasePoint: {
            double bx = a.X, by = a.Y;
            // Enter alone takes the centre of the extent, as the letter G does.
            if (empty) {
                const Extent& e = d.SelectionExtent;
                bx = (e.MaxX + e.MinX) / 2;
                by = (e.MaxY + e.MinY) / 2;
            }
            basePointChosen(bx, by, !empty);
            break;
        }
        case StepDistance:
            // The distance step takes the typed pair as the offset itself. With base (10,5),
            // typing 30,5 moves by (30,5).
            p.OffsetX = empty ? 0.0 : a.X;
            p.OffsetY = empty ? 0.0 : a.Y;
            CommitTransform();
            break;
        case StepInsertPoint:
            // The insert-point step takes an absolute point: with base (10,5), typing 30,5 gives
            // the offset (20,0).
            p.OffsetX = empty ? 0.0 : a.X - p.BaseX;
            p.OffsetY = empty ? 0.0 : a.Y - p.BaseY;
            CommitTransform();
            break;
        case StepAngle:
            if (empty)
                p.Angle = 0.0;
            else
                p.Angle = p.Angle + a.X * HalfTurn / 180.0 * p.SignX * p.SignY;
            CommitTransform();
            break;
        default:
            break;
    }
    // A commit leaves the step at 0, so only a command still waiting redraws its prompt.
    if (st.CommandStep != 0) ControlState(1);
}

bool CommandSession::boxKey(CanvasKey key, char32_t ch) {
    if (key == CanvasKey::Enter) {
        ParseCommandLine();
        return true;
    }
    const char32_t letter = upperLetter(ch);
    // With the box empty, a letter acts as an option on the canvas. A false return leaves the key
    // to the box.
    if (letter != 0 && panel_ && panel_->boxText().empty()) {
        c_.canvasView().takeFocus();
        keyDown(CanvasKey::Other, letter, {});
        return true;
    }
    return false;
}

void CommandSession::basePointChosen(double bx, double by, bool byClickOrTyped) {
    CanvasState& st = c_.state();
    const PixelPoint px = toPixel(c_.view(), bx, by);
    // Anchor and pointer start at the base pixel, so the first move is measured from it.
    st.AnchorX = st.PointerX = px.x;
    st.AnchorY = st.PointerY = px.y;
    BeginTransform(bx, by);
    // A letter or Enter leads copy to the distance step like the others.
    if (!byClickOrTyped && st.CommandMode != OpPlace)
        st.CommandStep = st.CommandMode == OpRotate ? StepAngle : StepDistance;
    ControlState(1);
}

void CommandSession::discardPreview() {
    previews_.clear();
    // Releases the memory of large previews. Clearing the outline sends drawn() back to previews_.
    previews_.shrink_to_fit();
    outline_.clear();
}

void CommandSession::EndCommand() {
    CanvasState& st = c_.state();
    Document& d = c_.doc();
    // A running tool is cancelled before the shared preview is dropped.
    if (tool_) tool_->cancel();
    discardPreview();
    st.CommandStep = 0;
    if (st.CommandMode == OpPlace) {
        // The imported shapes go again: pushed and undone at once, leaving
        // nothing to redo.
        pushUndo(d, d.PendingOp);
        undoLast(c_.workspace(), false);
        c_.DrawAll();
        notifyUndo();
    }
    st.CommandMode = 0;
    d.PendingOp.ShapeCount = 0;
    // PendingOp keeps only the placeholder at index 0 of ShapeList.
    d.PendingOp.ShapeList.assign(1, 0);
    ControlState(0);
}

void CommandSession::escape() {
    // Read before EndCommand, which sets CommandMode to 0. A placement has already been undone, so
    // no selection is cancelled for it.
    const bool placing = c_.state().CommandMode == OpPlace;
    EndCommand();
    if (!placing) c_.CancelSelection();
}

// ------------------------------------------------------------------ input

void CommandSession::pointerDown(PointerButton b, double x, double y) {
    if (b != PointerButton::Left) return;
    CanvasState& st = c_.state();
    const ViewTransform v = c_.view();
    // Canvas pixels to world mm, with y flipped: origin (100,400) at scale 2 turns a click at
    // (140,380) into (20,10). A tool gets the raw pixels instead.
    const double dx = (x - v.OriginX) / v.Scale, dy = (v.OriginY - y) / v.Scale;
    if (tool_) {
        tool_->pointerDown(x, y);
        return;
    }
    if (!editCommand()) return;
    UndoRecord& p = c_.doc().PendingOp;
    switch (st.CommandStep) {
        case StepBasePoint:
            basePointChosen(dx, dy, true);
            break;
        case StepDistance:
        case StepInsertPoint:
            p.OffsetX = dx - p.BaseX;
            p.OffsetY = dy - p.BaseY;
            CommitTransform();
            break;
        case StepAngle:
            // y is negated so that the angle about the anchor is measured with upward positive, as
            // in world units.
            p.Angle = p.Angle + AngleOf(st.AnchorX, -st.AnchorY, x, -y) * p.SignX * p.SignY;
            CommitTransform();
            break;
        default:
            break;
    }
}

void CommandSession::pointerMove(std::int32_t x, std::int32_t y) {
    if (tool_) {
        tool_->pointerMove(x, y);
        return;
    }
    if (!editCommand()) return;
    // Only the steps that show a preview follow the pointer.
    switch (c_.state().CommandStep) {
        case StepDistance:
        case StepInsertPoint:
            PreviewMove(x, y);
            break;
        case StepAngle:
            PreviewRotate(x, y);
            break;
        default:
            break;
    }
}

bool CommandSession::keyDown(CanvasKey key, char32_t ch, Modifiers m) {
    // Keys with Ctrl or Alt are left to others.
    if (m.Ctrl || m.Alt) return false;
    CanvasState& st = c_.state();
    if (key == CanvasKey::Enter || key == CanvasKey::Backspace) {
        if (panel_) {
            panel_->focusBox();
            if (key == CanvasKey::Backspace) {
                std::string t = panel_->boxText();
                // Removes the last byte of the box text; an empty box stays empty.
                if (!t.empty()) t.pop_back();
                panel_->setBoxText(t);
            } else {
                ParseCommandLine();
            }
        } else if (key == CanvasKey::Enter) {
            ParseCommandLine();
        }
        return true;
    }
    if (commandBoxChar(ch)) {
        if (panel_) panel_->setBoxText(panel_->boxText() + static_cast<char>(ch));
        return true;
    }
    // Once the box holds two or more characters, remaining keys are swallowed instead of acting as
    // options.
    if (panel_ && panel_->boxText().size() > 1) return true;
    const char32_t letter = key == CanvasKey::Space ? U' ' : upperLetter(ch);
    if (letter == 0) return false;
    if (tool_) {
        const bool used = tool_->key(letter);
        if (refreshesPrompt(letter) && st.CommandMode != 0) ControlState(1);
        return used;
    }
    if (!editCommand()) return false;
    const std::uint8_t step = st.CommandStep;
    Document& d = c_.doc();
    if (step == StepBasePoint) {
        double bx = 0, by = 0;
        if (basePointOf(letter, d.SelectionExtent, bx, by)) {
            basePointChosen(bx, by, false);
            return true;
        }
    } else if (step == StepDistance && letter == U'P') {
        st.CommandStep = StepInsertPoint;
    } else if (step == StepInsertPoint && letter == U'D') {
        st.CommandStep = StepDistance;
    } else if (step >= StepDistance && step <= StepAngle) {
        if (letter == U'V') {
            MirrorPreviewX();
            return true;
        }
        if (letter == U'H') {
            MirrorPreviewY();
            return true;
        }
        if (letter == U' ') {
            // Space adds a quarter turn with the same sign rule as a typed angle, then redraws at
            // the last pointer position.
            d.PendingOp.Angle += QuarterTurn * d.PendingOp.SignX * d.PendingOp.SignY;
            PreviewRotate(st.PointerX, st.PointerY);
            return true;
        }
    }
    if (refreshesPrompt(letter)) ControlState(1);
    // Unused letters are still swallowed while an edit command runs.
    return true;
}

// ------------------------------------------------------------------ transform

void CommandSession::BeginTransform(double bx, double by) {
    CanvasState& st = c_.state();
    Document& d = c_.doc();
    const ViewTransform v = c_.view();
    outline_.clear();
    const Extent extent = d.SelectionExtent;
    // Evaluated before beginTransform runs.
    const bool fromWorker = captured_ != nullptr && !captured_->empty();
    beginTransform(d, bx, by, st.CommandMode, v, previews_, captured_);
    if (st.CommandMode == OpPlace) {
        std::int64_t vertices = 0;
        // Negative vertex counts count as 0; the sum is kept in 64 bits.
        for (const PreviewRecord& r : previews_) vertices += std::max(0, r.VertexCount);
        if (vertices > PlacementOutlineVertices) {
            // The closed outline of the shapes' extent, captured about the
            // same base point, so that it moves, turns and mirrors with them.
            Shape box;
            // Index 0 is a placeholder. Points 1 to 5 close the rectangle by repeating the
            // upper-left corner.
            box.Points = {{},
                          {extent.MinX, extent.MaxY},
                          {extent.MaxX, extent.MaxY},
                          {extent.MaxX, extent.MinY},
                          {extent.MinX, extent.MinY},
                          {extent.MinX, extent.MaxY}};
            box.PointCount = 5;
            outline_.resize(1);
            capturePreview(box, bx, by, v, outline_[0]);
        } else if (fromWorker) {
            // A small import captured on its worker: the pixels of every
            // vertex, as beginTransform would have captured them.
            const UndoRecord& p = d.PendingOp;
            // ShapeList entry i is previewed in previews_[i - 1]. Numbers outside 1..ShapeCount
            // are skipped.
            for (std::int32_t i = 1; i <= p.ShapeCount; ++i) {
                const std::int32_t n = p.ShapeList[static_cast<std::size_t>(i)];
                if (n >= 1 && n <= d.ShapeCount())
                    capturePixels(d.Shapes[static_cast<std::size_t>(n)], v,
                                  previews_[static_cast<std::size_t>(i - 1)]);
            }
        }
    }
    const PixelPoint px = toPixel(v, bx, by);
    st.AnchorX = st.PointerX = px.x;
    st.AnchorY = st.PointerY = px.y;
    // The flips start already mirrored, and rotate first places its pixels at the current angle.
    // Scale and array draw nothing, since their dialogs supply the values.
    switch (st.CommandMode) {
        case OpCopy:
        case OpPlace:
            drawPreviewRecords();
            st.CommandStep = StepInsertPoint;
            break;
        case OpVFlip:
            drawPreviewRecords();
            MirrorPreviewX();
            st.CommandStep = StepDistance;
            break;
        case OpHFlip:
            drawPreviewRecords();
            MirrorPreviewY();
            st.CommandStep = StepDistance;
            break;
        case OpRotate:
            recomputePreviewPixels(d.PendingOp.Angle);
            drawPreviewRecords();
            st.CommandStep = StepAngle;
            break;
        case OpScale:
            st.CommandStep = StepScaleDialog;
            break;
        case OpArray:
            st.CommandStep = StepArrayDialog;
            break;
        default:
            drawPreviewRecords();
            st.CommandStep = StepDistance;
            break;
    }
    c_.canvasView().showCanvas();
}

// The preview is drawn inverted, so drawing it twice restores the canvas. Every change calls this
// once to erase, alters the pixels, then calls it again to draw.
void CommandSession::drawPreviewRecords() {
    CanvasView& v = c_.canvasView();
    for (const PreviewRecord& r : drawn())
        if (!r.PixelPoints.empty())
            v.invertPolyline(r.PixelPoints.data(), static_cast<int>(r.PixelPoints.size()));
}

void CommandSession::recomputePreviewPixels(double turn) {
    const CanvasState& st = c_.state();
    const UndoRecord& p = c_.doc().PendingOp;
    const double scale = c_.view().Scale;
    // Each vertex is kept in polar form about the base. Its pixel is the anchor plus radius times
    // cos (or sin) of turn plus its own angle, times ScaleX*SignX (or ScaleY*SignY) and the view
    // scale. y is subtracted because pixels grow downward. For example, radius 10, angle 0, SignX
    // -1, view scale 2 and anchor x 100 give x 80.
    const double fx = p.ScaleX * p.SignX * scale, fy = p.ScaleY * p.SignY * scale;
    for (PreviewRecord& r : drawn()) {
        for (std::size_t i = 0; i < r.PixelPoints.size(); ++i) {
            const double a = turn + r.Angles[i];
            const double rad = r.Radii[i];
            r.PixelPoints[i] = {roundToInt32(st.AnchorX + rad * std::cos(a) * fx),
                                roundToInt32(st.AnchorY - rad * std::sin(a) * fy)};
        }
    }
}

void CommandSession::PreviewMove(std::int32_t x, std::int32_t y) {
    CanvasState& st = c_.state();
    // Shifts every pixel by the pointer's move since the last call. The anchor then follows the
    // pointer, so mirrors and quarter turns act about the current spot.
    const std::int32_t dx = x - st.PointerX, dy = y - st.PointerY;
    drawPreviewRecords();
    for (PreviewRecord& r : drawn())
        for (PixelPoint& q : r.PixelPoints) {
            q.x += dx;
            q.y += dy;
        }
    drawPreviewRecords();
    st.PointerX = st.AnchorX = x;
    st.PointerY = st.AnchorY = y;
    // An array keeps its spacing in the offsets, so they are not overwritten.
    if (st.CommandMode != OpArray) {
        UndoRecord& p = c_.doc().PendingOp;
        const ViewTransform v = c_.view();
        p.OffsetX = (x - v.OriginX) / v.Scale - p.BaseX;
        p.OffsetY = (v.OriginY - y) / v.Scale - p.BaseY;
    }
    c_.canvasView().showCanvas();
}

void CommandSession::PreviewRotate(std::int32_t x, std::int32_t y) {
    const CanvasState& st = c_.state();
    const UndoRecord& p = c_.doc().PendingOp;
    // The pointer's angle is added for display only; PendingOp.Angle changes only on Space or on
    // commit.
    const double turn = p.Angle + AngleOf(st.AnchorX, -st.AnchorY, x, -y) * p.SignX * p.SignY;
    drawPreviewRecords();
    recomputePreviewPixels(turn);
    drawPreviewRecords();
    c_.canvasView().showCanvas();
}

void CommandSession::MirrorPreviewX() {
    const CanvasState& st = c_.state();
    UndoRecord& p = c_.doc().PendingOp;
    p.SignX = static_cast<std::int16_t>(-p.SignX);
    drawPreviewRecords();
    for (PreviewRecord& r : drawn())
        for (PixelPoint& q : r.PixelPoints) q.x = 2 * st.AnchorX - q.x;
    drawPreviewRecords();
    c_.canvasView().showCanvas();
}

void CommandSession::MirrorPreviewY() {
    const CanvasState& st = c_.state();
    UndoRecord& p = c_.doc().PendingOp;
    p.SignY = static_cast<std::int16_t>(-p.SignY);
    drawPreviewRecords();
    for (PreviewRecord& r : drawn())
        for (PixelPoint& q : r.PixelPoints) q.y = 2 * st.AnchorY - q.y;
    drawPreviewRecords();
    c_.canvasView().showCanvas();
}

void CommandSession::RedrawPreview() {
    if (tool_) {
        tool_->drawPreview();
        return;
    }
    if (previews_.empty()) return;
    // After a full repaint the previews are rebuilt at the stored angle and drawn once.
    recomputePreviewPixels(c_.doc().PendingOp.Angle);
    drawPreviewRecords();
}

void CommandSession::afterCommit() {
    CanvasState& st = c_.state();
    st.CommandMode = 0;
    st.CommandStep = 0;
    c_.DrawAll();
    // The moved, turned or scaled shapes are no longer selected: the size
    // shown must not stay the one they had.
    c_.showSelectionSize();
    ControlState(0);
    notifyUndo();
}

void CommandSession::CommitTransform() {
    commitTransform(c_.workspace(), previews_);
    discardPreview();
    afterCommit();
}

void CommandSession::CommitArray() {
    // Clears the selection before the copies are appended.
    c_.ClearSelection();
    commitArray(c_.workspace(), previews_);
    discardPreview();
    afterCommit();
}

std::string CommandSession::undoCaption() const {
    const Document& d = c_.doc();
    if (d.UndoCount() < 1) return {};
    // The caption names the operation on top of the undo stack.
    return std::string("撤消 ") + opName(d.UndoStack.back().Op);
}

std::string CommandSession::redoCaption() const {
    const Document& d = c_.doc();
    if (d.RedoStack.empty()) return {};
    // Redo entries hold their operation inside Record.
    return std::string("重做 ") + opName(d.RedoStack.back().Record.Op);
}

}  // namespace lasmira

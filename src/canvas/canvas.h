// The canvas as logic: view changes (fit, zoom, pan, overview commands, view
// modes), the interruptible full redraw, the start marker, the selection
// model with its window hit test, and the pointer, wheel, key and layer
// button handlers. Pixels are the CanvasView's business; the running command
// is the command session's (commands/session.h); side effects that belong to
// other features (dialogs, ordering) are hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "canvas/canvas_state.h"
#include "canvas/canvas_view.h"
#include "canvas/commands/session.h"
#include "canvas/input.h"
#include "canvas/view_transform.h"
#include "model/host.h"
#include "model/workspace.h"

namespace lasmira {

// The window hit test in single precision: the window L..R x B..T (drawing
// coordinates, ordered) against shape s. Rejects by bounding box first, takes
// shapes whose X or Y range lies strictly inside the window's, then walks the
// segments: a nearly axis-parallel segment (|dX| or |dY| < 0.1 mm) that is not
// wholly beyond one side hits; any other hits when its line enters through one
// of the window's edges within the edge's span.
bool windowHits(const Shape& s, float L, float R, float B, float T);

// The selection mode a window's second click means with these modifiers:
// none the current mode, Shift remove, Ctrl hidden, Shift+Ctrl single, Alt
// engraving; any other combination SelectNothing.
std::uint8_t windowModeFor(std::uint8_t selectionMode, Modifiers m);

// F2: 0 -> 16 -> 4 -> 64 -> 2 -> 0; 128 stays 128.
std::uint8_t nextSelectionMode(std::uint8_t mode);

// "W:" w " ;H:" h with the extent's sides brought to 3 decimals (halves to
// even) in their shortest decimal form.
std::string selectionSizeText(const Extent& e);
inline constexpr const char* NoSelectionText = "W:0 ;H:0";

// The pointer readout: drawing X ";" drawing Y " mm", each from single
// precision, in millimetres with 3 decimals ("12.500;-3.250 mm").
std::string pointerReadout(float x, float y);

// Bitmap rectangle as canvas pixels (top-left corner, width, height) and as
// its closed outline (lower-left, lower-right, upper-right, upper-left,
// lower-left).
PixelRect bitmapPixelRect(const BitmapObject& b, const ViewTransform& v);
std::array<PixelPoint, 5> bitmapOutline(const BitmapObject& b, const ViewTransform& v);

class Canvas {
public:
    // What other features plug in. Each may be left empty.
    struct Hooks {
        // The modal bitmap-properties dialog for bitmap n.
        std::function<void(std::int32_t n)> showBitmapProperties;
        // Space / Shift+Space on the current shape.
        std::function<void(std::int32_t n)> reverseShape;
        std::function<void(std::int32_t n)> moveStartPoint;
        // Layer buttons "L8".."L10" act as a click on the engraving layer's
        // tree node; by default its items are selected.
        std::function<void(const std::string& key)> treeNodeClick;
        // The layer panel shows table entry `entry` (-1: the entry it shows).
        std::function<void(int entry)> showLayerEntry;
    };

    Canvas(Workspace& ws, CanvasView& view, Host& host);

    CanvasState& state() { return st_; }
    const CanvasState& state() const { return st_; }
    Hooks& hooks() { return hooks_; }
    Document& doc() { return ws_.Doc; }
    Workspace& workspace() { return ws_; }
    CanvasView& canvasView() { return v_; }
    Host& host() { return host_; }
    ViewTransform view() const { return ViewTransform::of(ws_.Doc); }
    // The command line and the running edit command or drawing tool.
    CommandSession& commands() { return commands_; }

    // ---- view ----
    void DrawAll();
    void Zoom(double factor);
    void FitView();
    void ComputeDrawingExtent(Extent& out) const;
    void SetViewMode(std::uint8_t mode);
    // The menu item or button of a view mode: the checked one leaves it.
    void toggleViewMode(std::uint8_t mode);
    void ShowStartMarker();
    void hideStartMarker();
    // The bitmap import hands the new bitmap (the last one) to the pointer:
    // canvas mode 5 until the click that places it.
    void startBitmapPlacement();
    void fitDrawing();  // "图形全景"
    void fitTable();    // "台面全景"

    // ---- selection ----
    void SelectShape(std::int32_t n);
    void DeselectAt(std::int32_t position);
    // Status panel 2 from what is selected now: the size of the selected
    // shapes and pictures, "W:0 ;H:0" for none.
    void showSelectionSize();
    void ClearSelection();
    void CancelSelection();
    void SelectAll();
    void SelectInWindow(double x1, double y1, double x2, double y2, std::uint8_t mode);
    void SelectEngraveMembers(std::int32_t object);
    void RedrawSelection();
    void ComputeSelectionExtent(Extent& out) const;
    void OrderSelection();
    void SelectNodeItems(const std::string& key);
    void SetSelectionMode(std::uint8_t mode);
    void SelectShielded();
    void cancel();  // Esc

    // ---- input ----
    void pointerDown(PointerButton b, double x, double y, Modifiers m);
    void pointerMove(double x, double y, bool leftHeld, bool middleHeld);
    // A left release more than DragThreshold pixels from the press that
    // opened the selection window closes it there, as a second click would.
    static constexpr std::int32_t DragThreshold = 4;
    void pointerUp(PointerButton b, double x, double y);
    void doubleClick(double x, double y);
    // Mouse wheel: `steps` notches, positive away from the user (zoom in).
    void wheel(double x, double y, int steps);
    // Returns true when the key was used.
    bool keyDown(CanvasKey key, char32_t ch, Modifiers m);
    // The layer buttons of the layer panel ("L0".."L10", "全选", "撤消选定",
    // "选定屏蔽对象").
    void layerButton(const std::string& key, bool ctrl);

    // Whether the edit menu pops up on a right click now.
    bool contextMenuAllowed() const { return st_.idle(); }

private:
    void redrawOrRestart();
    void drawBitmapOutline(std::int32_t n, bool erase);
    void clearSelectionState(bool drawShapes);
    void placeBitmapAt(double x, double y);

    Workspace& ws_;
    CanvasView& v_;
    Host& host_;
    CanvasState st_;
    Hooks hooks_;
    CommandSession commands_{*this};
    std::uint8_t checkedViewMode_ = 0;
    bool inDrawAll_ = false;  // DrawAll is on the stack (it may be letting input through)
    // Middle-button pan: last pointer position seen while dragging.
    bool middlePan_ = false;
    std::int32_t middleX_ = 0, middleY_ = 0;
    // The selection window was opened by a press still held: releasing it
    // away from the press closes the window there (press-drag-release).
    bool windowByPress_ = false;
    Modifiers pressModifiers_{};
};

}  // namespace lasmira

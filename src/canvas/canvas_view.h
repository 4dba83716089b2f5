// What the canvas logic needs from the widget that shows it: drawing into
// the persistent canvas image, the overlays, the status texts, the menu and
// button states of the view and selection modes, the object tree's
// highlighted node and the pointer state polled during a long redraw. The
// canvas widget implements it; tests use a recording fake.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "canvas/view_transform.h"

namespace lasmira {

// Mouse buttons and cursor as polled while a redraw runs.
struct PointerPoll {
    bool Left = false;
    bool Right = false;
    std::int32_t ScreenX = 0, ScreenY = 0;
};

class CanvasView {
public:
    virtual ~CanvasView() = default;

    // Client size of the canvas, pixels.
    virtual int widthPx() const = 0;
    virtual int heightPx() const = 0;

    // ---- the persistent canvas image ----
    // Start of a full redraw: clear to white, copy mode.
    virtual void beginRedraw() = 0;
    // End of a full redraw: the picture is complete, show it.
    virtual void endRedraw() = 0;
    // Draws shape n's polyline with pen `pen` (0..11) in copy mode.
    virtual void drawShape(std::int32_t n, std::uint8_t pen) = 0;
    // Paints bitmap n's picture scaled into the pixel rectangle.
    virtual void paintBitmap(std::int32_t n, const PixelRect& r) = 0;
    // A closed five-point outline with the selection pen, or in white to erase it.
    virtual void drawOutline(const std::array<PixelPoint, 5>& points, bool erase) = 0;
    // Inverts the pixels of the rectangle's outline (a second call erases it).
    virtual void invertBox(PixelPoint a, PixelPoint b) = 0;
    // Inverts the pixels of a polyline through the points (drawing the same
    // polyline again erases it): the previews of the edit commands.
    virtual void invertPolyline(const PixelPoint* points, int count) = 0;
    // Shows what incremental drawing put into the image.
    virtual void showCanvas() = 0;

    // ---- overlays ----
    virtual void placeTableOutline(const PixelRect& r) = 0;
    virtual void setStartMarker(const std::optional<StartMarker>& marker) = 0;
    // The drawing tools' snap marker: a small square on the pixel, or hidden.
    virtual void setSnapMarker(const std::optional<PixelPoint>& at) = 0;

    // ---- input state ----
    virtual PointerPoll pollPointer() = 0;
    // Pointer image: 0 default arrow, otherwise the image of the view-mode
    // pointer list (1 pan, 2 pan with the button held, 3 zoom out, 4 zoom in).
    virtual void setPointerImage(int image) = 0;
    virtual void takeFocus() = 0;

    // ---- window state around the canvas ----
    virtual void setSelectionText(const std::string& text) = 0;  // status panel 2
    virtual void setPointerText(const std::string& text) = 0;    // status panel 3
    // The view-mode menu items and buttons: `checked` is 2, 3 or 4 (that
    // one checked and pressed) or 0 (none).
    virtual void showViewMode(std::uint8_t checked) = 0;
    virtual void setViewModeItemsEnabled(bool enabled) = 0;
    // The selection-mode menu items and the "SelMode" button image.
    virtual void showSelectionMode(std::uint8_t mode) = 0;
    // "删除雕刻对象(&Q)".
    virtual void setDeleteEngravingEnabled(bool enabled) = 0;
    // The object tree's highlighted node.
    virtual void selectTreeNode(const std::string& key) = 0;
};

}  // namespace lasmira

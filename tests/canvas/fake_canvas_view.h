// A canvas view and host that record what the canvas asks of them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/canvas_view.h"
#include "model/host.h"

namespace lasmira::test {

// Records each call the canvas makes into public fields that tests read and set directly. Counters
// and last-value fields keep growing or changing across redraws; only draws and bitmaps are
// emptied, by beginRedraw.
class FakeCanvasView : public CanvasView {
public:
    // Reported by widthPx and heightPx; the 600-pixel height matches the selection fixture's
    // drawing origin at pixel y 600.
    int width = 800;
    int height = 600;

    // One drawShape call: the shape index and the pen it was drawn with.
    struct Draw {
        std::int32_t shape;
        std::uint8_t pen;
    };
    std::vector<Draw> draws;            // every drawShape since the last clear
    std::vector<std::int32_t> bitmaps;  // paintBitmap calls
    // drawOutline adds to outlines or erasedOutlines depending on its erase flag, so the two can
    // be compared.
    int outlines = 0, erasedOutlines = 0, boxes = 0;
    int redrawsBegun = 0, redrawsEnded = 0;
    // Last value passed to setStartMarker; nullopt once the canvas clears the marker.
    std::optional<StartMarker> marker;
    std::string selectionText, pointerText;
    std::uint8_t viewModeShown = 0, selectionModeShown = 0;
    // Every mode passed to showSelectionMode, in order, while selectionModeShown keeps only the
    // latest.
    std::vector<std::uint8_t> selectionModesShown;
    bool viewItemsEnabled = true, deleteEngravingEnabled = false;
    std::string treeNode;
    int pointerImage = 0;
    // Returned unchanged by pollPointer, so a test scripts the pointer state by assigning it.
    PointerPoll poll;
    // Runs after each draw is recorded, letting a test act in the middle of a redraw.
    std::function<void()> onDrawShape;

    int widthPx() const override { return width; }
    int heightPx() const override { return height; }
    void beginRedraw() override {
        ++redrawsBegun;
        // Emptying here makes lastPenOf and drew report only what was drawn since the latest
        // beginRedraw.
        draws.clear();
        bitmaps.clear();
    }
    void endRedraw() override { ++redrawsEnded; }
    void drawShape(std::int32_t n, std::uint8_t pen) override {
        draws.push_back({n, pen});
        if (onDrawShape) onDrawShape();
    }
    void paintBitmap(std::int32_t n, const PixelRect&) override { bitmaps.push_back(n); }
    void drawOutline(const std::array<PixelPoint, 5>&, bool erase) override {
        // The conditional picks which counter the increment lands on.
        ++(erase ? erasedOutlines : outlines);
    }
    void invertBox(PixelPoint, PixelPoint) override { ++boxes; }
    int polylines = 0;  // invertPolyline calls
    void invertPolyline(const PixelPoint*, int) override { ++polylines; }
    void showCanvas() override {}
    void placeTableOutline(const PixelRect&) override {}
    void setStartMarker(const std::optional<StartMarker>& m) override { marker = m; }
    std::optional<PixelPoint> snapMarker;
    void setSnapMarker(const std::optional<PixelPoint>& at) override { snapMarker = at; }
    PointerPoll pollPointer() override { return poll; }
    void setPointerImage(int image) override { pointerImage = image; }
    void takeFocus() override {}
    void setSelectionText(const std::string& t) override { selectionText = t; }
    void setPointerText(const std::string& t) override { pointerText = t; }
    void showViewMode(std::uint8_t m) override { viewModeShown = m; }
    void setViewModeItemsEnabled(bool e) override { viewItemsEnabled = e; }
    void showSelectionMode(std::uint8_t m) override {
        selectionModeShown = m;
        selectionModesShown.push_back(m);
    }
    void setDeleteEngravingEnabled(bool e) override { deleteEngravingEnabled = e; }
    void selectTreeNode(const std::string& key) override { treeNode = key; }

    // Pens of the last drawing of each shape.
    std::uint8_t lastPenOf(std::int32_t n) const {
        // Scanning from the back makes the latest draw win: a shape drawn with pen 0 and then pen
        // 11 reports 11.
        for (auto it = draws.rbegin(); it != draws.rend(); ++it)
            if (it->shape == n) return it->pen;
        // No draw of n is recorded since the last clear.
        return 255;
    }
    // True when lastPenOf found a recorded draw of n.
    bool drew(std::int32_t n) const { return lastPenOf(n) != 255; }
};

// The command line's widgets as plain values.
class FakeCommandPanel : public CommandPanel {
public:
    // Mirrors the inCommand flag; showPanel also empties text, so each new prompt starts with a
    // blank box.
    bool shown = false;
    std::string prompt, text;
    // Counts focusBox calls.
    int focused = 0;
    void showPanel(bool inCommand, const std::string& p) override {
        shown = inCommand;
        prompt = p;
        text.clear();
    }
    void relayout() override {}
    std::string boxText() const override { return text; }
    void setBoxText(const std::string& t) override { text = t; }
    void focusBox() override { ++focused; }
};

// Records every message text and always answers Ok, so code that asks the user never blocks.
class FakeHost : public Host {
public:
    std::vector<std::string> messages;
    std::function<void()> onProcessEvents;
    int processed = 0;
    Answer message(const std::string& text, MessageButtons, MessageIcon) override {
        messages.push_back(text);
        return Answer::Ok;
    }
    void progress(const std::string&) override {}
    void processEvents() override {
        ++processed;
        // The hook lets a test change state from inside whatever loop calls processEvents.
        if (onProcessEvents) onProcessEvents();
    }
    void redrawAll() override {}
    // The clock is fixed at 0, so no time ever seems to pass.
    std::int64_t nowMs() override { return 0; }
};

}  // namespace lasmira::test

// The canvas widget (Picture1): a persistent white image that keeps what is
// drawn into it, shapes painted with the layer pens, rubber bands inverted
// into the image (a second draw erases them), the start and snap markers
// drawn over it, and every pointer, wheel and key event handed to the
// canvas logic.
#pragma once

#include <QImage>
#include <QPen>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/canvas_view.h"
#include "model/workspace.h"
#include "planning/engraving.h"

class QPainter;

namespace lasmira {

class ImageList;

// Draws shapes of a document into a painter: the conversion to pixels with
// its cheap clipping, a reused point buffer and one polyline per shape.
class ShapePainter {
public:
    // `pens` are the twelve layer pens.
    void draw(QPainter& p, const Shape& s, const ViewTransform& v, int width, int height,
              const QPen& pen);
    // Forget the pen last set (a new painter).
    void reset() { lastPen_ = nullptr; }

private:
    std::vector<QPoint> buf_;
    const QPen* lastPen_ = nullptr;
};

class CanvasWidget : public QWidget, public CanvasView {
    Q_OBJECT
public:
    CanvasWidget(Workspace& ws, QWidget* parent = nullptr);
    ~CanvasWidget() override;

    void setCanvas(Canvas* canvas) { canvas_ = canvas; }
    // The twelve layer pens (pen 11 draws selected elements); until set, pens
    // are made from the layer table's colours.
    void setPens(const std::array<QPen, 12>* pens) { pens_ = pens; }
    void setPointerImages(const ImageList* images) { pointerImages_ = images; }
    void setTableOutline(QWidget* outline) { tableOutline_ = outline; }

    // The persistent canvas image.
    const QImage& image() const { return image_; }
    const std::optional<StartMarker>& startMarker() const { return marker_; }
    // The snap marker of the drawing tools: an 8 x 8 square centred on the pixel.
    void setSnapMarker(const std::optional<PixelPoint>& at) override;
    std::optional<QPoint> snapMarker() const { return snap_; }
    // Horizontal runs (scan lines, bitmap rows) drawn into the image with
    // their layer pens and shown; the next full redraw removes them. A run
    // covers its first pixel up to, not including, its last.
    void drawRuns(const std::vector<PixelRun>& runs);

    // What the canvas shows around itself: the status texts, menu checks,
    // button images, the tree's highlighted node. Set by the main window.
    struct Window {
        std::function<void(const QString&)> selectionText;
        std::function<void(const QString&)> pointerText;
        std::function<void(std::uint8_t)> viewMode;
        std::function<void(bool)> viewModeItemsEnabled;
        std::function<void(std::uint8_t)> selectionMode;
        std::function<void(bool)> deleteEngravingEnabled;
        std::function<void(const QString&)> treeNode;
    } window;

    // ---- CanvasView ----
    int widthPx() const override { return width(); }
    int heightPx() const override { return height(); }
    void beginRedraw() override;
    void endRedraw() override;
    void drawShape(std::int32_t n, std::uint8_t pen) override;
    void paintBitmap(std::int32_t n, const PixelRect& r) override;
    void drawOutline(const std::array<PixelPoint, 5>& points, bool erase) override;
    void invertBox(PixelPoint a, PixelPoint b) override;
    void invertPolyline(const PixelPoint* points, int count) override;
    void showCanvas() override;
    void placeTableOutline(const PixelRect& r) override;
    void setStartMarker(const std::optional<StartMarker>& marker) override;
    PointerPoll pollPointer() override;
    void setPointerImage(int image) override;
    void takeFocus() override;
    void setSelectionText(const std::string& text) override;
    void setPointerText(const std::string& text) override;
    void showViewMode(std::uint8_t checked) override;
    void setViewModeItemsEnabled(bool enabled) override;
    void showSelectionMode(std::uint8_t mode) override;
    void setDeleteEngravingEnabled(bool enabled) override;
    void selectTreeNode(const std::string& key) override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    const QPen& pen(int index);
    void ensureImage();
    template <class F>
    void paintWith(F&& f);

    Workspace& ws_;
    Canvas* canvas_ = nullptr;
    const std::array<QPen, 12>* pens_ = nullptr;
    std::array<QPen, 12> fallbackPens_;
    const ImageList* pointerImages_ = nullptr;
    QPointer<QWidget> tableOutline_;
    QImage image_;
    QPainter* redrawPainter_ = nullptr;  // open while a full redraw runs
    ShapePainter shapes_;
    std::vector<QPoint> polyline_;  // reused by invertPolyline
    std::optional<StartMarker> marker_;
    std::optional<QPoint> snap_;
    int wheelRemainder_ = 0;
    bool redrawQueued_ = false;
};

}  // namespace lasmira

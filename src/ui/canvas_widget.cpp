/*
 * Implements the canvas view on a persistent RGB32 image. Drawing calls from the canvas logic
 * paint into image_ through paintWith. During a full redraw they use the painter that beginRedraw
 * opened; otherwise each call opens a short-lived painter. update() then has paintEvent copy the
 * image to the screen and draw the start and snap markers over it without storing them. Rubber
 * bands are painted with a NOT-destination raster op, so painting the same box or polyline twice
 * restores the pixels. Pointer, wheel and key events become calls on canvas_, and none reach it
 * until setCanvas has been called.
 */
#include "ui/canvas_widget.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "canvas/shape_pixels.h"
#include "model/numeric.h"
#include "ui/image_list.h"
#include "ui/layer_colors.h"

namespace lasmira {

namespace {

// Converts Qt's flags into Modifiers in shift, control, alt order.
Modifiers modifiersOf(Qt::KeyboardModifiers m) {
    return {m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::ControlModifier),
            m.testFlag(Qt::AltModifier)};
}

}  // namespace

// ---------------------------------------------------------------- ShapePainter

void ShapePainter::draw(QPainter& p, const Shape& s, const ViewTransform& v, int width, int height,
                        const QPen& pen) {
    // The pen is compared by address, not value, so it is set only when a different QPen object
    // arrives. Any code that sets the painter's pen directly must call reset() afterwards, or the
    // next shape with the cached pen would keep the foreign one.
    shapeToPixels(s, v, width, height, buf_, [&](const QPoint* pts, int n) {
        if (lastPen_ != &pen) {
            p.setPen(pen);
            lastPen_ = &pen;
        }
        // A piece of one point goes through drawPoint instead of a one-point polyline.
        if (n == 1)
            p.drawPoint(pts[0]);
        else
            p.drawPolyline(pts, n);
    });
}

// ---------------------------------------------------------------- CanvasWidget

CanvasWidget::CanvasWidget(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    setObjectName(QStringLiteral("Picture1"));
    // paintEvent covers every pixel (the image plus white strips), so Qt is told it need not clear
    // the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events arrive with no button held as well, so the canvas can follow the pointer between
    // clicks.
    setMouseTracking(true);
    // Clicks and Tab give the widget focus, so keyPressEvent receives the keys.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
}

CanvasWidget::~CanvasWidget() = default;

// Any index is clamped into 0..11, for example 200 uses pen 11. Without a pen table, the fallback
// pen for that index is rebuilt from the layer's current colour on every call, at width 1. Its
// address stays fixed.
const QPen& CanvasWidget::pen(int index) {
    index = std::clamp(index, 0, 11);
    if (pens_) return (*pens_)[static_cast<std::size_t>(index)];
    QPen& p = fallbackPens_[static_cast<std::size_t>(index)];
    p = QPen(layerColor(ws_.Layers[static_cast<std::size_t>(index)].Color), 1);
    return p;
}

// The image is at least 1 x 1 and is only reallocated when the widget size changes. The old
// picture is copied into the top-left corner, and newly exposed area stays white. When a redraw
// painter is open, nothing is copied and the new image starts blank.
void CanvasWidget::ensureImage() {
    const QSize want(std::max(1, width()), std::max(1, height()));
    if (image_.size() == want) return;
    QImage next(want, QImage::Format_RGB32);
    next.fill(Qt::white);
    if (!image_.isNull() && !redrawPainter_) {
        QPainter p(&next);
        p.drawImage(0, 0, image_);
    }
    image_ = std::move(next);
}

// Inside beginRedraw/endRedraw everything goes to the shared redraw painter. Otherwise a painter
// lives only for this call. The shape pen cache is reset before it, because that painter has no
// pen yet, and after it, because the painter is gone.
template <class F>
void CanvasWidget::paintWith(F&& f) {
    if (redrawPainter_) {
        f(*redrawPainter_);
        return;
    }
    ensureImage();
    QPainter p(&image_);
    shapes_.reset();
    f(p);
    shapes_.reset();
}

// Only one painter may be active on an image at a time. Any earlier redraw painter is therefore
// closed first, and the image is cleared to white. The new painter stays open until endRedraw, and
// every draw call in between paints through it.
void CanvasWidget::beginRedraw() {
    if (redrawPainter_) {
        redrawPainter_->end();
        delete redrawPainter_;
        redrawPainter_ = nullptr;
    }
    ensureImage();
    image_.fill(Qt::white);
    redrawPainter_ = new QPainter(&image_);
    shapes_.reset();
}

// Called without a running redraw, this only schedules a repaint.
void CanvasWidget::endRedraw() {
    if (redrawPainter_) {
        redrawPainter_->end();
        delete redrawPainter_;
        redrawPainter_ = nullptr;
    }
    shapes_.reset();
    update();
}

// Shape numbers are 1-based, and a number outside 1..ShapeCount() draws nothing. The view
// transform is taken from the document on each call.
void CanvasWidget::drawShape(std::int32_t n, std::uint8_t penIndex) {
    const Document& d = ws_.Doc;
    if (n < 1 || n > d.ShapeCount()) return;
    const QPen& p = pen(penIndex);
    const ViewTransform v = ViewTransform::of(d);
    const int w = width(), h = height();
    paintWith([&](QPainter& painter) {
        // Source-over is set before each shape, whatever an earlier call on the shared redraw
        // painter left.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        shapes_.draw(painter, d.Shapes[static_cast<std::size_t>(n)], v, w, h, p);
    });
}

// A run whose ends are equal is empty and skipped. The last pixel is excluded in either direction:
// X1=10, X2=15 paints 10..14, and X1=15, X2=10 paints 15..11. The pen is switched only when a
// run's pen differs from the one before.
void CanvasWidget::drawRuns(const std::vector<PixelRun>& runs) {
    if (runs.empty()) return;
    paintWith([&](QPainter& painter) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        int lastPen = -1;
        for (const PixelRun& r : runs) {
            if (r.X1 == r.X2) continue;
            if (r.Pen != lastPen) {
                painter.setPen(pen(r.Pen));
                lastPen = r.Pen;
            }
            const int end = r.X2 > r.X1 ? r.X2 - 1 : r.X2 + 1;
            painter.drawLine(r.X1, r.Y, end, r.Y);
        }
        // The pen was set directly, so the shape pen cache must forget it.
        shapes_.reset();
    });
    showCanvas();
}

// Bitmap numbers are 1-based. Nothing is drawn when the number is out of range, there is no
// picture, a side is not positive, or there are fewer ARGB values than width times height. The
// picture is scaled into the fractional rectangle r. img reads pic's buffer directly and is used
// only inside this call.
void CanvasWidget::paintBitmap(std::int32_t n, const PixelRect& r) {
    const Document& d = ws_.Doc;
    if (n < 1 || n > d.BitmapCount()) return;
    const BitmapObject& b = d.Bitmaps[static_cast<std::size_t>(n)];
    if (!b.Pic) return;
    const Picture& pic = *b.Pic;
    if (pic.Width <= 0 || pic.Height <= 0 ||
        pic.Argb.size() <
            static_cast<std::size_t>(pic.Width) * static_cast<std::size_t>(pic.Height))
        return;
    // Wraps the picture's pixels without copying them.
    const QImage img(reinterpret_cast<const uchar*>(pic.Argb.data()), pic.Width, pic.Height,
                     pic.Width * 4, QImage::Format_ARGB32);
    paintWith([&](QPainter& p) {
        p.drawImage(QRectF(r.Left, r.Top, r.Width, r.Height), img);
        shapes_.reset();
    });
}

void CanvasWidget::drawOutline(const std::array<PixelPoint, 5>& points, bool erase) {
    QPoint pts[5];
    for (std::size_t i = 0; i < 5; ++i) pts[i] = QPoint(points[i].x, points[i].y);
    // Erasing paints white, so whatever lay under the outline stays white until the next full
    // redraw. Otherwise pen 11 is used.
    const QPen p = erase ? QPen(Qt::white, 1) : pen(11);
    paintWith([&](QPainter& painter) {
        painter.setPen(p);
        painter.drawPolyline(pts, 5);
        shapes_.reset();
    });
}

// The corners are normalised, so any two opposite corners work. Each edge stops one pixel short,
// so no corner is inverted twice. For (0,0)-(3,2): top row is x 0..2, right column is y 0..1 at x
// 3, bottom row is x 3..1 at y 2, and left column is y 2..1 at x 0. A flat box becomes a single
// line, or a point when both corners are equal.
void CanvasWidget::invertBox(PixelPoint a, PixelPoint b) {
    const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const int right = std::max(a.x, b.x), bottom = std::max(a.y, b.y);
    paintWith([&](QPainter& p) {
        p.save();
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(Qt::NoBrush);
        // Every pixel of the outline exactly once, so a second call restores it.
        if (left == right || top == bottom) {
            p.drawLine(left, top, right, bottom);
        } else {
            p.drawLine(left, top, right - 1, top);
            p.drawLine(right, top, right, bottom - 1);
            p.drawLine(right, bottom, left + 1, bottom);
            p.drawLine(left, bottom, left, top + 1);
        }
        p.restore();
        shapes_.reset();
    });
}

void CanvasWidget::invertPolyline(const PixelPoint* points, int count) {
    if (count < 1) return;
    // The points are copied into polyline_, which is reused across calls. A count below 1 draws
    // nothing.
    polyline_.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        polyline_[static_cast<std::size_t>(i)] = QPoint(points[i].x, points[i].y);
    paintWith([&](QPainter& p) {
        p.save();
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(Qt::NoBrush);
        if (count == 1)
            p.drawPoint(polyline_[0]);
        else
            p.drawPolyline(polyline_.data(), count);
        p.restore();
        shapes_.reset();
    });
}

void CanvasWidget::showCanvas() { update(); }

void CanvasWidget::placeTableOutline(const PixelRect& r) {
    // tableOutline_ is a QPointer, so a destroyed outline widget becomes null and is skipped. The
    // rectangle is rounded to whole pixels.
    if (!tableOutline_) return;
    tableOutline_->setGeometry(roundToInt32(r.Left), roundToInt32(r.Top), roundToInt32(r.Width),
                               roundToInt32(r.Height));
    tableOutline_->show();
}

void CanvasWidget::setStartMarker(const std::optional<StartMarker>& marker) {
    // The markers are drawn only in paintEvent, never into image_, so a repaint is needed only
    // when they change.
    if (marker == marker_) return;
    marker_ = marker;
    update();
}

void CanvasWidget::setSnapMarker(const std::optional<PixelPoint>& at) {
    const std::optional<QPoint> next =
        at ? std::optional<QPoint>(QPoint(at->x, at->y)) : std::optional<QPoint>();
    if (next == snap_) return;
    snap_ = next;
    update();
}

// QCursor::pos() is in global screen coordinates, not widget coordinates.
PointerPoll CanvasWidget::pollPointer() {
    const Qt::MouseButtons b = QGuiApplication::mouseButtons();
    const QPoint at = QCursor::pos();
    return {b.testFlag(Qt::LeftButton), b.testFlag(Qt::RightButton), at.x(), at.y()};
}

// A number of 0 or less, no image list, or a missing picture restores the default cursor. The
// picture key is the number as text, for example 3 becomes "3".
void CanvasWidget::setPointerImage(int image) {
    if (image <= 0 || !pointerImages_) {
        unsetCursor();
        return;
    }
    const QPixmap pm = pointerImages_->image(QString::number(image));
    if (pm.isNull())
        unsetCursor();
    else
        setCursor(QCursor(pm));
}

void CanvasWidget::takeFocus() {
    if (!hasFocus()) setFocus(Qt::OtherFocusReason);
}

// Each of these forwarders does nothing while the main window has not set the matching callback.
void CanvasWidget::setSelectionText(const std::string& text) {
    if (window.selectionText) window.selectionText(QString::fromStdString(text));
}
void CanvasWidget::setPointerText(const std::string& text) {
    if (window.pointerText) window.pointerText(QString::fromStdString(text));
}
void CanvasWidget::showViewMode(std::uint8_t checked) {
    if (window.viewMode) window.viewMode(checked);
}
void CanvasWidget::setViewModeItemsEnabled(bool enabled) {
    if (window.viewModeItemsEnabled) window.viewModeItemsEnabled(enabled);
}
void CanvasWidget::showSelectionMode(std::uint8_t mode) {
    if (window.selectionMode) window.selectionMode(mode);
}
void CanvasWidget::setDeleteEngravingEnabled(bool enabled) {
    if (window.deleteEngravingEnabled) window.deleteEngravingEnabled(enabled);
}
void CanvasWidget::selectTreeNode(const std::string& key) {
    if (window.treeNode) window.treeNode(QString::fromStdString(key));
}

// ---------------------------------------------------------------- events

bool CanvasWidget::event(QEvent* e) {
    // The edit menu is the context menu only while nothing runs on the
    // canvas; otherwise the right button belongs to the command or mode.
    if (e->type() == QEvent::ContextMenu && canvas_ && !canvas_->contextMenuAllowed()) {
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

// The image can be smaller than the widget, because a resize during a redraw leaves it alone. The
// gap is filled white in two strips: the full-height strip to the right, then the strip below the
// image. The start marker is a 25-pixel green cross, a 16-pixel red circle, and a 5-pixel red line
// toward DirectionEnd.
void CanvasWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (image_.isNull()) {
        p.fillRect(rect(), Qt::white);
    } else {
        p.drawImage(0, 0, image_);
        if (image_.width() < width() || image_.height() < height()) {
            p.fillRect(image_.width(), 0, width() - image_.width(), height(), Qt::white);
            p.fillRect(0, image_.height(), image_.width(), height() - image_.height(), Qt::white);
        }
    }
    if (marker_) {
        const int x = marker_->First.x, y = marker_->First.y;
        p.setPen(QPen(QColor(0, 0xFF, 0), 2));
        p.drawLine(x, y - 12, x, y + 12);
        p.drawLine(x - 12, y, x + 12, y);
        p.setPen(QPen(Qt::red, 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRect(x - 8, y - 8, 16, 16));
        p.setPen(QPen(Qt::red, 5, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(x, y, marker_->DirectionEnd.x, marker_->DirectionEnd.y);
    }
    if (snap_) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(snap_->x() - 4, snap_->y() - 4, 8, 8));
    }
}

void CanvasWidget::resizeEvent(QResizeEvent*) {
    // The early return also keeps image_ from being replaced while the redraw painter is open on
    // it.
    if (redrawPainter_) return;  // the running redraw starts over at the new size
    ensureImage();
    // The picture keeps its content; a full redraw follows once the size settles.
    if (canvas_ && !redrawQueued_) {
        redrawQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            redrawQueued_ = false;
            if (canvas_ && isVisible()) canvas_->DrawAll();
        });
    }
}

// Buttons other than left, right and middle are ignored. The position is passed on with its
// fractional part.
void CanvasWidget::mousePressEvent(QMouseEvent* e) {
    if (!canvas_) return;
    const QPointF at = e->position();
    PointerButton b;
    switch (e->button()) {
        case Qt::LeftButton:
            b = PointerButton::Left;
            break;
        case Qt::RightButton:
            b = PointerButton::Right;
            break;
        case Qt::MiddleButton:
            b = PointerButton::Middle;
            break;
        default:
            return;
    }
    canvas_->pointerDown(b, at.x(), at.y(), modifiersOf(e->modifiers()));
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* e) {
    if (!canvas_) return;
    const QPointF at = e->position();
    // Only left and middle are reported as held while moving.
    canvas_->pointerMove(at.x(), at.y(), e->buttons().testFlag(Qt::LeftButton),
                         e->buttons().testFlag(Qt::MiddleButton));
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (!canvas_) return;
    const QPointF at = e->position();
    switch (e->button()) {
        case Qt::LeftButton:
            canvas_->pointerUp(PointerButton::Left, at.x(), at.y());
            break;
        case Qt::RightButton:
            canvas_->pointerUp(PointerButton::Right, at.x(), at.y());
            break;
        case Qt::MiddleButton:
            canvas_->pointerUp(PointerButton::Middle, at.x(), at.y());
            break;
        default:
            break;
    }
}

void CanvasWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    // The second press of a double click is not a click of its own.
    if (!canvas_ || e->button() != Qt::LeftButton) return;
    canvas_->doubleClick(e->position().x(), e->position().y());
}

// The angle delta accumulates, so small high-resolution deltas still add up to steps of 120. For
// example 40, 40 and 50 give one step with 10 left over. Division truncates toward zero, so -130
// gives -1 step with -10 left. The event is accepted even when no step results.
void CanvasWidget::wheelEvent(QWheelEvent* e) {
    if (!canvas_) return;
    wheelRemainder_ += e->angleDelta().y();
    const int steps = wheelRemainder_ / 120;
    wheelRemainder_ -= steps * 120;
    const QPointF at = e->position();
    if (steps != 0) canvas_->wheel(at.x(), at.y(), steps);
    e->accept();
}

void CanvasWidget::keyPressEvent(QKeyEvent* e) {
    if (!canvas_) return;
    CanvasKey key = CanvasKey::Other;
    switch (e->key()) {
        case Qt::Key_PageUp:
            key = CanvasKey::PageUp;
            break;
        case Qt::Key_PageDown:
            key = CanvasKey::PageDown;
            break;
        case Qt::Key_Escape:
            key = CanvasKey::Escape;
            break;
        case Qt::Key_F2:
            key = CanvasKey::F2;
            break;
        case Qt::Key_Space:
            key = CanvasKey::Space;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            key = CanvasKey::Enter;
            break;
        case Qt::Key_Backspace:
            key = CanvasKey::Backspace;
            break;
        default:
            break;
    }
    const QString text = e->text();
    // ch is the first code point of the key's text, or 0 when there is none. Keys without their
    // own CanvasKey still pass their character.
    const char32_t ch = text.isEmpty() ? U'\0' : static_cast<char32_t>(text.toUcs4().value(0));
    if (canvas_->keyDown(key, ch, modifiersOf(e->modifiers()))) {
        e->accept();
        return;
    }
    // Keys the canvas does not take get QWidget's default handling.
    QWidget::keyPressEvent(e);
}

}  // namespace lasmira

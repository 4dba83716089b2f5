/*
 * Paints every toolbar, tab and pointer picture in code rather than loading image files. Each
 * picture is a lambda in a static table keyed by image name, drawing on a 24 x 24 grid with the
 * small helpers above it. render scales that grid to the requested pixel size and device pixel
 * ratio. paintImage looks a key up in the main table, then in the pointer table, and
 * paintImageLists fills the three image lists at 16, 24 and 32 pixels from the key lists. Both
 * tables are built on first use and shared by all later calls.
 */
#include "ui/icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <functional>

namespace lasmira {

namespace {

// Every picture is drawn on a 24 x 24 grid and scaled to its size.
constexpr double Grid = 24.0;

// The palette shared by all pictures; changing a constant here recolours every picture that uses
// it.
const QColor Ink(0x37, 0x47, 0x4F);
const QColor Blue(0x1E, 0x6F, 0xD9);
const QColor LightBlue(0xD6, 0xE6, 0xFA);
const QColor Red(0xD9, 0x30, 0x25);
const QColor Green(0x1E, 0x8E, 0x3E);
const QColor Orange(0xE8, 0x71, 0x0A);
const QColor Grey(0x9A, 0xA0, 0xA6);
const QColor Paper(0xFF, 0xFF, 0xFF);
const QColor Folder(0xF2, 0xB9, 0x0C);
const QColor FolderDark(0xC7, 0x8E, 0x00);

// Round caps and joins keep short strokes and sharp corners from looking clipped once the grid is
// scaled down to 16 px.
QPen pen(const QColor& c, double w = 1.6) {
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// Uses strokePath, which takes its pen as an argument and leaves the painter's pen and brush as
// they were, unlike the helpers below that set them.
void stroke(QPainter& p, const QPainterPath& path, const QColor& c, double w = 1.6) {
    p.strokePath(path, pen(c, w));
}

// Sets the painter's pen and leaves it set; the next drawing call that does not set its own pen
// inherits it.
void line(QPainter& p, double x1, double y1, double x2, double y2, const QColor& c,
          double w = 1.6) {
    p.setPen(pen(c, w));
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

// Clears the brush so a pen-only polyline never picks up a fill left by an earlier helper.
void polyline(QPainter& p, std::initializer_list<QPointF> pts, const QColor& c, double w = 1.6) {
    p.setPen(pen(c, w));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF(QList<QPointF>(pts)));
}

// An invalid QColor, as several pictures pass with QColor(), means no outline, only the fill.
void polygon(QPainter& p, std::initializer_list<QPointF> pts, const QColor& edge,
             const QBrush& fill, double w = 1.6) {
    p.setPen(edge.isValid() ? pen(edge, w) : QPen(Qt::NoPen));
    p.setBrush(fill);
    p.drawPolygon(QPolygonF(QList<QPointF>(pts)));
}

// Same edge rule as polygon; the brush defaults to none, giving an outline-only rectangle.
void rect(QPainter& p, QRectF r, const QColor& edge, const QBrush& fill = Qt::NoBrush,
          double w = 1.6) {
    p.setPen(edge.isValid() ? pen(edge, w) : QPen(Qt::NoPen));
    p.setBrush(fill);
    p.drawRect(r);
}

// A filled disc with no outline, centred on (x, y) with radius r.
void dot(QPainter& p, double x, double y, double r, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(x, y), r, r);
}

// Filled arrow head at `tip`, pointing along the angle (radians, screen axes).
void arrowHead(QPainter& p, QPointF tip, double angle, const QColor& c, double len = 4.5) {
    // The two back corners sit 0.78 pi, about 140 degrees, either side of the pointing direction.
    // For angle 0 and len 4.5 they lie at offsets (-3.47, +2.87) and (-3.47, -2.87) from the tip,
    // giving a head about 3.5 long and 5.7 wide.
    const double a1 = angle + M_PI * 0.78, a2 = angle - M_PI * 0.78;
    polygon(p,
            {tip, tip + QPointF(std::cos(a1) * len, std::sin(a1) * len),
             tip + QPointF(std::cos(a2) * len, std::sin(a2) * len)},
            c, c, 1.0);
}

// Straight arrow from (x1, y1) to (x2, y2) with a filled head.
void arrow(QPainter& p, double x1, double y1, double x2, double y2, const QColor& c,
           double w = 1.8) {
    // The angle is in screen axes with y down, so an arrow toward smaller y has a negative angle.
    const double a = std::atan2(y2 - y1, x2 - x1);
    // The shaft stops 2.5 short of the tip so its round cap ends inside the head rather than
    // poking out past the point. From (1.5, 12) to (14, 12) the shaft ends at x 11.5, and the head
    // spans x 10.5 to 14.
    line(p, x1, y1, x2 - std::cos(a) * 2.5, y2 - std::sin(a) * 2.5, c, w);
    arrowHead(p, QPointF(x2, y2), a, c);
}

// A page with a folded top-right corner.
void page(QPainter& p, QRectF r, const QColor& edge = Ink) {
    // f is the size of the folded corner in grid units.
    const double f = 5.0;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - f, r.top());
    path.lineTo(r.right(), r.top() + f);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    // The page is filled opaque, so it covers whatever was painted before it.
    p.fillPath(path, Paper);
    stroke(p, path, edge);
    // The crease is the two inner edges of the folded triangle, drawn thinner than the outline.
    polyline(p, {{r.right() - f, r.top()}, {r.right() - f, r.top() + f}, {r.right(), r.top() + f}},
             edge, 1.2);
}

void folder(QPainter& p, QRectF r, bool open) {
    // The back panel carries the tab: a step up at the left between x+6 and x+8.
    QPainterPath back;
    back.moveTo(r.left(), r.bottom());
    back.lineTo(r.left(), r.top() + 1);
    back.lineTo(r.left() + 6, r.top() + 1);
    back.lineTo(r.left() + 8, r.top() + 3.5);
    back.lineTo(r.right(), r.top() + 3.5);
    back.lineTo(r.right(), r.bottom());
    back.closeSubpath();
    p.fillPath(back, FolderDark);
    stroke(p, back, FolderDark.darker(130), 1.2);
    QPainterPath front;
    // The open front is sheared: its top edge sits 7.5 below the rectangle top and runs 1.5 past
    // the right edge, and its bottom right is pulled in by 2. The closed front is a flush panel
    // from 6 below the top down to the bottom.
    if (open) {
        front.moveTo(r.left(), r.bottom());
        front.lineTo(r.left() + 3.5, r.top() + 7.5);
        front.lineTo(r.right() + 1.5, r.top() + 7.5);
        front.lineTo(r.right() - 2, r.bottom());
    } else {
        front.moveTo(r.left(), r.bottom());
        front.lineTo(r.left(), r.top() + 6);
        front.lineTo(r.right(), r.top() + 6);
        front.lineTo(r.right(), r.bottom());
    }
    front.closeSubpath();
    p.fillPath(front, Folder);
    stroke(p, front, FolderDark.darker(130), 1.2);
}

// A sign above 0 adds the vertical bar, making a plus; any other sign leaves a minus. The lens is
// centred at (10, 10) with radius 6.5, and the handle runs out to (21, 21).
void magnifier(QPainter& p, int sign) {
    p.setPen(pen(Ink, 2.0));
    p.setBrush(LightBlue);
    p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
    line(p, 14.8, 14.8, 21, 21, Ink, 3.2);
    line(p, 6.5, 10, 13.5, 10, Blue, 2.0);
    if (sign > 0) line(p, 10, 6.5, 10, 13.5, Blue, 2.0);
}

// The standard pointer arrow, tip at (x, y), about 14 units tall.
void pointerArrow(QPainter& p, double x, double y, double s = 1.0) {
    // Seven points trace the outline: the tip, down the left edge, the notch, the tail, and back
    // to the right shoulder. s scales the shape about the tip.
    polygon(p,
            {{x, y},
             {x, y + 14 * s},
             {x + 3.6 * s, y + 10.6 * s},
             {x + 6.2 * s, y + 16 * s},
             {x + 8.4 * s, y + 15 * s},
             {x + 5.9 * s, y + 9.8 * s},
             {x + 10.5 * s, y + 9.8 * s}},
            Ink, Paper, 1.3);
}

// Horizontal hatch inside a rectangle: the scan lines of engraving.
void hatch(QPainter& p, QRectF r, const QColor& c, double pitch = 3.0, double w = 1.3) {
    // save and restore undo the clip, so later drawing is not confined to this rectangle.
    p.save();
    // Insetting the clip by 0.8 keeps the scan lines off the border stroke.
    p.setClipRect(r.adjusted(0.8, 0.8, -0.8, -0.8));
    // The first line sits 0.8 pitch below the top. For top 4.5, bottom 18.5 and pitch 3 that gives
    // lines at 6.9, 9.9, 12.9 and 15.9; 18.9 is past the bottom and ends the loop.
    for (double y = r.top() + pitch * 0.8; y < r.bottom(); y += pitch)
        line(p, r.left(), y, r.right(), y, c, w);
    p.restore();
}

void layerStack(QPainter& p, const QColor& top, const QColor& mid, const QColor& bottom) {
    // Each diamond is 20 wide and 10 tall, centred on x 12, and outlined in a darker shade of its
    // own fill.
    auto diamond = [&](double cy, const QColor& c) {
        polygon(p, {{12, cy - 5}, {22, cy}, {12, cy + 5}, {2, cy}}, c.darker(140), c, 1.2);
    };
    // The bottom is drawn first. The 10-tall diamonds have centres 4.5 apart and overlap, so
    // drawing the top last makes each upper sheet cover the one below.
    diamond(17, bottom);
    diamond(12.5, mid);
    diamond(8, top);
}

void shield(QPainter& p, QRectF r, const QColor& fill) {
    // The point is at the top centre and the shoulders at 20 percent of the height; two mirrored
    // cubic curves meet at the bottom centre.
    QPainterPath s;
    const double cx = r.center().x();
    s.moveTo(cx, r.top());
    s.lineTo(r.right(), r.top() + r.height() * 0.2);
    s.cubicTo(r.right(), r.top() + r.height() * 0.65, cx + r.width() * 0.25, r.bottom() - 1, cx,
              r.bottom());
    s.cubicTo(cx - r.width() * 0.25, r.bottom() - 1, r.left(), r.top() + r.height() * 0.65,
              r.left(), r.top() + r.height() * 0.2);
    s.closeSubpath();
    p.fillPath(s, fill);
    stroke(p, s, fill.darker(150), 1.3);
}

void eye(QPainter& p, bool open) {
    QPainterPath e;
    // Two quadratic curves between (2, 12) and (22, 12), bulging up and down, give the lens shape.
    // It is filled with Paper before the iris is added.
    e.moveTo(2, 12);
    e.quadTo(12, 3, 22, 12);
    e.quadTo(12, 21, 2, 12);
    p.fillPath(e, Paper);
    stroke(p, e, Ink, 1.6);
    if (open) {
        dot(p, 12, 12, 3.6, Blue);
        dot(p, 12, 12, 1.4, Ink);
    } else {
        dot(p, 12, 12, 3.6, Grey);
        line(p, 4, 20, 20, 4, Red, 2.0);
    }
}

// An open or closed hand for the pan pointer and button.
void hand(QPainter& p, bool grabbing) {
    QPainterPath h;
    // Each finger is traced up one side, round its tip with two quadratic curves, and back down to
    // a knuckle line before the next finger starts. The retraced segments draw the gaps between
    // fingers. The grabbing hand follows the same plan with shorter fingers whose tips sit lower.
    if (!grabbing) {
        h.moveTo(7, 21);
        h.lineTo(4.2, 14.5);
        h.quadTo(3.4, 12.4, 5.2, 12.2);
        h.quadTo(6.6, 12.2, 7.6, 14.2);
        h.lineTo(7.6, 5.2);
        h.quadTo(7.6, 3.6, 9, 3.6);
        h.quadTo(10.4, 3.6, 10.4, 5.2);
        h.lineTo(10.4, 11);
        h.lineTo(10.4, 3.6);
        h.quadTo(10.4, 2, 11.8, 2);
        h.quadTo(13.2, 2, 13.2, 3.6);
        h.lineTo(13.2, 11);
        h.lineTo(13.2, 4.4);
        h.quadTo(13.2, 2.8, 14.6, 2.8);
        h.quadTo(16, 2.8, 16, 4.4);
        h.lineTo(16, 11.2);
        h.lineTo(16, 6.6);
        h.quadTo(16, 5, 17.4, 5);
        h.quadTo(18.8, 5, 18.8, 6.6);
        h.lineTo(18.8, 15);
        h.quadTo(18.8, 19, 16.5, 21);
        h.closeSubpath();
    } else {
        h.moveTo(7, 21);
        h.lineTo(5, 15.5);
        h.quadTo(4.4, 13.6, 6, 13.2);
        h.lineTo(7.6, 13.4);
        h.lineTo(7.6, 9.6);
        h.quadTo(7.6, 8, 9, 8);
        h.quadTo(10.4, 8, 10.4, 9.6);
        h.lineTo(10.4, 8.8);
        h.quadTo(10.4, 7.2, 11.8, 7.2);
        h.quadTo(13.2, 7.2, 13.2, 8.8);
        h.lineTo(13.2, 9.2);
        h.quadTo(13.2, 7.6, 14.6, 7.6);
        h.quadTo(16, 7.6, 16, 9.2);
        h.lineTo(16, 10.2);
        h.quadTo(16, 8.6, 17.4, 8.6);
        h.quadTo(18.8, 8.6, 18.8, 10.2);
        h.lineTo(18.8, 15);
        h.quadTo(18.8, 19, 16.5, 21);
        h.closeSubpath();
    }
    // The Paper fill makes the hand opaque, so lines under it do not show through the palm.
    p.fillPath(h, Paper);
    stroke(p, h, Ink, 1.4);
}

// Each corner of the zigzag gets a dot that marks it as a node.
void polylineShape(QPainter& p, const QColor& c) {
    polyline(p, {{3, 18}, {8, 7}, {14, 15}, {21, 5}}, c, 1.8);
    for (QPointF v : {QPointF(3, 18), QPointF(8, 7), QPointF(14, 15), QPointF(21, 5)})
        dot(p, v.x(), v.y(), 1.7, c);
}

using Painter = std::function<void(QPainter&)>;

// The table is a function-local static, built once on the first call, and the returned reference
// stays valid for the life of the program. The lambdas capture nothing, so each draws only from
// the painter and the shared constants.
const QHash<QString, Painter>& painters() {
    static const QHash<QString, Painter> table = {
        // ---- Toolbar3: file ----
        {"New",
         [](QPainter& p) {
             // A page with a green plus at its lower right.
             page(p, QRectF(4.5, 2.5, 14, 19));
             line(p, 15, 14, 15, 22, Green, 2.2);
             line(p, 11, 18, 19, 18, Green, 2.2);
         }},
        {"Open", [](QPainter& p) { folder(p, QRectF(2.5, 4, 18, 15.5), true); }},
        {"Import",
         [](QPainter& p) {
             page(p, QRectF(8.5, 2.5, 13, 19));
             arrow(p, 1.5, 12, 14, 12, Blue, 2.2);
         }},
        {"Save",
         [](QPainter& p) {
             // A disk body with its top-right corner cut, a white shutter with a slot, and a pale
             // label with two grey lines.
             QPainterPath d;
             d.moveTo(3, 3);
             d.lineTo(18, 3);
             d.lineTo(21, 6);
             d.lineTo(21, 21);
             d.lineTo(3, 21);
             d.closeSubpath();
             p.fillPath(d, Blue);
             stroke(p, d, Blue.darker(140), 1.2);
             rect(p, QRectF(7, 3.6, 10, 6), QColor(), Paper);
             rect(p, QRectF(13.5, 4.6, 2, 4), QColor(), Blue);
             rect(p, QRectF(6, 13, 12, 8), QColor(), QColor(0xEE, 0xF3, 0xFB));
             line(p, 8, 16, 16, 16, Grey, 1.0);
             line(p, 8, 18.5, 16, 18.5, Grey, 1.0);
         }},
        {"Export",
         [](QPainter& p) {
             page(p, QRectF(2.5, 2.5, 13, 19));
             arrow(p, 9, 12, 22.5, 12, Blue, 2.2);
         }},
        // ---- selection ----
        {"UnSel",
         [](QPainter& p) {
             // Qt measures a dash pattern in pen widths, so 2.0 and 1.6 at width 1.4 give dashes
             // of 2.8 and gaps of about 2.2 grid units.
             QPen dash = pen(Ink, 1.4);
             dash.setDashPattern({2.0, 1.6});
             p.setPen(dash);
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(2.5, 2.5, 15, 15));
             line(p, 13, 13, 21.5, 21.5, Red, 2.4);
             line(p, 21.5, 13, 13, 21.5, Red, 2.4);
         }},
        {"SelAll",
         [](QPainter& p) {
             QPen dash = pen(Blue, 1.4);
             dash.setDashPattern({2.0, 1.6});
             p.setPen(dash);
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(2.5, 2.5, 19, 19));
             rect(p, QRectF(6, 6, 6, 6), Ink, LightBlue, 1.4);
             p.setPen(pen(Ink, 1.4));
             p.setBrush(LightBlue);
             p.drawEllipse(QPointF(15, 15), 3.5, 3.5);
             // Handles at the four corners of the dashed frame, each a 3.2 square centred on its
             // corner.
             for (QPointF c : {QPointF(2.5, 2.5), QPointF(21.5, 2.5), QPointF(2.5, 21.5),
                               QPointF(21.5, 21.5)})
                 rect(p, QRectF(c.x() - 1.6, c.y() - 1.6, 3.2, 3.2), QColor(), Blue);
         }},
        {"mulSel",
         [](QPainter& p) {
             // The selection tools share the pointer arrow at (4, 2) and differ only in the mark
             // at the lower right.
             pointerArrow(p, 4, 2);
             line(p, 18, 13, 18, 22, Green, 2.4);
             line(p, 13.5, 17.5, 22.5, 17.5, Green, 2.4);
         }},
        {"oneSel",
         [](QPainter& p) {
             pointerArrow(p, 4, 2);
             rect(p, QRectF(14, 14, 8, 8), Blue, LightBlue, 1.5);
         }},
        {"delSel",
         [](QPainter& p) {
             pointerArrow(p, 4, 2);
             line(p, 13.5, 17.5, 22.5, 17.5, Red, 2.6);
         }},
        {"engSel",
         [](QPainter& p) {
             pointerArrow(p, 4, 2);
             rect(p, QRectF(13, 13, 9, 9), Orange, Paper, 1.4);
             hatch(p, QRectF(13, 13, 9, 9), Orange, 2.4, 1.1);
         }},
        {"shiSel",
         [](QPainter& p) {
             pointerArrow(p, 4, 2);
             shield(p, QRectF(13, 12, 9, 10.5), Grey);
         }},
        {"Shield",
         [](QPainter& p) {
             shield(p, QRectF(4, 2.5, 16, 19), Grey);
             line(p, 8, 12, 16, 12, Paper, 2.2);
         }},
        // ---- view ----
        {"SceneMove", [](QPainter& p) { hand(p, false); }},
        {"SceneIn", [](QPainter& p) { magnifier(p, +1); }},
        {"SceneOut", [](QPainter& p) { magnifier(p, -1); }},
        {"Panorama",
         [](QPainter& p) {
             // Four corner brackets: sx and sy choose the corner, and dx and dy are 5 toward the
             // inside, so both arms of each bracket run inward from its corner.
             for (int sx : {0, 1})
                 for (int sy : {0, 1}) {
                     const double x = sx ? 21.5 : 2.5, y = sy ? 21.5 : 2.5;
                     const double dx = sx ? -5 : 5, dy = sy ? -5 : 5;
                     polyline(p, {{x + dx, y}, {x, y}, {x, y + dy}}, Ink, 1.8);
                 }
             polyline(p, {{7, 16}, {10, 8.5}, {13.5, 14}, {17, 7.5}}, Blue, 1.8);
         }},
        {"WorkArea",
         [](QPainter& p) {
             // The rectangle is drawn twice: first filled, then the grid lines go over it, then it
             // is drawn again unfilled so its border lies on top of the grid ends.
             rect(p, QRectF(3.5, 5.5, 17, 13), Ink, QColor(0xF1, 0xF3, 0xF4), 1.6);
             for (double x : {7.75, 12.0, 16.25}) line(p, x, 5.5, x, 18.5, Grey, 0.9);
             for (double y : {9.8, 14.2}) line(p, 3.5, y, 20.5, y, Grey, 0.9);
             rect(p, QRectF(3.5, 5.5, 17, 13), Ink, Qt::NoBrush, 1.6);
             polyline(p, {{1.5, 5}, {1.5, 1.5}, {5, 1.5}}, Blue, 1.6);
             polyline(p, {{19, 22.5}, {22.5, 22.5}, {22.5, 19}}, Blue, 1.6);
         }},
        // ---- engraving, layers, grouping, order ----
        {"Engraving",
         [](QPainter& p) {
             rect(p, QRectF(2.5, 4.5, 14, 14), Orange, Paper, 1.6);
             hatch(p, QRectF(2.5, 4.5, 14, 14), Orange);
             // A Paper disc cuts a round gap in the hatched square so the plus stands clear of the
             // scan lines; UnEngraving does the same for its cross.
             dot(p, 18.5, 18.5, 5, Paper);
             line(p, 18.5, 14.5, 18.5, 22.5, Green, 2.4);
             line(p, 14.5, 18.5, 22.5, 18.5, Green, 2.4);
         }},
        {"UnEngraving",
         [](QPainter& p) {
             rect(p, QRectF(2.5, 4.5, 14, 14), Orange, Paper, 1.6);
             hatch(p, QRectF(2.5, 4.5, 14, 14), Orange);
             dot(p, 18.5, 18.5, 5, Paper);
             line(p, 15.5, 15.5, 21.5, 21.5, Red, 2.4);
             line(p, 21.5, 15.5, 15.5, 21.5, Red, 2.4);
         }},
        {"ELayer",
         [](QPainter& p) {
             rect(p, QRectF(2.5, 2.5, 11, 11), Orange, Paper, 1.5);
             hatch(p, QRectF(2.5, 2.5, 11, 11), Orange, 2.6, 1.2);
             // Two curved arrows at the right and bottom of the hatched square. Each head is drawn
             // separately at the end of its curve, pointing at pi/2 (down) and at about -0.62 pi
             // (up and to the left).
             QPainterPath a;
             a.moveTo(17, 6);
             a.quadTo(21.5, 8, 21, 14.5);
             stroke(p, a, Blue, 1.8);
             arrowHead(p, QPointF(21, 17), M_PI / 2, Blue);
             QPainterPath b;
             b.moveTo(15, 21.5);
             b.quadTo(9, 21.5, 6.5, 17.5);
             stroke(p, b, Blue, 1.8);
             arrowHead(p, QPointF(5.5, 15.5), -M_PI * 0.62, Blue);
         }},
        {"CLayer",
         [](QPainter& p) {
             // The layer stack is shrunk to 82 percent and moved up and left to make room for the
             // arrow; restore returns to the full grid before the arrow is drawn.
             p.save();
             p.translate(-1.5, -1);
             p.scale(0.82, 0.82);
             layerStack(p, QColor(0x7F, 0xB2, 0xF0), QColor(0xA8, 0xCB, 0xF5),
                        QColor(0xD6, 0xE6, 0xFA));
             p.restore();
             QPainterPath a;
             a.moveTo(15, 15);
             a.quadTo(20, 15, 20.5, 20);
             stroke(p, a, Green, 1.8);
             arrowHead(p, QPointF(20.5, 22.5), M_PI / 2, Green);
         }},
        {"Group",
         [](QPainter& p) {
             QPen dash = pen(Blue, 1.4);
             dash.setDashPattern({2.0, 1.5});
             p.setPen(dash);
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(1.8, 1.8, 20.4, 20.4), 2, 2);
             rect(p, QRectF(5, 5, 8, 8), Ink, LightBlue, 1.5);
             p.setPen(pen(Ink, 1.5));
             p.setBrush(Paper);
             p.drawEllipse(QPointF(15, 15), 4.5, 4.5);
         }},
        {"Taxis",
         [](QPainter& p) {
             // The four vertices are visited in the order a, b, c, d. The arrow ends are pulled in
             // about 2.5 from each vertex so they stop near the vertex circles of radius 2.3.
             const QPointF a(5, 5), b(19, 8.5), c(6, 15), d(19, 19);
             p.setPen(pen(Grey, 1.4));
             arrow(p, a.x() + 2.5, a.y() + 0.6, b.x() - 2.6, b.y() - 0.6, Blue, 1.5);
             arrow(p, b.x() - 2.4, b.y() + 1.4, c.x() + 2.6, c.y() - 1.0, Blue, 1.5);
             arrow(p, c.x() + 2.5, c.y() + 0.8, d.x() - 2.6, d.y() - 0.6, Blue, 1.5);
             // The circles are drawn after the arrows, so their Paper fill covers the arrow ends.
             for (QPointF v : {a, b, c, d}) {
                 p.setPen(pen(Ink, 1.3));
                 p.setBrush(Paper);
                 p.drawEllipse(v, 2.3, 2.3);
             }
             // Green marks the first vertex and red the last.
             dot(p, a.x(), a.y(), 1.2, Green);
             dot(p, d.x(), d.y(), 1.2, Red);
         }},
        {"Smooth",
         [](QPainter& p) {
             // A grey zigzag stands for the input, and a blue smooth curve from its first point to
             // its last stands for the result.
             polyline(p, {{2.5, 19}, {7, 6}, {12, 17}, {16.5, 5}, {21.5, 16}}, Grey, 1.3);
             QPainterPath s;
             s.moveTo(2.5, 19);
             s.cubicTo(5, 3, 9.5, 3, 12, 12);
             s.cubicTo(14.5, 21, 19, 21, 21.5, 5);
             stroke(p, s, Blue, 2.0);
         }},
        // ---- output and machine ----
        {"DataOut",
         [](QPainter& p) {
             // An arrow down into a dark box that carries a small light and a slot.
             arrow(p, 12, 1.5, 12, 13, Blue, 2.4);
             QPainterPath box;
             box.addRoundedRect(QRectF(3, 14, 18, 7.5), 1.5, 1.5);
             p.fillPath(box, QColor(0x54, 0x6E, 0x7A));
             dot(p, 17, 17.8, 1.3, QColor(0x7C, 0xFC, 0x00));
             line(p, 6, 17.8, 12, 17.8, Paper, 1.2);
         }},
        {"Start",
         [](QPainter& p) { polygon(p, {{6, 3}, {20.5, 12}, {6, 21}}, Green.darker(120), Green, 1.2); }},
        {"Pause",
         [](QPainter& p) {
             rect(p, QRectF(5.5, 4, 4.5, 16), QColor(), Orange);
             rect(p, QRectF(14, 4, 4.5, 16), QColor(), Orange);
         }},
        {"Stop",
         [](QPainter& p) {
             QPainterPath s;
             s.addRoundedRect(QRectF(4.5, 4.5, 15, 15), 1.5, 1.5);
             p.fillPath(s, Red);
         }},
        // ---- Toolbar4: editing ----
        {"Undo",
         [](QPainter& p) {
             // The path runs right, turns back through a U-shaped cubic and runs left. The head at
             // (3, 9) points left (angle pi) ahead of where the path starts.
             QPainterPath a;
             a.moveTo(7, 9);
             a.lineTo(15, 9);
             a.cubicTo(21, 9, 21, 19, 15, 19);
             a.lineTo(8, 19);
             stroke(p, a, Blue, 2.2);
             arrowHead(p, QPointF(3, 9), M_PI, Blue, 5.5);
         }},
        {"Delete",
         [](QPainter& p) {
             // A bin body, a lid line and a handle, with three red stripes on the body.
             rect(p, QRectF(6, 7.5, 12, 14), Ink, QColor(0xEC, 0xEF, 0xF1), 1.6);
             line(p, 3.5, 6, 20.5, 6, Ink, 1.8);
             polyline(p, {{9.5, 6}, {9.5, 3}, {14.5, 3}, {14.5, 6}}, Ink, 1.5);
             for (double x : {9.5, 12.0, 14.5}) line(p, x, 10.5, x, 18.5, Red, 1.4);
         }},
        {"Copy",
         [](QPainter& p) {
             rect(p, QRectF(3, 3, 11, 13), Ink, Paper, 1.5);
             rect(p, QRectF(9.5, 8, 11, 13), Blue, LightBlue, 1.5);
         }},
        {"Array",
         [](QPainter& p) {
             // A 3 x 3 grid of 4.5-unit squares at a pitch of 6.5, running from 3 to 20.5. Only
             // the cell at i 0, j 0 is solid Ink.
             for (int i = 0; i < 3; ++i)
                 for (int j = 0; j < 3; ++j)
                     rect(p, QRectF(3 + i * 6.5, 3 + j * 6.5, 4.5, 4.5), i == 0 && j == 0 ? Ink : Blue,
                          i == 0 && j == 0 ? QBrush(Ink) : QBrush(LightBlue), 1.2);
         }},
        {"Rotate",
         [](QPainter& p) {
             // The square is rotated -20 degrees about (12, 13). With y pointing down, Qt's
             // positive rotation turns clockwise on screen, so this tilts the square
             // counter-clockwise.
             p.save();
             p.translate(12, 13);
             p.rotate(-20);
             rect(p, QRectF(-4.5, -4, 9, 8), Ink, LightBlue, 1.4);
             p.restore();
             QPainterPath a;
             // Qt arc angles run counter-clockwise from three o'clock, so the negative sweep of
             // 250 degrees from 200 draws the arc clockwise.
             a.arcMoveTo(QRectF(2.5, 3, 19, 19), 200);
             a.arcTo(QRectF(2.5, 3, 19, 19), 200, -250);
             stroke(p, a, Blue, 1.9);
             arrowHead(p, QPointF(5.6, 20.3), M_PI * 0.78, Blue, 5);
         }},
        {"VFlip",
         [](QPainter& p) {
             // An upper triangle, outlined and pale, and a lower solid one mirrored across the
             // dashed axis at y 12; HFlip mirrors across x 12 instead.
             polygon(p, {{5, 10}, {19, 10}, {12, 2.5}}, Ink, LightBlue, 1.4);
             polygon(p, {{5, 14}, {19, 14}, {12, 21.5}}, Blue, Blue, 1.4);
             QPen dash = pen(Grey, 1.2);
             dash.setDashPattern({2.0, 1.5});
             p.setPen(dash);
             p.drawLine(QPointF(1.5, 12), QPointF(22.5, 12));
         }},
        {"HFlip",
         [](QPainter& p) {
             polygon(p, {{10, 5}, {10, 19}, {2.5, 12}}, Ink, LightBlue, 1.4);
             polygon(p, {{14, 5}, {14, 19}, {21.5, 12}}, Blue, Blue, 1.4);
             QPen dash = pen(Grey, 1.2);
             dash.setDashPattern({2.0, 1.5});
             p.setPen(dash);
             p.drawLine(QPointF(12, 1.5), QPointF(12, 22.5));
         }},
        {"Move",
         [](QPainter& p) {
             // Four arrows run from the centre to each edge, and the centre dot is drawn last over
             // their tails.
             arrow(p, 12, 12, 12, 1.5, Ink, 1.8);
             arrow(p, 12, 12, 12, 22.5, Ink, 1.8);
             arrow(p, 12, 12, 1.5, 12, Ink, 1.8);
             arrow(p, 12, 12, 22.5, 12, Ink, 1.8);
             dot(p, 12, 12, 2.2, Blue);
         }},
        {"Scale",
         [](QPainter& p) {
             // The outer frame stands for the full size and the small filled square at the lower
             // left for the original, with an arrow toward the top-right corner.
             rect(p, QRectF(2.5, 2.5, 19, 19), Ink, Qt::NoBrush, 1.5);
             rect(p, QRectF(2.5, 13, 8.5, 8.5), Blue, LightBlue, 1.5);
             arrow(p, 10, 14, 19.5, 4.5, Blue, 1.8);
         }},
        {"Layer",
         [](QPainter& p) {
             layerStack(p, QColor(0xF2, 0x8B, 0x82), QColor(0x81, 0xC9, 0x95),
                        QColor(0x8A, 0xB4, 0xF8));
         }},
        // ---- drawing tools ----
        {"Line",
         [](QPainter& p) {
             // A segment with square handles at both ends.
             line(p, 4.5, 19.5, 19.5, 4.5, Ink, 1.8);
             rect(p, QRectF(2.5, 17.5, 4, 4), Blue, Paper, 1.3);
             rect(p, QRectF(17.5, 2.5, 4, 4), Blue, Paper, 1.3);
         }},
        {"Rect", [](QPainter& p) { rect(p, QRectF(3, 5.5, 18, 13), Ink, LightBlue, 1.8); }},
        {"Are",
         [](QPainter& p) {
             // Starting at 180 degrees and sweeping -180 draws the upper half circle, clockwise
             // from the left over the top to the right. Handles centred at (3, 14) and (21, 14)
             // mark its ends.
             QPainterPath a;
             a.arcMoveTo(QRectF(3, 5, 18, 18), 180);
             a.arcTo(QRectF(3, 5, 18, 18), 180, -180);
             stroke(p, a, Ink, 1.8);
             dot(p, 12, 14, 1.3, Grey);
             rect(p, QRectF(1, 12, 4, 4), Blue, Paper, 1.3);
             rect(p, QRectF(19, 12, 4, 4), Blue, Paper, 1.3);
         }},
        {"Circle",
         [](QPainter& p) {
             p.setPen(pen(Ink, 1.8));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(12, 12), 9, 9);
             line(p, 12, 12, 19.5, 7, Grey, 1.1);
             dot(p, 12, 12, 1.6, Blue);
         }},
        {"Ellipse",
         [](QPainter& p) {
             QPainterPath a;
             // An arc of 260 degrees from 50 leaves a 100-degree gap at the right.
             // pointAtPercent(0) and pointAtPercent(1) give its two ends, where the handles go.
             a.arcMoveTo(QRectF(1.5, 5.5, 21, 13), 50);
             a.arcTo(QRectF(1.5, 5.5, 21, 13), 50, 260);
             stroke(p, a, Ink, 1.8);
             const QPointF s = a.pointAtPercent(0), e = a.pointAtPercent(1);
             rect(p, QRectF(s.x() - 2, s.y() - 2, 4, 4), Blue, Paper, 1.3);
             rect(p, QRectF(e.x() - 2, e.y() - 2, 4, 4), Blue, Paper, 1.3);
         }},
        // ---- ordering buttons under the object tree ----
        {"OrderTop",
         [](QPainter& p) {
             // A bar at the top with an arrow rising to it; OrderBottom mirrors this at the
             // bottom.
             line(p, 4, 3.5, 20, 3.5, Ink, 2.2);
             arrow(p, 12, 21, 12, 6.5, Blue, 2.2);
         }},
        {"OrderUp", [](QPainter& p) { arrow(p, 12, 21, 12, 3, Blue, 2.2); }},
        {"OrderDown", [](QPainter& p) { arrow(p, 12, 3, 12, 21, Blue, 2.2); }},
        {"OrderBottom",
         [](QPainter& p) {
             line(p, 4, 20.5, 20, 20.5, Ink, 2.2);
             arrow(p, 12, 3, 12, 17.5, Blue, 2.2);
         }},
        {"OrderStart",
         [](QPainter& p) {
             // A grey frame with its top-left corner circled in red and a red arrow along the top
             // edge.
             rect(p, QRectF(3.5, 3.5, 17, 17), Grey, Qt::NoBrush, 1.4);
             line(p, 3.5, 9, 3.5, 15, Green, 2.0);
             p.setPen(pen(Red, 1.6));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(3.5, 3.5), 3, 3);
             arrow(p, 7, 3.5, 17, 3.5, Red, 1.8);
         }},
        {"OrderReverse",
         [](QPainter& p) {
             // Two opposite arrows in different colours.
             arrow(p, 4, 8, 20.5, 8, Blue, 2.0);
             arrow(p, 20, 16, 3.5, 16, Orange, 2.0);
         }},
        {"OrderJoin",
         [](QPainter& p) {
             // Two polylines share the point (12, 12), which is marked by the green dot.
             polyline(p, {{2.5, 18}, {8, 8}, {12, 12}}, Ink, 1.8);
             polyline(p, {{12, 12}, {16, 6}, {21.5, 16}}, Blue, 1.8);
             dot(p, 12, 12, 2.6, Green);
         }},
        // ---- ImageList1: tabs, tree nodes, section headers ----
        {"S5", [](QPainter& p) { polylineShape(p, Blue); }},
        {"S11", [](QPainter& p) { folder(p, QRectF(2.5, 4, 19, 16), false); }},
        {"S13", [](QPainter& p) { eye(p, true); }},
        {"S6",
         [](QPainter& p) {
             // The pitch is widened to 3.6 so the scan lines stay apart at 16 px.
             rect(p, QRectF(3, 3, 18, 18), Orange, Paper, 1.8);
             hatch(p, QRectF(3, 3, 18, 18), Orange, 3.6, 1.6);
         }},
        {"S9",
         [](QPainter& p) {
             page(p, QRectF(4, 2, 16, 20));
             for (double y : {9.0, 12.5, 16.0}) line(p, 7.5, y, 16.5, y, Blue, 1.5);
         }},
        {"S14", [](QPainter& p) { eye(p, false); }},
        {"S7",
         [](QPainter& p) {
             polyline(p, {{3, 18}, {8, 7}, {14, 15}, {21, 5}}, Grey, 1.6);
             line(p, 6, 6, 18, 18, Red, 2.6);
             line(p, 18, 6, 6, 18, Red, 2.6);
         }},
        {"S8",
         [](QPainter& p) {
             // A grey hexagonal outline above a red vertical line, which ends in a ring of short
             // orange spokes at 60-degree steps around (12, 20).
             polygon(p, {{6, 2}, {18, 2}, {18, 8}, {14.5, 12.5}, {9.5, 12.5}, {6, 8}}, Ink,
                     QColor(0x78, 0x90, 0x9C), 1.3);
             line(p, 12, 12.5, 12, 19.5, Red, 2.2);
             for (double a = 0; a < 2 * M_PI; a += M_PI / 3)
                 line(p, 12 + std::cos(a) * 1.8, 20 + std::sin(a) * 1.8, 12 + std::cos(a) * 3.6,
                      20 + std::sin(a) * 3.6, Orange, 1.3);
         }},
        {"S0",
         [](QPainter& p) {
             line(p, 5, 5, 5, 19, Grey, 1.3);
             for (double y : {5.0, 12.0, 19.0}) {
                 // Exact comparisons work here because y takes only the three literal values of
                 // the loop: 5 gets green, 19 red and 12 blue.
                 dot(p, 5, y, 2.4, y == 5.0 ? Green : (y == 19.0 ? Red : Blue));
                 line(p, 10, y, 21, y, Ink, 2.0);
             }
         }},
        {"S10",
         [](QPainter& p) {
             // A page with a text line, a small hatched square and a slanted stroke.
             page(p, QRectF(4, 2, 16, 20));
             rect(p, QRectF(7, 12, 6, 6), Orange, Paper, 1.2);
             hatch(p, QRectF(7, 12, 6, 6), Orange, 2.0, 1.0);
             line(p, 7.5, 8, 16.5, 8, Blue, 1.5);
             line(p, 15, 12, 17, 18, Blue, 1.5);
         }},
        {"S1",
         [](QPainter& p) {
             // Draws the same picture as Layer.
             layerStack(p, QColor(0xF2, 0x8B, 0x82), QColor(0x81, 0xC9, 0x95),
                        QColor(0x8A, 0xB4, 0xF8));
         }},
    };
    return table;
}

// Pointer images (32 px). The hand and the lens are filled white with a dark
// outline, so they stay visible over lines of any colour.
const QHash<QString, Painter>& pointerPainters() {
    // Keys "1" to "4" are the open hand, the grabbing hand, the minus lens and the plus lens. None
    // of them is in the main table, so the lookup order in paintImage never hides one.
    static const QHash<QString, Painter> table = {
        {"1", [](QPainter& p) { hand(p, false); }},
        {"2", [](QPainter& p) { hand(p, true); }},
        {"3", [](QPainter& p) { magnifier(p, -1); }},
        {"4", [](QPainter& p) { magnifier(p, +1); }},
    };
    return table;
}

QPixmap render(const Painter& draw, int size, qreal dpr) {
    // The pixmap is sized in device pixels, so size 24 at ratio 1.5 gives 36 x 36.
    // setDevicePixelRatio makes it report 24 logical pixels, and a QPainter on it works in logical
    // units.
    QPixmap pm(qRound(size * dpr), qRound(size * dpr));
    pm.setDevicePixelRatio(dpr);
    // A new QPixmap holds undefined pixels, so it is cleared to transparent before any drawing.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit grid onto the logical size: 16 px scales by 2/3 and 32 px by 4/3.
    p.scale(size / Grid, size / Grid);
    draw(p);
    return pm;
}

}  // namespace

// The keys ImageList3 is filled with at 24 px. "SelMode" has no entry of its own and is drawn by
// paintImage as "mulSel". The Order pictures in the main table are not listed here, so
// paintImageLists does not add them.
QStringList toolbarImageKeys() {
    return {"New",     "Open",     "Import",    "Save",      "Export",  "UnSel",  "SelAll",
            "SelMode", "SceneMove", "SceneIn",   "SceneOut",  "Panorama", "WorkArea",
            "Engraving", "UnEngraving", "ELayer", "CLayer",   "Group",   "Taxis",  "Smooth",
            "DataOut", "Start",    "Pause",     "Stop",      "Undo",    "Delete", "Copy",
            "Array",   "Rotate",   "VFlip",     "HFlip",     "Move",    "Scale",  "Layer",
            "Line",    "Rect",     "Are",       "Circle",    "Ellipse", "Shield", "shiSel",
            "delSel",  "engSel",   "oneSel",    "mulSel"};
}

// The keys of the 16 px pictures in ImageList1.
QStringList tabImageKeys() {
    return {"S5", "S11", "S13", "S6", "S9", "S14", "S7", "S8", "S0", "S10", "S1"};
}

QStringList pointerImageKeys() { return {"1", "2", "3", "4"}; }

QPixmap paintImage(const QString& key, int size, qreal dpr) {
    // The selection-mode button starts with the multiple-selection picture.
    const QString k = key == QLatin1String("SelMode") ? QStringLiteral("mulSel") : key;
    // The main table is searched first, then the pointer table.
    const auto& t = painters();
    const auto it = t.find(k);
    if (it != t.end()) return render(*it, size, dpr);
    const auto& pt = pointerPainters();
    const auto pit = pt.find(k);
    if (pit != pt.end()) return render(*pit, size, dpr);
    // A key found in neither table gives a null QPixmap.
    return QPixmap();
}

// Each list is cleared before it is refilled, so calling this again replaces the pictures instead
// of adding duplicates.
void paintImageLists(ImageLists& lists, qreal dpr) {
    lists.ImageList1.clear();
    for (const QString& k : tabImageKeys()) lists.ImageList1.add(k, paintImage(k, 16, dpr));
    lists.ImageList3.clear();
    for (const QString& k : toolbarImageKeys()) lists.ImageList3.add(k, paintImage(k, 24, dpr));
    lists.ImageList5.clear();
    for (const QString& k : pointerImageKeys()) lists.ImageList5.add(k, paintImage(k, 32, dpr));
}

}  // namespace lasmira

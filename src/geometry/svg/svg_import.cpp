/*
 * Turns an SVG file into shapes by letting Qt's SVG renderer draw it onto a device that records,
 * instead of painting, every visible path, polygon, line, rectangle and ellipse. prepare first
 * streams the XML once: it drops text, images and foreign objects, reads the root svg element's
 * size, viewBox and aspect rule, and refuses documents whose use elements would expand past a
 * limit. place turns that root geometry into a viewBox-to-millimetre mapping, and the renderer
 * draws through it. importSvg then assigns layers by colour, flips Y upwards and hands the
 * polylines to a ShapeSink. Both the recorder and the sink cap the vertices kept.
 */
#include "geometry/svg/svg_import.h"

#include <QByteArray>
#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QSvgRenderer>
#include <QTransform>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "geometry/curves.h"
#include "geometry/file_bytes.h"
#include "geometry/shape_sink.h"

namespace lasmira::svg {

namespace {

// At 96 px per inch, one px is 25.4 / 96 mm, about 0.2646 mm.
constexpr double MmPerPx = 25.4 / 96.0;

// Elements that become shapes, and elements left out of the drawing.
const std::set<QString> ShapeElements = {"path", "rect",     "circle", "ellipse",
                                         "line", "polyline", "polygon"};
// A skipped element is left out together with everything inside it, and is counted as skipped in
// the report.
const std::set<QString> SkippedElements = {"text", "image", "foreignObject"};

// Drawn elements (shapes, and each `use`) that one file may expand to, with
// every `use` of a group counting the group's content again. A few nested
// `use` elements can otherwise make the renderer draw without end.
constexpr std::int64_t MaxDrawnElements = 2'000'000;

// --- the document before rendering ------------------------------------------

struct RootGeometry {
    std::optional<double> widthMm, heightMm;
    std::optional<QRectF> viewBox;
    QString aspect;  // preserveAspectRatio
};

std::optional<QRectF> parseViewBox(const QString& text) {
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char(' '));
    const QStringList parts = t.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4) return std::nullopt;
    std::array<double, 4> v{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[static_cast<std::size_t>(i)] = parts[i].toDouble(&ok);
        if (!ok || !std::isfinite(v[static_cast<std::size_t>(i)])) return std::nullopt;
    }
    if (!(v[2] > 0.0) || !(v[3] > 0.0)) return std::nullopt;
    return QRectF(v[0], v[1], v[2], v[3]);
}

// What the element tree holds, for the limit on drawn elements: per element
// with an id, its own drawn elements and the ids its `use` elements name.
struct Expansion {
    // own counts drawn elements whose nearest enclosing element with an id is this one; deeper
    // elements with an id are reached through contains.
    struct Node {
        std::int64_t own = 0;
        std::vector<QString> uses;      // drawn again for each
        std::vector<QString> contains;  // elements with an id inside this one
    };
    std::map<QString, Node> byId;
    Node document;

    std::int64_t total() {
        std::map<QString, std::int64_t> memo;
        std::set<QString> active;
        return count(document, memo, active);
    }

private:
    // Each `use` adds 1 plus the count of the element it names, memoised per id; ids in contains
    // are added as they stand. An id already on the recursion path (active) adds nothing, which
    // ends cycles. Example: a group g holding 3 shapes and used twice gives 3 for g itself plus 2
    // * (1 + 3), so 11 in all. The sum stops once it passes MaxDrawnElements and is capped at one
    // above it.
    std::int64_t count(const Node& n, std::map<QString, std::int64_t>& memo,
                       std::set<QString>& active) {
        std::int64_t sum = n.own;
        for (const QString& id : n.contains) {
            if (active.count(id)) continue;
            const auto it = byId.find(id);
            if (it == byId.end()) continue;
            active.insert(id);
            sum += count(it->second, memo, active);
            active.erase(id);
            if (sum > MaxDrawnElements) return sum;
        }
        for (const QString& id : n.uses) {
            sum += 1;
            const auto it = byId.find(id);
            // A use of a missing id, or of an element already on the recursion path, still counts
            // 1.
            if (it == byId.end() || active.count(id)) continue;  // missing or a cycle
            auto m = memo.find(id);
            if (m == memo.end()) {
                active.insert(id);
                const std::int64_t c = count(it->second, memo, active);
                active.erase(id);
                m = memo.emplace(id, c).first;
            }
            sum += m->second;
            if (sum > MaxDrawnElements) return sum;
        }
        return std::min(sum, MaxDrawnElements + 1);
    }
};

struct Prepared {
    QByteArray xml;  // the document without the skipped elements
    RootGeometry root;
    ReadProblem problem = ReadProblem::None;
    std::int64_t drawn = 0;
};

QString attribute(const QXmlStreamAttributes& a, const char* name) {
    return a.value(QLatin1String(name)).toString();
}

// Empty text, unknown units such as %, and zero or negative lengths all give nothing, which leaves
// place to fall back on the viewBox or on px.
std::optional<double> lengthAttribute(const QXmlStreamAttributes& a, const char* name) {
    const QString v = attribute(a, name);
    if (v.isEmpty()) return std::nullopt;
    const auto mm = lengthToMm(v.toStdString());
    if (mm && *mm > 0.0) return mm;
    return std::nullopt;
}

// Copies the document token by token, leaving out the skipped elements with
// everything inside them, counting what it meets and reading the outermost
// svg element's size.
Prepared prepare(std::span<const std::uint8_t> bytes, ImportReport& report) {
    Prepared out;
    // The reader works on the caller's bytes without copying them.
    QXmlStreamReader reader(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size())));
    QXmlStreamWriter writer(&out.xml);
    // skipDepth is the depth of the skipped element being dropped (0 means none), and tokens are
    // written only while it is 0. Example: a text element at depth 3 sets it to 3. Its child's end
    // brings depth back to 3 and skipping goes on; the text's own end brings depth to 2, below 3,
    // and copying resumes.
    int depth = 0, skipDepth = 0;
    bool rootSeen = false;
    Expansion expansion;
    // The ids of the open elements, innermost last (empty: none).
    std::vector<QString> openIds;
    // Returns the node that new content belongs to: the innermost open element with an id, else
    // the document. Elements without an id push an empty string, so pops stay paired with pushes.
    auto node = [&]() -> Expansion::Node& {
        for (auto it = openIds.rbegin(); it != openIds.rend(); ++it)
            if (!it->isEmpty()) return expansion.byId[*it];
        return expansion.document;
    };
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        // An Invalid token stops the copy, and hasError below then classifies the failure.
        if (token == QXmlStreamReader::Invalid) break;
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (skipDepth) continue;
            const QString name = reader.name().toString();
            // The first element must be svg; its attributes give the page size, the viewBox and
            // the aspect rule.
            if (!rootSeen) {
                rootSeen = true;
                if (name != QLatin1String("svg")) {
                    out.problem = ReadProblem::NotRecognised;
                    return out;
                }
                const auto a = reader.attributes();
                out.root.widthMm = lengthAttribute(a, "width");
                out.root.heightMm = lengthAttribute(a, "height");
                out.root.viewBox = parseViewBox(attribute(a, "viewBox"));
                out.root.aspect = attribute(a, "preserveAspectRatio").simplified();
            }
            if (SkippedElements.count(name)) {
                report.countSkipped(name.toStdString());
                skipDepth = depth;
                continue;
            }
            const QString id = reader.attributes().value(QLatin1String("id")).toString();
            if (!id.isEmpty()) {
                // The id is recorded in the enclosing node before it is pushed, so an element is
                // listed under its parent, not under itself.
                Expansion::Node& parent = node();
                parent.contains.push_back(id);
            }
            openIds.push_back(id);
            if (ShapeElements.count(name)) {
                report.countRead(name.toStdString());
                ++node().own;
            } else if (name == QLatin1String("use")) {
                report.countRead("use");
                // The xlink-namespaced href is tried first, then a plain href. Only local
                // references (#id) are expanded and counted.
                QString href =
                    reader.attributes()
                        .value(QLatin1String("http://www.w3.org/1999/xlink"), QLatin1String("href"))
                        .toString();
                if (href.isEmpty())
                    href = reader.attributes().value(QLatin1String("href")).toString();
                if (href.startsWith(QLatin1Char('#'))) node().uses.push_back(href.mid(1));
            } else if (name == QLatin1String("g")) {
                report.countRead("g");
            }
            writer.writeCurrentToken(reader);
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (skipDepth) {
                if (depth < skipDepth) skipDepth = 0;
                continue;
            }
            if (!openIds.empty()) openIds.pop_back();
            writer.writeCurrentToken(reader);
        } else if (!skipDepth) {
            writer.writeCurrentToken(reader);
        }
    }
    if (reader.hasError()) {
        // Running out of input after the root has started counts as truncated. Any other XML error
        // counts as not recognised.
        out.problem = reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && rootSeen
                          ? ReadProblem::Truncated
                          : ReadProblem::NotRecognised;
        return out;
    }
    if (!rootSeen) {
        out.problem = ReadProblem::NotRecognised;
        return out;
    }
    out.drawn = expansion.total();
    // importSvg stops on any problem, so a document over the limit is never rendered.
    if (out.drawn > MaxDrawnElements) out.problem = ReadProblem::TooLarge;
    return out;
}

// --- recording -----------------------------------------------------------------

struct Record {
    // Each inner vector is one polyline in painter device coordinates, which the placement makes
    // millimetres with Y growing downwards.
    std::vector<std::vector<PointD>> lines;  // device units (mm, Y down)
    QRgb colour = 0;
    bool stroked = false;
    const char* kind = "Polyline";
};

// A gradient is represented by the colour of its first stop, a plain brush by its own colour.
QColor brushColour(const QBrush& b) {
    if (const QGradient* g = b.gradient(); g && !g->stops().isEmpty())
        return g->stops().front().second;
    return b.color();
}

// Finds the distance from p to the closest point of segment ab by projecting p onto the line and
// clamping t to [0, 1]; a zero-length segment measures to a. Example: p (1, 1), a (0, 0), b (2, 0)
// gives t = 0.5 and distance 1.
double distanceToSegment(PointD p, PointD a, PointD b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.X - (a.X + t * dx), p.Y - (a.Y + t * dy));
}

// Gives the cubic Bezier point at t from the Bernstein weights (1-t)^3, 3(1-t)^2 t, 3(1-t) t^2 and
// t^3.
PointD cubicAt(const std::array<PointD, 4>& c, double t) {
    const double u = 1.0 - t;
    const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    return {a * c[0].X + b * c[1].X + d * c[2].X + e * c[3].X,
            a * c[0].Y + b * c[1].Y + d * c[2].Y + e * c[3].Y};
}

// The chord rule of the DXF curves: a piece is kept when its points at a
// quarter, half and three quarters lie within the chord tolerance of its
// chord, or when its control polygon is shorter than the minimum chord;
// otherwise it is halved. At most 2^16 pieces a curve, as an arc is held to
// 100,000 steps: an absurd scale (a page of 10^18 mm) would otherwise halve
// every curve 24 times, 16 million points each.
constexpr int MaxHalvings = 16;

// Appends the flattened points after c[0] but not c[0] itself, because the caller's polyline
// already ends there. The control points arrive already mapped to mm, so both tolerances apply to
// the drawn size.
void flattenCubic(const std::array<PointD, 4>& c, std::vector<PointD>& out, int depth = 0) {
    const double hull = std::hypot(c[1].X - c[0].X, c[1].Y - c[0].Y) +
                        std::hypot(c[2].X - c[1].X, c[2].Y - c[1].Y) +
                        std::hypot(c[3].X - c[2].X, c[3].Y - c[2].Y);
    bool flat = depth >= MaxHalvings || hull < curves::MinChord;
    if (!flat) {
        flat = true;
        for (const double t : {0.25, 0.5, 0.75})
            if (distanceToSegment(cubicAt(c, t), c[0], c[3]) > curves::ChordTolerance) flat = false;
    }
    if (flat) {
        out.push_back(c[3]);
        return;
    }
    // de Casteljau halves.
    auto mid = [](PointD a, PointD b) { return PointD{(a.X + b.X) / 2, (a.Y + b.Y) / 2}; };
    const PointD p01 = mid(c[0], c[1]), p12 = mid(c[1], c[2]), p23 = mid(c[2], c[3]);
    const PointD p012 = mid(p01, p12), p123 = mid(p12, p23), m = mid(p012, p123);
    // The first half is flattened before the second, so the points come out in curve order.
    flattenCubic({c[0], p01, p012, m}, out, depth + 1);
    flattenCubic({m, p123, p23, c[3]}, out, depth + 1);
}

// A paint engine that paints nothing. Each drawing call becomes a Record of mapped polylines
// carrying the current pen or brush colour, and updateState keeps the transform, pen and brush
// those calls are read with.
class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only the parts marked dirty are copied; the others keep their last values.
    void updateState(const QPaintEngineState& s) override {
        const auto dirty = s.state();
        if (dirty & DirtyTransform) transform_ = s.transform();
        if (dirty & DirtyPen) pen_ = s.pen();
        if (dirty & DirtyBrush) brush_ = s.brush();
    }

    void drawPath(const QPainterPath& path) override {
        Record r;
        if (!style(r)) return;
        std::vector<PointD>* line = nullptr;
        PointD last{};
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            const PointD p = map(e.x, e.y);
            // A path that does not start with a move still gets a polyline, so line is never null
            // below.
            if (e.isMoveTo() || !line) {
                r.lines.emplace_back();
                line = &r.lines.back();
                line->push_back(p);
            } else if (e.isLineTo()) {
                line->push_back(p);
            } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
                // A cubic in a painter path is the curve element (first control point) followed by
                // two data elements (second control point and end). They are consumed together,
                // and the loop then skips them.
                const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
                flattenCubic({last, p, map(c2.x, c2.y), map(end.x, end.y)}, *line);
                i += 2;
            }
            // last tracks the polyline's current end, which is the start point of the next curve.
            last = line->back();
        }
        keep(std::move(r));
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        Record r;
        if (count < 2 || !style(r)) return;
        r.lines.emplace_back();
        for (int i = 0; i < count; ++i) r.lines.back().push_back(map(points[i].x(), points[i].y()));
        // Polygons are closed by repeating the first vertex; polylines are left open.
        if (mode != PolylineMode) r.lines.back().push_back(r.lines.back().front());
        keep(std::move(r));
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
        std::vector<QPointF> f(points, points + count);
        drawPolygon(f.data(), count, mode);
    }

    void drawLines(const QLineF* lines, int count) override {
        for (int i = 0; i < count; ++i) {
            Record r;
            // Visibility does not change within one call, so one invisible line ends the whole
            // call.
            if (!style(r)) return;
            r.kind = "Line";
            r.lines.push_back(
                {map(lines[i].x1(), lines[i].y1()), map(lines[i].x2(), lines[i].y2())});
            keep(std::move(r));
        }
    }
    void drawLines(const QLine* lines, int count) override {
        for (int i = 0; i < count; ++i) {
            const QLineF l(lines[i]);
            drawLines(&l, 1);
        }
    }

    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i) {
            const QRectF& q = rects[i];
            const QPointF corners[4] = {q.topLeft(), q.topRight(), q.bottomRight(), q.bottomLeft()};
            // A rectangle becomes a closed polygon: four corners plus the first repeated, five
            // vertices.
            drawPolygon(corners, 4, OddEvenMode);
        }
    }
    void drawRects(const QRect* rects, int count) override {
        for (int i = 0; i < count; ++i) {
            const QRectF q(rects[i]);
            drawRects(&q, 1);
        }
    }

    // Circles and ellipses exactly, stepped by the rule of the DXF curves on
    // their drawn size (not from the cubic pieces a painter path would hold).
    void drawEllipse(const QRectF& rect) override {
        Record r;
        if (!style(r)) return;
        const double cx = rect.center().x(), cy = rect.center().y();
        const double rx = rect.width() / 2, ry = rect.height() / 2;
        // The drawn semi-axes: singular values of the linear part times the radii.
        const double a = transform_.m11() * rx, b = transform_.m21() * ry;
        const double c = transform_.m12() * rx, d = transform_.m22() * ry;
        const double s1 = a * a + b * b + c * c + d * d;
        const double s2 = std::sqrt(
            std::max(0.0, (a * a + b * b - c * c - d * d) * (a * a + b * b - c * c - d * d) +
                              4 * (a * c + b * d) * (a * c + b * d)));
        const double major = std::sqrt(std::max(0.0, (s1 + s2) / 2));
        const double minor = std::sqrt(std::max(0.0, (s1 - s2) / 2));
        // A drawn size that is zero, NaN or infinite records nothing.
        if (!(major > 0.0) || !std::isfinite(major)) return;
        r.kind = std::fabs(major - minor) <= 1e-9 * major ? "Circle" : "Ellipse";
        const int steps = curves::stepCount(major, curves::TwoPi);
        r.lines.emplace_back();
        auto& line = r.lines.back();
        // Points are taken on the untransformed ellipse and then mapped, so a rotated or skewed
        // ellipse keeps its drawn shape; the first point is repeated to close it.
        for (int k = 0; k < steps; ++k) {
            const double t = curves::TwoPi * k / steps;
            line.push_back(map(cx + rx * std::cos(t), cy + ry * std::sin(t)));
        }
        line.push_back(line.front());
        keep(std::move(r));
    }
    void drawEllipse(const QRect& rect) override { drawEllipse(QRectF(rect)); }

    // Points, pixmaps, images and text produce no shapes.
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override {}

    // importSvg reads records, vertices and full after rendering. vertices is the running total
    // over records and is checked against the sink's default budget.
    std::vector<Record> records;
    std::size_t vertices = 0;
    bool full = false;

private:
    PointD map(double x, double y) const {
        const QPointF p = transform_.map(QPointF(x, y));
        return {p.x(), p.y()};
    }

    // Colour and kind of what is drawn now; false when nothing is visible.
    bool style(Record& r) const {
        if (full) return false;
        if (pen_.style() != Qt::NoPen && pen_.brush().style() != Qt::NoBrush) {
            r.stroked = true;
            r.colour = brushColour(pen_.brush()).rgb();
            return true;
        }
        if (brush_.style() != Qt::NoBrush) {
            r.colour = brushColour(brush_).rgb();
            return true;
        }
        return false;
    }

    void keep(Record r) {
        std::size_t n = 0;
        for (auto& l : r.lines) {
            // A record with any non-finite point is dropped whole.
            for (const PointD& p : l)
                if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return;  // a degenerate transform
            n += l.size();
        }
        // A shape filled and then stroked in two draws: one shape, placed by
        // its stroke.
        if (r.stroked && !records.empty() && !records.back().stroked &&
            sameOutline(records.back(), r)) {
            vertices -= std::min(vertices, pointCount(records.back()));
            records.pop_back();
        }
        // A record that would pass the budget is dropped and full is set, so style then ignores
        // every later draw.
        if (vertices + n > ShapeSink::DefaultVertexBudget) {
            full = true;
            return;
        }
        vertices += n;
        records.push_back(std::move(r));
    }

    static std::size_t pointCount(const Record& r) {
        std::size_t n = 0;
        for (const auto& l : r.lines) n += l.size();
        return n;
    }

    // A shape's fill and stroke drawn one after the other (Qt does so for
    // rectangles, and for a filled polyline, whose fill closes the line): the
    // same vertices, the fill possibly with one closing vertex more.
    static bool sameOutline(const Record& fill, const Record& stroke) {
        if (fill.lines.size() != stroke.lines.size()) return false;
        for (std::size_t k = 0; k < fill.lines.size(); ++k) {
            const auto& f = fill.lines[k];
            const auto& s = stroke.lines[k];
            const std::size_t n = s.size();
            // Example: a polyline stroked with n vertices matches a fill of the same n vertices
            // plus the first one repeated.
            if (f.size() != n && f.size() != n + 1) return false;
            for (std::size_t i = 0; i < n; ++i)
                if (f[i].X != s[i].X || f[i].Y != s[i].Y) return false;
            if (f.size() == n + 1 && (f[n].X != s[0].X || f[n].Y != s[0].Y)) return false;
        }
        return true;
    }

    QTransform transform_;
    QPen pen_;
    QBrush brush_;
};

// A paint device that only holds the recording engine, reporting 2^24 px each way at 96 dpi.
// paintEngine is const, so the engine is mutable.
class RecordingDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
            case PdmHeight:
                return 1 << 24;
            case PdmWidthMM:
            case PdmHeightMM:
                // The millimetre size agrees with the 96 dpi below: 2^24 px times MmPerPx.
                return static_cast<int>((1 << 24) * MmPerPx);
            case PdmNumColors:
                return INT_MAX;
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }
};

// The viewport in mm and the user-space box mapped onto it.
struct Placement {
    QRectF viewBox;  // user units
    QRectF target;   // mm, Y down, the page from (0, 0)
    double pageHeight = 0.0;
};

// With a viewBox, a missing width or height follows from the other and the viewBox's proportions;
// with neither, the viewBox is taken in px. Example: width 100 mm, no height and viewBox 200 x 100
// give a height of 50 mm.
Placement place(const RootGeometry& root) {
    Placement p;
    if (root.viewBox) {
        p.viewBox = *root.viewBox;
        double w = root.widthMm.value_or(0.0), h = root.heightMm.value_or(0.0);
        const double vw = p.viewBox.width(), vh = p.viewBox.height();
        if (w <= 0.0 && h <= 0.0) {
            w = vw * MmPerPx;
            h = vh * MmPerPx;
        } else if (w <= 0.0) {
            w = h * vw / vh;
        } else if (h <= 0.0) {
            h = w * vh / vw;
        }
        p.pageHeight = h;
        const QString aspect = root.aspect;
        if (aspect.startsWith(QLatin1String("none"))) {
            p.target = QRectF(0, 0, w, h);
        } else {
            // xMidYMid meet unless said otherwise.
            const bool slice = aspect.contains(QLatin1String("slice"));
            // meet scales by the smaller ratio so the whole viewBox fits; slice scales by the
            // larger so it covers the page. Example: a 100 x 100 mm page and a 200 x 100 viewBox
            // give s = 0.5, a 100 x 50 mm drawing placed 25 mm down.
            const double s = slice ? std::max(w / vw, h / vh) : std::min(w / vw, h / vh);
            const double dw = vw * s, dh = vh * s;
            auto align = [&](const char* minKey, const char* maxKey, double room) {
                // Keys are matched as substrings of the aspect text, so xMinYMax places x by xMin
                // and y by YMax.
                if (aspect.contains(QLatin1String(minKey))) return 0.0;
                if (aspect.contains(QLatin1String(maxKey))) return room;
                return room / 2;
            };
            p.target = QRectF(align("xMin", "xMax", w - dw), align("YMin", "YMax", h - dh), dw, dh);
        }
    } else {
        // Without a viewBox user units are px; the page is width x height
        // when given, else only as large as the drawing.
        const double h = root.heightMm.value_or(0.0);
        // A box of 2^20 user units is mapped onto 2^20 px worth of mm, so one user unit is MmPerPx
        // mm and the origin stays at 0.
        const double span = 1 << 20;  // any box: user units map 1:1 onto px
        p.viewBox = QRectF(0, 0, span, span);
        p.target = QRectF(0, 0, span * MmPerPx, span * MmPerPx);
        p.pageHeight = h > 0.0 ? h : 0.0;
    }
    return p;
}

}  // namespace

// Spaces and tabs are trimmed and a leading + is dropped before from_chars, which accepts neither.
// The rest must be exactly one known unit, and no unit means px. Example: "10cm" gives 100 and
// "96" gives 25.4, while "1em" or "50%" give nothing.
std::optional<double> lengthToMm(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc{} || !std::isfinite(value)) return std::nullopt;
    const std::string_view unit(r.ptr, static_cast<std::size_t>(text.data() + text.size() - r.ptr));
    if (unit.empty() || unit == "px") return value * MmPerPx;
    if (unit == "mm") return value;
    if (unit == "cm") return value * 10.0;
    if (unit == "in") return value * 25.4;
    if (unit == "pt") return value * 25.4 / 72.0;
    if (unit == "pc") return value * 25.4 / 6.0;
    return std::nullopt;
}

ReadProblem importSvg(std::span<const std::uint8_t> bytes, std::vector<Shape>& shapes,
                      const ProgressFn& progress, ImportReport* reportOut) {
    ImportReport local;
    // Without a report from the caller, counts go to a local one that is discarded.
    ImportReport& report = reportOut ? *reportOut : local;
    report.format = "SVG";
    if (bytes.empty()) return ReadProblem::Empty;
    Prepared doc = prepare(bytes, report);
    if (doc.problem != ReadProblem::None) return doc.problem;

    QSvgRenderer renderer(doc.xml);
    // The renderer parses the cleaned XML again; if it rejects it, nothing is imported.
    if (!renderer.isValid()) return ReadProblem::NotRecognised;
    const Placement placement = place(doc.root);
    {
        std::string units = doc.root.viewBox ? "viewBox" : "user units in px (96 per inch)";
        if (doc.root.widthMm || doc.root.heightMm) units += ", width/height";
        report.notes.push_back("page " + std::to_string(placement.target.width()) + " x " +
                               std::to_string(placement.pageHeight) + " mm from " + units);
    }
    RecordingDevice device;
    {
        // The viewBox is set on the renderer and the target rectangle is given to render, so the
        // painter's transform carries user units straight to mm.
        renderer.setViewBox(placement.viewBox);
        // The painter lives in this block, so it ends before the records are read.
        QPainter painter(&device);
        renderer.render(&painter, placement.target);
    }
    const RecordingEngine& rec = device.engine;

    // Layers by colour in order of first appearance, further colours on 7.
    std::vector<QRgb> colours;
    // Alpha is dropped. The first eight distinct colours get layers 0 to 7 in the order met, and
    // any further colour shares layer 7; a ninth colour, for example, goes on 7.
    auto layerOf = [&](QRgb c) -> std::uint8_t {
        c &= 0xFFFFFFu;
        auto it = std::find(colours.begin(), colours.end(), c);
        if (it == colours.end()) {
            if (colours.size() < 8) colours.push_back(c);
            it = std::find(colours.begin(), colours.end(), c);
            if (it == colours.end()) return 7;
        }
        return static_cast<std::uint8_t>(it - colours.begin());
    };
    ShapeSink sink(shapes, progress);
    // Y up from the page's lower edge; without a page height, from the
    // drawing's own lower edge.
    double top = placement.pageHeight;
    // Without a page height, top is the largest Y drawn (at least 0). The drawing's lowest point
    // then lands at Y = 0 after the flip y' = top - y.
    if (!(top > 0.0)) {
        top = 0.0;
        for (const Record& r : rec.records)
            for (const auto& line : r.lines)
                for (const PointD& p : line) top = std::max(top, p.Y);
    }
    for (const Record& r : rec.records) {
        const std::uint8_t layer = layerOf(r.colour);
        for (const auto& line : r.lines) {
            if (line.size() < 2) continue;
            const std::string_view kind = r.kind;
            // Each polyline is fed as consecutive segments whose from point is the previous
            // vertex, so the sink extends it instead of splitting it. kind points to a literal, as
            // the sink requires.
            sink.moveTo({line[0].X, top - line[0].Y}, layer, kind);
            for (std::size_t i = 1; i < line.size(); ++i)
                sink.lineTo({line[i - 1].X, top - line[i - 1].Y}, {line[i].X, top - line[i].Y},
                            layer, kind);
            sink.finish();
            if (sink.full()) break;
        }
        if (sink.full()) break;
    }
    sink.finish();
    // Shapes appended before the limit was hit stay in the table even when TooLarge is returned.
    return rec.full || sink.full() ? ReadProblem::TooLarge : ReadProblem::None;
}

}  // namespace lasmira::svg

namespace lasmira {

ReadProblem GeometryService::ImportSvg(const std::filesystem::path& path,
                                       std::vector<Shape>& shapes, const ProgressFn& progress,
                                       ImportReport* report) {
    // Reading one byte past the limit shows that a file is over the limit without reading all of
    // it.
    const auto bytes = readFileBytes(path, svg::MaxSvgFileBytes + 1);
    if (!bytes) return ReadProblem::Unreadable;
    if (bytes->size() > svg::MaxSvgFileBytes) return ReadProblem::TooLarge;
    return svg::importSvg(*bytes, shapes, progress, report);
}

}  // namespace lasmira

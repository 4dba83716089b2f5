// SVG import: units and viewBox to millimetres, nested transforms and use,
// curves by the chord rule, layers by colour, what is left out, and files
// that are not drawings. The drawings are written here.
#include "geometry/svg/svg_import.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "geometry/curves.h"
#include "geometry/dxf/dxf_import.h"

using namespace lasmira;

namespace {

// The import's result plus the bounding box of all its points. The box starts inverted at plus and
// minus 1e300 so the first point sets both ends, and it stays inverted when nothing was drawn.
struct Imported {
    ReadProblem problem = ReadProblem::None;
    // Index 0 holds an empty Shape, so a result with nothing drawn has size 1 and each drawn shape
    // adds one.
    std::vector<Shape> shapes{Shape{}};
    ImportReport report;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
};

// Reads the text's bytes in place through a span and imports them with default options, asking for
// a report.
Imported import(const std::string& svg) {
    Imported r;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(svg.data()),
                                              svg.size());
    r.problem = svg::importSvg(bytes, r.shapes, {}, &r.report);
    // Shapes are walked from 1, past the empty one, and each shape's points from 1 to PointCount.
    for (std::size_t n = 1; n < r.shapes.size(); ++n)
        for (std::int32_t i = 1; i <= r.shapes[n].PointCount; ++i) {
            const PointD& p = r.shapes[n].Points[static_cast<std::size_t>(i)];
            r.minX = std::min(r.minX, p.X);
            r.maxX = std::max(r.maxX, p.X);
            r.minY = std::min(r.minY, p.Y);
            r.maxY = std::max(r.maxY, p.Y);
        }
    return r;
}

// Declares the SVG namespace and the xlink one, so bodies can use both xlink:href and plain href.
std::string doc(const std::string& rootAttributes, const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" " +
           rootAttributes + ">" + body + "</svg>";
}

// Looks a name up in the report's pairs; a name never counted gives 0, the same as one counted
// zero times.
std::int64_t countOf(const ImportReport::Counts& counts, const std::string& name) {
    for (const auto& [k, v] : counts)
        if (k == name) return v;
    return 0;
}

}  // namespace

// Each length is one inch, 25.4 mm: 96 user units or px, 72 pt, 6 pc. Spaces around the number, an
// exponent and a leading plus are accepted; a percentage, em, a unit with no number, an empty text
// and an unknown unit give no value.
TEST(SvgUnits, lengthsInEveryUnitBecomeMillimetres) {
    const struct {
        const char* text;
        double mm;
    } cases[] = {{"96", 25.4},   {"96px", 25.4}, {"25.4mm", 25.4},  {"2.54cm", 25.4}, {"1in", 25.4},
                 {"72pt", 25.4}, {"6pc", 25.4},  {" 1e1mm ", 10.0}, {"+3mm", 3.0}};
    for (const auto& c : cases) {
        const auto mm = svg::lengthToMm(c.text);
        ASSERT_TRUE(mm) << c.text;
        EXPECT_NEAR(*mm, c.mm, 1e-9) << c.text;
    }
    for (const char* bad : {"50%", "2em", "mm", "", "1furlong"})
        EXPECT_FALSE(svg::lengthToMm(bad)) << bad;
}

// Each case gives the rectangle's box after the page mapping, with Y flipped against the page
// height. First case: one unit per mm, so the rectangle's y 10..15 becomes 50 - 15 .. 50 - 10 =
// 35..40. Second: 1000 units over 100 mm make 0.1 mm per unit, so x 100..300 becomes 10..30. Meet
// on a 200 x 100 page scales the 100-unit box by min(2, 1) = 1 and centres it at 50..150; none
// scales x by 2 and y by 1.
TEST(SvgUnits, thePageMapsUserUnitsToMillimetresWithYUpFromItsLowerEdge) {
    const struct {
        const char* root;
        const char* rect;
        double minX, minY, maxX, maxY;
    } cases[] = {
        {R"svg(width="100mm" height="50mm" viewBox="0 0 100 50")svg",
         R"svg(x="10" y="10" width="20" height="5")svg", 10, 35, 30, 40},
        {R"svg(width="10cm" height="5cm" viewBox="0 0 1000 500")svg",
         R"svg(x="100" y="100" width="200" height="50")svg", 10, 35, 30, 40},
        {R"svg(width="4in" height="2in" viewBox="0 0 4 2")svg",
         R"svg(x="1" y="0.5" width="1" height="1")svg", 25.4, 12.7, 50.8, 38.1},
        {R"svg(width="72pt" height="72pt" viewBox="0 0 72 72")svg",
         R"svg(width="36" height="72")svg", 0, 0, 12.7, 25.4},
        // No viewBox: user units are px at 96 per inch.
        {R"svg(width="96" height="96")svg", R"svg(width="48" height="96")svg", 0, 0, 12.7, 25.4},
        {R"svg(width="1in" height="1in")svg", R"svg(width="48" height="48")svg", 0, 12.7, 12.7,
         25.4},
        // A viewBox alone: its size in px.
        {R"svg(viewBox="0 0 96 96")svg", R"svg(width="96" height="48")svg", 0, 12.7, 25.4, 25.4},
        // Aspect kept (xMidYMid meet): a square box centred on a wide page.
        {R"svg(width="200mm" height="100mm" viewBox="0 0 100 100")svg",
         R"svg(width="100" height="100")svg", 50, 0, 150, 100},
        {R"svg(width="200mm" height="100mm" viewBox="0 0 100 100" preserveAspectRatio="none")svg",
         R"svg(width="100" height="100")svg", 0, 0, 200, 100},
        {R"svg(width="200mm" height="100mm" viewBox="0 0 100 100" preserveAspectRatio="xMinYMin")svg",
         R"svg(width="100" height="100")svg", 0, 0, 100, 100},
        // The viewBox origin is the page's corner.
        {R"svg(width="50mm" height="50mm" viewBox="-25 -25 50 50")svg",
         R"svg(x="-5" y="-5" width="10" height="10")svg", 20, 20, 30, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        const Imported r = import(doc(c.root, std::string("<rect ") + c.rect + "/>"));
        ASSERT_EQ(r.problem, ReadProblem::None);
        // The empty shape plus the one rectangle.
        ASSERT_EQ(r.shapes.size(), 2u);
        EXPECT_NEAR(r.minX, c.minX, 1e-9);
        EXPECT_NEAR(r.minY, c.minY, 1e-9);
        EXPECT_NEAR(r.maxX, c.maxX, 1e-9);
        EXPECT_NEAR(r.maxY, c.maxY, 1e-9);
    }
}

TEST(SvgStructure, nestedTransformsAndUseArePlacedWhereTheyAreDrawn) {
    const std::string page = R"svg(width="200mm" height="200mm" viewBox="0 0 200 200")svg";
    // rotate(90) takes the 10 x 5 rectangle to x -5..0, y 0..10; scale(2)
    // doubles it; translate moves it to x 0..10, y 20..40 (Y down).
    const Imported nested = import(doc(page, R"svg(
        <g transform="translate(10,20)"><g transform="scale(2)"><g transform="rotate(90)">
          <rect width="10" height="5"/></g></g></g>)svg"));
    ASSERT_EQ(nested.problem, ReadProblem::None);
    EXPECT_NEAR(nested.minX, 0, 1e-9);
    EXPECT_NEAR(nested.maxX, 10, 1e-9);
    // The 200 mm page flips y 20..40 to 200 - 40 .. 200 - 20, that is 160..180.
    EXPECT_NEAR(nested.minY, 160, 1e-9);
    EXPECT_NEAR(nested.maxY, 180, 1e-9);

    // A symbol drawn twice through use, once moved by x/y and once by a
    // matrix; the definition itself is not drawn.
    const Imported used = import(doc(page, R"svg(
        <defs><path id="p" d="M0,0 L10,0 L10,10 Z"/></defs>
        <use xlink:href="#p" x="50" y="50"/>
        <g transform="matrix(1,0,0,1,100,0)"><use href="#p" transform="scale(3)"/></g>)svg"));
    // The first use moves the square to x and y 50..60, flipped to y 140..150; the second scales
    // it to 0..30 and the group shifts x by 100, giving x 100..130 and y 170..200 after the flip.
    ASSERT_EQ(used.problem, ReadProblem::None);
    // The empty shape plus one shape for each use; the definition adds none.
    ASSERT_EQ(used.shapes.size(), 3u);
    EXPECT_NEAR(used.minX, 50, 1e-9);
    EXPECT_NEAR(used.maxX, 130, 1e-9);
    EXPECT_NEAR(used.minY, 140, 1e-9);  // 200 - 60
    EXPECT_NEAR(used.maxY, 200, 1e-9);
    // The path is counted once although it is drawn through two uses.
    EXPECT_EQ(countOf(used.report.read, "use"), 2);
    EXPECT_EQ(countOf(used.report.read, "path"), 1);
}

TEST(SvgCurves, circlesArcsAndBeziersFollowTheChordRule) {
    const std::string page = R"svg(width="100mm" height="100mm" viewBox="0 0 100 100")svg";
    // A circle scaled up by its group keeps its exact radius at every vertex.
    const Imported circle = import(doc(page, R"svg(<g transform="scale(4)">
        <circle cx="12.5" cy="12.5" r="10" fill="none" stroke="black"/></g>)svg"));
    // One unit per mm, so scale(4) puts the centre at (50, 50), which the flip keeps at 100 - 50 =
    // 50, and the radius at 40.
    ASSERT_EQ(circle.shapes.size(), 2u);
    const Shape& c = circle.shapes[1];
    EXPECT_EQ(c.Kind, "Circle");
    const double cx = 50, cy = 50, r = 40;
    for (std::int32_t i = 1; i <= c.PointCount; ++i) {
        const PointD& p = c.Points[static_cast<std::size_t>(i)];
        EXPECT_NEAR(std::hypot(p.X - cx, p.Y - cy), r, 1e-9);
    }
    // Chord sagitta within the tolerance, closed on the first vertex.
    const double step = curves::TwoPi / (c.PointCount - 1);
    EXPECT_LE(r * (1 - std::cos(step / 2)), curves::ChordTolerance + 1e-12);
    // Compared exactly, so the last vertex must equal the first bit for bit.
    EXPECT_EQ(c.Points[1].X, c.Points[static_cast<std::size_t>(c.PointCount)].X);
    EXPECT_EQ(c.Points[1].Y, c.Points[static_cast<std::size_t>(c.PointCount)].Y);

    // A cubic: every point of the true curve lies within the tolerance of
    // the polyline.
    const Imported cubic = import(
        doc(page, R"svg(<path d="M10,90 C10,10 90,10 90,90" fill="none" stroke="red"/>)svg"));
    ASSERT_EQ(cubic.shapes.size(), 2u);
    const Shape& b = cubic.shapes[1];
    ASSERT_GT(b.PointCount, 10);
    // The true curve in closed form from the path's four control points, flipped into page
    // millimetres by 100 - y.
    auto bezier = [](double t) {
        const double u = 1 - t;
        const double x = u * u * u * 10 + 3 * u * u * t * 10 + 3 * u * t * t * 90 + t * t * t * 90;
        const double y = u * u * u * 90 + 3 * u * u * t * 10 + 3 * u * t * t * 10 + t * t * t * 90;
        return PointD{x, 100 - y};
    };
    double worst = 0;
    // Takes 2001 samples along t and, for each, its distance to the nearest segment of the
    // polyline; worst keeps the largest of these.
    for (int k = 0; k <= 2000; ++k) {
        const PointD q = bezier(k / 2000.0);
        double best = 1e300;
        for (std::int32_t i = 1; i < b.PointCount; ++i) {
            const PointD& a = b.Points[static_cast<std::size_t>(i)];
            const PointD& e = b.Points[static_cast<std::size_t>(i + 1)];
            const double dx = e.X - a.X, dy = e.Y - a.Y;
            // Projects q onto the segment's line, 0 at a and 1 at e; clamping to 0..1 sends
            // projections outside the segment to its nearer end.
            const double t =
                std::clamp(((q.X - a.X) * dx + (q.Y - a.Y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            best = std::min(best, std::hypot(q.X - a.X - t * dx, q.Y - a.Y - t * dy));
        }
        worst = std::max(worst, best);
    }
    EXPECT_LE(worst, curves::ChordTolerance * 1.05);

    // An elliptical arc reaches its far point: a half circle of radius 20.
    const Imported arc = import(
        doc(page, R"svg(<path d="M30,50 A20,20 0 0 1 70,50" fill="none" stroke="red"/>)svg"));
    // From (30, 50) to (70, 50) with radius 20 the arc is a half circle about (50, 50); its sweep
    // flag takes it through (50, 30) on the Y-down page, which the flip puts at y 70.
    ASSERT_EQ(arc.shapes.size(), 2u);
    // The 0.01 allows for the top of the arc falling between two vertices.
    EXPECT_NEAR(arc.maxY, 70, 0.01);
    EXPECT_NEAR(arc.minX, 30, 1e-9);
    EXPECT_NEAR(arc.maxX, 70, 1e-9);
}

// Layers number stroke colours in the order first seen, and a shape with no stroke gets a layer
// from its fill. The first rect's blue fill takes no layer because the rect has a stroke, so the
// later rgb(0,0,255) stroke is new and gets layer 2 after green.
TEST(SvgLayers, strokeColoursInOrderOfFirstAppearanceFillOnlyByFill) {
    std::string body = R"svg(
        <rect width="1" height="1" stroke="#ff0000" fill="blue"/>
        <rect x="2" width="1" height="1" fill="#00ff00"/>
        <rect width="1" height="1" stroke="red" fill="none"/>
        <line x1="0" y1="0" x2="5" y2="5" stroke="rgb(0,0,255)"/>
        <polyline points="0,0 5,0 5,5" stroke="black" fill="yellow"/>)svg";
    // Adds six strokes, #000010 to #000015, each a colour not seen before.
    for (int k = 0; k < 6; ++k)
        body += "<rect width=\"2\" height=\"2\" fill=\"none\" stroke=\"#0000" +
                std::to_string(10 + k) + "\"/>";
    const Imported r = import(doc(R"svg(width="10mm" height="10mm" viewBox="0 0 10 10")svg", body));
    ASSERT_EQ(r.problem, ReadProblem::None);
    std::vector<int> layers;
    // Starts at 1, past the empty shape: one layer for each drawn shape.
    for (std::size_t n = 1; n < r.shapes.size(); ++n) layers.push_back(r.shapes[n].Layer);
    // red, green (fill), red again, blue, black; then six more colours, the
    // last three sharing layer 7. The filled polyline is one shape, by its stroke.
    EXPECT_EQ(layers, (std::vector<int>{0, 1, 0, 2, 3, 4, 5, 6, 7, 7, 7}));
    // The line is the fourth element drawn, so it is shape 4.
    EXPECT_EQ(r.shapes[4].Kind, "Line");
    EXPECT_EQ(r.shapes[5].PointCount, 3);  // the open polyline stays open
}

// Text and image elements are dropped and counted under their own names, while the tspan is not
// counted at all because its text is skipped whole; the rect and circle inside the group are read.
TEST(SvgReport, textAndImagesAreLeftOutAndCounted) {
    const Imported r = import(doc(R"svg(width="10mm" height="10mm" viewBox="0 0 10 10")svg", R"svg(
        <text x="1" y="5">Hello<tspan>world</tspan></text>
        <text x="1" y="8">again</text>
        <image x="0" y="0" width="5" height="5" xlink:href="/etc/passwd"/>
        <g><rect width="3" height="3"/><circle cx="5" cy="5" r="2"/></g>)svg"));
    ASSERT_EQ(r.problem, ReadProblem::None);
    // The empty shape plus the rect and the circle.
    EXPECT_EQ(r.shapes.size(), 3u);
    EXPECT_EQ(countOf(r.report.skipped, "text"), 2);
    EXPECT_EQ(countOf(r.report.skipped, "image"), 1);
    EXPECT_EQ(countOf(r.report.skipped, "tspan"), 0);  // inside a skipped text
    EXPECT_EQ(countOf(r.report.read, "rect"), 1);
    EXPECT_EQ(countOf(r.report.read, "circle"), 1);
    EXPECT_EQ(r.report.format, "SVG");
}

TEST(SvgDamage, filesThatAreNoDrawingOrTooLargeAreRefused) {
    // Empty input, plain text and XML whose root is not svg are told apart.
    EXPECT_EQ(import("").problem, ReadProblem::Empty);
    EXPECT_EQ(import("hello").problem, ReadProblem::NotRecognised);
    EXPECT_EQ(import("<html><body/></html>").problem, ReadProblem::NotRecognised);
    const std::string whole =
        doc(R"svg(viewBox="0 0 10 10")svg",
            "<rect width=\"5\" height=\"5\"/><rect width=\"1\" height=\"1\"/>");
    // Dropping the last 30 characters cuts the document inside the second rect's tag, leaving
    // "<rec"; the import reports Truncated and keeps no shape, not even the complete first
    // rectangle.
    const Imported cut = import(whole.substr(0, whole.size() - 30));
    EXPECT_EQ(cut.problem, ReadProblem::Truncated);
    EXPECT_EQ(cut.shapes.size(), 1u);

    // Each level draws the one below ten times: 10^8 rectangles.
    std::string bomb = "<defs><rect id=\"l0\" width=\"1\" height=\"1\"/>";
    for (int level = 1; level <= 8; ++level) {
        bomb += "<g id=\"l" + std::to_string(level) + "\">";
        for (int k = 0; k < 10; ++k) bomb += "<use href=\"#l" + std::to_string(level - 1) + "\"/>";
        bomb += "</g>";
    }
    bomb += "</defs><use href=\"#l8\"/>";
    const Imported big = import(doc(R"svg(viewBox="0 0 10 10")svg", bomb));
    // Drawing l8 once would expand to 10^8 rectangles; the import reports TooLarge and keeps no
    // shape.
    EXPECT_EQ(big.problem, ReadProblem::TooLarge);
    EXPECT_EQ(big.shapes.size(), 1u);

    // A use that refers to itself draws nothing more.
    const Imported loop =
        import(doc(R"svg(viewBox="0 0 10 10")svg",
                   "<g id=\"a\"><rect width=\"1\" height=\"1\"/><use href=\"#a\"/></g>"));
    // Group a holds a rect and a use of a itself; the rect is drawn once, the self-use adds
    // nothing, and no problem is reported.
    EXPECT_EQ(loop.problem, ReadProblem::None);
    EXPECT_EQ(loop.shapes.size(), 2u);

    // An absurd page scale: a curve still ends in at most 2^16 pieces.
    const Imported huge =
        import(doc(R"svg(width="100mm" height="999999999999999950mm" viewBox="0 0 100 50")svg",
                   "<path d=\"M0 0 C 20 30 30 0 40 10\" stroke=\"red\" fill=\"none\"/>"));
    EXPECT_EQ(huge.problem, ReadProblem::None);
    ASSERT_EQ(huge.shapes.size(), 2u);
    // A curve of at most 2^16 pieces has at most 2^16 + 1 points.
    EXPECT_LE(huge.shapes[1].PointCount, (1 << 16) + 1);
}

// Hand-made SVGs against their DXF twins written by ezdxf
// (tools/svg_dxf_twins.py): millimetres, inches, px with nested transforms,
// centimetres with a cubic; the same extents within 0.01 mm.
TEST(SvgTwins, extentsAgreeWithDxfTwinsWrittenByEzdxf) {
    namespace fs = std::filesystem;
    // The twins come from a Python script, so without python3 or the ezdxf module the test is
    // skipped instead of failed.
    const std::string python = "/usr/bin/python3";
    if (!fs::exists(python) ||
        std::system((python + " -c 'import ezdxf' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "ezdxf is not installed";
    // Naming the directory by the process id keeps concurrent runs from sharing files.
    const fs::path dir =
        fs::temp_directory_path() / ("lasmira_svg_twins_" + std::to_string(::getpid()));
    // The script writes the twin files into dir and prints each base name on its own line; its
    // error output is discarded.
    const std::string cmd =
        python + " " + LASMIRA_TOOLS_DIR + "/svg_dxf_twins.py '" + dir.string() + "' 2>/dev/null";
    // popen is paired with pclose as the deleter, so the pipe is closed on every way out of the
    // test.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::vector<std::string> names;
    std::array<char, 256> line{};
    while (std::fgets(line.data(), static_cast<int>(line.size()), pipe.get())) {
        std::string n(line.data());
        while (!n.empty() && (n.back() == '\n' || n.back() == '\r')) n.pop_back();
        if (!n.empty()) names.push_back(n);
    }
    // pclose waits for the script to exit, so its files are complete before they are read.
    pipe.reset();
    // One name for each of the four drawings.
    ASSERT_EQ(names.size(), 4u);
    const auto bytesOf = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Each name gives a .svg file and a .dxf file in dir.
        const std::vector<std::uint8_t> svgBytes = bytesOf(dir / (name + ".svg"));
        const Imported s = import(std::string(svgBytes.begin(), svgBytes.end()));
        ASSERT_EQ(s.problem, ReadProblem::None);
        std::vector<Shape> shapes{Shape{}};
        // The DXF goes into a fresh list with its own empty shape at index 0, so size 1 would mean
        // nothing was read.
        dxf::importDxf(bytesOf(dir / (name + ".dxf")), shapes);
        ASSERT_GT(shapes.size(), 1u);
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        for (std::size_t n = 1; n < shapes.size(); ++n)
            for (std::int32_t i = 1; i <= shapes[n].PointCount; ++i) {
                const PointD& p = shapes[n].Points[static_cast<std::size_t>(i)];
                minX = std::min(minX, p.X);
                maxX = std::max(maxX, p.X);
                minY = std::min(minY, p.Y);
                maxY = std::max(maxY, p.Y);
            }
        // The two imports must agree within 0.01 mm at each side of the box.
        EXPECT_NEAR(s.minX, minX, 0.01);
        EXPECT_NEAR(s.minY, minY, 0.01);
        EXPECT_NEAR(s.maxX, maxX, 0.01);
        EXPECT_NEAR(s.maxY, maxY, 0.01);
    }
    fs::remove_all(dir);
}

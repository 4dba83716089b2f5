/*
 * Drives the main window's planning commands through its actions, tool-bar buttons and canvas
 * calls, then checks the document, the tree and the pixels of the drawn canvas. Each test builds
 * shapes with appendShape (square() gives a closed five-point outline). It then calls
 * showDrawing() to rebuild the tree, store the extent, fit and draw, and fires commands with
 * trigger(), which settles the event loop after each one. The pixel checks read the canvas image
 * and count rows in a layer entry's colour, so they depend on the fit-to-view scale set in
 * showDrawing().
 */
#include "ui/planning_commands.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <cmath>
#include <set>

#include "canvas/canvas.h"
#include "model/tree_layout.h"
#include "ui/canvas_widget.h"
#include "ui/file_commands.h"
#include "ui/layer_colors.h"
#include "ui/ordering_commands.h"
#include "window_fixture.h"

namespace lasmira::test {
namespace {

// Helpers over WindowTest's ws_ and win_; every helper reads or changes the same ws_.Doc and
// ws_.Tree that the commands act on.
class PlanningCommandsTest : public WindowTest {
protected:
    // Appends a closed polyline whose last point repeats the first, with its lower-left corner at
    // (x, y), and returns the new shape's number; square(60, 0, 40) spans x 60 to 100.
    std::int32_t square(double x, double y, double side, std::uint8_t layer = 0) {
        return appendShape(ws_.Doc,
                           {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}},
                           layer, "Polyline", true);
    }
    // The tree is rebuilt and the extent is stored in the document before FitView and DrawAll run,
    // so the render uses the view scale that the pixel checks read back.
    void showDrawing() {
        rebuildTreeFull(ws_.Tree, ws_.Doc, ws_.Config.RootOrder);
        Extent e;
        win_->canvas().ComputeDrawingExtent(e);
        ws_.Doc.DrawingExtent = e;
        win_->FitView();
        win_->DrawAll();
        settle();
    }
    void trigger(const char* name) {
        QAction* a = win_->action(QString::fromLatin1(name));
        // A fatal assertion in a void helper returns only from trigger(), not from the test; the
        // name is streamed so a missing action can be told apart.
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
        settle();
    }
    // The canvas rows holding pixels of layer entry `entry`'s colour.
    std::set<int> rowsInColourOf(int entry) {
        const QImage img = win_->canvasWidget()->image().convertToFormat(QImage::Format_RGB32);
        // Alpha is forced opaque on both sides so only RGB is compared; the match is exact, so
        // blended edge pixels of another shade are not counted.
        const QRgb want =
            layerColor(ws_.Layers[static_cast<std::size_t>(entry)].Color).rgb() | 0xFF000000u;
        std::set<int> rows;
        for (int y = 0; y < img.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if ((line[x] | 0xFF000000u) == want) {
                    rows.insert(y);
                    // One matching pixel is enough to count a row, so vertical edges count here,
                    // unlike in filledRowsOf.
                    break;
                }
        }
        return rows;
    }
    // The rows with a run of the entry's colour: scan lines and the
    // horizontal edges of outlines (a vertical edge adds a pixel or two).
    std::set<int> filledRowsOf(int entry) {
        const QImage img = win_->canvasWidget()->image().convertToFormat(QImage::Format_RGB32);
        const QRgb want =
            layerColor(ws_.Layers[static_cast<std::size_t>(entry)].Color).rgb() | 0xFF000000u;
        std::set<int> rows;
        for (int y = 0; y < img.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            int n = 0;
            for (int x = 0; x < img.width(); ++x) n += (line[x] | 0xFF000000u) == want;
            // The threshold of 20 matching pixels keeps horizontal runs and drops rows where a
            // vertical edge adds only one or two pixels.
            if (n >= 20) rows.insert(y);
        }
        return rows;
    }
    // Keys of the tree children of the node found by `key`, in the tree's child order.
    std::vector<std::string> children(const char* key) {
        std::vector<std::string> out;
        for (NodeId c : ws_.Tree.children(ws_.Tree.find(key))) out.push_back(ws_.Tree.node(c).Key);
        return out;
    }
    std::uint8_t flags(std::int32_t n) { return ws_.Doc.Shapes[static_cast<std::size_t>(n)].Flags; }
};

// Turns two selected squares into one engraving object on layer entry 9, checks its node, member
// flags and scan-line rendering, then saves, reopens and deletes it.
TEST_F(PlanningCommandsTest, engravingObjectFromTwoSquaresIsShownSavedAndReopened) {
    shown();
    ws_.Config.EngraveStepUnit = 0.01;
    ws_.Layers[9].Density = 100;  // 1 mm between scan lines
    ws_.Layers[9].Color = makeColor(0, 160, 0);
    // Colours are reloaded after the layer colour changes and before anything is drawn, so the
    // render uses the colour the pixel helpers look for.
    win_->LoadColor();
    square(0, 0, 40);
    square(60, 0, 40);
    showDrawing();

    trigger("mnuEditSelectAll");
    ASSERT_EQ(ws_.Doc.SelectionCount(), 2);
    trigger("mnuOptionELayer2");  // "雕刻层1"

    // The single object lives at index 1, and its node V1 is the only child of E9.
    ASSERT_EQ(ws_.Doc.EngraveObjectCount(), 1);
    EXPECT_EQ(ws_.Doc.EngraveObjects[1].Layer, 9);
    EXPECT_EQ(children("E9"), std::vector<std::string>{"V1"});
    EXPECT_EQ(ws_.Doc.SelectionCount(), 0);
    // Both squares end up shielded and hidden but no longer selected, and each one's tree icon
    // becomes S6.
    for (std::int32_t n : {1, 2}) {
        EXPECT_EQ(flags(n) & (ShapeShielded | ShapeHidden | ShapeSelected),
                  ShapeShielded | ShapeHidden);
        EXPECT_EQ(ws_.Tree.node(ws_.Tree.find(shapeKey(n))).Image, "S6");
    }
    // 40 mm at 1 mm: the new object's forty scan lines are drawn at once, one
    // canvas row each at this scale.
    const double pxPerLine = ws_.Doc.ViewScale * 1.0;
    // At 1.5 px or more per millimetre, neighbouring scan lines fall on separate rows, so counting
    // rows counts lines.
    ASSERT_GT(pxPerLine, 1.5);
    // With the outline's top and bottom edges (a row or two each).
    EXPECT_GE(filledRowsOf(9).size(), 40u);
    // 40 scan lines plus up to two rows for each of the two horizontal edges gives the upper bound
    // of 44.
    EXPECT_LE(filledRowsOf(9).size(), 44u);

    // A redraw removes them but keeps the object's outline in its layer's
    // colour (the members are hidden); F7 on the selected object brings the
    // scan lines back.
    win_->DrawAll();
    settle();
    const std::set<int> outline = filledRowsOf(9);
    EXPECT_GE(outline.size(), 2u);
    EXPECT_LE(outline.size(), 4u);
    // Each 40 mm vertical edge spans about 40 × pxPerLine rows; the 2 rows of slack absorb
    // rounding at its ends.
    EXPECT_GT(rowsInColourOf(9).size(), 40 * pxPerLine - 2);  // the vertical edges
    // Clicking V1 in the ordering tree selects the engraving object, which the F7 action then
    // redraws with its scan lines.
    win_->findChild<OrderingCommands*>()->nodeClick(QStringLiteral("V1"));
    ASSERT_EQ(ws_.Doc.EngraveSelectionCount(), 1);
    trigger("mnuSeeScreen");
    std::set<int> rows;
    // Outline rows are removed so that only scan-line rows remain to be counted.
    for (int y : filledRowsOf(9))
        if (!outline.count(y)) rows.insert(y);
    ASSERT_EQ(rows.size(), 40u);
    // Evenly spaced, one pitch apart.
    EXPECT_NEAR(*rows.rbegin() - *rows.begin(), 39 * pxPerLine, 1.0);

    // Save as a native drawing and open it again.
    const QString file = dir_.filePath(QStringLiteral("engraved.qxl"));
    // The injected dialog returns the target path, so Save As runs without a modal file dialog.
    win_->fileCommands().setFileDialog([&](const FileDialogSpec&) { return file; });
    trigger("mnuFileSaveAs");
    win_->FileOpen(file);
    settle();
    ASSERT_EQ(ws_.Doc.EngraveObjectCount(), 1);
    const EngraveObject& back = ws_.Doc.EngraveObjects[1];
    EXPECT_EQ(back.Layer, 9);
    // The reloaded member list is expected as a leading 0 followed by the two squares' numbers.
    EXPECT_EQ(back.Members, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(children("E9"), std::vector<std::string>{"V1"});
    for (std::int32_t n : {1, 2})
        EXPECT_EQ(flags(n) & (ShapeShielded | ShapeHidden), ShapeShielded | ShapeHidden);
    // V1 is selected again on the reopened document before its scan lines are drawn.
    win_->findChild<OrderingCommands*>()->nodeClick(QStringLiteral("V1"));
    trigger("mnuSeeScreen");
    EXPECT_GE(filledRowsOf(9).size(), 40u);
    EXPECT_LE(filledRowsOf(9).size(), 44u);

    // Deleting it through the tool bar leaves the squares hidden until unshielded.
    win_->buttonClick(QStringLiteral("UnEngraving"));
    // Deleting the object keeps slot 1 with bit 0x01 of its Flags set and removes V1 from under
    // E9.
    EXPECT_EQ(ws_.Doc.EngraveObjects[1].Flags & 0x01, 0x01);
    EXPECT_TRUE(children("E9").empty());
    EXPECT_EQ(flags(1) & (ShapeShielded | ShapeHidden), ShapeHidden);
}

// Groups two squares from layers 0 and 3, shields and unshields one through the menus, then
// smooths a 36-gon and a square together.
TEST_F(PlanningCommandsTest, groupShieldUnshieldAndSmoothFromTheMenusAndButtons) {
    shown();
    const std::int32_t a = square(0, 0, 10, 0);
    const std::int32_t b = square(20, 0, 10, 3);
    std::vector<PointD> polygon;
    // Points at 10° steps trace a circle of radius 20 centred on (50, 0); k = 36 lands back on the
    // k = 0 point.
    for (int k = 0; k <= 36; ++k)
        polygon.push_back({50 + 20 * std::cos(k * M_PI / 18), 20 * std::sin(k * M_PI / 18)});
    const std::int32_t c = appendShape(ws_.Doc, polygon, 1, "Polyline", false);
    showDrawing();

    // b is selected before a, yet the members are expected as {a, b}, that is, in shape-number
    // order and not in selection order.
    win_->canvas().SelectShape(b);
    win_->canvas().SelectShape(a);
    win_->buttonClick(QStringLiteral("Group"));
    // With members on two different layers, the group is expected in the MixLayer slot as its
    // first group.
    ASSERT_EQ(ws_.Doc.Groups[MixLayer].LastGroup, 0);
    EXPECT_EQ(ws_.Doc.Groups[MixLayer].Groups[0].Members, (std::vector<std::int32_t>{a, b}));
    EXPECT_TRUE(children("C3").empty());
    EXPECT_EQ(ws_.Doc.SelectionCount(), 0);

    // The "CLayer" pop-up's shield item, then the menu's unshield.
    win_->canvas().SelectShape(a);
    trigger("mnushield1");
    EXPECT_EQ(flags(a) & (ShapeShielded | ShapeHidden), ShapeShielded | ShapeHidden);
    EXPECT_EQ(ws_.Tree.node(ws_.Tree.find(shapeKey(a))).Image, "S6");
    // SelectShielded brings the shielded shape back into the selection, so exactly one shape is
    // selected for Unshield_Layer to act on.
    win_->canvas().SelectShielded();
    ASSERT_EQ(ws_.Doc.SelectionCount(), 1);
    win_->Unshield_Layer();
    EXPECT_EQ(flags(a) & (ShapeShielded | ShapeHidden), 0);
    EXPECT_EQ(ws_.Tree.node(ws_.Tree.find(shapeKey(a))).Image, "S1");

    // The 36-gon turns by 10° at each vertex (interior angle 170°) while the square has 90°
    // corners; with these settings only the polygon is expected to gain points.
    ws_.Config.SmoothMinAngle = 120;
    ws_.Config.SmoothMaxDeviation = 0.5f;
    win_->canvas().SelectShape(c);
    win_->canvas().SelectShape(a);
    win_->buttonClick(QStringLiteral("Smooth"));
    EXPECT_GT(ws_.Doc.Shapes[static_cast<std::size_t>(c)].PointCount, 37);
    EXPECT_EQ(ws_.Doc.Shapes[static_cast<std::size_t>(a)].PointCount, 5);  // corners only
}

// Opening a DST drawing smooths every shape when "DST打开自动圆滑" is on.
TEST_F(PlanningCommandsTest, dstDrawingsAreSmoothedOnOpenWhenTheSettingIsOn) {
    // The sample comes from the fixtures directory, and the test is skipped rather than failed
    // when the file is absent.
    const QString sample = QString::fromUtf8(LASMIRA_FIXTURES_DIR) + "/dst/emb-Star.dst";
    if (!QFileInfo::exists(sample)) GTEST_SKIP() << "no sample DST file";
    shown();
    ws_.Config.SmoothMinAngle = 135;
    ws_.Config.SmoothMaxDeviation = 0.1f;
    std::int64_t plain = 0, smoothed = 0;
    // The same file is opened with the setting off (0) and on (-1); the ternary below files any
    // nonzero setting as smoothed.
    for (std::int16_t setting : {0, -1}) {
        ws_.Config.DstAutoSmooth = setting;
        win_->FileOpen(sample);
        settle();
        ASSERT_GT(ws_.Doc.ShapeCount(), 0);
        std::int64_t vertices = 0;
        // Shape numbers run from 1 to ShapeCount, and deleted slots are skipped so only live
        // vertices are summed.
        for (std::int32_t n = 1; n <= ws_.Doc.ShapeCount(); ++n)
            if (!(flags(n) & ShapeDeleted))
                vertices += ws_.Doc.Shapes[static_cast<std::size_t>(n)].PointCount;
        (setting ? smoothed : plain) = vertices;
    }
    EXPECT_GT(smoothed, plain);  // its gentle curves get denser
}

// A smoothing changes the drawing: the caption shows it, as after any edit.
TEST_F(PlanningCommandsTest, smoothingMarksTheOpenDrawingModified) {
    shown();
    // HP-GL: pen up to (800, 0), then pen down through 36 points on a circle of 800 units; at 40
    // units per millimetre that is 20 mm.
    QString plt = QStringLiteral("IN;PU800,0;PD");  // a 36-gon of radius 20 mm
    for (int k = 1; k <= 36; ++k)
        plt += QStringLiteral("%1,%2%3")
                   .arg(std::lround(800 * std::cos(k * M_PI / 18)))
                   .arg(std::lround(800 * std::sin(k * M_PI / 18)))
                   .arg(k < 36 ? "," : ";PU;\n");
    const QString file = dir_.filePath(QStringLiteral("round.plt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(plt.toLatin1());
    f.close();
    win_->FileOpen(file);
    settle();
    ASSERT_EQ(ws_.Doc.ShapeCount(), 1);
    // A freshly opened drawing has no trailing '*' in its caption, so the later check can only
    // pass through the smoothing.
    ASSERT_FALSE(win_->windowTitle().endsWith('*'));

    ws_.Config.SmoothMinAngle = 120;
    ws_.Config.SmoothMaxDeviation = 0.5f;
    win_->canvas().SelectShape(1);
    win_->buttonClick(QStringLiteral("Smooth"));
    ASSERT_GT(ws_.Doc.Shapes[1].PointCount, 37);
    // The caption may change only after queued events run, so it is polled in 20 ms steps for up
    // to 5 s.
    for (int waited = 0; waited < 5000 && !win_->windowTitle().endsWith('*'); waited += 20)
        QTest::qWait(20);
    EXPECT_TRUE(win_->windowTitle().endsWith('*')) << win_->windowTitle().toStdString();
}

}  // namespace
}  // namespace lasmira::test

/*
 * Drives DocumentWorkflow through new, open, import and save against a RecordingHost that answers
 * every message with Ok, and WorkflowHooks lambdas that count or record each call, with a fresh
 * temporary folder as the data directory for each fixture test. Free helpers are tested on their
 * own: the format chosen from a file name, the proposed base name, the summary text and the
 * recent-file list. Damaged files are built in memory by DXF, DST and BMP generators and by the
 * native and WXZ encoders, then cut short, to check what an open keeps and reports. The
 * runInBackground hook runs background reading and sorting at once, on the calling thread.
 */
#include "document/workflow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "document/layer_file.h"
#include "document/native_file.h"
#include "document/wxz_file.h"
#include "geometry/bitmap.h"
#include "model/tree_layout.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace lasmira {
namespace {

namespace fs = std::filesystem;

class RecordingHost : public Host {
public:
    // Records each text and answers Ok, so any question the workflow asks goes ahead without a
    // dialog.
    Answer message(const std::string& text, MessageButtons, MessageIcon) override {
        messages.push_back(text);
        return Answer::Ok;
    }
    void progress(const std::string& text) override { progressTexts.push_back(text); }
    void processEvents() override {}
    void redrawAll() override { ++redraws; }
    // Always 0, so no result depends on elapsed time.
    std::int64_t nowMs() override { return 0; }

    std::vector<std::string> messages;
    std::vector<std::string> progressTexts;
    int redraws = 0;
};

// The sort with scheme 0: one group per shape in the order of the work lists.
void oneGroupPerShape(Workspace& ws, Host&, std::uint8_t) {
    // Walks every work list; index 0 of a list is skipped here as everywhere the tests read a
    // list, so each starts at 1.
    for (int l = 0; l < GroupListCount; ++l) {
        const auto& list = ws.Doc.Lists[static_cast<std::size_t>(l)];
        for (std::size_t i = 1; i < list.size(); ++i) ws.Doc.appendGroup(l, list[i]);
    }
    // The tree is rebuilt so the new groups appear under their roots in RootOrder.
    rebuildTreeFull(ws.Tree, ws.Doc, ws.Config.RootOrder);
}

std::string u8(const fs::path& p) {
    // Copied byte by byte, so the result is the UTF-8 form whether u8string returns std::string or
    // std::u8string.
    const auto s = p.u8string();
    return std::string(s.begin(), s.end());
}

// The vertices of the live shapes in cutting order.
std::vector<std::vector<PointD>> cuttingOrderVertices(const Document& d) {
    // Walks each layer's groups from 0 up to LastGroup inclusive and their members in order, which
    // is the cutting order.
    std::vector<std::vector<PointD>> out;
    for (const LayerGroups& lg : d.Groups)
        for (std::int32_t g = 0; g <= lg.LastGroup; ++g)
            for (std::int32_t n : lg.Groups[static_cast<std::size_t>(g)].Members) {
                const Shape& s = d.Shapes[static_cast<std::size_t>(n)];
                if (s.Flags & ShapeDeleted) continue;
                // Points[0] holds no vertex, since the first vertex of a line is Points[1], so
                // copying starts at begin() + 1.
                out.emplace_back(s.Points.begin() + 1, s.Points.end());
            }
    return out;
}

class WorkflowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name plus a random number keeps folders apart when tests run in parallel or an
        // earlier run left one behind.
        dir_ = fs::temp_directory_path() / (std::string("lasmira_flow_") + info->name() + "_" +
                                            std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        // DataDir is where the workflow looks for the layer file, so each test reads and writes
        // its own.
        ws.DataDir = dir_;
        ws.Config.TableWidth = 900;
        ws.Config.TableHeight = 600;
        // Scheme 2 is what the sortAfterOpen hook must receive after a foreign drawing is opened
        // or imported.
        ws.Config.SortScheme = 2;
        // The tree needs its root nodes before shapes can be added under them.
        clearTreeToRoots(ws.Tree, ws.Config.RootOrder);
        // Records the scheme, then groups the shapes, so a test can check both that a sort ran and
        // with which scheme.
        hooks.sortAfterOpen = [this](Workspace& w, Host& h, std::uint8_t scheme) {
            sortSchemes.push_back(scheme);
            oneGroupPerShape(w, h, scheme);
        };
        hooks.fitView = [this] { ++fits; };
        hooks.refreshColours = [this] { ++colourRefreshes; };
        hooks.clearSelection = [this] { ++deselections; };
        hooks.setCaption = [this](const std::string& c) { caption = c; };
        hooks.showSummary = [this](const std::string& s) { summary = s; };
        // Only the coordinates are kept; the last argument is ignored.
        hooks.startPlacement = [this](double x, double y, std::any) { placement = {x, y}; };
        hooks.showBitmapProperties = [this](std::int32_t i) { bitmapDialogs.push_back(i); };
    }
    // remove_all also deletes every file the test wrote.
    void TearDown() override { fs::remove_all(dir_); }

    // Each call gives a new workflow over the fixture's objects; the save target and recent list
    // belong to that workflow, not to ws.
    DocumentWorkflow flow() { return DocumentWorkflow(ws, geometry, host, hooks); }

    // A native drawing of two lines on layers 1 and 5 with its own layer table.
    fs::path nativeDrawing(const char* name) {
        // A separate Workspace keeps ws untouched.
        Workspace w;
        clearTreeToRoots(w.Tree, w.Config.RootOrder);
        appendShape(w.Doc, {{10, 20}, {30, 40}}, 1, "Line", false);
        appendShape(w.Doc, {{-5, 0}, {5, 0}, {5, 8}}, 5, "Polyline", false);
        // Matches the two shapes: x from -5 to 30, y from 0 to 40.
        w.Doc.DrawingExtent = {30, -5, 40, 0};
        // A speed no default has, to tell whether an open takes the file's layer table.
        for (LayerParams& p : w.Layers) p.MaxSpeed = 123;
        const fs::path file = dir_ / name;
        EXPECT_TRUE(writeNativeFile(file, w));
        return file;
    }

    // LASMIRA_FIXTURES_DIR is a compile-time definition; the tests using it skip when the folder
    // is missing.
    static fs::path fixtures() { return fs::path(LASMIRA_FIXTURES_DIR); }

    fs::path dir_;
    Workspace ws;
    GeometryService geometry;
    RecordingHost host;
    WorkflowHooks hooks;
    std::vector<std::uint8_t> sortSchemes;
    std::vector<std::int32_t> bitmapDialogs;
    int fits = 0, colourRefreshes = 0, deselections = 0;
    std::string caption, summary;
    PointD placement{-1, -1};
};

// ---------------------------------------------------------------------------
// Names and texts

TEST(WorkflowNames, extensionTestLooksAtTheLastThreeCharactersInAnyCase) {
    // Three-letter extensions match even without a dot; picture names also match png, jpg, jpeg
    // and gif, so "p.Jpeg" is Bmp while "p.mpeg" is not.
    const std::pair<const char*, DrawingFormat> cases[] = {
        {"a.QXL", DrawingFormat::Native},     {"a.qxl.bak", DrawingFormat::Other},
        {"C:\\d\\b.wxz", DrawingFormat::Wxz}, {"b.Dxf", DrawingFormat::Dxf},
        {"b.plt", DrawingFormat::Plt},        {"b.DST", DrawingFormat::Dst},
        {"b.bmp", DrawingFormat::Bmp},        {"drawingqxl", DrawingFormat::Native},
        {"b.dat", DrawingFormat::Other},      {"xl", DrawingFormat::Other},
        {"p.PNG", DrawingFormat::Bmp},        {"p.jpg", DrawingFormat::Bmp},
        {"p.Jpeg", DrawingFormat::Bmp},       {"p.mpeg", DrawingFormat::Other},
        {"p.gif", DrawingFormat::Bmp},        {"p.png.bak", DrawingFormat::Other},
        {"d.SVG", DrawingFormat::Svg}};
    for (const auto& [path, format] : cases)
        EXPECT_EQ(drawingFormatOf(std::string_view(path)), format) << path;
}

TEST(WorkflowNames, proposedBaseNameIsTheNameBeforeItsFirstDot) {
    // The base stops at the first dot of the last path component, which may follow a backslash;
    // with no dot there or nothing before it, the default is proposed.
    const std::pair<const char*, const char*> cases[] = {{"C:\\work\\panel.v2.qxl", "panel"},
                                                         {"/home/op/sign.dxf", "sign"},
                                                         {"C:\\work.d\\noext", "newQXL"},
                                                         {"C:\\work\\.hidden", "newQXL"},
                                                         {"", "newQXL"}};
    for (const auto& [target, base] : cases)
        EXPECT_EQ(proposedBaseName(target, NewQxlBaseName), base) << target;
    // The default is whatever the caller passes.
    EXPECT_EQ(proposedBaseName("", NewPltBaseName), "newPLT");
}

TEST(WorkflowNames, summaryGivesTheShapeCountAndTheExtentSides) {
    Document d;
    appendShape(d, {{0, 0}, {1, 1}}, 0, "Line", false);
    appendShape(d, {{0, 0}, {1, 1}}, 0, "Line", false);
    // Width 610 - 10 = 600 and height 400.5 - 0; a whole number prints without decimals.
    d.DrawingExtent = {610, 10, 400.5, 0};
    EXPECT_EQ(documentSummary(d), "全部内容：2个图形单元\r\n\r\n最小矩形：600W*400.5H");
    EXPECT_EQ(openCaption("C:\\a.qxl"), "lasmira-[C:\\a.qxl]");

    // Pictures count as units; what was deleted (kept for undo) does not.
    d.Bitmaps.emplace_back();
    // Bitmaps[2] exists after two additions, so the list starts with one entry at index 0.
    d.Bitmaps.emplace_back();
    d.Bitmaps[2].Flags = BitmapDeleted;
    appendShape(d, {{0, 0}, {1, 1}}, 0, "Line", false);
    d.Shapes[1].Flags |= ShapeDeleted;
    // Three shapes less the deleted one, plus the one live bitmap, give 3.
    EXPECT_EQ(documentSummary(d).rfind("全部内容：3个图形单元\r\n", 0), 0u) << documentSummary(d);
}

TEST(WorkflowNames, recentListPutsTheOpenedFileFirstAndKeepsSeven) {
    const std::vector<std::string> full = {"a", "b", "c", "d", "e", "f", "g"};
    // An entry already present moves to the front and the others keep their order.
    EXPECT_EQ(updatedRecentList(full, "e"),
              (std::vector<std::string>{"e", "a", "b", "c", "d", "f", "g"}));
    // A new entry pushes the seventh one out.
    EXPECT_EQ(updatedRecentList(full, "new"),
              (std::vector<std::string>{"new", "a", "b", "c", "d", "e", "f"}));
    // Empty entries are dropped and matching is case-sensitive, so "A" stays beside "a".
    EXPECT_EQ(updatedRecentList({"", "A", "a"}, "a"), (std::vector<std::string>{"a", "A"}));
}

// ---------------------------------------------------------------------------
// New and open

TEST_F(WorkflowTest, newEmptiesTheDrawingAndTakesTheWorkTableAsExtent) {
    appendShape(ws.Doc, {{0, 0}, {1, 1}}, 0, "Line", false);
    ws.Layers[3].Power1 = 77;
    int ended = 0;
    // endCommand must run exactly once for a newDocument.
    hooks.endCommand = [&] { ++ended; };
    DocumentWorkflow f = flow();
    // The target set here survives newDocument.
    f.setSaveTarget("kept.qxl");
    f.newDocument();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(ws.Doc.ShapeCount(), 0);
    // The extent is the 900 by 600 table set in SetUp.
    EXPECT_EQ(ws.Doc.DrawingExtent, (Extent{900, 0, 600, 0}));
    // Layer parameters are left as they were.
    EXPECT_EQ(ws.Layers[3].Power1, 77);
    EXPECT_EQ(f.saveTarget(), fs::path("kept.qxl"));
    EXPECT_EQ(fits, 1);
    EXPECT_EQ(host.redraws, 1);
}

TEST_F(WorkflowTest, openingANativeDrawingTakesItsParametersAndBecomesTheSaveTarget) {
    // Upper-case extension: the native format is chosen regardless of case.
    const fs::path file = nativeDrawing("part.QXL");
    appendShape(ws.Doc, {{0, 0}, {1, 1}}, 0, "Line", false);  // the previous drawing
    DocumentWorkflow f = flow();
    // The opened file already sits second, so it moves to the front without a duplicate.
    f.setRecentFiles({"x.qxl", u8(file), "y.dxf"});
    f.fileOpen(file);

    ASSERT_EQ(ws.Doc.ShapeCount(), 2);
    // Shapes[1] is the first line of the file; its first vertex is Points[1].
    EXPECT_EQ(ws.Doc.Shapes[1].Points[1], (PointD{10, 20}));
    EXPECT_EQ(ws.Layers[0].MaxSpeed, 123.0f);
    EXPECT_EQ(ws.Doc.DrawingExtent, (Extent{30, -5, 40, 0}));
    EXPECT_TRUE(sortSchemes.empty());  // native drawings keep their order
    EXPECT_EQ(f.saveTarget(), file);
    EXPECT_EQ(caption, "lasmira-[" + u8(file) + "]");
    EXPECT_EQ(f.recentFiles(), (std::vector<std::string>{u8(file), "x.qxl", "y.dxf"}));
    // 35W is 30 - (-5), from the native drawing's extent.
    EXPECT_EQ(summary, "全部内容：2个图形单元\r\n\r\n最小矩形：35W*40H");
    ASSERT_FALSE(host.progressTexts.empty());
    EXPECT_EQ(host.progressTexts.front(), ReadingProgressText);
    // The last progress text is empty, which clears the progress display.
    EXPECT_EQ(host.progressTexts.back(), "");
    EXPECT_EQ(fits, 1);
    EXPECT_EQ(colourRefreshes, 1);
}

// ---------------------------------------------------------------------------
// Damaged files

// A DXF of `lines` lines, each from (10 i, 0) to (10 i, 10).
std::string dxfLines(int lines) {
    // Each LINE entity is written as DXF group codes and values: layer 0, start at x and 0, end at
    // x and 10.
    std::string t = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 1; i <= lines; ++i) {
        const std::string x = std::to_string(10 * i);
        t += "0\nLINE\n8\n0\n10\n" + x + "\n20\n0\n11\n" + x + "\n21\n10\n";
    }
    return t + "0\nENDSEC\n0\nEOF\n";
}

// A DST of `stitches` stitches of 1 mm right, header counting them.
std::string dstStitches(int stitches, bool endRecord) {
    // The header is padded with blanks to 512 bytes, so stitch records start at offset 512; a cut
    // at 512 + 7 leaves two whole 3-byte records and one byte of the third.
    std::string header = "LA:test            \rST:" + std::to_string(stitches) + "\r\x1a";
    header.resize(512, ' ');
    for (int i = 0; i < stitches; ++i) header += std::string("\x09\x00\x03", 3);  // x+10 units
    if (endRecord) header += std::string("\x00\x00\xF3", 3);
    return header;
}

// A 4 x 4 picture, 24 bits per pixel, with `rows` of its 4 rows of data.
std::string bmp4x4(int rows) {
    std::string b = "BM";
    auto u32 = [&b](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    auto u16 = [&b](std::uint16_t v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>(v >> 8);
    };
    // File size: the 54-byte header plus four rows of 12 bytes; a row of four 3-byte pixels is
    // already a multiple of four bytes, so it needs no padding.
    u32(54 + 48);
    u32(0);
    u32(54);  // pixel data offset
    // The 40-byte info header, then width 4 and height 4.
    u32(40);
    u32(4);
    u32(4);
    u16(1);
    u16(24);
    // Compression 0 and the remaining info fields zero.
    for (int k = 0; k < 6; ++k) u32(0);
    // With rows below 4 the data stops short of what the header promises.
    b += std::string(static_cast<std::size_t>(12 * rows), '\0');  // black rows
    return b;
}

std::string cut(const std::string& whole, std::size_t keep) { return whole.substr(0, keep); }

// Every reader meets empty, garbage and cut-short files: nothing readable
// leaves the current drawing with a message naming the file and the reason;
// a file read in part is opened with what was read and says how much.
TEST_F(WorkflowTest, damagedFilesAreNamedAndNeverReplaceTheDrawingWithNothing) {
    Workspace native;
    clearTreeToRoots(native.Tree, native.Config.RootOrder);
    for (int i = 0; i < 3; ++i)
        appendShape(native.Doc, {{0, 10.0 * i}, {20, 10.0 * i}}, 1, "Line", false);
    const std::vector<std::uint8_t> qxl =
        encodeNativeFile(native.Doc, native.Layers, native.Config.RootOrder);
    const std::string qxlText(qxl.begin(), qxl.end());
    const std::string wxz = encodeWxzFile(native.Doc, native.Layers, native.Config);
    // Twenty bytes: the whole literal, its non-ASCII bytes included.
    const std::string garbage = std::string("\x01\x02\x7fgarbage \xff\xfe zz qq\n", 20);

    struct Case {
        const char* name;
        std::string bytes;
        LoadStatus status;
        ReadProblem problem;
        std::int32_t shapes;  // after the open (the previous drawing has 1)
    } cases[] = {
        {"empty.dxf", "", LoadStatus::Unreadable, ReadProblem::Empty, 1},
        {"garbage.dxf", garbage, LoadStatus::Unreadable, ReadProblem::NotRecognised, 1},
        // Cut inside the third line: the two before it are kept.
        {"cut.dxf", cut(dxfLines(3), dxfLines(2).size() - 19 + 10), LoadStatus::Partial,
         ReadProblem::Truncated, 2},
        {"whole.dxf", dxfLines(3), LoadStatus::Complete, ReadProblem::None, 3},
        {"empty.plt", "", LoadStatus::Unreadable, ReadProblem::Empty, 1},
        {"garbage.plt", garbage, LoadStatus::Unreadable, ReadProblem::NotRecognised, 1},
        {"empty.dst", "", LoadStatus::Unreadable, ReadProblem::Empty, 1},
        {"garbage.dst", garbage + std::string(600, 'x'), LoadStatus::Unreadable,
         ReadProblem::NotRecognised, 1},
        {"header.dst", cut(dstStitches(4, true), 100), LoadStatus::Unreadable,
         ReadProblem::Truncated, 1},
        {"cut.dst", cut(dstStitches(4, true), 512 + 7), LoadStatus::Partial, ReadProblem::Truncated,
         1},
        {"whole.dst", dstStitches(4, true), LoadStatus::Complete, ReadProblem::None, 1},
        {"empty.bmp", "", LoadStatus::Unreadable, ReadProblem::Empty, 1},
        {"garbage.bmp", garbage, LoadStatus::Unreadable, ReadProblem::NotRecognised, 1},
        {"cut.bmp", bmp4x4(2), LoadStatus::Unreadable, ReadProblem::Truncated, 1},
        {"empty.qxl", "", LoadStatus::Unreadable, ReadProblem::Empty, 1},
        {"garbage.qxl", garbage, LoadStatus::Unreadable, ReadProblem::NotRecognised, 1},
        {"cut.qxl", cut(qxlText, qxlText.size() - 30), LoadStatus::Partial, ReadProblem::Truncated,
         2},
        {"empty.wxz", "", LoadStatus::Unreadable, ReadProblem::Empty, 1},
        {"garbage.wxz", garbage, LoadStatus::Unreadable, ReadProblem::NotRecognised, 1},
        {"cut.wxz", cut(wxz, wxz.size() - 40), LoadStatus::Partial, ReadProblem::Truncated, 1},
        {"notes.txt", "IN;PU0,0;PD10,10;", LoadStatus::Unreadable, ReadProblem::Unsupported, 1},
    };
    // Each case writes its file, restores a one-line drawing and builds a fresh workflow, so no
    // case sees another's state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_ / c.name;
        std::ofstream(file, std::ios::binary)
            .write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        // Reset to a one-line drawing with its tree rebuilt from the roots.
        ws.Doc.reset();
        clearTreeToRoots(ws.Tree, ws.Config.RootOrder);
        appendShape(ws.Doc, {{0, 0}, {1, 1}}, 0, "Line", false);  // the previous drawing
        host.messages.clear();
        fits = 0;
        DocumentWorkflow f = flow();
        // A target the open must keep when the file cannot be read and replace otherwise.
        f.setSaveTarget("before.qxl");
        const LoadReport report = f.fileOpen(file);

        EXPECT_EQ(report.status, c.status);
        EXPECT_EQ(report.problem, c.problem);
        EXPECT_EQ(ws.Doc.ShapeCount(), c.shapes);
        if (c.status == LoadStatus::Unreadable) {
            // Exactly one message, the one unreadableMessage builds for this file and problem.
            EXPECT_EQ(host.messages, std::vector<std::string>{unreadableMessage(file, c.problem)});
            EXPECT_EQ(host.messages.front().rfind("无法读取文件：" + std::string(c.name), 0), 0u);
            // Points[2] is the second vertex of the previous line, so that drawing was not
            // touched.
            EXPECT_EQ(ws.Doc.Shapes[1].Points[2], (PointD{1, 1}));  // still the previous one
            EXPECT_EQ(f.saveTarget(), fs::path("before.qxl"));
            // No fit either: the view is left alone.
            EXPECT_EQ(fits, 0);
        } else {
            // A partial read adds one message with the count read; a complete read adds none.
            EXPECT_EQ(host.messages.size(), c.status == LoadStatus::Partial ? 1u : 0u);
            if (c.status == LoadStatus::Partial) {
                EXPECT_EQ(
                    host.messages.front(),
                    "文件不完整，已读取 " + std::to_string(report.shapesRead) + " 个图形单元");
            }
            // Anything read, even in part, becomes the save target.
            EXPECT_EQ(f.saveTarget(), file);
            EXPECT_EQ(fits, 1);  // the canvas shows exactly what was read
        }
    }
}

// A picture whose runs end early never hands on pixels it did not decode:
// it is refused; a whole one decodes with the pixels its runs skip white.
TEST_F(WorkflowTest, runLengthPicturesAreDecodedOnlyAsFarAsTheirData) {
    // 4 x 2, 8 bits, palette {black, white}: row 0 "two black, end of
    // row", row 1 "end of picture" at once.
    std::string b = "BM";
    auto u32 = [&b](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    auto u16 = [&b](std::uint16_t v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>(v >> 8);
    };
    // File size and reserved fields are left zero; the decode below succeeds without them.
    u32(0);
    u32(0);
    // Pixel data follows the 54-byte header and the two 4-byte palette entries.
    u32(54 + 8);
    u32(40);
    u32(4);
    // A positive height means rows are stored bottom-up, which is why row 0 comes last in Argb.
    u32(2);
    u16(1);
    u16(8);
    u32(1);  // RLE8
    u32(0);
    u32(0);
    u32(0);
    u32(2);  // colours used
    u32(0);
    // Palette entries black then white, each as blue, green, red and a zero byte.
    b += std::string("\x00\x00\x00\x00\xff\xff\xff\x00", 8);
    const std::string whole = b + std::string("\x02\x00\x00\x00\x00\x01", 6);
    const std::vector<std::uint8_t> bytes(whole.begin(), whole.end());
    const auto pic = decodeBmp(bytes);
    ASSERT_NE(pic, nullptr);
    // Top line first: row 1 (skipped) is white; row 0 has two black pixels.
    const std::vector<std::uint32_t> expected = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                                 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF};
    // Pixels are ARGB with full alpha.
    EXPECT_EQ(pic->Argb, expected);

    // Dropping the last four bytes leaves only the first run, with no end of row or picture, and
    // the decoder returns null rather than a part-filled picture.
    const std::vector<std::uint8_t> cutShort(bytes.begin(), bytes.end() - 4);
    EXPECT_EQ(decodeBmp(cutShort), nullptr);
}

TEST_F(WorkflowTest, openingAForeignDrawingNormalisesReloadsTheLayerFileAndSorts) {
    const fs::path plt = dir_ / "box.plt";
    // A closed square: the pen returns to its start.
    std::ofstream(plt) << "IN;SP1;PU0,0;PD4000,0,4000,4000,0,4000,0,0;PU;";
    LayerTable fileTable{};
    for (LayerParams& p : fileTable) p.MaxSpeed = 77;
    // A layer file in the data folder that the open must load in place of ws's table.
    ASSERT_TRUE(writeLayerFile(dir_ / LayerFileName, fileTable));
    // A different speed, so an open that skipped the file would leave 5.
    ws.Layers[0].MaxSpeed = 5;
    DocumentWorkflow f = flow();
    f.fileOpen(plt);
    ASSERT_GE(ws.Doc.ShapeCount(), 1);
    EXPECT_EQ(ws.Layers[0].MaxSpeed, 77.0f);
    // Foreign drawings are sorted once, with the configured scheme.
    EXPECT_EQ(sortSchemes, (std::vector<std::uint8_t>{2}));
    EXPECT_TRUE(ws.Doc.Shapes[1].Flags & ShapeClosed);  // normalised
    EXPECT_GT(ws.Doc.DrawingExtent.MaxX, ws.Doc.DrawingExtent.MinX);
}

// A caller may choose the reader itself (longer HPGL extensions) and keep
// the layer table away from the data folder.
TEST_F(WorkflowTest, theReaderAndTheLayerReloadCanBeChosenByTheCaller) {
    const fs::path hpgl = dir_ / "box.hpgl";
    std::ofstream(hpgl) << "IN;SP1;PU0,0;PD4000,0,4000,4000;PU;";
    int reloads = 0;
    // Replaces reading the layer file from the data folder.
    hooks.reloadLayerTable = [&](Workspace& w) {
        ++reloads;
        w.Layers[0].MaxSpeed = 42;
    };
    DocumentWorkflow f = flow();
    f.loadIntoNewDocument(hpgl);  // by its extension: nothing is read
    EXPECT_EQ(ws.Doc.ShapeCount(), 0);
    // Forcing the PLT reader reads the same file.
    f.loadIntoNewDocument(hpgl, DrawingFormat::Plt);
    ASSERT_EQ(ws.Doc.ShapeCount(), 1);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(ws.Layers[0].MaxSpeed, 42.0f);
    // No layer file is written to the data folder when the hook does the reload.
    EXPECT_FALSE(fs::exists(dir_ / LayerFileName));
    EXPECT_EQ(sortSchemes, (std::vector<std::uint8_t>{2}));
}

// Every sample drawing survives open, save as native and reopen with every
// vertex in its cutting order.
TEST_F(WorkflowTest, foreignSamplesKeepEveryVertexThroughSaveAndReopen) {
    if (!fs::is_directory(fixtures())) GTEST_SKIP() << "no sample folder";
    int files = 0;
    for (const char* folder : {"dxf", "plt", "dst"}) {
        if (!fs::is_directory(fixtures() / folder)) continue;
        for (const auto& entry : fs::directory_iterator(fixtures() / folder)) {
            // Files whose names no reader claims are skipped.
            if (drawingFormatOf(entry.path()) == DrawingFormat::Other) continue;
            DocumentWorkflow f = flow();
            f.fileOpen(entry.path());
            if (ws.Doc.ShapeCount() == 0) continue;  // nothing the importer can read
            // Captured before the save, so the reopen is compared with what was first opened.
            const auto opened = cuttingOrderVertices(ws.Doc);
            const fs::path saved = dir_ / "copy.qxl";
            ASSERT_EQ(f.saveAs(saved), SaveOutcome::Saved) << entry.path();
            // Reopened as native, the drawing keeps its saved order with no sort.
            f.fileOpen(saved);
            EXPECT_EQ(cuttingOrderVertices(ws.Doc), opened) << entry.path();
            ++files;
        }
    }
    // At least one sample must have been read, or the loop tested nothing.
    EXPECT_GT(files, 0);
}

TEST_F(WorkflowTest, openingABitmapShowsItsPropertiesAndAddsItsNode) {
    const fs::path bmp = fixtures() / "bmp" / "bmpsuite-rgb24.bmp";
    if (!fs::exists(bmp)) GTEST_SKIP() << "no sample bitmap";
    DocumentWorkflow f = flow();
    f.fileOpen(bmp);
    // A picture adds no shape.
    EXPECT_EQ(ws.Doc.ShapeCount(), 0);
    ASSERT_EQ(ws.Doc.BitmapCount(), 1);
    // The properties dialog opens for the new bitmap, number 1.
    EXPECT_EQ(bitmapDialogs, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(ws.Doc.BitmapSelection[0], 1);
    // Layer 8, matching the parent node E8 checked below.
    EXPECT_EQ(ws.Doc.Bitmaps[1].Layer, 8);
    // Bitmaps[0] holds no picture; real bitmaps start at 1.
    EXPECT_EQ(ws.Doc.Bitmaps[0].Pic, nullptr);
    const NodeId node = ws.Tree.find("B1");
    ASSERT_NE(node, NoNode);
    EXPECT_EQ(ws.Tree.node(ws.Tree.parent(node)).Key, "E8");
    EXPECT_EQ(ws.Tree.node(node).Text, "Bitmap1");
}

// ---------------------------------------------------------------------------
// Import

TEST_F(WorkflowTest, importWhileACommandRunsIsRefusedWithAMessage) {
    const fs::path file = nativeDrawing("part.qxl");
    DocumentWorkflow f = flow();
    // The second argument true marks a command still running; the import is refused before
    // anything is read.
    EXPECT_EQ(f.importFile(file, true), ImportOutcome::Refused);
    EXPECT_EQ(host.messages, (std::vector<std::string>{"请结束你尚未完成的操作再继续"}));
    EXPECT_EQ(ws.Doc.ShapeCount(), 0);
    // The selection is not cleared either.
    EXPECT_EQ(deselections, 0);
}

TEST_F(WorkflowTest, importedShapesAreSelectedAndPlacedFromTheirUpperLeftCorner) {
    const fs::path file = nativeDrawing("part.qxl");
    appendShape(ws.Doc, {{100, 100}, {200, 100}}, 0, "Line", false);
    // Gives the existing line a tree node, as a drawn shape would have.
    addShapeNode(ws.Tree, ws.Doc, 1);
    ws.Doc.DrawingExtent = {200, 100, 100, 100};
    const LayerTable before = ws.Layers;
    DocumentWorkflow f = flow();
    EXPECT_EQ(f.importFile(file, false), ImportOutcome::ShapesImported);

    ASSERT_EQ(ws.Doc.ShapeCount(), 3);
    EXPECT_EQ(deselections, 1);
    // After the leading 0 the selection holds only the imported shapes, numbered 2 and 3 after the
    // existing line.
    EXPECT_EQ(ws.Doc.Selection, (std::vector<std::int32_t>{0, 2, 3}));
    EXPECT_TRUE(ws.Doc.Shapes[2].Flags & ShapeSelected);
    EXPECT_EQ(ws.Doc.Shapes[2].Pen, 11);
    // The selection extent is the imported drawing's own extent.
    EXPECT_EQ(ws.Doc.SelectionExtent, (Extent{30, -5, 40, 0}));
    // The drawing extent is left as it was.
    EXPECT_EQ(ws.Doc.DrawingExtent, (Extent{200, 100, 100, 100}));
    // A native import does not take the file's layer table, unlike a native open.
    EXPECT_EQ(ws.Layers, before);
    EXPECT_EQ(ws.Doc.PendingOp.Op, 9);
    // Placement starts at the selection's upper-left corner: its minimum x, -5, and maximum y, 40.
    EXPECT_EQ(placement, (PointD{-5, 40}));
    // Native shapes keep their order, so no sort runs.
    EXPECT_TRUE(sortSchemes.empty());
    EXPECT_EQ(summary.substr(0, 16), "全部内容：3");
}

TEST_F(WorkflowTest, importOfAForeignDrawingIsSortedAndAnUnknownFileAddsNothing) {
    const fs::path plt = dir_ / "line.plt";
    std::ofstream(plt) << "IN;SP1;PU0,0;PD4000,0;PU;";
    DocumentWorkflow f = flow();
    // notes.txt was never written; nothing is read and the progress text is still cleared.
    EXPECT_EQ(f.importFile(dir_ / "notes.txt", false), ImportOutcome::NothingRead);
    EXPECT_EQ(host.progressTexts.back(), "");
    EXPECT_EQ(f.importFile(plt, false), ImportOutcome::ShapesImported);
    // A foreign import is sorted with the configured scheme.
    EXPECT_EQ(sortSchemes, (std::vector<std::uint8_t>{2}));
}

TEST_F(WorkflowTest, aForeignImportIsReadAwayFromTheDrawingAndACancelAddsNothing) {
    const fs::path plt = dir_ / "line.plt";
    std::ofstream(plt) << "IN;SP1;PU0,0;PD4000,0;PU;";
    appendShape(ws.Doc, {{100, 100}, {200, 100}}, 0, "Line", false);
    // Runs once finishing and once cancelling, each time on a fresh workflow over the same
    // drawing.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "finished");
        const std::int32_t shapesBefore = ws.Doc.ShapeCount();
        std::int32_t shapesDuringRead = -1;
        // Runs the work at once on a separate host; returning false reports the run as cancelled.
        hooks.runInBackground = [&](const std::function<void(Host&)>& work) {
            RecordingHost worker;
            work(worker);
            // The reader wrote into a list of its own: the drawing on screen
            // was never touched while it ran.
            shapesDuringRead = ws.Doc.ShapeCount();
            return !cancel;
        };
        DocumentWorkflow f = flow();
        EXPECT_EQ(f.importFile(plt, false),
                  cancel ? ImportOutcome::NothingRead : ImportOutcome::ShapesImported);
        EXPECT_EQ(shapesDuringRead, shapesBefore);
        // Only a finished read adds its one line.
        EXPECT_EQ(ws.Doc.ShapeCount(), shapesBefore + (cancel ? 0 : 1));
        // The workflow is no longer busy in either case.
        EXPECT_FALSE(f.busy());
        EXPECT_EQ(host.progressTexts.back(), "");
    }
}

// The window stays live while an import is read and sorted: whatever the
// drawing became meanwhile, the imported shapes are numbered after its
// shapes, their groups follow its groups and the tree shows both. Left
// alone, the drawing gets the order sorted beside it unchanged.
TEST_F(WorkflowTest, aForeignImportJoinsTheDrawingAsItIsWhenTheSortEnds) {
    const fs::path plt = dir_ / "two.plt";
    std::ofstream(plt) << "IN;SP1;PU0,0;PD4000,0;PU;SP2;PU0,800;PD0,4000;PU;";
    // Each pass starts a new drawing with one line and its tree.
    for (const bool drawnMeanwhile : {false, true}) {
        SCOPED_TRACE(drawnMeanwhile ? "a line drawn meanwhile" : "left alone");
        ws.Doc = Document{};
        appendShape(ws.Doc, {{100, 100}, {200, 100}}, 0, "Line", false);
        rebuildTreeFull(ws.Tree, ws.Doc, ws.Config.RootOrder);
        int runs = 0;
        // Called twice, first for the read and then for the sort; on the second call, with
        // drawnMeanwhile, a line is added to the live drawing.
        hooks.runInBackground = [&](const std::function<void(Host&)>& work) {
            RecordingHost worker;
            work(worker);
            // A line drawn while the imported shapes were sorted.
            if (++runs == 2 && drawnMeanwhile)
                appendShape(ws.Doc, {{0, 50}, {10, 50}}, 3, "Line", false);
            return true;
        };
        DocumentWorkflow f = flow();
        ASSERT_EQ(f.importFile(plt, false), ImportOutcome::ShapesImported);
        ASSERT_EQ(runs, 2);  // the read, then the sort
        // The two imported shapes take the numbers after whatever the drawing holds: 2 and 3 when
        // left alone, 3 and 4 with the extra line.
        const std::int32_t first = drawnMeanwhile ? 3 : 2;
        ASSERT_EQ(ws.Doc.ShapeCount(), first + 1);
        EXPECT_EQ(ws.Doc.Selection, (std::vector<std::int32_t>{0, first, first + 1}));
        std::vector<std::int32_t> listed, grouped;
        // Only the imported shapes are in the work lists; index 0 of each list is skipped.
        for (const auto& list : ws.Doc.Lists)
            listed.insert(listed.end(), list.begin() + 1, list.end());
        for (const LayerGroups& lg : ws.Doc.Groups)
            for (std::int32_t g = 0; g <= lg.LastGroup; ++g)
                for (const std::int32_t n : lg.Groups[static_cast<std::size_t>(g)].Members)
                    grouped.push_back(n);
        std::sort(listed.begin(), listed.end());
        std::sort(grouped.begin(), grouped.end());
        EXPECT_EQ(listed, (std::vector<std::int32_t>{first, first + 1}));
        // Groups cover the earlier shapes too, so both drawings are cut.
        EXPECT_EQ(grouped, drawnMeanwhile ? (std::vector<std::int32_t>{1, 2, 3, 4})
                                          : (std::vector<std::int32_t>{1, 2, 3}));
        // The first line's group stays first on layer 0.
        EXPECT_EQ(ws.Doc.Groups[0].Groups.at(0).Members, (std::vector<std::int32_t>{1}));
        // The first shape and both imported ones have tree nodes named by kind and number.
        for (const std::int32_t n : {1, first, first + 1}) {
            const NodeId node = ws.Tree.find(shapeKey(n));
            ASSERT_NE(node, NoNode) << n;
            EXPECT_EQ(ws.Tree.node(node).Text,
                      ws.Doc.Shapes[static_cast<std::size_t>(n)].Kind + std::to_string(n));
        }
    }
}

// ---------------------------------------------------------------------------
// History and names

// Undo records name shapes of the drawing they were made in: whatever the
// previous drawing left (done, undone or pending), an opened one starts
// without history, a picture as much as a drawing.
TEST_F(WorkflowTest, anOpenedDrawingComesWithoutThePreviousDrawingsUndoHistory) {
    const fs::path native = nativeDrawing("part.qxl");
    const fs::path picture = dir_ / "plate.bmp";
    std::ofstream(picture, std::ios::binary) << bmp4x4(4);
    for (const fs::path& file : {native, picture}) {
        SCOPED_TRACE(u8(file));
        // Each pass adds a shape and fills the history as if it had just been drawn.
        appendShape(ws.Doc, {{0, 0}, {1, 1}}, 0, "Rect", false);
        UndoRecord drawn;
        drawn.Op = 9;
        drawn.ShapeList = {0, 1};
        ws.Doc.UndoStack.push_back(drawn);
        ws.Doc.RedoStack.push_back(RedoEntry{drawn, {}, {}, 1, 1});
        // Also left pending, as if the operation were under way.
        ws.Doc.PendingOp = drawn;
        DocumentWorkflow f = flow();
        // The open may be partial but must read something.
        ASSERT_NE(f.fileOpen(file).status, LoadStatus::Unreadable);
        EXPECT_EQ(ws.Doc.UndoCount(), 0);
        EXPECT_TRUE(ws.Doc.RedoStack.empty());
        EXPECT_EQ(ws.Doc.PendingOp.Op, 0);
        // The pending operation is cleared, keeping no more than one entry in its list.
        EXPECT_TRUE(ws.Doc.PendingOp.ShapeList.size() <= 1);
    }
}

// A job read back from the controller is a drawing of its own: no save
// target (Save asks for a name), "未命名" in the caption until Save As names
// it.
TEST_F(WorkflowTest, anUntitledDrawingHasNoSaveTargetUntilSavedAs) {
    const fs::path opened = nativeDrawing("part.qxl");
    DocumentWorkflow f = flow();
    f.fileOpen(opened);
    // A new untitled drawing after a named one: the earlier file must not become its target.
    f.newUntitledDocument();
    EXPECT_EQ(ws.Doc.ShapeCount(), 0);
    EXPECT_TRUE(f.saveTarget().empty());
    EXPECT_EQ(caption, "lasmira-[未命名]");
    appendShape(ws.Doc, {{0, 0}, {1, 1}}, 0, "Polyline", false);
    // Save with no target asks for Save As rather than writing.
    EXPECT_EQ(f.save(), SaveOutcome::NeedsSaveAs);
    const fs::path named = dir_ / "read back.qxl";
    ASSERT_EQ(f.saveAs(named), SaveOutcome::Saved);
    EXPECT_EQ(caption, "lasmira-[" + u8(named) + "]");
    // Named once: a further Save As keeps the caption, as for any drawing.
    ASSERT_EQ(f.saveAs(dir_ / "copy.qxl"), SaveOutcome::Saved);
    EXPECT_EQ(caption, "lasmira-[" + u8(named) + "]");
}

// ---------------------------------------------------------------------------
// Save

TEST_F(WorkflowTest, saveWritesTheNativeTargetAndOtherTargetsNeedSaveAs) {
    appendShape(ws.Doc, {{0, 0}, {1, 1}}, 0, "Line", false);
    DocumentWorkflow f = flow();
    f.setSaveTarget(dir_ / "sign.dxf");
    // A non-native target cannot be saved over.
    EXPECT_EQ(f.save(), SaveOutcome::NeedsSaveAs);
    f.setSaveTarget(dir_ / "sign.Qxl");
    // The extension matches in any case.
    EXPECT_EQ(f.save(), SaveOutcome::Saved);
    // A successful save clears the selection once.
    EXPECT_EQ(deselections, 1);
    Workspace back;
    // Reading the file back finds the one line.
    EXPECT_EQ(readNativeFile(dir_ / "sign.Qxl", back).ShapesRead, 1);
}

TEST_F(WorkflowTest, saveAsWritesWxzForAnyNameNotEndingInQxl) {
    appendShape(ws.Doc, {{0, 0}, {1, 1}}, 0, "Line", false);
    DocumentWorkflow f = flow();
    const fs::path dat = dir_ / "sign.dat";
    EXPECT_EQ(f.saveAs(dat), SaveOutcome::Saved);
    EXPECT_EQ(f.saveTarget(), dat);
    std::ifstream in(dat, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The last bytes are the trailer the WXZ writer ends the file with.
    EXPECT_EQ(text.substr(text.size() - 5), "-60\r\n");
    // A missing folder fails and leaves the earlier target in place.
    EXPECT_EQ(f.saveAs(dir_ / "no" / "folder.qxl"), SaveOutcome::Failed);
    EXPECT_EQ(f.saveTarget(), dat);
}

#ifndef _WIN32
// A save never turns a FIFO or a folder into a regular file: every save
// route refuses, says why, and leaves the thing as it was.
TEST_F(WorkflowTest, everySaveRefusesANameThatIsNotARegularFile) {
    appendShape(ws.Doc, {{0, 0}, {1, 1}}, 0, "Line", false);
    const fs::path fifo = dir_ / "pipe.qxl";
    // Mode 0600 lets only the owner read and write; the call must succeed for the cases below to
    // mean anything.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = dir_ / "folder.plt";
    fs::create_directory(folder);
    // A link with a WXZ name pointing at the FIFO, so the check must follow the link.
    fs::create_symlink(fifo, dir_ / "link.wxz");

    struct Case {
        const char* what;
        fs::path target;
        std::function<SaveOutcome(DocumentWorkflow&)> save;
    };
    const Case cases[] = {
        {"save", fifo,
         [&](DocumentWorkflow& f) {
             f.setSaveTarget(fifo);
             return f.save();
         }},
        {"save as native", fifo, [&](DocumentWorkflow& f) { return f.saveAs(fifo); }},
        {"save as WXZ through a link", dir_ / "link.wxz",
         [&](DocumentWorkflow& f) { return f.saveAs(dir_ / "link.wxz"); }},
        {"save as PLT", fifo, [&](DocumentWorkflow& f) { return f.savePlt(fifo); }},
        {"save as PLT onto a folder", folder,
         [&](DocumentWorkflow& f) { return f.savePlt(folder); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.messages.clear();
        DocumentWorkflow f = flow();
        // Each route returns NotAFile, not Failed.
        EXPECT_EQ(c.save(f), SaveOutcome::NotAFile);
        ASSERT_EQ(host.messages.size(), 1u);
        // The message names the target as given, the link path rather than the FIFO behind it.
        EXPECT_EQ(host.messages[0], "不能保存到非普通文件：" + c.target.string());
    }
    // Nothing was replaced: the FIFO, the link and the folder remain.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.wxz"));
    EXPECT_TRUE(fs::is_directory(folder));
    // The writers below the workflow refuse on their own too.
    EXPECT_FALSE(writeNativeFile(fifo, ws));
    // The PLT export on the GeometryService refuses as well, and the FIFO is still there.
    EXPECT_FALSE(geometry.ExportPlt(fifo, ws.Doc));
    EXPECT_TRUE(fs::is_fifo(fifo));
}
#endif

}  // namespace
}  // namespace lasmira

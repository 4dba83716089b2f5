#include "ui/file_commands.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "canvas/canvas.h"
#include "canvas/commands/transform.h"
#include "document/native_file.h"
#include "model/tree_layout.h"
#include "planning/auto_sort.h"
#include "ui/bitmap_properties_dialog.h"
#include "ui/canvas_widget.h"
#include "ui/import_report_panel.h"
#include "ui/session.h"
#include "window_fixture.h"

namespace lasmira {
namespace {

namespace fs = std::filesystem;

// The vertices of the live shapes in cutting order, with their layers.
struct Cut {
    std::uint8_t layer;
    std::vector<PointD> vertices;
    friend bool operator==(const Cut&, const Cut&) = default;
};
std::vector<Cut> cuttingOrder(const Document& d) {
    std::vector<Cut> out;
    for (const LayerGroups& lg : d.Groups)
        for (std::int32_t g = 0; g <= lg.LastGroup; ++g)
            for (std::int32_t n : lg.Groups[static_cast<std::size_t>(g)].Members) {
                const Shape& s = d.Shapes[static_cast<std::size_t>(n)];
                if (s.Flags & ShapeDeleted) continue;
                out.push_back({s.Layer, {s.Points.begin() + 1, s.Points.end()}});
            }
    return out;
}

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FileCommandsTest : public test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        loadedWindow();
        commands().setFileDialog([this](const FileDialogSpec& request) {
            asked.push_back(request);
            if (answers.empty()) return QString();
            const QString a = answers.front();
            answers.pop_front();
            return a;
        });
    }

    FileCommands& commands() { return window().fileCommands(); }
    void trigger(const char* name) { window().action(QString::fromLatin1(name))->trigger(); }
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    fs::path fsPath(const char* name) const { return fromQtPath(path(name)); }

    // A native drawing of two lines on layers 1 and 5.
    QString nativeDrawing(const char* name) {
        Workspace w;
        clearTreeToRoots(w.Tree, w.Config.RootOrder);
        appendShape(w.Doc, {{10, 20}, {30, 40}}, 1, "Line", false);
        appendShape(w.Doc, {{-5, 0}, {5, 0}, {5, 8}}, 5, "Polyline", false);
        w.Doc.DrawingExtent = {30, -5, 40, 0};
        EXPECT_TRUE(writeNativeFile(fsPath(name), w));
        return path(name);
    }

    // Closes the next modal window (a message box) and records its text.
    void closeNextMessage() {
        QTimer::singleShot(0, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages.push_back(box->text());
                box->accept();
            }
        });
    }

    std::deque<QString> answers;
    std::vector<FileDialogSpec> asked;
    QStringList messages;
};

// ---------------------------------------------------------------------------
// Open and save through the menus

// Every sample drawing goes in through Open, out through Save As and back
// in through Open with every vertex, in its cutting order and layer.
TEST_F(FileCommandsTest, samplesKeepEveryVertexThroughOpenSaveAsAndReopen) {
    const fs::path fixtures(LASMIRA_FIXTURES_DIR);
    if (!fs::is_directory(fixtures)) GTEST_SKIP() << "no sample folder";
    const QString copy = path("copy.qxl");
    int files = 0;
    // Drawing order, and top to bottom (chaining turns shapes round).
    for (const std::uint8_t scheme : {0, 1})
        for (const char* folder : {"dxf", "plt", "dst"}) {
            ws_.Config.SortScheme = scheme;
            if (!fs::is_directory(fixtures / folder)) continue;
            for (const auto& entry : fs::directory_iterator(fixtures / folder)) {
                const QString sample = toQtPath(entry.path());
                answers = {sample};
                trigger("mnuFileOpen");
                ASSERT_TRUE(answers.empty());
                const std::vector<Cut> opened = cuttingOrder(ws_.Doc);
                if (opened.empty()) continue;  // nothing the importer can use
                EXPECT_EQ(window().windowTitle(), "lasmira-[" + sample + "]");

                answers = {copy};
                trigger("mnuFileSaveAs");
                answers = {copy};
                window().buttonClick(QStringLiteral("Open"));
                EXPECT_EQ(cuttingOrder(ws_.Doc), opened)
                    << entry.path() << " scheme " << int(scheme);
                ++files;
            }
        }
    EXPECT_GT(files, 40);
}

TEST_F(FileCommandsTest, theOpenDialogOffersDrawingFilesAndCancellingChangesNothing) {
    const QString file = nativeDrawing("part.qxl");
    window().FileOpen(file);
    trigger("mnuFileOpen");  // no answer: cancelled

    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, FileDialogSpec::Kind::Open);
    // It starts on one filter with every format the reader opens; the
    // narrower ones follow. Patterns are "*.ext"; captions are Chinese
    // apart from the format names.
    const QStringList parts = asked[0].filter.split(QLatin1Char('|'));
    ASSERT_GE(parts.size(), 4);
    EXPECT_EQ(asked[0].filterIndex, 1);
    const QStringList first = parts[1].split(QLatin1Char(';'));
    for (const char* ext : {"qxl", "wxz", "dxf", "plt", "dst", "svg", "bmp", "png", "jpg", "jpeg",
                            "gif", "QXL", "Jpeg"}) {
        const std::string name = std::string("drawing.") + ext;
        ASSERT_NE(drawingFormatOf(std::string_view(name)), DrawingFormat::Other) << ext;
        EXPECT_TRUE(first.contains(QStringLiteral("*.") + QString::fromLatin1(ext).toLower()))
            << ext;
    }
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        EXPECT_FALSE(parts[i].contains(QRegularExpression(QStringLiteral("[a-z]"))))
            << parts[i].toStdString();
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';')))
            EXPECT_TRUE(
                pattern == QLatin1String("*") ||
                QRegularExpression(QStringLiteral("^\\*\\.[a-z]+$")).match(pattern).hasMatch())
                << pattern.toStdString();
    }
    EXPECT_TRUE(asked[0].hideReadOnly);
    EXPECT_EQ(ws_.Doc.ShapeCount(), 2);
    EXPECT_EQ(window().windowTitle(), "lasmira-[" + file + "]");
}

TEST_F(FileCommandsTest, openingShowsTheSummaryCaptionAndPutsTheFileFirstInTheRecentList) {
    const QString file = nativeDrawing("part.qxl");
    const QStringList old = {"a.qxl", "b.qxl", "c.qxl", "d.qxl", file, "f.qxl", "g.qxl"};
    for (int i = 0; i < 7; ++i) window().setRecentFile(i, old[i]);

    trigger("numFilename_4");

    EXPECT_EQ(window().windowTitle(), "lasmira-[" + file + "]");
    EXPECT_EQ(commands().label7()->text(), "全部内容：2个图形单元\r\n\r\n最小矩形：35W*40H");
    const QStringList expected = {file, "a.qxl", "b.qxl", "c.qxl", "d.qxl", "f.qxl", "g.qxl"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(window().recentFile(i), expected[i]) << i;
    EXPECT_TRUE(window().action("mnuFileBar3")->isVisible());
    EXPECT_FALSE(window().label2()->isVisible());
    // Label7 sits on the ordering tab.
    EXPECT_TRUE(window().ssTab1()->widget(0)->isAncestorOf(commands().label7()));
}

// The summary and the selection size follow the drawing after the open:
// a shape drawn, taken back or deleted changes the count, and the next open
// shows no size of the previous drawing's selection.
TEST_F(FileCommandsTest, theSummaryAndTheSelectionSizeFollowTheDrawing) {
    MainWindow& w = window();
    w.resize(1280, 800);
    w.show();
    test::WindowTest::settle();
    const QString file = nativeDrawing("part.qxl");
    w.FileOpen(file);
    QLabel* summary = commands().label7();
    const auto summaryShows = [&](const char* start) {
        return QTest::qWaitFor([&] { return summary->text().startsWith(QString::fromUtf8(start)); },
                               2000);
    };
    ASSERT_TRUE(summaryShows("全部内容：2个图形单元"));

    CanvasWidget* canvas = w.canvasWidget();
    w.action("mnuDrawpoly")->trigger();
    for (const char* corner : {"1,1", "9,6"}) {
        QTest::keyClicks(canvas, QString::fromLatin1(corner));
        QTest::keyClick(canvas, Qt::Key_Return);
    }
    ASSERT_EQ(ws_.Doc.ShapeCount(), 3);
    EXPECT_TRUE(summaryShows("全部内容：3个图形单元")) << summary->text().toStdString();
    w.action("mnuEditUndo")->trigger();
    EXPECT_TRUE(summaryShows("全部内容：2个图形单元")) << summary->text().toStdString();

    w.canvas().SelectAll();
    QLabel* size = w.statusBar1()->findChild<QLabel*>(QStringLiteral("StatusBar1_Panel2"));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->text(), QStringLiteral("W:35 ;H:40"));
    w.FileOpen(nativeDrawing("other.qxl"));
    EXPECT_EQ(ws_.Doc.SelectionCount(), 0);
    EXPECT_EQ(size->text(), QStringLiteral("W:0 ;H:0"));

    w.canvas().SelectAll();
    w.action("mnuEditDelete")->trigger();
    EXPECT_TRUE(summaryShows("全部内容：0个图形单元")) << summary->text().toStdString();
}

TEST_F(FileCommandsTest, aPathMovedUpFromAListWithGapsIsNotLeftBehind) {
    const QString b = nativeDrawing("b.qxl");
    window().setRecentFile(0, "a.qxl");
    window().setRecentFile(4, b);
    window().FileOpen(b);
    EXPECT_EQ(window().recentFile(0), b);
    EXPECT_EQ(window().recentFile(1), "a.qxl");
    for (int i = 2; i < 7; ++i) EXPECT_EQ(window().recentFile(i), "") << i;
    EXPECT_EQ(ws_.Doc.ShapeCount(), 2);
}

TEST_F(FileCommandsTest, saveWritesANativeTargetSilentlyAndAsksForANameOtherwise) {
    const QString file = nativeDrawing("part.qxl");
    window().FileOpen(file);
    appendShape(ws_.Doc, {{0, 0}, {50, 0}}, 2, "Line", false);
    trigger("mnuFileSave");
    EXPECT_TRUE(asked.empty());
    Workspace back;
    EXPECT_EQ(readNativeFile(fromQtPath(file), back).ShapesRead, 3);

    // A drawing opened from another format is saved through Save As, which
    // proposes the base name in the drawing's folder; ".dat" gives WXZ.
    const QString plt = path("sign.v2.plt");
    std::ofstream(fromQtPath(plt)) << "IN;SP1;PU0,0;PD4000,0,4000,4000;PU;";
    window().FileOpen(plt);
    answers = {path("sign.dat")};
    window().buttonClick("Save");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, FileDialogSpec::Kind::Save);
    EXPECT_EQ(asked[0].filter, "QXL 图形文件|*.qxl|WXZ 图形文件|*.wxz|");
    EXPECT_EQ(asked[0].filterIndex, 1);
    EXPECT_TRUE(asked[0].overwritePrompt);
    EXPECT_EQ(asked[0].fileName, path("sign.qxl"));
    EXPECT_EQ(fileText(fsPath("sign.dat")).substr(fileText(fsPath("sign.dat")).size() - 5),
              "-60\r\n");
    // Save As changes neither the caption nor the recent list; it moves the
    // save target, so the next Save asks again and proposes the new name.
    EXPECT_EQ(window().windowTitle(), "lasmira-[" + plt + "]");
    EXPECT_EQ(window().recentFile(0), plt);
    window().buttonClick("Save");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].fileName, path("sign.qxl"));
}

TEST_F(FileCommandsTest, exportProposesAPltNameAndWritesThePlotFile) {
    appendShape(ws_.Doc, {{0, 0}, {10, 0}}, 0, "Line", false);
    answers = {path("out.plt")};
    window().buttonClick("Export");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].filter, "PLT 图形文件|*.plt");
    EXPECT_EQ(asked[0].fileName, "newPLT.plt");
    EXPECT_TRUE(asked[0].overwritePrompt);
    EXPECT_FALSE(fileText(fsPath("out.plt")).empty());

    trigger("mnuFileSaveAs");  // cancelled: nothing written
    EXPECT_EQ(asked.back().fileName, "newQXL.qxl");
    EXPECT_FALSE(fs::exists(fsPath("newQXL.qxl")));
}

TEST_F(FileCommandsTest, newEmptiesTheDrawingButKeepsCaptionRecentListAndSaveTarget) {
    const QString file = nativeDrawing("part.qxl");
    window().FileOpen(file);
    window().buttonClick("New");
    EXPECT_EQ(ws_.Doc.ShapeCount(), 0);
    EXPECT_EQ(ws_.Doc.DrawingExtent,
              (Extent{double(ws_.Config.TableWidth), 0, double(ws_.Config.TableHeight), 0}));
    EXPECT_EQ(window().windowTitle(), "lasmira-[" + file + "]");
    EXPECT_EQ(window().recentFile(0), file);
    trigger("mnuFileSave");  // still the opened file: no dialog
    EXPECT_TRUE(asked.empty());
}

// Ctrl+Z after an open never reaches into the previous drawing's history:
// the opened drawing (or picture) stays as read and Undo offers nothing.
TEST_F(FileCommandsTest, ctrlZAfterAnOpenLeavesTheOpenedDrawingAsRead) {
    MainWindow& w = shown();
    const QString part = nativeDrawing("part.qxl");
    const QString picture = path("plate.png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::black);
    ASSERT_TRUE(image.save(picture));
    commands().setBitmapPropertiesRunner([](BitmapPropertiesDialog&) {});
    const std::function<void()> routes[] = {
        [&] {
            answers = {part};
            trigger("mnuFileOpen");
        },
        [&] { w.FileOpen(picture); },
    };
    for (const auto& open : routes) {
        w.action("mnuDrawpoly")->trigger();
        for (const QPoint p : {QPoint(200, 150), QPoint(420, 330)}) {
            QTest::mouseMove(w.canvasWidget(), p);
            QTest::mouseClick(w.canvasWidget(), Qt::LeftButton, {}, p);
        }
        settle();
        ASSERT_EQ(w.action("mnuEditUndo")->text(), QStringLiteral("撤消 距形"));
        open();
        const std::int32_t shapes = ws_.Doc.ShapeCount(), pictures = ws_.Doc.BitmapCount();
        ASSERT_GT(shapes + pictures, 0);
        EXPECT_EQ(w.action("mnuEditUndo")->text(), QStringLiteral("撤消(&U)"));
        QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
        settle();
        EXPECT_EQ(ws_.Doc.ShapeCount(), shapes);
        EXPECT_EQ(ws_.Doc.BitmapCount(), pictures);
        for (std::int32_t n = 1; n <= shapes; ++n)
            EXPECT_FALSE(ws_.Doc.Shapes[static_cast<std::size_t>(n)].Flags & ShapeDeleted) << n;
        commands().refreshCaption();
        EXPECT_FALSE(w.windowTitle().endsWith(QLatin1Char('*'))) << w.windowTitle().toStdString();
    }
}

// ---------------------------------------------------------------------------
// Import

TEST_F(FileCommandsTest, importIsRefusedWhileACommandRuns) {
    const QString file = nativeDrawing("part.qxl");
    // A command that is still running after the import ended the current one.
    commands().commandRunning = [] { return true; };
    answers = {file};
    closeNextMessage();
    trigger("mnuFileOpenBMP");
    EXPECT_EQ(messages, QStringList{"请结束你尚未完成的操作再继续"});
    EXPECT_EQ(ws_.Doc.ShapeCount(), 0);
}

TEST_F(FileCommandsTest, importEndsTheRunningCommandFirst) {
    const QString file = nativeDrawing("part.qxl");
    const auto a = appendShape(ws_.Doc, {{100, 100}, {200, 100}}, 0, "Line", false);
    window().SelectShape(a);
    window().canvas().commands().startMove();
    ASSERT_EQ(window().canvas().state().CommandMode, 1);
    answers = {file};
    trigger("mnuFileOpenBMP");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(ws_.Doc.ShapeCount(), 3);
    EXPECT_EQ(window().canvas().state().CommandMode, 9);  // placing the imported shapes
}

TEST_F(FileCommandsTest, importedShapesJoinTheDrawingSelectedWithTheSummaryUpdated) {
    const QString file = nativeDrawing("part.qxl");
    appendShape(ws_.Doc, {{100, 100}, {200, 100}}, 0, "Line", false);
    ws_.Doc.Shapes[1].Flags |= ShapeSelected;
    ws_.Doc.Shapes[1].Pen = 11;
    ws_.Doc.Selection.push_back(1);
    answers = {file};
    window().buttonClick("Import");

    ASSERT_EQ(ws_.Doc.ShapeCount(), 3);
    // Selected, then taken up by the placement that follows the pointer.
    EXPECT_EQ(ws_.Doc.PendingOp.ShapeList, (std::vector<std::int32_t>{0, 2, 3}));
    EXPECT_EQ(window().canvas().state().CommandMode, 9);
    EXPECT_EQ(window().canvas().state().CommandStep, 2);
    EXPECT_FALSE(ws_.Doc.Shapes[1].Flags & ShapeSelected);
    EXPECT_EQ(ws_.Doc.Shapes[1].Pen, 0);
    EXPECT_EQ(ws_.Doc.PendingOp.Op, 9);
    EXPECT_EQ(ws_.Doc.PendingOp.BaseX, -5.0);
    EXPECT_EQ(ws_.Doc.PendingOp.BaseY, 40.0);
    EXPECT_TRUE(commands().label7()->text().startsWith("全部内容：3个图形单元"));
    // Import is not an open: the caption keeps its name and shows the change.
    EXPECT_EQ(window().windowTitle(), "lasmira*");
}

// Every node of the tree, depth first: key, text and image.
void treeNodes(const ObjectTree& t, NodeId parent, std::vector<std::string>& out) {
    for (NodeId c : t.children(parent)) {
        const TreeNode& n = t.node(c);
        out.push_back(n.Key + "|" + n.Text + "|" + n.Image);
        treeNodes(t, c, out);
    }
}

// The groups of every list: LastMember, then the members.
std::vector<std::vector<std::int32_t>> groupsOf(const Document& d) {
    std::vector<std::vector<std::int32_t>> out;
    for (const LayerGroups& lg : d.Groups) {
        out.push_back({-100, lg.LastGroup});
        for (const ShapeGroup& g : lg.Groups) {
            out.push_back({g.LastMember});
            out.back().insert(out.back().end(), g.Members.begin(), g.Members.end());
        }
    }
    return out;
}

// A foreign drawing imported into an open one (read, selected, normalised
// and sorted away from the window's thread) ends as the import's steps taken
// on the drawing in place leave it: shapes (turned by the sort), flags,
// pens, work lists, groups, tree and the placement's base point. Placed by a
// click, the shapes move as a capture made at that moment moves them; an
// import whose placement is cancelled leaves nothing behind.
TEST_F(FileCommandsTest, aForeignImportEndsAsItsStepsTakenInPlaceWouldLeaveTheDrawing) {
    struct Case {
        const char* open;
        const char* import;
        std::uint8_t scheme;
    };
    const Case cases[] = {
        {"dxf/qcad-flange.dxf", "plt/hp2xx-arcs.plt", 1},
        {"plt/emb-Star.plt", "dxf/skymakerolof-floorplan.dxf", 3},
        {"dxf/qcad-nest.dxf", "dst/emb-Star.dst", 2},
        {"dst/emb-shamrockin.dst", "dxf/emb-Tux-R2000.dxf", 0},
    };
    const fs::path fixtures(LASMIRA_FIXTURES_DIR);
    if (!fs::is_directory(fixtures)) GTEST_SKIP() << "no sample files in " << fixtures;
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.open) + " + " + c.import);
        const fs::path opened = fixtures / c.open, imported = fixtures / c.import;
        if (!fs::exists(opened) || !fs::exists(imported)) continue;
        ws_.Config.SortScheme = c.scheme;
        answers = {toQtPath(opened)};
        trigger("mnuFileOpen");
        const std::int32_t before = ws_.Doc.ShapeCount();
        ASSERT_GT(before, 0);

        // The steps in place, on a copy of the drawing.
        Workspace ref;
        ref.Doc = ws_.Doc;
        ref.Config = ws_.Config;
        Document& d = ref.Doc;
        const std::string ext = imported.extension().string();
        if (ext == ".dxf")
            geo_.ImportDxf(imported, d.Shapes);
        else if (ext == ".plt")
            geo_.ImportPlt(imported, d.Shapes);
        else
            geo_.ImportDst(imported, d.Shapes);
        ASSERT_GT(d.ShapeCount(), before);
        d.Selection.assign(1, 0);
        for (std::int32_t n = before + 1; n <= d.ShapeCount(); ++n) {
            Shape& s = d.Shapes[static_cast<std::size_t>(n)];
            s.Flags |= ShapeSelected;
            applyPenRule(s);
            d.Selection.push_back(n);
        }
        normalise(d, before + 1, d.SelectionExtent);
        AutoSorter().sortAll(ref, window().host(), c.scheme);
        for (std::int32_t n = before + 1; n <= d.ShapeCount(); ++n) {
            Shape& s = d.Shapes[static_cast<std::size_t>(n)];
            s.Flags &= static_cast<std::uint8_t>(~ShapeSelected);  // the placement takes them
            applyPenRule(s);
        }

        answers = {toQtPath(imported)};
        trigger("mnuFileOpenBMP");
        const Document& doc = ws_.Doc;
        ASSERT_EQ(doc.ShapeCount(), d.ShapeCount());
        for (std::int32_t n = 1; n <= d.ShapeCount(); ++n) {
            const Shape& got = doc.Shapes[static_cast<std::size_t>(n)];
            const Shape& want = d.Shapes[static_cast<std::size_t>(n)];
            ASSERT_EQ(got.Points, want.Points) << "shape " << n;
            ASSERT_EQ(std::tie(got.PointCount, got.Flags, got.Layer, got.Pen, got.Kind),
                      std::tie(want.PointCount, want.Flags, want.Layer, want.Pen, want.Kind))
                << "shape " << n;
        }
        EXPECT_EQ(doc.Lists, d.Lists);
        EXPECT_EQ(groupsOf(doc), groupsOf(d));
        std::vector<std::string> gotTree, wantTree;
        treeNodes(ws_.Tree, NoNode, gotTree);
        treeNodes(ref.Tree, NoNode, wantTree);
        EXPECT_EQ(gotTree, wantTree);
        EXPECT_EQ(doc.PendingOp.ShapeList, d.Selection);
        EXPECT_EQ(doc.PendingOp.BaseX, d.SelectionExtent.MinX);
        EXPECT_EQ(doc.PendingOp.BaseY, d.SelectionExtent.MaxY);

        // Placed by a click.
        window().canvas().pointerDown(PointerButton::Left, 200, 150, {});
        ASSERT_EQ(window().canvas().state().CommandMode, 0);
        const UndoRecord& placed = doc.UndoStack.back();
        ASSERT_EQ(placed.Op, 9);
        for (std::int32_t n = before + 1; n <= d.ShapeCount(); ++n) {
            Shape& want = d.Shapes[static_cast<std::size_t>(n)];
            PreviewRecord capture;
            capturePreview(want, placed.BaseX, placed.BaseY, ViewTransform{}, capture);
            ApplyTransform(want, capture, placed);
            ASSERT_EQ(doc.Shapes[static_cast<std::size_t>(n)].Points, want.Points) << n;
        }

        // Imported again and the placement cancelled: nothing stays.
        const std::vector<Cut> cutPlaced = cuttingOrder(doc);
        answers = {toQtPath(imported)};
        trigger("mnuFileOpenBMP");
        ASSERT_EQ(window().canvas().state().CommandMode, 9);
        window().canvas().commands().escape();
        EXPECT_EQ(doc.ShapeCount(), d.ShapeCount());
        EXPECT_EQ(cuttingOrder(doc), cutPlaced);
        ++runs;
    }
    EXPECT_GT(runs, 0);
}

// ---------------------------------------------------------------------------
// Bitmaps

class BitmapTest : public FileCommandsTest {
protected:
    QString sample() const {
        return toQtPath(fs::path(LASMIRA_FIXTURES_DIR) / "bmp" / "bmpsuite-rgb24.bmp");
    }
};

TEST_F(BitmapTest, openingABitmapShowsItsPropertiesAndStoresWhatWasConfirmed) {
    if (!fs::exists(fromQtPath(sample()))) GTEST_SKIP() << "no sample bitmap";
    double storedW = 0, storedH = 0;
    commands().setBitmapPropertiesRunner([&](BitmapPropertiesDialog& d) {
        EXPECT_EQ(d.windowTitle(), "位图属性");
        const BitmapObject& b = ws_.Doc.Bitmaps[1];
        storedW = b.Width;
        storedH = b.Height;
        auto* width = d.findChild<QLineEdit*>("Text7");
        auto* height = d.findChild<QLineEdit*>("Text8");
        EXPECT_TRUE(d.findChild<QCheckBox*>("Check2")->isChecked());
        EXPECT_TRUE(d.findChild<QRadioButton*>("Option1")->isChecked());
        width->selectAll();
        QTest::keyClicks(width, "200");
        // Shown in millimetres with 3 decimals.
        EXPECT_NEAR(height->text().toDouble(), 200 * storedH / storedW, 5e-4);
        EXPECT_LE(height->text().size() - height->text().indexOf('.'), 4);
        d.findChild<QCheckBox*>("Check1")->setChecked(true);
        d.findChild<QRadioButton*>("Option2")->setChecked(true);
        d.findChild<QComboBox*>("Combo2")->setCurrentIndex(2);
        d.findChild<QComboBox*>("Combo1")->setCurrentIndex(6);
        d.findChild<QLineEdit*>("Text1")->setText("15");
        d.findChild<QLineEdit*>("Text2")->setText("-4.5");
        d.accept();
    });
    answers = {sample()};
    trigger("mnuFileOpen");

    ASSERT_EQ(ws_.Doc.BitmapCount(), 1);
    ASSERT_GT(storedW, 0);
    const BitmapObject& b = ws_.Doc.Bitmaps[1];
    EXPECT_EQ(b.Flags & (BitmapCutOutline | BitmapPositive), BitmapCutOutline | BitmapPositive);
    EXPECT_EQ(b.Layer, 10);
    EXPECT_EQ(b.Pen, 10);
    EXPECT_EQ(b.CutLayer, 6);
    EXPECT_EQ(b.Width, 200);
    EXPECT_NEAR(b.Height, 200 * storedH / storedW, 5e-4);
    EXPECT_EQ(b.Left, 15);
    EXPECT_EQ(b.Bottom, -4.5);
    EXPECT_EQ(ws_.Doc.BitmapSelection[0], 0);
    EXPECT_EQ(ws_.Doc.ShapeCount(), 0);
    // The drawing extent now holds the placed bitmap; its node hangs under
    // the engraving layer chosen in the dialog.
    EXPECT_EQ(ws_.Doc.DrawingExtent, (Extent{215, 15, b.Height - 4.5, -4.5}));
    const NodeId node = ws_.Tree.find("B1");
    ASSERT_NE(node, NoNode);
    EXPECT_EQ(ws_.Tree.node(ws_.Tree.parent(node)).Key, "E10");
    EXPECT_EQ(ws_.Tree.node(node).Text, "Bitmap1");
}

TEST_F(BitmapTest, aPngOpensLikeABitmapAndTheDialogChoosesItsDithering) {
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(qRgb(90, 90, 90));
    img.setDotsPerMeterX(3937);  // 100 dpi
    img.setDotsPerMeterY(3937);
    const QString png = toQtPath(fs::temp_directory_path() / "lasmira_ui_grey.png");
    ASSERT_TRUE(img.save(png, "PNG"));
    int shown = 0;
    commands().setBitmapPropertiesRunner([&](BitmapPropertiesDialog& d) {
        ++shown;
        auto* dither = d.findChild<QComboBox*>("ComboDither");
        ASSERT_NE(dither, nullptr);
        EXPECT_EQ(dither->count(), 4);
        EXPECT_EQ(dither->currentIndex(), 0);  // the threshold by default
        dither->setCurrentIndex(2);
        if (qEnvironmentVariableIsSet("LASMIRA_SCREENSHOTS"))
            d.grab().save(qEnvironmentVariable("LASMIRA_SCREENSHOTS") + "/bitmap_properties.png");
        d.accept();
    });
    answers = {png};
    trigger("mnuFileOpen");
    QFile::remove(png);

    EXPECT_EQ(shown, 1);
    ASSERT_EQ(ws_.Doc.BitmapCount(), 1);
    const BitmapObject& b = ws_.Doc.Bitmaps[1];
    EXPECT_EQ(b.Dither, 2);
    EXPECT_EQ(b.PixelWidth, 40);
    EXPECT_NEAR(b.Width, 40 * 0.254, 1e-3);
    EXPECT_EQ(window().windowTitle(), "lasmira-[" + png + "]");
}

// An imported picture follows the pointer with a prompt until a click
// places it; the click opens its properties and the view then shows it,
// even where the drawing before it did not reach and when the dialog is
// cancelled.
TEST_F(BitmapTest, anImportedPictureIsPlacedByAClickThatOpensItsPropertiesAndKeepsItInView) {
    QImage img(60, 30, QImage::Format_RGB32);
    img.fill(qRgb(20, 20, 20));
    img.setDotsPerMeterX(3937);  // 100 dpi: 15.24 x 7.62 mm
    img.setDotsPerMeterY(3937);
    const QString bmp = toQtPath(fs::temp_directory_path() / "lasmira_ui_place.bmp");
    ASSERT_TRUE(img.save(bmp, "BMP"));
    appendShape(ws_.Doc, {{0, 0}, {100, 50}}, 0, "Line", false);
    Canvas& canvas = window().canvas();
    canvas.fitDrawing();
    std::vector<std::int32_t> shown;
    commands().setBitmapPropertiesRunner([&](BitmapPropertiesDialog& d) {
        shown.push_back(d.bitmapIndex());
        d.reject();
    });
    answers = {bmp};
    trigger("mnuFileOpenBMP");
    QFile::remove(bmp);
    ASSERT_EQ(ws_.Doc.BitmapCount(), 1);
    ASSERT_EQ(canvas.state().CommandStep, ModePlaceBitmap);
    auto* prompt = window().findChild<QLabel*>("Label2");
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->isVisibleTo(&window()));
    EXPECT_EQ(prompt->text(), "请在绘图区单击，指定位图左下角的位置");

    // Placed at the canvas's lower-right corner: the picture reaches past it.
    const int w = canvas.canvasView().widthPx(), h = canvas.canvasView().heightPx();
    canvas.pointerMove(w - 2, h - 2, false, false);
    canvas.pointerDown(PointerButton::Left, w - 2, h - 2, Modifiers{});
    EXPECT_EQ(shown, std::vector<std::int32_t>{1});
    EXPECT_EQ(canvas.state().CommandStep, 0);
    EXPECT_FALSE(prompt->isVisibleTo(&window()));
    const PixelRect r = bitmapPixelRect(ws_.Doc.Bitmaps[1], canvas.view());
    EXPECT_GE(r.Left, -1);
    EXPECT_GE(r.Top, -1);
    EXPECT_LE(r.Left + r.Width, w + 1);
    EXPECT_LE(r.Top + r.Height, h + 1);
    EXPECT_NE(ws_.Tree.find("B1"), NoNode);
}

TEST_F(FileCommandsTest, aForeignDrawingShowsItsImportReportBesideTheWindow) {
    // A line to cut, a circle on a layer that is off, a text.
    const fs::path dxf = fs::temp_directory_path() / "lasmira_ui_report.dxf";
    std::ofstream(dxf) << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n"
                          "0\nLAYER\n2\nAUX\n70\n0\n62\n-3\n0\nENDTAB\n0\nENDSEC\n"
                          "0\nSECTION\n2\nENTITIES\n"
                          "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n"
                          "0\nCIRCLE\n8\nAUX\n10\n0\n20\n0\n40\n5\n"
                          "0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n2\n1\nhello\n"
                          "0\nENDSEC\n0\nEOF\n";
    window().FileOpen(toQtPath(dxf));
    ImportReportPanel* panel = commands().importReportPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->isModal());
    EXPECT_EQ(panel->windowTitle(), "导入报告");
    auto* list = panel->findChild<QTreeWidget*>("ReportList");
    ASSERT_NE(list, nullptr);
    QStringList shown;
    for (QTreeWidgetItemIterator it(list); *it; ++it)
        shown << (*it)->text(0) + "=" + (*it)->text(1);
    EXPECT_TRUE(shown.contains("TEXT=1")) << shown.join(' ').toStdString();
    EXPECT_TRUE(shown.contains("layer AUX (off)=1")) << shown.join(' ').toStdString();
    EXPECT_EQ(ws_.Doc.ShapeCount(), 1);
    if (qEnvironmentVariableIsSet("LASMIRA_SCREENSHOTS"))
        panel->grab().save(qEnvironmentVariable("LASMIRA_SCREENSHOTS") + "/import_report.png");

    // The window stays usable while it is open; its box reads hidden layers
    // on the next open.
    auto* include = panel->findChild<QCheckBox*>("CheckHiddenLayers");
    ASSERT_NE(include, nullptr);
    include->setChecked(true);
    EXPECT_TRUE(commands().workflow().includeHiddenLayers());
    window().FileOpen(toQtPath(dxf));
    EXPECT_EQ(ws_.Doc.ShapeCount(), 2);
    panel->findChild<QPushButton*>("CloseButton")->click();
    EXPECT_FALSE(panel->isVisible());
    fs::remove(dxf);
}

// The report counts the shapes as the message does, says when the file was
// cut short, offers the DXF layer option for DXF drawings only, does not
// ask to be closed after a clean read and gives way to a placement.
TEST_F(FileCommandsTest, theImportReportAgreesWithTheMessageAndStaysOutOfTheWay) {
    const fs::path cut = fs::temp_directory_path() / "lasmira_ui_cut.dxf";
    std::ofstream(cut) << "0\nSECTION\n2\nENTITIES\n"
                          "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n"
                          "0\nLINE\n8\n0\n10\n0\n20\n5\n11\n10\n21\n5\n"
                          "0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n2\n1\nhello\n"
                          "0\nLINE\n8\n0\n10\n0\n20\n9\n11\n";
    const fs::path plt = fs::temp_directory_path() / "lasmira_ui_clean.plt";
    std::ofstream(plt) << "IN;SP1;PU0,0;PD4000,0,4000,4000;PU;";
    struct Shown {
        bool visible, warning, layerOption;
        QString warningText, firstRow;
    };
    const auto shown = [this] {
        ImportReportPanel* panel = commands().importReportPanel();
        if (!panel) return Shown{};
        auto* list = panel->findChild<QTreeWidget*>("ReportList");
        QString first;
        if (list->topLevelItemCount() > 0)
            first = list->topLevelItem(0)->text(0) + "=" + list->topLevelItem(0)->text(1);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            // The reader's elements carry no total that could pass for shapes.
            if (list->topLevelItem(i)->text(0) == "已读取") {
                EXPECT_EQ(list->topLevelItem(i)->text(1), "");
            }
        }
        auto* warning = panel->findChild<QLabel*>("ReportWarning");
        return Shown{panel->isVisible(), warning->isVisibleTo(panel),
                     panel->findChild<QCheckBox*>("CheckHiddenLayers")->isVisibleTo(panel),
                     warning->text(), first};
    };

    window().FileOpen(toQtPath(cut));
    const int cutShapes = ws_.Doc.ShapeCount();
    ASSERT_GT(cutShapes, 0);
    const std::string told = "文件不完整，已读取 " + std::to_string(cutShapes) + " 个图形单元";
    ASSERT_FALSE(answered_.empty());
    EXPECT_EQ(answered_.back(), told);
    Shown s = shown();
    EXPECT_TRUE(s.visible);
    EXPECT_TRUE(s.warning);
    EXPECT_EQ(s.warningText.toStdString(), told);
    EXPECT_EQ(s.firstRow, "图形单元=" + QString::number(cutShapes));
    EXPECT_TRUE(s.layerOption);

    // A clean plot file: the report on screen follows it, without the
    // warning and the DXF option.
    window().FileOpen(toQtPath(plt));
    s = shown();
    EXPECT_TRUE(s.visible);
    EXPECT_FALSE(s.warning);
    EXPECT_FALSE(s.layerOption);
    EXPECT_EQ(s.firstRow, "图形单元=" + QString::number(ws_.Doc.ShapeCount()));
    // Closed, it is not brought back by the next clean read.
    commands().importReportPanel()->close();
    window().FileOpen(toQtPath(plt));
    EXPECT_FALSE(shown().visible);

    // An import that starts a placement leaves the prompt free.
    window().FileOpen(toQtPath(cut));
    ASSERT_TRUE(shown().visible);
    answers = {toQtPath(cut)};
    trigger("mnuFileOpenBMP");
    EXPECT_EQ(window().canvas().state().CommandMode, 9);
    EXPECT_FALSE(shown().visible);
    fs::remove(cut);
    fs::remove(plt);
}

TEST_F(BitmapTest, aSizeOfZeroIsReportedButStoredAndCancelKeepsTheRecord) {
    Document doc;
    BitmapObject b;
    b.Width = 40;
    b.Height = 10;
    doc.Bitmaps.push_back(b);
    doc.BitmapSelection[0] = 1;
    int extents = 0;
    {
        BitmapPropertiesDialog d(doc, [&] { ++extents; });
        QStringList shown;
        d.message = [&](const QString& m) { shown.append(m); };
        auto* width = d.findChild<QLineEdit*>("Text7");
        auto* height = d.findChild<QLineEdit*>("Text8");
        d.findChild<QCheckBox*>("Check2")->setChecked(false);
        width->selectAll();
        QTest::keyClicks(width, "0");
        EXPECT_EQ(height->text(), "10");  // not in proportion
        QMetaObject::invokeMethod(width, "editingFinished");
        EXPECT_EQ(shown, QStringList{"请输入大于 0 的有效数字"});
        EXPECT_EQ(width->selectedText(), "0");
        d.accept();
    }
    EXPECT_EQ(doc.Bitmaps[1].Width, 0);
    EXPECT_EQ(extents, 1);
    EXPECT_EQ(doc.BitmapSelection[0], 0);

    doc.BitmapSelection[0] = 1;
    {
        BitmapPropertiesDialog d(doc, [&] { ++extents; });
        auto* height = d.findChild<QLineEdit*>("Text8");
        height->selectAll();
        QTest::keyClicks(height, "5");
        EXPECT_EQ(d.findChild<QLineEdit*>("Text7")->text(), "0");  // 5 x 0 / 10
        d.reject();
    }
    EXPECT_EQ(doc.Bitmaps[1].Height, 10);
    EXPECT_EQ(extents, 1);
    EXPECT_EQ(doc.BitmapSelection[0], 0);
}

// The drawing named on the command line is opened at start-up like any
// other: shapes, caption and the top of the recent list.
TEST(StartUpDrawing, aNativeDrawingOnTheCommandLineIsOpened) {
    test::testApp();
    QApplication::setQuitOnLastWindowClosed(false);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings store(dir.filePath("recent.ini"), QSettings::IniFormat);
    Workspace w;
    clearTreeToRoots(w.Tree, w.Config.RootOrder);
    appendShape(w.Doc, {{1, 2}, {3, 4}, {5, 2}}, 3, "Polyline", false);
    const QString file = dir.filePath("My Plate.QXL");
    ASSERT_TRUE(writeNativeFile(fromQtPath(file), w));

    Session s(fromQtPath(dir.path()), store);
    s.window().updateAssociation = [] {};
    s.start(file, false);
    ASSERT_EQ(s.workspace().Doc.ShapeCount(), 1);
    EXPECT_EQ(s.workspace().Doc.Shapes[1].Points[3], (PointD{5, 2}));
    EXPECT_EQ(s.window().windowTitle(), "lasmira-[" + file + "]");
    EXPECT_EQ(s.window().recentFile(0), file);
}

TEST(FileDialogFilters, pairsBecomeQtNameFilters) {
    EXPECT_EQ(qtFilters("All Files (*.*)|*.*|QXL Files(*.qxl/*wxz)|*.qxl;*.wxz|"),
              (QStringList{"All Files (*.*)", "QXL Files(*.qxl/*wxz) (*.qxl *.wxz)"}));
    EXPECT_EQ(qtFilters("PLT Files(*.plt)|*.plt"), QStringList{"PLT Files(*.plt)"});
    EXPECT_EQ(BitmapPropertiesDialog::leadingNumber(" 12.5mm"), 12.5);
    EXPECT_EQ(BitmapPropertiesDialog::leadingNumber("abc"), 0.0);
    EXPECT_EQ(BitmapPropertiesDialog::leadingNumber(".5e1"), 5.0);
}

// ---------------------------------------------------------------------------
// No lost work

// New, Open and closing a modified drawing ask whether to save it: Yes
// saves (and goes on), No goes on without saving, Cancel stays.
TEST_F(FileCommandsTest, newOpenAndCloseAskAboutAModifiedDrawingAndHonourTheAnswer) {
    const QString part = nativeDrawing("part.qxl");
    const QString other = nativeDrawing("other.qxl");
    window().show();
    enum class Step { New, Open, Close };
    struct Case {
        Step step;
        Answer answer;
        bool goesOn;
        bool saved;
    } cases[] = {
        {Step::New, Answer::Cancel, false, false},   {Step::New, Answer::No, true, false},
        {Step::New, Answer::Yes, true, true},        {Step::Open, Answer::Cancel, false, false},
        {Step::Open, Answer::No, true, false},       {Step::Open, Answer::Yes, true, true},
        {Step::Close, Answer::Cancel, false, false}, {Step::Close, Answer::No, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step) * 10 + static_cast<int>(c.answer));
        saveAnswer_ = Answer::No;  // a change left by the case before is dropped
        window().FileOpen(part);
        ASSERT_EQ(window().windowTitle(), "lasmira-[" + part + "]");
        appendShape(ws_.Doc, {{0, 0}, {50, 0}}, 2, "Line", false);  // the change
        window().DrawAll();
        // The caption follows shortly after a redraw (a loaded machine may
        // take longer than the timer's 150 ms).
        const QString modifiedTitle = "lasmira-[" + part + "]*";
        for (int i = 0; i < 250 && window().windowTitle() != modifiedTitle; ++i) QTest::qWait(20);
        EXPECT_EQ(window().windowTitle(), modifiedTitle);

        answered_.clear();
        saveAnswer_ = c.answer;
        bool closed = false;
        const auto conn = QObject::connect(&window(), &MainWindow::closed, [&] { closed = true; });
        switch (c.step) {
            case Step::New:
                trigger("mnuFileNew");
                break;
            case Step::Open:
                answers = {other};
                trigger("mnuFileOpen");
                break;
            case Step::Close:
                window().close();
                break;
        }
        QObject::disconnect(conn);
        EXPECT_EQ(answered_, std::vector<std::string>{SaveChangesQuestion});
        Workspace back;
        EXPECT_EQ(readNativeFile(fsPath("part.qxl"), back).ShapesRead, c.saved ? 3 : 2);
        if (c.saved)
            writeNativeFile(fsPath("part.qxl"), [] {
                Workspace w;  // put the file back as it was
                clearTreeToRoots(w.Tree, w.Config.RootOrder);
                appendShape(w.Doc, {{10, 20}, {30, 40}}, 1, "Line", false);
                appendShape(w.Doc, {{-5, 0}, {5, 0}, {5, 8}}, 5, "Polyline", false);
                w.Doc.DrawingExtent = {30, -5, 40, 0};
                return w;
            }());
        switch (c.step) {
            case Step::New:
                EXPECT_EQ(ws_.Doc.ShapeCount(), c.goesOn ? 0 : 3);
                break;
            case Step::Open:
                EXPECT_EQ(window().windowTitle(),
                          "lasmira-[" + (c.goesOn ? other : part) + "]" + (c.goesOn ? "" : "*"));
                break;
            case Step::Close:
                EXPECT_EQ(closed, c.goesOn);
                EXPECT_EQ(window().isVisible(), !c.goesOn);
                break;
        }
        if (closed) break;  // the window's close sequence has run
    }
}

TEST_F(FileCommandsTest, anUnchangedDrawingIsNotAskedAboutAndSavingClearsTheFlag) {
    const QString part = nativeDrawing("part.qxl");
    window().FileOpen(part);
    trigger("mnuFileNew");
    EXPECT_TRUE(answered_.empty());
    window().FileOpen(part);
    ws_.Doc.Shapes[1].Points[1].X += 1.0;  // any change to the drawing counts
    EXPECT_TRUE(commands().modified());
    trigger("mnuFileSave");
    EXPECT_FALSE(commands().modified());
    EXPECT_EQ(window().windowTitle(), "lasmira-[" + part + "]");
    // Selecting is no change.
    window().SelectShape(1);
    EXPECT_FALSE(commands().modified());
}

// A damaged file names itself and the reason and leaves the drawing shown;
// one read in part says how much it kept.
TEST_F(FileCommandsTest, aFileThatCannotBeReadLeavesTheDrawingAndSaysWhy) {
    const QString part = nativeDrawing("part.qxl");
    window().FileOpen(part);
    const QString junk = path("junk.dxf");
    std::ofstream(fromQtPath(junk)) << "this is no drawing";
    window().FileOpen(junk);
    EXPECT_EQ(answered_, std::vector<std::string>{"无法读取文件：junk.dxf\r\n文件格式无法识别"});
    EXPECT_EQ(ws_.Doc.ShapeCount(), 2);
    EXPECT_EQ(window().windowTitle(), "lasmira-[" + part + "]");
    EXPECT_EQ(window().recentFile(0), part);
    EXPECT_FALSE(window().label2()->isVisible());
    EXPECT_FALSE(commands().cancelButton()->isVisible());
}

// The read runs beside the window: its events keep being handled, and the
// cancel button stops the read and leaves the drawing as it was.
TEST_F(FileCommandsTest, cancellingARunningOpenLeavesThePreviousDrawing) {
    const QString part = nativeDrawing("part.qxl");
    window().FileOpen(part);
    window().show();
    // Enough lines that the reader reports progress more than once.
    const QString big = path("big.plt");
    {
        std::ofstream out(fromQtPath(big));
        out << "IN;SP1;";
        for (int i = 0; i < 60000; ++i) out << "PU" << i % 400 << ",0;PD" << i % 400 << ",400;";
    }
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        if (commands().cancelButton()->isVisible()) commands().cancelButton()->click();
    });
    ticker.start(1);
    window().FileOpen(big);
    ticker.stop();
    EXPECT_GT(ticks, 0);  // the window's events ran during the read
    EXPECT_EQ(ws_.Doc.ShapeCount(), 2);
    EXPECT_EQ(window().windowTitle(), "lasmira-[" + part + "]");
    EXPECT_FALSE(commands().cancelButton()->isVisible());
    EXPECT_FALSE(commands().reading());
}

}  // namespace
}  // namespace lasmira

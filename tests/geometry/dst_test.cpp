// Tajima DST import.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "geometry/dst/dst_import.h"
#include "geometry/geometry_service.h"
#include "geometry/hpgl/hpgl_import.h"

using namespace lasmira;

namespace {

// One record, encoded from the format's definition: each coordinate as a
// balanced-ternary sum of 1, 3, 9, 27, 81 (digits -1, 0, +1), each digit on
// its own bit.
std::array<std::uint8_t, 3> record(int dx, int dy, std::uint8_t flags = 0) {
    // The third byte always has its two low bits set. Flags such as Jump and ColourChange are ORed
    // in above them.
    std::array<std::uint8_t, 3> b{0, 0, static_cast<std::uint8_t>(0x03 | flags)};
    // {byte, plus bit, minus bit} for weights 1, 3, 9, 27, 81.
    struct Digit {
        int byte;
        std::uint8_t plus, minus;
    };
    // X digits of weights 1 and 3 use the low two bits of bytes 0 and 1, weights 9 and 27 the next
    // two bits, and weight 81 bits 0x04 and 0x08 of byte 2. Y digits use the high bits, with the
    // plus bit above the minus bit.
    const Digit xd[] = {
        {0, 0x01, 0x02}, {1, 0x01, 0x02}, {0, 0x04, 0x08}, {1, 0x04, 0x08}, {2, 0x04, 0x08}};
    const Digit yd[] = {
        {0, 0x80, 0x40}, {1, 0x80, 0x40}, {0, 0x20, 0x10}, {1, 0x20, 0x10}, {2, 0x20, 0x10}};
    auto put = [&](int v, const Digit* digits) {
        for (int i = 0; i < 5; ++i) {
            // C++ % keeps the sign, so adding 3 maps a negative remainder into 0..2. For example,
            // -1 gives 2, a minus digit.
            int r = ((v % 3) + 3) % 3;  // 0, 1, 2 -> digit 0, +1, -1
            if (r == 1) b[static_cast<std::size_t>(digits[i].byte)] |= digits[i].plus;
            if (r == 2) b[static_cast<std::size_t>(digits[i].byte)] |= digits[i].minus;
            // The digit is taken out before dividing, so a 2 becomes minus 1 with a carry. For
            // example, v = 2 gives (2 + 1) / 3 = 1, so 2 = 3 - 1 sets the weight-1 minus bit and
            // then the weight-3 plus bit.
            v = (v - (r == 2 ? -1 : r)) / 3;
        }
    };
    // Five digits reach 1 + 3 + 9 + 27 + 81 = 121, so dx and dy must lie in -121..121.
    put(dx, xd);
    put(dy, yd);
    return b;
}

// In the third byte, 0x80 marks a jump and 0x80 together with 0x40 marks a colour change.
constexpr std::uint8_t Jump = 0x80, ColourChange = 0xC0;

struct DstFile {
    std::vector<std::uint8_t> bytes;
    DstFile() {
        // Header fields end in carriage returns. ST claims 4 records, which the report test
        // compares with the records actually present.
        const std::string header =
            "LA:test            \rST:      4\rCO:  1\r+X:   10\r-X:    0\r+Y:  100\r-Y:   20\r"
            "AX:+    0\rAY:+    0\rMX:+    0\rMY:+    0\rPD:******\r\x1a";
        bytes.assign(header.begin(), header.end());
        // Spaces pad the text to the fixed header size, so records begin directly after it.
        bytes.resize(dst::HeaderSize, ' ');
    }
    DstFile& add(int dx, int dy, std::uint8_t flags = 0) {
        const auto r = record(dx, dy, flags);
        bytes.insert(bytes.end(), r.begin(), r.end());
        return *this;
    }
    DstFile& end() {
        // The end record has zero displacement and 0xF3 as its third byte.
        bytes.insert(bytes.end(), {0x00, 0x00, 0xF3});
        return *this;
    }
    std::vector<Shape> read() const {
        // Index 0 is a placeholder, and imported shapes are appended after it.
        std::vector<Shape> shapes(1);
        dst::importDst(bytes, shapes);
        return shapes;
    }
};

std::vector<PointD> vertices(const Shape& s) {
    // Vertices sit at Points[1] through Points[PointCount].
    return {s.Points.begin() + 1, s.Points.begin() + 1 + s.PointCount};
}

void expectMm(const Shape& s, const std::vector<PointD>& expected) {
    const auto got = vertices(s);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].X, expected[i].X, 1e-9) << i;
        EXPECT_NEAR(got[i].Y, expected[i].Y, 1e-9) << i;
    }
}

}  // namespace

TEST(DstRecords, decodeTheBalancedTernaryBits) {
    struct Case {
        std::uint8_t b1, b2, b3;
        int dx, dy;
    } cases[] = {
        {0x01, 0x00, 0x03, 1, 0},   {0x02, 0x00, 0x03, -1, 0},  {0x80, 0x00, 0x03, 0, 1},
        {0x40, 0x00, 0x03, 0, -1},  {0x00, 0x04, 0x03, 27, 0},  {0x00, 0x10, 0x03, 0, -27},
        {0x05, 0x05, 0x07, 121, 0}, {0xA0, 0xA0, 0x23, 0, 121}, {0x5A, 0x5A, 0x1B, -121, -121},
        {0x00, 0x00, 0x83, 0, 0},   {0x00, 0x00, 0xC3, 0, 0},
    };
    // Example: bytes 05 05 07 set the plus bits of weights 1 and 9 in byte 0, 3 and 27 in byte 1,
    // and 81 in byte 2, summing to 121. The jump and colour-change bytes carry no displacement.
    for (const auto& c : cases) {
        const dst::Move m = dst::decodeMove(c.b1, c.b2, c.b3);
        EXPECT_EQ(m.dx, c.dx) << std::hex << int(c.b1) << ' ' << int(c.b2) << ' ' << int(c.b3);
        EXPECT_EQ(m.dy, c.dy) << std::hex << int(c.b1) << ' ' << int(c.b2) << ' ' << int(c.b3);
    }
    // Every displacement a record can hold comes back.
    for (int dx = -121; dx <= 121; ++dx) {
        for (int dy = -121; dy <= 121; ++dy) {
            const auto r = record(dx, dy);
            const dst::Move m = dst::decodeMove(r[0], r[1], r[2]);
            ASSERT_EQ(m.dx, dx);
            ASSERT_EQ(m.dy, dy);
        }
    }
}

TEST(DstImport, stitchesFormPolylinesInTenthsOfAMillimetreWithYUp) {
    // Units are 0.1 mm, so dx 10 is 1 mm and dy 25 is 2.5 mm, with positive dy pointing up. The
    // start point (0, 0) is the first vertex.
    const auto shapes = DstFile().add(10, 0).add(0, 25).add(-10, 0).end().read();
    ASSERT_EQ(shapes.size(), 2u);
    expectMm(shapes[1], {{0, 0}, {1, 0}, {1, 2.5}, {0, 2.5}});
    EXPECT_EQ(shapes[1].Kind, "Polyline");
    EXPECT_EQ(shapes[1].Layer, 0);
    EXPECT_EQ(shapes[1].Flags, 0);
}

TEST(DstImport, jumpsEndAPolylineAndMoveTheNeedle) {
    // Two jumps of 50 carry the needle from 1 mm to 11 mm without stitching, so the second
    // polyline starts at (11, 0).
    const auto shapes =
        DstFile().add(10, 0).add(50, 0, Jump).add(50, 0, Jump).add(0, 10).add(0, 10).end().read();
    ASSERT_EQ(shapes.size(), 3u);
    expectMm(shapes[1], {{0, 0}, {1, 0}});
    expectMm(shapes[2], {{11, 0}, {11, 1}, {11, 2}});
}

TEST(DstImport, colourChangesStepThroughTheCuttingLayersAndWrap) {
    DstFile f;
    for (int i = 0; i < 10; ++i) f.add(10, 0).add(0, 0, ColourChange);
    const auto shapes = f.end().read();
    ASSERT_EQ(shapes.size(), 11u);
    // Ten colour changes step the layer through 0..7, then wrap to 0 and 1.
    for (std::size_t i = 1; i <= 10; ++i) EXPECT_EQ(shapes[i].Layer, (i - 1) % 8) << i;
    // Each new polyline starts where the previous colour ended.
    expectMm(shapes[2], {{1, 0}, {2, 0}});
}

TEST(DstImport, readingStopsAtTheEndRecordOrTheEndOfTheFile) {
    // Records after the end record are not read.
    auto shapes = DstFile().add(10, 0).end().add(0, 10).read();
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[1].PointCount, 2);
    // Without an end record the file is read to its end; a partial last
    // record is ignored.
    DstFile f;
    f.add(10, 0).add(0, 10);
    // One stray byte is shorter than a three-byte record.
    f.bytes.push_back(0x01);
    shapes = f.read();
    ASSERT_EQ(shapes.size(), 2u);
    expectMm(shapes[1], {{0, 0}, {1, 0}, {1, 1}});
}

TEST(DstImport, filesWithoutRecordsImportNothing) {
    EXPECT_EQ(DstFile().read().size(), 1u);
    EXPECT_EQ(DstFile().end().read().size(), 1u);
    std::vector<Shape> shapes(1);
    // A buffer of repeated 0x55 bytes must add no shape.
    dst::importDst(std::vector<std::uint8_t>(100, 0x55), shapes);
    EXPECT_EQ(shapes.size(), 1u);
    GeometryService g;
    // An unreadable path must leave the list as it was.
    g.ImportDst("/nonexistent/file.dst", shapes);
    EXPECT_EQ(shapes.size(), 1u);
}

TEST(DstHeader, readsTheTextFieldsButIsNotTrusted) {
    const DstFile f;
    const dst::Header h = dst::readHeader(f.bytes);
    // Trailing spaces are dropped from the label, and the numbers are read from their padded text.
    EXPECT_EQ(h.label, "test");
    EXPECT_EQ(h.stitches, 4);
    EXPECT_EQ(h.colourChanges, 1);
    EXPECT_EQ(h.plusX, 10);
    EXPECT_EQ(h.plusY, 100);
    EXPECT_EQ(h.minusY, 20);
    // An empty buffer gives an empty label and does not fail.
    EXPECT_EQ(dst::readHeader({}).label, "");
}

namespace {
const std::filesystem::path FixtureDir = std::filesystem::path(LASMIRA_FIXTURES_DIR);
}

// The extents the design's records span, counted independently of this
// importer (in 0.1 mm from the start point: +X, -X, +Y, -Y), and the number
// of colour changes.
TEST(DstFixtures, designsSpanTheExtentsOfTheirRecords) {
    if (!std::filesystem::exists(FixtureDir / "dst")) GTEST_SKIP() << "no fixtures";
    struct Case {
        const char* file;
        int plusX, minusX, plusY, minusY, colourChanges;
    } cases[] = {
        {"emb-Embroidermodder.dst", 1112, 1113, 257, 257, 0},
        {"emb-Embroidermodder-v2.dst", 1114, 1111, 259, 255, 0},
        {"emb-geometric_objects.dst", 411, 412, 424, 424, 3},
        {"emb-shamrockin.dst", 250, 249, 285, 208, 0},
        {"emb-Star.dst", 296, 295, 311, 312, 1},
        {"pembroider-Hello_PEmbroider.dst", 265, 265, 305, 323, 0},
        {"pembroider-dst_jump.dst", 265, 265, 305, 323, 5},
        {"pembroider-Hello_etebigger.dst", 262, 262, 323, 302, 0},
        {"pembroider-Hello_etebigger_copy.dst", 255, 255, 215, 295, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Document doc;
        GeometryService g;
        g.ImportDst(FixtureDir / "dst" / c.file, doc.Shapes);
        ASSERT_GT(doc.ShapeCount(), 0);
        // Multiplying the drawing extent by 10 converts it back to 0.1 mm record units, measured
        // from the start point, for comparison with the counted extents.
        normalise(doc, 1, doc.DrawingExtent);
        const Extent& e = doc.DrawingExtent;
        EXPECT_NEAR(e.MaxX * 10, c.plusX, 1e-6);
        EXPECT_NEAR(-e.MinX * 10, c.minusX, 1e-6);
        EXPECT_NEAR(e.MaxY * 10, c.plusY, 1e-6);
        EXPECT_NEAR(-e.MinY * 10, c.minusY, 1e-6);
        int highest = 0;
        for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n)
            highest =
                std::max(highest, static_cast<int>(doc.Shapes[static_cast<std::size_t>(n)].Layer));
        // Each colour change raises the layer by one, and no listed design has 8 or more, so the
        // highest layer equals the count.
        EXPECT_EQ(highest, c.colourChanges);
    }
}

TEST(DstFixtures, theSameDesignAsPltAndDstHasTheSameOutline) {
    // Both files hold one design; the PLT writer placed it 0.1 mm left and
    // 3.9 mm lower. Equal shapes after that shift also show that neither
    // reader mirrors Y.
    const auto pltPath = FixtureDir / "plt" / "emb-shamrockin.plt";
    const auto dstPath = FixtureDir / "dst" / "emb-shamrockin.dst";
    if (!std::filesystem::exists(pltPath) || !std::filesystem::exists(dstPath))
        GTEST_SKIP() << "no fixtures";
    GeometryService g;
    std::vector<Shape> fromPlt(1), fromDst(1);
    g.ImportPlt(pltPath, fromPlt);
    g.ImportDst(dstPath, fromDst);
    ASSERT_EQ(fromPlt.size(), 2u);
    ASSERT_EQ(fromDst.size(), 2u);
    const auto a = vertices(fromPlt[1]), b = vertices(fromDst[1]);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Every vertex must show the same offset: 0.1 mm in X and 3.9 mm in Y.
        ASSERT_NEAR(b[i].X - a[i].X, 0.1, 1e-9) << i;
        ASSERT_NEAR(b[i].Y - a[i].Y, 3.9, 1e-9) << i;
    }
}

TEST(DstFixtures, truncatedFilesImportWhatWasRead) {
    const auto path = FixtureDir / "dst" / "emb-geometric_objects.dst";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fixtures";
    std::vector<std::uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<Shape> whole(1);
    dst::importDst(bytes, whole);
    std::size_t previous = 0;
    for (std::size_t cut :
         {std::size_t{511}, std::size_t{600}, bytes.size() / 2, bytes.size() - 2}) {
        std::vector<Shape> part(1);
        // std::span::first gives a view of the first bytes without copying them.
        dst::importDst(std::span(bytes).first(cut), part);
        std::size_t count = 0;
        for (std::size_t i = 1; i < part.size(); ++i)
            count += static_cast<std::size_t>(part[i].PointCount);
        EXPECT_GE(count, previous) << cut;
        previous = count;
    }
    std::size_t all = 0;
    for (std::size_t i = 1; i < whole.size(); ++i)
        all += static_cast<std::size_t>(whole[i].PointCount);
    EXPECT_LE(previous, all);
}

namespace {

using Counts = ImportReport::Counts;

TEST(DstReport, countsStitchesJumpsAndColourChangesAndWhatWasLeftOut) {
    DstFile f;
    f.add(10, 0).add(0, 10).add(5, 5, Jump).add(0, 0, ColourChange).add(1, 1).end();
    std::vector<Shape> shapes(1);
    ImportReport report;
    // There are five records before the end: three stitches, one jump and one colour change.
    ASSERT_EQ(dst::importDst(f.bytes, shapes, {}, &report), ReadProblem::None);
    EXPECT_EQ(report.format, "DST");
    EXPECT_EQ(report.read, (Counts{{"stitch", 3}, {"jump", 1}, {"colour change", 1}}));
    EXPECT_TRUE(report.skipped.empty());
    // The header says 4 records; the file holds 5.
    EXPECT_EQ(report.notes, (std::vector<std::string>{
                                "label: test", "header counts 4 records, the file holds 5"}));

    // Without the end record, and with two bytes of a record left over.
    DstFile cut;
    cut.add(10, 0).add(0, 10).add(1, 1).add(2, 2);
    // Two bytes left after four whole records are counted as one partial record.
    cut.bytes.insert(cut.bytes.end(), {0x01, 0x02});
    shapes.assign(1, Shape{});
    ImportReport partial;
    dst::importDst(cut.bytes, shapes, {}, &partial);
    EXPECT_EQ(partial.read, (Counts{{"stitch", 4}}));
    EXPECT_EQ(partial.skipped, (Counts{{"partial record", 1}}));
    // Without an end record, the last note says so.
    EXPECT_EQ(partial.notes.back(), "no end record");
}

}  // namespace

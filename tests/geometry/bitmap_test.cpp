// BMP header check, placed size, darkness and engraving rows.
#include "geometry/bitmap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/geometry_service.h"
#include "model/bytes.h"

using namespace lasmira;

namespace {

// A BMP built from the format: 14-byte file header, 40-byte information
// header, rows of BGR (24 bits) padded to 4 bytes, bottom row first unless
// top-down. `rows` are given top row first, one string per row: '#' black,
// '.' white, 'g' grey 127, 'G' grey 128.
std::vector<std::uint8_t> bmp24(const std::vector<std::string>& rows, bool topDown = false,
                                std::int32_t ppmX = 2835, std::int32_t ppmY = 2835) {
    // Rows come top row first, so their count is the pixel height and the first string's length is
    // the width. rows[0] must exist and every row must be that long.
    const auto h = static_cast<std::int32_t>(rows.size());
    const auto w = static_cast<std::int32_t>(rows[0].size());
    // Each stored row takes three bytes per pixel, rounded up to a multiple of four. For example,
    // w = 3 gives 9 bytes, rounded to 12, and w = 2 gives 6, rounded to 8.
    const std::int32_t stride = (w * 3 + 3) / 4 * 4;
    ByteWriter b;
    b.u8('B');
    b.u8('M');
    // The file size field is the 54 header bytes plus the padded rows, e.g. 54 + 12 * 2 = 78 for a
    // 3 x 2 picture.
    b.u32(static_cast<std::uint32_t>(54 + stride * h));
    b.u32(0);
    // Pixel data starts right after both headers, because no palette is written at 24 bits.
    b.u32(54);
    // This is the information header size, the field that the refusal cases patch at offset 14.
    b.u32(40);
    b.i32(w);
    // A negative height marks top-down storage. The header parser must still report the magnitude,
    // as the first header test checks.
    b.i32(topDown ? -h : h);
    b.u16(1);
    b.u16(24);
    // Compression is 0, meaning uncompressed, followed by the size of the padded pixel data.
    b.u32(0);
    b.u32(static_cast<std::uint32_t>(stride * h));
    // Resolution is given in pixels per metre. The default of 2835 is about 72 dpi.
    b.i32(ppmX);
    b.i32(ppmY);
    // Colours used and important colours are both zero, since there is no palette.
    b.u32(0);
    b.u32(0);
    for (std::int32_t i = 0; i < h; ++i) {
        // Stored rows run bottom-up unless the picture is top-down, so stored row i is rows[h - 1
        // - i] in that case.
        const std::string& row = rows[static_cast<std::size_t>(topDown ? i : h - 1 - i)];
        for (const char c : row) {
            // Grey 127 and grey 128 sit on either side of the dark threshold. Any other character
            // becomes white.
            const std::uint8_t v = c == '#' ? 0 : c == 'g' ? 127 : c == 'G' ? 128 : 255;
            // Blue, green and red get the same byte, so every pixel is a neutral grey.
            b.u8(v);
            b.u8(v);
            b.u8(v);
        }
        // Each row is padded out to its stride, e.g. 3 bytes per row when w is 3.
        b.padTo(b.size() + static_cast<std::size_t>(stride - w * 3));
    }
    return b.data();
}

// Header fields patched into a valid 24-bit file.
std::vector<std::uint8_t> patched(std::size_t offset, std::vector<std::uint8_t> bytes) {
    // A valid 2 x 2 file with an 8-byte stride, so every patched header offset lies inside it. The
    // bytes are overwritten in place and the file size field is left unchanged.
    auto file = bmp24({"#.", ".#"});
    for (std::size_t i = 0; i < bytes.size(); ++i) file[offset + i] = bytes[i];
    return file;
}

// Returns the little-endian bytes of a value, in the form the patched header fields take.
std::vector<std::uint8_t> le32(std::int32_t v) {
    ByteWriter b;
    b.i32(v);
    return b.data();
}
std::vector<std::uint8_t> le16(std::uint16_t v) {
    ByteWriter b;
    b.u16(v);
    return b.data();
}

// The ofstream is a temporary, so it is destroyed and the file is flushed and closed before the
// path is returned and read back.
std::filesystem::path writeTemp(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = std::filesystem::temp_directory_path() / ("lasmira_bitmap_" + name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Parsing and applying onto a fresh object means a refused file shows as nonzero Flags with
// PixelWidth still 0.
BitmapObject headerOf(const std::vector<std::uint8_t>& bytes) {
    BitmapObject h;
    applyBmpHeader(parseBmpHeader(bytes, bytes.size()), h);
    return h;
}

}  // namespace

TEST(BitmapHeader, acceptsTheUsualBmpForms) {
    const auto good = bmp24({"#.#", "..."});
    const BitmapObject h = headerOf(good);
    EXPECT_EQ(h.Flags, 0);
    EXPECT_EQ(h.PixelWidth, 3);
    EXPECT_EQ(h.PixelHeight, 2);
    EXPECT_EQ(headerOf(bmp24({"#.#", "..."}, true)).PixelHeight, 2);
    // Only the bit-count field changes while the pixel data stays sized for 24 bits, so this
    // checks header acceptance alone.
    for (const std::uint16_t bits : {1, 4, 8, 16, 24, 32})
        EXPECT_EQ(headerOf(patched(28, le16(bits))).Flags, 0) << bits;
}

TEST(BitmapHeader, refusesWhatCannotBeAPictureWeEngrave) {
    // Each case patches one field of the valid 2 x 2 file at its BMP offset: 0 signature, 10 pixel
    // offset, 14 header size, 18 width, 22 height, 26 planes, 28 bits per pixel, 30 compression.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
    } cases[] = {
        {"bad magic", patched(0, {'M', 'B'})},
        {"unknown header size", patched(14, le32(20))},
        {"two planes", patched(26, le16(2))},
        {"2 bits per pixel", patched(28, le16(2))},
        {"zero width", patched(18, le32(0))},
        {"negative width", patched(18, le32(-5))},
        {"zero height", patched(22, le32(0))},
        {"width over 65535", patched(18, le32(70000))},
        {"too many pixels",
         [] {
             // Width and height are each 60000, under the 65535 limit, but their product of 3.6e9
             // pixels must still be refused.
             auto f = patched(18, le32(60000));
             const auto h = le32(60000);
             std::copy(h.begin(), h.end(), f.begin() + 22);
             return f;
         }()},
        {"JPEG compression", patched(30, le32(4))},
        {"RLE8 at 24 bits", patched(30, le32(1))},
        {"top-down RLE",
         [] {
             // An 8-bit file with compression 1 (RLE8) and a negative height means run-length data
             // stored top-down.
             auto f = patched(28, le16(8));
             const auto c = le32(1), h = le32(-2);
             std::copy(c.begin(), c.end(), f.begin() + 30);
             std::copy(h.begin(), h.end(), f.begin() + 22);
             return f;
         }()},
        {"pixels start past the end", patched(10, le32(100000))},
        {"truncated header", std::vector<std::uint8_t>{'B', 'M', 0, 0, 0}},
        {"empty", {}},
    };
    // Every refused header must report a problem and leave the pixel width at 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BitmapObject h = headerOf(c.file);
        EXPECT_NE(h.Flags, 0);
        EXPECT_EQ(h.PixelWidth, 0);
    }
    GeometryService g;
    BitmapObject missing;
    // A path that cannot be opened must set Flags in the same way a bad header does.
    g.ReadBitmapHeader("/nonexistent/picture.bmp", missing);
    EXPECT_NE(missing.Flags, 0);
}

TEST(BitmapHeader, placedSizeComesFromTheResolution) {
    struct Case {
        std::int32_t ppmX, ppmY;
        double width, height;  // mm for 10 x 4 pixels
    } cases[] = {
        {10000, 10000, 1.0, 0.4},                  // 0.1 mm per pixel, stated
        {3780, 3780, 2.6455026455, 1.0582010582},  // 96 dpi
        {2835, 1417, 3.5273368607, 2.8228652082},  // non-square pixels
        {0, 0, 1.0, 0.4},                          // none: 0.1 mm per pixel
        {50, 50, 1.0, 0.4},                        // absurdly coarse: ignored
        {-3780, 3780, 1.0, 1.0582010582},
    };
    // Placed size in mm is pixels * 1000 / pixels-per-metre on each axis, e.g. 10 * 1000 / 3780 =
    // 2.6455 wide and 4 * 1000 / 1417 = 2.8229 high. A resolution of 0, 50 or a negative value
    // falls back to 0.1 mm per pixel on that axis alone, so the -3780 case still keeps 1.0582 for
    // Y.
    for (const auto& c : cases) {
        const BitmapObject h =
            headerOf(bmp24(std::vector<std::string>(4, "##########"), false, c.ppmX, c.ppmY));
        ASSERT_EQ(h.Flags, 0);
        EXPECT_NEAR(h.Width, c.width, 1e-9) << c.ppmX;
        EXPECT_NEAR(h.Height, c.height, 1e-9) << c.ppmY;
    }
}

TEST(BitmapPixels, darkMeansLuminanceBelowHalfWithTransparencyOverWhite) {
    struct Case {
        std::uint32_t argb;
        bool dark;
    } cases[] = {
        {0xFF000000, true},  {0xFFFFFFFF, false}, {0xFF7F7F7F, true},  {0xFF808080, false},
        {0xFFFF0000, true},  {0xFF00FF00, false}, {0xFF0000FF, true},  {0xFFFFFF00, false},
        {0x00000000, false}, {0x80000000, true},  {0x7F000000, false},
    };
    // Opaque colours show the luminance weighting: pure red and pure blue are dark, but pure green
    // and yellow are not. For black over white, alpha 0x80 is dark while 0x7F is not.
    for (const auto& c : cases) EXPECT_EQ(isDarkPixel(c.argb), c.dark) << std::hex << c.argb;
}

TEST(BitmapRows, holdTheDarkRunsBetweenTheRowBoundsFromTheBottomUp) {
    const std::vector<std::string> picture{
        "##..#.",  // top row
        "......", "######",
        ".gG##.",  // bottom row
    };
    // Both storage orders must produce identical rows.
    for (const bool topDown : {false, true}) {
        SCOPED_TRACE(topDown);
        BitmapObject b;
        loadBitmap(bmp24(picture, topDown), b);
        ASSERT_TRUE(b.Pic);
        EXPECT_EQ(b.PixelWidth, 6);
        EXPECT_EQ(b.PixelHeight, 4);
        // Loading must leave the BitmapBuilding bit clear.
        EXPECT_EQ(b.Flags & BitmapBuilding, 0);
        // There is one row per pixel row plus a repeat of the top row, so 4 + 1 = 5.
        ASSERT_EQ(b.Rows.size(), 5u);
        // Each row starts with 0, then the start and end of each dark run, then the width; XCount
        // is the entry count minus one. For example, '######' gives {0, 0, 6, 6} and the white row
        // gives {0, 6}.
        const std::vector<std::vector<double>> expected{
            {0, 1, 2, 3, 5, 6},  // row 0 (bottom): grey 127 is dark, 128 is not
            {0, 0, 6, 6},       {0, 6},
            {0, 0, 2, 4, 5, 6}, {0, 0, 2, 4, 5, 6},  // the top row again, for the top edge
        };
        for (std::size_t r = 0; r < expected.size(); ++r) {
            EXPECT_EQ(b.Rows[r].Xs, expected[r]) << "row " << r;
            EXPECT_EQ(b.Rows[r].XCount, static_cast<std::int32_t>(expected[r].size()) - 1);
        }
        EXPECT_EQ(b.Rows[0].RefLine, 0);
        EXPECT_EQ(b.Rows[3].RefLine, 2);
    }
}

TEST(BitmapLoad, readsTheFileThroughTheService) {
    // 3 x 2 pixels at 10000 and 20000 pixels per metre: 3 * 1000 / 10000 = 0.3 mm wide and 2 *
    // 1000 / 20000 = 0.1 mm high.
    const auto path = writeTemp("load.bmp", bmp24({"#..", "..#"}, false, 10000, 20000));
    GeometryService g;
    BitmapObject header;
    g.ReadBitmapHeader(path, header);
    ASSERT_EQ(header.Flags, 0);
    EXPECT_NEAR(header.Width, 0.3, 1e-12);
    EXPECT_NEAR(header.Height, 0.1, 1e-12);
    // Copying the header carries the placed size into LoadBitmap, which must keep it.
    BitmapObject b = header;
    b.Layer = 8;
    g.LoadBitmap(path, b);
    std::filesystem::remove(path);
    ASSERT_TRUE(b.Pic);
    EXPECT_EQ(b.Pic->Width, 3);
    EXPECT_EQ(b.Pic->Argb[0], 0xFF000000u);  // top-left, picture rows top first
    // The bottom row '..#' gives 0, one dark run from 2 to 3, then the width 3.
    EXPECT_EQ(b.Rows[0].Xs, (std::vector<double>{0, 2, 3, 3}));
    EXPECT_NEAR(b.Width, 0.3, 1e-12);  // placed size kept
    EXPECT_EQ(b.Flags, 0);

    // A file that cannot be decoded leaves no picture and no rows.
    BitmapObject bad;
    g.LoadBitmap("/nonexistent/picture.bmp", bad);
    EXPECT_FALSE(bad.Pic);
    EXPECT_TRUE(bad.Rows.empty());
    EXPECT_EQ(bad.PixelWidth, 0);
    EXPECT_EQ(bad.Flags & BitmapBuilding, 0);
}

namespace {
// The fixture tests skip when this bmp folder is missing.
const std::filesystem::path FixtureDir = std::filesystem::path(LASMIRA_FIXTURES_DIR) / "bmp";

BitmapObject loadFixture(const std::string& name) {
    GeometryService g;
    BitmapObject b;
    g.ReadBitmapHeader(FixtureDir / name, b);
    // Pixels load only if the header was accepted, so a refused file comes back with Flags set and
    // no picture.
    if (b.Flags == 0) g.LoadBitmap(FixtureDir / name, b);
    return b;
}
}  // namespace

TEST(BitmapFixtures, everyFileIsAcceptedAndDecoded) {
    if (!std::filesystem::exists(FixtureDir)) GTEST_SKIP() << "no fixtures";
    for (const auto& entry : std::filesystem::directory_iterator(FixtureDir)) {
        SCOPED_TRACE(entry.path().filename().string());
        const BitmapObject b = loadFixture(entry.path().filename().string());
        ASSERT_EQ(b.Flags, 0);
        ASSERT_TRUE(b.Pic);
        // Each decoded file keeps the repeated top row, and every row runs from 0 to the full
        // pixel width.
        EXPECT_EQ(b.Rows.size(), static_cast<std::size_t>(b.PixelHeight) + 1);
        EXPECT_GT(b.Width, 0);
        for (const ScanLine& row : b.Rows) {
            ASSERT_GE(row.XCount, 1);
            EXPECT_EQ(row.Xs.front(), 0);
            EXPECT_EQ(row.Xs.back(), b.PixelWidth);
        }
    }
}

TEST(BitmapFixtures, encodingsOfOnePictureGiveTheSameRows) {
    if (!std::filesystem::exists(FixtureDir)) GTEST_SKIP() << "no fixtures";
    // The same picture stored bottom-up, top-down, run-length encoded and
    // with the old 12-byte header; and a 1-bit picture with its palette
    // order swapped.
    const BitmapObject pal8 = loadFixture("bmpsuite-pal8.bmp");
    ASSERT_TRUE(pal8.Pic);
    for (const char* other :
         {"bmpsuite-pal8topdown.bmp", "bmpsuite-pal8rle.bmp", "bmpsuite-pal8os2.bmp"}) {
        const BitmapObject b = loadFixture(other);
        ASSERT_EQ(b.Rows.size(), pal8.Rows.size()) << other;
        for (std::size_t r = 0; r < b.Rows.size(); ++r)
            EXPECT_EQ(b.Rows[r].Xs, pal8.Rows[r].Xs) << other << r;
    }
    const BitmapObject pal1 = loadFixture("bmpsuite-pal1.bmp");
    const BitmapObject pal1wb = loadFixture("bmpsuite-pal1wb.bmp");
    // Swapping the palette order must not change which pixels count as dark.
    ASSERT_EQ(pal1.Rows.size(), pal1wb.Rows.size());
    for (std::size_t r = 0; r < pal1.Rows.size(); ++r)
        EXPECT_EQ(pal1.Rows[r].Xs, pal1wb.Rows[r].Xs) << r;
    // 12-byte header: no resolution, 0.1 mm per pixel; non-square pixels.
    EXPECT_NEAR(loadFixture("bmpsuite-pal8os2.bmp").Width, 12.7, 1e-9);
    const BitmapObject ns = loadFixture("bmpsuite-pal8nonsquare.bmp");
    // The two axes use their own resolutions, 2835 and 1417 pixels per metre.
    EXPECT_NEAR(ns.Width, 127 * 1000.0 / 2835, 1e-9);
    EXPECT_NEAR(ns.Height, 32 * 1000.0 / 1417, 1e-9);
}

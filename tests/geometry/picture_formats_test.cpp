// PNG, JPEG and GIF pictures opened like BMP ones: the same rows, the
// placed size from the file's resolution, and refusal of oversized or cut
// short files. The inputs are written here with Qt's image writers.
#include "geometry/picture_formats.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/bitmap.h"
#include "geometry/geometry_service.h"

using namespace lasmira;

namespace {

// A black-and-white picture with runs of several widths, 8-pixel blocks so
// that a lossy JPEG keeps every pixel on its side of the threshold.
QImage testPicture(int dotsPerMetre) {
    QImage img(64, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(8, 0, 16, 8, Qt::black);
    p.fillRect(40, 8, 8, 24, Qt::black);
    p.fillRect(0, 32, 64, 8, Qt::black);
    p.end();
    img.setDotsPerMeterX(dotsPerMetre);
    img.setDotsPerMeterY(dotsPerMetre);
    return img;
}

// A black-and-white GIF89a written from the format (Qt reads GIF but has no
// writer): two-entry palette, LZW with a minimum code size of 2, a clear
// code before every second index so the codes stay 3 bits wide.
std::vector<std::uint8_t> gifOf(const QImage& img) {
    std::vector<std::uint8_t> b{'G', 'I', 'F', '8', '9', 'a'};
    auto u16 = [&](int v) {
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    u16(img.width());
    u16(img.height());
    b.insert(b.end(), {0x80, 0, 0});                 // global table of 2 entries
    b.insert(b.end(), {0, 0, 0, 0xFF, 0xFF, 0xFF});  // black, white
    b.push_back(0x2C);                               // image descriptor
    u16(0);
    u16(0);
    u16(img.width());
    u16(img.height());
    b.push_back(0);
    b.push_back(2);  // minimum code size
    std::vector<std::uint8_t> data;
    std::uint32_t acc = 0;
    int bits = 0;
    auto code = [&](std::uint32_t c) {
        acc |= c << bits;
        bits += 3;
        while (bits >= 8) {
            data.push_back(static_cast<std::uint8_t>(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (n++ % 2 == 0) code(4);  // clear
            code(qGray(img.pixel(x, y)) < 128 ? 0 : 1);
        }
    code(5);  // end of information
    if (bits > 0) data.push_back(static_cast<std::uint8_t>(acc & 0xFF));
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t len = std::min<std::size_t>(255, data.size() - at);
        b.push_back(static_cast<std::uint8_t>(len));
        b.insert(b.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                 data.begin() + static_cast<std::ptrdiff_t>(at + len));
    }
    b.push_back(0);     // block terminator
    b.push_back(0x3B);  // trailer
    return b;
}

std::vector<std::uint8_t> encoded(const QImage& img, const char* format, int quality = -1) {
    if (std::string(format) == "GIF") return gifOf(img);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buffer, format, quality)) << format;
    return {data.begin(), data.end()};
}

std::filesystem::path writeTemp(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = std::filesystem::temp_directory_path() / ("lasmira_picture_" + name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

struct Opened {
    ReadProblem headerProblem = ReadProblem::None;
    ReadProblem loadProblem = ReadProblem::None;
    BitmapObject bitmap;
};

// The open workflow's two steps: the header, then the picture.
Opened open(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = writeTemp(name, bytes);
    GeometryService g;
    Opened o;
    o.headerProblem = g.ReadBitmapHeader(path, o.bitmap);
    if (o.headerProblem == ReadProblem::None) o.loadProblem = g.LoadBitmap(path, o.bitmap);
    std::filesystem::remove(path);
    return o;
}

// A PNG with its pHYs chunk (4 length, 4 type, 9 data, 4 CRC) removed.
std::vector<std::uint8_t> withoutPhys(std::vector<std::uint8_t> png) {
    const std::string text(png.begin(), png.end());
    const auto at = text.find("pHYs");
    if (at != std::string::npos)
        png.erase(png.begin() + static_cast<std::ptrdiff_t>(at - 4),
                  png.begin() + static_cast<std::ptrdiff_t>(at + 4 + 9 + 4));
    return png;
}

}  // namespace

TEST(PictureFormats, openWithTheSameRowsAndSizeAsTheSamePictureSavedAsBmp) {
    const QImage img = testPicture(7874);  // 200 dpi: 0.127 mm per pixel
    const Opened bmp = open("same.bmp", encoded(img, "BMP"));
    ASSERT_EQ(bmp.loadProblem, ReadProblem::None);
    ASSERT_FALSE(bmp.bitmap.Rows.empty());
    for (const auto& [name, format] : std::vector<std::pair<std::string, const char*>>{
             {"same.png", "PNG"}, {"same.jpg", "JPEG"}, {"same.gif", "GIF"}}) {
        SCOPED_TRACE(name);
        const Opened o = open(name, encoded(img, format, 100));
        ASSERT_EQ(o.headerProblem, ReadProblem::None);
        ASSERT_EQ(o.loadProblem, ReadProblem::None);
        EXPECT_EQ(o.bitmap.Flags, 0);
        EXPECT_EQ(o.bitmap.PixelWidth, 64);
        EXPECT_EQ(o.bitmap.PixelHeight, 40);
        ASSERT_EQ(o.bitmap.Rows.size(), bmp.bitmap.Rows.size());
        for (std::size_t r = 0; r < o.bitmap.Rows.size(); ++r)
            EXPECT_EQ(o.bitmap.Rows[r].Xs, bmp.bitmap.Rows[r].Xs) << "row " << r;
        if (std::string(format) != "GIF") {  // GIF has no resolution field
            EXPECT_NEAR(o.bitmap.Width, bmp.bitmap.Width, 0.01);
            EXPECT_NEAR(o.bitmap.Height, bmp.bitmap.Height, 0.01);
        }
    }
    EXPECT_NEAR(bmp.bitmap.Width, 64 * 1000.0 / 7874, 1e-9);
}

TEST(PictureFormats, placedSizeFromTheResolutionOrATenthOfAMillimetrePerPixel) {
    const QImage img = testPicture(3937);  // 100 dpi
    const Opened named = open("res.png", encoded(img, "PNG"));
    EXPECT_NEAR(named.bitmap.Width, 64 * 1000.0 / 3937, 1e-9);
    EXPECT_NEAR(named.bitmap.Height, 40 * 1000.0 / 3937, 1e-9);

    const Opened none = open("nores.png", withoutPhys(encoded(img, "PNG")));
    ASSERT_EQ(none.loadProblem, ReadProblem::None);
    EXPECT_NEAR(none.bitmap.Width, 6.4, 1e-9);
    EXPECT_NEAR(none.bitmap.Height, 4.0, 1e-9);

    const Opened gif = open("res.gif", encoded(img, "GIF"));
    EXPECT_NEAR(gif.bitmap.Width, 6.4, 1e-9);

    // JFIF density in dots per inch.
    const auto jpeg = encoded(img, "JPEG", 90);
    EXPECT_EQ(pictureResolution(jpeg), std::make_pair(3937, 3937));
}

TEST(PictureFormats, refusesOversizedCutShortAndForeignFiles) {
    // Above the pixel cap (6,000 x 6,000 = 36 million pixels): refused
    // before any pixel is decoded, and said so.
    QImage big(6000, 6000, QImage::Format_Mono);
    big.fill(1);
    const Opened tooBig = open("big.png", encoded(big, "PNG"));
    EXPECT_EQ(tooBig.headerProblem, ReadProblem::TooLarge);
    EXPECT_NE(tooBig.bitmap.Flags, 0);

    const QImage img = testPicture(3937);
    for (const char* format : {"PNG", "JPEG", "GIF"}) {
        SCOPED_TRACE(format);
        auto bytes = encoded(img, format);
        bytes.resize(bytes.size() * 2 / 3);
        const Opened cut = open("cut.pic", bytes);
        EXPECT_EQ(cut.headerProblem, ReadProblem::Truncated);
        EXPECT_FALSE(cut.bitmap.Pic);
        EXPECT_EQ(decodePicture(bytes), nullptr);
    }

    const std::vector<std::uint8_t> text{'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(open("text.png", text).headerProblem, ReadProblem::NotRecognised);
}

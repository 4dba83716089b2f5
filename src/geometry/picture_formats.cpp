/*
 * Recognises PNG, JPEG, GIF and BMP by their signatures. For the first three it reads size and
 * physical resolution without decoding pixels, and it decodes them into ARGB pictures through Qt's
 * image readers. readPictureHeader checks the kind, the size limits and the closing mark before
 * anything is decoded. decodePicture repeats that check, then decodes and refuses a result whose
 * size differs from the header's. Resolution comes from walking the PNG chunk chain or the JPEG
 * segment chain until the pixel data starts. Each reader wraps the caller's bytes without copying
 * them, so the span must stay alive while the reader is used.
 */
#include "geometry/picture_formats.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "geometry/bitmap.h"

namespace lasmira {

namespace {

// Reads four bytes at `at` as a big-endian unsigned value; the caller must already know that at +
// 3 is in range.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Two bytes, big-endian, widened to 32 bits; the same range precondition as be32 applies.
std::uint32_t be16(std::span<const std::uint8_t> b, std::size_t at) {
    return (std::uint32_t{b[at]} << 8) | b[at + 1];
}

// Rounds a pixels-per-metre value to an integer. Zero, negative values, NaN and anything above 2e9
// (near the int32 limit) all give 0, the "no resolution" value. Example: 72 dpi is 72 * 1000 /
// 25.4 = 2834.6, which rounds to 2835.
std::int32_t clampedPpm(double ppm) {
    if (!(ppm > 0.0) || ppm > 2e9) return 0;
    return static_cast<std::int32_t>(std::lround(ppm));
}

// pHYs: pixels per unit X and Y (32 bits each, big-endian) and the unit
// (1: metre, 0: aspect ratio only). Only chunks before the image data count.
std::pair<std::int32_t, std::int32_t> pngResolution(std::span<const std::uint8_t> b) {
    // Chunks start after the eight-byte signature. Each is length (4), type (4), data and a
    // four-byte CRC, so the next chunk begins at data + length + 4.
    std::size_t at = 8;
    while (at + 8 <= b.size()) {
        const std::uint32_t length = be32(b, at);
        const std::uint8_t* type = b.data() + at + 4;
        const std::size_t data = at + 8;
        // Reaching IDAT ends the walk, and so does a chunk whose declared length runs past the
        // buffer.
        if (std::equal(type, type + 4, "IDAT") || length > b.size() - data) break;
        if (std::equal(type, type + 4, "pHYs") && length >= 9) {
            // A unit other than metre (aspect ratio only) ends the search with no resolution
            // instead of looking further.
            if (b[data + 8] != 1) break;
            return {clampedPpm(be32(b, data)), clampedPpm(be32(b, data + 4))};
        }
        at = data + length + 4;  // data and CRC
    }
    return {0, 0};
}

// JFIF APP0: "JFIF\0", version (2 bytes), units (0 aspect ratio, 1 per
// inch, 2 per centimetre), X and Y density (16 bits each, big-endian).
std::pair<std::int32_t, std::int32_t> jpegResolution(std::span<const std::uint8_t> b) {
    // Segments start after the two-byte start marker. Each is FF, a marker byte, then a big-endian
    // length that counts its own two bytes but not the marker.
    std::size_t at = 2;
    while (at + 4 <= b.size() && b[at] == 0xFF) {
        const std::uint8_t marker = b[at + 1];
        if (marker == 0xDA || marker == 0xD9) break;  // image data or end
        const std::size_t length = be16(b, at + 2);
        // A length below 2 would not move the walk forward, and one past the buffer cannot be
        // read; both end the walk.
        if (length < 2 || at + 2 + length > b.size()) break;
        const std::size_t data = at + 4;
        // A length of at least 16 keeps the density fields (data + 8 to data + 11) inside the
        // segment. The five compared bytes include the terminating zero of the literal.
        if (marker == 0xE0 && length >= 16 &&
            std::equal(b.data() + data, b.data() + data + 5, "JFIF")) {
            const std::uint8_t units = b[data + 7];
            const double x = be16(b, data + 8), y = be16(b, data + 10);
            // Per inch converts by 1000 / 25.4 and per centimetre by 100. Units 0 leave the factor
            // at 0, which clampedPpm turns into 0. Example: 118 per cm gives 11800 pixels per
            // metre.
            const double perMetre = units == 1 ? 1000.0 / 25.4 : units == 2 ? 100.0 : 0.0;
            return {clampedPpm(x * perMetre), clampedPpm(y * perMetre)};
        }
        at += 2 + length;
    }
    return {0, 0};
}

// Whether the format's closing mark is near the end of the file: the IEND
// chunk of a PNG, the EOI marker of a JPEG, the trailer byte of a GIF. A
// file cut short lacks it (Qt's decoders would fill the missing part).
bool hasClosingMark(std::span<const std::uint8_t> b, PictureKind kind) {
    // Only the last 1024 bytes, or the whole file when shorter, are searched.
    const std::size_t tail = std::min<std::size_t>(b.size(), 1024);
    const auto last = b.last(tail);
    switch (kind) {
        case PictureKind::Png: {
            static constexpr std::uint8_t iend[] = {'I', 'E', 'N', 'D'};
            return std::search(last.begin(), last.end(), std::begin(iend), std::end(iend)) !=
                   last.end();
        }
        case PictureKind::Jpeg: {
            static constexpr std::uint8_t eoi[] = {0xFF, 0xD9};
            return std::search(last.begin(), last.end(), std::begin(eoi), std::end(eoi)) !=
                   last.end();
        }
        case PictureKind::Gif:
            // Any 0x3B byte in the tail counts as the trailer.
            return std::find(last.begin(), last.end(), std::uint8_t{0x3B}) != last.end();
        default:
            return false;
    }
}

// Format names handed to QImageReader. BMP and Unknown get null, which readPictureHeader reports
// as not recognised, so BMP files never go through Qt here.
const char* qtFormatName(PictureKind kind) {
    switch (kind) {
        case PictureKind::Png:
            return "png";
        case PictureKind::Jpeg:
            return "jpeg";
        case PictureKind::Gif:
            return "gif";
        default:
            return nullptr;
    }
}

// Wraps the span without copying, so the QByteArray and anything reading it must not outlive the
// span's bytes.
QByteArray rawBytes(std::span<const std::uint8_t> bytes) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size()));
}

}  // namespace

// Only the signature decides the kind; a BMP is recognised by its first two letters alone.
PictureKind pictureKindOf(std::span<const std::uint8_t> s) {
    static constexpr std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (s.size() >= 8 && std::equal(s.begin(), s.begin() + 8, png)) return PictureKind::Png;
    if (s.size() >= 3 && s[0] == 0xFF && s[1] == 0xD8 && s[2] == 0xFF) return PictureKind::Jpeg;
    if (s.size() >= 6 && s[0] == 'G' && s[1] == 'I' && s[2] == 'F' && s[3] == '8' &&
        (s[4] == '7' || s[4] == '9') && s[5] == 'a')
        return PictureKind::Gif;
    if (s.size() >= 2 && s[0] == 'B' && s[1] == 'M') return PictureKind::Bmp;
    return PictureKind::Unknown;
}

// Only PNG and JPEG have their resolution read; every other kind gives (0, 0).
std::pair<std::int32_t, std::int32_t> pictureResolution(std::span<const std::uint8_t> bytes) {
    switch (pictureKindOf(bytes)) {
        case PictureKind::Png:
            return pngResolution(bytes);
        case PictureKind::Jpeg:
            return jpegResolution(bytes);
        default:
            return {0, 0};
    }
}

std::optional<PictureHeader> readPictureHeader(std::span<const std::uint8_t> bytes,
                                               ReadProblem& problem) {
    // problem is reset first, so it is None exactly when a header is returned.
    problem = ReadProblem::None;
    if (bytes.empty()) {
        problem = ReadProblem::Empty;
        return std::nullopt;
    }
    const PictureKind kind = pictureKindOf(bytes);
    const char* format = qtFormatName(kind);
    if (!format) {
        problem = ReadProblem::NotRecognised;
        return std::nullopt;
    }
    QByteArray data = rawBytes(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // QImageReader::size answers from the header, so no pixels are decoded here.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() < 1 || size.height() < 1) {
        // When Qt cannot tell the size, a file that still ends with its closing mark is called not
        // recognised, and one without it truncated.
        problem = hasClosingMark(bytes, kind) ? ReadProblem::NotRecognised : ReadProblem::Truncated;
        return std::nullopt;
    }
    // The 64-bit product keeps width times height from overflowing int before it is compared with
    // MaxBitmapPixels.
    if (size.width() > MaxBitmapSide || size.height() > MaxBitmapSide ||
        std::int64_t{size.width()} * size.height() > MaxBitmapPixels) {
        problem = ReadProblem::TooLarge;
        return std::nullopt;
    }
    // This is checked after the size limits, so an oversized file that is also cut short reports
    // TooLarge.
    if (!hasClosingMark(bytes, kind)) {
        problem = ReadProblem::Truncated;
        return std::nullopt;
    }
    PictureHeader h;
    h.width = size.width();
    h.height = size.height();
    std::tie(h.pixelsPerMetreX, h.pixelsPerMetreY) = pictureResolution(bytes);
    return h;
}

std::shared_ptr<const Picture> pictureFromImage(const QImage& decoded) {
    // Every format is converted to ARGB32, so each pixel is one 32-bit value; a null result means
    // the conversion failed.
    const QImage argb = decoded.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull()) return nullptr;
    auto pic = std::make_shared<Picture>();
    pic->Width = argb.width();
    pic->Height = argb.height();
    pic->Argb.resize(static_cast<std::size_t>(pic->Width) * static_cast<std::size_t>(pic->Height));
    // Rows are copied one at a time through constScanLine, so the destination holds exactly Width
    // values per row whatever the image's line stride.
    for (int y = 0; y < pic->Height; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(argb.constScanLine(y));
        std::copy(src, src + pic->Width,
                  pic->Argb.begin() + static_cast<std::ptrdiff_t>(y) * pic->Width);
    }
    return pic;
}

std::shared_ptr<const Picture> decodePicture(std::span<const std::uint8_t> bytes) {
    ReadProblem problem = ReadProblem::None;
    const auto header = readPictureHeader(bytes, problem);
    // The full header check runs first, so oversized or cut-short files are refused before any
    // pixel decoding.
    if (!header) return nullptr;
    QByteArray data = rawBytes(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, qtFormatName(pictureKindOf(bytes)));
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull()) return nullptr;
    // A decoded size that differs from the header's is refused, so the limits checked on the
    // header also hold for the pixels.
    if (decoded.width() != header->width || decoded.height() != header->height) return nullptr;
    return pictureFromImage(decoded);
}

}  // namespace lasmira

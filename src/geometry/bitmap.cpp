/*
 * Checks, sizes and decodes engraving pictures and turns them into per-row dark runs.
 * ReadBitmapHeader reads only the start of a BMP file, or the whole of another picture kind, and
 * fills a staging record through applyBmpHeader. LoadBitmap reads the file up to MaxBmpFileBytes
 * and passes it to loadBitmap, which decodes it, builds the rows and sets the placed size when
 * none is set yet. When a picture does not decode, LoadBitmap reports a ReadProblem from the
 * header checks, or Truncated when the header passed. RLE data is decoded here; every other format
 * is left to Qt.
 */
#include "geometry/bitmap.h"

#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <tuple>

#include "geometry/file_bytes.h"
#include "geometry/geometry_service.h"
#include "geometry/picture_formats.h"
#include "model/bytes.h"

namespace lasmira {

namespace {

constexpr std::uint32_t BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3;
// Resolutions outside this range make placedSize fall back to DefaultMmPerPixel.
constexpr std::int32_t MinPixelsPerMetre = 100;
constexpr std::int32_t MaxPixelsPerMetre = 1'000'000;

// Largest file LoadBitmap reads: the biggest accepted picture, uncompressed
// at 32 bits, plus its headers.
constexpr std::size_t MaxBmpFileBytes = static_cast<std::size_t>(MaxBitmapPixels) * 4 + 4096;

}  // namespace

// Reads the 14-byte file header and then one of the accepted information headers. A single ok()
// check follows all the reads, so every field is read before a short start is refused.
std::optional<BmpInfo> parseBmpHeader(std::span<const std::uint8_t> start, std::uint64_t fileSize) {
    ByteReader r(start.data(), start.size());
    if (r.u8() != 'B' || r.u8() != 'M') return std::nullopt;
    r.skip(4 + 4);  // file size (not trusted), reserved
    const std::uint32_t dataOffset = r.u32();
    const std::uint32_t dibSize = r.u32();

    BmpInfo info;
    info.dataOffset = dataOffset;
    info.dibSize = dibSize;
    std::int64_t width = 0, height = 0;
    int planes = 0;
    // The 12-byte header has unsigned 16-bit sizes and no compression or resolution fields. These
    // stay at 0, which means uncompressed data and the default 0.1 mm per pixel.
    if (dibSize == 12) {
        width = r.u16();
        height = r.u16();
        planes = r.u16();
        info.bitsPerPixel = r.u16();
    } else if (dibSize == 40 || dibSize == 52 || dibSize == 56 || dibSize == 64 || dibSize == 108 ||
               dibSize == 124) {
        width = r.i32();
        height = r.i32();
        planes = r.u16();
        info.bitsPerPixel = r.u16();
        info.compression = r.u32();
        r.skip(4);  // image size
        info.pixelsPerMetreX = r.i32();
        info.pixelsPerMetreY = r.i32();
        info.colorsUsed = r.u32();
    } else {
        return std::nullopt;
    }
    if (!r.ok()) return std::nullopt;

    if (planes != 1) return std::nullopt;
    switch (info.bitsPerPixel) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return std::nullopt;
    }
    switch (info.compression) {
        case BiRgb:
            break;
        case BiRle8:
            if (info.bitsPerPixel != 8) return std::nullopt;
            break;
        case BiRle4:
            if (info.bitsPerPixel != 4) return std::nullopt;
            break;
        case BiBitfields:
            if (info.bitsPerPixel != 16 && info.bitsPerPixel != 32) return std::nullopt;
            break;
        default:
            return std::nullopt;
    }
    // A negative height marks rows stored top first; run-length data may not use it.
    if (height < 0) {
        if (info.compression == BiRle8 || info.compression == BiRle4) return std::nullopt;
        info.topDown = true;
        height = -height;
    }
    if (width < 1 || height < 1 || width > MaxBitmapSide || height > MaxBitmapSide)
        return std::nullopt;
    // Both factors are at most 65535, so the product fits in 64 bits.
    if (width * height > MaxBitmapPixels) return std::nullopt;
    // The data must start after both headers and inside the file: a 40-byte header needs an offset
    // of at least 54.
    if (dataOffset < 14 + dibSize || dataOffset >= fileSize) return std::nullopt;

    info.width = static_cast<std::int32_t>(width);
    info.height = static_cast<std::int32_t>(height);
    return info;
}

// Example: 10 pixels at 24 bits is 240 bits, (240 + 31) / 32 = 8 words, so each row takes 32
// bytes. RLE length is only known by decoding, so decodeRle checks it.
bool bmpPixelDataComplete(const BmpInfo& info, std::uint64_t fileSize) {
    if (info.compression == BiRle8 || info.compression == BiRle4) return true;
    // Rows are padded to whole 32-bit words.
    const std::uint64_t rowBytes =
        (static_cast<std::uint64_t>(info.width) * static_cast<std::uint64_t>(info.bitsPerPixel) +
         31) /
        32 * 4;
    return static_cast<std::uint64_t>(info.dataOffset) +
               rowBytes * static_cast<std::uint64_t>(info.height) <=
           fileSize;
}

// Problems are checked in this order: an empty file, a missing "BM", a refused header (TooLarge
// before Truncated before NotRecognised), and finally incomplete uncompressed data.
ReadProblem bmpHeaderProblem(std::span<const std::uint8_t> start, std::uint64_t fileSize) {
    if (fileSize == 0) return ReadProblem::Empty;
    if (start.size() < 2 || start[0] != 'B' || start[1] != 'M') return ReadProblem::NotRecognised;
    const auto info = parseBmpHeader(start, fileSize);
    // Twenty-six bytes cover the 14-byte file header, the 4-byte header size and the two 32-bit
    // sizes. Absolute values are taken because the height may be negative.
    if (!info && start.size() >= 26) {
        // Width and height of the larger headers, so that a picture refused
        // for its size says so.
        ByteReader r(start.data() + 14, start.size() - 14);
        const std::uint32_t dib = r.u32();
        if (dib >= 40) {
            const std::int64_t w = r.i32(), h = r.i32();
            const std::int64_t aw = w < 0 ? -w : w, ah = h < 0 ? -h : h;
            if (r.ok() && (aw > MaxBitmapSide || ah > MaxBitmapSide || aw * ah > MaxBitmapPixels))
                return ReadProblem::TooLarge;
        }
    }
    if (!info) {
        // A header that itself ends early, or whose data would start past
        // the end, is a cut-short file; anything else is not a picture we read.
        if (start.size() < 26 || fileSize <= 54) return ReadProblem::Truncated;
        return ReadProblem::NotRecognised;
    }
    return bmpPixelDataComplete(*info, fileSize) ? ReadProblem::None : ReadProblem::Truncated;
}

// Example: 1000 pixels at 3937 px/m give about 254 mm. At 0 px/m, the value when the header has
// none, they give 100 mm.
double placedSize(std::int32_t pixels, std::int32_t pixelsPerMetre) {
    if (pixelsPerMetre < MinPixelsPerMetre || pixelsPerMetre > MaxPixelsPerMetre)
        return pixels * DefaultMmPerPixel;
    return pixels * 1000.0 / pixelsPerMetre;
}

// Picture and rows are cleared in both branches, so a staging record never keeps a picture from an
// earlier load.
void applyBmpHeader(const std::optional<BmpInfo>& info, BitmapObject& header) {
    header.Rows.clear();
    header.Pic.reset();
    header.Left = header.Bottom = 0.0;
    if (!info) {
        header.Flags = BitmapDeleted;
        header.PixelWidth = header.PixelHeight = 0;
        header.Width = header.Height = 0.0;
        return;
    }
    header.Flags = 0;
    header.PixelWidth = info->width;
    header.PixelHeight = info->height;
    header.Width = placedSize(info->width, info->pixelsPerMetreX);
    header.Height = placedSize(info->height, info->pixelsPerMetreY);
}

// Example: opaque grey 128 gives 1000 * 128 * 255 * 2 = 65,280,000, which is not below 65,025,000,
// so it is light. Grey 127 gives 64,770,000, so it is dark. The largest sum, 65,025,000 doubled,
// still fits in 32 bits.
bool isDarkPixel(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    const std::uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    // Blend over white, scaled by 255: c * a + 255 * (255 - a).
    const std::uint32_t white = 255 * (255 - a);
    const std::uint32_t lum = 299 * (r * a + white) + 587 * (g * a + white) + 114 * (b * a + white);
    // Below half of 1000 * 255 * 255.
    return lum * 2 < 1000u * 255u * 255u;
}

// The picture's lines are stored top first and the rows are numbered from the bottom. Example: a
// row of 6 pixels, dark at columns 1, 2 and 4, gives Xs = {0, 1, 3, 4, 5, 6} and XCount 5. A
// picture with no size, or fewer pixels than its size needs, gives no rows.
std::vector<ScanLine> buildBitmapRows(const Picture& picture) {
    const std::int32_t w = picture.Width, h = picture.Height;
    if (w <= 0 || h <= 0 ||
        picture.Argb.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
        return {};
    std::vector<ScanLine> rows(static_cast<std::size_t>(h) + 1);
    for (std::int32_t r = 0; r < h; ++r) {
        // Row r from the bottom is picture line h - 1 - r from the top.
        const std::uint32_t* line =
            picture.Argb.data() + static_cast<std::size_t>(h - 1 - r) * static_cast<std::size_t>(w);
        ScanLine& row = rows[static_cast<std::size_t>(r)];
        row.Xs.push_back(0.0);
        for (std::int32_t x = 0; x < w;) {
            if (!isDarkPixel(line[x])) {
                ++x;
                continue;
            }
            const std::int32_t runStart = x;
            while (x < w && isDarkPixel(line[x])) ++x;
            row.Xs.push_back(runStart);
            row.Xs.push_back(x);
        }
        row.Xs.push_back(w);
        row.XCount = static_cast<std::int32_t>(row.Xs.size()) - 1;
        row.RefLine = r > 0 ? r - 1 : 0;
    }
    // The extra top entry copies the top row, but its RefLine is h - 1 (the top row itself), not
    // the row below.
    rows[static_cast<std::size_t>(h)] = rows[static_cast<std::size_t>(h) - 1];
    rows[static_cast<std::size_t>(h)].RefLine = h - 1;
    return rows;
}

namespace {

// The palette of an indexed picture as opaque ARGB; missing entries black.
std::vector<std::uint32_t> readPalette(std::span<const std::uint8_t> bytes, const BmpInfo& info) {
    // The header's colour count is used only when it is between 1 and 256. The palette always has
    // 2^bitsPerPixel entries, so every masked index in decodeRle stays in range.
    const std::size_t entries = info.colorsUsed > 0 && info.colorsUsed <= 256u
                                    ? info.colorsUsed
                                    : std::size_t{1} << info.bitsPerPixel;
    std::vector<std::uint32_t> palette(std::size_t{1} << info.bitsPerPixel, 0xFF000000u);
    const std::size_t at = 14 + static_cast<std::size_t>(info.dibSize);
    for (std::size_t k = 0; k < entries && k < palette.size(); ++k) {
        const std::size_t p = at + k * 4;
        // Entries that would run into the pixel data or past the buffer stay black.
        if (p + 3 > bytes.size() || p + 3 > info.dataOffset) break;
        palette[k] = 0xFF000000u | (std::uint32_t{bytes[p + 2]} << 16) |
                     (std::uint32_t{bytes[p + 1]} << 8) | bytes[p];
    }
    return palette;
}

// RLE8 and RLE4 (bottom-up only). Returns nothing when the data ends before
// the end-of-picture code or the last row: the picture was cut short.
std::shared_ptr<Picture> decodeRle(std::span<const std::uint8_t> bytes, const BmpInfo& info) {
    const bool four = info.compression == BiRle4;
    const std::vector<std::uint32_t> palette = readPalette(bytes, info);
    auto pic = std::make_shared<Picture>();
    pic->Width = info.width;
    pic->Height = info.height;
    const auto w = static_cast<std::size_t>(info.width);
    const auto h = static_cast<std::size_t>(info.height);
    // Pixels the runs never reach (deltas, early row ends, an early end code) keep this white.
    pic->Argb.assign(w * h, 0xFFFFFFFFu);  // skipped pixels stay white
    std::size_t x = 0, y = 0;              // y counts rows from the bottom
    auto put = [&](std::uint8_t index) {
        // Pixels outside the picture are dropped, but x still advances, so the rest of the run
        // stays aligned.
        if (x < w && y < h) pic->Argb[(h - 1 - y) * w + x] = palette[index & (four ? 15 : 255)];
        ++x;
    };
    std::size_t i = info.dataOffset;
    const std::size_t n = bytes.size();
    // The loop stops at the end-of-picture code or once y passes the top row. Running out of data
    // before either returns nullptr.
    while (y < h) {
        if (i + 2 > n) return nullptr;
        const std::uint8_t count = bytes[i], code = bytes[i + 1];
        i += 2;
        if (count > 0) {  // a run of one index (RLE4: two alternating)
            for (int k = 0; k < count; ++k)
                put(four ? static_cast<std::uint8_t>(k % 2 ? code & 15 : code >> 4) : code);
        } else if (code == 0) {  // end of row
            x = 0;
            ++y;
        } else if (code == 1) {  // end of picture
            break;
        } else if (code == 2) {  // move right and up
            if (i + 2 > n) return nullptr;
            x += bytes[i];
            y += bytes[i + 1];
            i += 2;
        } else {  // `code` literal indices, padded to a 16-bit boundary
            // Example: an RLE4 literal of 5 indices stores 3 bytes and is padded to 4.
            const std::size_t stored = four ? (code + 1u) / 2u : code;
            if (i + stored > n) return nullptr;
            for (int k = 0; k < code; ++k) {
                const std::uint8_t b = bytes[i + static_cast<std::size_t>(four ? k / 2 : k)];
                put(four ? static_cast<std::uint8_t>(k % 2 ? b & 15 : b >> 4) : b);
            }
            i += stored + (stored & 1u);
        }
    }
    return pic;
}

}  // namespace

// Only the header-sized prefix is parsed. Uncompressed data must be fully present before Qt sees
// it, and RLE completeness is checked by decodeRle.
std::shared_ptr<const Picture> decodeBmp(std::span<const std::uint8_t> bytes) {
    const auto info =
        parseBmpHeader(bytes.first(std::min(bytes.size(), BmpHeaderBytes)), bytes.size());
    if (!info || !bmpPixelDataComplete(*info, bytes.size())) return nullptr;
    if (info->compression == BiRle8 || info->compression == BiRle4) return decodeRle(bytes, *info);
    const QImage decoded =
        QImage::fromData(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<qsizetype>(bytes.size())),
                         "BMP");
    if (decoded.isNull()) return nullptr;
    return pictureFromImage(decoded);
}

void loadBitmap(std::span<const std::uint8_t> bytes, BitmapObject& bitmap) {
    // BitmapBuilding stays set from here until the rows are built or cleared.
    bitmap.Flags = static_cast<std::uint8_t>(bitmap.Flags | BitmapBuilding);
    const bool bmp = pictureKindOf(bytes) == PictureKind::Bmp;
    bitmap.Pic = bmp ? decodeBmp(bytes) : decodePicture(bytes);
    if (bitmap.Pic) {
        bitmap.PixelWidth = bitmap.Pic->Width;
        bitmap.PixelHeight = bitmap.Pic->Height;
        bitmap.Rows = buildBitmapRows(*bitmap.Pic);
        // A placed size already set, for example from ReadBitmapHeader, is kept.
        if (bitmap.Width <= 0.0 || bitmap.Height <= 0.0) {
            std::int32_t ppmX = 0, ppmY = 0;
            if (bmp) {
                const auto info = parseBmpHeader(
                    bytes.first(std::min(bytes.size(), BmpHeaderBytes)), bytes.size());
                // For a BMP the resolution comes from the header again, because decodeBmp does not
                // return it.
                if (info) ppmX = info->pixelsPerMetreX, ppmY = info->pixelsPerMetreY;
            } else {
                std::tie(ppmX, ppmY) = pictureResolution(bytes);
            }
            bitmap.Width = placedSize(bitmap.PixelWidth, ppmX);
            bitmap.Height = placedSize(bitmap.PixelHeight, ppmY);
        }
    } else {
        bitmap.PixelWidth = bitmap.PixelHeight = 0;
        bitmap.Rows.clear();
    }
    bitmap.Flags = static_cast<std::uint8_t>(bitmap.Flags & ~BitmapBuilding);
}

// Only BmpHeaderBytes are read first, which is enough to tell the picture kind and to check a BMP
// header. A file whose size cannot be read counts as Unreadable.
ReadProblem GeometryService::ReadBitmapHeader(const std::filesystem::path& path,
                                              BitmapObject& header) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    const auto start = ec ? std::nullopt : readFileBytes(path, BmpHeaderBytes);
    if (!start) {
        applyBmpHeader(std::nullopt, header);
        return ReadProblem::Unreadable;
    }
    const PictureKind kind = pictureKindOf(*start);
    // Unknown kinds take the BMP path, where a missing "BM" gives NotRecognised.
    if (kind != PictureKind::Bmp && kind != PictureKind::Unknown) {
        // Qt's readers need the whole file for some headers (a JPEG's size
        // may follow a long metadata segment) and the end for the check
        // that the file is complete.
        const auto whole =
            size > MaxBmpFileBytes ? std::nullopt : readFileBytes(path, MaxBmpFileBytes);
        ReadProblem problem =
            size > MaxBmpFileBytes ? ReadProblem::TooLarge : ReadProblem::Unreadable;
        // readPictureHeader may set `problem`; when the file is too large it keeps TooLarge.
        const auto info = whole ? readPictureHeader(*whole, problem) : std::nullopt;
        if (!info) {
            applyBmpHeader(std::nullopt, header);
            return problem;
        }
        BmpInfo asBmp;
        asBmp.width = info->width;
        asBmp.height = info->height;
        asBmp.pixelsPerMetreX = info->pixelsPerMetreX;
        asBmp.pixelsPerMetreY = info->pixelsPerMetreY;
        applyBmpHeader(asBmp, header);
        return ReadProblem::None;
    }
    // The header is applied only when there is no problem, so a BMP whose pixel data is cut short
    // is marked BitmapDeleted.
    const ReadProblem problem = bmpHeaderProblem(*start, size);
    applyBmpHeader(problem == ReadProblem::None ? parseBmpHeader(*start, size) : std::nullopt,
                   header);
    return problem;
}

ReadProblem GeometryService::LoadBitmap(const std::filesystem::path& path, BitmapObject& bitmap) {
    const auto bytes = readFileBytes(path, MaxBmpFileBytes);
    // An unreadable file becomes an empty span, which leaves no picture, zero pixel sizes and no
    // rows.
    loadBitmap(bytes ? std::span<const std::uint8_t>(*bytes) : std::span<const std::uint8_t>{},
               bitmap);
    if (bitmap.Pic) return ReadProblem::None;
    if (!bytes) return ReadProblem::Unreadable;
    ReadProblem header = ReadProblem::None;
    // The header is checked again only to say why decoding failed.
    if (pictureKindOf(*bytes) == PictureKind::Bmp || pictureKindOf(*bytes) == PictureKind::Unknown)
        header = bmpHeaderProblem(
            std::span<const std::uint8_t>(*bytes).first(std::min(bytes->size(), BmpHeaderBytes)),
            bytes->size());
    else
        readPictureHeader(*bytes, header);
    // A header that passes but data that does not decode: compressed data
    // cut short, or damage the decoder refused.
    return header != ReadProblem::None ? header : ReadProblem::Truncated;
}

}  // namespace lasmira

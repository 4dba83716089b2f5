// Bitmap pictures for engraving: the header check that decides whether a
// BMP file is accepted, the placed size, and the per-row runs the job
// compiler burns.
//
// Accepted: Windows BMP ("BM") with a 12, 40, 52, 56, 64, 108 or 124 byte
// information header, one plane, 1, 4, 8, 16, 24 or 32 bits per pixel,
// uncompressed, RLE8 (8 bits), RLE4 (4 bits) or bit-field masks (16 and 32
// bits); bottom-up or top-down (uncompressed only); width and height 1..65535
// pixels and at most MaxBitmapPixels pixels. Anything else is refused by a
// non-zero Flags (BitmapDeleted) in the header record.
//
// Placed size: pixels / resolution, from the header's pixels per metre; a
// resolution below 100 px/m (2.5 dpi) or above 1,000,000 px/m, or none (the
// 12-byte header has no field for it), counts as 0.1 mm per pixel. X and Y
// are taken separately, so non-square pixels keep their aspect.
//
// Darkness: a pixel is dark when its luminance, 0.299 R + 0.587 G + 0.114 B
// (Rec. 601), is below half of full scale (127.5 of 255). Transparency is
// blended over white first, so a fully transparent pixel is white.
//
// Rows: one ScanLine per pixel row, numbered from the bottom row (0) up, plus
// a copy of the top row at index PixelHeight (the job compiler samples rows
// round(B * PixelHeight / Height) for B = 0..Height, which reaches that
// index at the top edge). Xs holds pixel-column boundaries: Xs(0) = 0 and
// Xs(XCount) = PixelWidth bound the row, and the pairs (Xs(1), Xs(2)),
// (Xs(3), Xs(4)), ... are the dark runs, each from its first dark column to
// the column after its last. A row with no dark pixel is {0, PixelWidth}.
// RefLine points at the row below (0 for row 0).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "geometry/geometry_service.h"
#include "model/drawing.h"

namespace lasmira {

inline constexpr std::int64_t MaxBitmapPixels = 32'000'000;
inline constexpr std::int32_t MaxBitmapSide = 65535;
inline constexpr double DefaultMmPerPixel = 0.1;

// Bytes of the file start that hold every header we accept.
inline constexpr std::size_t BmpHeaderBytes = 14 + 124;

struct BmpInfo {
    std::uint32_t dataOffset = 0;  // where the pixel data starts in the file
    std::uint32_t dibSize = 0;     // size of the information header
    std::uint32_t colorsUsed = 0;  // palette entries the header names (0: all)
    std::int32_t width = 0;
    std::int32_t height = 0;  // always positive
    bool topDown = false;
    int bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::int32_t pixelsPerMetreX = 0;  // 0 when the header has none
    std::int32_t pixelsPerMetreY = 0;
};

// Parses and checks the headers at the start of a BMP file. `fileSize` is
// the length of the whole file (the pixel data must start inside it).
std::optional<BmpInfo> parseBmpHeader(std::span<const std::uint8_t> start, std::uint64_t fileSize);

// Whether a file of `fileSize` bytes holds all the pixel data the header
// describes. Uncompressed data has a fixed length; compressed (RLE) data is
// checked while it is decoded.
bool bmpPixelDataComplete(const BmpInfo& info, std::uint64_t fileSize);

// Why the start of a BMP file is refused (None: accepted, with all of its
// uncompressed pixel data present).
ReadProblem bmpHeaderProblem(std::span<const std::uint8_t> start, std::uint64_t fileSize);

// Placed size in mm of `pixels` at a resolution in pixels per metre.
double placedSize(std::int32_t pixels, std::int32_t pixelsPerMetre);

// Fills the staging record from a header: Flags 0 and the pixel and placed
// sizes when acceptable, Flags = BitmapDeleted otherwise.
void applyBmpHeader(const std::optional<BmpInfo>& info, BitmapObject& header);

bool isDarkPixel(std::uint32_t argb);

// The rows of a picture in the layout above.
std::vector<ScanLine> buildBitmapRows(const Picture& picture);

// Decodes a BMP held in memory (refused headers decode nothing). Pixel data
// that ends early is never handed on: such a picture decodes to nothing.
// Run-length pictures are decoded here: pixels the runs skip (deltas, an
// early end of the picture) are white, so nothing is engraved there.
std::shared_ptr<const Picture> decodeBmp(std::span<const std::uint8_t> bytes);

// Loads a BMP held in memory into `bitmap`: Picture, PixelWidth,
// PixelHeight, Rows, and the placed size when it is not set yet. Flags 0x08
// is set while the rows are built. A file that cannot be decoded leaves no
// picture, zero pixel sizes and no rows.
void loadBitmap(std::span<const std::uint8_t> bytes, BitmapObject& bitmap);

}  // namespace lasmira

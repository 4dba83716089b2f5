// Pictures in the formats Qt's image readers decode here (PNG, JPEG, GIF),
// opened like BMP pictures: the same pixel cap, the same placed size rule
// and the same rows. The BMP reader in bitmap.h keeps its own header check
// (it accepts exactly the BMP variants documented there).
//
// Resolution: PNG from its pHYs chunk (unit metre), JPEG from its JFIF APP0
// segment (units dots per inch or per centimetre); an aspect-ratio-only
// JFIF density, a GIF and any file without those count as "no resolution",
// so 0.1 mm per pixel. Qt's own dots-per-metre cannot be used for this: it
// reports a screen default when the file names none.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "geometry/geometry_service.h"
#include "model/drawing.h"

class QImage;

namespace lasmira {

// The pixels of an image Qt decoded, as a picture (ARGB32, rows top first).
// Null when Qt cannot convert it.
std::shared_ptr<const Picture> pictureFromImage(const QImage& decoded);

enum class PictureKind { Unknown, Bmp, Png, Jpeg, Gif };

// The kind of picture by its first bytes (the signature), whatever the name.
PictureKind pictureKindOf(std::span<const std::uint8_t> start);

struct PictureHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pixelsPerMetreX = 0;  // 0 when the file names none
    std::int32_t pixelsPerMetreY = 0;
};

// Size and resolution of a PNG, JPEG or GIF held in memory, without
// decoding the pixels. None when Qt's reader cannot tell the size;
// `problem` then says why (TooLarge: above MaxBitmapPixels or a side above
// MaxBitmapSide).
std::optional<PictureHeader> readPictureHeader(std::span<const std::uint8_t> bytes,
                                               ReadProblem& problem);

// Decodes a PNG, JPEG or GIF (the first frame) held in memory into ARGB
// pixels. Nothing when it is refused by the header check or cannot be
// decoded in full.
std::shared_ptr<const Picture> decodePicture(std::span<const std::uint8_t> bytes);

// The pixels-per-metre a PNG's pHYs chunk or a JPEG's JFIF segment names
// (0, 0 when none).
std::pair<std::int32_t, std::int32_t> pictureResolution(std::span<const std::uint8_t> bytes);

}  // namespace lasmira

// Feeds arbitrary bytes to the BMP header check and, for the pictures it
// accepts that are small enough to decode quickly, to the picture loader;
// checks the header fields and the rows it builds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "geometry/bitmap.h"

using namespace lasmira;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto info = parseBmpHeader(bytes.first(std::min(size, BmpHeaderBytes)), size);
    BitmapObject header;
    applyBmpHeader(info, header);
    if (!info) {
        if (header.Flags == 0) std::abort();
        return 0;
    }
    if (header.Flags != 0 || header.PixelWidth < 1 || header.PixelHeight < 1 ||
        static_cast<std::int64_t>(header.PixelWidth) * header.PixelHeight > MaxBitmapPixels ||
        !(header.Width > 0) || !(header.Height > 0))
        std::abort();
    if (static_cast<std::int64_t>(info->width) * info->height > 1'000'000) return 0;

    BitmapObject b = header;
    loadBitmap(bytes, b);
    if (b.Flags & BitmapBuilding) std::abort();
    if (!b.Pic) return 0;
    if (b.Rows.size() != static_cast<std::size_t>(b.PixelHeight) + 1) std::abort();
    for (const ScanLine& row : b.Rows) {
        if (row.XCount < 1 || row.Xs.front() != 0 || row.Xs.back() != b.PixelWidth) std::abort();
        for (std::size_t k = 1; k < row.Xs.size(); ++k)
            if (row.Xs[k] < row.Xs[k - 1]) std::abort();
    }
    return 0;
}

#include "document/drawing_fingerprint.h"

#include <cstring>
#include <string>
#include <type_traits>

namespace lasmira {

namespace {

// FNV-1a, 64 bits.
class Hasher {
public:
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h_ ^= p[i];
            h_ *= 0x100000001b3ull;
        }
    }
    template <class T>
    void value(T v) {
        static_assert(std::is_arithmetic_v<T>);
        bytes(&v, sizeof v);
    }
    void text(const std::string& s) {
        value(s.size());
        bytes(s.data(), s.size());
    }
    std::uint64_t result() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

// Shape bits that saving keeps; selected and visited are passing states.
constexpr std::uint8_t KeptShapeBits = static_cast<std::uint8_t>(
    ShapeDeleted | ShapeHidden | ShapeClosed | ShapeEngraved | ShapeShielded);

}  // namespace

std::uint64_t drawingFingerprint(const Workspace& ws) {
    Hasher h;
    const Document& d = ws.Doc;
    h.value(d.Shapes.size());
    for (std::size_t n = 1; n < d.Shapes.size(); ++n) {
        const Shape& s = d.Shapes[n];
        h.value(static_cast<std::uint8_t>(s.Flags & KeptShapeBits));
        h.value(s.Layer);
        h.text(s.Kind);
        h.value(s.PointCount);
        for (std::size_t i = 1; i < s.Points.size(); ++i) {
            h.value(s.Points[i].X);
            h.value(s.Points[i].Y);
        }
    }
    for (const LayerGroups& lg : d.Groups) {
        h.value(lg.LastGroup);
        for (std::int32_t g = 0;
             g <= lg.LastGroup && g < static_cast<std::int32_t>(lg.Groups.size()); ++g) {
            const ShapeGroup& group = lg.Groups[static_cast<std::size_t>(g)];
            h.value(group.LastMember);
            for (std::int32_t m : group.Members) h.value(m);
        }
    }
    h.value(d.EngraveObjects.size());
    for (std::size_t n = 1; n < d.EngraveObjects.size(); ++n) {
        const EngraveObject& o = d.EngraveObjects[n];
        h.value(o.Layer);
        h.value(static_cast<std::uint8_t>(o.Flags & ShapeDeleted));
        h.value(o.ScanOriginY);
        for (std::int32_t m : o.Members) h.value(m);
    }
    h.value(d.Bitmaps.size());
    for (std::size_t n = 1; n < d.Bitmaps.size(); ++n) {
        const BitmapObject& b = d.Bitmaps[n];
        h.value(b.Layer);
        h.value(static_cast<std::uint8_t>(b.Flags & BitmapDeleted));
        h.value(b.Left);
        h.value(b.Bottom);
        h.value(b.Width);
        h.value(b.Height);
        h.value(static_cast<const void*>(b.Pic.get()) != nullptr);
    }
    return h.result();
}

}  // namespace lasmira

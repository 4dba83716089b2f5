#include "document/drawing_fingerprint.h"

#include <cstring>
#include <string>
#include <type_traits>

namespace lasmira {

namespace {

// A 64-bit hash taken a word at a time, with four independent lanes over
// long runs (the vertex tables of a big drawing are hundreds of megabytes and
// the hash runs on the window's thread after every change). It only has to
// tell one state of the drawing from another within a run; it is never
// stored.
class Hasher {
public:
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        if (n >= 32) {
            std::uint64_t a = h_, b = h_ ^ 0x6a09e667f3bcc909ull, c = h_ ^ 0xbb67ae8584caa73bull,
                          d = h_ ^ 0x3c6ef372fe94f82bull;
            for (; n >= 32; p += 32, n -= 32) {
                a = mix(a, load(p));
                b = mix(b, load(p + 8));
                c = mix(c, load(p + 16));
                d = mix(d, load(p + 24));
            }
            h_ = mix(mix(mix(mix(h_, a), b), c), d);
        }
        for (; n >= 8; p += 8, n -= 8) h_ = mix(h_, load(p));
        if (n > 0) {
            std::uint64_t w = 0;
            std::memcpy(&w, p, n);
            h_ = mix(h_, w ^ (static_cast<std::uint64_t>(n) << 56));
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
    std::uint64_t result() const { return h_ ^ (h_ >> 29); }

private:
    static std::uint64_t load(const unsigned char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    static std::uint64_t mix(std::uint64_t h, std::uint64_t w) {
        h ^= w * 0x9e3779b97f4a7c15ull;
        h = (h << 31) | (h >> 33);
        return h * 0xbf58476d1ce4e5b9ull;
    }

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
        static_assert(sizeof(PointD) == 2 * sizeof(double));
        if (s.Points.size() > 1)
            h.bytes(s.Points.data() + 1, (s.Points.size() - 1) * sizeof(PointD));
    }
    for (const LayerGroups& lg : d.Groups) {
        h.value(lg.LastGroup);
        for (std::int32_t g = 0;
             g <= lg.LastGroup && g < static_cast<std::int32_t>(lg.Groups.size()); ++g) {
            const ShapeGroup& group = lg.Groups[static_cast<std::size_t>(g)];
            h.value(group.LastMember);
            h.bytes(group.Members.data(), group.Members.size() * sizeof(std::int32_t));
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

// The generated 200,000-entity DXF drawing of the import benchmarks (lines,
// arcs, circles and closed four-vertex polylines, about 42 MB, written the
// way CAD programs write release 2000 files). Shared by the geometry and the
// document benchmarks; the first call also writes it to the temp folder as
// lasmira_bench_200k.dxf.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lasmira::bench {

// Four entity kinds rotate in the loop below, so each of line, arc, circle and closed polyline
// gets 50,000 of the 200,000 entities.
inline constexpr int DxfEntityCount = 200'000;

// Writes one DXF group as two lines: the group code, then the value, each ending in a newline.
inline void pair(std::string& out, int code, const char* value) {
    out += std::to_string(code);
    out += '\n';
    out += value;
    out += '\n';
}

// Doubles use fixed notation with twelve decimals, so 0.5 becomes "0.500000000000".
inline void pair(std::string& out, int code, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.12f", value);
    pair(out, code, buf);
}

// Writes the group prelude every entity starts with: type, hexadecimal handle, owner, layer CUT,
// colour, ByLayer linetype, lineweight -1, then the subclass marker. Callers append the geometry
// groups after it.
inline void header(std::string& out, int& handle, const char* type, const char* subclass,
                   int colour) {
    char h[16];
    // Takes the handle, then increments it, so consecutive entities get consecutive handles from
    // 0x100 upward.
    std::snprintf(h, sizeof h, "%X", handle++);
    pair(out, 0, type);
    pair(out, 5, h);
    pair(out, 330, "1F");
    pair(out, 100, "AcDbEntity");
    pair(out, 8, "CUT");
    pair(out, 62, std::to_string(colour).c_str());
    pair(out, 6, "ByLayer");
    pair(out, 370, "-1");
    pair(out, 100, subclass);
}

// Deterministic drawing written the way CAD programs write release 2000 files.
inline std::filesystem::path generatedDxf200kPath() {
    return std::filesystem::temp_directory_path() / "lasmira_bench_200k.dxf";
}

inline const std::vector<std::uint8_t>& generatedDxf200k() {
    // A function-local static, so generation and the file write happen on the first call only;
    // later calls return the same bytes.
    static const std::vector<std::uint8_t> bytes = [] {
        std::string out;
        // Reserves 48 MiB, above the roughly 42 MB output, so the string does not regrow while it
        // is built.
        out.reserve(48u << 20);
        pair(out, 0, "SECTION");
        pair(out, 2, "HEADER");
        pair(out, 9, "$ACADVER");
        pair(out, 1, "AC1015");
        pair(out, 9, "$INSUNITS");
        pair(out, 70, "4");
        pair(out, 0, "ENDSEC");
        pair(out, 0, "SECTION");
        pair(out, 2, "ENTITIES");
        int handle = 0x100;
        unsigned seed = 12345;
        // A 32-bit linear congruential step with unsigned wraparound. Bits 8 to 23 become a
        // fraction in [0, 1), and the fixed seed makes every run produce the same drawing.
        auto rnd = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<double>((seed >> 8) & 0xFFFF) / 65536.0;
        };
        for (int i = 0; i < DxfEntityCount; ++i) {
            // x lies in [0, 1200), y in [0, 900) and r in [1, 41).
            const double x = rnd() * 1200, y = rnd() * 900, r = 1 + rnd() * 40;
            const int colour = 1 + i % 6;
            switch (i % 4) {
                case 0:
                    header(out, handle, "LINE", "AcDbLine", colour);
                    pair(out, 10, x);
                    pair(out, 20, y);
                    pair(out, 30, 0.0);
                    pair(out, 11, x + r);
                    pair(out, 21, y + r / 2);
                    pair(out, 31, 0.0);
                    break;
                case 1:
                    header(out, handle, "ARC", "AcDbCircle", colour);
                    pair(out, 10, x);
                    pair(out, 20, y);
                    pair(out, 30, 0.0);
                    pair(out, 40, r);
                    pair(out, 100, "AcDbArc");
                    // Start angles fall in [0, 180) and end angles in [180, 360) degrees. These
                    // extra draws shift the random sequence for every later entity.
                    pair(out, 50, rnd() * 180);
                    pair(out, 51, 180 + rnd() * 180);
                    break;
                case 2:
                    header(out, handle, "CIRCLE", "AcDbCircle", colour);
                    pair(out, 10, x);
                    pair(out, 20, y);
                    pair(out, 30, 0.0);
                    pair(out, 40, r);
                    break;
                default:
                    header(out, handle, "LWPOLYLINE", "AcDbPolyline", colour);
                    // Four vertices, flag 1 marks the polyline closed, and width 0; the corners
                    // form a square of side r.
                    pair(out, 90, "4");
                    pair(out, 70, "1");
                    pair(out, 43, 0.0);
                    pair(out, 10, x);
                    pair(out, 20, y);
                    pair(out, 10, x + r);
                    pair(out, 20, y);
                    pair(out, 10, x + r);
                    pair(out, 20, y + r);
                    pair(out, 10, x);
                    pair(out, 20, y + r);
                    break;
            }
        }
        pair(out, 0, "ENDSEC");
        pair(out, 0, "EOF");
        // Binary mode keeps the newlines as single line feeds on every platform.
        std::ofstream(generatedDxf200kPath(), std::ios::binary) << out;
        return std::vector<std::uint8_t>(out.begin(), out.end());
    }();
    return bytes;
}

}  // namespace lasmira::bench

// Small hostile DXF files (each under 1 MB) that expand into a great deal of
// work: block arrays of curves that overflow, of empty entities, of large
// circles and of a fitted spline, nested arrays, bulges and splines that
// would flatten to millions of vertices, and a fitted spline inserted at a
// thousand rotations. Each is imported from memory by dxf::importDxf; the
// counters give the file size, what came out and the work units spent. For
// the memory figure run one case per process and read the peak resident
// size it reports (counter "peakMB", the process's maximum so far).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/dxf/dxf_convert.h"
#include "geometry/dxf/dxf_import.h"
#include "geometry/dxf/dxf_reader.h"

using namespace lasmira;

namespace {

std::string g(int code, const std::string& value) {
    return std::to_string(code) + "\n" + value + "\n";
}

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string file(const std::string& blocks, const std::string& entities) {
    return g(0, "SECTION") + g(2, "BLOCKS") + blocks + g(0, "ENDSEC") + g(0, "SECTION") +
           g(2, "ENTITIES") + entities + g(0, "ENDSEC") + g(0, "EOF");
}

std::string block(const std::string& name, const std::string& body) {
    return g(0, "BLOCK") + g(8, "0") + g(2, name) + g(70, "0") + g(10, "0") + g(20, "0") + body +
           g(0, "ENDBLK");
}

std::string minsert(const std::string& name, int cols, int rows, double angle = 0) {
    return g(0, "INSERT") + g(8, "0") + g(2, name) + g(10, "0") + g(20, "0") + g(50, num(angle)) +
           g(70, std::to_string(cols)) + g(71, std::to_string(rows)) + g(44, "10") + g(45, "10");
}

std::string circle(double c, double r) {
    return g(0, "CIRCLE") + g(8, "0") + g(10, num(c)) + g(20, num(c)) + g(40, num(r));
}

std::string fitSpline(int points) {
    std::string s =
        g(0, "SPLINE") + g(8, "0") + g(70, "8") + g(71, "3") + g(74, std::to_string(points));
    for (int i = 0; i < points; ++i)
        s += g(11, num(i * 0.02)) + g(21, num(std::round(std::sin(i * 0.1) * 1000) / 1000));
    return s;
}

enum Case {
    OverflowingCircleArray,
    FittedSplineArray,
    EmptyEntityArray,
    LargeCircleArray,
    NestedLineArrays,
    BulgedPolyline,
    FittedSplineRotations,
};

std::string hostile(Case c) {
    switch (c) {
        case OverflowingCircleArray:  // about 200 bytes, 4 M instances
            return file(block("B", circle(1e308, 1e308)), minsert("B", 2000, 2000));
        case FittedSplineArray:  // a 300-point fitted spline, 200 x 200
            return file(block("B", fitSpline(300)), minsert("B", 200, 200));
        case EmptyEntityArray: {  // 1000 zero-radius circles, 2000 x 2000
            std::string body;
            for (int i = 0; i < 1000; ++i) body += circle(0, 0);
            return file(block("B", body), minsert("B", 2000, 2000));
        }
        case LargeCircleArray:  // a 1 m circle, 2000 x 2000
            return file(block("B", circle(0, 1000)), minsert("B", 2000, 2000));
        case NestedLineArrays:
            return file(block("B", minsert("C", 2000, 2000)) +
                            block("C", g(0, "LINE") + g(8, "0") + g(11, "1") + g(21, "1")),
                        minsert("B", 2000, 2000));
        case BulgedPolyline: {  // 30,000 segments, each nearly a full turn of a huge circle
            std::string s = g(0, "LWPOLYLINE") + g(8, "0") + g(90, "30000");
            for (int i = 0; i < 30000; ++i)
                s += g(10, std::to_string(i)) + g(20, "0") + g(42, "1e10");
            return file("", s);
        }
        case FittedSplineRotations: {  // a 500-point fitted spline at 3000 rotations
            std::string inserts;
            for (int i = 0; i < 3000; ++i) inserts += minsert("B", 1, 1, i * 0.1);
            return file(block("B", fitSpline(500)), inserts);
        }
    }
    return "";
}

double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // kB on Linux
}

void BM_DxfHostile(benchmark::State& state) {
    const std::string text = hostile(static_cast<Case>(state.range(0)));
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    dxf::DxfImportResult r;
    std::size_t vertices = 0, work = 0;
    for (auto _ : state) {
        std::vector<Shape> shapes(1);
        const dxf::Drawing d = dxf::readDrawing(bytes);
        const dxf::ConvertResult c = dxf::convertDrawing(d, shapes);
        r.shapesAdded = c.shapesAdded;
        r.limited = c.limited;
        work = c.work;
        state.PauseTiming();
        vertices = 0;
        for (const Shape& s : shapes) vertices += static_cast<std::size_t>(s.PointCount);
        shapes.clear();
        shapes.shrink_to_fit();
        state.ResumeTiming();
    }
    state.counters["kB"] = static_cast<double>(bytes.size()) / 1024.0;
    state.counters["shapes"] = static_cast<double>(r.shapesAdded);
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["work"] = static_cast<double>(work);
    state.counters["limited"] = r.limited ? 1 : 0;
    state.counters["peakMB"] = peakMegabytes();
}
BENCHMARK(BM_DxfHostile)
    ->DenseRange(OverflowingCircleArray, FittedSplineRotations)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

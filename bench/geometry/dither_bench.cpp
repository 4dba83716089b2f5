// Dithering a 2,000 x 2,000 picture (4 million pixels) into engraving rows,
// each mode: darkness, dots and runs, as the job compiler asks for them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "geometry/dither.h"

namespace {

// A smooth horizontal and vertical ramp with some fine detail, so that the
// rows hold many runs.
lasmira::Picture rampPicture(std::int32_t side) {
    lasmira::Picture p;
    p.Width = p.Height = side;
    p.Argb.resize(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    for (std::int32_t y = 0; y < side; ++y)
        for (std::int32_t x = 0; x < side; ++x) {
            const std::uint32_t v = static_cast<std::uint32_t>((x + y) * 255 / (2 * side - 2)) ^
                                    static_cast<std::uint32_t>((x * 7 + y * 3) & 15);
            const std::uint32_t g = v & 255;
            p.Argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) +
                   static_cast<std::size_t>(x)] = 0xFF000000u | (g << 16) | (g << 8) | g;
        }
    return p;
}

void BM_Dither2000(benchmark::State& state) {
    const auto mode = static_cast<lasmira::DitherMode>(state.range(0));
    const lasmira::Picture pic = rampPicture(2000);
    std::vector<std::int32_t> rows(2000);
    std::iota(rows.rbegin(), rows.rend(), 0);  // top row first, as the lines run
    for (auto _ : state) {
        auto out = lasmira::ditheredRows(pic, rows, mode);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(lasmira::ditherName(mode));
}
BENCHMARK(BM_Dither2000)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

// The job download in the simulator's modelled time: a 1 MB job sent to the
// simulated controller on a manual clock, against what the protocol itself
// needs: every byte at 115,200 baud (10 bits), the controller's handshake
// for every request (CTS rising after RTS, its processing time, CTS falling
// after the answer) and the configured send and receive delays. The ratio
// shows the waits the link adds of its own (the clock's 1 ms resolution
// included).
#include <benchmark/benchmark.h>

#include "device/download.h"
#include "device/sim/simulator.h"

namespace lasmira {
namespace {

class QuietHost : public Host {
public:
    Answer message(const std::string&, MessageButtons, MessageIcon) override { return Answer::Ok; }
    void progress(const std::string&) override {}
    void processEvents() override {}
    void redrawAll() override {}
    std::int64_t nowMs() override { return 0; }
};

// Microseconds the wire needs for `bytes` bytes.
double wireUs(std::size_t bytes) { return double(bytes) * BitsPerByte * 1e6 / Baud; }

void BM_Download1MB(benchmark::State& state) {
    const auto delayMs = static_cast<std::int32_t>(state.range(0));
    const std::int64_t stepUs = state.range(1);
    const std::size_t size = 1u << 20;
    Bytes job(size);
    for (std::size_t i = 0; i < size; ++i) job[i] = static_cast<std::uint8_t>(i * 31 + 7);
    double modelledS = 0, requiredS = 0;
    for (auto _ : state) {
        ManualClock clock(0);
        clock.setStepUs(stepUs);
        sim::ControllerState st = sim::factoryState();
        st.capacityBlocks = 4096;
        sim::Simulator simulator(clock, st);
        QuietHost host;
        FileStore store(host);
        LinkHooks hooks;
        store.attach(hooks);
        DeviceLink link(simulator, host, clock, hooks);
        link.SendDelay = link.ReceiveDelay = delayMs;
        StoreOps(link, store, host, clock).Dev_Refresh();

        DownloadRequest request;
        request.Properties.name = fileName16("BENCH");
        request.Job = job;
        const std::int64_t start = clock.nowUs();
        const DownloadResult r = downloadJob(link, store, host, clock, request);
        const std::int64_t took = clock.nowUs() - start;
        if (!r.ok()) state.SkipWithError("download failed");

        // What the protocol needs: create, the blocks, 0x02 after each but
        // the last, 0x03 with its 34-byte answer.
        const auto blocks = static_cast<std::size_t>(r.Blocks);
        const std::size_t requests = 1 + 2 * blocks;
        const double handshakeUs = double(sim::AcceptUs + sim::ProcessUs + sim::CtsTailUs);
        const double us = wireUs(30) + wireUs(blocks * DataBlockBytes) + wireUs(3 * blocks) +
                          wireUs(FileEntryBytes + 1) +
                          double(requests) * (handshakeUs + 1000.0 * 2 * delayMs);
        modelledS = double(took) / 1e6;
        requiredS = us / 1e6;
    }
    state.counters["modelled_s"] = modelledS;
    state.counters["required_s"] = requiredS;
    state.counters["ratio"] = modelledS / requiredS;
}
// Arguments: both delays (ms), the clock's step per wait turn (us; the
// program's steady clock gives the processor away for about 200 us a turn).
BENCHMARK(BM_Download1MB)
    ->Args({0, 1000})
    ->Args({0, 200})
    ->Args({2, 200})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace lasmira

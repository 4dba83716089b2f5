// The job download over a network serial port, in real time: a 1 MB job sent
// through the RFC 2217 line to the simulator served on loopback (the server
// on a thread of its own, as `lasmira-cli sim-serve` runs it), against what
// the wire itself needs at 115,200 baud (10 bits a byte) and against what
// the protocol needs with the controller's handshake (the in-process
// benchmark's bound). What is left over, divided by the requests, is the
// latency the network port adds to each transaction.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "device/download.h"
#include "device/rfc2217/rfc2217_line.h"
#include "device/rfc2217/rfc2217_server.h"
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

double wireUs(std::size_t bytes) { return double(bytes) * BitsPerByte * 1e6 / Baud; }

void BM_NetworkDownload(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0)) * 1024;
    Bytes job(size);
    for (std::size_t i = 0; i < size; ++i) job[i] = static_cast<std::uint8_t>(i * 31 + 7);
    double wallS = 0, wireS = 0, requiredS = 0, extraMs = 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::promise<std::uint16_t> listening;
        auto port = listening.get_future();
        std::thread server([&] {
            SteadyClock clock;
            sim::ControllerState st = sim::factoryState();
            st.capacityBlocks = 4096;
            sim::Simulator simulator(clock, st);
            Rfc2217Server s(simulator);
            std::string error;
            s.listen("", 0, error);
            listening.set_value(s.port());
            while (!stop) s.poll(2);
        });
        Rfc2217Line line;
        std::string error;
        if (!line.open("rfc2217://127.0.0.1:" + std::to_string(port.get()), error)) {
            state.SkipWithError(error.c_str());
            stop = true;
            server.join();
            return;
        }
        SteadyClock clock;
        QuietHost host;
        FileStore store(host);
        LinkHooks hooks;
        store.attach(hooks);
        DeviceLink link(line, host, clock, hooks);
        StoreOps(link, store, host, clock).Dev_Refresh();
        DownloadRequest request;
        request.Properties.name = fileName16("BENCH");
        request.Job = job;
        const std::int64_t start = clock.nowUs();
        const DownloadResult r = downloadJob(link, store, host, clock, request);
        const std::int64_t took = clock.nowUs() - start;
        stop = true;
        server.join();
        if (!r.ok()) state.SkipWithError("download failed");

        const auto blocks = static_cast<std::size_t>(r.Blocks);
        const std::size_t requests = 1 + 2 * blocks;
        const double wire = wireUs(30) + wireUs(blocks * DataBlockBytes) + wireUs(3 * blocks) +
                            wireUs(FileEntryBytes + 1);
        const double handshakeUs = double(sim::AcceptUs + sim::ProcessUs + sim::CtsTailUs);
        wallS = double(took) / 1e6;
        wireS = wire / 1e6;
        requiredS = (wire + double(requests) * handshakeUs) / 1e6;
        extraMs =
            (double(took) - wire - double(requests) * handshakeUs) / 1000.0 / double(requests);
    }
    state.counters["wall_s"] = wallS;
    state.counters["wire_s"] = wireS;
    state.counters["vs_wire"] = wallS / wireS;
    state.counters["required_s"] = requiredS;
    state.counters["vs_required"] = wallS / requiredS;
    state.counters["extra_ms_per_request"] = extraMs;
}
// Argument: the job's size in KB.
BENCHMARK(BM_NetworkDownload)->Arg(64)->Arg(1024)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace lasmira

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

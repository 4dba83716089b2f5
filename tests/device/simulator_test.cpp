/*
 * Drives the controller simulator through DeviceLink on a manual clock, so each test sets time
 * exactly and checks what the simulator answers, stores and signals. Most tests use SimFixture:
 * its send puts a request in link.Request and runs one Transact, which leaves the reply in
 * link.Answer and the controller's error in link.DeviceError. Its download chains the create,
 * data-block and acknowledgement requests into a whole file. Hooks collect stored-file notices and
 * file tables, sim.faults() injects failures, and sim.state() is read or edited directly to set up
 * or check the controller's memory. Some tests build their own clock, simulator and link so that
 * each case starts fresh.
 */
#include "device/sim/simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>

#include "device/answers.h"
#include "device/link.h"
#include "fake_line.h"
#include "test_util.h"

namespace lasmira::sim {
namespace {

using test::FakeHost;
using test::hex;

struct SimFixture : ::testing::Test {
    // The manual clock moves only when a test or a simulated transfer advances it, so elapsed
    // times are checked as exact differences of nowMs.
    ManualClock clock{100};
    Simulator sim{clock};
    FakeHost host;
    std::vector<Bytes> stored, tables;
    // Members are initialised in declaration order, so clock, sim, host and the two capture
    // vectors already exist when link is built from them and from hooks().
    DeviceLink link{sim, host, clock, hooks()};

    // The hooks capture this and append every stored-file notice and file table the link reports,
    // so tests can count and inspect them after a send.
    LinkHooks hooks() {
        LinkHooks h;
        h.fileStored = [this](const Bytes& b) { stored.push_back(b); };
        h.fileTable = [this](const Bytes& b) { tables.push_back(b); };
        return h;
    }
    // mode goes straight to Transact; within the fixture only the format test passes a non-zero
    // mode (2).
    std::int16_t send(Bytes request, int mode = 0) {
        link.Request = std::move(request);
        return link.Transact(mode);
    }
    // Creates a file of `blocks` blocks through the download sequence.
    void download(const std::string& name, int blocks, std::uint8_t fill = 0x5A) {
        // Each block b carries DataBlockBytes copies of fill + b and is followed by BlockAccepted,
        // or by LastBlock after the final block. With 3 blocks and the default fill, the payloads
        // are 0x5A, 0x5B and 0x5C. With 0 blocks only the create is sent.
        FileProperties p;
        p.name = fileName16(name);
        ASSERT_EQ(send(createFileRequest(p)), TransactOk);
        ASSERT_EQ(link.DeviceError, 0);
        for (int b = 0; b < blocks; ++b) {
            ASSERT_EQ(send(Bytes(DataBlockBytes, static_cast<std::uint8_t>(fill + b))), TransactOk);
            ASSERT_EQ(link.DeviceError, 0);
            ASSERT_EQ(send(frame(b + 1 < blocks ? Cmd::BlockAccepted : Cmd::LastBlock)),
                      TransactOk);
        }
    }
};

TEST_F(SimFixture, AnswersTheReadCommands) {
    ASSERT_EQ(send(frame(Cmd::DeviceName)), TransactOk);
    EXPECT_EQ(parseDeviceName(link.Answer), "LASMIRA SIM     ");

    ASSERT_EQ(send(frame(Cmd::ReadSystemParams)), TransactOk);
    const auto sys = parseSystemParams(link.Answer, link.DeviceError);
    ASSERT_TRUE(sys.params);
    EXPECT_EQ(sys.params->PulsesPerRevX, 6400);
    EXPECT_EQ(sys.params->TableWidth, 1300);

    ASSERT_EQ(send(frame(Cmd::ReadDeviceParams)), TransactOk);
    // Device parameters are parsed with the X pulses per millimetre taken from the system
    // parameters, so the system read has to come first.
    const auto dev = parseDeviceParams(link.Answer, link.DeviceError, sys.params->pulsesPerMmX());
    ASSERT_TRUE(dev.params);
    EXPECT_EQ(dev.params->MaxSpeed, 100.0f);
    EXPECT_EQ(dev.params->LaserPower, 128);

    ASSERT_EQ(send(frame(Cmd::HeadPosition)), TransactOk);
    EXPECT_EQ(link.Answer, hex("00 FF FF FF FF FF FF FF FF"));

    // The frame log keeps every request in arrival order, so it also shows each read command went
    // out as a three-byte frame.
    EXPECT_EQ(sim.frameLog(), (std::vector<Bytes>{hex("FF 19 00"), hex("FF 1B 00"), hex("FF 08 00"),
                                                  hex("FF 15 00")}));
}

TEST_F(SimFixture, ParameterWritesAreVerified) {
    std::array<std::uint8_t, SystemParamBytes> sys{};
    sys[0] = 0x00, sys[1] = 0x00, sys[2] = 0x00, sys[3] = 0x42;  // 32 mm
    // A well-formed write is accepted and copied byte for byte into the simulator's system
    // parameters.
    ASSERT_EQ(send(writeSystemParamsRequest(sys)), TransactOk);
    EXPECT_EQ(link.DeviceError, 0);
    EXPECT_EQ(sim.state().system, sys);
    Bytes broken = writeSystemParamsRequest(sys);
    broken[29] = 0xAB;  // end marker
    // Damaging one byte makes the controller refuse the write: one host message, and the earlier
    // accepted values stay in place.
    ASSERT_EQ(send(broken), TransactOk);
    EXPECT_EQ(link.DeviceError, DevError::ParamsUnverified);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(sim.state().system, sys);  // unchanged
}

TEST_F(SimFixture, BytesTravelAtTheLineRate) {
    download("T", 0);  // opens a download: the next 508 bytes are a block
    FileProperties p;
    ASSERT_EQ(send(createFileRequest(p)), TransactOk);
    const std::int64_t t0 = clock.nowMs();
    ASSERT_EQ(send(Bytes(DataBlockBytes, 1)), TransactOk);
    // 508 bytes × 10 bits at 115,200 baud: 44.1 ms on the wire.
    EXPECT_GE(clock.nowMs() - t0, 44);
    // The upper bound leaves about 6 ms above the 44.1 ms wire time (5080 bits / 115200 per
    // second) for the rest of the exchange.
    EXPECT_LE(clock.nowMs() - t0, 50);
}

TEST_F(SimFixture, DownloadStoresTheFileAndAnswersItsEntry) {
    download("JOB", 3);
    // The three-block download yields exactly one stored-file notice for the whole file.
    ASSERT_EQ(stored.size(), 1u);
    const Bytes& e = stored[0];
    ASSERT_EQ(e.size(), 34u);
    EXPECT_EQ(e[1], 1);                // file id
    EXPECT_EQ(e[5] | (e[6] << 8), 3);  // blocks
    EXPECT_EQ(e[7], 'J');
    ASSERT_EQ(send(frame(Cmd::FileTable)), TransactOk);
    ASSERT_EQ(tables.size(), 1u);
    // The table holds one header and one entry, and its bytes from offset 15 on must equal the
    // stored notice without its first byte.
    EXPECT_EQ(tables[0].size(), FileTableHeaderBytes + FileEntryBytes);
    EXPECT_EQ(tables[0][14], 1);  // current file
    EXPECT_EQ(Bytes(tables[0].begin() + 15, tables[0].end()), Bytes(e.begin() + 1, e.end()));
    ASSERT_EQ(sim.state().files.size(), 1u);
    // Block 2 starts at DataBlockBytes * 2 and was filled with 0x5A + 2, so the stored data keeps
    // the blocks in order.
    EXPECT_EQ(sim.state().files[0].data[DataBlockBytes * 2], 0x5A + 2);
}

TEST_F(SimFixture, RefusedBlocksAndAFullStore) {
    // With two refusals armed, the first two blocks come back with a non-zero error, each followed
    // by a BlockAccepted from the loop, and the third is taken with error 0.
    sim.faults().refuseBlocks = 2;
    FileProperties p;
    ASSERT_EQ(send(createFileRequest(p)), TransactOk);
    const Bytes block(DataBlockBytes, 7);
    std::vector<std::uint8_t> errors;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(send(block), TransactOk);
        errors.push_back(link.DeviceError);
        if (link.DeviceError == DevError::ResendBlock) send(frame(Cmd::BlockAccepted));
    }
    EXPECT_EQ(errors, (std::vector<std::uint8_t>{0x32, 0x32, 0}));

    // Filling the store to MaxStoredFiles entries, with ids 1 upward and no data, makes the next
    // create fail with TooManyFiles.
    sim.state().files.resize(MaxStoredFiles);
    for (std::size_t i = 0; i < MaxStoredFiles; ++i)
        sim.state().files[i].id = static_cast<std::uint8_t>(i + 1);
    ASSERT_EQ(send(createFileRequest(p)), TransactOk);
    EXPECT_EQ(link.DeviceError, DevError::TooManyFiles);
    // Once the store is marked invalid, even the FileTable read reports StoreInvalid.
    sim.state().storeValid = false;
    ASSERT_EQ(send(frame(Cmd::FileTable)), TransactOk);
    EXPECT_EQ(link.DeviceError, DevError::StoreInvalid);
}

TEST_F(SimFixture, RestartDuringADownloadIsAnnounced) {
    // The fault is armed before the download so that the restart falls in the middle of it, after
    // the second block.
    sim.faults().restartAfterBlocks = 2;
    link.DeviceReady = true;
    FileProperties p;
    ASSERT_EQ(send(createFileRequest(p)), TransactOk);
    ASSERT_EQ(send(Bytes(DataBlockBytes, 1)), TransactOk);
    ASSERT_EQ(send(frame(Cmd::BlockAccepted)), TransactOk);
    ASSERT_EQ(send(Bytes(DataBlockBytes, 2)), TransactOk);
    // The notice arrives on its own; the owner's poll timer takes it.
    for (int i = 0; i < 100 && link.DeviceReady; ++i) {
        // Each round lets the link take what the line holds, then moves the clock 1 ms, for at
        // most 100 ms, until the notice clears DeviceReady.
        link.serviceLine();
        clock.advance(1);
    }
    EXPECT_FALSE(link.DeviceReady);
    EXPECT_EQ(link.Answer, hex("1D 1D 1D"));
    // The download is gone.
    ASSERT_EQ(send(frame(Cmd::LastBlock)), TransactOk);
    EXPECT_NE(link.DeviceError, 0);
}

TEST_F(SimFixture, ANewFileAfterADeleteOverlapsNoStoredFile) {
    download("A", 2, 0x10);
    download("B", 3, 0x20);
    download("C", 1, 0x30);
    ASSERT_EQ(send(makeCurrentRequest(2)), TransactOk);
    ASSERT_EQ(send(frame(Cmd::DeleteCurrent)), TransactOk);
    ASSERT_EQ(link.DeviceError, 0);
    download("D", 3, 0x40);
    // Every file has its own blocks.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
    for (const SimFile& f : sim.state().files)
        spans.emplace_back(f.startAddress, f.startAddress + f.blockCount());
    // Sorting by start lets each span be compared with the next: it must end no later than the
    // next begins.
    std::sort(spans.begin(), spans.end());
    ASSERT_EQ(spans.size(), 3u);
    for (std::size_t i = 1; i < spans.size(); ++i) EXPECT_LE(spans[i - 1].second, spans[i].first);
    // If ids are given 1, 2, 3 in order, id 2 is B, and the survivors hold 2 + 1 + 3 = 6 blocks.
    // The highest end is then 6 only if D reused B's freed space instead of being placed after C.
    EXPECT_EQ(spans.back().second, 6u);  // no hole left behind
}

TEST_F(SimFixture, DownloadSequenceErrors) {
    FileProperties p;
    const Bytes block(DataBlockBytes, 1);
    // Each case lists its requests in order, the DeviceError expected after each one, and the
    // number of stored files afterwards.
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::vector<Bytes> requests;  // the create first
        std::vector<std::uint8_t> errors;
        std::size_t filesAfter;
    };
    // Fills the store to its limit and, unlike the earlier refusal test, gives every file one
    // block of zero data.
    const auto fill = [this] {
        sim.state().files.resize(MaxStoredFiles);
        for (std::size_t i = 0; i < MaxStoredFiles; ++i) {
            sim.state().files[i].id = static_cast<std::uint8_t>(i + 1);
            sim.state().files[i].data.assign(DataBlockBytes, 0);
        }
    };
    const std::vector<Case> cases = {
        {"end without a block", [] {}, {createFileRequest(p), frame(Cmd::LastBlock)}, {0, 0x3A}, 0},
        // A host that goes on after a refused create sees the refusal on
        // every block, and the download over after its last one.
        {"240 files", fill,
         {createFileRequest(p), block, frame(Cmd::BlockAccepted), block, frame(Cmd::LastBlock),
          block},
         {0x31, 0x31, 0x31, 0x31, 0x31, 0x3A},
         MaxStoredFiles},
        {"invalid store", [this] { sim.state().storeValid = false; },
         {createFileRequest(p), block, frame(Cmd::AbortDownload), block},
         {0x2F, 0x2F, 0, 0x3A},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from the factory state, so files or flags left by the previous
        // case cannot change its errors.
        sim.state() = factoryState();
        c.setUp();
        std::vector<std::uint8_t> errors;
        for (const Bytes& r : c.requests) {
            ASSERT_EQ(send(r), TransactOk);
            errors.push_back(link.DeviceError);
        }
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(sim.state().files.size(), c.filesAfter);
    }
}

TEST_F(SimFixture, ARequestMetByTheRestartNoticeIsServedFirst) {
    sim.restart();
    clock.advance(60);  // the notice is due
    // The host raises RTS for a request before it could see CTS rise for
    // the notice: the request is answered, then the notice follows.
    ASSERT_TRUE(sim.setRts(true));
    clock.advance(1);
    ASSERT_TRUE(sim.modemLines()->cts);
    sim.write(frame(Cmd::DeviceName));
    clock.advance(1);
    sim.setRts(false);
    // Time moves in 1 ms steps, up to 100, until CTS falls, and only then is the answer read.
    for (int i = 0; i < 100 && sim.modemLines()->cts; ++i) clock.advance(1);
    const Bytes got = *sim.read(64);
    EXPECT_EQ(parseDeviceName(got), "LASMIRA SIM     ");
    // The notice is asked for next and sent once granted.
    clock.advance(10);
    EXPECT_TRUE(sim.modemLines()->cts);
    sim.setRts(true);
    clock.advance(10);
    EXPECT_EQ(*sim.read(64), hex("1D 1D 1D"));
}

TEST_F(SimFixture, FormatTogglesDsrAndSendsTheCapacity) {
    download("OLD", 1);
    sim.state().capacityBlocks = 40;
    link.Formatting = true;
    link.FormatProgress = 0;
    // Mode 2 with Formatting set starts the format; the link then updates FormatProgress while the
    // loop below services the line.
    ASSERT_EQ(send(frame(Cmd::Format), 2), TransactOk);
    // The format operation's wait: CTS high while the controller works.
    Bytes capacity;
    // Each round services the line, stops once CTS falls, and otherwise ticks the clock. The
    // capacity reply is read once, as soon as progress passes 10.
    for (int i = 0; i < 10'000; ++i) {
        link.serviceLine();
        if (!sim.modemLines()->cts) break;
        clock.tick();
        if (link.FormatProgress > 10 && capacity.empty()) capacity = *sim.read(64);
    }
    link.Formatting = false;
    EXPECT_EQ(capacity, hex("05 28 00 00"));
    EXPECT_GE(link.FormatProgress, 30);
    EXPECT_LE(link.FormatProgress, 40);
    // The format also empties the file store, so the file OLD is gone.
    EXPECT_TRUE(sim.state().files.empty());
}

TEST_F(SimFixture, ReadBackCapturesTheStoredBytes) {
    download("RB", 3);
    const SimFile f = sim.state().files[0];
    const auto path = std::filesystem::temp_directory_path() / "lasmira-sim-readback";
    // The capture threshold is set and the capture begun, sized blockCount * StoreBlockBytes,
    // before the read-back request, so the streamed bytes land in the file. The threshold goes
    // back to 0 afterwards.
    link.setReceiveThreshold(DeviceLink::CaptureThreshold);
    ASSERT_TRUE(link.beginCapture(path, std::uint64_t{f.blockCount()} * StoreBlockBytes));
    ASSERT_EQ(send(readBackRequest(f.id, f.startAddress, f.blockCount(), f.props.name)),
              TransactOk);
    link.setReceiveThreshold(0);
    std::ifstream in(path, std::ios::binary);
    const Bytes got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, f.data);
    std::filesystem::remove(path);
}

TEST_F(SimFixture, TransactUnderInjectedFaults) {
    // Each case sets one fault on a fresh controller and gives the expected Transact result,
    // AnswerTop, whether the name hook fired, and the minimum elapsed time.
    struct Case {
        const char* what;
        std::function<void(SimFaults&)> set;
        std::int16_t result;
        std::int16_t answerTop;
        bool named;
        std::int64_t minMs;
    };
    // Faults that leave nothing to read end in TransactNoLine after at least 1000 ms, with
    // AnswerTop -1. A dropped byte gives 16, one below the full 17. Neither a short nor a
    // corrupted answer reaches the name hook.
    const std::vector<Case> cases = {
        {"none", [](SimFaults&) {}, TransactOk, 17, true, 0},
        {"never answers", [](SimFaults& f) { f.neverAnswer = true; }, TransactNoLine, -1, false,
         1000},
        {"holds CTS high", [](SimFaults& f) { f.holdCts = true; }, TransactNoLine, -1, false, 1000},
        {"mute", [](SimFaults& f) { f.mute = true; }, TransactOk, -1, false, 0},
        {"late", [](SimFaults& f) { f.answerDelayMs = 3000; }, TransactOk, 17, true, 3000},
        {"drops a byte", [](SimFaults& f) { f.dropAnswerBytes = 1; }, TransactOk, 16, false, 0},
        {"corrupts the tag", [](SimFaults& f) { f.corruptAnswerByte = 0; }, TransactOk, 17, false,
         0},
        {"line fails", [](SimFaults& f) { f.lineFails = true; }, TransactLineFailed, -1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A clock starting at 0 makes nowMs the duration of the single transaction; it must land
        // within 100 ms above the minimum, so the 3000 ms late answer ends between 3000 and 3099.
        ManualClock clk(0);
        ControllerState s = factoryState();
        c.set(s.faults);
        Simulator line(clk, s);
        FakeHost h;
        int named = 0;
        LinkHooks hooks;
        // The hook counts name reports, so a case can tell an answer parsed as a name from one
        // that only arrived.
        hooks.deviceName = [&](const std::string&) { ++named; };
        DeviceLink k(line, h, clk, hooks);
        k.Request = frame(Cmd::DeviceName);
        EXPECT_EQ(k.Transact(0), c.result);
        EXPECT_EQ(k.AnswerTop, c.answerTop);
        EXPECT_EQ(named, c.named ? 1 : 0);
        EXPECT_GE(clk.nowMs(), c.minMs);
        EXPECT_LT(clk.nowMs(), c.minMs + 100);
    }
}

TEST_F(SimFixture, MachineControl) {
    // Jog right for 500 ms at 100 mm/s (200 pulses/mm).
    ASSERT_EQ(send(jogRequest(Axis::X, JogDir::Plus)), TransactOk);
    // 0.5 s at 100 mm/s is 50 mm, and 50 mm at 200 pulses/mm is 10000 pulses; the tolerance of 200
    // pulses is 1 mm.
    clock.advance(500);
    ASSERT_EQ(send(jogStopRequest()), TransactOk);
    EXPECT_NEAR(sim.state().headX, 10000, 200);
    const std::int32_t x = sim.state().headX;
    // A single step moves exactly 200 pulses, the same 1 mm.
    ASSERT_EQ(send(jogStepRequest(Axis::X, JogDir::StepMinus)), TransactOk);
    EXPECT_EQ(sim.state().headX, x - 200);
    ASSERT_EQ(send(frame(Cmd::Home)), TransactOk);
    EXPECT_EQ(sim.state().headX, 0);

    ASSERT_EQ(send(laserRequest(true)), TransactOk);
    EXPECT_TRUE(sim.laserOn());
    ASSERT_EQ(send(laserRequest(false)), TransactOk);
    EXPECT_FALSE(sim.laserOn());

    // A job runs (DSR high) for its stored time; pause keeps the rest.
    FileProperties p;
    // For a two-second job: it runs 500 ms, and the 5000 ms paused do not count. It then runs 1400
    // ms more, 100 ms short of 2000, with DSR still high. After another 200 ms it has finished and
    // DSR is low.
    p.seconds = 2;
    ASSERT_EQ(send(createFileRequest(p)), TransactOk);
    send(Bytes(DataBlockBytes, 3));
    send(frame(Cmd::LastBlock));
    ASSERT_EQ(send(frame(Cmd::Start)), TransactOk);
    EXPECT_TRUE(sim.modemLines()->dsr);
    clock.advance(500);
    ASSERT_EQ(send(frame(Cmd::Pause)), TransactOk);
    EXPECT_FALSE(sim.modemLines()->dsr);
    clock.advance(5000);
    ASSERT_EQ(send(frame(Cmd::Start)), TransactOk);
    clock.advance(1400);
    EXPECT_TRUE(sim.modemLines()->dsr);
    clock.advance(200);
    EXPECT_FALSE(sim.modemLines()->dsr);
    // Starting the finished job again and then stopping it leaves DSR low.
    ASSERT_EQ(send(frame(Cmd::Start)), TransactOk);
    ASSERT_EQ(send(frame(Cmd::Stop)), TransactOk);
    EXPECT_FALSE(sim.modemLines()->dsr);
}

TEST(SimState, RoundTripAndDamagedFiles) {
    const auto dir = std::filesystem::temp_directory_path() / "lasmira-sim-state-test";
    std::filesystem::create_directories(dir);
    const auto path = dir / "sim.state";
    ManualClock clock;
    {
        // The simulator, host and link live only inside this block, so the state file is read
        // after they are destroyed.
        Simulator sim(clock);
        sim.setStateFile(path);
        FakeHost host;
        DeviceLink link(sim, host, clock);
        FileProperties p;
        p.name = fileName16("KEEP");
        link.Request = createFileRequest(p);
        link.Transact(0);
        link.Request = Bytes(DataBlockBytes, 9);
        link.Transact(0);
        link.Request = frame(Cmd::LastBlock);
        link.Transact(0);
        // One Y step moves the head by 200 pulses, which headY shows after the reload.
        link.Request = jogStepRequest(Axis::Y, JogDir::StepPlus);
        link.Transact(0);
    }
    ControllerState s;
    std::string error;
    ASSERT_TRUE(loadState(path, s, error)) << error;
    ASSERT_EQ(s.files.size(), 1u);
    EXPECT_EQ(s.files[0].props.name, fileName16("KEEP"));
    EXPECT_EQ(s.files[0].data, Bytes(DataBlockBytes, 9));
    EXPECT_EQ(s.currentFileId, 1);
    EXPECT_EQ(s.headY, 200);

    // Cut short, or something else entirely: refused, the target untouched.
    std::ifstream in(path, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Four damaged contents: one byte short, one byte extra, a 12-byte string built with an
    // explicit length so its embedded zero bytes are kept, and an empty file.
    for (const std::string& content : {whole.substr(0, whole.size() - 1), whole + "x",
                                       std::string("LMSIMST1\x02\0\0\0", 12), std::string()}) {
        std::ofstream(dir / "bad", std::ios::binary | std::ios::trunc) << content;
        // t starts as the factory state, so the name check shows that a refused load left it
        // untouched.
        ControllerState t = factoryState();
        EXPECT_FALSE(loadState(dir / "bad", t, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(t.name, factoryState().name);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lasmira::sim

/*
 * Drives downloadJob against the simulated controller and checks the frames it sends, the file
 * table it leaves and the messages shown to the host. Each fixture builds one clock, simulator,
 * host, store, link and store-operations object, refreshes the store in SetUp, and records every
 * progress report in bar. Tests note the frame log's size first, so they look only at what the
 * download added. Faults are switched on the simulator before a download, and FakeHost::onEvents
 * runs test code while the link waits, which lets a test change a fault in the middle of a
 * transfer. A final free-standing test covers the block arithmetic and the read-back comparison.
 */
#include "device/download.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "device/sim/simulator.h"
#include "fake_line.h"
#include "test_util.h"

namespace lasmira {
namespace {

using test::FakeHost;
using test::hex;

struct DownloadFixture : ::testing::Test {
    ManualClock clock{100};
    sim::Simulator sim{clock};
    FakeHost host;
    FileStore store{host};
    // hooks() runs inside this initializer and attaches the store, so store has to be declared
    // above link: members are initialized in declaration order.
    DeviceLink link{sim, host, clock, hooks()};
    StoreOps ops{link, store, host, clock};
    // One (value, maximum) pair per progress report, in the order reported.
    std::vector<std::pair<std::int64_t, std::int64_t>> bar;
    // Copied into each request when download() builds it, so a test sets it before the call and
    // clears it afterwards.
    std::function<std::string(const Bytes&)> checkJob;

    LinkHooks hooks() {
        LinkHooks h;
        store.attach(h);
        return h;
    }
    // Every test starts after a successful refresh, so the frame log already holds the refresh
    // traffic; tests record its size before downloading.
    void SetUp() override { ASSERT_EQ(ops.Dev_Refresh(), TransactOk); }

    // Byte i is (i*7+1) mod 256, so byte 508 is 3557 mod 256 = 229; this differs from the zero
    // padding, so a misplaced block byte shows up.
    static Bytes job(std::size_t n) {
        Bytes b(n);
        for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
        return b;
    }
    DownloadResult download(Bytes bytes, bool verify = false, DownloadHooks h = {}) {
        DownloadRequest r;
        r.Properties.name = fileName16("JOB1");
        r.Properties.repeat = 2;
        r.Properties.rowPitch = -1;
        r.Properties.columnPitch = 0x123456;
        r.Job = std::move(bytes);
        r.Verify = verify;
        r.CheckJob = checkJob;
        r.Capture = std::filesystem::temp_directory_path() / "lasmira_download_test_ReData";
        // Replaces any progress hook the caller put in h.
        h.progress = [this](std::int64_t v, std::int64_t m) { bar.emplace_back(v, m); };
        return downloadJob(link, store, host, clock, r, h);
    }
    const std::vector<Bytes>& sent() { return sim.frameLog(); }
};

TEST_F(DownloadFixture, SendsBlocksOfFiveHundredEightBytesAndListsTheNewFile) {
    const std::size_t before = sent().size();
    // 509 bytes are one full 508-byte block plus a single byte, so two blocks go out.
    const DownloadResult r = download(job(509), true);
    ASSERT_EQ(r.Outcome, DownloadOutcome::Stored) << r.Message;
    EXPECT_EQ(r.Blocks, 2);
    const std::vector<Bytes> frames(sent().begin() + static_cast<long>(before), sent().end());
    // Create, block, FF 02 00, block, FF 03 00, then the read-back. In the create frame, FF 01 is
    // followed by the name padded with zeros to 16 bytes, repeat 02, two bytes of 01, row pitch -1
    // as FF FF FF and column pitch 0x123456 as 56 34 12, low byte first.
    ASSERT_GE(frames.size(), 6u);
    // The create request, written out from its fields.
    EXPECT_EQ(frames[0], hex("FF 01 4A 4F 42 31 00*12 02 01 01 FF FF FF 56 34 12 00 00 00"));
    const Bytes j = job(509);
    // Blocks go out raw, with no frame header, exactly 508 bytes each.
    EXPECT_EQ(frames[1], Bytes(j.begin(), j.begin() + 508));
    EXPECT_EQ(frames[2], hex("FF 02 00"));
    // The second block is the 509th byte followed by 507 zeros.
    Bytes second{j[508]};
    second.resize(508, 0);
    EXPECT_EQ(frames[3], second);
    EXPECT_EQ(frames[4], hex("FF 03 00"));
    // The verifying read-back of the new file.
    EXPECT_EQ(frames[5][1], Cmd::ReadBack);

    ASSERT_EQ(store.FileTable.size(), 1u);
    EXPECT_EQ(store.current()->nameBytes(), "JOB1");
    EXPECT_EQ(store.current()->BlockCount, 2);
    EXPECT_EQ(r.FileId, store.current()->FileId);
    // The last progress report has its value equal to its maximum.
    EXPECT_EQ(bar.back(), std::make_pair(std::int64_t{3}, std::int64_t{3}));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(DownloadFixture, ExactlyOneBlockIsFollowedByTheEndCommand) {
    const std::size_t before = sent().size();
    ASSERT_TRUE(download(job(508)).ok());
    // 508 bytes fill one block exactly, giving create, block and end with no FF 02 00 between
    // them.
    ASSERT_EQ(sent().size(), before + 3);
    EXPECT_EQ(sent()[before + 2], hex("FF 03 00"));
}

TEST_F(DownloadFixture, ResendsABlockOnRequestButNotForEver) {
    // Three refusals, each answered by a resend. 1200 bytes make three blocks (508 + 508 + 184),
    // and the stored data is the job padded to 1524 bytes.
    sim.faults().refuseBlocks = 3;
    DownloadResult r = download(job(1200));
    ASSERT_TRUE(r.ok()) << r.Message;
    EXPECT_EQ(r.Resends, 3);
    EXPECT_EQ(sim.state().files.back().data, [] {
        Bytes b = job(1200);
        b.resize(3 * 508, 0);
        return b;
    }());

    // Refusals that never end: the test expects the same block to be sent MaxBlockAttempts times,
    // after which the transfer is given up.
    sim.faults().refuseBlocks = 1'000'000;
    const std::size_t before = sent().size();
    r = download(job(600));
    EXPECT_EQ(r.Outcome, DownloadOutcome::Refused);
    EXPECT_EQ(r.Message, "下载数据出错，请重试错误号：50");
    EXPECT_EQ(host.messages.back(), r.Message);
    std::size_t blocks = 0;
    // Counting 508-byte frames picks out the data blocks, because command frames are 3 bytes and
    // the create frame is 30.
    for (std::size_t i = before; i < sent().size(); ++i) blocks += sent()[i].size() == 508;
    EXPECT_EQ(blocks, static_cast<std::size_t>(MaxBlockAttempts));
    EXPECT_EQ(sent().back(), hex("FF 16 00"));  // the controller is told to drop it
    EXPECT_EQ(store.FileTable.size(), 1u);      // only the first file
}

TEST_F(DownloadFixture, RestartDuringTheTransferEndsWithAClearMessageAndNoFile) {
    // The simulator restarts after the second of five blocks.
    sim.faults().restartAfterBlocks = 2;
    const DownloadResult r = download(job(508 * 5));
    EXPECT_EQ(r.Outcome, DownloadOutcome::Restarted);
    EXPECT_EQ(host.messages, std::vector<std::string>{RestartedDuringDownloadMessage});
    EXPECT_TRUE(store.FileTable.empty());
    EXPECT_FALSE(link.DeviceReady);
    // A refresh afterwards shows that no partly stored file turned up on the controller.
    ASSERT_EQ(ops.Dev_Refresh(), TransactOk);
    EXPECT_TRUE(store.FileTable.empty());
}

TEST_F(DownloadFixture, ALostStoredAnswerIsCheckedInTheFileTable) {
    // The answer to the end command (the new entry) loses its last byte;
    // the controller has stored the file all the same.
    const std::size_t before = sent().size();
    // The fault is armed only while exactly four frames have gone out and is disarmed at any other
    // count, so the table read that follows gets a whole answer.
    host.onEvents = [&] {
        const std::size_t n = sent().size() - before;  // create, block, 02, block, 03
        sim.faults().dropAnswerBytes = n == 4 ? 1 : 0;
    };
    const DownloadResult r = download(job(509));
    host.onEvents = nullptr;
    ASSERT_EQ(r.Outcome, DownloadOutcome::Stored) << r.Message;
    ASSERT_EQ(store.FileTable.size(), 1u);
    EXPECT_EQ(r.FileId, store.FileTable[0].FileId);
    EXPECT_EQ(store.current()->nameBytes(), "JOB1");
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(sent().back(), hex("FF 06 00"));  // the table read to check
}

TEST_F(DownloadFixture, CancelTakesEffectAfterTheCurrentBlock) {
    DownloadHooks h;
    int asked = 0;
    // The first poll says continue and the second says cancel; the test expects two blocks sent,
    // then the abort frame.
    h.cancelled = [&] { return ++asked == 2; };
    int paused = 0, resumed = 0;
    h.pauseStatus = [&] { ++paused; };
    h.resumeStatus = [&] { ++resumed; };
    const std::size_t before = sent().size();
    const DownloadResult r = download(job(508 * 4), false, h);
    EXPECT_EQ(r.Outcome, DownloadOutcome::Cancelled);
    std::size_t blocks = 0;
    for (std::size_t i = before; i < sent().size(); ++i) blocks += sent()[i].size() == 508;
    EXPECT_EQ(blocks, 2u);
    EXPECT_EQ(sent().back(), hex("FF 16 00"));
    EXPECT_TRUE(store.FileTable.empty());
    EXPECT_TRUE(sim.state().files.empty());
    // Status polling is paused once for the transfer and resumed once, even on cancel.
    EXPECT_EQ(paused, 1);
    EXPECT_EQ(resumed, 1);
}

TEST_F(DownloadFixture, RefusalsBeforeTheTransfer) {
    // A job its check finds damaged: nothing goes out.
    checkJob = [](const Bytes& b) { return b.size() == 300 ? "no end record" : ""; };
    // Only the 300-byte job fails its check, so the later downloads in this test pass it.
    std::size_t before = sent().size();
    DownloadResult r = download(job(300));
    EXPECT_EQ(r.Outcome, DownloadOutcome::Damaged);
    EXPECT_EQ(host.messages.back(), DamagedJobMessage);
    EXPECT_EQ(sent().size(), before);
    checkJob = nullptr;

    // More blocks than the store has free.
    sim.state().capacityBlocks = 2;
    // The refresh lets the store learn the reduced capacity; three blocks do not fit in two free
    // ones.
    ops.Dev_Refresh();
    before = sent().size();
    r = download(job(508 * 3));
    EXPECT_EQ(r.Outcome, DownloadOutcome::NoSpace);
    EXPECT_EQ(host.messages.back(), NoSpaceMessage);
    EXPECT_EQ(sent().size(), before);

    // A full store of files refuses the create itself.
    sim.state().capacityBlocks = 2048;
    ops.Dev_Refresh();
    // Files with ids 1 to 240 are added straight to the simulator without a refresh, so the local
    // table still looks empty and only the controller's refusal of the create reveals the full
    // store.
    for (int i = 0; i < 240; ++i) {
        sim::SimFile f;
        f.id = static_cast<std::uint8_t>(i + 1);
        sim.state().files.push_back(f);
    }
    bool shown = false;
    DownloadHooks h;
    h.showFiles = [&] { shown = true; };
    r = download(job(100), false, h);
    EXPECT_EQ(r.Outcome, DownloadOutcome::TooManyFiles);
    EXPECT_EQ(host.messages.back(), TooManyFilesDuringDownloadMessage);
    EXPECT_TRUE(shown);

    // No controller: the create fails quietly.
    sim.state().files.clear();
    // The files are cleared first, so the failure comes from silence alone and not from a full
    // store.
    sim.faults().neverAnswer = true;
    const std::size_t shownBefore = host.messages.size();
    r = download(job(100));
    EXPECT_EQ(r.Outcome, DownloadOutcome::CreateFailed);
    EXPECT_EQ(host.messages.size(), shownBefore);
}

TEST_F(DownloadFixture, VerifyReportsTheFirstDifferingOffset) {
    sim.faults().corruptAnswerByte = 700;  // only the read-back is that long
    // 1000 bytes make two blocks, so the read-back answer is 1016 bytes, the only answer long
    // enough to reach byte 700.
    const DownloadResult r = download(job(1000), true);
    EXPECT_EQ(r.Outcome, DownloadOutcome::VerifyFailed);
    EXPECT_EQ(r.MismatchOffset, 700u);
    EXPECT_EQ(host.messages.back(), verifyMismatchMessage(700));
}

TEST(FirstDifference, ComparesAgainstTheZeroFilledBlocks) {
    const Bytes sent{1, 2, 3};
    Bytes same = sent;
    same.resize(508, 0);
    // The sent bytes padded with zeros to 508 equal what came back, so there is no difference.
    EXPECT_EQ(firstDifference(sent, same), std::nullopt);
    Bytes changed = same;
    changed[400] = 9;
    EXPECT_EQ(firstDifference(sent, changed), 400u);
    EXPECT_EQ(firstDifference(sent, Bytes{1, 2, 3}), 3u);  // cut short
    Bytes longer = same;
    longer.push_back(0);
    // One extra byte beyond the padded length is reported at offset 508.
    EXPECT_EQ(firstDifference(sent, longer), 508u);
    // downloadBlocks rounds up to whole 508-byte blocks: 509 bytes give 2.
    EXPECT_EQ(downloadBlocks(0), 0);
    EXPECT_EQ(downloadBlocks(508), 1);
    EXPECT_EQ(downloadBlocks(509), 2);
    // Three blocks are shown as 1.5KB, half a KB per block, the same rate the store's capacity
    // lines use.
    EXPECT_EQ(transferStatus(3), "正在传送数据……………     (共1.5KB)");
}

}  // namespace
}  // namespace lasmira

/*
 * Tests how FileStore parses table, new-file and current-file answers, and the refresh,
 * current-file, properties, delete, format and read-back operations of StoreOps. The first group
 * feeds hand-built hex answers straight to the store through onTable, onNewFile and onCurrentFile,
 * then checks the entries, the summary in Info and the host's messages. StoreFixture wires a
 * simulator, link, store and StoreOps together, with the store attached to the link's hooks so
 * that answers reach it. addFile seeds the simulator with files packed back to back. This fixture
 * has no SetUp refresh, so a test's frame log starts empty.
 */
#include "device/file_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "device/sim/simulator.h"
#include "fake_line.h"
#include "test_util.h"

namespace lasmira {
namespace {

using test::FakeHost;
using test::hex;

// A table header: model 3, capacity 0x000800 blocks, reserved, current id.
std::string header(const std::string& current) { return "06 03 00 08 00 00*9 " + current + " "; }
// Entries written out field by field: id, start (3), blocks (2), name (16),
// repeat, rows, columns, row pitch (3), column pitch (3), seconds (2).
const std::string EntryA = "01 00 00 00 04 00 41 00*15 01 01 01 00 00 00 00 00 00 00 00 ";
// Each entry is 33 bytes. EntryB has id 07, start 4, 10 blocks, name BB, repeat 2, 3 rows, 4
// columns, and column pitch FE FF FF = -2; its last field, 3C 00, is 60 seconds, low byte first.
const std::string EntryB =
    "07 04 00 00 0A 00 42 42 00*14 02 03 04 00 00 80 FE FF FF 3C 00 ";  // row pitch -2^23
const std::string EntryC = "09 0E 00 00 01 00 43 00*15 01 01 01 00 00 00 00 00 00 00 00 ";

TEST(FileTableAnswer, FillsTheTableAndTheSummary) {
    FakeHost host;
    FileStore store(host);
    store.onTable(hex(header("07") + EntryA + EntryB + EntryC));
    ASSERT_EQ(store.FileTable.size(), 3u);
    EXPECT_TRUE(host.messages.empty());
    const DeviceFileEntry& b = store.FileTable[1];
    EXPECT_EQ(b.FileId, 7);
    EXPECT_EQ(b.StartAddress, 4u);
    EXPECT_EQ(b.BlockCount, 10);
    EXPECT_EQ(b.nameBytes(), "BB");
    EXPECT_EQ(b.RepeatCount, 2);
    EXPECT_EQ(b.RowCount, 3);
    EXPECT_EQ(b.ColumnCount, 4);
    EXPECT_EQ(b.RowPitch, -0x800000);
    EXPECT_EQ(b.ColumnPitch, -2);
    EXPECT_EQ(b.RunSeconds, 60);
    // The header's capacity bytes 00 08 00 read as 0x000800 = 2048 blocks.
    EXPECT_EQ(store.Info.CapacityBlocks, 2048u);
    // Used is the sum of the entries' blocks, 4 + 10 + 1 = 15, so free is 2048 - 15 = 2033.
    EXPECT_EQ(store.Info.UsedBlocks, 15u);
    EXPECT_EQ(store.Info.FreeBlocks, 2033);
    // The header names id 07 as current; it is the second entry, and entries are counted from 1.
    EXPECT_EQ(store.Info.CurrentEntry, 2);
    // Half a KB per block: 2048 blocks give 1024KB, 15 give 7.5KB, 2033 give 1016.5KB, and the
    // current file's 10 blocks give 5KB.
    EXPECT_EQ(store.capacityLines(),
              (std::vector<std::string>{"总容量：1024KB", "已用空间：7.5KB", "可用空间：1016.5KB",
                                        "当前文件大小：5KB"}));
}

TEST(FileTableAnswer, DamagedTablesAreReportedAndNeverReadPastTheirEnd) {
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t entries;
        // Null means the host should see no message.
        const char* message;  // nullptr: none
        bool known;
    };
    // A header is 15 bytes, so the second case has 14. The fourth case's entry has 00 00 as its
    // block count. The last case's entry starts at FF 07 00 = 2047 and spans 2 blocks, ending past
    // the 2048-block capacity.
    const std::vector<Case> cases = {
        {"header only", header("00"), 0, nullptr, true},
        {"one byte short of a header", "06 03 00 08 00 00*9", 0, TableTooShortMessage, false},
        {"half an entry after a whole one", header("01") + EntryA + "02 00 00 00 01 00 44", 1,
         TableDamagedMessage, true},
        {"an entry of no blocks", header("01") + EntryA + "05 10 00 00 00 00 45 00*15 01*3 00*8", 1,
         TableDamagedMessage, true},
        {"an entry past the capacity",
         header("01") + EntryA + "05 FF 07 00 02 00 45 00*15 01*3 00*8", 1, TableDamagedMessage,
         true},
    };
    for (const Case& c : cases) {
        FakeHost host;
        FileStore store(host);
        store.onTable(hex(c.bytes));
        EXPECT_EQ(store.FileTable.size(), c.entries) << c.what;
        // A damaged table whose header arrived is still Known, with the entries before the damage
        // kept; only a too-short header leaves Known false.
        EXPECT_EQ(store.Known, c.known) << c.what;
        // A damaged answer may have left files out: callers must not take
        // the table for the whole store.
        EXPECT_EQ(store.Damaged, c.message != nullptr) << c.what;
        if (c.message) {
            EXPECT_EQ(host.messages, std::vector<std::string>{c.message}) << c.what;
        } else {
            EXPECT_TRUE(host.messages.empty()) << c.what;
        }
    }
    // A table claiming 241 files keeps the 240 the controller can hold.
    std::string big = header("01");
    // The copies are identical (id 01, start 0, one block); only their number matters here.
    for (int i = 0; i < 241; ++i) big += "01 00 00 00 01 00 41 00*15 01*3 00*8 ";
    FakeHost host;
    FileStore store(host);
    store.onTable(hex(big));
    EXPECT_EQ(store.FileTable.size(), MaxStoredFiles);
    EXPECT_EQ(host.messages, std::vector<std::string>{TableDamagedMessage});
}

TEST(FileTableAnswer, NewAndCurrentFileAnswersUpdateWithoutARefresh) {
    FakeHost host;
    FileStore store(host);
    int changes = 0;
    store.changed = [&] { ++changes; };
    store.onTable(hex(header("01") + EntryA));
    // The new-file answer is a leading 03 and a full entry, 34 bytes in all. It adds the entry and
    // makes id 9 current, as entry 2, and used blocks become 4 + 1 = 5.
    store.onNewFile(hex("03 " + EntryC));
    ASSERT_EQ(store.FileTable.size(), 2u);
    EXPECT_EQ(store.Info.CurrentFileId, 9);
    EXPECT_EQ(store.Info.CurrentEntry, 2);
    EXPECT_EQ(store.Info.UsedBlocks, 5u);
    store.onCurrentFile(1);
    EXPECT_EQ(store.Info.CurrentEntry, 1);
    store.onCurrentFile(42);  // unknown: the entry stays
    EXPECT_EQ(store.Info.CurrentEntry, 1);
    // One change notification for each of the four calls, including the one with an unknown id.
    EXPECT_EQ(changes, 4);
}

TEST(FileTableAnswer, ProposedNameIsTheFirstFreeNumber) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "001"}, {{"001", "002"}, "003"}, {{"002"}, "001"}, {{"001", "003"}, "002"}};
    for (const auto& [names, expected] : cases) {
        FakeHost host;
        FileStore store(host);
        for (const std::string& n : names) {
            DeviceFileEntry e;
            e.FileName = fileName16(n);
            store.FileTable.push_back(e);
        }
        EXPECT_EQ(store.proposedName(), expected);
    }
}

// The operations against the simulated controller.
struct StoreFixture : ::testing::Test {
    ManualClock clock{100};
    sim::Simulator sim{clock};
    FakeHost host;
    FileStore store{host};
    DeviceLink link{sim, host, clock, hooks()};
    StoreOps ops{link, store, host, clock};

    LinkHooks hooks() {
        LinkHooks h;
        store.attach(h);
        return h;
    }
    // The data is filled with the id byte so each file's content is recognisable. The start
    // address is the sum of the earlier files' blocks, which packs files back to back, and each
    // added file becomes the controller's current one.
    void addFile(std::uint8_t id, const std::string& name, int blocks) {
        sim::SimFile f;
        f.id = id;
        f.props.name = fileName16(name);
        f.data.assign(static_cast<std::size_t>(blocks) * DataBlockBytes, id);
        std::uint32_t used = 0;
        for (const auto& g : sim.state().files) used += g.blockCount();
        f.startAddress = used;
        sim.state().files.push_back(f);
        sim.state().currentFileId = id;
    }
};

TEST_F(StoreFixture, RefreshMakeCurrentRenameAndDelete) {
    addFile(1, "001", 2);
    addFile(2, "002", 3);
    ASSERT_EQ(ops.Dev_Refresh(), TransactOk);
    ASSERT_EQ(store.FileTable.size(), 2u);
    // File 2 was added last, so it is current and the second entry.
    EXPECT_EQ(store.Info.CurrentEntry, 2);

    // makeCurrent takes a file id; the test expects both the simulator and the local entry to
    // follow.
    EXPECT_TRUE(ops.makeCurrent(1));
    EXPECT_EQ(sim.state().currentFileId, 1);
    EXPECT_EQ(store.Info.CurrentEntry, 1);
    EXPECT_FALSE(ops.makeCurrent(9));  // no such file: the current one stays
    EXPECT_EQ(store.Info.CurrentEntry, 1);

    FileProperties p = store.current()->properties();
    p.name = fileName16("002");
    const std::size_t sent = sim.frameLog().size();
    // A name already held by another entry is refused locally, before any frame is built.
    EXPECT_EQ(ops.changeProperties(p), StoreOps::PropertiesOutcome::DuplicateName);
    EXPECT_EQ(sim.frameLog().size(), sent);  // nothing went out

    p.name = fileName16("PANEL");
    p.repeat = 3;
    p.rowPitch = -200;
    // The change goes out as the properties request and is applied both to the local entry and to
    // the simulated file.
    EXPECT_EQ(ops.changeProperties(p), StoreOps::PropertiesOutcome::Changed);
    EXPECT_EQ(sim.frameLog().back(), filePropertiesRequest(p));
    EXPECT_EQ(store.current()->properties(), p);
    EXPECT_EQ(sim.state().files[0].props, p);

    // The current file, 001, is deleted, leaving 002.
    EXPECT_TRUE(ops.deleteCurrent());
    ASSERT_EQ(store.FileTable.size(), 1u);
    EXPECT_EQ(store.FileTable[0].nameBytes(), "002");
}

TEST_F(StoreFixture, InvalidStoreLeadsToTheFormatWhichAsksFirst) {
    sim.state().storeValid = false;
    // The fake host answers OK to the format question, so the refresh runs on into a format.
    ops.Dev_Refresh();
    // The dispatcher's message, then the question; the fake answers OK.
    ASSERT_GE(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0], StoreInvalidMessage);
    EXPECT_EQ(host.messages[1], FormatQuestion);
    EXPECT_TRUE(sim.state().storeValid);
    EXPECT_EQ(host.messages.back(), FormatDoneMessage);
}

TEST_F(StoreFixture, FormatShowsProgressAndEndsWithAnEmptyTable) {
    addFile(1, "001", 2);
    // 64 blocks at half a KB each show as 32KB in the progress text.
    sim.state().capacityBlocks = 64;
    ops.Dev_Refresh();
    std::vector<FormatView> seen;
    EXPECT_EQ(ops.format(false, [&](const FormatView& v) { seen.push_back(v); }),
              StoreOps::FormatOutcome::Done);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.front().capacityKnown);
    EXPECT_EQ(seen.front().capacityBlocks, 64u);
    // Progress moves forward between the first and the last view.
    EXPECT_GT(seen.back().doneBlocks, seen.front().doneBlocks);
    EXPECT_EQ(seen.front().text().substr(0, seen.front().text().find("已完成")),
              "正在格式化………\n总容量：32KB\n");
    EXPECT_FALSE(link.Formatting);
    EXPECT_TRUE(store.FileTable.empty());
    EXPECT_TRUE(store.Known);
    EXPECT_EQ(host.messages.back(), FormatDoneMessage);
}

TEST_F(StoreFixture, FormatWithoutACapacityAnswerRunsAgainstTheAssumedSize) {
    sim.state().capacityBlocks = 40;
    sim.faults().dropAnswerBytes = 1;  // a 3-byte first answer
    std::vector<FormatView> seen;
    ops.format(false, [&](const FormatView& v) { seen.push_back(v); });
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(seen.back().capacityKnown);
    EXPECT_EQ(seen.back().capacityBlocks, StoreOps::UnknownCapacityBlocks);
    EXPECT_NE(seen.back().text().find("总容量：未知"), std::string::npos);
}

TEST_F(StoreFixture, DeclinedFormatSendsNothing) {
    // Records each message as FakeHost does, then answers Cancel to every question.
    struct NoHost : FakeHost {
        Answer message(const std::string& t, MessageButtons b, MessageIcon i) override {
            FakeHost::message(t, b, i);
            return Answer::Cancel;
        }
    } declining;
    StoreOps declined(link, store, declining, clock);
    EXPECT_EQ(declined.format(true), StoreOps::FormatOutcome::Declined);
    // With no refresh in this fixture, any frame sent would show up in the log.
    EXPECT_TRUE(sim.frameLog().empty());
}

TEST_F(StoreFixture, ReadBackCapturesTheWholeFileAndDeletesTheCapture) {
    addFile(1, "001", 3);
    // One byte differs from the id fill, so the comparison checks the real content, not just its
    // length.
    sim.state().files[0].data[1000] = 0x77;
    ops.Dev_Refresh();
    const auto capture = std::filesystem::temp_directory_path() / "lasmira_store_test_ReData";
    Bytes got;
    // CurrentEntry counts from 1, so entry 0 below has nothing to read.
    ASSERT_EQ(ops.readBack(store.Info.CurrentEntry, capture, got), StoreOps::ReadOutcome::Read);
    EXPECT_EQ(got, sim.state().files[0].data);
    EXPECT_FALSE(std::filesystem::exists(capture));
    // The request carries id 1, start 0, 3 blocks and the file's name.
    EXPECT_EQ(sim.frameLog().back(), readBackRequest(1, 0, 3, fileName16("001")));
    EXPECT_EQ(ops.readBack(0, capture, got), StoreOps::ReadOutcome::NothingToRead);
    // An answer cut short, or none at all, is no stored file.
    for (const int dropped : {1, 100000}) {
        // One byte dropped, or more than the whole file. got keeps whatever arrived: the file's
        // size minus the drop, never below zero.
        sim.faults().dropAnswerBytes = dropped;
        EXPECT_EQ(ops.readBack(store.Info.CurrentEntry, capture, got), StoreOps::ReadOutcome::Short)
            << dropped;
        EXPECT_EQ(got.size(), sim.state().files[0].data.size() -
                                  std::min<std::size_t>(dropped, sim.state().files[0].data.size()));
    }
}

}  // namespace
}  // namespace lasmira

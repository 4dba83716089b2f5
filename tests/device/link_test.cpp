/*
 * Checks the request frames built for every command, and DeviceLink's transactions over FakeLine,
 * a scripted serial line on a manual clock. The frame tests compare each builder's bytes with
 * hand-written hex and round-trip the property block. LinkFixture connects a link to a line and a
 * host, with hooks that record dispatched device names, file tables and lost-device notices. A
 * test sets line.respond, puts a frame in link.Request and calls Transact, then looks at Answer,
 * AnswerTop, DeviceError, the hooks and the line's RTS log. Other tests call Data_traffic or
 * serviceLine directly to check dispatch, unasked notices, DSR counting and capture to a file.
 */
#include "device/link.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fake_line.h"
#include "test_util.h"

namespace lasmira {
namespace {

using test::FakeHost;
using test::FakeLine;
using test::hex;

// Every request of the command table, written out by hand.
TEST(Frames, EveryCommandOfTheTable) {
    FileProperties props;
    props.name = fileName16("JOB1");
    props.repeat = 2;
    props.rows = 3;
    props.columns = 4;
    props.rowPitch = 0x012345;
    props.columnPitch = -2;
    FileProperties timed = props;
    timed.seconds = 3725;  // 1 h 2 min 5 s
    std::array<std::uint8_t, DeviceParamBytes> dev{};
    for (std::size_t i = 0; i < dev.size(); ++i) dev[i] = static_cast<std::uint8_t>(i + 1);
    std::array<std::uint8_t, SystemParamBytes> sys{};
    for (std::size_t i = 0; i < sys.size(); ++i) sys[i] = static_cast<std::uint8_t>(0xA0 + i);

    // Multi-byte fields go low byte first: row pitch 0x012345 is 45 23 01, column pitch -2 is FE
    // FF FF, and 3725 seconds in the properties request is 8D 0E.
    const std::vector<std::pair<Bytes, std::string>> cases = {
        {createFileRequest(props), "FF 01 4A 4F 42 31 00*12 02 03 04 45 23 01 FE FF FF 00 00 00"},
        {frame(Cmd::BlockAccepted), "FF 02 00"},
        {frame(Cmd::LastBlock), "FF 03 00"},
        {frame(Cmd::DeleteCurrent), "FF 04 00"},
        {frame(Cmd::Format), "FF 05 00"},
        {frame(Cmd::FileTable), "FF 06 00"},
        {readBackRequest(5, 0x000400, 0x0102, fileName16("A")),
         "FF 07 05 00 04 00 02 01 41 00*15 00"},
        {frame(Cmd::ReadDeviceParams), "FF 08 00"},
        {writeDeviceParamsRequest(dev),
         "FF 09 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A "
         "1B 1C 1D 1E 1F 20 21 00"},
        {jogRequest(Axis::X, JogDir::Minus), "FF 0A 01 23 00"},
        {jogRequest(Axis::Y, JogDir::Plus), "FF 0A 02 22 00"},
        {jogStopRequest(), "FF 0A 03 26 00"},
        {frame(Cmd::TraceFrame), "FF 0D 00"},
        {laserRequest(true), "FF 0E 03 00"},
        {laserRequest(false), "FF 0E 83 00"},
        {jogStepRequest(Axis::X, JogDir::StepMinus), "FF 0F 01 21 00"},
        {jogStepRequest(Axis::Y, JogDir::StepPlus), "FF 0F 02 20 00"},
        {makeCurrentRequest(7), "FF 11 07 00"},
        {filePropertiesRequest(timed),
         "FF 14 4A 4F 42 31 00*12 02 03 04 45 23 01 FE FF FF 8D 0E 00"},
        {frame(Cmd::HeadPosition), "FF 15 00"},
        {frame(Cmd::AbortDownload), "FF 16 00"},
        {frame(Cmd::Home), "FF 17 00"},
        {frame(Cmd::DeviceName), "FF 19 00"},
        {frame(Cmd::ReadSystemParams), "FF 1B 00"},
        {writeSystemParamsRequest(sys),
         "FF 1C 55 A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF B0 B1 B2 B3 B4 B5 B6 B7 B8 "
         "B9 AA 00"},
        {frame(Cmd::Stop), "FF 27 00"},
        {frame(Cmd::Pause), "FF 47 00"},
        {frame(Cmd::Start), "FF 87 00"},
    };
    // The expected hex is printed on failure to name the case.
    for (const auto& [built, expected] : cases) EXPECT_EQ(built, hex(expected)) << expected;
    // The create frame is FF 01, the 27-byte property block (16 + 1 + 1 + 1 + 3 + 3 + 2) and a
    // closing 00.
    EXPECT_EQ(createFileRequest(props).size(), 30u);
    EXPECT_EQ(readBackRequest(1, 0, 0, {}).size(), 25u);
    EXPECT_EQ(writeDeviceParamsRequest(dev).size(), 36u);
    EXPECT_EQ(writeSystemParamsRequest(sys).size(), 31u);
}

TEST(Frames, FilePropertiesRoundTripWithNegativePitch) {
    FileProperties p;
    p.name = fileName16("ABCDEFGHIJKLMNOPQRS");  // cut to 16
    // The largest positive and negative pitches, plus the largest two-byte seconds value, check
    // the sign and width of each field.
    p.rowPitch = -0x7FFFFF;
    p.columnPitch = 0x7FFFFF;
    p.seconds = 65535;
    const Bytes b = encodeFileProperties(p);
    ASSERT_EQ(b.size(), FilePropertyBytes);
    // The name is cut to 16 bytes, so byte 15 holds the 16th letter, P, the last one kept.
    EXPECT_EQ(b[15], 'P');
    const FileProperties back = decodeFileProperties(b.data());
    EXPECT_EQ(back.rowPitch, -0x7FFFFF);
    EXPECT_EQ(back.columnPitch, 0x7FFFFF);
    EXPECT_EQ(back.seconds, 65535);
    EXPECT_EQ(back.name, p.name);
}

struct LinkFixture : ::testing::Test {
    ManualClock clock{1000};
    FakeLine line{clock};
    FakeHost host;
    std::vector<std::string> names;
    std::vector<Bytes> tables;
    int lost = 0;
    // Declared last, so the vectors the hook lambdas write to are built before the link is.
    DeviceLink link{line, host, clock, hooks()};

    LinkHooks hooks() {
        LinkHooks h;
        h.deviceName = [this](const std::string& n) { names.push_back(n); };
        h.fileTable = [this](const Bytes& b) { tables.push_back(b); };
        h.deviceLost = [this] { ++lost; };
        return h;
    }
    void answerWith(const std::string& bytes) {
        // The same bytes are returned whatever the request.
        line.respond = [b = hex(bytes)](const Bytes&) { return b; };
    }
    void expectIdle() {
        EXPECT_FALSE(link.Sending);
        EXPECT_FALSE(link.ReceivePending);
        EXPECT_FALSE(link.CaptureToFile);
        EXPECT_FALSE(link.LinkBusy());
        EXPECT_FALSE(line.rts);
    }
};

TEST_F(LinkFixture, NameRequestSendsTheFrameAndDispatchesTheAnswer) {
    // 18 bytes: 19 00 and a 16-byte name.
    answerWith("19 00 4C 41 53 45 52 2D 31 20 20 20 20 20 20 20 20 20");
    link.SendDelay = 7;
    link.Request = frame(Cmd::DeviceName);
    EXPECT_EQ(link.Transact(0), TransactOk);
    ASSERT_EQ(line.requests.size(), 1u);
    EXPECT_EQ(line.requests[0], hex("FF 19 00"));
    // AnswerTop is the index of the last byte: 18 bytes give 17.
    EXPECT_EQ(link.AnswerTop, 17);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "LASER-1         ");
    EXPECT_EQ(link.DeviceError, 0);
    expectIdle();
    // RTS: raised for the request, dropped no earlier than the send delay
    // after the output ran empty.
    ASSERT_GE(line.rtsLog.size(), 2u);
    const auto drop = line.rtsLog[1];
    EXPECT_FALSE(drop.second);
    // The drop comes at least the 1 ms drain plus the 7 ms SendDelay after the last write.
    EXPECT_GE(drop.first, line.lastWriteAt + line.drainMs + 7);
}

TEST_F(LinkFixture, ResultsUnderFaults) {
    struct Case {
        const char* what;
        std::function<void(FakeLine&)> arrange;  // before the port is opened
        int mode;
        std::int16_t result;
        std::size_t requestsSent;
        std::int64_t minMs, maxMs;
    };
    // No controller and a CTS stuck high both give NoLine after 1000 to 1100 ms with nothing sent.
    // A preset Sending flag returns at once. A failing write fails within 100 ms. An answer that
    // never ends is cut off near AnswerIdleLimitMs, and an endless trickle within 7 to 9 seconds.
    // Mode 2 returns without waiting for the answer.
    const std::vector<Case> cases = {
        {"no controller", [](FakeLine& l) { l.acceptRts = false; }, 0, TransactNoLine, 0, 1000,
         1100},
        {"controller busy", [](FakeLine& l) { l.ctsStuckHigh = true; }, 0, TransactNoLine, 0, 1000,
         1100},
        {"send phase marked", [](FakeLine&) {}, 0, TransactSending, 0, 0, 0},
        {"write fails", [](FakeLine& l) { l.failWrite = true; }, 0, TransactLineFailed, 0, 0, 100},
        {"answer never ends", [](FakeLine& l) { l.holdAfterRequest = true; }, 0, TransactLineFailed,
         1, DeviceLink::AnswerIdleLimitMs, DeviceLink::AnswerIdleLimitMs + 100},
        {"answer trickles for ever", [](FakeLine& l) { l.trickle = true; }, 0, TransactLineFailed,
         1, 7000, 9000},
        {"mode 2 ignores the answer", [](FakeLine& l) { l.holdAfterRequest = true; }, 2, TransactOk,
         1, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh clock, line, host and hook-less link, so the fixture's members
        // play no part.
        ManualClock clk(5000);
        FakeLine l(clk);
        FakeHost h;
        c.arrange(l);
        DeviceLink k(l, h, clk);
        if (c.result == TransactSending) k.Sending = true;
        k.Request = frame(Cmd::FileTable);
        const std::int64_t t0 = clk.nowMs();
        EXPECT_EQ(k.Transact(c.mode), c.result);
        const std::int64_t took = clk.nowMs() - t0;
        EXPECT_GE(took, c.minMs);
        EXPECT_LE(took, c.maxMs);
        EXPECT_EQ(l.requests.size(), c.requestsSent);
        EXPECT_FALSE(k.LinkBusy());
        EXPECT_FALSE(k.ReceivePending);
        if (c.result == TransactSending) {
            EXPECT_TRUE(k.Sending);  // left as found
        } else {
            EXPECT_FALSE(k.Sending);
            EXPECT_FALSE(l.rts);
        }
        // Both failure results come with a text for the user.
        if (c.result == TransactLineFailed || c.result == TransactNoLine) {
            EXPECT_FALSE(k.failureText().empty());
        }
    }
}

TEST_F(LinkFixture, ReadyDeviceThatStopsAnsweringIsMarkedAbsent) {
    line.acceptRts = false;
    // A link marked ready that finds no controller clears DeviceReady and calls deviceLost once.
    link.DeviceReady = true;
    link.Request = frame(Cmd::DeviceName);
    EXPECT_EQ(link.Transact(0), TransactNoLine);
    EXPECT_FALSE(link.DeviceReady);
    EXPECT_EQ(lost, 1);
    // Not ready: nothing more to mark.
    EXPECT_EQ(link.Transact(0), TransactNoLine);
    EXPECT_EQ(lost, 1);
}

TEST_F(LinkFixture, NestedTransactReturnsBusyAndTouchesNothing) {
    // A previous exchange leaves an error and an answer behind.
    answerWith("FF 44");
    link.Request = frame(Cmd::FileTable);
    // FF 44 leaves DeviceError at 0x44, so the nested call is checked against a non-zero error
    // left behind.
    ASSERT_EQ(link.Transact(0), TransactOk);
    ASSERT_EQ(link.DeviceError, 0x44);

    answerWith("06 02 00 10 00 00 00 00 00 00 00 00 00 00 00");
    std::vector<std::int16_t> nested;
    struct Seen {
        std::uint8_t error;
        Bytes answer;
        std::int16_t top;
        bool sending, pending;
    };
    std::vector<Seen> before, after;
    // Runs inside the outer transaction's wait; the guard allows a single nested attempt.
    host.onEvents = [&] {
        if (!nested.empty()) return;
        before.push_back(
            {link.DeviceError, link.Answer, link.AnswerTop, link.Sending, link.ReceivePending});
        const Bytes request = link.Request;
        nested.push_back(link.Transact(0));
        after.push_back(
            {link.DeviceError, link.Answer, link.AnswerTop, link.Sending, link.ReceivePending});
        EXPECT_EQ(link.Request, request);
    };
    EXPECT_EQ(link.Transact(0), TransactOk);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0], TransactBusy);
    EXPECT_EQ(before[0].error, after[0].error);
    EXPECT_EQ(before[0].answer, after[0].answer);
    EXPECT_EQ(before[0].top, after[0].top);
    EXPECT_EQ(before[0].sending, after[0].sending);
    EXPECT_EQ(before[0].pending, after[0].pending);
    EXPECT_EQ(line.requests.size(), 2u);  // the nested call sent nothing
    // Only the outer table answer was dispatched.
    EXPECT_EQ(tables.size(), 1u);
}

TEST_F(LinkFixture, AnswerDispatch) {
    struct Case {
        const char* answer;
        std::uint8_t error;
        std::size_t names, tables;
        const char* message;
    };
    // A name is dispatched only for exactly 18 bytes. A table answer goes to the hook even when
    // short, leaving the check to the table's handler. FF and a code set DeviceError; 2F and 38
    // show a message, 32 none, and a lone FF sets none.
    const std::vector<Case> cases = {
        {"19", 0, 0, 0, nullptr},  // one byte: stored, not dispatched
        {"19 00 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41", 0, 0, 0, nullptr},        // 17
        {"19 00 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41", 0, 0, 0, nullptr},  // 19
        {"19 00 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41", 0, 1, 0, nullptr},
        {"06 02 00 10 00 00 00 00 00 00 00 00 00 00", 0, 0, 1, nullptr},  // short: the table's
        {"FF 2F", 0x2F, 0, 0, "存储器无效，请格式化！"},
        {"FF 38 00", 0x38, 0, 0,
         "设备参数验证失败，导致失败的原因可能是“通讯设置……”中“发送缓冲时间”的值太小，"
         "请增加1mS试试看"},
        {"FF 32", 0x32, 0, 0, nullptr},
        {"FF", 0, 0, 0, nullptr},
        {"42 42 42", 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        names.clear();
        tables.clear();
        host.messages.clear();
        answerWith(c.answer);
        link.Request = frame(Cmd::DeviceName);
        ASSERT_EQ(link.Transact(0), TransactOk);
        EXPECT_EQ(link.Answer, hex(c.answer));
        // Every answer is kept as it came, with AnswerTop at its size minus one.
        EXPECT_EQ(link.AnswerTop, static_cast<std::int16_t>(hex(c.answer).size()) - 1);
        EXPECT_EQ(link.DeviceError, c.error);
        EXPECT_EQ(names.size(), c.names);
        EXPECT_EQ(tables.size(), c.tables);
        if (c.message) {
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0], c.message);
        } else {
            EXPECT_TRUE(host.messages.empty());
        }
    }
}

TEST_F(LinkFixture, FileStoredAnswerMustBeExactly34Bytes) {
    std::vector<Bytes> stored;
    // Set after construction through the link's own hooks.
    link.hooks().fileStored = [&](const Bytes& b) { stored.push_back(b); };
    for (std::size_t len : {33u, 34u, 35u}) {
        // Filled with 03, the leading byte of a new-file answer; only the 34-byte answer reaches
        // the hook.
        link.Answer = Bytes(len, 0x03);
        link.AnswerTop = static_cast<std::int16_t>(len - 1);
        link.Data_traffic();
    }
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].size(), 34u);
}

TEST_F(LinkFixture, UnaskedRestartNoticeClearsDeviceReady) {
    link.DeviceReady = true;
    // The line raises CTS and sends three 1D bytes once RTS is granted.
    line.announce(hex("1D 1D 1D"));
    // The owner's poll timer.
    for (int i = 0; i < 50 && (link.DeviceReady || line.rts); ++i) {
        // Polls once a millisecond, for at most 50 ms, until ready is cleared and RTS has dropped.
        link.serviceLine();
        clock.advance(1);
    }
    EXPECT_FALSE(link.DeviceReady);
    EXPECT_EQ(link.Answer, hex("1D 1D 1D"));
    EXPECT_FALSE(link.ReceivePending);
    EXPECT_FALSE(line.rts);  // the line given back
    // Two 0x1D only: not a restart notice.
    link.DeviceReady = true;
    link.Answer = hex("1D 1D 00");
    link.AnswerTop = 2;
    link.Data_traffic();
    EXPECT_TRUE(link.DeviceReady);
}

TEST_F(LinkFixture, DeviceErrorIsClearedByTheNextTransaction) {
    answerWith("FF 31");
    link.Request = frame(Cmd::CreateFile);
    link.Transact(0);
    ASSERT_EQ(link.DeviceError, 0x31);
    answerWith("");  // no answer at all
    link.Transact(0);
    // An empty answer leaves AnswerTop at -1 and no error.
    EXPECT_EQ(link.DeviceError, 0);
    EXPECT_EQ(link.AnswerTop, -1);
}

TEST_F(LinkFixture, DsrChangesCountOnlyWhileFormatting) {
    for (bool formatting : {false, true}) {
        link.Formatting = formatting;
        link.FormatProgress = 0;
        for (int i = 0; i < 6; ++i) {
            // Each toggle is a DSR change seen by the next serviceLine call.
            line.dsr = !line.dsr;
            link.serviceLine();
        }
        EXPECT_EQ(link.FormatProgress, formatting ? 6 : 0);
    }
}

TEST_F(LinkFixture, CaptureWritesTheAnswerToTheFileWithinItsLimit) {
    // The test's random seed in the directory name keeps runs from sharing a capture file.
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("lasmira-capture-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "ReData";
    Bytes data(3000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    line.respond = [&](const Bytes&) { return data; };
    link.setReceiveThreshold(DeviceLink::CaptureThreshold);

    // A 3072-byte limit holds the 3000-byte answer.
    ASSERT_TRUE(link.beginCapture(path, 3072));
    link.Request = frame(Cmd::ReadBack);
    EXPECT_EQ(link.Transact(0), TransactOk);
    EXPECT_FALSE(link.CaptureToFile);
    std::ifstream in(path, std::ios::binary);
    const Bytes got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, data);

    // The same answer against a smaller stored file is a failure.
    ASSERT_TRUE(link.beginCapture(path, 1024));
    // Request is still the read-back and respond still returns 3000 bytes, over the 1024-byte
    // limit.
    EXPECT_EQ(link.Transact(0), TransactLineFailed);
    EXPECT_FALSE(link.CaptureToFile);
    // The threshold and the directory are reset so nothing carries over to other tests.
    link.setReceiveThreshold(0);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lasmira

/*
 * Checks the fixed-layout settings file in both directions against a file built by hand.
 * encodeSettings must turn handBuiltValues into exactly the bytes of handBuiltFile, and
 * loadSettingsFile or decodeSettings must read those bytes back, derive the pulse constants and
 * replace missing, short or out-of-range records with defaults. The fixture gives each test its
 * own QTemporaryDir, so files written in one test never reach another. applySettingsDefaults is
 * tested field by field on bare Settings, and applySettings on a Workspace with a GeometryService.
 */
#include "document/settings_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace lasmira;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Overwrites b in place from offset onward without growing it, so the caller must keep offset plus
// the list's length within b.size(), as each call here does on the 3072-byte image.
void put(Bytes& b, std::size_t offset, std::initializer_list<std::uint8_t> v) {
    std::copy(v.begin(), v.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
}

// A settings file written out by hand from the record layout: record k starts
// at (k - 1) * 128, little-endian, binary32 floats, zeros elsewhere.
Bytes handBuiltFile() {
    // Twenty-four records of 128 bytes make 3072; the zero fill covers every byte after a record's
    // value, which the writer must also leave zero for the byte-for-byte comparison to hold.
    Bytes b(3072, 0);
    // Record 1 packs the device block: seven four-byte values back to back, then two single bytes
    // at offsets 28 and 29.
    put(b, 0, {0xE8, 0x03, 0x00, 0x00,       // JogStep 1000
               0x00, 0x00, 0x20, 0x41,       // StartSpeed 10.0
               0x00, 0x00, 0xFA, 0x43,       // Accel 500.0
               0x00, 0x00, 0xC8, 0x42,       // MaxSpeed 100.0
               0x00, 0x00, 0x48, 0x42,       // HomeSpeed 50.0
               0xFF, 0xFF, 0xFF, 0xFF,       // HomeX -1
               0x02, 0x00, 0x00, 0x00,       // HomeY 2
               0x80, 0xFF});                 // LaserPower 128, LaserMode 255
    put(b, 128, {0x00, 0x00, 0xC0, 0x41});   // MmPerRev 24.0
    put(b, 256, {0x00, 0x19, 0x00, 0x00});   // PulsesPerRevX 6400
    put(b, 384, {0x00, 0x19, 0x00, 0x00});   // PulsesPerRevY 6400
    put(b, 512, {0x14, 0x05, 0x00, 0x00});   // TableWidth 1300
    put(b, 640, {0x00, 0x00, 0x00, 0x3F});   // BacklashX 0.5
    put(b, 768, {0x00, 0x00, 0x80, 0x3F});   // CompRangeX 1.0
    put(b, 896, {0x00, 0x00, 0x00, 0xC0});   // ReverseOffsetX -2.0
    put(b, 1024, {0x00, 0x00, 0x80, 0x3E});  // EngraveBuffer 0.25
    put(b, 1152, {0x84, 0x03, 0x00, 0x00});  // TableHeight 900
    put(b, 1280, {0x00, 0x00, 0x40, 0x3F});  // BacklashY 0.75
    put(b, 1408, {0x00, 0x00, 0x00, 0x40});  // CompRangeY 2.0
    put(b, 1536, {0x00, 0x00, 0x80, 0x40});  // ReverseOffsetY 4.0
    put(b, 1664, {0x0A, 0x00, 0x00, 0x00});  // SpeedDivisor 10
    put(b, 1792, {0x1E, 0x00, 0x00, 0x00});  // ReceiveDelay 30
    put(b, 1920, {0x2C, 0x01, 0x00, 0x00});  // SendDelay 300
    // The port field is 16 bytes, here one character padded with blanks; the reader drops the
    // padding and the writer puts it back.
    put(b, 2048, {'3', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '});
    put(b, 2176, {0x02});                    // SortScheme 2
    // RootOrder is three single bytes at the start of its record.
    put(b, 2304, {0x03, 0x01, 0x02});        // RootOrder 3, 1, 2
    put(b, 2432, {0x00, 0x00, 0x00, 0x3E});  // OvercutLength 0.125
    put(b, 2560, {0x00, 0x00, 0x80, 0x3D});  // NodeSpacingSq 0.0625
    put(b, 2688, {0x00, 0x00, 0x00, 0x41});  // SmoothMaxDeviation 8.0
    put(b, 2816, {0x00, 0x00, 0x16, 0x43});  // SmoothMinAngle 150.0
    // With the rest of the record zero, two 0xFF bytes read as -1 only if this field is a signed
    // two-byte value.
    put(b, 2944, {0xFF, 0xFF});              // DstAutoSmooth -1
    return b;
}

// Holds the same values as handBuiltFile field by field; the two must change together, since the
// writer test compares the encoding of one with the other.
Settings handBuiltValues() {
    Settings s;
    // Listed in the order of record 1's byte comments, JogStep first and LaserMode last.
    s.Device = {1000, 10.0f, 500.0f, 100.0f, 50.0f, -1, 2, 128, 255};
    s.MmPerRev = 24.0f;
    s.PulsesPerRevX = 6400;
    s.PulsesPerRevY = 6400;
    s.TableWidth = 1300;
    s.BacklashX = 0.5f;
    s.CompRangeX = 1.0f;
    s.ReverseOffsetX = -2.0f;
    s.EngraveBuffer = 0.25f;
    s.TableHeight = 900;
    s.BacklashY = 0.75f;
    s.CompRangeY = 2.0f;
    s.ReverseOffsetY = 4.0f;
    s.SpeedDivisor = 10;
    s.ReceiveDelay = 30;
    s.SendDelay = 300;
    // Stored without its padding blanks, the form the reader gives back.
    s.PortName = "3";
    s.SortScheme = 2;
    s.RootOrder = {3, 1, 2};
    s.OvercutLength = 0.125f;
    s.NodeSpacingSq = 0.0625f;
    s.SmoothMaxDeviation = 8.0f;
    s.SmoothMinAngle = 150.0f;
    s.DstAutoSmooth = -1;
    return s;
}

void writeFile(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary);
    // Binary mode keeps bytes such as 0x0A from being translated on platforms that treat text
    // streams differently.
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Reads to end of file; a missing file gives an empty vector because the stream fails at once.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class SettingsFile : public ::testing::Test {
protected:
    // The name the loader and saver use, inside the per-test directory that QTemporaryDir removes
    // when the fixture is destroyed.
    fs::path file() const { return fs::path(dir.path().toStdString()) / SettingsFileName; }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(SettingsFile, writerProducesTheRecordLayoutByteForByte) {
    // Whole buffers are compared, so a field at a wrong offset or a nonzero pad byte fails here.
    EXPECT_EQ(encodeSettings(handBuiltValues()), handBuiltFile());
}

TEST_F(SettingsFile, loadReadsEveryRecordAndDerivesThePulseConstants) {
    writeFile(file(), handBuiltFile());
    Settings s;
    // ASSERT stops the test here, since the field checks below mean nothing after a failed load.
    ASSERT_TRUE(loadSettingsFile(file(), s));
    const Settings want = handBuiltValues();
    EXPECT_EQ(s.Device, want.Device);
    EXPECT_EQ(s.TableWidth, 1300);
    EXPECT_EQ(s.TableHeight, 900);
    EXPECT_EQ(s.ReverseOffsetX, -2.0f);
    EXPECT_EQ(s.SendDelay, 300);
    EXPECT_EQ(s.PortName, "3");  // padding blanks are not part of the value
    EXPECT_EQ(s.SortScheme, 2);
    EXPECT_EQ(s.RootOrder, (RootOrderBytes{3, 1, 2}));
    EXPECT_EQ(s.NodeSpacingSq, 0.0625f);
    EXPECT_EQ(s.SmoothMinAngle, 150.0f);
    EXPECT_EQ(s.DstAutoSmooth, -1);
    // 24 mm per revolution and 6400 pulses per revolution on both axes.
    EXPECT_NEAR(s.PulsesPerMmX, 266.6666666666667, 1e-12);
    EXPECT_NEAR(s.PulsesPerMmY, 266.6666666666667, 1e-12);
    // EngraveStepUnit is MmPerRev divided by PulsesPerRevY: 24 / 6400 = 0.00375 mm per pulse.
    EXPECT_NEAR(s.EngraveStepUnit, 0.00375, 1e-15);
}

TEST_F(SettingsFile, saveAfterLoadGivesBackTheSameBytes) {
    Bytes original = handBuiltFile();
    // Overwrites the '3' and four blanks, leaving eleven blanks of padding that the save must
    // reproduce.
    put(original, 2048, {0xB4, 0xAE, 0xBF, 0xDA, '7'});  // a double-byte port name
    writeFile(file(), original);
    Settings s;
    ASSERT_TRUE(loadSettingsFile(file(), s));
    // The copy sits in the same temporary directory, so it is removed with it.
    const fs::path copy = file().parent_path() / "copy.sys";
    ASSERT_TRUE(saveSettingsFile(copy, s));
    // Equality with the bytes written shows that the port field, its padding and every other
    // record survive a load and a save unchanged.
    EXPECT_EQ(readFile(copy), original);
}

TEST_F(SettingsFile, aPortFieldThatDoesNotDecodeIsKeptByteForByteUntilThePortChanges) {
    // Bytes that form no character of the code page read as U+FFFD; written
    // again, the field keeps the bytes read as long as the port is the same.
    struct Case {
        const char* what;
        std::string field;
        std::string text;  // as read
    };
    const std::string nuls(15, '\0');
    // Leading NULs stay in the text while trailing NULs are dropped like blanks, as the first two
    // cases show; an undecodable byte becomes U+FFFD wherever it sits.
    const Case cases[] = {
        {"fifteen NULs, then 0xFF", nuls + "\xFF", nuls + "\xEF\xBF\xBD"},
        {"0xFF, then fifteen NULs", "\xFF" + nuls, "\xEF\xBF\xBD"},
        {"a lead byte cut off by the field's end", "COM3" + std::string(11, ' ') + "\xB4",
         "COM3" + std::string(11, ' ') + "\xEF\xBF\xBD"},
        {"a valid double-byte name", "\xB4\xAE\xBF\xDA" + std::string(12, ' '), "串口"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes original = handBuiltFile();
        // Each case's field is exactly 16 bytes, so it replaces the whole port field at 2048.
        std::copy(c.field.begin(), c.field.end(), original.begin() + 2048);
        Settings s;
        decodeSettings(original, s);
        EXPECT_EQ(s.PortName, c.text);
        // Re-encoding an unchanged port yields the original bytes even where the text holds
        // U+FFFD, so the bytes read are what gets written, not the text.
        EXPECT_EQ(encodeSettings(s), original);
        // A port chosen afterwards is written as its text.
        s.PortName = "5";
        const Bytes changed = encodeSettings(s);
        // Bytes 2048 to 2064 are the whole port field: the new name plus fifteen blanks.
        EXPECT_EQ(std::string(changed.begin() + 2048, changed.begin() + 2064),
                  "5" + std::string(15, ' '));
        Settings again;
        decodeSettings(changed, again);
        EXPECT_EQ(again.PortName, "5");
    }
}

TEST_F(SettingsFile, missingFileIsCreatedEmptyAndEveryValueFallsBackToZeroOrDefault) {
    Settings s = handBuiltValues();  // values held before loading do not survive
    // A missing file returns false but still resets s, and the loader then creates the file empty,
    // as the next two checks show.
    EXPECT_FALSE(loadSettingsFile(file(), s));
    EXPECT_TRUE(fs::exists(file()));
    EXPECT_EQ(fs::file_size(file()), 0u);
    EXPECT_EQ(s.TableWidth, 0);
    EXPECT_EQ(s.PortName, "");
    EXPECT_EQ(s.Device.JogStep, 0);
    // Zero records count as unset for HomeSpeed, MmPerRev, the pulses per revolution, SpeedDivisor
    // and the smoothing pair, which take defaults; TableWidth, PortName and JogStep stay zero.
    EXPECT_EQ(s.Device.HomeSpeed, 100.0f);
    EXPECT_EQ(s.MmPerRev, 24.0f);
    EXPECT_EQ(s.PulsesPerRevX, 6400);
    EXPECT_EQ(s.PulsesPerRevY, 6400);
    EXPECT_EQ(s.SpeedDivisor, 10);
    EXPECT_EQ(s.SmoothMaxDeviation, 0.02f);
    EXPECT_EQ(s.SmoothMinAngle, 135.0f);
    EXPECT_EQ(s.RootOrder, DefaultRootOrder);
}

TEST_F(SettingsFile, shortFileKeepsTheRecordsItHoldsAndZeroesTheRest) {
    Bytes b = handBuiltFile();
    put(b, 128, {0x00, 0x00, 0x40, 0x41});  // MmPerRev 12.0
    // 258 bytes: records 1 and 2 are whole and record 3 keeps only two of its four bytes.
    b.resize(256 + 2);                      // PulsesPerRevX cut off after two bytes
    writeFile(file(), b);
    Settings s;
    // A short file loads what it holds but still reports false.
    EXPECT_FALSE(loadSettingsFile(file(), s));
    EXPECT_EQ(s.Device.JogStep, 1000);
    EXPECT_EQ(s.MmPerRev, 12.0f);
    EXPECT_EQ(s.PulsesPerRevX, 6400);  // partial value: unread, then the default
    EXPECT_EQ(s.TableWidth, 0);
    EXPECT_EQ(s.RootOrder, DefaultRootOrder);
    // The derived constant uses the loaded 12.0 and the defaulted 6400: 6400 / 12 ≈ 533.33 pulses
    // per mm.
    EXPECT_NEAR(s.PulsesPerMmX, 6400.0 / 12.0, 1e-12);
}

TEST_F(SettingsFile, garbageValuesFallBackToTheDefaults) {
    // All bits set: integers read -1, floats read NaN, the root order 255s.
    writeFile(file(), Bytes(3072, 0xFF));
    Settings s;
    // The file holds every record, so the load reports true even though each value is replaced.
    EXPECT_TRUE(loadSettingsFile(file(), s));
    EXPECT_EQ(s.Device.HomeSpeed, 100.0f);
    EXPECT_EQ(s.MmPerRev, 24.0f);
    EXPECT_EQ(s.PulsesPerRevX, 6400);
    EXPECT_EQ(s.SpeedDivisor, 10);
    EXPECT_EQ(s.SmoothMaxDeviation, 0.02f);
    EXPECT_EQ(s.SmoothMinAngle, 135.0f);
    EXPECT_EQ(s.RootOrder, DefaultRootOrder);
    // Derived constants are computed from the defaulted values, so NaN read from the file never
    // reaches them.
    EXPECT_TRUE(std::isfinite(s.PulsesPerMmX));
    EXPECT_TRUE(std::isfinite(s.EngraveStepUnit));
}

TEST_F(SettingsFile, longerFileIsReadUpToItsTwentyFourRecords) {
    Bytes b = handBuiltFile();
    // Pads to 10000 bytes with a nonzero filler; bytes past 3072 are ignored, so the last record
    // still reads -1.
    b.resize(10000, 0x5A);
    writeFile(file(), b);
    Settings s;
    EXPECT_TRUE(loadSettingsFile(file(), s));
    EXPECT_EQ(s.DstAutoSmooth, -1);
    EXPECT_EQ(s.TableHeight, 900);
}

TEST_F(SettingsFile, saveIntoAMissingFolderFailsQuietly) {
    // A missing parent folder makes the save return false without throwing.
    EXPECT_FALSE(saveSettingsFile(file().parent_path() / "absent" / SettingsFileName, Settings{}));
}

struct RootOrderCase {
    RootOrderBytes stored, loaded;
};

TEST(SettingsDefaults, rootOrderIsAlwaysAPermutationOfTheThreeRoots) {
    // The stored bytes are masked with & 3 and kept only when they form 1, 2 and 3 in some order;
    // otherwise 1, 2, 3 is used.
    const RootOrderCase cases[] = {
        {{2, 2, 3}, {1, 2, 3}},                          // two equal
        {{3, 1, 2}, {3, 1, 2}},                          // valid, kept
        {{2, 1, 3}, {2, 1, 3}}, {{0, 0, 0}, {1, 2, 3}},  // empty file
        {{7, 5, 6}, {3, 1, 2}},                          // distinct, valid after & 3
        {{4, 5, 6}, {1, 2, 3}},                          // distinct, but 0, 1, 2 after & 3
        {{1, 2, 7}, {1, 2, 3}}, {{1, 2, 5}, {1, 2, 3}},  // 1, 2, 1 after & 3
    };
    // Each case starts from a default Settings with only RootOrder changed; the streamed digits
    // name a failing case.
    for (const auto& c : cases) {
        Settings s;
        s.RootOrder = c.stored;
        applySettingsDefaults(s);
        EXPECT_EQ(s.RootOrder, c.loaded)
            << int(c.stored[0]) << int(c.stored[1]) << int(c.stored[2]);
    }
}

TEST(SettingsDefaults, smoothMinAngleMustLieStrictlyBetween90And180) {
    // Accepted only strictly between 90 and 180; both ends, anything below and NaN, for which
    // every comparison is false, become 135.
    const std::pair<float, float> cases[] = {
        {90.0f, 135.0f}, {180.0f, 135.0f},  {91.0f, 91.0f}, {179.5f, 179.5f},
        {0.0f, 135.0f},  {-120.0f, 135.0f}, {NAN, 135.0f},
    };
    for (auto [stored, loaded] : cases) {
        Settings s;
        s.SmoothMinAngle = stored;
        applySettingsDefaults(s);
        EXPECT_EQ(s.SmoothMinAngle, loaded) << stored;
    }
}

TEST(SettingsDefaults, anOpeningSchemeThisProgramDoesNotKnowSortsFromTheTopDown) {
    // Schemes 0 to 3 are kept; any larger value becomes 1.
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0, 0}, {1, 1}, {2, 2},
                                                           {3, 3}, {4, 1}, {255, 1}};
    for (auto [stored, loaded] : cases) {
        Settings s;
        s.SortScheme = stored;
        applySettingsDefaults(s);
        EXPECT_EQ(s.SortScheme, loaded) << int(stored);
    }
}

TEST(SettingsDefaults, nonPositiveMechanicsTakeTheirDefaultsAndPositiveOnesStay) {
    Settings s;
    s.Device.HomeSpeed = -5.0f;
    s.MmPerRev = 0.0f;
    s.PulsesPerRevX = -1;
    s.PulsesPerRevY = 3200;
    s.SpeedDivisor = 0;
    s.SmoothMaxDeviation = -0.1f;
    // Only values at or below zero are replaced: PulsesPerRevX -1 becomes 6400 while PulsesPerRevY
    // 3200 stays.
    applySettingsDefaults(s);
    EXPECT_EQ(s.Device.HomeSpeed, 100.0f);
    EXPECT_EQ(s.MmPerRev, 24.0f);
    EXPECT_EQ(s.PulsesPerRevX, 6400);
    EXPECT_EQ(s.PulsesPerRevY, 3200);
    EXPECT_EQ(s.SpeedDivisor, 10);
    EXPECT_EQ(s.SmoothMaxDeviation, 0.02f);
    // Derived from the kept Y value: 3200 / 24 ≈ 133.33 pulses per mm, and 24 / 3200 = 0.0075 mm
    // per pulse.
    EXPECT_NEAR(s.PulsesPerMmY, 3200.0 / 24.0, 1e-12);
    EXPECT_NEAR(s.EngraveStepUnit, 24.0 / 3200.0, 1e-15);
}

TEST(ApplySettings, tableBecomesTheDrawingExtentAndTheGeometryServiceIsSetUp) {
    Workspace ws;
    ws.Config.TableWidth = 1300;
    ws.Config.TableHeight = 900;
    ws.Config.MmPerRev = 24.0f;
    ws.Config.PulsesPerRevY = 6400;
    // computeDerived fills the pulse constants from the values above before applySettings reads
    // them; the expected pulse unit 0.00375 is 24 / 6400.
    ws.Config.computeDerived();
    // A stale extent, to show it is replaced; the first pair are the x bounds and the second the y
    // bounds, larger first.
    ws.Doc.DrawingExtent = {5, 4, 3, 2};
    // Extra bitmap slots, to show applySettings cuts the list back to a single entry.
    ws.Doc.Bitmaps.resize(4);
    GeometryService geo;
    // A value applySettings must overwrite with its own.
    geo.SetMinSpacingSq(1.0f);
    applySettings(ws, geo);
    EXPECT_EQ(ws.Doc.DrawingExtent, (Extent{1300, 0, 900, 0}));
    EXPECT_NEAR(geo.pulseUnit(), 0.00375, 1e-15);
    EXPECT_EQ(geo.minSpacingSq(), 0.0064f);
    EXPECT_EQ(ws.Doc.Bitmaps.size(), 1u);
}

/*
 * Tests for the layer table file, a packed array of twelve 28-byte little-endian records. The
 * expected bytes are built by hand from the record definition, and each test runs in its own
 * temporary folder. Writing must give those bytes, and reading them gives the table back. A
 * missing, short or unreadable file makes the read return false and leaves defaults laid over the
 * caller's table. A short file's bytes are overlaid on those defaults. Changing the default
 * selection colour touches only one field of one entry.
 */
#include "document/layer_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace lasmira {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A fresh folder per test under the system temp folder.
class LayerFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Unique per run: other build folders may run the same tests at once.
        dir_ = fs::temp_directory_path() / (std::string("lasmira_layer_") + info->name() + "_" +
                                            std::to_string(std::random_device{}()));
        // Clearing first guards against a folder left over from an earlier run that happened to
        // draw the same number.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = dir_ / LayerFileName;
    }
    void TearDown() override { fs::remove_all(dir_); }

    void writeRaw(const Bytes& b) const {
        std::ofstream out(file_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    Bytes readRaw() const {
        std::ifstream in(file_, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path dir_;
    fs::path file_;
};

// Little-endian bytes written out by hand from the record definition.
void put32(Bytes& b, std::uint32_t v) {
    // Emits the low byte first: 0x00102031 becomes 31 20 10 00.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putF(Bytes& b, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put32(b, bits);
}

// A table whose every field differs per entry, so a swapped field or a
// shifted record shows.
LayerTable distinctTable() {
    LayerTable t{};
    for (int i = 0; i < LayerEntryCount; ++i) {
        LayerParams& p = t[static_cast<std::size_t>(i)];
        p.Accel = 1.5f + static_cast<float>(i);
        p.StartSpeed = 10.25f + static_cast<float>(i);
        p.MaxSpeed = 300.0f - static_cast<float>(i);
        p.Color = 0x00102030 + i;
        p.Density = -7 - i;  // negative: checks the sign survives
        // Steps of 16 keep the byte fields of different entries apart up to entry 11, whose lead
        // is 176 and whose last power byte is 181, so none of them wraps past 255.
        const auto b = static_cast<std::uint8_t>(i * 16);
        p.LaserOnLead = b;
        p.LaserOffDelay = static_cast<std::uint8_t>(b + 1);
        p.Power1 = static_cast<std::uint8_t>(b + 2);
        p.Power2 = static_cast<std::uint8_t>(b + 3);
        p.Power1B = static_cast<std::uint8_t>(b + 4);
        p.Power2B = static_cast<std::uint8_t>(b + 5);
        p.Mode = static_cast<std::uint8_t>(i & 1);
        // Counts down from 255, so NoOutput never equals the ascending byte fields in the same
        // entry.
        p.NoOutput = static_cast<std::uint8_t>(255 - i);
    }
    return t;
}

// Each record is Accel, StartSpeed, MaxSpeed, Color and Density as four-byte values (20 bytes),
// then eight single bytes, for 28 bytes per entry.
Bytes expectedImage(const LayerTable& t) {
    Bytes b;
    for (const LayerParams& p : t) {
        putF(b, p.Accel);
        putF(b, p.StartSpeed);
        putF(b, p.MaxSpeed);
        put32(b, static_cast<std::uint32_t>(p.Color));
        put32(b, static_cast<std::uint32_t>(p.Density));
        for (std::uint8_t v : {p.LaserOnLead, p.LaserOffDelay, p.Power1, p.Power2, p.Power1B,
                               p.Power2B, p.Mode, p.NoOutput}) {
            b.push_back(v);
        }
    }
    return b;
}

// Takes the table by value, so the caller's copy keeps its own values and the result shows exactly
// what applyLayerDefaults changes.
LayerTable defaultsOver(LayerTable t) {
    applyLayerDefaults(t);
    return t;
}

TEST_F(LayerFileTest, WritesTwelvePackedLittleEndianRecords) {
    const LayerTable t = distinctTable();
    ASSERT_TRUE(writeLayerFile(file_, t));
    const Bytes got = readRaw();
    // 12 entries times 28 bytes is 336.
    ASSERT_EQ(got.size(), 336u);
    EXPECT_EQ(got, expectedImage(t));
    // Spot-check the second record against literal bytes: Accel 2.5f, Color
    // 0x00102031, Density -8, LaserOnLead 16 at offset 28 + 20.
    EXPECT_EQ((Bytes{got.begin() + 28, got.begin() + 32}), (Bytes{0x00, 0x00, 0x20, 0x40}));
    EXPECT_EQ((Bytes{got.begin() + 40, got.begin() + 44}), (Bytes{0x31, 0x20, 0x10, 0x00}));
    EXPECT_EQ((Bytes{got.begin() + 44, got.begin() + 48}), (Bytes{0xF8, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(got[48], 16);
}

TEST_F(LayerFileTest, ReadsBackWhatWasWritten) {
    const LayerTable t = distinctTable();
    ASSERT_TRUE(writeLayerFile(file_, t));
    LayerTable back{};
    EXPECT_TRUE(readLayerFile(file_, back));
    EXPECT_EQ(back, t);
}

TEST_F(LayerFileTest, ReadsOnlyTheFirstTableOfALongerFile) {
    const LayerTable t = distinctTable();
    Bytes image = expectedImage(t);
    // Bytes after the first 336 are neither read nor cause a failure.
    image.insert(image.end(), 100, 0xEE);
    writeRaw(image);
    LayerTable back{};
    EXPECT_TRUE(readLayerFile(file_, back));
    EXPECT_EQ(back, t);
}

TEST_F(LayerFileTest, MissingFileIsCreatedEmptyAndYieldsTheDefaults) {
    LayerTable t = distinctTable();
    const LayerTable expected = defaultsOver(t);
    // The read returns false for a missing file even though it creates it, and the table still
    // ends up with the defaults.
    EXPECT_FALSE(readLayerFile(file_, t));
    EXPECT_EQ(t, expected);
    EXPECT_EQ(t[11].Color, 0x0AEA0B);
    EXPECT_EQ(t[5].Density, distinctTable()[5].Density);  // not part of the defaults
    ASSERT_TRUE(fs::exists(file_));
    // The created file is empty, so the next read takes the short-file path with zero bytes to
    // overlay.
    EXPECT_EQ(fs::file_size(file_), 0u);
}

TEST_F(LayerFileTest, ShortFileOverlaysTheBytesItHoldsOnTheDefaults) {
    const LayerTable onDisk = distinctTable();
    const Bytes full = expectedImage(onDisk);
    // Two whole records and the first 6 bytes of the third: Accel whole,
    // StartSpeed half.
    writeRaw(Bytes(full.begin(), full.begin() + 2 * 28 + 6));

    LayerTable t{};
    EXPECT_FALSE(readLayerFile(file_, t));
    // The expected image takes the first 62 bytes from disk and the rest from the defaults, so the
    // split falls inside the third record's StartSpeed.
    Bytes expected(full.begin(), full.begin() + 62);
    const Bytes defaults = expectedImage(defaultsOver(LayerTable{}));
    expected.insert(expected.end(), defaults.begin() + 62, defaults.end());
    EXPECT_EQ(expectedImage(t), expected);
    EXPECT_EQ(t[1], onDisk[1]);
    EXPECT_EQ(t[2].Accel, onDisk[2].Accel);
    // MaxSpeed of entry 2 lies past byte 62, so it comes from the defaults, not from the 298 that
    // distinctTable gives entry 2.
    EXPECT_EQ(t[2].MaxSpeed, 250.0f);
}

TEST_F(LayerFileTest, UnreadableFileLeavesTheDefaults) {
    // A folder in place of the file cannot be read as one.
    fs::create_directories(file_);
    LayerTable t = distinctTable();
    // A folder opens but yields no bytes, so the defaults land over the whole table and false is
    // returned.
    EXPECT_FALSE(readLayerFile(file_, t));
    EXPECT_EQ(t, defaultsOver(distinctTable()));
}

TEST_F(LayerFileTest, ADefaultSelectionColourChangesOnlyEntryElevensColour) {
    const LayerTable t = distinctTable();
    ASSERT_TRUE(writeLayerFile(file_, t));
    // Rewrites only the colour of IdleTravelEntry in the existing file; every other field must
    // read back unchanged.
    ASSERT_TRUE(writeDefaultSelectionColor(file_, makeColor(1, 2, 3)));
    LayerTable expected = t;
    expected[IdleTravelEntry].Color = makeColor(1, 2, 3);
    LayerTable back{};
    EXPECT_TRUE(readLayerFile(file_, back));
    EXPECT_EQ(back, expected);

    // With no file yet, the colour goes in over the defaults.
    fs::remove(file_);
    ASSERT_TRUE(writeDefaultSelectionColor(file_, makeColor(9, 8, 7)));
    LayerTable defaults{};
    applyLayerDefaults(defaults);
    defaults[IdleTravelEntry].Color = makeColor(9, 8, 7);
    // Assigning a fresh table inside the call resets back before the read, so no earlier values
    // can satisfy the check.
    EXPECT_TRUE(readLayerFile(file_, back = LayerTable{}));
    EXPECT_EQ(back, defaults);
}

TEST_F(LayerFileTest, WriteFailureIsReportedNotThrown) {
    // The parent folder does not exist, so opening the file fails and the write returns false
    // instead of throwing.
    EXPECT_FALSE(writeLayerFile(dir_ / "no_such_folder" / LayerFileName, distinctTable()));
}

}  // namespace
}  // namespace lasmira

/*
 * Tests for the factory settings file, which stores the layer table and the machine settings as
 * one fixed-size binary image. Each test builds the golden values in a fresh temporary folder,
 * then checks four things: that writing gives exactly the golden bytes, that reading gives the
 * same values back, that any damaged image is refused whole with a reason, and that a failed write
 * leaves what was already on disk.
 */
#include "document/factory_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>

#include "factory_golden.h"

namespace lasmira {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class FactoryFileTest : public ::testing::Test {
protected:
    // The folder name ends in a random number so runs that happen at the same time do not share
    // files, and every test starts from the golden layers and settings.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("lasmira_factory_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        // Fills both members with values that differ from every default, so a field that is
        // dropped or swapped cannot match the golden bytes by accident.
        test::goldenFactoryValues(layers_, settings_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    Bytes readRaw(const fs::path& p) const {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void writeRaw(const fs::path& p, const Bytes& b) const {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }

    fs::path dir_;
    LayerTable layers_{};
    Settings settings_;
};

TEST_F(FactoryFileTest, writesTheGoldenBytesAndReadsThemBack) {
    const fs::path file = dir_ / FactoryFileName;
    ASSERT_TRUE(writeFactoryFile(file, layers_, settings_));
    const Bytes written = readRaw(file);
    // The golden layout adds up to 464 bytes: twelve 28-byte layer entries (336 bytes), then the
    // device and machine settings, ending with the two-byte DstAutoSmooth at offset 462.
    EXPECT_EQ(written.size(), FactoryFileSize);
    EXPECT_EQ(test::toHex(written), test::goldenFactoryHex());
    EXPECT_TRUE(factoryFileExists(dir_));

    std::string why;
    const auto v = readFactoryFile(file, why);
    ASSERT_TRUE(v) << why;
    EXPECT_EQ(v->Layers, layers_);
    // Encoding the decoded values must give back the same bytes, so nothing is lost or normalised
    // on the round trip.
    EXPECT_EQ(encodeFactoryFile(v->Layers, v->Config), written);
    // The port is stored blank-padded to 16 bytes, and the trailing blanks are gone after reading.
    EXPECT_EQ(v->Config.PortName, "3");

    LayerTable live{};
    Settings s;
    applyFactoryValues(*v, live, s);
    EXPECT_EQ(live, layers_);
    // The derived values come from pulses per revolution over MmPerRev: 6400 / 32 = 200 and 3200 /
    // 32 = 100.
    EXPECT_DOUBLE_EQ(s.PulsesPerMmX, 200.0);
    EXPECT_DOUBLE_EQ(s.PulsesPerMmY, 100.0);
}

// Every image that is not exactly a sound 464-byte copy is refused whole.
TEST_F(FactoryFileTest, refusesShortLongAndDamagedImages) {
    const Bytes good = encodeFactoryFile(layers_, settings_);
    // Overwrites the four bytes at an offset with the bytes of a float, for the cases that damage
    // a float field.
    const auto f32At = [](Bytes& b, std::size_t at, float v) { std::memcpy(&b[at], &v, 4); };
    // Offsets follow the golden layout: 4 is StartSpeed and 26 is Mode of layer entry 0; the
    // device block starts at 336, which puts HomeSpeed at 352 and LaserMode at 365; MmPerRev
    // follows at 366, then PulsesPerRevX at 370, BacklashX at 382, SpeedDivisor at 414, SortScheme
    // at 442, RootOrder at 443 to 445, SmoothMinAngle at 458 and DstAutoSmooth at 462.
    const struct {
        const char* what;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"one byte short", [](Bytes& b) { b.pop_back(); }},
        {"one byte long", [](Bytes& b) { b.push_back(0); }},
        {"layer speed NaN",
         [&](Bytes& b) { f32At(b, 4, std::numeric_limits<float>::quiet_NaN()); }},
        {"layer mode 2", [](Bytes& b) { b[26] = 2; }},
        {"laser mode 7", [](Bytes& b) { b[365] = 7; }},
        {"homing speed 0", [&](Bytes& b) { f32At(b, 352, 0.0f); }},
        {"MmPerRev 0", [&](Bytes& b) { f32At(b, 366, 0.0f); }},
        {"pulses per rev X 0", [](Bytes& b) { std::fill(b.begin() + 370, b.begin() + 374, 0); }},
        {"backlash infinite",
         [&](Bytes& b) { f32At(b, 382, std::numeric_limits<float>::infinity()); }},
        {"SpeedDivisor -1", [](Bytes& b) { std::fill(b.begin() + 414, b.begin() + 418, 0xFF); }},
        {"SortScheme 3", [](Bytes& b) { b[442] = 3; }},
        {"RootOrder 1 1 2", [](Bytes& b) { b[443] = 1, b[444] = 1, b[445] = 2; }},
        {"SmoothMinAngle 180", [&](Bytes& b) { f32At(b, 458, 180.0f); }},
        {"DstAutoSmooth 1", [](Bytes& b) { b[462] = 1, b[463] = 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages its own copy, so one case's change never carries into the next.
        Bytes b = good;
        c.damage(b);
        std::string why;
        EXPECT_FALSE(decodeFactoryFile(b, why));
        // A refusal must also say why, since the caller shows or logs this text.
        EXPECT_FALSE(why.empty());
    }
    std::string why;
    // The undamaged image decodes, which shows that each refusal above came from its damage alone.
    EXPECT_TRUE(decodeFactoryFile(good, why)) << why;
}

TEST_F(FactoryFileTest, onlyTheExactNameCountsAndAFailedWriteKeepsTheOldCopy) {
    // A correctly encoded image under another name does not make the folder count as holding a
    // factory file.
    writeRaw(dir_ / "qxsts.QXS", encodeFactoryFile(layers_, settings_));
    EXPECT_FALSE(factoryFileExists(dir_));
    EXPECT_FALSE(factoryFileExists(dir_ / "missing"));

    // A folder where the file should be: nothing replaces it.
    fs::create_directories(dir_ / FactoryFileName);
    // Writing must fail rather than remove the folder that takes the file's place, and the folder
    // is still there afterwards.
    EXPECT_FALSE(writeFactoryFile(dir_ / FactoryFileName, layers_, settings_));
    EXPECT_TRUE(fs::is_directory(dir_ / FactoryFileName));
    EXPECT_FALSE(factoryFileExists(dir_));
}

}  // namespace
}  // namespace lasmira

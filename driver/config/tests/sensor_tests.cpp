/*
 * Runs SensorConfig against a modelled chip and a temporary hive, so no camera is needed. A test
 * first fills the hive and the ChipModel, then builds a SensorConfig for a work mode, calls
 * IdentifySensor where the sensor matters, and checks the results or the chip's recorded writes.
 * The identified name picks the registry key under ChipConfig\Sensor, so the frame entry and
 * output table tests depend on identification having run first. The configuration tests at the end
 * cover the order of defaults, registry and byte store.
 */
#include "chip_model.h"
#include "fixture.h"

#include "nivcam/config/sensor_config.h"

#include <gtest/gtest.h>

using namespace nivcam;
using nivcam::testing::ChipModel;
using nivcam::testing::ChipWrite;
using nivcam::testing::SimSensor;
using nivcam::testing::TempHive;
using platform::registry::Binary;

namespace {

// wide is true for a sensor with 16-bit registers and false for 8-bit ones; a probe of the other
// width gets no answer.
SimSensor sensor(bool wide, std::map<uint16_t, uint16_t> regs) { return SimSensor{wide, std::move(regs)}; }

struct IdentifyCase {
    // Also becomes the suffix of the generated test name, so it must be unique and hold only
    // letters, digits and underscores.
    const char *name;
    uint32_t workMode;
    // Each pair is a bus address and the sensor that answers there; an empty list is a bus where
    // nothing answers.
    std::vector<std::pair<uint8_t, SimSensor>> sensors;
    const char *expected; // "" : none
    // -1 goes with the empty name: the work mode skips identification.
    int typeId;
};

class IdentifyTable : public ::testing::TestWithParam<IdentifyCase> {};

} // namespace

// IdentifySensor succeeds in each case, including those that end with no sensor, so the outcome
// has to be read from SensorInfo.
TEST_P(IdentifyTable, FirstSuccessfulProbeWins)
{
    TempHive t;
    ChipModel chip;
    for (auto &[bus, s] : GetParam().sensors)
        chip.addSensor(bus, s);
    SensorConfig config(*t.registry, chip, GetParam().workMode);
    ASSERT_EQ(config.IdentifySensor(), STATUS_SUCCESS);
    EXPECT_EQ(config.SensorInfo().name, GetParam().expected);
    EXPECT_EQ(config.SensorInfo().typeId, GetParam().typeId);
}

// The work mode is decided before the chip is asked: modes 0 and 130 give UVC even though the
// first case has a valid MI1320 on the bus, and modes 2 and 129 leave the name empty. Modes 1, 3
// and 128 probe, and fall back to MI2020 when no id matches. For example, 0xDD with 0x8243 in
// register 0 is MI360, while 20 and 1 in registers 0 and 1 at the same address is MI1325.
INSTANTIATE_TEST_SUITE_P(
    Sensors, IdentifyTable,
    ::testing::Values(
        IdentifyCase{"GenericInMode0", 0, {{0xC8, sensor(true, {{0, 0x148C}})}}, "UVC", 11},
        IdentifyCase{"GenericInMode130", 130, {}, "UVC", 11},
        IdentifyCase{"Mi1320", 1, {{0xC8, sensor(true, {{0, 0x148C}})}}, "MI1320", 0},
        IdentifyCase{"Mi360", 1, {{0xDD, sensor(true, {{0, 0x8243}})}}, "MI360", 3},
        IdentifyCase{"Ov9655", 3, {{0xB0, sensor(false, {{0x0A, 0x96}, {0x0B, 0x57}})}}, "OV9655", 8},
        // Only one of the two id registers right: not this sensor.
        IdentifyCase{"Ov9655HalfId", 1, {{0xB0, sensor(false, {{0x0A, 0x96}, {0x0B, 0x00}})}}, "MI2020", 10},
        IdentifyCase{"Mi1325", 1, {{0xDD, sensor(true, {{0, 20}, {1, 1}})}}, "MI1325", 9},
        // MI360 and MI1325 share an address: the id register decides.
        IdentifyCase{"Mi1325NotMi360", 128, {{0xDD, sensor(true, {{0, 20}, {1, 1}})}}, "MI1325", 9},
        // An 8-bit sensor at a 16-bit sensor's address does not answer.
        IdentifyCase{"WidthMustMatch", 1, {{0xC8, sensor(false, {{0, 0x8C}})}}, "MI2020", 10},
        IdentifyCase{"NothingAnswersIsMi2020", 1, {}, "MI2020", 10},
        IdentifyCase{"RawCopyModesSkip", 2, {{0xC8, sensor(true, {{0, 0x148C}})}}, "", -1},
        IdentifyCase{"VendorRawCopySkips", 129, {}, "", -1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Identify, ProbeProgramsTheSerialBus)
{
    TempHive t;
    ChipModel chip;
    chip.addSensor(0xB0, sensor(false, {{0x0A, 0x96}, {0x0B, 0x57}}));
    SensorConfig config(*t.registry, chip, 1);
    config.IdentifySensor();
    ASSERT_EQ(config.SensorInfo().name, "OV9655");
    // These are the values left once probing has ended. 0xB43A holds 0xB0, the address the
    // matching sensor was added at.
    EXPECT_EQ(chip.registerValue(0xB300), 0x20);
    EXPECT_EQ(chip.registerValue(0xB064), 1);
    EXPECT_EQ(chip.registerValue(0xB066), 1);
    EXPECT_EQ(chip.registerValue(0xB067), 1);
    EXPECT_EQ(chip.registerValue(0xB43A), 0xB0);
    EXPECT_EQ(chip.registerValue(0xB439), 0);
    EXPECT_EQ(chip.registerValue(0xB435), 4);
    // The size limit comes from the identified sensor, so it is only meaningful after
    // IdentifySensor.
    EXPECT_EQ(config.MaxSize().width, 1280u);
}

TEST(Identify, DeadChipStillGetsAnIdentity)
{
    TempHive t;
    ChipModel chip;
    // Set before the SensorConfig exists, so no access of the probe can succeed. The test asks for
    // some identity, not for a particular one.
    chip.failEverything(STATUS_IO_TIMEOUT);
    SensorConfig config(*t.registry, chip, 1);
    // A chip that answers nothing must not stop the start.
    EXPECT_EQ(config.IdentifySensor(), STATUS_SUCCESS);
    EXPECT_TRUE(config.SensorInfo().identified());
}

class FrameEntries : public ::testing::Test {
protected:
    TempHive t;
    ChipModel chip;
    // Delays land here instead of being waited for, which keeps the tests fast and lets them check
    // the lengths.
    std::vector<uint32_t> sleeps;

    // The sensor added here identifies as MI1320 in mode 1, which is why the tests store their
    // entries under that name; in mode 0 the same sensor yields UVC. The sleep hook is set before
    // identification, so a delay during probing would show up in sleeps too.
    std::unique_ptr<SensorConfig> make(uint32_t mode)
    {
        chip.addSensor(0xC8, sensor(true, {{0, 0x148C}}));
        auto c = std::make_unique<SensorConfig>(*t.registry, chip, mode);
        c->SetSleep([this](uint32_t ms) { sleeps.push_back(ms); });
        c->IdentifySensor();
        return c;
    }
    // The name inside the entry stays empty because the loader takes it from the registry value's
    // name.
    void entry(const std::string &name, const FrameEntry &e)
    {
        t.hive->setValue("ChipConfig\\Sensor\\MI1320", name, EncodeFrameEntry(e));
    }
};

// Eight values lie under MI1320 and six of them break one rule each. A bad value is passed over
// without failing the load.
TEST_F(FrameEntries, LoadsValidSkipsInvalidInOrder)
{
    entry("H_640", {"", true, FOURCC_YUY2, 640, 480, {{0xB101, 1, kRegisterChip}}});
    t.hive->setValue("ChipConfig\\Sensor\\MI1320", "Short", Binary{0, 0x80, 2, 0xE0, 1, 0, 0, 0, 0}); // 9 bytes
    t.hive->setValue("ChipConfig\\Sensor\\MI1320", "Dword", uint32_t(5));
    // Also refused for its size alone: the width is over the limit, while the height is the same
    // as in the valid H_640.
    entry("TooWide", {"", true, FOURCC_YUY2, 3001, 480, {}});
    entry("Square", {"", true, FOURCC_YUY2, 480, 480, {}});
    Binary bad = EncodeFrameEntry({"", true, FOURCC_YUY2, 640, 480, {}});
    bad[0] = 0x90; // format 4
    t.hive->setValue("ChipConfig\\Sensor\\MI1320", "Format4", bad);
    Binary huge = EncodeFrameEntry({"", false, FOURCC_MJPG, 800, 600, {}});
    // Zero padding takes the value one byte past the largest accepted size.
    huge.resize(kFrameEntryMaxSize + 1, 0);
    t.hive->setValue("ChipConfig\\Sensor\\MI1320", "Huge", huge);
    entry("F_320", {"", false, FOURCC_ANY, 320, 240, {}});
    // Other sensors' entries are not ours.
    t.hive->setValue("ChipConfig\\Sensor\\MI360", "H_800", EncodeFrameEntry({"", true, FOURCC_YUY2, 800, 600, {}}));

    auto c = make(1);
    ASSERT_EQ(c->LoadFrameEntries(), STATUS_SUCCESS);
    ASSERT_EQ(c->FrameEntries().size(), 2u);
    // H_640 comes before F_320 because it was written first; sorting by name would turn them
    // round.
    EXPECT_EQ(c->FrameEntries()[0].name, "H_640");
    EXPECT_EQ(c->FrameEntries()[1].name, "F_320");
    EXPECT_EQ(c->FrameEntries()[0].registers.size(), 1u);
}

TEST_F(FrameEntries, NotLoadedInGenericMode)
{
    entry("H_640", {"", true, FOURCC_YUY2, 640, 480, {}});
    // Stored under UVC as well, the name mode 0 identifies as, so the empty result is due to the
    // mode and not to a missing key.
    t.hive->setValue("ChipConfig\\Sensor\\UVC", "H_640", EncodeFrameEntry({"", true, FOURCC_YUY2, 640, 480, {}}));
    auto c = make(0);
    c->LoadFrameEntries();
    EXPECT_TRUE(c->FrameEntries().empty());
}

// All four entries have one size, so speed and format decide. An exact format wins, then
// FOURCC_ANY, then the first entry of that size and speed.
TEST_F(FrameEntries, FindMatchesSizeSpeedAndFormat)
{
    entry("A", {"", true, FOURCC_MJPG, 640, 480, {}});
    entry("B", {"", true, FOURCC_YUY2, 640, 480, {}});
    entry("C", {"", false, FOURCC_ANY, 640, 480, {}});
    entry("D", {"", false, FOURCC_YUY2, 640, 480, {}});
    auto c = make(1);
    c->LoadFrameEntries();
    auto name = [&](uint32_t f, uint32_t w, uint32_t h, bool hs) {
        const FrameEntry *e = c->FindFrameEntry({f, w, h}, hs);
        return e ? e->name : std::string("-");
    };
    EXPECT_EQ(name(FOURCC_YUY2, 640, 480, true), "B");
    EXPECT_EQ(name(FOURCC_MJPG, 640, 480, true), "A");
    EXPECT_EQ(name(FOURCC_RGB24, 640, 480, true), "A"); // converted from the first
    EXPECT_EQ(name(FOURCC_MJPG, 640, 480, false), "C"); // any before a mismatch
    // D wins although C was stored earlier and accepts any format: an exact match is looked for
    // first.
    EXPECT_EQ(name(FOURCC_YUY2, 640, 480, false), "D");
    // Size has no fallback: without an entry of 800x600 the result is null.
    EXPECT_EQ(name(FOURCC_YUY2, 800, 600, true), "-");
}

TEST_F(FrameEntries, ApplyRegisterTableWalksInOrder)
{
    auto c = make(1);
    int busy = 0;
    c->SetBusyHook([&] { ++busy; });
    // Drops what identification wrote, so that the list below holds the table's writes only.
    chip.clearWrites();
    // One row of each kind, plus kind 0x77, which is unknown and gets skipped without an error. A
    // chip register takes the low byte, so 0x1020 is written as 0x20, while the 16-bit sensor
    // receives 0x0102 whole.
    RegisterTable table = {{0xB300, 0x1020, kRegisterChip}, {0x0D, 0x0102, kRegisterSensor},
                           {25, 0, kRegisterDelay},         {0x55, 0x66, 0x77},
                           {0xB101, 0x05, kRegisterChip}};
    ASSERT_EQ(c->ApplyRegisterTable(table), STATUS_SUCCESS);
    // One call for the whole walk, not one for each of the five rows.
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(sleeps, std::vector<uint32_t>{25});
    EXPECT_EQ(chip.writes(), (std::vector<ChipWrite>{{ChipWrite::Register, 0xB300, 0x20},
                                                     {ChipWrite::Sensor, 0x0D, 0x0102},
                                                     {ChipWrite::Register, 0xB101, 0x05}}));
    EXPECT_EQ(chip.sensorRegister(0xC8, 0x0D), 0x0102);
}

TEST_F(FrameEntries, FirstFailingChipWriteEndsTheWalk)
{
    auto c = make(1);
    chip.clearWrites();
    chip.failRegister(0xB102, STATUS_IO_TIMEOUT);
    RegisterTable table = {{0xB101, 1, kRegisterChip}, {0xB102, 2, kRegisterChip}, {0xB103, 3, kRegisterChip}};
    EXPECT_EQ(c->ApplyRegisterTable(table), STATUS_IO_TIMEOUT);
    // The failed write is not recorded and 0xB103 is never tried, but the write to 0xB101 stays in
    // effect: nothing is rolled back.
    EXPECT_EQ(chip.writes(), (std::vector<ChipWrite>{{ChipWrite::Register, 0xB101, 1}}));
}

TEST_F(FrameEntries, OutputTablesByFrameRate)
{
    // A group row heads the rows that follow it, up to the next group row.
    RegisterTable yuy2 = {{2, 0, kRegisterGroup}, {0xB105, 4, kRegisterChip},
                          {5, 0, kRegisterGroup}, {0xB105, 2, kRegisterChip}};
    t.hive->setValue("ChipConfig\\Sensor\\MI1320\\OutputTables", "YUY2", EncodeRegisterTable(yuy2));
    t.hive->setValue("ChipConfig\\Sensor\\MI1320\\OutputTables", "MJPG",
                     EncodeRegisterTable({{0xB105, 9, kRegisterChip}}));
    auto c = make(1);
    c->LoadFrameEntries();
    chip.clearWrites();
    // The interval counts 100 ns units: 10,000,000 / 800,000 = 12.5. That selects the group headed
    // 5, so 0xB105 gets 2 and the 4 of the other group is not written.
    ASSERT_EQ(c->ApplyOutputTables(FOURCC_YUY2, 800'000), STATUS_SUCCESS); // 12.5 fps
    EXPECT_EQ(chip.writes(), (std::vector<ChipWrite>{{ChipWrite::Register, 0xB105, 2}}));
    EXPECT_EQ(c->ApplyOutputTables(FOURCC_MJPG, 333'333), STATUS_INVALID_PARAMETER); // no header
    EXPECT_EQ(c->ApplyOutputTables(FOURCC_I420, 333'333), STATUS_INVALID_PARAMETER); // no table
    // Work mode 128 has no output tables at all.
    SensorConfig vendor(*t.registry, chip, 128);
    // The same format fails in mode 1 for lack of a table, but here there is nothing to apply and
    // that counts as success.
    EXPECT_EQ(vendor.ApplyOutputTables(FOURCC_I420, 333'333), STATUS_SUCCESS);
}

TEST(ReadConfiguration, DefaultsThenRegistryThenByteStore)
{
    TempHive t;
    ChipModel chip;
    {
        // Empty hive and untouched byte store: these are the built-in defaults.
        SensorConfig c(*t.registry, chip, 1);
        DeviceConfiguration d = c.ReadConfiguration();
        EXPECT_TRUE(d.autoWhiteBalance);
        EXPECT_EQ(d.redGain, 64);
        EXPECT_EQ(d.greenGain, 64);
        EXPECT_EQ(d.blueGain, 64);
        EXPECT_FALSE(d.gpioSnapShot.enabled());
        EXPECT_EQ(d.fifo.raiseStep, 0);
    }
    t.set("Settings\\GPIO_SnapShot", EncodeGpioBlock({2, 50, 1, 0}));
    t.set("Settings\\GPIO_Flip", Binary{1, 2, 3}); // short: refused
    t.set("Settings\\FIFO", EncodeFifoBlock({1, 200, 64, 1, 8, 4, 1}));
    t.set("Settings\\MirrorH", uint32_t(1));
    // Byte 119 switches automatic white balance and 120 to 122 hold the red, green and blue gains.
    // Three different values make a mix-up of the channels visible.
    chip.setByteStore(119, 0);
    chip.setByteStore(120, 70);
    chip.setByteStore(121, 71);
    chip.setByteStore(122, 72);
    SensorConfig c(*t.registry, chip, 1);
    DeviceConfiguration d = c.ReadConfiguration();
    EXPECT_TRUE(d.gpioSnapShot.enabled());
    // The refused block leaves the default in place and does not stop the settings after it from
    // being read.
    EXPECT_FALSE(d.gpioFlip.enabled());
    EXPECT_EQ(d.fifo.raiseStep, 8);
    EXPECT_EQ(d.mirrorH, 1u);
    EXPECT_EQ(d.mirrorV, 0u);
    EXPECT_FALSE(d.autoWhiteBalance);
    EXPECT_EQ(d.redGain, 70);
    EXPECT_EQ(d.greenGain, 71);
    EXPECT_EQ(d.blueGain, 72);
}

TEST(ReadConfiguration, MirrorWrittenBack)
{
    TempHive t;
    ASSERT_EQ(WriteMirrorSettings(*t.registry, 1, 0), STATUS_SUCCESS);
    // 9 is neither of the written values, so a read that leaves its argument alone fails the
    // checks.
    uint32_t h = 9, v = 9;
    t.registry->ReadDword("Settings\\MirrorH", h);
    t.registry->ReadDword("Settings\\MirrorV", v);
    EXPECT_EQ(h, 1u);
    EXPECT_EQ(v, 0u);
}

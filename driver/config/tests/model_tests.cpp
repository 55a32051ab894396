/*
 * Tests the text form of a camera model in both directions: parsing text into a description,
 * installing that into a hive, and describing a hive as text again. Installed values are read back
 * through the same block, frame and table parsers the driver uses, so the text syntax and the
 * binary layouts are checked together. Errors are compared word for word, line number included,
 * because people edit these descriptions by hand. Tests that install work on a temporary hive, and
 * two tests need an environment variable that points at the shipped models.
 */
#include "fixture.h"

#include "nivcam/config/blocks.h"
#include "nivcam/config/device_settings.h"
#include "nivcam/config/frame_entry.h"
#include "nivcam/config/model_description.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace nivcam;
using nivcam::testing::TempHive;
using platform::registry::Binary;

namespace {

// One sample with each kind of value the first test reads back. The [] section puts values on the
// device key itself, a # inside quotes is part of the string, and the indented lines add records
// to the frame or table above them.
const char *kModel = R"(# comment
[model]
name = "Test camera"
vid = 0x1D6C
pid = 0x1320

[]
DriverVersion = "1.2"   # on the key itself

[Settings]
WorkMode = 1
ServiceName = "svc # not a comment"
Big = qword 0x100000000
Raw = hex 01 ff
GPIO_SnapShot = gpio pin=2 interval=50 enable=1
FIFO = fifo raise=8 lower=4 drop=1

[ChipConfig\Sensor\MI1320]
H_640 = frame YUY2 high 640x480
    chip 0xB300 0x20
    sensor 0x0D 1
    delay 5
    record 1 2 0x77
F_any = frame any full 320x240

[ChipConfig\Sensor\MI1320\OutputTables]
YUY2 = table
    rate 2
    chip 0xB105 4

[ChipConfig\Sensor\MI1320\PropertySettings\VideoCam]
BrightnessDefault = range step=1 min=-64 max=64 default=0
)";

} // namespace

TEST(ModelDescription, ParsesEveryKindOfValue)
{
    ModelDescription m;
    std::string error;
    ASSERT_TRUE(ParseModelDescription(kModel, m, error)) << error;
    EXPECT_EQ(m.name, "Test camera");
    EXPECT_EQ(m.vid, 0x1D6C);
    EXPECT_EQ(m.pid, 0x1320);

    TempHive t;
    InstallModel(m, *t.hive, false);
    RegistryAccessor &r = *t.registry;
    std::string s;
    // A path without a backslash names a value on the device key itself, which is where the []
    // section put it.
    r.ReadString("DriverVersion", s);
    EXPECT_EQ(s, "1.2");
    r.ReadString("Settings\\ServiceName", s);
    EXPECT_EQ(s, "svc # not a comment");
    EXPECT_EQ(ReadDeviceSettings(r).workMode, 1u);
    // 0x100000000 is one more than a 32-bit value can hold, so a cut to a dword would read back as
    // 0.
    EXPECT_EQ(t.hive->qword("Settings", "Big", 0), 0x100000000u);
    EXPECT_EQ(t.hive->binary("Settings", "Raw"), (Binary{1, 0xFF}));

    GpioBlock g;
    ASSERT_EQ(ParseGpioBlock(t.hive->binary("Settings", "GPIO_SnapShot"), g), STATUS_SUCCESS);
    EXPECT_EQ(g.pin, 2u);
    EXPECT_TRUE(g.enabled());
    FifoBlock f;
    ASSERT_EQ(ParseFifoBlock(t.hive->binary("Settings", "FIFO"), f), STATUS_SUCCESS);
    EXPECT_EQ(f.lowerStep, 4);

    FrameEntry e;
    ASSERT_EQ(ParseFrameEntry(t.hive->binary("ChipConfig\\Sensor\\MI1320", "H_640"), e), STATUS_SUCCESS);
    EXPECT_TRUE(e.highSpeed);
    EXPECT_EQ(e.fourcc, FOURCC_YUY2);
    // A delay line stores its time in the address field with value 0. The record line gives all
    // three fields as they are, which lets a description carry kinds that have no keyword.
    EXPECT_EQ(e.registers, (RegisterTable{{0xB300, 0x20, kRegisterChip},
                                          {0x0D, 1, kRegisterSensor},
                                          {5, 0, kRegisterDelay},
                                          {1, 2, 0x77}}));
    // The entry still holds the four records of H_640 here, so the empty list checked below also
    // shows that parsing replaces the old registers and does not append to them.
    ASSERT_EQ(ParseFrameEntry(t.hive->binary("ChipConfig\\Sensor\\MI1320", "F_any"), e), STATUS_SUCCESS);
    EXPECT_EQ(e.fourcc, FOURCC_ANY);
    EXPECT_TRUE(e.registers.empty());

    RegisterTable out = ParseRegisterTable(t.hive->binary("ChipConfig\\Sensor\\MI1320\\OutputTables", "YUY2"));
    // The rate line becomes a group header: the index goes in the address, and the value is 0
    // because any other value would stop it counting as a header.
    EXPECT_EQ(out, (RegisterTable{{2, 0, kRegisterGroup}, {0xB105, 4, kRegisterChip}}));

    PropertyRecord p;
    ASSERT_EQ(ParsePropertyRecord(
                  t.hive->binary("ChipConfig\\Sensor\\MI1320\\PropertySettings\\VideoCam", "BrightnessDefault"), p),
              STATUS_SUCCESS);
    EXPECT_EQ(p, (PropertyRecord{1, 0, -64, 64, 0, 2})); // manual when not said
}

struct BadModel {
    const char *name;
    const char *text;
    const char *error;
};

class BadModels : public ::testing::TestWithParam<BadModel> {};

TEST_P(BadModels, RefusedWithLineAndReason)
{
    ModelDescription m;
    m.name = "untouched";
    std::string error;
    std::string text = std::string("[model]\nvid = 1\npid = 2\n[Settings]\n") + GetParam().text;
    EXPECT_FALSE(ParseModelDescription(text, m, error));
    EXPECT_EQ(error, GetParam().error);
    // A failed parse must leave the caller's description alone, even though the prefix with its
    // vid and pid was read without error.
    EXPECT_EQ(m.name, "untouched");
}

// Several cases guard limits the binary form depends on. Kind 0 is the end marker of a register
// table, so a record with it would hide the records that follow. A chip value must fit in one
// byte, so 0x100 is refused with the limit 255. Gains 20 16 are descending, which the gain table
// parser would refuse later; the text is refused first, with a line number.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadModels,
    ::testing::Values(
        BadModel{"NoEquals", "WorkMode 1\n", "line 5: expected NAME = VALUE"},
        BadModel{"BadNumber", "WorkMode = 1x\n", "line 5: value \"1x\" is not a number"},
        BadModel{"TooBig", "WorkMode = 0x100000000\n", "line 5: value 0x100000000 is larger than 4294967295"},
        BadModel{"OpenString", "S = \"abc\n", "line 5: unterminated string"},
        BadModel{"BadHex", "B = hex 1g\n", "line 5: byte \"0x1g\" is not a number"},
        BadModel{"UnknownField", "G = gpio pin=1 colour=2\n", "line 5: unknown field \"colour\""},
        BadModel{"WideFrame", "F = frame YUY2 high 3001x100\n", "line 5: frame size needs height < width <= 3000"},
        BadModel{"SquareFrame", "F = frame YUY2 high 480x480\n", "line 5: frame size needs height < width <= 3000"},
        BadModel{"FrameFormat", "F = frame I420 high 640x480\n",
                 "line 5: frame format must be YUY2, MJPG, V000, V001 or any"},
        BadModel{"RegisterLine", "F = frame YUY2 high 640x480\n    poke 1 2\n",
                 "line 6: unknown register line \"poke\" (sensor, chip, delay, rate or record)"},
        BadModel{"ChipValue", "T = table\n    chip 0xB000 0x100\n", "line 6: value 0x100 is larger than 255"},
        BadModel{"KindZero", "T = table\n    record 1 2 0\n", "line 6: kind 0 would end the table early"},
        BadModel{"StrayIndent", "  chip 1 2\n", "line 5: indented line outside a frame or table"},
        BadModel{"Range", "R = range min=5 max=1\n", "line 5: range needs min <= default <= max"},
        BadModel{"Gains", "G = gains 20 16\n", "line 5: gains: at most 18 non-zero values, ascending"},
        BadModel{"Section", "[Settings\n", "line 5: section line must end with ]"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ModelDescription, NeedsModelSectionFirst)
{
    ModelDescription m;
    std::string error;
    EXPECT_FALSE(ParseModelDescription("[Settings]\nWorkMode = 1\n", m, error));
    EXPECT_EQ(error, "line 2: the [model] section comes first");
    EXPECT_FALSE(ParseModelDescription("[model]\nname = x\n", m, error));
    // A missing vid or pid shows only once the whole text has been read, so this error carries no
    // line number.
    EXPECT_EQ(error, "no [model] section with a vid and pid");
}

TEST(ModelDescription, CleanInstallDropsOldValuesOfItsKeys)
{
    TempHive t;
    t.set("Settings\\Old", uint32_t(1));
    t.set("Other\\Keep", uint32_t(2));
    ModelDescription m;
    std::string error;
    ASSERT_TRUE(ParseModelDescription("[model]\nvid=1\npid=2\n[Settings]\nWorkMode = 3\n", m, error)) << error;
    InstallModel(m, *t.hive, false);
    EXPECT_TRUE(t.hive->value("Settings", "Old"));
    // A clean install first empties the keys the description names. Settings loses Old, while
    // Other is not named and keeps its value.
    InstallModel(m, *t.hive, true);
    EXPECT_FALSE(t.hive->value("Settings", "Old"));
    EXPECT_TRUE(t.hive->value("Other", "Keep"));
    EXPECT_EQ(t.hive->dword("Settings", "WorkMode", 0), 3u);
}

TEST(ModelDescription, ShippedModelsParse)
{
    const char *root = std::getenv("VIREON_TEST_DATA");
    // Checked before use, because building a path from a null pointer is undefined behaviour.
    ASSERT_TRUE(root);
    int seen = 0;
    for (const auto &f : std::filesystem::directory_iterator(std::filesystem::path(root) / "models")) {
        std::ifstream in(f.path());
        std::stringstream text;
        text << in.rdbuf();
        ModelDescription m;
        std::string error;
        EXPECT_TRUE(ParseModelDescription(text.str(), m, error)) << f.path() << ": " << error;
        ++seen;
    }
    // Without a minimum count, an empty folder would let the loop pass without parsing anything.
    EXPECT_GE(seen, 2);
}

// What --show prints reads back into the same hive: nothing a user sees
// there is approximate.
TEST(ModelDescription, DescribedHiveReadsBackTheSame)
{
    const char *root = std::getenv("VIREON_TEST_DATA");
    ASSERT_TRUE(root);
    std::ifstream in(std::filesystem::path(root) / "models" / "nivaro-sim-mi1320.model");
    std::stringstream text;
    text << in.rdbuf();
    ModelDescription m;
    std::string error;
    ASSERT_TRUE(ParseModelDescription(text.str(), m, error)) << error;
    TempHive first;
    InstallModel(m, *first.hive, false);
    // Values the driver writes at run time, and ones with no readable form.
    first.set("ChipConfig\\Sensor\\MI1320\\PropertySettings\\VideoCam\\ContrastDefault",
              EncodePropertyRecord({1, 40, 0, 95, 32, 2}));
    first.set("Settings\\Odd", Binary{1, 2, 3});
    // Code byte 0x80 selects format 4, which the frame parser refuses, so this value cannot be
    // written as a frame line and has to come back byte for byte in another form.
    first.set("ChipConfig\\Sensor\\MI1320\\Broken", Binary{0x80, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Quotes, a backslash and a tab need escaping to survive the quoted string syntax.
    first.set("Settings\\Text", std::string("a \"quoted\" \\ name\twith tab"));
    // The = in the name would be taken as the separator of NAME = VALUE, so this value has no form
    // in the text.
    first.set("Settings\\Weird=Name", uint32_t(1));

    std::string described = DescribeHive(*first.hive, "x", m.vid, m.pid);
    EXPECT_NE(described.find("H_640x480 = frame YUY2 high 640x480\n    chip 0xB300 0x20\n"), std::string::npos)
        << described;
    EXPECT_NE(described.find("ContrastDefault = range step=1 min=0 max=95 default=32 current=40 flags=2"),
              std::string::npos);
    EXPECT_NE(described.find("Odd = hex 01 02 03"), std::string::npos);
    ModelDescription back;
    ASSERT_TRUE(ParseModelDescription(described, back, error)) << error << "\n" << described;
    TempHive second;
    InstallModel(back, *second.hive, false);
    // The value with = in its name cannot come back, so it is removed from the first hive before
    // the two are compared.
    first.hive->deleteValue("Settings", "Weird=Name");
    // Comparing the serialized hives covers all the stored values, not just the few lines searched
    // for above.
    EXPECT_EQ(second.hive->serialize(), first.hive->serialize());
}

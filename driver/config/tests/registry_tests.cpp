/*
 * Tests how the driver reads and writes its device key: the accessor that maps backslash paths to
 * hive values, the settings built on top of it, and the rule for where the hive file lives. Most
 * tests start from an empty temporary hive, store a few values, and read them through the
 * accessor. Reads copy raw bytes with no check of the stored type, and a missing value leaves the
 * destination unchanged. The settings rely on this, since a default set beforehand simply stays.
 */
#include "fixture.h"

#include "nivcam/config/device_settings.h"
#include "nivcam/config/hive_location.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace nivcam;
using nivcam::testing::TempHive;
using platform::registry::Binary;

TEST(RegistryAccessor, ReadIgnoresTypeAndCutsAtSize)
{
    TempHive t;
    t.set("Settings\\Dword", uint32_t(0x11223344));
    t.set("Settings\\Text", std::string("abcdef"));
    t.set("Settings\\Block", Binary{1, 2, 3, 4, 5, 6});

    uint8_t buf[8];
    uint32_t n = 0;
    // The filler makes a write beyond the given size visible: only two bytes may change, and
    // buf[2] must still be 0xEE.
    std::fill(std::begin(buf), std::end(buf), 0xEE);
    ASSERT_EQ(t.registry->ReadValue("Settings\\Dword", buf, 2, &n), STATUS_SUCCESS);
    EXPECT_EQ(n, 2u);
    // The dword is stored little-endian as 44 33 22 11, so a two-byte read returns its low half.
    EXPECT_EQ(buf[0], 0x44);
    EXPECT_EQ(buf[1], 0x33);
    EXPECT_EQ(buf[2], 0xEE) << "wrote past the size it was given";

    // A binary block read into a 4-byte destination: the first four bytes.
    uint32_t word = 0;
    ASSERT_EQ(t.registry->ReadDword("Settings\\Block", word), STATUS_SUCCESS);
    EXPECT_EQ(word, 0x04030201u);

    // A string into a character buffer: with its terminator when it fits.
    char text[8];
    ASSERT_EQ(t.registry->ReadValue("Settings\\Text", text, sizeof text, &n), STATUS_SUCCESS);
    // Six characters and the terminator.
    EXPECT_EQ(n, 7u);
    EXPECT_STREQ(text, "abcdef");
    std::string s;
    // The limit of 4 includes the terminator, which leaves room for three characters.
    ASSERT_EQ(t.registry->ReadString("Settings\\Text", s, 4), STATUS_SUCCESS);
    EXPECT_EQ(s, "abc"); // cut, and still terminated
}

TEST(RegistryAccessor, MissingValueLeavesDestination)
{
    TempHive t;
    uint32_t v = 77;
    EXPECT_EQ(t.registry->ReadDword("Settings\\Nothing", v), STATUS_OBJECT_NAME_NOT_FOUND);
    // A missing key gives the same status as a missing value in a key.
    EXPECT_EQ(t.registry->ReadDword("NoKey\\Nothing", v), STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(v, 77u);
}

TEST(RegistryAccessor, WriteCreatesSubkeyAndPersists)
{
    TempHive t;
    ASSERT_EQ(t.registry->WriteDword("Settings\\Deep\\Er\\Value", 9), STATUS_SUCCESS);
    ASSERT_EQ(t.registry->WriteString("Settings\\Name", "cam"), STATUS_SUCCESS);
    // A second hive loaded from the same file shows that the writes reached the disk and not just
    // the shared object in memory.
    platform::registry::Hive again(t.hive->file());
    ASSERT_EQ(again.load(), platform::registry::LoadStatus::Loaded);
    EXPECT_EQ(again.dword("Settings\\Deep\\Er", "Value", 0), 9u);
    EXPECT_EQ(again.string("Settings", "Name", ""), "cam");

    uint8_t bad[3] = {};
    // A dword must be exactly four bytes, so three are refused. The next call passes the same
    // three bytes as binary, where the length is fine, and is refused for the empty value name
    // after the last backslash.
    EXPECT_EQ(t.registry->WriteValue("Settings\\X", REG_DWORD, bad, 3), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(t.registry->WriteValue("Settings\\", REG_BINARY, bad, 3), STATUS_INVALID_PARAMETER);
}

TEST(RegistryAccessor, WriteToUnsavableHiveReportsFailure)
{
    TempHive t;
    auto hive = std::make_shared<platform::registry::Hive>(t.dir / "file-not-dir" / "x.hive");
    // The temporary stream closes at the end of this statement, so a plain file stands where the
    // hive needs a folder and saving cannot succeed.
    std::ofstream(t.dir / "file-not-dir") << "plain file";
    RegistryAccessor r(hive);
    EXPECT_EQ(r.WriteDword("Settings\\EnableAE", 1), STATUS_UNSUCCESSFUL);
}

struct SettingCase {
    const char *name;
    std::vector<std::pair<const char *, uint32_t>> stored;
    DeviceSettings expected;
};

class DeviceSettingsTable : public ::testing::TestWithParam<SettingCase> {};

TEST_P(DeviceSettingsTable, ReadsWithDefaults)
{
    TempHive t;
    // Stores just the values the case lists; the rest stay missing, so their defaults are tested
    // too.
    for (auto [path, v] : GetParam().stored)
        t.set(path, v);
    DeviceSettings s = ReadDeviceSettings(*t.registry);
    const DeviceSettings &e = GetParam().expected;
    EXPECT_EQ(s.workMode, e.workMode);
    EXPECT_EQ(s.dumpFrequency, e.dumpFrequency);
    EXPECT_EQ(s.softFrameRateControl, e.softFrameRateControl);
    EXPECT_EQ(s.pinNumber, e.pinNumber);
    EXPECT_EQ(s.ssEnable, e.ssEnable);
    EXPECT_EQ(s.supportResolutionTo, e.supportResolutionTo);
    EXPECT_EQ(s.adjustDefaultFormat, e.adjustDefaultFormat);
    EXPECT_EQ(s.pinCount(), e.pinCount());
}

// Builds the expected settings in one line per case. The pin number is the raw stored value, not
// the pin count derived from it.
DeviceSettings settings(uint32_t mode, uint32_t dump, uint32_t soft, uint32_t pins, uint32_t ss, uint32_t res,
                        uint32_t adjust)
{
    DeviceSettings s;
    s.workMode = mode;
    s.dumpFrequency = dump;
    s.softFrameRateControl = soft;
    s.pinNumber = pins;
    s.ssEnable = ss;
    s.supportResolutionTo = res;
    s.adjustDefaultFormat = adjust;
    return s;
}

// A missing work mode and an unknown one differ. Without it the other values are not read, so a
// stored PinNumber of 2 still gives the default 1. With the unknown mode 4 the mode becomes 0, but
// PinNumber is read and stays 2. A PinNumber of 3 is kept as stored, and pinCount treats it as one
// pin.
INSTANTIATE_TEST_SUITE_P(
    Settings, DeviceSettingsTable,
    ::testing::Values(
        SettingCase{"Empty", {}, settings(0, 0, 0, 1, 0, 0, 0)},
        SettingCase{"All",
                    {{"Settings\\WorkMode", 130},
                     {"Settings\\DumpFrequency", 30},
                     {"Settings\\SoftFrameRateControl", 1},
                     {"Settings\\PinNumber", 2},
                     {"Settings\\SSEnable", 1},
                     {"Settings\\SupportResolutionTo", 5},
                     {"Settings\\AdjustDefaultFormat", 1}},
                    settings(130, 30, 1, 2, 1, 5, 1)},
        // Without a work mode nothing else is read.
        SettingCase{"NoWorkMode", {{"Settings\\PinNumber", 2}, {"Settings\\DumpFrequency", 5}},
                    settings(0, 0, 0, 1, 0, 0, 0)},
        SettingCase{"UnknownWorkModeIsZero", {{"Settings\\WorkMode", 4}, {"Settings\\PinNumber", 2}},
                    settings(0, 0, 0, 2, 0, 0, 0)},
        SettingCase{"WorkMode131IsZero", {{"Settings\\WorkMode", 131}}, settings(0, 0, 0, 1, 0, 0, 0)},
        SettingCase{"PinNumber3IsOnePin", {{"Settings\\WorkMode", 1}, {"Settings\\PinNumber", 3}},
                    settings(1, 0, 0, 3, 0, 0, 0)},
        SettingCase{"OneMissingKeepsItsDefault", {{"Settings\\WorkMode", 129}, {"Settings\\SSEnable", 1}},
                    settings(129, 0, 0, 1, 1, 0, 0)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DeviceSettings, PinCount)
{
    DeviceSettings s;
    s.pinNumber = 3;
    EXPECT_EQ(s.pinCount(), 1);
    s.pinNumber = 2;
    EXPECT_EQ(s.pinCount(), 2);
}

TEST(DeviceSettings, ServiceNameMustStayInItsFolder)
{
    TempHive t;
    t.set("Settings\\ServiceName", std::string("nivcam"));
    EXPECT_EQ(ReadServiceName(*t.registry), "nivcam");
    // Separators and dot names could lead out of the folder the name is used in, so each of these
    // reads as an empty name.
    for (const char *bad : {"..", "../../etc", "a/b", "a\\b", "."}) {
        t.set("Settings\\ServiceName", std::string(bad));
        EXPECT_EQ(ReadServiceName(*t.registry), "") << bad;
    }
}

TEST(HiveLocation, ModelFileByVidPidWithOverrides)
{
    // Cleared first, because this variable takes priority and a value inherited from the shell
    // would hide the folder override tested next.
    unsetenv(kHiveEnv);
    setenv(kConfigDirEnv, "/tmp/nivcam-cfg", 1);
    // The file name is vid and pid as four upper-case hex digits each, so 0x1d6c becomes 1D6C and,
    // further down, 1 becomes 0001.
    EXPECT_EQ(DeviceHivePath(0x1d6c, 0x1320), "/tmp/nivcam-cfg/devices/1D6C_1320.hive");
    setenv(kHiveEnv, "/tmp/one.hive", 1);
    EXPECT_EQ(DeviceHivePath(0x1d6c, 0x1320), "/tmp/one.hive");
    unsetenv(kHiveEnv);
    unsetenv(kConfigDirEnv);
    // With both overrides gone the folder depends on the user's environment, so only the file name
    // is compared.
    EXPECT_EQ(DeviceHivePath(1, 2).filename(), "0001_0002.hive");
}

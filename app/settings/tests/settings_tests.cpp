/*
 * Tests the settings record against real hive files in a temporary folder. The fixture points
 * XDG_CONFIG_HOME into that folder, so the Pictures lookup finds the test's own directory instead
 * of the user's. Tests plant raw values with store() and load them through fresh(), or save a
 * record and read the file back with a separate Hive to check names and types as stored. The two
 * tests outside the fixture work on a bare record without a hive.
 */
#include "app/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using platform::registry::Hive;
using platform::registry::LoadStatus;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends and control bytes as they are, so that a byte-for-byte comparison
// holds.
std::string readAll(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh hive file and a Pictures folder of its own for each test.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("config");
        pictures = dir.filePath("Pics");
        QFile dirs(dir.filePath("config/user-dirs.dirs"));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        // QStandardPaths reads the Pictures location from this file on Linux. The folder itself is
        // not created here, so that the tests can see defaultStorage make it.
        dirs.write(("XDG_PICTURES_DIR=\"" + pictures + "\"\n").toUtf8());
        dirs.close();
        // The variable holds for the whole process, and each SetUp points it at the new folder
        // before the first load asks for Pictures.
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        file = fs::path(dir.filePath("settings.reg").toStdString());
    }

    // A new process's view of the file.
    AppSettings fresh()
    {
        AppSettings s;
        // The order matters: reset clears the language, the device and the storage folder, so it
        // must run before loadGeneral fills them from the file. The camera part stays at its
        // defaults until a test calls loadCamera.
        s.openProfile(file);
        s.reset();
        s.loadGeneral();
        return s;
    }

    void store(const std::string &key, const std::string &name, platform::registry::Value v)
    {
        Hive h(file);
        // Loading first keeps what earlier calls stored, so several values can be planted one
        // after another. They must be in place before fresh(), which reads the file when it opens
        // the profile.
        h.load();
        h.setValue(key, name, std::move(v));
        ASSERT_TRUE(h.save());
    }

    // QTemporaryDir deletes the folder and all in it when the fixture is destroyed.
    QTemporaryDir dir;
    QString pictures;
    fs::path file;
};

} // namespace

TEST_F(Settings, FreshProfileHasTheDefaults)
{
    AppSettings s = fresh();
    const auto &g = s.general;
    EXPECT_EQ(g.listId, -1);
    EXPECT_EQ(g.deviceId, -1);
    EXPECT_EQ(g.langId, 0);
    EXPECT_EQ(g.appLook, 32838);
    EXPECT_EQ(g.storage, pictures + "/Vireon 9.0 Files/Images/");
    EXPECT_TRUE(QDir(pictures).exists()) << "the pictures folder is made when missing";
    EXPECT_EQ(g.captureFileType, 1);
    EXPECT_TRUE(g.captureDonePrompt);
    EXPECT_EQ(g.mcapTimePrepare, 0);
    EXPECT_EQ(g.mcapTimeInterval, 3);
    EXPECT_EQ(g.mcapFileNum, 10);
    EXPECT_EQ(g.mcapFilePrefix, "MCAP_");
    EXPECT_TRUE(g.enableFullScreenMainMenu);
    EXPECT_EQ(int(g.rulerUnit), 5);
    EXPECT_EQ(int(g.gridUnit), 40);
    EXPECT_EQ(int(g.circleUnit), 40);
    EXPECT_EQ(g.markerColor, 3);

    // These ids are 7025 and 12290 in decimal, the form in which the round-trip test below finds
    // them in the key.
    s.loadCamera("Cam1", 0x1B71, 0x3002);
    const auto &c = s.camera;
    EXPECT_FALSE(c.mirror);
    EXPECT_FALSE(c.flip);
    for (int v : {c.brightness, c.contrast, c.hue, c.saturation, c.gamma, c.sharpness, c.redGain, c.greenGain,
                  c.blueGain, c.globalGain, c.denoise, c.colorMode, c.powerFrequency, c.postRed, c.postGreen,
                  c.postBlue, c.exposure, c.exposureTarget, c.onePush, c.whiteBalance})
        EXPECT_EQ(v, -1);
    EXPECT_EQ(c.autoExposure, 1);
    EXPECT_EQ(c.autoWhiteBalance, 1);
    EXPECT_EQ(c.previewWidth, 1024);
    EXPECT_EQ(c.previewHeight, 768);
    EXPECT_EQ(c.previewFormat, 6);
    EXPECT_EQ(c.stillWidth, 1024);
    EXPECT_EQ(c.stillHeight, 768);
}

TEST_F(Settings, GeneralRoundTripUnderTheRegistryNames)
{
    AppSettings s = fresh();
    auto &g = s.general;
    // Each value set here differs from its default, so a member missing from the field table would
    // come back as the default and fail the comparison. Each also lies within the limits of
    // sanitize, which would otherwise change it on loading.
    g.listId = 0;
    g.deviceId = 2;
    g.langId = 1031;
    g.appLook = 32840;
    g.storage = dir.filePath("captures/");
    g.captureFileType = 0;
    g.captureDonePrompt = false;
    g.mcapTimePrepare = 5;
    g.mcapTimeInterval = 7;
    g.mcapFileNum = 99;
    // The umlaut checks that the prefix survives the way through UTF-8 and back.
    g.mcapFilePrefix = "Probe_ü_";
    g.enableFullScreenMainMenu = false;
    g.rulerUnit = 9;
    g.gridUnit = 50;
    g.circleUnit = 60;
    g.markerColor = 7;
    ASSERT_TRUE(s.saveGeneral());

    AppSettings back = fresh();
    EXPECT_TRUE(back.general == g);

    Hive h(file);
    h.load();
    const std::string key = "Vireon\\Vireon 9.0\\General";
    EXPECT_EQ(h.dword(key, "LangID", 0), 1031u);
    EXPECT_EQ(h.dword(key, "DeviceID", 0), 2u);
    // The fallback 9 is neither 0 nor 1, so a missing entry cannot pass for a stored false.
    EXPECT_EQ(h.dword(key, "CaptureDonePrompt", 9), 0u);
    EXPECT_EQ(h.dword(key, "bEnableFullScreenMainMenu", 9), 0u);
    EXPECT_EQ(h.dword(key, "MarkerColor", 0), 7u);
    EXPECT_EQ(h.string(key, "MCapFilePrefix", ""), "Probe_ü_");
    EXPECT_EQ(h.string(key, "Storage", ""), g.storage.toStdString());
    // Thirteen table rows plus LangID, Storage and MCapFilePrefix make 16; a new general setting
    // changes this number.
    EXPECT_EQ(h.valueNames(key).size(), 16u) << "every general value, nothing else";
}

TEST_F(Settings, CameraRoundTripAndOnePushIsNotStored)
{
    AppSettings s = fresh();
    s.loadCamera("Cam1", 7025, 12290);
    auto &c = s.camera;
    c.mirror = true;
    c.brightness = 10;
    c.redGain = 200;
    c.powerFrequency = 2;
    c.autoExposure = 0;
    c.exposure = 1234;
    // Set on purpose so that the reload can show it was dropped: the expected record below differs
    // from the saved one in this member alone.
    c.onePush = 1;
    c.whiteBalance = 5000;
    c.previewWidth = 1920;
    c.previewHeight = 1080;
    c.previewFormat = 20;
    c.stillWidth = 2592;
    c.stillHeight = 1944;
    ASSERT_TRUE(s.saveCamera());

    AppSettings back = fresh();
    back.loadCamera("Cam1", 7025, 12290);
    AppCameraSettings expected = c;
    expected.onePush = -1;
    EXPECT_TRUE(back.camera == expected);

    Hive h(file);
    h.load();
    const std::string key = "Vireon\\Vireon 9.0\\Camera\\Cam1#7025#12290";
    ASSERT_TRUE(h.keyExists(key));
    EXPECT_EQ(h.dword(key, "Mirror", 9), 1u);
    EXPECT_EQ(h.dword(key, "Expsure", 0), 1234u);
    EXPECT_EQ(h.dword(key, "bAutoExpsure", 9), 0u);
    EXPECT_EQ(h.dword(key, "Contrast", 0), 0xFFFFFFFFu) << "-1 is stored as the DWORD it is";
    // One value for each row of the camera table; storing onePush would make it 29.
    EXPECT_EQ(h.valueNames(key).size(), 28u);
}

TEST_F(Settings, CamerasWithOtherIdsKeepTheirOwnValues)
{
    AppSettings s = fresh();
    s.loadCamera("Cam1", 1, 2);
    s.camera.brightness = 11;
    s.saveCamera();
    s.loadCamera("Cam1", 1, 3);
    EXPECT_EQ(s.camera.brightness, -1) << "another product id starts from defaults";
    s.camera.brightness = 22;
    s.saveCamera();
    // Going back to the first id after saving 22 under the second proves that the sections are
    // separate and that the load replaces the value in memory.
    s.loadCamera("Cam1", 1, 2);
    EXPECT_EQ(s.camera.brightness, 11) << "the same model on another port shares its values";
    s.loadCamera("Cam1", 1, 3);
    EXPECT_EQ(s.camera.brightness, 22);
}

TEST_F(Settings, LoadCameraResetsWhatTheSectionLacks)
{
    store("Vireon\\Vireon 9.0\\Camera\\Cam2#1#1", "Hue", uint32_t(4));
    AppSettings s = fresh();
    // These leftovers stand for a camera used before. The section holds just Hue, so contrast and
    // onePush must come back as -1 and not as what was set here.
    s.camera.contrast = 77;
    s.camera.onePush = 1;
    s.loadCamera("Cam2", 1, 1);
    EXPECT_EQ(s.camera.hue, 4);
    EXPECT_EQ(s.camera.contrast, -1);
    EXPECT_EQ(s.camera.onePush, -1);
}

TEST_F(Settings, EmptyStorageGivesTheDefaultFolderAgain)
{
    // The entry exists but is empty, which is a different case from the missing entry of a fresh
    // profile.
    store(AppSettings::kGeneralKey, "Storage", std::string());
    EXPECT_EQ(fresh().general.storage, pictures + "/Vireon 9.0 Files/Images/");
}

TEST_F(Settings, LongStringsAreCut)
{
    store(AppSettings::kGeneralKey, "MCapFilePrefix", std::string(1000, 'x'));
    EXPECT_EQ(fresh().general.mcapFilePrefix.size(), AppSettings::kMaxPath - 1);
}

// One case: the stored value, which may be of the wrong type, and what the load must make of it.
// The member pointer takes plain ints only, so the SharedInt spacings have a test of their own
// below.
struct OutOfRange {
    const char *name;
    platform::registry::Value stored;
    int expected;
    int AppGeneralSettings::*member;
};

class GeneralOutOfRange : public Settings, public ::testing::WithParamInterface<OutOfRange> {};

TEST_P(GeneralOutOfRange, IsReplaced)
{
    store(AppSettings::kGeneralKey, GetParam().name, GetParam().stored);
    AppSettings s = fresh();
    EXPECT_EQ(s.general.*GetParam().member, GetParam().expected);
}

// Negative numbers are given as the DWORD they are stored as: uint32_t(-7) is 0xFFFFFFF9, which
// the load reads as -7 and raises to -1. The cases at 32833, 32842 and 0 pin down that the limits
// themselves are accepted.
INSTANTIATE_TEST_SUITE_P(
    Values, GeneralOutOfRange,
    ::testing::Values(OutOfRange{"AppLook", uint32_t(32800), 32838, &AppGeneralSettings::appLook},
                      OutOfRange{"AppLook", uint32_t(32842), 32842, &AppGeneralSettings::appLook},
                      OutOfRange{"AppLook", uint32_t(32833), 32833, &AppGeneralSettings::appLook},
                      OutOfRange{"MarkerColor", uint32_t(8), 3, &AppGeneralSettings::markerColor},
                      OutOfRange{"MarkerColor", uint32_t(-1), 3, &AppGeneralSettings::markerColor},
                      OutOfRange{"MarkerColor", uint32_t(0), 0, &AppGeneralSettings::markerColor},
                      OutOfRange{"CaptureFileType", uint32_t(5), 1, &AppGeneralSettings::captureFileType},
                      OutOfRange{"CaptureFileType", uint32_t(0), 0, &AppGeneralSettings::captureFileType},
                      OutOfRange{"ListID", uint32_t(-7), -1, &AppGeneralSettings::listId},
                      OutOfRange{"DeviceID", uint32_t(-1), -1, &AppGeneralSettings::deviceId},
                      OutOfRange{"MCapFileNum", uint32_t(0), 10, &AppGeneralSettings::mcapFileNum},
                      OutOfRange{"MCapTimePrepare", uint32_t(-5), 0, &AppGeneralSettings::mcapTimePrepare},
                      OutOfRange{"MCapTimeInterval", uint32_t(-5), 3, &AppGeneralSettings::mcapTimeInterval},
                      // Wrong type: the default, as for a value that cannot be read.
                      OutOfRange{"MarkerColor", std::string("red"), 3, &AppGeneralSettings::markerColor},
                      OutOfRange{"ListID", uint64_t(2), -1, &AppGeneralSettings::listId}),
    [](const auto &info) {
        // Names repeat among the cases and GoogleTest wants unique ones, so the index is added:
        // AppLook_0, AppLook_1, AppLook_2.
        return std::string(info.param.name) + "_" + std::to_string(info.index);
    });

TEST_F(Settings, BooleansAreNormalisedAndSpacingsNeverZero)
{
    store(AppSettings::kGeneralKey, "CaptureDonePrompt", uint32_t(42));
    store(AppSettings::kGeneralKey, "RulerUnit", uint32_t(0));
    store(AppSettings::kGeneralKey, "GridUnit", uint32_t(-3));
    // The bit above the low 16 must be dropped, which leaves 0x0409.
    store(AppSettings::kGeneralKey, "LangID", uint32_t(0x10409));
    AppSettings s = fresh();
    EXPECT_TRUE(s.general.captureDonePrompt);
    EXPECT_EQ(int(s.general.rulerUnit), 5);
    EXPECT_EQ(int(s.general.gridUnit), 40);
    EXPECT_EQ(s.general.langId, 0x0409) << "a LANGID is 16 bits";
    // Saving after the load shows that the 42 planted above is written back as 1.
    s.saveGeneral();
    Hive h(file);
    h.load();
    EXPECT_EQ(h.dword(AppSettings::kGeneralKey, "CaptureDonePrompt", 0), 1u);
}

TEST_F(Settings, CameraSizesOfZeroOrLessGetTheDefaults)
{
    // cameraSection returns the path below the application key, so the key is put in front here as
    // loadCamera does.
    const std::string key = "Vireon\\Vireon 9.0\\" + AppSettings::cameraSection("C", 1, 1);
    // One bad half is enough to reset a size: the preview fails by its width, the still image by
    // its height.
    store(key, "PreviewWidth", uint32_t(0));
    store(key, "StillHeight", uint32_t(-1));
    store(key, "bAutoWhiteBalance", uint32_t(7));
    AppSettings s = fresh();
    s.loadCamera("C", 1, 1);
    EXPECT_EQ(s.camera.previewWidth, 1024);
    EXPECT_EQ(s.camera.previewHeight, 768);
    EXPECT_EQ(s.camera.stillWidth, 1024);
    EXPECT_EQ(s.camera.stillHeight, 768);
    EXPECT_EQ(s.camera.autoWhiteBalance, 1);
}

TEST_F(Settings, CameraSectionNames)
{
    EXPECT_EQ(AppSettings::cameraSection("Cam1", 7025, 12290), "Camera\\Cam1#7025#12290");
    EXPECT_EQ(AppSettings::cameraSection("A\\B", 1, 2), "Camera\\A_B#1#2") << "one key, not two";
}

TEST_F(Settings, DamagedFileGivesDefaultsAMessageAndIsKept)
{
    const std::string junk = "this is not a hive\n\x01\x02 [[[\n";
    {
        // The temporary stream closes at the end of the statement, so the junk is on disk before
        // the profile is opened.
        std::ofstream(file, std::ios::binary) << junk;
    }
    AppSettings s;
    // Capturing has to start before openProfile, because the load itself prints the warning.
    testing::internal::CaptureStderr();
    EXPECT_EQ(s.openProfile(file), LoadStatus::Damaged);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("damaged"), std::string::npos) << err;
    EXPECT_TRUE(s.profileMessage().contains("damaged"));
    s.loadGeneral();
    EXPECT_EQ(s.general.appLook, 32838);
    EXPECT_EQ(s.general.mcapFilePrefix, "MCAP_");

    // The user's file was moved aside, byte for byte, and saving does not touch it.
    s.general.markerColor = 5;
    ASSERT_TRUE(s.saveGeneral());
    // Counted after the save: exactly one file means that saving made no second copy. The rfind
    // call with position 0 is a test for the start of the name, so any ending is accepted.
    int asides = 0;
    for (const auto &e : fs::directory_iterator(file.parent_path()))
        if (e.path().filename().string().rfind("settings.reg.damaged", 0) == 0) {
            ++asides;
            EXPECT_EQ(readAll(e.path()), junk);
        }
    EXPECT_EQ(asides, 1);
    // A new open finds the file written by the save, with its marker colour of 5.
    EXPECT_EQ(fresh().general.markerColor, 5);
}

TEST_F(Settings, NoProfileMeansDefaultsAndFailedSaves)
{
    // No profile is opened, so the record has no hive at all.
    AppSettings s;
    s.loadGeneral();
    EXPECT_EQ(s.general.markerColor, 3);
    EXPECT_FALSE(s.saveGeneral());
    EXPECT_FALSE(s.saveCamera());
}

TEST_F(Settings, ResetClearsTheDeviceAndLanguage)
{
    AppSettings s = fresh();
    s.general.langId = 1031;
    s.general.listId = 0;
    s.camera.mirror = true;
    s.loadCamera("X", 1, 2);
    s.reset();
    EXPECT_EQ(s.general.langId, 0);
    EXPECT_EQ(s.general.listId, -1);
    EXPECT_TRUE(s.deviceName.isEmpty());
    EXPECT_EQ(s.vendorId, 0);
    EXPECT_FALSE(s.camera.mirror);
    // fresh() had filled in the default folder, so an empty value here is the work of reset.
    EXPECT_TRUE(s.general.storage.isEmpty());
}

TEST(SettingsRightToLeft, OnlyArabicPrimaryLanguage)
{
    AppSettings s;
    // Only the low ten bits count: 0x3801 & 0x3FF is 1, as for 0x0401, so both are right to left,
    // while 0x0804 gives 4.
    for (auto [lang, rtl] : {std::pair{0x0401, true}, {0x3801, true}, {0x0409, false}, {0x0804, false}, {0, false}}) {
        s.general.langId = uint16_t(lang);
        EXPECT_EQ(s.rightToLeft(), rtl) << lang;
    }
}

// The frame thread reads the marker spacings while the UI thread sets them.
TEST(SettingsThreads, MarkerSpacingsAreSafeToReadFromAnotherThread)
{
    AppSettings s;
    std::atomic<bool> stop{false}, started{false};
    long sum = 0;
    std::thread reader([&] {
        started = true;
        // The body runs before the test of stop, so at least one sum is taken even if the writer
        // finishes early.
        do
            sum += s.general.rulerUnit + s.general.gridUnit + s.general.circleUnit;
        while (!stop.load());
    });
    // Waiting for the reader keeps the loop below from ending before the other thread has begun.
    while (!started.load())
        std::this_thread::yield();
    for (int i = 1; i < 20000; ++i) {
        s.general.rulerUnit = i;
        s.general.gridUnit = i;
        // Copying the part out and back runs SharedInt's copy operations while the other thread
        // reads, as happens when an edited copy is assigned to the live record.
        AppGeneralSettings copy = s.general;
        s.general = copy;
    }
    stop = true;
    // sum is a plain long, so it may be read only after the join. The spacings never fall below 1
    // here, so one pass is enough to make it positive.
    reader.join();
    EXPECT_GT(sum, 0);
}

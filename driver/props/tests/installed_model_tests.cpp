// The shipped model descriptions, installed as a user would, drive a real
// device start on the simulated camera: the sensor subtree, the frame
// entries, the registry ranges and the settings kept across restarts.

#include "../../config/tests/fixture.h"

#include "nivcam/config/hive_location.h"
#include "nivcam/config/model_description.h"
#include "nivcam/nivcam.h"
#include "nivcam/props/filter_properties.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace nivcam;

namespace {

// Gives every test its own configuration folder, puts a model description into it and opens the
// simulated camera from there.
class InstalledModel : public ::testing::Test {
protected:
    nivcam::testing::TempHive scratch; // its folder is the config dir

    void SetUp() override
    {
        setenv(kConfigDirEnv, scratch.dir.c_str(), 1);
        // An inherited hive path must not lead the device away from the scratch folder.
        unsetenv(kHiveEnv);
    }
    void TearDown() override { unsetenv(kConfigDirEnv); }

    void install(const char *file)
    {
        // The models are found relative to the test data folder, so this variable has to be set.
        const char *root = std::getenv("VIREON_TEST_DATA");
        ASSERT_TRUE(root);
        std::ifstream in(std::filesystem::path(root) / ".." / "config" / "models" / file);
        std::stringstream text;
        text << in.rdbuf();
        ModelDescription m;
        std::string error;
        ASSERT_TRUE(ParseModelDescription(text.str(), m, error)) << error;
        // The hive is chosen by vendor and product id, so start() needs the same product id as the
        // installed model. The save below matters because the device gets the settings through the
        // file, not through this object.
        platform::registry::Hive hive(DeviceHivePath(m.vid, m.pid));
        hive.load();
        InstallModel(m, hive, false);
        ASSERT_TRUE(hive.save()) << hive.errorString();
    }

    std::unique_ptr<CameraDevice> start(uint16_t pid)
    {
        OpenOptions o;
        o.sim.idProduct = pid;
        std::unique_ptr<CameraDevice> device;
        EXPECT_EQ(OpenCamera(o, device), STATUS_SUCCESS);
        // EXPECT rather than ASSERT, since ASSERT needs a function returning void. After a failed
        // open the result may be null, which is why callers test the pointer.
        if (device)
            EXPECT_EQ(device->Start(), STATUS_SUCCESS);
        return device;
    }
};

} // namespace

TEST_F(InstalledModel, SensorModelStartsFromItsSubtree)
{
    install("nivaro-sim-mi1320.model");
    auto device = start(0x0301);
    ASSERT_TRUE(device && device->Sensors() && device->Properties());
    EXPECT_EQ(device->Sensors()->SensorInfo().name, "MI1320");
    EXPECT_EQ(device->Sensors()->FrameEntries().size(), 4u);
    auto *pa = device->Properties()->Find<VideoProcAmpProvider>();
    ASSERT_TRUE(pa);
    auto b = pa->Control(KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS);
    ASSERT_TRUE(b);
    // Shows that the limits of -64 and 64 come from the installed description and not from the
    // camera.
    EXPECT_TRUE(b->fromRegistry);
    EXPECT_EQ(b->range.minimum, -64);
    EXPECT_EQ(b->range.maximum, 64);
    ASSERT_TRUE(device->Exposure());
    EXPECT_TRUE(device->Exposure()->Enabled());

    // A setting made now is there at the next start.
    ASSERT_EQ(pa->SetValue(KSPROPERTY_VIDEOPROCAMP_CONTRAST, 50, KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL), STATUS_SUCCESS);
    // The first device is gone before the second opens, so the 50 read back must have come through
    // the stored settings.
    device.reset();
    device = start(0x0301);
    ASSERT_TRUE(device && device->Properties());
    int32_t v = 0;
    uint32_t flags = 0;
    ASSERT_EQ(device->Properties()->Find<VideoProcAmpProvider>()->GetValue(KSPROPERTY_VIDEOPROCAMP_CONTRAST, v, flags),
              STATUS_SUCCESS);
    EXPECT_EQ(v, 50);
}

// Here the description leaves the ranges to the camera, and the first start writes them into the
// hive.
TEST_F(InstalledModel, GenericModelStoresTheCamerasRangesOnce)
{
    install("generic-uvc.model");
    auto device = start(0x0100);
    ASSERT_TRUE(device && device->Sensors());
    EXPECT_EQ(device->Sensors()->SensorInfo().name, "UVC");
    // Closed first, so that the hive is read from disk after the device has finished with it.
    device.reset();
    platform::registry::Hive hive(DeviceHivePath(0x2F5A, 0x0100));
    ASSERT_EQ(hive.load(), platform::registry::LoadStatus::Loaded);
    // The fallback of 9 tells a missing value from a stored 0.
    EXPECT_EQ(hive.dword("Settings", "FirstTime", 9), 0u);
    PropertyRecord r;
    EXPECT_EQ(ParsePropertyRecord(hive.binary("ChipConfig\\Sensor\\UVC\\PropertySettings\\VideoCam", "BrightnessDefault"), r),
              STATUS_SUCCESS);
}

// The property code over the real USB link to the simulated Nivaro camera:
// class requests, registers and the serial-bus sensor as the chip answers
// them.

#include "props_fixture.h"

#include "nivcam/device/usb_link.h"
#include "nivcam/props/filter_properties.h"
#include "nivcam/sim/sim_device.h"

#include <gtest/gtest.h>

using namespace nivcam;
using nivcam::testing::TempHive;

namespace {

// Runs the same object stack as PropsDevice, but over the USB link instead of the chip model. The
// link is constructed from device, so device has to be declared before it.
struct SimProps : nivcam::testing::PropsStack {
    sim::SimNivaroDevice device;
    UsbLink link{device};
    TempHive hive;
    std::unique_ptr<AutoExposure> ae;

    explicit SimProps(sim::SimOptions options = {}) : device(options) {}

    // The link is configured first because build() already talks to the chip to identify the
    // sensor. On failure nothing is built and dispatcher and ae stay null, so callers must assert
    // success before using them.
    NTSTATUS start(uint32_t workMode)
    {
        if (NTSTATUS s = link.Configure(workMode, hive.dir); !NT_SUCCESS(s))
            return s;
        build(link, *hive.registry, workMode, 52, true);
        ae = CreateAutoExposure(*ctx, *dispatcher);
        return STATUS_SUCCESS;
    }

    NTSTATUS privateSet(uint32_t subId, uint32_t value)
    {
        // The value goes at offset 24 and the sub-item at 32. The operation at 28 stays 0, and so
        // do the 24 header bytes, since the set, id and flags travel in the request structure.
        std::vector<uint8_t> b(40, 0);
        storeLe32(b.data() + 24, value);
        storeLe32(b.data() + 32, subId);
        PropertyRequest r{{PROPSETID_NIVCAM_PRIVATE, 1, KSPROPERTY_TYPE_SET}, b.data(), 40, 0};
        return dispatcher->Dispatch(r);
    }
};

} // namespace

TEST(OnSimulatedDevice, IdentifiesEachSensor)
{
    // The last case has no sensor on the bus and still yields a name, so MI2020 alone does not
    // prove that a sensor answered.
    const std::pair<sim::SimSensor, const char *> cases[] = {{sim::SimSensor::MI1320, "MI1320"},
                                                             {sim::SimSensor::MI360, "MI360"},
                                                             {sim::SimSensor::OV9655, "OV9655"},
                                                             {sim::SimSensor::MI1325, "MI1325"},
                                                             {sim::SimSensor::None, "MI2020"}};
    for (auto [sensor, name] : cases) {
        sim::SimOptions o;
        o.sensor = sensor;
        SimProps p(o);
        ASSERT_EQ(p.start(1), STATUS_SUCCESS);
        EXPECT_EQ(p.config->SensorInfo().name, name);
    }
}

TEST(OnSimulatedDevice, ProcAmpRangesComeFromTheProcessingUnit)
{
    SimProps p;
    ASSERT_EQ(p.start(0), STATUS_SUCCESS);
    auto *pa = p.dispatcher->Find<VideoProcAmpProvider>();
    auto b = pa->Control(KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS);
    ASSERT_TRUE(b);
    EXPECT_LT(b->range.minimum, b->range.maximum);
    // One step above the default makes the write visible; the cap keeps the target legal if the
    // default already sits at the maximum.
    int32_t target = std::min(b->range.maximum, b->range.defaultValue + b->range.stepping);
    ASSERT_EQ(pa->SetValue(KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, target, KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL),
              STATUS_SUCCESS);
    EXPECT_EQ(p.device.ProcessingUnitValue(0x02), target);
    // Stored once with the user's value, as the next start finds it.
    PropertyRecord stored;
    ASSERT_EQ(ParsePropertyRecord(p.hive.hive->binary("ChipConfig\\Sensor\\UVC\\PropertySettings\\VideoCam",
                                                      "BrightnessDefault"),
                                  stored),
              STATUS_SUCCESS);
    EXPECT_EQ(stored.current, target);
}

TEST(OnSimulatedDevice, WhiteBalanceSequenceReachesTheChip)
{
    SimProps p;
    ASSERT_EQ(p.start(1), STATUS_SUCCESS);
    // Sub-item 13 with value 1 must leave all three gain registers at 0x40. For 0xB847 only bit
    // 0x10 is checked, so its other bits may hold anything.
    ASSERT_EQ(p.privateSet(13, 1), STATUS_SUCCESS);
    EXPECT_EQ(p.device.Register(0xB82D), 0x40);
    EXPECT_EQ(p.device.Register(0xB82E), 0x40);
    EXPECT_EQ(p.device.Register(0xB82F), 0x40);
    EXPECT_EQ(p.device.Register(0xB8B1), 0x91);
    EXPECT_TRUE(p.device.Register(0xB847) & 0x10);
    ASSERT_EQ(p.privateSet(10, 0x55), STATUS_SUCCESS);
    EXPECT_EQ(p.device.Register(0xB82D), 0x55);
}

TEST(OnSimulatedDevice, AutoExposureConvergesWithoutHunting)
{
    for (uint8_t scene : {20, 45, 100}) {
        SimProps p;
        // Set before start() so that the objects built there already find it in the hive.
        p.hive.set("Settings\\EnableAE", uint32_t(1));
        ASSERT_EQ(p.start(1), STATUS_SUCCESS);
        p.device.SetSceneBrightness(scene);
        ASSERT_EQ(p.ae->LoadParameters(), STATUS_SUCCESS);
        const AeParameters &ap = p.ae->Parameters();
        int inBandAt = -1, changesAfter = 0;
        uint32_t lastGain = p.ae->GainIndex();
        for (int f = 0; f < 200; ++f) {
            p.ae->Step();
            uint8_t lum = 0;
            ASSERT_EQ(p.link.ReadRegister(0xB91B, lum), STATUS_SUCCESS);
            // Remembers only the first frame whose luminance lies within target plus or minus
            // tolerance.
            if (inBandAt < 0 && lum >= ap.target - ap.tolerance && lum <= ap.target + ap.tolerance)
                inBandAt = f;
            // Gain changes are tolerated for holdFrames + 1 frames after first entering the band.
            // If that happens at frame 12 with holdFrames 3, changes count from frame 17 on.
            if (p.ae->GainIndex() != lastGain && inBandAt >= 0 && f > inBandAt + ap.holdFrames + 1)
                ++changesAfter;
            lastGain = p.ae->GainIndex();
        }
        // Read again after the loop: having been in the band once is not enough, the exposure must
        // also end there.
        uint8_t lum = 0;
        ASSERT_EQ(p.link.ReadRegister(0xB91B, lum), STATUS_SUCCESS);
        EXPECT_GE(inBandAt, 0) << "scene " << int(scene) << " ended at " << int(lum);
        EXPECT_EQ(changesAfter, 0) << "scene " << int(scene);
        EXPECT_NEAR(lum, ap.target, ap.tolerance) << "scene " << int(scene);
    }
}

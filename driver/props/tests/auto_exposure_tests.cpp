/*
 * Runs the auto-exposure controller against a simulated camera chip and checks how it regulates,
 * which registers it touches and how it reads its stored settings. Tests write hive values first
 * and then call start(), create the controller, load its parameters and step it. The closed-loop
 * tests hand a SceneModel to run(), which alternates one scene frame with one Step() and condenses
 * the behaviour into an AeRun. The others fix the luminance register by hand, so that single steps
 * have a predictable result. Chip, control values and controller share state, so a test can
 * compare what was asked, reported and written.
 */
#include "props_fixture.h"

#include <gtest/gtest.h>

using namespace nivcam;
using nivcam::testing::PropsDevice;
using nivcam::testing::SceneModel;

namespace {

// A run that never gets into the band keeps framesToBand at -1 and therefore changesAfter at 0, so
// a zero there means something only once framesToBand has been checked.
struct AeRun {
    int framesToBand = -1;  // first frame inside the band
    int changesAfter = 0;   // gain/exposure changes after that
    int reversals = 0;      // brighter-then-darker turns over the whole run
    uint8_t finalLuminance = 0;
};

// Runs the frame loop: the scene shows what was set one frame earlier.
AeRun run(PropsDevice &d, AutoExposure &ae, SceneModel &scene, int frames)
{
    AeRun r;
    const AeParameters &p = ae.Parameters();
    int lastDirection = 0;
    uint32_t lastGain = ae.GainIndex(), lastExposure = ae.ExposureLines();
    double lastLevel = scene.exact();
    for (int f = 0; f < frames; ++f) {
        // The frame comes before the step, so Step() regulates on a picture taken with the
        // settings of the previous round.
        scene.frame();
        ae.Step();
        uint8_t lum = scene.luminance();
        // Both ends belong to the band: target 110 with tolerance 10 accepts 100 to 120. Leaving
        // the band later does not reset the recorded frame.
        if (r.framesToBand < 0 && lum >= p.target - p.tolerance && lum <= p.target + p.tolerance)
            r.framesToBand = f;
        if (ae.GainIndex() != lastGain || ae.ExposureLines() != lastExposure) {
            // Changes just after arrival are forgiven. With the band first reached at frame 20 and
            // holdFrames at 2, a change up to frame 23 is ignored and one at frame 24 counts.
            if (r.framesToBand >= 0 && f > r.framesToBand + p.holdFrames + 1)
                ++r.changesAfter;
            double level = scene.exact();
            // The product of gain and exposure decides, not either one alone, so trading one for
            // the other is judged by its net effect. An unchanged level counts as darker.
            int direction = level > lastLevel ? 1 : -1;
            // lastDirection is 0 until the first change, which therefore cannot count as a
            // reversal. A turn either way counts after that.
            if (lastDirection && direction != lastDirection)
                ++r.reversals;
            lastDirection = direction;
            lastLevel = level;
            lastGain = ae.GainIndex();
            lastExposure = ae.ExposureLines();
        }
        r.finalLuminance = lum;
    }
    (void)d;
    return r;
}

struct SceneCase {
    const char *name;
    double radiance;
    uint32_t powerLine; // 0 off, 1 50 Hz, 2 60 Hz
    int maxFrames;      // to reach the band
};

// One instance per SceneCase; the case name becomes the suffix of the test name.
class Convergence : public ::testing::TestWithParam<SceneCase> {};

} // namespace

TEST_P(Convergence, ReachesTheBandAndStays)
{
    PropsDevice d(1);
    d.hive.set("Settings\\EnableAE", uint32_t(1));
    // The first two numbers give the band of 100 to 120 that the last checks spell out, and the
    // fourth caps the gain index at 15.
    d.hive.set(d.sensorKey() + "\\ISPSettings\\AEParm", EncodeAeParameters({110, 10, 0, 15, 1, 1000, 2, 12}));
    d.start(52);
    SceneModel scene(d.chip, GetParam().radiance);
    auto ae = CreateAutoExposure(*d.ctx, *d.dispatcher);
    ASSERT_TRUE(ae->Enabled());
    // Set before the first Step(), so the controller starts out with this power line. A change in
    // mid-run would rebase the exposure and disturb the counts.
    ASSERT_EQ(d.privateSet(7, GetParam().powerLine), STATUS_SUCCESS);
    ASSERT_EQ(ae->LoadParameters(), STATUS_SUCCESS);
    AeRun r = run(d, *ae, scene, 400);
    // Needed beside the upper limit below, because -1 would pass that one.
    EXPECT_GE(r.framesToBand, 0) << "never reached the band; ended at " << int(r.finalLuminance);
    EXPECT_LE(r.framesToBand, GetParam().maxFrames);
    EXPECT_EQ(r.changesAfter, 0) << "kept hunting after reaching the band";
    // One turn is allowed, for a single overshoot and the way back.
    EXPECT_LE(r.reversals, 1) << "oscillated";
    EXPECT_GE(r.finalLuminance, 100);
    EXPECT_LE(r.finalLuminance, 120);
    // What the object reports is what the chip holds.
    EXPECT_EQ(d.chip.sensorRegister(0xC8, kSensorShutterRegister), ae->ExposureLines());
    // The control value counts hundredths of a line: 120 lines are reported as 12000.
    EXPECT_EQ(d.values.Get(kCtrlExposureLevel), ae->ExposureLines() * 100);
}

// The darkest and the brightest radiance appear both with and without a power-line setting, so the
// loop has to settle under either. The frame limits stay well below the 400 frames that are run.
INSTANTIATE_TEST_SUITE_P(Scenes, Convergence,
                         ::testing::Values(SceneCase{"Dim", 3.0, 1, 200}, SceneCase{"DimNoFlicker", 3.0, 0, 200},
                                           SceneCase{"Indoor", 30.0, 1, 120}, SceneCase{"Lab", 60.0, 2, 120},
                                           SceneCase{"Bright", 400.0, 1, 150},
                                           SceneCase{"Clipped", 6000.0, 0, 200},
                                           SceneCase{"ClippedFlicker", 6000.0, 1, 200}),
                         [](const auto &info) { return std::string(info.param.name); });

// No AEParm is stored here, so the loop runs on default parameters.
TEST(AutoExposure, FollowsAChangeOfScene)
{
    PropsDevice d(1);
    d.hive.set("Settings\\EnableAE", uint32_t(1));
    d.start(52);
    SceneModel scene(d.chip, 30.0);
    auto ae = CreateAutoExposure(*d.ctx, *d.dispatcher);
    ae->LoadParameters();
    AeRun first = run(d, *ae, scene, 200);
    ASSERT_GE(first.framesToBand, 0);
    scene.setRadiance(120.0); // the lamp turned up
    // The controller goes on from the gain and exposure of the first run, while the counters start
    // afresh and measure from the change of radiance.
    AeRun second = run(d, *ae, scene, 300);
    EXPECT_GE(second.framesToBand, 0);
    EXPECT_EQ(second.changesAfter, 0);
    EXPECT_LE(second.reversals, 1);
}

// After start(38) the luminance comes from 0xB895, whereas the tests using start(52) feed 0xB91B.
TEST(AutoExposure, UsesTheChipsRegisters)
{
    PropsDevice d(1);
    d.hive.set("Settings\\EnableAE", uint32_t(1));
    d.start(38);
    auto ae = CreateAutoExposure(*d.ctx, *d.dispatcher);
    EXPECT_EQ(ae->LuminanceRegister(), 0xB895);
    EXPECT_EQ(ae->GainRegister(), 0xB826);
    EXPECT_EQ(ae->GainRangeRegister(), 0xB827);
    // 0xE3 is 1110 0011, which has bits 2 to 4 clear and the others set. The range field can
    // change while a lost neighbour bit would show.
    d.chip.setRegister(0xB827, 0xE3); // bits outside 2..4 stay
    d.chip.setRegister(0xB895, 10);   // dark
    ae->LoadParameters();
    ae->Step(); // first step learns the power-line value and raises the gain
    EXPECT_EQ(ae->GainIndex(), 1u);
    // Gain index 1 stands for 18 sixteenths, and the register counts in thirty-seconds, hence 36.
    EXPECT_EQ(d.chip.registerValue(0xB826), 36); // 18/16 in 1/32
    EXPECT_EQ(d.chip.registerValue(0xB827) & 0xE3, 0xE3);
}

TEST(AutoExposure, DisabledOrNotLoadedDoesNothing)
{
    {
        PropsDevice d(1);
        d.start(52);
        auto ae = CreateAutoExposure(*d.ctx, *d.dispatcher);
        EXPECT_FALSE(ae->Enabled()); // "EnableAE" missing
        ae->LoadParameters();
        // Cleared after loading, so that a write found below can only come from Step().
        d.chip.clearWrites();
        ae->Step();
        EXPECT_TRUE(d.chip.writes().empty());
    }
    PropsDevice d(1);
    d.hive.set("Settings\\EnableAE", uint32_t(1));
    d.start(52);
    auto ae = CreateAutoExposure(*d.ctx, *d.dispatcher);
    d.chip.clearWrites();
    ae->Step(); // parameters not loaded yet
    EXPECT_TRUE(d.chip.writes().empty());
    EXPECT_FALSE(ae->Loaded());
}

// The third step brings the counter to 0 but is itself still skipped; the fourth is the first to
// react to the dark reading of 10.
TEST(AutoExposure, HoldOffSkipsSteps)
{
    PropsDevice d(1);
    d.hive.set("Settings\\EnableAE", uint32_t(1));
    d.start(52);
    d.chip.setRegister(0xB91B, 10);
    auto ae = CreateAutoExposure(*d.ctx, *d.dispatcher);
    ae->LoadParameters();
    ae->SetHoldOff(3);
    for (int i = 0; i < 3; ++i)
        ae->Step();
    EXPECT_EQ(ae->HoldOff(), 0u);
    EXPECT_EQ(ae->GainIndex(), 0u);
    ae->Step();
    EXPECT_EQ(ae->GainIndex(), 1u);
}

TEST(AutoExposure, ManualModeRaisesKey400To100)
{
    PropsDevice d(1);
    d.hive.set("Settings\\EnableAE", uint32_t(1));
    // The MANUAL flag in the stored default makes Step() pass the exposure level on to the sensor
    // instead of regulating it.
    d.hive.set(d.sensorKey() + "\\PropertySettings\\CameraCtrl\\ExposureDefault",
               EncodePropertyRecord({1, -6, -11, -2, -6, KSPROPERTY_CAMERACONTROL_FLAGS_MANUAL}));
    d.start(52);
    auto ae = CreateAutoExposure(*d.ctx, *d.dispatcher);
    ae->LoadParameters();
    ae->Step(); // learns the power line
    // 40 is below one line, so the value itself is raised to 100 and the sensor gets 100 / 100 =
    // 1. Further down, 45000 / 100 gives 450.
    d.values.Set(kCtrlExposureLevel, 40);
    ae->Step();
    EXPECT_EQ(d.values.Get(kCtrlExposureLevel), 100u);
    EXPECT_EQ(d.sensor->Exposure(), 1u);
    d.values.Set(kCtrlExposureLevel, 45000);
    ae->Step();
    EXPECT_EQ(d.sensor->Exposure(), 450u);
}

TEST(AutoExposure, PowerLineChangeRebasesOnUnitsOf150)
{
    PropsDevice d(1);
    d.hive.set("Settings\\EnableAE", uint32_t(1));
    d.start(52);
    d.chip.setRegister(0xB91B, 110); // in band: no other change
    auto ae = CreateAutoExposure(*d.ctx, *d.dispatcher);
    // Written before LoadParameters(), so the controller begins at 12000 / 100 = 120 lines.
    d.values.Set(kCtrlExposureLevel, 12000); // 120 lines
    ae->LoadParameters();
    ae->Step(); // learns 50 Hz
    EXPECT_EQ(ae->ExposureLines(), 120u);
    ASSERT_EQ(d.privateSet(7, 2), STATUS_SUCCESS);
    ae->Step();
    EXPECT_EQ(ae->ExposureLines(), 150u); // below 151 becomes 150
    // A rebase starts the settling pause, here with its default length because no TAeParam is
    // stored.
    EXPECT_EQ(ae->HoldOff(), TimedAeParameters{}.settleFrames);
    EXPECT_EQ(d.values.Get(kCtrlExposureLevel), 15000u);
}

TEST(AutoExposure, RebaseUnitFromTheModel)
{
    PropsDevice d(1);
    d.hive.set("Settings\\EnableAE", uint32_t(1));
    // Three little-endian 16-bit words: the 50 Hz period comes first and the 60 Hz period second,
    // both in lines.
    Bytes timing;
    appendLe16(timing, 150);
    appendLe16(timing, 125);
    appendLe16(timing, 0);
    d.hive.set(d.sensorKey() + "\\ISPSettings\\TAeParam", timing);
    d.start(52);
    d.chip.setRegister(0xB91B, 110);
    auto ae = CreateAutoExposure(*d.ctx, *d.dispatcher);
    d.values.Set(kCtrlExposureLevel, 40000); // 400 lines
    ae->LoadParameters();
    ae->Step();
    ASSERT_EQ(d.privateSet(7, 2), STATUS_SUCCESS); // 60 Hz: periods of 125
    ae->Step();
    // 400 / 125 is 3.2, so three whole periods remain: 3 * 125 = 375. Going back to 50 Hz, 375 /
    // 150 is 2.5 and becomes 2 * 150 = 300.
    EXPECT_EQ(ae->ExposureLines(), 375u);
    ASSERT_EQ(d.privateSet(7, 1), STATUS_SUCCESS); // 50 Hz: periods of 150
    ae->Step();
    EXPECT_EQ(ae->ExposureLines(), 300u);
}

TEST(AutoExposure, MalformedParametersFallBack)
{
    PropsDevice d(1);
    d.hive.set("Settings\\EnableAE", uint32_t(1));
    d.hive.set(d.sensorKey() + "\\ISPSettings\\AEParm", platform::registry::Binary{120});       // too short
    d.hive.set(d.sensorKey() + "\\ISPSettings\\SnrGain_Param", platform::registry::Binary{5, 1}); // count lies
    // Six bytes is the proper length, but both periods are zero. Loading has to succeed
    // regardless.
    d.hive.set(d.sensorKey() + "\\ISPSettings\\TAeParam", platform::registry::Binary{0, 0, 0, 0, 0, 0});
    d.start(52);
    auto ae = CreateAutoExposure(*d.ctx, *d.dispatcher);
    ASSERT_EQ(ae->LoadParameters(), STATUS_SUCCESS);
    EXPECT_EQ(ae->Parameters().target, AeParameters{}.target);
    EXPECT_EQ(ae->Parameters().maxGainIndex, 15);
}

TEST(AutoExposure, GainIndexLimitedToTheTable)
{
    PropsDevice d(1);
    d.hive.set("Settings\\EnableAE", uint32_t(1));
    d.hive.set(d.sensorKey() + "\\ISPSettings\\AEParm", EncodeAeParameters({110, 10, 0, 200, 1, 1000, 2, 12}));
    d.hive.set(d.sensorKey() + "\\ISPSettings\\SnrGain_Param", EncodeSensorGainTable({{16, 32, 64}}));
    d.start(52);
    d.chip.setRegister(0xB91B, 1);
    auto ae = CreateAutoExposure(*d.ctx, *d.dispatcher);
    ae->LoadParameters();
    // Three table entries end at index 2, which overrides the 200 in the stored record.
    EXPECT_EQ(ae->Parameters().maxGainIndex, 2);
    for (int i = 0; i < 100; ++i) {
        // Clears the pause left by an earlier change, so that all 100 steps can act.
        ae->SetHoldOff(0);
        ae->Step();
    }
    EXPECT_EQ(ae->GainIndex(), 2u);
    // Six periods of 150 lines make 900; a seventh would give 1050, above the limit of 1000.
    EXPECT_EQ(ae->ExposureLines(), 900u); // whole 50 Hz periods up to the limit
}

// Input gains are in sixteenths and the mantissa in thirty-seconds, so 16 becomes 32 and 90
// becomes 180. For 1000 the doubled value 2000 does not fit a byte; halved three times it is 250,
// with range 3.
TEST(GainEncoding, MantissaAndRange)
{
    uint8_t m = 0, r = 0;
    EncodeGain(16, m, r);
    EXPECT_EQ(m, 0x20); // unity
    EXPECT_EQ(r, 0);
    EncodeGain(90, m, r);
    EXPECT_EQ(m, 180);
    EXPECT_EQ(r, 0);
    EncodeGain(1000, m, r);
    EXPECT_EQ(r, 3);
    // DecodeGain16 expects the range where the register holds it, from bit 2 up, hence the shift.
    EXPECT_EQ(DecodeGain16(m, uint8_t(r << 2)), 1000u);
}

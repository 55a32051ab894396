/*
 * Sends property requests to a dispatcher built over a chip model and a temporary hive, then
 * checks the returned bytes, the chip's controls and registers, and the stored records. start()
 * builds the sensor, context and providers, so hive records and topology changes that should shape
 * them go in first. Calling start() again on the same device keeps hive and chip and so acts as a
 * restart. request() fills the 24-byte header; for ranged controls the value follows at offset 24
 * and the flags at 28.
 */
#include "props_fixture.h"

#include <gtest/gtest.h>

using namespace nivcam;
using nivcam::testing::PropsDevice;
using nivcam::testing::UnitControl;

namespace {

// The header bytes stay zero here because request() writes them. Negative values are stored as
// their two's complement bits, so -5 becomes 0xFFFFFFFB.
std::vector<uint8_t> ranged(int32_t value = 0, uint32_t flags = KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL)
{
    std::vector<uint8_t> b(kRangedValueSize, 0);
    storeLe32(b.data() + 24, static_cast<uint32_t>(value));
    storeLe32(b.data() + 28, flags);
    return b;
}

// Writes straight to the hive, bypassing the providers; call it before start() for the record to
// shape the ranges.
void storeRecord(PropsDevice &d, const std::string &key, const char *name, PropertyRecord r)
{
    d.hive.hive->setValue(key, name, EncodePropertyRecord(r));
}

// A record that does not parse fails the test but does not stop it, so the caller then compares
// whatever r holds.
PropertyRecord readRecord(PropsDevice &d, const std::string &key, const char *name)
{
    PropertyRecord r;
    EXPECT_EQ(ParsePropertyRecord(d.hive.hive->binary(key, name), r), STATUS_SUCCESS) << key << "\\" << name;
    return r;
}

} // namespace

TEST(Dispatcher, SetsInOrderAndUnknownSet)
{
    PropsDevice d;
    d.start();
    // Vector equality checks the order as well as the members.
    EXPECT_EQ(d.dispatcher->Sets(),
              (std::vector<Guid>{PROPSETID_VIDCAP_DROPPEDFRAMES, PROPSETID_VIDCAP_CAMERACONTROL,
                                 PROPSETID_VIDCAP_VIDEOPROCAMP, PROPSETID_NIVCAM_PRIVATE,
                                 PROPSETID_VIDCAP_VIDEOCONTROL, PROPSETID_NIVCAM_FURTHER}));
    auto b = ranged();
    EXPECT_EQ(d.request(guid("{00000000-0000-0000-0000-000000000001}"), 0, KSPROPERTY_TYPE_GET, b), STATUS_NOT_FOUND);
    // This set is registered, so its requests answer E_NOTIMPL rather than the STATUS_NOT_FOUND of
    // an unknown set.
    for (uint32_t flags : {KSPROPERTY_TYPE_GET, KSPROPERTY_TYPE_SET, KSPROPERTY_TYPE_BASICSUPPORT})
        EXPECT_EQ(d.request(PROPSETID_NIVCAM_FURTHER, 3, flags, b), E_NOTIMPL);
}

// Work mode 1: the sensor's registry records give the ranges; a control
// without a record is read from the processing unit.
TEST(VideoProcAmp, RangesFromRegistryThenDevice)
{
    PropsDevice d(1);
    std::string key = d.sensorKey() + "\\PropertySettings\\VideoCam";
    // The range -20 to 20 is narrower than the -64 to 64 the device reports for brightness, so the
    // source of the range can be told apart.
    storeRecord(d, key, "BrightnessDefault", {2, 10, -20, 20, 10, KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL});
    d.start();
    auto *pa = d.dispatcher->Find<VideoProcAmpProvider>();
    ASSERT_TRUE(pa);
    auto b = pa->Control(KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->fromRegistry);
    EXPECT_EQ(b->range, (PropertyRecord{2, 10, -20, 20, 10, KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL}));
    // The stored current value was applied to the device.
    EXPECT_EQ(d.chip.processingControl(0x02).current, 10);
    // No contrast record was stored, so 0 to 95 with default 32 has to come from the device.
    auto c = pa->Control(KSPROPERTY_VIDEOPROCAMP_CONTRAST);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->fromRegistry);
    EXPECT_EQ(c->range.minimum, 0);
    EXPECT_EQ(c->range.maximum, 95);
    EXPECT_EQ(c->range.defaultValue, 32);
    // Hue is signed on the wire.
    auto h = pa->Control(KSPROPERTY_VIDEOPROCAMP_HUE);
    ASSERT_TRUE(h);
    // Read as an unsigned 16-bit number, -2000 would come out as 63536.
    EXPECT_EQ(h->range.minimum, -2000);
}

TEST(VideoProcAmp, ControlsOutsideTheBitmapAreNotOffered)
{
    PropsDevice d(1);
    // The bitmap is changed before start() builds the provider from it.
    d.chip.topology().processingUnitControls &= ~(1u << 2); // no hue
    d.start();
    auto b = ranged();
    EXPECT_EQ(d.request(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_HUE, KSPROPERTY_TYPE_GET, b),
              STATUS_NOT_FOUND);
    // Digital multiplier is refused although the test leaves its bit as the model has it.
    EXPECT_EQ(d.request(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_DIGITAL_MULTIPLIER, KSPROPERTY_TYPE_GET, b),
              STATUS_NOT_FOUND);
}

// Work modes 0 and 130: ranges come from the device and are stored once.
TEST(VideoProcAmp, GenericModeStoresDeviceRangesOnce)
{
    PropsDevice d(0);
    d.start();
    // In work mode 0 the records live under the generic UVC key, not under the name of the sensor.
    std::string key = "ChipConfig\\Sensor\\UVC\\PropertySettings\\VideoCam";
    EXPECT_EQ(readRecord(d, key, "ContrastDefault"), (PropertyRecord{1, 32, 0, 95, 32, 2}));
    // The fallback of 9 distinguishes a stored 0 from a value that was never written.
    EXPECT_EQ(d.hive.hive->dword("Settings", "FirstTime", 9), 0u);

    // A later start does not store again.
    UnitControl c = d.chip.processingControl(0x03);
    // A changed device maximum makes a second store visible: the record must keep 95 while the
    // range in use follows the device to 50.
    c.maximum = 50;
    d.chip.setProcessingControl(0x03, c);
    d.start();
    EXPECT_EQ(readRecord(d, key, "ContrastDefault").maximum, 95);
    EXPECT_EQ(d.dispatcher->Find<VideoProcAmpProvider>()->Control(KSPROPERTY_VIDEOPROCAMP_CONTRAST)->range.maximum, 50);
}

TEST(VideoProcAmp, GetSetAndPersist)
{
    PropsDevice d(1);
    d.start();
    auto b = ranged(40);
    ASSERT_EQ(d.request(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_CONTRAST, KSPROPERTY_TYPE_SET, b),
              STATUS_SUCCESS);
    EXPECT_EQ(d.chip.processingControl(0x03).current, 40);
    // The buffer is cleared so that the 40 and the manual flag below can only come from the get.
    b = ranged(0, 0);
    ASSERT_EQ(d.request(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_CONTRAST, KSPROPERTY_TYPE_GET, b),
              STATUS_SUCCESS);
    EXPECT_EQ(loadLe32(b.data() + 24), 40u);
    EXPECT_EQ(loadLe32(b.data() + 28), KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL);
    EXPECT_EQ(d.lastReturned, kRangedValueSize);

    // Out of range: refused, nothing sent.
    d.chip.clearWrites();
    // One past the contrast maximum of 95.
    b = ranged(96);
    EXPECT_EQ(d.request(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_CONTRAST, KSPROPERTY_TYPE_SET, b),
              STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(d.chip.classRequests().empty());
    // Auto is refused where the control has no automatic mode.
    b = ranged(10, KSPROPERTY_VIDEOPROCAMP_FLAGS_AUTO);
    EXPECT_EQ(d.request(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_CONTRAST, KSPROPERTY_TYPE_SET, b),
              STATUS_INVALID_PARAMETER);

    // The setting survives a restart: the device is brought back to it.
    d.chip.setProcessingControl(0x03, {0, 95, 1, 32, 32, 2});
    d.start();
    EXPECT_EQ(d.chip.processingControl(0x03).current, 40);
    EXPECT_EQ(readRecord(d, d.sensorKey() + "\\PropertySettings\\VideoCam", "ContrastDefault").current, 40);
}

TEST(VideoProcAmp, WhiteBalanceAutoUsesTheCamerasAutoControl)
{
    PropsDevice d(1);
    d.start();
    auto *pa = d.dispatcher->Find<VideoProcAmpProvider>();
    auto wb = pa->Control(KSPROPERTY_VIDEOPROCAMP_WHITEBALANCE);
    ASSERT_TRUE(wb);
    // A bit test, since the capabilities may hold the manual flag as well.
    EXPECT_TRUE(wb->capabilities & KSPROPERTY_VIDEOPROCAMP_FLAGS_AUTO);
    // Gives the temperature control a known current value, so that an unwanted write during the
    // auto request would show.
    d.chip.setProcessingControl(0x0A, {2800, 6500, 1, 4600, 4600, 2});
    // The value 0 lies below the temperature minimum of 2800, yet the request succeeds: with the
    // auto flag the value is not applied.
    auto b = ranged(0, KSPROPERTY_VIDEOPROCAMP_FLAGS_AUTO);
    ASSERT_EQ(d.request(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_WHITEBALANCE, KSPROPERTY_TYPE_SET, b),
              STATUS_SUCCESS);
    EXPECT_EQ(d.chip.processingControl(0x0B).current, 1);
    EXPECT_EQ(d.chip.processingControl(0x0A).current, 4600); // left to the camera
    // Going back to manual has two effects to check: the camera's auto control is switched off and
    // the requested temperature is written.
    b = ranged(3000, KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL);
    ASSERT_EQ(d.request(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_WHITEBALANCE, KSPROPERTY_TYPE_SET, b),
              STATUS_SUCCESS);
    EXPECT_EQ(d.chip.processingControl(0x0B).current, 0);
    EXPECT_EQ(d.chip.processingControl(0x0A).current, 3000);
    b = ranged();
    d.request(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_WHITEBALANCE, KSPROPERTY_TYPE_GET, b);
    EXPECT_EQ(loadLe32(b.data() + 28), KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL);
}

TEST(VideoProcAmp, DeviceFailureIsReported)
{
    PropsDevice d(1);
    d.start();
    // Switched on only after start(), which itself needs class requests to read the ranges.
    // Passing STATUS_SUCCESS later ends the failures.
    d.chip.failClassRequests(STATUS_IO_TIMEOUT);
    auto b = ranged(40);
    EXPECT_EQ(d.request(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_CONTRAST, KSPROPERTY_TYPE_SET, b),
              STATUS_IO_TIMEOUT);
    d.chip.failClassRequests(STATUS_SUCCESS);
    b = ranged();
    d.request(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_CONTRAST, KSPROPERTY_TYPE_GET, b);
    EXPECT_EQ(loadLe32(b.data() + 24), 32u) << "a failed set changed the value";
}

TEST(VideoProcAmp, SizeQueriesAndBasicSupport)
{
    PropsDevice d(1);
    d.start();
    // request() passes an empty buffer as a null pointer with length 0. This is a size query: the
    // answer is STATUS_BUFFER_OVERFLOW with the needed size in returned.
    std::vector<uint8_t> none;
    EXPECT_EQ(d.request(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_CONTRAST, KSPROPERTY_TYPE_GET, none),
              STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(d.lastReturned, kRangedValueSize);
    // Thirty bytes hold the 24-byte header and the value, but cut off the flags at 28 to 31. A
    // buffer that is present but short gets a different status from a size query.
    std::vector<uint8_t> small(30);
    EXPECT_EQ(d.request(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_CONTRAST, KSPROPERTY_TYPE_GET, small),
              STATUS_BUFFER_TOO_SMALL);

    EXPECT_EQ(d.request(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, KSPROPERTY_TYPE_BASICSUPPORT,
                        none),
              STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(d.lastReturned, kBasicSupportSize);
    std::vector<uint8_t> full(kBasicSupportSize);
    // Dispatched directly, without request(), so the buffer holds no header and the bytes checked
    // below come from the answer, which is laid out from offset 0.
    PropertyRequest r{{PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, KSPROPERTY_TYPE_BASICSUPPORT},
                      full.data(), uint32_t(full.size()), 0};
    ASSERT_EQ(d.dispatcher->Dispatch(r), STATUS_SUCCESS);
    EXPECT_EQ(r.returned, kBasicSupportSize);
    EXPECT_EQ(loadLe32(full.data() + 4), kBasicSupportSize);
    EXPECT_EQ(loadLe32(full.data() + 56), 1u);                              // stepping
    EXPECT_EQ(static_cast<int32_t>(loadLe32(full.data() + 64)), -64);       // minimum
    EXPECT_EQ(static_cast<int32_t>(loadLe32(full.data() + 68)), 64);        // maximum

    std::vector<uint8_t> defaults(kDefaultValuesSize);
    r = {{PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_CONTRAST, KSPROPERTY_TYPE_DEFAULTVALUES},
         defaults.data(), uint32_t(defaults.size()), 0};
    ASSERT_EQ(d.dispatcher->Dispatch(r), STATUS_SUCCESS);
    // With default values requested, offset 56 holds the default, where the basic support answer
    // has the stepping.
    EXPECT_EQ(loadLe32(defaults.data() + 56), 32u);
}

TEST(CameraControl, ExposureManualDrivesTheSensor)
{
    PropsDevice d(1);
    std::string key = d.sensorKey() + "\\PropertySettings\\CameraCtrl";
    // The auto flag in the record makes the provider start with exposure not manual, and the range
    // -11 to -2 admits the -5 set below.
    storeRecord(d, key, "ExposureDefault", {1, -6, -11, -2, -6, KSPROPERTY_CAMERACONTROL_FLAGS_AUTO});
    d.start();
    auto *cc = d.dispatcher->Find<CameraControlProvider>();
    ASSERT_TRUE(cc);
    EXPECT_FALSE(cc->ExposureManual());
    auto b = ranged(-5, KSPROPERTY_CAMERACONTROL_FLAGS_MANUAL);
    ASSERT_EQ(d.request(PROPSETID_VIDCAP_CAMERACONTROL, KSPROPERTY_CAMERACONTROL_EXPOSURE, KSPROPERTY_TYPE_SET, b),
              STATUS_SUCCESS);
    EXPECT_TRUE(cc->ExposureManual());
    // The value is a power of two in seconds: 10000 units / 32 = 312.5, rounded up to 313.
    EXPECT_EQ(d.sensor->Exposure(), ExposureUnitsFromLog2(-5)); // 1/32 s = 313 units
    EXPECT_EQ(d.chip.sensorRegister(0xC8, kSensorShutterRegister), 313);
    // The shared control value holds the exposure at a hundred times the sensor units: 313 * 100.
    EXPECT_EQ(d.values.Get(kCtrlExposureLevel), 31300u);
    // Back to auto: the sensor is left to the auto exposure.
    d.chip.clearWrites();
    // The -3 differs from the current -5, so applying it by mistake would show up as a register
    // write.
    b = ranged(-3, KSPROPERTY_CAMERACONTROL_FLAGS_AUTO);
    ASSERT_EQ(d.request(PROPSETID_VIDCAP_CAMERACONTROL, KSPROPERTY_CAMERACONTROL_EXPOSURE, KSPROPERTY_TYPE_SET, b),
              STATUS_SUCCESS);
    EXPECT_FALSE(cc->ExposureManual());
    EXPECT_TRUE(d.chip.writes().empty());
    // Other camera controls are not offered.
    EXPECT_EQ(d.request(PROPSETID_VIDCAP_CAMERACONTROL, KSPROPERTY_CAMERACONTROL_ZOOM, KSPROPERTY_TYPE_GET, b),
              STATUS_NOT_FOUND);
}

TEST(CameraControl, ExposureScale)
{
    // One second is 10000 units, so a unit is 100 microseconds. For -6, 10000 / 64 = 156.25 gives
    // 156, and 156 converts back to -6.
    EXPECT_EQ(ExposureUnitsFromLog2(0), 10000u);
    EXPECT_EQ(ExposureUnitsFromLog2(-6), 156u);
    EXPECT_EQ(Log2FromExposureUnits(156), -6);
    // Zero has no logarithm, so it yields the fixed value -13 instead.
    EXPECT_EQ(Log2FromExposureUnits(0), -13);
}

TEST(VideoControl, StillTriggerAndCaps)
{
    PropsDevice d(1);
    d.start();
    std::vector<uint8_t> b(kVideoControlSize, 0);
    // Offset 24 selects the stream and offset 28 carries the flags; stream 1 is the one that
    // accepts a trigger.
    storeLe32(b.data() + 24, 1);
    ASSERT_EQ(d.request(PROPSETID_VIDCAP_VIDEOCONTROL, KSPROPERTY_VIDEOCONTROL_CAPS, KSPROPERTY_TYPE_GET, b),
              STATUS_SUCCESS);
    EXPECT_EQ(loadLe32(b.data() + 28), KS_VideoControlFlag_Trigger | KS_VideoControlFlag_ExternalTriggerEnable);
    // The same buffer is reused: request() rewrites the header, and the stream index at 24 is
    // still 1.
    storeLe32(b.data() + 28, KS_VideoControlFlag_Trigger);
    ASSERT_EQ(d.request(PROPSETID_VIDCAP_VIDEOCONTROL, KSPROPERTY_VIDEOCONTROL_MODE, KSPROPERTY_TYPE_SET, b),
              STATUS_SUCCESS);
    EXPECT_EQ(d.stills, 1);
    // The capture pin cannot be triggered; stream 2 does not exist.
    storeLe32(b.data() + 24, 0);
    EXPECT_EQ(d.request(PROPSETID_VIDCAP_VIDEOCONTROL, KSPROPERTY_VIDEOCONTROL_MODE, KSPROPERTY_TYPE_SET, b),
              STATUS_INVALID_PARAMETER);
    storeLe32(b.data() + 24, 2);
    EXPECT_EQ(d.request(PROPSETID_VIDCAP_VIDEOCONTROL, KSPROPERTY_VIDEOCONTROL_CAPS, KSPROPERTY_TYPE_GET, b),
              STATUS_INVALID_PARAMETER);
    // Still 1, so the refused trigger on stream 0 did not reach the requestStill hook.
    EXPECT_EQ(d.stills, 1);
}

TEST(DroppedFrames, CurrentCounts)
{
    PropsDevice d(1);
    d.start();
    // The hook is set after start() because start() creates ctx, and a later start() would replace
    // ctx and lose the hook.
    d.ctx->hooks.droppedFrames = [] { return DroppedFrameCounts{1000, 7, 614400}; };
    std::vector<uint8_t> b(kDroppedFramesSize, 0);
    ASSERT_EQ(d.request(PROPSETID_VIDCAP_DROPPEDFRAMES, KSPROPERTY_DROPPEDFRAMES_CURRENT, KSPROPERTY_TYPE_GET, b),
              STATUS_SUCCESS);
    // Two 64-bit counters at 24 and 32 are followed by a 32-bit value at 40.
    EXPECT_EQ(loadLe64(b.data() + 24), 1000u);
    EXPECT_EQ(loadLe64(b.data() + 32), 7u);
    EXPECT_EQ(loadLe32(b.data() + 40), 614400u);
    // The counts can only be read; a set is refused even with a buffer of the right size.
    EXPECT_EQ(d.request(PROPSETID_VIDCAP_DROPPEDFRAMES, KSPROPERTY_DROPPEDFRAMES_CURRENT, KSPROPERTY_TYPE_SET, b),
              STATUS_INVALID_DEVICE_REQUEST);
}

TEST(SensorObjects, ChosenByWorkModeAndChip)
{
    nivcam::testing::ChipModel chip;
    // Both inputs matter: chip 50 is chip-specific in modes 1 and 129 but generic in 0 and 130,
    // while mode 1 is generic with chip 52. No sensor configuration is needed to create these
    // objects.
    struct Case {
        uint32_t mode, chipId;
        SensorObject::Kind kind;
    } cases[] = {{3, 38, SensorObject::Kind::RawSensor},   {1, 50, SensorObject::Kind::ChipSpecific},
                 {128, 54, SensorObject::Kind::ChipSpecific}, {129, 50, SensorObject::Kind::ChipSpecific},
                 {1, 52, SensorObject::Kind::Generic},     {0, 50, SensorObject::Kind::Generic},
                 {2, 54, SensorObject::Kind::Generic},     {130, 50, SensorObject::Kind::Generic}};
    for (const Case &c : cases)
        EXPECT_EQ(CreateSensorObject(c.mode, c.chipId, chip, nullptr)->kind(), c.kind) << c.mode << "/" << c.chipId;
}

TEST(SensorObjects, ChipSpecificWritesIspCurves)
{
    PropsDevice d(1);
    // Stored before start(), which creates the sensor object. Only S1 is given, so its neighbours
    // show whether each curve falls back on its own.
    d.hive.hive->setValue(d.sensorKey() + "\\ISPSettings", "S1", platform::registry::Binary(10, 7));
    d.hive.hive->setValue(d.sensorKey() + "\\ISPSettings", "Gamma_X", platform::registry::Binary{0, 128, 255});
    // Chip 50 in work mode 1 selects the chip-specific object, the kind whose curve writes are
    // checked here.
    d.start(50);
    EXPECT_EQ(d.sensor->kind(), SensorObject::Kind::ChipSpecific);
    EXPECT_EQ(d.chip.registerValue(kIspSharpness), 32);      // S0 built in
    // Sharpness curves lie 10 registers apart, so curve n starts at kIspSharpness + 10 * n and S1
    // at + 10.
    EXPECT_EQ(d.chip.registerValue(kIspSharpness + 10), 7);  // S1 from the registry
    EXPECT_EQ(d.chip.registerValue(kIspSharpness + 20), 33); // S2 built in
    // Index 1 of the stored bytes 0, 128, 255 lands one register past the base.
    EXPECT_EQ(d.chip.registerValue(kIspGammaX + 1), 128);
}

/*
 * Checks the private property set from the request down to its effects on control values, chip
 * writes, sensor state and the registry. Most tests use the PrivateSet fixture, which starts a
 * simulated device, and send requests through privateGet, privateSet or the dispatcher. The chip
 * records its writes in order, so tests clear that record after preparing state and then compare
 * the whole sequence. Tests that need a different start, a broken registry or their own parameters
 * build a PropsDevice themselves.
 */
#include "props_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

using namespace nivcam;
using nivcam::testing::ChipWrite;
using nivcam::testing::PropsDevice;

namespace {
// Shortens the expected write lists; comparing whole lists checks order and also catches extra
// writes.
constexpr ChipWrite reg(uint16_t a, uint16_t v) { return {ChipWrite::Register, a, v}; }
} // namespace

class PrivateSet : public ::testing::Test {
protected:
    PropsDevice d{1};
    void SetUp() override { d.start(); }
};

struct GetCase {
    uint32_t subId;
    uint32_t key; // deviceCtrlValues key behind it, 0 for none
};

TEST_F(PrivateSet, GetsReadTheControlValues)
{
    const GetCase cases[] = {{9, kCtrlExposureLevel}, {10, kCtrlRedGain},  {11, kCtrlGreenGain},
                             {12, kCtrlBlueGain},     {13, kCtrlAutoWhiteBalance}, {15, kCtrlMirror},
                             {16, kCtrlFlip},         {31, kCtrlHalves}};
    // Counting up gives the eight keys different values, 101 to 108, so a sub-id answering from
    // the wrong key is noticed.
    uint32_t n = 100;
    for (const GetCase &c : cases) {
        d.values.SetInternal(c.key, ++n);
        uint32_t v = 0;
        ASSERT_EQ(d.privateGet(c.subId, v), STATUS_SUCCESS) << c.subId;
        EXPECT_EQ(v, n) << "sub-id " << c.subId;
    }
    uint32_t v = 0;
    ASSERT_EQ(d.privateGet(41, v), STATUS_SUCCESS);
    EXPECT_EQ(v, 1u);
    ASSERT_EQ(d.privateGet(32, v), STATUS_SUCCESS);
    EXPECT_EQ(v, 0u); // MI1320 type id
    ASSERT_EQ(d.privateGet(7, v), STATUS_SUCCESS);
    EXPECT_EQ(v, 1u); // the processing unit's power-line current
    // Installed after start() and still used, so the hook is looked up when the request arrives.
    d.ctx->hooks.deviceCounter = [] { return 77u; };
    ASSERT_EQ(d.privateGet(42, v), STATUS_SUCCESS);
    EXPECT_EQ(v, 77u);
    // An unknown sub-id answers 0 and succeeds.
    v = 5;
    // The 5 put in beforehand proves that the 0 was really written.
    ASSERT_EQ(d.privateGet(99, v), STATUS_SUCCESS);
    EXPECT_EQ(v, 0u);
}

struct GainCase {
    uint32_t subId;
    uint32_t key;
    uint16_t reg;
};

// Runs the same check for the three colour gains.
class GainSet : public ::testing::TestWithParam<GainCase> {};

TEST_P(GainSet, WritesRegisterThenLatch)
{
    PropsDevice d(1);
    d.start();
    // Starting from 0x01, the expected 0x11 shows that the latch sets bit 4 and keeps the bits
    // already there.
    d.chip.setRegister(kRegGainLatch, 0x01);
    d.chip.clearWrites();
    ASSERT_EQ(d.privateSet(GetParam().subId, 0x55), STATUS_SUCCESS);
    EXPECT_EQ(d.values.Get(GetParam().key), 0x55u);
    EXPECT_EQ(d.chip.writes(), (std::vector<ChipWrite>{reg(GetParam().reg, 0x55), reg(kRegGainLatch, 0x11)}));
}

// The registers do not follow the order of the sub-ids: green is 0xB82F and blue 0xB82E.
INSTANTIATE_TEST_SUITE_P(Gains, GainSet,
                         ::testing::Values(GainCase{10, kCtrlRedGain, 0xB82D}, GainCase{11, kCtrlGreenGain, 0xB82F},
                                           GainCase{12, kCtrlBlueGain, 0xB82E}));

TEST_F(PrivateSet, AutoWhiteBalanceOnWritesUnityGainsWaitsThenAuto)
{
    d.chip.clearWrites();
    ASSERT_EQ(d.privateSet(13, 1), STATUS_SUCCESS);
    // The gains go to 0x40 before 0xB8B1 receives 0x91 as the last write, so automatic mode begins
    // from neutral gains.
    EXPECT_EQ(d.chip.writes(), (std::vector<ChipWrite>{reg(0xB801, 0x20), reg(0xB82D, 0x40), reg(0xB82E, 0x40),
                                                      reg(0xB82F, 0x40), reg(0xB847, 0x10), reg(0xB8B1, 0x91)}));
    // One wait of 100; the device fixture records it in a list.
    EXPECT_EQ(d.sleeps, std::vector<uint32_t>{100});
    EXPECT_EQ(d.values.Get(kCtrlAutoWhiteBalance), 1u);
}

TEST_F(PrivateSet, AutoWhiteBalanceOffRestoresManualGains)
{
    // Three different numbers, so that swapped colours would show in the writes.
    d.values.Set(kCtrlRedGain, 70);
    d.values.Set(kCtrlGreenGain, 71);
    d.values.Set(kCtrlBlueGain, 72);
    d.chip.clearWrites();
    ASSERT_EQ(d.privateSet(13, 0), STATUS_SUCCESS);
    // The reverse order of switching on: 0xB8B1 gets 0x90 before the manual gains are written, and
    // no wait is needed.
    EXPECT_EQ(d.chip.writes(), (std::vector<ChipWrite>{reg(0xB801, 0x20), reg(0xB8B1, 0x90), reg(0xB82D, 70),
                                                      reg(0xB82F, 71), reg(0xB82E, 72), reg(0xB847, 0x10)}));
    EXPECT_TRUE(d.sleeps.empty());
    EXPECT_EQ(d.values.Get(kCtrlAutoWhiteBalance), 0u);
}

// The first get hands out the status and resets it to 0, so a client sees each report once. A
// later report is delivered again.
TEST_F(PrivateSet, StillStatusReadsOnce)
{
    auto *priv = d.dispatcher->Find<PrivatePropertyProvider>();
    priv->SetStillStatus(kStillFileWritten);
    uint32_t v = 0;
    d.privateGet(40, v);
    EXPECT_EQ(v, 2u);
    d.privateGet(40, v);
    EXPECT_EQ(v, 0u);
    d.privateGet(40, v);
    EXPECT_EQ(v, 0u);
    priv->SetStillStatus(kStillNoConverter);
    d.privateGet(40, v);
    EXPECT_EQ(v, 4u);
    d.privateGet(40, v);
    EXPECT_EQ(v, 0u);
}

TEST_F(PrivateSet, OperationTwoOnlyRemembersTheSubId)
{
    d.values.Set(kCtrlRedGain, 64);
    d.chip.clearWrites();
    // The third argument is the operation. With 2 the value 99 is dropped and just sub-id 10 is
    // kept, which the get with sub-id 0 then uses to answer the red gain.
    ASSERT_EQ(d.privateSet(10, 99, 2), STATUS_SUCCESS);
    EXPECT_TRUE(d.chip.writes().empty());
    EXPECT_EQ(d.values.Get(kCtrlRedGain), 64u);
    // A get without a sub-id answers the remembered one.
    uint32_t v = 0;
    ASSERT_EQ(d.privateGet(0, v), STATUS_SUCCESS);
    EXPECT_EQ(v, 64u);
}

TEST_F(PrivateSet, SetsOfModeAndSensorKeys)
{
    ASSERT_EQ(d.privateSet(9, 40), STATUS_SUCCESS);
    // The control value keeps the 40 as given; the lower limit of 100 applies to what goes to the
    // sensor.
    EXPECT_EQ(d.values.Get(kCtrlExposureLevel), 40u);
    EXPECT_EQ(d.sensor->Exposure(), 1u); // never below 100 / 100
    ASSERT_EQ(d.privateSet(14, 0), STATUS_SUCCESS);
    EXPECT_EQ(d.values.Get(kCtrlExposureMode), 0u);
    EXPECT_EQ(d.sensor->ExposureMode(), 0u);
    ASSERT_EQ(d.privateSet(15, 1), STATUS_SUCCESS);
    ASSERT_EQ(d.privateSet(16, 1), STATUS_SUCCESS);
    EXPECT_EQ(d.values.Get(kCtrlMirror), 1u);
    EXPECT_EQ(d.values.Get(kCtrlFlip), 1u);
    ASSERT_EQ(d.privateSet(19, 1234), STATUS_SUCCESS);
    uint32_t v = 0;
    d.privateGet(19, v);
    EXPECT_EQ(v, 1234u);
    ASSERT_EQ(d.privateSet(41, 7), STATUS_SUCCESS);
    EXPECT_EQ(d.sensor->Selector(), 7u);
    ASSERT_EQ(d.privateSet(7, 2), STATUS_SUCCESS); // 60 Hz
    // The power line set through sub-id 7 is read back through 35 and must also have reached the
    // processing unit's control 0x05.
    d.privateGet(35, v);
    EXPECT_EQ(v, 2u);
    EXPECT_EQ(d.chip.processingControl(0x05).current, 2);
    // A known sub-id with a value out of range is refused, unlike an unknown sub-id, which
    // succeeds without effect.
    EXPECT_EQ(d.privateSet(7, 9), STATUS_INVALID_PARAMETER);
    // Unknown sub-ids change nothing and succeed.
    d.chip.clearWrites();
    EXPECT_EQ(d.privateSet(77, 1), STATUS_SUCCESS);
    EXPECT_TRUE(d.chip.writes().empty());
}

TEST_F(PrivateSet, RegistryWritesAndVendorRequests)
{
    std::vector<uint32_t> bandwidths;
    d.ctx->hooks.bandwidthChanged = [&](uint32_t b) { bandwidths.push_back(b); };
    ASSERT_EQ(d.privateSet(18, 3), STATUS_SUCCESS);
    // The hook is called once with the new value, and the same value is stored in the hive.
    EXPECT_EQ(bandwidths, std::vector<uint32_t>{3});
    EXPECT_EQ(d.hive.hive->dword("Settings", "Bandwidth", 0), 3u);
    uint32_t v = 0;
    d.privateGet(18, v);
    EXPECT_EQ(v, 3u);
    ASSERT_EQ(d.privateSet(38, 0), STATUS_SUCCESS);
    // Reading with 9 as the fallback makes sure the 0 was stored and is not just absent.
    EXPECT_EQ(d.hive.hive->dword("Settings", "EnableAE", 9), 0u);
    ASSERT_EQ(d.privateSet(39, 130), STATUS_SUCCESS);
    EXPECT_EQ(d.hive.hive->dword("Settings", "WorkMode", 0), 130u);

    d.chip.clearWrites();
    ASSERT_EQ(d.privateSet(48, 0), STATUS_SUCCESS);
    ASSERT_EQ(d.privateSet(49, 0), STATUS_SUCCESS);
    // Sub-id 48 sends vendor request 0xB2 and 49 sends 0xA8; neither writes a register.
    EXPECT_EQ(d.chip.writes(), (std::vector<ChipWrite>{{ChipWrite::Vendor, 0xB2, 0}, {ChipWrite::Vendor, 0xA8, 0}}));
}

TEST(PrivateSetRegistry, WriteFailureReachesTheCaller)
{
    PropsDevice d(1);
    // The parent "plain" is created below as an ordinary file, so the hive cannot be saved beneath
    // it.
    auto broken = std::make_shared<platform::registry::Hive>(d.hive.dir / "plain" / "x.hive");
    std::ofstream(d.hive.dir / "plain") << "x";
    RegistryAccessor registry(broken);
    d.start();
    PropertyContext ctx = *d.ctx;
    // Takes chip, values and sensor from the working device and swaps in the failing registry, so
    // the error can only stem from the registry write.
    PropertyContext broke{ctx.chip, registry, ctx.values, ctx.sensor, ctx.sensorConfig, 1, 38, true, 2, {}};
    PrivatePropertyProvider p(broke, nullptr, nullptr);
    EXPECT_EQ(p.SetSubId(38, 1), STATUS_UNSUCCESSFUL);
}

TEST(PrivateSetBandwidth, FullSpeedRule)
{
    struct Case {
        bool highSpeed;
        // Empty means that nothing is stored, which has to be told apart from a stored 0.
        std::optional<uint32_t> stored;
        // At full speed a missing value, 0 and 7 all become 6, while 3 is kept. At high speed a
        // stored value is kept as it is and a missing one gives 0.
        uint32_t expected;
    } cases[] = {{false, std::nullopt, 6}, {false, 0, 6}, {false, 7, 6}, {false, 3, 3},
                 {true, std::nullopt, 0},  {true, 7, 7},  {true, 2, 2}};
    for (const Case &c : cases) {
        // A new device per case, because the stored value has to be in the hive before start().
        PropsDevice d(1);
        if (c.stored)
            d.hive.set("Settings\\Bandwidth", platform::registry::Binary{uint8_t(*c.stored), 0, 0, 0});
        d.start(38, c.highSpeed);
        EXPECT_EQ(d.dispatcher->Find<PrivatePropertyProvider>()->Bandwidth(), c.expected)
            << c.highSpeed << " " << (c.stored ? int(*c.stored) : -1);
    }
}

TEST_F(PrivateSet, SizeQueries)
{
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 40}, {2, 1024}, {3, 40}, {6, 520}};
    for (auto [id, size] : sizes) {
        std::vector<uint8_t> none;
        // An empty buffer asks for the size: the call reports overflow and returns the number of
        // bytes needed.
        EXPECT_EQ(d.request(PROPSETID_NIVCAM_PRIVATE, id, KSPROPERTY_TYPE_GET, none), STATUS_BUFFER_OVERFLOW) << id;
        EXPECT_EQ(d.lastReturned, size) << id;
    }
    // One byte short of 40. A buffer that is present but too small gets a different status from an
    // empty one.
    std::vector<uint8_t> small(39);
    EXPECT_EQ(d.request(PROPSETID_NIVCAM_PRIVATE, 1, KSPROPERTY_TYPE_GET, small), STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(d.request(PROPSETID_NIVCAM_PRIVATE, 4, KSPROPERTY_TYPE_GET, small), STATUS_NOT_FOUND);
}

TEST_F(PrivateSet, StringsByName)
{
    d.hive.set("Settings\\ServiceName", std::string("nivcam"));
    d.hive.set("Settings\\CorporationName", std::string("Nivaro"));
    d.hive.set("DriverVersion", std::string("9.0.1"));
    const std::pair<uint32_t, const char *> cases[] = {{1, "nivcam"}, {2, "Nivaro"}, {3, "9.0.1"}};
    for (auto [sub, text] : cases) {
        // The filler is not zero, so the loop below ends correctly only if the provider writes the
        // 16-bit terminator itself.
        std::vector<uint8_t> b(520, 0xEE);
        // The first four bytes choose the string on the way in and are overwritten by the text on
        // the way out.
        storeLe32(b.data(), sub);
        PropertyRequest r{{PROPSETID_NIVCAM_PRIVATE, 6, KSPROPERTY_TYPE_GET}, b.data(), 520, 0};
        ASSERT_EQ(d.dispatcher->Dispatch(r), STATUS_SUCCESS);
        std::string got;
        for (size_t i = 0; loadLe16(b.data() + 2 * i); ++i)
            got += char(loadLe16(b.data() + 2 * i));
        EXPECT_EQ(got, text);
    }
    std::vector<uint8_t> b(520, 0);
    storeLe32(b.data(), 1);
    PropertyRequest set{{PROPSETID_NIVCAM_PRIVATE, 6, KSPROPERTY_TYPE_SET}, b.data(), 520, 0};
    // The strings can be read but not set through this property.
    EXPECT_EQ(d.dispatcher->Dispatch(set), STATUS_INVALID_DEVICE_REQUEST);
}

TEST_F(PrivateSet, ImageTransferKeepsAtMostItsSize)
{
    std::vector<uint8_t> in(2000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = uint8_t(i);
    PropertyRequest set{{PROPSETID_NIVCAM_PRIVATE, 2, KSPROPERTY_TYPE_SET}, in.data(), uint32_t(in.size()), 0};
    ASSERT_EQ(d.dispatcher->Dispatch(set), STATUS_SUCCESS);
    // Of the 2000 bytes offered 1024 are taken, and the request reports that number instead of
    // failing.
    EXPECT_EQ(set.returned, kPrivateImageSize);
    std::vector<uint8_t> out(1024, 0);
    PropertyRequest get{{PROPSETID_NIVCAM_PRIVATE, 2, KSPROPERTY_TYPE_GET}, out.data(), 1024, 0};
    ASSERT_EQ(d.dispatcher->Dispatch(get), STATUS_SUCCESS);
    // The last kept byte: 1023 is 3 * 256 + 255, so 255 is expected, which the zeroed buffer could
    // not show by chance.
    EXPECT_EQ(out[1023], uint8_t(1023));
}

TEST_F(PrivateSet, ExtensionUnitPassThroughChecksLength)
{
    std::vector<uint8_t> b(40, 0);
    storeLe32(b.data() + 32, 4);
    // Between the refused and the accepted set just the word at offset 36 differs: 9 fails, while
    // 4, equal to the word at 32, passes.
    storeLe32(b.data() + 36, 9);
    EXPECT_EQ(d.request(PROPSETID_NIVCAM_PRIVATE, 3, KSPROPERTY_TYPE_SET, b), STATUS_INVALID_PARAMETER);
    storeLe32(b.data() + 36, 4);
    EXPECT_EQ(d.request(PROPSETID_NIVCAM_PRIVATE, 3, KSPROPERTY_TYPE_SET, b), STATUS_SUCCESS);
    ASSERT_EQ(d.request(PROPSETID_NIVCAM_PRIVATE, 3, KSPROPERTY_TYPE_GET, b), STATUS_SUCCESS);
    EXPECT_EQ(loadLe32(b.data() + 36), 4u);
}

TEST_F(PrivateSet, CaptureToFileGetsTheSize)
{
    uint32_t w = 0, h = 0;
    // Without a capture hook the request is refused; once the hook is there, its status is what
    // the caller gets.
    EXPECT_EQ(d.privateSet(40, 0), STATUS_NOT_SUPPORTED); // no still path
    d.ctx->hooks.captureToFile = [&](uint32_t width, uint32_t height) {
        w = width;
        h = height;
        return STATUS_SUCCESS;
    };
    // Width in the upper 16 bits and height in the lower: 1280 and 1024 make 0x05000400.
    ASSERT_EQ(d.privateSet(40, 1280u << 16 | 1024u), STATUS_SUCCESS);
    EXPECT_EQ(w, 1280u);
    EXPECT_EQ(h, 1024u);
}

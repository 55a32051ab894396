// The property sets as device start builds them, over the simulated chip.
#include "device_fixture.h"

#include "nivcam/common/bytes.h"
#include "nivcam/usb/uvc.h"

using namespace nivcam;
using namespace nivcam::testing;

namespace {

// Writes the request header into the front of data: the 16-byte set GUID, the id at offset 16 and
// the flags at 20, both little-endian. The value therefore starts at offset 24, and data must hold
// at least 24 bytes because nothing here checks its size. A get leaves its answer in the same
// buffer.
NTSTATUS request(ks::Filter &filter, const Guid &set, uint32_t id, uint32_t flags, std::vector<uint8_t> &data)
{
    PropertyRequest r;
    r.property = {set, id, flags};
    const auto g = set.bytes();
    std::copy(g.begin(), g.end(), data.begin());
    storeLe32(data.data() + 16, id);
    storeLe32(data.data() + 20, flags);
    r.data = data.data();
    r.length = static_cast<uint32_t>(data.size());
    return filter.DispatchProperty(r);
}

} // namespace

TEST_F(DeviceTest, FilterServesProcAmpOverTheProcessingUnit)
{
    add();
    ASSERT_EQ(device->Start(), STATUS_SUCCESS);
    std::unique_ptr<ks::Filter> filter;
    ASSERT_EQ(device->OpenFilter(filter), STATUS_SUCCESS);
    std::vector<uint8_t> d(36, 0);
    // Brightness is signed; the cast keeps the two's complement bits, so -12 travels as
    // 0xFFFFFFF4.
    storeLe32(d.data() + 24, static_cast<uint32_t>(-12));
    storeLe32(d.data() + 28, KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL);
    ASSERT_EQ(request(*filter, PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS,
                      KSPROPERTY_TYPE_SET, d),
              STATUS_SUCCESS);
    EXPECT_EQ(sim->ProcessingUnitValue(uvc::kPuBrightness), -12);
    std::vector<uint8_t> g(36, 0);
    ASSERT_EQ(request(*filter, PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_CONTRAST, KSPROPERTY_TYPE_GET, g),
              STATUS_SUCCESS);
    // The test never sets contrast, so 50 is the value in place after start. It is read from the
    // same offset a set writes to.
    EXPECT_EQ(static_cast<int32_t>(loadLe32(g.data() + 24)), 50);
}

TEST_F(DeviceTest, PrivateSetReachesChipRegistersAndBandwidthReachesTheLink)
{
    // Must be in the hive before Start(), as the link is expected to report it straight
    // afterwards.
    hive->setValue("Settings", "Bandwidth", uint32_t(3));
    add();
    ASSERT_EQ(device->Start(), STATUS_SUCCESS);
    EXPECT_EQ(device->Link().Bandwidth(), 3u);
    std::unique_ptr<ks::Filter> filter;
    ASSERT_EQ(device->OpenFilter(filter), STATUS_SUCCESS);
    std::vector<uint8_t> d(40, 0);
    storeLe32(d.data() + 24, 0x55);
    storeLe32(d.data() + 32, 10); // red gain
    ASSERT_EQ(request(*filter, PROPSETID_NIVCAM_PRIVATE, 1, KSPROPERTY_TYPE_SET, d), STATUS_SUCCESS);
    EXPECT_EQ(sim->Register(0xB82D), 0x55);
    // Tests one bit and leaves the others in this register open.
    EXPECT_TRUE(sim->Register(0xB847) & 0x10);

    // This wipes the header too; request() writes those 24 bytes again.
    std::fill(d.begin(), d.end(), 0);
    storeLe32(d.data() + 24, 5);
    storeLe32(d.data() + 32, 18); // bandwidth
    ASSERT_EQ(request(*filter, PROPSETID_NIVCAM_PRIVATE, 1, KSPROPERTY_TYPE_SET, d), STATUS_SUCCESS);
    EXPECT_EQ(device->Link().Bandwidth(), 5u);
    ASSERT_EQ(device->Link().SelectForBandwidth(), STATUS_SUCCESS);
    // Bandwidth counts from one and the table from zero, so 5 picks entries[4].
    EXPECT_EQ(device->Link().CurrentAlternate(), device->Link().AltSettings().entries[4].alternate);
}

TEST_F(DeviceTest, MirrorStateIsWrittenBackWhenTheDeviceGoes)
{
    add();
    ASSERT_EQ(device->Start(), STATUS_SUCCESS);
    device->CtrlValues().Set(kCtrlMirror, 1);
    // Both steps come before the hive is read, since the write-back belongs to the teardown.
    device->Remove();
    device.reset();
    // The fallback 7 tells a missing value from a stored 0, which matters for MirrorV.
    EXPECT_EQ(hive->dword("Settings", "MirrorH", 7), 1u);
    EXPECT_EQ(hive->dword("Settings", "MirrorV", 7), 0u);
}

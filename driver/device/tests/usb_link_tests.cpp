/*
 * Drives UsbLink against a simulated camera. Configure comes first in each test: it reads the
 * descriptors, picks the interfaces, unit ids and register channel, and the later register, serial
 * bus, sensor and class requests work from that result. Many checks write through the link and
 * read through the simulator's own accessors, so they see what reached the device and not just
 * what the link reports. The LinkConfigure tests build their own simulator and link, because they
 * change the descriptors before Configure runs.
 */
#include "device_fixture.h"

#include "nivcam/device/usb_link.h"
#include "nivcam/usb/uvc.h"

#include <fstream>

using namespace nivcam;
using nivcam::sim::SimFault;
using nivcam::sim::SimNivaroDevice;
using nivcam::sim::SimOptions;

namespace {

// sim is declared before link so that it is constructed first and destroyed last; link is built on
// it.
class Link : public ::testing::Test {
protected:
    // The empty second argument takes the place of the directory in which other tests put
    // replacement descriptor files.
    void configure(uint32_t workMode = 0) { ASSERT_EQ(link.Configure(workMode, {}), STATUS_SUCCESS); }
    SimNivaroDevice sim;
    UsbLink link{sim};
};

} // namespace

TEST_F(Link, FindsInterfacesUnitsAndSelectsTheConfiguration)
{
    configure();
    EXPECT_EQ(link.Device().idVendor, 0x2F5A);
    EXPECT_TRUE(link.HighSpeed());
    EXPECT_EQ(link.Topology().controlInterface, 0);
    EXPECT_EQ(link.Topology().streamingInterface, 1);
    EXPECT_EQ(link.Topology().extensionUnitId, SimNivaroDevice::kExtensionUnitId);
    EXPECT_EQ(link.Topology().processingUnitId, SimNivaroDevice::kProcessingUnitId);
    EXPECT_EQ(link.RegisterChannel(), 0);
    // Shows that the configuration was really set on the device; a refused Configure leaves this
    // at 0.
    EXPECT_EQ(sim.Stats().configuration, 1);
    ASSERT_NE(link.FormatInterface(), nullptr);
}

TEST_F(Link, BothRegisterChannelsReachTheSameRegisters)
{
    configure();
    ASSERT_EQ(link.WriteRegister(0x8000, 0x5C), STATUS_SUCCESS);
    EXPECT_EQ(sim.Register(0x8000), 0x5C);
    link.SetRegisterChannel(1);
    uint8_t v = 0;
    ASSERT_EQ(link.ReadRegister(0x8000, v), STATUS_SUCCESS);
    EXPECT_EQ(v, 0x5C);
    // Each step goes over a different channel: 0x5C | 0x01 = 0x5D through channel 1, then 0x5D
    // with bit 0x04 cleared = 0x59 through channel 0. The result is right only if both reach the
    // same register.
    ASSERT_EQ(link.SetRegisterBits(0x8000, 0x01), STATUS_SUCCESS);
    link.SetRegisterChannel(0);
    ASSERT_EQ(link.ClearRegisterBits(0x8000, 0x04), STATUS_SUCCESS);
    EXPECT_EQ(sim.Register(0x8000), 0x59);
    // Selecting a channel reports nothing; an unknown one shows up as a refusal at the next read
    // or write.
    link.SetRegisterChannel(2);
    EXPECT_EQ(link.ReadRegister(0x8000, v), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(link.WriteRegister(0x8000, 1), STATUS_INVALID_PARAMETER);
}

TEST_F(Link, SerialBusReadsTheSensorAndWritesIt)
{
    configure();
    ASSERT_EQ(link.WriteRegister(0xB43A, 0xC8), STATUS_SUCCESS);
    ASSERT_EQ(link.WriteRegister(0xB439, 1), STATUS_SUCCESS);
    const uint8_t reg0[] = {0x00};
    uint8_t id[2] = {};
    ASSERT_EQ(link.SerialBusRead(reg0, 2, id), STATUS_SUCCESS);
    // Sensor words arrive high byte first: 0x14 then 0x8C gives 0x148C. The write below uses the
    // same order.
    EXPECT_EQ(id[0] << 8 | id[1], 0x148C);
    const uint8_t reg[] = {0x20};
    const uint8_t value[] = {0x12, 0x34};
    ASSERT_EQ(link.SerialBusWrite(reg, 2, value), STATUS_SUCCESS);
    EXPECT_EQ(sim.SensorRegister(0x20), 0x1234);
    // The chip's command register saw one write per transfer, in call order: 0x02 for the read,
    // 0x01 for the write.
    EXPECT_EQ(sim.RegisterWrites(0xB444), (std::vector<uint8_t>{0x02, 0x01}));
    // More data than the chip's four data registers would overwrite its command register.
    uint8_t big[5] = {};
    EXPECT_EQ(link.SerialBusWrite(reg, 5, big), STATUS_INVALID_PARAMETER);
}

TEST_F(Link, SensorWordsByteStoreAndExtensionControls)
{
    configure();
    ASSERT_EQ(link.WriteSensorWord(0x35, 0xBEEF), STATUS_SUCCESS);
    uint16_t w = 0;
    ASSERT_EQ(link.ReadSensorWord(0x35, 0, w), STATUS_SUCCESS);
    EXPECT_EQ(w, 0xBEEF);
    ASSERT_EQ(link.WriteSensorRegister16(0x0102, 0x7E), STATUS_SUCCESS);
    EXPECT_EQ(sim.SensorRegister(0x0102), 0x7E);

    ASSERT_EQ(link.WriteByteStore(121, 80), STATUS_SUCCESS);
    uint8_t b = 0;
    ASSERT_EQ(link.ReadByteStore(121, b), STATUS_SUCCESS);
    EXPECT_EQ(b, 80);
    EXPECT_EQ(sim.ByteStore(121), 80);

    std::vector<uint8_t> x;
    // The get sizes the vector itself; x goes in empty and comes back with the control's 8 bytes.
    ASSERT_EQ(link.ExtensionUnitGet(2, x), STATUS_SUCCESS);
    EXPECT_EQ(x.size(), 8u);
    x[0] = 9;
    ASSERT_EQ(link.ExtensionUnitSet(2, x), STATUS_SUCCESS);
    // A set must match the control's length exactly. The get that follows shows that the refused
    // two bytes did not disturb the stored 9.
    EXPECT_EQ(link.ExtensionUnitSet(2, {1, 2}), STATUS_INVALID_BUFFER_SIZE);
    std::vector<uint8_t> y;
    ASSERT_EQ(link.ExtensionUnitGet(2, y), STATUS_SUCCESS);
    EXPECT_EQ(y[0], 9);
}

TEST_F(Link, ClassRequestCodesAndWorkMode128)
{
    configure();
    uint8_t v[2] = {};
    const auto &t = link.Topology();
    // 0x02 and 0x88 lie just past SET_CUR (0x01) and GET_DEF (0x87), so neither is a request code
    // the link accepts.
    EXPECT_EQ(link.ClassRequest(0x02, uvc::kPuBrightness, t.controlInterface, t.processingUnitId, 2, v), STATUS_NO_MATCH);
    EXPECT_EQ(link.ClassRequest(0x88, uvc::kPuBrightness, t.controlInterface, t.processingUnitId, 2, v), STATUS_NO_MATCH);
    ASSERT_EQ(link.ClassRequest(uvc::kGetMax, uvc::kPuContrast, t.controlInterface, t.processingUnitId, 2, v),
              STATUS_SUCCESS);
    // The value is two bytes, little-endian, so a maximum of 100 sits entirely in v[0].
    EXPECT_EQ(v[0], 100);

    SimOptions o;
    o.vendorInterfaceOnly = true;
    SimNivaroDevice vendorSim(o);
    UsbLink vendor(vendorSim);
    ASSERT_EQ(vendor.Configure(128, {}), STATUS_SUCCESS);
    EXPECT_EQ(vendor.RegisterChannel(), 1);
    // Taken after Configure, whose own requests would otherwise blur the comparison. In this mode
    // a class request reports success without reaching the device, so callers cannot take success
    // as proof of delivery.
    const auto before = vendorSim.Stats().controlRequests;
    EXPECT_EQ(vendor.ClassRequest(uvc::kSetCur, 4, 0, 4, 2, v), STATUS_SUCCESS);
    EXPECT_EQ(vendorSim.Stats().controlRequests, before); // not sent
    // Register access still works here because it goes over channel 1, which needs no class
    // request.
    ASSERT_EQ(vendor.WriteRegister(0x8104, 1), STATUS_SUCCESS); // vendor request
    EXPECT_EQ(vendorSim.Register(0x8104), 1);
}

TEST_F(Link, RequestFaultsComeBackAsTheirStatus)
{
    configure();
    uint8_t v = 0;
    // Register reads on channel 0 are class requests to the extension unit, which is why the fault
    // is aimed there.
    sim.InjectFault(SimFault::Stall, sim::ClassRequestTo(SimNivaroDevice::kExtensionUnitId));
    EXPECT_EQ(link.ReadRegister(0xB00A, v), STATUS_UNSUCCESSFUL);
    // Limited to one request, so the next read also shows that the link stays usable after a
    // timeout.
    sim.InjectFault(SimFault::Timeout, sim::ClassRequestTo(SimNivaroDevice::kExtensionUnitId), 1);
    EXPECT_EQ(link.ReadRegister(0xB00A, v), STATUS_IO_TIMEOUT);
    ASSERT_EQ(link.ReadRegister(0xB00A, v), STATUS_SUCCESS);
    EXPECT_EQ(v, 0x21);
}

TEST(LinkConfigure, ControlInterfaceWithoutProcessingUnitRefused)
{
    auto b = SimNivaroDevice::BuildConfigurationDescriptor(usb::UsbSpeed::High, false);
    // Turn the processing unit into a selector unit.
    for (size_t p = 0; p + 2 < b.size(); p += b[p])
        if (b[p + 1] == uvc::kCsInterface && b[p + 2] == uvc::kVcProcessingUnit) {
            // Only the subtype byte changes; all lengths stay valid, so the missing processing
            // unit is the one reason left to refuse.
            b[p + 2] = uvc::kVcSelectorUnit;
            break;
        }
    SimNivaroDevice sim;
    sim.SetConfigurationDescriptor(b);
    UsbLink link(sim);
    EXPECT_EQ(link.Configure(0, {}), STATUS_INVALID_PARAMETER);
    // The vendor work modes do not need one.
    UsbLink vendor(sim);
    EXPECT_EQ(vendor.Configure(130, {}), STATUS_INVALID_PARAMETER); // no class 255 interface either
}

TEST(LinkConfigure, LyingDeviceDescriptorsRefusedWithStatus)
{
    auto b = SimNivaroDevice::BuildConfigurationDescriptor(usb::UsbSpeed::High, false);
    // b[2] is the low byte of the little-endian total length; the high byte in b[3] is kept.
    b[2] = static_cast<uint8_t>(b.size() + 10); // claims more than it sends
    SimNivaroDevice sim;
    sim.SetConfigurationDescriptor(b);
    UsbLink link(sim);
    EXPECT_EQ(link.Configure(0, {}), STATUS_DEVICE_DATA_ERROR);
    // The refusal comes before any configuration is set on the device.
    EXPECT_EQ(sim.Stats().configuration, 0);
}

// The three blocks share one directory and depend on their order: the first needs it empty, the
// second adds a good high-speed file, the third a damaged full-speed one.
TEST(LinkConfigure, VendorFirmwareTakesReplacementDescriptorOrBuiltInDefault)
{
    const auto dir = nivcam::testing::makeTempDir();
    SimOptions o;
    o.vendorInterfaceOnly = true;
    {
        SimNivaroDevice sim(o);
        UsbLink link(sim);
        ASSERT_EQ(link.Configure(130, dir), STATUS_SUCCESS);
        // With no file to read, the built-in default supplies the unit ids but no format
        // interface.
        EXPECT_TRUE(link.UsedDefaultControlInterface());
        EXPECT_EQ(link.Topology().extensionUnitId, 4);
        EXPECT_EQ(link.Topology().streamingInterface, 0);
        EXPECT_TRUE(link.HighSpeed());
        EXPECT_EQ(link.FormatInterface(), nullptr);
    }
    {
        const auto bytes = SimNivaroDevice::BuildConfigurationDescriptor(usb::UsbSpeed::High, false);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before Configure reads it.
        std::ofstream(dir / "ConfDesc_High.dat", std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        SimNivaroDevice sim(o);
        UsbLink link(sim);
        ASSERT_EQ(link.Configure(129, dir), STATUS_SUCCESS);
        EXPECT_TRUE(link.UsedReplacementDescriptor());
        ASSERT_NE(link.FormatInterface(), nullptr);
        std::vector<usb::FormatDescriptor> formats;
        ASSERT_EQ(usb::ParseVideoStreaming(*link.FormatInterface(), formats), STATUS_SUCCESS);
        // The formats come from the file, as this simulated device offers only its vendor
        // interface.
        EXPECT_EQ(formats.size(), 2u);
    }
    {
        // A damaged file leaves the built-in default in place.
        std::ofstream(dir / "ConfDesc_Full.dat", std::ios::binary) << "not a descriptor";
        // Full speed makes the damaged file the relevant one; the good high-speed file is still in
        // the directory and must not be used instead.
        o.speed = usb::UsbSpeed::Full;
        SimNivaroDevice sim(o);
        UsbLink link(sim);
        ASSERT_EQ(link.Configure(128, dir), STATUS_SUCCESS);
        EXPECT_FALSE(link.UsedReplacementDescriptor());
        EXPECT_TRUE(link.UsedDefaultControlInterface());
    }
    std::filesystem::remove_all(dir);
}

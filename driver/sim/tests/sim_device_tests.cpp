#include "nivcam/sim/sim_device.h"
#include "nivcam/usb/descriptors.h"
#include "nivcam/usb/uvc.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>

using namespace nivcam;
using namespace nivcam::sim;
using usb::SetupPacket;
using usb::UsbSpeed;

namespace {

class SimDevice : public ::testing::Test {
protected:
    NTSTATUS xu(uint8_t request, uint8_t selector, uint8_t *data, uint16_t length)
    {
        const bool in = request & 0x80;
        SetupPacket s{in ? uvc::kClassInterfaceIn : uvc::kClassInterfaceOut, request, uint16_t(selector << 8),
                      uint16_t(SimNivaroDevice::kExtensionUnitId << 8), length};
        return sim.ControlTransfer(s, data, 1000, nullptr);
    }
    NTSTATUS pu(uint8_t request, uint8_t selector, uint8_t *data, uint16_t length)
    {
        const bool in = request & 0x80;
        SetupPacket s{in ? uvc::kClassInterfaceIn : uvc::kClassInterfaceOut, request, uint16_t(selector << 8),
                      uint16_t(SimNivaroDevice::kProcessingUnitId << 8), length};
        return sim.ControlTransfer(s, data, 1000, nullptr);
    }
    uint8_t readRegister(uint16_t address)
    {
        uint8_t req[4] = {0x00, uint8_t(address), uint8_t(address >> 8), 0};
        EXPECT_EQ(xu(uvc::kSetCur, 4, req, 4), STATUS_SUCCESS);
        uint8_t reply[4] = {};
        EXPECT_EQ(xu(uvc::kGetCur, 4, reply, 4), STATUS_SUCCESS);
        return reply[3];
    }
    void writeRegister(uint16_t address, uint8_t value)
    {
        uint8_t req[4] = {0x20, uint8_t(address), uint8_t(address >> 8), value};
        ASSERT_EQ(xu(uvc::kSetCur, 4, req, 4), STATUS_SUCCESS);
    }

    SimNivaroDevice sim;
};

} // namespace

TEST_F(SimDevice, RegisterChannelsShareOneRegisterMap)
{
    EXPECT_EQ(readRegister(0xB00B), 0x34);
    EXPECT_EQ(readRegister(0xB00A), 0x21);
    writeRegister(0x8104, 0x5A);
    uint8_t v = 0;
    ASSERT_EQ(sim.ControlTransfer({uvc::kVendorDeviceIn, 0xA1, 1, 0x8104, 1}, &v, 1000, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(v, 0x5A);
    ASSERT_EQ(sim.ControlTransfer({uvc::kVendorDeviceOut, 0xA0, 0x33, 0x8108, 0}, nullptr, 1000, nullptr),
              STATUS_SUCCESS);
    EXPECT_EQ(readRegister(0x8108), 0x33);
    EXPECT_EQ(sim.RegisterWrites(0x8104), (std::vector<uint8_t>{0x5A}));
}

TEST_F(SimDevice, SensorAnswersOnlyAtItsBusAddressAndWidth)
{
    auto probe = [&](uint8_t bus, uint8_t wide) {
        writeRegister(0xB43A, bus);
        writeRegister(0xB439, wide);
        writeRegister(0xB446, 0x00);
        writeRegister(0xB438, 2);
        writeRegister(0xB444, 0x02);
        return uint16_t(readRegister(0xB44C) << 8 | readRegister(0xB44D));
    };
    EXPECT_EQ(probe(0xC8, 1), 0x148C); // MI1320 identity
    EXPECT_EQ(probe(0xDD, 1), 0xFFFF);
    EXPECT_EQ(probe(0xC8, 0), 0xFFFF);
}

TEST_F(SimDevice, ProcessingUnitRangesAndOutOfRangeStall)
{
    uint8_t v[2] = {};
    ASSERT_EQ(pu(uvc::kGetMin, uvc::kPuBrightness, v, 2), STATUS_SUCCESS);
    EXPECT_EQ(int16_t(v[0] | v[1] << 8), -64);
    ASSERT_EQ(pu(uvc::kGetMax, uvc::kPuBrightness, v, 2), STATUS_SUCCESS);
    EXPECT_EQ(int16_t(v[0] | v[1] << 8), 64);
    uint8_t set[2] = {20, 0};
    ASSERT_EQ(pu(uvc::kSetCur, uvc::kPuBrightness, set, 2), STATUS_SUCCESS);
    EXPECT_EQ(sim.ProcessingUnitValue(uvc::kPuBrightness), 20);
    uint8_t tooHigh[2] = {65, 0};
    EXPECT_EQ(pu(uvc::kSetCur, uvc::kPuBrightness, tooHigh, 2), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(sim.ProcessingUnitValue(uvc::kPuBrightness), 20);
    EXPECT_EQ(pu(uvc::kGetCur, 0x3F, v, 2), STATUS_UNSUCCESSFUL);
}

TEST_F(SimDevice, ByteStoreAndChipIdControl)
{
    uint8_t w[4] = {0xA1, 120, 0, 77};
    ASSERT_EQ(xu(uvc::kSetCur, 5, w, 4), STATUS_SUCCESS);
    uint8_t r[4] = {0xA0, 120, 0, 0};
    ASSERT_EQ(xu(uvc::kSetCur, 5, r, 4), STATUS_SUCCESS);
    ASSERT_EQ(xu(uvc::kGetCur, 5, r, 4), STATUS_SUCCESS);
    EXPECT_EQ(r[3], 77);
    uint8_t len[2] = {};
    EXPECT_EQ(xu(uvc::kGetLen, 7, len, 2), STATUS_UNSUCCESSFUL); // no id control by default

    SimOptions o;
    o.chipIdControl = 50;
    SimNivaroDevice withId(o);
    SetupPacket s{uvc::kClassInterfaceIn, uvc::kGetCur, 7 << 8, SimNivaroDevice::kExtensionUnitId << 8, 4};
    uint8_t id[4] = {};
    ASSERT_EQ(withId.ControlTransfer(s, id, 1000, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(id[3], 50);
}

TEST_F(SimDevice, FaultsHitTheMatchingRequestAfterTheSkippedOnes)
{
    sim.InjectFault(SimFault::Stall, ClassRequestTo(SimNivaroDevice::kExtensionUnitId, 4), 1);
    uint8_t req[4] = {0x00, 0x0A, 0xB0, 0};
    EXPECT_EQ(xu(uvc::kSetCur, 4, req, 4), STATUS_SUCCESS); // skipped
    EXPECT_EQ(xu(uvc::kGetCur, 4, req, 4), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(xu(uvc::kGetCur, 4, req, 4), STATUS_SUCCESS); // only once
    EXPECT_EQ(req[3], 0x21);
    EXPECT_EQ(sim.Stats().stalls, 1u);
    sim.InjectFault(SimFault::Timeout, DescriptorRequest(uvc::kDeviceDescriptor));
    uint8_t d[18];
    EXPECT_EQ(sim.ControlTransfer({0x80, 6, 0x0100, 0, 18}, d, 1000, nullptr), STATUS_IO_TIMEOUT);
    EXPECT_EQ(sim.ControlTransfer({0x80, 6, 0x0100, 0, 18}, d, 1000, nullptr), STATUS_SUCCESS);
    sim.InjectFault(SimFault::Disconnect, SetConfigurationRequest());
    EXPECT_EQ(sim.SetConfiguration(1), STATUS_DEVICE_NOT_CONNECTED);
    EXPECT_FALSE(sim.Connected());
    EXPECT_EQ(sim.ControlTransfer({0x80, 6, 0x0100, 0, 18}, d, 1000, nullptr), STATUS_DEVICE_NOT_CONNECTED);
}

TEST_F(SimDevice, SuspendedDeviceRefusesRequestsUntilResumed)
{
    ASSERT_EQ(sim.SetSuspended(true), STATUS_SUCCESS);
    uint8_t d[18];
    EXPECT_EQ(sim.ControlTransfer({0x80, 6, 0x0100, 0, 18}, d, 1000, nullptr), STATUS_DEVICE_POWERED_OFF);
    ASSERT_EQ(sim.SetSuspended(false), STATUS_SUCCESS);
    EXPECT_EQ(sim.ControlTransfer({0x80, 6, 0x0100, 0, 18}, d, 1000, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(sim.Stats().requestsWhileSuspended, 1u);
}

TEST_F(SimDevice, StatusEndpointDeliversButtonPacketsAndCancels)
{
    uint8_t buf[16];
    std::promise<usb::UsbTransfer> done;
    usb::UsbTransfer t;
    t.endpoint = SimNivaroDevice::kInterruptEndpoint;
    t.buffer = buf;
    t.length = sizeof buf;
    t.onComplete = [&](usb::UsbTransfer &x) { done.set_value(x); };
    ASSERT_EQ(sim.Submit(t), STATUS_PENDING);
    sim.ReleaseSnapshotButton();
    auto r = done.get_future().get();
    EXPECT_EQ(r.status, STATUS_SUCCESS);
    ASSERT_EQ(r.actualLength, 4u);
    EXPECT_EQ(buf[0], 2);
    EXPECT_EQ(buf[3], 0);

    std::promise<NTSTATUS> cancelled;
    t.onComplete = [&](usb::UsbTransfer &x) { cancelled.set_value(x.status); };
    ASSERT_EQ(sim.Submit(t), STATUS_PENDING);
    sim.Cancel(t);
    EXPECT_EQ(cancelled.get_future().get(), STATUS_CANCELLED);
}

TEST(SimDeviceStreaming, CommittedFrameArrivesAsUvcPayloads)
{
    SimNivaroDevice sim(SimOptions::AtSpeed(UsbSpeed::Full));
    ASSERT_EQ(sim.SetConfiguration(1), STATUS_SUCCESS);
    // Format 2 (YUY2 on full speed), frame 2: 160x120.
    std::vector<uint8_t> probe(26, 0);
    probe[2] = 2;
    probe[3] = 2;
    for (uint8_t sel : {uvc::kVsProbe, uvc::kVsCommit})
        ASSERT_EQ(sim.ControlTransfer({uvc::kClassInterfaceOut, uvc::kSetCur, uint16_t(sel << 8), 1, 26}, probe.data(),
                                      1000, nullptr),
                  STATUS_SUCCESS);
    ASSERT_EQ(sim.SetAlternateSetting(1, 7), STATUS_SUCCESS);
    const uint32_t packet = 956;
    std::vector<uint8_t> buf(32 * packet);
    usb::UsbTransfer t;
    t.type = usb::UsbTransfer::Type::Isochronous;
    t.endpoint = SimNivaroDevice::kIsoEndpoint;
    t.buffer = buf.data();
    t.length = buf.size();
    t.packetLength = packet;
    t.packets.resize(32);
    uint64_t payload = 0;
    bool frameEnded = false;
    for (int round = 0; round < 4 && !frameEnded; ++round) {
        std::promise<void> done;
        t.onComplete = [&](usb::UsbTransfer &) { done.set_value(); };
        ASSERT_EQ(sim.Submit(t), STATUS_PENDING);
        done.get_future().wait();
        ASSERT_EQ(t.status, STATUS_SUCCESS);
        for (size_t k = 0; k < t.packets.size(); ++k) {
            const uint8_t *p = buf.data() + k * packet;
            const uint32_t n = t.packets[k].actualLength;
            ASSERT_GE(n, 2u);
            ASSERT_EQ(p[0], 2);
            payload += n - 2;
            if (p[1] & 0x02) {
                frameEnded = true;
                break;
            }
        }
    }
    EXPECT_TRUE(frameEnded);
    EXPECT_EQ(payload, 160u * 120u * 2u);
}

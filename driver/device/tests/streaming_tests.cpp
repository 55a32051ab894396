// The isochronous path the stream engine builds on: after start, the
// selected alternate setting's endpoint delivers UVC payloads of the
// committed frame through transfers kept in flight.
#include "device_fixture.h"

#include "nivcam/usb/uvc.h"

#include <condition_variable>
#include <mutex>

using namespace nivcam;
using namespace nivcam::testing;

// Runs each TEST_P once per USB speed listed in the instantiation at the end.
class IsoAtSpeed : public DeviceTest, public ::testing::WithParamInterface<usb::UsbSpeed> {};

TEST_P(IsoAtSpeed, FourTransfersInFlightCarryWholeFrames)
{
    const bool high = GetParam() == usb::UsbSpeed::High;
    add(sim::SimOptions::AtSpeed(GetParam()));
    ASSERT_EQ(device->Start(), STATUS_SUCCESS);
    UsbLink &link = device->Link();
    const auto &t = link.Topology();

    // 320x240 YUY2: format 1 frame 2 at high speed, format 2 frame 1 at full speed.
    std::vector<uint8_t> probe(26, 0);
    // Byte 0 is the hint field, byte 2 the format index and byte 3 the frame index of the UVC
    // probe block.
    probe[0] = 1;
    probe[2] = high ? 1 : 2;
    probe[3] = high ? 2 : 1;
    ASSERT_EQ(link.ClassRequest(uvc::kSetCur, uvc::kVsProbe, t.streamingInterface, 0, 26, probe.data()), STATUS_SUCCESS);
    // The device may adjust a probe, so its answer is read back into the same buffer and that
    // answer is what gets committed.
    ASSERT_EQ(link.ClassRequest(uvc::kGetCur, uvc::kVsProbe, t.streamingInterface, 0, 26, probe.data()), STATUS_SUCCESS);
    ASSERT_EQ(link.ClassRequest(uvc::kSetCur, uvc::kVsCommit, t.streamingInterface, 0, 26, probe.data()), STATUS_SUCCESS);
    ASSERT_EQ(link.SelectForBandwidth(), STATUS_SUCCESS);
    const auto ep = link.StreamingEndpoint();
    // The endpoint is read after the alternate setting is selected; address 0 would mean there is
    // none to stream from.
    ASSERT_NE(ep.address, 0);
    EXPECT_EQ(ep.transferType(), 1);

    // With one packet per service interval, 256 microframes of 125 µs and 32 frames of 1 ms both
    // make a transfer of 32 ms.
    const size_t packets = high ? 256 : 32;
    const uint32_t packetSize = ep.bytesPerInterval();
    // Guards the counters, lastFlags and stopping, which the completions share with the test body.
    std::mutex m;
    std::condition_variable cv;
    uint64_t payload = 0, frames = 0;
    uint8_t lastFlags = 0;
    bool stopping = false;
    int inFlight = 0;
    std::vector<std::vector<uint8_t>> buffers(4, std::vector<uint8_t>(packets * packetSize));
    std::vector<usb::UsbTransfer> slots(4);
    for (size_t i = 0; i < slots.size(); ++i) {
        auto &s = slots[i];
        s.type = usb::UsbTransfer::Type::Isochronous;
        s.endpoint = ep.address;
        s.buffer = buffers[i].data();
        s.length = buffers[i].size();
        s.packetLength = packetSize;
        s.packets.resize(packets);
        s.onComplete = [&](usb::UsbTransfer &x) {
            std::lock_guard lock(m);
            --inFlight;
            if (x.status == STATUS_SUCCESS) {
                for (size_t k = 0; k < x.packets.size(); ++k) {
                    // Packets sit at fixed strides of packetLength, however few bytes the earlier
                    // ones delivered.
                    const uint8_t *p = x.buffer + k * x.packetLength;
                    const uint32_t n = x.packets[k].actualLength;
                    // p[0] is the payload header length. Packets too short to hold the flags byte,
                    // or whose header claims more than arrived, are skipped and leave lastFlags
                    // alone.
                    if (n < 2 || p[0] > n)
                        continue;
                    if (n == p[0]) { // header only: ends the frame when the bits changed
                        // Bits 0 and 1 are the frame id and end of frame. Going from 0x80 to 0x82
                        // gives 0x02 after the XOR, which counts a frame.
                        if ((p[1] ^ lastFlags) & 0x03)
                            ++frames;
                    } else {
                        payload += n - p[0];
                    }
                    lastFlags = p[1];
                }
                // Submit runs with m held, so it must not deliver a completion on this same thread
                // before it returns.
                if (!stopping && frames < 3 && device->Backend().Submit(x) == STATUS_PENDING)
                    ++inFlight;
            }
            cv.notify_all();
        };
    }
    {
        // Held across the loop so that an early completion waits until its transfer has been
        // counted in inFlight.
        std::lock_guard lock(m);
        for (auto &s : slots) {
            ASSERT_EQ(device->Backend().Submit(s), STATUS_PENDING);
            ++inFlight;
        }
    }
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return frames >= 3; }));
    // Set before the cancels, so that a transfer finishing now does not submit itself again.
    stopping = true;
    for (auto &s : slots)
        device->Backend().Cancel(s);
    // The callbacks use locals of this function by reference, so every transfer must be finished
    // before it returns.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return inFlight == 0; }));
    lock.unlock();
    // A YUY2 frame is 320 * 240 * 2 = 153600 bytes. Three frame ends are awaited but only two
    // frames' bytes, 307200, are required.
    EXPECT_GE(payload, 2u * 320u * 240u * 2u);
    ASSERT_EQ(link.SelectAlternateSetting(0), STATUS_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Speeds, IsoAtSpeed, ::testing::Values(usb::UsbSpeed::High, usb::UsbSpeed::Full),
                         [](const auto &info) { return std::string(usb::speedName(info.param)); });

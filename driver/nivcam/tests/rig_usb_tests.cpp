// The libusb backend and device start against a real USB camera: the rig's
// UVC gadget (1d6b:0102) on an emulated bus, bound by uvcvideo. Runs inside
// the rig's guest (RIG_GUEST); on the host it starts itself there.
#include "nivcam/device/camera_device.h"
#include "nivcam/usb/libusb_backend.h"
#include "nivcam/usb/uvc.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <cstring>
#include <filesystem>
#include <thread>

using namespace nivcam;
using usb::LibusbBackend;

namespace {

constexpr uint16_t kVid = 0x1d6b, kPid = 0x0102;

// A capture node that uvcvideo serves, once it has (re)bound the camera.
bool uvcvideoNodeWorks()
{
    for (int tries = 0; tries < 100; ++tries) {
        for (const auto &e : std::filesystem::directory_iterator("/dev")) {
            if (e.path().filename().string().rfind("video", 0) != 0)
                continue;
            int fd = ::open(e.path().c_str(), O_RDWR | O_NONBLOCK);
            if (fd < 0)
                continue;
            v4l2_capability cap{};
            const bool ok = ::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0 &&
                            std::strcmp(reinterpret_cast<const char *>(cap.driver), "uvcvideo") == 0 &&
                            (cap.device_caps & V4L2_CAP_VIDEO_CAPTURE);
            v4l2_format fmt{};
            fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            const bool format = ok && ::ioctl(fd, VIDIOC_G_FMT, &fmt) == 0;
            ::close(fd);
            if (format)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

class RigCamera : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("RIG_GUEST"))
            GTEST_SKIP() << "not in the V4L2 test rig's guest";
    }
    std::unique_ptr<LibusbBackend> open(bool detach)
    {
        NTSTATUS s = STATUS_UNSUCCESSFUL;
        auto b = LibusbBackend::Open(kVid, kPid, {detach}, &s);
        EXPECT_EQ(s, STATUS_SUCCESS);
        return b;
    }
};

int16_t puValue(UsbLink &link, uint8_t request, NTSTATUS &s)
{
    uint8_t b[2] = {};
    const auto &t = link.Topology();
    s = link.ClassRequest(request, uvc::kPuBrightness, t.controlInterface, t.processingUnitId, 2, b);
    return static_cast<int16_t>(b[0] | b[1] << 8);
}

} // namespace

TEST_F(RigCamera, EnumeratesTheCamera)
{
    bool found = false;
    for (const auto &d : LibusbBackend::Enumerate())
        if (d.idVendor == kVid && d.idProduct == kPid) {
            found = true;
            EXPECT_EQ(d.speed, usb::UsbSpeed::High);
        }
    EXPECT_TRUE(found);
}

TEST_F(RigCamera, RealDescriptorsParseAndTheKernelDriverKeepsTheCamera)
{
    auto backend = open(false);
    ASSERT_TRUE(backend);
    EXPECT_TRUE(backend->KernelDriverActive(0));
    UsbLink link(*backend);
    // uvcvideo holds the interfaces and we were not asked to take them.
    EXPECT_EQ(link.Configure(0, {}), STATUS_DEVICE_BUSY);
    EXPECT_EQ(link.Device().idVendor, kVid);
    EXPECT_EQ(link.Device().idProduct, kPid);
    EXPECT_EQ(link.ControlInfo().bcdUVC, 0x0100);
    EXPECT_TRUE(link.ControlInfo().hasProcessingUnit);
    EXPECT_TRUE(link.Topology().processingUnitControls & 0x1); // brightness
    ASSERT_NE(link.FormatInterface(), nullptr);
    std::vector<usb::FormatDescriptor> formats;
    ASSERT_EQ(usb::ParseVideoStreaming(*link.FormatInterface(), formats), STATUS_SUCCESS);
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(formats[0].fourcc(), "YUY2");
    ASSERT_EQ(formats[0].frames.size(), 3u);
    EXPECT_EQ(formats[0].frames[0].width, 640);
    // It streams over bulk: no isochronous alternate setting.
    EXPECT_TRUE(link.AltSettings().entries.empty());
    EXPECT_TRUE(backend->KernelDriverActive(0));
}

TEST_F(RigCamera, DetachesWhenAskedReadsBrightnessAndGivesTheCameraBack)
{
    {
        auto backend = open(true);
        ASSERT_TRUE(backend);
        UsbLink link(*backend);
        ASSERT_EQ(link.Configure(0, {}), STATUS_SUCCESS);
        EXPECT_FALSE(backend->KernelDriverActive(0));
        EXPECT_FALSE(backend->KernelDriverActive(1));
        NTSTATUS s;
        EXPECT_EQ(puValue(link, uvc::kGetMin, s), -64);
        EXPECT_EQ(s, STATUS_SUCCESS);
        EXPECT_EQ(puValue(link, uvc::kGetMax, s), 64);
        EXPECT_EQ(s, STATUS_SUCCESS);
        const int16_t cur = puValue(link, uvc::kGetCur, s);
        EXPECT_EQ(s, STATUS_SUCCESS);
        EXPECT_GE(cur, -64);
        EXPECT_LE(cur, 64);
        link.ReleaseInterfaces();
        EXPECT_TRUE(backend->KernelDriverActive(0));
        EXPECT_TRUE(backend->KernelDriverActive(1));
    }
    EXPECT_TRUE(uvcvideoNodeWorks());
}

TEST_F(RigCamera, DeviceStartRefusesANonNivaroChipAndLeavesItToUvcvideo)
{
    const auto dir = std::filesystem::temp_directory_path() / "nivcam-rig";
    std::filesystem::create_directories(dir);
    auto hive = std::make_shared<platform::registry::Hive>(dir / "rig.hive");
    hive->load();
    std::unique_ptr<CameraDevice> device;
    ASSERT_EQ(CameraDevice::Add(open(true), {hive, dir}, device), STATUS_SUCCESS);
    // No extension unit: the chip's registers cannot be reached, so the
    // chip cannot be identified.
    EXPECT_EQ(device->Start(), STATUS_INVALID_PARAMETER);
    EXPECT_FALSE(device->Started());
    EXPECT_EQ(device->Factory(), nullptr);
    device->Stop();
    device->Remove();
    device.reset();
    auto check = open(false);
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->KernelDriverActive(0));
    EXPECT_TRUE(check->KernelDriverActive(1));
    check.reset();
    EXPECT_TRUE(uvcvideoNodeWorks());
}

// The asynchronous transfer path (event thread, completion, cancel) on real
// hardware: this camera streams its payloads over a bulk endpoint.
TEST_F(RigCamera, AsynchronousTransfersCompleteAndCancel)
{
    auto backend = open(true);
    ASSERT_TRUE(backend);
    UsbLink link(*backend);
    ASSERT_EQ(link.Configure(0, {}), STATUS_SUCCESS);
    const auto *vs = link.StreamingInterface();
    ASSERT_NE(vs, nullptr);
    uint8_t bulkIn = 0;
    for (const auto &e : vs->endpoints)
        if (e.transferType() == 2 && e.isIn())
            bulkIn = e.address;
    ASSERT_NE(bulkIn, 0);

    // Probe and commit 160x120 (format 1, frame 3).
    std::vector<uint8_t> probe(26, 0);
    probe[0] = 1; // frame interval fixed
    probe[2] = 1;
    probe[3] = 3;
    probe[4] = 0x15; // 333333 (30 fps)
    probe[5] = 0x16;
    probe[6] = 0x05;
    const uint8_t vsNumber = vs->number;
    ASSERT_EQ(link.ClassRequest(uvc::kSetCur, uvc::kVsProbe, vsNumber, 0, 26, probe.data()), STATUS_SUCCESS);
    ASSERT_EQ(link.ClassRequest(uvc::kGetCur, uvc::kVsProbe, vsNumber, 0, 26, probe.data()), STATUS_SUCCESS);
    ASSERT_EQ(link.ClassRequest(uvc::kSetCur, uvc::kVsCommit, vsNumber, 0, 26, probe.data()), STATUS_SUCCESS);

    std::vector<uint8_t> buffer(64 * 1024);
    usb::UsbTransfer t;
    t.type = usb::UsbTransfer::Type::Bulk;
    t.endpoint = bulkIn;
    t.buffer = buffer.data();
    t.length = buffer.size();
    t.timeoutMs = 5000;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    t.onComplete = [&](usb::UsbTransfer &) {
        std::lock_guard lock(m);
        done = true;
        cv.notify_all();
    };
    auto wait = [&] {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(20), [&] { return done; });
    };
    ASSERT_EQ(backend->Submit(t), STATUS_PENDING);
    ASSERT_TRUE(wait());
    EXPECT_EQ(t.status, STATUS_SUCCESS);
    ASSERT_GE(t.actualLength, 2u);
    // A UVC payload: header length, then flags with the end-of-header bit.
    EXPECT_GE(buffer[0], 2);
    EXPECT_LE(buffer[0], t.actualLength);
    EXPECT_TRUE(buffer[1] & 0x80);

    // Cancel one in flight: it completes, cancelled or finished first.
    done = false;
    t.timeoutMs = 0;
    ASSERT_EQ(backend->Submit(t), STATUS_PENDING);
    backend->Cancel(t);
    ASSERT_TRUE(wait());
    EXPECT_TRUE(t.status == STATUS_CANCELLED || t.status == STATUS_SUCCESS);
    // A bulk camera stops streaming on a cleared halt of its endpoint.
    EXPECT_EQ(backend->ClearHalt(bulkIn), STATUS_SUCCESS);
    link.ReleaseInterfaces();
    backend.reset();
    EXPECT_TRUE(uvcvideoNodeWorks());
}

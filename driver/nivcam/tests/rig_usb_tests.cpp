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

#include <cstdlib>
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

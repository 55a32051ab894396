/*
 * Checks the USB descriptor parsers against the simulated camera's own descriptors, first intact
 * and then damaged on purpose. The intact high-speed set is parsed whole, and its video control
 * and streaming interfaces go on to the class parsers for exact comparison. The damaged sets come
 * from a table: each entry edits a fresh copy of the same bytes, and one shared test body demands
 * STATUS_DEVICE_DATA_ERROR whichever parsing stage notices. The helpers find descriptors by
 * walking the length bytes, so an edit looks up its offset before it breaks a length.
 */
#include "nivcam/sim/sim_device.h"
#include "nivcam/usb/descriptors.h"
#include "nivcam/usb/uvc.h"

#include <gtest/gtest.h>

#include <functional>

using namespace nivcam;
using namespace nivcam::usb;
using nivcam::sim::SimNivaroDevice;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes highSpeedConfig() { return SimNivaroDevice::BuildConfigurationDescriptor(UsbSpeed::High, false); }

// Offset of the n-th descriptor of a type (and class subtype), or npos.
size_t offsetOf(const Bytes &b, uint8_t type, int subtype = -1, int nth = 0, size_t from = 0)
{
    // A length below 2 ends the walk, since 0 would never advance. nth-- sits last in the
    // condition, so it counts down only on a match: nth 1 skips the first match and returns the
    // second.
    for (size_t pos = from; pos + 2 < b.size() && b[pos] >= 2; pos += b[pos])
        if (b[pos + 1] == type && (subtype < 0 || b[pos + 2] == subtype) && nth-- == 0)
            return pos;
    return std::string::npos;
}

// wTotalLength is little-endian at bytes 2 and 3: 300 (0x012C) is stored as 0x2C, 0x01. The buffer
// keeps its size, so a case can state a false total.
void setTotal(Bytes &b, size_t total)
{
    b[2] = total & 0xFF;
    b[3] = (total >> 8) & 0xFF;
}

// Removes the descriptor at pos, keeping wTotalLength right.
void erase(Bytes &b, size_t pos)
{
    b.erase(b.begin() + static_cast<long>(pos), b.begin() + static_cast<long>(pos + b[pos]));
    setTotal(b, b.size());
}

// Class descriptors of the streaming interface (subtypes overlap the control interface's).
size_t streamingOffsetOf(const Bytes &b, uint8_t subtype)
{
    // nth 1 is the second interface descriptor, streaming alternate setting 0, so the search
    // starts beyond the control interface's class descriptors.
    return offsetOf(b, uvc::kCsInterface, subtype, 0, offsetOf(b, uvc::kInterfaceDescriptor, -1, 1));
}

} // namespace

TEST(ConfigurationDescriptor, HighSpeedCameraParsesWhole)
{
    const Bytes b = highSpeedConfig();
    ConfigurationDescriptor c;
    ASSERT_EQ(ParseConfigurationDescriptor(b, c), STATUS_SUCCESS);
    EXPECT_EQ(c.totalLength, b.size());
    EXPECT_EQ(c.numInterfaces, 2);
    ASSERT_EQ(c.interfaces.size(), 9u); // control, streaming alternate settings 0..7
    const auto *vc = c.findClass(uvc::kClassVideo, uvc::kSubclassVideoControl);
    ASSERT_NE(vc, nullptr);
    VideoControlInfo info;
    ASSERT_EQ(ParseVideoControl(*vc, info), STATUS_SUCCESS);
    EXPECT_EQ(info.bcdUVC, 0x0100);
    EXPECT_TRUE(info.hasProcessingUnit);
    EXPECT_EQ(info.topology.processingUnitId, 2);
    EXPECT_EQ(info.topology.processingUnitControls, 0x077Fu);
    EXPECT_EQ(info.topology.extensionUnitId, 4);
    EXPECT_EQ(info.topology.extensionUnitControls, 0x7Fu);
    EXPECT_EQ(info.topology.cameraTerminalControls, 0x0Au);
    EXPECT_EQ(info.topology.streamingInterface, 1);
    EXPECT_EQ(info.interruptEndpoint, 0x81);
    EXPECT_EQ(info.interruptMaxPacketSize, 16);

    const auto *vs = c.find(1, 0);
    ASSERT_NE(vs, nullptr);
    std::vector<FormatDescriptor> formats;
    ASSERT_EQ(ParseVideoStreaming(*vs, formats), STATUS_SUCCESS);
    ASSERT_EQ(formats.size(), 2u);
    EXPECT_EQ(formats[0].fourcc(), "YUY2");
    ASSERT_EQ(formats[0].frames.size(), 3u);
    EXPECT_EQ(formats[0].frames[0].width, 640);
    EXPECT_EQ(formats[0].frames[0].height, 480);
    // Intervals are in 100 ns units: 333333 is about 30 frames a second, 666666 about 15.
    EXPECT_EQ(formats[0].frames[0].intervals, (std::vector<uint32_t>{333333, 666666}));
    EXPECT_EQ(formats[1].fourcc(), "MJPG");

    const auto *alt7 = c.find(1, 7);
    ASSERT_NE(alt7, nullptr);
    ASSERT_EQ(alt7->endpoints.size(), 1u);
    // At high speed bits 0 to 10 hold the packet size and bits 11 and 12 the extra transactions
    // per microframe: 0x13FC gives 1020 bytes and 2 extra, so 3 packets and 3060 bytes per
    // interval.
    EXPECT_EQ(alt7->endpoints[0].rawMaxPacketSize, 0x13FC);
    EXPECT_EQ(alt7->endpoints[0].bytesPerInterval(), 3u * 1020u);
}

TEST(ConfigurationDescriptor, ReadsOnlyWTotalLengthBytes)
{
    Bytes b = highSpeedConfig();
    const size_t total = b.size();
    // Read as a descriptor, 0xEE would claim 238 bytes and run past the 40 added here, so the walk
    // has to stop at wTotalLength.
    b.resize(total + 40, 0xEE); // trailing garbage after the set
    ConfigurationDescriptor c;
    ASSERT_EQ(ParseConfigurationDescriptor(b, c), STATUS_SUCCESS);
    EXPECT_EQ(c.bytes.size(), total);
}

TEST(DeviceDescriptor, ShortOrWrongTypeRefused)
{
    SimNivaroDevice sim;
    Bytes d = sim.DeviceDescriptor();
    DeviceDescriptor out;
    ASSERT_EQ(ParseDeviceDescriptor(d, out), STATUS_SUCCESS);
    EXPECT_EQ(out.idVendor, 0x2F5A);
    // A device descriptor is 18 bytes, so 17 is one short.
    EXPECT_EQ(ParseDeviceDescriptor(std::span(d).first(17), out), STATUS_DEVICE_DATA_ERROR);
    d[1] = 2;
    EXPECT_EQ(ParseDeviceDescriptor(d, out), STATUS_DEVICE_DATA_ERROR);
}

// One way to damage a valid set. The name becomes part of the gtest name, so it must be unique and
// hold only letters, digits or underscores; corrupt edits the bytes in place and may resize them.
struct BadCase {
    const char *name;
    std::function<void(Bytes &)> corrupt;
};

class LyingConfiguration : public ::testing::TestWithParam<BadCase> {};

TEST_P(LyingConfiguration, RefusedWithStatusNeverReadPastEnd)
{
    Bytes b = highSpeedConfig();
    GetParam().corrupt(b);
    // An exact-size heap copy lets the sanitizers see any read past the end.
    auto *exact = new uint8_t[b.size()];
    std::copy(b.begin(), b.end(), exact);
    ConfigurationDescriptor c;
    NTSTATUS s = ParseConfigurationDescriptor(std::span<const uint8_t>(exact, b.size()), c);
    if (NT_SUCCESS(s)) {
        // Structurally sound, but a class descriptor lies.
        s = STATUS_SUCCESS;
        // Each video interface goes only to the parser of its own subclass. One refusal is enough,
        // and a later interface that parses does not reset s.
        for (const auto &i : c.interfaces) {
            VideoControlInfo info;
            std::vector<FormatDescriptor> formats;
            if (i.isVideo(uvc::kSubclassVideoControl) && !NT_SUCCESS(ParseVideoControl(i, info)))
                s = STATUS_DEVICE_DATA_ERROR;
            if (i.isVideo(uvc::kSubclassVideoStreaming) && !NT_SUCCESS(ParseVideoStreaming(i, formats)))
                s = STATUS_DEVICE_DATA_ERROR;
        }
    }
    delete[] exact;
    // A set that passes both stages leaves STATUS_SUCCESS and fails here. The configuration parser
    // must return this exact code, while a class parser failure was mapped to it above.
    EXPECT_EQ(s, STATUS_DEVICE_DATA_ERROR);
}

// Indexed writes use fixed positions inside a descriptor: byte 4 of an interface is its endpoint
// count. In an extension unit the pin count is at 21 and the control size follows the pin list, so
// with one pin it is at 23.
INSTANTIATE_TEST_SUITE_P(
    Table, LyingConfiguration,
    ::testing::Values(
        BadCase{"EmptyBuffer", [](Bytes &b) { b.clear(); }},
        BadCase{"HeaderOnlyEightBytes", [](Bytes &b) { b.resize(8); }},
        BadCase{"NotAConfiguration", [](Bytes &b) { b[1] = uvc::kDeviceDescriptor; }},
        BadCase{"TotalLengthPastBuffer", [](Bytes &b) { b.resize(b.size() - 1); }},
        BadCase{"TotalLengthBelowHeader", [](Bytes &b) { setTotal(b, 8); }},
        BadCase{"ZeroBLength", [](Bytes &b) { b[offsetOf(b, uvc::kInterfaceDescriptor)] = 0; }},
        BadCase{"OneByteBLength", [](Bytes &b) { b[offsetOf(b, uvc::kEndpointDescriptor)] = 1; }},
        BadCase{"LastDescriptorPastEnd",
                [](Bytes &b) { b[offsetOf(b, uvc::kEndpointDescriptor, -1, 7)] = 200; }},
        BadCase{"ShortInterfaceDescriptor",
                [](Bytes &b) {
                    // Dropping the ninth byte as well as lowering the length keeps the next
                    // descriptor where the walk expects it, so the short length is the only fault.
                    // The endpoint case below does the same from 7 bytes to 6.
                    size_t p = offsetOf(b, uvc::kInterfaceDescriptor);
                    b[p] = 8;
                    b.erase(b.begin() + static_cast<long>(p + 8));
                    setTotal(b, b.size());
                }},
        BadCase{"ShortEndpointDescriptor",
                [](Bytes &b) {
                    size_t p = offsetOf(b, uvc::kEndpointDescriptor);
                    b[p] = 6;
                    b.erase(b.begin() + static_cast<long>(p + 6));
                    setTotal(b, b.size());
                }},
        BadCase{"MoreEndpointsThanCounted", [](Bytes &b) { b[offsetOf(b, uvc::kInterfaceDescriptor) + 4] = 0; }},
        BadCase{"FewerEndpointsThanCounted", [](Bytes &b) { b[offsetOf(b, uvc::kInterfaceDescriptor) + 4] = 2; }},
        BadCase{"LastInterfaceMissingEndpoint", [](Bytes &b) { erase(b, offsetOf(b, uvc::kEndpointDescriptor, -1, 7)); }},
        BadCase{"EndpointBeforeAnyInterface",
                [](Bytes &b) {
                    // A well-formed interrupt IN endpoint with 8-byte packets. Offset 9 is just
                    // past the configuration header, so it comes before the first interface and
                    // belongs to none.
                    const Bytes ep = {7, uvc::kEndpointDescriptor, 0x85, 3, 8, 0, 1};
                    b.insert(b.begin() + 9, ep.begin(), ep.end());
                    setTotal(b, b.size());
                }},
        BadCase{"ProcessingUnitControlSizePastEnd",
                [](Bytes &b) { b[offsetOf(b, uvc::kCsInterface, uvc::kVcProcessingUnit) + 7] = 40; }},
        BadCase{"ExtensionUnitInputPinsPastEnd",
                [](Bytes &b) { b[offsetOf(b, uvc::kCsInterface, uvc::kVcExtensionUnit) + 21] = 30; }},
        BadCase{"ExtensionUnitControlSizePastEnd",
                [](Bytes &b) { b[offsetOf(b, uvc::kCsInterface, uvc::kVcExtensionUnit) + 23] = 9; }},
        BadCase{"HeaderCollectionPastEnd", [](Bytes &b) { b[offsetOf(b, uvc::kCsInterface, uvc::kVcHeader) + 11] = 9; }},
        BadCase{"CameraTerminalControlSizePastEnd",
                [](Bytes &b) { b[offsetOf(b, uvc::kCsInterface, uvc::kVcInputTerminal) + 14] = 8; }},
        BadCase{"FrameIntervalsPastEnd",
                [](Bytes &b) { b[streamingOffsetOf(b, uvc::kVsFrameUncompressed) + 25] = 7; }},
        BadCase{"FrameBeforeAnyFormat",
                [](Bytes &b) { erase(b, streamingOffsetOf(b, uvc::kVsFormatUncompressed)); }},
        BadCase{"MjpegFrameUnderUncompressedFormat",
                [](Bytes &b) { b[streamingOffsetOf(b, uvc::kVsFrameUncompressed) + 2] = uvc::kVsFrameMjpeg; }}),
    [](const ::testing::TestParamInfo<BadCase> &info) { return info.param.name; });

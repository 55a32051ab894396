// Feeds arbitrary bytes to the descriptor parsers: as a device descriptor, as
// a configuration descriptor and through the video class parsers of every
// interface it yields.
#include "nivcam/usb/descriptors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace nivcam::usb;
    std::span<const uint8_t> bytes(data, size);
    DeviceDescriptor device;
    (void)ParseDeviceDescriptor(bytes, device);
    ConfigurationDescriptor config;
    if (!nivcam::NT_SUCCESS(ParseConfigurationDescriptor(bytes, config)))
        return 0;
    for (const auto &i : config.interfaces) {
        VideoControlInfo info;
        (void)ParseVideoControl(i, info);
        std::vector<FormatDescriptor> formats;
        (void)ParseVideoStreaming(i, formats);
        for (const auto &f : formats)
            (void)f.fourcc();
    }
    return 0;
}

// nivcam-probe: opens a camera through the driver (a real one by VID:PID, or
// the simulated Nivaro camera), starts it and prints what the driver found.
//
//   nivcam-probe [--sim[=high|full]] [--device VID:PID [--detach]]
//                [--get NAME]... [--set NAME=VALUE]...
#include "nivcam/common/bytes.h"
#include "nivcam/nivcam.h"
#include "nivcam/props/video_properties.h"
#include "nivcam/usb/uvc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace nivcam;

namespace {

// Property names on the command line, and where the driver serves them.
struct PropertyName {
    const char *name;
    bool cameraControl; // else video proc amp
    uint32_t id;
};

const PropertyName kProperties[] = {
    {"brightness", false, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS},
    {"contrast", false, KSPROPERTY_VIDEOPROCAMP_CONTRAST},
    {"hue", false, KSPROPERTY_VIDEOPROCAMP_HUE},
    {"saturation", false, KSPROPERTY_VIDEOPROCAMP_SATURATION},
    {"sharpness", false, KSPROPERTY_VIDEOPROCAMP_SHARPNESS},
    {"gamma", false, KSPROPERTY_VIDEOPROCAMP_GAMMA},
    {"whitebalance", false, KSPROPERTY_VIDEOPROCAMP_WHITEBALANCE},
    {"backlight", false, KSPROPERTY_VIDEOPROCAMP_BACKLIGHT_COMPENSATION},
    {"gain", false, KSPROPERTY_VIDEOPROCAMP_GAIN},
    {"powerline", false, KSPROPERTY_VIDEOPROCAMP_POWERLINE_FREQUENCY},
    {"exposure", true, KSPROPERTY_CAMERACONTROL_EXPOSURE},
};

const PropertyName *findProperty(const std::string &name)
{
    for (const auto &p : kProperties)
        if (name == p.name)
            return &p;
    return nullptr;
}

int usage()
{
    std::fprintf(stderr, "usage: nivcam-probe [--sim[=high|full]] [--device VID:PID [--detach]]\n"
                         "                    [--get NAME]... [--set NAME=VALUE]...\n"
                         "NAME: brightness contrast hue saturation sharpness gamma whitebalance backlight gain powerline "
                         "exposure\n");
    return 2;
}

// One get or set through the filter, as a capture client sends it:
// {24-byte request header, value, flags, capabilities}.
NTSTATUS property(ks::Filter &filter, const PropertyName &p, uint32_t kind, int32_t &value, uint32_t &flags)
{
    uint8_t data[36] = {};
    PropertyRequest r;
    r.property = {p.cameraControl ? PROPSETID_VIDCAP_CAMERACONTROL : PROPSETID_VIDCAP_VIDEOPROCAMP, p.id, kind};
    const auto g = r.property.set.bytes();
    std::copy(g.begin(), g.end(), data);
    storeLe32(data + 16, p.id);
    storeLe32(data + 20, kind);
    storeLe32(data + 24, static_cast<uint32_t>(value));
    storeLe32(data + 28, flags);
    r.data = data;
    r.length = sizeof data;
    NTSTATUS s = filter.DispatchProperty(r);
    if (NT_SUCCESS(s) && kind == KSPROPERTY_TYPE_GET) {
        value = static_cast<int32_t>(loadLe32(data + 24));
        flags = loadLe32(data + 28);
    }
    return s;
}

const RangedProvider *providerOf(CameraDevice &device, const PropertyName &p)
{
    auto *d = device.Properties();
    if (!d)
        return nullptr;
    return p.cameraControl ? static_cast<const RangedProvider *>(d->Find<CameraControlProvider>())
                           : static_cast<const RangedProvider *>(d->Find<VideoProcAmpProvider>());
}

void printDescriptors(UsbLink &link)
{
    const auto &d = link.Device();
    std::printf("device %04x:%04x, USB %x.%02x, %s speed link (streaming packets say %s speed)\n", d.idVendor,
                d.idProduct, d.bcdUSB >> 8, d.bcdUSB & 0xFF, usb::speedName(link.Backend().Speed()),
                link.HighSpeed() ? "high" : "full");
    const auto &c = link.Configuration();
    std::printf("configuration %u: %u interfaces, %zu interface descriptors, %u bytes\n", c.configurationValue,
                c.numInterfaces, c.interfaces.size(), c.totalLength);
    const auto &info = link.ControlInfo();
    const auto &t = info.topology;
    std::printf("video control interface %u (UVC %x.%02x): camera terminal %u (controls 0x%X), processing unit %u "
                "(controls 0x%X)",
                t.controlInterface, info.bcdUVC >> 8, info.bcdUVC & 0xFF, t.cameraTerminalId, t.cameraTerminalControls,
                t.processingUnitId, t.processingUnitControls);
    if (info.hasExtensionUnit)
        std::printf(", extension unit %u (controls 0x%X)", t.extensionUnitId, t.extensionUnitControls);
    if (info.interruptEndpoint)
        std::printf(", status endpoint 0x%02X", info.interruptEndpoint);
    std::printf("\nvideo streaming interface %u\n", t.streamingInterface);
    if (const auto *vs = link.FormatInterface()) {
        std::vector<usb::FormatDescriptor> formats;
        if (NT_SUCCESS(usb::ParseVideoStreaming(*vs, formats)))
            for (const auto &f : formats) {
                std::printf("  format %u %s:", f.index, f.fourcc().c_str());
                for (const auto &fr : f.frames)
                    std::printf(" %ux%u", fr.width, fr.height);
                std::printf("\n");
            }
    }
    std::printf("alternate settings (by packet size):");
    if (link.AltSettings().entries.empty())
        std::printf(" none (no isochronous endpoint)");
    for (const auto &e : link.AltSettings().entries)
        std::printf(" %u:%u", e.alternate, e.packetSize);
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    OpenOptions options;
    std::vector<std::string> gets, sets;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--sim" || a == "--sim=high") {
            options.simulated = true;
        } else if (a == "--sim=full") {
            options.simulated = true;
            options.sim.speed = usb::UsbSpeed::Full;
        } else if (a == "--device" && i + 1 < argc) {
            unsigned vid = 0, pid = 0;
            if (std::sscanf(argv[++i], "%x:%x", &vid, &pid) != 2)
                return usage();
            options.simulated = false;
            options.vid = static_cast<uint16_t>(vid);
            options.pid = static_cast<uint16_t>(pid);
        } else if (a == "--detach") {
            options.detachKernelDriver = true;
        } else if (a == "--get" && i + 1 < argc) {
            gets.push_back(argv[++i]);
        } else if (a == "--set" && i + 1 < argc) {
            sets.push_back(argv[++i]);
        } else {
            return usage();
        }
    }

    std::unique_ptr<CameraDevice> device;
    NTSTATUS s = OpenCamera(options, device);
    if (!NT_SUCCESS(s)) {
        std::fprintf(stderr, "nivcam-probe: cannot open the camera: %s\n", statusName(s).c_str());
        return 1;
    }
    const NTSTATUS started = device->Start();
    if (device->Link().Configuration().totalLength)
        printDescriptors(device->Link());
    if (!NT_SUCCESS(started)) {
        std::printf("device start failed: %s\n", statusName(started).c_str());
        return 1;
    }
    std::printf("chip %u, version 0x%04X; register channel %d\n", device->ChipId(), device->ChipVersion(),
                device->Link().RegisterChannel());
    if (auto *sensors = device->Sensors(); sensors && sensors->SensorInfo().identified())
        std::printf("sensor %s (type %d)\n", sensors->SensorInfo().name.c_str(), sensors->SensorInfo().typeId);
    else
        std::printf("sensor: none (work mode %u)\n", device->Settings().workMode);

    std::unique_ptr<ks::Filter> filter;
    if (NTSTATUS f = device->OpenFilter(filter); !NT_SUCCESS(f)) {
        std::fprintf(stderr, "nivcam-probe: cannot open the filter: %s\n", statusName(f).c_str());
        return 1;
    }
    std::printf("properties:\n");
    for (const auto &p : kProperties) {
        const RangedProvider *provider = providerOf(*device, p);
        auto control = provider ? provider->Control(p.id) : std::nullopt;
        if (!control)
            continue;
        int32_t value = 0;
        uint32_t flags = 0;
        const bool read = NT_SUCCESS(property(*filter, p, KSPROPERTY_TYPE_GET, value, flags));
        const auto &r = control->range;
        std::printf("  %-12s %6s  range %d..%d step %d default %d%s%s\n", p.name,
                    read ? std::to_string(value).c_str() : "?", r.minimum, r.maximum, r.stepping, r.defaultValue,
                    control->fromRegistry ? " (registry)" : "", (flags & 1) ? " auto" : "");
    }
    int rc = 0;
    for (const auto &set : sets) {
        const auto eq = set.find('=');
        const PropertyName *p = eq == std::string::npos ? nullptr : findProperty(set.substr(0, eq));
        if (!p) {
            std::fprintf(stderr, "nivcam-probe: unknown property in \"%s\"\n", set.c_str());
            rc = 2;
            continue;
        }
        int32_t v = std::atoi(set.c_str() + eq + 1);
        uint32_t flags = KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL;
        s = property(*filter, *p, KSPROPERTY_TYPE_SET, v, flags);
        if (!NT_SUCCESS(s)) {
            std::fprintf(stderr, "nivcam-probe: setting %s failed: %s\n", p->name, statusName(s).c_str());
            rc = 1;
        }
        gets.push_back(p->name);
    }
    for (const auto &name : gets) {
        const PropertyName *p = findProperty(name);
        if (!p) {
            std::fprintf(stderr, "nivcam-probe: unknown property \"%s\"\n", name.c_str());
            rc = 2;
            continue;
        }
        int32_t v = 0;
        uint32_t flags = 0;
        s = property(*filter, *p, KSPROPERTY_TYPE_GET, v, flags);
        if (NT_SUCCESS(s))
            std::printf("%s = %d\n", p->name, v);
        else {
            std::fprintf(stderr, "nivcam-probe: reading %s failed: %s\n", p->name, statusName(s).c_str());
            rc = 1;
        }
    }
    filter.reset();
    device->Stop();
    device->Remove();
    return rc;
}

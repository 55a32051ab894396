// nivcam-probe: opens a camera through the driver (a real one by VID:PID, or
// the simulated Nivaro camera), starts it and prints what the driver found.
//
//   nivcam-probe [--sim[=high|full]] [--device VID:PID [--detach]]
//                [--get NAME]... [--set NAME=VALUE]...
#include "nivcam/nivcam.h"
#include "nivcam/usb/uvc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace nivcam;

namespace {

struct ControlName {
    const char *name;
    uint8_t selector;
    int bit; // in the processing unit's bmControls
};

const ControlName kControls[] = {
    {"brightness", uvc::kPuBrightness, 0},   {"contrast", uvc::kPuContrast, 1},
    {"hue", uvc::kPuHue, 2},                 {"saturation", uvc::kPuSaturation, 3},
    {"sharpness", uvc::kPuSharpness, 4},     {"gamma", uvc::kPuGamma, 5},
    {"whitebalance", uvc::kPuWhiteBalanceTemperature, 6},
    {"backlight", uvc::kPuBacklightCompensation, 8},
    {"gain", uvc::kPuGain, 9},               {"powerline", uvc::kPuPowerLineFrequency, 10},
};

const ControlName *findControl(const std::string &name)
{
    for (const auto &c : kControls)
        if (name == c.name)
            return &c;
    return nullptr;
}

int usage()
{
    std::fprintf(stderr, "usage: nivcam-probe [--sim[=high|full]] [--device VID:PID [--detach]]\n"
                         "                    [--get NAME]... [--set NAME=VALUE]...\n"
                         "NAME: brightness contrast hue saturation sharpness gamma whitebalance backlight gain powerline\n");
    return 2;
}

// A processing-unit request; values are little-endian, signed when the minimum is negative.
NTSTATUS puRequest(UsbLink &link, uint8_t request, uint8_t selector, int32_t &value, uint16_t length)
{
    const auto &t = link.Topology();
    uint8_t b[4] = {};
    if (request == uvc::kSetCur)
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    NTSTATUS s = link.ClassRequest(request, selector, t.controlInterface, t.processingUnitId, length, b);
    if (NT_SUCCESS(s) && request != uvc::kSetCur) {
        uint32_t v = 0;
        for (int i = 0; i < length; ++i)
            v |= uint32_t(b[i]) << (8 * i);
        value = static_cast<int32_t>(v);
    }
    return s;
}

int32_t signExtend(int32_t v, uint16_t length, bool isSigned)
{
    if (isSigned && length == 2)
        return static_cast<int16_t>(v);
    if (isSigned && length == 1)
        return static_cast<int8_t>(v);
    return v;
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

    UsbLink &link = device->Link();
    std::printf("properties:\n");
    for (const auto &c : kControls) {
        if (!(link.Topology().processingUnitControls & (1u << c.bit)))
            continue;
        const uint16_t length = c.selector == uvc::kPuPowerLineFrequency ? 1 : 2;
        int32_t cur = 0, mn = 0, mx = 0, res = 0, def = 0;
        if (!NT_SUCCESS(puRequest(link, uvc::kGetMin, c.selector, mn, length)) ||
            !NT_SUCCESS(puRequest(link, uvc::kGetMax, c.selector, mx, length)) ||
            !NT_SUCCESS(puRequest(link, uvc::kGetRes, c.selector, res, length)) ||
            !NT_SUCCESS(puRequest(link, uvc::kGetDef, c.selector, def, length)) ||
            !NT_SUCCESS(puRequest(link, uvc::kGetCur, c.selector, cur, length))) {
            std::printf("  %-12s (not readable)\n", c.name);
            continue;
        }
        // A minimum above the maximum as unsigned means a signed control.
        const bool isSigned = length == 2 && (mn & 0x8000) && !(mx & 0x8000);
        std::printf("  %-12s %6d  range %d..%d step %d default %d\n", c.name, signExtend(cur, length, isSigned),
                    signExtend(mn, length, isSigned), signExtend(mx, length, isSigned), res,
                    signExtend(def, length, isSigned));
    }
    int rc = 0;
    for (const auto &set : sets) {
        const auto eq = set.find('=');
        const ControlName *c = eq == std::string::npos ? nullptr : findControl(set.substr(0, eq));
        if (!c) {
            std::fprintf(stderr, "nivcam-probe: unknown property in \"%s\"\n", set.c_str());
            rc = 2;
            continue;
        }
        int32_t v = std::atoi(set.c_str() + eq + 1);
        const uint16_t length = c->selector == uvc::kPuPowerLineFrequency ? 1 : 2;
        s = puRequest(link, uvc::kSetCur, c->selector, v, length);
        if (!NT_SUCCESS(s)) {
            std::fprintf(stderr, "nivcam-probe: setting %s failed: %s\n", c->name, statusName(s).c_str());
            rc = 1;
        }
        gets.push_back(c->name);
    }
    for (const auto &name : gets) {
        const ControlName *c = findControl(name);
        if (!c) {
            std::fprintf(stderr, "nivcam-probe: unknown property \"%s\"\n", name.c_str());
            rc = 2;
            continue;
        }
        const uint16_t length = c->selector == uvc::kPuPowerLineFrequency ? 1 : 2;
        int32_t v = 0, mn = 0, mx = 0;
        s = puRequest(link, uvc::kGetCur, c->selector, v, length);
        puRequest(link, uvc::kGetMin, c->selector, mn, length);
        puRequest(link, uvc::kGetMax, c->selector, mx, length);
        const bool isSigned = length == 2 && (mn & 0x8000) && !(mx & 0x8000);
        if (NT_SUCCESS(s))
            std::printf("%s = %d\n", c->name, signExtend(v, length, isSigned));
        else {
            std::fprintf(stderr, "nivcam-probe: reading %s failed: %s\n", c->name, statusName(s).c_str());
            rc = 1;
        }
    }
    device->Stop();
    device->Remove();
    return rc;
}

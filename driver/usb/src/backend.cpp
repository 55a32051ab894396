#include "nivcam/usb/backend.h"

namespace nivcam::usb {

const char *speedName(UsbSpeed speed)
{
    switch (speed) {
    case UsbSpeed::Low: return "low";
    case UsbSpeed::Full: return "full";
    case UsbSpeed::High: return "high";
    case UsbSpeed::Super: return "super";
    default: return "unknown";
    }
}

} // namespace nivcam::usb

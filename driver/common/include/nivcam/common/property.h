#pragma once
// Property requests addressed by set GUID + id, as kernel streaming does,
// and the identifiers of the sets the filter serves.

#include "nivcam/common/guid.h"

#include <cstdint>

namespace nivcam {

// Request kinds (the flags word of a property request).
inline constexpr uint32_t KSPROPERTY_TYPE_GET = 0x00000001;
inline constexpr uint32_t KSPROPERTY_TYPE_SET = 0x00000002;
inline constexpr uint32_t KSPROPERTY_TYPE_BASICSUPPORT = 0x00000200;
inline constexpr uint32_t KSPROPERTY_TYPE_DEFAULTVALUES = 0x00010000;

// The request header: which property of which set, and what to do with it.
struct KsProperty {
    Guid set;
    uint32_t id = 0;
    uint32_t flags = 0;
};

// Where a handler is registered: set + id, without the request kind.
struct PropertyAddress {
    Guid set;
    uint32_t id = 0;
    friend constexpr bool operator==(const PropertyAddress &, const PropertyAddress &) = default;
    friend constexpr auto operator<=>(const PropertyAddress &, const PropertyAddress &) = default;
};

// Standard video capture sets (published identifiers).
inline constexpr Guid PROPSETID_VIDCAP_DROPPEDFRAMES = guid("{C6E13344-30AC-11D0-A18C-00A0C9118956}");
inline constexpr Guid PROPSETID_VIDCAP_VIDEOPROCAMP = guid("{C6E13360-30AC-11D0-A18C-00A0C9118956}");
inline constexpr Guid PROPSETID_VIDCAP_CAMERACONTROL = guid("{C6E13370-30AC-11D0-A18C-00A0C9118956}");
inline constexpr Guid PROPSETID_VIDCAP_VIDEOCONTROL = guid("{6A2E0670-28E4-11D0-A18C-00A0C9118956}");
// The chip's private set; the extension-unit library speaks it.
inline constexpr Guid PROPSETID_NIVCAM_PRIVATE = guid("{18459DDB-8BEB-4EF5-A3D7-099D9B3EAE0F}");
// A set registered only so that its requests get a definite E_NOTIMPL.
inline constexpr Guid PROPSETID_NIVCAM_FURTHER = guid("{71A51C27-E7D3-11DB-A386-005056C00008}");

// Video proc amp property ids.
enum VideoProcAmpId : uint32_t {
    KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS = 0,
    KSPROPERTY_VIDEOPROCAMP_CONTRAST = 1,
    KSPROPERTY_VIDEOPROCAMP_HUE = 2,
    KSPROPERTY_VIDEOPROCAMP_SATURATION = 3,
    KSPROPERTY_VIDEOPROCAMP_SHARPNESS = 4,
    KSPROPERTY_VIDEOPROCAMP_GAMMA = 5,
    KSPROPERTY_VIDEOPROCAMP_COLORENABLE = 6,
    KSPROPERTY_VIDEOPROCAMP_WHITEBALANCE = 7,
    KSPROPERTY_VIDEOPROCAMP_BACKLIGHT_COMPENSATION = 8,
    KSPROPERTY_VIDEOPROCAMP_GAIN = 9,
    KSPROPERTY_VIDEOPROCAMP_DIGITAL_MULTIPLIER = 10,
    KSPROPERTY_VIDEOPROCAMP_DIGITAL_MULTIPLIER_LIMIT = 11,
    KSPROPERTY_VIDEOPROCAMP_WHITEBALANCE_COMPONENT = 12,
    KSPROPERTY_VIDEOPROCAMP_POWERLINE_FREQUENCY = 13,
};

// Camera control property ids.
enum CameraControlId : uint32_t {
    KSPROPERTY_CAMERACONTROL_PAN = 0,
    KSPROPERTY_CAMERACONTROL_TILT = 1,
    KSPROPERTY_CAMERACONTROL_ROLL = 2,
    KSPROPERTY_CAMERACONTROL_ZOOM = 3,
    KSPROPERTY_CAMERACONTROL_EXPOSURE = 4,
    KSPROPERTY_CAMERACONTROL_IRIS = 5,
    KSPROPERTY_CAMERACONTROL_FOCUS = 6,
};

// Video control property ids.
enum VideoControlId : uint32_t {
    KSPROPERTY_VIDEOCONTROL_CAPS = 0,
    KSPROPERTY_VIDEOCONTROL_ACTUAL_FRAME_RATE = 1,
    KSPROPERTY_VIDEOCONTROL_FRAME_RATES = 2,
    KSPROPERTY_VIDEOCONTROL_MODE = 3,
};

inline constexpr uint32_t KSPROPERTY_DROPPEDFRAMES_CURRENT = 0;

// Flags of proc amp / camera control values and capabilities.
inline constexpr uint32_t KSPROPERTY_VIDEOPROCAMP_FLAGS_AUTO = 0x1;
inline constexpr uint32_t KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL = 0x2;
inline constexpr uint32_t KSPROPERTY_CAMERACONTROL_FLAGS_AUTO = 0x1;
inline constexpr uint32_t KSPROPERTY_CAMERACONTROL_FLAGS_MANUAL = 0x2;

// Video control mode flags.
inline constexpr uint32_t KS_VideoControlFlag_FlipHorizontal = 0x1;
inline constexpr uint32_t KS_VideoControlFlag_FlipVertical = 0x2;
inline constexpr uint32_t KS_VideoControlFlag_ExternalTriggerEnable = 0x4;
inline constexpr uint32_t KS_VideoControlFlag_Trigger = 0x8;

} // namespace nivcam

namespace nivcam {

// One property request as the filter hands it to the dispatcher. `data` is
// the caller's value buffer; for the video sets it starts with a copy of the
// 24-byte request header (set, id, flags), as the published structures do.
// `returned` is set to the bytes written, or to the size needed on
// STATUS_BUFFER_OVERFLOW / STATUS_BUFFER_TOO_SMALL.
struct PropertyRequest {
    KsProperty property;
    uint8_t *data = nullptr;
    uint32_t length = 0;
    uint32_t returned = 0;

    bool isGet() const { return property.flags & KSPROPERTY_TYPE_GET; }
    bool isSet() const { return property.flags & KSPROPERTY_TYPE_SET; }
    bool isBasicSupport() const { return property.flags & KSPROPERTY_TYPE_BASICSUPPORT; }
};

inline constexpr uint32_t kKsPropertyHeaderSize = 24;

} // namespace nivcam

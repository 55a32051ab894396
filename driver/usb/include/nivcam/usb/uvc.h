#pragma once
// USB and USB video class (1.0/1.1) numbers used across the driver.

#include <cstdint>

namespace nivcam::uvc {

// bmRequestType values.
inline constexpr uint8_t kStandardIn = 0x80;
inline constexpr uint8_t kStandardOut = 0x00;
inline constexpr uint8_t kStandardInterfaceOut = 0x01;
inline constexpr uint8_t kClassInterfaceOut = 0x21;
inline constexpr uint8_t kClassInterfaceIn = 0xA1;
inline constexpr uint8_t kVendorDeviceOut = 0x40;
inline constexpr uint8_t kVendorDeviceIn = 0xC0;

// Standard requests.
inline constexpr uint8_t kGetDescriptor = 0x06;
inline constexpr uint8_t kSetConfiguration = 0x09;
inline constexpr uint8_t kSetInterface = 0x0B;

// Descriptor types.
inline constexpr uint8_t kDeviceDescriptor = 0x01;
inline constexpr uint8_t kConfigurationDescriptor = 0x02;
inline constexpr uint8_t kStringDescriptor = 0x03;
inline constexpr uint8_t kInterfaceDescriptor = 0x04;
inline constexpr uint8_t kEndpointDescriptor = 0x05;
inline constexpr uint8_t kInterfaceAssociation = 0x0B;
inline constexpr uint8_t kCsInterface = 0x24;
inline constexpr uint8_t kCsEndpoint = 0x25;

// Interface classes.
inline constexpr uint8_t kClassVideo = 0x0E;
inline constexpr uint8_t kClassVendor = 0xFF;
inline constexpr uint8_t kSubclassVideoControl = 0x01;
inline constexpr uint8_t kSubclassVideoStreaming = 0x02;

// Video control interface descriptor subtypes.
inline constexpr uint8_t kVcHeader = 0x01;
inline constexpr uint8_t kVcInputTerminal = 0x02;
inline constexpr uint8_t kVcOutputTerminal = 0x03;
inline constexpr uint8_t kVcSelectorUnit = 0x04;
inline constexpr uint8_t kVcProcessingUnit = 0x05;
inline constexpr uint8_t kVcExtensionUnit = 0x06;
inline constexpr uint16_t kItCamera = 0x0201;

// Video streaming interface descriptor subtypes.
inline constexpr uint8_t kVsInputHeader = 0x01;
inline constexpr uint8_t kVsFormatUncompressed = 0x04;
inline constexpr uint8_t kVsFrameUncompressed = 0x05;
inline constexpr uint8_t kVsFormatMjpeg = 0x06;
inline constexpr uint8_t kVsFrameMjpeg = 0x07;

// Class-specific requests.
inline constexpr uint8_t kSetCur = 0x01;
inline constexpr uint8_t kGetCur = 0x81;
inline constexpr uint8_t kGetMin = 0x82;
inline constexpr uint8_t kGetMax = 0x83;
inline constexpr uint8_t kGetRes = 0x84;
inline constexpr uint8_t kGetLen = 0x85;
inline constexpr uint8_t kGetInfo = 0x86;
inline constexpr uint8_t kGetDef = 0x87;

// Processing unit control selectors.
inline constexpr uint8_t kPuBacklightCompensation = 0x01;
inline constexpr uint8_t kPuBrightness = 0x02;
inline constexpr uint8_t kPuContrast = 0x03;
inline constexpr uint8_t kPuGain = 0x04;
inline constexpr uint8_t kPuPowerLineFrequency = 0x05;
inline constexpr uint8_t kPuHue = 0x06;
inline constexpr uint8_t kPuSaturation = 0x07;
inline constexpr uint8_t kPuSharpness = 0x08;
inline constexpr uint8_t kPuGamma = 0x09;
inline constexpr uint8_t kPuWhiteBalanceTemperature = 0x0A;
inline constexpr uint8_t kPuWhiteBalanceTemperatureAuto = 0x0B;

// Camera terminal control selectors.
inline constexpr uint8_t kCtAeMode = 0x02;
inline constexpr uint8_t kCtExposureTimeAbsolute = 0x04;

// Video streaming control selectors.
inline constexpr uint8_t kVsProbe = 0x01;
inline constexpr uint8_t kVsCommit = 0x02;

// Status packet (interrupt endpoint of the control interface).
inline constexpr uint8_t kStatusVideoControl = 1;
inline constexpr uint8_t kStatusVideoStreaming = 2;

} // namespace nivcam::uvc

// The supported-device table and the rules that pick a camera class.
#pragma once

#include <cstdint>
#include <string>

#include "lumacore/lumacore.h"

namespace lumacore {

enum class CameraClass { None, ZqP5, KT1600, ZqDP5, KT200, ZqC, ZqX, DirectShow };

extern const _tag_VideoDeviceInfo kSupportedDevices[15];

bool isSupportedDevice(int vid, int pid);
// extensionUnitDevices: how many devices the extension-unit library sees.
CameraClass selectCameraClass(int vid, int pid, int extensionUnitDevices);
const char *cameraClassName(CameraClass c);  // "" for None
// USB ids from a device path: the four hex digits after "vid_" and "pid_"
// (case-insensitive); both 0 unless both occur.
void idsFromDevicePath(const std::string &path, int32_t *vid, int32_t *pid);
// Devices the extension-unit library sees; 0 until that library exists.
int extensionUnitDeviceCount();

}  // namespace lumacore

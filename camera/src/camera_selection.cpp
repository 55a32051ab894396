/*
 * Turns a USB vendor and product id into the camera class to use. The ids can be read from a
 * device path, are checked against the table of supported devices, and then go through an ordered
 * set of rules; the chosen class can be turned into its name. The functions keep no state, and the
 * table is constant.
 */
#include "camera_selection.h"

#include <cctype>
#include <cstdlib>

namespace lumacore {

// Model names are display data only; VID and PID decide.
const _tag_VideoDeviceInfo kSupportedDevices[15] = {
    {L"ZQ X 3420", 0x0AC8, 0x3420, {}},  {L"ZQ X 3380", 0x0AC8, 0x3380, {}},
    {L"ZQ X 3370", 0x0AC8, 0x3370, {}},  {L"ZQ X C431", 0x0AC8, 0xC431, {}},
    {L"ZQ C415", 0x0AC8, 0xC415, {}},    {L"ZQ C", 0x0AC8, 0x3410, {}},
    {L"ZQ P5", 0x04F2, 0xA14B, {}},      {L"KT200 5311", 0xEB1A, 0x5311, {}},
    {L"KT200 5314", 0xEB1A, 0x5314, {}}, {L"ZQ DP5 7584", 0xEBA1, 0x7584, {}},
    {L"KT1600", 0xEBA1, 0x7585, {}},     {L"ZQ DP5 7586", 0xEBA1, 0x7586, {}},
    {L"ZQ DP5 7586", 0xEBA1, 0x7586, {}}, {L"Microscope Camera", 0x1B71, 0x3002, {}},
    {L"Lab Camera", 0x17EF, 0x480F, {}},
};

// Both ids must match in the same row. The scan stops at the first match, so the pair that appears
// twice in the table has no effect on the result.
bool isSupportedDevice(int vid, int pid) {
  for (const _tag_VideoDeviceInfo &d : kSupportedDevices)
    if (d.vid == vid && d.pid == pid) return true;
  return false;
}

// The table is a gate: a pair added to the rules below but not to the table still gives None.
CameraClass selectCameraClass(int vid, int pid, int extensionUnitDevices) {
  if (!isSupportedDevice(vid, pid)) return CameraClass::None;
  struct Rule {
    int vid, pid;
    CameraClass cls;
  };
  static constexpr Rule kRules[] = {
      {0x04F2, 0xA14B, CameraClass::ZqP5},  {0xEBA1, 0x7585, CameraClass::KT1600},
      {0xEBA1, 0x7586, CameraClass::ZqDP5}, {0xEBA1, 0x7584, CameraClass::ZqDP5},
      {0xEB1A, 0x5311, CameraClass::KT200}, {0xEB1A, 0x5314, CameraClass::KT200},
      {0x0AC8, 0x3410, CameraClass::ZqC},
  };
  for (const Rule &r : kRules)
    if (r.vid == vid && r.pid == pid) return r.cls;
  // These four models need at least one extension-unit device. 0x0AC8/0x3420 gives ZqX with a
  // count of 1, but falls through to DirectShow with 0.
  if (vid == 0x0AC8 && (pid == 0x3420 || pid == 0x3380 || pid == 0x3370 || pid == 0xC431) &&
      extensionUnitDevices >= 1)
    return CameraClass::ZqX;
  // Reached by supported devices without a rule of their own, such as 0x1B71/0x3002.
  return CameraClass::DirectShow;
}

const char *cameraClassName(CameraClass c) {
  switch (c) {
    case CameraClass::ZqP5: return "LCCameraZqP5";
    case CameraClass::KT1600: return "LCCameraKT1600";
    case CameraClass::ZqDP5: return "LCCameraZqDP5";
    case CameraClass::KT200: return "LCCameraKT200";
    case CameraClass::ZqC: return "LCCameraZqC";
    case CameraClass::ZqX: return "LCCameraZqX";
    case CameraClass::DirectShow: return "LCCameraDirectShow";
    case CameraClass::None: break;
  }
  return "";
}

void idsFromDevicePath(const std::string &path, int32_t *vid, int32_t *pid) {
  std::string p = path;
  for (char &c : p) c = char(std::tolower(static_cast<unsigned char>(c)));
  *vid = *pid = 0;
  // The first occurrence of each marker counts. The outputs are already 0 here, so a path lacking
  // either marker leaves both at 0.
  const size_t v = p.find("vid_"), q = p.find("pid_");
  if (v == std::string::npos || q == std::string::npos) return;
  // Up to four hex digits; a path cut short or holding no digits gives 0.
  auto hex4 = [&](size_t at) {
    int32_t n = 0;
    // The path was lowercased above, so letters need just the 'a' case. For "vid_0ac8" n goes 0,
    // 10, 172, 2760, which is 0x0AC8.
    for (size_t i = at; i < at + 4 && i < p.size() && std::isxdigit(static_cast<unsigned char>(p[i])); ++i)
      n = n * 16 + (std::isdigit(static_cast<unsigned char>(p[i])) ? p[i] - '0' : p[i] - 'a' + 10);
    return n;
  };
  *vid = hex4(v + 4);
  *pid = hex4(q + 4);
}

// The extension-unit library is not part of this build yet; with no
// devices seen, those models run as plain capture-graph cameras.
int extensionUnitDeviceCount() { return 0; }

}  // namespace lumacore

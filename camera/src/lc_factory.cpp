// The factory: lists capture devices and picks a camera class by USB ids.
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <memory>
#include <mutex>
#include <new>

#include "camera_selection.h"
#include "capture_manager.h"
#include "lc_camera_directshow.h"
#include "lumacore/lumacore.h"
#include "platform/capture/device_monitor.h"

namespace {
std::mutex gListMutex;
std::vector<_tag_VideoDeviceList> gDeviceLists;  // refilled by every GetCamera

_tag_VideoDeviceInfo makeInfo(const std::wstring &name, const std::string &path) {
  _tag_VideoDeviceInfo d;
  std::memset(&d, 0, sizeof d);
  std::wcsncpy(d.name, name.c_str(), 31);
  d.name[31] = 0;
  lumacore::idsFromDevicePath(path, &d.vid, &d.pid);
  return d;
}

std::vector<_tag_VideoDeviceInfo> enumerate(std::vector<lumacore::cap::DeviceInfo> *infos) {
  lumacore::CaptureManager mgr;
  mgr.enumerateDevices();
  const lumacore::EnumeratedDevices &e = lumacore::lastEnumeration();
  std::vector<_tag_VideoDeviceInfo> out;
  for (size_t i = 0; i < e.names.size(); ++i) out.push_back(makeInfo(e.names[i], e.paths[i]));
  if (infos) *infos = e.infos;
  return out;
}

LCCameraDirectShow *construct(lumacore::CameraClass c) {
  using lumacore::CameraClass;
  switch (c) {
    case CameraClass::ZqP5: return new (std::nothrow) LCCameraZqP5;
    case CameraClass::KT1600: return new (std::nothrow) LCCameraKT1600;
    case CameraClass::ZqDP5: return new (std::nothrow) LCCameraZqDP5;
    case CameraClass::KT200: return new (std::nothrow) LCCameraKT200;
    case CameraClass::ZqC: return new (std::nothrow) LCCameraZqC;
    case CameraClass::ZqX: return new (std::nothrow) LCCameraZqX;
    case CameraClass::DirectShow: return new (std::nothrow) LCCameraDirectShow;
    case CameraClass::None: break;
  }
  return nullptr;
}
}  // namespace

int LCFactory::GetVideoDeviceList(std::vector<_tag_VideoDeviceList> *lists) {
  if (!lists) return 0;
  _tag_VideoDeviceList list;
  list.type = 0;
  std::memset(list.name, 0, sizeof list.name);
  std::wcsncpy(list.name, L"DirectShow", 259);
  list.devices = enumerate(nullptr);
  if (!list.devices.empty()) lists->push_back(std::move(list));
  return 0;
}

LCCameraBase *LCFactory::GetCamera(unsigned listIndex, unsigned deviceIndex, wchar_t *nameOut,
                                   unsigned long nameOutSize, int *vidOut, int *pidOut) {
  std::vector<lumacore::cap::DeviceInfo> infos;
  std::lock_guard lock(gListMutex);
  gDeviceLists.clear();
  {
    _tag_VideoDeviceList list;
    list.type = 0;
    std::memset(list.name, 0, sizeof list.name);
    std::wcsncpy(list.name, L"DirectShow", 259);
    list.devices = enumerate(&infos);
    if (!list.devices.empty()) gDeviceLists.push_back(std::move(list));
  }
  if (listIndex >= gDeviceLists.size() || deviceIndex >= gDeviceLists[listIndex].devices.size())
    return nullptr;
  const _tag_VideoDeviceList &list = gDeviceLists[listIndex];
  const _tag_VideoDeviceInfo &dev = list.devices[deviceIndex];
  if (nameOut && nameOutSize > 0) {
    std::wcsncpy(nameOut, dev.name, nameOutSize - 1);
    nameOut[nameOutSize - 1] = 0;
  }
  if (vidOut) *vidOut = dev.vid;
  if (pidOut) *pidOut = dev.pid;
  if (list.type != 0) return nullptr;
  const lumacore::CameraClass c =
      lumacore::selectCameraClass(dev.vid, dev.pid, lumacore::extensionUnitDeviceCount());
  if (c == lumacore::CameraClass::None) return nullptr;
  LCCameraDirectShow *cam = construct(c);
  if (!cam && c != lumacore::CameraClass::DirectShow) cam = new (std::nothrow) LCCameraDirectShow;
  if (!cam) return nullptr;
  if (c == lumacore::CameraClass::ZqDP5) cam->SetStillFormat(LC_FMT_MJPG);
  cam->setDeviceIndex(int(deviceIndex));
  cam->SetDeviceInfo(dev);
  if (deviceIndex < infos.size()) cam->SetStableId(infos[deviceIndex].stableId.c_str());
  return cam;
}

LCCameraBase *LCFactory::GetCamera(const wchar_t *) { return nullptr; }
void LCFactory::GetDevicesList(std::vector<_tag_VideoDeviceInfo> *) {}
bool LCFactory::StartDeviceScan(int) { return false; }
void LCFactory::StopDeviceScan() {}

const wchar_t *LCFactory::getImageFormatDesc(tagLCImageFormat format) {
  switch (format) {
    case LC_FMT_RGB24: return L"RGB24";
    case LC_FMT_YUY2: return L"YUY2";
    case LC_FMT_YUYV: return L"YUYV";
    case LC_FMT_MJPG: return L"MJPG";
    case LC_FMT_H264: return L"H264";
    default: return L"Unknown";
  }
}

bool LCFactory::FindStringNoCase(wchar_t *text, const wchar_t *pattern) {
  if (!text || !pattern) return false;
  wchar_t copy[260];
  std::wcsncpy(copy, pattern, 259);
  copy[259] = 0;
  for (wchar_t *p = copy; *p; ++p) *p = wchar_t(std::towupper(wint_t(*p)));
  for (wchar_t *p = text; *p; ++p) *p = wchar_t(std::towupper(wint_t(*p)));
  return std::wcsstr(text, copy) != nullptr;
}

int LCFactory::GetVideoDeviceDetails(std::vector<LCDeviceDetails> *details) {
  if (!details) return 0;
  std::vector<lumacore::cap::DeviceInfo> infos;
  std::vector<_tag_VideoDeviceInfo> devs = enumerate(&infos);
  const int xu = lumacore::extensionUnitDeviceCount();
  for (size_t i = 0; i < infos.size() && i < devs.size(); ++i) {
    LCDeviceDetails d;
    d.name = infos[i].friendlyName;
    d.devicePath = infos[i].devicePath;
    d.stableId = infos[i].stableId;
    d.node = infos[i].node;
    d.serial = infos[i].serial;
    d.usbPort = infos[i].usbPort;
    d.driver = infos[i].driver;
    d.vid = devs[i].vid;
    d.pid = devs[i].pid;
    d.cameraClass = lumacore::cameraClassName(lumacore::selectCameraClass(d.vid, d.pid, xu));
    details->push_back(d);
  }
  return 0;
}

int LCFactory::FindDeviceByStableId(const char *stableId) {
  if (!stableId || !*stableId) return -1;
  std::vector<lumacore::cap::DeviceInfo> infos;
  enumerate(&infos);
  for (size_t i = 0; i < infos.size(); ++i)
    if (infos[i].stableId == stableId) return int(i);
  return -1;
}

namespace {
std::mutex gMonitorMutex;
std::unique_ptr<lumacore::cap::DeviceMonitor> gMonitor;
}  // namespace

void LCFactory::SetDeviceChangeCallback(LCDeviceChangeCallback callback, void *user) {
  std::lock_guard lock(gMonitorMutex);
  gMonitor.reset();  // joins the old monitor thread first
  if (!callback) return;
  gMonitor = std::make_unique<lumacore::cap::DeviceMonitor>([callback, user](lumacore::cap::DeviceChange c) {
    using lumacore::cap::DeviceChange;
    callback(user, c == DeviceChange::Arrived ? 1 : c == DeviceChange::Removed ? 2 : 0);
  });
}

// Capture nodes and their USB identity from sysfs (no udev needed).
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>

#include "platform/capture/v4l2/v4l2_source.h"

namespace platform::capture::v4l2 {

namespace {
std::string readLine(const std::string &path) {
  std::ifstream f(path);
  std::string s;
  std::getline(f, s);
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

bool isCaptureNode(const std::string &node, NodeInfo *info) {
  int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  v4l2_capability cap{};
  bool ok = ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
  ::close(fd);
  if (!ok) return false;
  // capabilities covers the whole physical device, while device_caps covers just the opened node.
  // A camera's metadata node can therefore show video capture in the first field and lack it in
  // the second.
  const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps
                                                                   : cap.capabilities;
  // Metadata, output, VBI, radio and touch nodes lack one of these.
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) return false;
  info->card = reinterpret_cast<const char *>(cap.card);
  info->driver = reinterpret_cast<const char *>(cap.driver);
  info->busInfo = reinterpret_cast<const char *>(cap.bus_info);
  return true;
}
}  // namespace

bool usbIdentity(const std::string &sysfsEntry, NodeInfo *info) {
  char resolved[PATH_MAX];
  if (!realpath((sysfsEntry + "/device").c_str(), resolved)) return false;
  std::string dir = resolved;
  // Climbs from the interface directory towards the root until a directory has both id files. From
  // .../1-2/1-2:1.0 the first step up reaches 1-2, the USB device, and usbPort becomes "1-2". A
  // device that is not on USB runs out of "/devices" in its path and yields false.
  while (dir.size() > 1 && dir.find("/devices") != std::string::npos) {
    std::string vid = readLine(dir + "/idVendor"), pid = readLine(dir + "/idProduct");
    if (!vid.empty() && !pid.empty()) {
      // sysfs prints the ids as bare hexadecimal, so base 16 must be given: "1a2b" becomes 6699.
      info->vid = uint16_t(std::strtoul(vid.c_str(), nullptr, 16));
      info->pid = uint16_t(std::strtoul(pid.c_str(), nullptr, 16));
      info->serial = readLine(dir + "/serial");
      info->usbPort = dir.substr(dir.rfind('/') + 1);
      return true;
    }
    dir = dir.substr(0, dir.rfind('/'));
  }
  return false;
}

std::vector<NodeInfo> enumerateNodes(const std::string &sysfsRoot, const std::string &devRoot) {
  std::vector<NodeInfo> out;
  DIR *d = opendir(sysfsRoot.c_str());
  if (!d) return out;
  while (dirent *e = readdir(d)) {
    std::string name = e->d_name;
    if (name.rfind("video", 0) != 0 || name.size() <= 5) continue;
    NodeInfo info;
    info.index = std::atoi(name.c_str() + 5);
    info.node = devRoot + "/" + name;
    // Nodes that cannot be opened are dropped here as well.
    if (!isCaptureNode(info.node, &info)) continue;
    std::string sysName = readLine(sysfsRoot + "/" + name + "/name");
    if (info.card.empty()) info.card = sysName;
    // The result is ignored on purpose: a node without a USB identity still belongs in the list.
    usbIdentity(sysfsRoot + "/" + name, &info);
    out.push_back(info);
  }
  closedir(d);
  // readdir gives no useful order. Comparing numbers puts video2 before video10, which comparing
  // names would not.
  std::sort(out.begin(), out.end(),
            [](const NodeInfo &a, const NodeInfo &b) { return a.index < b.index; });
  return out;
}

}  // namespace platform::capture::v4l2

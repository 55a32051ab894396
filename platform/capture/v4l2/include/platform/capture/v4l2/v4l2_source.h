// A V4L2 capture device as a capture source: formats, sizes and intervals
// mapped onto the subtype table, S_FMT that reports adjusted formats, mmap
// streaming on its own thread, controls mapped to V4L2 control ids.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/capture/filter.h"

namespace platform::capture::v4l2 {

// One capture node found in sysfs.
struct NodeInfo {
  std::string node;     // /dev/videoN
  std::string card;     // VIDIOC_QUERYCAP card
  std::string driver;
  std::string busInfo;
  uint16_t vid = 0, pid = 0;  // 0 when not a USB device
  std::string serial;   // USB iSerial, may be empty
  std::string usbPort;  // e.g. "1-1.2", empty when not USB
  int index = 0;        // the N of videoN
};

// Capture nodes (skipping output, metadata, VBI, radio, touch), sorted by
// node number. sysfsRoot and devRoot are for tests.
std::vector<NodeInfo> enumerateNodes(const std::string &sysfsRoot = "/sys/class/video4linux",
                                     const std::string &devRoot = "/dev");
// USB ids of a video4linux sysfs entry: walks up from its device link to the
// USB device that holds idVendor/idProduct.
bool usbIdentity(const std::string &sysfsEntry, NodeInfo *info);

// Number of buffers in the mmap queue.
constexpr unsigned kBufferCount = 4;

struct V4l2Stats {
  uint64_t frames = 0, shortFrames = 0, dequeueErrors = 0;
};

class V4l2Source : public Source {
 public:
  explicit V4l2Source(NodeInfo info);
  ~V4l2Source() override;

  bool open();  // false when the node is gone or is no capture node
  bool isOpen() const { return fd_ >= 0; }

  std::string friendlyName() const override { return info_.card; }
  bool hasPin(PinCategory pin) const override { return pin == PinCategory::Capture; }
  std::vector<StreamCaps> streamCaps(PinCategory pin) override;
  bool getFormat(PinCategory pin, MediaType *type) override;
  FormatResult setFormat(PinCategory pin, const MediaType &type) override;
  bool start(PinCategory pin, SampleSink *sink) override;
  void stop(PinCategory pin) override;

  bool getRange(PropSet set, int id, PropRange *range) override;
  bool get(PropSet set, int id, long *value, long *flags) override;
  bool set(PropSet set, int id, long value, long flags) override;

  // Every pixel format the node offers, also those outside the table.
  std::vector<uint32_t> pixelFormats();
  const NodeInfo &info() const { return info_; }
  V4l2Stats stats() const;

 private:
  struct Buffer {
    void *start = nullptr;
    size_t length = 0;
  };
  bool mapBuffers();
  void unmapBuffers();
  void streamLoop(SampleSink *sink);
  int xioctl(unsigned long request, void *arg) const;

  NodeInfo info_;
  int fd_ = -1;
  int wakeFd_ = -1;  // eventfd that ends the streaming thread's poll
  mutable std::mutex mutex_;
  std::vector<Buffer> buffers_;
  std::thread thread_;
  std::atomic<bool> quit_{false};
  uint32_t sizeImage_ = 0, bytesPerLine_ = 0;
  MediaType current_;
  std::atomic<uint64_t> frames_{0}, shortFrames_{0}, dequeueErrors_{0};
};

}  // namespace platform::capture::v4l2

// Formats, negotiation and mmap streaming of a V4L2 capture node.
#include "platform/capture/v4l2/v4l2_source.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform::capture::v4l2 {

namespace {
// Converts a frame time in seconds to units of 100 ns, rounding down: 1/30 becomes 333333. A zero
// denominator gives 0, which setFormat treats as no rate asked for. The product is formed in 64
// bits because numerator times 10000000 soon exceeds 32.
int64_t intervalOf(const v4l2_fract &f) {
  return f.denominator ? int64_t(f.numerator) * 10000000 / f.denominator : 0;
}
}  // namespace

V4l2Source::V4l2Source(NodeInfo info) : info_(std::move(info)) {}

V4l2Source::~V4l2Source() {
  // The streaming thread uses both descriptors and the mapped buffers, so it has to be joined
  // before anything is closed.
  stop(PinCategory::Capture);
  if (fd_ >= 0) ::close(fd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

int V4l2Source::xioctl(unsigned long request, void *arg) const {
  int r;
  // A signal can interrupt an ioctl before it has done its work; repeating it keeps that from
  // looking like a device error.
  do r = ioctl(fd_, request, arg);
  while (r < 0 && errno == EINTR);
  return r;
}

bool V4l2Source::open() {
  if (fd_ >= 0) return true;
  fd_ = ::open(info_.node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return false;
  v4l2_capability cap{};
  if (xioctl(VIDIOC_QUERYCAP, &cap) != 0) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  // The same test as in isCaptureNode, made again because open() can be called on a node that did
  // not come from enumerateNodes.
  const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps
                                                                   : cap.capabilities;
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  if (info_.card.empty()) info_.card = reinterpret_cast<const char *>(cap.card);
  // stop() uses this to wake the streaming thread out of poll. If it cannot be created, streaming
  // still works, but stopping may wait for the poll timeout.
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  MediaType t;
  // Called for its side effect: it fills current_, sizeImage_ and bytesPerLine_, which streamLoop
  // relies on even if setFormat is never called. A failure here does not make open() fail.
  getFormat(PinCategory::Capture, &t);
  return true;
}

std::vector<uint32_t> V4l2Source::pixelFormats() {
  std::vector<uint32_t> out;
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return out;
  for (uint32_t i = 0;; ++i) {
    v4l2_fmtdesc d{};
    d.index = i;
    d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(VIDIOC_ENUM_FMT, &d) != 0) break;
    out.push_back(d.pixelformat);
  }
  return out;
}

std::vector<StreamCaps> V4l2Source::streamCaps(PinCategory pin) {
  std::vector<StreamCaps> out;
  if (pin != PinCategory::Capture) return out;
  // pixelFormats() takes mutex_ itself, so it has to finish before the lock below is taken.
  const std::vector<uint32_t> formats = pixelFormats();
  std::lock_guard lock(mutex_);
  for (uint32_t pf : formats) {
    const int subtype = subtypeFromV4l2(pf);
    for (uint32_t j = 0;; ++j) {
      v4l2_frmsizeenum s{};
      s.index = j;
      s.pixel_format = pf;
      if (xioctl(VIDIOC_ENUM_FRAMESIZES, &s) != 0) break;
      StreamCaps c;
      c.type.subtype = subtype;
      c.type.fourcc = pf;
      if (s.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        c.minWidth = c.maxWidth = int(s.discrete.width);
        c.minHeight = c.maxHeight = int(s.discrete.height);
      } else {
        c.minWidth = int(s.stepwise.min_width);
        c.maxWidth = int(s.stepwise.max_width);
        c.granularityX = s.type == V4L2_FRMSIZE_TYPE_CONTINUOUS ? 1 : int(s.stepwise.step_width);
        c.minHeight = int(s.stepwise.min_height);
        c.maxHeight = int(s.stepwise.max_height);
        c.granularityY = s.type == V4L2_FRMSIZE_TYPE_CONTINUOUS ? 1 : int(s.stepwise.step_height);
      }
      // The largest size stands for the whole entry, and the frame intervals below are asked for
      // that size. Smaller sizes in a range may allow faster rates that are not listed.
      c.type.width = c.maxWidth;
      c.type.height = c.maxHeight;
      c.type.sampleSize = frameBytes(subtype, c.type.width, c.type.height);
      // The bound keeps a driver that never ends its list from looping forever.
      for (uint32_t k = 0; k < 64; ++k) {
        v4l2_frmivalenum iv{};
        iv.index = k;
        iv.pixel_format = pf;
        iv.width = uint32_t(c.type.width);
        iv.height = uint32_t(c.type.height);
        if (xioctl(VIDIOC_ENUM_FRAMEINTERVALS, &iv) != 0) break;
        if (iv.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
          c.frameIntervals.push_back(intervalOf(iv.discrete));
        } else {
          // A range has a single entry, so its shortest and longest intervals are stored and the
          // loop ends.
          c.frameIntervals.push_back(intervalOf(iv.stepwise.min));
          c.frameIntervals.push_back(intervalOf(iv.stepwise.max));
          break;
        }
      }
      if (!c.frameIntervals.empty()) c.type.frameInterval = c.frameIntervals.front();
      out.push_back(c);
      // A stepwise or continuous description covers the sizes in one entry, so there is no further
      // index to ask for.
      if (s.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;
    }
  }
  return out;
}

bool V4l2Source::getFormat(PinCategory pin, MediaType *type) {
  if (pin != PinCategory::Capture || !type) return false;
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return false;
  v4l2_format f{};
  f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (xioctl(VIDIOC_G_FMT, &f) != 0) return false;
  MediaType t;
  t.fourcc = f.fmt.pix.pixelformat;
  t.subtype = subtypeFromV4l2(t.fourcc);
  t.width = int(f.fmt.pix.width);
  t.height = int(f.fmt.pix.height);
  t.sampleSize = f.fmt.pix.sizeimage;
  v4l2_streamparm p{};
  p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // The rate is optional: without it the format is still valid and frameInterval keeps its
  // default.
  if (xioctl(VIDIOC_G_PARM, &p) == 0) t.frameInterval = intervalOf(p.parm.capture.timeperframe);
  // The members change only after the format query has succeeded, so a failed call leaves the
  // previous state whole.
  sizeImage_ = f.fmt.pix.sizeimage;
  bytesPerLine_ = f.fmt.pix.bytesperline;
  current_ = t;
  *type = t;
  return true;
}

// S_FMT adjusts instead of refusing: a request the device does not take as
// asked is put back and reported, so the caller can try the next candidate.
FormatResult V4l2Source::setFormat(PinCategory pin, const MediaType &type) {
  if (pin != PinCategory::Capture) return FormatResult::Invalid;
  uint32_t pf = v4l2FromSubtype(type.subtype);
  // A subtype without a V4L2 counterpart can still be requested through its raw fourcc.
  if (!pf) pf = type.fourcc;
  if (!pf || type.width <= 0 || type.height <= 0) return FormatResult::Invalid;
  std::unique_lock lock(mutex_);
  if (fd_ < 0) return FormatResult::Failed;
  // thread_ stays joinable after streamLoop has ended by itself on a lost device, so stop() is
  // needed in that case too.
  if (thread_.joinable()) return FormatResult::Failed;  // stop the stream first
  v4l2_format old{};
  old.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (xioctl(VIDIOC_G_FMT, &old) != 0) return FormatResult::Failed;
  v4l2_format f{};
  f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  f.fmt.pix.pixelformat = pf;
  f.fmt.pix.width = uint32_t(type.width);
  f.fmt.pix.height = uint32_t(type.height);
  f.fmt.pix.field = V4L2_FIELD_ANY;
  if (xioctl(VIDIOC_S_FMT, &f) != 0)
    return errno == EINVAL ? FormatResult::Invalid : FormatResult::Failed;
  if (f.fmt.pix.pixelformat != pf || int(f.fmt.pix.width) != type.width ||
      int(f.fmt.pix.height) != type.height) {
    // The driver has already switched to its own choice by now, so the format saved above must be
    // written back.
    xioctl(VIDIOC_S_FMT, &old);
    return FormatResult::Adjusted;
  }
  // Without an asked rate, the fastest the size allows: some drivers keep a
  // slow default (vivid: 5 fps), and the live picture should be fluid.
  v4l2_fract tpf{uint32_t(type.frameInterval), 10000000};
  if (type.frameInterval <= 0) {
    // A numerator of 0 means that no rate has been found yet. If the driver lists none, it stays 0
    // and the rate is left alone below.
    tpf = {0, 1};
    for (uint32_t k = 0; k < 64; ++k) {
      v4l2_frmivalenum iv{};
      iv.index = k;
      iv.pixel_format = pf;
      iv.width = uint32_t(type.width);
      iv.height = uint32_t(type.height);
      if (xioctl(VIDIOC_ENUM_FRAMEINTERVALS, &iv) != 0) break;
      const v4l2_fract f = iv.type == V4L2_FRMIVAL_TYPE_DISCRETE ? iv.discrete : iv.stepwise.min;
      // The shorter interval wins: 1/60 (166666) replaces 1/30 (333333). For a range, min is
      // already the fastest.
      if (f.denominator && (tpf.numerator == 0 || intervalOf(f) < intervalOf(tpf))) tpf = f;
      if (iv.type != V4L2_FRMIVAL_TYPE_DISCRETE) break;
    }
  }
  if (tpf.numerator && tpf.denominator) {
    v4l2_streamparm p{};
    p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    p.parm.capture.timeperframe = tpf;
    xioctl(VIDIOC_S_PARM, &p);  // the nearest rate is fine
  }
  // getFormat locks mutex_ itself, so the lock must be released first. The call then stores what
  // the driver really set, including its line stride and the nearest rate.
  lock.unlock();
  MediaType t;
  getFormat(PinCategory::Capture, &t);
  return FormatResult::Ok;
}

bool V4l2Source::mapBuffers() {
  v4l2_requestbuffers req{};
  req.count = kBufferCount;
  req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  req.memory = V4L2_MEMORY_MMAP;
  // The driver may grant a different count than asked and writes it back to req. Streaming needs
  // at least two buffers, one to fill while the other is being read.
  if (xioctl(VIDIOC_REQBUFS, &req) != 0 || req.count < 2) return false;
  buffers_.resize(req.count);
  for (uint32_t i = 0; i < req.count; ++i) {
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    b.index = i;
    if (xioctl(VIDIOC_QUERYBUF, &b) != 0) return false;
    void *p = mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, b.m.offset);
    if (p == MAP_FAILED) return false;
    buffers_[i] = {p, b.length};
    // Buffers are queued before STREAMON so that the driver has somewhere to put the first frames.
    // On an early return the caller must run unmapBuffers() to release what was mapped so far.
    if (xioctl(VIDIOC_QBUF, &b) != 0) return false;
  }
  return true;
}

// Also cleans up after a mapBuffers() that stopped halfway: entries not yet mapped have a null
// start and are skipped.
void V4l2Source::unmapBuffers() {
  for (Buffer &b : buffers_)
    if (b.start) munmap(b.start, b.length);
  buffers_.clear();
  v4l2_requestbuffers req{};
  req.count = 0;
  req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  req.memory = V4L2_MEMORY_MMAP;
  // A count of 0 frees the driver's own buffers. While they exist, drivers refuse a format change
  // as busy.
  xioctl(VIDIOC_REQBUFS, &req);
}

bool V4l2Source::start(PinCategory pin, SampleSink *sink) {
  if (pin != PinCategory::Capture || !sink) return false;
  std::lock_guard lock(mutex_);
  if (fd_ < 0 || thread_.joinable()) return false;
  if (!mapBuffers()) {
    unmapBuffers();
    return false;
  }
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (xioctl(VIDIOC_STREAMON, &type) != 0) {
    unmapBuffers();
    return false;
  }
  uint64_t drain;
  // streamLoop does not read the eventfd, so the wake-up from an earlier stop() is still pending.
  // Left there, it would make each poll return at once and the new thread spin. The descriptor is
  // non-blocking, so reading an empty one does not hang.
  if (wakeFd_ >= 0) (void)!read(wakeFd_, &drain, sizeof drain);
  quit_ = false;
  // The sink is kept as a raw pointer and must stay alive until stop() has returned.
  thread_ = std::thread([this, sink] { streamLoop(sink); });
  return true;
}

void V4l2Source::stop(PinCategory pin) {
  if (pin != PinCategory::Capture) return;
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) return;
  // The flag has to be set before the wake-up, or the thread could wake, see no reason to quit and
  // wait again.
  quit_ = true;
  uint64_t one = 1;
  if (wakeFd_ >= 0) (void)!write(wakeFd_, &one, sizeof one);
  std::thread t = std::move(thread_);
  // The join runs without the lock, because a sink callback that calls a locking method of this
  // object would otherwise wait for mutex_ while this thread waits for it. The callback must not
  // call stop() itself: a thread cannot join itself.
  lock.unlock();
  t.join();
  lock.lock();
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  xioctl(VIDIOC_STREAMOFF, &type);  // fails harmlessly on an unplugged device
  // The buffers may be unmapped just now, after the join, since the thread hands out pointers into
  // them.
  unmapBuffers();
}

V4l2Stats V4l2Source::stats() const {
  // The counters are read one by one without mutex_, so the three numbers may come from slightly
  // different moments.
  return {frames_.load(), shortFrames_.load(), dequeueErrors_.load()};
}

// Streaming thread: wait for a filled buffer, hand it over in place,
// queue it again. The driver keeps the other buffers filling meanwhile and
// drops frames itself when all are taken, so the queue stays bounded.
void V4l2Source::streamLoop(SampleSink *sink) {
  // One copy serves the whole run, since setFormat refuses to work while the thread exists.
  const MediaType type = current_;
  const uint32_t bpl = bytesPerLine_;
  int consecutiveErrors = 0;
  while (!quit_) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    // Without an eventfd just the device is watched, and quit_ is noticed after one second at the
    // latest.
    int r = poll(fds, wakeFd_ >= 0 ? 2 : 1, 1000);
    if (quit_) break;
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (r == 0) continue;  // a stalled device: the graph's watchdog decides
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    if (xioctl(VIDIOC_DQBUF, &b) != 0) {
      // Nothing was ready after all; this is normal on a non-blocking descriptor and does not
      // count as an error.
      if (errno == EAGAIN) continue;
      if (errno == ENODEV || ((fds[0].revents & POLLERR) && ++consecutiveErrors > 3)) {
        sink->streamFailed(StreamError::DeviceLost);
        return;
      }
      ++dequeueErrors_;
      sink->dequeueFailed();
      // The count starts again with each frame that arrives. Without POLLERR it takes 51 failures
      // in a row to give up.
      if (++consecutiveErrors > 50) {  // the device answers nothing useful any more
        sink->streamFailed(StreamError::DeviceLost);
        return;
      }
      continue;
    }
    consecutiveErrors = 0;
    uint8_t *data = static_cast<uint8_t *>(buffers_[b.index].start);
    size_t len = b.bytesused;
    // The frame is still delivered, with length 0, so the sink learns that one was lost.
    if (b.flags & V4L2_BUF_FLAG_ERROR) len = 0;  // the driver marks a corrupt frame
    const uint32_t rowBytes = frameBytes(type.subtype, type.width, 1);
    // Packed rows for the table formats that have them (drivers may pad).
    if (len && rowBytes && type.subtype != kIYUV && type.subtype != kYV12 &&
        bpl > rowBytes && len >= size_t(bpl) * type.height) {
      // Closes the gaps in place, from the top down. With 1914 bytes per row and a stride of 1920,
      // row 1 moves from offset 1920 to 1914 and row 2 from 3840 to 3828. Source and target
      // overlap, hence memmove.
      for (int y = 1; y < type.height; ++y)
        std::memmove(data + size_t(y) * rowBytes, data + size_t(y) * bpl, rowBytes);
      len = size_t(rowBytes) * type.height;
    }
    if (type.sampleSize && len < frameBytes(type.subtype, type.width, type.height))
      ++shortFrames_;
    // RGB24 travels bottom-up, as the rest of the stack expects.
    if (type.subtype == kRGB24 && len >= size_t(rowBytes) * type.height) {
      std::vector<uint8_t> tmp(rowBytes);
      // Swaps rows from the outside in; with an odd height the middle row stays where it is. This
      // needs packed rows, so it has to follow the step above.
      for (int y = 0; y < type.height / 2; ++y) {
        uint8_t *a = data + size_t(y) * rowBytes, *z = data + size_t(type.height - 1 - y) * rowBytes;
        std::memcpy(tmp.data(), a, rowBytes);
        std::memcpy(a, z, rowBytes);
        std::memcpy(z, tmp.data(), rowBytes);
      }
    }
    ++frames_;
    // The time is in units of 100 ns: 2 s and 500000 us give 25000000. The data is valid during
    // this call only, because the buffer goes back to the driver right after it.
    sink->receive(data, len, int64_t(b.timestamp.tv_sec) * 10000000 + b.timestamp.tv_usec * 10);
    if (xioctl(VIDIOC_QBUF, &b) != 0 && errno == ENODEV) {
      sink->streamFailed(StreamError::DeviceLost);
      return;
    }
  }
}

}  // namespace platform::capture::v4l2

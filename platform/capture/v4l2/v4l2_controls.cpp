// Standard camera properties -> V4L2 control ids.
#include <linux/videodev2.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "platform/capture/v4l2/v4l2_source.h"

namespace platform::capture::v4l2 {

namespace {
// Bool controls are switched with 1 and 0. The exposure menu needs its own kind because there 0 is
// automatic and 1 is manual, so Bool handling would turn it round.
enum class AutoKind { None, Bool, ExposureMenu };
struct ControlMap {
  PropSet set;
  int id;
  uint32_t cid;
  uint32_t fallbackCid;  // older drivers' id for the same thing, 0 = none
  uint32_t autoCid;
  AutoKind autoKind;
};
// getRange, get and set find their control ids through this table, so a new property needs just a
// row here. findControl returns the first match, so a second row for the same set and id would go
// unnoticed.
constexpr ControlMap kControls[] = {
    {PropSet::VideoProcAmp, vpa::Brightness, V4L2_CID_BRIGHTNESS, 0, 0, AutoKind::None},
    {PropSet::VideoProcAmp, vpa::Contrast, V4L2_CID_CONTRAST, 0, 0, AutoKind::None},
    {PropSet::VideoProcAmp, vpa::Hue, V4L2_CID_HUE, 0, V4L2_CID_HUE_AUTO, AutoKind::Bool},
    {PropSet::VideoProcAmp, vpa::Saturation, V4L2_CID_SATURATION, 0, 0, AutoKind::None},
    {PropSet::VideoProcAmp, vpa::Sharpness, V4L2_CID_SHARPNESS, 0, 0, AutoKind::None},
    {PropSet::VideoProcAmp, vpa::Gamma, V4L2_CID_GAMMA, 0, 0, AutoKind::None},
    {PropSet::VideoProcAmp, vpa::WhiteBalance, V4L2_CID_WHITE_BALANCE_TEMPERATURE, 0,
     V4L2_CID_AUTO_WHITE_BALANCE, AutoKind::Bool},
    {PropSet::VideoProcAmp, vpa::BacklightCompensation, V4L2_CID_BACKLIGHT_COMPENSATION, 0, 0,
     AutoKind::None},
    {PropSet::VideoProcAmp, vpa::Gain, V4L2_CID_GAIN, 0, V4L2_CID_AUTOGAIN, AutoKind::Bool},
    {PropSet::CameraControl, cc::Pan, V4L2_CID_PAN_ABSOLUTE, 0, 0, AutoKind::None},
    {PropSet::CameraControl, cc::Tilt, V4L2_CID_TILT_ABSOLUTE, 0, 0, AutoKind::None},
    {PropSet::CameraControl, cc::Zoom, V4L2_CID_ZOOM_ABSOLUTE, 0, 0, AutoKind::None},
    {PropSet::CameraControl, cc::Exposure, V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE,
     V4L2_CID_EXPOSURE_AUTO, AutoKind::ExposureMenu},
    {PropSet::CameraControl, cc::Iris, V4L2_CID_IRIS_ABSOLUTE, 0, 0, AutoKind::None},
    {PropSet::CameraControl, cc::Focus, V4L2_CID_FOCUS_ABSOLUTE, 0, V4L2_CID_FOCUS_AUTO,
     AutoKind::Bool},
    {PropSet::Extended, ext::HFlip, V4L2_CID_HFLIP, 0, 0, AutoKind::None},
    {PropSet::Extended, ext::VFlip, V4L2_CID_VFLIP, 0, 0, AutoKind::None},
    {PropSet::Extended, ext::PowerLineFrequency, V4L2_CID_POWER_LINE_FREQUENCY, 0, 0,
     AutoKind::None},
};

const ControlMap *findControl(PropSet set, int id) {
  for (const ControlMap &c : kControls)
    if (c.set == set && c.id == id) return &c;
  return nullptr;
}

bool query(int fd, uint32_t cid, v4l2_queryctrl *q) {
  *q = {};
  q->id = cid;
  // A cid of 0 marks an empty table slot and is rejected before the ioctl. A control the driver
  // lists but flags as disabled counts as absent too.
  return cid && ioctl(fd, VIDIOC_QUERYCTRL, q) == 0 && !(q->flags & V4L2_CTRL_FLAG_DISABLED);
}

// The control id this device really has for a mapping (0 when none).
uint32_t resolve(int fd, const ControlMap &m, v4l2_queryctrl *q) {
  // On success q describes the id that is returned, so the caller gets limits that belong to the
  // control it goes on to read or write. After a result of 0, q must not be used.
  if (query(fd, m.cid, q)) return m.cid;
  if (query(fd, m.fallbackCid, q)) return m.fallbackCid;
  return 0;
}

// The menu value that turns automatic exposure on: aperture priority on
// most UVC cameras (they offer no fully automatic mode), else auto.
int exposureAutoValue(int fd) {
  v4l2_querymenu m{};
  m.id = V4L2_CID_EXPOSURE_AUTO;
  m.index = V4L2_EXPOSURE_APERTURE_PRIORITY;
  // The driver answers this query just for menu entries it supports, so success by itself proves
  // that the mode exists.
  if (ioctl(fd, VIDIOC_QUERYMENU, &m) == 0) return V4L2_EXPOSURE_APERTURE_PRIORITY;
  return V4L2_EXPOSURE_AUTO;
}

bool getCtrl(int fd, uint32_t cid, long *value) {
  v4l2_control c{};
  c.id = cid;
  if (ioctl(fd, VIDIOC_G_CTRL, &c) != 0) return false;
  *value = c.value;
  return true;
}

bool setCtrl(int fd, uint32_t cid, long value) {
  v4l2_control c{};
  c.id = cid;
  // V4L2 control values are 32 bits wide. set() compares a property value with the driver's 32-bit
  // limits before it gets here, so the cast does not cut anything off.
  c.value = int32_t(value);
  return ioctl(fd, VIDIOC_S_CTRL, &c) == 0;
}
}  // namespace

bool V4l2Source::getRange(PropSet set, int id, PropRange *range) {
  std::lock_guard lock(mutex_);
  const ControlMap *m = findControl(set, id);
  v4l2_queryctrl q;
  // The order matters: m is tested before it is dereferenced, and q is filled by resolve before
  // the lines below read it. A null range turns the call into a plain test for support.
  if (!m || fd_ < 0 || !resolve(fd_, *m, &q)) return false;
  if (range) {
    range->min = q.minimum;
    range->max = q.maximum;
    // A driver step of 0 is reported as 1, so a caller may divide by the step or loop with it.
    range->step = q.step > 0 ? q.step : 1;
    range->def = q.default_value;
    v4l2_queryctrl qa;
    // Auto is offered only when the table names an auto control and this device really has it.
    range->caps = kFlagManual | (m->autoKind != AutoKind::None && query(fd_, m->autoCid, &qa)
                                     ? kFlagAuto : 0);
  }
  return true;
}

bool V4l2Source::get(PropSet set, int id, long *value, long *flags) {
  std::lock_guard lock(mutex_);
  const ControlMap *m = findControl(set, id);
  v4l2_queryctrl q;
  uint32_t cid = m && fd_ >= 0 ? resolve(fd_, *m, &q) : 0;
  long v = 0;
  // cid is 0 for an unknown property, a closed device or a control the device lacks. Both outputs
  // are left untouched on failure.
  if (!cid || !getCtrl(fd_, cid, &v)) return false;
  if (value) *value = v;
  if (flags) {
    long a = 0;
    bool isAuto = false;
    // If the auto control cannot be read, isAuto stays false and the property is reported as
    // manual.
    if (m->autoKind == AutoKind::Bool && getCtrl(fd_, m->autoCid, &a)) isAuto = a != 0;
    if (m->autoKind == AutoKind::ExposureMenu && getCtrl(fd_, m->autoCid, &a))
      isAuto = a != V4L2_EXPOSURE_MANUAL;
    *flags = isAuto ? kFlagAuto : kFlagManual;
  }
  return true;
}

bool V4l2Source::set(PropSet set, int id, long value, long flags) {
  std::lock_guard lock(mutex_);
  const ControlMap *m = findControl(set, id);
  v4l2_queryctrl q;
  uint32_t cid = m && fd_ >= 0 ? resolve(fd_, *m, &q) : 0;
  if (!cid) return false;
  v4l2_queryctrl qa;
  const bool hasAuto = m->autoKind != AutoKind::None && query(fd_, m->autoCid, &qa);
  const long autoOn = m->autoKind == AutoKind::ExposureMenu ? exposureAutoValue(fd_) : 1;
  const long autoOff = m->autoKind == AutoKind::ExposureMenu ? V4L2_EXPOSURE_MANUAL : 0;
  // A request for auto ends here and ignores value. It fails on a device without the auto control.
  // Flags without kFlagAuto are handled as manual.
  if (flags & kFlagAuto) return hasAuto && setCtrl(fd_, m->autoCid, autoOn);
  // The manual value is refused (EBUSY / inactive) while auto is on.
  if (hasAuto) setCtrl(fd_, m->autoCid, autoOff);
  // Some drivers clamp a value outside the limits and report success. Checking here gives the
  // caller a clear error instead: with limits 0 to 255, a value of 300 fails with ERANGE.
  if (value < q.minimum || value > q.maximum) {
    errno = ERANGE;
    return false;
  }
  return setCtrl(fd_, cid, value);
}

}  // namespace platform::capture::v4l2

/*
 * Translates between the program's subtype indexes, V4L2 pixel formats, fourcc codes and display
 * names, and computes raw frame sizes. It also lists a source's controls by probing each known id,
 * and passes requests for a property page to whichever presenter is registered. Lookups have fixed
 * answers for unknown input, so callers need no range check beforehand.
 */
#include "platform/capture/filter.h"
#include "platform/capture/media.h"

#include <linux/videodev2.h>

namespace platform::capture {

namespace {
struct SubtypeRow {
  const char *name;
  uint32_t fourcc;  // 0 for the RGB subtypes, which have none
};
// Rows are found by position, so their order must follow the subtype constants. An extra row fails
// to compile, while a missing one leaves a null name at the end.
constexpr SubtypeRow kSubtypes[kSubtypeCount] = {
    {"RGB24", 0}, {"RGB32", 0}, {"RGB555", 0}, {"RGB565", 0},
    {"YUY2", fourcc('Y', 'U', 'Y', '2')}, {"YVYU", fourcc('Y', 'V', 'Y', 'U')},
    {"YUYV", fourcc('Y', 'U', 'Y', 'V')}, {"IYUV", fourcc('I', 'Y', 'U', 'V')},
    {"UYVY", fourcc('U', 'Y', 'V', 'Y')}, {"YV12", fourcc('Y', 'V', '1', '2')},
    {"YVU9", fourcc('Y', 'V', 'U', '9')}, {"Y411", fourcc('Y', '4', '1', '1')},
    {"Y41P", fourcc('Y', '4', '1', 'P')}, {"Y211", fourcc('Y', '2', '1', '1')},
    {"AYUV", fourcc('A', 'Y', 'U', 'V')}, {"Y800", fourcc('Y', '8', '0', '0')},
    {"Y8", fourcc('Y', '8', ' ', ' ')}, {"GREY", fourcc('G', 'R', 'E', 'Y')},
    {"MJPG", fourcc('M', 'J', 'P', 'G')}, {"H264", fourcc('H', '2', '6', '4')},
};

// V4L2 pixel format -> table index. The first row for an index is the one
// used when a table subtype is asked of a V4L2 device.
struct V4l2Row {
  uint32_t pixelformat;
  int subtype;
};
// V4L2 names these RGB formats by their bytes in memory, so BGR24 is the partner of kRGB24, whose
// samples hold B,G,R.
constexpr V4l2Row kV4l2[] = {
    {V4L2_PIX_FMT_BGR24, kRGB24},   {V4L2_PIX_FMT_XBGR32, kRGB32},
    {V4L2_PIX_FMT_BGR32, kRGB32},   {V4L2_PIX_FMT_XRGB555, kRGB555},
    {V4L2_PIX_FMT_RGB555, kRGB555}, {V4L2_PIX_FMT_RGB565, kRGB565},
    {V4L2_PIX_FMT_YUYV, kYUY2},     {V4L2_PIX_FMT_YVYU, kYVYU},
    {V4L2_PIX_FMT_YUV420, kIYUV},   {V4L2_PIX_FMT_UYVY, kUYVY},
    {V4L2_PIX_FMT_YVU420, kYV12},   {V4L2_PIX_FMT_YVU410, kYVU9},
    {V4L2_PIX_FMT_Y41P, kY41P},     {V4L2_PIX_FMT_YUV411P, kY411},
    {V4L2_PIX_FMT_AYUV32, kAYUV},   {V4L2_PIX_FMT_GREY, kGREY},
    {V4L2_PIX_FMT_MJPEG, kMJPG},    {V4L2_PIX_FMT_JPEG, kMJPG},
    {V4L2_PIX_FMT_H264, kH264},
};
}  // namespace

const char *subtypeName(int index) {
  return index >= 0 && index < kSubtypeCount ? kSubtypes[index].name : "OTHER";
}

uint32_t subtypeFourcc(int index) {
  return index >= 0 && index < kSubtypeCount ? kSubtypes[index].fourcc : 0;
}

int subtypeFromV4l2(uint32_t pixelformat) {
  for (const V4l2Row &r : kV4l2)
    if (r.pixelformat == pixelformat) return r.subtype;
  // Outside the table on purpose: subtypeName turns -1 into "OTHER" and subtypeFourcc turns it
  // into 0.
  return -1;
}

uint32_t v4l2FromSubtype(int index) {
  if (index == kYUYV) index = kYUY2;  // the same byte order
  // The table has no rows for these two; without the mapping they would yield 0. The way back
  // gives kGREY, not the index that was asked for.
  if (index == kY800 || index == kY8) index = kGREY;
  for (const V4l2Row &r : kV4l2)
    if (r.subtype == index) return r.pixelformat;
  return 0;
}

// Returns 0 for non-positive sizes and for subtypes without a size rule here, such as compressed
// ones, whose frames vary in length.
uint32_t frameBytes(int subtype, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const uint32_t px = uint32_t(width) * uint32_t(height);
  switch (subtype) {
    case kRGB24: return px * 3;
    case kRGB32: case kAYUV: return px * 4;
    case kRGB555: case kRGB565: case kYUY2: case kYVYU: case kYUYV: case kUYVY: return px * 2;
    case kIYUV: case kYV12: case kY411: case kY41P: return px * 3 / 2;
    // A full plane plus two planes at a sixteenth of the pixels: 640x480 gives 307200 + 2 * 19200
    // = 345600.
    case kYVU9: return px + 2 * (px / 16);
    case kY800: case kY8: case kGREY: return px;
    default: return 0;
  }
}

std::string fourccText(uint32_t code) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    char c = char((code >> (8 * i)) & 0xFF);
    s += (c >= 32 && c < 127) ? c : '?';
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

const char *propertyName(PropSet set, int id) {
  static const char *const kVpa[] = {"Brightness", "Contrast", "Hue", "Saturation",
                                     "Sharpness", "Gamma", "Color Enable",
                                     "White Balance", "Backlight Compensation", "Gain"};
  static const char *const kCc[] = {"Pan", "Tilt", "Roll", "Zoom", "Exposure", "Iris", "Focus"};
  static const char *const kExt[] = {"Horizontal Flip", "Vertical Flip",
                                     "Power Line Frequency"};
  switch (set) {
    // The limits in this switch repeat the array lengths, and Source::controls() scans the same
    // counts; a new name needs all three changed.
    case PropSet::VideoProcAmp: return id >= 0 && id < 10 ? kVpa[id] : "?";
    case PropSet::CameraControl: return id >= 0 && id < 7 ? kCc[id] : "?";
    case PropSet::Extended: return id >= 0 && id < 3 ? kExt[id] : "?";
  }
  return "?";
}

std::vector<ControlInfo> Source::controls() {
  std::vector<ControlInfo> out;
  auto scan = [&](PropSet set, int count) {
    for (int id = 0; id < count; ++id) {
      PropRange r;
      // Only controls whose range can be read are listed, so an unplugged simulated source yields
      // an empty list.
      if (getRange(set, id, &r)) out.push_back({set, id, propertyName(set, id), r});
    }
  };
  scan(PropSet::VideoProcAmp, 10);
  scan(PropSet::CameraControl, 7);
  scan(PropSet::Extended, 3);
  return out;
}

}  // namespace platform::capture

#include <atomic>

#include "platform/capture/propertypage.h"

namespace platform::capture {
namespace {
std::atomic<PropertyPagePresenter> gPresenter{nullptr};
}
void setPropertyPagePresenter(PropertyPagePresenter presenter) { gPresenter.store(presenter); }
bool showPropertyPage(void *owner, const std::string &caption, std::shared_ptr<Source> source) {
  // One load serves both test and call, so a presenter cleared meanwhile cannot turn into a null
  // call. False means no presenter is set or the source is null.
  PropertyPagePresenter p = gPresenter.load();
  if (!p || !source) return false;
  p(owner, caption, std::move(source));
  return true;
}
}  // namespace platform::capture

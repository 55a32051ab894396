// Media types of the capture layer: the 20-entry subtype table, the media
// type of a pin, and the stream capabilities a pin offers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::capture {

constexpr int kSubtypeCount = 20;

enum Subtype : int {
  kRGB24 = 0, kRGB32 = 1, kRGB555 = 2, kRGB565 = 3, kYUY2 = 4, kYVYU = 5,
  kYUYV = 6, kIYUV = 7, kUYVY = 8, kYV12 = 9, kYVU9 = 10, kY411 = 11,
  kY41P = 12, kY211 = 13, kAYUV = 14, kY800 = 15, kY8 = 16, kGREY = 17,
  kMJPG = 18, kH264 = 19
};

constexpr uint32_t fourcc(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 |
         uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// "RGB24" ... "H264" for a table index, "OTHER" for anything else.
const char *subtypeName(int index);
// FOURCC of a table index (the RGB subtypes get 0: they have none).
uint32_t subtypeFourcc(int index);
// Table index of a V4L2 pixel format, -1 when the table has no such entry.
int subtypeFromV4l2(uint32_t pixelformat);
// V4L2 pixel format for a table index, 0 when V4L2 has none.
uint32_t v4l2FromSubtype(int index);
// Bytes of one uncompressed frame, 0 for compressed or unknown layouts.
uint32_t frameBytes(int subtype, int width, int height);
std::string fourccText(uint32_t code);

struct MediaType {
  int subtype = -1;         // table index, -1 = not in the table
  uint32_t fourcc = 0;      // the source's own pixel format code
  int width = 0;
  int height = 0;
  uint32_t sampleSize = 0;
  int64_t frameInterval = 0;  // 100 ns units, 0 = device default
  bool operator==(const MediaType &) const = default;
};

// One stream capability: a media type and the size range around it
// (discrete sizes have min == max and granularity 1).
struct StreamCaps {
  MediaType type;
  int minWidth = 0, maxWidth = 0, granularityX = 1;
  int minHeight = 0, maxHeight = 0, granularityY = 1;
  std::vector<int64_t> frameIntervals;  // 100 ns units
};

}  // namespace platform::capture

// Lumacore: every supported camera behind one abstract class and a static
// factory. This is the library's only public header; link target `lumacore`.
//
// Ownership across this interface:
//  - A camera returned by LCFactory::GetCamera is owned by the caller, who
//    calls Release() and then deletes it (virtual destructor).
//  - Images filled by Snap() are allocated here with new unsigned char[]
//    and freed by the caller with delete[] image.data.
//  - A live frame handed to the frame callback is lent for that call only.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#define LUMACORE_API __attribute__((visibility("default")))

// ---------------------------------------------------------------- records

// One capture device. Plain record, copied by value.
struct _tag_VideoDeviceInfo {
  wchar_t name[32];       // friendly name, cut to 31 characters
  int32_t vid;            // USB vendor id from the device path, 0 when none
  int32_t pid;            // USB product id from the device path, 0 when none
  uint8_t reserved[44];   // always zero
};

// One group of devices reached by one back-end (type 0, "DirectShow", is the
// only kind produced: the capture-graph devices).
struct _tag_VideoDeviceList {
  int32_t type;
  wchar_t name[260];
  std::vector<_tag_VideoDeviceInfo> devices;
};

struct tagSIZE {
  int32_t cx;
  int32_t cy;
};

enum tagLCImageFormat {
  LC_FMT_RAW24 = 0,    // 24-bit, bytes R,G,B
  LC_FMT_RGB24 = 1,    // 24-bit, bytes B,G,R, bottom-up
  LC_FMT_RGB32 = 2,    // 32-bit, bytes B,G,R,x
  LC_FMT_ARGB32 = 3,   // 32-bit, bytes B,G,R,A
  LC_FMT_YUY2 = 6,     // packed 4:2:2, Y0 U Y1 V
  LC_FMT_YUYV = 8,     // packed 4:2:2
  LC_FMT_MJPG = 20,    // one JPEG image per frame, size bytes long
  LC_FMT_H264 = 21,    // H.264 stream data
  LC_FMT_UNKNOWN = 22  // any other stream format
};

// One image handed across the interface.
struct tagLCImage {
  int32_t format;     // a tagLCImageFormat value
  int32_t width;
  int32_t height;     // always positive
  int32_t bottomUp;   // 1 exactly when format is LC_FMT_RGB24
  unsigned char *data;
  int32_t size;       // valid bytes at data
  int32_t capacity;   // bytes allocated by Lumacore; 0 in a live frame
};

enum tagLCProperty {
  LC_PROP_BRIGHTNESS = 0,
  LC_PROP_CONTRAST = 1,
  LC_PROP_HUE = 2,
  LC_PROP_SATURATION = 3,
  LC_PROP_GAMMA = 4,
  LC_PROP_SHARPNESS = 5,
  LC_PROP_WB_RED = 6,
  LC_PROP_WB_GREEN = 7,
  LC_PROP_WB_BLUE = 8,
  LC_PROP_GAIN = 9,            // auto flag = automatic gain
  LC_PROP_POST_RED = 10,       // software offsets 0..255 (every camera)
  LC_PROP_POST_GREEN = 11,
  LC_PROP_POST_BLUE = 12,
  LC_PROP_RESERVED13 = 13,
  LC_PROP_EXPOSURE_TARGET = 14,
  LC_PROP_EXPOSURE = 15,       // auto flag = automatic exposure
  LC_PROP_AUTO_WB = 16,        // state in the auto flag, value ignored
  LC_PROP_ONE_PUSH_WB = 17,
  LC_PROP_WB_TEMPERATURE = 18,
  LC_PROP_COLOR_MODE = 19,     // 0 colour, 1 monochrome, 2 negative
  LC_PROP_POWER_FREQ = 20,     // 0 auto, 1 50 Hz, 2 60 Hz, 3 DC
  LC_PROP_DENOISE = 21,
  LC_PROP_IRIS = 22,
  LC_PROP_MIRROR = 23,         // software mirror (every camera); > 0 on
  LC_PROP_FLIP = 24            // software flip (every camera); > 0 on
};

// Result codes of the camera operations (plain ints, 0 = success).
enum LCResult {
  LC_OK = 0,
  LC_ERR_FAILED = -1,          // size or format change refused, no still data
  LC_ERR_NOT_SUPPORTED = -3,   // property not handled, argument rejected
  LC_ERR_STILL_TRIGGER = -4,   // sending the still trigger failed
  LC_ERR_STILL_TIMEOUT = -5,   // no still image within 6000 ms
  LC_ERR_CC_DEFAULT = 21,      // reading a camera-control default failed
  LC_ERR_OPEN = 24,            // opening or starting the device failed; also
                               // reported when the device vanished or a
                               // stalled stream could not be restarted
  LC_ERR_FRAME_TIMEOUT = 25,   // no live frame within 10000 ms
  LC_ERR_STILL_FORMAT = 28,    // still format is not a known stream format
  LC_ERR_NOT_IMPLEMENTED = 29  // not implemented, or a camera-control write failed
};

// Frame callback, run on the capture graph's streaming thread (never the
// caller's UI thread). kind 0 = live frame; image is the address of a
// tagLCImage valid only during the call; reserved is 0. Return ignored.
typedef int (*LCFrameCallback)(void *user, int kind, long image, long reserved);

// Stream event callback (an addition to the frame path): called on the
// streaming or watchdog thread with an LC_ERR_* code when the stream broke
// (device unplugged, stall that a restart did not cure). Post it to the UI
// thread; do not call back into the camera from inside it.
typedef void (*LCEventCallback)(void *user, int code);

// Device-change callback (an addition): called on a monitor thread when a
// video device arrived (1), was removed (2) or changed (0). Post it to the UI
// thread and enumerate again there.
typedef void (*LCDeviceChangeCallback)(void *user, int change);

// Counters of the stream since Init, for diagnostics.
struct LCStreamStats {
  uint64_t framesDelivered = 0;  // handed to the frame callback
  uint64_t framesDropped = 0;    // bad buffers skipped (short, empty, wrong size)
  uint64_t dequeueErrors = 0;    // buffer dequeue failures
  uint64_t restarts = 0;         // stall watchdog restarts
  int streamError = 0;           // 0, or the LC_ERR_* code of a broken stream
};

// Details of one enumerated device that the fixed-size record cannot carry.
struct LCDeviceDetails {
  std::string name;         // full friendly name (UTF-8)
  std::string devicePath;   // back-end path, holds "vid_xxxx&pid_xxxx" for USB
  std::string stableId;     // "usb:VID:PID:SERIAL", "usb:VID:PID@PORT", "sim:..."
                            // or "platform:BUS": same camera, same id across
                            // reboots and /dev/videoN renumbering
  std::string node;         // e.g. "/dev/video4"; empty for in-process sources
  std::string serial;       // USB serial number, empty when the device has none
  std::string usbPort;      // USB port path such as "1-1.2", empty when not USB
  std::string driver;       // "uvcvideo", "vivid", "simulated", ...
  std::string cameraClass;  // class the factory would create, or "" when
                            // the device is not in the supported-device table
  int32_t vid = 0;
  int32_t pid = 0;
};

// ----------------------------------------------------------------- camera

class LUMACORE_API LCCameraBase {
 public:
  LCCameraBase();
  LCCameraBase(const LCCameraBase &) = delete;
  LCCameraBase &operator=(const LCCameraBase &) = delete;

  // Virtual operations, in slot order.
  virtual ~LCCameraBase();                                                  // 0
  virtual int Init(LCFrameCallback callback, void *user, long width, long height);  // 1
  virtual void Release();                                                   // 2
  virtual int Play();                                                       // 3
  virtual int Pause();                                                      // 4
  virtual int HasVideoVideoProperty();                                      // 5
  virtual int GetSupportedPreviewSizes(std::vector<tagSIZE> *sizes) = 0;    // 6
  virtual int GetPreviewImageSize(int *width, int *height) = 0;             // 7
  virtual int SetPreviewImageSize(int width, int height) = 0;               // 8
  virtual std::vector<int> GetSupportedImageFormats() = 0;                  // 9
  virtual int GetImageFormat(int *format) = 0;                              // 10
  virtual int SetImageFormat(int format) = 0;                               // 11
  virtual bool IsSupportStillCapture();                                     // 12
  virtual int GetSupportedStillCaptureSizes(std::vector<tagSIZE> *sizes);   // 13
  virtual int GetStillImageSize(int &width, int &height);                   // 14
  virtual int SetStillImageSize(int width, int height);                     // 15
  // parent: the owner window (a QWidget*), may be null.
  virtual void ShowCameraPropertyPages(void *parent, const wchar_t *title); // 16
  virtual int GetFrameRate(int *rate);                                      // 17
  virtual float GetFrameRate();                                             // 18
  virtual int IsSupportFrameRate();                                         // 19
  virtual int GetFrameRateRange(int *min, int *max);                        // 20
  virtual int GetFrameRateDefault(int *rate);                               // 21
  virtual int GetLongExposureRange(double *min, double *max);               // 22
  virtual int SetLongExposure(int on, double value);                        // 23
  virtual int IsSupportLongExposure();                                      // 24
  virtual int GetLongExposure(int *on, double *value);                      // 25
  virtual int GetLongExposureDefault(double *value);                        // 26
  virtual int SetFrameRate(int rate);                                       // 27
  virtual bool IsPropertySupport(int property);                             // 28
  virtual int GetPropertyRange(int property, double *min, double *max,
                               double *def, int *flags);                    // 29
  virtual int GetPropertyRangeEnumInt(int property, std::vector<int> &values);  // 30
  virtual int GetProperty(int property, double *value, int *autoFlag);      // 31
  virtual int GetPropertyUnit(int property, wchar_t *text, int size);       // 32
  virtual int GetPropertyAlias(int property, double value, wchar_t *text,
                               int size);                                   // 33
  virtual int SetProperty(int property, double value, int autoFlag);        // 34

 protected:
  virtual int GetPreviewImage(tagLCImage *image);                           // 35
  virtual int GetStillImage(tagLCImage *image);                             // 36

 public:
  // Additions after the fixed slots.
  virtual int GetStreamStats(LCStreamStats *stats);                         // 37

  // Non-virtual members.
  void setCallback(LCFrameCallback callback, void *user);
  void processPixels(tagLCImage *image);
  int Snap(tagLCImage *image);
  long GetSnapImageSize();
  _tag_VideoDeviceInfo GetDeviceInfo();
  void SetDeviceInfo(_tag_VideoDeviceInfo info);
  bool IsNetworkCamera();
  int IsPaused();

  // Stable id of the device this camera was made from (see LCDeviceDetails);
  // key per-camera settings by it rather than by list position.
  const char *GetStableId() const;
  void SetStableId(const char *id);
  // 0 while the stream is healthy, else the LC_ERR_* code of the failure.
  int GetStreamError() const;
  // Stored under the camera lock; see LCEventCallback.
  void setEventCallback(LCEventCallback callback, void *user);
  // Stall watchdog: restart the stream once when no frame came for this many
  // milliseconds (and four frame periods); 0 turns it off, -1 (the start
  // value) means LUMACORE_STALL_TIMEOUT_MS or 3000. Takes effect at Init.
  void SetStallTimeout(int milliseconds);
  int GetStallTimeout() const;

 protected:
  void InitLock();
  void ReleaseLock();
  void Lock();
  void Unlock();
  void frameCount();
  // Records a broken stream and tells the event callback (any thread).
  void reportStreamError(int code);
  void clearStreamError();

  struct FrameCounter;
  struct PixelSettings;
  struct LockImpl;

  _tag_VideoDeviceInfo m_device;
  int32_t m_deviceIndex = -1;
  std::atomic<int> m_paused{0};  // read by the streaming thread without the lock
  LCFrameCallback m_callback = nullptr;
  void *m_user = nullptr;
  LockImpl *m_lock = nullptr;
  FrameCounter *m_frameCounter = nullptr;
  PixelSettings *m_pixelSettings = nullptr;

 private:
  friend class LCFactory;
  std::string m_stableId;
  int m_streamError = 0;  // accessed atomically
  LCEventCallback m_eventCallback = nullptr;
  void *m_eventUser = nullptr;
  int m_stallTimeoutMs = -1;
};

// ---------------------------------------------------------------- factory

class LUMACORE_API LCFactory {
 public:
  // Enumerates the capture devices now and appends one list {0,
  // "DirectShow", devices} when there is at least one. Never clears lists.
  static int GetVideoDeviceList(std::vector<_tag_VideoDeviceList> *lists);
  // New camera for list/device position, or null. nameOut (nameOutSize
  // characters), vidOut and pidOut are filled even when null is returned.
  static LCCameraBase *GetCamera(unsigned listIndex, unsigned deviceIndex,
                                 wchar_t *nameOut, unsigned long nameOutSize,
                                 int *vidOut, int *pidOut);
  static LCCameraBase *GetCamera(const wchar_t *name);  // always null
  static void GetDevicesList(std::vector<_tag_VideoDeviceInfo> *devices);
  static bool StartDeviceScan(int);
  static void StopDeviceScan();
  static const wchar_t *getImageFormatDesc(tagLCImageFormat format);
  static bool FindStringNoCase(wchar_t *text, const wchar_t *pattern);

  // Additions. Details of every device, in the order of list 0's devices.
  static int GetVideoDeviceDetails(std::vector<LCDeviceDetails> *details);
  // Position of the device with this stable id in a fresh enumeration, or -1.
  static int FindDeviceByStableId(const char *stableId);
  // Starts (callback non-null) or stops (null) device-change notifications.
  static void SetDeviceChangeCallback(LCDeviceChangeCallback callback, void *user);
};

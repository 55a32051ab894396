// The capture-graph camera and the class tree below it.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "capture_manager.h"
#include "lumacore/lumacore.h"

// Intermediate class with no data or behaviour of its own.
class LCCameraSDK : public LCCameraBase {};

class LCCameraDirectShow : public LCCameraSDK {
 public:
  LCCameraDirectShow();
  ~LCCameraDirectShow() override;

  int Init(LCFrameCallback callback, void *user, long width, long height) override;
  void Release() override;
  int HasVideoVideoProperty() override;
  int GetSupportedPreviewSizes(std::vector<tagSIZE> *sizes) override;
  int GetPreviewImageSize(int *width, int *height) override;
  int SetPreviewImageSize(int width, int height) override;
  std::vector<int> GetSupportedImageFormats() override;
  int GetImageFormat(int *format) override;
  int SetImageFormat(int format) override;
  bool IsSupportStillCapture() override;
  int GetSupportedStillCaptureSizes(std::vector<tagSIZE> *sizes) override;
  int GetStillImageSize(int &width, int &height) override;
  int SetStillImageSize(int width, int height) override;
  void ShowCameraPropertyPages(void *parent, const wchar_t *title) override;
  bool IsPropertySupport(int property) override;
  int GetPropertyRange(int property, double *min, double *max, double *def, int *flags) override;
  int GetProperty(int property, double *value, int *autoFlag) override;
  int SetProperty(int property, double value, int autoFlag) override;
  int GetStreamStats(LCStreamStats *stats) override;

  // Still format the still pin is asked for (LC_FMT_YUY2 unless a model says otherwise).
  void SetStillFormat(int format) { m_stillFormat = format; }
  int StillFormat() const { return m_stillFormat; }
  int PreviewIndex() const { return m_previewIndex; }
  void setDeviceIndex(int index) { m_deviceIndex = index; }
  int deviceIndex() const { return m_deviceIndex; }
  void SetStallTimeoutMs(int ms) { SetStallTimeout(ms); }

  static int formatToIndex(int format);
  static int indexToFormat(int index);

 protected:
  int GetPreviewImage(tagLCImage *image) override;
  int GetStillImage(tagLCImage *image) override;

  bool running();
  lumacore::CaptureManager &manager() { return *m_manager; }

 private:
  static void frameHandler(void *user, int kind, uint8_t *buffer, long length);
  void onPreview(uint8_t *buffer, long length);
  void onStill(uint8_t *buffer, long length);
  bool frameLooksValid(int format, const uint8_t *buffer, long length) const;
  bool vpaRange(int prop, double *min, double *max, double *def);
  bool ccRange(int prop, double *min, double *max, double *def);
  long clampToRange(lumacore::cap::PropSet set, int prop, double value);

  std::unique_ptr<lumacore::CaptureManager> m_manager;
  std::mutex m_eventMutex;  // still-ready and snapshot-done events
  std::condition_variable m_eventCv;
  bool m_stillReady = false, m_snapshotDone = false;
  std::vector<uint8_t> m_stillBuffer;
  int m_previewIndex = lumacore::cap::kMJPG;
  int m_stillFormat = LC_FMT_YUY2;
  int m_snapshotRequest = 0;
  tagLCImage *m_snapshotTarget = nullptr;
  std::atomic<uint64_t> m_delivered{0}, m_dropped{0}, m_dequeueErrors{0}, m_restarts{0};
};

// Model classes: picked by USB ids; behaviour beyond the capture-graph
// camera is added per model.
class LCCameraKT1600 : public LCCameraDirectShow {};
class LCCameraZqDP5 : public LCCameraKT1600 {};
class LCCameraKT200 : public LCCameraDirectShow {};
class LCCameraKT500 : public LCCameraDirectShow {};
class LCCameraZqP5 : public LCCameraKT500 {};
class LCCameraZqC : public LCCameraDirectShow {};
class LCCameraZqX : public LCCameraDirectShow {};

#pragma once
// The settings the live session reads and writes: the camera part of the
// program's settings record (one section per camera) and the few general
// values it uses. The program's record stands behind this; the live code
// names fields by these enumerators so that tables (the camera pane's
// property bindings) can refer to them.

#include <memory>

#include <QByteArray>
#include <QString>

class AppSettings;

namespace live {

enum class CamField {
    Mirror,
    Flip,
    Brightness,
    Contrast,
    Hue,
    Saturation,
    Gamma,
    Sharpness,
    Red,
    Green,
    Blue,
    GlobalGain,
    Denoise,
    ClrMode,
    PowerFreq,
    PostRed,
    PostGreen,
    PostBlue,
    bAutoExpsure,
    Expsure,
    ExpsureTarget,
    bAutoWhiteBalance,
    OnePush, // not stored
    WhiteBalance,
    PreviewWidth,
    PreviewHeight,
    PreviewFormat,
    StillWidth,
    StillHeight,
};

enum class GenField {
    ListID,
    DeviceID,
    RulerUnit,
    GridUnit,
    CircleUnit,
    MarkerColor,
    bEnableFullScreenMainMenu,
};

class LiveSettings {
public:
    virtual ~LiveSettings() = default;
    virtual int camera(CamField field) const = 0;
    virtual void setCamera(CamField field, int value) = 0;
    virtual int general(GenField field) const = 0;
    virtual void setGeneral(GenField field, int value) = 0;
    // Remembers the camera and reads its section (every field reset to its
    // default first).
    virtual void loadCamera(const QString &deviceName, int vid, int pid) = 0;
    // Writes the camera fields to the remembered camera's section.
    virtual void saveCamera() = 0;
    // The interface language reads right to left (Arabic).
    virtual bool rightToLeft() const = 0;
    // The camera pane's expanded groups, one byte per group (1 = expanded),
    // kept with the window layout; empty when never stored.
    virtual QByteArray paneGroups() const = 0;
    virtual void setPaneGroups(const QByteArray &groups) = 0;
};

// The program's settings as the live session sees them: by default the
// process-wide AppSettings record.
LiveSettings &liveSettings();
// Replaces them (tests); null goes back to the program's record. Not owned.
void setLiveSettings(LiveSettings *settings);
// The live view of another AppSettings record (tests with their own hive).
std::unique_ptr<LiveSettings> makeLiveSettings(AppSettings &settings);

} // namespace live

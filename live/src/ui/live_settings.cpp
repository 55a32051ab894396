/*
 * Puts the program's settings behind the LiveSettings interface, so the live code reads and writes
 * fields by enum value. Integer camera fields go through one address lookup; the two boolean ones,
 * mirror and flip, are converted to and from 0 and 1. One program-wide adapter is the default, and
 * liveSettings hands out whichever adapter is current, which setLiveSettings can replace.
 */
#include "live/live_settings.h"

#include "app/settings.h"

namespace live {

namespace {

// The camera part's fields by name, as the pane's tables refer to them.
int *cameraInt(AppCameraSettings &c, CamField f) {
    // There is no default label, so a compiler that warns about unhandled enum values can point
    // out a new field missing here.
    switch (f) {
    case CamField::Brightness: return &c.brightness;
    case CamField::Contrast: return &c.contrast;
    case CamField::Hue: return &c.hue;
    case CamField::Saturation: return &c.saturation;
    case CamField::Gamma: return &c.gamma;
    case CamField::Sharpness: return &c.sharpness;
    case CamField::Red: return &c.redGain;
    case CamField::Green: return &c.greenGain;
    case CamField::Blue: return &c.blueGain;
    case CamField::GlobalGain: return &c.globalGain;
    case CamField::Denoise: return &c.denoise;
    case CamField::ClrMode: return &c.colorMode;
    case CamField::PowerFreq: return &c.powerFrequency;
    case CamField::PostRed: return &c.postRed;
    case CamField::PostGreen: return &c.postGreen;
    case CamField::PostBlue: return &c.postBlue;
    case CamField::bAutoExpsure: return &c.autoExposure;
    case CamField::Expsure: return &c.exposure;
    case CamField::ExpsureTarget: return &c.exposureTarget;
    case CamField::bAutoWhiteBalance: return &c.autoWhiteBalance;
    case CamField::OnePush: return &c.onePush;
    case CamField::WhiteBalance: return &c.whiteBalance;
    case CamField::PreviewWidth: return &c.previewWidth;
    case CamField::PreviewHeight: return &c.previewHeight;
    case CamField::PreviewFormat: return &c.previewFormat;
    case CamField::StillWidth: return &c.stillWidth;
    case CamField::StillHeight: return &c.stillHeight;
    // These two are bools in the settings and have no int to point to; camera and setCamera deal
    // with them before calling here.
    case CamField::Mirror:
    case CamField::Flip: return nullptr;
    }
    return nullptr;
}

// Where the window layout keeps the pane's groups.
constexpr const char *kPaneKey = "Vireon\\Vireon 9.0\\Settings\\BCGPTasksPane-32826";

// A null pointer means the program-wide AppSettings, looked up at each call; otherwise the adapter
// works on the object it was given and does not own it.
class AppLiveSettings : public LiveSettings {
public:
    explicit AppLiveSettings(AppSettings *s) : s_(s) {}
    // Resolving late keeps g_program from touching AppSettings::instance() while static objects
    // are still being built.
    AppSettings &app() const { return s_ ? *s_ : AppSettings::instance(); }

    int camera(CamField f) const override {
        AppCameraSettings &c = app().camera;
        if (f == CamField::Mirror)
            return c.mirror ? 1 : 0;
        if (f == CamField::Flip)
            return c.flip ? 1 : 0;
        const int *p = cameraInt(c, f);
        // A field with no integer behind it reads as -1, which a caller cannot tell from a stored
        // -1.
        return p ? *p : -1;
    }
    void setCamera(CamField f, int v) override {
        AppCameraSettings &c = app().camera;
        // Any non-zero value turns a boolean field on; a field that cameraInt does not know is
        // ignored.
        if (f == CamField::Mirror)
            c.mirror = v != 0;
        else if (f == CamField::Flip)
            c.flip = v != 0;
        else if (int *p = cameraInt(c, f))
            *p = v;
    }
    int general(GenField f) const override {
        const AppGeneralSettings &g = app().general;
        switch (f) {
        case GenField::ListID: return g.listId;
        case GenField::DeviceID: return g.deviceId;
        case GenField::RulerUnit: return g.rulerUnit;
        case GenField::GridUnit: return g.gridUnit;
        case GenField::CircleUnit: return g.circleUnit;
        case GenField::MarkerColor: return g.markerColor;
        case GenField::bEnableFullScreenMainMenu: return g.enableFullScreenMainMenu ? 1 : 0;
        }
        return 0;
    }
    void setGeneral(GenField f, int v) override {
        AppGeneralSettings &g = app().general;
        switch (f) {
        case GenField::ListID: g.listId = v; break;
        case GenField::DeviceID: g.deviceId = v; break;
        case GenField::RulerUnit: g.rulerUnit = v; break;
        case GenField::GridUnit: g.gridUnit = v; break;
        case GenField::CircleUnit: g.circleUnit = v; break;
        case GenField::MarkerColor: g.markerColor = v; break;
        case GenField::bEnableFullScreenMainMenu: g.enableFullScreenMainMenu = v != 0; break;
        }
    }
    void loadCamera(const QString &name, int vid, int pid) override { app().loadCamera(name, vid, pid); }
    void saveCamera() override {
        // Until a device name is known the call does nothing.
        if (!app().deviceName.isEmpty())
            app().saveCamera();
    }
    bool rightToLeft() const override { return app().rightToLeft(); }
    QByteArray paneGroups() const override {
        const platform::registry::Hive *hive = app().profile();
        if (!hive)
            return {};
        const platform::registry::Binary b = hive->binary(kPaneKey, "Collapse");
        // Copies the bytes, because b is gone when the function returns.
        return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
    }
    // Without a profile hive the groups are dropped, and paneGroups returns an empty array.
    void setPaneGroups(const QByteArray &groups) override {
        if (platform::registry::Hive *hive = app().profile())
            hive->setValue(kPaneKey, "Collapse", platform::registry::Binary(groups.begin(), groups.end()));
    }

private:
    AppSettings *s_;
};

AppLiveSettings g_program(nullptr);
LiveSettings *g_settings = &g_program;

} // namespace

LiveSettings &liveSettings() { return *g_settings; }

// Null brings back the program-wide adapter. The pointer is kept without ownership, so the object
// must stay alive for as long as it is current.
void setLiveSettings(LiveSettings *settings) { g_settings = settings ? settings : &g_program; }

// The result keeps a pointer to settings, which must therefore outlive it.
std::unique_ptr<LiveSettings> makeLiveSettings(AppSettings &settings) {
    return std::make_unique<AppLiveSettings>(&settings);
}

} // namespace live

#pragma once
// Vireon's process-wide settings record and its place in the settings hive:
// the general part under "Vireon\Vireon 9.0\General", the camera part per
// camera under "Vireon\Vireon 9.0\Camera\<device>#<vid>#<pid>" (decimal ids).
//
// The user-interface thread reads and writes the record directly. The live
// frame thread reads only the marker spacings, which are atomics for that.

#include "platform/registry/hive.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

// An int that one thread writes and another reads; copyable, so the record's
// parts can still be copied (the preferences dialog works on copies).
class SharedInt {
public:
    SharedInt(int v = 0) : v_(v) {}
    SharedInt(const SharedInt &o) : v_(o.load()) {}
    SharedInt &operator=(const SharedInt &o)
    {
        v_.store(o.load(), std::memory_order_relaxed);
        return *this;
    }
    SharedInt &operator=(int v)
    {
        v_.store(v, std::memory_order_relaxed);
        return *this;
    }
    operator int() const { return load(); }
    int load() const { return v_.load(std::memory_order_relaxed); }

private:
    std::atomic<int> v_;
};

// Per camera model and device. -1 in a property means "never stored".
struct AppCameraSettings {
    bool mirror = false;
    bool flip = false;
    int brightness = -1;
    int contrast = -1;
    int hue = -1;
    int saturation = -1;
    int gamma = -1;
    int sharpness = -1;
    int redGain = -1;
    int greenGain = -1;
    int blueGain = -1;
    int globalGain = -1;
    int denoise = -1;
    int colorMode = -1;
    int powerFrequency = -1;
    int postRed = -1;
    int postGreen = -1;
    int postBlue = -1;
    int autoExposure = 1;
    int exposure = -1;
    int exposureTarget = -1;
    int autoWhiteBalance = 1;
    int onePush = -1; // not stored: > 0 when a profile asks for a one-push white balance
    int whiteBalance = -1;
    int previewWidth = 1024;
    int previewHeight = 768;
    int previewFormat = 6;
    int stillWidth = 1024;
    int stillHeight = 768;

    bool operator==(const AppCameraSettings &) const = default;
};

struct AppGeneralSettings {
    int listId = -1;
    int deviceId = -1;
    uint16_t langId = 0; // 0: take the user's language at start
    int appLook = 32838;
    QString storage; // images folder; empty: the default
    int captureFileType = 1;
    bool captureDonePrompt = true;
    int mcapTimePrepare = 0;
    int mcapTimeInterval = 3;
    int mcapFileNum = 10;
    QString mcapFilePrefix = QStringLiteral("MCAP_");
    bool enableFullScreenMainMenu = true;
    SharedInt rulerUnit = 5;
    SharedInt gridUnit = 40;
    SharedInt circleUnit = 40;
    int markerColor = 3; // 0..7

    bool operator==(const AppGeneralSettings &o) const;
};

class AppSettings {
public:
    static constexpr const char *kAppKey = "Vireon\\Vireon 9.0";
    static constexpr const char *kGeneralKey = "Vireon\\Vireon 9.0\\General";
    static constexpr int kMaxPath = 260; // strings keep at most kMaxPath - 1 characters

    // The program's record.
    static AppSettings &instance();

    AppGeneralSettings general;
    AppCameraSettings camera;
    // The current camera; names its section when saving.
    QString deviceName;
    int vendorId = 0;
    int productId = 0;

    // The settings hive: Vireon's file under the config folder, or one given
    // (tests, another user). Loads it; a damaged file was moved aside by the
    // hive and profileMessage() says so.
    platform::registry::LoadStatus openProfile(std::filesystem::path file = defaultProfileFile());
    void setProfile(std::shared_ptr<platform::registry::Hive> hive);
    platform::registry::Hive *profile() const { return hive_.get(); }
    std::shared_ptr<platform::registry::Hive> sharedProfile() const { return hive_; }
    QString profileMessage() const { return message_; }
    static std::filesystem::path defaultProfileFile();

    // Mirror/flip off, LangID 0, ListID/DeviceID -1, no device, Storage empty.
    void reset();
    void loadGeneral();
    // False when the hive could not be written (read-only or I/O error).
    bool saveGeneral();
    // Remembers the device, resets the camera part to defaults, then reads it.
    void loadCamera(const QString &deviceName, int vendorId, int productId);
    bool saveCamera();

    // "Camera\<name>#<vid>#<pid>" below the application key.
    static std::string cameraSection(const QString &deviceName, int vendorId, int productId);
    // The default images folder: <Pictures>/Vireon 9.0 Files/Images/ (Pictures
    // made when missing), or empty when there is no such folder.
    static QString defaultStorage();
    // Right-to-left interface: the language's primary language is Arabic.
    bool rightToLeft() const { return (general.langId & 0x3FF) == 1; }

    // Values the program cannot run with, replaced as the load does.
    static void sanitize(AppGeneralSettings &g);
    static void sanitize(AppCameraSettings &c);

private:
    std::shared_ptr<platform::registry::Hive> hive_;
    QString message_;
};

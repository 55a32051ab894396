/*
 * Moves the settings record between memory and the hive through two field tables, so that loading
 * and saving share one list of names and members. A load starts from a default-constructed part,
 * lays the stored values over it and then sanitizes the result; a save writes the part as it
 * stands. openProfile or setProfile has to come first, since without a hive loads give defaults
 * and saves return false. loadCamera also sets the device name and ids from which saveCamera later
 * builds its key.
 */
#include "app/settings.h"

#include <QDir>
#include <QStandardPaths>

#include <variant>

using platform::registry::Hive;
using platform::registry::LoadStatus;

namespace {

// One stored DWORD of a part: registry name, member, and whether it is a
// boolean kept as 0/1.
template <typename Part>
struct Field {
    const char *name;
    // One table can mix int, bool and SharedInt members because the variant remembers which kind
    // of member pointer a row holds. A member of another type needs a new alternative here and a
    // conversion to and from int.
    std::variant<int Part::*, bool Part::*, SharedInt Part::*> member;
};

// The names are the stored format: if one is changed, even in spelling, values saved under the old
// name are no longer found. onePush has no row, which is what keeps it out of the hive.
const Field<AppCameraSettings> kCameraFields[] = {
    {"Mirror", &AppCameraSettings::mirror},
    {"Flip", &AppCameraSettings::flip},
    {"Brightness", &AppCameraSettings::brightness},
    {"Contrast", &AppCameraSettings::contrast},
    {"Hue", &AppCameraSettings::hue},
    {"Saturation", &AppCameraSettings::saturation},
    {"Gamma", &AppCameraSettings::gamma},
    {"Sharpness", &AppCameraSettings::sharpness},
    {"Red", &AppCameraSettings::redGain},
    {"Green", &AppCameraSettings::greenGain},
    {"Blue", &AppCameraSettings::blueGain},
    {"GlobalGain", &AppCameraSettings::globalGain},
    {"Denoise", &AppCameraSettings::denoise},
    {"ClrMode", &AppCameraSettings::colorMode},
    {"PowerFreq", &AppCameraSettings::powerFrequency},
    {"PostRed", &AppCameraSettings::postRed},
    {"PostGreen", &AppCameraSettings::postGreen},
    {"PostBlue", &AppCameraSettings::postBlue},
    {"bAutoExpsure", &AppCameraSettings::autoExposure},
    {"Expsure", &AppCameraSettings::exposure},
    {"ExpsureTarget", &AppCameraSettings::exposureTarget},
    {"bAutoWhiteBalance", &AppCameraSettings::autoWhiteBalance},
    {"WhiteBalance", &AppCameraSettings::whiteBalance},
    {"PreviewWidth", &AppCameraSettings::previewWidth},
    {"PreviewHeight", &AppCameraSettings::previewHeight},
    {"PreviewFormat", &AppCameraSettings::previewFormat},
    {"StillWidth", &AppCameraSettings::stillWidth},
    {"StillHeight", &AppCameraSettings::stillHeight},
};

// LangID, Storage and MCapFilePrefix are read apart (16-bit and strings).
const Field<AppGeneralSettings> kGeneralFields[] = {
    {"ListID", &AppGeneralSettings::listId},
    {"DeviceID", &AppGeneralSettings::deviceId},
    {"AppLook", &AppGeneralSettings::appLook},
    {"CaptureFileType", &AppGeneralSettings::captureFileType},
    {"CaptureDonePrompt", &AppGeneralSettings::captureDonePrompt},
    {"MCapTimePrepare", &AppGeneralSettings::mcapTimePrepare},
    {"MCapTimeInterval", &AppGeneralSettings::mcapTimeInterval},
    {"MCapFileNum", &AppGeneralSettings::mcapFileNum},
    {"bEnableFullScreenMainMenu", &AppGeneralSettings::enableFullScreenMainMenu},
    {"RulerUnit", &AppGeneralSettings::rulerUnit},
    {"GridUnit", &AppGeneralSettings::gridUnit},
    {"CircleUnit", &AppGeneralSettings::circleUnit},
    {"MarkerColor", &AppGeneralSettings::markerColor},
};

// The value already in the part is the fallback for a missing entry, so the caller must put the
// defaults there first. The table's length is deduced, so a new row is picked up by itself.
template <typename Part, size_t N>
void readFields(const Hive &hive, const std::string &key, Part &part, const Field<Part> (&fields)[N])
{
    for (const auto &f : fields) {
        std::visit(
            [&](auto member) {
                using M = std::remove_reference_t<decltype(part.*member)>;
                // The hive holds unsigned DWORDs, so signed values are cast there and back: -1
                // goes out as 0xFFFFFFFF and returns as -1. The step through int lets bool and
                // SharedInt take the same path.
                uint32_t fallback = uint32_t(int(part.*member));
                int32_t v = int32_t(hive.dword(key, f.name, fallback));
                // Any nonzero DWORD makes a bool true, so a stored 42 is saved again as 1.
                if constexpr (std::is_same_v<M, bool>)
                    part.*member = v != 0;
                else
                    part.*member = v;
            },
            f.member);
    }
}

template <typename Part, size_t N>
void writeFields(Hive &hive, const std::string &key, const Part &part, const Field<Part> (&fields)[N])
{
    // Rows still at their defaults are written too, so a property that was never set is stored as
    // 0xFFFFFFFF and not left out.
    for (const auto &f : fields)
        std::visit([&](auto member) { hive.setValue(key, f.name, uint32_t(int(part.*member))); }, f.member);
}

QString limited(const std::string &utf8)
{
    QString s = QString::fromStdString(utf8);
    // The cut is made after decoding, so it counts UTF-16 units and not UTF-8 bytes; 1000 letters
    // become 259.
    s.truncate(AppSettings::kMaxPath - 1);
    return s;
}

void clampTo(int &v, int lo, int hi, int fallback)
{
    // An outside value goes to the fallback, not to the nearer bound: with 0 to 7 and fallback 3,
    // an 8 gives 3.
    if (v < lo || v > hi)
        v = fallback;
}

void clampTo(SharedInt &v, int lo, int hi, int fallback)
{
    // The check runs on a plain copy, so another thread reading the spacing sees the old value or
    // the final one, nothing in between.
    int x = v;
    clampTo(x, lo, hi, fallback);
    v = x;
}

} // namespace

bool AppGeneralSettings::operator==(const AppGeneralSettings &o) const
{
    // This list is kept by hand: a new member that is not added here would be ignored when records
    // are compared.
    return listId == o.listId && deviceId == o.deviceId && langId == o.langId && appLook == o.appLook &&
           storage == o.storage && captureFileType == o.captureFileType &&
           captureDonePrompt == o.captureDonePrompt && mcapTimePrepare == o.mcapTimePrepare &&
           mcapTimeInterval == o.mcapTimeInterval && mcapFileNum == o.mcapFileNum &&
           mcapFilePrefix == o.mcapFilePrefix && enableFullScreenMainMenu == o.enableFullScreenMainMenu &&
           int(rulerUnit) == int(o.rulerUnit) && int(gridUnit) == int(o.gridUnit) &&
           int(circleUnit) == int(o.circleUnit) && markerColor == o.markerColor;
}

AppSettings &AppSettings::instance()
{
    static AppSettings settings;
    return settings;
}

std::filesystem::path AppSettings::defaultProfileFile()
{
    return platform::registry::configDir("vireon") / "settings.reg";
}

LoadStatus AppSettings::openProfile(std::filesystem::path file)
{
    auto hive = std::make_shared<Hive>(std::move(file));
    LoadStatus status = hive->load();
    hive_ = std::move(hive);
    // The hive is kept whatever the status, so after a damaged file there is still a profile to
    // save into. The message is taken on success as well, which replaces one from an earlier
    // profile.
    message_ = QString::fromStdString(hive_->errorString());
    return status;
}

void AppSettings::setProfile(std::shared_ptr<Hive> hive)
{
    hive_ = std::move(hive);
    message_.clear();
}

void AppSettings::reset()
{
    // Members not named here keep their values until loadGeneral or loadCamera replaces the whole
    // part. Storage stays empty until loadGeneral fills in the default folder.
    camera.mirror = false;
    camera.flip = false;
    general.langId = 0;
    general.listId = -1;
    general.deviceId = -1;
    deviceName.clear();
    vendorId = 0;
    productId = 0;
    general.storage.clear();
}

QString AppSettings::defaultStorage()
{
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // mkpath also succeeds when the folder exists. Only the Pictures folder is made here, not the
    // subfolders in the returned path.
    if (pictures.isEmpty() || !QDir().mkpath(pictures))
        return {};
    return QDir(pictures).filePath(QStringLiteral("Vireon 9.0 Files/Images/"));
}

void AppSettings::sanitize(AppGeneralSettings &g)
{
    // Stored values a user (or an older build) may have left that the
    // program cannot work with: a device index below -1, a marker colour
    // outside the eight colours, spacings that would never advance, negative
    // counts and times, an unknown capture type.
    if (g.listId < -1)
        g.listId = -1;
    if (g.deviceId < -1)
        g.deviceId = -1;
    clampTo(g.captureFileType, 0, 1, 1);
    if (g.mcapTimePrepare < 0)
        g.mcapTimePrepare = 0;
    // Zero is a valid interval, and only a negative one becomes 3, while a file count of 0 is
    // already replaced by 10.
    if (g.mcapTimeInterval < 0)
        g.mcapTimeInterval = 3;
    if (g.mcapFileNum < 1)
        g.mcapFileNum = 10;
    clampTo(g.rulerUnit, 1, 100000, 5);
    clampTo(g.gridUnit, 1, 100000, 40);
    clampTo(g.circleUnit, 1, 100000, 40);
    clampTo(g.markerColor, 0, 7, 3);
    // Any other look becomes the default one, which is stored back.
    clampTo(g.appLook, 32833, 32842, 32838);
}

void AppSettings::sanitize(AppCameraSettings &c)
{
    // A frame size of zero or less cannot be asked of a camera.
    const AppCameraSettings d;
    // Width and height are replaced as a pair, so that no mixed size results: 0 x 1080 becomes
    // 1024 x 768, not 1024 x 1080.
    if (c.previewWidth <= 0 || c.previewHeight <= 0) {
        c.previewWidth = d.previewWidth;
        c.previewHeight = d.previewHeight;
    }
    if (c.stillWidth <= 0 || c.stillHeight <= 0) {
        c.stillWidth = d.stillWidth;
        c.stillHeight = d.stillHeight;
    }
    c.autoExposure = c.autoExposure != 0;
    c.autoWhiteBalance = c.autoWhiteBalance != 0;
}

void AppSettings::loadGeneral()
{
    // Starting from a new part keeps values of an earlier load from showing through where the hive
    // has no entry.
    general = AppGeneralSettings{};
    if (hive_) {
        const std::string key = kGeneralKey;
        readFields(*hive_, key, general, kGeneralFields);
        // A LANGID is 16 bits; higher bits of the stored DWORD are ignored.
        general.langId = uint16_t(hive_->dword(key, "LangID", 0) & 0xFFFF);
        general.storage = limited(hive_->string(key, "Storage", ""));
        general.mcapFilePrefix = limited(hive_->string(key, "MCapFilePrefix", "MCAP_"));
    }
    sanitize(general);
    // Tested after the read, so a stored empty string counts as unset, just like a missing one.
    // The next saveGeneral then stores the default path.
    if (general.storage.isEmpty())
        general.storage = defaultStorage();
}

bool AppSettings::saveGeneral()
{
    if (!hive_)
        return false;
    const std::string key = kGeneralKey;
    writeFields(*hive_, key, general, kGeneralFields);
    hive_->setValue(key, "LangID", uint32_t(general.langId));
    hive_->setValue(key, "Storage", general.storage.toStdString());
    hive_->setValue(key, "MCapFilePrefix", general.mcapFilePrefix.toStdString());
    bool ok = hive_->save();
    // The message changes only on failure, so a note from opening the profile outlives a
    // successful save.
    if (!ok)
        message_ = QString::fromStdString(hive_->errorString());
    return ok;
}

std::string AppSettings::cameraSection(const QString &name, int vid, int pid)
{
    // A backslash would split the section into nested keys.
    QString safe = name;
    safe.replace(u'\\', u'_');
    return "Camera\\" + safe.toStdString() + "#" + std::to_string(vid) + "#" + std::to_string(pid);
}

void AppSettings::loadCamera(const QString &name, int vid, int pid)
{
    // The name is cut before the section is built from it, so saveCamera, which uses the
    // remembered name, arrives at the same key.
    deviceName = name.left(kMaxPath - 1);
    vendorId = vid;
    productId = pid;
    camera = AppCameraSettings{};
    if (hive_)
        readFields(*hive_, std::string(kAppKey) + "\\" + cameraSection(deviceName, vid, pid), camera, kCameraFields);
    sanitize(camera);
}

bool AppSettings::saveCamera()
{
    if (!hive_)
        return false;
    writeFields(*hive_, std::string(kAppKey) + "\\" + cameraSection(deviceName, vendorId, productId), camera,
                kCameraFields);
    bool ok = hive_->save();
    if (!ok)
        message_ = QString::fromStdString(hive_->errorString());
    return ok;
}

/*
 * Gives each test a fresh settings folder, a main frame and a live session set to the simulated
 * camera, and takes them down in the reverse order of their dependence. Settings come first, then
 * the camera numbers, then the session, because a document opened later works from those settings.
 * Waiting helpers run the Qt event loop while the camera delivers frames.
 */
#pragma once
// A main frame with the live session installed, on its own settings hive,
// for the offscreen tests that drive the simulated camera.

#include <filesystem>
#include <memory>

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>
#include <unistd.h>

#include <lumacore/lumacore.h>

#include "app/settings.h"
#include "live/live_settings.h"
#include "live/live_template.h"
#include "live/optiq_doc.h"
#include "platform/ui/mdiframe.h"
#include "platform/ui/strings.h"

namespace live::testing {

inline QApplication &app() {
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // static. The application is created on the first call and is not deleted.
    static int argc = 1;
    static char name[] = "live_tests";
    static char *argv[] = {name, nullptr};
    static QApplication *a = [] {
        auto *q = new QApplication(argc, argv);
        const char *src = std::getenv("VIREON_TEST_DATA");
        platform::ui::StringTable::instance().addEnglishFolder(
            QString::fromLocal8Bit(src ? src : ".") + QStringLiteral("/../language/en_us"));
        return q;
    }();
    return *a;
}

// Position of the simulated camera in the device list, or -1.
inline int simulatedCameraIndex() {
    std::vector<LCDeviceDetails> details;
    LCFactory::GetVideoDeviceDetails(&details);
    // rfind with position 0 tests for the prefix "sim:", so the first matching device wins.
    for (size_t i = 0; i < details.size(); ++i)
        if (details[i].stableId.rfind("sim:", 0) == 0)
            return int(i);
    return -1;
}

inline const QString kSimName = QStringLiteral("Simulated Microscope Camera");
constexpr int kSimVid = 0x1B71, kSimPid = 0x3002;

class LiveFixture : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        // The process id keeps parallel runs apart, and the counter keeps the tests of one run
        // apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("live_gui_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
        std::filesystem::create_directories(dir_);
        openSettings();
        COptiqDoc::setQuiet(true);
        sim_ = simulatedCameraIndex();
        // A failure here leaves SetUp with frame_ still null. TearDown runs all the same, hence
        // its check.
        ASSERT_GE(sim_, 0) << "the simulated camera is not listed";
        settings_->general.listId = 0;
        settings_->general.deviceId = sim_;
        frame_ = new platform::ui::MdiFrame;
        frame_->setStatusPanes({0, 59406, 59404, 59409, 59405, 59403, 59402, 59407, 59408});
        frame_->resize(1200, 800);
        session_ = installLiveSession(*frame_);
        frame_->show();
    }

    void TearDown() override {
        if (frame_) {
            frame_->closeAllDocuments();
            // Lets events left by the closing documents run while the frame still exists.
            QTest::qWait(50);
            delete frame_;
        }
        // The global pointer is cleared before its object goes, and live_ goes before the
        // settings_ it was built on.
        setLiveSettings(nullptr);
        live_.reset();
        settings_.reset();
        std::filesystem::remove_all(dir_);
    }

    void openSettings() {
        // Released first because it was built on the settings object replaced on the next line.
        live_.reset();
        settings_ = std::make_unique<AppSettings>();
        // The path stays the same within a test, so a second call reads back what was saved.
        settings_->openProfile(dir_ / "settings.reg");
        settings_->loadGeneral();
        live_ = makeLiveSettings(*settings_);
        setLiveSettings(live_.get());
    }

    // Stores camera values for the simulated camera, as a previous session would have.
    void storeForSimulatedCamera(const std::function<void(AppCameraSettings &)> &change) {
        settings_->loadCamera(kSimName, kSimVid, kSimPid);
        change(settings_->camera);
        settings_->saveCamera();
    }

    COptiqDoc *open() { return openLiveDocument(session_); }

    // Waits until the document converted n more frames.
    bool waitFrames(COptiqDoc *doc, uint64_t n) {
        // Counts from now, so frames converted earlier do not shorten the wait.
        const uint64_t start = doc->framesConverted();
        return QTest::qWaitFor([&] { return doc->framesConverted() >= start + n; }, 10000);
    }

    // Does nothing but wait if no document is open.
    void closeLive() {
        if (COptiqDoc *d = liveDocument(session_))
            d->onCloseDocument();
        QTest::qWait(50);
    }

    static int &counter() {
        // Static, because GoogleTest makes a new fixture object for each test.
        static int c = 0;
        return c;
    }

    std::filesystem::path dir_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<LiveSettings> live_;
    platform::ui::MdiFrame *frame_ = nullptr;
    LiveSession session_;
    int sim_ = -1;
};

} // namespace live::testing

// The live document on the simulated camera, offscreen: opening, frames,
// the status texts, layout, markers, commands and closing.

#include <cmath>

#include <QFile>

#include <QLabel>
#include <QMessageBox>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>

#include "live/dlg_binary.h"
#include "live/dlg_marker_setting.h"
#include "live/dlg_sel_device.h"
#include "live/optiq_view.h"
#include "live/task_pane_camera.h"
#include "live_fixture.h"

using namespace live;
using namespace live::testing;

namespace {

// Spread of the luminance of a 32-bit picture: a flat colour gives 0.
double spread(const std::vector<uint8_t> &px) {
    // The green byte alone stands in for luminance. Greens of 0 and 100 in equal number give mean
    // 50 and mean square 5000, so the result is the root of 2500, which is 50.
    double sum = 0, sq = 0;
    const size_t n = px.size() / 4;
    for (size_t i = 0; i < px.size(); i += 4) {
        const double v = px[i + 1];
        sum += v;
        sq += v * v;
    }
    const double mean = sum / double(n);
    // For a flat picture rounding can push the difference slightly below zero, and the square root
    // of that would be NaN.
    return std::sqrt(std::max(0.0, sq / double(n) - mean * mean));
}

// Compares the common length only; extra bytes in the longer picture are not counted.
size_t differingBytes(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    size_t d = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        d += a[i] != b[i];
    return d;
}

QImage rgb32(int w, int h, QRgb fill) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

} // namespace

// LiveFixture already derives from testing::Test, so the parameter comes through
// WithParamInterface. TestWithParam would bring in a second Test base.
class LiveFormats : public LiveFixture, public ::testing::WithParamInterface<int> {};

TEST_P(LiveFormats, OpensTheSimulatedCameraAndShowsItsMovingScene) {
    // The values have to be in the settings file before open(), as the 640x480 checks below rely
    // on the camera starting with them.
    storeForSimulatedCamera([](AppCameraSettings &c) {
        c.previewFormat = GetParam();
        c.previewWidth = 640;
        c.previewHeight = 480;
    });
    COptiqDoc *doc = open();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->title(), kSimName);
    ASSERT_TRUE(waitFrames(doc, 10)) << "no frames from the simulated camera";

    std::vector<uint8_t> a, b;
    int w = 0, h = 0;
    ASSERT_TRUE(doc->copyFrame(a, w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_GT(spread(a), 10.0) << "the buffer holds a flat picture, not the scene";
    ASSERT_TRUE(waitFrames(doc, 10));
    ASSERT_TRUE(doc->copyFrame(b, w, h));
    // 640 x 480 x 4 is 1,228,800 bytes, so more than 12,288 of them have to differ between the two
    // copies.
    EXPECT_GT(differingBytes(a, b), a.size() / 100) << "the scene does not move";
    EXPECT_EQ(doc->dropCounts().damaged, 0u);

    auto *view = qobject_cast<COptiqView *>(doc->firstView());
    ASSERT_NE(view, nullptr);
    // Converted frames do not prove that anything was drawn, so this runs the event loop until the
    // window has painted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->videoWindow()->painted() > 0; }, 5000));
    // The picture handed to the window is already scaled to it, so painting needs no further
    // scaling.
    EXPECT_EQ(view->videoWindow()->currentImage()->size(), view->videoWindow()->size());
    // Panes are found by id, because their positions depend on the list given to setStatusPanes.
    EXPECT_EQ(frame_->paneText(frame_->paneIndex(59404)), QStringLiteral("640 x 480"));
    // Called directly, so the rate pane is filled at a known moment before it is read.
    view->updateFrameRate();
    EXPECT_TRUE(frame_->paneText(frame_->paneIndex(59409)).endsWith(QStringLiteral(" fps")));
}

INSTANTIATE_TEST_SUITE_P(Simulated, LiveFormats, ::testing::Values(LC_FMT_MJPG, LC_FMT_YUY2, LC_FMT_RGB24),
                         [](const auto &info) {
                             return std::string(info.param == LC_FMT_MJPG   ? "MJPG"
                                                : info.param == LC_FMT_YUY2 ? "YUY2"
                                                                            : "RGB24");
                         });

TEST_F(LiveFixture, ClosingReleasesTheCameraAndKeepsItsSettings) {
    COptiqDoc *doc = open();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(waitFrames(doc, 3));
    // One command has to reach both places: the settings record, checked first, and the camera
    // itself, read back through GetProperty.
    frame_->dispatchCommand(cmd::Mirror);
    EXPECT_TRUE(settings_->camera.mirror);
    double v = 0;
    doc->camera()->GetProperty(LC_PROP_MIRROR, &v, nullptr);
    EXPECT_EQ(v, 1.0);
    closeLive();
    EXPECT_EQ(liveDocument(session_), nullptr);
    // A fresh record from the file: the camera's section has the mirror.
    openSettings();
    // openSettings() loads only the general values. The camera's section is found by name and ids,
    // so it has to be loaded with the same three values it was saved under.
    settings_->loadCamera(kSimName, kSimVid, kSimPid);
    EXPECT_TRUE(settings_->camera.mirror);
}

TEST_F(LiveFixture, NumbersThatNameNoCameraDoNotOpen) {
    // listId is still 0 from SetUp, so it is the device number, far past the end of the list, that
    // must make the opening fail.
    settings_->general.deviceId = 99;
    COptiqDoc doc;
    EXPECT_FALSE(doc.openCamera());
    EXPECT_EQ(doc.camera(), nullptr);
    settings_->general.listId = -1;
    // With both numbers at -1 no camera is chosen at all, which must fail the same way.
    settings_->general.deviceId = -1;
    EXPECT_FALSE(doc.openCamera());
}

TEST_F(LiveFixture, FitAndActualSizeLayTheVideoWindowOut) {
    storeForSimulatedCamera([](AppCameraSettings &c) {
        c.previewFormat = LC_FMT_YUY2;
        c.previewWidth = 1280;
        c.previewHeight = 720;
    });
    COptiqDoc *doc = open();
    ASSERT_NE(doc, nullptr);
    auto *view = qobject_cast<COptiqView *>(doc->firstView());
    view->childFrame()->showMaximized();
    // Lets the maximised child window take its final size before it is measured.
    QTest::qWait(50);
    // This is the viewport as it would be without scroll bars, so the value holds for both modes,
    // whether or not bars are showing at the moment.
    const QSize client = view->scrollArea()->maximumViewportSize();
    // A precondition: if the client area were 1280 wide or more, actual size would need no
    // horizontal scroll bar and the check below would mean nothing.
    ASSERT_LT(client.width(), 1280);
    frame_->dispatchCommand(cmd::ActualSize);
    EXPECT_EQ(view->videoWindow()->size(), QSize(1280, 720));
    EXPECT_TRUE(view->scrollArea()->horizontalScrollBar()->maximum() > 0) << "no scroll bars at actual size";
    frame_->dispatchCommand(cmd::FitToWindow);
    const QRect r = view->videoWindow()->geometry();
    // A fitted picture keeps its proportions, so it fills the client area in at least one
    // direction and may leave a margin in the other.
    EXPECT_TRUE(r.width() == client.width() || r.height() == client.height());
    EXPECT_LE(r.width(), client.width());
    EXPECT_EQ(view->scrollArea()->horizontalScrollBar()->maximum(), 0) << "scroll bars left after fit";
    // Frames follow the window's new size.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto img = view->videoWindow()->currentImage();
        return img && img->size() == r.size();
    }, 5000));
}

// Mode 0 fits: 1280x960 in 1000x600 has the factors 0.78 and 0.625; the smaller gives 800x600,
// with (1000 - 800) / 2 = 100 to the left. For 1280x720 in 640x600 the factor is 0.5, giving
// 640x360 with 120 above.
TEST(Layout, FitAndActualSizeTable) {
    struct Case {
        int mode, w, h, cw, ch;
        // Place of the picture inside the canvas. At actual size a small picture is centred:
        // 640x480 in 1000x600 starts at 180, 60. A picture larger than the client area starts at
        // 0, 0.
        QRect window;
        // At actual size the canvas grows to 1280x960 when the picture exceeds the client area,
        // which makes it scroll. Otherwise it is the client area itself.
        QSize canvas;
    } cases[] = {
        {0, 1280, 960, 1000, 600, QRect(100, 0, 800, 600), QSize(1000, 600)},
        {0, 1280, 720, 640, 600, QRect(0, 120, 640, 360), QSize(640, 600)},
        {1, 1280, 960, 1000, 600, QRect(0, 0, 1280, 960), QSize(1280, 960)},
        {1, 640, 480, 1000, 600, QRect(180, 60, 640, 480), QSize(1000, 600)},
    };
    for (const Case &c : cases) {
        const VideoLayout l = layoutVideo(c.mode, c.w, c.h, c.cw, c.ch);
        EXPECT_EQ(l.window, c.window) << c.mode << " " << c.w << "x" << c.h;
        EXPECT_EQ(l.canvas, c.canvas) << c.mode << " " << c.w << "x" << c.h;
    }
    // A picture without width gives a null rectangle instead of a division by zero.
    EXPECT_TRUE(layoutVideo(0, 0, 480, 100, 100).window.isNull());
}

TEST(Texts, ErrorRuleStatusAndTimes) {
    // app() loads the English strings that the expected texts below come from.
    live::testing::app();
    EXPECT_EQ(cameraErrorText(5), QStringLiteral("Waiting for feedback timeout, please check the connection. [Code: 5]"));
    EXPECT_EQ(cameraErrorText(42), QStringLiteral("Unknown [Code: 42]"));
    // Code 24 has no text of its own. The test of the disappearing camera relies on this same
    // code.
    EXPECT_EQ(cameraErrorText(24), QStringLiteral("Unknown [Code: 24]"));
    EXPECT_EQ(previewSizeText(1024, 768, false), QStringLiteral("1024 x 768"));
    // The flag swaps the two numbers, and this form is written without spaces.
    EXPECT_EQ(previewSizeText(1024, 768, true), QStringLiteral("768x1024"));
    // 3665 seconds are 1 x 3600 + 1 x 60 + 5.
    EXPECT_EQ(recordingTimeText(3665), QStringLiteral("01:01:05"));
    EXPECT_EQ(recordingTimeText(0), QStringLiteral("00:00:00"));
    EXPECT_EQ(frameRateText(29.97f, 0), QStringLiteral("29.97 fps"));
    EXPECT_TRUE(frameRateText(5.0f, 3).contains(QStringLiteral("3")));
}

// Markers on the off-screen picture, at the pixels the spacing gives.
TEST(MarkerPixels, GridAtHalfSizeAndAtActualSize) {
    live::testing::app();
    const uint32_t green = 0x00FF00;
    QImage half = rgb32(320, 240, qRgb(0, 0, 0));
    // A spacing of 40 at scale 0.5 puts a line at each 20th pixel. Row 7 lies between horizontal
    // lines, so the pixel at 20, 7 can only come from a vertical one. Its black neighbour at 21
    // shows the line is one pixel wide there, and no line is drawn along the left edge.
    VideoDisplay::drawMarker(half, MarkerGrid, green, 0.5f, {5, 40, 40});
    EXPECT_EQ(half.pixel(20, 7), qRgb(0, 255, 0));
    EXPECT_EQ(half.pixel(21, 7), qRgb(0, 0, 0));
    EXPECT_EQ(half.pixel(7, 40), qRgb(0, 255, 0));
    EXPECT_EQ(half.pixel(0, 7), qRgb(0, 0, 0));
    QImage full = rgb32(640, 480, qRgb(0, 0, 0));
    // The low byte of the colour is red, the reverse of qRgb. At full scale the first line moves
    // out to 40, and pixel 20 stays black.
    VideoDisplay::drawMarker(full, MarkerGrid, 0x0000FF, 1.0f, {5, 40, 40}); // red
    EXPECT_EQ(full.pixel(40, 100), qRgb(255, 0, 0));
    EXPECT_EQ(full.pixel(20, 100), qRgb(0, 0, 0));
}

TEST(MarkerPixels, CrosshairAndCirclesAreCentred) {
    live::testing::app();
    QImage img = rgb32(200, 100, qRgb(0, 0, 0));
    // The centre of a 200x100 picture is at 100, 50, and the ticks are spaced by the 10. The
    // points at 3 lie far from the centre, so they show that both lines run out towards the edges.
    VideoDisplay::drawMarker(img, MarkerCrosshair, 0xFFFFFF, 1.0f, {10, 40, 40});
    EXPECT_EQ(img.pixel(100, 3), qRgb(255, 255, 255)); // vertical centre line
    EXPECT_EQ(img.pixel(3, 50), qRgb(255, 255, 255));  // horizontal centre line
    EXPECT_EQ(img.pixel(110, 50 - 12), qRgb(255, 255, 255)); // minor tick end
    // The tick one spacing right of the centre covers the pixel 12 above the line but not the one
    // 14 above.
    EXPECT_EQ(img.pixel(110, 50 - 14), qRgb(0, 0, 0));
    QImage c = rgb32(200, 100, qRgb(0, 0, 0));
    VideoDisplay::drawMarker(c, MarkerCircles, 0xFFFFFF, 0.5f, {10, 40, 40});
    EXPECT_EQ(c.pixel(100 + 20, 50), qRgb(255, 255, 255)); // first circle, radius 20
    // This point is about 11 pixels from the centre, well inside the first circle of radius 40 x
    // 0.5 = 20, and so must stay black.
    EXPECT_EQ(c.pixel(100 + 10, 45), qRgb(0, 0, 0));
}

TEST(VideoDisplayHandOver, StalePicturesAreReplacedNotQueued) {
    live::testing::app();
    VideoDisplay d;
    // No event loop runs in this test, so nothing takes the first picture and the next two find it
    // still waiting.
    QObject receiver;
    d.attach(&receiver);
    d.setTargetSize(QSize(8, 8));
    std::vector<uint8_t> px(16 * 16 * 4, 0x40);
    // 64 is the length of a row in bytes: 16 pixels of four bytes.
    d.present(px.data(), 16, 16, 64);
    d.present(px.data(), 16, 16, 64);
    d.present(px.data(), 16, 16, 64);
    EXPECT_EQ(d.presented(), 3u);
    // The first picture had nothing to replace; the second and the third each replaced one that
    // was never taken.
    EXPECT_EQ(d.stale(), 2u);
    auto img = d.latest();
    ASSERT_TRUE(img);
    EXPECT_EQ(img->size(), QSize(8, 8));
    EXPECT_EQ(qGray(img->pixel(3, 3)), 0x40);
    // Once the waiting picture is marked as taken, the next one replaces nothing and the stale
    // count stays at 2.
    d.frameTaken();
    d.present(px.data(), 16, 16, 64);
    EXPECT_EQ(d.stale(), 2u);
    d.detach();
    // Drops whatever was posted to the receiver, after detach() so that nothing new can be added
    // behind it.
    QCoreApplication::removePostedEvents(&receiver);
}

TEST_F(LiveFixture, DeviceDialogListsCamerasAndStoresTheChoice) {
    settings_->general.listId = -1;
    settings_->general.deviceId = -1;
    CDlgSelDevice dlg;
    // Real cameras may be listed too, so the row of the simulated one is sim_, not a fixed number.
    ASSERT_GT(dlg.list()->count(), sim_);
    EXPECT_EQ(dlg.list()->item(sim_)->text(), kSimName);
    EXPECT_EQ(dlg.list()->currentRow(), -1);
    dlg.open(); // nothing chosen: the numbers stay
    EXPECT_EQ(settings_->general.deviceId, -1);
    dlg.list()->setCurrentRow(sim_);
    dlg.open();
    // The chosen row is stored as the device number, together with list 0.
    EXPECT_EQ(settings_->general.listId, 0);
    EXPECT_EQ(settings_->general.deviceId, sim_);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(LiveFixture, PauseAndPreviewFollowTheCommands) {
    COptiqDoc *doc = open();
    ASSERT_NE(doc, nullptr);
    // The enabled states are only as fresh as the last updateCommandUi(), so it is called again
    // after the pause before the actions are read.
    frame_->updateCommandUi();
    EXPECT_FALSE(frame_->action(cmd::Preview)->isEnabled());
    EXPECT_TRUE(frame_->action(cmd::Pause)->isEnabled());
    frame_->dispatchCommand(cmd::Pause);
    EXPECT_TRUE(doc->isPaused());
    frame_->updateCommandUi();
    EXPECT_TRUE(frame_->action(cmd::Preview)->isEnabled());
    EXPECT_FALSE(frame_->action(cmd::Mirror)->isEnabled());
    frame_->dispatchCommand(cmd::Preview);
    EXPECT_FALSE(doc->isPaused());
}

TEST_F(LiveFixture, FilterAndMarkerCommandsToggle) {
    COptiqDoc *doc = open();
    ASSERT_NE(doc, nullptr);
    frame_->dispatchCommand(32873); // Gray
    EXPECT_EQ(doc->pipeline().filter(), FilterGray);
    // The same command a second time switches the filter off again.
    frame_->dispatchCommand(32873);
    EXPECT_EQ(doc->pipeline().filter(), FilterNone);
    frame_->dispatchCommand(cmd::Grid);
    EXPECT_EQ(doc->markerType(), MarkerGrid);
    frame_->updateCommandUi();
    EXPECT_TRUE(frame_->action(cmd::Grid)->isChecked());
    EXPECT_FALSE(frame_->action(32881)->isEnabled()) << "logic needs a mask";
    // The gray filter goes back on, so that the following frames pass through the filter with the
    // grid chosen and must still be delivered.
    frame_->dispatchCommand(32873);
    ASSERT_TRUE(waitFrames(doc, 3));
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(doc->copyFrame(px, w, h));
}

TEST_F(LiveFixture, PausedCameraDeliversNoFramesAndResumes) {
    COptiqDoc *doc = open();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(waitFrames(doc, 3));
    doc->pause();
    QTest::qWait(100); // a frame already on its way may still land
    // The count is taken after the short wait, so a late frame is already in it and the following
    // 300 ms must add nothing.
    const uint64_t paused = doc->framesConverted();
    QTest::qWait(300);
    EXPECT_EQ(doc->framesConverted(), paused);
    doc->play();
    EXPECT_TRUE(waitFrames(doc, 3));
}

TEST(LanguagePacks, EveryPackTranslatesEveryLiveString) {
    const QString root = QString::fromLocal8Bit(std::getenv("VIREON_TEST_DATA")) + QStringLiteral("/../language/");
    // EXPECT is used in here because a fatal ASSERT returns without a value, which a lambda
    // returning a map does not allow.
    auto read = [&](const QString &pack) {
        QFile f(root + pack + QStringLiteral("/live.txt"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << pack.toStdString();
        platform::ui::StringMap m;
        QStringList errors;
        platform::ui::parseStringFile(f.readAll(), m, &errors, pack);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        return m;
    };
    const platform::ui::StringMap en = read(QStringLiteral("en_us"));
    // Without this an empty English file would let the loops below pass without checking a single
    // string.
    ASSERT_GT(en.size(), 100);
    for (const char *pack : {"ar_ae", "zh_cn", "fr_fr", "de_de", "ja_jp", "pl_pl"}) {
        const platform::ui::StringMap m = read(QString::fromLatin1(pack));
        for (auto it = en.begin(); it != en.end(); ++it) {
            ASSERT_TRUE(m.contains(it.key())) << pack << " lacks " << it.key();
            EXPECT_FALSE(m.value(it.key()).isEmpty()) << pack << " " << it.key();
            // Equal numbers of percent signs catch a translation that lost or gained a
            // placeholder.
            EXPECT_EQ(m.value(it.key()).count(QLatin1Char('%')), it.value().count(QLatin1Char('%')))
                << pack << " " << it.key();
        }
        // The loop finds missing keys only. With every English key present, an equal size also
        // rules out extra ones.
        EXPECT_EQ(m.size(), en.size()) << pack;
    }
}

// Faults of the simulated camera, for one test.
struct SimFaultsScope {
    // Create it before open(), as both tests do, so that the variable is already set when the
    // camera starts. The 1 replaces a value that is already there.
    explicit SimFaultsScope(const char *faults) { ::setenv("LUMACORE_SIM_FAULTS", faults, 1); }
    // Removes the variable instead of putting an earlier value back. As a destructor it also runs
    // when a failed ASSERT leaves the test early.
    ~SimFaultsScope() { ::unsetenv("LUMACORE_SIM_FAULTS"); }
};

TEST_F(LiveFixture, DroppedFramesAreShownBesideTheRateAndResetOnReopen) {
    storeForSimulatedCamera([](AppCameraSettings &c) {
        c.previewFormat = LC_FMT_YUY2;
        c.previewWidth = 640;
        c.previewHeight = 480;
    });
    {
        SimFaultsScope faults("short=3"); // every third buffer comes short
        COptiqDoc *doc = open();
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(waitFrames(doc, 6));
        // Good frames can arrive before the first loss is counted, so this waits for the loss
        // itself.
        ASSERT_TRUE(QTest::qWaitFor([&] { return doc->dropCounts().lost() > 0; }, 5000));
        auto *view = qobject_cast<COptiqView *>(doc->firstView());
        view->updateFrameRate();
        const int pane = frame_->paneIndex(59409);
        EXPECT_TRUE(frame_->paneText(pane).contains(QStringLiteral("dropped"))) << frame_->paneText(pane).toStdString();
        EXPECT_TRUE(frame_->pane(pane)->toolTip().contains(QStringLiteral("Dropped by the camera")));
        closeLive();
    }
    // The faults are gone with the scope above, so a loss counted now could only be left over from
    // the first document.
    COptiqDoc *doc = open();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(waitFrames(doc, 3));
    EXPECT_EQ(doc->dropCounts().lost(), 0u);
    qobject_cast<COptiqView *>(doc->firstView())->updateFrameRate();
    EXPECT_FALSE(frame_->paneText(frame_->paneIndex(59409)).contains(QStringLiteral("dropped")));
}

TEST_F(LiveFixture, CameraThatDisappearsWhileStreamingShowsTheErrorOnce) {
    SimFaultsScope faults("unplug=10");
    COptiqDoc *doc = open();
    ASSERT_NE(doc, nullptr);
    // First the camera has to report the error; the message box may follow later and gets its own
    // wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc->camera()->GetStreamError() != 0; }, 10000));
    QMessageBox *box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto boxes = frame_->findChildren<QMessageBox *>(QStringLiteral("cameraErrorBox"));
        box = boxes.isEmpty() ? nullptr : boxes.first();
        return box != nullptr;
    }, 5000));
    EXPECT_TRUE(box->text().endsWith(QStringLiteral("[Code: 24]"))) << box->text().toStdString();
    // Leaves time for a second box, which would appear if the same error were reported again.
    QTest::qWait(1200);
    EXPECT_EQ(frame_->findChildren<QMessageBox *>(QStringLiteral("cameraErrorBox")).size(), 1) << "shown once";
    box->close();
    // Lets the closing of the box be processed before the document goes away.
    QTest::qWait(20);
    closeLive();
}

TEST_F(LiveFixture, ThresholdDialogFollowsTheSliderAndCancelRestores) {
    COptiqDoc doc;
    doc.pipeline().setThreshold(100);
    {
        // Opening the dialog already changes the pipeline: it selects the binary filter and starts
        // the slider at the current threshold.
        CDlgBinary dlg(doc.pipeline());
        EXPECT_EQ(doc.pipeline().filter(), FilterBinary) << "binary at once";
        EXPECT_EQ(dlg.slider()->value(), 100);
        EXPECT_EQ(dlg.slider()->maximum(), 255);
        EXPECT_EQ(dlg.slider()->pageStep(), 8);
        dlg.slider()->setValue(180);
        EXPECT_EQ(doc.pipeline().threshold(), 180);
        // The slider had already written 180 into the pipeline, so cancelling has to put back the
        // 100 found on opening.
        dlg.reject();
        EXPECT_EQ(doc.pipeline().threshold(), 100);
    }
    CDlgBinary dlg(doc.pipeline());
    dlg.slider()->setValue(42);
    // Accepting keeps the value that the slider wrote.
    dlg.accept();
    EXPECT_EQ(doc.pipeline().threshold(), 42);
}

TEST_F(LiveFixture, MarkerDialogStoresUnitsAndColour) {
    COptiqDoc doc;
    // Set before the dialog is built, because it takes its starting values from the settings.
    settings_->general.markerColor = 3;
    CDlgMarkerSetting dlg;
    ASSERT_EQ(dlg.colours()->count(), 8);
    EXPECT_EQ(dlg.colours()->currentIndex(), 3);
    EXPECT_EQ(dlg.gridUnit()->value(), 40);
    dlg.colours()->setCurrentIndex(2);
    dlg.gridUnit()->setValue(25);
    dlg.rulerUnit()->setValue(7);
    dlg.accept();
    EXPECT_EQ(settings_->general.markerColor, 2);
    EXPECT_EQ(int(settings_->general.gridUnit), 25);
    EXPECT_EQ(int(settings_->general.rulerUnit), 7);
    // Storing the settings does not reach the document by itself in this test; the document takes
    // them over here.
    doc.applyMarkerSettings();
    EXPECT_EQ(doc.markerColour(), 0x0000FFu) << "red as COLORREF";
    // The swatch shows the colour.
    const QPixmap swatch = dlg.colours()->itemIcon(4).pixmap(28, 14);
    // A point near the middle of the 28x14 swatch, clear of any border. Entry 4 is blue.
    EXPECT_EQ(swatch.toImage().pixelColor(10, 7), QColor(0, 0, 255));
}

TEST_F(LiveFixture, MaskFilesOfOtherDepthsAreRefusedAndTheOldMaskStays) {
    COptiqDoc doc;
    const QString dir = QString::fromStdString(dir_.string());
    QImage gray(4, 4, QImage::Format_Grayscale8);
    gray.fill(9);
    ASSERT_TRUE(gray.save(dir + QStringLiteral("/gray.png")));
    QImage colour(4, 4, QImage::Format_RGB888);
    colour.fill(QColor(10, 20, 30));
    ASSERT_TRUE(colour.save(dir + QStringLiteral("/mask.bmp")));
    EXPECT_TRUE(doc.loadMask(dir + QStringLiteral("/mask.bmp")));
    doc.pipeline().setLogicOp(LogicAnd);
    // Keeps hold of the loaded mask, so the comparison below shows that neither failed load
    // replaced it.
    const auto first = doc.pipeline().mask();
    EXPECT_FALSE(doc.loadMask(dir + QStringLiteral("/gray.png")));
    // A file that does not exist is refused in the same way as one with the wrong depth.
    EXPECT_FALSE(doc.loadMask(dir + QStringLiteral("/missing.jpg")));
    EXPECT_EQ(doc.pipeline().mask(), first);
    EXPECT_EQ(doc.pipeline().logicOp(), LogicAnd);
    EXPECT_EQ(first->width, 4);
    // The fill was red 10, green 20, blue 30, so 30 in the first byte shows the order.
    EXPECT_EQ(first->pixels[0], 30); // blue first
}

TEST_F(LiveFixture, VideoWindowForwardsTheMouseToTheMeasurements) {
    COptiqDoc *doc = open();
    ASSERT_NE(doc, nullptr);
    auto *view = qobject_cast<COptiqView *>(doc->firstView());
    // The ruler is in Count() but not in MeasureCount(), which is why one line below gives a
    // measure count of 1.
    EXPECT_EQ(doc->elements().Count(), 1) << "the calibration ruler";
    CVideoWnd *wnd = view->videoWindow();
    doc->setToolMode(2); // line
    QTest::mousePress(wnd, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(doc->elements().MeasureCount(), 1) << "pressing starts a line";
    for (QPointF at : {QPointF(21, 21), QPointF(50, 40), QPointF(80, 60)}) { // a drag, step by step
        // A move changes no button, so the button is NoButton, while the left button is listed as
        // held. That is how Qt reports a drag.
        QMouseEvent drag(QEvent::MouseMove, at, wnd->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(wnd, &drag);
    }
    QTest::mouseRelease(wnd, Qt::LeftButton, {}, QPoint(80, 60));
    // Releasing must finish the line begun by the press, not add another.
    EXPECT_EQ(doc->elements().MeasureCount(), 1) << "a line was drawn";
    EXPECT_EQ(CVideoWnd::measuringCursor().hotSpot(), QPoint(10, 10));
}

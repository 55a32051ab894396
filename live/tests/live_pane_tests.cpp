// The camera task pane on the simulated camera: every control moves the
// camera property and the settings record, and reopening the camera
// restores what the user chose.

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "live/camera_boxes.h"
#include "live/task_pane_camera.h"
#include "live_fixture.h"

using namespace live;
using namespace live::testing;

namespace {

// Reads a property from the camera itself rather than from the pane or the settings. The value
// starts at 0, and the local flag gives GetProperty somewhere to write when the caller doesn't ask
// for the auto state.
double prop(COptiqDoc *doc, int p, int *autoFlag = nullptr) {
    double v = 0;
    int f = 0;
    doc->camera()->GetProperty(p, &v, autoFlag ? autoFlag : &f);
    return v;
}

// Moves a slider as the user does (keys), to a value inside its range.
int moveSlider(QSlider *s) {
    // Steps up by a quarter of the range, at least 1 and capped at the maximum; from the maximum
    // it goes to the minimum. A 0..255 slider at 128 goes to 191 (128 + 63), one at 255 goes to 0.
    // The target therefore differs from the current value unless the range holds a single value.
    const int target = s->value() < s->maximum() ? std::min(s->maximum(), s->value() + std::max(1, (s->maximum() - s->minimum()) / 4))
                                                  : s->minimum();
    s->setFocus();
    s->triggerAction(QAbstractSlider::SliderNoAction);
    // QSlider emits valueChanged only when the value really changes, so a target equal to the
    // current value would leave the camera and the settings untouched.
    s->setValue(target);
    return target;
}

} // namespace

class PaneFixture : public LiveFixture {
protected:
    // The base fixture is set up first. The one-push switch is static, shared by every
    // CBoxWhitebalance, so it is set before each test instead of on one box.
    void SetUp() override {
        LiveFixture::SetUp();
        CBoxWhitebalance::setConfirmOnePush(false);
    }
    // Looks the pane up in the session at each call, so a test that closes and reopens the camera
    // keeps no pointer of its own.
    CTaskPaneCamera *pane() const { return session_.pane; }
};

TEST_F(PaneFixture, AdjustSlidersSetTheCameraAndTheSettings) {
    COptiqDoc *doc = open();
    ASSERT_NE(doc, nullptr);
    CBoxImageAdjust *adjust = pane()->adjustBox();
    // Pairs a camera property with a pointer to the settings member that stores it, so that one
    // loop can check both ends of every slider.
    struct Binding {
        int property;
        int AppCameraSettings::*field;
    } bindings[] = {
        {LC_PROP_BRIGHTNESS, &AppCameraSettings::brightness}, {LC_PROP_CONTRAST, &AppCameraSettings::contrast},
        {LC_PROP_HUE, &AppCameraSettings::hue},               {LC_PROP_SATURATION, &AppCameraSettings::saturation},
        {LC_PROP_GAMMA, &AppCameraSettings::gamma},           {LC_PROP_SHARPNESS, &AppCameraSettings::sharpness},
        {LC_PROP_POST_RED, &AppCameraSettings::postRed},      {LC_PROP_POST_GREEN, &AppCameraSettings::postGreen},
        {LC_PROP_POST_BLUE, &AppCameraSettings::postBlue},
    };
    for (const Binding &b : bindings) {
        CPropSlider *s = adjust->slider(b.property);
        ASSERT_NE(s, nullptr) << b.property;
        // The ASSERTs end the test at the first missing slider, because the lines below use it.
        ASSERT_TRUE(s->supported()) << "the simulated camera has property " << b.property;
        EXPECT_TRUE(s->isEnabled()) << b.property;
        // Opening stored the camera's default for a never-stored value.
        EXPECT_NE(settings_->camera.*b.field, -1) << b.property;
        const int v = moveSlider(s->slider());
        // No event loop turn lies between moving the slider and these two checks, so the change
        // has to reach the settings and the camera directly from the slider's signal.
        EXPECT_EQ(settings_->camera.*b.field, v) << b.property;
        // The camera reports a double; rounding keeps a value such as 63.9999 equal to the
        // slider's 64, where a plain cast would give 63.
        EXPECT_EQ(int(std::lround(prop(doc, b.property))), v) << b.property;
    }
    // Unsupported controls are hidden or disabled.
    EXPECT_FALSE(adjust->slider(LC_PROP_DENOISE)->isVisibleTo(adjust));
    // isVisibleTo asks whether the control would show if its box were shown, so the answer doesn't
    // depend on the window being on screen.
    EXPECT_FALSE(adjust->colourMode()->isVisibleTo(adjust));
}

TEST_F(PaneFixture, AntiFlickerListSetsPowerFrequency) {
    COptiqDoc *doc = open();
    ASSERT_NE(doc, nullptr);
    QComboBox *list = pane()->adjustBox()->antiFlicker();
    if (!doc->camera()->IsPropertySupport(LC_PROP_POWER_FREQ))
        GTEST_SKIP() << "the simulated camera has no anti-flicker";
    // With at least two entries the last index is not 0, so the choice below is not simply the
    // first row.
    ASSERT_GT(list->count(), 1);
    EXPECT_EQ(settings_->camera.powerFrequency, 1) << "never stored: 50 Hz";
    const int last = list->count() - 1;
    list->setCurrentIndex(last);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user. The
    // test emits it by hand so that the handler for a user's choice runs.
    emit list->activated(last);
    // The expected value is the row's item data, not its index: the list position and the stored
    // frequency code need not be equal.
    EXPECT_EQ(settings_->camera.powerFrequency, list->itemData(last).toInt());
    EXPECT_EQ(int(prop(doc, LC_PROP_POWER_FREQ)), list->itemData(last).toInt());
}

TEST_F(PaneFixture, ExposureManualAndAuto) {
    COptiqDoc *doc = open();
    ASSERT_NE(doc, nullptr);
    CBoxExposure *box = pane()->exposureBox();
    ASSERT_TRUE(box->exposure()->supported());
    EXPECT_TRUE(box->autoBox()->isChecked()) << "auto exposure is the default";
    EXPECT_FALSE(box->exposure()->isEnabled()) << "the slider is off while auto";
    EXPECT_FALSE(box->target()->isEnabled()) << "no exposure target on this camera";
    // Auto has to go off before the manual steps below, since the slider is disabled while auto is
    // on.
    box->autoBox()->setChecked(false);
    EXPECT_EQ(settings_->camera.autoExposure, 0);
    EXPECT_TRUE(box->exposure()->isEnabled());
    QSlider *s = box->exposure()->slider();
    // A third of the sum of both ends, for example 101 for a range of 3..300. It lies inside the
    // range as long as the maximum is at least twice the minimum.
    const int want = (s->minimum() + s->maximum()) / 3;
    box->numberField()->setText(QString::number(want));
    // Setting the text from code does not count as finished editing in Qt, so the typed number is
    // applied by an explicit call.
    box->applyNumber();
    EXPECT_EQ(s->value(), want);
    EXPECT_EQ(settings_->camera.exposure, want);
    // Starts at -1, which is neither off nor on, so a GetProperty that left the flag alone would
    // fail the check for 0.
    int autoFlag = -1;
    EXPECT_EQ(int(prop(doc, LC_PROP_EXPOSURE, &autoFlag)), want);
    EXPECT_EQ(autoFlag, 0);
    // Out of range: the field shows the slider's value again.
    box->numberField()->setText(QString::number(s->maximum() + 10));
    box->applyNumber();
    // The rejected number must not stay in the field: it shows the last accepted value, want, and
    // not the maximum.
    EXPECT_EQ(box->numberField()->text(), QString::number(want));
    const int gain = moveSlider(box->gain()->slider());
    EXPECT_EQ(settings_->camera.globalGain, gain);
    box->autoBox()->setChecked(true);
    EXPECT_EQ(settings_->camera.autoExposure, 1);
    // Called only for the flag. The returned exposure is ignored because the camera may pick its
    // own value while auto is on.
    prop(doc, LC_PROP_EXPOSURE, &autoFlag);
    EXPECT_EQ(autoFlag, 1);
}

TEST_F(PaneFixture, WhiteBalanceAutoOffRestoresTheTemperature) {
    COptiqDoc *doc = open();
    ASSERT_NE(doc, nullptr);
    CBoxWhitebalance *box = pane()->whiteBalanceBox();
    ASSERT_TRUE(box->temperature()->supported());
    for (CPropSlider *g : box->gains())
        EXPECT_FALSE(g->isVisibleTo(box)) << "no gains on this camera: hidden";
    // With the gain sliders hidden, the box's real height must agree with the height it asks for,
    // so no gap is left for them.
    EXPECT_EQ(box->height(), box->preferredHeight());
    box->autoBox()->setChecked(false);
    EXPECT_EQ(settings_->camera.autoWhiteBalance, 0);
    const int t = moveSlider(box->temperature()->slider());
    EXPECT_EQ(settings_->camera.whiteBalance, t);
    // A tolerance of 10 lets the camera report a temperature slightly off the slider's position,
    // for example after rounding to its own steps.
    EXPECT_NEAR(prop(doc, LC_PROP_WB_TEMPERATURE), t, 10);
    box->autoBox()->setChecked(true);
    EXPECT_FALSE(box->temperature()->isEnabled());
    // Nothing moves the slider between auto on and auto off, so t can only come back from a value
    // that was kept while auto ran.
    box->autoBox()->setChecked(false);
    EXPECT_NEAR(prop(doc, LC_PROP_WB_TEMPERATURE), t, 10) << "the user's temperature is back";
}

TEST_F(PaneFixture, MirrorAndFlipButtons) {
    COptiqDoc *doc = open();
    ASSERT_NE(doc, nullptr);
    // click() toggles a checkable button and emits its signals as a mouse click would, so the
    // box's own handler does the work.
    pane()->flipBox()->mirrorButton()->click();
    pane()->flipBox()->flipButton()->click();
    EXPECT_TRUE(settings_->camera.mirror);
    EXPECT_TRUE(settings_->camera.flip);
    EXPECT_EQ(prop(doc, LC_PROP_MIRROR), 1.0);
    EXPECT_EQ(prop(doc, LC_PROP_FLIP), 1.0);
    EXPECT_TRUE(pane()->flipBox()->mirrorButton()->isChecked());
}

TEST_F(PaneFixture, ReopeningTheCameraRestoresTheUsersValues) {
    COptiqDoc *doc = open();
    ASSERT_NE(doc, nullptr);
    // The chosen values are kept in locals, because the settings and the document are loaded again
    // further down.
    const int brightness = moveSlider(pane()->adjustBox()->slider(LC_PROP_BRIGHTNESS)->slider());
    const int saturation = moveSlider(pane()->adjustBox()->slider(LC_PROP_SATURATION)->slider());
    pane()->flipBox()->mirrorButton()->click();
    closeLive();
    // The next session, from the file.
    openSettings();
    settings_->general.listId = 0;
    // Selects the simulated camera again after the settings were reopened, so that open() finds
    // the same device whose record was saved.
    settings_->general.deviceId = sim_;
    // The document pointer is taken anew; the one from the first open() is not used after
    // closeLive().
    doc = open();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(settings_->camera.brightness, brightness);
    EXPECT_EQ(int(std::lround(prop(doc, LC_PROP_BRIGHTNESS))), brightness);
    EXPECT_EQ(int(std::lround(prop(doc, LC_PROP_SATURATION))), saturation);
    EXPECT_EQ(pane()->adjustBox()->slider(LC_PROP_BRIGHTNESS)->slider()->value(), brightness);
    EXPECT_EQ(prop(doc, LC_PROP_MIRROR), 1.0);
    EXPECT_TRUE(pane()->flipBox()->mirrorButton()->isChecked());
}

TEST_F(PaneFixture, StoredValueOutsideTheRangeShowsTheCameraAndKeepsTheSetting) {
    // Stored before open(), because the settings are applied to the camera while it is being
    // opened.
    storeForSimulatedCamera([](AppCameraSettings &c) { c.brightness = 5000; });
    COptiqDoc *doc = open();
    ASSERT_NE(doc, nullptr);
    CPropSlider *s = pane()->adjustBox()->slider(LC_PROP_BRIGHTNESS);
    // Asks the camera for its real value instead of assuming a default; slider and text must both
    // follow it, while the record keeps 5000.
    const int actual = int(std::lround(prop(doc, LC_PROP_BRIGHTNESS)));
    EXPECT_EQ(s->slider()->value(), actual);
    EXPECT_EQ(s->valueText()->text(), QString::number(actual));
    EXPECT_EQ(settings_->camera.brightness, 5000) << "the user's setting is not lost";
    closeLive();
    openSettings();
    // A camera's record is found by name, vendor id and product id. Loading it from the reopened
    // file shows that 5000 was also written out and not replaced by the displayed value.
    settings_->loadCamera(kSimName, kSimVid, kSimPid);
    EXPECT_EQ(settings_->camera.brightness, 5000);
}

TEST_F(PaneFixture, PreviewSizeAndFormatLists) {
    COptiqDoc *doc = open();
    ASSERT_NE(doc, nullptr);
    CBoxImage *box = pane()->imageBox();
    ASSERT_GE(box->formatList()->count(), 3);
    EXPECT_EQ(box->formatList()->itemText(0).isEmpty(), false);
    // The row is looked up by its format code, so the test doesn't depend on the list order.
    // findData gives -1 when the format is absent, which the next line catches.
    int mjpg = box->formatList()->findData(LC_FMT_MJPG);
    ASSERT_GE(mjpg, 0);
    box->formatList()->setCurrentIndex(mjpg);
    emit box->formatList()->activated(mjpg);
    EXPECT_EQ(settings_->camera.previewFormat, LC_FMT_MJPG);
    int f = -1;
    doc->camera()->GetImageFormat(&f);
    EXPECT_EQ(f, LC_FMT_MJPG);
    const int i640 = box->sizeList()->findText(QStringLiteral("640 x 480"));
    ASSERT_GE(i640, 0);
    box->sizeList()->setCurrentIndex(i640);
    emit box->sizeList()->activated(i640);
    EXPECT_EQ(settings_->camera.previewWidth, 640);
    EXPECT_EQ(settings_->camera.previewHeight, 480);
    // Waits for new frames after the size change; a copy taken at once could still hold a picture
    // of the former size.
    ASSERT_TRUE(waitFrames(doc, 3));
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(doc->copyFrame(px, w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

TEST_F(PaneFixture, PauseDisablesTheBoxesAndPreviewEnablesThem) {
    COptiqDoc *doc = open();
    ASSERT_NE(doc, nullptr);
    CPropSlider *s = pane()->adjustBox()->slider(LC_PROP_CONTRAST);
    EXPECT_TRUE(s->isEnabled());
    // The same button pauses and resumes, so the second click further down undoes this one.
    pane()->imageBox()->previewButton()->click();
    EXPECT_TRUE(doc->isPaused());
    EXPECT_FALSE(s->isEnabled());
    // The expected label comes from the string table, so the check holds for whichever language is
    // loaded.
    EXPECT_EQ(pane()->imageBox()->previewButton()->text(), platform::ui::loadString(184));
    pane()->imageBox()->previewButton()->click();
    EXPECT_FALSE(doc->isPaused());
    EXPECT_TRUE(s->isEnabled());
    closeLive();
    // s is still used after closeLive(), so the pane and its sliders have to outlive the camera.
    EXPECT_FALSE(s->isEnabled()) << "no camera: disabled, contents kept";
}

TEST_F(PaneFixture, RestoreDefaultsGoesBackToTheCamerasDefaults) {
    COptiqDoc *doc = open();
    ASSERT_NE(doc, nullptr);
    double mn, mx, def;
    int flags;
    doc->camera()->GetPropertyRange(LC_PROP_CONTRAST, &mn, &mx, &def, &flags);
    // moveSlider leaves the starting value and the flip button is switched on, so restoreDefaults
    // has something to undo in both places.
    moveSlider(pane()->adjustBox()->slider(LC_PROP_CONTRAST)->slider());
    pane()->flipBox()->flipButton()->click();
    pane()->restoreDefaults();
    EXPECT_EQ(settings_->camera.contrast, int(def));
    EXPECT_EQ(int(prop(doc, LC_PROP_CONTRAST)), int(def));
    EXPECT_FALSE(settings_->camera.flip);
    EXPECT_EQ(settings_->camera.autoExposure, 1);
}

TEST_F(PaneFixture, GroupExpansionIsKeptWithTheWindowLayout) {
    QByteArray state = pane()->groupState();
    // One byte per group, 1 for expanded and 0 for collapsed.
    ASSERT_EQ(state.size(), 5);
    EXPECT_EQ(state, QByteArray(5, char(1)));
    state[1] = 0;
    pane()->setGroupState(state);
    // Read straight from the profile after setGroupState, so the new state must be written at once
    // and not only when the window closes.
    const platform::registry::Binary stored =
        settings_->profile()->binary("Vireon\\Vireon 9.0\\Settings\\BCGPTasksPane-32826", "Collapse");
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(stored[1], 0);
    EXPECT_EQ(stored[0], 1);
    // A shorter stored value sets only the groups it has.
    pane()->setGroupState(QByteArray(2, char(0)));
    // The length is passed because the literal begins with a zero byte; without it QByteArray
    // would stop there and be empty. Two stored bytes change groups 0 and 1, and groups 2 to 4
    // keep their 1.
    EXPECT_EQ(pane()->groupState(), QByteArray("\0\0\1\1\1", 5));
}

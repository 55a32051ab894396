/*
 * Builds the white settings boxes for a live camera (picture format and sizes, exposure, white
 * balance, image adjustment, mirror and flip) and carries the user's changes to the camera and to
 * liveSettings(). init() gives a box its camera, fills the controls and sends stored settings; for
 * the properties a stored -1 means no choice yet, and a default takes its place. CPropSlider does
 * this for a single numeric property, and several boxes are built from it. While controls are
 * being filled, loading_ and filling_ hold back their handlers. forgetCamera() has to run before
 * the camera object goes away, because boxes and sliders keep the pointer given to init().
 */
#include "live/camera_boxes.h"

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "live/message_box.h"
#include "live/optiq_doc.h"
#include "platform/ui/strings.h"

namespace live {

using platform::ui::loadString;

namespace {
// Shared by all white balance boxes of the process; while it is false, onePush() acts without
// asking.
std::atomic<bool> g_confirmOnePush{true};

QString label(quint32 id) { return loadString(id); }

// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
// Ranges, defaults and values read from the camera all pass through here, so they can be compared
// as integers.
int toInt(double v) { return int(std::lround(v)); }

// Reads at most 64 characters, the size of the buffers handed to the camera in this file, so a
// text that fills its buffer without a closing zero does not run past the end.
QString wideText(const wchar_t *s) {
    size_t n = 0;
    while (n < 64 && s[n])
        ++n;
    return QString::fromWCharArray(s, int(n));
}

QPushButton *makeDefaultButton(QWidget *parent) {
    auto *b = new QPushButton(label(59545), parent);
    // Several boxes contain a button of this name, so a search by name has to start from the box
    // and not from the window.
    b->setObjectName(QStringLiteral("default"));
    return b;
}
} // namespace

// With several formats to choose from, the entries take their text from the string table; a lone
// format is shown by its bare name.
QString formatListText(int format, bool several) {
    if (several) {
        switch (format) {
        case LC_FMT_RGB24: return label(255);
        case LC_FMT_YUY2: return label(256);
        case LC_FMT_YUYV: return label(257);
        case LC_FMT_MJPG: return label(258);
        default: return label(247);
        }
    }
    switch (format) {
    case LC_FMT_RGB24: return QStringLiteral("RGB24");
    case LC_FMT_YUY2: return QStringLiteral("YUY2");
    case LC_FMT_YUYV: return QStringLiteral("YUYV");
    case LC_FMT_MJPG: return QStringLiteral("MJPG");
    case LC_FMT_H264: return QStringLiteral("H264");
    default: return label(247);
    }
}

QString colourModeText(int v) {
    switch (v) {
    case 0: return label(248);
    case 1: return label(249);
    case 2: return label(250);
    default: return label(247);
    }
}

QString powerFreqText(int v) {
    switch (v) {
    case 0: return label(254);
    case 1: return label(251);
    case 2: return label(252);
    case 3: return label(253);
    default: return label(247);
    }
}

// ---------------------------------------------------------------- CPropSlider

CPropSlider::CPropSlider(int property, CamField field, quint32 labelId, int controlId, QWidget *parent)
    : QWidget(parent), property_(property), field_(field), title_(new QLabel(label(labelId), this)),
      value_(new QLabel(this)), slider_(new QSlider(Qt::Horizontal, this)) {
    // The control number is unique within one box but not across boxes: 1010, for instance, is
    // used for both exposure and colour temperature. The inner slider is named after its camera
    // property instead.
    setObjectName(QStringLiteral("slider%1").arg(controlId));
    slider_->setObjectName(QStringLiteral("prop%1").arg(property));
    slider_->setTickPosition(QSlider::NoTicks);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(0);
    grid->addWidget(title_, 0, 0);
    grid->addWidget(value_, 0, 1);
    grid->addWidget(slider_, 1, 0, 1, 2);
    // preferredHeight() in the boxes counts 40 for each visible slider, so the two numbers have to
    // change together.
    setFixedHeight(40);
    connect(slider_, &QSlider::valueChanged, this, &CPropSlider::moved);
}

// Connects the slider to a camera and returns whether the camera has the property. Boxes with
// optional sliders use the result to show or hide them. autoFlag is kept and goes along with later
// SetProperty() calls from this slider.
bool CPropSlider::init(LCCameraBase *camera, int autoFlag) {
    camera_ = camera;
    autoFlag_ = autoFlag;
    supported_ = false;
    double mn = 0, mx = 0, def = 0;
    int flags = 0;
    // A range whose end lies before its start counts as unsupported, as does a failed range query.
    // Settings and slider position are then left as they were.
    if (!camera || !camera->IsPropertySupport(property_) ||
        camera->GetPropertyRange(property_, &mn, &mx, &def, &flags) != 0 || mx < mn)
        return false;
    supported_ = true;
    LiveSettings &s = liveSettings();
    int value = s.camera(field_);
    // No choice stored yet: the camera's default is written to the settings, so later readers of
    // this field find a real value. setDefaults() in the boxes relies on this by storing -1 and
    // calling init() again.
    if (value == -1) {
        value = toInt(def);
        s.setCamera(field_, value);
    }
    // setRange() and setValue() both can emit valueChanged; without the flag moved() would store
    // and send a value the user did not pick.
    loading_ = true;
    slider_->setRange(toInt(mn), toInt(mx));
    slider_->setValue(value);
    loading_ = false;
    // A stored value this camera does not take stays in the settings (it is
    // the user's); the slider shows what the camera really has.
    const int rc = camera->SetProperty(property_, double(value), autoFlag_);
    // The range test is needed besides the return code because QSlider clamps: with a range of 0
    // to 100 and a stored 150 the thumb stands at 100, and the label must not say 150.
    if (rc != 0 || value < toInt(mn) || value > toInt(mx))
        showActual();
    else
        showValue(value);
    return true;
}

// Gain and colour temperature can have a readable text for a value, supplied by the camera. If it
// offers none, or for other properties, the plain number is shown.
void CPropSlider::showValue(int value) {
    if (camera_ && (property_ == LC_PROP_GAIN || property_ == LC_PROP_WB_TEMPERATURE)) {
        wchar_t alias[64] = {};
        if (camera_->GetPropertyAlias(property_, double(value), alias, 64) == 0) {
            value_->setText(wideText(alias));
            return;
        }
    }
    value_->setNum(value);
}

// Reads the value back from the camera and shows it. If there is no camera or the query fails, the
// display stays unchanged. loading_ keeps moved() from sending the value straight back.
void CPropSlider::showActual() {
    if (!camera_)
        return;
    double v = 0;
    int flag = 0;
    if (camera_->GetProperty(property_, &v, &flag) != 0)
        return;
    loading_ = true;
    slider_->setValue(toInt(v));
    loading_ = false;
    showValue(toInt(v));
}

void CPropSlider::moved(int value) {
    if (loading_)
        return;
    showValue(value);
    // A slider that is not live updates its label and nothing more; storing, sending and the
    // valueSet signal are left out, and its owner does the work. CBoxExposure uses it this way.
    if (!live_)
        return;
    liveSettings().setCamera(field_, value);
    if (camera_ && camera_->SetProperty(property_, double(value), autoFlag_) != 0)
        showActual(); // refused: show what the camera kept; the setting keeps the choice
    emit valueSet(value);
}

// ---------------------------------------------------------------- CBoxBase

CBoxBase::CBoxBase(QWidget *parent) : QWidget(parent) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // A child widget does not paint its own background by default, so the white palette colour
    // would not show without this.
    setAutoFillBackground(true);
}

void CBoxBase::forgetCamera() {
    // The pointer is cleared before enableBox() runs, since the boxes look at camera_ there. The
    // camera itself is not released here.
    camera_ = nullptr;
    for (CPropSlider *s : findChildren<CPropSlider *>())
        s->forgetCamera();
    enableBox(false);
}

// ---------------------------------------------------------------- CBoxImage

CBoxImage::CBoxImage(QWidget *parent)
    : CBoxBase(parent), preview_(new QPushButton(this)), sizes_(new QComboBox(this)), stills_(new QComboBox(this)),
      formats_(new QComboBox(this)) {
    setObjectName(QStringLiteral("boxImage"));
    preview_->setObjectName(QStringLiteral("preview"));
    // Checked means paused. A click changes the button first, so the handler below receives the
    // new state: pressed asks for pause, released for play.
    preview_->setCheckable(true);
    sizes_->setObjectName(QStringLiteral("previewSizes"));
    stills_->setObjectName(QStringLiteral("stillSizes"));
    formats_->setObjectName(QStringLiteral("formats"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->addWidget(new QLabel(label(184) + QStringLiteral(":"), this), 0, 0);
    grid->addWidget(preview_, 0, 1);
    grid->addWidget(new QLabel(label(186) + QStringLiteral(":"), this), 1, 0);
    grid->addWidget(sizes_, 1, 1);
    grid->addWidget(new QLabel(label(511) + QStringLiteral(":"), this), 2, 0);
    grid->addWidget(stills_, 2, 1);
    grid->addWidget(new QLabel(label(329) + QStringLiteral(":"), this), 3, 0);
    grid->addWidget(formats_, 3, 1);
    showPaused(false);
    connect(preview_, &QPushButton::clicked, this, [this](bool pressed) {
        if (!doc_)
            return;
        if (pressed)
            doc_->pause();
        else
            doc_->play();
    });
    // activated comes from the user's choice and not from setCurrentIndex(), so selecting the
    // current entry while filling a list does not reach these handlers.
    connect(formats_, &QComboBox::activated, this, &CBoxImage::chooseFormat);
    connect(sizes_, &QComboBox::activated, this, &CBoxImage::chooseSize);
    connect(stills_, &QComboBox::activated, this, &CBoxImage::chooseStill);
}

// Text, tooltip and icon name what the next click will do, not the present state: a paused preview
// shows the play icon. setChecked() does not emit clicked, so this may be called freely from the
// outside without starting or pausing anything.
void CBoxImage::showPaused(bool paused) {
    preview_->setChecked(paused);
    preview_->setText(paused ? label(184) : label(59431));
    preview_->setToolTip(paused ? label(59434) : label(59432));
    preview_->setIcon(style()->standardIcon(paused ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause));
}

void CBoxImage::init(LCCameraBase *camera) {
    camera_ = camera;
    filling_ = true;
    formats_->clear();
    if (camera) {
        const std::vector<int> fmts = camera->GetSupportedImageFormats();
        int current = -1;
        camera->GetImageFormat(&current);
        for (int f : fmts) {
            // The format code travels as item data and chooseFormat() reads it from there, so the
            // order of the list does not matter.
            formats_->addItem(formatListText(f, fmts.size() >= 2), f);
            if (f == current)
                formats_->setCurrentIndex(formats_->count() - 1);
        }
    }
    filling_ = false;
    // Runs after the format list is done; each of the two calls sets and clears filling_ for
    // itself.
    fillSizes();
    fillStills();
}

// Rebuilds the list from what the camera offers now and selects the size it is using. The size is
// kept as item data, because the visible text depends on the reading direction and is not meant to
// be parsed.
void CBoxImage::fillSizes() {
    filling_ = true;
    sizes_->clear();
    if (camera_) {
        int w = 0, h = 0;
        camera_->GetPreviewImageSize(&w, &h);
        std::vector<tagSIZE> list;
        camera_->GetSupportedPreviewSizes(&list);
        const bool rtl = liveSettings().rightToLeft();
        for (const tagSIZE &s : list) {
            sizes_->addItem(previewSizeText(s.cx, s.cy, rtl), QSize(s.cx, s.cy));
            if (s.cx == w && s.cy == h)
                sizes_->setCurrentIndex(sizes_->count() - 1);
        }
    }
    filling_ = false;
}

void CBoxImage::fillStills() {
    filling_ = true;
    stills_->clear();
    if (camera_) {
        const bool rtl = liveSettings().rightToLeft();
        std::vector<tagSIZE> list;
        if (camera_->IsSupportStillCapture() && camera_->GetSupportedStillCaptureSizes(&list) == 0) {
            const int sw = liveSettings().camera(CamField::StillWidth), sh = liveSettings().camera(CamField::StillHeight);
            // A stored size this camera does not offer: show the one it uses.
            int cw = 0, ch = 0;
            camera_->GetStillImageSize(cw, ch);
            // The stored size wins if the list has it, else the camera's current one. With 1920 x
            // 1080 stored but only 1280 x 720 and 640 x 480 offered, the one in use is selected;
            // if neither is found, index -1 leaves the selection empty.
            int stored = -1, actual = -1;
            for (const tagSIZE &s : list) {
                stills_->addItem(previewSizeText(s.cx, s.cy, rtl), QSize(s.cx, s.cy));
                if (s.cx == sw && s.cy == sh)
                    stored = stills_->count() - 1;
                if (s.cx == cw && s.cy == ch)
                    actual = stills_->count() - 1;
            }
            stills_->setCurrentIndex(stored >= 0 ? stored : actual);
        } else {
            int w = 0, h = 0;
            camera_->GetPreviewImageSize(&w, &h);
            // Without still capture the list has a single entry, the preview size, and enableBox()
            // keeps it disabled.
            stills_->addItem(previewSizeText(w, h, rtl), QSize(w, h));
        }
    }
    filling_ = false;
}

// Settings are written only after the camera has accepted the format. On refusal the user gets a
// message and the whole box is read again, so the list does not keep showing the rejected entry.
void CBoxImage::chooseFormat(int index) {
    if (filling_ || !camera_ || index < 0)
        return;
    const int format = formats_->itemData(index).toInt();
    if (camera_->SetImageFormat(format) != 0) {
        askMessageBox(this, QMessageBox::Critical, 131, label(260), true);
        init(camera_); // back to what the camera has
        return;
    }
    LiveSettings &s = liveSettings();
    s.setCamera(CamField::PreviewFormat, format);
    int w = 0, h = 0;
    // A new format can change the preview size, so the size is read back and stored with it. A
    // failed query or an empty size leaves the stored one alone.
    if (camera_->GetPreviewImageSize(&w, &h) == 0 && w > 0 && h > 0) {
        s.setCamera(CamField::PreviewWidth, w);
        s.setCamera(CamField::PreviewHeight, h);
    }
    // The sizes on offer may differ between formats. Both lists are rebuilt before formatChanged
    // is emitted, so a receiver finds box and settings up to date.
    fillSizes();
    fillStills();
    emit formatChanged();
}

void CBoxImage::chooseSize(int index) {
    if (filling_ || !camera_ || index < 0)
        return;
    const QSize size = sizes_->itemData(index).toSize();
    if (camera_->SetPreviewImageSize(size.width(), size.height()) != 0) {
        askMessageBox(this, QMessageBox::Critical, 131, label(259), true);
        // Selects the camera's real size again after a refusal.
        fillSizes();
        return;
    }
    liveSettings().setCamera(CamField::PreviewWidth, size.width());
    liveSettings().setCamera(CamField::PreviewHeight, size.height());
    // In this case the still list just repeats the preview size and has to follow it.
    if (!camera_->IsSupportStillCapture())
        fillStills();
    emit sizeChanged();
}

void CBoxImage::chooseStill(int index) {
    if (filling_ || !camera_ || index < 0)
        return;
    const QSize size = stills_->itemData(index).toSize();
    camera_->SetStillImageSize(size.width(), size.height());
    liveSettings().setCamera(CamField::StillWidth, size.width());
    liveSettings().setCamera(CamField::StillHeight, size.height());
}

void CBoxImage::enableBox(bool enabled) {
    // Remembered so that a later refresh, such as followAuto() or init() in other boxes, can call
    // enableBox(!disabled_) without switching a disabled box back on.
    disabled_ = !enabled;
    const bool cam = enabled && camera_;
    // The preview button does not depend on enabled, so pausing and resuming stay possible while
    // the rest of the box is greyed. It needs a camera both here and in the document.
    preview_->setEnabled(camera_ != nullptr && doc_ && doc_->camera());
    formats_->setEnabled(cam);
    sizes_->setEnabled(cam);
    stills_->setEnabled(cam && camera_->IsSupportStillCapture());
}

// ---------------------------------------------------------------- CBoxExposure

CBoxExposure::CBoxExposure(QWidget *parent)
    : CBoxBase(parent), exposure_(new CPropSlider(LC_PROP_EXPOSURE, CamField::Expsure, 204, 1010, this)),
      gain_(new CPropSlider(LC_PROP_GAIN, CamField::GlobalGain, 208, 1009, this)),
      target_(new CPropSlider(LC_PROP_EXPOSURE_TARGET, CamField::ExpsureTarget, 243, 1011, this)),
      unit_(new QLabel(this)), number_(new QLineEdit(this)), auto_(new QCheckBox(label(123), this)),
      default_(makeDefaultButton(this)), autoTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("boxExposure"));
    auto_->setObjectName(QStringLiteral("auto"));
    number_->setObjectName(QStringLiteral("exposureNumber"));
    // The validator has one wide range for every camera; applyNumber() checks against the slider's
    // real limits.
    number_->setValidator(new QIntValidator(0, 1 << 30, number_));
    number_->setMaximumWidth(80);
    // Stops the slider from sending every step of a drag. The connections below take over storing
    // and sending.
    exposure_->setLive(false);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 4, 6, 4);
    v->setSpacing(2);
    v->addWidget(exposure_);
    auto *row = new QHBoxLayout;
    row->addWidget(number_);
    row->addWidget(unit_);
    row->addStretch();
    row->addWidget(auto_);
    v->addLayout(row);
    v->addWidget(gain_);
    v->addWidget(target_);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(default_);
    v->addLayout(bottom);
    autoTimer_->setInterval(1000);
    connect(autoTimer_, &QTimer::timeout, this, &CBoxExposure::showAutoValues);
    // The exposure is set when the thumb is let go, or at once for keys and clicks.
    QSlider *s = exposure_->slider();
    // The number follows the thumb during a drag, but the camera is not touched until it is
    // released. Keys and clicks on the groove do not hold the thumb, so they pass the
    // isSliderDown() test and take effect immediately.
    connect(s, &QSlider::valueChanged, this, [this, s](int value) {
        number_->setText(QString::number(value));
        if (!s->isSliderDown() && camera_)
            applyExposure(value);
    });
    connect(s, &QSlider::sliderReleased, this, [this, s] { applyExposure(s->value()); });
    connect(number_, &QLineEdit::returnPressed, this, &CBoxExposure::applyNumber);
    connect(auto_, &QCheckBox::toggled, this, &CBoxExposure::toggleAuto);
    connect(default_, &QPushButton::clicked, this, &CBoxExposure::setDefaults);
}

// Stores the exposure and sends it together with the stored auto flag, then shows the outcome: the
// value itself if it was accepted, or what the camera reports if it was refused. With a camera
// present an unchanged value is sent again.
void CBoxExposure::applyExposure(int value) {
    LiveSettings &s = liveSettings();
    if (s.camera(CamField::Expsure) == value && !camera_)
        return;
    s.setCamera(CamField::Expsure, value);
    if (camera_ && camera_->SetProperty(LC_PROP_EXPOSURE, double(value), s.camera(CamField::bAutoExpsure)) != 0)
        exposure_->showActual();
    else
        exposure_->showValue(value);
}

void CBoxExposure::applyNumber() {
    QSlider *s = exposure_->slider();
    bool ok = false;
    const int v = number_->text().toInt(&ok);
    // An equal value is left out because setValue() would emit nothing for it. Text that is no
    // number or lies outside the range also falls through: with limits 1 and 500, typing 900
    // brings back the slider's number.
    if (ok && v >= s->minimum() && v <= s->maximum() && v != s->value()) {
        s->setValue(v); // sets the exposure: the thumb is not held
        return;
    }
    number_->setText(QString::asprintf("%d", s->value()));
}

void CBoxExposure::init(LCCameraBase *camera) {
    camera_ = camera;
    LiveSettings &s = liveSettings();
    // Read first, since the exposure slider needs it: its SetProperty() call carries the auto
    // flag.
    const int autoExp = s.camera(CamField::bAutoExpsure);
    exposure_->init(camera, autoExp);
    wchar_t unit[64] = {};
    unit_->setText(camera && camera->GetPropertyUnit(LC_PROP_EXPOSURE, unit, 64) == 0 ? wideText(unit) : QString());
    gain_->init(camera);
    target_->init(camera);
    // Sent once more after gain and target have been set. The value is read from the settings
    // again, because the slider may have replaced a missing choice by the camera's default
    // meanwhile.
    if (camera)
        camera->SetProperty(LC_PROP_EXPOSURE, double(s.camera(CamField::Expsure)), autoExp);
    number_->setText(QString::number(exposure_->slider()->value()));
    // Without the blocker setChecked() would run toggleAuto(), which stores the flag and sends the
    // exposure another time.
    const QSignalBlocker block(auto_);
    auto_->setChecked(autoExp != 0);
    // Must come after the check box is set, since both the enabled state and the timer are derived
    // from it.
    followAuto();
}

// The auto switch has no property of its own here: it goes out as the flag of an exposure call,
// together with the stored exposure value.
void CBoxExposure::toggleAuto(bool on) {
    LiveSettings &s = liveSettings();
    s.setCamera(CamField::bAutoExpsure, on ? 1 : 0);
    if (camera_)
        camera_->SetProperty(LC_PROP_EXPOSURE, double(s.camera(CamField::Expsure)), on ? 1 : 0);
    followAuto();
}

void CBoxExposure::followAuto() {
    // Passes the present state back in, so the controls are worked out again for the new auto
    // setting without changing whether the box is enabled.
    enableBox(!disabled_);
    if (auto_->isChecked() && camera_ && !disabled_)
        autoTimer_->start();
    else
        autoTimer_->stop();
}

// Called every second while automatic exposure is on, to show the gain and exposure the camera has
// arrived at. The target is not read, as it remains the user's to set in that mode.
void CBoxExposure::showAutoValues() {
    if (!camera_)
        return;
    gain_->showActual();
    exposure_->showActual();
    number_->setText(QString::number(exposure_->slider()->value()));
}

// Writes -1 for the three values and lets init() do the rest: each supported slider fetches the
// camera's default, stores it and sends it. Without a camera the -1 stays stored until init() gets
// one. Automatic exposure is switched on as part of the defaults.
void CBoxExposure::setDefaults() {
    LiveSettings &s = liveSettings();
    s.setCamera(CamField::GlobalGain, -1);
    s.setCamera(CamField::Expsure, -1);
    s.setCamera(CamField::ExpsureTarget, -1);
    s.setCamera(CamField::bAutoExpsure, 1);
    init(camera_);
}

void CBoxExposure::enableBox(bool enabled) {
    disabled_ = !enabled;
    const bool autoOn = auto_->isChecked();
    const bool expOk = enabled && exposure_->supported();
    // Automatic mode locks exposure, its number field and the gain, while the target stays
    // adjustable. The check box itself must stay enabled then, or automatic mode could not be
    // left.
    exposure_->setEnabled(expOk && !autoOn);
    number_->setEnabled(expOk && !autoOn);
    unit_->setEnabled(expOk && !autoOn);
    gain_->setEnabled(enabled && gain_->supported() && !autoOn);
    target_->setEnabled(enabled && target_->supported());
    auto_->setEnabled(expOk);
    default_->setEnabled(enabled && camera_);
    // A disabled box does not poll the camera; once enabled again in automatic mode it resumes.
    // This also stops the timer when forgetCamera() disables the box.
    if (!enabled)
        autoTimer_->stop();
    else if (autoOn && camera_)
        autoTimer_->start();
}

// ---------------------------------------------------------------- CBoxWhitebalance

void CBoxWhitebalance::setConfirmOnePush(bool ask) { g_confirmOnePush = ask; }

CBoxWhitebalance::CBoxWhitebalance(QWidget *parent)
    : CBoxBase(parent), temperature_(new CPropSlider(LC_PROP_WB_TEMPERATURE, CamField::WhiteBalance, 210, 1010, this)),
      auto_(new QCheckBox(label(123), this)), onePush_(new QPushButton(label(209), this)),
      default_(makeDefaultButton(this)) {
    setObjectName(QStringLiteral("boxWhitebalance"));
    auto_->setObjectName(QStringLiteral("auto"));
    onePush_->setObjectName(QStringLiteral("onePush"));
    gains_ = {new CPropSlider(LC_PROP_WB_RED, CamField::Red, 59541, 1006, this),
              new CPropSlider(LC_PROP_WB_GREEN, CamField::Green, 59542, 1007, this),
              new CPropSlider(LC_PROP_WB_BLUE, CamField::Blue, 59543, 1008, this)};
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 4, 6, 4);
    v->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->addWidget(auto_);
    row->addStretch();
    row->addWidget(onePush_);
    v->addLayout(row);
    v->addWidget(temperature_);
    // The gains are laid out in the order of the array: red, green, blue.
    for (CPropSlider *g : gains_)
        v->addWidget(g);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(default_);
    v->addLayout(bottom);
    connect(auto_, &QCheckBox::toggled, this, &CBoxWhitebalance::toggleAuto);
    connect(onePush_, &QPushButton::clicked, this, &CBoxWhitebalance::onePush);
    connect(default_, &QPushButton::clicked, this, &CBoxWhitebalance::setDefaults);
}

int CBoxWhitebalance::preferredHeight() const {
    int h = 30 + 35;
    // isVisibleTo() tells whether the slider would show once the box does. isVisible() would be
    // false for all of them before the box is on screen and give too small a height. With
    // temperature and three gains the sum is 65 + 4 * 40 = 225.
    if (temperature_->isVisibleTo(this))
        h += 40;
    for (CPropSlider *g : gains_)
        if (g->isVisibleTo(this))
            h += 40;
    return h;
}

void CBoxWhitebalance::init(LCCameraBase *camera) {
    camera_ = camera;
    LiveSettings &s = liveSettings();
    // init() reports whether the camera has the property, so unsupported sliders disappear. This
    // has to be done before preferredHeight() counts the visible ones.
    for (CPropSlider *g : gains_)
        g->setVisible(g->init(camera));
    temperature_->setVisible(temperature_->init(camera));
    if (camera) {
        camera->SetProperty(LC_PROP_WB_TEMPERATURE, double(s.camera(CamField::WhiteBalance)), 1);
        // The auto state follows the manual values sent above, and a stored one-push request comes
        // last. For the auto and one-push properties the number sent is always 0; the third
        // argument carries the state.
        camera->SetProperty(LC_PROP_AUTO_WB, 0.0, s.camera(CamField::bAutoWhiteBalance));
        if (s.camera(CamField::OnePush) > 0)
            camera->SetProperty(LC_PROP_ONE_PUSH_WB, 0.0, 1);
    }
    // Keeps toggleAuto() from running, which would overwrite the stored flag with 0 for a camera
    // that has no automatic white balance.
    const QSignalBlocker block(auto_);
    auto_->setChecked(camera && camera->IsPropertySupport(LC_PROP_AUTO_WB) && s.camera(CamField::bAutoWhiteBalance));
    // The height is fixed, so it has to be set again whenever another camera may show a different
    // set of sliders.
    setFixedHeight(preferredHeight());
    enableBox(!disabled_);
}

void CBoxWhitebalance::toggleAuto(bool on) {
    LiveSettings &s = liveSettings();
    s.setCamera(CamField::bAutoWhiteBalance, on ? 1 : 0);
    if (camera_) {
        camera_->SetProperty(LC_PROP_AUTO_WB, 0.0, on ? 1 : 0);
        if (!on) {
            // Back to the user's own balance.
            static const std::pair<int, CamField> order[] = {{LC_PROP_WB_TEMPERATURE, CamField::WhiteBalance},
                                                             {LC_PROP_WB_RED, CamField::Red},
                                                             {LC_PROP_WB_GREEN, CamField::Green},
                                                             {LC_PROP_WB_BLUE, CamField::Blue}};
            // Fields holding -1 are skipped: nothing was chosen for them, and -1 is a marker, not
            // a value to send.
            for (const auto &[prop, field] : order)
                if (camera_->IsPropertySupport(prop) && s.camera(field) != -1)
                    camera_->SetProperty(prop, double(s.camera(field)), 1);
        }
    }
    enableBox(!disabled_);
}

// Asks for confirmation unless that was switched off, then triggers one adjustment and reads the
// gains back. They are only displayed: loading_ in showActual() keeps moved() from storing them,
// so the user's own gains remain in the settings.
void CBoxWhitebalance::onePush() {
    if (!camera_)
        return;
    if (g_confirmOnePush &&
        !askMessageBox(this, QMessageBox::Information, 233, label(242), true))
        return;
    camera_->SetProperty(LC_PROP_ONE_PUSH_WB, 0.0, 1);
    for (CPropSlider *g : gains_)
        if (g->supported())
            g->showActual();
}

void CBoxWhitebalance::setDefaults() {
    LiveSettings &s = liveSettings();
    // OnePush goes to -1 too, so the test for a value above 0 in init() fails and no adjustment is
    // triggered by resetting.
    for (CamField f : {CamField::Red, CamField::Green, CamField::Blue, CamField::WhiteBalance, CamField::OnePush})
        s.setCamera(f, -1);
    s.setCamera(CamField::bAutoWhiteBalance, 1);
    init(camera_);
}

void CBoxWhitebalance::enableBox(bool enabled) {
    disabled_ = !enabled;
    const bool autoOn = auto_->isChecked();
    // Temperature and gains are locked while automatic balance is on. The one-push button does not
    // look at the auto state and depends on camera support alone.
    temperature_->setEnabled(enabled && temperature_->supported() && !autoOn);
    for (CPropSlider *g : gains_)
        g->setEnabled(enabled && g->supported() && !autoOn);
    auto_->setEnabled(enabled && camera_ && camera_->IsPropertySupport(LC_PROP_AUTO_WB));
    onePush_->setEnabled(enabled && camera_ && camera_->IsPropertySupport(LC_PROP_ONE_PUSH_WB));
    default_->setEnabled(enabled && camera_);
}

// ---------------------------------------------------------------- CBoxImageAdjust

CBoxImageAdjust::CBoxImageAdjust(QWidget *parent)
    : CBoxBase(parent), colourTitle_(new QLabel(label(245), this)), flickerTitle_(new QLabel(label(246), this)),
      colourMode_(new QComboBox(this)), antiFlicker_(new QComboBox(this)), default_(makeDefaultButton(this)) {
    setObjectName(QStringLiteral("boxImageAdjust"));
    colourMode_->setObjectName(QStringLiteral("colourMode"));
    antiFlicker_->setObjectName(QStringLiteral("antiFlicker"));
    // The order here is the order on screen, since the layout below walks through the same list.
    sliders_ = {
        new CPropSlider(LC_PROP_POST_RED, CamField::PostRed, 59541, 1007, this),
        new CPropSlider(LC_PROP_POST_GREEN, CamField::PostGreen, 59542, 1008, this),
        new CPropSlider(LC_PROP_POST_BLUE, CamField::PostBlue, 59543, 1009, this),
        new CPropSlider(LC_PROP_BRIGHTNESS, CamField::Brightness, 128, 1000, this),
        new CPropSlider(LC_PROP_CONTRAST, CamField::Contrast, 125, 1001, this),
        new CPropSlider(LC_PROP_HUE, CamField::Hue, 59540, 1002, this),
        new CPropSlider(LC_PROP_SATURATION, CamField::Saturation, 127, 1003, this),
        new CPropSlider(LC_PROP_SHARPNESS, CamField::Sharpness, 126, 1004, this),
        new CPropSlider(LC_PROP_GAMMA, CamField::Gamma, 59539, 1005, this),
        new CPropSlider(LC_PROP_DENOISE, CamField::Denoise, 244, 1006, this),
    };
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 4, 6, 4);
    v->setSpacing(2);
    for (CPropSlider *s : sliders_)
        v->addWidget(s);
    v->addWidget(colourTitle_);
    v->addWidget(colourMode_);
    v->addWidget(flickerTitle_);
    v->addWidget(antiFlicker_);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(default_);
    v->addLayout(bottom);
    connect(colourMode_, &QComboBox::activated, this, [this](int i) {
        // The camera's value is stored as item data; the list index would be wrong whenever the
        // camera offers only some of the values.
        const int value = colourMode_->itemData(i).toInt();
        // The choice is stored even if there is no camera; fillEnum() sends it when one is set.
        liveSettings().setCamera(CamField::ClrMode, value);
        if (camera_)
            camera_->SetProperty(LC_PROP_COLOR_MODE, double(value), 1);
    });
    connect(antiFlicker_, &QComboBox::activated, this, [this](int i) {
        const int value = antiFlicker_->itemData(i).toInt();
        liveSettings().setCamera(CamField::PowerFreq, value);
        if (camera_)
            camera_->SetProperty(LC_PROP_POWER_FREQ, double(value), 1);
    });
    connect(default_, &QPushButton::clicked, this, &CBoxImageAdjust::setDefaults);
}

// Finds a slider by its camera property; returns null for a property this box does not handle, so
// callers have to check.
CPropSlider *CBoxImageAdjust::slider(int property) const {
    for (CPropSlider *s : sliders_)
        if (s->property() == property)
            return s;
    return nullptr;
}

// 35 for the bottom row, 40 for each visible slider and 50 for each visible list with its title.
// With all ten sliders and both lists that makes 35 + 400 + 100 = 535.
int CBoxImageAdjust::preferredHeight() const {
    int h = 35;
    for (CPropSlider *s : sliders_)
        if (s->isVisibleTo(this))
            h += 40;
    if (colourMode_->isVisibleTo(this))
        h += 50;
    if (antiFlicker_->isVisibleTo(this))
        h += 50;
    return h;
}

void CBoxImageAdjust::fillEnum(QComboBox *list, QLabel *title, int property, CamField field, int fallback) {
    // Emptied before the support test, so a list for an unsupported property has no entries;
    // enableBox() uses the count to decide whether it can be enabled.
    list->clear();
    const bool supported = camera_ && camera_->IsPropertySupport(property);
    list->setVisible(supported);
    title->setVisible(supported);
    if (!supported)
        return;
    std::vector<int> values;
    camera_->GetPropertyRangeEnumInt(property, values);
    LiveSettings &s = liveSettings();
    int value = s.camera(field);
    // The range query for lists brings no default, so the caller supplies one, and it is stored
    // like a choice of the user.
    if (value == -1) {
        value = fallback;
        s.setCamera(field, value);
    }
    for (int v : values) {
        list->addItem(property == LC_PROP_COLOR_MODE ? colourModeText(v) : powerFreqText(v), v);
        if (v == value)
            list->setCurrentIndex(list->count() - 1);
    }
    camera_->SetProperty(property, double(value), 1);
}

void CBoxImageAdjust::init(LCCameraBase *camera) {
    camera_ = camera;
    // Visibility is settled here and in fillEnum(), and both must be finished before the height is
    // computed.
    for (CPropSlider *s : sliders_)
        s->setVisible(s->init(camera));
    fillEnum(colourMode_, colourTitle_, LC_PROP_COLOR_MODE, CamField::ClrMode, 0);
    fillEnum(antiFlicker_, flickerTitle_, LC_PROP_POWER_FREQ, CamField::PowerFreq, 1);
    setFixedHeight(preferredHeight());
    enableBox(!disabled_);
}

void CBoxImageAdjust::setDefaults() {
    LiveSettings &s = liveSettings();
    // The sliders return to the camera's defaults through CPropSlider::init(), the two lists to
    // the fallback values that init() passes to fillEnum().
    for (CamField f : {CamField::Brightness, CamField::Contrast, CamField::Hue, CamField::Saturation, CamField::Gamma,
                       CamField::Sharpness, CamField::Denoise, CamField::ClrMode, CamField::PowerFreq,
                       CamField::PostRed, CamField::PostGreen, CamField::PostBlue})
        s.setCamera(f, -1);
    init(camera_);
}

void CBoxImageAdjust::enableBox(bool enabled) {
    disabled_ = !enabled;
    // Each slider is checked for support by itself, so enabling the box does not wake a control
    // the camera cannot serve.
    for (CPropSlider *s : sliders_)
        s->setEnabled(enabled && s->supported());
    colourMode_->setEnabled(enabled && colourMode_->count() > 0);
    antiFlicker_->setEnabled(enabled && antiFlicker_->count() > 0);
    default_->setEnabled(enabled && camera_);
}

// ---------------------------------------------------------------- CBoxFlip

CBoxFlip::CBoxFlip(QWidget *parent)
    : CBoxBase(parent), mirror_(new QPushButton(label(187), this)), flip_(new QPushButton(label(188), this)) {
    setObjectName(QStringLiteral("boxFlip"));
    mirror_->setObjectName(QStringLiteral("mirror"));
    flip_->setObjectName(QStringLiteral("flip"));
    for (QPushButton *b : {mirror_, flip_}) {
        b->setCheckable(true);
        b->setFixedHeight(26);
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->addWidget(mirror_);
    row->addWidget(flip_);
    // A click has already flipped the checked state of the button. showChecks() then sets it from
    // the settings, so if there is no document to carry out the change the button springs back.
    connect(mirror_, &QPushButton::clicked, this, [this] {
        if (doc_)
            doc_->toggleMirror();
        showChecks();
    });
    connect(flip_, &QPushButton::clicked, this, [this] {
        if (doc_)
            doc_->toggleFlip();
        showChecks();
    });
}

// The settings decide what is shown, not the camera. setChecked() does not emit clicked, so no
// further toggle follows.
void CBoxFlip::showChecks() {
    mirror_->setChecked(liveSettings().camera(CamField::Mirror) != 0);
    flip_->setChecked(liveSettings().camera(CamField::Flip) != 0);
}

void CBoxFlip::init(LCCameraBase *camera) {
    camera_ = camera;
    if (camera) {
        // Any stored value other than 0 counts as on and is sent as 1.0. Sending both states at
        // init brings a newly opened camera in line with the buttons.
        camera->SetProperty(LC_PROP_MIRROR, liveSettings().camera(CamField::Mirror) ? 1.0 : 0.0, 1);
        camera->SetProperty(LC_PROP_FLIP, liveSettings().camera(CamField::Flip) ? 1.0 : 0.0, 1);
    }
    showChecks();
}

void CBoxFlip::enableBox(bool enabled) {
    disabled_ = !enabled;
    mirror_->setEnabled(enabled && camera_);
    flip_->setEnabled(enabled && camera_);
}

} // namespace live

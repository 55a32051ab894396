#pragma once
// The boxes of the camera task pane: groups of camera controls bound to the
// open camera's properties and kept per camera in the settings.

#include <vector>

#include <QPointer>
#include <QWidget>

#include <lumacore/lumacore.h>

#include "live/live_settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;

namespace live {

class COptiqDoc;

// A labelled slider: title, value text and the slider, bound to one camera
// property and the settings field that keeps it.
class CPropSlider : public QWidget {
    Q_OBJECT
public:
    CPropSlider(int property, CamField field, quint32 label, int controlId, QWidget *parent);

    int property() const { return property_; }
    CamField field() const { return field_; }
    QSlider *slider() const { return slider_; }
    QLabel *valueText() const { return value_; }
    bool supported() const { return supported_; }

    // The initialising rule: range from the camera, the stored value (or the
    // camera's default when none is stored, which is then stored), then the
    // value is set on the camera. Returns whether the property is supported.
    bool init(LCCameraBase *camera, int autoFlag = 1);
    // Shows a value as number or alias without moving the setting.
    void showValue(int value);
    // Reads the camera's actual value and shows it.
    void showActual();
    // When false, moving the slider only shows the number; the caller sets it.
    void setLive(bool live) { live_ = live; }
    void setAutoFlag(int flag) { autoFlag_ = flag; }
    // The camera is going away: keep the contents, drop the pointer.
    void forgetCamera() { camera_ = nullptr; }

signals:
    void valueSet(int value);

private:
    void moved(int value);

    int property_;
    CamField field_;
    QLabel *title_;
    QLabel *value_;
    QSlider *slider_;
    LCCameraBase *camera_ = nullptr;
    bool supported_ = false;
    bool live_ = true;
    bool loading_ = false;
    int autoFlag_ = 1;
};

class CBoxBase : public QWidget {
    Q_OBJECT
public:
    explicit CBoxBase(QWidget *parent);
    // Fills the box for the open camera (null: no camera).
    virtual void init(LCCameraBase *camera) = 0;
    // Enables the box's controls (each only where its property is supported).
    virtual void enableBox(bool enabled) = 0;
    bool boxDisabled() const { return disabled_; }
    // The camera closed: the box keeps its contents, disabled, and no longer
    // reaches the camera.
    void forgetCamera();

protected:
    LCCameraBase *camera_ = nullptr;
    bool disabled_ = true;
};

class CBoxImage : public CBoxBase {
    Q_OBJECT
public:
    explicit CBoxImage(QWidget *parent);
    void setDocument(COptiqDoc *doc) { doc_ = doc; }
    void init(LCCameraBase *camera) override;
    void enableBox(bool enabled) override;

    QPushButton *previewButton() const { return preview_; }
    QComboBox *sizeList() const { return sizes_; }
    QComboBox *stillList() const { return stills_; }
    QComboBox *formatList() const { return formats_; }

    // Updates the preview button to the camera's state.
    void showPaused(bool paused);

signals:
    // The preview format or size changed: the view lays out again, the
    // other boxes follow the camera.
    void formatChanged();
    void sizeChanged();

private:
    void fillSizes();
    void fillStills();
    void chooseFormat(int index);
    void chooseSize(int index);
    void chooseStill(int index);

    QPointer<COptiqDoc> doc_;
    QPushButton *preview_;
    QComboBox *sizes_, *stills_, *formats_;
    bool filling_ = false;
};

class CBoxExposure : public CBoxBase {
    Q_OBJECT
public:
    explicit CBoxExposure(QWidget *parent);
    void init(LCCameraBase *camera) override;
    void enableBox(bool enabled) override;
    void setDefaults();

    CPropSlider *exposure() const { return exposure_; }
    CPropSlider *gain() const { return gain_; }
    CPropSlider *target() const { return target_; }
    QCheckBox *autoBox() const { return auto_; }
    QLineEdit *numberField() const { return number_; }
    QPushButton *defaultButton() const { return default_; }
    // Applies the number typed into the exposure field (its Enter key).
    void applyNumber();
    // What the auto timer shows once a second.
    void showAutoValues();

private:
    void toggleAuto(bool on);
    void applyExposure(int value);
    void followAuto();

    CPropSlider *exposure_, *gain_, *target_;
    QLabel *unit_;
    QLineEdit *number_;
    QCheckBox *auto_;
    QPushButton *default_;
    QTimer *autoTimer_;
};

class CBoxWhitebalance : public CBoxBase {
    Q_OBJECT
public:
    explicit CBoxWhitebalance(QWidget *parent);
    void init(LCCameraBase *camera) override;
    void enableBox(bool enabled) override;
    int preferredHeight() const;
    void setDefaults();
    void onePush();

    CPropSlider *temperature() const { return temperature_; }
    const std::vector<CPropSlider *> &gains() const { return gains_; }
    QCheckBox *autoBox() const { return auto_; }
    QPushButton *onePushButton() const { return onePush_; }

    // Set by tests: One Push does not ask first.
    static void setConfirmOnePush(bool ask);

private:
    void toggleAuto(bool on);

    CPropSlider *temperature_;
    std::vector<CPropSlider *> gains_;
    QCheckBox *auto_;
    QPushButton *onePush_, *default_;
};

class CBoxImageAdjust : public CBoxBase {
    Q_OBJECT
public:
    explicit CBoxImageAdjust(QWidget *parent);
    void init(LCCameraBase *camera) override;
    void enableBox(bool enabled) override;
    int preferredHeight() const;
    void setDefaults();

    const std::vector<CPropSlider *> &sliders() const { return sliders_; }
    CPropSlider *slider(int property) const;
    QComboBox *colourMode() const { return colourMode_; }
    QComboBox *antiFlicker() const { return antiFlicker_; }

private:
    void fillEnum(QComboBox *list, QLabel *title, int property, CamField field, int fallback);

    std::vector<CPropSlider *> sliders_;
    QLabel *colourTitle_, *flickerTitle_;
    QComboBox *colourMode_, *antiFlicker_;
    QPushButton *default_;
};

class CBoxFlip : public CBoxBase {
    Q_OBJECT
public:
    explicit CBoxFlip(QWidget *parent);
    void setDocument(COptiqDoc *doc) { doc_ = doc; }
    void init(LCCameraBase *camera) override;
    void enableBox(bool enabled) override;
    void showChecks();

    QPushButton *mirrorButton() const { return mirror_; }
    QPushButton *flipButton() const { return flip_; }

private:
    QPointer<COptiqDoc> doc_;
    QPushButton *mirror_, *flip_;
};

// Texts of the format and enumerated property lists.
QString formatListText(int format, bool several);
QString colourModeText(int value);
QString powerFreqText(int value);

} // namespace live

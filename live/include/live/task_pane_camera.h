#pragma once
// The camera task pane: a dock of collapsible groups holding the camera
// boxes, rebuilt for every camera that opens.

#include <QDockWidget>
#include <QPointer>
#include <QStyle>

class QToolButton;
class QVBoxLayout;

namespace live {

class COptiqDoc;
class CBoxImage;
class CBoxExposure;
class CBoxWhitebalance;
class CBoxImageAdjust;
class CBoxFlip;

class CTaskPaneCamera : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int kControlId = 32826;

    explicit CTaskPaneCamera(QWidget *parent = nullptr);

    // Rebuilds every box for the document's camera.
    void rebuild(COptiqDoc *doc);
    // Every box enables or disables itself.
    void refresh();
    // The document's camera is closing.
    void cameraClosing(COptiqDoc *doc);
    // Mirror and flip off, every numeric camera value back to the camera's
    // default, automatic exposure and white balance on.
    void restoreDefaults();
    // Boxes initialised again from the settings (a camera profile was applied).
    void applySettings();

    CBoxImage *imageBox() const { return image_; }
    CBoxExposure *exposureBox() const { return exposure_; }
    CBoxWhitebalance *whiteBalanceBox() const { return whiteBalance_; }
    CBoxImageAdjust *adjustBox() const { return adjust_; }
    CBoxFlip *flipBox() const { return flip_; }
    COptiqDoc *document() const { return doc_; }

    // Expanded state of the groups, one byte per group (1 = expanded).
    QByteArray groupState() const;
    void setGroupState(const QByteArray &state);

private:
    QWidget *addGroup(const QString &title, QWidget *content, QStyle::StandardPixmap icon);
    void addTask(QVBoxLayout *into, const QString &text, quint32 command);
    void initBoxes();

    QPointer<COptiqDoc> doc_;
    QVBoxLayout *groups_;
    std::vector<QToolButton *> headers_;
    CBoxImage *image_;
    CBoxExposure *exposure_;
    CBoxWhitebalance *whiteBalance_;
    CBoxImageAdjust *adjust_;
    CBoxFlip *flip_;
};

} // namespace live

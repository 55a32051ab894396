#pragma once
// The start-up splash: the picture "splash9.bmp" from the program's folder
// with the version text and a progress bar. It is fed only by posted
// messages (WM_USER+2 progress, +4 automatic advance, +9 bar colour), so the
// start-up thread can report from wherever it is.

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QProgressBar;
class QTimer;

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    SplashScreen(const QString &bitmapFile, const QString &version);

    // Centred on the screen under the mouse cursor, shown without activation.
    void showCentred();
    bool hasPicture() const { return !picture_.isNull(); }
    int progress() const;
    QString progressText() const { return text_; }
    QProgressBar *bar() const { return bar_; }

    // Posts a progress message: percent and an optional text.
    static void postProgress(QObject *splash, int percent, const QString &text);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    QProgressBar *ensureBar();
    void setBarColour(QColor c);

    QPixmap picture_;
    QString version_;
    QString text_;
    QProgressBar *bar_ = nullptr;
    QTimer *advance_ = nullptr;
    double advancePos_ = 0;
    double advanceStep_ = 0;
    int advanceLeft_ = 0;
};

#pragma once
// Stagepilot's whole window: a narrow always-on-top dialog at the right edge
// of the screen that opens the serial port, shows the stage, focus,
// objective and light, and drives them.

#include "link/port_settings.h"
#include "link/session_view.h"
#include "link/stage_session.h"
#include "ui/resize_layout.h"

#include <QDialog>
#include <QHash>
#include <QPixmap>
#include <functional>

class QComboBox;
class QLineEdit;
class QSizeGrip;

namespace stagepilot {

class ControllerDialog : public QDialog, public SessionView {
    Q_OBJECT
public:
    explicit ControllerDialog(PortSettings *ports, QWidget *parent = nullptr);
    ~ControllerDialog() override;

    StageSession &session() { return session_; }
    // The control with this number (the dialog's control ids).
    QWidget *control(int id) const { return controls_.value(id); }
    // Where messages go instead of a message box (tests); title, text.
    void setMessageSink(std::function<void(const QString &, const QString &)> sink) { sink_ = std::move(sink); }

    // Another start of the program: come forward and say so.
    void anotherInstanceStarted();

    // SessionView
    void showMessage(Message message, const std::string &detail = {}) override;
    void showPortError(const std::string &text) override;
    void setDisplay(Display display, const std::string &text) override;
    long callOnWindowThread(const std::function<long()> &fn, const std::function<bool()> &cancelled,
                            const WhileWaiting &meanwhile) override;
    bool waitHandlingEvents(const platform::serial::Event &event, int timeoutMs) override;
    void pause(int ms) override;
    void block(int ms) override;

public slots:
    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void placeAtRightEdge();
    void registerAnchors();
    void onOpen();
    void onMoveAxis(Axis axis);
    void onExit();
    bool readTargets(int &field);
    void message(const QString &title, const QString &text, bool warning);

    PortSettings *ports_;
    StageSession session_;
    QHash<int, QWidget *> controls_;
    QComboBox *portList_ = nullptr;
    QSizeGrip *grip_ = nullptr;
    ResizeLayout layout_;
    int32_t targets_[3] = {0, 0, 0};
    QPixmap background_;
    std::function<void(const QString &, const QString &)> sink_;
    bool closing_ = false;
    bool closed_ = false;
    QPoint dragOffset_;
    bool dragging_ = false;
};

} // namespace stagepilot

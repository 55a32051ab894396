/*
 * Builds the controller window from a table of controls, passes user actions to session_ and
 * carries out the calls the session makes back to its window. controls_ maps each control id to
 * its widget; wiring, layout and displays all find widgets through it, so buildControls has to run
 * before them. Results come back through setDisplay, showMessage and showPortError, and work from
 * other threads is posted to this thread's event loop. Waits on this thread run a nested loop that
 * holds back user input. The exit button, reject and the close event all lead to onExit, which
 * closes the session once before the dialog ends.
 */
#include "ui/controller_dialog.h"

#include "link/window_call.h"
#include "ui/bitmap_button.h"
#include "ui/bitmaps.h"
#include "ui/jog_button.h"
#include "ui/strings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSizeGrip>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWindow>

namespace stagepilot {

namespace {

// Dialog size and control places in dialog units (a quarter of the
// average character width, an eighth of the character height).
constexpr int kDialogWidth = 83, kDialogHeight = 324;

// Decides which widget buildControls creates. Field is a read-only line, Number one the user types
// into, and Hidden a label that is created but not shown.
enum class Kind { Combo, Button, Jog, Field, Number, Label, Check, Group, Hidden };

struct ControlSpec {
    int id;
    Kind kind;
    int x, y, w, h;
};

// These ids share one number space with the rest of the table. An id used twice would replace the
// earlier widget in controls_.
constexpr int kLabelStage = 3001, kLabelObjective = 3002, kHiddenLabel = 3003;

// Table order is creation order, which Qt also takes as the default tab order. The id doubles as
// the string number of the control's text.
constexpr ControlSpec kControls[] = {
    {1044, Kind::Group, 2, 20, 79, 104},
    {1045, Kind::Group, 2, 126, 79, 70},
    {1046, Kind::Group, 2, 198, 79, 42},
    {1047, Kind::Group, 2, 242, 79, 50},
    {3004, Kind::Group, 2, 1, 79, 18},
    {1041, Kind::Combo, 5, 4, 42, 12},
    {1042, Kind::Button, 50, 3, 29, 14},
    {kLabelStage, Kind::Label, 6, 23, 40, 9},
    {1020, Kind::Label, 6, 35, 8, 9},
    {1018, Kind::Field, 15, 33, 46, 12},
    {1030, Kind::Label, 64, 35, 14, 9},
    {1019, Kind::Label, 6, 50, 8, 9},
    {1022, Kind::Field, 15, 48, 46, 12},
    {1033, Kind::Label, 64, 50, 14, 9},
    {1002, Kind::Jog, 33, 63, 17, 16},
    {1003, Kind::Jog, 14, 81, 17, 16},
    {1005, Kind::Jog, 52, 81, 17, 16},
    {1004, Kind::Jog, 33, 99, 17, 16},
    {1024, Kind::Label, 6, 133, 8, 9},
    {1023, Kind::Field, 15, 131, 46, 12},
    {1034, Kind::Label, 64, 133, 14, 9},
    {1007, Kind::Jog, 8, 147, 17, 16},
    {1031, Kind::Label, 13, 165, 8, 9},
    {1009, Kind::Jog, 8, 176, 17, 16},
    {1027, Kind::Label, 31, 150, 20, 9},
    {1026, Kind::Field, 30, 161, 22, 12},
    {1015, Kind::Button, 58, 147, 17, 16},
    {1032, Kind::Label, 55, 165, 25, 9},
    {1021, Kind::Button, 58, 176, 17, 16},
    {kLabelObjective, Kind::Label, 6, 203, 40, 9},
    {1016, Kind::Field, 48, 201, 29, 12},
    {1008, Kind::Button, 5, 219, 14, 16},
    {1010, Kind::Button, 20, 219, 14, 16},
    {1011, Kind::Button, 35, 219, 14, 16},
    {1012, Kind::Button, 50, 219, 14, 16},
    {1013, Kind::Button, 65, 219, 14, 16},
    {1035, Kind::Number, 6, 247, 50, 12},
    {1038, Kind::Button, 59, 246, 19, 14},
    {1036, Kind::Number, 6, 261, 50, 12},
    {1039, Kind::Button, 59, 260, 19, 14},
    {1037, Kind::Number, 6, 275, 50, 12},
    {1040, Kind::Button, 59, 274, 19, 14},
    {1043, Kind::Check, 5, 296, 30, 10},
    {1014, Kind::Button, 35, 294, 45, 14},
    {2, Kind::Button, 22, 309, 40, 13},
    {1025, Kind::Hidden, 2, 10, 66, 306},
    {1028, Kind::Hidden, 50, 10, 10, 10},
    {1029, Kind::Hidden, 60, 10, 10, 10},
    {kHiddenLabel, Kind::Hidden, 70, 10, 10, 10},
};

// Buttons that keep their text drawn over the bitmap.
bool showsText(int id)
{
    // The ids listed have an arrow in their bitmap; the other buttons have a plain face and need
    // their text to be told apart.
    switch (id) {
    case 1002: case 1003: case 1004: case 1005: case 1007: case 1009: case 1015: case 1021:
        return false;
    default:
        return true;
    }
}

// Control id and direction code. The code comes back with each jogTick signal and is cast to
// JogDirection, so it must match that enum; note that 1004 comes before 1003.
constexpr std::pair<int, int> kJogCodes[] = {{1002, 0}, {1004, 1}, {1003, 2}, {1005, 3}, {1007, 4}, {1009, 5}};
// Control id and objective number. The ids are not consecutive, since 1009 is a jog button.
constexpr std::pair<int, int> kObjectives[] = {{1008, 1}, {1010, 2}, {1011, 3}, {1012, 4}, {1013, 5}};

struct Anchor {
    int id;
    QPointF tl, br;
};
// Two points for each control, handed to the layout. Only the hidden 1025 has two different ones.
// Each id must also stand in kControls, because registerAnchors passes on the looked up widget
// without a test.
const Anchor kAnchors[] = {
    {1025, {2, 3}, {82, 98}}, {1014, {90, 80}, {90, 80}}, {2, {90, 90}, {90, 90}},
    {1003, {89, 13}, {89, 13}}, {1005, {91, 13}, {91, 13}}, {1002, {90, 10}, {90, 10}},
    {1004, {90, 16}, {90, 16}}, {1007, {90, 30}, {90, 30}}, {1009, {90, 34}, {90, 34}},
    {1031, {90, 32}, {90, 32}}, {1015, {91, 30}, {91, 30}}, {1021, {91, 34}, {91, 34}},
    {1032, {91, 32}, {91, 32}}, {1026, {12, 3}, {12, 3}},   {1016, {22, 3}, {22, 3}},
    {1018, {32, 3}, {32, 3}},   {1022, {42, 3}, {42, 3}},   {1023, {52, 3}, {52, 3}},
    {1028, {62, 3}, {62, 3}},   {1027, {10, 3}, {10, 3}},   {1020, {30, 3}, {30, 3}},
    {1019, {40, 3}, {40, 3}},   {1024, {50, 3}, {50, 3}},   {1013, {84, 50}, {84, 50}},
    {1012, {88, 50}, {88, 50}}, {1011, {92, 50}, {92, 50}}, {1010, {96, 50}, {96, 50}},
    {1008, {100, 50}, {100, 50}},
};

} // namespace

ControllerDialog::ControllerDialog(PortSettings *ports, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ports_(ports), session_(*this)
{
    setWindowTitle(str(112));
    QFont font(QStringLiteral("Arial"), 9);
    setFont(font);
    // Without port settings the resolver answers with an empty name.
    session_.link().setDeviceResolver([this](int port) { return ports_ ? ports_->device(port) : std::string(); });

    // Dialog units from the font, as dialog templates are laid out.
    const QFontMetricsF fm(font);
    // With baseX 6 and baseY 16, the port list at 5, 4, 42, 12 is placed at pixels 8, 8, 63, 24: x
    // and width count quarters of baseX, y and height eighths of baseY.
    const qreal baseX = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    const qreal baseY = fm.height();
    const auto px = [&](int x, int y, int w, int h) {
        return QRect(qRound(x * baseX / 4), qRound(y * baseY / 8), qRound(w * baseX / 4), qRound(h * baseY / 8));
    };
    resize(px(0, 0, kDialogWidth, kDialogHeight).size());
    buildControls();
    for (const ControlSpec &c : kControls)
        if (QWidget *w = controls_.value(c.id))
            w->setGeometry(px(c.x, c.y, c.w, c.h));

    // Start: the smallest size, bitmaps, the place at the right edge, jog
    // codes, COM1, RTF checked, the icon, the layout anchors.
    layout_.begin(this);
    placeAtRightEdge();
    // The cast holds because each id in kJogCodes has Kind::Jog in the control table.
    for (const auto &[id, code] : kJogCodes)
        static_cast<JogButton *>(controls_.value(id))->setDirection(code);
    portList_->setCurrentIndex(0);
    static_cast<QCheckBox *>(controls_.value(1043))->setChecked(true);
    setWindowIcon(programIcon());
    registerAnchors();
    grip_ = new QSizeGrip(this);
    grip_->setGeometry(layout_.gripArea());
}

// The layout ends while the controls still exist; Qt deletes them later, in the base class
// destructor, as children of the dialog.
ControllerDialog::~ControllerDialog() { layout_.end(); }

// Creates the widgets, then connects them. The dialog owns them as their parent, and controls_
// just holds pointers.
void ControllerDialog::buildControls()
{
    for (const ControlSpec &c : kControls) {
        QWidget *w = nullptr;
        const QString text = str(c.id);
        // Each case has to set w, which is used after the switch without a test; a new Kind needs
        // a case here.
        switch (c.kind) {
        case Kind::Group: {
            auto *g = new QGroupBox(this);
            g->setFlat(false);
            w = g;
            break;
        }
        case Kind::Combo: {
            portList_ = new QComboBox(this);
            for (int n = 1; n <= 4; ++n) {
                const QString name = QStringLiteral("COM%1").arg(n);
                portList_->addItem(name);
                const std::string dev = ports_ ? ports_->device(n) : std::string();
                // Item n - 1 belongs to port n. The tooltip names the device when one is known and
                // otherwise uses a text with the port name alone.
                portList_->setItemData(n - 1, dev.empty() ? str(116).arg(name) : str(115).arg(name, QString::fromStdString(dev)),
                                       Qt::ToolTipRole);
            }
            w = portList_;
            break;
        }
        case Kind::Button:
            w = new BitmapButton(c.id, text, showsText(c.id), this);
            break;
        case Kind::Jog: {
            auto *j = new JogButton(c.id, text, this);
            // The button asks for the connection through this callback and so needs no knowledge
            // of the session.
            j->setConnectedCheck([this] { return session_.connected() != nullptr; });
            connect(j, &JogButton::jogTick, this, [this](int code, qint64 tick) {
                session_.jogTick(static_cast<JogDirection>(code), tick);
            });
            connect(j, &JogButton::notConnected, this, [this] { showMessage(Message::NotOpened); });
            w = j;
            break;
        }
        case Kind::Field:
        case Kind::Number: {
            auto *e = new QLineEdit(this);
            // Number fields start at 0, so readTargets can parse them before the user has typed
            // anything.
            e->setReadOnly(c.kind == Kind::Field);
            e->setAlignment(c.kind == Kind::Field ? Qt::AlignCenter : Qt::AlignLeft);
            if (c.kind == Kind::Number)
                e->setText(QStringLiteral("0"));
            w = e;
            break;
        }
        case Kind::Label: {
            auto *l = new QLabel(text, this);
            l->setAttribute(Qt::WA_TranslucentBackground);
            w = l;
            break;
        }
        case Kind::Check: {
            auto *b = new QCheckBox(text, this);
            b->setAttribute(Qt::WA_TranslucentBackground);
            w = b;
            break;
        }
        case Kind::Hidden:
            w = new QLabel(this);
            w->hide();
            break;
        }
        w->setObjectName(QString::number(c.id));
        controls_.insert(c.id, w);
    }
    // Group frames lie under everything else.
    for (int g : {1044, 1045, 1046, 1047, 3004})
        controls_.value(g)->lower();

    // The cast is not checked at run time: pass only ids that have Kind::Button in the table.
    const auto button = [this](int id) { return static_cast<BitmapButton *>(controls_.value(id)); };
    connect(button(1042), &QAbstractButton::clicked, this, &ControllerDialog::onOpen);
    for (const auto &[id, index] : kObjectives) {
        // A lambda cannot capture a structured binding before C++20, hence the copy.
        const int k = index;
        connect(button(id), &QAbstractButton::clicked, this, [this, k] { session_.changeObjective(k); });
    }
    connect(button(1015), &QAbstractButton::clicked, this, [this] { session_.stepLight(+1); });
    connect(button(1021), &QAbstractButton::clicked, this, [this] { session_.stepLight(-1); });
    connect(button(1038), &QAbstractButton::clicked, this, [this] { onMoveAxis(Axis::X); });
    connect(button(1039), &QAbstractButton::clicked, this, [this] { onMoveAxis(Axis::Y); });
    connect(button(1040), &QAbstractButton::clicked, this, [this] { onMoveAxis(Axis::Z); });
    connect(button(1014), &QAbstractButton::clicked, this, [this] { session_.findFocus(); });
    // clicked, unlike toggled, is not sent by setChecked, so checking the box in the constructor
    // does not reach the session.
    connect(static_cast<QCheckBox *>(controls_.value(1043)), &QAbstractButton::clicked, this,
            [this] { session_.focusTracking(); });
    connect(button(2), &QAbstractButton::clicked, this, &ControllerDialog::onExit);
}

void ControllerDialog::placeAtRightEdge()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect s = screen->geometry();
    // Works with fixed figures instead of the dialog's real size: on a 1920 by 1080 screen the
    // corner lands at 1760, 215.
    move(s.x() + s.width() - 160, s.y() + (s.height() - 650) / 2);
}

void ControllerDialog::registerAnchors()
{
    for (const Anchor &a : kAnchors)
        layout_.add(controls_.value(a.id), a.tl, a.br);
}

void ControllerDialog::onOpen()
{
    // Override cursors form a stack, so each set needs its restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The session gets the list index, 0 for COM1, whereas ports_->device is asked with numbers
    // from 1.
    session_.open(portList_->currentIndex());
    QApplication::restoreOverrideCursor();
}

// Reads all three target fields and stops at the first that is not a whole number in int range; an
// empty field fails too. Fields before it are already stored: with 12, x and 5, targets_[0]
// becomes 12 and failed is 1036.
bool ControllerDialog::readTargets(int &failed)
{
    const int fields[] = {1035, 1036, 1037};
    for (int i = 0; i < 3; ++i) {
        auto *e = static_cast<QLineEdit *>(controls_.value(fields[i]));
        bool ok = false;
        const int v = e->text().trimmed().toInt(&ok);
        if (!ok) {
            failed = fields[i];
            return false;
        }
        targets_[i] = v;
    }
    return true;
}

// A bad entry in any of the three fields stops the move, even if it belongs to another axis. The
// Axis value is the index into targets_, which is filled in the order X, Y, Z.
void ControllerDialog::onMoveAxis(Axis axis)
{
    int failed = 0;
    if (!readTargets(failed)) {
        message(str(112), str(114), true);
        if (QWidget *w = controls_.value(failed)) {
            // The faulty entry is selected so that typing replaces it.
            w->setFocus();
            static_cast<QLineEdit *>(w)->selectAll();
        }
        return;
    }
    session_.moveToTarget(axis, targets_[static_cast<int>(axis)]);
}

void ControllerDialog::onExit()
{
    // A second exit request that arrives while the session is closing returns here, so close is
    // not entered twice.
    if (closing_)
        return;
    closing_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    session_.close();
    QApplication::restoreOverrideCursor();
    // Set before done, so that a close event from here on is accepted instead of turned back.
    closed_ = true;
    done(QDialog::Accepted);
}

// QDialog calls this for the Escape key; the inherited version would end the dialog without
// closing the session.
void ControllerDialog::reject() { onExit(); }

void ControllerDialog::closeEvent(QCloseEvent *event)
{
    // The event is refused because onExit ends the dialog itself. While closing is under way, a
    // further close event is refused as well and onExit returns at once.
    if (!closed_) {
        event->ignore();
        onExit();
        return;
    }
    QDialog::closeEvent(event);
}

void ControllerDialog::anotherInstanceStarted()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    showMessage(Message::AlreadyRunning);
}

void ControllerDialog::message(const QString &title, const QString &text, bool warning)
{
    // A sink replaces the message box, so nothing modal opens; it is not told whether the text was
    // a warning.
    if (sink_) {
        sink_(title, text);
        return;
    }
    if (warning)
        QMessageBox::warning(this, title, text);
    else
        QMessageBox::information(this, title, text);
}

void ControllerDialog::showMessage(Message m, const std::string &detail)
{
    // The enum value is itself the string number. PortLost and NoReply have a place for the detail
    // inside their text; other messages get it on a new line, if there is one.
    QString text = str(static_cast<int>(m));
    const QString d = QString::fromStdString(detail);
    if (m == Message::PortLost || m == Message::NoReply)
        text = text.arg(d);
    else if (!d.isEmpty())
        text += u'\n' + d;
    const bool info = m == Message::Ready || m == Message::AlreadyRunning;
    message(str(112), text, !info);
}

void ControllerDialog::showPortError(const std::string &text)
{
    const QString t = QString::fromStdString(text);
    // Posted even when called on the window thread, so the caller goes on without waiting for the
    // box. The text is captured by value because the caller's string may be gone by then, and Qt
    // drops the call if the dialog is destroyed first.
    QMetaObject::invokeMethod(this, [this, t] {
        if (sink_)
            sink_(str(109), t);
        else
            QMessageBox::critical(this, str(109), t);
    }, Qt::QueuedConnection);
}

void ControllerDialog::setDisplay(Display d, const std::string &text)
{
    // The Display value is the index, so the order must match that enum. The widget is changed
    // directly, which Qt allows just on the window thread.
    static constexpr int kFields[] = {1018, 1022, 1023, 1016, 1026}; // X, Y, Z, objective, light
    if (auto *e = static_cast<QLineEdit *>(controls_.value(kFields[static_cast<int>(d)])))
        e->setText(QString::fromStdString(text).trimmed());
}

long ControllerDialog::callOnWindowThread(const std::function<long()> &fn,
                                          const std::function<bool()> &cancelled,
                                          const WhileWaiting &meanwhile)
{
    // On the window thread, waiting for a posted call would block the very event loop that has to
    // run it.
    if (QThread::currentThread() == thread())
        return fn();
    return callAndWait(
        fn, cancelled,
        [this](std::function<void()> task) { QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection); },
        meanwhile);
}

// Returns as soon as the event is set or the time is up, while painting, timers and posted calls
// go on. The answer is read from the event, not from what ended the loop, so an event set right at
// the timeout still counts.
bool ControllerDialog::waitHandlingEvents(const platform::serial::Event &event, int timeoutMs)
{
    if (event.isSet())
        return true;
    QEventLoop loop;
    QSocketNotifier notifier(event.fd(), QSocketNotifier::Read);
    connect(&notifier, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // User input stays queued until the wait is over, so no click can start a second action in the
    // middle of this one.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return event.isSet();
}

void ControllerDialog::pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Sleeps without handling events, unlike pause: repaints and calls posted by other threads wait
// until it returns.
void ControllerDialog::block(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

void ControllerDialog::paintEvent(QPaintEvent *)
{
    // The picture is kept and drawn again only after a change of size.
    if (background_.size() != size())
        background_ = backgroundBitmap(size());
    QPainter p(this);
    p.drawPixmap(0, 0, background_);
}

void ControllerDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layout_.apply();
    // The test covers a resize that arrives before the constructor has made the grip.
    if (grip_)
        grip_->setGeometry(layout_.gripArea());
}

void ControllerDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QDialog::mousePressEvent(event);
    // Grabbing the dialog anywhere moves it, as its caption would.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    dragging_ = true;
    // Keeps the grabbed point under the cursor. With the frame at 450, 250, a press at 500, 300
    // stores 50, 50; moving the mouse to 520, 310 then puts the frame at 470, 260.
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void ControllerDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging_)
        move(event->globalPosition().toPoint() - dragOffset_);
    QDialog::mouseMoveEvent(event);
}

void ControllerDialog::mouseReleaseEvent(QMouseEvent *event)
{
    dragging_ = false;
    QDialog::mouseReleaseEvent(event);
}

} // namespace stagepilot

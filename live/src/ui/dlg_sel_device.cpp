/*
 * Lets the user pick a camera and stores the choice as list and device numbers in the live
 * settings. The list is filled from the camera factory on opening, on the refresh button, and
 * shortly after a video node appears or vanishes under /dev, which an inotify descriptor reports
 * through the Qt event loop. The dialog opens no camera itself: its caller reads the stored
 * numbers after it is accepted.
 */
#include "live/dlg_sel_device.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>

#include "live/live_settings.h"
#include "platform/ui/strings.h"

namespace live {

using platform::ui::loadString;

CDlgSelDevice::CDlgSelDevice(QWidget *parent) : QDialog(parent), list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("dlgSelDevice"));
    setWindowTitle(loadString(47001));
    if (liveSettings().rightToLeft())
        setLayoutDirection(Qt::RightToLeft);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(loadString(47002), this);
    label->setWordWrap(true);
    layout->addWidget(label);
    list_->setObjectName(QStringLiteral("deviceList"));
    layout->addWidget(list_);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *openButton = buttons->addButton(loadString(47003), QDialogButtonBox::AcceptRole);
    openButton->setObjectName(QStringLiteral("open"));
    openButton->setDefault(true);
    buttons->addButton(loadString(47004), QDialogButtonBox::RejectRole);
    refresh_ = buttons->addButton(loadString(47005), QDialogButtonBox::ActionRole);
    refresh_->setObjectName(QStringLiteral("refresh"));
    layout->addWidget(buttons);
    // The box's accepted signal stays unconnected: open stores the row first and then accepts the
    // dialog itself.
    connect(openButton, &QPushButton::clicked, this, &CDlgSelDevice::open);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(refresh_, &QPushButton::clicked, this, &CDlgSelDevice::fillList);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { open(); });
    resize(420, 300);
    fillList();
    watchDevices();
}

CDlgSelDevice::~CDlgSelDevice() {
    if (inotify_ >= 0)
        ::close(inotify_);
}

// Cameras come and go as /dev/video* nodes; the list follows them while the
// dialog is open.
void CDlgSelDevice::watchDevices() {
    // Non-blocking, because the read loop below runs on the user-interface thread until the queue
    // is empty and must then fail instead of waiting.
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0)
        return;
    // Without a watch the dialog still works; the list then changes by the refresh button alone.
    if (inotify_add_watch(inotify_, "/dev", IN_CREATE | IN_DELETE) < 0) {
        ::close(inotify_);
        inotify_ = -1;
        return;
    }
    notifier_ = new QSocketNotifier(inotify_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        alignas(inotify_event) char buf[4096];
        bool video = false;
        ssize_t n;
        while ((n = ::read(inotify_, buf, sizeof buf)) > 0) {
            for (char *p = buf; p < buf + n;) {
                auto *ev = reinterpret_cast<inotify_event *>(p);
                if (ev->len && std::strncmp(ev->name, "video", 5) == 0)
                    video = true;
                // Records vary in length: ev->len counts the name with its padding, so the next
                // header starts right after it.
                p += sizeof(inotify_event) + ev->len;
            }
        }
        // The node appears before the driver is ready to answer; look again shortly.
        if (video)
            QTimer::singleShot(500, this, &CDlgSelDevice::fillList);
    });
}

// Row numbers must match positions in lists_[0].devices, since open stores the row as the device
// number; both are rebuilt together.
void CDlgSelDevice::fillList() {
    lists_.clear();
    list_->clear();
    LCFactory::GetVideoDeviceList(&lists_);
    if (lists_.empty() || lists_[0].type != 0)
        return;
    for (const _tag_VideoDeviceInfo &d : lists_[0].devices) {
        size_t n = 0;
        // The scan also stops at 32, so a name that fills its field needs no terminator.
        while (n < 32 && d.name[n])
            ++n;
        list_->addItem(QString::fromWCharArray(d.name, int(n)));
    }
    const int device = liveSettings().general(GenField::DeviceID);
    if (device >= 0 && device < list_->count())
        list_->setCurrentRow(device);
}

// Without a valid row the stored choice stays as it was and the dialog is still accepted.
void CDlgSelDevice::open() {
    const int row = list_->currentRow();
    if (!lists_.empty() && lists_[0].type == 0 && row >= 0 && size_t(row) < lists_[0].devices.size()) {
        liveSettings().setGeneral(GenField::ListID, 0);
        liveSettings().setGeneral(GenField::DeviceID, row);
    }
    accept();
}

} // namespace live

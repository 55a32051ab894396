#pragma once
// "Select Device": the capture devices of the first device list; Open
// stores the chosen position as ListID 0 / DeviceID.

#include <vector>

#include <QDialog>

#include <lumacore/lumacore.h>

class QListWidget;
class QPushButton;
class QSocketNotifier;

namespace live {

class CDlgSelDevice : public QDialog {
    Q_OBJECT
public:
    explicit CDlgSelDevice(QWidget *parent = nullptr);
    ~CDlgSelDevice() override;

    // Fills the list afresh (opening, Refresh, device changes).
    void fillList();
    QListWidget *list() const { return list_; }
    // What Open does: stores the selection when it names a device, then closes with OK.
    void open();

private:
    void watchDevices();

    QListWidget *list_;
    QPushButton *refresh_;
    std::vector<_tag_VideoDeviceList> lists_;
    int inotify_ = -1;
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace live

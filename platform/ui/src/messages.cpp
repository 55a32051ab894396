#include "platform/ui/messages.h"

#include <QCoreApplication>
#include <QObject>

namespace platform::ui {

MessageEvent::MessageEvent(int message, qintptr wParam, qintptr lParam, QVariant payload)
    : QEvent(QEvent::Type(message)), wParam_(wParam), lParam_(lParam), payload_(std::move(payload))
{
}

void registerMessageTypes()
{
    static const bool done = [] {
        for (int m : {msg::ResultsRefresh, msg::RulerMoved, msg::StitchProgress, msg::ReloadImage,
                      msg::SplashProgress, msg::SplashAutoAdvance, msg::SplashBarColor})
            QEvent::registerEventType(m);
        return true;
    }();
    (void)done;
}

void postMessage(QObject *target, int message, qintptr wParam, qintptr lParam, QVariant payload)
{
    registerMessageTypes();
    QCoreApplication::postEvent(target, new MessageEvent(message, wParam, lParam, std::move(payload)));
}

qintptr sendMessage(QObject *target, int message, qintptr wParam, qintptr lParam, QVariant payload)
{
    registerMessageTypes();
    MessageEvent e(message, wParam, lParam, std::move(payload));
    QCoreApplication::sendEvent(target, &e);
    return e.result();
}

const MessageEvent *asMessage(const QEvent *event, int message)
{
    if (!event || int(event->type()) != message)
        return nullptr;
    return dynamic_cast<const MessageEvent *>(event);
}

} // namespace platform::ui

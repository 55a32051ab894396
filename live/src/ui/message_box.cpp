/*
 * Builds message boxes whose caption, button texts and layout direction follow the program's
 * language settings, and runs them modally for a yes-or-no answer.
 */
#include "live/message_box.h"

#include <QPushButton>

#include "live/live_settings.h"
#include "platform/ui/strings.h"

namespace live {

QMessageBox *makeMessageBox(QWidget *parent, QMessageBox::Icon icon, quint32 caption, const QString &text,
                            bool withCancel) {
    auto *box = new QMessageBox(icon, platform::ui::loadString(caption), text,
                                withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, parent);
    box->button(QMessageBox::Ok)->setText(platform::ui::loadString(47006));
    if (withCancel)
        box->button(QMessageBox::Cancel)->setText(platform::ui::loadString(47004));
    if (liveSettings().rightToLeft())
        box->setLayoutDirection(Qt::RightToLeft);
    return box;
}

// True means OK. With Cancel shown, Escape answers Cancel; with OK alone, Escape counts as OK and
// the result is true.
bool askMessageBox(QWidget *parent, QMessageBox::Icon icon, quint32 caption, const QString &text, bool withCancel) {
    QMessageBox *box = makeMessageBox(parent, icon, caption, text, withCancel);
    const int r = box->exec();
    delete box;
    return r == QMessageBox::Ok;
}

} // namespace live

#pragma once
// Message boxes of the live session with their buttons named from the
// string table, so that they read in the interface language.

#include <QMessageBox>

namespace live {

// A box owned by parent; buttons Ok and, when withCancel, Cancel.
QMessageBox *makeMessageBox(QWidget *parent, QMessageBox::Icon icon, quint32 caption, const QString &text,
                            bool withCancel);
// Shows it modally; true when the user chose OK.
bool askMessageBox(QWidget *parent, QMessageBox::Icon icon, quint32 caption, const QString &text, bool withCancel);

} // namespace live

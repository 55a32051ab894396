/*
 * Builds the whole About box in its constructor: an icon on the left, and beside it a column with
 * name, version and build date, text and OK button. The words come from COptiqApp and the string
 * table, and object names make the dialog and some labels findable.
 */
#include "about_dialog.h"

#include "command_icons.h"
#include "optiq_app.h"
#include "platform/ui/strings.h"
#include "resource_ids.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using platform::ui::loadString;

CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dialog100"));
    const QString name = COptiqApp::applicationName9();
    setWindowTitle(loadString(ids::StrAbout) + QStringLiteral(" ") + name + QStringLiteral("..."));
    auto *layout = new QHBoxLayout(this);
    auto *icon = new QLabel(this);
    icon->setPixmap(commandIcon(57600).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon);
    auto *col = new QVBoxLayout;
    auto *title = new QLabel(name, this);
    title->setObjectName(QStringLiteral("control1088"));
    QFont f = title->font();
    f.setBold(true);
    // Scaled from the label's own size, so the title follows the user's font: 10 points become 13.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    col->addWidget(title);
    auto *version = new QLabel(COptiqApp::versionText() + QStringLiteral(" (%1)").arg(COptiqApp::buildDate()), this);
    version->setObjectName(QStringLiteral("control1183"));
    col->addWidget(version);
    auto *about = new QLabel(loadString(ids::StrAboutText), this);
    about->setWordWrap(true);
    col->addWidget(about);
    auto *extra = new QLabel(QString(), this);
    // The label starts empty; its name lets findChild reach it later.
    extra->setObjectName(QStringLiteral("control1162"));
    col->addWidget(extra);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    col->addWidget(buttons);
    // addLayout makes the column a child of the outer layout, so it needed no parent when it was
    // created.
    layout->addLayout(col);
}

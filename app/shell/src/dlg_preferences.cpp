/*
 * Builds the preferences dialog as a list of page names beside a stack of pages, and edits copies
 * of the general and camera settings. The constructor fills the controls from the copies; accept()
 * reads them back, so the caller should take the copies only when the dialog was accepted. The
 * full-screen box and the language list also write into their copy as soon as they change. Cancel
 * leaves the caller's settings as they were, because only the copies were touched.
 */
#include "dlg_preferences.h"

#include "language_table.h"
#include "platform/ui/strings.h"
#include "resource_ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using platform::ui::loadString;

CDlgPreferences::CDlgPreferences(const AppSettings &settings, std::vector<QSize> stillSizes, bool cameraOpen,
                                 QWidget *parent)
    : QDialog(parent), general(settings.general), camera(settings.camera), stillSizes_(std::move(stillSizes)),
      cameraOpen_(cameraOpen)
{
    setWindowTitle(loadString(ids::StrPreferences));
    // The browse button reads this member at the moment of the click, so it can be replaced after
    // construction. An empty result means that nothing was chosen.
    browseFolder = [](QWidget *p, const QString &start) {
        return QFileDialog::getExistingDirectory(p, QString(), start);
    };
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    nav_ = new QListWidget(this);
    nav_->setFixedWidth(100 + 20);
    pages_ = new QStackedWidget(this);
    // The order must match the Page enum: the row in the list, the index in the stack and the enum
    // value are one and the same number.
    const std::pair<quint32, QWidget *> pages[] = {
        {ids::StrPageInterface, makeInterfacePage()},
        {ids::StrPageCapture, makeCapturePage()},
        {ids::StrPageStorage, makeStoragePage()},
        {ids::StrPageLanguages, makeLanguagePage()},
    };
    for (auto [title, w] : pages) {
        nav_->addItem(loadString(title));
        pages_->addWidget(w);
    }
    // Connected before the first row is selected, and from then on the list drives the stack.
    // setPage() therefore only has to move the list.
    connect(nav_, &QListWidget::currentRowChanged, pages_, &QStackedWidget::setCurrentIndex);
    nav_->setCurrentRow(0);
    row->addWidget(nav_);
    row->addWidget(pages_, 1);
    layout->addLayout(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgPreferences::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 340);
}

// A number outside the existing pages is ignored and the current page stays.
void CDlgPreferences::setPage(int page)
{
    if (page >= 0 && page < pages_->count())
        nav_->setCurrentRow(page);
}

int CDlgPreferences::page() const
{
    return nav_->currentRow();
}

QWidget *CDlgPreferences::makeInterfacePage()
{
    auto *w = new QWidget(this);
    auto *l = new QVBoxLayout(w);
    fullScreenMenu_ = new QCheckBox(loadString(ids::StrFullScreenMenu), w);
    fullScreenMenu_->setObjectName(QStringLiteral("control1175"));
    fullScreenMenu_->setChecked(general.enableFullScreenMainMenu);
    // Every click is stored at once.
    connect(fullScreenMenu_, &QCheckBox::toggled, this, [this](bool on) { general.enableFullScreenMainMenu = on; });
    l->addWidget(fullScreenMenu_);
    l->addStretch();
    return w;
}

QWidget *CDlgPreferences::makeCapturePage()
{
    auto *w = new QWidget(this);
    auto *outer = new QVBoxLayout(w);
    auto *group = new QGroupBox(loadString(ids::StrPageCapture), w);
    auto *form = new QFormLayout(group);
    sizes_ = new QComboBox(group);
    sizes_->setObjectName(QStringLiteral("control1171"));
    // An open camera without sizes gets one greyed entry. With no camera open the list stays
    // enabled but blank, at index -1.
    if (cameraOpen_ && stillSizes_.empty()) {
        sizes_->addItem(loadString(ids::StrUnsupported));
        sizes_->setEnabled(false);
    } else {
        // Preselects the stored size. If the camera does not offer it, the first entry is
        // selected, and that is the size accept() will store.
        int selected = 0;
        for (size_t i = 0; i < stillSizes_.size(); ++i) {
            const QSize s = stillSizes_[i];
            sizes_->addItem(QStringLiteral("%1 x %2").arg(s.width()).arg(s.height()));
            if (s.width() == camera.stillWidth && s.height() == camera.stillHeight)
                selected = int(i);
        }
        sizes_->setCurrentIndex(stillSizes_.empty() ? -1 : selected);
    }
    form->addRow(loadString(ids::StrPictureSize), sizes_);
    types_ = new QComboBox(group);
    types_->setObjectName(QStringLiteral("control1172"));
    // The number beside each name is the value kept in captureFileType, 1 for JPEG and 0 for
    // bitmap. accept() reads this number, so the order of the entries is free.
    types_->addItem(QStringLiteral("JPEG"), 1);
    types_->addItem(loadString(ids::StrBitmap), 0);
    const int t = types_->findData(general.captureFileType);
    // findData() gives -1 for a stored value that is neither 0 nor 1; JPEG is selected then.
    types_->setCurrentIndex(t < 0 ? 0 : t);
    form->addRow(loadString(ids::StrFileType), types_);
    donePrompt_ = new QCheckBox(loadString(ids::StrRemindDone), group);
    donePrompt_->setObjectName(QStringLiteral("control1176"));
    donePrompt_->setChecked(general.captureDonePrompt);
    form->addRow(donePrompt_);
    outer->addWidget(group);
    outer->addStretch();
    return w;
}

QWidget *CDlgPreferences::makeStoragePage()
{
    auto *w = new QWidget(this);
    auto *l = new QVBoxLayout(w);
    l->addWidget(new QLabel(loadString(ids::StrDirectory), w));
    auto *row = new QHBoxLayout;
    folder_ = new QLineEdit(general.storage, w);
    folder_->setObjectName(QStringLiteral("control1168"));
    // The same limit is applied again in accept(), so the stored path never exceeds kMaxPath - 1
    // characters.
    folder_->setMaxLength(AppSettings::kMaxPath - 1);
    auto *browse = new QPushButton(loadString(ids::StrBrowse), w);
    browse->setObjectName(QStringLiteral("control1167"));
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = browseFolder(this, folder_->text());
        // No folder chosen: the text stays.
        if (!chosen.isEmpty())
            folder_->setText(QDir::toNativeSeparators(chosen) + QDir::separator());
    });
    row->addWidget(folder_, 1);
    row->addWidget(browse);
    l->addLayout(row);
    l->addStretch();
    return w;
}

QWidget *CDlgPreferences::makeLanguagePage()
{
    auto *w = new QWidget(this);
    auto *outer = new QVBoxLayout(w);
    auto *group = new QGroupBox(loadString(ids::StrPageLanguages), w);
    auto *l = new QVBoxLayout(group);
    l->addWidget(new QLabel(loadString(ids::StrChooseLanguage), group));
    languages_ = new QListWidget(group);
    languages_->setObjectName(QStringLiteral("control1166"));
    for (const LanguageRow &r : LanguageTable()) {
        auto *item = new QListWidgetItem(loadString(r.englishName) + QStringLiteral(" (") +
                                         loadString(r.nativeName) + QStringLiteral(")"));
        // The item carries the packed LANGID, so reading the choice does not depend on the row
        // order. Primary 4 with sub 2 gives 4 + 2 * 1024 = 2052.
        const uint16_t id = makeLangId(r.primary, r.sub);
        item->setData(Qt::UserRole, id);
        languages_->addItem(item);
        if (primaryLanguage(general.langId) == r.primary && subLanguage(general.langId) == r.sub)
            languages_->setCurrentItem(item);
    }
    // Connected after the loop, so preselecting the current language does not write to the copy.
    // The item is null when the list loses its current entry, and langId then keeps its value.
    connect(languages_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (item)
            general.langId = uint16_t(item->data(Qt::UserRole).toUInt());
    });
    l->addWidget(languages_);
    auto *note = new QLabel(loadString(ids::StrLanguageNote), group);
    note->setWordWrap(true);
    l->addWidget(note);
    outer->addWidget(group);
    return w;
}

// Copies the controls into general and camera and then closes the dialog. The language is absent
// here because its list has already written it.
void CDlgPreferences::accept()
{
    // The pages store into the copies.
    general.enableFullScreenMainMenu = fullScreenMenu_->isChecked();
    general.captureFileType = types_->currentData().toInt();
    // The test on stillSizes_ matters: the "Unsupported" entry has index 0 but no size behind it.
    // Without sizes the stored width and height stay unchanged.
    if (!stillSizes_.empty() && sizes_->currentIndex() >= 0) {
        const QSize s = stillSizes_[size_t(sizes_->currentIndex())];
        camera.stillWidth = s.width();
        camera.stillHeight = s.height();
    }
    general.captureDonePrompt = donePrompt_->isChecked();
    general.storage = folder_->text().left(AppSettings::kMaxPath - 1);
    QDialog::accept();
}

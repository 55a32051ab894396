#include "platform/ui/document.h"

#include "platform/ui/mdiframe.h"
#include "platform/ui/strings.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMessageBox>

namespace platform::ui {

namespace {
// "Save changes to %1?"
constexpr quint32 kAskToSave = 61728;
constexpr quint32 kFileClose = 57602;
} // namespace

Document::Document(QObject *parent) : QObject(parent)
{
    // File > Close (Ctrl+W): the document with all its frames.
    onCommand(kFileClose, [this] {
        if (saveModified())
            onCloseDocument();
    });
}

Document::~Document() = default;

void Document::setTitle(const QString &title)
{
    if (title_ == title)
        return;
    title_ = title;
    emit titleChanged(title_);
}

void Document::setPathName(const QString &path, bool setTitleToo)
{
    path_ = path;
    if (setTitleToo)
        setTitle(QFileInfo(path).fileName());
}

void Document::setModifiedFlag(bool modified)
{
    if (modified_ == modified)
        return;
    modified_ = modified;
    emit modifiedChanged(modified_);
}

void Document::updateAllViews(View *sender, long hint, QObject *hintObject)
{
    const auto views = views_;
    for (View *v : views)
        if (v != sender)
            v->onUpdate(sender, hint, hintObject);
}

bool Document::onNewDocument()
{
    setModifiedFlag(false);
    return true;
}

bool Document::onOpenDocument(const QString &)
{
    return false;
}

bool Document::onSaveDocument(const QString &)
{
    return false;
}

void Document::onCloseDocument()
{
    if (closing_)
        return;
    closing_ = true;
    emit aboutToClose(this);
    for (View *v : views_)
        if (ChildFrame *f = v->childFrame())
            f->deleteLater();
    deleteLater();
}

bool Document::saveModified()
{
    if (!modified_)
        return true;
    QString text = loadString(kAskToSave).arg(title_);
    auto answer = QMessageBox::question(firstView() ? firstView()->window() : nullptr, QString(), text,
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                        QMessageBox::Yes);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes)
        return !path_.isEmpty() && onSaveDocument(path_);
    return true;
}

bool Document::canCloseFrame(ChildFrame *)
{
    // Only the last frame's closing closes the document.
    return views_.size() > 1 || saveModified();
}

View::View(Document *document, QWidget *parent) : QWidget(parent), document_(document)
{
    if (document)
        document->views_.append(this);
}

View::~View()
{
    if (document_)
        document_->views_.removeAll(this);
}

ChildFrame *View::childFrame() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *f = qobject_cast<ChildFrame *>(w))
            return f;
    return nullptr;
}

void View::onInitialUpdate()
{
    onUpdate(nullptr, 0, nullptr);
}

void View::onUpdate(View *, long, QObject *)
{
    update();
}

void View::onActivateView(bool) {}

ChildFrame::ChildFrame(QWidget *parent) : QMdiSubWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

ChildFrame::~ChildFrame() = default;

View *ChildFrame::view() const
{
    return qobject_cast<View *>(widget());
}

Document *ChildFrame::document() const
{
    View *v = view();
    return v ? v->document() : nullptr;
}

void ChildFrame::setView(View *view)
{
    setWidget(view);
    followTitle();
}

void ChildFrame::followTitle()
{
    Document *doc = document();
    if (!doc)
        return;
    setWindowTitle(doc->title());
    connect(doc, &Document::titleChanged, this, &QWidget::setWindowTitle, Qt::UniqueConnection);
}

void ChildFrame::closeEvent(QCloseEvent *event)
{
    Document *doc = document();
    if (!doc || doc->isClosing()) {
        QMdiSubWindow::closeEvent(event);
        return;
    }
    if (!doc->canCloseFrame(this)) {
        event->ignore();
        return;
    }
    if (doc->views().size() <= 1)
        doc->onCloseDocument();
    QMdiSubWindow::closeEvent(event);
}

DocTemplate::DocTemplate(quint32 resourceId, DocumentFactory makeDocument, ViewFactory makeView,
                         FrameFactory makeFrame, QObject *parent)
    : QObject(parent), resourceId_(resourceId), makeDocument_(std::move(makeDocument)),
      makeView_(std::move(makeView)), makeFrame_(std::move(makeFrame))
{
}

DocTemplate::~DocTemplate() = default;

QList<Document *> DocTemplate::documents() const
{
    QList<Document *> out;
    for (QObject *c : children())
        if (auto *d = qobject_cast<Document *>(c); d && !d->isClosing())
            out.append(d);
    return out;
}

Document *DocTemplate::openDocumentFile(const QString &path, bool makeVisible)
{
    Document *doc = makeDocument_();
    if (!doc)
        return nullptr;
    doc->setParent(this);
    doc->template_ = this;
    ChildFrame *frame = makeFrame_ ? makeFrame_(doc) : new ChildFrame;
    View *view = makeView_(doc);
    frame->setView(view);
    // The frame and view exist (hidden) while the document sets itself up,
    // so a document may reach its view from onNewDocument.
    if (frame_)
        frame_->addChildFrame(frame, false);

    bool ok;
    if (path.isEmpty()) {
        ++untitledCount_;
        QString base = newTitle_.isEmpty() ? QStringLiteral("Untitled") : newTitle_;
        doc->setTitle(base + QString::number(untitledCount_));
        ok = doc->onNewDocument();
    } else {
        ok = doc->onOpenDocument(path);
        if (ok)
            doc->setPathName(path);
    }
    if (!ok) {
        doc->closing_ = true;
        delete frame;
        delete doc;
        return nullptr;
    }
    if (frame_ && makeVisible)
        frame_->addChildFrame(frame, true);
    view->onInitialUpdate();
    return doc;
}

bool DocTemplate::closeAllDocuments(bool askToSave)
{
    for (Document *d : documents()) {
        if (askToSave && !d->saveModified())
            return false;
        d->onCloseDocument();
    }
    return true;
}

} // namespace platform::ui

#include "platform/ui/mdiframe.h"

#include "platform/ui/strings.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace platform::ui {

namespace {
QPointer<MdiFrame> &mainFrame()
{
    static QPointer<MdiFrame> frame;
    return frame;
}

QString canonical(const QString &path)
{
    QFileInfo fi(path);
    QString c = fi.canonicalFilePath();
    return c.isEmpty() ? fi.absoluteFilePath() : c;
}
} // namespace

void setMenuAnchor(QAction *menuAction)
{
    if (menuAction)
        menuAction->setProperty("platform.ui.menuAnchor", true);
}

MdiFrame::MdiFrame(QWidget *parent)
    : QMainWindow(parent), mdi_(new QMdiArea(this)), actions_(new CommandActions(this)), idle_(new QTimer(this))
{
    if (!mainFrame())
        mainFrame() = this;
    mdi_->setViewMode(QMdiArea::TabbedView);
    mdi_->setTabsClosable(true);
    mdi_->setTabsMovable(true);
    mdi_->setDocumentMode(true);
    setCentralWidget(mdi_);
    actions_->setDispatcher([this](CommandId id) { return dispatchCommand(id); });
    connect(mdi_, &QMdiArea::subWindowActivated, this, &MdiFrame::subWindowActivated);
    // The framework's idle update: enable/check states follow the documents.
    idle_->setInterval(100);
    connect(idle_, &QTimer::timeout, this, [this] {
        if (isVisible())
            updateCommandUi();
    });
    idle_->start();
}

MdiFrame::~MdiFrame()
{
    idle_->stop();
    // Child frames die with the area; no activation news while they do.
    disconnect(mdi_, nullptr, this, nullptr);
    // Panes and documents may still call the frame while they go: let them
    // go while it is whole.
    for (QMdiSubWindow *w : mdi_->subWindowList())
        delete w;
    for (QDockWidget *d : findChildren<QDockWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete d;
    if (mainFrame() == this)
        mainFrame() = nullptr;
}

MdiFrame *MdiFrame::instance()
{
    return mainFrame();
}

CommandChain MdiFrame::commandChain() const
{
    CommandChain chain;
    if (ChildFrame *f = activeChildFrame()) {
        if (View *v = f->view()) {
            chain.push_back(v);
            if (Document *d = v->document(); d && !d->isClosing())
                chain.push_back(d);
        }
        chain.push_back(f);
    }
    for (CommandTarget *t : targets_)
        chain.push_back(t);
    chain.push_back(const_cast<MdiFrame *>(this));
    if (app_)
        chain.push_back(app_);
    return chain;
}

bool MdiFrame::dispatchCommand(CommandId id)
{
    // A disabled command does nothing, even when reached by its shortcut.
    if (!queryCommand(id).enabled())
        return false;
    bool done = routeCommand(commandChain(), id);
    if (!mdi_->isHidden())
        QTimer::singleShot(0, this, [self = QPointer<MdiFrame>(this)] {
            if (self)
                self->updateCommandUi();
        });
    return done;
}

CommandUi MdiFrame::queryCommand(CommandId id) const
{
    CommandUi ui(id);
    routeUpdate(commandChain(), ui);
    return ui;
}

void MdiFrame::addCommandTarget(CommandTarget *target)
{
    if (std::find(targets_.begin(), targets_.end(), target) == targets_.end())
        targets_.push_back(target);
}

void MdiFrame::removeCommandTarget(CommandTarget *target)
{
    targets_.erase(std::remove(targets_.begin(), targets_.end(), target), targets_.end());
}

void MdiFrame::updateCommandUi()
{
    const CommandChain chain = commandChain();
    actions_->updateAll([&chain](CommandUi &ui) { routeUpdate(chain, ui); });
}

void MdiFrame::setIdleInterval(int ms)
{
    idle_->setInterval(ms);
}

void MdiFrame::addDocTemplate(DocTemplate *t)
{
    t->frame_ = this;
    templates_.append(t);
}

QList<Document *> MdiFrame::documents() const
{
    QList<Document *> out;
    for (DocTemplate *t : templates_)
        out += t->documents();
    return out;
}

Document *MdiFrame::findDocument(const QString &path) const
{
    if (path.isEmpty())
        return nullptr;
    const QString want = canonical(path);
    for (Document *d : documents())
        if (!d->pathName().isEmpty() && canonical(d->pathName()) == want)
            return d;
    return nullptr;
}

void MdiFrame::activateDocument(Document *doc)
{
    if (!doc)
        return;
    if (View *v = doc->firstView())
        if (ChildFrame *f = v->childFrame())
            mdi_->setActiveSubWindow(f);
}

void MdiFrame::addChildFrame(ChildFrame *frame, bool makeVisible)
{
    if (!mdi_->subWindowList().contains(frame))
        mdi_->addSubWindow(frame);
    if (makeVisible) {
        frame->show();
        mdi_->setActiveSubWindow(frame);
        // Not active when the window itself is not (offscreen, minimised):
        // follow the new frame all the same.
        subWindowActivated(frame);
    }
}

ChildFrame *MdiFrame::activeChildFrame() const
{
    QMdiSubWindow *w = mdi_->currentSubWindow();
    if (!w)
        w = lastActive_.data();
    auto *f = qobject_cast<ChildFrame *>(w);
    if (f && f->document() && f->document()->isClosing())
        return nullptr;
    return f;
}

View *MdiFrame::activeView() const
{
    ChildFrame *f = activeChildFrame();
    return f ? f->view() : nullptr;
}

Document *MdiFrame::activeDocument() const
{
    View *v = activeView();
    return v ? v->document() : nullptr;
}

void MdiFrame::subWindowActivated(QMdiSubWindow *w)
{
    // Null also when the main window loses focus; the current tab stays.
    if (!w)
        w = mdi_->currentSubWindow();
    if (!w && !mdi_->subWindowList().isEmpty()) {
        auto list = mdi_->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = list.crbegin(); it != list.crend(); ++it)
            if ((*it)->isVisible() && *it != lastActive_.data()) {
                w = *it;
                break;
            }
    }
    auto *f = qobject_cast<ChildFrame *>(w);
    if (f && f->document() && f->document()->isClosing())
        f = nullptr;
    if (f == lastActive_.data())
        return;
    if (auto *last = qobject_cast<ChildFrame *>(lastActive_.data()))
        if (View *v = last->view())
            v->onActivateView(false);
    lastActive_ = f;
    View *view = f ? f->view() : nullptr;
    if (view)
        view->onActivateView(true);
    applyMenusFor(f && f->document() ? f->document()->docTemplate() : nullptr);
    emit activeViewChanged(view);
    emit activeDocumentChanged(view ? view->document() : nullptr);
    updateCommandUi();
}

void MdiFrame::setDefaultMenu(MenuBuilder builder)
{
    defaultMenu_ = std::move(builder);
    menusBuilt_ = false;
    rebuildMenus();
}

void MdiFrame::setDefaultAccelerators(AcceleratorTable table)
{
    defaultAccelerators_ = std::move(table);
    applyMenusFor(menuTemplate_);
}

void MdiFrame::applyMenusFor(DocTemplate *t)
{
    // The document's accelerators first; the frame's for keys it leaves free.
    AcceleratorTable table = t ? t->accelerators() : AcceleratorTable{};
    for (const Accelerator &a : defaultAccelerators_) {
        bool taken = std::any_of(table.begin(), table.end(), [&](const Accelerator &b) { return b.keys == a.keys; });
        if (!taken)
            table.push_back(a);
    }
    actions_->applyAccelerators(table);
    if (menusBuilt_ && menuTemplate_.data() == t)
        return;
    menuTemplate_ = t;
    rebuildMenus();
}

void MdiFrame::rebuildMenus()
{
    QMenuBar *bar = menuBar();
    const auto old = bar->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
    bar->clear();
    for (QMenu *m : old)
        m->deleteLater();
    if (defaultMenu_)
        defaultMenu_(*this, bar, nullptr);
    if (menuTemplate_ && menuTemplate_->menuBuilder()) {
        QAction *anchor = nullptr;
        for (QAction *a : bar->actions())
            if (a->property("platform.ui.menuAnchor").toBool())
                anchor = a;
        menuTemplate_->menuBuilder()(*this, bar, anchor);
    }
    for (QMenu *m : bar->findChildren<QMenu *>())
        connect(m, &QMenu::aboutToShow, this, &MdiFrame::updateCommandUi, Qt::UniqueConnection);
    menusBuilt_ = true;
}

void MdiFrame::setStatusPanes(const std::vector<CommandId> &indicators)
{
    for (QLabel *l : panes_)
        delete l;
    panes_.clear();
    indicators_ = indicators;
    QStatusBar *bar = statusBar();
    for (size_t i = 0; i < indicators.size(); ++i) {
        auto *label = new QLabel(bar);
        label->setObjectName(QStringLiteral("pane%1").arg(i));
        if (i == 0)
            bar->addWidget(label, 1);
        else
            bar->addPermanentWidget(label);
        label->setText(indicators[i] ? loadString(indicators[i]) : QString());
        panes_.push_back(label);
    }
}

int MdiFrame::paneIndex(CommandId indicator) const
{
    auto it = std::find(indicators_.begin(), indicators_.end(), indicator);
    return it == indicators_.end() ? -1 : int(it - indicators_.begin());
}

void MdiFrame::setPaneText(int index, const QString &text)
{
    QLabel *l = pane(index);
    if (!l)
        return;
    if (index > 0)
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(text) + 8);
    l->setText(text);
}

QString MdiFrame::paneText(int index) const
{
    QLabel *l = pane(index);
    return l ? l->text() : QString();
}

QLabel *MdiFrame::pane(int index) const
{
    return index >= 0 && size_t(index) < panes_.size() ? panes_[size_t(index)] : nullptr;
}

bool MdiFrame::closeAllDocuments()
{
    for (DocTemplate *t : templates_)
        if (!t->closeAllDocuments(true))
            return false;
    return true;
}

void MdiFrame::closeEvent(QCloseEvent *event)
{
    if (!closeAllDocuments()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace platform::ui

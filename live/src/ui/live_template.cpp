/*
 * Wires the live camera feature into the main frame: a docked camera pane, a document template
 * with its document, view and child-frame factories, and three menus. Documents report camera
 * changes to the pane through signals connected as they are created, so a document needs no
 * knowledge of the pane. installLiveSession comes first; the other two functions work on the
 * session it returns and give null when that has no template.
 */
#include "live/live_template.h"

#include <QMenu>
#include <QMenuBar>

#include "live/live_settings.h"
#include "live/optiq_doc.h"
#include "live/optiq_view.h"
#include "live/task_pane_camera.h"
#include "platform/ui/strings.h"

namespace live {

using platform::ui::loadString;

namespace {

void buildMenus(platform::ui::MdiFrame &frame, QMenuBar *bar, QAction *before) {
    // An id of 0 in the list stands for a separator.
    auto add = [&](quint32 title, std::initializer_list<quint32> ids) {
        auto *menu = new QMenu(loadString(title), bar);
        for (quint32 id : ids) {
            if (id == 0)
                menu->addSeparator();
            else
                menu->addAction(frame.action(id));
        }
        // Brings enabled and checked states up to date right before the menu opens.
        QObject::connect(menu, &QMenu::aboutToShow, &frame, [&frame] { frame.updateCommandUi(); });
        bar->insertMenu(before, menu);
    };
    add(47020, {cmd::Preview, cmd::Pause, 0, cmd::Mirror, cmd::Flip, 0, cmd::FitToWindow, cmd::ActualSize,
                cmd::FullScreen, 0, cmd::VideoProperty});
    add(47021, {cmd::Crosshair, cmd::Grid, cmd::Circles, cmd::MarkerSetting, 0, 32873, 32874, cmd::Threshold, 32875,
                32876, 32877, 32878, 32879});
    add(47022, {cmd::LoadMask, 0, 32881, 32882, 32883, 0, 32884, 32885, 32886});
}

} // namespace

LiveSession installLiveSession(platform::ui::MdiFrame &frame) {
    LiveSession session;
    auto *pane = new CTaskPaneCamera(&frame);
    const bool rtl = liveSettings().rightToLeft();
    // The pane sits on the side where reading starts.
    frame.addDockWidget(rtl ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea, pane);
    pane->setMinimumWidth(290); // room for the longest list texts of every language
    session.pane = pane;

    auto *t = new platform::ui::DocTemplate(
        kLiveTemplateId,
        [pane]() -> platform::ui::Document * {
            auto *doc = new COptiqDoc;
            // Connected in the factory, because a new document emits these signals while it opens
            // its camera in onNewDocument, which runs later.
            QObject::connect(doc, &COptiqDoc::cameraOpened, pane, &CTaskPaneCamera::rebuild);
            QObject::connect(doc, &COptiqDoc::cameraStateChanged, pane, [pane] { pane->refresh(); });
            QObject::connect(doc, &COptiqDoc::cameraClosing, pane, &CTaskPaneCamera::cameraClosing);
            return doc;
        },
        [](platform::ui::Document *doc) -> platform::ui::View * {
            return new COptiqView(static_cast<COptiqDoc *>(doc));
        },
        [pane](platform::ui::Document *) -> platform::ui::ChildFrame * {
            auto *f = new COptiqChildFrm;
            QObject::connect(f, &COptiqChildFrm::destroyedFrame, pane, [pane] { pane->refresh(); });
            return f;
        },
        &frame);
    t->setMenuBuilder(buildMenus);
    t->setAccelerators({{QKeySequence(Qt::Key_F11), cmd::FullScreen}});
    frame.addDocTemplate(t);
    session.docTemplate = t;
    return session;
}

COptiqDoc *liveDocument(const LiveSession &session) {
    if (!session.docTemplate)
        return nullptr;
    // A document that is closing is passed over, so openLiveDocument can start a new one
    // meanwhile.
    for (platform::ui::Document *d : session.docTemplate->documents())
        if (auto *live = qobject_cast<COptiqDoc *>(d); live && !live->isClosing())
            return live;
    return nullptr;
}

// Null can mean that a live document is already open, not just a failure; use liveDocument to get
// that one.
COptiqDoc *openLiveDocument(const LiveSession &session) {
    if (!session.docTemplate || liveDocument(session))
        return nullptr;
    return qobject_cast<COptiqDoc *>(session.docTemplate->openDocumentFile(QString(), true));
}

} // namespace live

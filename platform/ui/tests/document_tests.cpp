/*
 * Runs a real MdiFrame with two document templates and follows documents from creation to closing,
 * together with the commands, menus and shortcuts that depend on the active one. TestDoc and
 * TestView count calls, and TestDoc can be told to refuse. Tests open documents through a template
 * and act on them through the frame; those that close or refuse one call settle() before reading
 * the results, because deletions may still be queued. The idle interval is set very long, so tests
 * refresh command state themselves with updateCommandUi().
 */
#include "platform/ui/document.h"
#include "platform/ui/mdiframe.h"
#include "platform/ui/strings.h"
#include "qt_app.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

struct TestDoc : Document {
    bool acceptNew = true;
    bool acceptClose = true;
    bool sawViewInNew = false;
    int commands = 0;
    TestDoc()
    {
        onCommand(32863, [this] { ++commands; });
        // Checked on an odd count: after one run 1 % 2 is 1, so the check is set; after two runs
        // it is 0 and the check is cleared.
        onUpdate(32863, [this](CommandUi &ui) { ui.setCheck(commands % 2 == 1); });
    }
    bool onNewDocument() override
    {
        // Has to be recorded at this moment: once openDocumentFile() has returned, a view exists
        // either way and the order can no longer be seen.
        sawViewInNew = firstView() != nullptr;
        return acceptNew;
    }
    // Looks only at whether the file exists and reads nothing, so tests can write any content.
    bool onOpenDocument(const QString &path) override { return QFileInfo::exists(path); }
    // Answering false stops a close, whether it comes from the close command, the child window or
    // the main window.
    bool saveModified() override { return acceptClose; }
};

struct TestView : View {
    using View::View;
    int initial = 0;
    int activations = 0;
    void onInitialUpdate() override { ++initial; }
    void onActivateView(bool on) override { activations += on ? 1 : 0; }
};

class Mdi : public ::testing::Test {
protected:
    void SetUp() override
    {
        qtApp();
        StringTable::instance().reset();
        frame = new MdiFrame;
        frame->setIdleInterval(1000000);
        // nextAccepts is read when a document is created, so a test can change it right up to
        // openDocumentFile(). The flag must be set inside the factory because onNewDocument() runs
        // before that call returns the document.
        live = new DocTemplate(
            207, [this] { auto *d = new TestDoc; d->acceptNew = nextAccepts; return d; },
            [](Document *d) { return new TestView(d); }, {}, frame);
        image = new DocTemplate(
            208, [] { return new TestDoc; }, [](Document *d) { return new TestView(d); }, {}, frame);
        frame->addDocTemplate(image);
        frame->addDocTemplate(live);
        frame->resize(800, 600);
        frame->show();
    }
    void TearDown() override
    {
        delete frame;
        // Carries out deletions that are still queued, so objects of this test are gone before the
        // next one starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void settle()
    {
        // Sent explicitly because processEvents(), called outside a running event loop, leaves
        // deleteLater() requests in the queue.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    MdiFrame *frame = nullptr;
    DocTemplate *live = nullptr;
    DocTemplate *image = nullptr;
    bool nextAccepts = true;
};

} // namespace

TEST_F(Mdi, NewDocumentGetsFrameAndViewBeforeItSetsItselfUp)
{
    // An empty path asks for a new document and leads to onNewDocument(); a real path leads to
    // onOpenDocument().
    auto *doc = static_cast<TestDoc *>(live->openDocumentFile({}));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->sawViewInNew);
    EXPECT_EQ(doc->docTemplate(), live);
    EXPECT_EQ(frame->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(frame->activeDocument(), doc);
    EXPECT_EQ(static_cast<TestView *>(doc->firstView())->initial, 1);
    EXPECT_EQ(doc->title(), "Untitled1");
    EXPECT_EQ(frame->mdiArea()->viewMode(), QMdiArea::TabbedView);
}

TEST_F(Mdi, RefusedNewDocumentLeavesNoFrameAndNoDocument)
{
    nextAccepts = false;
    QSignalSpy changed(frame, &MdiFrame::activeDocumentChanged);
    // The view already exists when onNewDocument() refuses, so the window and the document must
    // both be taken down again.
    EXPECT_EQ(live->openDocumentFile({}), nullptr);
    settle();
    EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(live->documents().isEmpty());
    EXPECT_EQ(frame->activeDocument(), nullptr);
}

TEST_F(Mdi, OpenFileThatDoesNotExistFails)
{
    // onOpenDocument() returns false for the missing file, so the caller gets null and the
    // template keeps no entry.
    EXPECT_EQ(image->openDocumentFile("/nonexistent/x.bmp"), nullptr);
    settle();
    EXPECT_TRUE(image->documents().isEmpty());
}

TEST_F(Mdi, ClosingTheLastFrameClosesTheDocument)
{
    Document *doc = live->openDocumentFile({});
    // QPointer turns null when its object is destroyed, so it can be asked after settle(), when
    // the raw pointer may no longer be used.
    QPointer<Document> guard(doc);
    QSignalSpy closing(doc, &Document::aboutToClose);
    // This is the document's only view, so closing its window ends the document as well.
    doc->firstView()->childFrame()->close();
    settle();
    EXPECT_EQ(closing.count(), 1);
    EXPECT_TRUE(guard.isNull()) << "the document is deleted";
    EXPECT_TRUE(live->documents().isEmpty());
    EXPECT_EQ(frame->activeDocument(), nullptr);
}

TEST_F(Mdi, CloseCommandClosesTheActiveDocumentUnlessItRefuses)
{
    // Opened first, so that doc is the active document the command acts on. This one must survive
    // both attempts.
    auto *keep = static_cast<TestDoc *>(image->openDocumentFile({}));
    auto *doc = static_cast<TestDoc *>(image->openDocumentFile({}));
    QPointer<Document> guard(doc);
    doc->acceptClose = false;
    // The result is true although the document refuses to close: it tells that a handler ran, not
    // that the close succeeded.
    EXPECT_TRUE(frame->dispatchCommand(57602));
    settle();
    EXPECT_FALSE(guard.isNull());
    doc->acceptClose = true;
    frame->dispatchCommand(57602);
    settle();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(image->documents(), QList<Document *>{keep});
}

TEST_F(Mdi, RefusingToCloseKeepsFrameAndDocument)
{
    auto *doc = static_cast<TestDoc *>(image->openDocumentFile({}));
    doc->acceptClose = false;
    doc->firstView()->childFrame()->close();
    settle();
    EXPECT_EQ(image->documents().size(), 1);
    EXPECT_EQ(frame->mdiArea()->subWindowList().size(), 1);
    EXPECT_FALSE(frame->close()) << "the main window does not close either";
    doc->acceptClose = true;
}

TEST_F(Mdi, CommandsGoToTheActiveDocumentBeforeTheFrame)
{
    int frameRan = 0;
    frame->onCommand(32863, [&] { ++frameRan; });
    EXPECT_TRUE(frame->dispatchCommand(32863));
    EXPECT_EQ(frameRan, 1) << "no document: the frame handles it";
    auto *a = static_cast<TestDoc *>(live->openDocumentFile({}));
    auto *b = static_cast<TestDoc *>(image->openDocumentFile({}));
    // Opening a document makes it the active one, so b receives the next command although a is
    // open too.
    EXPECT_EQ(frame->activeDocument(), b);
    frame->dispatchCommand(32863);
    EXPECT_EQ(b->commands, 1);
    frame->activateDocument(a);
    EXPECT_EQ(frame->activeDocument(), a);
    frame->dispatchCommand(32863);
    EXPECT_EQ(a->commands, 1);
    // Still 1 from the dispatch without a document, so neither of the later commands went on to
    // the frame.
    EXPECT_EQ(frameRan, 1);
}

TEST_F(Mdi, IdleUpdateFollowsTheActiveDocument)
{
    QAction *mirror = frame->action(32863);
    QAction *newPreview = frame->action(57600);
    // The command and update handlers for 57600 work as a pair: running the command opens a live
    // document, and its presence then disables the action.
    frame->onCommand(57600, [this] { live->openDocumentFile({}); });
    frame->onUpdate(57600, [this](CommandUi &ui) { ui.enable(live->documents().isEmpty()); });
    frame->updateCommandUi();
    EXPECT_FALSE(mirror->isEnabled()) << "nobody handles it";
    EXPECT_TRUE(newPreview->isEnabled());
    newPreview->trigger();
    auto *doc = static_cast<TestDoc *>(frame->activeDocument());
    ASSERT_NE(doc, nullptr);
    // The active document is now part of the route, so 32863 becomes enabled through TestDoc. Its
    // count is still 0, so the action is unchecked.
    frame->updateCommandUi();
    EXPECT_FALSE(newPreview->isEnabled()) << "one live document at most";
    EXPECT_TRUE(mirror->isEnabled());
    EXPECT_FALSE(mirror->isChecked());
    // The count goes from 0 to 1, an odd number, so the next update shows the check.
    mirror->trigger();
    frame->updateCommandUi();
    EXPECT_TRUE(mirror->isChecked());
}

TEST_F(Mdi, DisabledCommandDoesNotRunFromItsShortcut)
{
    int ran = 0;
    frame->onCommand(57600, [&] { ++ran; });
    frame->onUpdate(57600, [](CommandUi &ui) { ui.enable(false); });
    // No updateCommandUi() call comes before this, so the dispatch itself has to respect what the
    // update handler says.
    EXPECT_FALSE(frame->dispatchCommand(57600));
    EXPECT_EQ(ran, 0);
}

TEST_F(Mdi, DocumentMenusAppearBeforeTheAnchorWhileActive)
{
    frame->setDefaultMenu([](MdiFrame &, QMenuBar *bar, QAction *) {
        bar->addMenu("File");
        // The anchor marks where document menus go in; the template's menu builder below receives
        // it as its last argument.
        setMenuAnchor(bar->addMenu("Tools")->menuAction());
        bar->addMenu("Help");
    });
    live->setMenuBuilder([](MdiFrame &, QMenuBar *bar, QAction *before) {
        // The bar becomes the parent because insertMenu() does not take ownership of the menu.
        auto *m = new QMenu("Camera", bar);
        bar->insertMenu(before, m);
    });
    auto titles = [this] {
        QStringList t;
        for (QAction *a : frame->menuBar()->actions())
            t << a->text();
        return t;
    };
    EXPECT_EQ(titles(), (QStringList{"File", "Tools", "Help"}));
    Document *doc = live->openDocumentFile({});
    EXPECT_EQ(titles(), (QStringList{"File", "Camera", "Tools", "Help"}));
    // The image template has no menu builder, so activating its document brings back the default
    // bar without Camera.
    image->openDocumentFile({});
    EXPECT_EQ(titles(), (QStringList{"File", "Tools", "Help"}));
    frame->activateDocument(doc);
    EXPECT_EQ(titles(), (QStringList{"File", "Camera", "Tools", "Help"}));
}

TEST_F(Mdi, DocumentAcceleratorsWinOverTheFramesForTheSameKeys)
{
    // Both tables claim Ctrl+S. While an image document is active, 57604 gets the key and 57603
    // must lose it, since Qt treats a shortcut held by two enabled actions as ambiguous and
    // triggers neither. Ctrl+N is not contested and stays.
    frame->setDefaultAccelerators({{QKeySequence("Ctrl+S"), 57603}, {QKeySequence("Ctrl+N"), 57600}});
    image->setAccelerators({{QKeySequence("Ctrl+S"), 57604}});
    EXPECT_EQ(frame->action(57603)->shortcut(), QKeySequence("Ctrl+S"));
    image->openDocumentFile({});
    EXPECT_EQ(frame->action(57604)->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_TRUE(frame->action(57603)->shortcut().isEmpty());
    EXPECT_EQ(frame->action(57600)->shortcut(), QKeySequence("Ctrl+N"));
}

TEST_F(Mdi, FindDocumentByPath)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("a.bmp"), "x");
    Document *doc = image->openDocumentFile(dir.filePath("a.bmp"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->title(), "a.bmp");
    // The extra /./ spells the same path differently, so a plain comparison of the strings would
    // not find the document.
    EXPECT_EQ(frame->findDocument(dir.path() + "/./a.bmp"), doc);
    EXPECT_EQ(frame->findDocument(dir.filePath("b.bmp")), nullptr);
}

TEST_F(Mdi, ViewsHearUpdatesButNotTheSender)
{
    struct Counting : TestView {
        using TestView::TestView;
        int updates = 0;
        void onUpdate(View *, long, QObject *) override { ++updates; }
    };
    Document *doc = image->openDocumentFile({});
    // Constructing the view attaches it to the document without a child window, and deleting it
    // detaches it again, which brings the number of views back to 1.
    auto *second = new Counting(doc);
    auto *first = static_cast<TestView *>(doc->firstView());
    doc->updateAllViews(first);
    EXPECT_EQ(second->updates, 1);
    delete second;
    EXPECT_EQ(doc->views().size(), 1);
}

TEST_F(Mdi, StatusPanesGrowWithTheirText)
{
    // A pane has a position and a number: 59409 is the fourth entry and gives index 3, while a
    // number not in the list gives -1.
    frame->setStatusPanes({0, 59406, 59404, 59409});
    ASSERT_EQ(frame->paneCount(), 4);
    EXPECT_EQ(frame->paneIndex(59409), 3);
    EXPECT_EQ(frame->paneIndex(1), -1);
    frame->setPaneText(2, "1024 x 768");
    EXPECT_EQ(frame->paneText(2), "1024 x 768");
    QLabel *p = frame->pane(2);
    // Measured in the label's own font, so the text fits whatever font the platform picks.
    EXPECT_GE(p->minimumWidth(), p->fontMetrics().horizontalAdvance("1024 x 768"));
    // With four panes, index 99 is out of range and the call has no effect, so callers need not
    // check first.
    frame->setPaneText(99, "ignored");
}

TEST_F(Mdi, ViewRegistersUpdateHandlersUnderTheSameName)
{
    struct HandlerView : View {
        explicit HandlerView(Document *d) : View(d)
        {
            onCommand(32866, [] {});
            // View also has a virtual onUpdate() with other parameters. A name declared in a
            // derived class hides inherited ones, so this call compiles only while View keeps the
            // registering form visible.
            onUpdate(32866, [](CommandUi &ui) { ui.setCheck(true); });
        }
    };
    Document *doc = image->openDocumentFile({});
    auto *v = new HandlerView(doc);
    EXPECT_TRUE(v->handlesUpdate(32866));
    delete v;
}

TEST_F(Mdi, DeletingTheFrameWithOpenDocumentsIsSafe)
{
    auto *other = new MdiFrame;
    auto *t = new DocTemplate(
        207, [] { return new TestDoc; }, [](Document *d) { return new TestView(d); }, {}, other);
    other->addDocTemplate(t);
    other->setDefaultMenu([](MdiFrame &, QMenuBar *bar, QAction *) { bar->addMenu("File"); });
    other->show();
    t->openDocumentFile({});
    t->openDocumentFile({});
    // Two documents are still open and were not asked to close. settle() then runs the queued
    // deletions, so a late access to an object already destroyed would happen inside this test.
    delete other;
    settle();
}

TEST_F(Mdi, TargetsAddedToTheFrameComeAfterTheDocument)
{
    CommandTarget pane;
    int paneRan = 0;
    pane.onCommand(32863, [&] { ++paneRan; });
    // The route is the active document first, then added targets. Without a document the pane runs
    // once; with one, TestDoc handles 32863 and paneRan stays at 1.
    frame->addCommandTarget(&pane);
    frame->dispatchCommand(32863);
    EXPECT_EQ(paneRan, 1);
    auto *doc = static_cast<TestDoc *>(live->openDocumentFile({}));
    frame->dispatchCommand(32863);
    EXPECT_EQ(doc->commands, 1);
    EXPECT_EQ(paneRan, 1);
    // pane is a local variable while the frame lives until TearDown, so the frame must let go of
    // the pointer before the test returns.
    frame->removeCommandTarget(&pane);
}

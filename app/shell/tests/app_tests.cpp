// Vireon's start-up, main window and shell commands, offscreen.
#include "app/settings.h"
#include "dlg_preferences.h"
#include "language_table.h"
#include "main_frame.h"
#include "optiq_app.h"
#include "platform/ui/document.h"
#include "platform/ui/messages.h"
#include "platform/ui/strings.h"
#include "single_instance.h"
#include "splash_screen.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace platform::ui;

namespace {

// A stand-in live document, counting what the shell does with it.
struct FakeLiveDoc : Document {
    // Shared by all documents of this type and not reset, so the expected counts (1, then 2)
    // depend on the order of the tests.
    static inline int opened = 0;
    bool onNewDocument() override
    {
        ++opened;
        return true;
    }
};

struct FakeImageDoc : Document {
    // Accepts a file that exists without reading it, so empty files are enough for the tests.
    bool onOpenDocument(const QString &path) override { return QFileInfo::exists(path); }
};

QTemporaryDir &home()
{
    // Made on first use and removed when the process ends; settings, lock files and sockets of the
    // tests land below it.
    static QTemporaryDir dir;
    return dir;
}

// The program's environment: its own config and runtime folders.
COptiqApp &app()
{
    // Qt allows one application object per process, so the tests share this one. The environment
    // is set before the constructor runs, so nothing in it can pick up the user's real folders.
    static COptiqApp *instance = [] {
        const QString root = home().path();
        QDir(root).mkpath("config");
        QDir(root).mkpath("run");
        // Qt checks that the runtime folder belongs to the user alone, so the access of others is
        // taken away.
        QFile::setPermissions(root + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
        qputenv("XDG_RUNTIME_DIR", (root + "/run").toUtf8());
        qputenv("HOME", root.toUtf8());
        // QApplication keeps references to argc and argv for its whole life, hence the statics and
        // the closing null pointer.
        static int argc = 2;
        static char name[] = "vireon";
        static char file[] = "given-on-command-line.bmp";
        static char *argv[] = {name, file, nullptr};
        return new COptiqApp(argc, argv);
    }();
    return *instance;
}

// Closes the next modal dialog or message box and keeps its text.
struct ModalCatcher {
    QStringList texts;
    QTimer timer;
    ModalCatcher()
    {
        // A modal dialog blocks the calling test in its own event loop, and the timer still fires
        // there. It polls until the catcher is destroyed, so each further dialog is closed and
        // recorded too.
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                if (auto *box = qobject_cast<QMessageBox *>(w))
                    texts << box->text();
                else
                    texts << w->windowTitle();
                w->close();
            }
        });
        timer.start();
    }
};

// Filled through AppOptions::message in place of message boxes, which would wait for a click.
// Clear it before counting.
std::vector<QString> startupMessages;

void writeScript(const QString &path, const QByteArray &text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    // The script can only be started as a program with the execute permission set.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Each caller passes its own instance name, so a lock taken in one test does not refuse the start
// in another. The pauses are zero to save time, and VIREON_SOURCE_DIR has to name the source tree.
AppOptions testOptions(const QString &instance)
{
    AppOptions o;
    o.instanceName = instance;
    o.settingsPauseMs = 0;
    o.languagePauseMs = 0;
    o.splashFile = QString::fromLocal8Bit(qgetenv("VIREON_SOURCE_DIR")) + "/data/splash9.bmp";
    o.message = [](const QString &, const QString &text) { startupMessages.push_back(text); };
    return o;
}

// Starts the program once for the tests that need it running.
CMainFrame *started()
{
    // initInstance runs once and its result is kept. After a failure each later call returns null,
    // so the tests stop at their ASSERT instead of using a missing window.
    static bool ok = [] {
        COptiqApp &a = app();
        a.setOptions(testOptions("test-main"));
        AppModules m;
        // These functions are handed the frame, so they can only run once initInstance has made
        // it; setModules therefore comes first. The modules left empty fall back to the shell's
        // defaults, and without stillSizes there is no camera.
        m.installLive = [](CMainFrame &f) {
            auto *t = new DocTemplate(
                207, [] { return new FakeLiveDoc; }, [](Document *d) { return new View(d); }, {}, &f);
            t->setNewTitle("Simulated camera");
            f.addDocTemplate(t);
        };
        m.installImage = [](CMainFrame &f) {
            f.addDocTemplate(new DocTemplate(
                208, [] { return new FakeImageDoc; }, [](Document *d) { return new View(d); }, {}, &f));
        };
        // The English texts are added before start-up because the menus and messages are checked
        // against them.
        StringTable::instance().addEnglishFolder(QString::fromLocal8Bit(qgetenv("VIREON_SOURCE_DIR")) +
                                                 "/language/en_us");
        // The packs of the source tree stand in for those next to the program.
        StringTable::instance().setSearchRoots({QString::fromLocal8Bit(qgetenv("VIREON_SOURCE_DIR"))});
        a.setModules(m);
        return a.initInstance();
    }();
    return ok ? app().mainFrame() : nullptr;
}

// Titles keep their ampersands, so the File menu is compared as "&File".
QStringList menuTitles(QMenuBar *bar)
{
    QStringList t;
    for (QAction *a : bar->actions())
        t << a->text();
    return t;
}

} // namespace

// Runs first: the second start of the program.
TEST(Startup, SecondInstanceBringsTheFirstForwardAndEnds)
{
    // Has to run before started(): once the real start has made a window, the check for a null
    // main frame below could no longer hold. Shuffling the tests would break this.
    COptiqApp &a = app();
    // The lock is a file, so a second SingleInstance in this process is refused just as one in
    // another process would be.
    SingleInstance first("test-second");
    ASSERT_TRUE(first.acquire());
    QSignalSpy forward(&first, &SingleInstance::activationRequested);
    startupMessages.clear();
    a.setOptions(testOptions("test-second"));
    EXPECT_FALSE(a.initInstance());
    ASSERT_EQ(startupMessages.size(), 1u);
    EXPECT_EQ(startupMessages[0], "The application is already running.");
    EXPECT_EQ(a.mainFrame(), nullptr) << "no window is made";
    // The request travels over a socket and needs the event loop. It may have come in during
    // initInstance or still be on its way, so both are accepted, with up to 2 seconds to wait.
    EXPECT_TRUE(forward.count() > 0 || forward.wait(2000));
}

TEST(Startup, LockOfACrashedRunIsTakenOver)
{
    // Sets the runtime folder first; the constructor of the next object already builds its paths
    // from it.
    app();
    SingleInstance probe("test-stale");
    // A lock file whose process is gone.
    QFile stale(probe.lockPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // The layout QLockFile uses: process id, program name, host name. The host has to be this
    // machine, since a process id can only be checked locally; 999999 stands for a process that no
    // longer runs.
    stale.write("999999\nvireon\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    // Closing writes the buffered text out before acquire reads the file.
    stale.close();
    EXPECT_TRUE(probe.acquire());
}

TEST(Startup, MainWindowAsComposed)
{
    CMainFrame *f = started();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), "Vireon 9.0");
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(app().splash(), nullptr) << "the splash is gone once the window is up";
    EXPECT_EQ(menuTitles(f->menuBar()).first(), "&File");
    EXPECT_TRUE(menuTitles(f->menuBar()).contains("&Tools"));

    struct Bar {
        int resource;
        const char *title;
        // Counts separators too but not the customize button: Camera has 19 here and 20 actions on
        // its bar.
        int buttons;
    };
    for (Bar b : {Bar{164, "Camera", 19}, Bar{141, "Image Variant", 15}, Bar{143, "Image Measurement", 19},
                  Bar{167, "Logic", 9}, Bar{165, "Realtime", 12}}) {
        QToolBar *tb = f->toolBar(b.resource);
        ASSERT_NE(tb, nullptr) << b.resource;
        EXPECT_EQ(tb->windowTitle(), b.title);
        // Buttons and separators, plus the customize button at the end.
        EXPECT_EQ(tb->actions().size(), b.buttons + 1) << b.title;
        EXPECT_EQ(f->toolBarArea(tb), Qt::TopToolBarArea);
    }
    // Binary drops down to Threshold.
    bool binary = false;
    // The command is an action, and its menu hangs on the tool button the bar made for it, so the
    // buttons are searched for the one with that default action.
    for (QToolButton *tb : f->toolBar(165)->findChildren<QToolButton *>())
        if (tb->defaultAction() == f->action(32874)) {
            binary = true;
            ASSERT_NE(tb->menu(), nullptr);
            // Must be the same action object as in the frame, so that its state is shared.
            // value(0) gives null for an empty menu, and the check then fails without a crash.
            EXPECT_EQ(tb->menu()->actions().value(0), f->action(32889));
        }
    // Without this the loop could find no such button and the test would still pass.
    EXPECT_TRUE(binary);

    // Pins the number of panes and the places of four of them, counted from 0; inserting a pane in
    // front of one shifts its index.
    EXPECT_EQ(f->paneCount(), 12);
    EXPECT_EQ(f->paneIndex(59404), 2);
    EXPECT_EQ(f->paneIndex(59409), 3);
    EXPECT_EQ(f->paneIndex(59407), 7);
    EXPECT_EQ(f->paneIndex(59408), 8);
    EXPECT_EQ(f->dockWidgetArea(f->taskPane()), Qt::LeftDockWidgetArea);
    EXPECT_EQ(f->taskPane()->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    EXPECT_EQ(f->outputBar()->windowTitle(), "Measurement results list");
}

TEST(Startup, OneLiveDocumentIsOpenAndNewPreviewIsDisabled)
{
    CMainFrame *f = started();
    ASSERT_NE(f, nullptr);
    // The refused start of the first test must not have opened a document either, as the counter
    // covers the whole run.
    EXPECT_EQ(FakeLiveDoc::opened, 1);
    ASSERT_EQ(app().liveTemplate()->documents().size(), 1);
    // Enabled and checked states are refreshed here, so it is called before each look at them.
    f->updateCommandUi();
    EXPECT_FALSE(f->action(57600)->isEnabled());
    EXPECT_FALSE(f->action(57603)->isEnabled()) << "Save is for image documents only";
    EXPECT_FALSE(f->action(33006)->isEnabled()) << "Configure has no handler";
    EXPECT_FALSE(f->action(33010)->isEnabled()) << "Reconnect has no handler";
    EXPECT_TRUE(f->action(33022)->isEnabled());

    // Closing it enables New preview, which opens a new one asking for the camera.
    app().liveTemplate()->documents().first()->onCloseDocument();
    // Deferred deletions wait for an event loop, which a test does not run. They are carried out
    // here so that the closed document is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f->updateCommandUi();
    EXPECT_TRUE(f->action(57600)->isEnabled());
    // Both values differ from -1, so the checks below show that New preview has reset them.
    AppSettings::instance().general.listId = 0;
    AppSettings::instance().general.deviceId = 3;
    f->action(57600)->trigger();
    // Stays at 2 with a live document open for the tests that follow.
    EXPECT_EQ(FakeLiveDoc::opened, 2);
    EXPECT_EQ(AppSettings::instance().general.listId, -1);
    EXPECT_EQ(AppSettings::instance().general.deviceId, -1);
}

TEST(Startup, CommandLineIsParsedButNothingOpened)
{
    ASSERT_NE(started(), nullptr);
    // The program name is left out: of the two arguments set in app() the second remains.
    EXPECT_EQ(app().commandLineFiles(), QStringList{"given-on-command-line.bmp"});
    EXPECT_TRUE(app().imageTemplate()->documents().isEmpty());
}

TEST(Startup, FreshProfileStartsInTheUsersLanguageAndStoresIt)
{
    ASSERT_NE(started(), nullptr);
    // The profile lies in a new temporary folder, so no language was stored before this start.
    EXPECT_NE(AppSettings::instance().general.langId, 0) << "LangID 0 became the user's language";
    EXPECT_NE(findLanguage(AppSettings::instance().general.langId), nullptr);
}

TEST(Commands, LooksAreCheckedAndStored)
{
    CMainFrame *f = started();
    ASSERT_NE(f, nullptr);
    // Chooses one look and then the other, so that at least one of the two is a real change
    // whatever was set before.
    f->action(32839)->trigger();
    f->updateCommandUi();
    EXPECT_EQ(AppSettings::instance().general.appLook, 32839);
    EXPECT_TRUE(f->action(32839)->isChecked());
    EXPECT_FALSE(f->action(32838)->isChecked());
    f->action(32838)->trigger();
    EXPECT_EQ(AppSettings::instance().general.appLook, 32838);
}

TEST(Commands, OpenImageFileTwiceActivatesTheFirst)
{
    CMainFrame *f = started();
    ASSERT_NE(f, nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath("cells.bmp");
    // The temporary QFile closes at the end of the statement and leaves an empty file behind.
    QFile(path).open(QIODevice::WriteOnly);
    Document *a = app().openImageFile(path);
    ASSERT_NE(a, nullptr);
    // The same pointer means that the open document was found by its path and no second one was
    // made.
    EXPECT_EQ(app().openImageFile(path), a);
    EXPECT_EQ(app().imageTemplate()->documents().size(), 1);
    // The list holds absolute paths, while the menu shows the bare file name after its number.
    EXPECT_EQ(f->recentFiles().value(0), QFileInfo(path).absoluteFilePath());
    f->updateCommandUi();
    EXPECT_EQ(f->action(57616)->text(), "&1 cells.bmp");
    // Closed so that later tests do not find this document.
    a->onCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Commands, DroppedImagesOpenOthersAreIgnored)
{
    CMainFrame *f = started();
    ASSERT_NE(f, nullptr);
    QTemporaryDir dir;
    // An ending in capitals, a second spelling of JPEG and a file that is no image. With the web
    // address below that makes four drops, of which two open.
    for (const char *name : {"a.BMP", "b.jpeg", "notes.txt"})
        QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
    // Compared as a difference, so documents left by other tests do not matter.
    const int before = int(app().imageTemplate()->documents().size());
    EXPECT_EQ(f->openDroppedFiles({QUrl::fromLocalFile(dir.filePath("a.BMP")), QUrl::fromLocalFile(dir.filePath("b.jpeg")),
                                   QUrl::fromLocalFile(dir.filePath("notes.txt")), QUrl("https://example.org/c.bmp")}),
              2);
    EXPECT_EQ(app().imageTemplate()->documents().size(), before + 2);
    for (Document *d : app().imageTemplate()->documents())
        d->onCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Commands, StagepilotStartsFromTheProgramFolderWithoutArguments)
{
    CMainFrame *f = started();
    ASSERT_NE(f, nullptr);
    // A folder whose name a shell would misread: nothing may be interpreted.
    QTemporaryDir base;
    const QString dir = base.filePath("odd $(name) ; folder");
    QDir().mkpath(dir);
    // The script writes to a relative path, so the file appears here only if the program was
    // started with its own folder as working directory.
    const QString marker = dir + "/started.txt";
    writeScript(dir + "/stagepilot", "#!/bin/sh\necho \"$#:$(pwd)\" > started.txt\n");
    CMainFrame::setProgramFolder(dir);
    f->updateCommandUi();
    EXPECT_TRUE(f->action(33022)->isEnabled());
    f->action(33022)->trigger();
    // The folder is shared by the whole class, so it is set back at once, before an assertion can
    // leave the test.
    CMainFrame::setProgramFolder({});
    // The program runs on its own after the trigger. The shell creates the file empty before echo
    // fills it, so the size is awaited and not the mere existence.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(marker).size() > 0; }, 10000));
    QFile m(marker);
    m.open(QIODevice::ReadOnly);
    // "0:" is the argument count the script saw, followed by its working folder with the odd
    // characters untouched.
    EXPECT_EQ(QString::fromUtf8(m.readAll()).trimmed(), "0:" + dir);
}

// A companion file of the program that is missing or unusable gets a
// message naming it.
struct CompanionCase {
    // Becomes the name of the test, which gtest limits to letters, digits and underscores.
    const char *name;
    quint32 command;
    const char *file;       // expected in the message
    bool createPlainFile;   // present but not a program
    int error;              // its system error text is in the message (0: none)
    const char *expected;   // also in the message
};

// Each row runs as a test of its own with a new, empty program folder.
class Companion : public ::testing::TestWithParam<CompanionCase> {};

TEST_P(Companion, ProblemIsReportedWithThePath)
{
    CMainFrame *f = started();
    ASSERT_NE(f, nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8(GetParam().file));
    // Created without execute permission: the file is there but cannot be started.
    if (GetParam().createPlainFile)
        QFile(path).open(QIODevice::WriteOnly);
    CMainFrame::setProgramFolder(dir.path());
    ModalCatcher catcher;
    f->updateCommandUi();
    // Returns only once the message box is closed, which the catcher does from inside the box's
    // event loop.
    f->dispatchCommand(GetParam().command);
    CMainFrame::setProgramFolder({});
    // Exactly one box: none means the problem went unreported, two that it was reported twice.
    ASSERT_EQ(catcher.texts.size(), 1);
    EXPECT_TRUE(catcher.texts[0].contains(path)) << catcher.texts[0].toStdString();
    EXPECT_TRUE(catcher.texts[0].contains(GetParam().expected)) << catcher.texts[0].toStdString();
    // strerror gives text in the locale's encoding, hence fromLocal8Bit. With 0 the row expects
    // its own wording instead, such as "not found".
    if (GetParam().error) {
        EXPECT_TRUE(catcher.texts[0].contains(QString::fromLocal8Bit(std::strerror(GetParam().error))));
    }
}

// A missing stagepilot gets the shell's own "not found", one without execute permission the system
// text for EACCES, and a missing manual the text for ENOENT.
INSTANTIATE_TEST_SUITE_P(
    Files, Companion,
    ::testing::Values(CompanionCase{"StagepilotMissing", 33022, "stagepilot", false, 0, "not found"},
                      CompanionCase{"StagepilotNotAProgram", 33022, "stagepilot", true, EACCES, ""},
                      CompanionCase{"ManualMissing", 32945, "User Manual_EN.pdf", false, ENOENT, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Commands, ImageFolderThatCannotBeMadeIsReported)
{
    CMainFrame *f = started();
    ASSERT_NE(f, nullptr);
    QTemporaryDir dir;
    // A plain file stands where a folder is needed, so the path below it cannot be created
    // whatever rights the user has.
    QFile blocker(dir.filePath("file"));
    blocker.open(QIODevice::WriteOnly);
    const QString keep = AppSettings::instance().general.storage;
    AppSettings::instance().general.storage = dir.filePath("file/Images/");
    ModalCatcher catcher;
    EXPECT_FALSE(f->openImageFolder());
    // Put back before the assertions, since a failing ASSERT leaves the test at once.
    AppSettings::instance().general.storage = keep;
    ASSERT_EQ(catcher.texts.size(), 1);
    EXPECT_TRUE(catcher.texts[0].startsWith("Can't create directory, Please check:\n"));
}

TEST(Commands, FullScreenKeepsTheMenuWhenAsked)
{
    CMainFrame *f = started();
    ASSERT_NE(f, nullptr);
    // Runs both settings in turn: with true the menu bar stays while the toolbars go, with false
    // it goes too. Each switch is undone, so the window ends as it began.
    f->setFullScreenMainMenu(true);
    f->action(32907)->trigger();
    EXPECT_TRUE(f->isInFullScreen());
    EXPECT_FALSE(f->toolBar(164)->isVisible());
    EXPECT_TRUE(f->menuBar()->isVisible());
    f->action(32907)->trigger();
    EXPECT_FALSE(f->isInFullScreen());
    EXPECT_TRUE(f->toolBar(164)->isVisible());
    f->setFullScreenMainMenu(false);
    f->toggleFullScreen();
    EXPECT_FALSE(f->menuBar()->isVisible());
    f->toggleFullScreen();
    EXPECT_TRUE(f->menuBar()->isVisible());
}

TEST(Commands, AboutShowsNameAndVersion)
{
    ASSERT_NE(started(), nullptr);
    QString title, version;
    // Queued before the command, because dispatchCommand does not return until the dialog has been
    // closed. Without a modal window the texts stay empty and the checks below fail.
    QTimer::singleShot(50, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        title = w->windowTitle();
        if (auto *l = w->findChild<QLabel *>("control1183"))
            version = l->text();
        w->close();
    });
    app().mainFrame()->dispatchCommand(57664);
    EXPECT_EQ(title, "About Vireon 9.0...");
    // Joined from versionText() and buildDate(); changing either needs a change here.
    EXPECT_EQ(version, "v9.3.0.421 (Apr 21 2016)");
}

TEST(Language, PackChangesMenusAndArabicIsRightToLeft)
{
    CMainFrame *f = started();
    ASSERT_NE(f, nullptr);
    // Refers to the language row itself, so it still names the old language after applyLanguage
    // has switched to another row.
    const LanguageRow &keep = app().language();
    app().applyLanguage(*findLanguage(0x0407));
    EXPECT_EQ(StringTable::instance().pack(), "de_de");
    // Both sides go through plainText, so the comparison is about the words and not about their
    // markup.
    EXPECT_EQ(plainText(f->action(33022)->text()), plainText(loadString(33022)));
    EXPECT_NE(f->action(57600)->text(), "&New preview");
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
    // The direction belongs to the whole application, so the switch back to English below also has
    // to undo it.
    app().applyLanguage(*findLanguage(0x0401));
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    app().applyLanguage(*findLanguage(0x0409));
    // English is the base and has no pack, so the name is empty.
    EXPECT_EQ(StringTable::instance().pack(), "");
    EXPECT_EQ(f->action(57600)->text(), "&New preview");
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
    app().applyLanguage(keep);
}

TEST(Language, MissingPackLeavesEnglish)
{
    CMainFrame *f = started();
    ASSERT_NE(f, nullptr);
    const LanguageRow &keep = app().language();
    // German is loaded first, so a pack wrongly left in force would show in the checks below.
    app().applyLanguage(*findLanguage(0x0407));
    ASSERT_EQ(StringTable::instance().pack(), "de_de");
    QTemporaryDir empty;
    const QStringList roots = StringTable::instance().searchRoots();
    StringTable::instance().setSearchRoots({empty.path()});
    app().applyLanguage(*findLanguage(0x0411));
    EXPECT_EQ(StringTable::instance().pack(), "");
    EXPECT_EQ(f->action(57600)->text(), "&New preview");
    // The roots come back first; otherwise the pack of the kept language could not be found.
    StringTable::instance().setSearchRoots(roots);
    app().applyLanguage(keep);
}

TEST(Splash, ProgressMessagesAndAutoAdvance)
{
    app();
    SplashScreen s(QString::fromLocal8Bit(qgetenv("VIREON_SOURCE_DIR")) + "/data/splash9.bmp", "v9.3.0.421");
    EXPECT_TRUE(s.hasPicture());
    EXPECT_EQ(s.size(), QSize(520, 300));
    EXPECT_EQ(s.bar(), nullptr) << "the bar is made on first use";
    SplashScreen::postProgress(&s, 30, "Load Leadtools libraries");
    // Delivers the posted messages at once, without an event loop.
    QCoreApplication::sendPostedEvents(&s);
    ASSERT_NE(s.bar(), nullptr);
    EXPECT_EQ(s.progress(), 30);
    EXPECT_EQ(s.progressText(), "Load Leadtools libraries");
    // From the left edge 4, top 300 - 10 - 5 = 285, width 520 - 4 - 8 = 508, height 5.
    EXPECT_EQ(s.bar()->geometry(), QRect(4, 300 - 15, 520 - 12, 5));
    // No text keeps the last one.
    postMessage(&s, msg::SplashProgress, 40);
    QCoreApplication::sendPostedEvents(&s);
    EXPECT_EQ(s.progress(), 40);
    EXPECT_EQ(s.progressText(), "Load Leadtools libraries");
    postMessage(&s, msg::SplashBarColor, 0, 0x0000FF);
    QCoreApplication::sendPostedEvents(&s);
    // From 40 to 60 in two one-second steps.
    postMessage(&s, msg::SplashAutoAdvance, 40 | (60 << 16), 2);
    QCoreApplication::sendPostedEvents(&s);
    // The start value is set at once; the first step follows after a second.
    EXPECT_EQ(s.progress(), 40);
    // Two steps of 10, one a second: 50, then 60. The limit of 5 seconds leaves room for a slow
    // machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.progress() == 60; }, 5000));
    EXPECT_EQ(s.progress(), 60);
}

TEST(Splash, MissingPictureStillShowsProgress)
{
    app();
    SplashScreen s("/nonexistent/splash9.bmp", "v9.3.0.421");
    EXPECT_FALSE(s.hasPicture());
    EXPECT_FALSE(s.size().isEmpty());
    SplashScreen::postProgress(&s, 10, "Load language resource");
    QCoreApplication::sendPostedEvents(&s);
    EXPECT_EQ(s.progress(), 10);
    // Renders into an image to run the painting without a picture. No pixels are compared.
    QImage shot(s.size(), QImage::Format_ARGB32);
    s.render(&shot);
}

namespace {
// Runs fn on the preferences sheet once it is up, then presses OK or Cancel.
void onPreferences(std::function<void(CDlgPreferences &)> fn, bool ok = true)
{
    // On the heap because this function returns before the sheet opens; the timer deletes itself
    // once it has found the sheet. Call this before the command that opens the sheet.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, fn, ok] {
        // Gives null for no window or another kind of dialog, and the timer then tries again.
        auto *dlg = qobject_cast<CDlgPreferences *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // Stopped before fn runs, since fn may open an event loop of its own and the timer would
        // call it again there.
        timer->stop();
        timer->deleteLater();
        fn(*dlg);
        if (ok)
            dlg->accept();
        else
            dlg->reject();
    });
    timer->start();
}

// Answers the next message box with the given button and keeps its text.
struct MessageAnswer {
    // Stays empty when no box came, which is how tests check that nothing was asked.
    QString text;
    QTimer timer;
    explicit MessageAnswer(QMessageBox::StandardButton button)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, button] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                text = box->text();
                // The box has to offer this button, as button() returns null for one it lacks.
                box->button(button)->click();
            }
        });
        timer.start();
    }
};
} // namespace

TEST(Preferences, ReopensAtTheLastPageAndTheCameraTaskOpensCapture)
{
    CMainFrame *f = started();
    ASSERT_NE(f, nullptr);
    int shown = -1;
    // Leaves the sheet with Cancel, so the page is remembered even when no setting is stored.
    onPreferences([&](CDlgPreferences &d) { d.setPage(CDlgPreferences::StoragePage); }, false);
    f->dispatchCommand(32992);
    onPreferences([&](CDlgPreferences &d) { shown = d.page(); }, false);
    f->dispatchCommand(32992);
    EXPECT_EQ(shown, CDlgPreferences::StoragePage);
    onPreferences([&](CDlgPreferences &d) { shown = d.page(); }, false);
    // The last page was Storage, so the capture page can only come from the command itself.
    f->dispatchCommand(33832);
    EXPECT_EQ(shown, CDlgPreferences::CapturePage);
}

TEST(Preferences, CancelChangesNothing)
{
    CMainFrame *f = started();
    ASSERT_NE(f, nullptr);
    // A full copy, compared below as a whole, so a change in any field the comparison covers is
    // noticed.
    const AppGeneralSettings before = AppSettings::instance().general;
    onPreferences([](CDlgPreferences &d) {
        d.folderEdit()->setText("/somewhere/else/");
        // Inverted rather than set, so it is a change whatever the current value is.
        d.fullScreenMenuBox()->setChecked(!d.fullScreenMenuBox()->isChecked());
        d.languageList()->setCurrentRow(0);
    }, false);
    EXPECT_FALSE(f->showPreferences(-1));
    EXPECT_TRUE(AppSettings::instance().general == before);
}

TEST(Preferences, FolderAndCaptureChangesAskNoRestart)
{
    CMainFrame *f = started();
    ASSERT_NE(f, nullptr);
    QTemporaryDir dir;
    // Cancel, so that an unexpected restart question does not close the window for the tests that
    // follow.
    MessageAnswer answer(QMessageBox::Cancel);
    onPreferences([&](CDlgPreferences &d) {
        // Replaces the folder chooser with one that answers at once with the temporary folder.
        d.browseFolder = [&](QWidget *, const QString &) { return dir.path(); };
        d.findChild<QPushButton *>("control1167")->click();
        EXPECT_EQ(d.typeList()->count(), 2);
        // The item data is the value that gets stored, not the row: row 0 carries 1, and choosing
        // row 1 below stores 0.
        EXPECT_EQ(d.typeList()->itemData(0).toInt(), 1) << "JPEG first";
        d.typeList()->setCurrentIndex(1);
        d.donePromptBox()->setChecked(false);
        EXPECT_FALSE(d.sizeList()->isEnabled() && d.sizeList()->count() > 0) << "no camera: no still sizes";
    });
    EXPECT_TRUE(f->showPreferences(CDlgPreferences::StoragePage));
    EXPECT_TRUE(answer.text.isEmpty()) << "no restart question";
    // The chosen folder is stored with a slash at its end.
    EXPECT_EQ(AppSettings::instance().general.storage, dir.path() + "/");
    EXPECT_EQ(AppSettings::instance().general.captureFileType, 0);
    EXPECT_FALSE(AppSettings::instance().general.captureDonePrompt);
    EXPECT_FALSE(app().restartFlag());
}

TEST(Preferences, LanguagesListedWithNativeNames)
{
    CMainFrame *f = started();
    ASSERT_NE(f, nullptr);
    QStringList names;
    QString current;
    onPreferences([&](CDlgPreferences &d) {
        for (int i = 0; i < d.languageList()->count(); ++i)
            names << d.languageList()->item(i)->text();
        if (d.languageList()->currentItem())
            current = d.languageList()->currentItem()->text();
    }, false);
    f->showPreferences(CDlgPreferences::LanguagePage);
    EXPECT_EQ(names.size(), 7);
    EXPECT_TRUE(names.contains("German (Deutsch)"));
    EXPECT_TRUE(names.contains("Japanese (日本語)"));
    EXPECT_FALSE(current.isEmpty()) << "the language in force is selected";
}

TEST(Preferences, NewLanguageCancelKeepsRunningAndStoresIt)
{
    CMainFrame *f = started();
    ASSERT_NE(f, nullptr);
    // A language id holds the primary language in its low 10 bits and the sublanguage above them:
    // 0x0415 is primary 0x15 with sublanguage 1.
    const uint16_t inForce = makeLangId(app().language().primary, app().language().sub);
    const int polish = 6;
    // If Polish were already in force, choosing it would be no change and no question would come.
    ASSERT_NE(inForce, 0x0415);
    MessageAnswer answer(QMessageBox::Cancel);
    onPreferences([&](CDlgPreferences &d) { d.languageList()->setCurrentRow(polish); });
    EXPECT_TRUE(f->showPreferences(CDlgPreferences::LanguagePage));
    EXPECT_EQ(answer.text, "The change you made require restart software. Sure to restart?");
    // Cancel refuses the restart but not the choice, which is stored while the running language
    // stays as it is.
    EXPECT_EQ(AppSettings::instance().general.langId, 0x0415);
    EXPECT_FALSE(app().restartFlag());
    // Lets a queued close take effect, so that the check for a visible window means something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->isVisible());

    // Going back to the language in force asks nothing.
    MessageAnswer none(QMessageBox::Cancel);
    onPreferences([&](CDlgPreferences &d) {
        for (int i = 0; i < d.languageList()->count(); ++i)
            if (d.languageList()->item(i)->data(Qt::UserRole).toUInt() == inForce)
                d.languageList()->setCurrentRow(i);
    });
    EXPECT_TRUE(f->showPreferences(CDlgPreferences::LanguagePage));
    EXPECT_TRUE(none.text.isEmpty());
    EXPECT_EQ(AppSettings::instance().general.langId, inForce);
}

TEST(Preferences, NewLanguageOkSetsTheRestartFlagAndCloses)
{
    CMainFrame *f = started();
    ASSERT_NE(f, nullptr);
    const uint16_t inForce = makeLangId(app().language().primary, app().language().sub);
    MessageAnswer answer(QMessageBox::Ok);
    // Takes row 6 when German is in force and row 4 otherwise, so that the choice is a real
    // change.
    onPreferences([&](CDlgPreferences &d) { d.languageList()->setCurrentRow(inForce == 0x0407 ? 6 : 4); });
    EXPECT_TRUE(f->showPreferences(CDlgPreferences::LanguagePage));
    EXPECT_TRUE(app().restartFlag());
    // The window need not close before showPreferences returns, so the test waits up to 2 seconds
    // for it.
    EXPECT_TRUE(QTest::qWaitFor([f] { return !f->isVisible(); }, 2000)) << "the main window closes";
    // No real restart from a test.
    app().setRestartFlag(false);
    // Language and window are put back for the shutdown test, which closes the window itself.
    AppSettings::instance().general.langId = inForce;
    f->show();
}

// Last: leaving saves the general settings.
TEST(Shutdown, ExitSavesTheGeneralSettings)
{
    CMainFrame *f = started();
    ASSERT_NE(f, nullptr);
    // Set in memory only; the check below finds it if exitInstance has written it out.
    AppSettings::instance().general.markerColor = 6;
    f->close();
    app().exitInstance(0);
    // A second settings object reads the file afresh, so the value cannot come from memory.
    AppSettings back;
    back.openProfile(AppSettings::defaultProfileFile());
    back.loadGeneral();
    EXPECT_EQ(back.general.markerColor, 6);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(AppSettings::defaultProfileFile().string())));
    // Makes sure the profile lies in the temporary folder and not in the user's own.
    EXPECT_TRUE(QString::fromStdString(AppSettings::defaultProfileFile().string()).startsWith(home().path()));
    // The window layout is kept beside the general settings as binary data, so it is looked up on
    // its own.
    auto *hive = AppSettings::instance().profile();
    EXPECT_FALSE(hive->binary("Vireon\\Vireon 9.0\\Settings", "MainFrameState").empty()) << "the layout is kept";
}

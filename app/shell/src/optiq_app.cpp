/*
 * Runs the application from start to exit: run calls initInstance, then the event loop, then
 * exitInstance. Start-up loads settings, language, imaging library and database on a worker thread
 * while this thread serves the splash, then builds the main window, lets the modules install their
 * document templates and picks out the image and live ones. The commands registered in the
 * constructor test those two template pointers and the frame, which stay null until that point.
 * The optional hooks in modules_ take over steps such as opening documents, and the templates
 * serve where a hook is not set.
 */
#include "optiq_app.h"
#include "splash_screen.h"

#include "about_dialog.h"
#include "app/settings.h"
#include "main_frame.h"
#include "platform/ui/document.h"
#include "platform/ui/strings.h"
#include "resource_ids.h"
#include "single_instance.h"
#include "splash_screen.h"

#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTranslator>

#include <QSocketNotifier>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace platform::ui;

namespace {
const char kRecentKey[] = "Vireon\\Vireon 9.0\\Recent File List";
const char kWorkspaceKey[] = "Vireon\\Vireon 9.0\\Settings";
constexpr int kRecentMax = 4;

// SIGTERM / SIGINT (logout, Ctrl+C) close the main window as the user would,
// so the settings are saved; the handler only writes to a pipe.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls and memory allocation are not allowed but write is. The
// byte's value carries no meaning; its arrival wakes the notifier set up in watchQuitSignals.
void onQuitSignal(int)
{
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
}
} // namespace

COptiqApp::COptiqApp(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("vireon"));
    setApplicationDisplayName(applicationName9());
    setOrganizationName(QStringLiteral("Vireon"));
    setQuitOnLastWindowClosed(true);
    registerCommands();
}

// The frame goes here, in the body, because widgets must be destroyed while the QApplication base
// still exists.
COptiqApp::~COptiqApp()
{
    delete frame_;
    frame_ = nullptr;
    delete splash_;
}

COptiqApp *COptiqApp::instance()
{
    return qobject_cast<COptiqApp *>(QCoreApplication::instance());
}

void COptiqApp::registerCommands()
{
    onCommand(ids::FileNew, [this] { onFileNew(); });
    // New is offered only with a live template and no live document open. The module's own answer
    // about an open document comes before the template's list.
    onUpdate(ids::FileNew, [this](CommandUi &ui) {
        const bool open = modules_.liveDocumentOpen ? modules_.liveDocumentOpen()
                                                    : live_ && !live_->documents().isEmpty();
        ui.enable(live_ && !open);
    });
    onCommand(ids::FileOpen, [this] { onFileOpen(); });
    onUpdate(ids::FileOpen, [this](CommandUi &ui) { ui.enable(image_ != nullptr); });
    onCommand(ids::AppAbout, [this] { onAppAbout(); });
    onCommand(ids::AppExit, [this] {
        if (frame_)
            frame_->close();
    });
    // The command id gives the list index: the third entry is FileMru1 + 2, so i is 2 and
    // recent_[2] is opened. The size test covers ids whose slot is empty.
    onCommandRange(ids::FileMru1, ids::FileMru1 + kRecentMax - 1, [this](CommandId id) {
        const int i = int(id - ids::FileMru1);
        if (i < recent_.size())
            openImageFile(recent_[i]);
    });
    onUpdateRange(ids::FileMru1, ids::FileMru1 + kRecentMax - 1, [this](CommandUi &ui) {
        const int i = int(ui.id() - ids::FileMru1);
        ui.enable(image_ && i < recent_.size());
        // The label counts from 1, so index 2 reads "&3 name". The file name goes in with the last
        // arg call, so a "%1" inside it is not replaced.
        if (i < recent_.size())
            ui.setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(recent_[i]).fileName()));
    });
}

void COptiqApp::progress(quint32 stringId, int percent)
{
    // The splash shows the program's own English texts: it runs before and
    // while the language is chosen.
    SplashScreen::postProgress(splash_, percent, StringTable::instance().english(stringId));
}

bool COptiqApp::initInstance()
{
    // A message hook in the options replaces the box, so no dialog opens then. Before the frame
    // exists the box has no parent.
    auto message = [this](const QString &title, const QString &text, QMessageBox::Icon icon) {
        if (options_.message) {
            options_.message(title, text);
            return;
        }
        QMessageBox box(icon, title, text, QMessageBox::Ok, frame_);
        box.exec();
    };

    // 1. One instance only; a second start brings the first one forward.
    if (options_.singleInstance) {
        instance_ = std::make_unique<SingleInstance>(options_.instanceName);
        // Comes before the settings are opened or a window is made, so a second start leaves
        // without touching either. The object stays in instance_ until exitInstance releases it.
        if (!instance_->acquire()) {
            instance_->notifyFirst();
            message(applicationName9(), StringTable::instance().english(ids::StrAlreadyRunning),
                    QMessageBox::Information);
            instance_.reset();
            return false;
        }
        connect(instance_.get(), &SingleInstance::activationRequested, this, [this] {
            if (!frame_)
                return;
            if (frame_->isMinimized())
                frame_->showNormal();
            frame_->raise();
            frame_->activateWindow();
        });
    }

    // Set up ahead of the slow steps, so that a signal during loading is remembered in
    // quitRequested_ and run can act on it.
    watchQuitSignals();

    // 2. The splash.
    if (options_.showSplash) {
        QString file = options_.splashFile;
        if (file.isEmpty())
            file = QDir(applicationDirPath()).filePath(QStringLiteral("splash9.bmp"));
        splash_ = new SplashScreen(file, versionText());
        splash_->showCentred();
        // No event loop is running yet, so the splash needs this call to get painted.
        processEvents();
    }

    // 4.-8. Settings, language, imaging library and database on the start-up
    // thread; this thread keeps the splash painted meanwhile.
    if (!runStartupSteps())
        return false;
    // Stays on this thread because it changes application-wide GUI state. language_ is not null
    // here, as runStartupSteps returned true.
    applyLanguage(*language_);

    // 9.-11. Templates and the main window.
    progress(ids::StrLoadMainFrame, 70);
    processEvents();
    frame_ = new CMainFrame;
    frame_->setAppTarget(this);
    if (!frame_->create())
        return false;
    if (modules_.installImage)
        modules_.installImage(*frame_);
    if (modules_.installLive)
        modules_.installLive(*frame_);
    // Must follow the install hooks, which have had their chance to add templates by now. A kind
    // that is not found leaves its pointer null, and its commands stay disabled.
    for (DocTemplate *t : frame_->docTemplates()) {
        if (t->resourceId() == ids::ImageTemplate)
            image_ = t;
        else if (t->resourceId() == ids::LiveTemplate)
            live_ = t;
    }
    // The order matters: the panes must be in place before the saved layout is restored, and
    // image_ must be known before the recent files load, or their menu would stay empty.
    frame_->adoptModulePanes();
    loadRecentFiles();
    frame_->restoreWorkspace();

    // 12. The command line is read and then left alone.
    parseCommandLine();

    // 13.-15.
    progress(ids::StrDone, 100);
    processEvents();
    frame_->show();
    frame_->updateCommandUi();
    // The splash goes before the live document opens: that may ask which
    // camera to use, and the question must not open behind the splash.
    destroySplash();
    if (options_.openLiveDocument)
        openLiveDocument();

    const AppSettings &s = AppSettings::instance();
    if (!s.profileMessage().isEmpty())
        message(applicationName9(), loadString(ids::StrSettingsDamaged).arg(s.profileMessage()), QMessageBox::Warning);
    return true;
}

// The worker's lambda refers to the local loop, so join must come before this function returns.
// The join also makes language_ and imagingOk_, written by the worker, ready to be read here.
bool COptiqApp::runStartupSteps()
{
    QEventLoop loop;
    std::thread worker([this, &loop] {
        AppSettings &s = AppSettings::instance();
        progress(ids::StrLoadConfig, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(options_.settingsPauseMs));
        // A profile that was opened earlier is kept.
        if (!s.profile())
            s.openProfile();
        s.reset();
        s.loadGeneral();

        progress(ids::StrLoadLanguage, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(options_.languagePauseMs));
        language_ = &chooseLanguage(s.general.langId);
        // A pack that is missing leaves the built-in English in use.
        if (*language_->appPack && !StringTable::instance().loadPack(QString::fromLatin1(language_->appPack)))
            std::fprintf(stderr, "vireon: language pack \"%s\" not found; using English\n", language_->appPack);

        progress(ids::StrLoadImaging, 30);
        // No hook counts as success. A failed load is only reported, and start-up goes on.
        imagingOk_ = !modules_.loadImagingLibrary || modules_.loadImagingLibrary();
        if (!imagingOk_)
            std::fprintf(stderr, "vireon: the imaging library did not load; image files cannot be opened\n");

        progress(ids::StrInitDatabase, 40);
        if (modules_.openDatabase)
            modules_.openDatabase();
        // Queued rather than called directly: if the worker finishes before loop.exec() starts,
        // the event waits in the queue and still ends the loop, where a direct quit would be lost.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return language_ != nullptr;
}

void COptiqApp::applyLanguage(const LanguageRow &row)
{
    language_ = &row;
    // A pack that cannot be found means English, not the pack before it.
    StringTable &strings = StringTable::instance();
    // A pack that is already loaded, as after runStartupSteps, is not read again.
    if (!*row.appPack)
        strings.unloadPack();
    else if (strings.pack() != QLatin1String(row.appPack) && !strings.loadPack(QString::fromLatin1(row.appPack)))
        strings.unloadPack();
    // Qt's own texts (standard buttons, file dialog) in the same language.
    if (qtTranslator_) {
        removeTranslator(qtTranslator_.get());
        qtTranslator_.reset();
    }
    // installTranslator does not take ownership, so the member keeps the translator alive. If the
    // load fails, none is installed and Qt shows its built-in English.
    if (*row.qtLocale) {
        auto tr = std::make_unique<QTranslator>();
        if (tr->load(QStringLiteral("qtbase_") + QString::fromLatin1(row.qtLocale),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            installTranslator(tr.get());
            qtTranslator_ = std::move(tr);
        }
    }
    // Set in both cases, so that changing from a right-to-left language to another turns the
    // layout back.
    setLayoutDirection(row.primary == 1 ? Qt::RightToLeft : Qt::LeftToRight);
    // Last, so that the window reads its texts with the new pack and translator in place. During
    // start-up there is no frame yet.
    if (frame_)
        frame_->retranslate();
}

void COptiqApp::watchQuitSignals()
{
    // A second call does nothing. If the pipe cannot be made, the signals keep the handling they
    // had.
    if (signalPipe[0] >= 0 || ::pipe(signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        // Takes up to 16 pending bytes at once, so three quick signals lead to one close. With 20
        // waiting, the notifier fires again for the other 4.
        [[maybe_unused]] ssize_t n = ::read(signalPipe[0], buf, sizeof buf);
        // During start-up the request waits until the window is there.
        quitRequested_ = true;
        if (frame_ && frame_->isVisible())
            frame_->close();
    });
    // The handlers are installed last, since they write to the pipe and the notifier should
    // already be listening. SA_RESTART lets restartable system calls carry on after a signal
    // instead of failing with EINTR.
    struct sigaction sa = {};
    sa.sa_handler = onQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

void COptiqApp::destroySplash()
{
    if (splash_) {
        splash_->close();
        delete splash_;
    }
}

void COptiqApp::parseCommandLine()
{
    // parse() returns on an error, where process() would end the program.
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("file"), QString());
    // Unknown options are no reason to stop.
    parser.parse(arguments());
    files_ = parser.positionalArguments();
}

// The order matters for a restart: settings are saved and the instance lock is released before the
// new process starts, or it could find this one still running and leave. The exit code passes
// through unchanged, even when saving fails.
int COptiqApp::exitInstance(int code)
{
    AppSettings &s = AppSettings::instance();
    if (!s.saveGeneral())
        std::fprintf(stderr, "vireon: settings not saved: %s\n", qPrintable(s.profileMessage()));
    if (instance_) {
        instance_->release();
        instance_.reset();
    }
    if (qtTranslator_) {
        removeTranslator(qtTranslator_.get());
        qtTranslator_.reset();
    }
    if (restart_) {
        // Start again with the default layout, in the new language.
        if (auto *hive = s.profile()) {
            // Removed and written to disk before the new process starts, so that it does not read
            // the old layout.
            hive->deleteKey(kWorkspaceKey);
            hive->save();
        }
        restarted_ = QProcess::startDetached(applicationFilePath(), {});
    }
    return code;
}

int COptiqApp::run()
{
    if (!initInstance())
        return 0;
    if (quitRequested_ && frame_)
        frame_->close();
    // After an early quit request the loop is not entered: the window was closed before exec()
    // ran, so that close could not end a loop started later.
    int code = quitRequested_ ? 0 : exec();
    return exitInstance(code);
}

bool COptiqApp::saveAllModified()
{
    if (!frame_)
        return true;
    // The first document that refuses stops the pass with false, and the layout is then not saved.
    // Documents handled before it are not rolled back.
    for (Document *d : frame_->documents())
        if (!d->saveModified())
            return false;
    frame_->saveWorkspace();
    return true;
}

void COptiqApp::onFileNew()
{
    if (!live_)
        return;
    // No device by number: the live document asks which camera to open.
    AppSettings::instance().general.listId = -1;
    AppSettings::instance().general.deviceId = -1;
    openLiveDocument();
}

// Returns null when there is neither a hook nor a live template.
Document *COptiqApp::openLiveDocument()
{
    if (modules_.openLiveDocument)
        return modules_.openLiveDocument();
    return live_ ? live_->openDocumentFile(QString(), true) : nullptr;
}

void COptiqApp::onFileOpen()
{
    if (!image_ || !frame_)
        return;
    QFileDialog dlg(frame_, plainText(loadString(ids::FileOpen)));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setNameFilter(loadString(ids::StrImageFileFilter) + QStringLiteral(" (*.bmp *.jpg *.jpeg)"));
    dlg.setDefaultSuffix(QStringLiteral("bmp"));
    // Keeps the user from renaming or deleting files inside the dialog.
    dlg.setOption(QFileDialog::ReadOnly, true);
    const QString storage = AppSettings::instance().general.storage;
    if (QDir(storage).exists())
        dlg.setDirectory(storage);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    openImageFile(dlg.selectedFiles().first());
}

// With a hook set, a file that is already open is the hook's concern. Without one, the open
// document is brought forward and the recent list keeps its order.
Document *COptiqApp::openImageFile(const QString &path)
{
    if (!image_ || !frame_)
        return nullptr;
    Document *doc = nullptr;
    if (modules_.openImageFile) {
        doc = modules_.openImageFile(path);
    } else if (Document *open = frame_->findDocument(path)) {
        frame_->activateDocument(open);
        return open;
    } else {
        doc = image_->openDocumentFile(path, true);
    }
    // A file that failed to open does not enter the list.
    if (doc)
        addRecentFile(path);
    return doc;
}

void COptiqApp::onAppAbout()
{
    CAboutDlg dlg(frame_);
    dlg.exec();
}

void COptiqApp::loadRecentFiles()
{
    recent_.clear();
    if (auto *hive = AppSettings::instance().profile())
        for (int i = 1; i <= kRecentMax; ++i) {
            // Gaps close up: with only File1 and File3 stored, they become entries 0 and 1.
            const std::string f = hive->string(kRecentKey, "File" + std::to_string(i), "");
            if (!f.empty())
                recent_ << QString::fromStdString(f);
        }
    rebuildRecentMenu();
}

void COptiqApp::addRecentFile(const QString &path)
{
    const QString abs = QFileInfo(path).absoluteFilePath();
    // Removing before prepending keeps a path from appearing twice. From A, B, C, D, adding C
    // gives C, A, B, D, and adding E instead gives E, A, B, C. Paths are compared as absolute
    // text, so a link and its target count as two files.
    recent_.removeAll(abs);
    recent_.prepend(abs);
    while (recent_.size() > kRecentMax)
        recent_.removeLast();
    if (auto *hive = AppSettings::instance().profile()) {
        // All four slots are brought up to date: with two entries, File3 and File4 are deleted so
        // that old values do not come back at the next start.
        for (int i = 0; i < kRecentMax; ++i) {
            const std::string name = "File" + std::to_string(i + 1);
            if (i < recent_.size())
                hive->setValue(kRecentKey, name, recent_[i].toStdString());
            else
                hive->deleteValue(kRecentKey, name);
        }
        hive->save();
    }
    rebuildRecentMenu();
}

void COptiqApp::rebuildRecentMenu()
{
    // Without an image template the menu gets an empty list, while recent_ keeps its entries.
    if (frame_)
        frame_->setRecentFiles(image_ ? recent_ : QStringList());
}

SplashScreen *COptiqApp::splash() const
{
    return splash_;
}

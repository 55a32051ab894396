/*
 * Implements the main window: commands, menus, toolbars, status bar, docks, full-screen mode, the
 * saved layout and a few dialogs. create() builds the window from the settings, adoptModulePanes()
 * then takes over the docks the modules added or makes empty ones, and restoreWorkspace() puts a
 * saved layout on top of that. Commands are registered by number, and the menus and toolbars share
 * the action for each number. Closing runs the other way: documents first, then saveWorkspace().
 * The settings record and COptiqApp's module hooks are the state shared with the rest of the
 * program.
 */
#include "main_frame.h"

#include "app/settings.h"
#include "command_icons.h"
#include "dlg_preferences.h"
#include "optiq_app.h"
#include "looks.h"
#include "platform/ui/messages.h"
#include "platform/ui/strings.h"
#include "resource_ids.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

#if __has_include(<X11/XKBlib.h>) && defined(VIREON_HAVE_X11)
#include <X11/XKBlib.h>
// Set only when the XKB header exists and the build enables X11; without it the lock panes stay
// blank. The header comes after Qt's because Xlib defines macros with common names that clash with
// them.
#define VIREON_LOCK_KEYS 1
#endif

using namespace platform::ui;

namespace {

// Toolbars: resource, title string, buttons (0 = separator).
struct ToolbarSpec {
    // Becomes part of the toolbar's object name and its "resourceId" property, by which toolBar()
    // finds it again.
    int resource;
    quint32 title;
    std::vector<quint32> buttons;
};

// The order matters: buildToolBars() fills bars_ in this order and places the first five by index.
const ToolbarSpec kToolbars[] = {
    {164, ids::StrToolbarCamera,
     {57600, 0, 32861, 32950, 0, 32862, 32920, 33008, 0, 32999, 33000, 33001, 0, 32867, 32866, 32907, 0, 32863, 32864}},
    {167, ids::StrToolbarLogic, {32888, 0, 32881, 32882, 32883, 0, 32884, 32885, 32886}},
    {165, ids::StrToolbarRealtime, {32869, 32870, 32871, 32872, 0, 32873, 32874, 32875, 32876, 32877, 32878, 32879}},
    {141, ids::StrToolbarVariant,
     {57601, 57603, 57643, 57644, 0, 32799, 32783, 32784, 0, 32777, 32778, 32779, 32781, 32780, 32782}},
    {143, ids::StrToolbarMeasure,
     {32791, 0, 32785, 32786, 32788, 32790, 32789, 32928, 32927, 0, 32824, 32825, 32918, 32925, 32919, 0, 32916,
      33027, 33031}},
};

// Status bar panes in order: menu tips, six blank or live panes, recording,
// then caps, num and scroll lock.
const std::vector<quint32> kIndicators = {0,     59406, 59404, 59409, 59405, 59403,
                                          59402, 59407, 59408, 59137, 59138, 59139};

// Accelerators used while no document is active.
const AcceleratorTable kAccelerators = {
    {QKeySequence(Qt::CTRL | Qt::Key_Q), 57665},  {QKeySequence(Qt::Key_F1), 32945},
    {QKeySequence(Qt::CTRL | Qt::Key_C), 57634},  {QKeySequence(Qt::CTRL | Qt::Key_X), 57635},
    {QKeySequence(Qt::CTRL | Qt::Key_V), 57637},  {QKeySequence(Qt::CTRL | Qt::Key_Y), 57644},
    {QKeySequence(Qt::CTRL | Qt::Key_Z), 57643},  {QKeySequence(Qt::CTRL | Qt::Key_N), 57600},
    {QKeySequence(Qt::CTRL | Qt::Key_O), 57601},  {QKeySequence(Qt::CTRL | Qt::Key_P), 57607},
    {QKeySequence(Qt::Key_F6), 57680},            {QKeySequence(Qt::CTRL | Qt::Key_I), 33008},
    {QKeySequence(Qt::SHIFT | Qt::Key_F6), 57681}, {QKeySequence(Qt::CTRL | Qt::Key_K), 32992},
    {QKeySequence(Qt::Key_F11), 32907},           {QKeySequence(Qt::CTRL | Qt::Key_W), 57602},
};

// Saving and restoring both use these keys, so a changed name leaves an earlier saved layout
// unread.
const char kWorkspaceKey[] = "Vireon\\Vireon 9.0\\Settings";
// The camera task pane (control 32826) keeps its groups' expanded state here.
const char kTaskPaneKey[] = "Vireon\\Vireon 9.0\\Settings\\BCGPTasksPane-32826";

// Looks up a string and uses the fallback if the result is empty, so a menu keeps a readable title
// without its string.
QString text(quint32 id, const char *fallback = "")
{
    QString s = loadString(id);
    return s.isEmpty() ? QString::fromUtf8(fallback) : s;
}

} // namespace

// Sets only what needs no settings; create() does the rest.
CMainFrame::CMainFrame()
{
    setObjectName(QStringLiteral("VR_MainFrame"));
    setWindowTitle(QStringLiteral("Vireon 9.0"));
    setWindowIcon(commandIcon(57600));
    setAcceptDrops(true);
}

namespace {
// Judges by the last suffix alone, in any case: "a.b.JPG" passes. Links that are not local files
// are refused, and the content is not looked at.
bool isImageFile(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
    return suffix == QLatin1String("bmp") || suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
}
} // namespace

// Opens the images among the dropped files and returns how many succeeded. One that fails does not
// stop the others, and without an application object the result is 0.
int CMainFrame::openDroppedFiles(const QList<QUrl> &urls)
{
    COptiqApp *app = COptiqApp::instance();
    int opened = 0;
    for (const QUrl &url : urls)
        if (isImageFile(url) && app && app->openImageFile(url.toLocalFile()))
            ++opened;
    return opened;
}

// One image is enough to accept the drag; openDroppedFiles() skips the rest on the drop.
void CMainFrame::dragEnterEvent(QDragEnterEvent *e)
{
    const auto urls = e->mimeData()->urls();
    if (std::any_of(urls.begin(), urls.end(), isImageFile))
        e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent *e)
{
    if (openDroppedFiles(e->mimeData()->urls()) > 0)
        e->acceptProposedAction();
}

CMainFrame::~CMainFrame() = default;

// Builds the window in a fixed order: the icon provider is set before the builders ask for
// actions, and the toolbars exist before the result is tested.
bool CMainFrame::create()
{
    if (AppSettings::instance().rightToLeft())
        setLayoutDirection(Qt::RightToLeft);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
    actions().setIconProvider(&commandIcon);
    registerCommands();
    buildMenus();
    buildToolBars();
    buildStatusBar();
    setDefaultAccelerators(kAccelerators);
    keepMenuInFullScreen_ = AppSettings::instance().general.enableFullScreenMainMenu;
    // Stored back because applyLook() replaces an id outside its range: a setting of 5 becomes
    // 32838.
    AppSettings::instance().general.appLook = applyLook(AppSettings::instance().general.appLook);
    // A first start fills most of the screen; later starts restore the layout.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(area.size() * 0.9);
        // Must follow resize(), since rect() supplies the new size. A free area of 1920 by 1040
        // gives a window of 1728 by 936 in its middle.
        move(area.center() - rect().center());
    } else {
        resize(1280, 860);
    }
    return !bars_.isEmpty();
}

void CMainFrame::registerCommands()
{
    onCommandRange(kLookFirst, kLookLast, [](CommandId id) {
        AppSettings::instance().general.appLook = applyLook(int(id));
    });
    // The mark follows the stored id, not the colours. An older id such as 32833 shows silver, yet
    // no entry of the Skin menu is marked, as that lists 32838 to 32841.
    onUpdateRange(kLookFirst, kLookLast,
                  [](CommandUi &ui) { ui.setRadio(int(ui.id()) == AppSettings::instance().general.appLook); });
    onCommand(ids::FullScreen, [this] { toggleFullScreen(); });
    onUpdate(ids::FullScreen, [this](CommandUi &ui) { ui.setCheck(fullScreen_); });
    onCommand(ids::Customize, [this] { showCustomize(); });
    onCommand(ids::WindowList, [this] { showWindowList(); });
    onCommand(ids::UserManual, [this] { openUserManual(); });
    onCommand(ids::Stagepilot, [this] { startStagepilot(); });
    onCommand(ids::OpenImageFolder, [this] { openImageFolder(); });
    // -1 asks for the page that was last open.
    onCommand(ids::Preferences, [this] { showPreferences(-1); });
    onCommand(ids::CapturePreference, [this] { showPreferences(CDlgPreferences::CapturePage); });
    onCommand(ids::ViewStatusBar, [this] { statusBar()->setVisible(!statusBar()->isVisible()); });
    onUpdate(ids::ViewStatusBar, [this](CommandUi &ui) { ui.setCheck(statusBar()->isVisible()); });
    // "Save" belongs to image documents; everywhere else it stays disabled.
    onUpdate(ids::FileSave, [](CommandUi &ui) { ui.enable(false); });
    // Cancel of the tab menu.
    onCommand(32855, [] {});
}

void CMainFrame::buildMenus()
{
    // The lambda reads recent_, bars_ and the two docks when it runs. Code that changes what it
    // shows has to call rebuildMenus() afterwards, as setRecentFiles() and adoptModulePanes() do.
    setDefaultMenu([](MdiFrame &f, QMenuBar *bar, QAction *) {
        auto &frame = static_cast<CMainFrame &>(f);
        QMenu *file = bar->addMenu(text(ids::StrMenuFile, "&File"));
        file->addAction(frame.action(ids::FileNew));
        file->addAction(frame.action(ids::FileOpen));
        file->addAction(frame.action(ids::OpenImageFolder));
        file->addSeparator();
        // Entry i uses the command FileMru1 + i, so these four command numbers must be
        // consecutive.
        for (int i = 0; i < frame.recent_.size() && i < 4; ++i)
            file->addAction(frame.action(ids::FileMru1 + quint32(i)));
        if (!frame.recent_.isEmpty())
            file->addSeparator();
        file->addAction(frame.action(ids::AppExit));

        QMenu *view = bar->addMenu(text(ids::StrMenuView, "&View"));
        view->addAction(frame.action(ids::FullScreen));
        QMenu *bars = view->addMenu(text(ids::StrMenuToolbars, "&Toolbars"));
        for (QToolBar *tb : frame.bars_)
            bars->addAction(tb->toggleViewAction());
        // The docks are null until adoptModulePanes() has run.
        if (frame.taskPane_)
            bars->addAction(frame.taskPane_->toggleViewAction());
        if (frame.outputBar_)
            bars->addAction(frame.outputBar_->toggleViewAction());
        bars->addSeparator();
        bars->addAction(frame.action(ids::Customize));
        view->addAction(frame.action(ids::ViewStatusBar));

        QMenu *scope = bar->addMenu(text(ids::StrMenuMicroscope, "&Microscope"));
        scope->addAction(frame.action(ids::MicroscopeReconnect));
        scope->addAction(frame.action(ids::MicroscopeConfigure));

        QMenu *tools = bar->addMenu(text(ids::StrMenuTools, "&Tools"));
        setMenuAnchor(tools->menuAction());
        QMenu *plugins = tools->addMenu(text(ids::StrMenuPlugins, "&Plugins"));
        plugins->addAction(frame.action(ids::Stagepilot));
        QMenu *skin = tools->addMenu(text(ids::StrMenuSkin, "S&kin"));
        for (quint32 id = 32838; id <= 32841; ++id)
            skin->addAction(frame.action(id));
        tools->addSeparator();
        tools->addAction(frame.action(ids::Preferences));

        QMenu *window = bar->addMenu(text(ids::StrMenuWindow, "&Window"));
        window->addAction(frame.action(ids::WindowList));

        QMenu *help = bar->addMenu(text(ids::StrMenuHelp, "&Help"));
        help->addAction(frame.action(ids::UserManual));
        help->addSeparator();
        help->addAction(frame.action(ids::AppAbout));
    });
}

void CMainFrame::addToolbarMenuButton(QToolBar *bar)
{
    // The customize button at the end of every toolbar.
    auto *button = new QToolButton(bar);
    button->setAutoRaise(true);
    button->setArrowType(Qt::DownArrow);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolTip(plainText(text(ids::StrCustomize, "Customize...")));
    auto *menu = new QMenu(button);
    // Filled anew on each opening, so the button on the first toolbar also lists those built after
    // it. clear() does not delete the toggle actions, because they belong to the toolbars.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        for (QToolBar *tb : bars_)
            menu->addAction(tb->toggleViewAction());
        menu->addSeparator();
        menu->addAction(action(ids::Customize));
    });
    button->setMenu(menu);
    button->setObjectName(QStringLiteral("customizeButton"));
    bar->addWidget(button);
}

void CMainFrame::buildToolBars()
{
    for (const ToolbarSpec &spec : kToolbars) {
        auto *bar = new QToolBar(text(spec.title), this);
        // saveState() and restoreState() recognise toolbars by object name, so the name must be
        // unique and stay the same between runs.
        bar->setObjectName(QStringLiteral("toolbar%1").arg(spec.resource));
        bar->setProperty("resourceId", spec.resource);
        bar->setIconSize(QSize(20, 20));
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        for (quint32 id : spec.buttons) {
            if (id == 0) {
                bar->addSeparator();
            } else if (id == ids::RealtimeBinary) {
                // Binary drops down to its threshold.
                auto *button = new QToolButton(bar);
                button->setDefaultAction(action(id));
                auto *menu = new QMenu(button);
                menu->setObjectName(QStringLiteral("menu177"));
                menu->addAction(action(ids::Threshold));
                button->setMenu(menu);
                button->setPopupMode(QToolButton::MenuButtonPopup);
                button->setAutoRaise(true);
                // addWidget() returns an action of its own rather than the command's, so the
                // command number is attached to it as data.
                bar->addWidget(button)->setData(id);
            } else {
                bar->addAction(action(id));
            }
        }
        addToolbarMenuButton(bar);
        bars_.append(bar);
    }
    // Camera, Logic and Realtime on the first row; Image Variant and Image
    // Measurement below.
    addToolBar(Qt::TopToolBarArea, bars_[0]);
    // From here on the position in kToolbars decides the row, with the break between the third and
    // fourth bar.
    addToolBar(Qt::TopToolBarArea, bars_[1]);
    addToolBar(Qt::TopToolBarArea, bars_[2]);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, bars_[3]);
    addToolBar(Qt::TopToolBarArea, bars_[4]);

    // Kept out of bars_ on purpose: toggleFullScreen() hides those bars and shows this one, and
    // the toolbar lists do not offer it.
    fullScreenBar_ = new QToolBar(plainText(text(ids::FullScreen, "Full Screen")), this);
    fullScreenBar_->setObjectName(QStringLiteral("fullScreenBar"));
    fullScreenBar_->addAction(action(ids::FullScreen));
    fullScreenBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    fullScreenBar_->setFloatable(true);
    addToolBar(Qt::TopToolBarArea, fullScreenBar_);
    fullScreenBar_->hide();
}

// Returns null if no toolbar has the number.
QToolBar *CMainFrame::toolBar(int resourceId) const
{
    for (QToolBar *b : bars_)
        if (b->property("resourceId").toInt() == resourceId)
            return b;
    return nullptr;
}

// Finds the docks the modules have added as direct children of the frame and fills any gap with an
// empty one, so both pointers are set afterwards. Call it before restoreWorkspace():
// restoreState() can only place docks that already exist, and the default layout is recorded here.
void CMainFrame::adoptModulePanes()
{
    for (QDockWidget *d : findChildren<QDockWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!taskPane_ && d->objectName() == QLatin1String("CTaskPaneCamera")) {
            taskPane_ = d;
        } else if (!outputBar_ && d->inherits("imaging::document::COutputBar")) {
            // The first match is kept. Like the toolbars, the dock needs an object name for its
            // place to be saved, so a nameless one gets one.
            outputBar_ = d;
            if (d->objectName().isEmpty())
                d->setObjectName(QStringLiteral("COutputBar"));
            // A dock that the module only created, without placing it, goes to the bottom; one
            // already placed stays where it is.
            if (dockWidgetArea(d) == Qt::NoDockWidgetArea)
                addDockWidget(Qt::BottomDockWidgetArea, d);
            resizeDocks({d}, {150}, Qt::Vertical);
        }
    }
    // Without the modules the panes are still there, empty.
    if (!taskPane_) {
        taskPane_ = new QDockWidget(text(ids::StrTaskPaneTitle, "Camera Control"), this);
        // This name marks the frame's own placeholder. retranslate() checks it to know whose title
        // it may change.
        taskPane_->setObjectName(QStringLiteral("pane32826"));
        taskPane_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
        auto *placeholder = new QWidget(taskPane_);
        placeholder->setMinimumWidth(220);
        taskPane_->setWidget(placeholder);
        addDockWidget(Qt::LeftDockWidgetArea, taskPane_);
    }
    if (!outputBar_) {
        outputBar_ = new QDockWidget(text(ids::StrOutputBarTitle, "Measurement results list"), this);
        outputBar_->setObjectName(QStringLiteral("pane32828"));
        outputBar_->setAllowedAreas(Qt::AllDockWidgetAreas);
        outputBar_->setWidget(new QListWidget(outputBar_));
        addDockWidget(Qt::BottomDockWidgetArea, outputBar_);
        resizeDocks({outputBar_}, {150}, Qt::Vertical);
    }
    // Taken once both docks are in place; "Reset All" in showCustomize() returns to it.
    defaultState_ = saveState();
    rebuildMenus();
}

void CMainFrame::buildStatusBar()
{
    setStatusPanes(kIndicators);
    // Starts at 1 because pane 0 belongs to the menu tips.
    for (int i = 1; i < paneCount(); ++i) {
        pane(i)->setText(QString());
        pane(i)->setContentsMargins(4, 0, 4, 0);
    }
    lockTimer_ = new QTimer(this);
    // The lock keys are polled, so a change shows after at most about 300 milliseconds. The direct
    // call below fills the panes without waiting for the first tick.
    lockTimer_->setInterval(300);
    connect(lockTimer_, &QTimer::timeout, this, &CMainFrame::updateLockPanes);
    lockTimer_->start();
    updateLockPanes();
}

void CMainFrame::updateLockPanes()
{
    bool caps = false, num = false, scroll = false;
#ifdef VIREON_LOCK_KEYS
    // Null when the program does not run on X11, for example under Wayland; all three locks then
    // count as off.
    if (auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        unsigned state = 0;
        if (Display *d = x11->display(); d && XkbGetIndicatorState(d, XkbUseCoreKbd, &state) == Success) {
            // The mask has caps in bit 0, num in bit 1 and scroll in bit 2. A state of 3 fills
            // panes 9 and 10 and leaves 11 blank.
            caps = state & 1;
            num = state & 2;
            scroll = state & 4;
        }
    }
#endif
    const bool on[] = {caps, num, scroll};
    for (int i = 0; i < 3; ++i) {
        const QString t = on[i] ? loadString(59137 + quint32(i)) : QString();
        // 9 is the position of the caps entry in kIndicators, with num and scroll after it; adding
        // a pane before them means changing it. The comparison avoids rewriting the pane on every
        // tick.
        if (paneText(9 + i) != t)
            setPaneText(9 + i, t);
    }
}

// Entering records the layout and hides everything but the full-screen bar; leaving puts the
// recorded layout back.
void CMainFrame::toggleFullScreen()
{
    if (!fullScreen_) {
        // Must come before anything is hidden, or leaving would restore a bare window.
        stateBeforeFullScreen_ = saveState();
        statusBeforeFullScreen_ = statusBar()->isVisible();
        for (QToolBar *b : bars_)
            b->hide();
        if (taskPane_)
            taskPane_->hide();
        if (outputBar_)
            outputBar_->hide();
        statusBar()->hide();
        // The choice is read only on entering, so a change in the preferences takes effect the
        // next time.
        menuBar()->setVisible(keepMenuInFullScreen_);
        fullScreenBar_->show();
        fullScreen_ = true;
        showFullScreen();
    } else {
        fullScreen_ = false;
        fullScreenBar_->hide();
        menuBar()->show();
        showNormal();
        restoreState(stateBeforeFullScreen_);
        // saveState() covers toolbars and docks but not the status bar, so its visibility is
        // remembered separately.
        statusBar()->setVisible(statusBeforeFullScreen_);
    }
}

namespace {
// A static inside a function is built on first use, so the folder can be set at any time, even
// during start-up.
QString &programFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

void CMainFrame::setProgramFolder(const QString &folder)
{
    programFolderOverride() = folder;
}

// The override wins if it is not empty; setting an empty folder returns to the directory of the
// executable.
QString CMainFrame::programFolder()
{
    return programFolderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : programFolderOverride();
}

QString CMainFrame::stagepilotPath()
{
    return QDir(programFolder()).filePath(QStringLiteral("stagepilot"));
}

// Shows the system's text for an errno value, with the path below it if there is one. strerror()
// answers in the local encoding, hence the conversion.
void CMainFrame::showSystemError(int error, const QString &path)
{
    QString msg = QString::fromLocal8Bit(std::strerror(error));
    if (!path.isEmpty())
        msg += QStringLiteral("\n\n") + QDir::toNativeSeparators(path);
    QMessageBox::critical(this, text(ids::StrError, "Error"), msg);
}

// Checks the cases in turn so that each gets its own message: file missing, file not executable,
// start failed. Returns true only if the process was started.
bool CMainFrame::startStagepilot()
{
    const QString program = stagepilotPath();
    QFileInfo fi(program);
    if (!fi.exists()) {
        QMessageBox::critical(this, text(ids::StrError, "Error"),
                              text(ids::StrStagepilotMissing).arg(QDir::toNativeSeparators(program)));
        return false;
    }
    if (!fi.isExecutable()) {
        showSystemError(EACCES, program);
        return false;
    }
    // An argument list, never a shell line: the program's own folder as its
    // working folder, nothing passed.
    if (!QProcess::startDetached(program, {}, fi.absolutePath())) {
        QMessageBox::critical(this, text(ids::StrError, "Error"),
                              text(ids::StrProgramNotStarted).arg(QDir::toNativeSeparators(program)));
        return false;
    }
    return true;
}

bool CMainFrame::openImageFolder()
{
    const QString folder = AppSettings::instance().general.storage;
    // mkpath() also succeeds when the folder already exists, so the warning appears only for an
    // empty setting or a folder that cannot be made.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        QMessageBox::warning(this, QStringLiteral("Vireon 9.0"),
                             text(ids::StrCantCreateDir) + QDir::toNativeSeparators(folder));
        return false;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    return true;
}

void CMainFrame::openUserManual()
{
    // 2052 is 4 + 2 * 1024, simplified Chinese. Other languages get the English manual.
    const bool chinese = AppSettings::instance().general.langId == 2052;
    const QString file = QDir(programFolder())
                             .filePath(chinese ? QStringLiteral("User Manual_CHS.pdf")
                                               : QStringLiteral("User Manual_EN.pdf"));
    if (!QFileInfo::exists(file)) {
        showSystemError(ENOENT, file);
        return;
    }
    // openUrl() reports only success or failure, with no reason, so a general input/output error
    // is shown.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        showSystemError(EIO, file);
}

void CMainFrame::showCustomize()
{
    QDialog dlg(this);
    dlg.setWindowTitle(plainText(text(ids::StrCustomize, "Customize...")));
    auto *layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(text(ids::StrShowToolbars, "Toolbars:"), &dlg));
    for (QToolBar *tb : bars_) {
        auto *box = new QCheckBox(tb->windowTitle(), &dlg);
        box->setChecked(tb->isVisible());
        // Each tick takes effect at once, so closing the dialog undoes nothing.
        connect(box, &QCheckBox::toggled, tb, &QWidget::setVisible);
        layout->addWidget(box);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    QPushButton *reset = buttons->addButton(text(ids::StrResetToolbars, "Reset All"), QDialogButtonBox::ResetRole);
    connect(reset, &QPushButton::clicked, &dlg, [this, &dlg] {
        // Also puts the docks back, not just the toolbars. The dialog closes afterwards because
        // its boxes no longer show the real state.
        restoreState(defaultState_);
        for (QToolBar *tb : bars_)
            tb->show();
        dlg.accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    dlg.exec();
}

void CMainFrame::showWindowList()
{
    QDialog dlg(this);
    dlg.setWindowTitle(plainText(text(ids::WindowList, "Window List")));
    auto *layout = new QVBoxLayout(&dlg);
    auto *list = new QListWidget(&dlg);
    // The list is filled from this one snapshot, so a row number is also an index into it.
    const auto windows = mdiArea()->subWindowList();
    for (QMdiSubWindow *w : windows)
        list->addItem(w->windowTitle());
    if (QMdiSubWindow *cur = mdiArea()->currentSubWindow())
        list->setCurrentRow(int(windows.indexOf(cur)));
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(&dlg);
    QPushButton *activate = buttons->addButton(text(ids::StrActivate, "&Activate"), QDialogButtonBox::AcceptRole);
    QPushButton *close = buttons->addButton(text(ids::StrClose, "&Close"), QDialogButtonBox::RejectRole);
    Q_UNUSED(close);
    connect(activate, &QPushButton::clicked, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
    layout->addWidget(buttons);
    // With no windows open the row is -1, and accepting changes nothing.
    if (dlg.exec() == QDialog::Accepted && list->currentRow() >= 0)
        mdiArea()->setActiveSubWindow(windows.value(list->currentRow()));
}

// Writes the layout, the window geometry and the task pane's groups to the profile. Does nothing
// without a profile.
void CMainFrame::saveWorkspace()
{
    auto *hive = AppSettings::instance().profile();
    if (!hive)
        return;
    // Leaves full screen first; otherwise the hidden bars would be saved as the normal layout.
    if (fullScreen_)
        toggleFullScreen();
    const QByteArray state = saveState();
    const QByteArray geometry = saveGeometry();
    hive->setValue(kWorkspaceKey, "MainFrameState", platform::registry::Binary(state.begin(), state.end()));
    hive->setValue(kWorkspaceKey, "MainFrameGeometry",
                   platform::registry::Binary(geometry.begin(), geometry.end()));
    // The module hooks may be unset, so each is tested before it is called. Without this one, the
    // groups saved earlier stay untouched.
    if (COptiqApp *app = COptiqApp::instance(); app && app->modules().taskPaneGroups) {
        const QByteArray groups = app->modules().taskPaneGroups();
        hive->setValue(kTaskPaneKey, "Collapse", platform::registry::Binary(groups.begin(), groups.end()));
    }
    hive->save();
}

void CMainFrame::restoreWorkspace()
{
    auto *hive = AppSettings::instance().profile();
    if (!hive)
        return;
    const auto state = hive->binary(kWorkspaceKey, "MainFrameState");
    const auto geometry = hive->binary(kWorkspaceKey, "MainFrameGeometry");
    // The window gets its size before the bars and docks are arranged in it. Each value is
    // optional: a missing one leaves that part as create() built it.
    if (!geometry.empty())
        restoreGeometry(QByteArray(reinterpret_cast<const char *>(geometry.data()), qsizetype(geometry.size())));
    if (!state.empty())
        restoreState(QByteArray(reinterpret_cast<const char *>(state.data()), qsizetype(state.size())));
    const auto groups = hive->binary(kTaskPaneKey, "Collapse");
    if (COptiqApp *app = COptiqApp::instance(); app && app->modules().setTaskPaneGroups && !groups.empty())
        app->modules().setTaskPaneGroups(
            QByteArray(reinterpret_cast<const char *>(groups.data()), qsizetype(groups.size())));
    // restoreState() also sets the visibility of this bar, which belongs to full-screen mode only.
    fullScreenBar_->hide();
}

void CMainFrame::setRecentFiles(const QStringList &files)
{
    if (files == recent_)
        return;
    // Keeps four at most, the number the File menu shows.
    recent_ = files.mid(0, 4);
    rebuildMenus();
}

// Runs the dialog and, on OK, takes over its copies, asks about a restart if the language changed
// and passes the still size to the camera. Returns false on Cancel, with the settings unchanged.
bool CMainFrame::showPreferences(int page)
{
    COptiqApp *app = COptiqApp::instance();
    std::vector<QSize> sizes;
    bool cameraOpen = false;
    // The hook fills the sizes and reports whether a camera is open. Without it the dialog behaves
    // as if there were no camera.
    if (app && app->modules().stillSizes)
        cameraOpen = app->modules().stillSizes(sizes);
    AppSettings &s = AppSettings::instance();
    CDlgPreferences dlg(s, sizes, cameraOpen, this);
    dlg.setPage(page < 0 ? lastPreferencesPage_ : page);
    const bool ok = dlg.exec() == QDialog::Accepted;
    // Remembered after Cancel too, so the dialog reopens on the page last seen.
    lastPreferencesPage_ = dlg.page();
    if (!ok)
        return false;

    // Compares with the language the program is running in, not the stored one. If it runs in 1033
    // while 2052 is stored from an earlier visit, OK asks again, and choosing 1033 again asks
    // nothing.
    const uint16_t inForce =
        app ? makeLangId(app->language().primary, app->language().sub) : s.general.langId;
    s.general = dlg.general;
    if (s.general.langId != inForce) {
        QMessageBox ask(QMessageBox::Information, text(ids::StrWarning, "Warning"), text(ids::StrRestartQuestion),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        if (ask.exec() == QMessageBox::Ok && app) {
            app->setRestartFlag(true);
            // Queued so that the window closes only after this function has returned; the camera
            // settings below are stored before then.
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        }
    }
    keepMenuInFullScreen_ = s.general.enableFullScreenMainMenu;
    s.camera = dlg.camera;
    if (cameraOpen && app && app->modules().setStillSize)
        app->modules().setStillSize(s.camera.stillWidth, s.camera.stillHeight);
    return true;
}

// Renews the texts after a change of language. Dock titles are changed only on the frame's own
// placeholders; a module's dock is left alone.
void CMainFrame::retranslate()
{
    actions().retranslate();
    for (const ToolbarSpec &spec : kToolbars)
        if (QToolBar *b = toolBar(spec.resource))
            b->setWindowTitle(text(spec.title));
    if (taskPane_ && taskPane_->objectName() == QLatin1String("pane32826"))
        taskPane_->setWindowTitle(text(ids::StrTaskPaneTitle, "Camera Control"));
    if (outputBar_ && outputBar_->objectName() == QLatin1String("pane32828"))
        outputBar_->setWindowTitle(text(ids::StrOutputBarTitle, "Measurement results list"));
    rebuildMenus();
}

// If a document refuses to close, the event is ignored: the window stays open and no layout is
// saved.
void CMainFrame::closeEvent(QCloseEvent *event)
{
    // Documents first (an image with changes asks to be saved), then the layout.
    if (!closeAllDocuments()) {
        event->ignore();
        return;
    }
    saveWorkspace();
    QMainWindow::closeEvent(event);
}

bool CMainFrame::event(QEvent *e)
{
    // The measurement code sends the results refresh to the frame; the
    // results bar does the work.
    if (asMessage(e, msg::ResultsRefresh)) {
        // Delivered directly, so the results bar has handled it before this returns. The message
        // counts as handled even if there is no bar to receive it.
        if (outputBar_ && outputBar_->widget())
            QCoreApplication::sendEvent(outputBar_->widget(), e);
        return true;
    }
    return MdiFrame::event(e);
}

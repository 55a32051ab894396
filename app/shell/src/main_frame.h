#pragma once
// CMainFrame: Vireon's main window. Menus, the five toolbars, the camera
// task pane, the results bar, the twelve status panes and the commands that
// belong to no document.

#include "platform/ui/mdiframe.h"

#include <QByteArray>
#include <QString>

class QDockWidget;
class QToolBar;
class QTimer;
class QUrl;

class CMainFrame : public platform::ui::MdiFrame {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // Builds menus, bars and panes; false when that failed.
    bool create();

    QToolBar *toolBar(int resourceId) const;
    QDockWidget *taskPane() const { return taskPane_; }
    QDockWidget *outputBar() const { return outputBar_; }
    // Takes the modules' camera task pane (a dock named "CTaskPaneCamera")
    // and results bar (a COutputBar); makes empty ones where they are missing.
    void adoptModulePanes();

    // Full screen: whether the menu bar stays (bEnableFullScreenMainMenu).
    void setFullScreenMainMenu(bool keep) { keepMenuInFullScreen_ = keep; }
    bool isInFullScreen() const { return fullScreen_; }
    void toggleFullScreen();

    // Toolbar and pane layout kept in the settings hive.
    void saveWorkspace();
    void restoreWorkspace();

    // The Stagepilot program next to this one.
    static QString stagepilotPath();
    // Where the program's companions are looked for (default: its own folder).
    static void setProgramFolder(const QString &folder);
    static QString programFolder();
    // Starts it; false (after telling the user why) when it cannot.
    bool startStagepilot();
    bool openImageFolder();
    void openUserManual();

    // Shows a system error text (errno value) with the path concerned.
    void showSystemError(int error, const QString &path);

    // The image files shown at the end of the File menu (57616-57619).
    void setRecentFiles(const QStringList &files);
    const QStringList &recentFiles() const { return recent_; }

    // The preferences sheet at a page (-1: the page shown last); true on OK.
    bool showPreferences(int page = -1);
    int lastPreferencesPage() const { return lastPreferencesPage_; }

    // Opens dropped image files (BMP, JPEG) as image documents; the count opened.
    int openDroppedFiles(const QList<QUrl> &urls);

    // Texts after a language change.
    void retranslate();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    void buildMenus();
    void buildToolBars();
    void buildStatusBar();
    void registerCommands();
    void updateLockPanes();
    void showCustomize();
    void showWindowList();
    void addToolbarMenuButton(QToolBar *bar);

    struct BarSpec;
    QList<QToolBar *> bars_;
    QDockWidget *taskPane_ = nullptr;
    QDockWidget *outputBar_ = nullptr;
    QToolBar *fullScreenBar_ = nullptr;
    QTimer *lockTimer_ = nullptr;
    bool keepMenuInFullScreen_ = true;
    bool fullScreen_ = false;
    QByteArray stateBeforeFullScreen_;
    bool statusBeforeFullScreen_ = true;
    QByteArray defaultState_;
    QStringList recent_;
    int lastPreferencesPage_ = 0;
};

#pragma once
// COptiqApp: brings Vireon up (single instance, splash, settings, language,
// imaging library, database, main window, one live document) and down
// (general settings saved, restart after a language change).

#include "language_table.h"
#include "platform/ui/commands.h"

#include <QApplication>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace platform::ui {
class DocTemplate;
class Document;
}
class CMainFrame;
class QTranslator;
class SingleInstance;
class SplashScreen;

// What the other modules plug into the shell; each may be empty.
struct AppModules {
    // Each adds its document template (and its panes) to the frame: the
    // image template (208) first, then the live template (207).
    std::function<void(CMainFrame &)> installImage;
    std::function<void(CMainFrame &)> installLive;
    // A new live document (start-up, "New preview"); default: template 207.
    std::function<platform::ui::Document *()> openLiveDocument;
    // Whether a live document is open; default: template 207 has one.
    std::function<bool()> liveDocumentOpen;
    // File > Open; default: template 208, or the open document of that path.
    std::function<platform::ui::Document *(const QString &)> openImageFile;
    // Run on the start-up thread; false from the imaging step is reported.
    std::function<bool()> loadImagingLibrary;
    std::function<void()> openDatabase;
    // The open camera's still sizes (false: no camera open; an empty list:
    // it has none) and handing it a new still size (Preferences).
    std::function<bool(std::vector<QSize> &)> stillSizes;
    std::function<void(int width, int height)> setStillSize;
    // The camera task pane's expanded groups, one byte each (1 = expanded).
    std::function<QByteArray()> taskPaneGroups;
    std::function<void(const QByteArray &)> setTaskPaneGroups;
};

struct AppOptions {
    bool singleInstance = true;
    bool showSplash = true;
    bool openLiveDocument = true;
    // Pauses of the slow start-up steps, so the splash can be read.
    int settingsPauseMs = 300;
    int languagePauseMs = 200;
    QString instanceName = QStringLiteral("{e95c3924-8172-4762-a50e-e28f603f605e}");
    QString splashFile; // default: splash9.bmp next to the program
    // Shows start-up messages (second instance, damaged settings); a message box when empty.
    std::function<void(const QString &title, const QString &text)> message;
};

class COptiqApp : public QApplication, public platform::ui::CommandTarget {
    Q_OBJECT
public:
    COptiqApp(int &argc, char **argv);
    ~COptiqApp() override;

    static COptiqApp *instance();
    static QString applicationName9() { return QStringLiteral("Vireon 9.0"); }
    static QString versionText() { return QStringLiteral("v9.3.0.421"); }
    static QString buildDate() { return QStringLiteral("Apr 21 2016"); }

    void setModules(AppModules modules) { modules_ = std::move(modules); }
    const AppModules &modules() const { return modules_; }
    void setOptions(AppOptions options) { options_ = std::move(options); }

    // True when the program is to run; false ends it at once.
    bool initInstance();
    // Saves the general settings, frees what start-up loaded, restarts when asked.
    int exitInstance(int code);
    // Runs initInstance, the event loop and exitInstance.
    int run();
    // Asks the documents; then keeps the layout.
    bool saveAllModified();

    CMainFrame *mainFrame() const { return frame_; }
    platform::ui::DocTemplate *liveTemplate() const { return live_; }
    platform::ui::DocTemplate *imageTemplate() const { return image_; }
    const LanguageRow &language() const { return *language_; }
    // Set when the language changed; read at exit.
    void setRestartFlag(bool on) { restart_ = on; }
    bool restartFlag() const { return restart_; }
    // The arguments parsed at start (kept, never acted on).
    QStringList commandLineFiles() const { return files_; }
    SplashScreen *splash() const;
    bool restartRequested() const { return restarted_; }

    // Loads the language of the row: the pack's strings, Qt's own dialog
    // texts, right-to-left for Arabic. Public for tests.
    void applyLanguage(const LanguageRow &row);

    // File > Open: a dialog, then openImageFile.
    void onFileOpen();
    platform::ui::Document *openImageFile(const QString &path);
    void onFileNew();
    platform::ui::Document *openLiveDocument();
    void onAppAbout();

private:
    void registerCommands();
    void progress(quint32 stringId, int percent);
    bool runStartupSteps();
    void destroySplash();
    void watchQuitSignals();
    void parseCommandLine();
    void loadRecentFiles();
    void addRecentFile(const QString &path);
    void rebuildRecentMenu();

    AppModules modules_;
    AppOptions options_;
    std::unique_ptr<SingleInstance> instance_;
    QPointer<SplashScreen> splash_;
    CMainFrame *frame_ = nullptr;
    platform::ui::DocTemplate *live_ = nullptr;
    platform::ui::DocTemplate *image_ = nullptr;
    const LanguageRow *language_ = nullptr;
    std::unique_ptr<QTranslator> qtTranslator_;
    bool restart_ = false;
    bool restarted_ = false;
    bool imagingOk_ = true;
    bool quitRequested_ = false;
    QStringList files_;
    QStringList recent_;
};

#pragma once
// CDlgPreferences: the settings that are not on the camera pane (full-screen
// menu, still capture, images folder, interface language). Works on copies
// of both parts of AppSettings; nothing reaches the record before OK.

#include "app/settings.h"

#include <QDialog>
#include <QSize>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QStackedWidget;

class CDlgPreferences : public QDialog {
    Q_OBJECT
public:
    enum Page { InterfacePage = 0, CapturePage = 1, StoragePage = 2, LanguagePage = 3 };

    // stillSizes: the open camera's still sizes; empty when there is no camera
    // or it reports none (the list then says "Unsupported").
    CDlgPreferences(const AppSettings &settings, std::vector<QSize> stillSizes, bool cameraOpen,
                    QWidget *parent = nullptr);

    void setPage(int page);
    int page() const;

    // The copies, as the pages left them (after accept()).
    AppGeneralSettings general;
    AppCameraSettings camera;

    // Test hook: the folder browser (default: the system's).
    std::function<QString(QWidget *, const QString &)> browseFolder;

    QComboBox *sizeList() const { return sizes_; }
    QComboBox *typeList() const { return types_; }
    QListWidget *languageList() const { return languages_; }
    QLineEdit *folderEdit() const { return folder_; }
    QCheckBox *fullScreenMenuBox() const { return fullScreenMenu_; }
    QCheckBox *donePromptBox() const { return donePrompt_; }

    void accept() override;

private:
    QWidget *makeInterfacePage();
    QWidget *makeCapturePage();
    QWidget *makeStoragePage();
    QWidget *makeLanguagePage();

    std::vector<QSize> stillSizes_;
    bool cameraOpen_;
    QListWidget *nav_ = nullptr;
    QStackedWidget *pages_ = nullptr;
    QCheckBox *fullScreenMenu_ = nullptr;
    QComboBox *sizes_ = nullptr;
    QComboBox *types_ = nullptr;
    QCheckBox *donePrompt_ = nullptr;
    QLineEdit *folder_ = nullptr;
    QListWidget *languages_ = nullptr;
};

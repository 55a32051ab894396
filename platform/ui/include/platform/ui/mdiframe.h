#pragma once
// The main MDI frame: a QMainWindow around a tabbed QMdiArea, the owner of
// the command actions, the command router and the idle update timer, the
// document templates and the status bar panes.

#include "platform/ui/commands.h"
#include "platform/ui/document.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <vector>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QTimer;

namespace platform::ui {

// Marks a menu of the default menu bar as the place in front of which a
// document type's menus are inserted.
void setMenuAnchor(QAction *menuAction);

class MdiFrame : public QMainWindow, public CommandTarget {
    Q_OBJECT
public:
    explicit MdiFrame(QWidget *parent = nullptr);
    ~MdiFrame() override;

    // The program's main frame (the first one made and still alive), or null.
    static MdiFrame *instance();

    QMdiArea *mdiArea() const { return mdi_; }
    CommandActions &actions() { return *actions_; }
    QAction *action(CommandId id) { return actions_->action(id); }

    // Routing: active view, its document, its child frame, the targets added
    // here (panes) in order, the frame, the application target.
    CommandChain commandChain() const;
    bool dispatchCommand(CommandId id);
    CommandUi queryCommand(CommandId id) const;
    void addCommandTarget(CommandTarget *target);
    void removeCommandTarget(CommandTarget *target);
    void setAppTarget(CommandTarget *target) { app_ = target; }

    // The idle update: runs every update handler for every action now.
    void updateCommandUi();
    void setIdleInterval(int ms);

    // Templates (the frame does not own them unless they are its children).
    void addDocTemplate(DocTemplate *t);
    const QList<DocTemplate *> &docTemplates() const { return templates_; }
    QList<Document *> documents() const;
    // The open document with this path (compared as canonical paths), or null.
    Document *findDocument(const QString &path) const;
    void activateDocument(Document *doc);
    // Used by templates: shows a new child frame in the MDI area.
    void addChildFrame(ChildFrame *frame, bool makeVisible = true);

    ChildFrame *activeChildFrame() const;
    View *activeView() const;
    Document *activeDocument() const;

    // Menus: the default builder makes the menu bar shown with no document;
    // the active document's template adds its menus in front of insertBefore.
    void setDefaultMenu(MenuBuilder builder);
    void setDefaultAccelerators(AcceleratorTable table);
    void rebuildMenus();

    // Status bar panes: indicator numbers in pane order; pane 0 stretches and
    // shows menu tips.
    void setStatusPanes(const std::vector<CommandId> &indicators);
    int paneCount() const { return int(panes_.size()); }
    int paneIndex(CommandId indicator) const;
    // Sets the text and makes the pane as wide as the text.
    void setPaneText(int index, const QString &text);
    QString paneText(int index) const;
    QLabel *pane(int index) const;

    // Asks every document to close; false when one refused.
    bool closeAllDocuments();

signals:
    void activeDocumentChanged(platform::ui::Document *document);
    void activeViewChanged(platform::ui::View *view);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void subWindowActivated(QMdiSubWindow *w);
    void applyMenusFor(DocTemplate *t);

    QMdiArea *mdi_;
    CommandActions *actions_;
    QTimer *idle_;
    std::vector<CommandTarget *> targets_;
    CommandTarget *app_ = nullptr;
    QList<DocTemplate *> templates_;
    MenuBuilder defaultMenu_;
    AcceleratorTable defaultAccelerators_;
    QPointer<DocTemplate> menuTemplate_;
    bool menusBuilt_ = false;
    std::vector<QLabel *> panes_;
    std::vector<CommandId> indicators_;
    // A frame being destroyed is only a QMdiSubWindow any more.
    QPointer<QMdiSubWindow> lastActive_;
};

} // namespace platform::ui

#pragma once
// The MDI document/view skeleton: a document template makes a document, its
// child frame and its view; documents and views are command targets. Live
// and image documents subclass Document and View.
//
// Ownership: the template owns its documents (QObject children); a child
// frame owns its view (widget parent). Closing the last frame of a document
// closes the document (after saveModified() agreed) and deletes it.

#include "platform/ui/commands.h"

#include <QList>
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QMenuBar;
class QAction;

namespace platform::ui {

class ChildFrame;
class DocTemplate;
class MdiFrame;
class View;

class Document : public QObject, public CommandTarget {
    Q_OBJECT
public:
    explicit Document(QObject *parent = nullptr);
    ~Document() override;

    DocTemplate *docTemplate() const { return template_; }
    QString title() const { return title_; }
    void setTitle(const QString &title);
    QString pathName() const { return path_; }
    // Sets the path and, when setTitle, the title to the file's name.
    void setPathName(const QString &path, bool setTitle = true);
    bool isModified() const { return modified_; }
    void setModifiedFlag(bool modified = true);

    const QList<View *> &views() const { return views_; }
    View *firstView() const { return views_.isEmpty() ? nullptr : views_.first(); }
    void updateAllViews(View *sender, long hint = 0, QObject *hintObject = nullptr);

    // Called by the template after the frame and view exist; false cancels
    // the new document (its frame is destroyed again).
    virtual bool onNewDocument();
    virtual bool onOpenDocument(const QString &path);
    virtual bool onSaveDocument(const QString &path);
    // Closes every frame and deletes the document (later, from the event loop).
    virtual void onCloseDocument();
    // Asked before the document closes: true to go on. The default asks to save
    // a modified document and saves it to its path on Yes.
    virtual bool saveModified();
    // A frame of this document is about to close.
    virtual bool canCloseFrame(ChildFrame *frame);
    bool isClosing() const { return closing_; }

signals:
    void titleChanged(const QString &title);
    void modifiedChanged(bool modified);
    void aboutToClose(platform::ui::Document *document);

private:
    friend class View;
    friend class DocTemplate;
    DocTemplate *template_ = nullptr;
    QString title_;
    QString path_;
    bool modified_ = false;
    bool closing_ = false;
    QList<View *> views_;
};

class View : public QWidget, public CommandTarget {
    Q_OBJECT
public:
    explicit View(Document *document, QWidget *parent = nullptr);
    ~View() override;

    Document *document() const { return document_; }
    ChildFrame *childFrame() const;

    // Both the update handlers and the view update are called onUpdate.
    using CommandTarget::onUpdate;

    // First update after the frame is shown; default calls onUpdate.
    virtual void onInitialUpdate();
    // Called by Document::updateAllViews for every view but the sender.
    virtual void onUpdate(View *sender, long hint, QObject *hintObject);
    // The view's frame became (or stopped being) the active MDI child.
    virtual void onActivateView(bool activate);

private:
    QPointer<Document> document_;
};

class ChildFrame : public QMdiSubWindow, public CommandTarget {
    Q_OBJECT
public:
    explicit ChildFrame(QWidget *parent = nullptr);
    ~ChildFrame() override;

    View *view() const;
    void setView(View *view);
    Document *document() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void followTitle();
};

// Builds a document type's menus into the frame's menu bar; insertBefore is
// the menu action that the document menus go in front of (Tools).
using MenuBuilder = std::function<void(MdiFrame &frame, QMenuBar *bar, QAction *insertBefore)>;

class DocTemplate : public QObject {
    Q_OBJECT
public:
    using DocumentFactory = std::function<Document *()>;
    using ViewFactory = std::function<View *(Document *)>;
    using FrameFactory = std::function<ChildFrame *(Document *)>;

    DocTemplate(quint32 resourceId, DocumentFactory makeDocument, ViewFactory makeView,
                FrameFactory makeFrame = {}, QObject *parent = nullptr);
    ~DocTemplate() override;

    quint32 resourceId() const { return resourceId_; }
    MdiFrame *frame() const { return frame_; }
    QList<Document *> documents() const;

    // A new document (empty path) or the file at path; null when the document
    // refused (onNewDocument/onOpenDocument returned false).
    Document *openDocumentFile(const QString &path, bool makeVisible = true);
    // Asks every document (saveModified) and closes them; false when one refused.
    bool closeAllDocuments(bool askToSave = true);

    // Menus and accelerators used while one of this template's documents is active.
    void setMenuBuilder(MenuBuilder builder) { menu_ = std::move(builder); }
    const MenuBuilder &menuBuilder() const { return menu_; }
    void setAccelerators(AcceleratorTable table) { accelerators_ = std::move(table); }
    const AcceleratorTable &accelerators() const { return accelerators_; }
    // The title a new document gets ("Untitled" unless set).
    void setNewTitle(QString title) { newTitle_ = std::move(title); }

private:
    friend class MdiFrame;
    quint32 resourceId_;
    DocumentFactory makeDocument_;
    ViewFactory makeView_;
    FrameFactory makeFrame_;
    MenuBuilder menu_;
    AcceleratorTable accelerators_;
    QString newTitle_;
    MdiFrame *frame_ = nullptr;
    int untitledCount_ = 0;
};

} // namespace platform::ui

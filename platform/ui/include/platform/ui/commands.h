#pragma once
// Numbered commands. A command is the resource number of a menu item,
// toolbar button or accelerator. Documents, views, frames, panes and the
// application are command targets: each registers the handlers of its own
// commands and update handlers that enable, check or rename them. A command
// is routed along a chain of targets (active view, its document, its child
// frame, the panes, the main frame, the application); the first target with a
// handler runs it. Updates run on an idle timer and before a menu opens: the
// first target with an update handler decides; with none, the command is
// enabled exactly when some target handles it.

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

class QAction;
class QIcon;
class QWidget;

namespace platform::ui {

using CommandId = quint32;

// What an update handler sets for one command (the framework's CCmdUI).
class CommandUi {
public:
    explicit CommandUi(CommandId id) : id_(id) {}
    CommandId id() const { return id_; }
    void enable(bool on = true) { enabled_ = on; }
    void setCheck(bool on = true) { checked_ = on; }
    // Radio-style check; shown like a check here.
    void setRadio(bool on = true) { checked_ = on; }
    void setText(const QString &text) { text_ = text; }

    bool enabled() const { return enabled_; }
    std::optional<bool> checked() const { return checked_; }
    std::optional<QString> text() const { return text_; }

private:
    CommandId id_;
    bool enabled_ = true;
    std::optional<bool> checked_;
    std::optional<QString> text_;
};

class CommandTarget {
public:
    using Handler = std::function<void()>;
    using RangeHandler = std::function<void(CommandId)>;
    using UpdateHandler = std::function<void(CommandUi &)>;

    virtual ~CommandTarget() = default;

    void onCommand(CommandId id, Handler handler);
    void onCommandRange(CommandId first, CommandId last, RangeHandler handler);
    void onUpdate(CommandId id, UpdateHandler handler);
    void onUpdateRange(CommandId first, CommandId last, UpdateHandler handler);

    bool handlesCommand(CommandId id) const;
    bool handlesUpdate(CommandId id) const;

    // Runs this target's handler; false when it has none.
    virtual bool executeCommand(CommandId id);
    // Runs this target's update handler; false when it has none.
    virtual bool updateCommand(CommandUi &ui);

private:
    struct Range {
        CommandId first, last;
        RangeHandler handler;
    };
    struct UpdateRange {
        CommandId first, last;
        UpdateHandler handler;
    };
    std::map<CommandId, Handler> handlers_;
    std::vector<Range> ranges_;
    std::map<CommandId, UpdateHandler> updates_;
    std::vector<UpdateRange> updateRanges_;
};

using CommandChain = std::vector<CommandTarget *>;

// Runs the command on the first target of the chain that handles it.
bool routeCommand(std::span<CommandTarget *const> chain, CommandId id);
// Fills ui for the command as the chain decides.
void routeUpdate(std::span<CommandTarget *const> chain, CommandUi &ui);

// One accelerator: keys -> command.
struct Accelerator {
    QKeySequence keys;
    CommandId id;
};
using AcceleratorTable = std::vector<Accelerator>;

// The QAction of each command number, created on first use with the text of
// the string of the same number (the part before a tab; the shortcut comes
// from the accelerator tables). Triggering an action asks the dispatcher.
class CommandActions : public QObject {
    Q_OBJECT
public:
    explicit CommandActions(QWidget *owner);

    QAction *action(CommandId id);
    QAction *find(CommandId id) const;
    const std::map<CommandId, QAction *> &all() const { return actions_; }

    void setDispatcher(std::function<bool(CommandId)> dispatch) { dispatch_ = std::move(dispatch); }
    // Icons shown on toolbars; the factory is asked when an action is made.
    void setIconProvider(std::function<QIcon(CommandId)> provider);
    // Replaces every action's shortcut: the keys of `table` (first entry per command wins).
    void applyAccelerators(const AcceleratorTable &table);
    // Texts again from the string table (after a language change).
    void retranslate();
    // Asks `update` for every action and applies the result.
    void updateAll(const std::function<void(CommandUi &)> &update);

signals:
    void commandTriggered(quint32 id);

private:
    void applyText(QAction *a, CommandId id);

    QWidget *owner_;
    std::map<CommandId, QAction *> actions_;
    std::function<bool(CommandId)> dispatch_;
    std::function<QIcon(CommandId)> icons_;
};

} // namespace platform::ui

#include "platform/ui/commands.h"

#include "platform/ui/strings.h"

#include <QAction>
#include <QIcon>
#include <QWidget>

namespace platform::ui {

void CommandTarget::onCommand(CommandId id, Handler handler)
{
    handlers_[id] = std::move(handler);
}

void CommandTarget::onCommandRange(CommandId first, CommandId last, RangeHandler handler)
{
    ranges_.push_back({first, last, std::move(handler)});
}

void CommandTarget::onUpdate(CommandId id, UpdateHandler handler)
{
    updates_[id] = std::move(handler);
}

void CommandTarget::onUpdateRange(CommandId first, CommandId last, UpdateHandler handler)
{
    updateRanges_.push_back({first, last, std::move(handler)});
}

bool CommandTarget::handlesCommand(CommandId id) const
{
    if (handlers_.count(id))
        return true;
    for (const auto &r : ranges_)
        if (id >= r.first && id <= r.last)
            return true;
    return false;
}

bool CommandTarget::handlesUpdate(CommandId id) const
{
    if (updates_.count(id))
        return true;
    for (const auto &r : updateRanges_)
        if (id >= r.first && id <= r.last)
            return true;
    return false;
}

bool CommandTarget::executeCommand(CommandId id)
{
    if (auto it = handlers_.find(id); it != handlers_.end()) {
        // Copy: the handler may replace its own registration.
        Handler h = it->second;
        h();
        return true;
    }
    for (const auto &r : ranges_) {
        if (id >= r.first && id <= r.last) {
            RangeHandler h = r.handler;
            h(id);
            return true;
        }
    }
    return false;
}

bool CommandTarget::updateCommand(CommandUi &ui)
{
    if (auto it = updates_.find(ui.id()); it != updates_.end()) {
        it->second(ui);
        return true;
    }
    for (const auto &r : updateRanges_) {
        if (ui.id() >= r.first && ui.id() <= r.last) {
            r.handler(ui);
            return true;
        }
    }
    return false;
}

bool routeCommand(std::span<CommandTarget *const> chain, CommandId id)
{
    for (CommandTarget *t : chain)
        if (t && t->executeCommand(id))
            return true;
    return false;
}

void routeUpdate(std::span<CommandTarget *const> chain, CommandUi &ui)
{
    for (CommandTarget *t : chain)
        if (t && t->updateCommand(ui))
            return;
    bool handled = false;
    for (CommandTarget *t : chain)
        if (t && t->handlesCommand(ui.id())) {
            handled = true;
            break;
        }
    ui.enable(handled);
}

CommandActions::CommandActions(QWidget *owner) : QObject(owner), owner_(owner) {}

void CommandActions::setIconProvider(std::function<QIcon(CommandId)> provider)
{
    icons_ = std::move(provider);
    for (auto &[id, a] : actions_)
        a->setIcon(icons_ ? icons_(id) : QIcon());
}

QAction *CommandActions::find(CommandId id) const
{
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void CommandActions::applyText(QAction *a, CommandId id)
{
    QString text = loadString(id);
    QString menuText = text.section(u'\t', 0, 0);
    // The string may carry "prompt\ntooltip" after the menu text.
    QString tip = menuText.section(u'\n', 1);
    menuText = menuText.section(u'\n', 0, 0);
    a->setText(menuText.isEmpty() ? QStringLiteral("#%1").arg(id) : menuText);
    QString plain = plainText(menuText);
    a->setToolTip(tip.isEmpty() ? plain : tip);
    a->setStatusTip(tip.isEmpty() ? plain : tip);
}

QAction *CommandActions::action(CommandId id)
{
    if (QAction *a = find(id))
        return a;
    auto *a = new QAction(owner_);
    a->setData(id);
    applyText(a, id);
    if (icons_)
        a->setIcon(icons_(id));
    // Shortcuts of actions that sit in no visible menu work only when the
    // action belongs to the window.
    if (owner_)
        owner_->addAction(a);
    connect(a, &QAction::triggered, this, [this, id] {
        emit commandTriggered(id);
        if (dispatch_)
            dispatch_(id);
    });
    actions_.emplace(id, a);
    return a;
}

void CommandActions::applyAccelerators(const AcceleratorTable &table)
{
    std::map<CommandId, QList<QKeySequence>> keys;
    for (const auto &acc : table)
        keys[acc.id].append(acc.keys);
    for (auto &[id, a] : actions_)
        if (!keys.count(id))
            a->setShortcuts(QList<QKeySequence>{});
    for (auto &[id, list] : keys)
        action(id)->setShortcuts(list);
}

void CommandActions::retranslate()
{
    for (auto &[id, a] : actions_)
        applyText(a, id);
}

void CommandActions::updateAll(const std::function<void(CommandUi &)> &update)
{
    for (auto &[id, a] : actions_) {
        CommandUi ui(id);
        update(ui);
        if (a->isEnabled() != ui.enabled())
            a->setEnabled(ui.enabled());
        if (auto c = ui.checked()) {
            if (!a->isCheckable())
                a->setCheckable(true);
            if (a->isChecked() != *c)
                a->setChecked(*c);
        } else if (a->isCheckable()) {
            a->setChecked(false);
            a->setCheckable(false);
        }
        if (auto t = ui.text(); t && a->text() != *t)
            a->setText(*t);
    }
}

} // namespace platform::ui

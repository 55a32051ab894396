/*
 * Checks how a numbered command finds its handler along an ordered list of targets, and how
 * QAction objects mirror the resulting state. The Chain fixture holds four targets and a log, so a
 * test registers handlers, routes a number and reads back who ran. The Actions fixture works on
 * the process-wide StringTable, which it empties before and after each test and fills from a
 * temporary folder.
 */
#include "platform/ui/commands.h"
#include "platform/ui/strings.h"
#include "qt_app.h"

#include <QAction>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::ui;

namespace {
// A chain view -> document -> frame -> app, each recording what ran.
struct Chain : ::testing::Test {
    CommandTarget view, doc, frame, app;
    std::vector<std::string> ran;
    // Hands out pointers to the fixture's own members, so a chain is valid only as long as the
    // test object. The order here is the routing order under test.
    CommandChain chain() { return {&view, &doc, &frame, &app}; }
    void handle(CommandTarget &t, CommandId id, std::string who)
    {
        // who is captured by value because the handler runs after this function has returned.
        t.onCommand(id, [this, who] { ran.push_back(who); });
    }
};
} // namespace

struct RouteCase {
    const char *name;
    bool view, doc, frame, app;
    const char *expected; // who runs it, "" when nobody
};

// Chain already derives from Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class Routing : public Chain, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(Routing, FirstHandlerInTheChainRuns)
{
    const RouteCase &c = GetParam();
    if (c.view)
        handle(view, 57600, "view");
    if (c.doc)
        handle(doc, 57600, "doc");
    if (c.frame)
        handle(frame, 57600, "frame");
    if (c.app)
        handle(app, 57600, "app");
    auto ch = chain();
    bool handled = routeCommand(ch, 57600);
    // Comparing as std::string tests the characters; comparing two const char pointers would test
    // addresses.
    EXPECT_EQ(handled, std::string(c.expected) != "");
    if (handled) {
        // Fatal on purpose: with an empty log, ran[0] below would read past the end.
        ASSERT_EQ(ran.size(), 1u) << "exactly one handler runs";
        EXPECT_EQ(ran[0], c.expected);
    } else {
        EXPECT_TRUE(ran.empty());
    }
    // routeUpdate changes ui in place. The check state must stay unset here, which is not the same
    // as being set to false.
    CommandUi ui(57600);
    routeUpdate(ch, ui);
    EXPECT_EQ(ui.enabled(), handled) << "without update handler: enabled exactly when handled";
    EXPECT_FALSE(ui.checked().has_value());
}

// The name field becomes the end of the test name, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Chains, Routing,
                         ::testing::Values(RouteCase{"all", true, true, true, true, "view"},
                                           RouteCase{"docAndApp", false, true, false, true, "doc"},
                                           RouteCase{"frameOnly", false, false, true, false, "frame"},
                                           RouteCase{"appOnly", false, false, false, true, "app"},
                                           RouteCase{"none", false, false, false, false, ""}),
                         [](const auto &info) { return info.param.name; });

TEST_F(Chain, UpdateHandlerDecidesEvenWhereAnotherTargetHandles)
{
    handle(app, 57600, "app");
    // The command handler at app would by itself leave the command enabled. The update handler at
    // doc still decides, so the two kinds of handler are looked up independently.
    doc.onUpdate(57600, [](CommandUi &ui) { ui.enable(false); });
    CommandUi ui(57600);
    auto ch = chain();
    routeUpdate(ch, ui);
    EXPECT_FALSE(ui.enabled());
}

TEST_F(Chain, FirstUpdateHandlerWins)
{
    // This handler sets only the check. If the one at app ran as well, the command would end up
    // disabled. It stays enabled although 32863 has no command handler, so an update handler that
    // leaves the enabled state alone is enough.
    view.onUpdate(32863, [](CommandUi &ui) { ui.setCheck(true); });
    app.onUpdate(32863, [](CommandUi &ui) { ui.enable(false); });
    CommandUi ui(32863);
    auto ch = chain();
    routeUpdate(ch, ui);
    EXPECT_TRUE(ui.enabled());
    EXPECT_EQ(ui.checked(), true);
}

TEST_F(Chain, UpdateWithoutAnyHandlerLeavesTheCommandEnabledOnlyIfHandlerSaysSo)
{
    // A command with an update handler but no command handler keeps what the
    // update handler set (used for indicators).
    frame.onUpdate(59404, [](CommandUi &ui) { ui.enable(true); });
    CommandUi ui(59404);
    auto ch = chain();
    routeUpdate(ch, ui);
    EXPECT_TRUE(ui.enabled());
}

TEST_F(Chain, RangesCoverTheirEndsOnly)
{
    std::vector<CommandId> got;
    frame.onCommandRange(32833, 32842, [&](CommandId id) { got.push_back(id); });
    // One handler serves the whole range and tells the numbers apart by ui.id(). 32838 gets true,
    // and 32839 gets an explicit false instead of an unset check.
    frame.onUpdateRange(32833, 32842, [](CommandUi &ui) { ui.setRadio(ui.id() == 32838); });
    auto ch = chain();
    // One below, the first, one inside, the last and one above: 32832 and 32843 must not reach the
    // handler, so both bounds are inclusive.
    for (CommandId id : {32832u, 32833u, 32838u, 32842u, 32843u})
        routeCommand(ch, id);
    EXPECT_EQ(got, (std::vector<CommandId>{32833, 32838, 32842}));
    CommandUi blue(32838), black(32839), outside(32843);
    routeUpdate(ch, blue);
    routeUpdate(ch, black);
    routeUpdate(ch, outside);
    EXPECT_EQ(blue.checked(), true);
    EXPECT_EQ(black.checked(), false);
    EXPECT_FALSE(outside.enabled());
}

TEST_F(Chain, SingleHandlerBeatsRangeOnSameTarget)
{
    // 150 matches both registrations and goes to the exact one; 151 matches only the range.
    frame.onCommandRange(100, 200, [this](CommandId) { ran.push_back("range"); });
    handle(frame, 150, "single");
    auto ch = chain();
    routeCommand(ch, 150);
    routeCommand(ch, 151);
    EXPECT_EQ(ran, (std::vector<std::string>{"single", "range"}));
}

TEST_F(Chain, NullTargetsAreSkipped)
{
    handle(app, 1, "app");
    // The null in front of app has to be stepped over before the handler can be found.
    CommandChain ch{nullptr, &app, nullptr};
    EXPECT_TRUE(routeCommand(ch, 1));
}

class Actions : public ::testing::Test {
protected:
    void SetUp() override
    {
        qtApp();
        StringTable::instance().reset();
        // A fatal failure in SetUp keeps the test body from running, while TearDown still does its
        // reset.
        ASSERT_TRUE(english.isValid());
        // Each line is a number, a real tab and the text. The doubled backslashes reach the file
        // as a backslash and a letter, which the parser decodes. In the decoded text a tab
        // separates label and shortcut, and a newline separates label and tooltip.
        writeFile(english.filePath("app.txt"),
                  "57600\t&New preview\\tCtrl+N\n32907\tFull &Screen\\tF11\n33019\tStitching...\\nJoin images\n");
        StringTable::instance().addEnglishFolder(english.path());
    }
    void TearDown() override { StringTable::instance().reset(); }
    QTemporaryDir english;
};

TEST_F(Actions, TextsComeFromTheStringOfTheSameNumber)
{
    QWidget owner;
    CommandActions actions(&owner);
    EXPECT_EQ(actions.action(57600)->text(), "&New preview");
    // Without a tooltip part of its own, the action falls back to the label with the ampersand
    // removed.
    EXPECT_EQ(actions.action(57600)->toolTip(), "New preview");
    EXPECT_EQ(actions.action(33019)->text(), "Stitching...");
    EXPECT_EQ(actions.action(33019)->toolTip(), "Join images");
    EXPECT_EQ(actions.action(12345)->text(), "#12345") << "a missing string shows its number, never blank";
    // This compares pointers: a second lookup returns the same object, so a caller can keep the
    // pointer, as later tests do.
    EXPECT_EQ(actions.action(57600), actions.action(57600)) << "one action per number";
}

TEST_F(Actions, TriggerDispatchesTheNumber)
{
    QWidget owner;
    CommandActions actions(&owner);
    std::vector<CommandId> got;
    actions.setDispatcher([&](CommandId id) {
        got.push_back(id);
        return true;
    });
    actions.action(32907)->trigger();
    EXPECT_EQ(got, (std::vector<CommandId>{32907}));
}

TEST_F(Actions, UpdateAllAppliesEnableCheckAndText)
{
    QWidget owner;
    CommandActions actions(&owner);
    QAction *a = actions.action(32907);
    QAction *b = actions.action(57600);
    // Both actions are fetched before this call. The callback fills a CommandUi for each of them,
    // and what it leaves there is applied to the QAction.
    actions.updateAll([](CommandUi &ui) {
        if (ui.id() == 32907)
            ui.setCheck(true);
        else {
            ui.enable(false);
            ui.setText("Renamed");
        }
    });
    EXPECT_TRUE(a->isEnabled());
    EXPECT_TRUE(a->isCheckable());
    EXPECT_TRUE(a->isChecked());
    EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(b->text(), "Renamed");
    // No check any more: the action stops looking checked.
    actions.updateAll([](CommandUi &) {});
    // State does not carry over between rounds: b was disabled in the round before and is enabled
    // again although this callback does nothing.
    EXPECT_FALSE(a->isChecked());
    EXPECT_TRUE(b->isEnabled());
}

TEST_F(Actions, AcceleratorsReplaceEachOther)
{
    QWidget owner;
    CommandActions actions(&owner);
    actions.applyAccelerators({{QKeySequence("Ctrl+N"), 57600}, {QKeySequence("F11"), 32907}});
    EXPECT_EQ(actions.action(57600)->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(actions.action(32907)->shortcut(), QKeySequence("F11"));
    // The new table replaces the old one as a whole, so 57600 loses Ctrl+N even though nothing
    // else claims that key.
    actions.applyAccelerators({{QKeySequence("Ctrl+W"), 57602}});
    EXPECT_TRUE(actions.action(57600)->shortcut().isEmpty());
    EXPECT_EQ(actions.action(57602)->shortcut(), QKeySequence("Ctrl+W"));
}

TEST_F(Actions, RetranslateFollowsANewPack)
{
    QWidget owner;
    CommandActions actions(&owner);
    // Fetched before the pack is loaded, so retranslate() has to change the text of this existing
    // object.
    QAction *a = actions.action(57600);
    QTemporaryDir root;
    writeFile(root.filePath("language/de_de/app.txt"), "57600\t&Neue Vorschau\\tStrg+N\n");
    StringTable::instance().setSearchRoots({root.path()});
    ASSERT_TRUE(StringTable::instance().loadPack("de_de"));
    actions.retranslate();
    EXPECT_EQ(a->text(), "&Neue Vorschau");
}

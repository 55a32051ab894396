// The controller window offscreen against the simulated microscope: clicks
// go in, the bytes the microscope received come out.
#include "protocol/movement.h"
#include "sim/microscope_sim.h"
#include "ui/controller_dialog.h"
#include "ui/single_instance.h"
#include "ui/strings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using namespace stagepilot;
using namespace stagepilot::sim;

namespace {

// QApplication keeps references to argc and argv, so both are static and live as long as it does.
// There can be one per process, and each test may be the first to run, so they all come through
// here.
QApplication *app()
{
    static int argc = 1;
    static char name[] = "stagepilot_gui_tests";
    static char *argv[] = {name, nullptr};
    static QApplication *a = new QApplication(argc, argv);
    return a;
}

// Runs the Qt event loop on the test's own thread between checks, because the dialog's timers and
// replies are handled there. A plain sleep would leave the window frozen and the condition unmet.
bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

// The result is dereferenced unchecked, so use it only with values actionCommand() accepts.
Command act(Operation op, int v) { return *actionCommand(op, v); }

// Each test gets its own simulator, settings file and dialog. The dialog holds a raw pointer to
// ports_ and the message sink captures the fixture, so the dialog has to go first.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        // The tests compare English texts, and another test in this program switches the language.
        Strings::use("en_us");
        SimConfig config;
        // A turn from objective 1 to 3 then takes 40 ms instead of the default 400.
        config.turnMsPerPosition = 20;
        sim_ = std::make_unique<MicroscopeSim>(config);
        ASSERT_TRUE(sim_->start()) << sim_->error();
        ports_ = std::make_unique<PortSettings>((dir_.path() + "/settings.reg").toStdString(), "/nonexistent");
        // Needs a started simulator, since the pty has no path before that; port 1 then leads to
        // it.
        ports_->setOverride(1, sim_->path());
        dialog_ = std::make_unique<ControllerDialog>(ports_.get());
        // Collects the message texts for the tests to compare; the other argument is ignored.
        dialog_->setMessageSink([this](const QString &, const QString &text) { messages_ << text; });
        dialog_->show();
    }
    void TearDown() override
    {
        dialog_.reset();
        sim_.reset();
    }
    QWidget *control(int id) { return dialog_->control(id); }
    // The cast is unchecked: pass only ids of line edits.
    QString field(int id) { return static_cast<QLineEdit *>(control(id))->text(); }
    // A failed ASSERT leaves only this helper, not the calling test. messages_ is never emptied,
    // so a second call in one test would be satisfied by the first ready message.
    void clickOpenAndConnect()
    {
        QTest::mouseClick(control(1042), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return messages_.contains("Microscope Communication Ready!"); }))
            << messages_.join("|").toStdString();
        ASSERT_NE(dialog_->session().connected(), nullptr);
    }
    std::vector<Command> commandsAfter(size_t skip)
    {
        auto all = sim_->commands();
        // A skip beyond the end gives an empty list instead of an iterator past it.
        return std::vector<Command>(all.begin() + static_cast<long>(std::min(skip, all.size())), all.end());
    }

    QTemporaryDir dir_;
    std::unique_ptr<MicroscopeSim> sim_;
    std::unique_ptr<PortSettings> ports_;
    std::unique_ptr<ControllerDialog> dialog_;
    QStringList messages_;
};

} // namespace

// The first checks compare the window with the simulator's defaults, which reach it only through
// the handshake. Objective index 1 is shown as 5.
TEST_F(GuiTest, JogAndObjectiveButtonsSendTheirBytes)
{
    clickOpenAndConnect();
    EXPECT_EQ(field(1018), QString::fromStdString(formatXY(1000)));
    EXPECT_EQ(field(1022), QString::fromStdString(formatXY(2000)));
    EXPECT_EQ(field(1023), QString::fromStdString(formatZ(100000)));
    EXPECT_EQ(field(1016), "5");
    EXPECT_EQ(field(1026), "40");

    // Hold ">" for a few ticks: 1, 36, then 70 counts (objective 1, X speed 10).
    size_t before = sim_->commands().size();
    QTest::mousePress(control(1005), Qt::LeftButton);
    // How many steps a hold produces depends on timing, so the test waits for at least three and
    // later accepts any number of further steps at the cap.
    ASSERT_TRUE(waitUntil([&] { return sim_->commands().size() >= before + 3; }));
    QTest::mouseRelease(control(1005), Qt::LeftButton);
    // Released: the stage comes to rest where the window says it is, so every
    // step of the hold has reached the microscope.
    ASSERT_TRUE(waitUntil([&] {
        // One snapshot gives both the motion and the position. At 50000 counts a second a step of
        // 70 takes 1.4 ms, so a stage at rest does not prove that the last step has arrived; the
        // shown position has to agree as well.
        const SimState s = sim_->state();
        return !s.moving && field(1018) == QString::fromStdString(formatXY(s.x));
    })) << "shown " << field(1018).toStdString() << ", the microscope is at " << sim_->state().x;
    const auto jog = commandsAfter(before);
    ASSERT_GE(jog.size(), 3u);
    EXPECT_EQ(jog[0], act(Operation::XTowardsRange, 1));
    EXPECT_EQ(jog[1], act(Operation::XTowardsRange, 36));
    for (size_t i = 2; i < jog.size(); ++i)
        EXPECT_EQ(jog[i], act(Operation::XTowardsRange, 70)) << i;

    // "20" is objective index 3: turn up, then the display shows 20.
    before = sim_->commands().size();
    QTest::mouseClick(control(1011), Qt::LeftButton);
    // This wait runs no Qt events, so the command must be on its way when the click returns. The
    // display needs the reply, and so the event loop, which is why waitUntil() follows.
    ASSERT_TRUE(sim_->waitForCommands(before + 1, 5000));
    EXPECT_EQ(commandsAfter(before), std::vector<Command>{act(Operation::ObjectiveHigher, 3)});
    EXPECT_TRUE(waitUntil([&] { return field(1016) == "20"; })) << field(1016).toStdString();

    // Light up, and the focus tracking box.
    before = sim_->commands().size();
    QTest::mouseClick(control(1015), Qt::LeftButton);
    QTest::mouseClick(control(1043), Qt::LeftButton);
    ASSERT_TRUE(sim_->waitForCommands(before + 2, 5000));
    // One click raises the light by one from the configured 40. The comparison also fixes the
    // order of the two commands.
    EXPECT_EQ(commandsAfter(before),
              (std::vector<Command>{act(Operation::SetLight, 41), act(Operation::FocusTracking, 0)}));
    EXPECT_TRUE(waitUntil([&] { return field(1026) == "41"; }));
}

TEST_F(GuiTest, TargetFieldsMoveAnAxisAndRefuseWhatIsNoNumber)
{
    clickOpenAndConnect();
    size_t before = sim_->commands().size();
    static_cast<QLineEdit *>(control(1036))->setText("2140");
    QTest::mouseClick(control(1039), Qt::LeftButton);
    // The click returns after the last pause: every command is written by then.
    ASSERT_TRUE(sim_->waitForCommands(before + 2, 5000));
    // From Y 2000 to 2140.
    EXPECT_EQ(commandsAfter(before), (std::vector<Command>{act(Operation::YTowardsRange, 70),
                                                          act(Operation::YTowardsRange, 70)}))
        << "140 counts: no remainder, two chunks of 70";
    EXPECT_TRUE(waitUntil([&] { return field(1022) == QString::fromStdString(formatXY(2140)); }));
    before = sim_->commands().size();
    static_cast<QLineEdit *>(control(1035))->setText("12x");
    QTest::mouseClick(control(1038), Qt::LeftButton);
    EXPECT_TRUE(messages_.contains("Please enter an integer."));
    // The count was taken after the Y move, so it shows that the refused text sent nothing.
    EXPECT_EQ(sim_->commands().size(), before);
}

TEST_F(GuiTest, JogBeforeOpenSaysNotOpenedOnceOnRelease)
{
    QTest::mousePress(control(1002), Qt::LeftButton);
    EXPECT_TRUE(messages_.isEmpty()) << "nothing on press";
    QTest::mouseRelease(control(1002), Qt::LeftButton);
    // Comparing the whole list also proves that the message came once.
    EXPECT_EQ(messages_, QStringList{"Microscope control not opened!"});
    EXPECT_TRUE(sim_->commands().empty());
}

TEST_F(GuiTest, ExitReleasesTheMicroscopeAndCloses)
{
    clickOpenAndConnect();
    const size_t before = sim_->commands().size();
    QTest::mouseClick(control(2), Qt::LeftButton);
    // Compared without waiting: Release must have reached the simulator by the time the click
    // returns.
    EXPECT_EQ(commandsAfter(before), std::vector<Command>{queryCommand(Query::Release)});
    EXPECT_TRUE(messages_.contains("Communiction closed, confirm to cancel!"));
    EXPECT_FALSE(dialog_->isVisible());
}

// With no port open there is no microscope to release, so Exit shows no message and sends nothing.
TEST_F(GuiTest, ExitWithoutAPortClosesAtOnce)
{
    QTest::mouseClick(control(2), Qt::LeftButton);
    EXPECT_TRUE(messages_.isEmpty());
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_TRUE(sim_->commands().empty());
}

TEST_F(GuiTest, SitsOnTopAtTheRightEdgeAndKeepsItsLayoutAnchors)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(dialog_->x(), screen.width() - 160);
    // The dialog is centred for a height of 650: on a screen 800 high it would start at 75.
    EXPECT_EQ(dialog_->y(), (screen.height() - 650) / 2);
    EXPECT_TRUE(dialog_->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(static_cast<QCheckBox *>(control(1043))->isChecked());
    EXPECT_EQ(static_cast<QComboBox *>(control(1041))->count(), 4);

    const QSize start = dialog_->size();
    // Anchored controls move by a share of the growth, so the places are noted before the resize.
    const QPoint focusAt = control(1014)->pos();
    const QSize focusSize = control(1014)->size();
    const QPoint comboAt = control(1041)->pos();
    dialog_->resize(start + QSize(100, 200));
    QCoreApplication::processEvents();
    // The window grows by 100 and 200, of which 90 % and 80 % are 90 and 160.
    EXPECT_EQ(control(1014)->pos(), focusAt + QPoint(90, 160)) << "anchored at 90 %, 80 %";
    EXPECT_EQ(control(1014)->size(), focusSize) << "one anchor: moves without resizing";
    EXPECT_EQ(control(1041)->pos(), comboAt) << "not registered: stays";
    // The window is larger than at start by now, so this request has to be raised back to the
    // starting size.
    dialog_->resize(start - QSize(20, 20));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog_->size(), start) << "never smaller than at start";
}

TEST_F(GuiTest, SecondStartBringsTheFirstForwardWithItsMessage)
{
    QTemporaryDir runtime;
    // A private runtime directory keeps the lock and socket away from a copy the user may be
    // running. It must be set before the first SingleInstance, and open to its owner alone, as the
    // XDG rules for this directory ask.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SingleInstance first;
    ASSERT_TRUE(first.acquire());
    QObject::connect(&first, &SingleInstance::anotherStart, dialog_.get(), &ControllerDialog::anotherInstanceStarted);
    // The message box runs its own loop while the other start hangs up.
    dialog_->setMessageSink([this](const QString &, const QString &text) {
        messages_ << text;
        // Running events inside the sink lets the second start's disconnect arrive while the
        // message is still up. The count of one below shows that this does not raise the message
        // again.
        QTest::qWait(300);
    });
    SingleInstance second;
    // Both objects live in one process, so the lock must hold between objects and not just between
    // programs.
    EXPECT_FALSE(second.acquire()) << "the instance name is taken";
    ASSERT_TRUE(second.notifyFirst());
    EXPECT_TRUE(waitUntil([&] { return messages_.contains("Already has one instance."); }));
    EXPECT_EQ(messages_.count("Already has one instance."), 1);
    EXPECT_TRUE(first.lockPath().contains(kInstanceName));
    EXPECT_TRUE(first.socketPath().contains(kHandOverMessage));
    // The directory goes away with this test, so later tests must not inherit its path.
    qunsetenv("XDG_RUNTIME_DIR");
}

TEST(SingleInstanceLock, ALockLeftByAProgramThatDiedIsTakenOver)
{
    app();
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SingleInstance probe;
    {
        // What a crashed instance leaves: its lock file with a pid long gone.
        QFile stale(probe.lockPath());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        // Three lines: the pid, the program name and this machine's host name. The pid is above
        // the highest one Linux gives out, so it cannot belong to a running process.
        stale.write("2147483000\nstagepilot\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    EXPECT_TRUE(probe.acquire());
    qunsetenv("XDG_RUNTIME_DIR");
}

TEST(Strings, ChineseHasEveryEnglishNumberAndTheGivenTexts)
{
    app();
    const QString data = qEnvironmentVariable("VIREON_TEST_DATA");
    QHash<int, QString> en, zh;
    QString error;
    for (auto [name, table] : {std::pair{"en_us", &en}, std::pair{"zh_cn", &zh}}) {
        QFile f(data + "/strings/" + name + ".txt");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        ASSERT_TRUE(Strings::parse(f.readAll(), *table, error)) << error.toStdString();
    }
    // One direction only: each English number needs a Chinese text, while extra Chinese entries
    // pass.
    for (auto it = en.cbegin(); it != en.cend(); ++it)
        EXPECT_TRUE(zh.contains(it.key())) << it.key();
    Strings::use("zh_cn");
    EXPECT_EQ(str(102), QString::fromUtf8("已有一个实例在运行."));
    EXPECT_EQ(str(1042), QString::fromUtf8("打开"));
    EXPECT_EQ(str(2), QString::fromUtf8("退出"));
    EXPECT_EQ(str(1030), QString::fromUtf8("μm"));
    // Switching back checks that the tables can be changed again and leaves English for the tests
    // that follow.
    Strings::use("en_us");
    EXPECT_EQ(str(102), "Already has one instance.");
    EXPECT_EQ(str(2), "&Exit");
    QHash<int, QString> bad;
    // The first line is valid and the second has no tab, so parsing fails and the error counts
    // lines from one.
    EXPECT_FALSE(Strings::parse("12\tok\nnot a line\n", bad, error));
    EXPECT_TRUE(error.contains("line 2"));
}

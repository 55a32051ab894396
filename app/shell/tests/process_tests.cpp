// The vireon program as a process: single instance across processes, and
// leaving on SIGTERM saves the settings.
#include "app/settings.h"
#include "single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

namespace {
// The test meets the started program only if both use this same id, since the socket path waited
// for below comes from it.
const QString kInstance = QStringLiteral("{e95c3924-8172-4762-a50e-e28f603f605e}");

QCoreApplication &core()
{
    // QCoreApplication keeps references to argc and argv, so they must live as long as the
    // application, which is never deleted.
    static int argc = 1;
    static char name[] = "vireon_process_tests";
    static char *argv[] = {name, nullptr};
    static auto *app = new QCoreApplication(argc, argv);
    return *app;
}
} // namespace

TEST(VireonProcess, SecondStartReachesTheFirstAndExitSavesSettings)
{
    core();
    const QString program = QString::fromLocal8Bit(qgetenv("VIREON_BIN_DIR")) + "/vireon";
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("config");
    QDir(dir.path()).mkpath("run");
    QFile::setPermissions(dir.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Set in this process before the child's environment is copied and before any SingleInstance
    // is made, so both sides look in the same temporary folders and the user's own settings and
    // running program stay out of the test.
    qputenv("XDG_RUNTIME_DIR", dir.filePath("run").toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());

    QProcess vireon;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    vireon.setProcessEnvironment(env);
    vireon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    vireon.start(program, {});
    ASSERT_TRUE(vireon.waitForStarted(10000));

    // Only constructed here. Calling acquire() before the socket exists could take the instance
    // away from the program under test.
    SingleInstance second(kInstance);
    // The first start holds the instance from its first step on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(second.socketPath()); }, 20000))
        << "vireon did not come up";
    EXPECT_FALSE(second.acquire()) << "a second instance must not start";
    EXPECT_TRUE(second.notifyFirst()) << "the first instance answers";

    // Let it finish starting, then end it as a session would.
    QTest::qWait(500);
    ::kill(pid_t(vireon.processId()), SIGTERM);
    ASSERT_TRUE(vireon.waitForFinished(20000));
    // An unhandled SIGTERM would give CrashExit, so this shows that the program caught the signal
    // and left by itself.
    EXPECT_EQ(vireon.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vireon.exitCode(), 0);

    AppSettings saved;
    // The config folder started out empty, so a file that loads must have been written by the
    // program.
    ASSERT_EQ(saved.openProfile(std::filesystem::path(dir.filePath("config/vireon/settings.reg").toStdString())),
              platform::registry::LoadStatus::Loaded);
    EXPECT_TRUE(saved.profile()->keyExists(AppSettings::kGeneralKey)) << "the general settings were saved";
    // The default of 0 makes a missing value fail as well.
    EXPECT_NE(saved.profile()->dword(AppSettings::kGeneralKey, "LangID", 0), 0u);
    // And the instance is free again.
    SingleInstance third(kInstance);
    EXPECT_TRUE(third.acquire());
}

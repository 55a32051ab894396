// stagepilot: the controller window for a motorized microscope.
//
//   stagepilot [--port COMn=DEVICE]... [--lang en_us|zh_cn]
//
// --port maps one of COM1..COM4 to a device for this run (for example the
// pseudo-terminal stagepilot-sim prints); see README.md for the settings.
#include "link/port_settings.h"
#include "ui/controller_dialog.h"
#include "ui/single_instance.h"
#include "ui/strings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

using namespace stagepilot;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("stagepilot"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Controller for a motorized microscope on a serial port."));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"),
                                  QStringLiteral("Map COMn (1-4) to a device for this run, e.g. COM1=/dev/ttyUSB0."),
                                  QStringLiteral("COMn=DEVICE"));
    QCommandLineOption langOption(QStringLiteral("lang"), QStringLiteral("Interface language: en_us or zh_cn."),
                                  QStringLiteral("pack"));
    parser.addOption(portOption);
    parser.addOption(langOption);
    parser.process(app);

    PortSettings ports;
    for (const QString &p : parser.values(portOption)) {
        if (!ports.parseOverride(p.toStdString())) {
            std::fprintf(stderr, "stagepilot: --port wants COMn=DEVICE with n from 1 to 4, not '%s'\n", qPrintable(p));
            return 2;
        }
    }
    QString pack = parser.value(langOption);
    if (pack.isEmpty())
        pack = qEnvironmentVariable("STAGEPILOT_LANG");
    Strings::use(pack.isEmpty() ? Strings::systemPack() : pack);

    // One instance: a second start hands over to the first and ends.
    SingleInstance instance;
    if (!instance.acquire()) {
        if (!instance.notifyFirst())
            std::fprintf(stderr, "stagepilot: another instance holds %s but does not answer\n",
                         qPrintable(instance.lockPath()));
        return 0;
    }

    ControllerDialog dialog(&ports);
    QObject::connect(&instance, &SingleInstance::anotherStart, &dialog, &ControllerDialog::anotherInstanceStarted);
    dialog.exec();
    return 0;
}

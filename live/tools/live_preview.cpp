// vireon-live-preview: the live session alone in a main frame, for
// contributors who work on the live picture and for screenshots.
//
//   vireon-live-preview [--pack ar_ae] [--filter 1..7] [--marker 1..3] [--size WxH] [--format MJPG|YUY2|RGB24]
//
// Uses a settings file of its own (in the temp folder) so that it never
// changes the program's settings.

#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QCommandLineParser>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "app/settings.h"
#include "live/live_template.h"
#include "live/optiq_doc.h"
#include "live/task_pane_camera.h"
#include "platform/ui/mdiframe.h"
#include "platform/ui/strings.h"

// Builds the frame, the toolbars and the live session first, then opens the camera from the event
// loop and applies the command line to it. The QApplication has to exist before any widget is
// made.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    cli.addOptions({{"pack", "Language pack (ar_ae, de_de, ...).", "pack"},
                    {"filter", "Live filter 1..7.", "n"},
                    {"marker", "Marker 1..3.", "n"},
                    {"size", "Preview size WxH.", "size"},
                    {"format", "MJPG, YUY2 or RGB24.", "format"}});
    cli.process(app);

    AppSettings &s = AppSettings::instance();
    // The profile is opened before loadGeneral, so the general settings are read from this file
    // and saveGeneral at the end writes back to it.
    s.openProfile(std::filesystem::temp_directory_path() / "vireon-live-preview.reg");
    s.loadGeneral();
    const QString pack = cli.value("pack");
    if (!pack.isEmpty()) {
        // The pack is loaded before the frame and the toolbars are built, because their titles are
        // fetched with loadString at that moment.
        platform::ui::StringTable::instance().loadPack(pack);
        if (pack == QLatin1String("ar_ae")) {
            s.general.langId = 0x0C01;
            app.setLayoutDirection(Qt::RightToLeft);
        }
    }

    platform::ui::MdiFrame frame;
    frame.setWindowTitle(QStringLiteral("Vireon 9.0"));
    frame.setStatusPanes({0, 59406, 59404, 59409, 59405, 59403, 59402, 59407, 59408});
    // Builds one toolbar from a title string id and a list of command ids, where 0 stands for a
    // separator. The actions belong to the frame, so a button shares its action with the rest of
    // the frame.
    auto addBar = [&](quint32 title, std::initializer_list<quint32> ids) {
        QToolBar *bar = frame.addToolBar(platform::ui::loadString(title));
        for (quint32 id : ids) {
            if (id == 0)
                bar->addSeparator();
            else
                bar->addAction(frame.action(id));
        }
    };
    addBar(47020, {32861, 32950, 0, 32867, 32866, 0, 32863, 32864});
    addBar(47022, {32888, 0, 32881, 32882, 32883, 0, 32884, 32885, 32886});
    addBar(47021, {32869, 32870, 32871, 32872, 0, 32873, 32874, 32875, 32876, 32877, 32878, 32879});
    live::LiveSession session = live::installLiveSession(frame);
    frame.resize(1500, 950);
    frame.show();

    // Runs once app.exec() has started, with the frame already shown. The delay also makes
    // app.quit() work, since quitting before the loop runs has no effect. The lambda captures by
    // reference, which holds because main's locals live until exec() returns.
    QTimer::singleShot(0, [&] {
        live::COptiqDoc *doc = live::openLiveDocument(session);
        if (!doc) {
            std::fprintf(stderr, "vireon-live-preview: no camera opened\n");
            app.quit();
            return;
        }
        if (doc->firstView())
            if (auto *sub = qobject_cast<QMdiSubWindow *>(doc->firstView()->parentWidget()))
                sub->showMaximized();
        LCCameraBase *cam = doc->camera();
        // An option that wasn't given yields an empty string, which matches no branch, so the
        // camera keeps its format.
        const QString format = cli.value("format");
        if (format == QLatin1String("MJPG"))
            cam->SetImageFormat(LC_FMT_MJPG);
        else if (format == QLatin1String("YUY2"))
            cam->SetImageFormat(LC_FMT_YUY2);
        else if (format == QLatin1String("RGB24"))
            cam->SetImageFormat(LC_FMT_RGB24);
        // "640x480" splits into two parts; an empty value gives a single part, so the size is left
        // alone.
        const QStringList wh = cli.value("size").split(QLatin1Char('x'));
        if (wh.size() == 2)
            cam->SetPreviewImageSize(wh[0].toInt(), wh[1].toInt());
        // Format and size were set on the camera directly, past the pane, so the pane is rebuilt
        // to show them.
        session.pane->rebuild(doc);
        // toInt gives 0 for text that is not a number.
        if (cli.isSet("filter"))
            doc->pipeline().setFilter(live::LiveFilter(cli.value("filter").toInt()));
        if (cli.isSet("marker"))
            doc->setMarkerType(live::MarkerType(cli.value("marker").toInt()));
        if (auto *v = doc->firstView())
            QMetaObject::invokeMethod(v, "update");
    });
    const int rc = app.exec();
    // Saved after the event loop has ended, so changes made while the window was open are
    // included.
    s.saveGeneral();
    return rc;
}

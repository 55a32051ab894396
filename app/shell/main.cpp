// Vireon: the microscopy program.
#include "main_frame.h"
#include "optiq_app.h"

#ifdef VIREON_HAVE_LIVE
#include "live/live_template.h"
#include "live/optiq_doc.h"
#include "live/task_pane_camera.h"
#endif
#ifdef VIREON_HAVE_IMAGING
#include "imaging/document/image_view.h"
#include "imaging/document/output_bar.h"
#include <opencv2/imgcodecs.hpp>
#endif

#ifdef VIREON_HAVE_PROPERTYPAGE
#include <lumacore/propertypage_qt.h>
#endif

int main(int argc, char **argv)
{
    // Built first, since no widget can exist before the Qt application object.
    COptiqApp app(argc, argv);
#ifdef VIREON_HAVE_PROPERTYPAGE
    // The camera's own property pages ("Video property...").
    lumacore_qt::installPropertyPage();
#endif
    // Hooks through which the shell reaches the optional parts. They are filled in only under the
    // matching build flag, so the shell can be built without live or imaging.
    AppModules modules;
#ifdef VIREON_HAVE_IMAGING
    modules.installImage = [](CMainFrame &frame) {
        imaging::document::RegisterImageTemplate(frame);
        frame.addDockWidget(Qt::BottomDockWidgetArea, new imaging::document::COutputBar(frame));
    };
    modules.openImageFile = [](const QString &path) -> platform::ui::Document * {
        return imaging::document::OpenImageDocument(path);
    };
    // The imaging library is there when it can write both still formats.
    modules.loadImagingLibrary = [] { return cv::haveImageWriter(".bmp") && cv::haveImageWriter(".jpg"); };
#endif
#ifdef VIREON_HAVE_LIVE
    // Static, so the lambdas below can share it without capturing it. installLive fills it in, and
    // the other live hooks read it.
    static live::LiveSession session;
    modules.installLive = [](CMainFrame &frame) { session = live::installLiveSession(frame); };
    modules.openLiveDocument = []() -> platform::ui::Document * { return live::openLiveDocument(session); };
    modules.liveDocumentOpen = [] { return live::liveDocument(session) != nullptr; };
    modules.stillSizes = [](std::vector<QSize> &out) {
        live::COptiqDoc *doc = live::liveDocument(session);
        if (!doc || !doc->camera())
            return false;
        std::vector<tagSIZE> sizes;
        // Zero means success. If the query fails, the hook still returns true and adds no sizes:
        // the result tells whether there is a camera, not whether sizes were found.
        if (doc->camera()->GetSupportedStillCaptureSizes(&sizes) == 0)
            for (const tagSIZE &s : sizes)
                out.emplace_back(s.cx, s.cy);
        return true;
    };
    // Without a pane the state is an empty array.
    modules.taskPaneGroups = [] { return session.pane ? session.pane->groupState() : QByteArray(); };
    modules.setTaskPaneGroups = [](const QByteArray &groups) {
        if (session.pane)
            session.pane->setGroupState(groups);
    };
    modules.setStillSize = [](int width, int height) {
        // With no live document or no camera the request is dropped silently.
        if (live::COptiqDoc *doc = live::liveDocument(session); doc && doc->camera())
            doc->camera()->SetStillImageSize(width, height);
    };
#endif
    // The hooks are handed over before run, which takes control until the program ends and gives
    // the exit code.
    app.setModules(std::move(modules));
    return app.run();
}

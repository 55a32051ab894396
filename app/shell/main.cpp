// Vireon: the microscopy program.
#include "main_frame.h"
#include "optiq_app.h"

#ifdef VIREON_HAVE_LIVE
#include "live/live_template.h"
#include "live/optiq_doc.h"
#endif
#ifdef VIREON_HAVE_IMAGING
#include "imaging/document/image_view.h"
#include "imaging/document/output_bar.h"
#include <opencv2/imgcodecs.hpp>
#endif

int main(int argc, char **argv)
{
    COptiqApp app(argc, argv);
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
    static live::LiveSession session;
    modules.installLive = [](CMainFrame &frame) { session = live::installLiveSession(frame); };
    modules.openLiveDocument = []() -> platform::ui::Document * { return live::openLiveDocument(session); };
    modules.liveDocumentOpen = [] { return live::liveDocument(session) != nullptr; };
#endif
    app.setModules(std::move(modules));
    return app.run();
}

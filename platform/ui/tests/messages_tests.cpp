/*
 * Checks that numbered messages travel as Qt events, either queued from another thread or
 * delivered at once with a result. Receiver logs the messages that reach event() and answers with
 * twice the first parameter, so both directions can be compared.
 */
#include "platform/ui/messages.h"
#include "qt_app.h"

#include <QObject>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace platform::ui;

namespace {
struct Receiver : QObject {
    struct Got {
        int message;
        qintptr w, l;
        QVariant payload;
    };
    std::vector<Got> got;
    bool event(QEvent *e) override
    {
        // Selects by class and not by number, so other events still get their normal QObject
        // handling.
        if (auto *m = dynamic_cast<MessageEvent *>(e)) {
            got.push_back({m->message(), m->wParam(), m->lParam(), m->payload()});
            m->setResult(m->wParam() * 2);
            return true;
        }
        return QObject::event(e);
    }
};
} // namespace

TEST(Messages, NumbersAreTheEventTypes)
{
    EXPECT_EQ(msg::ResultsRefresh, msg::WM_USER + 261);
    EXPECT_EQ(msg::ReloadImage, 0x8002);
    EXPECT_EQ(msg::SplashProgress, 0x402);
    EXPECT_EQ(msg::SplashAutoAdvance, 0x404);
    EXPECT_EQ(msg::SplashBarColor, 0x409);
    // Qt keeps the types below QEvent::User for itself, and a number outside the user range could
    // clash with a built-in event.
    for (int m : {msg::ResultsRefresh, msg::RulerMoved, msg::StitchProgress, msg::ReloadImage, msg::SplashProgress,
                  msg::SplashAutoAdvance, msg::SplashBarColor}) {
        EXPECT_GE(m, int(QEvent::User));
        EXPECT_LE(m, int(QEvent::MaxUser));
    }
}

TEST(Messages, PostedFromAnotherThreadArriveInOrderWithPayload)
{
    qtApp();
    Receiver r;
    std::thread worker([&r] {
        for (int i = 0; i < 100; ++i)
            postMessage(&r, msg::SplashProgress, i, 0, QString("step %1").arg(i));
        postMessage(&r, msg::ResultsRefresh, -1);
    });
    // After the join all 101 events are queued and the worker no longer touches r.
    // sendPostedEvents() then delivers them on this thread without an event loop.
    worker.join();
    QCoreApplication::sendPostedEvents(&r);
    ASSERT_EQ(r.got.size(), 101u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(r.got[i].message, msg::SplashProgress);
        EXPECT_EQ(r.got[i].w, i);
        EXPECT_EQ(r.got[i].payload.toString(), QString("step %1").arg(i));
    }
    // 1285 is 1024 + 261, the literal value of ResultsRefresh.
    EXPECT_EQ(r.got[100].message, 1285);
    EXPECT_EQ(r.got[100].w, -1);
}

TEST(Messages, SentIsDeliveredAtOnceWithResult)
{
    qtApp();
    Receiver r;
    EXPECT_EQ(sendMessage(&r, msg::RulerMoved, 21, 5), 42);
    ASSERT_EQ(r.got.size(), 1u);
    EXPECT_EQ(r.got[0].l, 5);
}

TEST(Messages, AsMessageMatchesOnlyItsNumber)
{
    MessageEvent e(msg::StitchProgress, 3);
    EXPECT_NE(asMessage(&e, msg::StitchProgress), nullptr);
    EXPECT_EQ(asMessage(&e, msg::ResultsRefresh), nullptr);
    QEvent other(QEvent::Type(msg::StitchProgress));
    EXPECT_EQ(asMessage(&other, msg::StitchProgress), nullptr) << "a bare QEvent of that type is no message";
}

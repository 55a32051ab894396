// Property requests arrive on client threads while the frame thread runs
// auto-exposure steps and the still path reports its status: none of it
// may race.

#include "props_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace nivcam;
using nivcam::testing::PropsDevice;
using nivcam::testing::SceneModel;

// The amount of work is bounded by 300 frames and 60 rounds per client, and the still thread ends
// with the frame thread.
TEST(PropertyConcurrency, ClientsFrameThreadAndStillPathTogether)
{
    PropsDevice d(1);
    d.hive.set("Settings\\EnableAE", uint32_t(1));
    d.start(52);
    SceneModel scene(d.chip, 30.0);
    auto ae = CreateAutoExposure(*d.ctx, *d.dispatcher);
    ae->LoadParameters();
    // Looked up once, before any thread runs, and then shared by pointer.
    auto *priv = d.dispatcher->Find<PrivatePropertyProvider>();

    std::atomic<bool> stop{false};
    std::thread frames([&] {
        for (int i = 0; i < 300; ++i) {
            scene.frame();
            ae->Step();
        }
        stop = true;
    });
    std::thread still([&] {
        while (!stop)
            priv->SetStillStatus(kStillFileWritten);
    });
    std::vector<std::thread> clients;
    for (int t = 0; t < 3; ++t) {
        // The client number is copied because the loop variable moves on; what is captured by
        // reference lives until the joins below.
        clients.emplace_back([&, t] {
            for (int i = 0; i < 60; ++i) {
                uint32_t v = 0;
                static constexpr uint32_t kSubIds[] = {9, 10, 11, 12, 13, 15, 16, 18};
                EXPECT_EQ(d.privateGet(kSubIds[i % 8], v), STATUS_SUCCESS);
                // Each client sets its own gain, sub-id 10, 11 or 12, to values from 60 to 67,
                // while the reads above overlap between clients.
                EXPECT_EQ(d.privateSet(10 + (t % 3), 60 + i % 8), STATUS_SUCCESS);
                std::vector<uint8_t> b(kRangedValueSize, 0);
                // The value sits at offset 24 and its flags at 28 of a buffer private to this
                // round.
                storeLe32(b.data() + 24, uint32_t(i % 90));
                storeLe32(b.data() + 28, KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL);
                PropertyRequest r{{PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_CONTRAST,
                                   i % 2 ? KSPROPERTY_TYPE_SET : KSPROPERTY_TYPE_GET},
                                  b.data(), uint32_t(b.size()), 0};
                EXPECT_EQ(d.dispatcher->Dispatch(r), STATUS_SUCCESS);
                // Reading the still status also clears it, so the answer depends on timing and is
                // not checked.
                d.privateGet(40, v);
            }
        });
    }
    for (auto &c : clients)
        c.join();
    frames.join();
    still.join();
    EXPECT_GE(ae->ExposureLines(), 1u);
}

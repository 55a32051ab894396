// The registry accessor is shared by the property providers (client
// threads) and the device's monitors: reads and writes from several threads
// must neither race nor lose a write.

#include "fixture.h"

#include <gtest/gtest.h>

#include <thread>

using namespace nivcam;
using nivcam::testing::TempHive;

TEST(RegistryConcurrency, ParallelWritesAndReadsKeepEveryValue)
{
    TempHive t;
    constexpr int kThreads = 4, kWrites = 25;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            for (int n = 0; n < kWrites; ++n) {
                std::string path = "Settings\\T" + std::to_string(i) + "_" + std::to_string(n);
                EXPECT_EQ(t.registry->WriteDword(path, uint32_t(i * 1000 + n)), STATUS_SUCCESS);
                uint32_t v = 0;
                EXPECT_EQ(t.registry->ReadDword(path, v), STATUS_SUCCESS);
                EXPECT_EQ(v, uint32_t(i * 1000 + n));
                t.registry->EnumerateValues("Settings");
            }
        });
    }
    for (auto &th : threads)
        th.join();
    platform::registry::Hive again(t.hive->file());
    ASSERT_EQ(again.load(), platform::registry::LoadStatus::Loaded);
    EXPECT_EQ(again.valueNames("Settings").size(), size_t(kThreads * kWrites));
}

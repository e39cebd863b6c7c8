#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/base/StopEvent.h"
#include "core/base/WorkerThread.h"

using namespace q840;

TEST(StopEvent, StaysSetUntilResetAndWakesEveryWaiter) {
    StopEvent ev;
    EXPECT_FALSE(ev.Wait(0));
    std::atomic<int> woken{0};
    std::thread a([&] { woken += ev.Wait(-1); });
    std::thread b([&] { woken += ev.Wait(5000); });
    ev.Set();
    a.join();
    b.join();
    EXPECT_EQ(woken, 2);
    EXPECT_TRUE(ev.Wait(0));  // manual reset: still set
    ev.Reset();
    EXPECT_FALSE(ev.IsSet());
}

TEST(WorkerThread, StopEndsACooperativeThreadAndDetachesAStuckOne) {
    WorkerThread worker;
    std::atomic<bool> ran{false};
    ASSERT_TRUE(worker.Start([&](const StopEvent& stop) {
        ran = true;
        stop.Wait(-1);
    }));
    EXPECT_FALSE(worker.Start([](const StopEvent&) {}));  // already running
    EXPECT_TRUE(worker.Stop(1000));
    EXPECT_TRUE(ran);

    // The detached thread owns a share of what it waits on, so nothing it touches goes away
    // with this test; the test still waits until it has ended.
    auto release = std::make_shared<StopEvent>();
    auto ended = std::make_shared<StopEvent>();
    WorkerThread stuck;
    stuck.Start([release, ended](const StopEvent&) {  // ignores its stop event
        release->Wait(-1);
        ended->Set();
    });
    EXPECT_FALSE(stuck.Stop(20));
    release->Set();
    EXPECT_TRUE(ended->Wait(5000));
}

TEST(StopEvent, AWakeEndsOneWaitForWorkAndAStopEndsThemAll) {
    using Clock = StopEvent::Clock;
    using Result = StopEvent::WaitResult;
    StopEvent ev;
    // Work handed over before the worker sleeps is not missed, and counts once.
    ev.Wake();
    EXPECT_EQ(Result::Woken, ev.WaitForWork(Clock::now() + std::chrono::seconds(5)));
    EXPECT_EQ(Result::TimedOut, ev.WaitForWork(Clock::now() + std::chrono::milliseconds(10)));

    std::atomic<int> result{-1};
    std::thread worker([&] { result = int(ev.WaitForWork()); });
    ev.Wake();
    worker.join();
    EXPECT_EQ(int(Result::Woken), result.load());
    EXPECT_FALSE(ev.IsSet()) << "a wake is no stop";

    ev.Wake();
    ev.Set();
    EXPECT_EQ(Result::Stopped, ev.WaitForWork()) << "a stop wins over a wake";
    EXPECT_EQ(Result::Stopped, ev.WaitForWork(Clock::now()));
}

TEST(StopEvent, AWakerCarriesTheStopToAWaitElsewhere) {
    StopEvent ev;
    auto runs = std::make_shared<std::atomic<int>>(0);
    const int key = ev.AddWaker([runs] { ++*runs; });
    ev.Set();
    EXPECT_EQ(1, runs->load());
    ev.RemoveWaker(key);
    ev.Reset();
    ev.Set();
    EXPECT_EQ(1, runs->load()) << "removed";
    // Added while set: the stop is already there, so it runs at once.
    ev.AddWaker([runs] { ++*runs; });
    EXPECT_EQ(2, runs->load());
}

TEST(WorkerThread, AThreadIsNamedForProfilesAndWakeUpCounts) {
    auto names = std::make_shared<std::vector<std::string>>();
    for (const char* name : {"q840-test", "q840-a-name-longer-than-the-kernel-keeps"}) {
        WorkerThread worker;
        auto seen = std::make_shared<std::string>();
        worker.Start(
            [seen](const StopEvent&) {
                char buffer[32] = {};
                pthread_getname_np(pthread_self(), buffer, sizeof buffer);
                *seen = buffer;
            },
            name);
        ASSERT_TRUE(worker.Stop(5000));
        names->push_back(*seen);
    }
    EXPECT_EQ("q840-test", (*names)[0]);
    EXPECT_EQ("q840-a-name-lon", (*names)[1]);
}

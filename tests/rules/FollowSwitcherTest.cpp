// The switching logic with a clock of the test's own: an application has to stay in front for
// the settle time, a quick pass through a window writes nothing, a window command waiting on the
// user holds the switch back, and a profile already current is not written again.
#include "core/rules/FollowSwitcher.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

using namespace q840;
using namespace q840::rules;

namespace {

const profile::ProfileEntry kDesk{"Desk", "2024_01_01_10_00_00_001"};
const profile::ProfileEntry kFps{"FPS", "2024_01_01_10_00_00_002"};
const profile::ProfileEntry kMoba{"MOBA", "2024_01_01_10_00_00_003"};

ActiveApp App(const char* cls, int64_t pid = 0) {
    ActiveApp app;
    app.className = cls;
    app.pid = pid;
    return app;
}

class FollowSwitcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        rules.SetFolder(dir.path());
        rules.Load();
        ASSERT_EQ(RuleResult::Done, rules.Set("cs2", kFps));
        ASSERT_EQ(RuleResult::Done, rules.Set("dota2", kMoba));
        FollowSwitcher::Host host;
        host.devices = [this] { return std::vector<FollowDevice>{{"mouse", &rules, current}}; };
        host.busy = [this] { return busy; };
        host.switchTo = [this](const std::string& device, const std::string& id) {
            writes.push_back(device + " " + id);
            current = id;
            return !refuse;
        };
        host.arm = [this](int ms) { deadline = now + ms; };
        switcher = std::make_unique<FollowSwitcher>(std::move(host));
    }
    // The clock moves on; the timer fires when its time has come.
    void Advance(int ms) {
        now += ms;
        if (deadline >= 0 && now >= deadline) {
            deadline = -1;
            switcher->OnSettled();
        }
    }

    test::TempDir dir;
    ProfileRules rules;
    std::unique_ptr<FollowSwitcher> switcher;
    std::string current = kDesk.id;
    std::vector<std::string> writes;
    bool busy = false;
    bool refuse = false;
    int now = 0;
    int deadline = -1;
};

TEST_F(FollowSwitcherTest, AnApplicationThatStaysInFrontGetsItsProfileOnce) {
    switcher->OnActiveApp(App("cs2"));
    Advance(FollowSwitcher::kSettleMs - 1);
    EXPECT_TRUE(writes.empty()) << "switched before the application settled";
    Advance(1);
    EXPECT_EQ(writes, std::vector<std::string>{"mouse " + kFps.id});
    ASSERT_TRUE(switcher->LastSwitch().has_value());
    EXPECT_EQ(switcher->LastSwitch()->rule.application, "cs2");
    EXPECT_EQ(switcher->LastSwitch()->front, "cs2");

    // The same application again (another of its windows): its profile is current already.
    switcher->OnActiveApp(App("cs2"));
    Advance(FollowSwitcher::kSettleMs);
    EXPECT_EQ(writes.size(), 1u);
    EXPECT_EQ(switcher->SwitchCount(), 1);
}

TEST_F(FollowSwitcherTest, AQuickPassThroughWindowsWritesOnlyTheOneTheUserStaysWith) {
    switcher->OnActiveApp(App("cs2"));
    Advance(FollowSwitcher::kSettleMs);
    ASSERT_EQ(writes.size(), 1u);
    // Alt+Tab through dota2 to a terminal and back to cs2, each under the settle time.
    switcher->OnActiveApp(App("dota2"));
    Advance(200);
    switcher->OnActiveApp(App("konsole"));
    Advance(200);
    switcher->OnActiveApp(App("cs2"));
    Advance(FollowSwitcher::kSettleMs);
    EXPECT_EQ(writes.size(), 1u) << writes.back();
    // Through cs2 quickly to dota2, which stays: one write, dota2's.
    switcher->OnActiveApp(App("konsole"));
    Advance(100);
    switcher->OnActiveApp(App("dota2"));
    Advance(FollowSwitcher::kSettleMs);
    EXPECT_EQ(writes, (std::vector<std::string>{"mouse " + kFps.id, "mouse " + kMoba.id}));
}

TEST_F(FollowSwitcherTest, AWindowCommandWaitingOnTheUserHoldsTheSwitchUntilAnswered) {
    busy = true;
    switcher->OnActiveApp(App("cs2"));
    for (int i = 0; i < 5; ++i) {
        Advance(FollowSwitcher::kSettleMs);
    }
    EXPECT_TRUE(writes.empty());
    EXPECT_TRUE(switcher->Settling());
    busy = false;
    Advance(FollowSwitcher::kSettleMs);
    EXPECT_EQ(writes, std::vector<std::string>{"mouse " + kFps.id});
    EXPECT_FALSE(switcher->Settling());
    EXPECT_EQ(deadline, -1) << "no timer left running once settled";
}

TEST_F(FollowSwitcherTest, OwnWindowsUnknownWindowsAndApplicationsWithoutRulesLeaveTheProfile) {
    switcher->SetOwnIdentifiers({"q840vex"});
    ActiveApp own = App("cs2", 42);
    own.own = true;
    for (const ActiveApp& front : {own, App("Q840VEX"), App(""), App("konsole")}) {
        switcher->OnActiveApp(front);
        Advance(FollowSwitcher::kSettleMs);
    }
    EXPECT_TRUE(writes.empty());
    // With a rule for any other application, the terminal takes it; the program's own window
    // and no window still leave the profile alone.
    ASSERT_EQ(RuleResult::Done, rules.Set("*", kDesk));
    current = kMoba.id;
    for (const ActiveApp& front : {own, App("q840vex"), App("")}) {
        switcher->OnActiveApp(front);
        Advance(FollowSwitcher::kSettleMs);
    }
    EXPECT_TRUE(writes.empty());
    switcher->OnActiveApp(App("konsole"));
    Advance(FollowSwitcher::kSettleMs);
    EXPECT_EQ(writes, std::vector<std::string>{"mouse " + kDesk.id});
    EXPECT_TRUE(switcher->LastSwitch()->rule.IsOther());
}

TEST_F(FollowSwitcherTest, ASwitchTheDeviceRefusedIsNotReportedAsDone) {
    refuse = true;
    switcher->OnActiveApp(App("cs2"));
    Advance(FollowSwitcher::kSettleMs);
    EXPECT_EQ(writes.size(), 1u);
    EXPECT_FALSE(switcher->LastSwitch().has_value());
    EXPECT_EQ(switcher->SwitchCount(), 0);
}

}  // namespace

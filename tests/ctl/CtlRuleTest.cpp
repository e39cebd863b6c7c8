// q840ctl rule without the program: the rules file of the mouse's folder changed under the
// instance lock, profiles named as for q840ctl profile, mistakes refused with nothing written,
// and the rules of a profile deleted meanwhile dropped with a word on stderr.

#include <gtest/gtest.h>

#include <fstream>

#include "core/rules/ProfileRules.h"
#include "tests/ctl/CtlTestSupport.h"

namespace q840::ctl {
namespace {

class CtlRuleTest : public CtlMouseTest {
protected:
    // Loads the rules file straight from the mouse's folder with a fresh ProfileRules, so each
    // check sees what the command left on disk and nothing held over from the run.
    rules::ProfileRules Stored() const {
        rules::ProfileRules r;
        r.SetFolder(user / "mouse");
        r.Load();
        return r;
    }
};

TEST_F(CtlRuleTest, RulesAreAddedListedAndRemovedByProfileNameOrNumber) {
    // Listing the profiles stores the first profile, so a profile list exists before any rule
    // names a profile.
    ASSERT_EQ(0, Ctl({"profile", "list"}).code);
    // Two profiles: the first and an imported "Shooter".
    const fs::path file = temp / "Shooter.json";
    std::ofstream(file) << R"({"profilename":"x","profileUUID":"y"})";
    ASSERT_EQ(0, Ctl({"profile", "import", file.string()}).code);

    // The profile is given as "shooter" and the reply names "Shooter", so the name is matched
    // without regard to case; the next add picks a profile by its number instead.
    CtlRun r = Ctl({"rule", "add", "steam_app_730", "shooter"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "\"steam_app_730\" -> profile \"Shooter\"\n");
    r = Ctl({"rule", "add", "*", "1"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "any other application -> profile \"Profile1\"\n");
    r = Ctl({"rule", "list"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "steam_app_730  ->  Shooter\n"
              "* (any other application)  ->  Profile1\n"
              "followed while the Q840-VEX program runs\n");
    r = Ctl({"--json", "rule", "list"});
    // "number" is the profile's place in the list: the imported Shooter comes second, after the
    // first profile.
    EXPECT_TRUE(
        Contains(r.out, R"({"application":"steam_app_730","number":2,"profile":"Shooter"})"))
        << r.out;

    // Mistakes: nothing is written, the exit code says whose.
    const std::string before = [&] {
        std::ifstream in(user / "mouse" / rules::kRulesFileName);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // Each entry breaks one rule: a missing profile, an unknown profile, an application with a
    // leading space, an unknown rule to remove, a remove with nothing named, an unknown word after
    // rule, and an extra word.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"rule", "add", "game"},
                                                {"rule", "add", "game", "nosuch"},
                                                {"rule", "add", " game", "1"},
                                                {"rule", "remove", "nosuch"},
                                                {"rule", "remove"},
                                                {"rule", "rename", "a"},
                                                {"rule", "list", "extra"}}) {
        r = Ctl(bad);
        EXPECT_EQ(r.code, kExitUsage) << bad[1] << " " << r.out;
        EXPECT_TRUE(OneLine(r.err)) << r.err;
    }
    std::ifstream in(user / "mouse" / rules::kRulesFileName);
    // The rules file read again must match the copy taken before the loop byte for byte.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);

    // The rule was added as "steam_app_730", so removal also matches the application without
    // regard to case.
    r = Ctl({"rule", "remove", "STEAM_APP_730"});
    EXPECT_EQ(r.code, 0) << r.err;
    r = Ctl({"rule", "remove", "*"});
    EXPECT_EQ(r.out, "any other application leaves the profile as it is\n");
    EXPECT_TRUE(Stored().AllRules().empty());
}

TEST_F(CtlRuleTest, ARuleOfAProfileDeletedMeanwhileGoesWithAWord) {
    ASSERT_EQ(0, Ctl({"profile", "list"}).code);
    rules::ProfileRules r = Stored();
    // Writes through ProfileRules a rule whose profile "Old" is not in the profile list, as if the
    // profile had been deleted while the rule stayed.
    ASSERT_EQ(rules::RuleResult::Done, r.Set("gone", {"Old", "2020_01_01_00_00_00_000"}));
    const CtlRun run = Ctl({"rule", "list"});
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(Contains(run.err, "\"gone\" went with its profile \"Old\"")) << run.err;
    // The dropped rule is saved as dropped: the listing exits 0, yet the stored rules are now
    // empty.
    EXPECT_TRUE(Stored().AllRules().empty());
}

}  // namespace
}  // namespace q840::ctl

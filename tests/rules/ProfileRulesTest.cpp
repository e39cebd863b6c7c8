// The rules of a device's folder: what is stored, how they follow renames and deletes of
// profiles, which rule an application in front meets, and files that are there but bad.
#include "core/rules/ProfileRules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/TempDir.h"

using namespace q840;
using namespace q840::rules;
using profile::ProfileEntry;

namespace {

const ProfileEntry kFps{"FPS", "2024_01_01_10_00_00_001"};
const ProfileEntry kMoba{"MOBA", "2024_01_01_10_00_00_002"};
const ProfileEntry kOffice{"Office", "2024_01_01_10_00_00_003"};

class ProfileRulesTest : public ::testing::Test {
protected:
    // Each test gets its own temporary folder. Loading from it starts with no rules, and the first
    // Set succeeds.
    void SetUp() override {
        ASSERT_TRUE(dir.IsValid());
        rules.SetFolder(dir.path());
        rules.Load();
    }
    // The file is read in binary mode, so the CRLF line endings are compared exactly as stored.
    std::string FileText() const {
        std::ifstream in(rules.FilePath(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void WriteFile(const std::string& text) const {
        std::ofstream(rules.FilePath(), std::ios::binary) << text;
    }
    // The rules as a reader of them sees them after a fresh start.
    std::vector<Rule> Reloaded() const {
        // A new instance reads the folder from scratch, so it sees only what reached the disk, not
        // what the first instance holds in memory.
        ProfileRules again;
        again.SetFolder(dir.path());
        again.Load();
        return again.AllRules();
    }

    test::TempDir dir;
    ProfileRules rules;
};

// This hook is installed through SetBeforeRenameHook, and its false return makes each store write
// fail before the rename.
bool FailEveryWrite(const std::filesystem::path&, const std::filesystem::path&) {
    return false;
}

TEST_F(ProfileRulesTest, RulesAreStoredInTheirOrderAndReadBackAsWritten) {
    EXPECT_EQ(RuleResult::Done, rules.Set("steam_app_730", kFps));
    EXPECT_EQ(RuleResult::Done, rules.Set("Dota2", kMoba));
    EXPECT_EQ(RuleResult::Done, rules.Set("*", kOffice));
    // The same application in another letter case changes its rule in place.
    EXPECT_EQ(RuleResult::Done, rules.Set("dota2", kFps));
    const std::vector<Rule> expected = {
        {"steam_app_730", kFps.id, "FPS"}, {"dota2", kFps.id, "FPS"}, {"*", kOffice.id, "Office"}};
    EXPECT_EQ(rules.AllRules(), expected);
    EXPECT_EQ(Reloaded(), expected);
    // The "*" rule is stored as the top-level otherprofile keys, and rulelist holds only named
    // applications. The text uses a three-space indent and CRLF endings, and ends with an extra
    // empty line.
    EXPECT_EQ(FileText(),
              "{\r\n"
              "   \"otherprofileUUID\" : \"2024_01_01_10_00_00_003\",\r\n"
              "   \"otherprofilename\" : \"Office\",\r\n"
              "   \"rulelist\" : [\r\n"
              "      {\r\n"
              "         \"application\" : \"steam_app_730\",\r\n"
              "         \"profileUUID\" : \"2024_01_01_10_00_00_001\",\r\n"
              "         \"profilename\" : \"FPS\"\r\n"
              "      },\r\n"
              "      {\r\n"
              "         \"application\" : \"dota2\",\r\n"
              "         \"profileUUID\" : \"2024_01_01_10_00_00_001\",\r\n"
              "         \"profilename\" : \"FPS\"\r\n"
              "      }\r\n"
              "   ]\r\n"
              "}\r\n\r\n");

    // Remove matches the application without regard to case. A second removal of the same rule
    // reports NoSuchRule.
    EXPECT_EQ(RuleResult::Done, rules.Remove("STEAM_APP_730"));
    EXPECT_EQ(RuleResult::Done, rules.Remove("*"));
    EXPECT_EQ(RuleResult::NoSuchRule, rules.Remove("*"));
    EXPECT_EQ(RuleResult::NoSuchRule, rules.Remove("steam_app_730"));
    EXPECT_EQ(Reloaded(), (std::vector<Rule>{{"dota2", kFps.id, "FPS"}}));
}

// The length limit counts bytes, not characters, so the two-character "游戏" (six bytes in UTF-8) is
// allowed. kMaxApplicationBytes bytes pass and one more is refused, as are surrounding spaces and
// control characters.
TEST_F(ProfileRulesTest, IdentifiersThatCannotNameAnApplicationAreRefused) {
    const struct {
        std::string application;
        bool valid;
    } cases[] = {
        {"firefox", true},
        {"org.kde.dolphin", true},
        {"Counter-Strike 2", true},
        {"游戏", true},
        {std::string(kMaxApplicationBytes, 'a'), true},
        {"", false},
        {std::string(kMaxApplicationBytes + 1, 'a'), false},
        {" firefox", false},
        {"firefox ", false},
        {"fire\nfox", false},
        {"fire\tfox", false},
    };
    // Each identifier is checked twice: by ValidApplication alone, and by Set, which must refuse
    // the same ones.
    for (const auto& c : cases) {
        EXPECT_EQ(c.valid, ValidApplication(c.application)) << c.application;
        EXPECT_EQ(c.valid ? RuleResult::Done : RuleResult::BadApplication,
                  rules.Set(c.application, kFps))
            << c.application;
    }
    // A profile identifier that could name a file elsewhere never gets into a rule.
    EXPECT_EQ(RuleResult::BadApplication, rules.Set("game", {"x", "../ProfileList"}));
}

TEST_F(ProfileRulesTest, ARenamedProfileKeepsItsRulesAndADeletedOneTakesThemAlong) {
    ASSERT_EQ(RuleResult::Done, rules.Set("steam_app_730", kFps));
    ASSERT_EQ(RuleResult::Done, rules.Set("dota2", kMoba));
    ASSERT_EQ(RuleResult::Done, rules.Set("hl2_linux", kFps));
    ASSERT_EQ(RuleResult::Done, rules.Set("*", kOffice));

    // Renamed: the rules stay, under the new name, in memory and on disk.
    EXPECT_TRUE(rules.Follow({{"Shooter", kFps.id}, kMoba, kOffice}).empty());
    // Follow with the new name for kFps.id keeps every rule of that profile and updates its name
    // in memory and on disk.
    const std::vector<Rule> renamed = {{"steam_app_730", kFps.id, "Shooter"},
                                       {"dota2", kMoba.id, "MOBA"},
                                       {"hl2_linux", kFps.id, "Shooter"},
                                       {"*", kOffice.id, "Office"}};
    EXPECT_EQ(rules.AllRules(), renamed);
    EXPECT_EQ(Reloaded(), renamed);

    // Deleted: every rule of the profile goes, the other application's included, and the
    // caller learns which (to tell the user).
    const std::vector<Rule> dropped = rules.Follow({{"Shooter", kFps.id}, kMoba});
    // Leaving kOffice out of the list drops the "*" rule, returns it, and empties Other().
    EXPECT_EQ(dropped, (std::vector<Rule>{{"*", kOffice.id, "Office"}}));
    EXPECT_FALSE(rules.Other().has_value());
    // Both rules of the removed profile come back in their stored order.
    const std::vector<Rule> second = rules.Follow({kMoba});
    EXPECT_EQ(second, (std::vector<Rule>{{"steam_app_730", kFps.id, "Shooter"},
                                         {"hl2_linux", kFps.id, "Shooter"}}));
    EXPECT_EQ(Reloaded(), (std::vector<Rule>{{"dota2", kMoba.id, "MOBA"}}));

    // A list that could not be read is no list: nothing is dropped.
    EXPECT_TRUE(rules.Follow({}).empty());
    // An empty list counts as one that could not be read, so every remaining rule stays.
    EXPECT_EQ(Reloaded(), (std::vector<Rule>{{"dota2", kMoba.id, "MOBA"}}));
}

TEST_F(ProfileRulesTest, TheApplicationInFrontMeetsTheFirstRuleNamingAnyOfItsIdentifiers) {
    ASSERT_EQ(RuleResult::Done, rules.Set("steam_app_730", kFps));
    ASSERT_EQ(RuleResult::Done, rules.Set("cs2", kMoba));
    ASSERT_EQ(RuleResult::Done, rules.Set("Navigator", kOffice));
    const auto app = [](std::string cls, std::string instance, std::string program) {
        ActiveApp a;
        a.className = std::move(cls);
        a.instance = std::move(instance);
        a.program = std::move(program);
        return a;
    };
    // The class has a rule, yet the own flag alone keeps this window from matching.
    ActiveApp own = app("steam_app_730", "", "");
    own.own = true;
    const struct {
        const char* what;
        ActiveApp front;
        std::optional<std::string> profile;  // without the other rule
        std::string withOther;               // with "*" -> MOBA
    } cases[] = {
        {"class", app("steam_app_730", "steam_app_730", "cs2"), kFps.id, kFps.id},
        {"class in another case", app("Steam_App_730", "", ""), kFps.id, kFps.id},
        {"the program when the class has no rule", app("SDL_App", "", "cs2"), kMoba.id, kMoba.id},
        {"the instance", app("Firefox", "Navigator", "firefox"), kOffice.id, kOffice.id},
        {"no rule", app("org.kde.konsole", "konsole", "konsole"), std::nullopt, kMoba.id},
        {"no window in front", app("", "", ""), std::nullopt, ""},
        {"the program's own window", own, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // The first case matches the class to FPS although the program cs2 has a MOBA rule, so the
        // class is checked before the program.
        const std::optional<Rule> rule = rules.Match(c.front);
        EXPECT_EQ(c.profile, rule ? std::optional(rule->profileId) : std::nullopt) << c.what;
    }
    ASSERT_EQ(RuleResult::Done, rules.Set("*", kMoba));
    for (const auto& c : cases) {
        const std::optional<Rule> rule = rules.Match(c.front);
        // With "*" set, an application without a rule takes MOBA. No window and the program's own
        // window still match nothing.
        EXPECT_EQ(c.withOther, rule ? rule->profileId : "") << c.what;
    }
}

TEST_F(ProfileRulesTest, AFileThatIsThereButBadIsKeptAndChangesAreRefused) {
    // Both a truncated object and a top-level array count as unreadable. Every change is then
    // refused, and the file is left untouched.
    for (const std::string& text : {std::string("{ \"rulelist\" : [ "), std::string("[1, 2]")}) {
        WriteFile(text);
        rules.Load();
        EXPECT_TRUE(rules.Unreadable()) << text;
        EXPECT_TRUE(rules.AllRules().empty());
        EXPECT_EQ(RuleResult::Unreadable, rules.Set("game", kFps));
        EXPECT_EQ(RuleResult::Unreadable, rules.Remove("game"));
        EXPECT_TRUE(rules.Follow({kMoba}).empty());
        EXPECT_EQ(FileText(), text) << "the user's file must stay for them to mend";
    }
    // Entries that cannot be used are left out; the rest are read.
    WriteFile(R"({"rulelist": [
        {"application": "good", "profileUUID": "2024_01_01_10_00_00_001", "profilename": "FPS"},
        {"application": "", "profileUUID": "2024_01_01_10_00_00_001"},
        {"application": "escape", "profileUUID": "../../etc/passwd"},
        {"application": 7, "profileUUID": "2024_01_01_10_00_00_001"},
        {"application": "*", "profileUUID": "2024_01_01_10_00_00_001"},
        {"application": "GOOD", "profileUUID": "2024_01_01_10_00_00_002"},
        "text"],
      "otherprofileUUID": 12})");
    // Only "good" is kept. The empty application, the path-like profile id, the number, the "*"
    // inside the list, the case-folded duplicate and the bare string are skipped, as is the
    // numeric otherprofileUUID.
    rules.Load();
    EXPECT_FALSE(rules.Unreadable());
    EXPECT_EQ(rules.AllRules(), (std::vector<Rule>{{"good", kFps.id, "FPS"}}));
    // An empty file is no rules yet, and takes the first.
    WriteFile("");
    // An empty file is not unreadable, so a first rule can be set.
    rules.Load();
    EXPECT_FALSE(rules.Unreadable());
    EXPECT_EQ(RuleResult::Done, rules.Set("game", kFps));
}

TEST_F(ProfileRulesTest, AWriteTheDiskRefusesChangesNothing) {
    ASSERT_EQ(RuleResult::Done, rules.Set("game", kFps));
    const std::string before = FileText();
    // From here on every write fails, so Set and Remove report WriteFailed and the file keeps its
    // earlier text.
    profile::JsonFileStore::SetBeforeRenameHook(&FailEveryWrite);
    EXPECT_EQ(RuleResult::WriteFailed, rules.Set("game", kMoba));
    EXPECT_EQ(RuleResult::WriteFailed, rules.Set("other", kMoba));
    EXPECT_EQ(RuleResult::WriteFailed, rules.Remove("game"));
    // A deleted profile's rules go from memory even so: they must not switch to a file that
    // is gone.
    EXPECT_EQ(rules.Follow({kMoba}).size(), 1u);
    // Memory already lacks the rule that the file still has.
    EXPECT_TRUE(rules.AllRules().empty());
    // The hook is global, so it is cleared before the file is checked and before other tests run.
    profile::JsonFileStore::SetBeforeRenameHook(nullptr);
    EXPECT_EQ(FileText(), before);
}

}  // namespace

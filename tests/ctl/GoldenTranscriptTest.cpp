// Golden transcripts of q840ctl's writes: a command line run in-process against the simulated
// mouse, with its exit code and output, what the mouse received (every report, in order, and the
// replies' status), the profile file and its ".pending" marks after it, compared byte for byte
// with the files in tests/ctl/golden/. They pin today's order of writes, so that moving the writes
// into one place shows any change of behaviour as a diff of these files.
//
// Q840_UPDATE_GOLDEN=1 rewrites the files instead (tests/support/Golden.h).

#include <gtest/gtest.h>

#include <json/json.h>

#include "core/macro/MacroStore.h"
#include "core/profile/JsonFileStore.h"
#include "tests/ctl/CtlTestSupport.h"
#include "tests/support/Golden.h"

namespace q840::ctl {
namespace {

// The commands of a switch after which the mouse goes in ProfileSwitchCutInTheMiddle.
constexpr int kCutAfter = 13;

class CtlGoldenTest : public CtlMouseTest {
protected:
    // One step: the command, what it printed, the reports since the last step, the profile file
    // and its marks.
    void Step(const std::vector<std::string>& args) {
        const CtlRun r = Ctl(args);
        std::string line = "q840ctl";
        for (const std::string& word : args) {
            line += " " + word;
        }
        m_text += "### " + line + "\n## exit " + std::to_string(r.code) + "\n## out\n" + r.out +
                  "## err\n" + r.err + "## reports\n" +
                  test::TranscriptText(m_bus->GetTranscript()->Entries()) +
                  test::ProfileSections(ProfilePath());
        m_bus->GetTranscript()->Clear();
    }
    void ExpectGolden(const std::string& name) {
        const fs::path file = fs::path(SourceDir()) / "tests/ctl/golden" / (name + ".txt");
        EXPECT_TRUE(test::MatchesGolden(
            file, test::NormaliseGolden(m_text, {{user.string(), "<USER>"},
                                                 {temp.path().string(), "<TMP>"},
                                                 {SourceDir(), "<SOURCE>"}})));
    }

    // A macro, and a second profile with another DPI stage 2 and report rate and the fifth
    // button on the macro.
    void MakeSecondProfile() {
        Step({"profile", "list"});

        // A macro of two steps (a left click), as the window's macro editor saves it.
        macro::MacroStore macros;
        macros.SetFolder(user / "mouse");
        macros.LoadMacroIndex();
        std::string name;
        ASSERT_EQ(macro::MacroResult::Done, macros.CreateMacro(&name));
        std::vector<macro::MacroRow> rows;
        for (const char* action : {"down", "up"}) {
            macro::MacroEvent step;
            step.type = macro::kStepMouseButton;
            step.button = 1;
            step.action = action;
            rows.push_back({profile::JsonFileStore::StoredText(step.ToJson()), "50"});
        }
        ASSERT_EQ(0, macros.SaveMacroEvents(0, rows));

        const fs::path exported = temp / "second.json";
        ASSERT_EQ(kExitOk, Ctl({"profile", "export", "1", exported.string()}).code);
        profile::JsonFileStore store;
        Json::Value content = store.ReadJsonFile(exported);
        Json::Value& device = content["Device"][0];
        device["DPIStages"]["StageDPIs"][2]["StageDPIX"] = 40;
        device["DPIStages"]["StageDPIs"][2]["StageDPIY"] = 40;
        device["ReportStages"]["StageActive"] = 1;
        device["KeyList"][4]["Assignment"] = Json::Int(0x700000);
        ASSERT_EQ(0, store.WriteJsonFile(exported, content));
        Step({"profile", "import", exported.string()});
    }

    std::shared_ptr<sim::VirtualBus> m_bus;
    std::string m_text;
};

TEST_F(CtlGoldenTest, SetDpi) {
    m_bus = Plug(true);
    Step({"set", "dpi", "2", "2400"});
    ExpectGolden("set_dpi");
}

TEST_F(CtlGoldenTest, ProfileSwitchToAProfileWithAMacroKey) {
    m_bus = Plug(true);
    ASSERT_NO_FATAL_FAILURE(MakeSecondProfile());
    Step({"profile", "switch", "2"});
    Step({"profile", "switch", "1"});
    ExpectGolden("profile_switch");
}

TEST_F(CtlGoldenTest, ProfileSwitchCutInTheMiddle) {
    m_bus = Plug(true);
    ASSERT_NO_FATAL_FAILURE(MakeSecondProfile());
    // The mouse goes right after the macro area's data, before the end of that write.
    const auto cable = Link(*m_bus, true);
    cable->UnplugOnCommand(kCutAfter);
    Step({"profile", "switch", "2"});
    cable->ClearFaults();
    m_bus->Plug(cable);
    Step({"profile", "switch", "2"});
    ExpectGolden("profile_switch_cut");
}

}  // namespace
}  // namespace q840::ctl

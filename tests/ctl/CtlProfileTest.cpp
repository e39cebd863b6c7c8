// q840ctl profile against the simulated mouse: the list, export and import with the profile
// bar's rules and limits, and a switch that leaves the mouse's settings block and key table as
// the window's switch does.

#include <gtest/gtest.h>

#include <json/json.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

#include "core/profile/JsonFileStore.h"
#include "core/protocol/codecs/InfoRecord.h"
#include "core/protocol/codecs/KeyTable.h"
#include "tests/ctl/CtlTestSupport.h"

namespace q840::ctl {
namespace {

class CtlProfileTest : public CtlMouseTest {
protected:
    static protocol::InfoRecord Info(const sim::VirtualBus& bus) {
        const auto info = bus.Mouse()->Info();
        return protocol::InfoRecord::Decode(info.data(), info.size());
    }
    // The slot of each key button in the mouse's factory key table, where each key holds its
    // identification.
    static std::array<uint8_t, protocol::kMouseKeyButtons> Slots(const sim::VirtualBus& bus) {
        const auto table = bus.Mouse()->KeyTable();
        return protocol::BuildKeySlotMap(table.data(), Info(bus).KeyTableBytes(),
                                         Info(bus).keySlots);
    }
    // The key button's assignment in the mouse's key table.
    static protocol::KeyAssignment MouseKey(const sim::VirtualBus& bus,
                                            const std::array<uint8_t, 11>& slots, size_t button) {
        const auto table = bus.Mouse()->KeyTable();
        return protocol::ReadKeySlot(table.data(), Info(bus).KeyTableBytes(), slots[button]);
    }
    static Json::Value Parse(const std::string& text) {
        Json::Value root;
        std::istringstream in(text);
        Json::CharReaderBuilder builder;
        std::string errors;
        EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors << text;
        return root;
    }
};

// Stage 2's X index and the report rate in profile 0's block.
constexpr size_t kStage2X = 14 + 18 + 2;
constexpr size_t kReportRate = 11;

TEST_F(CtlProfileTest, ExportImportAndSwitchLeaveTheMouseAsTheProfileSays) {
    for (const bool cable : {true, false}) {
        SCOPED_TRACE(cable ? "cable" : "receiver");
        fs::remove_all(user);
        auto bus = Plug(cable);
        const auto slots = Slots(*bus);
        ASSERT_NE(protocol::kNoSlot, slots[1]);
        CtlRun r = Ctl({"profile", "list"});
        ASSERT_EQ(kExitOk, r.code) << r.err;
        EXPECT_EQ("* 1  Profile1\n", r.out);

        // An exported profile, changed in a DPI stage, the report rate and the second button,
        // comes back as a profile of its own named after the file.
        const fs::path exported = temp / "out" / "gaming";
        fs::create_directories(exported.parent_path());
        r = Ctl({"profile", "export", "1", exported.string()});
        ASSERT_EQ(kExitOk, r.code) << r.err;
        const fs::path file = exported.string() + ".json";
        profile::JsonFileStore store;
        Json::Value content = store.ReadJsonFile(file);
        ASSERT_TRUE(content.isObject());
        Json::Value& device = content["Device"][0];
        Json::Value& stage = device["DPIStages"]["StageDPIs"][2];
        const int x = (stage["StageDPIX"].asInt() + 7) % 100;
        stage["StageDPIX"] = x;
        stage["StageDPIY"] = x;
        device["ReportStages"]["StageActive"] = 1;
        // Not another key's identification, so that the next read of the table still finds every
        // slot.
        const protocol::KeyAssignment middle{0x20, 0x00, 0x04};
        device["KeyList"][1]["Assignment"] = Json::Int(middle.Code());
        ASSERT_EQ(0, store.WriteJsonFile(file, content));
        r = Ctl({"profile", "import", file.string()});
        ASSERT_EQ(kExitOk, r.code) << r.err;
        EXPECT_TRUE(Contains(r.out, "as profile 2 \"gaming\"")) << r.out;

        r = Ctl({"profile", "switch", "GAMING"});
        ASSERT_EQ(kExitOk, r.code) << r.err;
        EXPECT_EQ("profile: gaming\n", r.out);
        EXPECT_EQ(x, bus->Mouse()->Settings()[kStage2X]);
        EXPECT_EQ(1, bus->Mouse()->Settings()[kReportRate]);
        EXPECT_EQ(middle, MouseKey(*bus, slots, 1));

        r = Ctl({"--json", "profile", "list"});
        ASSERT_EQ(kExitOk, r.code) << r.err;
        const Json::Value list = Parse(r.out);
        EXPECT_EQ(2, list["current"].asInt());
        EXPECT_EQ(50, list["limit"].asInt());
        ASSERT_EQ(2u, list["profiles"].size());
        EXPECT_EQ("gaming", list["profiles"][1]["name"].asString());
        EXPECT_TRUE(list["profiles"][1]["current"].asBool());

        // Back to the first by its number: its block again. (Its second button stays: a fresh
        // read of the key table finds a key's slot by the key's factory assignment, which the
        // remapped slot no longer holds.)
        r = Ctl({"profile", "switch", "1"});
        ASSERT_EQ(kExitOk, r.code) << r.err;
        EXPECT_EQ(3, bus->Mouse()->Settings()[kReportRate]);
        EXPECT_NE(x, bus->Mouse()->Settings()[kStage2X]);
    }
}

TEST_F(CtlProfileTest, BadNamesFilesAndTheLimitAreRefusedAndChangeNothing) {
    auto bus = Plug(true);
    const fs::path notProfile = temp / "settings.json";
    std::ofstream(notProfile) << "{\"x\": 1}";
    const fs::path broken = temp / "broken.json";
    std::ofstream(broken) << "{\"profilename\": ";
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"profile", "switch", "nosuch"}, kExitUsage, "there is no profile \"nosuch\""},
        {{"profile", "switch", "2"}, kExitUsage, "1 to 1"},
        {{"profile", "switch", "0"}, kExitUsage, "there is no profile"},
        {{"profile", "import", notProfile.string()}, kExitUsage, "is not a profile file"},
        {{"profile", "import", broken.string()}, kExitUsage, "is not a profile file"},
        {{"profile", "import", (temp / "missing.json").string()}, kExitUsage, "is not a file"},
        {{"profile", "export", "3", (temp / "x.json").string()}, kExitUsage, "no profile"},
        {{"profile", "export", "1", (temp / "no" / "such" / "x.json").string()},
         kExitDeviceError,
         "could not be written"},
        {{"profile"}, kExitUsage, "profile takes list"},
        {{"profile", "rename", "a"}, kExitUsage, "profile takes list"},
        {{"--json", "profile", "switch", "1"}, kExitUsage, "--json goes with profile list"},
        {{"--device=pad", "profile", "list"}, kExitUsage, "mouse's profiles only"},
    };
    const auto settings = bus->Mouse()->Settings();
    for (const Case& c : cases) {
        const CtlRun r = Ctl(c.args);
        EXPECT_EQ(c.code, r.code) << c.args.back();
        EXPECT_TRUE(OneLine(r.err) && Contains(r.err, c.says)) << r.err;
    }
    EXPECT_EQ("* 1  Profile1\n", Ctl({"profile", "list"}).out);
    EXPECT_FALSE(fs::exists(temp / "x.json"));

    // Up to 50 profiles, as in the profile bar; the 51st is refused and the list stays.
    const fs::path one = temp / "one.json";
    ASSERT_EQ(kExitOk, Ctl({"profile", "export", "1", one.string()}).code);
    for (int i = 2; i <= 50; ++i) {
        ASSERT_EQ(kExitOk, Ctl({"profile", "import", one.string()}).code) << i;
    }
    const CtlRun full = Ctl({"profile", "import", one.string()});
    EXPECT_EQ(kExitUsage, full.code);
    EXPECT_TRUE(Contains(full.err, "50 profiles")) << full.err;
    const CtlRun list = Ctl({"profile", "list"});
    EXPECT_TRUE(Contains(list.out, "\n  50  one(")) << list.out;
    EXPECT_EQ(settings, bus->Mouse()->Settings());

    // Without a mouse a switch changes nothing, and says there is none.
    hid::SetHidBackend(sim::MakeDemoBus(sim::DemoOptions{false, false, false, false}));
    const CtlRun none = Ctl({"profile", "switch", "2"});
    EXPECT_EQ(kExitNoDevice, none.code) << none.err;
    EXPECT_TRUE(Contains(Ctl({"profile", "list"}).out, "* 1  Profile1")) << "selection kept";
}

TEST_F(CtlProfileTest, AProfileListThatCannotBeReadIsLeftAsItIsAndEveryCommandSaysWhy) {
    auto bus = Plug(true);
    ASSERT_EQ(kExitOk, Ctl({"set", "ripple", "on"}).code);
    // A FIFO is what a test running as root can make unreadable; the profile stays listed in
    // the file it stands for.
    const fs::path folder = user / "mouse";
    const fs::path listFile = folder / "ProfileList.ini";
    fs::remove(listFile);
    ASSERT_EQ(0, ::mkfifo(listFile.c_str(), 0600));
    const auto files = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = files();
    const auto settings = bus->Mouse()->Settings();
    const fs::path one = temp / "one.json";
    std::ofstream(one) << R"({"profilename": "one", "profileUUID": "x"})";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"set", "ripple", "off"},
                                                 {"profile", "list"},
                                                 {"profile", "switch", "1"},
                                                 {"profile", "import", one.string()},
                                                 {"set", "dpi", "1", "800"}}) {
        const CtlRun r = Ctl(args);
        EXPECT_EQ(kExitDeviceError, r.code) << args[0] << " " << args[1];
        EXPECT_TRUE(OneLine(r.err) && Contains(r.err, listFile.string()) &&
                    Contains(r.err, "cannot be read (it is not a regular file)"))
            << r.err;
    }
    EXPECT_EQ(before, files()) << "no profile file made, nothing replaced";
    EXPECT_TRUE(fs::is_fifo(listFile));
    EXPECT_EQ(settings, bus->Mouse()->Settings());
}

// What killed writes left: the next command that holds the lock removes the temporary file of a
// process that is gone and lists the profile file the list lost again, and says so.
TEST_F(CtlProfileTest, TheNextCommandTidiesWhatAKilledWriteLeft) {
    auto bus = Plug(false);
    ASSERT_EQ(kExitOk, Ctl({"set", "ripple", "on"}).code);
    const fs::path mouse = user / "mouse";
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) {
        ::_exit(0);
    }
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const fs::path leftover = mouse / ("ProfileList.ini.~" + std::to_string(ended) + "_0.tmp");
    std::ofstream(leftover) << "{";
    const std::string id = "2030_01_01_00_00_00_001";
    std::ofstream(mouse / (id + ".Json"))
        << R"({"profilename":"lost","profileUUID":")" << id << R"("})";

    const CtlRun r = Ctl({"set", "ripple", "off"});
    EXPECT_EQ(kExitOk, r.code) << r.err;
    EXPECT_NE(r.err.find("profile \"lost\" was in the mouse's folder but not in its list"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(leftover));
    const CtlRun listed = Ctl({"profile", "list"});
    EXPECT_NE(listed.out.find("lost"), std::string::npos) << listed.out;
}

// A switch on a disk that refuses the list: refused before the mouse gets anything.
TEST_F(CtlProfileTest, ASwitchWhoseSelectionCannotBeStoredChangesNothing) {
    auto bus = Plug(true);
    const fs::path one = temp / "one.json";
    std::ofstream(one) << R"({"profilename": "one", "profileUUID": "x", "Device": [{}]})";
    ASSERT_EQ(kExitOk, Ctl({"profile", "import", one.string()}).code);
    const auto settings = bus->Mouse()->Settings();
    const auto keys = bus->Mouse()->KeyTable();
    profile::JsonFileStore::SetBeforeRenameHook(
        [](const fs::path&, const fs::path&) { return false; });
    const CtlRun r = Ctl({"profile", "switch", "one"});
    profile::JsonFileStore::SetBeforeRenameHook(nullptr);
    EXPECT_EQ(kExitDeviceError, r.code);
    EXPECT_TRUE(OneLine(r.err) && Contains(r.err, "could not be written: nothing was changed"))
        << r.err;
    EXPECT_EQ(settings, bus->Mouse()->Settings());
    EXPECT_EQ(keys, bus->Mouse()->KeyTable());
    EXPECT_TRUE(Contains(Ctl({"profile", "list"}).out, "* 1  Profile1")) << "selection kept";
}

// A change of several files that a crash cut short (a profile import killed before its list was
// written) is rolled back by the next command, a reading one too: the import did not happen, and
// nothing of it is left in the folder.
TEST_F(CtlProfileTest, TheNextCommandRollsBackAChangeACrashCutShort) {
    // No mouse: the profile commands need none, and the child forked below runs no thread.
    ASSERT_EQ(kExitOk, Ctl({"profile", "list"}).code);
    const fs::path mouse = user / "mouse";
    const auto files = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(mouse)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = files();
    const fs::path one = temp / "one.json";
    std::ofstream(one) << R"({"profilename": "one", "profileUUID": "x"})";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed as it is about to put the list in place: the profile file is written.
        profile::JsonFileStore::SetBeforeRenameHook([](const fs::path&, const fs::path& target) {
            if (target.filename() == "ProfileList.ini") {
                ::raise(SIGKILL);
            }
            return true;
        });
        Ctl({"profile", "import", one.string()});
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_NE(before, files());

    const CtlRun r = Ctl({"profile", "list"});
    EXPECT_EQ(kExitOk, r.code) << r.err;
    EXPECT_EQ("* 1  Profile1\n", r.out);
    EXPECT_TRUE(Contains(r.err, "cut short was undone")) << r.err;
    EXPECT_EQ(before, files());
}

// New, copy, rename and delete as the profile bar makes them: the list and the files, the names
// the bar gives, and its refusals.
TEST_F(CtlProfileTest, NewCopyRenameAndDeleteChangeTheListAndTheFilesAsTheProfileBarDoes) {
    auto bus = Plug(true);
    ASSERT_EQ(kExitOk, Ctl({"set", "report-rate", "500"}).code);
    CtlRun r = Ctl({"profile", "new"});
    ASSERT_EQ(kExitOk, r.code) << r.err;
    EXPECT_EQ("made profile 2 \"profile2\" with the factory settings\n", r.out);
    r = Ctl({"profile", "copy", "profile1"});
    ASSERT_EQ(kExitOk, r.code) << r.err;
    EXPECT_EQ("copied profile \"Profile1\" as profile 3 \"Profile1 copy1\"\n", r.out);
    EXPECT_EQ("* 1  Profile1\n  2  profile2\n  3  Profile1 copy1\n", Ctl({"profile", "list"}).out);

    // The copy holds the profile's settings, under a name and a file of its own.
    profile::ProfileList list;
    list.SetPaths(user / "mouse", fs::path(SourceDir()) / "DefaultData/mouse.Json");
    list.Init();
    profile::JsonFileStore store;
    const Json::Value original = store.ReadJsonFile(list.ProfileFilePath(0));
    const Json::Value copy = store.ReadJsonFile(list.ProfileFilePath(2));
    EXPECT_EQ("Profile1 copy1", copy["profilename"].asString());
    EXPECT_EQ(original["Device"], copy["Device"]);
    EXPECT_NE(list.ProfileFilePath(0), list.ProfileFilePath(2));

    r = Ctl({"profile", "rename", "3", "FPS"});
    ASSERT_EQ(kExitOk, r.code) << r.err;
    EXPECT_EQ("renamed profile 3 \"Profile1 copy1\" to \"FPS\"\n", r.out);
    EXPECT_EQ("FPS", store.ReadJsonFile(list.ProfileFilePath(2))["profilename"].asString());

    const struct {
        std::vector<std::string> args;
        const char* says;
    } refusals[] = {
        {{"profile", "rename", "fps", "PROFILE2"}, "there is a profile \"profile2\" already"},
        {{"profile", "rename", "1", "two words"}, "no spaces"},
        {{"profile", "rename", "1", "a/b"}, "cannot name a profile"},
        {{"profile", "rename", "1", "seventeen-letters"}, "too long"},
        {{"profile", "rename", "1", "名字名字名字名字名"}, "too long"},
        {{"profile", "rename", "1", ""}, "needs a name"},
        {{"profile", "rename", "nosuch", "x"}, "there is no profile \"nosuch\""},
        {{"profile", "copy", "9"}, "1 to 3"},
        {{"profile", "delete", "nosuch"}, "there is no profile"},
    };
    const auto listBytes = store.ReadJsonFile(list.ListFilePath());
    for (const auto& c : refusals) {
        r = Ctl(c.args);
        EXPECT_EQ(kExitUsage, r.code) << c.args[2];
        EXPECT_TRUE(OneLine(r.err) && Contains(r.err, c.says)) << r.err;
    }
    EXPECT_EQ(listBytes, store.ReadJsonFile(list.ListFilePath()));
    // A name of eight Chinese characters is as long as a name may be.
    EXPECT_EQ(kExitOk, Ctl({"profile", "rename", "2", "名字名字名字名字"}).code);

    // Deleting another profile than the current one leaves the current one current (and the
    // mouse alone); its file goes.
    ASSERT_EQ(kExitOk, Ctl({"profile", "switch", "FPS"}).code);
    const auto keys = bus->Mouse()->KeyTable();
    const auto settings = bus->Mouse()->Settings();
    const fs::path secondFile = list.ProfileFilePath(1);
    r = Ctl({"profile", "delete", "1"});
    ASSERT_EQ(kExitOk, r.code) << r.err;
    EXPECT_EQ("deleted profile \"Profile1\"\n", r.out);
    EXPECT_EQ("  1  名字名字名字名字\n* 2  FPS\n", Ctl({"profile", "list"}).out);
    EXPECT_FALSE(fs::exists(list.ProfileFilePath(0)));
    EXPECT_TRUE(fs::exists(secondFile));
    EXPECT_EQ(settings, bus->Mouse()->Settings());
    EXPECT_EQ(keys, bus->Mouse()->KeyTable());

    // Deleting the current one makes the one before it current, on the mouse too: the factory
    // profile's report rate (1000 Hz) instead of the copy's 500.
    EXPECT_EQ(2, bus->Mouse()->Settings()[kReportRate]);
    r = Ctl({"profile", "delete", "FPS"});
    ASSERT_EQ(kExitOk, r.code) << r.err;
    EXPECT_EQ("deleted profile \"FPS\"\nprofile: 名字名字名字名字\n", r.out);
    EXPECT_EQ(3, bus->Mouse()->Settings()[kReportRate]);
    EXPECT_EQ("* 1  名字名字名字名字\n", Ctl({"profile", "list"}).out);

    // The last profile stays.
    r = Ctl({"profile", "delete", "1"});
    EXPECT_EQ(kExitUsage, r.code);
    EXPECT_TRUE(Contains(r.err, "the mouse always keeps one")) << r.err;
}

// Without a mouse the current profile can still go: the one before it becomes current and is
// marked for the program to write at the mouse's next arrival.
TEST_F(CtlProfileTest, DeletingTheCurrentProfileWithoutAMouseLeavesTheNextOneToBeWritten) {
    hid::SetHidBackend(sim::MakeDemoBus(sim::DemoOptions{false, false, false, false}));
    ASSERT_EQ(kExitOk, Ctl({"profile", "new"}).code);
    ASSERT_EQ(kExitOk, Ctl({"profile", "new"}).code);
    profile::ProfileList list;
    list.SetPaths(user / "mouse", fs::path(SourceDir()) / "DefaultData/mouse.Json");
    list.Init();
    ASSERT_EQ(profile::ProfileResult::Done, list.Select(2));
    const CtlRun r = Ctl({"profile", "delete", "3"});
    ASSERT_EQ(kExitOk, r.code) << r.err;
    EXPECT_TRUE(Contains(r.out, "profile: profile2\n")) << r.out;
    EXPECT_TRUE(Contains(r.err, "no mouse found")) << r.err;
    profile::PendingWrites pending;
    pending.Load(ProfilePath());
    EXPECT_TRUE(pending.Has(profile::PendingArea::Settings));
    EXPECT_TRUE(pending.Has(profile::PendingArea::KeyTable));
    EXPECT_EQ("  1  Profile1\n* 2  profile2\n", Ctl({"profile", "list"}).out);
}

TEST_F(CtlProfileTest, AMousePulledOutInTheMiddleOfASwitchEndsItAndLeavesWholeFiles) {
    int cutsBeforeTheSwitch = 0;
    int cutsAfterIt = 0;
    int n = 1;
    for (; n < 60; ++n) {
        SCOPED_TRACE(n);
        fs::remove_all(user);
        auto bus = Plug(true);
        const fs::path file = temp / "second.json";
        ASSERT_EQ(kExitOk, Ctl({"profile", "export", "1", file.string()}).code);
        ASSERT_EQ(kExitOk, Ctl({"profile", "import", file.string()}).code);
        Link(*bus, true)->UnplugOnCommand(n);
        const CtlRun r = Ctl({"profile", "switch", "second"});
        if (r.code == kExitOk) {
            break;
        }
        EXPECT_TRUE(OneLine(r.err)) << r.err;
        const bool switched = Contains(r.err, "is current");
        EXPECT_TRUE(r.code == kExitDeviceError || (r.code == kExitNoDevice && !switched)) << r.err;
        (switched ? cutsAfterIt : cutsBeforeTheSwitch)++;
        // The list names the profile the command reached, and every file is whole.
        profile::ProfileList list;
        list.SetPaths(user / "mouse", fs::path(SourceDir()) / "DefaultData/mouse.Json");
        list.Init();
        EXPECT_EQ(switched ? 1 : 0, list.StoredSelection()) << r.err;
        EXPECT_TRUE(profile::JsonFileStore().ReadJsonFile(list.ListFilePath()).isObject());
        EXPECT_TRUE(profile::JsonFileStore().ReadJsonFile(ProfilePath()).isObject());
        // What the mouse did not take is marked for the program's next arrival.
        profile::PendingWrites pending;
        pending.Load(ProfilePath());
        EXPECT_EQ(switched, pending.Any()) << r.err;
    }
    EXPECT_LT(n, 60) << "the switch never got through";
    EXPECT_GE(cutsBeforeTheSwitch, 3);
    EXPECT_GE(cutsAfterIt, 3);
}

}  // namespace
}  // namespace q840::ctl

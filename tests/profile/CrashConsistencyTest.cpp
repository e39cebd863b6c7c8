// Changes that span several files, cut by a crash at every step in turn: after the next start
// (what the program and q840ctl do first: RecoverDataFolder, then the profile list read and its
// lost profiles taken back) the folder holds the state before the change or the state after it,
// byte for byte, never a mix, and nothing else: no journal, no kept old version, no temporary
// file. The change runs in a child process that is killed (SIGKILL) just before its n-th step, a
// rename of the file store or a step of the change journal, for n = 1, 2, ... until a run ends by
// itself; each operation prints how many kill points it had and what each ended in.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "core/macro/MacroStore.h"
#include "core/profile/ChangeJournal.h"
#include "core/profile/JsonFileStore.h"
#include "core/profile/ProfileList.h"
#include "tests/profile/ProfileTestSupport.h"

namespace q840 {
namespace {

namespace fs = std::filesystem;
using profile::ChangeJournal;
using profile::JsonFileStore;
using profile::ProfileList;
using profile::ProfileResult;

// The steps a child has made and the one it is killed before.
int g_steps = 0;
int g_killAt = 0;

void CountStep() {
    if (++g_steps == g_killAt) {
        ::kill(::getpid(), SIGKILL);
    }
}

// Runs change in a child process killed just before its step killAt. True when it was killed,
// false when it ended by itself first.
bool RunKilledAt(int killAt, const std::function<void()>& change) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        g_steps = 0;
        g_killAt = killAt;
        JsonFileStore::SetBeforeRenameHook([](const fs::path&, const fs::path&) {
            CountStep();
            return true;
        });
        ChangeJournal::SetStepHook([](const fs::path&) {
            CountStep();
            return true;
        });
        change();
        ::_exit(0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Every file of a folder and the folders below it, by path, with its bytes.
using Snapshot = std::map<std::string, std::string>;

Snapshot Take(const fs::path& root) {
    Snapshot files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[entry.path().lexically_relative(root).string()] = test::ReadBytes(entry.path());
        }
    }
    return files;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

// The snapshot with the identifiers a change made ("2024_..." of a new profile or macro file)
// written as NEW: each run of a change makes other ones.
Snapshot WithNewIdsNamed(Snapshot files, const Snapshot& before) {
    std::vector<std::string> ids;
    for (const auto& [path, bytes] : files) {
        const fs::path p(path);
        if (before.count(path) == 0 && (p.extension() == ".Json" || p.extension() == ".mac")) {
            ids.push_back(p.stem().string());
        }
    }
    Snapshot named;
    for (const auto& [name, content] : files) {
        std::string path = name;
        std::string bytes = content;
        for (const std::string& id : ids) {
            ReplaceAll(path, id, "NEW");
            ReplaceAll(bytes, id, "NEW");
        }
        named[path] = bytes;
    }
    return named;
}

class CrashConsistencyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.IsValid());
        JsonFileStore::SetSyncToDisk(false);  // a kill does not lose the page cache
        fs::create_directories(Folder());
        Json::Value factory(Json::objectValue);
        factory["profilename"] = "Profile1";
        Json::Value& keys = factory["Device"][0]["KeyList"] = Json::Value(Json::arrayValue);
        for (int k = 0; k < kKeys; ++k) {
            Json::Value key(Json::objectValue);
            key["Assignment"] = DefaultOf(k);
            key["DefaultAssignment"] = DefaultOf(k);
            keys.append(key);
        }
        ASSERT_EQ(m_store.WriteJsonFile(Factory(), factory), 0);
    }
    void TearDown() override { JsonFileStore::SetSyncToDisk(true); }

    static constexpr int kKeys = 8;
    static int DefaultOf(int key) { return 0x010100 + key; }
    static int MacroKey(int macro) { return 0x700000 | (macro << 8); }

    fs::path Root() const { return m_dir / "data"; }
    fs::path Folder() const { return Root() / "mouse"; }
    fs::path Factory() const { return m_dir / "factory.Json"; }

    ProfileList List() const {
        ProfileList list;
        list.SetDeviceType(2);
        list.SetPaths(Folder(), Factory());
        return list;
    }
    macro::MacroStore Macros() const {
        macro::MacroStore macros;
        macros.SetFolder(Folder());
        macros.LoadMacroIndex();
        return macros;
    }
    // What a start does before it shows anything.
    void NextStart() const {
        profile::RecoverDataFolder(Root());
        ProfileList list = List();
        list.Init();
        list.AdoptUnlistedProfiles();
    }

    // Kills the change at every step in turn over the folder as it is now; each ending must be
    // the state before or after. Returns the line of the table.
    std::string KillEverywhere(const char* name, const std::function<void()>& change,
                               const std::function<void()>& check = {}) {
        const fs::path saved = m_dir / "saved";
        fs::copy(Root(), saved, fs::copy_options::recursive);
        const auto restore = [&] {
            fs::remove_all(Root());
            fs::copy(saved, Root(), fs::copy_options::recursive);
        };
        const Snapshot before = Take(Root());
        EXPECT_FALSE(RunKilledAt(1000, change)) << name << ": the change has no end";
        NextStart();
        const Snapshot after = WithNewIdsNamed(Take(Root()), before);
        EXPECT_NE(after, before) << name << ": the change changed nothing";
        int points = 0, old = 0, done = 0, mixed = 0;
        for (int n = 1;; ++n) {
            restore();
            const bool killed = RunKilledAt(n, change);
            NextStart();
            const Snapshot now = Take(Root());
            if (check) {
                check();
            }
            if (!killed) {
                EXPECT_EQ(WithNewIdsNamed(now, before), after) << name;
                break;
            }
            ++points;
            if (now == before) {
                ++old;
            } else if (WithNewIdsNamed(now, before) == after) {
                ++done;
            } else {
                ++mixed;
                ADD_FAILURE() << name << " killed before step " << n
                              << ": neither the old state nor the new one\n"
                              << ::testing::PrintToString(now);
            }
        }
        // The same change on a disk that refuses every write from the n-th on (full): it ends
        // in the old state or the new one at once, in this process, with nothing beside.
        for (int n = 1;; ++n) {
            restore();
            g_steps = 0;
            g_killAt = n;
            JsonFileStore::SetBeforeRenameHook(
                [](const fs::path&, const fs::path&) { return ++g_steps < g_killAt; });
            change();
            JsonFileStore::SetBeforeRenameHook(nullptr);
            Snapshot now = Take(Root());
            std::erase_if(now, [](const auto& file) { return file.first.ends_with(".tmp"); });
            EXPECT_TRUE(now == before || WithNewIdsNamed(now, before) == after)
                << name << " refused from write " << n << "\n"
                << ::testing::PrintToString(now);
            if (g_steps < n) {
                break;
            }
        }
        restore();
        fs::remove_all(saved);
        char line[160];
        std::snprintf(line, sizeof line, "%-16s %2d kill points: %2d old, %2d new, %d mixed", name,
                      points, old, done, mixed);
        std::printf("%s\n", line);
        return line;
    }

    test::TempDir m_dir{"q840-crash"};
    JsonFileStore m_store;
};

// The issue's case: twelve profiles whose keys play macros m0-m7, m0 deleted. A binding is wrong
// when its key plays another macro than before (or one past the end) while its own is still
// there, or plays anything while its own is gone.
TEST_F(CrashConsistencyTest, ADeletedMacroRenumbersEveryProfileOrNone) {
    ProfileList list = List();
    ASSERT_TRUE(list.Init());
    while (list.Count() < 12) {
        ASSERT_EQ(list.New(), ProfileResult::Done);
    }
    macro::MacroStore macros = Macros();
    std::vector<macro::MacroRow> none;
    for (int m = 0; m < 8; ++m) {
        std::string name;
        ASSERT_EQ(macros.CreateMacro(&name), macro::MacroResult::Done);
        ASSERT_EQ(macros.SaveMacroEvents(m, none), 0);
    }
    std::vector<fs::path> profiles;
    std::map<std::pair<int, int>, std::string> playedBefore;  // (profile, key) -> macro name
    for (int p = 0; p < list.Count(); ++p) {
        profiles.push_back(list.ProfileFilePath(p));
        Json::Value content = m_store.ReadJsonFile(profiles.back());
        for (int k = 0; k < kKeys; ++k) {
            const int m = (k + p) % 8;
            content["Device"][0]["KeyList"][k]["Assignment"] = MacroKey(m);
            playedBefore[{p, k}] = macros.Entries()[size_t(m)].name;
        }
        ASSERT_EQ(m_store.WriteJsonFile(profiles.back(), content), 0);
    }
    const std::string deleted = macros.Entries()[0].name;

    std::vector<int> wrongAfter;  // by kill point, the run that ended by itself last
    const auto countWrong = [&] {
        const macro::MacroStore now = Macros();
        int wrong = 0;
        for (int p = 0; p < int(profiles.size()); ++p) {
            const Json::Value content = m_store.ReadJsonFile(profiles[size_t(p)]);
            for (int k = 0; k < kKeys; ++k) {
                const int code = content["Device"][0]["KeyList"][k]["Assignment"].asInt();
                const std::string& was = playedBefore[{p, k}];
                const bool kept = std::any_of(now.Entries().begin(), now.Entries().end(),
                                              [&](const auto& e) { return e.name == was; });
                const int m = (code >> 8) & 0xFF;
                const bool plays = (code >> 16) == 0x70;
                const bool right =
                    kept ? plays && m < now.Count() && now.Entries()[size_t(m)].name == was
                         : !plays && code == DefaultOf(k);
                wrong += right ? 0 : 1;
            }
        }
        wrongAfter.push_back(wrong);
    };
    KillEverywhere(
        "macro delete",
        [&] {
            macro::MacroStore store = Macros();
            store.DeleteMacro(0, profiles, 0);
        },
        countWrong);
    ASSERT_GE(wrongAfter.size(), 4u);
    std::printf("bindings wrong after a kill before the third step: %d, at most: %d\n",
                wrongAfter[2], *std::max_element(wrongAfter.begin(), wrongAfter.end()));
    EXPECT_EQ(*std::max_element(wrongAfter.begin(), wrongAfter.end()), 0);
    EXPECT_EQ(deleted, "macro_1");
}

// New, copy, import, delete (with its pending marks), rename, reset and select of a profile, and
// the first profile of a folder without a list, each cut at every step.
TEST_F(CrashConsistencyTest, EveryProfileChangeIsWholeOrNotMadeAtAll) {
    {
        ProfileList list = List();
        ASSERT_TRUE(list.Init());
        ASSERT_EQ(list.New(), ProfileResult::Done);
        ASSERT_EQ(list.New(), ProfileResult::Done);
        ASSERT_EQ(list.Select(1), ProfileResult::Done);
    }
    test::WriteBytes(m_dir / "gaming.json", R"({"profilename":"g","profileUUID":"g"})");
    const auto with = [this](auto change) {
        return [this, change] {
            ProfileList list = List();
            list.Init();
            change(list);
        };
    };
    KillEverywhere("profile new", with([](ProfileList& l) { l.New(); }));
    KillEverywhere("profile copy", with([](ProfileList& l) { l.Copy(1); }));
    KillEverywhere("profile import",
                   with([this](ProfileList& l) { l.Import(m_dir / "gaming.json"); }));
    {
        ProfileList list = List();
        list.Init();
        fs::path marks = list.ProfileFilePath(1);
        test::WriteBytes(marks.replace_extension(".pending"), "{\"Settings\" : 1}\r\n");
    }
    KillEverywhere("profile delete", with([](ProfileList& l) {
                       int next = 0;
                       l.Delete(1, &next);
                   }));
    KillEverywhere("profile rename", with([](ProfileList& l) { l.Rename(2, "renamed"); }));
    {
        ProfileList list = List();
        list.Init();
        Json::Value changed = m_store.ReadJsonFile(list.ProfileFilePath(1));
        changed["Device"][0]["KeyList"][0]["Assignment"] = MacroKey(0);
        ASSERT_EQ(m_store.WriteJsonFile(list.ProfileFilePath(1), changed), 0);
    }
    KillEverywhere("profile reset", with([](ProfileList& l) { l.Reset(1); }));
    KillEverywhere("profile select", with([](ProfileList& l) { l.Select(2); }));

    fs::remove_all(Folder());
    fs::create_directories(Folder());
    KillEverywhere("first profile", with([](ProfileList&) {}));
}

// An imported macro: its file and the index entry naming it.
TEST_F(CrashConsistencyTest, AnImportedMacroIsListedWithItsFileOrNotAtAll) {
    ProfileList list = List();
    ASSERT_TRUE(list.Init());
    macro::MacroStore macros = Macros();
    std::string name;
    ASSERT_EQ(macros.CreateMacro(&name), macro::MacroResult::Done);
    ASSERT_EQ(m_store.WriteJsonFile(m_dir / "fire.mac", Json::Value(Json::objectValue)), 0);
    KillEverywhere("macro import", [this] {
        macro::MacroStore store = Macros();
        std::string imported;
        store.ImportMacro(m_dir / "fire.mac", &imported);
    });
}

// A start killed while it rolls a change back: the start after it finishes the work. The change
// is a profile delete cut after its list was written and its file removed.
TEST_F(CrashConsistencyTest, ARollBackCutShortIsFinishedByTheStartAfterIt) {
    {
        ProfileList list = List();
        ASSERT_TRUE(list.Init());
        ASSERT_EQ(list.New(), ProfileResult::Done);
        ASSERT_EQ(list.New(), ProfileResult::Done);
    }
    const Snapshot before = Take(Root());
    const auto deleteSecond = [this] {
        ProfileList list = List();
        list.Init();
        int next = 0;
        list.Delete(1, &next);
    };
    // Its steps: three kept versions, the journal, the list, the file and its marks removed, ...
    ASSERT_TRUE(RunKilledAt(7, deleteSecond));
    ASSERT_TRUE(profile::HasInterruptedChanges(Root()));
    const fs::path cut = m_dir / "cut";
    fs::copy(Root(), cut, fs::copy_options::recursive);
    int points = 0;
    for (int n = 1;; ++n) {
        fs::remove_all(Root());
        fs::copy(cut, Root(), fs::copy_options::recursive);
        const bool killed = RunKilledAt(n, [this] { profile::RecoverDataFolder(Root()); });
        NextStart();
        EXPECT_EQ(Take(Root()), before) << "recovery killed before step " << n;
        EXPECT_FALSE(profile::HasInterruptedChanges(Root()));
        if (!killed) {
            break;
        }
        ++points;
    }
    EXPECT_GE(points, 2);
    std::printf("a roll back killed at each of its %d steps: finished by the next start\n", points);
}

// What the journal refuses: files outside its folder, a journal it did not write (moved aside
// with the kept versions beside it), one it cannot read (left, and no change begins).
TEST_F(CrashConsistencyTest, AJournalKeepsToItsFolderAndToJournalsItWrote) {
    const fs::path list = Folder() / "ProfileList.ini";
    test::WriteBytes(list, "{}");
    const Snapshot before = Take(Root());
    {
        ChangeJournal change(Folder());
        EXPECT_FALSE(change.Begin("outside", {list, m_dir / "elsewhere.Json"}));
        EXPECT_FALSE(change.Begin("up", {Folder() / ".." / "x.Json"}));
    }
    EXPECT_EQ(Take(Root()), before) << "nothing kept, no journal";
    {
        JsonFileStore::SetBeforeRenameHook([](const fs::path&, const fs::path&) { return false; });
        ChangeJournal change(Folder());
        EXPECT_FALSE(change.Begin("full disk", {list}));
        JsonFileStore::SetBeforeRenameHook(nullptr);
    }
    Snapshot now = Take(Root());
    std::erase_if(now, [](const auto& file) { return file.first.ends_with(".tmp"); });
    EXPECT_EQ(now, before);

    // A journal that names a file outside the folder is not one of ours.
    const fs::path journal = Folder() / profile::kChangeJournalFileName;
    test::WriteBytes(journal, R"({"Files" : [{"File" : "../victim", "Old" : false}]})");
    test::WriteBytes(m_dir / "victim", "kept");
    test::WriteBytes(Folder() / "ProfileList.ini.~old", "older");
    EXPECT_EQ(profile::RecoverDataFolder(Root()), 0);
    EXPECT_EQ(test::ReadBytes(m_dir / "victim"), "kept");
    EXPECT_TRUE(fs::exists(Folder() / "changes.journal.bad"));
    EXPECT_EQ(test::ReadBytes(Folder() / "ProfileList.ini.~old"), "older");
    EXPECT_FALSE(fs::exists(journal));
    fs::remove(Folder() / "changes.journal.bad");

    // Without a journal a kept version is a leftover of a change that was whole.
    profile::RecoverDataFolder(Root());
    EXPECT_FALSE(fs::exists(Folder() / "ProfileList.ini.~old"));

    // A journal that cannot be read stays, and no change begins beside it.
    ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0);
    EXPECT_TRUE(profile::HasInterruptedChanges(Root()));
    profile::RecoverDataFolder(Root());
    EXPECT_TRUE(fs::is_fifo(journal));
    ChangeJournal change(Folder());
    EXPECT_FALSE(change.Begin("beside", {list}));
    EXPECT_FALSE(fs::exists(Folder() / "ProfileList.ini.~old"));
}

}  // namespace
}  // namespace q840

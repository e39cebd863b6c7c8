// The mouse model alone, without a page or Qt, against the simulated mouse: one commit writes
// what changed, keys never name macros the mouse does not hold, a write the mouse dropped stays
// pending, and a key remapped in one run can be changed back in the next.

#include "core/session/MouseDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/hid/HidBackend.h"
#include "core/macro/MacroStore.h"
#include "core/profile/JsonFileStore.h"
#include "core/sim/DemoDevices.h"
#include "core/sim/VirtualBus.h"
#include "core/sim/VirtualHidDevice.h"
#include "support/MacroFiles.h"
#include "support/TempDir.h"

namespace q840::session {
namespace {

namespace fs = std::filesystem;
using profile::PendingArea;
using protocol::KeyAssignment;

constexpr const char* kCableCommand = "sim:vid_320f&pid_226e&mi_01&col02";

struct NoEvents : IDeviceEventSink {
    void OnSettingsChangedEvent() override {}
    void OnKeyPressEvent() override {}
    void OnDeviceEvent(int) override {}
};

fs::path SourceFile(const char* relative) {
    const char* root = std::getenv("Q840_SOURCE_DIR");
    return fs::path(root != nullptr ? root : ".") / relative;
}

// One run of the program against the mouse: a session on the cable and the model over it.
struct Program {
    explicit Program(const fs::path& folder) : model(session) {
        auto& p = session.CommandProtocol();
        protocol::CDeviceProtocol::Timing quick;
        quick.pauseMs = 0;
        quick.primaryTimeoutMs = 300;
        p.SetTiming(quick);
        opened = p.PrimaryChannel().Open(kCableCommand, true, true, true, false);
        p.SetChannel(1);
        p.SetOpen(true);
        MouseFiles files;
        files.deviceFolder = folder;
        files.factoryProfile = SourceFile("DefaultData/mouse.Json");
        model.SetFiles(files);
        model.LoadProfile(folder / "Profile1.Json");
    }
    NoEvents sink;
    DeviceSession session{sink};
    MouseDevice model;
    bool opened = false;
};

class MouseModel : public ::testing::Test {
protected:
    void SetUp() override {
        sim::DemoOptions cable;
        cable.cable = true;
        cable.receiver = cable.mousePad = cable.headset = false;
        bus = sim::MakeDemoBus(cable);
        hid::SetHidBackend(bus);
        ASSERT_TRUE(dir.IsValid());
        // The profile file starts as the factory profile, as the profile list makes it.
        fs::copy_file(SourceFile("DefaultData/mouse.Json"), dir / "Profile1.Json");
    }
    void TearDown() override { hid::SetHidBackend(nullptr); }

    // A macro of `steps` steps in the device folder; its number.
    int AddMacro(size_t steps) {
        macro::MacroStore store;
        store.SetFolder(dir.path());
        store.LoadMacroIndex();
        std::string name;
        EXPECT_EQ(store.CreateMacro(&name), macro::MacroResult::Done);
        const int number = store.Count() - 1;
        EXPECT_EQ(profile::JsonFileStore().WriteJsonFile(store.MacroFilePath(number),
                                                         test::MacroFileOfSteps(int(steps))),
                  0);
        return number;
    }
    static void SetKey(MouseDevice& m, size_t key, uint32_t code) {
        auto pairs = m.Profile().GetKeyAssignments();
        ASSERT_LT(key, pairs.size());
        pairs[key].current.SetCode(code);
        m.Profile().WriteKeyAssignments(pairs);
        m.Mark(PendingArea::KeyTable);
    }
    // The assignment the mouse holds for key button `key` (slot found as the model found it).
    KeyAssignment OnMouse(const MouseDevice& m, size_t key) {
        const auto table = bus->Mouse()->KeyTable();
        return protocol::ReadKeySlot(table.data(), m.Info().KeyTableBytes(), m.SlotMap()[key]);
    }

    std::shared_ptr<sim::VirtualBus> bus;
    test::TempDir dir;
};

TEST_F(MouseModel, KeysNeverNameAMacroTheMouseDoesNotHold) {
    Program run(dir.path());
    ASSERT_TRUE(run.opened);
    ASSERT_EQ(run.model.Identify(), 1);
    const int shortMacro = AddMacro(4);
    const int longMacro = AddMacro(65);
    // Key 3 plays the long macro, key 4 the short one.
    SetKey(run.model, 3, 0x700000u | uint32_t(longMacro) << 8);
    SetKey(run.model, 4, 0x700000u | uint32_t(shortMacro) << 8);
    run.model.Mark(PendingArea::MacroArea);
    const auto areaBefore = bus->Mouse()->MacroArea();

    const CommitResult r = run.model.Commit();
    EXPECT_EQ(r.refusal, MacroAreaImage::Refusal::TooManySteps);
    EXPECT_EQ(r.excess, 65);
    EXPECT_EQ(r.refusedMacro, longMacro);
    EXPECT_FALSE(r.refusedMacroName.empty());
    EXPECT_EQ(r.keysWithoutMacro, (std::vector<int>{3, 4}));
    EXPECT_EQ(bus->Mouse()->MacroArea(), areaBefore) << "a refused area sends nothing";
    // The keys went as their factory functions, not into an area the mouse never got.
    EXPECT_EQ(OnMouse(run.model, 3), protocol::kMouseKeyIdentification[3]);
    EXPECT_EQ(OnMouse(run.model, 4), protocol::kMouseKeyIdentification[4]);
    // The profile keeps the user's choice, and the change stays pending.
    EXPECT_EQ(run.model.Profile().GetKeyAssignments()[3].current.Code() >> 16, 0x70u);
    EXPECT_TRUE(run.model.Pending().Has(PendingArea::MacroArea));
    EXPECT_TRUE(run.model.Pending().Has(PendingArea::KeyTable));

    // The key editor's send keeps the mouse's table as it is when the macros do not fit.
    const auto tableBefore = bus->Mouse()->KeyTable();
    SetKey(run.model, 5, 0x700000u | uint32_t(shortMacro) << 8);
    CommitOptions keep;
    keep.keepKeysOnRefusal = true;
    const CommitResult kept = run.model.Commit(keep);
    EXPECT_EQ(kept.refusal, MacroAreaImage::Refusal::TooManySteps);
    EXPECT_EQ(bus->Mouse()->KeyTable(), tableBefore);
    EXPECT_EQ(run.model.Profile().GetKeyAssignments()[5].current.Code() >> 16, 0x70u);

    // Once the long macro is off its key, the area and every macro key go, read back equal.
    SetKey(run.model, 3, protocol::kMouseKeyIdentification[3].Code());
    const CommitResult fits = run.model.Commit();
    EXPECT_TRUE(fits.Ok());
    EXPECT_TRUE(fits.Wrote(PendingArea::MacroArea));
    EXPECT_TRUE(fits.Wrote(PendingArea::KeyTable));
    EXPECT_FALSE(run.model.Pending().Any());
    EXPECT_EQ(OnMouse(run.model, 4), (KeyAssignment{0x70, 0, 0}));
    EXPECT_EQ(OnMouse(run.model, 5), (KeyAssignment{0x70, 0, 0}));
}

TEST_F(MouseModel, ACommitInFixedOrderAndAWriteTheMouseDroppedStaysPending) {
    Program run(dir.path());
    ASSERT_EQ(run.model.Identify(), 1);
    auto stages = run.model.Profile().GetDpiStages();
    ASSERT_GE(stages.size(), 2u);
    stages[1].dpiX = stages[1].dpiY = 20;
    run.model.Profile().WriteDpiStages(stages);
    run.model.Mark(PendingArea::Settings);
    SetKey(run.model, 2, protocol::kMouseKeyIdentification[3].Code());

    const CommitResult r = run.model.Commit();
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.written, (std::vector<PendingArea>{PendingArea::Settings, PendingArea::KeyTable}));
    std::array<uint8_t, protocol::SettingsBlock::kSize> onMouse{};
    std::copy_n(bus->Mouse()->Settings().begin(), onMouse.size(), onMouse.begin());
    EXPECT_EQ(run.model.SettingsCopy(), onMouse);
    // Saved once, before the writes.
    profile::CMouseProfiledata onDisk;
    onDisk.LoadDeviceNode(dir / "Profile1.Json");
    EXPECT_EQ(+onDisk.ReadDpiStages()[1].dpiX, 20);

    // The mouse acknowledges the next write but keeps what it had: the read-back tells.
    bus->Find(sim::kCableChannel)->InjectLostWrites(-1);
    stages[1].dpiX = stages[1].dpiY = 30;
    run.model.Profile().WriteDpiStages(stages);
    run.model.Mark(PendingArea::Settings);
    const CommitResult lost = run.model.Commit();
    EXPECT_TRUE(lost.Failed(PendingArea::Settings));
    EXPECT_TRUE(run.model.Pending().Has(PendingArea::Settings));
    EXPECT_TRUE(fs::exists(profile::PendingWrites::MarkFileOf(dir / "Profile1.Json")));

    // A commit with nothing marked still writes what is pending; once the mouse takes it, the
    // mark goes.
    bus->Find(sim::kCableChannel)->ClearFaults();
    CommitOptions pendingToo;
    pendingToo.includePending = true;
    EXPECT_FALSE(run.model.Commit().Any()) << "nothing marked";
    const CommitResult again = run.model.Commit(pendingToo);
    EXPECT_TRUE(again.Wrote(PendingArea::Settings));
    EXPECT_FALSE(run.model.Pending().Any());
}

// Killed while a change goes to the mouse: the profile already holds it, and the mark on disk
// says the mouse may not, so the next run writes it instead of reading the old value back.
TEST_F(MouseModel, AnAreaIsMarkedPendingOnDiskBeforeItGoesToTheMouse) {
    const fs::path marks = profile::PendingWrites::MarkFileOf(dir / "Profile1.Json");
    const fs::path killed = dir / "killed";
    const auto mouseBefore = bus->Mouse()->Settings();
    std::vector<std::string> onDiskWhileSent;
    bus->Find(sim::kCableChannel)
        ->SetCommandObserver([&](const uint8_t* bytes, size_t length) {
            if (length < 4 || (bytes[3] != 0x06 && bytes[3] != 0x09)) {
                return;
            }
            profile::PendingWrites seen;
            seen.Load(dir / "Profile1.Json");
            // The first report of each write (a block goes in several).
            const std::string entry =
                std::to_string(bytes[3]) + ":" + std::to_string(seen.Marks());
            if (onDiskWhileSent.empty() || onDiskWhileSent.back() != entry) {
                onDiskWhileSent.push_back(entry);
            }
            // What a kill at the settings write leaves behind.
            if (bytes[3] == 0x06 && !fs::exists(killed)) {
                fs::create_directories(killed);
                fs::copy_file(dir / "Profile1.Json", killed / "Profile1.Json");
                fs::copy_file(marks, profile::PendingWrites::MarkFileOf(killed / "Profile1.Json"));
            }
        });
    {
        Program run(dir.path());
        ASSERT_EQ(run.model.Identify(), 1);
        auto stages = run.model.Profile().GetDpiStages();
        stages[1].dpiX = stages[1].dpiY = 20;
        run.model.Profile().WriteDpiStages(stages);
        run.model.Mark(PendingArea::Settings);
        SetKey(run.model, 2, protocol::kMouseKeyIdentification[3].Code());
        ASSERT_TRUE(run.model.Commit().Ok());
        EXPECT_FALSE(fs::exists(marks)) << "no mark left once the mouse holds both";
    }
    bus->Find(sim::kCableChannel)->SetCommandObserver(nullptr);
    // Bits: settings 1, key table 2 and the macro area 4 that goes with keys; the marks of the
    // areas the mouse took go at the end of the commit.
    ASSERT_EQ(onDiskWhileSent.size(), 2u);
    EXPECT_EQ(onDiskWhileSent[0], "6:7");
    EXPECT_EQ(onDiskWhileSent[1], "9:7");

    // The next run over what the kill left, with a mouse that never got the write.
    ASSERT_TRUE(fs::exists(profile::PendingWrites::MarkFileOf(killed / "Profile1.Json")));
    bus->Mouse()->SetSettings(mouseBefore);
    Program next(killed);
    ASSERT_EQ(next.model.Identify(), 1);
    ASSERT_TRUE(next.model.Pending().Has(PendingArea::Settings));
    ASSERT_EQ(next.model.ReadSettings({}, nullptr), 1);
    EXPECT_EQ(+next.model.Profile().GetDpiStages()[1].dpiX, 20) << "not read back over";
    CommitOptions pendingToo;
    pendingToo.includePending = true;
    EXPECT_TRUE(next.model.Commit(pendingToo).Wrote(PendingArea::Settings));
    EXPECT_EQ(bus->Mouse()->Settings()[14 + 9 + 2], 20);
}

TEST_F(MouseModel, AKeyRemappedInOneRunIsChangedBackInTheNext) {
    const auto factoryTable = bus->Mouse()->KeyTable();
    {
        Program first(dir.path());
        ASSERT_EQ(first.model.Identify(), 1);
        // Every key on another key's factory function, key 0 on key 1's and key 1 on key 0's.
        for (size_t k = 0; k < protocol::kMouseKeyButtons; ++k) {
            SetKey(first.model, k,
                   protocol::kMouseKeyIdentification[(k + 1) % protocol::kMouseKeyButtons].Code());
        }
        ASSERT_TRUE(first.model.Commit().Ok());
        ASSERT_NE(bus->Mouse()->KeyTable(), factoryTable);
    }
    // A new run of the program: the table read no longer shows the factory functions where
    // they were, and shows some at other keys' slots.
    Program second(dir.path());
    ASSERT_EQ(second.model.Identify(), 1);
    for (size_t k = 0; k < protocol::kMouseKeyButtons; ++k) {
        EXPECT_NE(second.model.SlotMap()[k], protocol::kNoSlot) << "key " << k;
    }
    second.model.LoadFactoryProfile();
    ASSERT_TRUE(second.model.Commit().Ok());
    EXPECT_EQ(bus->Mouse()->KeyTable(), factoryTable);

    // Slots learned from a mouse with another table size are not used.
    profile::JsonFileStore store;
    Json::Value kept = store.ReadJsonFile(dir / kKeySlotFileName);
    kept["KeySlotCount"] = 3;
    ASSERT_EQ(store.WriteJsonFile(dir / kKeySlotFileName, kept), 0);
    Program third(dir.path());
    ASSERT_EQ(third.model.Identify(), 1);
    EXPECT_EQ(third.model.SlotMap(), second.model.SlotMap()) << "found again in the factory table";
}

}  // namespace
}  // namespace q840::session

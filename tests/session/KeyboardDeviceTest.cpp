// The keyboard model alone, without a page or Qt, against the simulated keyboard: its keys and
// LEDs found in shuffled tables, colour slots the arrays do not have never written, the settings
// windows read and written without touching another profile's, its profile events, the custom
// colour banks and the light stream, keys and macros through one commit.

#include "core/session/KeyboardDevice.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "core/catalogue/Catalogue.h"
#include "core/hid/HidBackend.h"
#include "core/light/KeyboardLightThread.h"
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

// The "value" list of the keyboard's built-in effects (light list 0 of default_light.json).
const std::vector<int> kEffectCodes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 13, 14, 15,
                                       28, 29, 30};
constexpr int kSelectStatic = 5;
constexpr int kSelectCustom = 12;
constexpr int kSelectAudio = 17;

struct NoEvents : IDeviceEventSink {
    void OnSettingsChangedEvent() override {}
    void OnKeyPressEvent() override {}
    void OnDeviceEvent(int) override {}
};

fs::path SourceFile(const char* relative) {
    const char* root = std::getenv("Q840_SOURCE_DIR");
    return fs::path(root != nullptr ? root : ".") / relative;
}

struct Program {
    // On the cable, or through the receiver (`receiver`).
    explicit Program(const fs::path& folder, bool receiver = false) : model(session) {
        auto& p = session.CommandProtocol();
        protocol::CDeviceProtocol::Timing quick;
        quick.pauseMs = 0;
        quick.primaryTimeoutMs = 300;
        quick.receiverTimeoutMs = 300;
        p.SetTiming(quick);
        if (receiver) {
            opened = p.ReceiverChannel().Open(sim::kKeyboardReceiverCommandPath, true, true, true,
                                              false);
            p.SetChannel(2);  // the receiver
        } else {
            opened = p.PrimaryChannel().Open(sim::kKeyboardCommandPath, true, true, true, false);
            p.SetChannel(1);
        }
        p.SetOpen(true);
        DeviceFiles files;
        files.deviceFolder = folder;
        files.factoryProfile = SourceFile("DefaultData/keyboard.Json");
        files.lightListIndex = 0;
        model.SetFiles(files);
        model.SetEffectCodes(kEffectCodes);
        model.LoadProfile(folder / "Profile1.Json");
    }
    NoEvents sink;
    DeviceSession session{sink};
    KeyboardDevice model;
    bool opened = false;
};

class KeyboardModel : public ::testing::Test {
protected:
    void SetUp() override {
        sim::DemoOptions only;
        only.receiver = only.mousePad = only.headset = false;
        only.keyboard = true;
        bus = sim::MakeDemoBus(only);
        keyboard = bus->Keyboard();
        hid::SetHidBackend(bus);
        ASSERT_TRUE(dir.IsValid());
        fs::copy_file(SourceFile("DefaultData/keyboard.Json"), dir / "Profile1.Json");
    }
    void TearDown() override { hid::SetHidBackend(nullptr); }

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
    KeyAssignment OnKeyboard(const KeyboardDevice& m, size_t key) {
        const auto table = keyboard->KeyTable();
        return protocol::ReadKeySlot(table.data(), m.KeySlots() * 3, m.Maps().keySlots[key]);
    }
    // A keyboard of `slots` key slots whose colour slot table is `colourSlots` (the rest 0).
    void SetTables(uint8_t slots, const std::vector<uint8_t>& colourSlots) {
        auto info = keyboard->Info();
        info[5] = slots;
        keyboard->SetInfo(info);
        keyboard->SetColourSlots(colourSlots);
    }

    std::shared_ptr<sim::VirtualBus> bus;
    std::shared_ptr<sim::VirtualPeripheral> keyboard;
    test::TempDir dir;
};

// The table read finds every key in the keyboard's own slot order and each key's LED through the
// colour slot table; keys that are alike all take the first slot holding their assignment.
TEST_F(KeyboardModel, FindsItsKeysAndLedsInShuffledTables) {
    // The catalogue's keyboard rows (product ID 0, which no real device reports) find it.
    using namespace catalogue;
    EXPECT_EQ(kInterfaceTable[size_t(FindInterfaceRowByUsage(
                                  ReadPathNumbers(sim::kKeyboardCommandPath), kUsagePageVendor,
                                  kUsageVendorCommand))]
                  .typeCode,
              kTypeKeyboard);
    EXPECT_GE(FindInterfaceRowByUsage(ReadPathNumbers(sim::kKeyboardEventPath),
                                      kUsagePageConsumer, kUsageConsumerControl),
              0);
    Program run(dir.path());
    ASSERT_TRUE(run.opened);
    ASSERT_EQ(run.model.Identify(), protocol::kResultOk);
    EXPECT_EQ(run.model.KeySlots(), 128u);
    const auto& maps = run.model.Maps();
    const auto table = keyboard->KeyTable();
    const auto colours = keyboard->ColourSlots();
    for (size_t key = 0; key < kKeyboardKeys; ++key) {
        const uint8_t slot = maps.keySlots[key];
        ASSERT_NE(slot, kKeyboardNoSlot) << "key " << key;
        // The simulator's table, written independently of the program's.
        EXPECT_EQ(protocol::ReadKeySlot(table.data(), 384, slot).Code(), sim::DemoKeyboardKey(key))
            << "key " << key;
        EXPECT_EQ(maps.colourSlots[key], colours[slot]);
    }
    for (size_t key : {19u, 20u, 104u, 126u, 169u}) {
        EXPECT_EQ(maps.keySlots[key], maps.keySlots[18]) << "key " << key;
    }
    EXPECT_NE(maps.keySlots[0], maps.keySlots[1]);

    // A keyboard announcing more key slots than 512 bytes hold: nothing more is read, and no
    // frame is ever streamed to it.
    auto info = keyboard->Info();
    info[5] = 171;
    keyboard->SetInfo(info);
    Program other(dir.path());
    EXPECT_NE(other.model.Identify(), protocol::kResultOk);
    EXPECT_EQ(other.model.KeySlots(), 0u);
    EXPECT_NE(other.model.StreamFrame(KeyboardLeds{}), protocol::kResultOk);
}

// A colour slot table naming LEDs at or past the arrays' end (170 on a full keyboard, the key
// slot count on a smaller one, 255): those keys get no colour slot, and neither the bank write,
// the bank read nor the stream goes past the arrays. Under AddressSanitizer a write past the
// 512-byte buffer fails the run.
TEST_F(KeyboardModel, ColourSlotsPastTheArraysAreNeverWritten) {
    // 170 key slots (the most 512 bytes hold): every slot's key in its own slot, slot 0 naming
    // LED 170, slot 1 LED 255, slot 2 LED 169 (the last there is).
    auto keys = keyboard->KeyTable();
    std::fill(keys.begin(), keys.end(), 0);
    for (size_t key = 0; key < 3; ++key) {
        const uint32_t code = sim::DemoKeyboardKey(key);
        keys[key * 3] = code >> 16;
        keys[key * 3 + 1] = (code >> 8) & 0xFF;
        keys[key * 3 + 2] = code & 0xFF;
    }
    keyboard->SetKeyTable(keys);
    SetTables(170, {170, 255, 169});
    Program run(dir.path());
    ASSERT_EQ(run.model.Identify(), protocol::kResultOk);
    EXPECT_EQ(run.model.Maps().colourSlots[0], kKeyboardNoSlot);
    EXPECT_EQ(run.model.Maps().colourSlots[1], kKeyboardNoSlot);
    EXPECT_EQ(run.model.Maps().colourSlots[2], 169);

    KeyboardLeds white;
    white.fill(0xFFFFFFFFu);
    EXPECT_EQ(run.model.StreamFrame(white), protocol::kResultOk);
    const auto frame = keyboard->LightFrame();
    EXPECT_EQ(frame[169 * 3 + 2], 0xFE) << "the last LED, full level";
    EXPECT_EQ(frame[510], 0) << "nothing past key slots x 3";
    EXPECT_EQ(run.model.WriteCustomBank(white, 4), protocol::kResultOk);
    EXPECT_EQ(keyboard->Banked()[4 * 512 + 169 * 3], 0xFF);
    EXPECT_EQ(keyboard->Banked()[4 * 512 + 510], 0);
    EXPECT_EQ(run.model.ReadCustomBanks(4), 5);

    // Against a keyboard of 128 key slots, LED 128 is past its arrays too.
    SetTables(128, {128, 127});
    Program small(dir.path());
    ASSERT_EQ(small.model.Identify(), protocol::kResultOk);
    EXPECT_EQ(small.model.Maps().colourSlots[0], kKeyboardNoSlot);
    EXPECT_EQ(small.model.Maps().colourSlots[1], 127);
    // A bank number the keyboard does not have is not written at all.
    const auto banked = keyboard->Banked();
    EXPECT_NE(small.model.WriteCustomBank(white, 5), protocol::kResultOk);
    EXPECT_NE(small.model.WriteCustomBank(white, -1), protocol::kResultOk);
    EXPECT_EQ(keyboard->Banked(), banked);

    // The colour array itself, with a map naming every slot from 165 to 255.
    KeyboardSlotMap wild{};
    for (size_t i = 0; i < wild.size(); ++i) {
        wild[i] = uint8_t(std::min<size_t>(165 + i, 255));
    }
    const ColourArray array = BuildColourArray(white, wild, 255, true);
    EXPECT_EQ(array[169 * 3], 0xFE);
    EXPECT_EQ(array[510], 0);
}

// The settings read takes the window of the keyboard's current profile; the write goes to
// profile 0's window with byte 0 = the value, and leaves every byte of profile 1's window (but
// its byte 0, which only address 0 gives a meaning) as the keyboard holds it.
TEST_F(KeyboardModel, SettingsWindowsReadAndWrittenWithoutTouchingAnotherProfile) {
    auto settings = keyboard->Settings();
    settings[0] = 2;
    const size_t w2 = 2 * 25;
    settings[w2 + 1] = 0xFE;  // an audio effect runs: the page's effect stays
    settings[w2 + 2] = 3;
    settings[w2 + 3] = 0;  // speed 4
    settings[w2 + 20] = 1;
    settings[w2 + 25] = 3;
    keyboard->SetSettings(settings);
    Program run(dir.path());
    ASSERT_EQ(run.model.Identify(), protocol::kResultOk);
    auto light = run.model.Profile().GetLightSetting();
    light.effect = kSelectCustom;
    run.model.Profile().WriteLightSetting(light);
    bool changed = true;
    ASSERT_EQ(run.model.ReadSettings(&changed), protocol::kResultOk);
    auto image = run.model.SettingsImage();
    EXPECT_EQ(image[0], 2);
    EXPECT_EQ(image[1], kSelectCustom) << "0xFE keeps the page's effect";
    light = run.model.Profile().GetLightSetting();
    EXPECT_EQ(light.effect, kSelectCustom);
    EXPECT_EQ(light.speed, 4);
    EXPECT_EQ(light.brightness, 3);
    EXPECT_EQ(light.customGroup, 3);
    EXPECT_EQ(run.model.Profile().ReadKeyboardSystemSettings()[kbsys::kKey6Flag], 1);
    EXPECT_TRUE(changed) << "the custom colours start anew after every read";

    // A byte 3 above 4 does not make a speed out of range.
    settings[w2 + 3] = 9;
    settings[w2 + 1] = 6;  // static: the entry at position 5
    keyboard->SetSettings(settings);
    ASSERT_EQ(run.model.ReadSettings(), protocol::kResultOk);
    EXPECT_EQ(run.model.Profile().GetLightSetting().speed, 0);
    EXPECT_EQ(run.model.SettingsImage()[1], kSelectStatic);

    // The write: speed 1 as 3, an audio effect as 0xFE, polling rate 5 as option 0.
    light = run.model.Profile().GetLightSetting();
    light.effect = kSelectAudio;
    light.speed = 1;
    run.model.Profile().WriteLightSetting(light);
    auto words = run.model.Profile().ReadKeyboardSystemSettings();
    words[kbsys::kPollingRate] = 5;
    words[kbsys::kRepeatDelay] = 3;
    run.model.Profile().WriteKeyboardSystemSettings(words);
    run.model.Mark(PendingArea::Settings);
    const auto before = keyboard->Settings();
    const CommitResult r = run.model.Commit();
    ASSERT_TRUE(r.Ok());
    EXPECT_TRUE(r.Wrote(PendingArea::Settings));
    EXPECT_FALSE(run.model.Pending().Any());
    const auto after = keyboard->Settings();
    EXPECT_EQ(after[0], 0) << "byte 0 of profile 0's window is the current profile";
    EXPECT_EQ(after[1], 0xFE);
    EXPECT_EQ(after[3], 3);
    EXPECT_EQ(after[22], 0);
    for (size_t i = 26; i < 25 + 45; ++i) {
        EXPECT_EQ(after[i], before[i]) << "profile 1's byte " << i - 25;
    }
    for (size_t i = w2; i < w2 + 45; ++i) {
        EXPECT_EQ(after[i], before[i]) << "profile 2's byte " << i - w2;
    }
    EXPECT_EQ(PollingRateOption(2), 2);
}

// A window the keyboard acknowledged but dropped is found by the read-back and stays pending.
TEST_F(KeyboardModel, ADroppedWindowStaysPending) {
    Program run(dir.path());
    ASSERT_EQ(run.model.Identify(), protocol::kResultOk);
    auto light = run.model.Profile().GetLightSetting();
    light.red = 0x12;
    run.model.Profile().WriteLightSetting(light);
    run.model.Mark(PendingArea::Settings);
    bus->Find(sim::kKeyboardChannel)->InjectLostWrites(1);
    const CommitResult r = run.model.Commit();
    EXPECT_TRUE(r.Failed(PendingArea::Settings));
    EXPECT_EQ(r.settingsFailure, CommitResult::SettingsFailure::ReadBackDiffers);
    EXPECT_TRUE(run.model.Pending().Has(PendingArea::Settings));
    // A settings read meanwhile does not take the keyboard's old colour over the change.
    ASSERT_EQ(run.model.ReadSettings(), protocol::kResultOk);
    EXPECT_EQ(run.model.Profile().GetLightSetting().red, 0x12);
    CommitOptions pending;
    pending.includePending = true;
    EXPECT_TRUE(run.model.Commit(pending).Ok());
    EXPECT_EQ(keyboard->Settings()[6], 0x12);
    EXPECT_FALSE(run.model.Pending().Any());
}

TEST_F(KeyboardModel, ProfileEventsSetTheImageOnlyWhileOpen) {
    Program run(dir.path());
    ASSERT_EQ(run.model.Identify(), protocol::kResultOk);
    ASSERT_EQ(run.model.ReadSettings(), protocol::kResultOk);
    EXPECT_TRUE(run.model.ApplyProfileEvent(0x1123));
    EXPECT_EQ(run.model.SettingsImage()[0], 3);
    EXPECT_EQ(run.model.SettingsImage()[17], 2);
    EXPECT_TRUE(run.model.ApplyProfileEvent(0x1004));
    EXPECT_EQ(run.model.SettingsImage()[0], 4);
    EXPECT_EQ(run.model.SettingsImage()[17], 2);
    EXPECT_FALSE(run.model.ApplyProfileEvent(0x0402));
    run.session.CommandProtocol().SetOpen(false);
    EXPECT_FALSE(run.model.ApplyProfileEvent(0x1121));
    EXPECT_EQ(run.model.SettingsImage()[0], 4);
}

// The five banks come into the profile's groups at the brightness's level; the bank in use is
// written from the keys' colours, placed by the colour slot map; a frame goes on the cable only.
TEST_F(KeyboardModel, CustomBanksAndTheLightStream) {
    Program run(dir.path());
    ASSERT_EQ(run.model.Identify(), protocol::kResultOk);
    ASSERT_EQ(run.model.ReadCustomBanks(3), 5);
    const uint8_t level = 175 * 255 / 256;
    EXPECT_EQ(run.model.CustomGroupColours(1)[64], (0xA0u << 8) | 0xFFu | (uint32_t(level) << 24))
        << "bank 1 is orange";
    EXPECT_EQ(run.model.CustomGroupColours(4)[0] & 0xFFFFFF, 0xFF00A0u) << "bank 4 is violet";
    // Saved: the profile file holds them.
    Program again(dir.path());
    EXPECT_EQ(again.model.CustomGroupColours(2)[100] & 0xFFFFFF, 0x00FF00u);

    KeyboardLeds leds{};
    leds[64] = 0x00112233u;
    run.model.SetCustomGroup(2);
    EXPECT_EQ(run.model.Profile().GetCustomGroupIndex(), 2);
    EXPECT_EQ(run.model.Profile().GetLightSetting().customGroup, 2);
    ASSERT_EQ(run.model.WriteCustomBank(leds, 2), protocol::kResultOk);
    const size_t c = run.model.Maps().colourSlots[64];
    const auto banked = keyboard->Banked();
    EXPECT_EQ(banked[2 * 512 + c * 3], 0x33);
    EXPECT_EQ(banked[2 * 512 + c * 3 + 2], 0x11);
    EXPECT_EQ(banked[2 * 512 + run.model.Maps().colourSlots[65] * 3], 0) << "others black";

    // The frame carries each colour scaled by its level.
    leds[64] = 0x80FF8040u;
    ASSERT_EQ(run.model.StreamFrame(leds), protocol::kResultOk);
    const auto frame = keyboard->LightFrame();
    EXPECT_EQ(frame[c * 3], 0x40 * 0x80 / 256);
    EXPECT_EQ(frame[c * 3 + 1], 0x80 * 0x80 / 256);
    EXPECT_EQ(frame[c * 3 + 2], 0xFF * 0x80 / 256);
    const int packets = keyboard->LightPackets();
    EXPECT_EQ(packets, 7) << "384 bytes in 56-byte packets";
    run.session.CommandProtocol().SetChannel(2);
    EXPECT_NE(run.model.StreamFrame(leds), protocol::kResultOk);
    EXPECT_EQ(keyboard->LightPackets(), packets) << "nothing through the receiver";
}

// A key on a macro goes into the key table with the macro's position in the area; a key on a
// macro the list no longer has gets its factory key back; keys past 125 are left as they are.
TEST_F(KeyboardModel, KeysAndMacrosInOneCommit) {
    Program run(dir.path());
    ASSERT_EQ(run.model.Identify(), protocol::kResultOk);
    const int longMacro = AddMacro(80);  // longer than a mouse plays: the keyboard takes it
    auto pairs = run.model.Profile().GetKeyAssignments();
    ASSERT_EQ(pairs.size(), kKeyboardKeys);
    pairs[64].current.SetCode(0x700000u | uint32_t(longMacro) << 8);  // A
    pairs[65].current.SetCode(0x700500u);                            // macro 5 of 1
    pairs[22].current.SetCode(0x200004u);                            // 1 -> A
    pairs[130].current.SetCode(0x200004u);                           // not written
    run.model.Profile().WriteKeyAssignments(pairs);
    run.model.Mark(PendingArea::KeyTable);
    const auto before = keyboard->KeyTable();
    const CommitResult r = run.model.Commit();
    ASSERT_TRUE(r.Ok());
    EXPECT_TRUE(r.Wrote(PendingArea::MacroArea));
    EXPECT_TRUE(r.Wrote(PendingArea::KeyTable));
    EXPECT_EQ(OnKeyboard(run.model, 64), (KeyAssignment{0x70, 0, 0}));
    EXPECT_EQ(OnKeyboard(run.model, 65), kKeyboardIdentification[65]);
    EXPECT_EQ(OnKeyboard(run.model, 22), (KeyAssignment{0x20, 0, 0x04}));
    EXPECT_EQ(OnKeyboard(run.model, 130), kKeyboardIdentification[130]);
    const auto area = keyboard->MacroArea();
    EXPECT_EQ(area[0], 0xAA);
    EXPECT_EQ(area[1], 0x55);
    // The model keeps the table as the keyboard now holds it.
    EXPECT_EQ(run.model.KeyTable()[run.model.Maps().keySlots[64] * 3], 0x70);
    EXPECT_NE(keyboard->KeyTable(), before);

    // Read again by a program started anew: A (on a macro now) keeps its slot, and 1's slot,
    // which holds A's factory assignment now, is not taken for A.
    Program again(dir.path());
    ASSERT_EQ(again.model.Identify(), protocol::kResultOk);
    EXPECT_EQ(again.model.Maps().keySlots, run.model.Maps().keySlots);
    EXPECT_EQ(again.model.Maps().colourSlots, run.model.Maps().colourSlots);
}

// Through the keyboard's receiver (type code 9) the macro area and the key table go as on the
// cable, and without link checks before them; a keyboard out of reach answers 0xAA through its
// receiver, nothing of the table changes, and the table stays pending until the keyboard is back.
// The battery is read only while the keyboard answers the link check; its record says receiver.
TEST_F(KeyboardModel, KeysAndMacrosThroughTheReceiver) {
    bus->Unplug(bus->Find(sim::kKeyboardChannel));
    bus->Plug(bus->Find(sim::kKeyboardReceiverChannel));
    Program run(dir.path(), true);
    ASSERT_TRUE(run.opened);
    ASSERT_EQ(run.model.Identify(), protocol::kResultOk);
    EXPECT_EQ(run.model.KeySlots(), 128u);
    const int macro = AddMacro(70);
    auto pairs = run.model.Profile().GetKeyAssignments();
    pairs[64].current.SetCode(0x710003u | uint32_t(macro) << 8);  // A plays the macro 3 times
    pairs[22].current.SetCode(0x200004u);                         // 1 -> A
    run.model.Profile().WriteKeyAssignments(pairs);
    run.model.Mark(PendingArea::KeyTable);
    bus->GetTranscript()->Clear();
    CommitResult r = run.model.Commit();
    ASSERT_TRUE(r.Ok());
    EXPECT_TRUE(r.Wrote(PendingArea::MacroArea));
    EXPECT_TRUE(r.Wrote(PendingArea::KeyTable));
    EXPECT_EQ(OnKeyboard(run.model, 64), (KeyAssignment{0x71, 0, 3}));
    EXPECT_EQ(OnKeyboard(run.model, 22), (KeyAssignment{0x20, 0, 0x04}));
    const auto area = keyboard->MacroArea();
    EXPECT_EQ(area[0], 0xAA);
    EXPECT_EQ(area[4], 1) << "one macro";
    EXPECT_EQ(area[16 + 2] | area[16 + 3] << 8, 70) << "its 70 steps, more than a mouse plays";
    const auto commands = bus->GetTranscript()->Commands();
    ASSERT_FALSE(commands.empty());
    for (const auto& c : commands) {
        EXPECT_EQ(c.channel, sim::kKeyboardReceiverChannel);
        EXPECT_NE(c.bytes.at(3), 0xAA) << "no link check before the keyboard's writes";
    }
    std::array<uint8_t, 6> battery{};
    ASSERT_EQ(run.model.ReadBattery(&battery), protocol::kResultOk);
    EXPECT_EQ(battery[0], 100);
    EXPECT_EQ(battery[3], 1) << "read through the receiver";

    // Out of reach: the receiver answers for it, and the keyboard keeps its table.
    keyboard->SetLinkUp(false);
    const auto before = keyboard->KeyTable();
    pairs[22].current.SetCode(0x200005u);
    run.model.Profile().WriteKeyAssignments(pairs);
    run.model.Mark(PendingArea::KeyTable);
    r = run.model.Commit();
    EXPECT_TRUE(r.Failed(PendingArea::KeyTable));
    EXPECT_TRUE(run.model.Pending().Has(PendingArea::KeyTable));
    EXPECT_EQ(keyboard->KeyTable(), before);
    EXPECT_EQ(run.model.ReadBattery(&battery), protocol::kResultUnreachable);

    keyboard->SetLinkUp(true);
    CommitOptions pending;
    pending.includePending = true;
    EXPECT_TRUE(run.model.Commit(pending).Ok());
    EXPECT_EQ(OnKeyboard(run.model, 22), (KeyAssignment{0x20, 0, 0x05}));
    EXPECT_FALSE(run.model.Pending().Any());
}

// The keyboard's events reach the model through its wired listener: 0x1123 (its profile and stage
// buttons) selects profile 3 and stage 2.
TEST_F(KeyboardModel, ItsProfileEventArrivesOnTheWiredListener) {
    struct Events : IDeviceEventSink {
        void OnSettingsChangedEvent() override {}
        void OnKeyPressEvent() override {}
        void OnDeviceEvent(int code) override {
            std::lock_guard<std::mutex> lock(mutex);
            codes.push_back(code);
            cv.notify_all();
        }
        std::mutex mutex;
        std::condition_variable cv;
        std::vector<int> codes;
    } events;
    DeviceSession session(events);
    catalogue::DeviceListEntry record{};
    record.path = sim::kKeyboardEventPath;
    record.typeCode = kWiredKeyboardType;
    ASSERT_TRUE(session.OpenListener(record));
    ASSERT_TRUE(session.IsListenerOpen(kWiredKeyboardType));
    keyboard->SwitchProfileAndDpiStage(3, 2);
    {
        std::unique_lock<std::mutex> lock(events.mutex);
        ASSERT_TRUE(events.cv.wait_for(lock, std::chrono::seconds(5),
                                       [&] { return !events.codes.empty(); }));
        EXPECT_EQ(events.codes.front(), 0x1123);
    }
    session.CloseListeners();
    EXPECT_FALSE(session.IsListenerOpen(kWiredKeyboardType));
}

// The music's spectrum end to end: band outputs into the light thread, each frame streamed to the
// keyboard, where a loud column's keys arrive lit at their LEDs and a quiet column's dark.
TEST_F(KeyboardModel, BandOutputsReachTheKeyboardAsLightFrames) {
    Program run(dir.path());
    ASSERT_EQ(run.model.Identify(), protocol::kResultOk);
    light::KeyboardLightThread engine;
    std::mutex mutex;
    std::condition_variable cv;
    int streamed = 0;
    engine.SetFrameObserver([&] {
        const light::LedList leds = engine.Leds();
        const int result = run.model.StreamFrame(leds);
        std::lock_guard<std::mutex> lock(mutex);
        streamed += result == protocol::kResultOk ? 1 : 0;
        cv.notify_all();
    });
    light::KeyboardLightSettings s;
    s.effect = light::kEffectAudioSpectrum;
    s.audio.fgGreen = 200;
    engine.SetSettings(s);
    engine.Start();
    int32_t output[500] = {};
    output[2] = 2000;  // column 2: keys 0, 22, 43, 64, 102, 106
    engine.SetAudioLevels(output, 500);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return streamed >= 2; }));
    }
    engine.Stop();
    const auto frame = keyboard->LightFrame();
    const auto& colour = run.model.Maps().colourSlots;
    // Key 22 (row 1) lit in a frame after the band arrived, or fading; key 0 (row 0) never lit.
    EXPECT_GT(frame[colour[22] * 3 + 1], 0);
    EXPECT_EQ(frame[colour[22] * 3], 0);
    EXPECT_EQ(frame[colour[0] * 3 + 1], 0);
    EXPECT_EQ(frame[colour[21] * 3 + 1], 0) << "column 1 was quiet";
}

}  // namespace
}  // namespace q840::session

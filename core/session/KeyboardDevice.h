#pragma once

// The keyboard as the program knows it, without any user interface: what it told about itself
// (information record, key table, colour slot table and the maps they give), its settings
// window as last read (the settings image), the current profile with its pending marks, its
// custom colour banks and the light frames streamed to it.
//
// Changes reach the keyboard as the mouse's do (MouseDevice.h): made in the profile and marked,
// then written by one Commit() in a fixed order (settings window, macro area, key table), each
// marked pending on disk before it is sent and read back after; what did not arrive whole stays
// pending. The custom colour banks and the light frames are written at once: they follow the
// user's strokes and the music, and a lost one is repaired by the next.
//
// Settings area: byte 0 is the keyboard's current profile index; profile p's window is the 45
// bytes at p x 25, so neighbouring windows overlap by 20 bytes. Bytes 1-8 are the lighting (byte
// 1 the effect code, 0xFE for the two effects the program streams; byte 3 is 4 - speed), 16 is 0,
// 17 the stage a 0x11xx event carries, 18 the secondary light mode, 19-22 the W, 6-key, Windows
// lock and polling rate settings, 25 the custom colour bank in use. A write keeps bytes 26-44 (the
// next profile's bytes 1-19) as the keyboard holds them, so that writing one profile never
// changes another's lighting or settings.
//
// Threads: everything runs on the caller's thread, except StreamFrame (the light thread may call
// it) and the settings image, which a lock guards.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "core/profile/CKeyboardProfiledata.h"
#include "core/profile/PendingWrites.h"
#include "core/protocol/codecs/InfoRecord.h"
#include "core/protocol/codecs/KeyTable.h"
#include "core/session/Commit.h"
#include "core/session/DeviceFiles.h"
#include "core/session/DeviceSession.h"
#include "core/session/KeyboardKeys.h"

namespace q840::session {

constexpr size_t kKeyboardWindowBytes = 45;
constexpr size_t kKeyboardWindowStep = 25;
constexpr int kKeyboardBanks = 5;
constexpr int kKeyboardBankStride = 512;
// The key slots learned from the keyboard, in its device folder.
inline constexpr const char* kKeyboardKeySlotFile = "KeySlots.json";

// Bytes of the settings window.
namespace kbset {
constexpr size_t kProfile = 0;
constexpr size_t kEffect = 1;
constexpr size_t kBrightness = 2;
constexpr size_t kSpeed = 3;  // 4 - speed
constexpr size_t kDirection = 4;
constexpr size_t kMultiColour = 5;
constexpr size_t kRed = 6;
constexpr size_t kGreen = 7;
constexpr size_t kBlue = 8;
constexpr size_t kZero = 16;
constexpr size_t kStage = 17;
constexpr size_t kSecondaryMode = 18;
constexpr size_t kWFlag = 19;
constexpr size_t kKey6Flag = 20;
constexpr size_t kWinFlag = 21;
constexpr size_t kPollingRate = 22;
constexpr size_t kCustomGroup = 25;
// The first byte that belongs to the next profile's window only.
constexpr size_t kNeighbour = 26;
}  // namespace kbset

// Words of the keyboard system record ("SystemStages").
namespace kbsys {
constexpr size_t kRepeat = 0;
constexpr size_t kRepeatDelay = 1;
constexpr size_t kKey6Flag = 2;
constexpr size_t kPollingRate = 3;
constexpr size_t kWFlag = 4;
constexpr size_t kWinFlag = 5;
}  // namespace kbsys

// Packed LED words (red bits 0-7, green 8-15, blue 16-23, level 24-31), one per UI key.
using KeyboardLeds = std::array<uint32_t, kKeyboardKeys>;
using ColourArray = std::array<uint8_t, kColourArrayBytes>;

// A keyboard colour array of `leds`: each key with a colour slot gets its red, green and blue at
// slot x 3 (scaled by its level when `withLevel`); keys without one are in no array. Slots at or
// above ColourSlotLimit(keySlots) are never written.
ColourArray BuildColourArray(const KeyboardLeds& leds, const KeyboardSlotMap& colourSlots,
                             size_t keySlots, bool withLevel);

// The polling rate option a record value selects: 0-3, anything else 0.
int PollingRateOption(int value);

class KeyboardDevice {
public:
    using Area = profile::PendingArea;
    using Window = std::array<uint8_t, kKeyboardWindowBytes>;
    using Table = std::array<uint8_t, protocol::kKeyTableBufferSize>;

    explicit KeyboardDevice(DeviceSession& session);
    KeyboardDevice(const KeyboardDevice&) = delete;
    KeyboardDevice& operator=(const KeyboardDevice&) = delete;

    DeviceSession& Session() { return m_session; }

    // --- files and profile ----------------------------------------------------------------------
    void SetFiles(const DeviceFiles& files);
    const DeviceFiles& Files() const { return m_files; }
    std::filesystem::path MacroListPath() const { return m_files.deviceFolder / "macro.config"; }
    // The "value" list of the keyboard's built-in effects: the settings' effect byte is an entry
    // of it, the profile's "SelectItem" a position in it.
    void SetEffectCodes(std::vector<int> codes) { m_effectCodes = std::move(codes); }
    const std::vector<int>& EffectCodes() const { return m_effectCodes; }
    // Loads the profile file (empty path: the factory profile, kept nowhere) with its pending
    // marks: keys, lighting, audio lighting, system record, custom colour group.
    void LoadProfile(const std::filesystem::path& profilePath);
    void LoadFactoryProfile();
    bool SaveProfile();
    profile::CKeyboardProfiledata& Profile() { return m_profile; }
    const profile::CKeyboardProfiledata& Profile() const { return m_profile; }
    const profile::PendingWrites& Pending() const { return m_pending; }
    // The effect code of the profile's lighting (-1 when "SelectItem" is outside the list).
    int ProfileEffectCode() const;
    // Keys on macros the macro list no longer has get their factory function back (saved).
    bool DropStaleMacroKeys();
    // The macros keys 0-125 with a key slot use, in the order of the macro area.
    std::vector<int> MacroUseList() const;
    // The keys with a key slot that play a macro (any macro for -1), in key order.
    std::vector<int> KeysPlayingMacros() const;

    // --- the keyboard ---------------------------------------------------------------------------
    // The table read: Begin, the information record, the transfer size (key slots x 3; a size
    // above 512 is refused and nothing more is read), the key table and the colour slot table,
    // End; then the maps, with the key slots learned in earlier reads (a key given another
    // function no longer holds the factory assignment it is found by). 1 when both tables were
    // read.
    int Identify();
    void Forget();
    bool HasKeyTable() const { return m_keyTableRead; }
    // Key slots of the keyboard read last (0 before a table read took).
    size_t KeySlots() const { return m_keySlots; }
    const Table& KeyTable() const { return m_keyTable; }
    const Table& ColourTable() const { return m_colourTable; }
    const KeyboardMaps& Maps() const { return m_maps; }

    // The settings read: the profile index at address 0, then its window. The window becomes the
    // settings image (byte 0 the index, byte 1 the effect's position in the effect codes, 0xFE
    // keeping the current one, byte 16 zero) and, unless the settings are pending (the profile's
    // change wins), its lighting and flags go into the profile, which is saved. A read that fails
    // keeps the image. `effectChanged` (may be null): the effect differs from the one before or
    // is the custom colours (the light engine starts it anew). The protocol's result code.
    int ReadSettings(bool* effectChanged = nullptr);
    Window SettingsImage() const;
    bool HasSettings() const;
    int ImageEffect() const;
    // The keyboard's profile events: 0x10xx sets the image's profile index to the low 4 bits,
    // 0x11xx also byte 17 to bits 4-7. Ignored (false) while the protocol is not open.
    bool ApplyProfileEvent(uint16_t event);
    // The window the profile makes for profile `profile`, byte 0 = `value`; bytes 26-44 from
    // `held` (what the keyboard holds there).
    Window BuildSettingsWindow(uint8_t value, const Window& held);

    // --- custom colour banks and the light stream -----------------------------------------------
    // Reads the five banks; each key with a colour slot takes its colour from its bank at the
    // level of `brightness` (0-4) x 255 / 256, and each bank read whole is stored as its group of
    // the profile (saved after each). A bank that is not read leaves its group as it was.
    // Returns the banks read.
    int ReadCustomBanks(int brightness);
    // The colours of `leds` as bank `bank` (0-4; others are not written). The result code.
    int WriteCustomBank(const KeyboardLeds& leds, int bank);
    // The bank in use: the profile's group index and "CustomGroup", the image's byte 25 (saved).
    void SetCustomGroup(int bank);
    // The custom colours of the profile's group `bank`, as LED words (level 255).
    KeyboardLeds CustomGroupColours(int bank);
    void StoreCustomGroup(const KeyboardLeds& leds, int bank);
    // One light frame of `leds` (each colour scaled by its level) to the keyboard, on the
    // primary channel only. The result code (kResultNoReply: not sent).
    int StreamFrame(const KeyboardLeds& leds);
    uint64_t FramesStreamed() const { return m_framesStreamed; }

    // The battery record: the 6 bytes of the status at address 0, byte 3 then telling the
    // channel (1 through the receiver, 0 by cable). Only while the keyboard answers the link
    // check (on the cable it always does). The protocol's result code.
    int ReadBattery(std::array<uint8_t, 6>* record);

    // --- changes --------------------------------------------------------------------------------
    void Mark(Area area);
    // The profile's `area` changed and waits to be sent (the key editor's Apply): pending now, so
    // the keyboard gets it with the next commit that takes pending areas, or its next arrival.
    void MarkPending(Area area);
    bool IsMarked(Area area) const { return (m_dirty & WriteAhead::Bit(area)) != 0; }
    void MarkProfile();
    // The one write. `options.settingsValue` is byte 0 of the window (the keyboard's current
    // profile after the write); the window is profile 0's, as the main window writes it.
    CommitResult Commit(const CommitOptions& options = {});
    void SetPendingObserver(std::function<void()> observer) {
        m_pendingObserver = std::move(observer);
    }

private:
    // The key slots of this keyboard: those learned in earlier reads (kept in the device folder)
    // and, for keys without one, those `found` by their factory assignments (then kept too).
    KeyboardSlotMap LearnSlots(const KeyboardSlotMap& found, size_t slotCount);
    int MacroCapacity() const;
    bool CommitSettings(uint8_t value, CommitResult& result);
    enum class MacroAreaOutcome { Sent, NothingToSend, NotTaken, Refused };
    MacroAreaOutcome CommitMacroArea(CommitResult& result);
    bool CommitKeyTable(bool macrosOnKeyboard);
    std::vector<profile::KeyAssignmentPair> KeyPairs() const;

    DeviceSession& m_session;
    DeviceFiles m_files;
    std::vector<int> m_effectCodes;
    profile::CKeyboardProfiledata m_profile;
    profile::PendingWrites m_pending;
    uint8_t m_dirty = 0;
    std::function<void()> m_pendingObserver;

    size_t m_keySlots = 0;
    bool m_keyTableRead = false;
    Table m_keyTable{};
    Table m_colourTable{};
    KeyboardMaps m_maps;

    mutable std::mutex m_imageMutex;
    Window m_image{};
    bool m_hasImage = false;
    uint64_t m_framesStreamed = 0;
};

}  // namespace q840::session

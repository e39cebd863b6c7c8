#pragma once

// The mouse as the program knows it, without any user interface: what the mouse told about itself
// (information record, key table, which slot each key button has, the settings block), the
// current profile with its pending marks, and the one way a change reaches the mouse.
//
// A change is made in the profile (Profile()) and its area marked (Mark); Commit() then saves the
// profile once, writes every marked or pending area in one fixed order (settings block, macro
// area, shoot area, key table), reads back what it can read back, and leaves pending whatever did
// not arrive whole or reads back different. The window's commands, the control interface on the
// bus and q840ctl all change the mouse this way, so the mouse gets the same bytes in the same
// order whoever asks.
//
// Threads: everything runs on the caller's thread, except SettingsCopy and the profile event,
// which the settings lock guards (a listener thread may read them).

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/profile/CMouseProfiledata.h"
#include "core/profile/PendingWrites.h"
#include "core/profile/ProfileList.h"
#include "core/protocol/codecs/InfoRecord.h"
#include "core/protocol/codecs/KeyTable.h"
#include "core/protocol/codecs/SettingsBlock.h"
#include "core/session/Commit.h"
#include "core/session/DeviceFiles.h"
#include "core/session/DeviceSession.h"
#include "core/session/MouseKeys.h"

namespace q840::session {

// The mouse's files: its folder of stored files (profiles, macros, shoot patterns, the key slots
// learned from it), the factory profile and the light configuration.
using MouseFiles = DeviceFiles;

// The mouse's built-in effects come first in the select-item numbering; custom effects follow.
constexpr int kMouseBuiltInEffects = 12;

// The file in the device folder that keeps which slot of the key table each key button has.
constexpr const char* kKeySlotFileName = "KeySlots.json";

// The file in the device folder that names a first profile the program made from the factory
// profile before it met the mouse: on first contact with a mouse set up elsewhere, that profile
// takes what the mouse holds (see ReadSettings).
constexpr const char* kFirstContactFileName = "FirstContact.json";

class MouseDevice {
public:
    using Area = profile::PendingArea;
    using Block = std::array<uint8_t, protocol::SettingsBlock::kSize>;
    using Table = std::array<uint8_t, protocol::kKeyTableBufferSize>;

    explicit MouseDevice(DeviceSession& session);
    MouseDevice(const MouseDevice&) = delete;
    MouseDevice& operator=(const MouseDevice&) = delete;

    DeviceSession& Session() { return m_session; }

    // --- files and profile ----------------------------------------------------------------------
    void SetFiles(const MouseFiles& files);
    const MouseFiles& Files() const { return m_files; }
    std::filesystem::path MacroListPath() const { return m_files.deviceFolder / "macro.config"; }
    std::filesystem::path ShootPatternPath(int gun) const;
    // Loads the profile file (empty path: the factory profile, kept nowhere) with its pending
    // marks: key assignments, light, DPI stages and system settings.
    void LoadProfile(const std::filesystem::path& profilePath);
    // The factory profile into the current profile's file, every area marked.
    void LoadFactoryProfile();
    bool SaveProfile();
    // The mouse's named profiles (the list the profile bar shows and changes).
    profile::ProfileList& Profiles() { return m_profiles; }
    const profile::ProfileList& Profiles() const { return m_profiles; }
    profile::CMouseProfiledata& Profile() { return m_profile; }
    const profile::CMouseProfiledata& Profile() const { return m_profile; }
    const profile::PendingWrites& Pending() const { return m_pending; }
    // Keys on macros the macro list no longer has get their factory function back (saved);
    // true when one did.
    bool DropStaleMacroKeys();
    // The macros the keys use, in the order of the macro area (macro numbers).
    std::vector<int> MacroUseList() const;
    // The key buttons (with a slot) that play macro `macroNumber`; -1: any macro.
    std::vector<int> KeysPlaying(int macroNumber) const;

    // The profile list just made its first profile (`profileId`) from the factory profile, with no
    // mouse met yet: kept in `deviceFolder`, so that it holds until the mouse is read, in this
    // process or a later one. False when it could not be stored.
    static bool AwaitFirstContact(const std::filesystem::path& deviceFolder,
                                  const std::string& profileId);

    // --- the mouse ------------------------------------------------------------------------------
    // The information record and the key table (see DeviceSession::ReadInfoRecord). The slot of
    // each key button is taken from the slots learned earlier (kept in the device folder), and
    // only a button with none learned is looked for by its factory function in the table read:
    // a key remapped in an earlier run no longer holds its factory function, and a key remapped
    // to another key's function would be taken for that key. 1 when both were read.
    // `found` (may be null) receives what the record read found.
    int Identify(InfoResult* found = nullptr);
    // The mouse left: what it told belongs to it.
    void Forget();
    // Reads the mouse's settings block and takes into the profile what a read takes back (not
    // when the settings are pending: the profile's change wins). `effectCodes`: the "value" list
    // of the built-in effects. 1 when read; `fromMouse` receives the block's light record.
    // The first read after AwaitFirstContact named the current profile settles it: a mouse that
    // was already set up (not new at Identify) gives the profile its whole block (see
    // TookWholeBlock), since the factory values would otherwise overwrite the mouse's own with the
    // first change; a new mouse leaves the factory profile as it is.
    int ReadSettings(const std::vector<int>& effectCodes, profile::LightSetting* fromMouse);
    // The last ReadSettings gave the profile the mouse's whole block.
    bool TookWholeBlock() const { return m_tookWholeBlock; }
    // The mouse's profile and DPI stage event: byte 0 and the active stage of the block; a stage
    // carried is taken into the profile (saved). True when the stage changed the profile.
    bool ApplyProfileEvent(uint16_t event);

    // The battery (see DeviceSession::ReadBatteryStatus); the last charge read stays in
    // BatteryPercent (-1 before the first). The result code.
    int ReadBattery(std::array<uint8_t, 2>* status = nullptr);
    int BatteryPercent() const { return m_batteryPercent; }

    bool InfoValid() const { return m_infoValid; }
    const protocol::InfoRecord& Info() const { return m_info; }
    bool HasKeyTable() const { return m_keyTableRead; }
    const Table& KeyTable() const { return m_keyTable; }
    const KeySlotMap& SlotMap() const { return m_slots; }
    Block SettingsCopy() const;
    int DeviceProfileIndex() const;
    int MacroCapacity() const {
        return m_session.InfoRecord()[protocol::InfoRecord::kOffMacroCapacity];
    }

    // --- changes
    // ---------------------------------------------------------------------------------- The
    // profile's `area` changed: the next Commit writes it. The key table takes the macro area with
    // it, since its macro keys name positions in that area.
    void Mark(Area area);
    bool IsMarked(Area area) const { return (m_dirty & Bit(area)) != 0; }
    // The profile's `area` changed and waits to be sent (the key editor's Apply): pending now,
    // so the mouse gets it with the next commit that takes pending areas, or its next arrival.
    void MarkPending(Area area) { SetPending(area, true); }
    // Every area of the profile (a switch, a reset, the defaults restored). The shoot area is
    // not one of them: the patterns belong to the device folder, not to a profile.
    void MarkProfile();
    // The one write: see the top of this file.
    CommitResult Commit(const CommitOptions& options = {});

    // Called whenever a pending mark changes (the window shows the notice).
    void SetPendingObserver(std::function<void()> observer) {
        m_pendingObserver = std::move(observer);
    }

private:
    static uint8_t Bit(Area a) { return WriteAhead::Bit(a); }
    bool Wanted(Area a) const { return IsMarked(a) || m_pending.Has(a); }
    void SetPending(Area area, bool pending);
    bool RefreshMacroCapacity();
    // Each step of a commit; true when the mouse took the area whole.
    bool CommitSettings(uint8_t value, CommitResult& result);
    enum class MacroAreaOutcome { Sent, NothingToSend, NotTaken, Refused };
    // Fills the refusal into `result`.
    MacroAreaOutcome CommitMacroArea(CommitResult& result);
    bool CommitShootArea();
    bool CommitKeyTable(bool macrosOnMouse);
    void LearnSlots(const KeySlotMap& found);
    // The first-contact record (AwaitFirstContact), settled; true when it named the current
    // profile.
    bool SettleFirstContact();

    DeviceSession& m_session;
    MouseFiles m_files;
    profile::ProfileList m_profiles;
    profile::CMouseProfiledata m_profile;
    profile::PendingWrites m_pending;
    uint8_t m_dirty = 0;
    std::function<void()> m_pendingObserver;

    protocol::InfoRecord m_info;
    bool m_infoValid = false;
    bool m_mouseWasNew = false;
    int m_batteryPercent = -1;
    bool m_tookWholeBlock = false;
    Table m_keyTable{};
    bool m_keyTableRead = false;
    KeySlotMap m_slots{};

    mutable std::mutex m_settingsMutex;
    Block m_settings{};
};

}  // namespace q840::session

#include "core/session/MouseDevice.h"

#include <algorithm>

#include "core/base/DebugLine.h"
#include "core/macro/ShootFile.h"
#include "core/profile/JsonAccess.h"
#include "core/profile/JsonFileStore.h"
#include "core/protocol/codecs/DeviceEvents.h"
#include "core/protocol/codecs/EventArea.h"
#include "core/session/MouseSettings.h"

namespace q840::session {

namespace {

namespace fs = std::filesystem;
using protocol::SettingsBlock;
using InfoRecord = protocol::InfoRecord;

// The macro capacity byte of the information record counts units of this many bytes.
constexpr long kCapacityUnit = 128;

}  // namespace

MouseDevice::MouseDevice(DeviceSession& session) : m_session(session) {
    m_slots.fill(protocol::kNoSlot);
    m_profile.SetDeviceIndex(0);
}

// --- files and profile ---------------------------------------------------------------------------

void MouseDevice::SetFiles(const MouseFiles& files) {
    m_files = files;
    m_profile.SetDefaultProfilePath(files.factoryProfile);
    m_profile.SetDeviceIndex(0);
    m_profile.SetLightConfigPath(files.lightConfig);
    m_profile.SetCustomEffectSource(files.lightListIndex, kMouseBuiltInEffects);
}

fs::path MouseDevice::ShootPatternPath(int gun) const {
    const std::string name = macro::ShootFileName(gun);
    return name.empty() ? fs::path() : m_files.deviceFolder / name;
}

void MouseDevice::LoadProfile(const fs::path& profilePath) {
    if (profilePath.empty()) {
        // No profile chosen yet: the factory profile is shown and nothing is kept.
        DebugLine("未选择配置文件，使用默认配置");
        m_profile.LoadDeviceNode(m_files.factoryProfile);
    } else {
        m_profile.SetProfilePath(profilePath);
        m_profile.LoadDeviceNode(profilePath);
    }
    m_profile.LoadLightConfig(m_files.lightConfig);
    // The marks belong to the profile file; another profile brings its own.
    const bool wasPending = m_pending.Any();
    m_pending.Load(profilePath.empty() ? fs::path() : m_profile.GetProfilePath());
    if (m_pending.Any() != wasPending && m_pendingObserver) {
        m_pendingObserver();
    }
    m_dirty = 0;
    m_profile.ReadLightSetting();
    m_profile.ReadKeyAssignments();
    m_profile.ReadDpiStages();
    m_profile.ReadSystemSettings();
}

void MouseDevice::LoadFactoryProfile() {
    m_profile.LoadDeviceNode(m_files.factoryProfile);
    m_profile.LoadLightConfig(m_files.lightConfig);
    m_profile.ReadLightSetting();
    m_profile.ReadKeyAssignments();
    m_profile.ReadDpiStages();
    m_profile.ReadSystemSettings();
    MarkProfile();
}

bool MouseDevice::SaveProfile() {
    if (m_profile.GetProfilePath().empty()) {
        return true;
    }
    if (!m_profile.SaveCurrent()) {
        DebugLine("配置文件保存失败");
        return false;
    }
    return true;
}

bool MouseDevice::DropStaleMacroKeys() {
    std::vector<profile::KeyAssignmentPair> pairs = m_profile.GetKeyAssignments();
    if (!session::DropStaleMacroKeys(pairs, ReadMacroCount(MacroListPath()))) {
        return false;
    }
    m_profile.WriteKeyAssignments(pairs);
    SaveProfile();
    return true;
}

std::vector<int> MouseDevice::MacroUseList() const {
    return MacroUseOrder(ProfileKeyCodes(m_profile.GetKeyAssignments()), m_slots,
                         ReadMacroCount(MacroListPath()));
}

std::vector<int> MouseDevice::KeysPlaying(int macroNumber) const {
    std::vector<int> keys;
    const auto& pairs = m_profile.GetKeyAssignments();
    for (size_t j = 0; j < pairs.size() && j < m_slots.size(); ++j) {
        const auto a = protocol::KeyAssignment::FromCode(pairs[j].current.Code());
        if (m_slots[j] != protocol::kNoSlot && a.IsMacro() &&
            (macroNumber < 0 || a.param1 == macroNumber)) {
            keys.push_back(int(j));
        }
    }
    return keys;
}

// --- the mouse -----------------------------------------------------------------------------------

int MouseDevice::Identify(InfoResult* result) {
    InfoRecord info;
    const InfoResult found = m_session.ReadInfoRecord(info);
    if (result != nullptr) {
        *result = found;
    }
    if (found == InfoResult::NoAnswer) {
        return 0;
    }
    m_info = info;
    if (found == InfoResult::Unknown) {
        // Not a record this program knows how to work with: the session muted the protocol.
        m_infoValid = false;
        return 0;
    }
    m_infoValid = true;
    m_mouseWasNew = m_session.InfoWasNew();
    // The table and slots of an earlier read belong to that record.
    m_keyTableRead = false;
    m_slots.fill(protocol::kNoSlot);

    Table table{};
    if (m_session.ReadKeyTable(info, table) != 1) {
        return 0;
    }
    m_keyTable = table;
    m_keyTableRead = true;
    LearnSlots(protocol::BuildKeySlotMap(m_keyTable.data(), info.KeyTableBytes(), info.keySlots));
    return 1;
}

void MouseDevice::LearnSlots(const KeySlotMap& found) {
    // A key's factory function marks its slot only until the key is remapped, so the slots found
    // once are kept in the device folder and win over what a later table seems to say.
    const size_t slotCount = std::min<size_t>(m_info.keySlots, 255);
    const fs::path file =
        m_files.deviceFolder.empty() ? fs::path() : m_files.deviceFolder / kKeySlotFileName;
    KeySlotMap kept;
    kept.fill(protocol::kNoSlot);
    if (!file.empty()) {
        using namespace profile::json;
        const Json::Value root = profile::JsonFileStore().ReadJsonFile(file);
        const Json::Value& list = Member(root, "KeySlots");
        // Slots learned from a mouse with another table are of no use for this one.
        const Json::Value& count = Member(root, "KeySlotCount");
        if (count.isInt() && Int(count) == int64_t(slotCount) && list.isArray()) {
            for (size_t j = 0; j < kept.size() && j < list.size(); ++j) {
                const Json::Value& entry = list[Json::ArrayIndex(j)];
                const int64_t slot = entry.isInt() ? Int(entry) : -1;
                const bool taken = std::find(kept.begin(), kept.end(), uint8_t(slot)) != kept.end();
                if (slot >= 0 && size_t(slot) < slotCount && !taken) {
                    kept[j] = uint8_t(slot);
                }
            }
        }
    }
    KeySlotMap slots = kept;
    for (size_t j = 0; j < slots.size(); ++j) {
        if (slots[j] == protocol::kNoSlot && found[j] != protocol::kNoSlot &&
            std::find(slots.begin(), slots.end(), found[j]) == slots.end()) {
            slots[j] = found[j];
        }
    }
    m_slots = slots;
    if (!file.empty() && slots != kept) {
        Json::Value root(Json::objectValue);
        root["KeySlotCount"] = Json::Int(slotCount);
        Json::Value list(Json::arrayValue);
        for (uint8_t s : slots) {
            list.append(s == protocol::kNoSlot ? -1 : int(s));
        }
        root["KeySlots"] = list;
        if (profile::JsonFileStore().WriteJsonFile(file, root) != 0) {
            DebugLine("key slots not stored");
        }
    }
}

int MouseDevice::ReadBattery(std::array<uint8_t, 2>* status) {
    std::array<uint8_t, 2> read{};
    const int result = m_session.ReadBatteryStatus(read);
    if (result == protocol::kResultOk) {
        m_batteryPercent = read[0];
        if (status != nullptr) {
            *status = read;
        }
    }
    return result;
}

void MouseDevice::Forget() {
    m_infoValid = false;
    m_keyTableRead = false;
    m_slots.fill(protocol::kNoSlot);
}

bool MouseDevice::AwaitFirstContact(const fs::path& deviceFolder, const std::string& profileId) {
    Json::Value root(Json::objectValue);
    root["profileUUID"] = profileId;
    if (profile::JsonFileStore().WriteJsonFile(deviceFolder / kFirstContactFileName, root) != 0) {
        DebugLine("first contact not stored: %s", deviceFolder.string().c_str());
        return false;
    }
    return true;
}

bool MouseDevice::SettleFirstContact() {
    if (m_files.deviceFolder.empty()) {
        return false;
    }
    const fs::path file = m_files.deviceFolder / kFirstContactFileName;
    std::error_code error;
    if (!fs::exists(file, error)) {
        return false;
    }
    using namespace profile::json;
    const Json::Value root = profile::JsonFileStore().ReadJsonFile(file);
    const std::string id = String(Member(root, "profileUUID"));
    const bool current = !id.empty() && m_profile.GetProfilePath().stem().string() == id;
    // Settled once, whichever way: a profile the user has since switched away from, or that
    // holds a change the mouse never got, is the user's.
    fs::remove(file, error);
    return current;
}

int MouseDevice::ReadSettings(const std::vector<int>& effectCodes,
                              profile::LightSetting* fromMouse) {
    m_tookWholeBlock = false;
    Block block{};
    if (m_session.ReadSettingsBlock(block) != 1) {
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        m_settings = block;
    }
    const SettingsBlock s = SettingsBlock::Decode(block.data(), block.size());
    const profile::LightSetting light = LightFromBlock(s, effectCodes);
    if (fromMouse != nullptr) {
        *fromMouse = light;
    }
    const bool firstContact = m_infoValid && SettleFirstContact();
    // A change the mouse never got wins over what it holds.
    if (!m_pending.Has(Area::Settings)) {
        if (firstContact && !m_mouseWasNew) {
            DebugLine("first profile takes the settings of a mouse set up before");
            TakeWholeBlockIntoProfile(m_profile, s, light, m_info.sensorId);
            m_tookWholeBlock = true;
        } else {
            TakeBackIntoProfile(m_profile, s, light);
        }
        SaveProfile();
    }
    return 1;
}

bool MouseDevice::ApplyProfileEvent(uint16_t event) {
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        m_settings[SettingsBlock::kOffProfileIndex] = protocol::EventProfile(event);
        if (protocol::CarriesDpiStage(event)) {
            m_settings[SettingsBlock::kOffActiveStage] = protocol::EventDpiStage(event);
        }
    }
    if (!protocol::CarriesDpiStage(event)) {
        return false;
    }
    // The mouse's own button chose the stage: keep it, or the next write would undo it.
    m_profile.SetActiveDpiStage(protocol::EventDpiStage(event));
    SaveProfile();
    return true;
}

MouseDevice::Block MouseDevice::SettingsCopy() const {
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_settings;
}

int MouseDevice::DeviceProfileIndex() const {
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_settings[SettingsBlock::kOffProfileIndex];
}

// --- changes -------------------------------------------------------------------------------------

void MouseDevice::Mark(Area area) {
    m_dirty |= Bit(area);
    if (area == Area::KeyTable) {
        m_dirty |= Bit(Area::MacroArea);
    }
}

void MouseDevice::MarkProfile() {
    Mark(Area::Settings);
    Mark(Area::MacroArea);
    Mark(Area::KeyTable);
}

void MouseDevice::SetPending(Area area, bool pending) {
    if (pending ? m_pending.Mark(area) : m_pending.Clear(area)) {
        DebugLine(pending ? "write %d pending until the mouse is back" : "pending write %d done",
                  int(area));
        if (m_pendingObserver) {
            m_pendingObserver();
        }
    }
}

bool MouseDevice::RefreshMacroCapacity() {
    std::array<uint8_t, InfoRecord::kSize> raw{};
    if (m_session.CommandProtocol().ReadInfo(raw.data()) != protocol::kResultOk) {
        return false;
    }
    // Only a record of this mouse says how much memory it has; anything else keeps the capacity
    // of the record read at arrival.
    const InfoRecord info = InfoRecord::Decode(raw.data(), raw.size());
    if (info.HasSignature()) {
        m_session.InfoRecord()[InfoRecord::kOffMacroCapacity] = info.macroCapacity;
        m_info.macroCapacity = info.macroCapacity;
    }
    return true;
}

CommitResult MouseDevice::Commit(const CommitOptions& options) {
    CommitResult result;
    uint8_t wanted = m_dirty;
    if (options.includePending) {
        for (Area a : {Area::Settings, Area::MacroArea, Area::ShootArea, Area::KeyTable}) {
            wanted |= m_pending.Has(a) ? Bit(a) : 0;
        }
        // The keys name positions in the macro area: both go, in that order.
        wanted |= (wanted & Bit(Area::KeyTable)) != 0 ? Bit(Area::MacroArea) : 0;
    }
    if (wanted == 0) {
        return result;
    }
    // Without a profile a settings block would be all zeros: every DPI stage switched off.
    if ((wanted & Bit(Area::Settings)) != 0 && m_profile.GetDeviceNode().isNull()) {
        DebugLine("配置未加载，不写设置");
        m_dirty = 0;
        return result;
    }
    // The profile first: a change the disk refused does not go to the mouse either, so the two
    // never tell different stories.
    if (options.saveProfile && m_dirty != 0 && !SaveProfile()) {
        result.profileNotSaved = true;
        return result;
    }
    m_dirty = 0;
    // A muted protocol keeps this program away from a mouse it does not know: nothing is sent,
    // nothing failed, and no mark changes.
    if (m_session.CommandProtocol().IsMuted()) {
        result.muted = true;
        return result;
    }
    // Write-ahead: every area about to go is marked pending (on disk) before anything is sent,
    // and its mark goes only once the mouse holds it.
    WriteAhead marks(m_pending, wanted, m_pendingObserver);
    auto mark = [&](Area a, bool pending) { marks.Keep(a, pending); };
    auto note = [&](Area a, bool ok) { marks.Note(a, ok, result); };
    auto want = [&](Area a) { return (wanted & Bit(a)) != 0; };

    if (want(Area::Settings)) {
        note(Area::Settings, CommitSettings(options.settingsValue, result));
    }
    // The macro area before the key table, whose macro keys name positions in it.
    bool macrosOnMouse = true;
    bool macroAreaCut = false;
    if (want(Area::MacroArea)) {
        switch (CommitMacroArea(result)) {
            case MacroAreaOutcome::Sent:
                note(Area::MacroArea, true);
                break;
            case MacroAreaOutcome::NothingToSend:
                // No key plays a macro: the mouse may keep whatever area it has.
                mark(Area::MacroArea, false);
                break;
            case MacroAreaOutcome::NotTaken:
                note(Area::MacroArea, false);
                macrosOnMouse = false;
                macroAreaCut = true;
                break;
            case MacroAreaOutcome::Refused:
                // Refused before anything was sent: the profile keeps the macros, the mouse its
                // area, and the change stays pending until the macros fit.
                mark(Area::MacroArea, true);
                macrosOnMouse = false;
                break;
        }
    }
    if (want(Area::ShootArea)) {
        note(Area::ShootArea, CommitShootArea());
    }
    const bool refused = result.refusal != MacroAreaImage::Refusal::None;
    if (refused) {
        result.keysWithoutMacro = KeysPlaying(-1);
    }
    if (macroAreaCut) {
        // An area cut short may hold half a macro: the keys go after it, when the mouse is back.
        if (want(Area::KeyTable)) {
            note(Area::KeyTable, false);
        }
    } else if (refused && options.keepKeysOnRefusal) {
        mark(Area::KeyTable, true);
    } else if (want(Area::KeyTable) || refused) {
        note(Area::KeyTable, CommitKeyTable(macrosOnMouse));
        if (refused) {
            // The table the mouse holds is not the profile's: its macro keys are still to come.
            mark(Area::KeyTable, true);
        }
    }
    marks.Settle();
    return result;
}

bool MouseDevice::CommitSettings(uint8_t value, CommitResult& result) {
    using Failure = CommitResult::SettingsFailure;
    auto& proto = m_session.CommandProtocol();
    result.settingsFailure = Failure::NotTaken;
    if (!proto.IsOpen() || !m_infoValid) {
        return false;
    }
    // The mouse always takes profile 0's block; read back from address 0 it carries byte 0 as
    // written.
    const Block block = BuildMouseSettingsBlock(m_profile, m_info.sensorId, value);
    result.settingsWritten = block;
    if (m_session.WriteSettingsBlock(block, 0) != 1) {
        return false;
    }
    result.settingsFailure = Failure::NotReadBack;
    result.settingsReadBackCode = protocol::kResultUnreachable;
    if (!m_session.LinkReady()) {
        return false;
    }
    Block back{};
    result.settingsReadBackCode = proto.ReadSettings(back.data(), int(back.size()), 0);
    if (result.settingsReadBackCode != protocol::kResultOk) {
        return false;
    }
    result.settingsReadBack = back;
    if (back != block) {
        DebugLine("settings block read back differs from the one written: still pending");
        result.settingsFailure = Failure::ReadBackDiffers;
        return false;
    }
    result.settingsFailure = Failure::None;
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_settings = back;
    return true;
}

MouseDevice::MacroAreaOutcome MouseDevice::CommitMacroArea(CommitResult& result) {
    const std::vector<int> macros = MacroUseList();
    if (macros.empty()) {
        return MacroAreaOutcome::NothingToSend;
    }
    auto& proto = m_session.CommandProtocol();
    const bool open = proto.IsOpen();
    if (open && !m_session.LinkReady()) {
        // Asleep or out of range behind the receiver: the area goes at the next arrival.
        result.macrosUnreached = true;
        return MacroAreaOutcome::NotTaken;
    }
    if (open && !RefreshMacroCapacity()) {
        return MacroAreaOutcome::NotTaken;
    }
    // Without a mouse ever read there is no capacity to hold the area against.
    const bool capacityKnown = open || m_infoValid;
    const MacroAreaImage image = BuildMacroAreaImage(
        m_files.deviceFolder, macros, capacityKnown ? long(MacroCapacity()) * kCapacityUnit : -1L);
    if (image.empty) {
        return MacroAreaOutcome::NothingToSend;
    }
    if (image.refusal != MacroAreaImage::Refusal::None) {
        result.refusal = image.refusal;
        result.excess = image.excess;
        result.refusedMacro = image.refusedMacro;
        result.refusedMacroName = image.refusedMacroName;
        return MacroAreaOutcome::Refused;
    }
    if (!open) {
        // Built and checked, but there is no mouse to take it.
        result.macrosUnreached = true;
        return MacroAreaOutcome::NotTaken;
    }
    // Every answer counts: an area cut short would leave keys playing half a macro, or another
    // macro's steps.
    const bool sent =
        m_session.LinkReady() && proto.Begin() == protocol::kResultOk && m_session.LinkReady() &&
        proto.WriteMacroArea(image.area.data(), int(image.area.size())) == protocol::kResultOk &&
        m_session.LinkReady() && proto.End() == protocol::kResultOk;
    if (!sent) {
        DebugLine("macro area not taken whole by the mouse");
    }
    return sent ? MacroAreaOutcome::Sent : MacroAreaOutcome::NotTaken;
}

bool MouseDevice::CommitShootArea() {
    auto& proto = m_session.CommandProtocol();
    // Each file is read once, as it is now. A file that is missing or not a pattern goes as a
    // record without steps: the mouse then plays nothing for that gun rather than steps nobody
    // chose.
    std::vector<std::vector<protocol::MacroStep>> records;
    for (int gun = 0; gun < macro::kShootGuns; ++gun) {
        Json::Value root;
        const macro::ShootCheck check = macro::ShootFile::Read(ShootPatternPath(gun), &root);
        if (check != macro::ShootCheck::Ok) {
            DebugLine("shoot pattern %d not readable (%d): sent without steps", gun, int(check));
        }
        records.push_back(macro::ShootFile::Steps(root));
    }
    const std::vector<uint8_t> area = protocol::BuildEventArea(records);
    if (!proto.IsOpen() || !m_session.LinkReady() || !RefreshMacroCapacity()) {
        return false;
    }
    // Every answer counts: a cut area would leave a gun playing another gun's pull.
    const bool sent = m_session.LinkReady() && proto.Begin() == protocol::kResultOk &&
                      m_session.LinkReady() &&
                      proto.WriteShootArea(area.data(), int(area.size())) == protocol::kResultOk &&
                      m_session.LinkReady() && proto.End() == protocol::kResultOk;
    if (!sent) {
        DebugLine("shoot area not taken whole by the mouse");
    }
    return sent;
}

bool MouseDevice::CommitKeyTable(bool macrosOnMouse) {
    auto& proto = m_session.CommandProtocol();
    if (!proto.IsOpen() || !m_session.LinkReady()) {
        return false;
    }
    std::array<uint8_t, InfoRecord::kSize> raw{};
    if (proto.ReadInfo(raw.data()) != protocol::kResultOk) {
        return false;
    }
    // Without a table as read there is nothing to start from: a table of zeros would wipe every
    // key of the mouse.
    if (!m_keyTableRead) {
        DebugLine("键表尚未读取，不写键表");
        return false;
    }
    const auto& pairs = m_profile.GetKeyAssignments();
    const std::vector<int> keys = ProfileKeyCodes(pairs);
    const size_t tableBytes = m_info.KeyTableBytes();
    Table table = m_keyTable;
    // Macros that are not on the mouse count as gone: their keys go with their factory function.
    FillKeyTable(table, tableBytes, m_slots, keys, pairs,
                 macrosOnMouse ? ReadMacroCount(MacroListPath()) : 0);
    if (m_session.WriteKeyTable(table, tableBytes, 0) != 1 || !m_session.LinkReady()) {
        return false;
    }
    Table back{};
    if (proto.ReadKeyTable(back.data()) != protocol::kResultOk) {
        return false;
    }
    if (!std::equal(table.begin(), table.begin() + long(tableBytes), back.begin())) {
        DebugLine("key table read back differs from the one written: still pending");
        return false;
    }
    // What the mouse holds now is the table later writes start from.
    m_keyTable = back;
    return true;
}

}  // namespace q840::session

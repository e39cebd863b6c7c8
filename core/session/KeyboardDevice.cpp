/*
 * Keeps one keyboard's state for a device session: its profile, loaded from the session's files,
 * the key and colour slot maps learned from the keyboard, a mutex-guarded copy of its settings
 * window, and marks of the areas still to write. Identify has to run first, because it sets the
 * slot count and the key table that the bank, stream and key table writes need. Callers record
 * changes with Mark or MarkPending. Commit then writes the settings, the macro area and the key
 * table in that order, reading each back where it can, and WriteAhead keeps pending whatever did
 * not land. ReadSettings copies the keyboard's window into the profile unless a profile change is
 * still waiting.
 */
#include "core/session/KeyboardDevice.h"

#include <algorithm>
#include <span>

#include "core/base/DebugLine.h"
#include "core/profile/JsonAccess.h"
#include "core/profile/JsonFileStore.h"
#include "core/protocol/codecs/DeviceEvents.h"
#include "core/protocol/codecs/KeyTable.h"

namespace q840::session {

namespace {

namespace fs = std::filesystem;
using protocol::InfoRecord;

// The info record's macro capacity counts units of this many bytes: a capacity of 8 allows a macro
// area of 1024 bytes.
constexpr long kCapacityUnit = 128;
// Effect codes as the keyboard knows them. The profile holds a position in m_effectCodes, and the
// two audio codes go to the keyboard as kAudioEffectByte.
constexpr int kEffectCustom = 20;
constexpr int kAudioSpectrum = 29;
constexpr int kAudioColour = 30;
constexpr uint8_t kAudioEffectByte = 0xFE;
// The keyboard's speed byte runs the other way from the profile's. Values are clamped to this
// first so the subtraction cannot wrap: profile speed 1 goes as 3, and 9 goes as 0.
constexpr int kMaxSpeed = 4;
// Indexed by brightness step 0..4. ReadCustomBanks turns the factor into a level, so step 2 gives
// 100 * 255 / 256 = 99.
constexpr std::array<int, 5> kBrightnessFactor = {0, 50, 100, 175, 255};

// Red goes in the low byte and the level in the top byte: (0x12, 0x34, 0x56, 0xFF) packs to
// 0xFF563412. BuildColourArray and StoreCustomGroup unpack in the same order.
uint32_t Pack(uint8_t r, uint8_t g, uint8_t b, uint8_t level) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(level) << 24);
}

}  // namespace

// Writes three bytes per colour slot at offset slot * 3. Keys with no slot, or with a slot at or
// past the limit, are skipped, and slots that no key maps to stay zero. When two keys share a
// slot, the later key's colour wins.
ColourArray BuildColourArray(const KeyboardLeds& leds, const KeyboardSlotMap& colourSlots,
                             size_t keySlots, bool withLevel) {
    ColourArray out{};
    const size_t limit = ColourSlotLimit(keySlots);
    for (size_t key = 0; key < kKeyboardKeys; ++key) {
        const size_t c = colourSlots[key];
        if (c == kKeyboardNoSlot || c >= limit) {
            continue;
        }
        const uint32_t v = leds[key];
        // A divisor equal to 256 leaves channels as they are. A stored level of 255 still scales:
        // red 255 becomes 255 * 255 / 256 = 254, and red 200 at level 128 becomes 100.
        const unsigned level = withLevel ? (v >> 24) & 0xFF : 256;
        out[c * 3] = uint8_t((v & 0xFF) * level / 256);
        out[c * 3 + 1] = uint8_t(((v >> 8) & 0xFF) * level / 256);
        out[c * 3 + 2] = uint8_t(((v >> 16) & 0xFF) * level / 256);
    }
    return out;
}

// Values 0 to 3 pass through; anything else, negatives included, becomes 0.
int PollingRateOption(int value) {
    return value >= 0 && value <= 3 ? value : 0;
}

// Both maps start with no slots, so no colour or key reaches the keyboard before Identify fills
// them.
KeyboardDevice::KeyboardDevice(DeviceSession& session) : m_session(session) {
    m_maps.keySlots.fill(kKeyboardNoSlot);
    m_maps.colourSlots.fill(kKeyboardNoSlot);
    m_profile.SetDeviceIndex(0);
}

// --- files and profile ---------------------------------------------------------------------------

void KeyboardDevice::SetFiles(const DeviceFiles& files) {
    m_files = files;
    // The factory profile becomes the fallback that LoadProfile loads when it is given an empty
    // path.
    m_profile.SetDefaultProfilePath(files.factoryProfile);
    m_profile.SetDeviceIndex(0);
    m_profile.SetLightConfigPath(files.lightConfig);
}

void KeyboardDevice::LoadProfile(const fs::path& profilePath) {
    // With an empty path the factory profile is loaded and the stored profile path is left as it
    // was. The pending marks are then loaded from an empty path rather than from that stored one.
    if (profilePath.empty()) {
        m_profile.LoadDeviceNode(m_files.factoryProfile);
    } else {
        m_profile.SetProfilePath(profilePath);
        m_profile.LoadDeviceNode(profilePath);
    }
    if (!m_files.lightConfig.empty()) {
        m_profile.LoadLightConfig(m_files.lightConfig);
    }
    // The observer hears only when the any-pending state flips, not on every load.
    const bool wasPending = m_pending.Any();
    m_pending.Load(profilePath.empty() ? fs::path() : m_profile.GetProfilePath());
    if (m_pending.Any() != wasPending && m_pendingObserver) {
        m_pendingObserver();
    }
    // Nothing in the freshly loaded profile is counted as unwritten.
    m_dirty = 0;
    m_profile.ReadLightSetting();
    m_profile.ReadAudioLightSetting();
    m_profile.ReadKeyAssignments();
    m_profile.ReadKeyboardSystemSettings();
    m_profile.ReadLightList();
}

void KeyboardDevice::LoadFactoryProfile() {
    // Replaces the profile with the factory one and marks all three areas, so the next Commit
    // writes it. It neither reloads the light config nor saves.
    m_profile.LoadDeviceNode(m_files.factoryProfile);
    m_profile.ReadLightSetting();
    m_profile.ReadAudioLightSetting();
    m_profile.ReadKeyAssignments();
    m_profile.ReadKeyboardSystemSettings();
    MarkProfile();
}

bool KeyboardDevice::SaveProfile() {
    // A session without a profile path has nowhere to store anything. It reports success, so
    // ReadSettings, ReadCustomBanks and SetCustomGroup do not treat that as a failure.
    if (m_profile.GetProfilePath().empty()) {
        return true;
    }
    if (!m_profile.SaveCurrent()) {
        DebugLine("配置文件保存失败");
        return false;
    }
    return true;
}

int KeyboardDevice::ProfileEffectCode() const {
    // The profile stores a position, not a code. With m_effectCodes {0, 3, 20}, position 2 gives
    // 20, and position 5 or -1 gives -1.
    const int item = m_profile.GetLightSetting().effect;
    return item >= 0 && size_t(item) < m_effectCodes.size() ? m_effectCodes[size_t(item)] : -1;
}

std::vector<profile::KeyAssignmentPair> KeyboardDevice::KeyPairs() const {
    return m_profile.GetKeyAssignments();
}

bool KeyboardDevice::DropStaleMacroKeys() {
    // Only when assignments pointing past the macro list's count were dropped are the pairs
    // written back and the profile saved. The result says whether that happened.
    std::vector<profile::KeyAssignmentPair> pairs = KeyPairs();
    if (!session::DropStaleMacroKeys(pairs, ReadMacroCount(MacroListPath()))) {
        return false;
    }
    m_profile.WriteKeyAssignments(pairs);
    SaveProfile();
    return true;
}

std::vector<int> KeyboardDevice::MacroUseList() const {
    return MacroUseOrder(ProfileKeyCodes(KeyPairs()),
                         std::span<const uint8_t>(m_maps.keySlots.data(), kKeyboardAssignableKeys),
                         ReadMacroCount(MacroListPath()));
}

std::vector<int> KeyboardDevice::KeysPlayingMacros() const {
    // Only assignable keys that have a slot on this keyboard are listed, since a key without a
    // slot plays nothing there.
    std::vector<int> keys;
    const auto pairs = KeyPairs();
    for (size_t j = 0; j < pairs.size() && j < kKeyboardAssignableKeys; ++j) {
        if (m_maps.keySlots[j] != kKeyboardNoSlot &&
            protocol::KeyAssignment::FromCode(pairs[j].current.Code()).IsMacro()) {
            keys.push_back(int(j));
        }
    }
    return keys;
}

// --- the keyboard --------------------------------------------------------------------------------

int KeyboardDevice::Identify() {
    // Reads the info record, then the key table and the colour slots inside one Begin/End. The
    // transfer size must be set to slots * 3 before the tables are read, so 40 slots read 120
    // bytes. The tables, the slot count and the maps are stored even when a read failed.
    // m_keyTableRead is set only when the key table came back, and CommitKeyTable refuses to write
    // without it.
    auto& proto = m_session.CommandProtocol();
    if (!proto.IsOpen()) {
        return protocol::kResultNoReply;
    }
    // The keyboard is never muted: a record of any content is taken.
    proto.Begin();
    auto& record = m_session.InfoRecord();
    record.fill(0);
    proto.ReadInfo(record.data());
    const size_t slots = record[InfoRecord::kOffKeySlots];
    // A slot count too large for the tables fails here, before anything is stored, so earlier
    // state stays.
    if (!proto.SetTransferSize(int(slots * 3))) {
        DebugLine("keyboard announces %zu key slots: more than its tables hold", slots);
        return protocol::kResultNoReply;
    }
    // A table that is not read starts from zeros: no key is found in it.
    Table keys{};
    Table colours{};
    const int keyResult = proto.ReadKeyTable(keys.data());
    const int colourResult = proto.ReadColourSlots(colours.data());
    proto.End();
    m_keySlots = slots;
    m_keyTable = keys;
    m_colourTable = colours;
    m_keyTableRead = keyResult == protocol::kResultOk;
    // The maps are built once from the raw tables. The key slots are then merged with those
    // learned earlier, and the colour map is rebuilt from the merged key slots.
    const KeyboardMaps found =
        BuildKeyboardMaps(keys.data(), slots * 3, colours.data(), slots, slots);
    m_maps = MapsOfKeySlots(LearnSlots(found.keySlots, slots), colours.data(), slots, slots);
    return keyResult == protocol::kResultOk && colourResult == protocol::kResultOk
               ? protocol::kResultOk
               : protocol::kResultNoReply;
}

KeyboardSlotMap KeyboardDevice::LearnSlots(const KeyboardSlotMap& found, size_t slotCount) {
    // Without a device folder nothing is read or written, and the result is the merge of an empty
    // map with what was found.
    const fs::path file =
        m_files.deviceFolder.empty() ? fs::path() : m_files.deviceFolder / kKeyboardKeySlotFile;
    KeyboardSlotMap learned;
    learned.fill(kKeyboardNoSlot);
    if (!file.empty()) {
        using namespace profile::json;
        const Json::Value root = profile::JsonFileStore().ReadJsonFile(file);
        const Json::Value& list = Member(root, "KeySlots");
        // Slots learned from a keyboard with another table are of no use for this one.
        const Json::Value& count = Member(root, "KeySlotCount");
        // The stored slots are used only when they were learned for the same slot count. Entries
        // that are not integers, are negative, are past slotCount or reach the no-slot marker stay
        // unassigned.
        if (count.isInt() && Int(count) == int64_t(slotCount) && list.isArray()) {
            for (size_t key = 0; key < kKeyboardKeys && key < list.size(); ++key) {
                const Json::Value& entry = list[Json::ArrayIndex(key)];
                const int64_t slot = entry.isInt() ? Int(entry) : -1;
                // Keeping slot below kKeyboardNoSlot stops the uint8_t cast from producing the
                // no-slot marker.
                if (slot >= 0 && size_t(slot) < slotCount && slot < kKeyboardNoSlot) {
                    learned[key] = uint8_t(slot);
                }
            }
        }
    }
    const KeyboardSlotMap slots = MergeLearnedSlots(learned, found);
    // The file is rewritten only when the merge changed something, with -1 for keys without a
    // slot. A failed write is only logged, and the merged map is still returned.
    if (!file.empty() && slots != learned) {
        Json::Value root(Json::objectValue);
        root["KeySlotCount"] = Json::Int(slotCount);
        Json::Value list(Json::arrayValue);
        for (uint8_t s : slots) {
            list.append(s == kKeyboardNoSlot ? -1 : int(s));
        }
        root["KeySlots"] = list;
        if (profile::JsonFileStore().WriteJsonFile(file, root) != 0) {
            DebugLine("keyboard key slots not stored");
        }
    }
    return slots;
}

void KeyboardDevice::Forget() {
    // Clears what Identify learned, so the bank, stream and key table writes refuse until the next
    // Identify. Only the flag is cleared under the lock; the image bytes stay.
    m_keySlots = 0;
    m_keyTableRead = false;
    m_keyTable.fill(0);
    m_colourTable.fill(0);
    m_maps.keySlots.fill(kKeyboardNoSlot);
    m_maps.colourSlots.fill(kKeyboardNoSlot);
    std::lock_guard<std::mutex> lock(m_imageMutex);
    m_hasImage = false;
}

int KeyboardDevice::ReadSettings(bool* effectChanged) {
    auto& proto = m_session.CommandProtocol();
    if (effectChanged != nullptr) {
        *effectChanged = false;
    }
    if (!proto.IsOpen()) {
        return protocol::kResultNoReply;
    }
    uint8_t index = 0;
    // Byte 0 names the active profile, and that profile's window starts at index *
    // kKeyboardWindowStep: index 2 reads from 2 * kKeyboardWindowStep.
    int result = proto.ReadSettings(&index, 1, 0);
    Window window{};
    if (result == protocol::kResultOk) {
        result = proto.ReadSettings(window.data(), int(window.size()),
                                    int(index) * int(kKeyboardWindowStep));
    }
    if (result != protocol::kResultOk) {
        // The image keeps what was read before: zeros would turn every light off on the next
        // write.
        return result;
    }
    profile::LightSetting light = m_profile.GetLightSetting();
    const int before = light.effect;
    // The image records which profile's window it holds.
    window[kbset::kProfile] = index;
    window[kbset::kZero] = 0;
    if (window[kbset::kEffect] == kAudioEffectByte) {
        // The program makes the audio effects: the keyboard only knows that one runs.
        window[kbset::kEffect] = light.effect;
    } else {
        // A code found in m_effectCodes is turned into its position, as the profile stores it. A
        // code not in the list stays in the image as the raw code.
        const auto at = std::find(m_effectCodes.begin(), m_effectCodes.end(),
                                  int(window[kbset::kEffect]));
        if (at != m_effectCodes.end()) {
            window[kbset::kEffect] = uint8_t(at - m_effectCodes.begin());
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_imageMutex);
        m_image = window;
        m_hasImage = true;
    }
    // The keyboard's window still goes into the image, so a later Commit keeps the keyboard's
    // neighbouring bytes.
    if (m_pending.Has(Area::Settings) || IsMarked(Area::Settings)) {
        // The profile holds a change the keyboard has not taken yet: it wins.
        return result;
    }
    light.effect = window[kbset::kEffect];
    light.brightness = window[kbset::kBrightness];
    // The reverse of BuildSettingsWindow's mapping: byte 1 becomes profile speed 3.
    light.speed = uint8_t(kMaxSpeed - std::min<int>(window[kbset::kSpeed], kMaxSpeed));
    light.direction = window[kbset::kDirection];
    light.multiColour = window[kbset::kMultiColour];
    light.red = window[kbset::kRed];
    light.green = window[kbset::kGreen];
    light.blue = window[kbset::kBlue];
    light.secondaryMode = window[kbset::kSecondaryMode];
    light.customGroup = window[kbset::kCustomGroup];
    m_profile.WriteLightSetting(light);
    profile::KeyboardSystemSettings words = m_profile.ReadKeyboardSystemSettings();
    words[kbsys::kKey6Flag] = window[kbset::kKey6Flag];
    words[kbsys::kWinFlag] = window[kbset::kWinFlag];
    words[kbsys::kWFlag] = window[kbset::kWFlag];
    m_profile.WriteKeyboardSystemSettings(words);
    SaveProfile();
    // A custom effect counts as changed even at the same position, so the caller can reread the
    // custom colours.
    if (effectChanged != nullptr) {
        *effectChanged = light.effect != before || ProfileEffectCode() == kEffectCustom;
    }
    return result;
}

KeyboardDevice::Window KeyboardDevice::SettingsImage() const {
    // Returns a copy taken under the lock, so a caller never sees a window that ReadSettings is
    // halfway through replacing.
    std::lock_guard<std::mutex> lock(m_imageMutex);
    return m_image;
}

bool KeyboardDevice::HasSettings() const {
    std::lock_guard<std::mutex> lock(m_imageMutex);
    return m_hasImage;
}

int KeyboardDevice::ImageEffect() const {
    std::lock_guard<std::mutex> lock(m_imageMutex);
    return m_image[kbset::kEffect];
}

bool KeyboardDevice::ApplyProfileEvent(uint16_t event) {
    if (!m_session.CommandProtocol().IsOpen()) {
        return false;
    }
    // Event 0x1123 sets profile 3 and stage 2. Event 0x1005 sets profile 5 and leaves the stage
    // alone. Any other high byte changes nothing and returns false.
    const int high = event >> 8;
    if (high != 0x10 && high != 0x11) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_imageMutex);
    m_image[kbset::kProfile] = event & 0x0F;
    if (high == 0x11) {
        m_image[kbset::kStage] = (event >> 4) & 0x0F;
    }
    return true;
}

KeyboardDevice::Window KeyboardDevice::BuildSettingsWindow(uint8_t value, const Window& held) {
    // Starts from zeros and fills the window from the profile's light setting and system words.
    // `held` is the keyboard's current window, which supplies the fallback effect and every byte
    // from kNeighbour onward.
    Window w{};
    const profile::LightSetting& light = m_profile.GetLightSetting();
    const profile::KeyboardSystemSettings words = m_profile.ReadKeyboardSystemSettings();
    w[kbset::kProfile] = value;
    const int code = ProfileEffectCode();
    if (code == kAudioSpectrum || code == kAudioColour) {
        w[kbset::kEffect] = kAudioEffectByte;
    } else if (code >= 0) {
        w[kbset::kEffect] = uint8_t(code);
    } else {
        // An effect outside the list: the keyboard keeps the one it has.
        w[kbset::kEffect] = held[kbset::kEffect];
    }
    w[kbset::kBrightness] = light.brightness;
    // Profile speed 6 clamps to 4 and goes as 0; profile speed 0 goes as 4.
    w[kbset::kSpeed] = uint8_t(kMaxSpeed - std::min<int>(light.speed, kMaxSpeed));
    w[kbset::kDirection] = light.direction;
    w[kbset::kMultiColour] = light.multiColour;
    w[kbset::kRed] = light.red;
    w[kbset::kGreen] = light.green;
    w[kbset::kBlue] = light.blue;
    w[kbset::kSecondaryMode] = light.secondaryMode;
    w[kbset::kWFlag] = uint8_t(words[kbsys::kWFlag]);
    w[kbset::kKey6Flag] = uint8_t(words[kbsys::kKey6Flag]);
    w[kbset::kWinFlag] = uint8_t(words[kbsys::kWinFlag]);
    // What the page shows: a value it shows as option 0 goes as option 0.
    w[kbset::kPollingRate] = uint8_t(PollingRateOption(words[kbsys::kPollingRate]));
    w[kbset::kCustomGroup] = light.customGroup;
    // The bytes from kNeighbour onward belong to the next profile and go back exactly as read.
    std::copy(held.begin() + kbset::kNeighbour, held.end(), w.begin() + kbset::kNeighbour);
    return w;
}

// --- custom colour banks and the light stream -----------------------------------------------------

int KeyboardDevice::ReadCustomBanks(int brightness) {
    auto& proto = m_session.CommandProtocol();
    // Returns the number of banks taken into the profile: 0 when the keyboard is closed or has not
    // been identified.
    if (!proto.IsOpen() || m_keySlots == 0) {
        return 0;
    }
    // Brightness is clamped to the table's range: brightness 4 gives factor 255 and level 254, and
    // brightness 9 is treated as 4.
    const int factor = kBrightnessFactor[size_t(std::clamp(brightness, 0, 4))];
    const uint8_t level = uint8_t(factor * 255 / 256);
    const size_t bytes = ColourSlotLimit(m_keySlots) * 3;
    int read = 0;
    for (int bank = 0; bank < kKeyboardBanks; ++bank) {
        ColourArray buffer{};
        if (proto.ReadBanked(buffer.data(), int(bytes), bank, kKeyboardBankStride) !=
            protocol::kResultOk) {
            DebugLine("custom colour bank %d not read: the profile keeps its colours", bank);
            continue;
        }
        // Starts from the profile's colours, so keys without a slot keep what the profile stored.
        // The profile is saved after each bank, so a later failure keeps the banks already read.
        KeyboardLeds leds = CustomGroupColours(bank);
        for (size_t key = 0; key < kKeyboardKeys; ++key) {
            const size_t c = m_maps.colourSlots[key];
            // Keeps all three bytes of the slot inside the part that was read.
            if (c == kKeyboardNoSlot || c * 3 + 2 >= bytes) {
                continue;
            }
            leds[key] = Pack(buffer[c * 3], buffer[c * 3 + 1], buffer[c * 3 + 2], level);
        }
        StoreCustomGroup(leds, bank);
        SaveProfile();
        ++read;
    }
    return read;
}

int KeyboardDevice::WriteCustomBank(const KeyboardLeds& leds, int bank) {
    auto& proto = m_session.CommandProtocol();
    // The bank is checked before the open state, so a bad bank is logged even with the keyboard
    // closed.
    if (bank < 0 || bank >= kKeyboardBanks) {
        // A bank byte the keyboard should not hold: writing it would land past the five banks.
        DebugLine("custom colour bank %d does not exist: not written", bank);
        return protocol::kResultNoReply;
    }
    if (!proto.IsOpen() || m_keySlots == 0) {
        return protocol::kResultNoReply;
    }
    // Sent without level scaling, unlike StreamFrame.
    const ColourArray array = BuildColourArray(leds, m_maps.colourSlots, m_keySlots, false);
    return proto.WriteBanked(array.data(), int(ColourSlotLimit(m_keySlots) * 3), bank,
                             kKeyboardBankStride);
}

void KeyboardDevice::SetCustomGroup(int bank) {
    // Clamped into the bank range, so -1 selects bank 0. The profile, its light setting and the
    // image all take the group, and the keyboard is not written here.
    const int group = std::clamp(bank, 0, kKeyboardBanks - 1);
    m_profile.SetCustomGroupIndex(group);
    profile::LightSetting light = m_profile.GetLightSetting();
    light.customGroup = uint8_t(group);
    m_profile.WriteLightSetting(light);
    {
        std::lock_guard<std::mutex> lock(m_imageMutex);
        m_image[kbset::kCustomGroup] = uint8_t(group);
    }
    SaveProfile();
}

KeyboardLeds KeyboardDevice::CustomGroupColours(int bank) {
    KeyboardLeds leds{};
    const std::vector<profile::KeyColour> colours =
        m_profile.ReadCustomColours(bank, int(kKeyboardKeys));
    // Keys past the number of colours the profile holds stay 0.
    for (size_t i = 0; i < colours.size() && i < leds.size(); ++i) {
        const auto& c = colours[i];
        leds[i] = Pack(c.red, c.green, c.blue, c.alpha);
    }
    return leds;
}

void KeyboardDevice::StoreCustomGroup(const KeyboardLeds& leds, int bank) {
    std::vector<profile::KeyColour> colours(kKeyboardKeys);
    for (size_t i = 0; i < kKeyboardKeys; ++i) {
        const uint32_t v = leds[i];
        // The reverse of Pack: the top byte goes back into alpha as the level.
        colours[i] = {uint8_t(v & 0xFF), uint8_t((v >> 8) & 0xFF), uint8_t((v >> 16) & 0xFF),
                      uint8_t((v >> 24) & 0xFF)};
    }
    m_profile.WriteCustomColours(colours, bank);
}

int KeyboardDevice::StreamFrame(const KeyboardLeds& leds) {
    auto& proto = m_session.CommandProtocol();
    // The receiver's radio has no room for light frames.
    if (!proto.IsOpen() || m_session.OnReceiverChannel() || m_keySlots == 0) {
        return protocol::kResultNoReply;
    }
    // Frames carry each key's level.
    const ColourArray frame = BuildColourArray(leds, m_maps.colourSlots, m_keySlots, true);
    const int result = proto.StreamLight(frame.data(), int(ColourSlotLimit(m_keySlots) * 3));
    if (result == protocol::kResultOk) {
        // Only frames the keyboard took are counted.
        ++m_framesStreamed;
    }
    return result;
}

int KeyboardDevice::ReadBattery(std::array<uint8_t, 6>* record) {
    auto& proto = m_session.CommandProtocol();
    if (!proto.IsOpen()) {
        return protocol::kResultNoReply;
    }
    // An open channel that fails its link check answers kResultUnreachable rather than
    // kResultNoReply.
    if (!proto.LinkCheck()) {
        return protocol::kResultUnreachable;
    }
    std::array<uint8_t, 6> read{};
    const int result = proto.ReadStatus(read.data(), int(read.size()), 0);
    if (result != protocol::kResultOk) {
        return result;
    }
    constexpr size_t kChannelByte = 3;
    // Byte 3 is replaced by this session's channel: 1 through the receiver, 0 otherwise. `record`
    // is filled only when the read succeeded.
    read[kChannelByte] = m_session.OnReceiverChannel() ? 1 : 0;
    if (record != nullptr) {
        *record = read;
    }
    return result;
}

// --- changes -------------------------------------------------------------------------------------

void KeyboardDevice::MarkPending(Area area) {
    // Logs and notifies only when Mark reports a change, so marking an area twice is quiet.
    if (m_pending.Mark(area)) {
        DebugLine("write %d pending until the keyboard is back", int(area));
        if (m_pendingObserver) {
            m_pendingObserver();
        }
    }
}

void KeyboardDevice::Mark(Area area) {
    m_dirty |= WriteAhead::Bit(area);
    // A key table write always brings the macro area along, and Commit writes the area before the
    // keys.
    if (area == Area::KeyTable) {
        m_dirty |= WriteAhead::Bit(Area::MacroArea);
    }
}

void KeyboardDevice::MarkProfile() {
    Mark(Area::Settings);
    Mark(Area::MacroArea);
    Mark(Area::KeyTable);
}

int KeyboardDevice::MacroCapacity() const {
    // Counted in units of kCapacityUnit bytes.
    return m_session.InfoRecord()[InfoRecord::kOffMacroCapacity];
}

CommitResult KeyboardDevice::Commit(const CommitOptions& options) {
    using WA = WriteAhead;
    CommitResult result;
    // The areas to write are the dirty ones, plus pending ones when asked. A pending key table
    // pulls the macro area in, as Mark does for dirty ones.
    uint8_t wanted = m_dirty;
    if (options.includePending) {
        for (Area a : {Area::Settings, Area::MacroArea, Area::KeyTable}) {
            wanted |= m_pending.Has(a) ? WA::Bit(a) : 0;
        }
        wanted |= (wanted & WA::Bit(Area::KeyTable)) != 0 ? WA::Bit(Area::MacroArea) : 0;
    }
    // The keyboard has no shoot area.
    wanted &= uint8_t(~WA::Bit(Area::ShootArea));
    if (wanted == 0) {
        return result;
    }
    // Without a loaded profile, settings built from it would be meaningless. The dirty marks are
    // dropped and the pending ones kept.
    if ((wanted & WA::Bit(Area::Settings)) != 0 && m_profile.GetDeviceNode().isNull()) {
        DebugLine("配置未加载，不写设置");
        m_dirty = 0;
        return result;
    }
    // A failed save returns before m_dirty is cleared, so the same changes are tried again next
    // time.
    if (options.saveProfile && m_dirty != 0 && !SaveProfile()) {
        result.profileNotSaved = true;
        return result;
    }
    m_dirty = 0;
    WriteAhead marks(m_pending, wanted, m_pendingObserver);
    auto want = [&](Area a) { return (wanted & WA::Bit(a)) != 0; };

    if (want(Area::Settings)) {
        marks.Note(Area::Settings, CommitSettings(options.settingsValue, result), result);
    }
    bool macrosOnKeyboard = true;
    bool macroAreaCut = false;
    if (want(Area::MacroArea)) {
        switch (CommitMacroArea(result)) {
            case MacroAreaOutcome::Sent:
                marks.Note(Area::MacroArea, true, result);
                break;
            case MacroAreaOutcome::NothingToSend:
                // An empty macro list leaves the area not pending.
                marks.Keep(Area::MacroArea, false);
                break;
            case MacroAreaOutcome::NotTaken:
                marks.Note(Area::MacroArea, false, result);
                macrosOnKeyboard = false;
                // macroAreaCut stops the key table from being written this time.
                macroAreaCut = true;
                break;
            case MacroAreaOutcome::Refused:
                // A refused area stays pending, and the keys are written without macros, as
                // macrosOnKeyboard is false.
                marks.Keep(Area::MacroArea, true);
                macrosOnKeyboard = false;
                break;
        }
    }
    const bool refused = result.refusal != MacroAreaImage::Refusal::None;
    if (refused) {
        // The message names them: they keep their macros in the profile until the area fits.
        result.keysWithoutMacro = KeysPlayingMacros();
    }
    if (macroAreaCut) {
        // An area cut short may hold half a macro: the keys go after it.
        if (want(Area::KeyTable)) {
            marks.Note(Area::KeyTable, false, result);
        }
    } else if (refused && options.keepKeysOnRefusal) {
        marks.Keep(Area::KeyTable, true);
    } else if (want(Area::KeyTable) || refused) {
        marks.Note(Area::KeyTable, CommitKeyTable(macrosOnKeyboard), result);
        if (refused) {
            marks.Keep(Area::KeyTable, true);
        }
    }
    marks.Settle();
    return result;
}

bool KeyboardDevice::CommitSettings(uint8_t value, CommitResult& result) {
    using Failure = CommitResult::SettingsFailure;
    auto& proto = m_session.CommandProtocol();
    // The failure moves forward as each step passes: NotTaken until written, NotReadBack until
    // read back, then ReadBackDiffers or None.
    result.settingsFailure = Failure::NotTaken;
    if (!proto.IsOpen()) {
        return false;
    }
    constexpr int kProfileWindow = 0;  // the main window writes profile 0's window
    const int address = kProfileWindow * int(kKeyboardWindowStep);
    // The window's tail is the next profile's: it goes back as the keyboard holds it.
    Window held{};
    // A failed read stops the write before anything is sent, since the tail could not be
    // preserved.
    if (proto.ReadSettings(held.data(), int(held.size()), address) != protocol::kResultOk) {
        return false;
    }
    const Window window = BuildSettingsWindow(value, held);
    std::copy(window.begin(), window.end(), result.settingsWritten.begin());
    const bool sent = proto.Begin() == protocol::kResultOk &&
                      proto.WriteSettings(window.data(), int(window.size()), address) ==
                          protocol::kResultOk &&
                      proto.End() == protocol::kResultOk;
    if (!sent) {
        return false;
    }
    result.settingsFailure = Failure::NotReadBack;
    Window back{};
    result.settingsReadBackCode = proto.ReadSettings(back.data(), int(back.size()), address);
    if (result.settingsReadBackCode != protocol::kResultOk) {
        return false;
    }
    std::copy(back.begin(), back.end(), result.settingsReadBack.begin());
    // The whole window is compared, the copied tail included.
    if (back != window) {
        DebugLine("keyboard settings read back differ from those written: still pending");
        result.settingsFailure = Failure::ReadBackDiffers;
        return false;
    }
    result.settingsFailure = Failure::None;
    return true;
}

KeyboardDevice::MacroAreaOutcome KeyboardDevice::CommitMacroArea(CommitResult& result) {
    // An empty list means nothing to send, and CommitMacroArea returns before the open state is
    // even checked.
    const std::vector<int> macros = MacroUseList();
    if (macros.empty()) {
        return MacroAreaOutcome::NothingToSend;
    }
    auto& proto = m_session.CommandProtocol();
    const bool open = proto.IsOpen();
    // The keyboard plays macros of any length its area holds.
    const MacroAreaImage image = BuildMacroAreaImage(
        m_files.deviceFolder, macros, m_keySlots != 0 ? long(MacroCapacity()) * kCapacityUnit : -1L,
        SIZE_MAX);
    if (image.empty) {
        return MacroAreaOutcome::NothingToSend;
    }
    // A refusal is reported before the open state is checked, so an area that does not fit is
    // named even with the keyboard closed.
    if (image.refusal != MacroAreaImage::Refusal::None) {
        result.refusal = image.refusal;
        result.excess = image.excess;
        result.refusedMacro = image.refusedMacro;
        result.refusedMacroName = image.refusedMacroName;
        return MacroAreaOutcome::Refused;
    }
    // A closed keyboard counts as NotTaken, which also keeps Commit from writing the keys.
    if (!open) {
        result.macrosUnreached = true;
        return MacroAreaOutcome::NotTaken;
    }
    const bool sent =
        proto.Begin() == protocol::kResultOk &&
        proto.WriteMacroArea(image.area.data(), int(image.area.size())) == protocol::kResultOk &&
        proto.End() == protocol::kResultOk;
    if (!sent) {
        DebugLine("macro area not taken whole by the keyboard");
    }
    return sent ? MacroAreaOutcome::Sent : MacroAreaOutcome::NotTaken;
}

bool KeyboardDevice::CommitKeyTable(bool macrosOnKeyboard) {
    auto& proto = m_session.CommandProtocol();
    if (!proto.IsOpen()) {
        return false;
    }
    std::array<uint8_t, InfoRecord::kSize> raw{};
    proto.ReadInfo(raw.data());
    // Without a table as read a table of zeros would wipe every key of the keyboard.
    if (!m_keyTableRead) {
        DebugLine("键表尚未读取，不写键表");
        return false;
    }
    const auto pairs = KeyPairs();
    const size_t tableBytes = m_keySlots * 3;
    // Starts from the table as read, so bytes past the keys the profile covers keep the keyboard's
    // values.
    Table table = m_keyTable;
    // With macros not on the keyboard, a macro count of 0 is passed.
    FillKeyTable(table, tableBytes,
                 std::span<const uint8_t>(m_maps.keySlots.data(), kKeyboardAssignableKeys),
                 ProfileKeyCodes(pairs), pairs,
                 macrosOnKeyboard ? ReadMacroCount(MacroListPath()) : 0,
                 std::span<const protocol::KeyAssignment>(kKeyboardIdentification));
    // The keyboard is written without link checks on either channel: through its receiver a
    // keyboard out of reach shows in the answers (0xAA), and the table stays pending.
    if (!proto.SetTransferSize(int(tableBytes))) {
        return false;
    }
    const bool sent = proto.Begin() == protocol::kResultOk &&
                      proto.WriteKeyTable(table.data(), 0) == protocol::kResultOk &&
                      proto.End() == protocol::kResultOk;
    if (!sent) {
        return false;
    }
    Table back{};
    if (proto.ReadKeyTable(back.data()) != protocol::kResultOk) {
        return false;
    }
    // Only the first tableBytes are compared, because the rest of the table is not part of the
    // transfer.
    if (!std::equal(table.begin(), table.begin() + long(tableBytes), back.begin())) {
        DebugLine("keyboard key table read back differs from the one written: still pending");
        return false;
    }
    // The table read back becomes the base for the next write.
    m_keyTable = back;
    return true;
}

}  // namespace q840::session

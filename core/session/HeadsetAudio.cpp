/*
 * Connects a headset's sound settings to an audio configuration library, a view and a stored
 * profile. Initialise loads the library, picks one playback and one recording device, writes
 * defaults only where a property cannot be read, reads the current state into m_settings and notes
 * which controls answer. LoadProfile replaces m_settings, the equaliser bands and the custom
 * preset names with the profile's, and RefreshControls pushes them to the view. Each user action
 * reads the view, sends the value to the library and then writes the profile and calls the host's
 * saveProfile. Every property read and write goes through Get and SetInt, which do nothing without
 * a library or a chosen device (type below 1).
 */
#include "core/session/HeadsetAudio.h"

#include <cmath>
#include <cstring>
#include <cwctype>

#include "core/base/DebugLine.h"

namespace q840::session {

namespace {

// Bit tested in the first number of the recording device's feature list; only when it is set does
// ReadAudioState read the voice effect's enable state.
constexpr uint32_t kVoiceEffectReadable = 0x20000;
// Size of each value and parameter buffer handed to the library; Get's value buffer is twice this.
constexpr size_t kBuffer = OS_CONF_BUFFER_BYTES;

// Widens each byte to one char16_t unchanged, which only fits ASCII text such as the property
// names used here.
std::u16string Wide(const char* ascii) {
    return std::u16string(ascii, ascii + std::strlen(ascii));
}

// Characters above 0x7F become '?', which is enough for the numbers strtol and strtod parse
// afterwards.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        out.push_back(c < 0x80 ? char(c) : '?');
    }
    return out;
}

// An integer as the library writes it; false for anything else.
bool ParseInt(const std::u16string& text, int32_t* value) {
    const std::string s = Narrow(text);
    char* end = nullptr;
    // Only a leading number is needed: "12x" gives 12. Text with no digits at the start, including
    // empty text, returns false and leaves *value as it was.
    const long v = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str()) {
        return false;
    }
    *value = int32_t(v);
    return true;
}

// A level read back as a real number between 0 and 1: the slider position, rounded to the
// nearest (0.53 is 0.52999... in binary: truncating would show 52, and every arrival would lower
// the slider by one more).
bool ParseLevel(const std::u16string& text, int32_t* level) {
    const std::string s = Narrow(text);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || !std::isfinite(v)) {
        return false;
    }
    *level = int32_t(std::lround(double(float(v)) * 100.0));
    return true;
}

wchar_t Fold(wchar_t c) {
    // Latin (ASCII, Latin-1 and Latin Extended-A, whose capitals pair with the next code),
    // Greek and Cyrillic capitals to their small letters; other scripts have no case.
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return wchar_t(c + 0x20);
    }
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
        // In these ranges the capital is even: 0x100 becomes 0x101, while 0x101 stays.
        return c % 2 == 0 ? wchar_t(c + 1) : c;
    }
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
        // Here the capital is odd: 0x139 becomes 0x13A.
        return c % 2 == 1 ? wchar_t(c + 1) : c;
    }
    if ((c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F)) {
        return wchar_t(c + 0x20);
    }
    if (c >= 0x400 && c <= 0x40F) {
        // Cyrillic capitals 0x400 to 0x40F have their small letters 0x50 higher, at 0x450 to
        // 0x45F.
        return wchar_t(c + 0x50);
    }
    return c;
}

}  // namespace

HeadsetAudio::HeadsetAudio(ConfLibApi api, IHeadsetAudioView& view, Host host)
    : m_api(api), m_view(view), m_host(std::move(host)) {}

// Compares preset names without case, letter by letter through Fold; Fold maps one character to
// one, so names of different length never match. Example: L"Rock" and L"ROCK" match.
bool HeadsetAudio::SameName(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (Fold(a[i]) != Fold(b[i])) {
            return false;
        }
    }
    return true;
}

// Copies parameterWords words into a zeroed parameter buffer (at most kBuffer / 4 fit) and passes
// the library pointers to both buffers; with no parameter words no parameter pointer is passed.
// Any nonzero return is a failure and leaves *text unchanged; on success *text holds the answer up
// to its first zero.
bool HeadsetAudio::Get(const OsConfAudioDevice& device, const char* name, const int32_t* parameter,
                       size_t parameterWords, std::u16string* text) {
    if (!m_api.Loaded() || device.type < 1) {
        // No library, or no device chosen (no headset sound card): nothing is asked or sent.
        return false;
    }
    // Twice the usual buffer, its first half zero: the feature list is the longest answer.
    std::vector<char16_t> value(2 * kBuffer / sizeof(char16_t), 0);
    std::vector<int32_t> param(kBuffer / sizeof(int32_t), 0);
    for (size_t i = 0; i < parameterWords; ++i) {
        param[i] = parameter[i];
    }
    void* valuePtr = value.data();
    void* paramPtr = param.data();
    const std::u16string wideName = Wide(name);
    if (m_api.property(device, reinterpret_cast<const OsConfChar*>(wideName.c_str()), &valuePtr,
                       parameterWords > 0 ? &paramPtr : nullptr, OS_CONF_GET) != 0) {
        return false;
    }
    value.back() = 0;  // a library that filled the whole buffer still ends here
    text->assign(value.data());
    return true;
}

// The value goes in the first word of a zeroed buffer; true only when the library returns 0.
bool HeadsetAudio::SetInt(const OsConfAudioDevice& device, const char* name, int32_t value,
                          const int32_t* parameter, size_t parameterWords) {
    if (!m_api.Loaded() || device.type < 1) {
        // No library, or no device chosen (no headset sound card): nothing is asked or sent.
        return false;
    }
    std::vector<int32_t> buffer(kBuffer / sizeof(int32_t), 0);
    buffer[0] = value;
    std::vector<int32_t> param(kBuffer / sizeof(int32_t), 0);
    for (size_t i = 0; i < parameterWords; ++i) {
        param[i] = parameter[i];
    }
    void* valuePtr = buffer.data();
    void* paramPtr = param.data();
    const std::u16string wideName = Wide(name);
    return m_api.property(device, reinterpret_cast<const OsConfChar*>(wideName.c_str()), &valuePtr,
                          parameterWords > 0 ? &paramPtr : nullptr, OS_CONF_SET) == 0;
}

// Sends the float's bit pattern as one 32-bit word (1.0f goes out as 0x3F800000), with `channel`
// as the single parameter word: -1 for all channels, 0 for the monitor.
bool HeadsetAudio::SetFloat(const OsConfAudioDevice& device, const char* name, float value,
                            int32_t channel) {
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return SetInt(device, name, bits, &channel, 1);
}

// The devices must be chosen before defaults are written and state is read, because Get and SetInt
// do nothing while a device's type is below 1. A failed init is reported but the steps still run.
// The m_can flags record whether each probe read answered.
void HeadsetAudio::Initialise() {
    if (!m_api.Loaded()) {
        DebugLine("headset audio: no library, the audio controls do nothing");
        return;
    }
    if (m_api.init() != 0 && m_host.message) {
        m_host.message("ConfLibInit called failed!");
    }
    m_api.createDeviceList();
    uint32_t count = 0;
    // The count stays 0 when the call fails, which ends initialisation here.
    m_api.deviceCount(OS_CONF_LIST_PLAYBACK, &count);
    if (count == 0) {
        DebugLine("headset audio: the library lists no playback device");
        return;
    }
    SelectAudioDevices(count);
    WriteAudioDefaults();
    ReadAudioState();
    std::u16string text;
    const int32_t allChannels = -1;
    m_can.microphone = Get(m_recording, "VolumeScalarControl", &allChannels, 1, &text);
    m_can.equaliser = Get(m_playback, "EQ_Slider1", nullptr, 0, &text);
    m_can.voiceEffect = Get(m_recording, "MagicVoice_Selection", nullptr, 0, &text);
}

void HeadsetAudio::SelectAudioDevices(uint32_t count) {
    bool found = false;
    // Playback types in order of preference: the first listed device with type 1 and flags 1 wins,
    // else the first with type 12, then 7, then 4. Example: a list holding a type 7 then a type 1
    // device picks the type 1 one. With no match m_playback is left unchanged.
    for (uint32_t wanted : {1u, 12u, 7u, 4u}) {
        for (uint32_t i = 0; i < count && !found; ++i) {
            OsConfAudioDevice device{};
            if (m_api.deviceById(OS_CONF_LIST_PLAYBACK, int(i), &device) == 0 &&
                device.type == wanted && device.flags == 1) {
                m_playback = device;
                found = true;
            }
        }
        if (found) {
            break;
        }
    }
    count = 0;
    // The recording device is the first of type 2; its flags are not checked.
    m_api.deviceCount(OS_CONF_LIST_RECORDING, &count);
    for (uint32_t i = 0; i < count; ++i) {
        OsConfAudioDevice device{};
        if (m_api.deviceById(OS_CONF_LIST_RECORDING, int(i), &device) == 0 && device.type == 2) {
            m_recording = device;
            break;
        }
    }
    ReadFeatureSupport(m_recording, m_recordingFeatures);
    ReadFeatureSupport(m_playback, m_playbackFeatures);
}

// Splits the library's comma-separated answer and keeps items 0, 4 and 6 as numbers in `features`;
// an item that does not parse gives 0. Empty items are dropped, so ",," shifts later items
// forward. With fewer than seven items `features` is left unchanged and the host is told.
void HeadsetAudio::ReadFeatureSupport(OsConfAudioDevice& device,
                                      std::array<uint32_t, 3>& features) {
    if (device.type < 1) {
        return;
    }
    std::u16string text;
    if (!Get(device, "GetSupportFeature", nullptr, 0, &text)) {
        return;
    }
    std::vector<std::u16string> items;
    std::u16string item;
    // The appended comma flushes the last item.
    for (char16_t c : text + u",") {
        if (c == u',') {
            if (!item.empty()) {
                items.push_back(item);
            }
            item.clear();
        } else {
            item.push_back(c);
        }
    }
    if (items.size() < 7) {
        if (m_host.message) {
            m_host.message("UpdateAPOAvailable failed!");
        }
        return;
    }
    const size_t at[3] = {0, 4, 6};
    for (size_t i = 0; i < 3; ++i) {
        int32_t v = 0;
        features[i] = ParseInt(items[at[i]], &v) ? uint32_t(v) : 0;
    }
}

// Writes 0 (or 0.0f for levels) only to properties whose read fails, so values already set in the
// library survive. Each write uses the same parameter words as its read, such as {4, -1, 0} for
// the surround control.
void HeadsetAudio::WriteAudioDefaults() {
    std::u16string ignored;
    const int32_t surround[3] = {4, -1, 0};
    const int32_t allChannels = -1;
    const int32_t channel0 = 0;
    // Each is read first; only what cannot be read gets its default.
    const auto intDefault = [&](const OsConfAudioDevice& device, const char* name,
                                const int32_t* parameter = nullptr, size_t words = 0) {
        if (!Get(device, name, parameter, words, &ignored)) {
            SetInt(device, name, 0, parameter, words);
        }
    };
    const auto floatDefault = [&](const OsConfAudioDevice& device, const char* name,
                                  int32_t channel) {
        if (!Get(device, name, &channel, 1, &ignored)) {
            SetFloat(device, name, 0.0f, channel);
        }
    };
    intDefault(m_playback, "VirtualSurroundEffectControl", surround, 3);
    intDefault(m_recording, "Enable_ENC_LFX");
    floatDefault(m_recording, "VolumeControl", allChannels);
    intDefault(m_playback, "Enable_EQ_GFX");
    // Slider properties are numbered from 1: EQ_Slider1 to EQ_Slider plus kBands.
    for (int band = 1; band <= kBands; ++band) {
        intDefault(m_playback, ("EQ_Slider" + std::to_string(band)).c_str());
    }
    for (const char* name : {"Enable_RFX_GFX", "RFX_ENVIRONMENT", "RFX_ROOMSIZE"}) {
        intDefault(m_playback, name);
    }
    intDefault(m_recording, "MuteControl");
    floatDefault(m_recording, "VolumeScalarControl", allChannels);
    floatDefault(m_recording, "AAVolumeControl", channel0);
    intDefault(m_recording, "AAMuteControl");
    floatDefault(m_recording, "AAVolumeScalarControl", channel0);
    intDefault(m_recording, "Enable_MAGICVOICE");
    intDefault(m_recording, "MagicVoice_Selection");
}

// Each setting changes only when both its read and its parse succeed; otherwise m_settings keeps
// its value. The library's mute flags are the opposite of the on settings: mute 0 stores on 1.
void HeadsetAudio::ReadAudioState() {
    if (!m_api.Loaded() || m_recording.type < 1) {
        return;
    }
    std::u16string text;
    int32_t value = 0;
    const int32_t allChannels = -1;
    const int32_t channel0 = 0;
    if (Get(m_recording, "MuteControl", nullptr, 0, &text) && ParseInt(text, &value)) {
        m_micMuted = value;
        m_settings[kMicOn] = value == 0 ? 1 : 0;
    }
    if (Get(m_recording, "VolumeScalarControl", &allChannels, 1, &text) &&
        ParseLevel(text, &value)) {
        m_settings[kMicLevel] = value;
    }
    // Whether GetAAMaxVol answers decides if there is a monitor; its mute and level are read only
    // then.
    m_hasMonitor = Get(m_recording, "GetAAMaxVol", nullptr, 0, &text);
    if (m_hasMonitor) {
        if (Get(m_recording, "AAMuteControl", nullptr, 0, &text) && ParseInt(text, &value)) {
            m_monitorMuted = value;
            m_settings[kMonitorOn] = value == 0 ? 1 : 0;
        }
        if (Get(m_recording, "AAVolumeScalarControl", &channel0, 1, &text) &&
            ParseLevel(text, &value)) {
            m_settings[kMonitorLevel] = value;
        }
    }
    if ((m_recordingFeatures[0] & kVoiceEffectReadable) != 0 &&
        Get(m_recording, "Enable_MAGICVOICE", nullptr, 0, &text) && ParseInt(text, &value)) {
        m_settings[kMagicEnable] = value;
    }
    // The library's selection 0 to 3 is stored as 1 to 4 (2 becomes 3); SelectVoiceEffect
    // subtracts the 1 again. Values outside 0 to 3 are ignored.
    if (Get(m_recording, "MagicVoice_Selection", nullptr, 0, &text) && ParseInt(text, &value) &&
        value >= 0 && value <= 3) {
        m_settings[kMagicType] = value + 1;
    }
}

// Keeps a pointer to `profile`, which must stay alive while this object writes to it. The bands
// come from the selected custom preset when the type is custom, otherwise from the built-in type,
// and are padded with zeros or cut to kBands so every band index below kBands is valid.
void HeadsetAudio::LoadProfile(profile::CVa6533Profiledata& profile) {
    m_profile = &profile;
    m_settings = profile.ReadHeadsetSettings();
    m_bands = m_settings[kEqType] == kCustomType
                  ? profile.ReadCustomEqBands(m_settings[kCustomEqIndex])
                  : profile.ReadEqBands(m_settings[kEqType]);
    m_bands.resize(kBands, 0);
    m_names = profile.ReadCustomEqNames();
}

// Only updates the view; nothing is sent to the library. The custom preset list is emptied and
// refilled from m_names.
void HeadsetAudio::RefreshControls() {
    m_view.SetVoiceEffectOn(m_settings[kMagicEnable] != 0);
    m_view.SetVoiceEffect(m_settings[kMagicType]);
    m_view.SetMicOn(m_settings[kMicOn] != 0);
    m_view.SetMicLevel(m_settings[kMicLevel]);
    m_view.SetMonitorOn(m_settings[kMonitorOn] != 0);
    m_view.SetMonitorLevel(m_settings[kMonitorLevel]);
    m_view.SetEqType(m_settings[kEqType]);
    m_view.RemoveAllCustomEq();
    for (const std::wstring& name : m_names) {
        m_view.AddCustomEq(name);
    }
    m_view.SelectCustomEq(m_settings[kCustomEqIndex]);
    m_view.SetCustomEqEnabled(m_settings[kEqType] == kCustomType);
    for (int i = 0; i < kBands; ++i) {
        m_view.SetEqBand(i, m_bands[size_t(i)]);
    }
}

void HeadsetAudio::StoreSettings() {
    if (m_profile != nullptr) {
        m_profile->WriteHeadsetSettings(m_settings);
    }
    if (m_host.saveProfile) {
        m_host.saveProfile();
    }
}

// The equaliser is enabled before the sliders are sent.
void HeadsetAudio::SendBands() {
    SetInt(m_playback, "Enable_EQ_GFX", 1);
    for (int i = 0; i < kBands; ++i) {
        SetInt(m_playback, ("EQ_Slider" + std::to_string(i + 1)).c_str(), m_bands[size_t(i)]);
    }
}

void HeadsetAudio::ResendEqualiser() {
    // Sent only when the slider read answered at initialisation and a type from 1 to kCustomType
    // is set.
    if (m_can.equaliser && m_settings[kEqType] > 0 && m_settings[kEqType] <= kCustomType) {
        SendBands();
    }
}

void HeadsetAudio::SelectEqType(int type) {
    // Types outside 1 to kCustomType are ignored.
    if (type <= 0 || type > kCustomType) {
        return;
    }
    if (type == kCustomType) {
        m_settings[kEqType] = kCustomType;
        m_view.SetEqType(kCustomType);
        m_view.SetCustomEqEnabled(true);
        // The bands come from the preset selected in the view; with no selection ApplyCustomEq
        // sends nothing.
        ApplyCustomEq();
        StoreSettings();
        return;
    }
    SetInt(m_playback, "Enable_EQ_GFX", 1);
    // Built-in type n uses row n - 1; the loop stops at the shorter of the bands and the row.
    const auto& row = profile::CVa6533Profiledata::kBuiltInEq[size_t(type - 1)];
    for (size_t i = 0; i < m_bands.size() && i < row.size(); ++i) {
        m_view.SetEqBand(int(i), row[i]);
        m_bands[i] = row[i];
        SetInt(m_playback, ("EQ_Slider" + std::to_string(i + 1)).c_str(), row[i]);
    }
    m_settings[kEqType] = type;
    m_view.SetEqType(type);
    m_view.SetCustomEqEnabled(false);
    if (m_profile != nullptr) {
        m_profile->WriteHeadsetSettings(m_settings);
        m_profile->WriteEqBands(type, m_bands);
    }
    if (m_host.saveProfile) {
        m_host.saveProfile();
    }
}

// The first slider moved on a non-custom type switches to custom with no preset selected (-1).
// Only that slider's value is sent; m_bands and the profile are not updated here, which
// SaveCustomEq does from the sliders.
void HeadsetAudio::SetEqBand(int band) {
    if (band < 0 || band >= kBands) {
        return;
    }
    if (m_settings[kEqType] != kCustomType) {
        m_settings[kEqType] = kCustomType;
        m_view.SetEqType(kCustomType);
        m_view.SelectCustomEq(-1);
        m_view.SetCustomEqEnabled(true);
    }
    SetInt(m_playback, ("EQ_Slider" + std::to_string(band + 1)).c_str(), m_view.GetEqBand(band));
}

// Needs a preset selected in the view. Without a profile the bands already held are sent again.
void HeadsetAudio::ApplyCustomEq() {
    const int k = m_view.GetCustomEqSelection();
    if (k < 0) {
        return;
    }
    if (m_profile != nullptr) {
        m_bands = m_profile->ReadCustomEqBands(k);
        m_bands.resize(kBands, 0);
    }
    SetInt(m_playback, "Enable_EQ_GFX", 1);
    for (int i = 0; i < kBands; ++i) {
        m_view.SetEqBand(i, m_bands[size_t(i)]);
    }
    for (int i = 0; i < kBands; ++i) {
        SetInt(m_playback, ("EQ_Slider" + std::to_string(i + 1)).c_str(), m_bands[size_t(i)]);
    }
    m_settings[kCustomEqIndex] = k;
    StoreSettings();
}

// An empty name overwrites the selected preset with the slider values. A name is added as a new
// preset at the end, unless the list is full or holds the same name in any case. Example: with
// three presets the new one gets index 3 and becomes selected.
HeadsetAudio::SaveResult HeadsetAudio::SaveCustomEq() {
    const std::wstring name = m_view.GetCustomEqName();
    const auto slidersIntoBands = [this] {
        for (int i = 0; i < kBands; ++i) {
            m_bands[size_t(i)] = m_view.GetEqBand(i);
        }
    };
    if (name.empty()) {
        const int k = m_view.GetCustomEqSelection();
        if (k < 0) {
            return kSaveNothing;
        }
        slidersIntoBands();
        m_settings[kCustomEqIndex] = k;
        if (m_profile != nullptr) {
            m_profile->WriteHeadsetSettings(m_settings);
            m_profile->WriteCustomEqBands(k, m_bands);
        }
        if (m_host.saveProfile) {
            m_host.saveProfile();
        }
        return kSaved;
    }
    if (m_view.GetCustomEqCount() >= kMaxCustomPresets) {
        return kSaveFull;
    }
    for (int i = 0; i < m_view.GetCustomEqCount(); ++i) {
        if (SameName(m_view.GetCustomEqNameAt(i), name)) {
            return kSaveNameExists;
        }
    }
    m_view.AddCustomEq(name);
    m_names.push_back(name);
    slidersIntoBands();
    const int k = m_view.GetCustomEqCount() - 1;
    m_settings[kCustomEqIndex] = k;
    m_view.SelectCustomEq(k);
    if (m_profile != nullptr) {
        m_profile->WriteHeadsetSettings(m_settings);
        m_profile->WriteCustomEqBands(k, m_bands);
        m_profile->WriteCustomEqNames(m_names);
    }
    if (m_host.saveProfile) {
        m_host.saveProfile();
    }
    return kSaved;
}

// After removing the selected preset, an empty list falls back to built-in type 1 and its bands;
// otherwise preset 0 is selected and loaded. In both cases m_names is rebuilt from the view and
// stored.
void HeadsetAudio::DeleteCustomEq() {
    const int k = m_view.GetCustomEqSelection();
    if (k < 0) {
        return;
    }
    m_view.RemoveCustomEqAt(k);
    if (m_profile != nullptr) {
        m_profile->RemoveCustomEq(k);
    }
    if (m_view.GetCustomEqCount() == 0) {
        m_view.SetEqType(1);
        m_settings[kEqType] = 1;
        if (m_profile != nullptr) {
            m_profile->WriteHeadsetSettings(m_settings);
            m_bands = m_profile->ReadEqBands(1);
            m_bands.resize(kBands, 0);
        }
        for (int i = 0; i < kBands; ++i) {
            m_view.SetEqBand(i, m_bands[size_t(i)]);
        }
        m_view.SetCustomEqEnabled(false);
        m_names.clear();
    } else {
        m_names.clear();
        for (int i = 0; i < m_view.GetCustomEqCount(); ++i) {
            m_names.push_back(m_view.GetCustomEqNameAt(i));
        }
        m_settings[kCustomEqIndex] = 0;
        m_view.SelectCustomEq(0);
        if (m_profile != nullptr) {
            m_profile->WriteHeadsetSettings(m_settings);
            m_bands = m_profile->ReadCustomEqBands(0);
            m_bands.resize(kBands, 0);
        }
        for (int i = 0; i < kBands; ++i) {
            m_view.SetEqBand(i, m_bands[size_t(i)]);
        }
    }
    if (m_profile != nullptr) {
        m_profile->WriteCustomEqNames(m_names);
    }
    if (m_host.saveProfile) {
        m_host.saveProfile();
    }
}

void HeadsetAudio::ToggleMicMute() {
    // The view shows the new state even when the write fails; m_micMuted and the settings change
    // only on success.
    const int32_t muted = m_micMuted != 0 ? 0 : 1;
    m_view.SetMicOn(muted == 0);
    if (!SetInt(m_recording, "MuteControl", muted)) {
        return;
    }
    m_micMuted = muted;
    m_settings[kMicOn] = 1 - muted;
    StoreSettings();
}

void HeadsetAudio::SetMicLevel() {
    const int level = m_view.GetMicLevel();
    // The view's 0 to 100 level is sent as a fraction on all channels: 53 goes out as 0.53f.
    if (!SetFloat(m_recording, "VolumeScalarControl", float(double(level) / 100.0), -1)) {
        return;
    }
    m_settings[kMicLevel] = level;
    StoreSettings();
}

void HeadsetAudio::ToggleMonitorMute() {
    const int32_t muted = m_monitorMuted != 0 ? 0 : 1;
    m_view.SetMonitorOn(muted == 0);
    if (!SetInt(m_recording, "AAMuteControl", muted)) {
        return;
    }
    m_monitorMuted = muted;
    m_settings[kMonitorOn] = 1 - muted;
    StoreSettings();
}

void HeadsetAudio::SetMonitorLevel() {
    const int level = m_view.GetMonitorLevel();
    // The monitor level goes to channel 0 only.
    if (!SetFloat(m_recording, "AAVolumeScalarControl", float(double(level) / 100.0), 0)) {
        return;
    }
    m_settings[kMonitorLevel] = level;
    StoreSettings();
}

void HeadsetAudio::SetVoiceEffectEnabled() {
    const bool on = m_view.IsVoiceEffectOn();
    m_view.SetVoiceEffectArea(on);
    // Turning the effect on also turns Enable_MICECHO off. The setting is stored whether or not
    // the writes succeed.
    SetInt(m_recording, "Enable_MAGICVOICE", on ? 1 : 0);
    if (on) {
        SetInt(m_recording, "Enable_MICECHO", 0);
    }
    m_settings[kMagicEnable] = on ? 1 : 0;
    StoreSettings();
}

void HeadsetAudio::SelectVoiceEffect(int effect) {
    // 0 means no effect chosen and is ignored; effect n goes to the library as n - 1, so 1 sends
    // 0.
    if (effect == 0) {
        return;
    }
    SetInt(m_recording, "MagicVoice_Selection", effect - 1);
    m_settings[kMagicType] = effect;
    m_view.SetVoiceEffect(effect);
    StoreSettings();
}

}  // namespace q840::session

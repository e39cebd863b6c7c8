#pragma once

// The headset's audio settings (equaliser, microphone, monitor, voice effect), which travel not
// over the HID protocol but through the headset's audio configuration library (ConfLib.h). One
// object per headset page: it chooses the playback and recording devices, writes the defaults a
// fresh headset lacks, reads the headset's state over the profile's, and runs each of the
// editors' operations: the library calls in their order, the controls through
// `IHeadsetAudioView` (the page's editors, or a test's stand-in), and the settings stored in the
// headset profile ("SystemSetStages", the equaliser bands, the custom presets). No Qt.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/profile/CVa6533Profiledata.h"
#include "core/session/ConfLib.h"

namespace q840::session {

// What the editors show: the equaliser, microphone and monitor editor and the voice effect
// editor. Getters answer -1 (levels, bands, the selection) or empty where a control is missing.
class IHeadsetAudioView {
public:
    virtual ~IHeadsetAudioView() = default;
    virtual void SetEqType(int type) = 0;
    virtual void SetCustomEqEnabled(bool enabled) = 0;
    virtual void SetEqBand(int band, int value) = 0;
    virtual int GetEqBand(int band) = 0;
    virtual void SetMicOn(bool on) = 0;
    virtual void SetMonitorOn(bool on) = 0;
    virtual void SetMicLevel(int level) = 0;
    virtual int GetMicLevel() = 0;
    virtual void SetMonitorLevel(int level) = 0;
    virtual int GetMonitorLevel() = 0;
    virtual std::wstring GetCustomEqName() = 0;
    virtual void AddCustomEq(const std::wstring& name) = 0;
    virtual int GetCustomEqSelection() = 0;
    virtual int GetCustomEqCount() = 0;
    // Selects entry k (-1: none) and clears the name field.
    virtual void SelectCustomEq(int k) = 0;
    virtual void RemoveCustomEqAt(int k) = 0;
    virtual void RemoveAllCustomEq() = 0;
    virtual std::wstring GetCustomEqNameAt(int k) = 0;
    virtual void SetVoiceEffectArea(bool enabled) = 0;
    virtual void SetVoiceEffectOn(bool on) = 0;
    virtual bool IsVoiceEffectOn() = 0;
    virtual void SetVoiceEffect(int effect) = 0;
};

class HeadsetAudio {
public:
    static constexpr int kBands = profile::CVa6533Profiledata::kBandCount;
    static constexpr int kCustomType = profile::CVa6533Profiledata::kCustomEqType;
    static constexpr int kMaxCustomPresets = 20;

    // The settings' positions in "SystemSetStages".
    enum Setting {
        kMagicEnable,
        kMagicType,
        kEqType,
        kCustomEqIndex,
        kMicOn,
        kMicLevel,
        kMonitorOn,
        kMonitorLevel
    };

    struct Host {
        // Stores the current profile (the page's SaveProfile).
        std::function<void()> saveProfile;
        // A plain message box with the text (the library's start-up failures).
        std::function<void(const std::string& text)> message;
    };

    HeadsetAudio(ConfLibApi api, IHeadsetAudioView& view, Host host);

    // Once per page, when its layout is built: the library's start, the devices, the defaults,
    // the state. Does nothing with a library that was not loaded.
    void Initialise();
    // Every read of the device, between loading the profile and refreshing the controls.
    void ReadAudioState();
    // The profile's side: the settings, the bands and the preset names from `profile`, and back
    // into the controls.
    void LoadProfile(profile::CVa6533Profiledata& profile);
    void RefreshControls();

    // The profile's equaliser to the headset again, where one is chosen and the library can
    // change it: for a library whose equaliser lives only as long as the program (ours, on
    // Linux), at the page's start, so the headset sounds as the profile says.
    void ResendEqualiser();

    // The editors' operations.
    void SelectEqType(int type);
    void SetEqBand(int band);
    void ApplyCustomEq();
    enum SaveResult { kSaveFull = -2, kSaveNothing = -1, kSaveNameExists = 0, kSaved = 1 };
    SaveResult SaveCustomEq();
    void DeleteCustomEq();
    void ToggleMicMute();
    void SetMicLevel();
    void ToggleMonitorMute();
    void SetMonitorLevel();
    void SetVoiceEffectEnabled();
    void SelectVoiceEffect(int effect);

    bool HasDevices() const { return m_playback.type >= 1; }
    const profile::HeadsetSettings& Settings() const { return m_settings; }
    const std::vector<int32_t>& Bands() const { return m_bands; }
    const std::vector<std::wstring>& PresetNames() const { return m_names; }
    // "GetAAMaxVol" answered: the monitor's volume can be changed.
    bool HasMonitor() const { return m_hasMonitor; }
    // What this headset's library can do, learned at start (its values read back after the
    // defaults): the editors disable the rest and say why, rather than show a change that goes
    // nowhere.
    struct Abilities {
        bool microphone = false;
        bool equaliser = false;
        bool voiceEffect = false;
    };
    const Abilities& Can() const { return m_can; }

    // Two names of custom presets are the same when they differ only in letter case (Latin,
    // Greek, Cyrillic; other scripts have none).
    static bool SameName(const std::wstring& a, const std::wstring& b);

private:
    bool Get(const OsConfAudioDevice& device, const char* name, const int32_t* parameter,
             size_t parameterWords, std::u16string* text);
    bool SetInt(const OsConfAudioDevice& device, const char* name, int32_t value,
                const int32_t* parameter = nullptr, size_t parameterWords = 0);
    bool SetFloat(const OsConfAudioDevice& device, const char* name, float value, int32_t channel);
    void SelectAudioDevices(uint32_t playbackCount);
    void ReadFeatureSupport(OsConfAudioDevice& device, std::array<uint32_t, 3>& features);
    void WriteAudioDefaults();
    void SendBands();
    void StoreSettings();

    ConfLibApi m_api;
    IHeadsetAudioView& m_view;
    Host m_host;
    profile::CVa6533Profiledata* m_profile = nullptr;
    OsConfAudioDevice m_playback{};
    OsConfAudioDevice m_recording{};
    std::array<uint32_t, 3> m_playbackFeatures{};
    std::array<uint32_t, 3> m_recordingFeatures{};
    profile::HeadsetSettings m_settings{};
    std::vector<int32_t> m_bands = std::vector<int32_t>(kBands, 0);
    std::vector<std::wstring> m_names;
    int32_t m_micMuted = 0;
    int32_t m_monitorMuted = 0;
    bool m_hasMonitor = false;
    Abilities m_can;
};

}  // namespace q840::session

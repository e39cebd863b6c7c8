/*
 * Connects a headset page, built on the mouse pad page, to session::HeadsetAudio, which reaches
 * the page's voice and magic editors only through the nested AudioView. The constructor loads the
 * audio configuration library and creates HeadsetAudio. BuildLayout then creates the editors and
 * calls InitHeadsetAudio, which ReadDevice repeats while no sound device has been found.
 * ApplyAudioControl turns editor notifications into HeadsetAudio calls and returns an AudioFollow
 * value telling the caller what still needs doing. Separately, the page reads the battery and
 * sends LED preview frames built from the page's colours.
 */
#include "pages/COrvenixVA6533Device.h"

#include <algorithm>

#include "controls/CMpDevicePowerUI.h"
#include "core/base/DebugLine.h"
#include "core/catalogue/Catalogue.h"
#include "core/hid/HidBackend.h"
#include "core/profile/CVa6533Profiledata.h"
#include "core/session/ConfLib.h"
#include "editors/CMagicControlUI.h"
#include "editors/CVoice6533ControlUI.h"
#include "pages/PreviewTables.h"
#include "platform/Paths.h"
#include "platform/ui/IndexedName.h"

namespace q840::pages {

// The editors as session::HeadsetAudio sees them. An editor missing from the layout answers as
// a missing control would: setters do nothing, getters give their fallback.
class COrvenixVA6533Device::AudioView : public session::IHeadsetAudioView {
public:
    // Holds a reference to the page, which owns this view through m_audioView, so the view is
    // destroyed with the page.
    explicit AudioView(COrvenixVA6533Device& page) : m_page(page) {}

    void SetEqType(int type) override { Voice([&](auto& v) { v.SetEqType(type); }); }
    void SetCustomEqEnabled(bool enabled) override {
        Voice([&](auto& v) { v.SetCustomEqEnabled(enabled); });
    }
    void SetEqBand(int band, int value) override {
        Voice([&](auto& v) { v.SetEqBand(band, value); });
    }
    // The -1 fallbacks here and in the other int getters mean no editor; GetCustomEqCount instead
    // answers 0, an empty list.
    int GetEqBand(int band) override {
        auto* v = m_page.GetVoiceEditor();
        return v != nullptr ? v->GetEqBand(band) : -1;
    }
    void SetMicOn(bool on) override { Voice([&](auto& v) { v.SetMicOn(on); }); }
    void SetMonitorOn(bool on) override { Voice([&](auto& v) { v.SetMonitorOn(on); }); }
    void SetMicLevel(int level) override { Voice([&](auto& v) { v.SetMicLevel(level); }); }
    int GetMicLevel() override {
        auto* v = m_page.GetVoiceEditor();
        return v != nullptr ? v->GetMicLevel() : -1;
    }
    void SetMonitorLevel(int level) override {
        Voice([&](auto& v) { v.SetMonitorLevel(level); });
    }
    int GetMonitorLevel() override {
        auto* v = m_page.GetVoiceEditor();
        return v != nullptr ? v->GetMonitorLevel() : -1;
    }
    std::wstring GetCustomEqName() override {
        auto* v = m_page.GetVoiceEditor();
        return v != nullptr ? v->GetCustomEqName().toStdWString() : std::wstring();
    }
    void AddCustomEq(const std::wstring& name) override {
        Voice([&](auto& v) { v.AddCustomEq(QString::fromStdWString(name)); });
    }
    int GetCustomEqSelection() override {
        auto* v = m_page.GetVoiceEditor();
        return v != nullptr ? v->GetCustomEqSelection() : -1;
    }
    int GetCustomEqCount() override {
        auto* v = m_page.GetVoiceEditor();
        return v != nullptr ? v->GetCustomEqCount() : 0;
    }
    void SelectCustomEq(int k) override { Voice([&](auto& v) { v.SelectCustomEq(k); }); }
    void RemoveCustomEqAt(int k) override { Voice([&](auto& v) { v.RemoveCustomEqAt(k); }); }
    void RemoveAllCustomEq() override { Voice([&](auto& v) { v.RemoveAllCustomEq(); }); }
    std::wstring GetCustomEqNameAt(int k) override {
        auto* v = m_page.GetVoiceEditor();
        return v != nullptr ? v->GetCustomEqNameAt(k).toStdWString() : std::wstring();
    }
    void SetVoiceEffectArea(bool enabled) override {
        Magic([&](auto& m) { m.SetVoiceEffectArea(enabled); });
    }
    void SetVoiceEffectOn(bool on) override { Magic([&](auto& m) { m.SetVoiceEffectOn(on); }); }
    // With no magic editor this answers false, as an effect that is off would.
    bool IsVoiceEffectOn() override {
        auto* m = m_page.GetMagicEditor();
        return m != nullptr && m->IsVoiceEffectOn();
    }
    void SetVoiceEffect(int effect) override {
        Magic([&](auto& m) { m.SetVoiceEffect(effect); });
    }

private:
    // The editor is looked up again on every call through findChild, so calls made before
    // BuildLayout has created it, or after it is gone, are dropped.
    template <class F>
    void Voice(F f) {
        if (auto* v = m_page.GetVoiceEditor()) {
            f(*v);
        }
    }
    template <class F>
    void Magic(F f) {
        if (auto* m = m_page.GetMagicEditor()) {
            f(*m);
        }
    }
    COrvenixVA6533Device& m_page;
};

// m_audioView is created in the initialiser list before m_audio, which takes a reference to it.
COrvenixVA6533Device::COrvenixVA6533Device(QWidget* parent)
    : COrvenixMousePadDevice(parent, catalogue::kTypeHeadset),
      m_audioView(std::make_unique<AudioView>(*this)) {
    // The headset shows the preview: it runs while the window is hidden too.
    SetPreviewDrivesDevice(true);
    session::HeadsetAudio::Host host;
    host.saveProfile = [this] { SaveProfile(); };
    // The library's own start-up complaints (a library other than ours) come during the page's
    // build: a debug line, not a message box over a window that is still being made.
    host.message = [](const std::string& text) {
        DebugLine("headset audio: %s", text.c_str());
    };
    std::string why;
    // Only the address of the returned reference is kept, so that object must outlive this page;
    // why is filled only to be logged.
    m_audioApi = &session::ProcessConfLib(ProgramFolder().toStdString(), &why);
    if (!m_audioApi->Loaded()) {
        DebugLine("headset audio: %s", why.c_str());
    }
    // host is moved in, so its saveProfile callback captures this page and calls back into it.
    m_audio = std::make_unique<session::HeadsetAudio>(*m_audioApi, *m_audioView, std::move(host));
}

// The destructor body runs before any member is destroyed, so the threads stop while everything
// they use still exists.
COrvenixVA6533Device::~COrvenixVA6533Device() {
    // SendPreviewToDevice runs on the preview thread.
    StopThreads();
}

// The base layout runs first because InitHeadsetAudio and ShowAudioReach find the editors by
// object name, and before it they do not exist.
void COrvenixVA6533Device::BuildLayout() {
    COrvenixMousePadDevice::BuildLayout();
    InitHeadsetAudio();
}

editors::CVoice6533ControlUI* COrvenixVA6533Device::GetVoiceEditor() const {
    return findChild<editors::CVoice6533ControlUI*>(QStringLiteral("Voice6533ControlItem"));
}

editors::CMagicControlUI* COrvenixVA6533Device::GetMagicEditor() const {
    return findChild<editors::CMagicControlUI*>(QStringLiteral("MagicControlItem"));
}

// Both this constructor-time path and the ReadDevice retry end in RefreshControls and
// ShowAudioReach, so the editors always show the latest availability.
void COrvenixVA6533Device::InitHeadsetAudio() {
    const session::ConfLibApi& api = *m_audioApi;
    // setHost is optional: it is called only when the library loaded and exposes it, and a missing
    // HID backend hands it nullptr.
    if (api.Loaded() && api.setHost != nullptr) {
        // Our own library answers from the simulator's headset under --simulate and in tests,
        // from the headset's sound card otherwise.
        std::shared_ptr<hid::IHidBackend> backend = hid::GetHidBackend();
        api.setHost(backend != nullptr ? backend->HeadsetAudioHost() : nullptr);
    }
    m_audio->Initialise();
    // The equaliser of our library lives as long as the program: the profile's goes again.
    m_audio->ResendEqualiser();
    // Marking the start lets ReadDevice tell a first run apart from a retry.
    m_audioStarted = true;
    // A missing library wins over a missing device; the string is empty only when both are
    // present, and a non-empty one overrides every reason in ShowAudioReach.
    m_audioProblem = !api.Loaded()           ? QStringLiteral("hs_audio_no_library")
                     : !m_audio->HasDevices() ? QStringLiteral("hs_audio_no_device")
                                              : QString();
    m_audio->RefreshControls();
    ShowAudioReach();
}

void COrvenixVA6533Device::ShowAudioReach() {
    const session::HeadsetAudio::Abilities& can = m_audio->Can();
    // Picks the key shown to the user: the page-wide problem if any, otherwise empty when the
    // ability works, otherwise the given key. With library and device present but can.microphone
    // false, the microphone gets "hs_mic_unavailable".
    auto reason = [this](bool works, const char* why) {
        return !m_audioProblem.isEmpty() ? m_audioProblem
               : works                   ? QString()
                                         : QString::fromLatin1(why);
    };
    if (editors::CVoice6533ControlUI* voice = GetVoiceEditor()) {
        editors::CVoice6533ControlUI::Reach reach;
        reach.equaliser = reason(can.equaliser, "hs_eq_unavailable");
        // Only when the page itself is fine does QueryEqualiser narrow the generic equaliser key;
        // kReady leaves "hs_eq_unavailable" in place, and the cause is logged in every case.
        if (m_audioProblem.isEmpty() && !can.equaliser) {
            std::string why;
            switch (session::QueryEqualiser(*m_audioApi, &why)) {
                case session::EqualiserStatus::kNeedsPipeWire:
                    reach.equaliser = QStringLiteral("hs_eq_needs_pipewire");
                    break;
                case session::EqualiserStatus::kNoHeadsetOutput:
                    reach.equaliser = QStringLiteral("hs_eq_no_output");
                    break;
                case session::EqualiserStatus::kReady:
                    break;
            }
            DebugLine("headset audio: the equaliser cannot be changed: %s", why.c_str());
        }
        reach.microphone = reason(can.microphone, "hs_mic_unavailable");
        // Unlike the others, monitor availability comes from HasMonitor rather than from the
        // Abilities record.
        reach.monitor = reason(m_audio->HasMonitor(), "hs_monitor_unavailable");
        // Without a library or a device: one reason for the whole tab, where the user looks first.
        reach.wholeTab = m_audioProblem;
        voice->ShowReach(reach);
    }
    if (editors::CMagicControlUI* magic = GetMagicEditor()) {
        magic->ShowReach(reason(can.voiceEffect, "hs_magic_unavailable"));
    }
}

void COrvenixVA6533Device::ProfileLoaded() {
    // The static_cast requires the model's profile to be a CVa6533Profiledata.
    m_audio->LoadProfile(static_cast<profile::CVa6533Profiledata&>(Model().Profile()));
}

void COrvenixVA6533Device::RefreshControls() {
    COrvenixMousePadDevice::RefreshControls();
    m_audio->RefreshControls();
}

// Profile and settings are read before ReadAudioState so that the audio state can override them,
// and RefreshControls runs after both so the controls show the merged result.
void COrvenixVA6533Device::ReadDevice() {
    // No identity read: the headset has no record the program works with.
    LoadProfile();
    ReadSettingsBlock();
    if (m_audioStarted && !m_audio->HasDevices()) {
        // The headset's sound card was not there when the page was made: look again.
        InitHeadsetAudio();
    }
    // What the headset's audio function holds goes over the profile's values.
    m_audio->ReadAudioState();
    // The headset shows whatever it showed last; the first frame goes whole.
    Model().ResendNextFrame();
    RefreshControls();
    StartPreview();
    // The flag is set last, after the preview has been started.
    SetFirstReadDone(true);
}

void COrvenixVA6533Device::ReadBattery() {
    // A hidden page or a closed command channel skips the read entirely, as does a failed
    // ReadBattery below.
    if (GetHiddenFlag() || !CommandProtocol().IsOpen()) {
        return;
    }
    session::HeadsetPowerRecord record{};
    if (Model().ReadBattery(record) != protocol::kResultOk) {
        return;
    }
    if (auto* power = qobject_cast<controls::CMpDevicePowerUI*>(GetBatteryControl())) {
        power->SetPowerInfo(record.data(), int(record.size()));
    }
    // The power control gets the whole record, while only element 4 is passed to SendBatteryRead.
    SendBatteryRead(record[4]);
}

// Names compare case-insensitively. The prefix branches match only names that SplitIndexedName
// reports as numeric and take their index from it. NotMine, given for a null sender or an
// unmatched name or notification type, leaves the message to other handlers.
COrvenixVA6533Device::AudioFollow COrvenixVA6533Device::ApplyAudioControl(
    const ui::TNotifyUI& msg) {
    if (msg.pSender == nullptr) {
        return AudioFollow::NotMine;
    }
    const QString name = msg.pSender->objectName();
    const ui::IndexedName indexed = ui::SplitIndexedName(name);
    auto is = [&name](const char* control) {
        return name.compare(QLatin1String(control), Qt::CaseInsensitive) == 0;
    };
    auto prefix = [&indexed](const char* p) {
        return indexed.numeric &&
               indexed.prefix.compare(QLatin1String(p), Qt::CaseInsensitive) == 0;
    };
    const bool selected = msg.sType == ui::notify::kSelectChanged;
    // checked is true only for a select-change notification whose wParam is non-zero.
    const bool checked = selected && msg.wParam != 0;
    if (prefix("6533_eq_option_") && selected) {
        // An option group tells the one that was chosen; the one left says nothing to do.
        if (checked) {
            m_audio->SelectEqType(indexed.index);
        }
    } else if (prefix("6533_eq_hz_slider_") && msg.sType == ui::notify::kValueChanged) {
        m_audio->SetEqBand(indexed.index);
    } else if (is("custom_eq_name_combo") && msg.sType == ui::notify::kItemSelect) {
        m_audio->ApplyCustomEq();
    } else if (is("hs_EQ_btn_save") && msg.sType == ui::notify::kClick) {
        // Only the two refusals reach the caller; every other save result ends as Done.
        switch (m_audio->SaveCustomEq()) {
            case session::HeadsetAudio::kSaveNameExists:
                return AudioFollow::NameExists;
            case session::HeadsetAudio::kSaveFull:
                return AudioFollow::PresetsFull;
            default:
                break;
        }
    } else if (is("hs_EQ_btn_delete") && msg.sType == ui::notify::kClick) {
        // Nothing is deleted here: with a preset selected the caller is asked to confirm, and the
        // deletion itself goes through DeleteCustomEq.
        return SelectedPreset() >= 0 ? AudioFollow::AskDelete : AudioFollow::Done;
    } else if (is("6533_MicIn_option") && selected) {
        m_audio->ToggleMicMute();
    } else if (is("6533_MicIn_slider") && msg.sType == ui::notify::kValueChanged) {
        m_audio->SetMicLevel();
    } else if (is("6533_MicMoniter_option") && selected) {
        m_audio->ToggleMonitorMute();
    } else if (is("6533_MicMoniter_slider") && msg.sType == ui::notify::kValueChanged) {
        m_audio->SetMonitorLevel();
    } else if (is("magic_enable_option") && selected) {
        m_audio->SetVoiceEffectEnabled();
    } else if (prefix("magic_option_") && selected) {
        if (checked) {
            m_audio->SelectVoiceEffect(indexed.index);
        }
    } else {
        return AudioFollow::NotMine;
    }
    return AudioFollow::Done;
}

int COrvenixVA6533Device::SelectedPreset() const {
    editors::CVoice6533ControlUI* voice = GetVoiceEditor();
    return voice != nullptr ? voice->GetCustomEqSelection() : -1;
}

QString COrvenixVA6533Device::PresetName(int k) const {
    editors::CVoice6533ControlUI* voice = GetVoiceEditor();
    return voice != nullptr ? voice->GetCustomEqNameAt(k) : QString();
}

// Deletes only while k is still the selected preset. If the user was asked about preset 2 but the
// selection has since moved to 1, DeleteCustomEq(2) returns false and nothing is removed.
bool COrvenixVA6533Device::DeleteCustomEq(int k) {
    if (k < 0 || SelectedPreset() != k) {
        return false;
    }
    m_audio->DeleteCustomEq();
    return true;
}

// Returns without sending unless software light control is on and the command channel is open.
void COrvenixVA6533Device::SendPreviewToDevice() {
    if (!GetSoftwareLightControl() || !CommandProtocol().IsOpen()) {
        return;
    }
    // The buffer starts zeroed, so any slot past the LEDs filled below is sent as zeros.
    session::LightDevice::LedBytes leds{};
    // At most kHeadsetLeds LEDs are filled, however many the page reports.
    const int count = std::min<int>(GetLedCount(), int(protocol::kHeadsetLeds));
    for (int i = 0; i < count; ++i) {
        const uint32_t v = GetLedColour(i);
        // Each LED takes four bytes in the order red, green, blue, level, so LED 2 fills bytes 8
        // to 11.
        leds[size_t(i) * 4 + 0] = LedRed(v);
        leds[size_t(i) * 4 + 1] = LedGreen(v);
        leds[size_t(i) * 4 + 2] = LedBlue(v);
        leds[size_t(i) * 4 + 3] = LedLevel(v);
    }
    Model().SendLedFrame(leds);
}

void COrvenixVA6533Device::OnSoftwareLightControl(bool on) {
    // Turning software control off does nothing here.
    if (on) {
        // The headset ran its own lighting meanwhile: the next frame goes whole.
        Model().ResendNextFrame();
        PokePreview();
    }
}

}  // namespace q840::pages

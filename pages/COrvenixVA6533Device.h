#pragma once

// The device page of the USB headset: 13 LEDs, the headset's tabs in the profile bar, its battery
// and, while the program has the lighting (software light control on), its LEDs painted by the
// program's preview: each new frame goes to the headset as twelve output reports. Its settings
// block and event listener are the mouse pad page's.
//
// Its sound (equaliser, microphone, monitor) and voice effect do not travel over the HID
// protocol: session::HeadsetAudio runs them through the headset's audio library, and the page
// shows them in its two editors (editors/CVoice6533ControlUI, editors/CMagicControlUI). What the
// library cannot change on this computer is disabled in the editors, with the reason.
//
// Threads: the LED frames go from the preview thread (SendPreviewToDevice), never from the
// window's: a control transfer the kernel holds for seconds then holds only the preview, and a
// frame that comes while the previous is still on its way is dropped.

#include <memory>

#include "core/session/HeadsetAudio.h"
#include "pages/COrvenixMousePadDevice.h"

namespace q840::editors {
class CMagicControlUI;
class CVoice6533ControlUI;
}  // namespace q840::editors

namespace q840::pages {

class COrvenixVA6533Device : public COrvenixMousePadDevice {
    Q_OBJECT
public:
    static constexpr int kDeviceKind = 7;

    explicit COrvenixVA6533Device(QWidget* parent = nullptr);
    ~COrvenixVA6533Device() override;
    static QWidget* Create() { return new COrvenixVA6533Device(); }

    QString GetClass() const override { return QStringLiteral("OrvenixVA6533Device"); }
    int GetDeviceKind() const override { return kDeviceKind; }

    void BuildLayout() override;
    void ReadDevice() override;
    void RefreshControls() override;
    // The battery status into the power panel, and 0x0D01 to the main window; nothing while the
    // window is hidden or the command interface is closed.
    void ReadBattery() override;

    // What the main window does after a notification of the sound or voice effect editor.
    enum class AudioFollow {
        NotMine,     // not one of the editors' notifications
        Done,        // handled
        NameExists,  // a preset of that name exists: "message_text_5"
        PresetsFull, // twenty presets already: say so
        AskDelete,   // ask before DeleteCustomEq (the preset chosen now is `SelectedPreset()`)
    };
    AudioFollow ApplyAudioControl(const ui::TNotifyUI& msg);
    // The preset chosen in the editor (-1: none) and its name.
    int SelectedPreset() const;
    QString PresetName(int k) const;
    // Deletes preset k once the user agreed, if it is still the chosen one.
    bool DeleteCustomEq(int k);

    const session::HeadsetAudio& Audio() const { return *m_audio; }
    editors::CVoice6533ControlUI* GetVoiceEditor() const;
    editors::CMagicControlUI* GetMagicEditor() const;
    // Why the sound settings cannot be changed here at all (a language key), or empty.
    QString AudioProblem() const { return m_audioProblem; }

protected:
    void SendPreviewToDevice() override;
    void OnSoftwareLightControl(bool on) override;
    void ProfileLoaded() override;

private:
    class AudioView;
    // Loads the audio library (once per process), chooses the headset's audio devices and reads
    // their state; again at a later read while none was found (the sound card came later).
    void InitHeadsetAudio();
    void ShowAudioReach();

    const session::ConfLibApi* m_audioApi = nullptr;  // the process's, loaded once
    std::unique_ptr<AudioView> m_audioView;
    std::unique_ptr<session::HeadsetAudio> m_audio;
    bool m_audioStarted = false;
    QString m_audioProblem;
};

}  // namespace q840::pages

#pragma once

// The device page of a keyboard with per-key lighting: 170 key buttons and their LED buttons over
// the keyboard's picture, the profile bar, the lighting editor (with the keyboard's custom
// colours), the key assignment editor, the macros and the keyboard's settings. The keyboard
// itself is session::KeyboardDevice; its lighting on the page and, for the two music effects, on
// the keyboard comes from the keyboard light thread (light::KeyboardLightThread), which replaces
// the page base's preview thread.
//
// The page takes the music's band outputs and colours (audio::IAudioFrameSink): the main window
// hands them to the first keyboard page.
//
// Threads: everything runs on the user-interface thread, except the light thread (it renders and
// asks for a push of the LED buttons) and OnDeviceEvent (listener thread), which queues its work
// to the user-interface thread.

#include <QString>
#include <memory>
#include <vector>

#include "core/audio/BandAnalysis.h"
#include "core/light/KeyboardLightThread.h"
#include "core/session/KeyboardDevice.h"
#include "pages/COrvenixUSBDevice.h"

namespace q840::pages {

class COrvenixKeyboardDevice : public COrvenixUSBDevice, public audio::IAudioFrameSink {
    Q_OBJECT
public:
    static constexpr int kDeviceKind = 1;

    explicit COrvenixKeyboardDevice(QWidget* parent = nullptr);
    ~COrvenixKeyboardDevice() override;
    static QWidget* Create() { return new COrvenixKeyboardDevice(); }

    QString GetClass() const override { return QStringLiteral("OrvenixKeyboardDevice"); }
    int GetDeviceKind() const override { return kDeviceKind; }
    bool ApplySettingsControl(ui::TNotifyUI& msg) override;

    // --- operations of the page base ----------------------------------------------------------
    void BuildLayout() override;
    void LoadLightState() override;
    // Paints the LED buttons; while a music effect shows, sends the frame to the keyboard.
    void PushPreview() override;
    void ReadDevice() override;
    void RefreshSettings() override;
    void LoadProfile() override;
    void RefreshControls() override;
    void LoadDefaultProfile() override;
    // The settings window of profile `profile`... as the main window asks: profile 0's window,
    // byte 0 = `value`. 1 when the keyboard took it (read back equal).
    int WriteSettingsBlock(int profile, int value) override;
    bool HasPendingWrites() const override;
    void InitLightPreview() override;
    // As the base; the FN key's button is disabled while the key assignment panel shows.
    void ShowFunctionPanel(int type) override;
    void LoadProfileFiles() override;
    QString GetProfileName() override;
    void SaveProfile() override;
    void SetLightListIndex(int index) override;
    void SetLightSettings(const profile::LightSetting& settings) override;
    void ApplyAudioLight(const profile::AudioLightSetting& setting) override;
    // The light thread renders; the base's preview has nothing to do.
    void RenderFrame(int /*effect*/) override {}

    // --- the music ----------------------------------------------------------------------------
    void SetAudioLevels(const int32_t* levels, int count) override;
    void SetAudioColours(const uint8_t* bytes, int count) override;

    // A key button was clicked while the lighting shows: with the custom colours, the key takes
    // the lighting's colour and the bank in use is written.
    void SetKeyColour(int key);

    session::KeyboardDevice& Model() { return *m_model; }
    light::KeyboardLightThread& Light() { return m_light; }
    const std::vector<int>& GetEffectCodes() const { return m_effectCodes; }

protected:
    void OnDeviceEvent(int code) override;
    bool IsPreviewAnimating(int /*effect*/) const override { return false; }

private:
    // The profile's lighting and music lighting into the light thread.
    void PushLightSettings();
    int EffectCode() const;
    void ShowSettingsControls();
    // The custom colours of the bank in use into the light thread; with `write` also the bank.
    void ReloadCustomGroup(bool write);

    std::unique_ptr<session::KeyboardDevice> m_model;
    light::KeyboardLightThread m_light;
    std::vector<int> m_effectCodes;
};

}  // namespace q840::pages

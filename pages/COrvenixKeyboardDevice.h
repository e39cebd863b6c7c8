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

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "core/audio/BandAnalysis.h"
#include "core/light/KeyboardLightThread.h"
#include "core/session/KeyboardDevice.h"
#include "pages/COrvenixUSBDevice.h"
#include "platform/ui/CPaintManagerUI.h"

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
    // The battery record (6 bytes, byte 3 the channel) to the battery display and the main
    // window; nothing while the keyboard does not answer, or the window is hidden. The keyboard's
    // power display mode is 0, so no timer runs it.
    void ReadBattery() override;
    // Through the receiver: the keyboard answers the link check.
    bool IsWirelessLinkUp() override;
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
    // Opens the key editor on key button `index` (its name and assignment pair) and marks the
    // button on the picture.
    void SelectKey(int index) override;
    void HandleCapturedKey(unsigned virtualKey, bool extended) override;

    // --- keys and macros (COrvenixKeyboardDeviceKeys.cpp) -----------------------------------
    // Each key button's tool tip: the key's name over "name, 'is now:', what it does"; a key
    // that does something else than its own key shows the key-set mark. Runs from
    // RefreshControls, after DropStaleMacroKeys changed a key, after the key editor or the
    // macros changed, and on a language switch.
    void RefreshKeyLabels();
    // Key `index`'s own name (what its factory assignment is called), as its button's title says.
    QString KeyOwnName(int index) const;
    // Stores what the key editor builds at the selected key (key list, profile and its file);
    // the key table is marked as not yet on the keyboard until the editor's send writes it, or
    // the keyboard's next arrival. False without an editor or a selected key.
    bool ApplyKeyAssignment();
    // The editor's send: the macro area and the key table in one commit; when the macros do not
    // fit the keyboard keeps its keys.
    session::CommitResult SendKeys();
    // The editor's send button follows the key table's pending mark.
    void UpdateKeyEditorButtons();
    // Keys on macros the macro list no longer has get their factory key back (saved, labels
    // refreshed).
    void DropStaleMacroKeys();
    // The macros keys 0-125 with a key slot use, in the order of the macro area.
    std::vector<int> GetMacroUseList();
    // The macro area, as the mouse's, without the mouse's limit of 64 steps per macro: 0 sent
    // (or nothing to send), -1 not taken whole, k > 0 refused before sending ((area - capacity)
    // / 4 + 1 steps too many).
    int UploadMacros(const std::vector<int>& macros);
    // The key table (with the macro area its macro keys name). 1 when the keyboard took it.
    int ApplyKeys(int bank);
    // The profile as loaded goes to the keyboard whole (a switch): settings, macros, keys. 1
    // when every area arrived.
    int WriteWholeProfile();
    const session::CommitResult& LastCommit() const { return m_lastCommit; }
    const QStringList& GetMacroNames() const { return m_macroNames; }

    // --- the music ----------------------------------------------------------------------------
    void SetAudioLevels(const int32_t* levels, int count) override;
    void SetAudioColours(const uint8_t* bytes, int count) override;

    // --- the custom colours ----------------------------------------------------------------------
    // A key button was clicked while the lighting shows: with the custom colours, the key takes
    // the lighting's colour and, with a group chosen in the lighting editor, the group is stored
    // and the bank in use written. False when the key took no colour (other effects).
    bool SetKeyColour(int key);
    // Every key takes the lighting's colour (on) or black; the bank in use is written and, with a
    // group chosen in the lighting editor, the group stored.
    void FillKeyColours(bool on);
    // The bank in use becomes `bank` (0-4): the lighting editor's group, the profile's group
    // index and "CustomGroup", the settings image (saved).
    void SetCustomGroup(int bank);
    // The profile's chosen group on the keys and in the lighting editor, and written as the bank.
    void ShowCustomGroup();

    session::KeyboardDevice& Model() { return *m_model; }
    light::KeyboardLightThread& Light() { return m_light; }
    const std::vector<int>& GetEffectCodes() const { return m_effectCodes; }

protected:
    void OnDeviceEvent(int code) override;
    // The lighting editor's "all keys" and "all off" buttons of the custom colours.
    void HandleNotify(ui::TNotifyUI& msg) override;
    bool IsPreviewAnimating(int /*effect*/) const override { return false; }

private:
    // The profile's lighting and music lighting into the light thread.
    void PushLightSettings();
    int EffectCode() const;
    void ShowSettingsControls();
    // The custom colours of the bank in use into the light thread; with `write` also the bank.
    void ReloadCustomGroup(bool write);
    // The group chosen in the lighting editor; -1 none.
    int SelectedCustomGroup() const;
    // `colours` as the bank in use, while the keyboard shows the custom colours.
    void WriteCustomBank(const session::KeyboardLeds& colours);

    // The keyboard's key list (pairs) as the profile holds it.
    std::vector<profile::KeyAssignmentPair> KeyPairs() const;
    session::CommitResult CommitChanges(const session::CommitOptions& options);

    std::unique_ptr<session::KeyboardDevice> m_model;
    light::KeyboardLightThread m_light;
    std::vector<int> m_effectCodes;
    QStringList m_macroNames;
    session::CommitResult m_lastCommit;
    // The paint manager the page listens to (it may go before the page does).
    QPointer<ui::CPaintManagerUI> m_notifierOf;
};

}  // namespace q840::pages

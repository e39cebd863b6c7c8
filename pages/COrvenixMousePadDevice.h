#pragma once

// The device page of the lit mouse pad: 15 LEDs, no keys, no battery, no receiver. It shows the
// pad's picture with its LEDs, the profile bar and the lighting editor, and writes the pad's
// lighting into its 21-byte settings block (session::LightDevice). The headset's page derives
// from it (same block, same listener).
//
// Threads: everything runs on the user-interface thread except the renderers (preview thread)
// and OnDeviceEvent (listener thread), which only counts.

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "core/session/LightDevice.h"
#include "pages/COrvenixUSBDevice.h"

namespace q840::pages {

class COrvenixMousePadDevice : public COrvenixUSBDevice {
    Q_OBJECT
public:
    static constexpr int kDeviceKind = 3;
    // The settings are read again this long after the pad's settings event (the pad sends
    // several while its own button is pressed).
    static constexpr int kPadSettingsRereadMs = 500;
    static constexpr int kPadEventCounted = 0x0404;

    explicit COrvenixMousePadDevice(QWidget* parent = nullptr);
    ~COrvenixMousePadDevice() override;
    static QWidget* Create() { return new COrvenixMousePadDevice(); }

    QString GetClass() const override { return QStringLiteral("OrvenixMousePadDevice"); }
    int GetDeviceKind() const override { return kDeviceKind; }

    // --- operations of the page base ----------------------------------------------------------
    void BuildLayout() override;
    void LoadLightState() override;
    void ReadDevice() override;
    void RefreshSettings() override;
    void LoadProfile() override;
    void RefreshControls() override;
    void LoadDefaultProfile() override;
    // Writes the kept block with the page's lighting where it was read (the device's current
    // profile); the arguments (the main window's) do not move it. 1 when every command was
    // answered.
    int WriteSettingsBlock(int profile, int value) override;
    void InitLightPreview() override;
    void LoadProfileFiles() override;
    QString GetProfileName() override;
    void SaveProfile() override;
    void SetLightListIndex(int index) override;
    void SetLightSettings(const profile::LightSetting& settings) override;
    void RenderFrame(int effect) override;

    // The settings read: clears the light synchronisation flag, reads the block. 1 when read.
    int ReadSettingsBlock();

    session::LightDevice& Model() { return *m_model; }
    const session::LightDevice& Model() const { return *m_model; }
    const std::vector<int>& GetEffectCodes() const { return m_effectCodes; }
    // Events 0x0404 seen (they mean nothing more to the page).
    int CountedEvents() const { return m_countedEvents.load(); }

protected:
    // The headset's page: its own type code and profile data.
    COrvenixMousePadDevice(QWidget* parent, int typeCode);

    void OnDeviceEvent(int code) override;
    bool RenderBaseEffect(int effect, const FrameParams& p) override;
    bool IsPreviewAnimating(int effect) const override;
    // After every load of the profile (the device's current one or the factory one), before
    // the controls show it: a subclass reads what it keeps of its own from it.
    virtual void ProfileLoaded() {}

private:
    // The preview renderer of an effect of the list, by what the effect is (its name), since
    // the lists of these devices number their effects otherwise than the mouse's.
    enum class Look { Static, Breathing, Spectrum, Blink, Wave, Off, Custom };
    Look LookOf(int effect) const;
    void DoWave(const FrameParams& p);

    std::unique_ptr<session::LightDevice> m_model;
    std::vector<int> m_effectCodes;
    mutable std::mutex m_looksMutex;  // the UI thread sets them, the preview thread reads them
    std::vector<Look> m_looks;        // by position in the effect list
    std::atomic<int> m_countedEvents{0};
    int m_wavePhase = 0;  // preview thread
};

}  // namespace q840::pages

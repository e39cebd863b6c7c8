/*
 * The mouse pad's page handles lighting only, around a session::LightDevice model that holds the
 * profile and the settings block read from the device. Building the layout binds the profile bar,
 * hides the power-saving tab and then loads the profile and the light editor. Reading the device
 * loads the profile before the settings block. Each write saves the profile first and refuses to
 * send when no block could be read. InitLightPreview maps each built-in effect's name to a Look;
 * the preview passes most Looks to the base engine's codes and renders only the wave here.
 */
#include "pages/COrvenixMousePadDevice.h"

#include <QSizePolicy>
#include <cstring>
#include <filesystem>

#include "controls/CDeviceProfileUI.h"
#include "core/base/DebugLine.h"
#include "core/catalogue/Catalogue.h"
#include "core/profile/BuiltInEffects.h"
#include "core/profile/JsonAccess.h"
#include "core/profile/JsonFileStore.h"
#include "editors/CLightControlUI.h"
#include "platform/PageMessages.h"

namespace q840::pages {

namespace {

// Goes through toStdString, which in Qt yields UTF-8.
std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

// The page opens on its lighting.
constexpr int kLightingPanel = 1;
// Hue steps between neighbouring LEDs of the wave.
constexpr int kWaveLedShift = 12;

}  // namespace

COrvenixMousePadDevice::COrvenixMousePadDevice(QWidget* parent)
    : COrvenixMousePadDevice(parent, catalogue::kTypeMousePad) {}

// m_model is built in the initialiser list so the body can hand its profile to the base. The
// destructor takes that pointer back.
COrvenixMousePadDevice::COrvenixMousePadDevice(QWidget* parent, int typeCode)
    : COrvenixUSBDevice(parent),
      m_model(std::make_unique<session::LightDevice>(Session(), typeCode)) {
    SetProfileData(&m_model->Profile());
    SetSettingsRereadDelayMs(kPadSettingsRereadMs);
    // Set true only at the end of ReadDevice.
    SetFirstReadDone(false);
}

COrvenixMousePadDevice::~COrvenixMousePadDevice() {
    // The renderers run on the preview thread, the event hook on the listener's.
    StopThreads();
    SetProfileData(nullptr);
}

// --- layout
// ---------------------------------------------------------------------------------------

void COrvenixMousePadDevice::BuildLayout() {
    // The base layout comes first, so the profile bar exists when it is bound and its tabs are
    // looked up.
    COrvenixUSBDevice::BuildLayout();
    BindProfileBar(kLightingPanel);
    // The power-saving tab belongs to the mouse: nothing of it here.
    if (controls::CDeviceProfileUI* bar = GetProfileBar()) {
        if (QWidget* other = bar->findChild<QWidget*>(QStringLiteral("otherset_Op_tab"))) {
            other->hide();
        }
        // The pad's only tab keeps the width of a tab rather than half the bar.
        if (QWidget* lighting = bar->findChild<QWidget*>(QStringLiteral("deng_Op_tab"));
            lighting != nullptr && GetDeviceKind() == kDeviceKind) {
            lighting->setSizePolicy(QSizePolicy::Maximum, lighting->sizePolicy().verticalPolicy());
        }
    }
    // The effect codes and looks are ready before the profile loads and the light editor is bound.
    InitLightPreview();
    LoadProfile();
    BindLightEditor();
    ShowFunctionPanel(kLightingPanel);
}

// --- reading the device
// ---------------------------------------------------------------------------

int COrvenixMousePadDevice::ReadSettingsBlock() {
    // Clearing the sync flag lets IsPreviewAnimating report animation again.
    SetLightSyncFlag(false);
    // ReadSettings needs the effect codes; they are built here if the preview was never set up.
    if (m_effectCodes.empty()) {
        InitLightPreview();
    }
    // Any result other than kResultOk returns 0 and leaves the model's light untouched.
    if (m_model->ReadSettings(m_effectCodes) != protocol::kResultOk) {
        return 0;
    }
    // The lighting is the profile's: the block keeps it, with what the device holds beside it.
    m_model->PutLight(GetLightSettingsRecord());
    return 1;
}

void COrvenixMousePadDevice::ReadDevice() {
    if (CommandProtocol().IsOpen()) {
        // The device info is peeked only on an open protocol; the profile below loads either way.
        m_model->PeekInfo();
    }
    LoadProfile();
    // The block is read before anything can be written: a write carries the bytes the program
    // does not interpret back as the device holds them, never zeros in their place.
    ReadSettingsBlock();
    RefreshControls();
    StartPreview();
    // The first read counts as done whatever ReadSettingsBlock returned.
    SetFirstReadDone(true);
}

void COrvenixMousePadDevice::RefreshSettings() {
    if (ReadSettingsBlock() == 1) {
        // Only a successful read sends the device's profile index to the main window, as the
        // WPARAM.
        SendToMainWindow(kMsgProfileIndexRead, WPARAM(m_model->DeviceProfileIndex()), 0);
    }
}

int COrvenixMousePadDevice::WriteSettingsBlock(int /*profile*/, int /*value*/) {
    // The profile keeps the change whatever the device does with it.
    SaveProfile();
    // An existing block is reused without a reread. Example: a write before any read tries
    // ReadSettingsBlock. If that fails, the result is 0, after the profile was already saved.
    if (!m_model->HasBlock() && ReadSettingsBlock() != 1) {
        // Nothing read, nothing to carry: a block of zeros would wipe what the device holds.
        return 0;
    }
    m_model->PutLight(GetLightSettingsRecord());
    // Both parameters are ignored: the whole block goes out with the page's current light.
    return m_model->WriteSettings(m_effectCodes) == protocol::kResultOk ? 1 : 0;
}

// --- profile
// --------------------------------------------------------------------------------------

void COrvenixMousePadDevice::LoadProfileFiles() {
    m_model->SetFiles(ModelFiles());
}

void COrvenixMousePadDevice::LoadProfile() {
    LoadProfileFiles();
    // An empty profile file name gives the model an empty path instead of ProfilePath().
    m_model->LoadProfile(GetProfileFileName().isEmpty() ? std::filesystem::path()
                                                        : ToPath(ProfilePath()));
    LoadLightState();
    ProfileLoaded();
}

void COrvenixMousePadDevice::LoadDefaultProfile() {
    LoadProfileFiles();
    // The model loads from an empty path. The page's file path is set on the profile afterwards,
    // before the save.
    m_model->LoadProfile(std::filesystem::path());
    if (!GetProfileFileName().isEmpty()) {
        m_model->Profile().SetProfilePath(ToPath(ProfilePath()));
    }
    LoadLightState();
    ProfileLoaded();
    SaveProfile();
    RefreshControls();
}

// The LED list lock is taken before the LED lock, the same order the mouse page uses. ClearPreview
// runs only when the effect changes. Each LightSetting is copied byte for byte into a record, so
// its size must equal kLedRecordSize, checked at compile time.
void COrvenixMousePadDevice::LoadLightState() {
    profile::LightSetting light;
    {
        std::lock_guard<std::recursive_mutex> listLock(LedListLock());
        std::lock_guard<std::recursive_mutex> ledLock(LedLock());
        light = m_model->Profile().ReadLightSetting();
        if (GetLightSettingsRecord().effect != light.effect) {
            ClearPreview();
        }
        SetLightSettingsRecord(light);
        std::vector<PreviewEngine::LedRecord> records;
        for (const profile::LightSetting& entry : m_model->Profile().ReadLightList()) {
            PreviewEngine::LedRecord r{};
            static_assert(sizeof(entry) == kLedRecordSize);
            std::memcpy(r.data(), &entry, sizeof(entry));
            records.push_back(r);
        }
        SetLedRecords(std::move(records));
    }
    // Outside the locks, the model's block takes the light just loaded, so the next write carries
    // it.
    m_model->PutLight(light);
    if (editors::CLightControlUI* editor = GetLightEditor()) {
        editor->ShowLightSetting(light);
    }
}

void COrvenixMousePadDevice::RefreshControls() {
    InitLightPreview();
    if (editors::CLightControlUI* editor = GetLightEditor()) {
        editor->ShowLightSetting(GetLightSettingsRecord());
    }
}

QString COrvenixMousePadDevice::GetProfileName() {
    return ProfileNameIn(m_model->Profile());
}

void COrvenixMousePadDevice::SaveProfile() {
    m_model->SaveProfile();
}

void COrvenixMousePadDevice::SetLightListIndex(int index) {
    COrvenixUSBDevice::SetLightListIndex(index);
    // Any change of light list index also sets the profile's device index back to 0.
    m_model->Profile().SetDeviceIndex(0);
}

void COrvenixMousePadDevice::SetLightSettings(const profile::LightSetting& settings) {
    COrvenixUSBDevice::SetLightSettings(settings);
    // The base and the profile both take the settings; saving is left to SaveProfile.
    m_model->Profile().WriteLightSetting(settings);
}

// Looks are indexed by position in the built-in list, the same index the effect codes use. Unknown
// names fall back to Static. Example: the list [Light_Off, Light_Wave] gives the looks [Off,
// Wave], so effect 1 renders the wave.
void COrvenixMousePadDevice::InitLightPreview() {
    std::vector<int> codes;
    std::vector<Look> looks;
    for (const profile::BuiltInEffect& e : LoadBuiltInEffectList()) {
        codes.push_back(e.code);
        // What each effect looks like in the preview, by its name.
        const std::string& name = e.nameKey;
        Look look = Look::Static;
        if (name == "Light_Off") {
            look = Look::Off;
        } else if (name == "Light_Breath") {
            look = Look::Breathing;
        } else if (name == "Light_Spectrum" || name == "Light_Neon") {
            look = Look::Spectrum;
        } else if (name == "Light_Blink") {
            look = Look::Blink;
        } else if (name == "Light_Wave" || name == "Light_Flow" || name == "Light_Meteor") {
            look = Look::Wave;
        } else if (name == "Light_Custom") {
            look = Look::Custom;
        }
        looks.push_back(look);
    }
    // The custom list in slot 2 is reset to an empty array on every call.
    LightConfigList(2) = Json::Value(Json::arrayValue);
    m_effectCodes = std::move(codes);
    // LookOf reads m_looks from the preview thread, so the swap happens under m_looksMutex.
    std::lock_guard<std::mutex> lock(m_looksMutex);
    m_looks = std::move(looks);
}

// --- events
// ---------------------------------------------------------------------------------------

void COrvenixMousePadDevice::OnDeviceEvent(int code) {
    if (code == kPadEventCounted) {
        // Only kPadEventCounted is counted, with an atomic add because the hook runs on the
        // listener's thread.
        m_countedEvents.fetch_add(1);
    }
}

// --- preview
// --------------------------------------------------------------------------------------

COrvenixMousePadDevice::Look COrvenixMousePadDevice::LookOf(int effect) const {
    std::lock_guard<std::mutex> lock(m_looksMutex);
    // An out-of-range effect counts as Custom. RenderFrame then plays the custom effect, and
    // RenderBaseEffect returns false.
    if (effect < 0 || size_t(effect) >= m_looks.size()) {
        return Look::Custom;
    }
    return m_looks[size_t(effect)];
}

void COrvenixMousePadDevice::RenderFrame(int effect) {
    if (LookOf(effect) == Look::Custom) {
        RenderCustomEffect();
        return;
    }
    RenderBaseEffect(effect, CurrentFrameParams());
}

bool COrvenixMousePadDevice::RenderBaseEffect(int effect, const FrameParams& p) {
    // The engine's renderers by the mouse's codes: 0 steady, 1 breathing, 3 colour cycle,
    // 6 blinking, 10 off.
    switch (LookOf(effect)) {
        case Look::Static:
            return COrvenixUSBDevice::RenderBaseEffect(0, p);
        case Look::Breathing:
            return COrvenixUSBDevice::RenderBaseEffect(1, p);
        case Look::Spectrum:
            return COrvenixUSBDevice::RenderBaseEffect(3, p);
        case Look::Blink:
            return COrvenixUSBDevice::RenderBaseEffect(6, p);
        case Look::Off:
            return COrvenixUSBDevice::RenderBaseEffect(10, p);
        case Look::Wave:
            DoWave(p);
            return true;
        case Look::Custom:
        default:
            return false;
    }
}

bool COrvenixMousePadDevice::IsPreviewAnimating(int effect) const {
    // While the lighting is synced, no effect animates.
    if (GetLightSyncFlag()) {
        return false;
    }
    switch (LookOf(effect)) {
        // Static and Off are still pictures; Custom asks the base; every other Look animates.
        case Look::Static:
        case Look::Off:
            return false;
        case Look::Custom:
            return COrvenixUSBDevice::IsPreviewAnimating(effect);
        default:
            return true;
    }
}

void COrvenixMousePadDevice::DoWave(const FrameParams& p) {
    // The colour wheel runs along the LEDs; in one colour a bright spot runs round instead.
    m_wavePhase = (m_wavePhase + (p.direction != 0 ? 1 : kWheelSteps - 1)) % kWheelSteps;
    const int factor = BrightnessFactor(p.brightness);
    const int count = GetLedCount();
    for (int led = 0; led < count; ++led) {
        // Each LED runs kWaveLedShift steps ahead of the one before, so LED 3 is 36 steps past LED
        // 0 on the wheel.
        const int step = (m_wavePhase + led * kWaveLedShift) % kWheelSteps;
        if (p.multiColour) {
            SetLedColour(led, PackLed(kColourWheel[size_t(step)], uint8_t(factor)));
        } else {
            // The wheel step is scaled to a kBreathCurve index that stays below kBreathSteps,
            // because step is below kWheelSteps. The curve value out of 256 then scales the
            // brightness factor.
            const int curve = kBreathCurve[size_t(step * kBreathSteps / kWheelSteps)];
            SetLedColour(led, PackLed(p.colour, uint8_t(factor * curve / 256)));
        }
    }
}

}  // namespace q840::pages

/*
 * Implements the common device page: Setup copies the PageSetup, clamps its counts and hands the
 * interface record to the session and the LED count to the preview engine, after which BuildLayout
 * binds the layout's key and LED buttons by object name. The preview engine renders frames on its
 * own thread through RenderFrame; RequestPreviewPush queues a single PushPreviewNow to the UI
 * thread, and PushPreview repaints only the LED buttons whose colour changed. The selector entry's
 * timers drive device reads, wireless link checks, battery reads and reachability polling on the
 * UI thread, and each tick arms the next. The file also finds and binds the editors and profile
 * bar by object name, and builds the paths of the page's files under the device folder, creating
 * that folder on demand.
 */
#include "pages/COrvenixUSBDevice.h"

#include <QVBoxLayout>

#include <QDir>
#include <QMetaObject>
#include <QRegularExpression>
#include <QStackedWidget>
#include <algorithm>
#include <filesystem>

#include "controls/CDeviceKeyButtonUI.h"
#include "controls/CDeviceProfileUI.h"
#include "core/base/DebugLine.h"
#include "core/profile/CBasicProfiledata.h"
#include "core/profile/JsonAccess.h"
#include "core/profile/JsonFileStore.h"
#include "editors/CKeySetControlUI.h"
#include "editors/CLightControlUI.h"
#include "editors/CMacroControlUI.h"
#include "pages/LedButtonPaint.h"
#include "platform/Paths.h"

namespace q840::pages {

namespace {

// Every bound LED button is painted this colour by BuildLayout and recorded as pushed, so the
// first frame with any other colour repaints it.
constexpr uint32_t kWhiteFullLevel = PackLed(255, 255, 255, 255);
// The link check computes (misses + 1) % 20, so after 19 misses the next miss gives 0.
constexpr int kMissCountWrap = 20;  // the link check's miss count runs 0..19
// The first push after a read; later ones follow the preview thread's frames, at most this often
// on the cable and through the receiver.
constexpr int kPreviewFirstPushMs = 5;
constexpr int kPreviewRefreshPrimaryMs = PreviewEngine::kRefreshMs;
constexpr int kPreviewRefreshReceiverMs = 500;
constexpr int kLinkCheckRetryMs = 5000;
constexpr int kBatteryPeriodMs = 10000;
constexpr int kReachabilityFirstMs = 2000;
constexpr int kReachabilityPeriodMs = 3000;

// Only key/LED buttons are bound; other controls under "SelectPanel" may share their names.
bool IsDeviceKeyButton(QWidget* widget) {
    return qobject_cast<controls::CDeviceKeyButtonUI*>(widget) != nullptr;
}

}  // namespace

COrvenixUSBDevice::COrvenixUSBDevice(QWidget* parent) : QWidget(parent) {
    // The page's content fills the page, whatever size the page area has.
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
}

COrvenixUSBDevice::~COrvenixUSBDevice() {
    // The threads stop before the profile data is cleared, because the preview thread reads
    // m_profileData under the LED list lock in RenderCustomEffect and IsPreviewAnimating.
    StopThreads();
    SetProfileData(nullptr);
}

void COrvenixUSBDevice::StopThreads() {
    // The preview thread stops first and the listener threads second.
    StopPreview();
    m_session.CloseListeners();
}

// --- set-up ------------------------------------------------------------------------------------

void COrvenixUSBDevice::Setup(const PageSetup& setup) {
    // The set-up is copied whole first, so the clamped and engine-adjusted counts below overwrite
    // the caller's values in m_setup.
    m_setup = setup;
    m_session.SetInterfaceRecord(setup.interfaceRecord);
    m_setup.keyButtonCount = std::clamp(setup.keyButtonCount, 0, kMaxKeys);
    m_preview.SetLedCount(setup.ledCount);
    // The LED count kept is whatever the engine accepted, not the requested one, so the button
    // vectors and the preview always agree.
    m_setup.ledCount = m_preview.GetLedCount();
    // Setup runs after construction, so this virtual call reaches a derived page's override.
    SetLightListIndex(setup.lightListIndex);
}

void COrvenixUSBDevice::RebindInterface(const catalogue::DeviceListEntry& record) {
    m_setup.interfaceRecord = record;
    m_session.SetInterfaceRecord(record);
}

void COrvenixUSBDevice::SetProfileData(profile::CBasicProfiledata* data) {
    // This lock is the one the preview thread holds while it reads the profile data, so the
    // pointer never changes in the middle of a frame.
    std::lock_guard<std::recursive_mutex> lock(LedListLock());
    m_profileData = data;
}

QWidget* COrvenixUSBDevice::GetKeyButton(int index) const {
    // Out-of-range indices give null, and so do in-range slots that the layout never named.
    return index >= 0 && size_t(index) < m_keyButtons.size() ? m_keyButtons[index] : nullptr;
}

QWidget* COrvenixUSBDevice::GetLedButton(int index) const {
    return index >= 0 && size_t(index) < m_ledButtons.size() ? m_ledButtons[index] : nullptr;
}

void COrvenixUSBDevice::ResetButtons() {
    // The vectors are resized to the current counts with every slot null, and the pushed colours
    // are zeroed, so stale buttons from an earlier layout are never painted.
    m_keyButtons.assign(m_setup.keyButtonCount, nullptr);
    m_ledButtons.assign(m_preview.GetLedCount(), nullptr);
    m_pushedColours.fill(0);
}

void COrvenixUSBDevice::BuildLayout() {
    // A page without a layout has no buttons, and its key and LED counts become 0 for the engine
    // and the set-up alike.
    if (m_setup.layoutPath.isEmpty()) {
        m_setup.keyButtonCount = 0;
        m_setup.ledCount = 0;
        m_preview.SetLedCount(0);
        m_selectPanel = nullptr;
        ResetButtons();
        return;
    }
    ResetButtons();
    m_selectPanel = findChild<QWidget*>(QStringLiteral("SelectPanel"));
    // Without "SelectPanel" the counts stay as set up but every button slot stays null.
    if (m_selectPanel == nullptr) {
        return;
    }
    static const QRegularExpression kName(QStringLiteral("^(key|light)_([0-9]+)$"));
    const auto children = m_selectPanel->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (!IsDeviceKeyButton(child)) {
            continue;
        }
        // A name such as "light_3" with 15 LEDs binds slot 3; "light_15" is out of range and
        // ignored. When two buttons share a name, the one found last wins.
        const auto match = kName.match(child->objectName());
        if (!match.hasMatch()) {
            continue;
        }
        bool ok = false;
        // The regex admits only digits, so n is never negative; a number too large for int fails
        // the conversion and is skipped.
        const int n = match.captured(2).toInt(&ok);
        if (!ok) {
            continue;
        }
        if (match.captured(1) == QLatin1String("key")) {
            if (n < m_setup.keyButtonCount) {
                m_keyButtons[n] = child;
            }
        } else if (n < m_preview.GetLedCount()) {
            m_ledButtons[n] = child;
            PaintLedButton(child, kWhiteFullLevel);
            m_pushedColours[n] = kWhiteFullLevel;
        }
    }
}

// --- light settings and LED state ---------------------------------------------------------

void COrvenixUSBDevice::SetLightSettings(const profile::LightSetting& settings) {
    SetLightSettingsRecord(settings);
}

void COrvenixUSBDevice::SetAudioLightValues(const AudioLightValues& values) {
    m_audioLightValues = values;
    if (m_audioLightControl != nullptr) {
        m_audioLightControl->SetAudioLightValues(values);
    }
}

AudioLightValues COrvenixUSBDevice::GetAudioLightValues() {
    if (m_audioLightControl != nullptr) {
        m_audioLightValues = m_audioLightControl->GetAudioLightValues();
    }
    return m_audioLightValues;
}

void COrvenixUSBDevice::SetKeyMap(const std::map<int, int>& map) {
    // Only the third of the three key maps is set here; GetKeyMap reads any of them by index
    // modulo 3.
    m_keyMaps[2] = map;
}

void COrvenixUSBDevice::SetLedColour(int index, uint32_t value) {
    m_preview.SetLedColour(index, value);
}

uint32_t COrvenixUSBDevice::GetLedColour(int index) const {
    return m_preview.GetLedColour(index);
}

void COrvenixUSBDevice::StepLedFade(int led, int mode) {
    m_preview.StepLedFade(led, mode);
}

void COrvenixUSBDevice::ArmLedFades() {
    m_preview.ArmLedFades();
}

void COrvenixUSBDevice::RotateLedPattern(int direction) {
    m_preview.RotateLedPattern(direction);
}

void COrvenixUSBDevice::ClearPreview() {
    m_preview.ClearPerLedState();
}

// --- renderers ----------------------------------------------------------------------------

void COrvenixUSBDevice::RenderStatic() {
    m_preview.DoStatic(CurrentFrameParams());
}
void COrvenixUSBDevice::RenderBreathing() {
    m_preview.DoBreathing(CurrentFrameParams(), false);
}
void COrvenixUSBDevice::RenderBreathingFourColours() {
    m_preview.DoBreathing(CurrentFrameParams(), true);
}
void COrvenixUSBDevice::RenderSpectrum() {
    m_preview.DoSpectrum(CurrentFrameParams());
}
void COrvenixUSBDevice::RenderBlink() {
    m_preview.DoBlink(CurrentFrameParams(), false);
}
void COrvenixUSBDevice::RenderBlinkFourColours() {
    m_preview.DoBlink(CurrentFrameParams(), true);
}
void COrvenixUSBDevice::RenderOff() {
    m_preview.FillAll(0);
}

bool COrvenixUSBDevice::RenderBaseEffect(int effect, const FrameParams& p) {
    return m_preview.RenderBaseEffect(effect, p);
}

void COrvenixUSBDevice::RenderFrame(int effect) {
    // Effect codes: 0 static, 1 breathing, 3 spectrum, 5 four-colour breathing, 6 blink, 8
    // four-colour blink, 10 off. Any other code, such as 2 or 7, plays the profile's custom
    // effect. IsPreviewAnimating must list the same codes.
    switch (effect) {
        case 0:
            RenderStatic();
            break;
        case 1:
            RenderBreathing();
            break;
        case 3:
            RenderSpectrum();
            break;
        case 5:
            RenderBreathingFourColours();
            break;
        case 6:
            RenderBlink();
            break;
        case 8:
            RenderBlinkFourColours();
            break;
        case 10:
            RenderOff();
            break;
        default:
            RenderCustomEffect();
            break;
    }
}

void COrvenixUSBDevice::RenderCustomEffect() {
    // The lock is held for the whole frame, so SetProfileData cannot swap the steps out
    // mid-render; being recursive, the same thread can take it again.
    std::lock_guard<std::recursive_mutex> lock(LedListLock());
    // With no profile data the engine is given this empty step list.
    static const std::vector<profile::LightEffectStep> kNoSteps;
    m_preview.RenderCustomEffect(
        m_profileData != nullptr ? m_profileData->GetCustomEffectSteps() : kNoSteps,
        [this](int effect, const FrameParams& p) { return RenderBaseEffect(effect, p); });
}

void COrvenixUSBDevice::PushPreview() {
    // While software light control is off, the buttons keep their last colours and the pushed
    // colours are not updated.
    if (!m_softwareLightControl.load()) {
        return;
    }
    // The smaller of the two counts bounds the loop, in case the LED count and the button vector
    // differ in size.
    const int count = std::min<int>(m_preview.GetLedCount(), int(m_ledButtons.size()));
    for (int i = 0; i < count; ++i) {
        QWidget* button = m_ledButtons[i];
        const uint32_t value = m_preview.GetLedColour(i);
        // Only changed colours are painted: the timer runs every 5 ms.
        if (button != nullptr && value != m_pushedColours[i]) {
            PaintLedButton(button, value);
            m_pushedColours[i] = value;
        }
    }
}

// --- preview thread -----------------------------------------------------------------------

bool COrvenixUSBDevice::IsPreviewWanted() const {
    // Nothing to render for: no device, or a preview nobody can see (the window hidden, or
    // another device's page shown) that drives nothing.
    return m_session.CommandProtocol().IsOpen() &&
           (PreviewDrivesDevice() || (!m_hidden.load() && m_onScreen.load()));
}

void COrvenixUSBDevice::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_onScreen.store(true);
    // What a running preview changed while the page was away is painted now, and a sleeping
    // preview goes on. Without a device the buttons keep what the page painted.
    if (IsPreviewWanted()) {
        PushPreviewNow();
    }
    // The poke makes the preview thread re-evaluate IsPreviewWanted now that m_onScreen has
    // changed.
    m_preview.Poke();
}

void COrvenixUSBDevice::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_onScreen.store(false);
    // Once off screen, a preview that does not drive the device is no longer wanted; the poke lets
    // the thread notice and sleep.
    m_preview.Poke();
}

bool COrvenixUSBDevice::MayRenderPreviewFrame() const {
    // While synchronised lighting is on it writes the colours itself, so the preview renders no
    // frames; without an open command protocol it renders none either.
    return !m_lightSync.load() && m_session.CommandProtocol().IsOpen();
}

bool COrvenixUSBDevice::IsPreviewAnimating(int effect) const {
    // A preview drawn by the synchronised lighting never counts as animating, whatever the effect.
    if (m_lightSync.load()) {
        return false;
    }
    switch (effect) {
        case 0:   // steady
        case 10:  // off
            return false;
        case 1:
        case 3:
        case 5:
        case 6:
        case 8:
            return true;
        default: {
            // The custom effect: its steps, as RenderCustomEffect plays them.
            std::lock_guard<std::recursive_mutex> lock(m_preview.LedListLock());
            // A custom effect animates only when the profile has at least one step; with no
            // profile data it does not.
            return m_profileData != nullptr && !m_profileData->GetCustomEffectSteps().empty();
        }
    }
}

int COrvenixUSBDevice::PreviewRefreshMs() const {
    // Through the receiver, frames are pushed at most every 500 ms; on the cable, at the engine's
    // own refresh interval.
    return OnReceiverChannel() ? kPreviewRefreshReceiverMs : kPreviewRefreshPrimaryMs;
}

void COrvenixUSBDevice::DriveDevice() {
    if (PreviewDrivesDevice()) {
        SendPreviewToDevice();
    }
}

void COrvenixUSBDevice::RequestPreviewPush() {
    // The synchronised lighting writes the colours while the preview thread idles: a device
    // that shows the preview gets them through that thread all the same.
    if (PreviewDrivesDevice() && m_lightSync.load()) {
        m_preview.Poke();
    }
    // exchange returns the old flag, so frames that arrive before the UI thread runs the queued
    // call add no further calls.
    if (m_pushQueued.exchange(true)) {
        return;
    }
    // A queued call to a page that is gone by then is dropped by Qt.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is cleared before painting, so a frame that lands during this push queues
            // another push and is not lost.
            m_pushQueued.store(false);
            PushPreviewNow();
        },
        Qt::QueuedConnection);
}

void COrvenixUSBDevice::PushPreviewNow() {
    // While the window is hidden the preview is seen by nobody.
    if (m_hidden.load() && !PreviewDrivesDevice()) {
        return;
    }
    PushPreview();
    // The selector entry's picture is repainted only while that entry is selected and the hover
    // flag is set.
    if (m_entry != nullptr && m_entry->IsEntrySelected() && m_hover.load()) {
        m_entry->RepaintPreview();
    }
}

// --- event channels -----------------------------------------------------------------------

void COrvenixUSBDevice::OnSettingsChangedEvent() {
    // The entry's timers live on the UI thread; a queued call to a page that is gone by then is
    // dropped by Qt.
    QMetaObject::invokeMethod(
        this, [this] { ArmEntryTimer(kTimerSettingsReread, SettingsRereadDelayMs()); },
        Qt::QueuedConnection);
}

// --- selector entry timers ----------------------------------------------------------------

void COrvenixUSBDevice::ArmEntryTimer(int id, int ms) {
    if (m_entry != nullptr) {
        m_entry->ArmTimer(id, ms);
    }
}

LRESULT COrvenixUSBDevice::SendToMainWindow(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (m_setup.mainWindow == nullptr) {
        return 0;
    }
    return SendMessageW(m_setup.mainWindow, msg, wParam, lParam);
}

void COrvenixUSBDevice::OnEntryTimer(int id) {
    // With no entry linked, the device counts as visible.
    const bool entryVisible = m_entry == nullptr || m_entry->IsEntryVisible();
    switch (id) {
        case kTimerPreview:
            // The first push after a read. Later ones come with the preview thread's frames
            // (RequestPreviewPush), so nothing wakes this thread while nothing moves.
            PushPreviewNow();
            break;
        case kTimerLinkCheck:
            if (OnReceiverChannel()) {
                // With the link down, the device is reported unreachable and its entry hidden only
                // on the first miss while visible; after that the check only retries every 5 s.
                if (!IsWirelessLinkUp()) {
                    m_linkMisses = (m_linkMisses + 1) % kMissCountWrap;
                    if (entryVisible) {
                        SendReachable(false);
                        if (m_entry != nullptr) {
                            m_entry->SetEntryVisible(false);
                        }
                    }
                    ArmEntryTimer(kTimerLinkCheck, kLinkCheckRetryMs);
                    break;
                }
                // On the cable no reachability message is sent; only the receiver channel reports
                // it.
                SendReachable(true);
            }
            // After a successful check: read the device, reset the misses, do a first push in 5 ms
            // and, on the receiver, start polling reachability after 2 s.
            ReadDevice();
            m_linkMisses = 0;
            ArmEntryTimer(kTimerPreview, kPreviewFirstPushMs);
            if (OnReceiverChannel()) {
                ArmEntryTimer(kTimerReachability, kReachabilityFirstMs);
            }
            break;
        case kTimerSettingsReread:
            RefreshSettings();
            break;
        case kTimerBattery:
            ReadBattery();
            // A power display mode of 0 stops the battery polling after this read.
            if (m_setup.powerDisplayMode != 0) {
                ArmEntryTimer(kTimerBattery, kBatteryPeriodMs);
            }
            break;
        case kTimerReachability:
            // On the cable the polling stops here without re-arming.
            if (!OnReceiverChannel()) {
                break;
            }
            if (IsWirelessLinkUp()) {
                // Only changes are acted on: a link that comes back while the entry is hidden is
                // reported and read (with the battery, if shown); a link that drops while the
                // entry is visible is reported unreachable.
                if (!entryVisible) {
                    SendReachable(true);
                    ReadDevice();
                    if (m_setup.powerDisplayMode != 0) {
                        ReadBattery();
                    }
                }
            } else if (entryVisible) {
                SendReachable(false);
            }
            // Polling continues every 3 s on the receiver channel whether or not the link is up.
            ArmEntryTimer(kTimerReachability, kReachabilityPeriodMs);
            break;
        default:
            break;
    }
}

// --- light control, panels, notifications -------------------------------------------------

void COrvenixUSBDevice::SetSoftwareLightControl(bool on) {
    // The flag is stored before the session takes the lighting back and before the hook runs, so
    // both see the new value. Switching it off only stores the flag and calls the hook.
    m_softwareLightControl.store(on);
    if (on) {
        m_session.TakeBackLighting();
    }
    OnSoftwareLightControl(on);
}

controls::CDeviceProfileUI* COrvenixUSBDevice::GetProfileBar() const {
    // The profile bar and the three editors are found by object name anywhere under the page; each
    // Bind method does nothing when its control is missing.
    return findChild<controls::CDeviceProfileUI*>(QStringLiteral("DeviceProfileItem"));
}

editors::CLightControlUI* COrvenixUSBDevice::GetLightEditor() const {
    return findChild<editors::CLightControlUI*>(QStringLiteral("LightControlItem"));
}

editors::CMacroControlUI* COrvenixUSBDevice::GetMacroEditor() const {
    return findChild<editors::CMacroControlUI*>(QStringLiteral("MacroControlItem"));
}

editors::CKeySetControlUI* COrvenixUSBDevice::GetKeyEditor() const {
    return findChild<editors::CKeySetControlUI*>(QStringLiteral("KeySetControlItem"));
}

void COrvenixUSBDevice::BindKeyEditor(const QStringList& macroNames) {
    if (editors::CKeySetControlUI* editor = GetKeyEditor()) {
        editor->InitControls();
        editor->ApplyDeviceType(GetTypeCode());
        editor->ReplaceMacroNames(macroNames);
    }
}

void COrvenixUSBDevice::BindMacroEditor() {
    if (editors::CMacroControlUI* editor = GetMacroEditor()) {
        editor->SetDataFolder(DeviceFolder());
        editor->LoadMacroIndex();
    }
}

void COrvenixUSBDevice::SetMultiDevice(bool multi) {
    m_multiDevice = multi;
    if (editors::CLightControlUI* editor = GetLightEditor()) {
        editor->SetSameModeAllowed(multi);
    }
}

void COrvenixUSBDevice::BindLightEditor() {
    editors::CLightControlUI* editor = GetLightEditor();
    if (editor == nullptr) {
        return;
    }
    editor->SetLightDeviceType(GetTypeCode());
    std::vector<editors::CLightControlUI::EffectEntry> effects;
    // Each entry of LightConfigList(0) supplies its "LightName" and "visible" members; an empty
    // list gives the editor an empty effect list.
    for (const Json::Value& e : LightConfigList(0)) {
        effects.push_back(
            {QString::fromStdString(profile::json::String(profile::json::Member(e, "LightName"))),
             profile::json::Flag(profile::json::Member(e, "visible"))});
    }
    editor->SetEffectList(effects, 4, 4);
    editor->SetSameModeAllowed(m_multiDevice);
    editor->ShowLightSetting(GetLightSettingsRecord());
}

void COrvenixUSBDevice::BindProfileBar(int tab) {
    controls::CDeviceProfileUI* bar = GetProfileBar();
    if (bar == nullptr) {
        return;
    }
    bar->SetDeviceType(GetTypeCode());
    bar->SetPaths(DeviceFolder(), DefaultProfilePath());
    bar->InitProfileList();
    bar->SelectEditorTab(tab);
    // The bar's current profile identifier becomes the page's profile file name, so a later
    // ProfilePath names that profile's file.
    m_setup.profileName = bar->GetCurrentProfileId();
}

void COrvenixUSBDevice::ShowFunctionPanel(int type) {
    // The requested type is stored and passed to the profile bar before any remapping.
    m_functionPanel = type;
    if (controls::CDeviceProfileUI* bar = GetProfileBar()) {
        bar->SelectEditorTab(type);
    }
    auto* functions = findChild<QStackedWidget*>(QStringLiteral("device_function_switch"));
    auto* keys = findChild<QStackedWidget*>(QStringLiteral("device_key_function_switch"));
    auto select = [](QStackedWidget* tabs, int index) {
        // A missing stack, or an index at or beyond its page count, leaves the stack unchanged.
        if (tabs != nullptr && index < tabs->count()) {
            tabs->setCurrentIndex(index);
        }
    };
    // Panel 4 is kept only for type codes 1 and 2; for any other code it becomes 7, which selects
    // function page 0 and key page 2.
    if (type == 4 && GetTypeCode() != 1 && GetTypeCode() != 2) {
        type = 7;
    }
    switch (type) {
        case 2:
        case 6:
            select(functions, 0);
            select(keys, 1);
            break;
        case 3:
        case 8:
            select(functions, 1);
            break;
        case 4:
            select(functions, 3);
            break;
        case 7:
            select(functions, 0);
            select(keys, 2);
            break;
        case 5:
            select(functions, 2);
            break;
        case 9:
            select(functions, 4);
            break;
        default:
            select(functions, 0);
            select(keys, 0);
            break;
    }
}

void COrvenixUSBDevice::Notify(ui::TNotifyUI& msg) {
    if (msg.pSender == nullptr) {
        return;
    }
    const QString name = msg.pSender->objectName();
    // Only senders that have a name and whose name matches some widget inside this page reach
    // HandleNotify; unnamed senders are dropped.
    if (name.isEmpty() || findChild<QWidget*>(name) == nullptr) {
        return;
    }
    DebugLine("测试成功   、n");
    HandleNotify(msg);
}

void COrvenixUSBDevice::SetAttribute(const QString& /*name*/, const QString& /*value*/) {
    // The page takes no attributes of its own; the builder handles size and placement.
}

// --- files --------------------------------------------------------------------------------

QString COrvenixUSBDevice::DeviceFolder() const {
    const QString folder = UserDataFolder() + m_setup.deviceKindName + QLatin1Char('/');
    // Every path built on the device folder below therefore creates the folder when it is asked
    // for.
    QDir().mkpath(folder);
    return folder;
}

QString COrvenixUSBDevice::ProfilePath() const {
    return DeviceFolder() + m_setup.profileName + QStringLiteral(".Json");
}

QString COrvenixUSBDevice::DefaultProfilePath() const {
    return DefaultDataFolder() + m_setup.deviceKindName + QStringLiteral(".Json");
}

std::vector<profile::BuiltInEffect> COrvenixUSBDevice::LoadBuiltInEffectList() {
    const int index = GetLightListIndex();
    // The built-in light file is read again on every call, and the entry for the page's light list
    // index is used.
    const Json::Value builtIn = profile::JsonFileStore().ReadJsonFile(std::filesystem::path(
        (DefaultDataFolder() + QLatin1String(profile::kBuiltInLightFile)).toStdString()));
    using profile::json::Element;
    using profile::json::Member;
    const Json::Value& areas = Element(Member(builtIn, "AreaLightName"), Json::ArrayIndex(index));
    std::vector<profile::BuiltInEffect> effects = profile::ReadBuiltInEffects(builtIn, index);
    Json::Value effectList(Json::arrayValue);
    for (const profile::BuiltInEffect& e : effects) {
        Json::Value entry(Json::objectValue);
        entry["LightName"] = e.nameKey;
        // Stored as 1 or 0, in the form the "visible" flag takes when BindLightEditor reads it.
        entry["visible"] = e.visible ? 1 : 0;
        entry["value"] = Json::Int(e.code);
        effectList.append(entry);
    }
    LightConfigList(0) = effectList;
    // When the list has no array of areas, LightConfigList(1) becomes an empty array; both lists
    // are replaced whole.
    LightConfigList(1) = areas.isArray() ? areas : Json::Value(Json::arrayValue);
    return effects;
}

QString COrvenixUSBDevice::DefaultDataFolder() const {
    return DefaultsFolder();
}

QString COrvenixUSBDevice::LightConfigPath() const {
    return DeviceFolder() + m_setup.lightConfigName + QStringLiteral(".config");
}

QString COrvenixUSBDevice::MacroListPath() const {
    return DeviceFolder() + QStringLiteral("macro.config");
}

QString COrvenixUSBDevice::MacroEventsPath(const QString& guid) const {
    return DeviceFolder() + guid + QStringLiteral(".mac");
}

QString COrvenixUSBDevice::ShootPatternPath(int n) const {
    // Only patterns 0-3 have files; for example, n = 2 gives "ShootData_2.Shoot", and any other n
    // gives an empty path.
    if (n < 0 || n > 3) {
        return QString();
    }
    return DeviceFolder() + QStringLiteral("ShootData_%1.Shoot").arg(n);
}

session::DeviceFiles COrvenixUSBDevice::ModelFiles() const {
    const auto path = [](const QString& text) { return std::filesystem::path(text.toStdString()); };
    session::DeviceFiles files;
    files.deviceFolder = path(DeviceFolder());
    files.factoryProfile = path(DefaultProfilePath());
    files.lightConfig = path(LightConfigPath());
    // The light list index is the set-up's, whether it came from Setup or a later
    // SetLightListIndex.
    files.lightListIndex = GetLightListIndex();
    return files;
}

QString COrvenixUSBDevice::ProfileNameIn(profile::CBasicProfiledata& data) {
    // The set-up's profile file name is the fallback when the data has no file path, or when its
    // file has no "profilename" or an empty one.
    if (!data.GetProfilePath().empty()) {
        const Json::Value root = data.Store().ReadJsonFile(data.GetProfilePath());
        const std::string name = profile::json::String(profile::json::Member(root, "profilename"));
        if (!name.empty()) {
            return QString::fromStdString(name);
        }
    }
    return GetProfileFileName();
}

}  // namespace q840::pages

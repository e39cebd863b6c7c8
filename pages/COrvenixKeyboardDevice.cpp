/*
 * Connects the keyboard page's widgets to session::KeyboardDevice (m_model) and to the keyboard
 * light thread (m_light), with the profile held by the model as their shared state. BuildLayout
 * binds the profile bar, the editors and the paint manager's notifications. ReadDevice then
 * identifies the keyboard, reloads the profile, reads the settings, commits writes still pending
 * and starts the light thread. Lighting changes are written into the profile and pushed to m_light
 * by PushLightSettings; custom colours go to the keyboard as a bank only while the effect is
 * kEffectCustom. Frames from m_light paint the LED buttons through the frame observer, and under
 * the two music effects PushPreview also streams them to the keyboard.
 */
#include "pages/COrvenixKeyboardDevice.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <algorithm>
#include <filesystem>

#include "controls/CDeviceProfileUI.h"
#include "controls/CMpDevicePowerUI.h"
#include "core/base/DebugLine.h"
#include "core/profile/BuiltInEffects.h"
#include "core/profile/JsonAccess.h"
#include "core/profile/JsonFileStore.h"
#include "editors/CLightControlUI.h"
#include "platform/PageMessages.h"
#include "platform/ui/CPaintManagerUI.h"
#include "platform/ui/CResourceManager.h"
#include "platform/ui/UIDefs.h"

namespace q840::pages {

namespace {

std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

// The page opens on its lighting; panel 2 is the key assignment editor.
constexpr int kLightingPanel = 1;
constexpr int kKeyPanel = 2;
constexpr int kEffectCustom = 20;
constexpr int kEffectAudioSpectrum = 29;
constexpr int kEffectAudioColour = 30;
// Each repeat-delay option adds 250 ms: option 0 reads 250 ms and option 3 reads 1000 ms.
constexpr int kRepeatDelayStepMs = 250;

// Looks up the text for a language key in the current language.
QString Text(const char* key) {
    return ui::CResourceManager::GetInstance().GetText(QString::fromLatin1(key));
}

}  // namespace

COrvenixKeyboardDevice::COrvenixKeyboardDevice(QWidget* parent)
    : COrvenixUSBDevice(parent), m_model(std::make_unique<session::KeyboardDevice>(Session())) {
    SetProfileData(&m_model->Profile());
    // Whenever the model's pending writes change, listeners hear pendingWritesChanged and the key
    // editor's send button follows the new state.
    m_model->SetPendingObserver([this] {
        emit pendingWritesChanged();
        UpdateKeyEditorButtons();
    });
    // The page counts as unread until ReadDevice finishes.
    SetFirstReadDone(false);
    // Each frame of the light thread shows on the LED buttons (and, for the music effects, goes
    // to the keyboard) through the page's push on the user-interface thread.
    m_light.SetFrameObserver([this] {
        const light::LedList leds = m_light.Leds();
        // Only as many colours are copied as both the frame and the page's LED buttons have.
        for (int i = 0; i < int(leds.size()) && i < GetLedCount(); ++i) {
            SetLedColour(i, leds[size_t(i)]);
        }
        RequestPreviewPush();
    });
}

COrvenixKeyboardDevice::~COrvenixKeyboardDevice() {
    // Order matters here. The light thread is stopped and its observer removed before anything the
    // observer touches goes. m_notifierOf is a QPointer, so a manager already destroyed is
    // skipped. The base's profile pointer is cleared before m_model, which holds the profile, is
    // destroyed after this body.
    m_light.Stop();
    m_light.SetFrameObserver(nullptr);
    StopThreads();
    if (m_notifierOf != nullptr) {
        m_notifierOf->RemoveNotifier(this);
    }
    m_model->SetPendingObserver(nullptr);
    SetProfileData(nullptr);
}

// --- layout
// ---------------------------------------------------------------------------------------

void COrvenixKeyboardDevice::BuildLayout() {
    // The base builds the child controls first; every lookup below depends on them.
    COrvenixUSBDevice::BuildLayout();
    // The custom colours' "all keys" and "all off" buttons come to the page itself.
    if (ui::CPaintManagerUI* manager = GetPaintManager(); manager != nullptr && !m_notifierOf) {
        manager->AddNotifier(this);
        // Kept so the destructor can unregister; the null check above keeps a second BuildLayout
        // from registering twice.
        m_notifierOf = manager;
    }
    BindProfileBar(kLightingPanel);
    if (controls::CDeviceProfileUI* bar = GetProfileBar()) {
        // Power saving belongs to the mouse.
        if (QWidget* other = bar->findChild<QWidget*>(QStringLiteral("otherset_Op_tab"))) {
            other->hide();
        }
    }
    // Order: InitLightPreview fills m_effectCodes and m_macroNames before LoadProfile hands the
    // codes to the model and BindKeyEditor takes the macro names.
    InitLightPreview();
    LoadProfile();
    BindLightEditor();
    BindKeyEditor(m_macroNames);
    BindMacroEditor();
    // Key names follow the language.
    connect(&ui::CResourceManager::GetInstance(), &ui::CResourceManager::languageChanged, this,
            &COrvenixKeyboardDevice::RefreshKeyLabels, Qt::UniqueConnection);
    // Labels are filled now, because the connection above fires only on later language switches;
    // UniqueConnection keeps a repeated BuildLayout from connecting twice.
    RefreshKeyLabels();
    ShowFunctionPanel(kLightingPanel);
}

void COrvenixKeyboardDevice::ShowFunctionPanel(int type) {
    COrvenixUSBDevice::ShowFunctionPanel(type);
    // The FN key cannot be given another function.
    if (QWidget* fn = GetKeyButton(int(session::kKeyboardFnKey))) {
        // The FN button is enabled again on every panel other than the key panel.
        fn->setEnabled(type != kKeyPanel);
    }
}

// --- reading the keyboard
// -------------------------------------------------------------------------

void COrvenixKeyboardDevice::ReadDevice() {
    // The effect list is loaded here only if BuildLayout has not already done so.
    if (m_effectCodes.empty()) {
        InitLightPreview();
    }
    // Identify runs only on an open command channel; the profile is still loaded and shown without
    // a keyboard.
    if (CommandProtocol().IsOpen()) {
        m_model->Identify();
    }
    LoadProfile();
    RefreshSettings();
    // What the last run could not write goes now.
    if (m_model->Pending().Any()) {
        session::CommitOptions pending;
        pending.includePending = true;
        m_model->Commit(pending);
    }
    // The light thread starts after LoadProfile and RefreshSettings have pushed the profile's
    // lighting to it.
    m_light.Start();
    SetFirstReadDone(true);
}

void COrvenixKeyboardDevice::RefreshSettings() {
    SetLightSyncFlag(false);
    bool changed = false;
    // Only a successful read changes the lighting state; in either case the controls are refreshed
    // from the profile.
    if (m_model->ReadSettings(&changed) == protocol::kResultOk) {
        LoadLightState();
        if (changed && EffectCode() == kEffectCustom) {
            // The custom colours live in the keyboard: the banks come into the profile, the
            // bank in use back to the keyboard.
            m_model->ReadCustomBanks(GetLightSettingsRecord().brightness);
            ReloadCustomGroup(true);
        }
        // Byte 0 of the settings image goes to the main window with kMsgProfileIndexRead.
        SendToMainWindow(kMsgProfileIndexRead, WPARAM(m_model->SettingsImage()[0]), 0);
    }
    RefreshControls();
}

int COrvenixKeyboardDevice::WriteSettingsBlock(int /*profile*/, int value) {
    // The profile is saved here because the commit is told not to save it. Marking the settings
    // area makes the commit write it, and the answer is 1 only when the result reports that area
    // written.
    SaveProfile();
    session::CommitOptions options;
    options.settingsValue = uint8_t(value);
    options.saveProfile = false;
    m_model->Mark(profile::PendingArea::Settings);
    const session::CommitResult r = m_model->Commit(options);
    return r.Wrote(profile::PendingArea::Settings) ? 1 : 0;
}

void COrvenixKeyboardDevice::ReadBattery() {
    if (!CommandProtocol().IsOpen() || GetHiddenFlag()) {
        return;
    }
    // The record starts zeroed; on a failed read nothing is shown, and on success record[4] goes
    // to SendBatteryRead.
    std::array<uint8_t, 6> record{};
    if (m_model->ReadBattery(&record) != protocol::kResultOk) {
        return;
    }
    if (auto* power = qobject_cast<controls::CMpDevicePowerUI*>(GetBatteryControl())) {
        power->SetPowerInfo(record.data(), int(record.size()));
    }
    SendBatteryRead(record[4]);
}

bool COrvenixKeyboardDevice::IsWirelessLinkUp() {
    auto& proto = CommandProtocol();
    // Short-circuit order: no link check is sent unless the channel is open and the page is on the
    // receiver channel.
    return proto.IsOpen() && OnReceiverChannel() && proto.LinkCheck();
}

bool COrvenixKeyboardDevice::HasPendingWrites() const {
    return m_model->Pending().Any();
}

// --- profile
// --------------------------------------------------------------------------------------

void COrvenixKeyboardDevice::LoadProfileFiles() {
    session::DeviceFiles files = ModelFiles();
    // The model's files carry this page's light list index, and the current effect codes go along,
    // before any profile load.
    files.lightListIndex = GetLightListIndex();
    m_model->SetFiles(files);
    m_model->SetEffectCodes(m_effectCodes);
}

void COrvenixKeyboardDevice::LoadProfile() {
    LoadProfileFiles();
    // Without a profile file name, an empty path is passed.
    m_model->LoadProfile(GetProfileFileName().isEmpty() ? std::filesystem::path()
                                                        : ToPath(ProfilePath()));
    LoadLightState();
}

void COrvenixKeyboardDevice::LoadDefaultProfile() {
    LoadProfileFiles();
    // The empty path loads the defaults, and the page's profile file path is set afterwards, so
    // the SaveProfile below has a file to save to.
    m_model->LoadProfile(std::filesystem::path());
    if (!GetProfileFileName().isEmpty()) {
        m_model->Profile().SetProfilePath(ToPath(ProfilePath()));
    }
    m_model->MarkProfile();
    LoadLightState();
    SaveProfile();
    RefreshControls();
}

void COrvenixKeyboardDevice::LoadLightState() {
    const profile::LightSetting light = m_model->Profile().GetLightSetting();
    SetLightSettingsRecord(light);
    if (editors::CLightControlUI* editor = GetLightEditor()) {
        editor->ShowLightSetting(light);
        editor->ShowAudioLightSetting(m_model->Profile().ReadAudioLightSetting());
    }
    // With write false, only the light thread's custom colours change; nothing is written to the
    // keyboard.
    ReloadCustomGroup(false);
    PushLightSettings();
}

void COrvenixKeyboardDevice::RefreshControls() {
    InitLightPreview();
    RefreshKeyLabels();
    if (editors::CLightControlUI* editor = GetLightEditor()) {
        editor->ShowLightSetting(GetLightSettingsRecord());
        editor->ShowAudioLightSetting(m_model->Profile().ReadAudioLightSetting());
        editor->SelectCustomGroup(GetLightSettingsRecord().customGroup);
    }
    // The group the lighting shows is the profile's chosen one.
    const int bank = GetLightSettingsRecord().customGroup;
    // A group of kKeyboardBanks or more is left alone, and SetCustomGroup runs only when the
    // profile's group index differs from the record.
    if (bank < session::kKeyboardBanks && m_model->Profile().GetCustomGroupIndex() != bank) {
        SetCustomGroup(bank);
    }
    ShowSettingsControls();
}

QString COrvenixKeyboardDevice::GetProfileName() {
    return ProfileNameIn(m_model->Profile());
}

void COrvenixKeyboardDevice::SaveProfile() {
    m_model->SaveProfile();
}

void COrvenixKeyboardDevice::SetLightListIndex(int index) {
    COrvenixUSBDevice::SetLightListIndex(index);
    m_model->Profile().SetDeviceIndex(0);
}

void COrvenixKeyboardDevice::SetLightSettings(const profile::LightSetting& settings) {
    // The effect code and group are captured before the base and the profile take the new
    // settings, so the checks below can see what changed.
    const int before = EffectCode();
    const int groupBefore = m_model->Profile().GetLightSetting().customGroup;
    COrvenixUSBDevice::SetLightSettings(settings);
    m_model->Profile().WriteLightSetting(settings);
    if (settings.customGroup != groupBefore && settings.customGroup < session::kKeyboardBanks) {
        // Another group chosen in the lighting editor: its colours on the keys and in the bank.
        SetCustomGroup(settings.customGroup);
        ShowCustomGroup();
    } else if (EffectCode() == kEffectCustom && before != kEffectCustom) {
        ReloadCustomGroup(true);
    }
    PushLightSettings();
}

void COrvenixKeyboardDevice::ApplyAudioLight(const profile::AudioLightSetting& setting) {
    m_model->Profile().WriteAudioLightSetting(setting);
    // Saved immediately, then pushed to the light thread.
    SaveProfile();
    PushLightSettings();
}

void COrvenixKeyboardDevice::InitLightPreview() {
    using profile::json::Member;
    std::vector<int> codes;
    // Effect codes follow the order of the built-in effect list.
    for (const profile::BuiltInEffect& e : LoadBuiltInEffectList()) {
        codes.push_back(e.code);
    }
    // The macro names, for the key editor's macro list.
    const Json::Value macros = profile::JsonFileStore().ReadJsonFile(ToPath(MacroListPath()));
    Json::Value names(Json::arrayValue);
    // A missing or non-array MacroInfo gives an empty list; each entry's MacroName member is
    // copied as it stands.
    const Json::Value& list = Member(macros, "MacroInfo");
    for (Json::ArrayIndex i = 0; list.isArray() && i < list.size(); ++i) {
        names.append(Member(list[i], "MacroName"));
    }
    LightConfigList(2) = names;
    // m_macroNames is rebuilt from the same array, so it matches the list just stored.
    m_macroNames.clear();
    for (const Json::Value& name : names) {
        m_macroNames << QString::fromStdString(profile::json::String(name));
    }
    m_effectCodes = std::move(codes);
    // The model gets the fresh codes now, not only at the next LoadProfileFiles.
    m_model->SetEffectCodes(m_effectCodes);
}

// --- the lighting
// -------------------------------------------------------------------------------

int COrvenixKeyboardDevice::EffectCode() const {
    return m_model->ProfileEffectCode();
}

void COrvenixKeyboardDevice::PushLightSettings() {
    const profile::LightSetting light = m_model->Profile().GetLightSetting();
    light::KeyboardLightSettings s;
    s.effect = EffectCode();
    s.brightness = light.brightness;
    s.speed = light.speed;
    s.direction = light.direction;
    // Any nonzero multiColour counts as on.
    s.multiColour = light.multiColour != 0;
    s.colour = {light.red, light.green, light.blue};
    s.audio = m_model->Profile().ReadAudioLightSetting();
    m_light.SetSettings(s);
}

void COrvenixKeyboardDevice::ReloadCustomGroup(bool write) {
    const int bank = m_model->Profile().GetLightSetting().customGroup;
    const session::KeyboardLeds colours = m_model->CustomGroupColours(bank);
    m_light.SetCustomColours(colours);
    if (write) {
        WriteCustomBank(colours);
    }
}

bool COrvenixKeyboardDevice::SetKeyColour(int key) {
    // The key must index both the LED buttons and the keyboard's keys. Outside the custom effect
    // nothing changes and false is returned.
    if (EffectCode() != kEffectCustom || key < 0 || key >= GetLedCount() ||
        key >= int(session::kKeyboardKeys)) {
        return false;
    }
    const profile::LightSetting light = m_model->Profile().GetLightSetting();
    light::LedList colours = m_light.CustomColours();
    // The key takes the lighting's colour at full alpha (255).
    colours[size_t(key)] = light::PackLed(light.red, light.green, light.blue, 255);
    m_light.SetCustomColours(colours);
    // Without a group chosen the colour shows on the screen only.
    if (SelectedCustomGroup() < 0) {
        return true;
    }
    // The colours are stored under the profile's customGroup; the editor's selection only decides
    // whether to store them.
    m_model->StoreCustomGroup(colours, light.customGroup);
    SaveProfile();
    WriteCustomBank(colours);
    return true;
}

void COrvenixKeyboardDevice::FillKeyColours(bool on) {
    const profile::LightSetting light = m_model->Profile().GetLightSetting();
    light::LedList colours{};
    // Off means black at alpha 255, not a transparent entry.
    colours.fill(on ? light::PackLed(light.red, light.green, light.blue, 255)
                    : light::PackLed(0, 0, 0, 255));
    m_light.SetCustomColours(colours);
    // The bank is written (under the custom effect) even with no group selected. The profile
    // changes only with a selection and is stored under that selected group.
    WriteCustomBank(colours);
    if (const int group = SelectedCustomGroup(); group >= 0) {
        m_model->StoreCustomGroup(colours, group);
        SaveProfile();
    }
}

void COrvenixKeyboardDevice::SetCustomGroup(int bank) {
    // Only banks 0 to kKeyboardBanks-1 are accepted; any other value changes nothing.
    if (bank < 0 || bank >= session::kKeyboardBanks) {
        return;
    }
    if (editors::CLightControlUI* editor = GetLightEditor()) {
        editor->SelectCustomGroup(bank);
    }
    m_model->SetCustomGroup(bank);
    // The page base's record follows too, so RefreshControls sees the new group.
    profile::LightSetting record = GetLightSettingsRecord();
    record.customGroup = uint8_t(bank);
    SetLightSettingsRecord(record);
}

void COrvenixKeyboardDevice::ShowCustomGroup() {
    const int group = m_model->Profile().GetCustomGroupIndex();
    const session::KeyboardLeds colours = m_model->CustomGroupColours(group);
    m_light.SetCustomColours(colours);
    if (editors::CLightControlUI* editor = GetLightEditor()) {
        editor->SelectCustomGroup(group);
    }
    WriteCustomBank(colours);
}

int COrvenixKeyboardDevice::SelectedCustomGroup() const {
    editors::CLightControlUI* editor = GetLightEditor();
    return editor != nullptr ? editor->GetSelectedCustomGroup() : -1;
}

void COrvenixKeyboardDevice::WriteCustomBank(const session::KeyboardLeds& colours) {
    // The keyboard shows its banks only with the custom colours.
    if (EffectCode() != kEffectCustom) {
        return;
    }
    // A refused bank is only logged; the profile keeps the colours.
    if (m_model->WriteCustomBank(colours, m_model->Profile().GetLightSetting().customGroup) !=
        protocol::kResultOk) {
        DebugLine("custom colour bank not taken by the keyboard");
    }
}

void COrvenixKeyboardDevice::HandleNotify(ui::TNotifyUI& msg) {
    // Another keyboard page carries the same names: only this page's own buttons.
    if (msg.sType != ui::notify::kClick || msg.pSender == nullptr || !isAncestorOf(msg.pSender)) {
        return;
    }
    const QString name = msg.pSender->objectName();
    // Names are compared case-insensitively; any other button is ignored.
    if (name.compare(QLatin1String("custom_bright_color_btn"), Qt::CaseInsensitive) == 0) {
        FillKeyColours(true);
    } else if (name.compare(QLatin1String("custom_off_color_btn"), Qt::CaseInsensitive) == 0) {
        FillKeyColours(false);
    }
}

void COrvenixKeyboardDevice::PushPreview() {
    COrvenixUSBDevice::PushPreview();
    const int effect = EffectCode();
    // Frames stream only with software light control on and effect 29 or 30; every other effect
    // sends nothing here.
    if (GetSoftwareLightControl() &&
        (effect == kEffectAudioSpectrum || effect == kEffectAudioColour)) {
        m_model->StreamFrame(m_light.Leds());
    }
}

void COrvenixKeyboardDevice::SetAudioLevels(const int32_t* levels, int count) {
    m_light.SetAudioLevels(levels, count);
}

void COrvenixKeyboardDevice::SetAudioColours(const uint8_t* bytes, int count) {
    m_light.SetAudioColours(bytes, count);
}

// --- events
// ---------------------------------------------------------------------------------------

void COrvenixKeyboardDevice::OnDeviceEvent(int code) {
    // Only codes whose high byte is 0x10 or 0x11 are handled: 0x1003 gives 0x10 and passes, 0x2003
    // gives 0x20 and is dropped.
    const int high = code >> 8;
    if (high != 0x10 && high != 0x11) {
        return;
    }
    // The listener's thread: the image and the controls change on the user-interface thread.
    QMetaObject::invokeMethod(
        this,
        [this, code] {
            // The model applies the 16-bit code, and the controls refresh only when it reports a
            // change.
            if (m_model->ApplyProfileEvent(uint16_t(code))) {
                RefreshControls();
            }
        },
        Qt::QueuedConnection);
}

// --- settings controls
// ----------------------------------------------------------------------------

void COrvenixKeyboardDevice::ShowSettingsControls() {
    const profile::KeyboardSystemSettings words = m_model->Profile().ReadKeyboardSystemSettings();
    // Buttons missing from the skin are skipped.
    auto check = [this](const QString& name, bool on) {
        if (auto* b = findChild<QAbstractButton*>(name)) {
            b->setChecked(on);
        }
    };
    // PollingRateOption maps the stored word to the option number; the repeat delay uses the same
    // mapping.
    const int rate = session::PollingRateOption(words[session::kbsys::kPollingRate]);
    check(QStringLiteral("polling_rate_option_%1").arg(rate), true);
    check(QStringLiteral("winlockflag_option"), words[session::kbsys::kWinFlag] == 1);
    check(QStringLiteral("wflag_option"), words[session::kbsys::kWFlag] == 1);
    check(QStringLiteral("6flag_option"), words[session::kbsys::kKey6Flag] == 1);
    const int delay = session::PollingRateOption(words[session::kbsys::kRepeatDelay]);
    check(QStringLiteral("repeat_delay_check_%1").arg(delay), true);
    if (auto* label = findChild<QLabel*>(QStringLiteral("repeat_delay_time_label1"))) {
        // Example: delay option 2 shows 2 * 250 + 250 = 750 ms after the text.
        label->setText(Text("Repeat_Delay_Time") +
                       QString::number(delay * kRepeatDelayStepMs + kRepeatDelayStepMs) +
                       QStringLiteral("ms"));
    }
    if (auto* slider = findChild<QSlider*>(QStringLiteral("repeat_rate_slider"))) {
        slider->setValue(words[session::kbsys::kRepeat]);
    }
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("repeat_input_richedit"))) {
        // The repeat input field is emptied and carries its hint as a tool tip.
        edit->clear();
        edit->setToolTip(Text("Repeat_input_text"));
    }
}

bool COrvenixKeyboardDevice::ApplySettingsControl(ui::TNotifyUI& msg) {
    if (msg.pSender == nullptr) {
        return false;
    }
    const QString name = msg.pSender->objectName();
    auto* button = qobject_cast<QAbstractButton*>(msg.pSender);
    // A sender that is not a button counts as unchecked.
    const bool checked = button != nullptr && button->isChecked();
    profile::KeyboardSystemSettings words = m_model->Profile().ReadKeyboardSystemSettings();
    // store writes the word to the profile only when it differs and answers whether it did; that
    // answer is the return value for the keyboard's own settings.
    auto store = [&](size_t word, int value) {
        if (words[word] == uint16_t(value)) {
            return false;
        }
        words[word] = uint16_t(value);
        m_model->Profile().WriteKeyboardSystemSettings(words);
        return true;
    };
    // suffix answers the number after the prefix, or -1: polling_rate_option_3 gives 3, while
    // polling_rate_option_x or another name gives -1.
    auto suffix = [&](const char* prefix) {
        const QString p = QString::fromLatin1(prefix);
        bool ok = false;
        const int n = name.startsWith(p) ? name.mid(p.size()).toInt(&ok) : -1;
        return ok ? n : -1;
    };
    // Only the option being checked counts, so an option losing its check in its group changes
    // nothing.
    if (const int n = suffix("polling_rate_option_"); n >= 0 && checked) {
        return store(session::kbsys::kPollingRate, session::PollingRateOption(n));
    }
    if (name == QLatin1String("winlockflag_option")) {
        return store(session::kbsys::kWinFlag, checked ? 1 : 0);
    }
    if (name == QLatin1String("wflag_option")) {
        return store(session::kbsys::kWFlag, checked ? 1 : 0);
    }
    if (name == QLatin1String("6flag_option")) {
        return store(session::kbsys::kKey6Flag, checked ? 1 : 0);
    }
    // The repeat settings live in the profile only: saved here, nothing for the keyboard.
    if (const int n = suffix("repeat_delay_check_"); n >= 0 && checked) {
        // Saved, and the controls redrawn so the delay label shows the new time; false is returned
        // either way.
        if (store(session::kbsys::kRepeatDelay, session::PollingRateOption(n))) {
            SaveProfile();
            ShowSettingsControls();
        }
        return false;
    }
    if (auto* slider = qobject_cast<QSlider*>(msg.pSender);
        slider != nullptr && name == QLatin1String("repeat_rate_slider")) {
        // The slider's value is stored as it is in the repeat word.
        if (store(session::kbsys::kRepeat, slider->value())) {
            SaveProfile();
        }
        return false;
    }
    // Any other control changes nothing.
    return false;
}

}  // namespace q840::pages

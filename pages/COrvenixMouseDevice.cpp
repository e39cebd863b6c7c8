// The mouse page's exchanges with the mouse (identity, settings block, key table, battery), its
// profile files and the events the mouse sends.

#include "pages/COrvenixMouseDevice.h"

#include <QMetaObject>
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "controls/CDeviceProfileUI.h"
#include "controls/CMpDevicePowerUI.h"
#include "core/base/DebugLine.h"
#include "core/profile/BuiltInEffects.h"
#include "core/profile/CMouseProfiledata.h"
#include "core/profile/JsonAccess.h"
#include "core/profile/JsonFileStore.h"
#include "core/protocol/codecs/DeviceEvents.h"
#include "core/protocol/codecs/MouseDpi.h"
#include "core/session/MouseKeys.h"
#include "core/session/MouseSettings.h"

namespace q840::pages {

namespace {

using Info = protocol::InfoRecord;
using protocol::SettingsBlock;

// The mouse's built-in effects come first in the select-item numbering; custom effects follow.
constexpr int kBuiltInEffects = session::kMouseBuiltInEffects;

std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

}  // namespace

COrvenixMouseDevice::COrvenixMouseDevice(QWidget* parent)
    : COrvenixUSBDevice(parent), m_model(std::make_unique<session::MouseDevice>(Session())) {
    m_model->SetPendingObserver([this] {
        emit pendingWritesChanged();
        UpdateKeyEditorButtons();
    });
    SetProfileData(&m_model->Profile());
}

COrvenixMouseDevice::~COrvenixMouseDevice() {
    // The renderers and the event hooks below run on the page's threads.
    StopThreads();
    SetProfileData(nullptr);
    // The bar outlives the model by a moment (Qt deletes children last): it keeps a list of its
    // own until then.
    if (controls::CDeviceProfileUI* bar = GetProfileBar()) {
        bar->UseList(nullptr);
    }
}

profile::CMouseProfiledata* COrvenixMouseDevice::MouseProfile() const {
    return &m_model->Profile();
}

std::array<uint8_t, SettingsBlock::kSize> COrvenixMouseDevice::GetSettingsCopy() const {
    return m_model->SettingsCopy();
}

int COrvenixMouseDevice::GetDeviceProfileIndex() const {
    return m_model->DeviceProfileIndex();
}

int COrvenixMouseDevice::DpiNumber(int index) const {
    const Info& info = m_model->Info();
    return protocol::DpiIndexToNumber(
        info.sensorId, info.dpiStep, info.dpiBase, index,
        protocol::DpiSliderMaximum(info.sensorId, info.sliderMaxPlus10));
}

int COrvenixMouseDevice::DpiIndex(int number) const {
    const Info& info = m_model->Info();
    return protocol::DpiNumberToIndex(
        info.sensorId, info.dpiStep, info.dpiBase, number,
        protocol::DpiSliderMaximum(info.sensorId, info.sliderMaxPlus10));
}

bool COrvenixMouseDevice::LinkReady() {
    return Session().LinkReady();
}

// --- reading the mouse ------------------------------------------------------------------------

int COrvenixMouseDevice::ReadIdentity() {
    // The model needs the device folder before it reads the key table: the slots it learned from
    // this mouse in an earlier run are kept there, and a key remapped since holds no factory
    // function to be found by.
    LoadProfileFiles();
    session::InfoResult found = session::InfoResult::NoAnswer;
    const int read = m_model->Identify(&found);
    if (found == session::InfoResult::NoAnswer) {
        return 0;
    }
    // Unknown: not a record this program knows how to work with; the session muted the protocol.
    SendInfoValid(found == session::InfoResult::Valid);
    if (read != 1) {
        return 0;
    }
    ApplySliderRanges();
    return 1;
}

int COrvenixMouseDevice::ReadSettingsBlock() {
    SetLightSyncFlag(false);
    if (m_effectCodes.empty()) {
        InitLightPreview();
    }
    const auto previous = m_model->SettingsCopy();
    profile::LightSetting fromMouse;
    if (m_model->ReadSettings(m_effectCodes, &fromMouse) != 1) {
        return 0;
    }
    const auto block = m_model->SettingsCopy();
    const SettingsBlock s = SettingsBlock::Decode(block.data(), block.size());
    const uint8_t effect = fromMouse.effect;
    const profile::LightSetting before = GetLightSettingsRecord();
    const uint8_t oldEffect = before.effect;
    // A first profile that took the whole block of a mouse set up before takes all its light.
    const profile::LightSetting light = m_model->TookWholeBlock()
                                            ? m_model->Profile().GetLightSetting()
                                            : profile::TakeBackFromBlock(before, fromMouse);
    SetLightSettingsRecord(light);
    m_stagedLight = light;
    if (oldEffect != effect || previous[SettingsBlock::kOffEffect] != s.light.effect) {
        ClearPreview();
        SeedLedPattern();
    }
    return 1;
}

void COrvenixMouseDevice::ReadDevice() {
    const bool identified = ReadIdentity() == 1;
    LoadProfile();
    // A change that never reached the mouse wins over what the mouse holds, which may be half
    // old and half new: that area is written, not read. Writing needs the identity just read.
    if (!m_model->Pending().Has(profile::PendingArea::Settings)) {
        ReadSettingsBlock();
    }
    if (identified) {
        WritePendingAreas();
    }
    RefreshControls();
    StartPreview();
}

void COrvenixMouseDevice::RefreshSettings() {
    if (m_model->Pending().Has(profile::PendingArea::Settings)) {
        WritePendingAreas();
    } else {
        ReadSettingsBlock();
    }
    RefreshControls();
}

void COrvenixMouseDevice::ReadBattery() {
    if (GetHiddenFlag()) {
        return;
    }
    std::array<uint8_t, 2> status{};
    if (m_model->ReadBattery(&status) != protocol::kResultOk) {
        return;
    }
    const auto record = protocol::MousePowerRecord(status.data(), OnReceiverChannel());
    if (auto* power = qobject_cast<controls::CMpDevicePowerUI*>(GetBatteryControl())) {
        power->SetPowerInfo(record.data(), int(record.size()));
    }
    SendBatteryRead(record[4]);
}

bool COrvenixMouseDevice::IsWirelessLinkUp() {
    auto& proto = CommandProtocol();
    return proto.IsOpen() && OnReceiverChannel() && LinkReady();
}

// --- writing the mouse ------------------------------------------------------------------------

session::CommitResult COrvenixMouseDevice::CommitChanges(const session::CommitOptions& options) {
    m_lastCommit = m_model->Commit(options);
    UpdateKeyEditorButtons();
    return m_lastCommit;
}

session::CommitResult COrvenixMouseDevice::WriteWholeProfile() {
    m_model->MarkProfile();
    session::CommitOptions options;
    options.saveProfile = false;
    return CommitChanges(options);
}

int COrvenixMouseDevice::WriteSettingsBlock(int profileNumber, int value) {
    if (profileNumber < 0) {
        return 0;
    }
    // The profile is saved first: a change the disk refused does not go to the mouse either.
    m_model->Mark(profile::PendingArea::Settings);
    session::CommitOptions options;
    options.settingsValue = uint8_t(value);
    const session::CommitResult r = CommitChanges(options);
    // A muted protocol keeps this program away from a mouse it does not know: on the cable it
    // appears written; on the receiver it reads as a mouse out of reach.
    if (r.muted) {
        return Session().LinkReady() ? 1 : 0;
    }
    return r.Wrote(profile::PendingArea::Settings) ? 1 : 0;
}

int COrvenixMouseDevice::ApplyKeys(int /*bank*/) {
    m_model->Mark(profile::PendingArea::KeyTable);
    session::CommitOptions options;
    options.saveProfile = false;
    return CommitChanges(options).Wrote(profile::PendingArea::KeyTable) ? 1 : 0;
}

int COrvenixMouseDevice::WritePendingAreas() {
    session::CommitOptions options;
    options.saveProfile = false;
    options.includePending = true;
    CommitChanges(options);
    return m_model->Pending().Any() ? 0 : 1;
}

void COrvenixMouseDevice::DropStaleMacroKeys() {
    if (!m_model->DropStaleMacroKeys()) {
        return;
    }
    for (int i = 0; i < GetKeyButtonCount(); ++i) {
        if (QWidget* button = GetKeyButton(i)) {
            button->update();
        }
    }
    RefreshKeyList();
}

// --- profile ----------------------------------------------------------------------------------

void COrvenixMouseDevice::LoadProfileFiles() {
    m_model->SetFiles(ModelFiles());
}

void COrvenixMouseDevice::LoadProfile() {
    LoadProfileFiles();
    m_model->LoadProfile(GetProfileFileName().isEmpty() ? std::filesystem::path()
                                                        : ToPath(ProfilePath()));
    LoadLightState();
}

void COrvenixMouseDevice::LoadDefaultProfile() {
    LoadProfileFiles();
    if (!GetProfileFileName().isEmpty()) {
        MouseProfile()->SetProfilePath(ToPath(ProfilePath()));
    }
    m_model->LoadFactoryProfile();
    LoadLightState();
    SaveProfile();
    RefreshControls();
}

QString COrvenixMouseDevice::GetProfileName() {
    return ProfileNameIn(*MouseProfile());
}

void COrvenixMouseDevice::SaveProfile() {
    m_model->SaveProfile();
}

void COrvenixMouseDevice::SetLightListIndex(int index) {
    COrvenixUSBDevice::SetLightListIndex(index);
    MouseProfile()->SetDeviceIndex(0);
    MouseProfile()->SetCustomEffectSource(index, kBuiltInEffects);
}

void COrvenixMouseDevice::SetLightSettings(const profile::LightSetting& settings) {
    COrvenixUSBDevice::SetLightSettings(settings);
    MouseProfile()->WriteLightSetting(settings);
}

profile::LightSetting COrvenixMouseDevice::GetLightSettings() {
    return GetLightSettingsRecord();
}

void COrvenixMouseDevice::InitLightPreview() {
    std::vector<int> codes;
    for (const profile::BuiltInEffect& e : LoadBuiltInEffectList()) {
        codes.push_back(e.code);
    }
    const Json::Value& custom = profile::json::Element(
        profile::json::Member(MouseProfile()->GetLightConfig(), "LightInfo"),
        Json::ArrayIndex(GetLightListIndex()));
    LightConfigList(2) = custom.isArray() ? custom : Json::Value(Json::arrayValue);
    m_effectCodes = std::move(codes);

    // The key editor offers the macros by name.
    ReadMacroNames();
}

void COrvenixMouseDevice::ReadMacroNames() {
    using profile::json::Member;
    m_macroNames.clear();
    const Json::Value macros = profile::JsonFileStore().ReadJsonFile(ToPath(MacroListPath()));
    const Json::Value& list = Member(macros, "MacroInfo");
    if (list.isArray()) {
        for (const Json::Value& m : list) {
            m_macroNames << QString::fromStdString(profile::json::String(Member(m, "MacroName")));
        }
    }
}

// --- events -----------------------------------------------------------------------------------

void COrvenixMouseDevice::OnDeviceEvent(int code) {
    // Listener thread: only decide here; the page's state and widgets belong to the UI thread.
    if (!protocol::IsProfileEvent(uint16_t(code)) || !CommandProtocol().IsOpen()) {
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, code] { ApplyProfileEvent(code); }, Qt::QueuedConnection);
}

void COrvenixMouseDevice::ApplyProfileEvent(int code) {
    if (!CommandProtocol().IsOpen()) {
        return;
    }
    m_model->ApplyProfileEvent(uint16_t(code));
    RefreshControls();
}

void COrvenixMouseDevice::OnKeyPressEvent() {
    if (GetLightSettingsRecord().effect != 7) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(LedLock());
    const int count = GetLedCount();
    for (int led = 0; led < count; ++led) {
        // xorshift: cheap and good enough for colours.
        m_randomState ^= m_randomState << 13;
        m_randomState ^= m_randomState >> 17;
        m_randomState ^= m_randomState << 5;
        m_reactiveHues[size_t(led)] = uint8_t(m_randomState % kWheelSteps);
        StartLedRise(led);
    }
}

}  // namespace q840::pages

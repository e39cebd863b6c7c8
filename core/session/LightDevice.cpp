/*
 * Handles the mouse pad and headset on the session's command protocol: the profile, the kept short
 * settings block, the headset battery and LED frames. ReadSettings fills the block under
 * m_blockMutex; PutLight and LightOfBlock edit and read it, and WriteSettings sends it back to the
 * address it came from. SendLedFrame may run on another thread: an atomic flag lets one frame
 * through at a time, and m_frameMutex guards the last frame it shares with ResendNextFrame. Forget
 * clears the block and the battery reading and makes the next frame go whole.
 */
#include "core/session/LightDevice.h"

#include <algorithm>

#include "core/base/DebugLine.h"
#include "core/catalogue/Catalogue.h"
#include "core/profile/CVa6533Profiledata.h"

namespace q840::session {

namespace fs = std::filesystem;
using protocol::ShortSettingsBlock;

namespace {

constexpr int kHeadsetStatusBytes = 6;
constexpr size_t kOffPowerChannel = 3;

// The headset gets the profile type that carries audio settings; any other type code gets the
// basic one.
std::unique_ptr<profile::CBasicProfiledata> MakeProfile(int typeCode) {
    if (typeCode == catalogue::kTypeHeadset) {
        return std::make_unique<profile::CVa6533Profiledata>();
    }
    return std::make_unique<profile::CBasicProfiledata>();
}

}  // namespace

LightDevice::LightDevice(DeviceSession& session, int typeCode)
    : m_session(session), m_typeCode(typeCode), m_profile(MakeProfile(typeCode)) {}

// --- files and profile ------------------------------------------------------------------------

void LightDevice::SetFiles(const LightDeviceFiles& files) {
    m_files = files;
    m_profile->SetDefaultProfilePath(files.factoryProfile);
    m_profile->SetDeviceIndex(0);
    m_profile->SetLightConfigPath(files.lightConfig);
}

void LightDevice::LoadProfile(const fs::path& profilePath) {
    if (profilePath.empty()) {
        m_profile->LoadDeviceNode(m_files.factoryProfile);
    } else {
        m_profile->SetProfilePath(profilePath);
        m_profile->LoadDeviceNode(profilePath);
    }
    // The lighting is read only once both the device node and the light configuration are loaded.
    m_profile->LoadLightConfig(m_files.lightConfig);
    m_profile->ReadLightSetting();
    m_profile->ReadLightList();
}

bool LightDevice::SaveProfile() {
    // Without a profile path there is no file to save to, and this counts as success.
    if (m_profile->GetProfilePath().empty()) {
        return true;
    }
    if (!m_profile->SaveCurrent()) {
        DebugLine("配置文件保存失败");
        return false;
    }
    return true;
}

// --- the device ---------------------------------------------------------------------------------

int LightDevice::PeekInfo() {
    if (!m_session.CommandProtocol().IsOpen()) {
        return protocol::kResultNoReply;
    }
    protocol::InfoRecord info;
    // The record is read and discarded; only the result code reaches the caller.
    return m_session.PeekInfoRecord(info);
}

int LightDevice::ReadSettings(const std::vector<int>& effectCodes) {
    protocol::CDeviceProtocol& p = m_session.CommandProtocol();
    if (!p.IsOpen()) {
        return protocol::kResultNoReply;
    }
    uint8_t index = 0;
    // The index at address 0 picks the block's address; if reading it fails, the block is not read
    // at all.
    int result = p.ReadSettings(&index, 1, 0);
    std::array<uint8_t, ShortSettingsBlock::kReadLength> read{};
    if (result == protocol::kResultOk) {
        result = p.ReadSettings(read.data(), ShortSettingsBlock::kReadLength,
                                ShortSettingsBlock::ReadAddress(index));
    }
    // Returning before the lock leaves m_block and m_hasBlock exactly as they were.
    if (result != protocol::kResultOk) {
        DebugLine("灯光设备设置读取失败：%d", result);
        return result;
    }
    std::lock_guard<std::mutex> lock(m_blockMutex);
    m_block = ShortSettingsBlock::FromDevice(read.data(), read.size(), index, effectCodes);
    m_hasBlock = true;
    return result;
}

bool LightDevice::HasBlock() const {
    std::lock_guard<std::mutex> lock(m_blockMutex);
    return m_hasBlock;
}

LightDevice::Block LightDevice::SettingsCopy() const {
    std::lock_guard<std::mutex> lock(m_blockMutex);
    return m_block.bytes;
}

int LightDevice::DeviceProfileIndex() const {
    std::lock_guard<std::mutex> lock(m_blockMutex);
    return m_block.bytes[ShortSettingsBlock::kOffProfileIndex];
}

// Only the lighting bytes change; the profile index and the bytes the program does not interpret
// stay as read.
void LightDevice::PutLight(const profile::LightSetting& light) {
    std::lock_guard<std::mutex> lock(m_blockMutex);
    auto& b = m_block.bytes;
    b[ShortSettingsBlock::kOffEffect] = light.effect;
    b[ShortSettingsBlock::kOffBrightness] = light.brightness;
    b[ShortSettingsBlock::kOffSpeed] = light.speed;
    b[ShortSettingsBlock::kOffMultiColour] = light.multiColour;
    b[ShortSettingsBlock::kOffRed] = light.red;
    b[ShortSettingsBlock::kOffGreen] = light.green;
    b[ShortSettingsBlock::kOffBlue] = light.blue;
}

profile::LightSetting LightDevice::LightOfBlock() const {
    std::lock_guard<std::mutex> lock(m_blockMutex);
    const auto& b = m_block.bytes;
    profile::LightSetting light;
    light.effect = b[ShortSettingsBlock::kOffEffect];
    light.brightness = b[ShortSettingsBlock::kOffBrightness];
    light.speed = b[ShortSettingsBlock::kOffSpeed];
    light.multiColour = b[ShortSettingsBlock::kOffMultiColour];
    light.red = b[ShortSettingsBlock::kOffRed];
    light.green = b[ShortSettingsBlock::kOffGreen];
    light.blue = b[ShortSettingsBlock::kOffBlue];
    return light;
}

int LightDevice::WriteSettings(const std::vector<int>& effectCodes) {
    protocol::CDeviceProtocol& p = m_session.CommandProtocol();
    if (!p.IsOpen()) {
        return protocol::kResultNoReply;
    }
    // The bytes and address are copied under the lock, which is released before any transfer, so
    // readers of the block are not held up by the device.
    std::array<uint8_t, ShortSettingsBlock::kSize> out{};
    int address = 0;
    {
        std::lock_guard<std::mutex> lock(m_blockMutex);
        out = m_block.ToDevice(effectCodes);
        address =
            ShortSettingsBlock::WriteAddress(m_block.bytes[ShortSettingsBlock::kOffProfileIndex]);
    }
    // Every answer counts: a device pulled out in the middle shows only in them.
    int result = p.Begin();
    if (result == protocol::kResultOk) {
        result = p.WriteSettings(out.data(), int(out.size()), address);
    }
    // End is sent even after a failed Begin or write; the first failing code is returned,
    // otherwise End's.
    const int end = p.End();
    return result == protocol::kResultOk ? end : result;
}

void LightDevice::Forget() {
    {
        std::lock_guard<std::mutex> lock(m_blockMutex);
        m_hasBlock = false;
    }
    // -1 means no reading is held.
    m_batteryPercent = -1;
    ResendNextFrame();
}

// --- the headset --------------------------------------------------------------------------------

int LightDevice::ReadBattery(HeadsetPowerRecord& record) {
    protocol::CDeviceProtocol& p = m_session.CommandProtocol();
    if (!p.IsOpen()) {
        return protocol::kResultNoReply;
    }
    HeadsetPowerRecord status{};
    const int result = p.ReadStatus(status.data(), kHeadsetStatusBytes, 0);
    if (result != protocol::kResultOk) {
        return result;
    }
    // Byte 3 of the status is replaced by the channel: 1 on the receiver, 0 otherwise.
    status[kOffPowerChannel] = m_session.OnReceiverChannel() ? 1 : 0;
    record = status;
    m_batteryPercent = status[0];
    return result;
}

int LightDevice::SendLedFrame(const LedBytes& leds) {
    // One frame at a time: the kernel may hold a control transfer for seconds, and frames that
    // come meanwhile are stale by the time it is through.
    if (m_sending.exchange(true)) {
        m_framesDropped.fetch_add(1);
        return 0;
    }
    const Frame frame = protocol::BuildHeadsetLedFrame(leds);
    {
        std::lock_guard<std::mutex> lock(m_frameMutex);
        // A frame equal to the last one sent whole is skipped, and the flag is cleared before
        // returning so later frames can pass.
        if (m_lastFrameValid && frame == m_lastFrame) {
            m_framesSkipped.fetch_add(1);
            m_sending.store(false);
            return 0;
        }
    }
    hid::CHidDevice& channel = m_session.CommandProtocol().PrimaryChannel();
    int sent = 0;
    bool whole = true;
    for (const protocol::HeadsetLedReport& report : frame) {
        // A failed report does not stop the loop; the remaining reports still go.
        if (channel.SetOutputReport(report.data(), report.size())) {
            ++sent;
        } else {
            whole = false;
            m_reportsFailed.fetch_add(1);
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_frameMutex);
        m_lastFrame = frame;
        // The frame is remembered as held only when every report went, so an identical frame after
        // a partial one is sent again.
        m_lastFrameValid = whole;
    }
    m_framesSent.fetch_add(1);
    m_sending.store(false);
    return sent;
}

void LightDevice::ResendNextFrame() {
    std::lock_guard<std::mutex> lock(m_frameMutex);
    // With no valid last frame, the next comparison in SendLedFrame fails and every report is
    // sent.
    m_lastFrameValid = false;
}

}  // namespace q840::session

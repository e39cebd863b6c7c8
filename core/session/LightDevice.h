#pragma once

// A lit device without keys, as the program knows it without any user interface: the mouse pad
// and the headset. What it holds is small: a 21-byte settings block (profile index, lighting and
// bytes the program does not interpret), the profile's lighting and, for the headset, the
// battery and the LED frames that paint its 13 LEDs from the program's preview.
//
// Settings area: byte 0 is the device's current profile index; a profile's block is read as 45
// bytes at index x 25, of which the first 21 are kept. The block goes back to the same address,
// so what the device holds for that profile is what it gets back. On the device byte 1 is an
// effect code and byte 3 is 4 - speed; in the kept block byte 1 is the effect's position in the
// effect code list and byte 3 the speed. Byte 4 and bytes 9-20 go back exactly as read.
//
// Threads: everything runs on the caller's thread. SendLedFrame may run on another thread than
// the rest (the preview thread): it touches only the command interface's handle and its own
// counters. The kept block is guarded by a lock (a listener may ask for it).

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "core/profile/CBasicProfiledata.h"
#include "core/protocol/codecs/HeadsetLedReport.h"
#include "core/protocol/codecs/ShortSettingsBlock.h"
#include "core/session/DeviceFiles.h"
#include "core/session/DeviceSession.h"

namespace q840::session {

// The device's files: its folder, the factory profile and the light configuration.
using LightDeviceFiles = DeviceFiles;

// The headset's battery record for the power panel: percentage, charge state, 0, the channel
// (1 receiver, 0 primary), status byte 4, status byte 5.
using HeadsetPowerRecord = std::array<uint8_t, 6>;

class LightDevice {
public:
    using Block = std::array<uint8_t, protocol::ShortSettingsBlock::kSize>;
    using LedBytes = std::array<uint8_t, protocol::kHeadsetLeds * 4>;
    using Frame = std::array<protocol::HeadsetLedReport, protocol::kHeadsetFrameReports>;

    // `typeCode`: 3 the mouse pad, 7 the headset (its profile data carries the audio settings).
    LightDevice(DeviceSession& session, int typeCode);
    LightDevice(const LightDevice&) = delete;
    LightDevice& operator=(const LightDevice&) = delete;

    DeviceSession& Session() { return m_session; }
    int TypeCode() const { return m_typeCode; }

    // --- files and profile ----------------------------------------------------------------------
    void SetFiles(const LightDeviceFiles& files);
    const LightDeviceFiles& Files() const { return m_files; }
    // Loads the profile file (empty path: the factory profile, kept nowhere) and its lighting.
    void LoadProfile(const std::filesystem::path& profilePath);
    bool SaveProfile();
    profile::CBasicProfiledata& Profile() { return *m_profile; }
    const profile::CBasicProfiledata& Profile() const { return *m_profile; }

    // --- the device -----------------------------------------------------------------------------
    // Begin, the information record and End; the record is not checked (these devices carry
    // none the program works with) and changes nothing. The protocol's result code.
    int PeekInfo();
    // The profile index at address 0, then 45 bytes at index x 25; the first 21 are kept with
    // byte 0 = the index, byte 1 as the effect's position in `effectCodes` (unchanged when the
    // code is none of them) and byte 3 as the speed. A read that fails keeps the block as it was,
    // so a later write cannot put zeros over what the device holds. The protocol's result code.
    int ReadSettings(const std::vector<int>& effectCodes);
    // Whether a block was read from the device since it arrived.
    bool HasBlock() const;
    Block SettingsCopy() const;
    int DeviceProfileIndex() const;
    // The lighting into bytes 1, 2, 3 and 5-8 of the kept block (the effect as its position).
    void PutLight(const profile::LightSetting& light);
    // The lighting bytes of the kept block.
    profile::LightSetting LightOfBlock() const;
    // Begin, the kept block at the address it was read from (index x 25) with byte 1 as the
    // effect code and byte 3 as 4 - speed, End. The protocol's result code: kResultOk only when
    // every step was answered.
    int WriteSettings(const std::vector<int>& effectCodes);
    // The device left: what it told belongs to it.
    void Forget();

    // --- the headset ----------------------------------------------------------------------------
    // ReadStatus of 6 bytes at address 0, as the power panel's record (byte 3 the channel).
    // Nothing from a closed protocol. The result code; `record` is set only on success.
    int ReadBattery(HeadsetPowerRecord& record);
    int BatteryPercent() const { return m_batteryPercent; }

    // One frame of the 13 LEDs (4 bytes each: red, green, blue, level) as twelve output reports
    // on the command interface, unless it is the frame the headset took last. A report that
    // fails is not sent again; the next frame sends all twelve again, so a frame cut short is
    // repaired by the next one rather than by a storm of retries. Returns the reports sent
    // (0 when nothing needed sending, or a frame is on its way already from another thread).
    int SendLedFrame(const LedBytes& leds);
    // Forget the last frame: the next one goes whole (the headset came back, or light control
    // changed hands).
    void ResendNextFrame();
    // Counters for measurements and tests.
    uint64_t FramesSent() const { return m_framesSent.load(); }
    uint64_t FramesSkipped() const { return m_framesSkipped.load(); }
    uint64_t FramesDropped() const { return m_framesDropped.load(); }
    uint64_t ReportsFailed() const { return m_reportsFailed.load(); }

private:
    DeviceSession& m_session;
    const int m_typeCode;
    LightDeviceFiles m_files;
    std::unique_ptr<profile::CBasicProfiledata> m_profile;

    mutable std::mutex m_blockMutex;
    protocol::ShortSettingsBlock m_block;
    bool m_hasBlock = false;
    int m_batteryPercent = -1;

    std::atomic<bool> m_sending{false};
    std::mutex m_frameMutex;  // the last frame, between the sender and ResendNextFrame
    Frame m_lastFrame{};
    bool m_lastFrameValid = false;
    std::atomic<uint64_t> m_framesSent{0};
    std::atomic<uint64_t> m_framesSkipped{0};
    std::atomic<uint64_t> m_framesDropped{0};
    std::atomic<uint64_t> m_reportsFailed{0};
};

}  // namespace q840::session

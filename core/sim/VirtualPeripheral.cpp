/*
 * Simulates the device end of the command protocol. Answer checks a 64-byte command's checksum,
 * lets Region map its code to one of the peripheral's memory areas, and copies bytes between that
 * area and the reply, ending with a status byte. Tests seed and inspect the same memory through
 * the getters and setters, which copy whole vectors under the one mutex that Answer also holds.
 * RaiseEvent and the profile switches change the settings first and then push event codes out
 * through the VirtualHidDevice links attached to the peripheral, which it holds only weakly.
 */
#include "core/sim/VirtualPeripheral.h"

#include <algorithm>
#include <cstring>

#include "core/sim/VirtualHidDevice.h"

namespace q840::sim {

namespace {

// Offsets inside a command or reply report.
constexpr size_t kOffReportId = 0;
// Bytes 1 and 2 carry the checksum low byte first. The reply's status sits at byte 7 and the
// payload starts at byte 8, which leaves the 56 payload bytes of kMaxPayload in a 64-byte report.
constexpr size_t kOffChecksumLow = 1;
constexpr size_t kOffChecksumHigh = 2;
constexpr size_t kOffCode = 3;
constexpr size_t kOffLength = 4;
constexpr size_t kOffAddressLow = 5;
constexpr size_t kOffAddressHigh = 6;
constexpr size_t kOffStatus = 7;
constexpr size_t kOffPayload = 8;
constexpr size_t kReportSize = 64;

// 255 x 128 = 32640 is the most that information byte 6 can announce, because the byte counts in
// units of 128. The buffer is always this big; only the announced part can be used.
constexpr size_t kMacroAreaMax = 255 * 128;
constexpr size_t kInfoMacroCapacity = 6;  // information byte: macro area size / 128

// Charge state byte of the status record: 0 full on power, 1 charging, 2 on battery.
constexpr uint8_t kChargeFull = 0;
constexpr uint8_t kChargeCharging = 1;
constexpr uint8_t kChargeBattery = 2;

}  // namespace

// The sum leaves out the report ID and the two checksum bytes. Sixty-one bytes of at most 255 each
// add up to no more than 15555, so the mask never drops a carry.
uint16_t ReportChecksum(const uint8_t* report64) {
    uint32_t sum = 0;
    for (size_t i = kOffCode; i < kReportSize; ++i) {
        sum += report64[i];
    }
    return static_cast<uint16_t>(sum & 0xFFFF);
}

// Every area starts zero-filled at a fixed size. Information byte 6 starts at 0, so macro writes
// are refused until the information record announces some capacity.
VirtualPeripheral::VirtualPeripheral(PeripheralKind kind)
    : m_kind(kind),
      m_info(kInfoSize, 0),
      m_settings(kSettingsSize, 0),
      m_keyTable(kKeyTableSize, 0),
      m_banked(kBankedSize, 0),
      m_colourSlots(kKeyTableSize, 0),
      m_light(kLightSize, 0),
      m_macro(kMacroAreaMax, 0),
      m_shoot(kShootAreaSize, 0) {}

// The read and write codes of one area share a vector. A code with no area returns null and leaves
// *limit untouched.
std::vector<uint8_t>* VirtualPeripheral::Region(uint8_t code, size_t* limit) {
    std::vector<uint8_t>* region = nullptr;
    switch (code) {
        case cmd::kReadInfo:
        case cmd::kWriteInfo:
            region = &m_info;
            break;
        case cmd::kReadSettings:
        case cmd::kWriteSettings:
            region = &m_settings;
            break;
        case cmd::kReadKeyTable:
        case cmd::kWriteKeyTable:
            region = &m_keyTable;
            break;
        case cmd::kReadBanked:
        case cmd::kWriteBanked:
            region = &m_banked;
            break;
        case cmd::kReadColourSlots:
            region = m_kind == PeripheralKind::Keyboard ? &m_colourSlots : &m_banked;
            break;
        case cmd::kStreamLight:
            region = &m_light;
            break;
        case cmd::kWriteMacroArea:
            region = &m_macro;
            break;
        case cmd::kWriteShootArea:
            region = &m_shoot;
            break;
        default:
            return nullptr;
    }
    *limit = region->size();
    // Example: information byte 6 = 4 allows 4 x 128 = 512 bytes, so a macro write at address 500
    // with length 20 is refused.
    if (region == &m_macro) {
        // The mouse only has the memory its information record announces.
        *limit = std::min<size_t>(m_macro.size(), size_t(m_info[kInfoMacroCapacity]) * 128);
    }
    return region;
}

// The echoed header fields are filled before the checksum test, so even a refused command gets a
// reply with its code, length and address. The reply's checksum bytes stay zero.
void VirtualPeripheral::Answer(const uint8_t* command, uint8_t* reply, bool viaReceiver) {
    std::memset(reply, 0, kReportSize);
    reply[kOffReportId] = command[kOffReportId];
    reply[kOffCode] = command[kOffCode];
    reply[kOffLength] = command[kOffLength];
    reply[kOffAddressLow] = command[kOffAddressLow];
    reply[kOffAddressHigh] = command[kOffAddressHigh];

    // The lock is held through the whole switch, because Region and every area it returns must
    // only be touched under it.
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_stats.commands;
    // A mismatch is counted and refused with 0xFF before any memory is read or written.
    const uint16_t sent = command[kOffChecksumLow] | (command[kOffChecksumHigh] << 8);
    if (sent != ReportChecksum(command)) {
        ++m_stats.badChecksums;
        reply[kOffStatus] = kStatusBadRequest;
        return;
    }

    const uint8_t code = command[kOffCode];
    const size_t length = command[kOffLength];
    // The address is 16 bits, low byte first, and the length is one byte of up to 255, so each
    // case checks both values against its limit.
    const size_t address = command[kOffAddressLow] | (command[kOffAddressHigh] << 8);
    uint8_t status = kStatusOk;

    switch (code) {
        case cmd::kBegin:
            ++m_stats.begins;
            break;
        case cmd::kEnd:
            ++m_stats.ends;
            break;
        case cmd::kLinkCheck:
            // The peripheral answers the link check itself, with payload byte 0xFF and status OK.
            reply[kOffPayload] = 0xFF;
            break;
        case cmd::kLightControl:
            m_lightControl = true;
            break;
        case cmd::kReadStatus: {
            ++m_stats.statusReads;
            uint8_t record[kStatusSize] = {};
            record[0] = m_batteryLevel;
            // Over the receiver the charge state is always battery. By cable it is full only at
            // level 100 when not charging: level 100 while charging gives 1, and level 80 gives 1
            // as well.
            record[1] = viaReceiver ? kChargeBattery
                                    : (m_batteryLevel >= 100 && !m_charging ? kChargeFull
                                                                            : kChargeCharging);
            // Example: address 50 with length 8 ends at 58, past the 56-byte record, so the reply
            // is 0xFF.
            if (length > kMaxPayload || address + length > kStatusSize) {
                status = kStatusBadRequest;
            } else {
                std::memcpy(reply + kOffPayload, record + address, length);
            }
            break;
        }
        case cmd::kReadInfo:
        case cmd::kReadSettings:
        case cmd::kReadKeyTable:
        case cmd::kReadBanked:
        case cmd::kReadColourSlots: {
            size_t limit = 0;
            // Region cannot return null here, because each of these codes has its own case there.
            std::vector<uint8_t>* region = Region(code, &limit);
            if (length > kMaxPayload || address + length > limit) {
                status = kStatusBadRequest;
            } else {
                std::memcpy(reply + kOffPayload, region->data() + address, length);
            }
            break;
        }
        case cmd::kWriteInfo:
        case cmd::kWriteSettings:
        case cmd::kWriteKeyTable:
        case cmd::kWriteBanked:
        case cmd::kStreamLight:
        case cmd::kWriteMacroArea:
        case cmd::kWriteShootArea: {
            size_t limit = 0;
            std::vector<uint8_t>* region = Region(code, &limit);
            // The same bounds rule as for reads. For the macro area the limit is the announced
            // capacity rather than the buffer size.
            if (length > kMaxPayload || address + length > limit) {
                status = kStatusBadRequest;
            } else {
                std::memcpy(region->data() + address, command + kOffPayload, length);
                if (code == cmd::kWriteInfo) {
                    ++m_stats.infoWrites;
                }
                if (code == cmd::kStreamLight) {
                    ++m_lightPackets;
                }
            }
            break;
        }
        default:
            // Any code not listed gets 0xFE, and memory stays unchanged.
            status = kStatusUnsupported;
            break;
    }
    reply[kOffStatus] = status;
}

std::vector<uint8_t> VirtualPeripheral::Info() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_info;
}

namespace {
// The area is zeroed first, so shorter input leaves the tail at zero. Longer input is cut to the
// area's size, and the area's size never changes.
void CopyInto(std::vector<uint8_t>& region, const std::vector<uint8_t>& bytes) {
    std::fill(region.begin(), region.end(), 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), region.size()), region.begin());
}
}  // namespace

void VirtualPeripheral::SetInfo(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CopyInto(m_info, bytes);
}

std::vector<uint8_t> VirtualPeripheral::Settings() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings;
}

void VirtualPeripheral::SetSettings(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CopyInto(m_settings, bytes);
}

std::vector<uint8_t> VirtualPeripheral::KeyTable() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_keyTable;
}

void VirtualPeripheral::SetKeyTable(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CopyInto(m_keyTable, bytes);
}

std::vector<uint8_t> VirtualPeripheral::MacroArea() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The same capacity rule as Region: with information byte 6 at 0 the result is empty.
    const size_t capacity =
        std::min<size_t>(m_macro.size(), size_t(m_info[kInfoMacroCapacity]) * 128);
    return std::vector<uint8_t>(m_macro.begin(), m_macro.begin() + capacity);
}

void VirtualPeripheral::SetMacroArea(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // This fills the whole 32640-byte buffer whatever the capacity is. MacroArea shows only the
    // announced part.
    CopyInto(m_macro, bytes);
}

std::vector<uint8_t> VirtualPeripheral::ShootArea() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shoot;
}

void VirtualPeripheral::SetShootArea(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CopyInto(m_shoot, bytes);
}

std::vector<uint8_t> VirtualPeripheral::ColourSlots() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_colourSlots;
}

void VirtualPeripheral::SetColourSlots(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CopyInto(m_colourSlots, bytes);
}

std::vector<uint8_t> VirtualPeripheral::Banked() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_banked;
}

void VirtualPeripheral::SetBanked(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CopyInto(m_banked, bytes);
}

std::vector<uint8_t> VirtualPeripheral::LightFrame() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_light;
}

int VirtualPeripheral::LightPackets() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lightPackets;
}

std::vector<std::vector<uint8_t>> VirtualPeripheral::LedReports() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ledReports;
}

bool VirtualPeripheral::LightControlOn() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lightControl;
}

uint8_t VirtualPeripheral::BatteryLevel() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_batteryLevel;
}

bool VirtualPeripheral::Charging() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_charging;
}

void VirtualPeripheral::SetBattery(uint8_t level, bool charging) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Levels above 100 are clamped, so 150 becomes 100 and can count as full in the charge state.
    m_batteryLevel = std::min<uint8_t>(level, 100);
    m_charging = charging;
}

void VirtualPeripheral::SetLinkUp(bool up) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_linkUp = up;
}

bool VirtualPeripheral::LinkUp() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_linkUp;
}

void VirtualPeripheral::SetAsleep(bool asleep) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_asleep = asleep;
}

bool VirtualPeripheral::Asleep() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_asleep;
}

bool VirtualPeripheral::Reachable() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_linkUp && !m_asleep;
}

VirtualPeripheral::Stats VirtualPeripheral::GetStats() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stats;
}

void VirtualPeripheral::AttachLink(const std::shared_ptr<VirtualHidDevice>& link) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The link is stored as a weak pointer, so the peripheral does not keep its devices alive.
    m_links.push_back(link);
}

// The live links are collected under the peripheral's lock, and SendEvent is called after it is
// released, so the device's lock is never taken while this one is held. Receiver links are skipped
// when the radio is down or the peripheral is asleep; other links always get the event. Expired
// links are skipped but never removed.
void VirtualPeripheral::RaiseEvent(uint16_t code) {
    std::vector<std::shared_ptr<VirtualHidDevice>> links;
    bool reachable = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        reachable = m_linkUp && !m_asleep;
        for (auto& weak : m_links) {
            if (auto link = weak.lock()) {
                links.push_back(link);
            }
        }
    }
    for (auto& link : links) {
        if (link->IsReceiver() && !reachable) {
            continue;
        }
        link->SendEvent(code);
    }
}

void VirtualPeripheral::SwitchProfile(uint8_t profile) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Byte 0 of the settings block holds the active profile. Only the low nibble is used, so
        // profile 3 raises event 0x1003.
        m_settings[0] = profile & 0x0F;
    }
    RaiseEvent(static_cast<uint16_t>(0x1000 | (profile & 0x0F)));
}

void VirtualPeripheral::SwitchProfileAndDpiStage(uint8_t profile, uint8_t stage) {
    constexpr size_t kActiveStage = 12;  // settings block byte: active DPI stage
    constexpr size_t kKeyboardStage = 17;  // keyboard window byte carrying the stage
    constexpr size_t kKeyboardWindowStep = 25;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Example: profile 2, stage 5 writes mouse byte 2 x 128 + 12 = 268 or keyboard byte 2 x 25
        // + 17 = 67, and raises 0x1100 | 0x50 | 0x02 = 0x1152. Profile 15 reaches byte 1932 at
        // most, still inside the 2048-byte block.
        m_settings[0] = profile & 0x0F;
        if (m_kind == PeripheralKind::Keyboard) {
            m_settings[size_t(profile & 0x0F) * kKeyboardWindowStep + kKeyboardStage] = stage & 0x0F;
        } else {
            m_settings[size_t(profile & 0x0F) * 128 + kActiveStage] = stage & 0x0F;
        }
    }
    RaiseEvent(static_cast<uint16_t>(0x1100 | ((stage & 0x0F) << 4) | (profile & 0x0F)));
}

void VirtualPeripheral::OnSetOutputReport(const uint8_t* bytes, size_t length) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ledReports.emplace_back(bytes, bytes + length);
    // Only the newest 256 reports are kept: the 257th report drops the oldest one.
    constexpr size_t kKeep = 256;
    if (m_ledReports.size() > kKeep) {
        m_ledReports.erase(m_ledReports.begin(), m_ledReports.end() - kKeep);
    }
}

}  // namespace q840::sim

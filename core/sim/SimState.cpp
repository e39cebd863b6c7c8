/*
 * Saves and restores the virtual bus's peripherals as a JSON state file. StateToJson writes one
 * section for each peripheral the bus holds, with information fields, key assignments, memory
 * areas as hex blocks, battery and plug flags. StateFromJson applies only the members that are
 * present and well typed, keeps everything else as it is, and plugs or unplugs devices by channel.
 * SaveState writes through a temporary file. LoadState leaves the bus untouched when the file is
 * missing or is not a JSON object. BytesToHex and HexToBytes are the byte-text encoding used
 * throughout.
 */
#include "core/sim/SimState.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/base/DebugLine.h"
#include "core/base/HexDigit.h"
#include "core/sim/DemoDevices.h"
#include "core/sim/VirtualBus.h"

namespace q840::sim {

namespace {

// Layout of the information record as read here: 34 bytes saved raw. The signature is 16-bit
// little-endian at 0 and the sensor at 9. Key slot count, macro capacity and state are single
// bytes at 5, 6 and 7.
constexpr size_t kInfoRecordSize = 34;
constexpr size_t kInfoKeySlots = 5;
constexpr size_t kInfoMacroCapacity = 6;
constexpr size_t kInfoState = 7;
constexpr size_t kInfoSensorLow = 9;
// Memory areas are stored as one hex string per 128-byte block.
constexpr size_t kBlockSize = 128;

// Writes the low 16 bits as "0x" and four uppercase digits, e.g. 0x55AA; seven characters plus the
// terminator fit the buffer.
std::string Hex16(unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%04X", value & 0xFFFF);
    return buffer;
}

// The same for 24 bits with six digits, as key assignments use, e.g. 0x02001A.
std::string Hex24(unsigned value) {
    char buffer[12];
    std::snprintf(buffer, sizeof buffer, "0x%06X", value & 0xFFFFFF);
    return buffer;
}

// Accepts a number or a "0x..." / decimal string; false when neither.
bool ReadNumber(const Json::Value& v, unsigned& out) {
    // A JSON unsigned number is taken as it is. A string goes through strtoul with base 0, so
    // "0x10", "16" and "020" all read as 16. The string must be non-empty and fully consumed. On
    // false, `out` is left unchanged, and the battery level relies on that to keep its default.
    if (v.isUInt()) {
        out = v.asUInt();
        return true;
    }
    if (v.isString()) {
        const std::string s = v.asString();
        char* end = nullptr;
        const unsigned long n = std::strtoul(s.c_str(), &end, 0);
        if (!s.empty() && end && *end == '\0') {
            out = static_cast<unsigned>(n);
            return true;
        }
    }
    return false;
}

// Length of bytes[from, from + length) once trailing zeros are dropped; the caller keeps that
// range inside `bytes`. Example: 01 00 02 00 00 gives 3.
size_t TrimmedLength(const std::vector<uint8_t>& bytes, size_t from, size_t length) {
    size_t n = length;
    while (n > 0 && bytes[from + n - 1] == 0) {
        --n;
    }
    return n;
}

// Each block loses its trailing zeros, and all-zero blocks after the last non-empty one are left
// out. Zero blocks before it stay as empty strings so later blocks keep their positions. Example:
// a 384-byte area with data only in block 1 gives ["", "<block 1 bytes>"].
Json::Value Blocks(const std::vector<uint8_t>& area) {
    Json::Value blocks(Json::arrayValue);
    size_t last = 0;  // number of blocks up to the last non-empty one
    for (size_t b = 0; b * kBlockSize < area.size(); ++b) {
        if (TrimmedLength(area, b * kBlockSize, kBlockSize)) {
            last = b + 1;
        }
    }
    for (size_t b = 0; b < last; ++b) {
        const size_t n = TrimmedLength(area, b * kBlockSize, kBlockSize);
        blocks.append(BytesToHex(area.data() + b * kBlockSize, n));
    }
    return blocks;
}

std::vector<uint8_t> FromBlocks(const Json::Value& blocks) {
    std::vector<uint8_t> area;
    for (Json::ArrayIndex b = 0; b < blocks.size(); ++b) {
        // A block that is not text (a hand-edited file) reads as an empty block, so the blocks
        // after it keep their addresses.
        std::vector<uint8_t> block =
            blocks[b].isString() ? HexToBytes(blocks[b].asString()) : std::vector<uint8_t>();
        // Padding restores the trailing zeros that Blocks dropped, and a block longer than 128
        // bytes is cut to 128. So the area is always 128 × the number of blocks.
        block.resize(kBlockSize, 0);
        area.insert(area.end(), block.begin(), block.end());
    }
    return area;
}

Json::Value PeripheralToJson(const VirtualPeripheral& p, bool withKeys) {
    Json::Value out(Json::objectValue);
    // Expects Info() to hold at least 34 bytes, since bytes up to index 33 are read.
    const std::vector<uint8_t> info = p.Info();
    Json::Value information(Json::objectValue);
    information["signature"] = Hex16(info[0] | (info[1] << 8));
    information["state"] = info[kInfoState];
    information["sensor"] = Hex16(info[kInfoSensorLow] | (info[kInfoSensorLow + 1] << 8));
    information["keySlots"] = info[kInfoKeySlots];
    information["macroCapacity"] = info[kInfoMacroCapacity];
    information["bytes"] = BytesToHex(info.data(), kInfoRecordSize);
    out["information"] = information;
    if (withKeys) {
        const std::vector<uint8_t> keys = p.KeyTable();
        Json::Value assignments(Json::arrayValue);
        // Three bytes per slot, read big-endian. The count is limited both by the record's key
        // slot count and by the table size. Example: bytes 02 00 1A give "0x02001A".
        for (size_t slot = 0; slot < info[kInfoKeySlots] && slot * 3 + 2 < keys.size(); ++slot) {
            assignments.append(
                Hex24((keys[slot * 3] << 16) | (keys[slot * 3 + 1] << 8) | keys[slot * 3 + 2]));
        }
        out["keyAssignments"] = assignments;
    }
    out["settings"] = Blocks(p.Settings());
    const std::vector<uint8_t> macro = p.MacroArea();
    // The macro and shoot areas are written only when some byte is non-zero, while settings are
    // always written.
    if (TrimmedLength(macro, 0, macro.size())) {
        out["macroArea"] = Blocks(macro);
    }
    const std::vector<uint8_t> shoot = p.ShootArea();
    if (TrimmedLength(shoot, 0, shoot.size())) {
        out["shootArea"] = Blocks(shoot);
    }
    Json::Value battery(Json::objectValue);
    battery["level"] = p.BatteryLevel();
    battery["charging"] = p.Charging();
    out["battery"] = battery;
    return out;
}

// Members that are missing or of the wrong type leave the peripheral's current contents in place.
// Each member that is given replaces its whole table or area.
void PeripheralFromJson(VirtualPeripheral& p, const Json::Value& in) {
    if (!in.isObject()) {
        return;
    }
    const Json::Value& information = in["information"];
    if (information.isObject()) {
        std::vector<uint8_t> info = p.Info();
        // Sized to kInfoSize so that the named-field indexes below stay in range even when Info()
        // is shorter.
        info.resize(VirtualPeripheral::kInfoSize, 0);
        if (information["bytes"].isString()) {
            const std::vector<uint8_t> raw = HexToBytes(information["bytes"].asString());
            // Raw bytes replace the whole record: positions past the raw string become zero, and
            // extra raw bytes are ignored.
            std::fill(info.begin(), info.end(), 0);
            std::copy_n(raw.begin(), std::min(raw.size(), info.size()), info.begin());
        }
        // The named fields win over the raw bytes.
        unsigned n = 0;
        // Each named value is masked to its field width; signature 0x55AA is stored as AA 55.
        if (ReadNumber(information["signature"], n)) {
            info[0] = n & 0xFF;
            info[1] = (n >> 8) & 0xFF;
        }
        if (ReadNumber(information["state"], n)) {
            info[kInfoState] = n & 0xFF;
        }
        if (ReadNumber(information["sensor"], n)) {
            info[kInfoSensorLow] = n & 0xFF;
            info[kInfoSensorLow + 1] = (n >> 8) & 0xFF;
        }
        if (ReadNumber(information["keySlots"], n)) {
            info[kInfoKeySlots] = n & 0xFF;
        }
        if (ReadNumber(information["macroCapacity"], n)) {
            info[kInfoMacroCapacity] = n & 0xFF;
        }
        p.SetInfo(info);
    }
    const Json::Value& assignments = in["keyAssignments"];
    if (assignments.isArray()) {
        // The table starts zeroed. Slots past the array, and entries that don't read as numbers,
        // become 00 00 00. Entries beyond the table's capacity are dropped.
        std::vector<uint8_t> keys(VirtualPeripheral::kKeyTableSize, 0);
        for (Json::ArrayIndex slot = 0; slot < assignments.size() && slot * 3 + 2 < keys.size();
             ++slot) {
            unsigned a = 0;
            if (ReadNumber(assignments[slot], a)) {
                keys[slot * 3] = (a >> 16) & 0xFF;
                keys[slot * 3 + 1] = (a >> 8) & 0xFF;
                keys[slot * 3 + 2] = a & 0xFF;
            }
        }
        p.SetKeyTable(keys);
    }
    if (in["settings"].isArray()) {
        p.SetSettings(FromBlocks(in["settings"]));
    }
    // A file saved while the macro or shoot area was all zero has no member for it, so loading
    // that file keeps whatever the peripheral already holds there.
    if (in["macroArea"].isArray()) {
        p.SetMacroArea(FromBlocks(in["macroArea"]));
    }
    if (in["shootArea"].isArray()) {
        p.SetShootArea(FromBlocks(in["shootArea"]));
    }
    const Json::Value& battery = in["battery"];
    if (battery.isObject()) {
        // A missing or unreadable level keeps the current one, and any level is capped at 100. A
        // missing charging flag keeps the current one.
        unsigned level = p.BatteryLevel();
        ReadNumber(battery["level"], level);
        const bool charging =
            battery["charging"].isBool() ? battery["charging"].asBool() : p.Charging();
        p.SetBattery(static_cast<uint8_t>(std::min(level, 100u)), charging);
    }
}

void PluggedFromJson(VirtualBus& bus, const char* channel, const Json::Value& v) {
    auto device = bus.Find(channel);
    // The device's plug state changes only when its channel exists and the value is a boolean.
    if (device && v.isBool()) {
        if (v.asBool()) {
            bus.Plug(device);
        } else {
            bus.Unplug(device);
        }
    }
}

}  // namespace

// Lowercase pairs separated by single spaces, e.g. {0x0A, 0xFF} gives "0a ff". Three characters
// per byte are reserved, and the buffer fits " xx" plus its terminator.
std::string BytesToHex(const uint8_t* bytes, size_t length) {
    std::string out;
    out.reserve(length * 3);
    char buffer[4];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(buffer, sizeof buffer, i ? " %02x" : "%02x", bytes[i]);
        out += buffer;
    }
    return out;
}

// Whitespace is skipped only between pairs. Reading stops at a lone trailing digit or a pair that
// HexDigitValue rejects, and the bytes read so far are returned. So "0a ff" and "0aff" both give
// {0x0A, 0xFF}, while "0a zz 01" gives {0x0A}.
std::vector<uint8_t> HexToBytes(const std::string& text) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) {
            break;
        }
        const int hi = HexDigitValue(text[i]);
        const int lo = HexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0) {
            break;
        }
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

// A section is written only for a peripheral the bus has. A plug flag is false when no device
// carries that channel.
Json::Value StateToJson(const VirtualBus& bus) {
    Json::Value root(Json::objectValue);
    if (auto mouse = bus.Mouse()) {
        Json::Value m = PeripheralToJson(*mouse, true);
        m["linkUp"] = mouse->LinkUp();
        m["asleep"] = mouse->Asleep();
        auto cable = bus.Find(kCableChannel);
        auto receiver = bus.Find(kReceiverChannel);
        m["cablePlugged"] = cable && cable->IsPlugged();
        m["receiverPlugged"] = receiver && receiver->IsPlugged();
        root["mouse"] = m;
    }
    if (auto pad = bus.MousePad()) {
        Json::Value m = PeripheralToJson(*pad, false);
        auto device = bus.Find(kPadChannel);
        m["plugged"] = device && device->IsPlugged();
        root["mousePad"] = m;
    }
    if (auto keyboard = bus.Keyboard()) {
        Json::Value m = PeripheralToJson(*keyboard, true);
        const std::vector<uint8_t> info = keyboard->Info();
        const std::vector<uint8_t> slots = keyboard->ColourSlots();
        // Only as many colour slot bytes as the record's key slot count, capped at the table's
        // size.
        m["colourSlots"] = BytesToHex(slots.data(), std::min<size_t>(info[kInfoKeySlots],
                                                                     slots.size()));
        m["banked"] = Blocks(keyboard->Banked());
        auto device = bus.Find(kKeyboardChannel);
        m["plugged"] = device && device->IsPlugged();
        auto receiver = bus.Find(kKeyboardReceiverChannel);
        m["receiverPlugged"] = receiver && receiver->IsPlugged();
        m["linkUp"] = keyboard->LinkUp();
        root["keyboard"] = m;
    }
    if (auto headset = bus.Headset()) {
        Json::Value m = PeripheralToJson(*headset, false);
        auto device = bus.Find(kHeadsetChannel);
        m["plugged"] = device && device->IsPlugged();
        m["audio"] = bus.HeadsetAudio().ToJson();
        root["headset"] = m;
    }
    return root;
}

// Returns false only when the root is not an object. Otherwise it returns true even if no section
// matched. Within each section the peripheral's contents are restored before its devices are
// plugged.
bool StateFromJson(VirtualBus& bus, const Json::Value& state) {
    if (!state.isObject()) {
        return false;
    }
    if (auto mouse = bus.Mouse(); mouse && state["mouse"].isObject()) {
        const Json::Value& m = state["mouse"];
        PeripheralFromJson(*mouse, m);
        if (m["linkUp"].isBool()) {
            mouse->SetLinkUp(m["linkUp"].asBool());
        }
        if (m["asleep"].isBool()) {
            mouse->SetAsleep(m["asleep"].asBool());
        }
        PluggedFromJson(bus, kCableChannel, m["cablePlugged"]);
        PluggedFromJson(bus, kReceiverChannel, m["receiverPlugged"]);
    }
    if (auto pad = bus.MousePad(); pad && state["mousePad"].isObject()) {
        PeripheralFromJson(*pad, state["mousePad"]);
        PluggedFromJson(bus, kPadChannel, state["mousePad"]["plugged"]);
    }
    if (auto keyboard = bus.Keyboard(); keyboard && state["keyboard"].isObject()) {
        const Json::Value& k = state["keyboard"];
        PeripheralFromJson(*keyboard, k);
        if (k["colourSlots"].isString()) {
            keyboard->SetColourSlots(HexToBytes(k["colourSlots"].asString()));
        }
        if (k["banked"].isArray()) {
            keyboard->SetBanked(FromBlocks(k["banked"]));
        }
        if (k["linkUp"].isBool()) {
            keyboard->SetLinkUp(k["linkUp"].asBool());
        }
        PluggedFromJson(bus, kKeyboardChannel, k["plugged"]);
        PluggedFromJson(bus, kKeyboardReceiverChannel, k["receiverPlugged"]);
    }
    if (auto headset = bus.Headset(); headset && state["headset"].isObject()) {
        PeripheralFromJson(*headset, state["headset"]);
        PluggedFromJson(bus, kHeadsetChannel, state["headset"]["plugged"]);
        bus.HeadsetAudio().FromJson(state["headset"]["audio"]);
    }
    return true;
}

// The text goes to "<path>.tmp" and is renamed over `path` only after a complete write, so a
// failed write leaves the previous file. The temporary file is removed on every failure after it
// is created.
bool SaveState(const VirtualBus& bus, const std::string& path) {
    const std::string text = Json::StyledWriter().write(StateToJson(bus));
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        out << text;
        // Flushing before the check makes a failed write show up before the rename.
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// Returns false and leaves the bus as it was when the file can't be opened or doesn't parse to a
// JSON object. Comments in the file are not collected.
bool LoadState(VirtualBus& bus, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    Json::Value root;
    Json::Reader reader;
    bool parsed = false;
    try {
        parsed = reader.parse(text.str(), root, false);
    } catch (const Json::Exception&) {
        // The reader throws instead of failing on some inputs, e.g. nesting too deep to follow.
        parsed = false;
    }
    if (!parsed || !root.isObject()) {
        DebugLine("simulator: %s is not a state file, using the demo devices", path.c_str());
        return false;
    }
    return StateFromJson(bus, root);
}

}  // namespace q840::sim

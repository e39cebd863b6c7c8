/*
 * Builds the JSON reports for a device, its info record, the mouse's settings, the short settings
 * and the battery, and prints any such report back as text. The printers read only the report, so
 * a report built here and one parsed from text by ParseReportText print alike. Members are read
 * through Str, Int and Member, which give an empty string, 0 or null for a missing or wrongly
 * typed member. Where a report carries hex "bytes", these are parsed with ParseHexBytes and
 * decoded again, and most of the text comes from them rather than from the other JSON fields.
 */
#include "ctl/CtlReport.h"

#include <json/reader.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include <cctype>
#include <cstring>

#include "core/base/HexDigit.h"
#include "core/catalogue/Catalogue.h"
#include "ctl/CtlDevice.h"
#include "ctl/CtlOutput.h"
#include "ctl/CtlReadings.h"

namespace q840::ctl {

namespace {

// Members read without trusting their types: the report may come from another process.
std::string Str(const Json::Value& object, const char* member) {
    // find is called only on an object; anything else, or a missing or non-string member, gives an
    // empty string.
    const Json::Value* v =
        object.isObject() ? object.find(member, member + strlen(member)) : nullptr;
    return v != nullptr && v->isString() ? v->asString() : std::string();
}
long Int(const Json::Value& object, const char* member) {
    const Json::Value* v =
        object.isObject() ? object.find(member, member + strlen(member)) : nullptr;
    // A missing member or one that is not an integer gives 0.
    return v != nullptr && v->isInt64() ? long(v->asInt64()) : 0;
}
const Json::Value& Member(const Json::Value& object, const char* member) {
    // A static null is returned by reference, so Member calls can be chained through missing
    // members without a temporary.
    static const Json::Value kNull;
    const Json::Value* v =
        object.isObject() ? object.find(member, member + strlen(member)) : nullptr;
    return v != nullptr ? *v : kNull;
}

bool BytesOf(const Json::Value& report, const char* member, size_t size,
             std::vector<uint8_t>* bytes) {
    // Fails when the text is not whole hex pairs or when the byte count is not `size`.
    return ParseHexBytes(Str(report, member), bytes) && bytes->size() == size;
}

}  // namespace

// Whitespace may come between pairs but not inside a pair. For example, "01 23" gives {0x01,
// 0x23}, while "012" fails. Empty text succeeds with no bytes. On failure `bytes` keeps the pairs
// parsed so far.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>* bytes) {
    bytes->clear();
    size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        // A lone digit at the end of the text fails.
        if (i + 1 >= text.size()) {
            return false;
        }
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // The first digit is the high nibble; for example, "23" gives 2 * 16 + 3 = 35.
        bytes->push_back(uint8_t(high * 16 + low));
        i += 2;
    }
    return true;
}

Json::Value DeviceJson(uint16_t typeCode, uint16_t vendorId, uint16_t productId,
                       const std::string& path) {
    Json::Value device(Json::objectValue);
    // The kind is chosen from CableTypeOf(typeCode), not from typeCode itself.
    const uint16_t cable = catalogue::CableTypeOf(typeCode);
    device["kind"] = cable == catalogue::kTypeMouse      ? "mouse"
                     : cable == catalogue::kTypeMousePad ? "pad"
                     : cable == catalogue::kTypeHeadset  ? "headset"
                                                         : "other";
    device["name"] = TypeName(typeCode);
    device["receiver"] = catalogue::IsReceiverType(typeCode);
    device["vendorId"] = vendorId;
    device["productId"] = productId;
    device["path"] = path;
    return device;
}

void PrintHeader(const Json::Value& device, std::ostream& out) {
    out << "device: " << Str(device, "name") << " (" << Hex(unsigned(Int(device, "vendorId")), 4)
        << ":" << Hex(unsigned(Int(device, "productId")), 4) << ") on " << Str(device, "path")
        << "\n";
}

bool PrintShortSettingsReport(const Json::Value& report, bool raw, std::ostream& out) {
    std::vector<uint8_t> bytes;
    // On a missing or wrong-sized "bytes" member, nothing is printed, not even the header.
    if (!BytesOf(report, "bytes", protocol::ShortSettingsBlock::kSize, &bytes)) {
        return false;
    }
    std::array<uint8_t, protocol::ShortSettingsBlock::kSize> held{};
    std::copy(bytes.begin(), bytes.end(), held.begin());
    PrintHeader(Member(report, "device"), out);
    // The raw form dumps the bytes, while the plain form below uses the report's JSON fields.
    if (raw) {
        out << "profile: " << Int(report, "profile") << "\n";
        PrintRawShortSettings(held, out);
        return true;
    }
    const Json::Value& light = Member(report, "light");
    const Json::Value& effect = Member(light, "effect");
    out << "profile: " << Int(report, "profile") << "\n";
    // Without a name string, the effect shows as "code " and the raw number.
    out << "light effect: "
        << (Member(effect, "name").isString() ? Member(effect, "name").asString()
                                      : "code " + std::to_string(Int(effect, "raw")))
        << "\n";
    out << "light brightness: " << Int(light, "brightness") << "\n";
    out << "light speed: " << Int(light, "speed") << "\n";
    out << "light colour: " << Str(light, "colour") << "\n";
    // Colour cycle reads "on" only for a JSON true; a missing or non-bool member reads "off".
    out << "light colour cycle: " << (Member(light, "colourCycle").isBool() && Member(light, "colourCycle").asBool() ? "on" : "off") << "\n";
    return true;
}

Json::Value InfoReport(const Json::Value& device, const protocol::InfoRecord& info) {
    const char* state = info.state == protocol::InfoRecord::kStateNew           ? "new"
                        : info.state == protocol::InfoRecord::kStateInitialised ? "initialised"
                                                                                : "unknown";
    Json::Value root(Json::objectValue);
    root["device"] = device;
    root["signature"] = info.signature;
    root["signatureValid"] = info.HasSignature();
    root["state"] = info.state;
    root["stateName"] = state;
    root["keySlots"] = info.keySlots;
    root["macroCapacityBytes"] = Json::UInt(info.MacroCapacityBytes());
    root["sensor"] = info.sensorId;
    root["dpiStep"] = info.dpiStep;
    root["dpiSliderMaxPlus10"] = info.sliderMaxPlus10;
    root["dpiBase"] = info.dpiBase;
    root["bytes"] = HexBytes(info.raw.data(), info.raw.size(), false);
    return root;
}

void PrintInfoReport(const Json::Value& report, std::ostream& out) {
    std::vector<uint8_t> bytes;
    // The result is ignored: whatever was parsed is padded with zero bytes or cut to kSize, so
    // Decode always gets a full record, even for a report without valid bytes.
    BytesOf(report, "bytes", protocol::InfoRecord::kSize, &bytes);
    bytes.resize(protocol::InfoRecord::kSize);
    const auto info = protocol::InfoRecord::Decode(bytes.data(), bytes.size());
    PrintHeader(Member(report, "device"), out);
    out << "signature: " << Hex(info.signature, 4) << (info.HasSignature() ? "" : " (invalid)")
        << "\n";
    // The state number comes from the bytes, but its name comes from the report's "stateName".
    out << "state: " << int(info.state) << " (" << Str(report, "stateName") << ")\n";
    out << "key slots: " << int(info.keySlots) << "\n";
    // The capacity is stored in 128-byte units.
    out << "macro capacity: " << int(info.macroCapacity) << " x 128 = " << info.MacroCapacityBytes()
        << " bytes\n";
    out << "sensor: " << Hex(info.sensorId, 4) << "\n";
    out << "DPI step: " << int(info.dpiStep) << "\n";
    out << "DPI slider maximum + 10: " << info.sliderMaxPlus10 << "\n";
    out << "DPI base: " << info.dpiBase << "\n";
    out << "bytes: " << HexBytes(info.raw.data(), info.raw.size()) << "\n";
}

Json::Value MouseSettingsReport(const Json::Value& device, const protocol::InfoRecord& info,
                                const std::array<uint8_t, protocol::SettingsBlock::kSize>& block,
                                const EffectNames& effects) {
    Json::Value root = MouseSettingsJson(info, block, effects);
    root["device"] = device;
    root["infoBytes"] = HexBytes(info.raw.data(), info.raw.size(), false);
    return root;
}

bool PrintMouseSettingsReport(const Json::Value& report, bool raw, const EffectNames& effects,
                              std::ostream& out) {
    std::vector<uint8_t> block, record;
    // Both strings are required: the info record supplies the sensor values that StageDpi needs to
    // turn stored values into DPI.
    if (!BytesOf(report, "bytes", protocol::SettingsBlock::kSize, &block) ||
        !BytesOf(report, "infoBytes", protocol::InfoRecord::kSize, &record)) {
        return false;
    }
    const auto info = protocol::InfoRecord::Decode(record.data(), record.size());
    PrintHeader(Member(report, "device"), out);
    const auto s = protocol::SettingsBlock::Decode(block.data(), block.size());
    if (raw) {
        // The raw profile is the block's first byte.
        out << "profile: " << int(block[0]) << "\n";
        PrintRawMouseSettings(s, out);
        out << "bytes: " << HexBytes(block.data(), block.size()) << "\n";
    } else {
        // The profile the program's profile bar shows, by name; the mouse's own profile index
        // (always 0: the program writes profile 0's block) is in --raw and --json.
        const Json::Value& name = Member(report, "profileName");
        // Every line is printed as MouseSettingLines gives it, except the profile line, which is
        // replaced by the stored name.
        for (const ReadingLine& l : MouseSettingLines(info, s, effects)) {
            if (l.label == "profile") {
                out << "profile: "
                    << (name.isString() ? name.asString()
                                        : "none stored yet (the mouse's profile " + l.value + ")")
                    << "\n";
                continue;
            }
            out << l.label << ": " << l.value << "\n";
        }
    }
    return true;
}

Json::Value BatteryReport(const Json::Value& device, uint8_t percent, uint8_t charge) {
    // Charge codes 0 to 2 are named; any other code gives a null state with "raw" kept, which
    // PrintBatteryReport shows as "unknown".
    static constexpr std::array<const char*, 3> kCharge = {"full", "charging", "on battery"};
    Json::Value root(Json::objectValue);
    root["device"] = device;
    root["percent"] = percent;
    Json::Value state(Json::objectValue);
    state["state"] = charge < kCharge.size() ? Json::Value(kCharge[charge]) : Json::Value();
    state["raw"] = charge;
    root["charge"] = state;
    return root;
}

void PrintBatteryReport(const Json::Value& report, std::ostream& out) {
    PrintHeader(Member(report, "device"), out);
    const Json::Value& charge = Member(report, "charge");
    const std::string state = Str(charge, "state");
    out << "battery: " << Int(report, "percent") << " %\n";
    // An empty string, whether from a null state or a missing member, reads "unknown".
    out << "charge: " << (state.empty() ? "unknown" : state) << " (" << Int(charge, "raw") << ")\n";
}

// Only a JSON object is accepted. Parse errors and thrown Json::Exception both give false, and the
// error text is discarded.
bool ParseReportText(const std::string& text, Json::Value* report) {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        return reader->parse(text.data(), text.data() + text.size(), report, &errors) &&
               report->isObject();
    } catch (const Json::Exception&) {
        return false;
    }
}

}  // namespace q840::ctl

/*
 * Turns the mouse's decoded settings block, and the short block of the pad and headset, into
 * labelled text lines, JSON objects and raw dumps in the program's units. Stored option indexes go
 * through the profile tables by way of OptionValue. An index outside a table comes back as -1,
 * which the text helpers show as "not an option the program offers (N)" and the JSON helpers as
 * null beside the raw value. MouseSettingLines is the core that the rest leans on:
 * DescribeDifference and DescribeAlsoChanged decode several blocks and compare its lines position
 * by position, so the order and labels of those lines matter to them.
 */
#include "ctl/CtlReadings.h"

#include <algorithm>

#include "core/profile/MouseOptions.h"
#include "core/protocol/codecs/MouseDpi.h"
#include "ctl/CtlOutput.h"

namespace q840::ctl {

namespace {

using protocol::SettingsBlock;

// The value an option index stands for in `table`; -1 when the index is no option.
template <size_t N>
int OptionValue(const std::array<int, N>& table, int index) {
    // Both ends are checked, so a negative index and one at or past N give -1; with a four-entry
    // table, index 4 gives -1 and index 3 gives table[3].
    return index >= 0 && size_t(index) < N ? table[size_t(index)] : -1;
}

// Turns the -1 that OptionValue gives for a missed index into JSON null.
Json::Value OrNull(int value) {
    return value >= 0 ? Json::Value(value) : Json::Value();
}

std::string Unknown(int raw) {
    return "not an option the program offers (" + std::to_string(raw) + ")";
}

std::string Minutes(int minutes) {
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

std::string OnOff(int raw) {
    // Only 0 and 1 are named; for example, 2 reads "not an option the program offers (2)".
    return raw == 0 ? "off" : raw == 1 ? "on" : Unknown(raw);
}

std::string LiftOff(int raw) {
    const int mm = OptionValue(profile::kLiftOffMm, raw);
    // The word depends only on raw being 0, so any other index that is in the table reads "high".
    // For example, raw 1 gives "high (" followed by kLiftOffMm[1] and " mm)".
    return mm < 0 ? Unknown(raw) : (raw == 0 ? "low (" : "high (") + std::to_string(mm) + " mm)";
}

std::string WithUnit(int value, int raw, const char* unit) {
    // When the table lookup failed, the message shows the raw index, not the -1.
    return value < 0 ? Unknown(raw) : std::to_string(value) + " " + unit;
}

// The name of the effect the device's code stands for; "code N" when the list has none.
std::string EffectName(const EffectNames& effects, uint8_t code) {
    // Searches the effect codes in order; the position of the match is the index that NameAt
    // takes.
    const std::vector<int> codes = effects.Codes();
    const auto found = std::find(codes.begin(), codes.end(), int(code));
    const std::string name = found == codes.end() ? "" : effects.NameAt(int(found - codes.begin()));
    // A code missing from the list, or found with an empty name, falls back to "code N"; for
    // example, code 7 reads "code 7".
    return name.empty() ? "code " + std::to_string(code) : name;
}

// The direction of the mouse's running effects as its lighting editor names the two choices.
std::string Direction(int raw) {
    return raw == 1 ? "right to left" : raw == 0 ? "left to right" : Unknown(raw);
}

Json::Value EffectJson(const EffectNames& effects, uint8_t code) {
    Json::Value effect(Json::objectValue);
    const std::string name = EffectName(effects, code);
    // Only the "code N" fallback is meant to become null here; rfind with position 0 tests just
    // the prefix. Any name that itself starts with "code " would also give null.
    effect["name"] = name.rfind("code ", 0) == 0 ? Json::Value() : Json::Value(name);
    effect["raw"] = code;
    return effect;
}

// X is always shown, and Y only when the stage keeps separate axes. This gives "on, A DPI, colour
// …" or "on, A x B DPI (X x Y), colour …".
std::string StageText(const protocol::InfoRecord& info, const protocol::DpiStage& d) {
    std::string text = d.enabled ? "on, " : "off, ";
    text += std::to_string(StageDpi(info, d.x));
    if (d.separateXY) {
        text += " x " + std::to_string(StageDpi(info, d.y)) + " DPI (X x Y)";
    } else {
        text += " DPI";
    }
    return text + ", colour " + ColourText(d.red, d.green, d.blue);
}

// Under the unit's key goes the value, or null when it is negative, and "raw" keeps the stored
// index.
Json::Value Unit(const char* unit, int value, int raw) {
    Json::Value v(Json::objectValue);
    v[unit] = OrNull(value);
    v["raw"] = raw;
    return v;
}

Json::Value Switch(int raw) {
    Json::Value v(Json::objectValue);
    // "on" is true or false only for raw 0 or 1; any other raw gives null, while "raw" still holds
    // it.
    v["on"] = raw == 0 || raw == 1 ? Json::Value(raw == 1) : Json::Value();
    v["raw"] = raw;
    return v;
}

}  // namespace

// Turns the stored value into the sensor's slider index, then that index into a DPI number with
// the record's step and base. The slider maximum is derived from sliderMaxPlus10.
int StageDpi(const protocol::InfoRecord& info, uint16_t stored) {
    return protocol::DpiIndexToNumber(
        info.sensorId, info.dpiStep, info.dpiBase,
        protocol::DpiStage::IndexOf(info.sensorId, stored),
        protocol::DpiSliderMaximum(info.sensorId, info.sliderMaxPlus10));
}

std::vector<ReadingLine> MouseSettingLines(const protocol::InfoRecord& info, const SettingsBlock& s,
                                           const EffectNames& effects) {
    std::vector<ReadingLine> lines;
    // The profile line must stay first: DescribeAlsoChanged skips index 0 as the profile index.
    lines.push_back({"profile", std::to_string(s.profileIndex)});
    // Shown counting from 1, so a stored 0 reads "1"; a value of kStageCount or more is shown as
    // Unknown.
    lines.push_back({"active DPI stage", s.activeStage < SettingsBlock::kStageCount
                                             ? std::to_string(s.activeStage + 1)
                                             : Unknown(s.activeStage)});
    for (size_t i = 0; i < s.stages.size(); ++i) {
        lines.push_back({"DPI stage " + std::to_string(i + 1), StageText(info, s.stages[i])});
    }
    lines.push_back({"report rate", WithUnit(OptionValue(profile::kReportRatesHz, s.reportRate),
                                             s.reportRate, "Hz")});
    lines.push_back({"lift-off", LiftOff(s.liftOff)});
    lines.push_back({"linear correction", OnOff(s.linearCorrection)});
    lines.push_back({"ripple control", OnOff(s.ripple)});
    lines.push_back({"key debounce", WithUnit(OptionValue(profile::kDebounceMs, s.keyDebounce),
                                              s.keyDebounce, "ms")});
    // The sleep times are shown as stored minutes, with no option table.
    lines.push_back({"wireless, lights off after", Minutes(s.bleSleep1)});
    lines.push_back({"wireless, sleep after", Minutes(s.bleSleep2)});
    lines.push_back({"cable, lights off after", Minutes(s.deviceSleep1)});
    lines.push_back({"cable, sleep after", Minutes(s.deviceSleep2)});
    const profile::LightSetting& l = s.light;
    lines.push_back({"light effect", EffectName(effects, l.effect)});
    lines.push_back({"light brightness", std::to_string(l.brightness)});
    lines.push_back({"light speed", std::to_string(l.speed)});
    lines.push_back({"light direction", Direction(l.direction)});
    lines.push_back({"light colour", ColourText(l.red, l.green, l.blue)});
    lines.push_back({"light colour cycle", OnOff(l.multiColour)});
    return lines;
}

Json::Value MouseSettingsJson(const protocol::InfoRecord& info,
                              const std::array<uint8_t, SettingsBlock::kSize>& bytes,
                              const EffectNames& effects) {
    // Decodes the bytes here, unlike MouseSettingLines, which takes an already decoded block.
    const SettingsBlock s = SettingsBlock::Decode(bytes.data(), bytes.size());
    Json::Value root(Json::objectValue);
    root["profile"] = s.profileIndex;
    Json::Value active(Json::objectValue);
    active["stage"] =
        s.activeStage < SettingsBlock::kStageCount ? Json::Value(s.activeStage + 1) : Json::Value();
    active["raw"] = s.activeStage;
    root["activeStage"] = active;
    Json::Value stages(Json::arrayValue);
    for (size_t i = 0; i < s.stages.size(); ++i) {
        const protocol::DpiStage& d = s.stages[i];
        Json::Value stage(Json::objectValue);
        stage["stage"] = Json::UInt(i + 1);
        stage["on"] = d.enabled;
        stage["separateXY"] = d.separateXY;
        stage["dpiX"] = StageDpi(info, d.x);
        // Without separate axes the Y DPI repeats X, so the JSON shows the Y the mouse uses.
        // "indexY" still reports the stored y value.
        stage["dpiY"] = StageDpi(info, d.separateXY ? d.y : d.x);
        stage["indexX"] = protocol::DpiStage::IndexOf(info.sensorId, d.x);
        stage["indexY"] = protocol::DpiStage::IndexOf(info.sensorId, d.y);
        stage["colour"] = ColourText(d.red, d.green, d.blue);
        stages.append(stage);
    }
    root["stages"] = stages;
    root["reportRate"] =
        Unit("hz", OptionValue(profile::kReportRatesHz, s.reportRate), s.reportRate);
    root["liftOff"] = Unit("mm", OptionValue(profile::kLiftOffMm, s.liftOff), s.liftOff);
    root["linearCorrection"] = Switch(s.linearCorrection);
    root["ripple"] = Switch(s.ripple);
    root["debounce"] = Unit("ms", OptionValue(profile::kDebounceMs, s.keyDebounce), s.keyDebounce);
    Json::Value sleep(Json::objectValue);
    sleep["wirelessLightsOff"] = Unit("minutes", s.bleSleep1, s.bleSleep1);
    sleep["wirelessSleep"] = Unit("minutes", s.bleSleep2, s.bleSleep2);
    sleep["cableLightsOff"] = Unit("minutes", s.deviceSleep1, s.deviceSleep1);
    sleep["cableSleep"] = Unit("minutes", s.deviceSleep2, s.deviceSleep2);
    root["sleep"] = sleep;
    const profile::LightSetting& l = s.light;
    Json::Value light(Json::objectValue);
    light["effect"] = EffectJson(effects, l.effect);
    light["brightness"] = l.brightness;
    light["speed"] = l.speed;
    light["direction"] = l.direction;
    // Any nonzero byte counts as on, unlike Switch, which gives null for values other than 0 and
    // 1.
    light["colourCycle"] = l.multiColour != 0;
    light["colour"] = ColourText(l.red, l.green, l.blue);
    root["light"] = light;
    root["sensor"] = info.sensorId;
    root["bytes"] = HexBytes(bytes.data(), bytes.size(), false);
    return root;
}

// Values are printed as the device stores them, with int() so that bytes print as numbers and not
// characters. Stages here count from 0, unlike the 1-based text and JSON.
void PrintRawMouseSettings(const SettingsBlock& s, std::ostream& out) {
    const profile::LightSetting& l = s.light;
    out << "light: effect " << int(l.effect) << ", brightness " << int(l.brightness) << ", speed "
        << int(l.speed) << ", direction " << int(l.direction) << ", multi-colour "
        << int(l.multiColour) << ", colour " << int(l.red) << " " << int(l.green) << " "
        << int(l.blue) << "\n";
    out << "report rate index: " << int(s.reportRate) << "\n";
    out << "active DPI stage: " << int(s.activeStage) << "\n";
    for (size_t i = 0; i < s.stages.size(); ++i) {
        const auto& d = s.stages[i];
        out << "DPI stage " << i << ": " << (d.enabled ? "on " : "off") << "  x " << d.x << "  y "
            << d.y << (d.separateXY ? " (separate)" : "") << "  colour " << int(d.red) << " "
            << int(d.green) << " " << int(d.blue) << "\n";
    }
    out << "wireless sleep: " << int(s.bleSleep1) << " / " << int(s.bleSleep2) << "\n";
    out << "sleep: " << int(s.deviceSleep1) << " / " << int(s.deviceSleep2) << "\n";
    out << "key debounce index: " << int(s.keyDebounce) << "\n";
    out << "lift-off distance: " << int(s.liftOff) << "\n";
    out << "linear correction: " << int(s.linearCorrection) << "\n";
    out << "ripple control: " << int(s.ripple) << "\n";
}

std::vector<ReadingLine> ShortSettingLines(const protocol::ShortSettingsBlock& block,
                                           const EffectNames& effects) {
    using B = protocol::ShortSettingsBlock;
    const auto& b = block.bytes;
    // In the short block the effect byte is a list position for NameAt, not a code searched in
    // Codes(). An empty name reads "position N".
    const std::string name = effects.NameAt(b[B::kOffEffect]);
    return {
        {"profile", std::to_string(b[B::kOffProfileIndex])},
        {"light effect", name.empty() ? "position " + std::to_string(b[B::kOffEffect]) : name},
        {"light brightness", std::to_string(b[B::kOffBrightness])},
        {"light speed", std::to_string(b[B::kOffSpeed])},
        {"light colour", ColourText(b[B::kOffRed], b[B::kOffGreen], b[B::kOffBlue])},
        {"light colour cycle", OnOff(b[B::kOffMultiColour])},
    };
}

Json::Value ShortSettingsJson(const protocol::ShortSettingsBlock& block,
                              const std::array<uint8_t, protocol::ShortSettingsBlock::kSize>& read,
                              const EffectNames& effects) {
    using B = protocol::ShortSettingsBlock;
    const auto& b = block.bytes;
    Json::Value root(Json::objectValue);
    root["profile"] = b[B::kOffProfileIndex];
    Json::Value light(Json::objectValue);
    Json::Value effect(Json::objectValue);
    const std::string name = effects.NameAt(b[B::kOffEffect]);
    effect["name"] = name.empty() ? Json::Value() : Json::Value(name);
    // The name comes from the page form in `block`, while "raw" takes the device's byte from
    // `read`, so the two can differ.
    effect["raw"] = read[B::kOffEffect];
    light["effect"] = effect;
    light["brightness"] = b[B::kOffBrightness];
    light["speed"] = b[B::kOffSpeed];
    light["colourCycle"] = b[B::kOffMultiColour] != 0;
    light["colour"] = ColourText(b[B::kOffRed], b[B::kOffGreen], b[B::kOffBlue]);
    root["light"] = light;
    root["bytes"] = HexBytes(read.data(), read.size(), false);
    return root;
}

void PrintRawShortSettings(const std::array<uint8_t, protocol::ShortSettingsBlock::kSize>& b,
                           std::ostream& out) {
    // Reads fixed offsets of the device's form. Speed is stored as 4 - speed, so 4 - b[3] gives it
    // back; for example, a stored 1 prints speed 3.
    out << "light: effect code " << int(b[1]) << ", brightness " << int(b[2]) << ", speed "
        << 4 - int(b[3]) << ", multi-colour " << int(b[5]) << ", colour " << int(b[6]) << " "
        << int(b[7]) << " " << int(b[8]) << "\n";
    out << "bytes: " << HexBytes(b.data(), b.size()) << "\n";
}

std::string DescribeDifference(const protocol::InfoRecord& info,
                               const std::array<uint8_t, SettingsBlock::kSize>& written,
                               const std::array<uint8_t, SettingsBlock::kSize>& readBack,
                               const EffectNames& effects) {
    // Both blocks go through the same line builder, so lines at the same index describe the same
    // setting.
    const auto wrote =
        MouseSettingLines(info, SettingsBlock::Decode(written.data(), written.size()), effects);
    const auto holds =
        MouseSettingLines(info, SettingsBlock::Decode(readBack.data(), readBack.size()), effects);
    std::string text;
    for (size_t i = 0; i < wrote.size() && i < holds.size(); ++i) {
        if (wrote[i].value != holds[i].value) {
            // Each differing line is added with the label from the written block, joined with ";
            // ".
            text += (text.empty() ? "" : "; ") + wrote[i].label + ": wrote " + wrote[i].value +
                    ", the mouse holds " + holds[i].value;
        }
    }
    // Runs only when no unit line differed, for example when two stored values show as the same
    // DPI. Because the condition includes text.empty(), it stops at the first differing byte and
    // reports its index and both bytes as two hex digits.
    for (size_t i = 0; text.empty() && i < written.size(); ++i) {
        if (written[i] != readBack[i]) {
            text = "settings byte " + std::to_string(i) + ": wrote " + Hex(written[i], 2) +
                   ", the mouse holds " + Hex(readBack[i], 2);
        }
    }
    return text;
}

std::vector<std::string> DescribeAlsoChanged(
    const protocol::InfoRecord& info, const std::array<uint8_t, SettingsBlock::kSize>& held,
    const std::array<uint8_t, SettingsBlock::kSize>& before,
    const std::array<uint8_t, SettingsBlock::kSize>& after,
    const std::array<uint8_t, SettingsBlock::kSize>& written, const EffectNames& effects) {
    // Each block is decoded and turned into lines the same way, so the four lists line up index by
    // index.
    auto lines = [&](const std::array<uint8_t, SettingsBlock::kSize>& b) {
        return MouseSettingLines(info, SettingsBlock::Decode(b.data(), b.size()), effects);
    };
    const auto had = lines(held);
    const auto without = lines(before);
    const auto with = lines(after);
    const auto wrote = lines(written);
    std::vector<std::string> text;
    // Starts at 1 to leave out the profile line.
    for (size_t i = 1; i < wrote.size(); ++i) {
        // A line is reported when the mouse held a value other than the one written, while the
        // asked changes left that value as the profile had it (before equals after). The change
        // then came from the profile's stored block, not from the request.
        if (had[i].value != wrote[i].value && without[i].value == with[i].value) {
            text.push_back("also changed on the mouse, as the profile holds it: " +
                           wrote[i].label + ": " + wrote[i].value + " (was " + had[i].value + ")");
        }
    }
    return text;
}

}  // namespace q840::ctl

/*
 * Parses the words of q840ctl set into Change records and applies each one to a mouse profile.
 * ParseChanges matches each setting word against kSettings and gathers its values by the row's
 * minimum and maximum counts. ParseValues then checks their form and stores a stage, a value, a
 * table index, DPI numbers or a colour in the Change. ApplyChange writes one Change into the
 * profile's DPI stages, system settings or light setting and returns the line to print. With no
 * information record, it only checks what the profile alone can refuse; DPI numbers become sensor
 * indexes only once the record is given.
 */
#include "ctl/CtlSettings.h"

#include <algorithm>
#include <cctype>

#include "core/profile/MouseOptions.h"
#include "core/protocol/codecs/MouseDpi.h"
#include "core/protocol/codecs/SettingsBlock.h"
#include "ctl/CtlOutput.h"

namespace q840::ctl {

// Keeps only the rows of session::kMouseSettings that have a command word, in their order.
// ParseChanges and IsSettingName search this list, and Change::row points into it, which stays
// valid because the vector is built once and never changed.
const std::vector<SettingRow> kSettings = [] {
    std::vector<SettingRow> rows;
    for (const SettingRow& row : session::kMouseSettings) {
        if (row.word != nullptr) {
            rows.push_back(row);
        }
    }
    return rows;
}();

namespace {

constexpr int kLevelMax = 4;  // brightness and speed

// Lower-cases each byte; the unsigned char cast keeps std::tolower defined for bytes above 127.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A whole decimal number, with an optional unit after it ("500", "500hz", "500 Hz").
bool ParseNumber(std::string text, const char* unit, int* value) {
    // Lower-casing first lets the unit match in any case. Example: "500 Hz" becomes "500 hz", the
    // suffix "hz" is cut to leave "500 ", and the trailing blanks go, leaving "500". A text no
    // longer than the unit, such as "hz", keeps the unit and fails the digit test.
    text = Lower(text);
    if (unit != nullptr) {
        const std::string u = unit;
        if (text.size() > u.size() && text.compare(text.size() - u.size(), u.size(), u) == 0) {
            text.resize(text.size() - u.size());
            while (!text.empty() && text.back() == ' ') {
                text.pop_back();
            }
        }
    }
    // At most six digits keeps the value under 1000000, so std::stoi cannot overflow. Digits only
    // means no sign, so the value is never negative.
    if (text.empty() || text.size() > 6 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return false;
    }
    *value = std::stoi(text);
    return true;
}

// Lists the table for error messages, with commas between entries and " or " before the last.
// Example: {125, 250, 500, 1000} gives "125, 250, 500 or 1000".
template <size_t N>
std::string Choices(const std::array<int, N>& table) {
    std::string text;
    for (size_t i = 0; i < N; ++i) {
        text += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + std::to_string(table[i]);
    }
    return text;
}

// The index of `typed` in `table`, or an error naming the choices.
template <size_t N>
bool ParseOption(const std::string& name, const std::string& typed, const std::array<int, N>& table,
                 const char* unit, const char* unitText, int* index, std::string* error) {
    int value = 0;
    if (!ParseNumber(typed, unit, &value)) {
        *error = name + ": \"" + typed + "\" is not a number of " + unitText + " (choose " +
                 Choices(table) + ")";
        return false;
    }
    // The value must equal a table entry exactly. index stores the entry's position, not the
    // number, so 500 in a table {125, 250, 500, 1000} gives index 2.
    const auto found = std::find(table.begin(), table.end(), value);
    if (found == table.end()) {
        *error = name + ": " + std::to_string(value) + " " + unitText +
                 " is not one of the choices: " + Choices(table) + " " + unitText;
        return false;
    }
    *index = int(found - table.begin());
    return true;
}

bool ParseStage(const std::string& name, const std::string& typed, int* stage, std::string* error) {
    int n = 0;
    // Stages are typed from 1 and stored from 0: "3" gives stage 2, while 0 and numbers above
    // kStageCount are refused.
    if (!ParseNumber(typed, nullptr, &n) || n < 1 ||
        n > int(protocol::SettingsBlock::kStageCount)) {
        *error = name + ": stage \"" + typed + "\" is out of range: stages are numbered 1 to " +
                 std::to_string(protocol::SettingsBlock::kStageCount);
        return false;
    }
    *stage = n - 1;
    return true;
}

bool ParseSwitch(const std::string& name, const std::string& typed, int* value,
                 std::string* error) {
    // Compared lower-cased, so On and OFF are accepted; on stores 1, off stores 0.
    const std::string word = Lower(typed);
    if (word != "on" && word != "off") {
        *error = name + ": \"" + typed + "\" is not on or off";
        return false;
    }
    *value = word == "on" ? 1 : 0;
    return true;
}

bool ParseLevel(const std::string& name, const std::string& typed, int* value, std::string* error) {
    // ParseNumber accepts digits only, so the value cannot be negative and only the upper bound
    // needs a test.
    if (!ParseNumber(typed, nullptr, value) || *value > kLevelMax) {
        *error = name + ": \"" + typed + "\" is out of range: 0 to " + std::to_string(kLevelMax);
        return false;
    }
    return true;
}

// Only the form here: the range is the mouse's sensor's, checked once its record is read.
bool ParseDpi(const std::string& name, const std::string& typed, int* dpi, std::string* error) {
    if (!ParseNumber(typed, "dpi", dpi)) {
        *error = name + ": \"" + typed + "\" is not a DPI number";
        return false;
    }
    return true;
}

bool ParseColour(const std::string& name, const std::string& typed, Change* c, std::string* error) {
    std::string text = Lower(typed);
    // cycle only sets colourCycle and leaves red, green and blue as the Change holds them.
    if (text == "cycle") {
        c->colourCycle = true;
        return true;
    }
    if (!text.empty() && text[0] == '#') {
        text.erase(0, 1);
    }
    if (text.size() != 6 || !std::all_of(text.begin(), text.end(),
                                         [](unsigned char ch) { return std::isxdigit(ch); })) {
        *error = name + ": \"" + typed + "\" is not a colour: six hex digits (#FF8000) or cycle";
        return false;
    }
    // Six hex digits fit in 24 bits; the shifts and uint8_t casts take one byte each. Example:
    // #FF8000 gives red 255, green 128, blue 0.
    const unsigned long rgb = std::stoul(text, nullptr, 16);
    c->red = uint8_t(rgb >> 16);
    c->green = uint8_t(rgb >> 8);
    c->blue = uint8_t(rgb);
    return true;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : ", ") + names[i];
    }
    return text;
}

bool ParseValues(const std::vector<std::string>& v, const EffectNames& effects, Change* c,
                 std::string* error) {
    // ParseChanges has already checked that v holds at least the row's minValues words; the fixed
    // indexes below rely on those counts.
    const std::string name = c->row->word;
    switch (c->row->setting) {
        case Setting::ActiveStage:
            return ParseStage(name, v[0], &c->stage, error);
        case Setting::Dpi:
            // The optional third word is the Y DPI. Without it, dpiY is left as the Change holds
            // it, and ApplyDpi treats a negative dpiY as Y not given.
            return ParseStage(name, v[0], &c->stage, error) &&
                   ParseDpi(name, v[1], &c->dpiX, error) &&
                   (v.size() < 3 || ParseDpi(name, v[2], &c->dpiY, error));
        case Setting::Stage:
            return ParseStage(name, v[0], &c->stage, error) &&
                   ParseSwitch(name, v[1], &c->value, error);
        case Setting::ReportRate:
            return ParseOption(name, v[0], profile::kReportRatesHz, "hz", "Hz", &c->value, error);
        case Setting::LiftOff: {
            const std::string word = Lower(v[0]);
            if (word != "low" && word != "high") {
                *error = name + ": \"" + v[0] + "\" is not low (1 mm) or high (2 mm)";
                return false;
            }
            c->value = word == "high" ? 1 : 0;
            return true;
        }
        case Setting::LinearCorrection:
        case Setting::Ripple:
            return ParseSwitch(name, v[0], &c->value, error);
        case Setting::Debounce:
            return ParseOption(name, v[0], profile::kDebounceMs, "ms", "ms", &c->value, error);
        case Setting::WirelessLightsOff:
        case Setting::CableLightsOff: {
            // For lights-off and sleep, c.value is the minutes themselves, looked up by the index,
            // whereas report rate and debounce keep the index.
            int index = 0;
            if (!ParseOption(name, v[0], profile::kLightsOffMinutes, "min", "minutes", &index,
                             error)) {
                return false;
            }
            c->value = profile::kLightsOffMinutes[size_t(index)];
            return true;
        }
        case Setting::WirelessSleep:
        case Setting::CableSleep: {
            int index = 0;
            if (!ParseOption(name, v[0], profile::kSleepMinutes, "min", "minutes", &index, error)) {
                return false;
            }
            c->value = profile::kSleepMinutes[size_t(index)];
            return true;
        }
        case Setting::LightEffect:
            // The effect is found by its offered name. A negative result means no name matches,
            // and the message then lists every offered name.
            c->value = effects.FindOffered(v[0]);
            if (c->value < 0) {
                *error = name + ": no effect is called \"" + v[0] + "\" (choose " +
                         Joined(effects.OfferedNames()) + ")";
                return false;
            }
            return true;
        case Setting::LightBrightness:
        case Setting::LightSpeed:
            return ParseLevel(name, v[0], &c->value, error);
        case Setting::LightColour:
            return ParseColour(name, v[0], c, error);
        case Setting::LightDirection: {
            const std::string word = Lower(v[0]);
            if (word != "right-to-left" && word != "left-to-right") {
                *error = name + ": \"" + v[0] + "\" is not right-to-left or left-to-right";
                return false;
            }
            c->value = word == "right-to-left" ? 1 : 0;
            return true;
        }
    }
    return false;
}

// Used while gathering optional values: a word that names a setting ends the current setting's
// values.
bool IsSettingName(const std::string& word) {
    return std::any_of(kSettings.begin(), kSettings.end(),
                       [&](const SettingRow& s) { return word == s.word; });
}

// Turns the 0-based stage back into the number the user typed.
std::string StageName(int stage) {
    return "DPI stage " + std::to_string(stage + 1);
}

// DPI number -> index on the mouse's sensor, refusing numbers outside what its indexes reach.
ApplyResult DpiIndex(const protocol::InfoRecord& info, int stage, int dpi, int* index,
                     std::string* text) {
    // The lowest and highest DPI are the numbers at index 0 and at the slider maximum top. A
    // number outside them is refused with that range. A number inside is turned into an index and
    // clamped to 0..top, so it never leaves the slider.
    const int top = protocol::DpiSliderMaximum(info.sensorId, info.sliderMaxPlus10);
    auto number = [&](int i) {
        return protocol::DpiIndexToNumber(info.sensorId, info.dpiStep, info.dpiBase, i, top);
    };
    const int lowest = number(0);
    const int highest = number(top);
    if (dpi < lowest || dpi > highest) {
        *text = StageName(stage) + ": " + std::to_string(dpi) +
                " DPI is out of range: this mouse's sensor takes " + std::to_string(lowest) +
                " to " + std::to_string(highest) + " DPI";
        return ApplyResult::Refused;
    }
    *index = std::clamp(
        protocol::DpiNumberToIndex(info.sensorId, info.dpiStep, info.dpiBase, dpi, top), 0, top);
    return ApplyResult::Done;
}

// "800 DPI", or "800 DPI (the sensor's step for 810)" when the number is between two steps.
std::string DpiText(const protocol::InfoRecord& info, int index, int asked) {
    // The index is turned back into a number on the same slider maximum that DpiIndex uses, so the
    // number shown is the one the sensor will take.
    const int shown =
        protocol::DpiIndexToNumber(info.sensorId, info.dpiStep, info.dpiBase, index,
                                   protocol::DpiSliderMaximum(info.sensorId, info.sliderMaxPlus10));
    return std::to_string(shown) + " DPI" +
           (shown == asked ? "" : " (the sensor's step for " + std::to_string(asked) + ")");
}

ApplyResult ApplyDpi(const Change& c, profile::CMouseProfiledata& data,
                     const protocol::InfoRecord* info, std::string* text) {
    // A copy of the stages, changed and then written back whole with WriteDpiStages.
    std::vector<profile::DpiStage> stages = data.GetDpiStages();
    profile::DpiStage& stage = stages[size_t(c.stage)];
    // Without a record, as in the check CmdSet runs before the mouse is asked, only the stage
    // number has been checked (by ApplyChange), and nothing is written.
    if (info == nullptr) {
        *text = StageName(c.stage);
        return ApplyResult::Done;
    }
    // A sensor that takes no DPI values gives NotThisMouse rather than Refused, so CmdSet exits
    // with a device error, not a usage error.
    if (!protocol::DpiValuesWritable(info->sensorId)) {
        *text = "this mouse's sensor (" + Hex(info->sensorId, 4) +
                ") takes no DPI values from the program";
        return ApplyResult::NotThisMouse;
    }
    int x = 0;
    int y = 0;
    // X, then Y when given, is checked before the stages are written, so an out-of-range number
    // leaves the profile untouched.
    if (const ApplyResult r = DpiIndex(*info, c.stage, c.dpiX, &x, text); r != ApplyResult::Done) {
        return r;
    }
    if (c.dpiY >= 0) {
        if (const ApplyResult r = DpiIndex(*info, c.stage, c.dpiY, &y, text);
            r != ApplyResult::Done) {
            return r;
        }
        // Y goes to the mouse as the profile holds it; equal values need no separate axes.
        stage.dpiY = uint16_t(y);
        stage.separateXY = x != y ? 1 : 0;
    }
    // Without a Y number, the stage's dpiY and separateXY keep what the profile holds.
    stage.dpiX = uint16_t(x);
    data.WriteDpiStages(stages);
    *text = StageName(c.stage) + ": " + DpiText(*info, x, c.dpiX);
    // The Y part is named only when Y was given and lands on a different index from X.
    if (c.dpiY >= 0 && x != y) {
        *text += " x " + DpiText(*info, y, c.dpiY);
    }
    return ApplyResult::Done;
}

}  // namespace

std::optional<std::vector<Change>> ParseChanges(const std::vector<std::string>& words,
                                                const EffectNames& effects, std::string* error) {
    std::vector<Change> changes;
    size_t i = 0;
    if (words.empty()) {
        *error = "set needs a setting and its value: see q840ctl help set";
        return std::nullopt;
    }
    // Each pass takes one setting word and its values. Values are taken up to the row's maxValues;
    // once minValues are taken, a word that names a setting stops them and starts the next change.
    // Example, for a row A taking 2 to 3 values and a setting word B: "A 2 800 B on" gives A with
    // {2, 800}, then B with {on}. Within the first minValues, even a setting word is taken as a
    // value.
    while (i < words.size()) {
        const auto row = std::find_if(kSettings.begin(), kSettings.end(),
                                      [&](const SettingRow& s) { return words[i] == s.word; });
        // An unknown word, including a value left over beyond a setting's maximum, ends parsing
        // with an error.
        if (row == kSettings.end()) {
            *error = "\"" + words[i] + "\" is not a setting: see q840ctl help set";
            return std::nullopt;
        }
        std::vector<std::string> values;
        ++i;
        while (i < words.size() && int(values.size()) < row->maxValues &&
               (int(values.size()) < row->minValues || !IsSettingName(words[i]))) {
            values.push_back(words[i++]);
        }
        // Too few words, because the list ended, makes the row's arguments text the error.
        if (int(values.size()) < row->minValues) {
            *error = std::string(row->word) + " takes " + row->arguments;
            return std::nullopt;
        }
        Change c;
        c.row = &*row;
        // The first invalid value fails the whole command, so no partly parsed list is returned.
        if (!ParseValues(values, effects, &c, error)) {
            return std::nullopt;
        }
        changes.push_back(c);
    }
    return changes;
}

ApplyResult ApplyChange(const Change& c, profile::CMouseProfiledata& data,
                        const protocol::InfoRecord* info, const EffectNames& effects,
                        std::string* text) {
    // stageCount is capped at kStageCount, and every change is checked against it before the
    // switch, so the reads of stages[c.stage] below stay in range.
    const std::vector<profile::DpiStage> stages = data.GetDpiStages();
    const int stageCount = int(std::min(stages.size(), protocol::SettingsBlock::kStageCount));
    if (c.stage >= stageCount) {
        *text = std::string(c.row->word) + ": the profile has " + std::to_string(stageCount) +
                " DPI stages (1 to " + std::to_string(stageCount) + ")";
        return ApplyResult::Refused;
    }
    // Each store writes back the whole structure read here, with only the one field changed.
    profile::MouseSystemSettings sys = data.GetSystemSettings();
    profile::LightSetting light = data.GetLightSetting();
    // storeSystem takes a pointer to a MouseSystemSettings field, so one lambda serves every
    // system setting.
    auto storeSystem = [&](uint16_t profile::MouseSystemSettings::*field, int value,
                           const std::string& done) {
        sys.*field = uint16_t(value);
        data.WriteSystemSettings(sys);
        *text = done;
        return ApplyResult::Done;
    };
    auto storeLight = [&](const std::string& done) {
        data.WriteLightSetting(light);
        *text = done;
        return ApplyResult::Done;
    };
    // Singular for 1: minutes(1) gives "1 minute", and minutes(5) gives "5 minutes".
    auto minutes = [](int m) { return std::to_string(m) + (m == 1 ? " minute" : " minutes"); };
    switch (c.row->setting) {
        case Setting::ActiveStage:
            // A stage that is off cannot become the active one.
            if (stages[size_t(c.stage)].enabled == 0) {
                *text = StageName(c.stage) + " is off: switch it on first (q840ctl set stage " +
                        std::to_string(c.stage + 1) + " on)";
                return ApplyResult::Refused;
            }
            data.SetActiveDpiStage(c.stage);
            *text = "active DPI stage: " + std::to_string(c.stage + 1);
            return ApplyResult::Done;
        case Setting::Dpi:
            return ApplyDpi(c, data, info, text);
        case Setting::Stage: {
            // Counts the stages that are on now, across all of the profile's stages.
            const int enabled =
                int(std::count_if(stages.begin(), stages.end(),
                                  [](const profile::DpiStage& s) { return s.enabled != 0; }));
            // The active stage, and the last stage left on, cannot be switched off. Which stage
            // is active is known once the mouse's own choice has been taken back.
            if (c.value == 0 && info != nullptr && c.stage == data.GetActiveDpiStage()) {
                *text =
                    StageName(c.stage) + " is the active stage: make another stage active first";
                return ApplyResult::Refused;
            }
            // Only switching off a stage that is on can leave none on. Switching off a stage that
            // is already off passes, even when only one stage is on.
            if (c.value == 0 && stages[size_t(c.stage)].enabled != 0 && enabled <= 1) {
                *text = StageName(c.stage) + " is the only stage on: one stage stays on";
                return ApplyResult::Refused;
            }
            std::vector<profile::DpiStage> next = stages;
            next[size_t(c.stage)].enabled = uint8_t(c.value);
            data.WriteDpiStages(next);
            *text = StageName(c.stage) + ": " + (c.value ? "on" : "off");
            return ApplyResult::Done;
        }
        case Setting::ReportRate:
            // c.value is the table index here, so the text looks up the Hz value it stands for.
            return storeSystem(
                &profile::MouseSystemSettings::reportRate, c.value,
                "report rate: " + std::to_string(profile::kReportRatesHz[size_t(c.value)]) + " Hz");
        case Setting::LiftOff:
            return storeSystem(
                &profile::MouseSystemSettings::silentAltitude, c.value,
                std::string("lift-off: ") + (c.value ? "high (2 mm)" : "low (1 mm)"));
        case Setting::LinearCorrection:
            return storeSystem(&profile::MouseSystemSettings::linearCalibration, c.value,
                               std::string("linear correction: ") + (c.value ? "on" : "off"));
        case Setting::Ripple:
            return storeSystem(&profile::MouseSystemSettings::ripple, c.value,
                               std::string("ripple control: ") + (c.value ? "on" : "off"));
        case Setting::Debounce:
            return storeSystem(
                &profile::MouseSystemSettings::keyDebounceTime, c.value,
                "key debounce: " + std::to_string(profile::kDebounceMs[size_t(c.value)]) + " ms");
        case Setting::WirelessLightsOff:
            // The lights-off and sleep fields store minutes, as ParseValues put them in c.value.
            return storeSystem(&profile::MouseSystemSettings::bleSleep1, c.value,
                               "wireless, lights off after: " + minutes(c.value));
        case Setting::WirelessSleep:
            return storeSystem(&profile::MouseSystemSettings::bleSleep2, c.value,
                               "wireless, sleep after: " + minutes(c.value));
        case Setting::CableLightsOff:
            return storeSystem(&profile::MouseSystemSettings::deviceSleep1, c.value,
                               "cable, lights off after: " + minutes(c.value));
        case Setting::CableSleep:
            return storeSystem(&profile::MouseSystemSettings::deviceSleep2, c.value,
                               "cable, sleep after: " + minutes(c.value));
        case Setting::LightEffect:
            // c.value is the index that FindOffered returned, and NameAt turns it back into the
            // name printed.
            light.effect = uint8_t(c.value);
            return storeLight("light effect: " + effects.NameAt(c.value));
        case Setting::LightBrightness:
            light.brightness = uint8_t(c.value);
            return storeLight("light brightness: " + std::to_string(c.value));
        case Setting::LightSpeed:
            light.speed = uint8_t(c.value);
            return storeLight("light speed: " + std::to_string(c.value));
        case Setting::LightColour:
            // Choosing a colour ends the colour cycle, as the lighting editor does.
            if (c.colourCycle) {
                light.multiColour = 1;
                return storeLight("light colour cycle: on");
            }
            light.red = c.red;
            light.green = c.green;
            light.blue = c.blue;
            light.multiColour = 0;
            return storeLight("light colour: " + ColourText(c.red, c.green, c.blue));
        case Setting::LightDirection:
            light.direction = uint8_t(c.value);
            return storeLight(std::string("light direction: ") +
                              (c.value ? "right to left" : "left to right"));
    }
    // Reached only for a setting value outside the enum's cases.
    return ApplyResult::Refused;
}

}  // namespace q840::ctl

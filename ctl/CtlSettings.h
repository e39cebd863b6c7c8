#pragma once

// The settings `q840ctl set` changes: their names and values as typed, checked against the
// choices the program offers, and each applied to the profile the way the mouse page stores it.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/profile/CMouseProfiledata.h"
#include "core/protocol/codecs/InfoRecord.h"
#include "core/session/MouseSettingTable.h"
#include "ctl/CtlEffects.h"

namespace q840::ctl {

// The settings are those of the mouse's one table (core/session/MouseSettingTable.h) that have a
// word: q840ctl's names, values and help come from there.
using Setting = session::MouseSetting;
using SettingRow = session::MouseSettingRow;

// The rows q840ctl takes, in the table's order.
extern const std::vector<SettingRow> kSettings;

// One change as typed, its values checked against the fixed choices.
struct Change {
    const SettingRow* row = nullptr;
    int stage = -1;  // 0-6
    int value = 0;   // option index, minutes, level 0-4, effect position, 0/1 (direction: 1 right to left)
    int dpiX = 0;
    int dpiY = -1;  // -1: X only
    uint8_t red = 0, green = 0, blue = 0;
    bool colourCycle = false;
};

// SETTING VALUE... [SETTING VALUE...]. Null, with one line for the user in *error, on the first
// word that is not a setting or a value out of its choices.
std::optional<std::vector<Change>> ParseChanges(const std::vector<std::string>& words,
                                                const EffectNames& effects, std::string* error);

enum class ApplyResult {
    Done,
    Refused,       // the profile cannot take it (a stage it lacks, the active stage off, ...)
    NotThisMouse,  // the mouse cannot take it (a sensor whose DPI values are not written)
};

// Applies one change to the profile as the mouse page does. `info` is the mouse's information
// record; without it (a trial before the mouse is asked) DPI numbers are not checked yet (the
// range is the mouse's sensor's), and switching off the active stage is not refused yet (the
// mouse may have chosen another). *text: what was set, in units, or why not.
ApplyResult ApplyChange(const Change& change, profile::CMouseProfiledata& data,
                        const protocol::InfoRecord* info, const EffectNames& effects,
                        std::string* text);

}  // namespace q840::ctl

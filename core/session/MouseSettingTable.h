#pragma once

// Every setting of the mouse, named once: the word q840ctl and the control interface use, the
// control of the window's layout that shows it, where the profile keeps it and which byte of the
// settings block carries it. The window's settings controls, `q840ctl set` (its names and help)
// and SetSettings on the bus are all driven from this table, so a setting renamed in one place
// is renamed everywhere or a test says where it was lost.

#include <array>
#include <cstdint>
#include <string_view>

#include "core/profile/ProfileRecords.h"

namespace q840::session {

enum class MouseSetting {
    ActiveStage,
    Dpi,
    Stage,
    ReportRate,
    LiftOff,
    LinearCorrection,
    Ripple,
    Debounce,
    WirelessLightsOff,
    WirelessSleep,
    CableLightsOff,
    CableSleep,
    LightEffect,
    LightBrightness,
    LightSpeed,
    LightColour,
    LightDirection,
    PointerSpeed,
    ScrollSpeed,
    DoubleClickTime,
    PointerPrecision,
    ScrollPage,
};

// How the window's control gives the stored value.
enum class ControlForm {
    None,         // shown by the lighting editor, which stores its own record
    StageRows,    // one control per DPI stage (the control name + the stage number)
    OptionGroup,  // options named control + n; option n stores n
    ComboIndex,   // a drop-down; item n stores n
    ComboData,    // a drop-down whose items carry the value stored
    Slider,       // the slider's value is stored
    Check,        // checked stores 1, unchecked 0
};

struct MouseSettingRow {
    MouseSetting setting;
    // q840ctl and the bus: the name typed, the words after it, and the help line. Null word: the
    // setting is the window's only (a desktop setting kept in the profile, not on the mouse).
    const char* word;
    int minValues;
    int maxValues;
    const char* arguments;
    const char* help;
    // The window: the layout's control (a prefix for StageRows and OptionGroup) and its form;
    // OptionGroup: the options that store a value (the layout may have more).
    const char* control;
    ControlForm form;
    int options;
    // Where the profile keeps it: a member of the system and report settings, or null (a DPI
    // stage or the light record, which have their own records).
    uint16_t profile::MouseSystemSettings::*field;
    // The byte of the settings block it goes to; -1: kept in the profile only.
    int blockOffset;
};

extern const std::array<MouseSettingRow, 22> kMouseSettings;

const MouseSettingRow& MouseSettingRowOf(MouseSetting setting);
// The row of a q840ctl word, or null.
const MouseSettingRow* FindMouseSettingWord(std::string_view word);

}  // namespace q840::session

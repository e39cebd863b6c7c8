/*
 * Holds the single table of 22 mouse settings, one row per MouseSetting value in enum order, with
 * two linear lookups over it. The first seventeen rows carry a q840ctl word and a settings block
 * byte. The light rows take their bytes at fixed distances past the effect byte (brightness +1,
 * speed +2, direction +3, colour +5) and have no window control or profile field. The last five
 * rows are desktop settings with a null word, empty arguments and help, and block offset -1.
 * Option groups give their option count (4 report rates, 2 for each on/off pair); every other form
 * gives 0.
 */
#include "core/session/MouseSettingTable.h"

#include "core/protocol/codecs/SettingsBlock.h"

namespace q840::session {

namespace {
using S = MouseSetting;
using F = ControlForm;
using Sys = profile::MouseSystemSettings;
using B = protocol::SettingsBlock;
}  // namespace

// clang-format off
const std::array<MouseSettingRow, 22> kMouseSettings = {{
    {S::ActiveStage,       "active-stage",        1, 1, "N",            "the DPI stage in use, 1-7 (the stage must be on)",
     "DPI_select_check_",           F::StageRows,   0, nullptr,               int(B::kOffActiveStage)},
    {S::Dpi,               "dpi",                 2, 3, "N X [Y]",      "stage N's DPI; with Y, X and Y apart",
     "DPI_slider_",                 F::StageRows,   0, nullptr,               int(B::kOffStages)},
    {S::Stage,             "stage",               2, 2, "N on|off",     "switch stage N on or off (not the active stage, not the last one on)",
     "DPI_enable_check_",           F::StageRows,   0, nullptr,               int(B::kOffStages)},
    {S::ReportRate,        "report-rate",         1, 1, "HZ",           "125, 250, 500 or 1000 reports a second",
     "polling_rate_option_",        F::OptionGroup, 4, &Sys::reportRate,      int(B::kOffReportRate)},
    {S::LiftOff,           "lift-off",            1, 1, "low|high",     "lift-off distance: low (1 mm) or high (2 mm)",
     "Silent_Altitude_option_",     F::OptionGroup, 2, &Sys::silentAltitude,  int(B::kOffLiftOff)},
    {S::LinearCorrection,  "linear-correction",   1, 1, "on|off",       "the sensor's linear correction",
     "Linear_Calibration_option_",  F::OptionGroup, 2, &Sys::linearCalibration, int(B::kOffLinearCorrection)},
    {S::Ripple,            "ripple",              1, 1, "on|off",       "ripple control",
     "Ripple_option_",              F::OptionGroup, 2, &Sys::ripple,          int(B::kOffRipple)},
    {S::Debounce,          "debounce",            1, 1, "MS",           "key debounce time: 2, 4, 6, 8, 10 or 12 ms",
     "Anti_Shake_combo_timeSelect", F::ComboIndex,  0, &Sys::keyDebounceTime, int(B::kOffKeyDebounce)},
    {S::WirelessLightsOff, "wireless-lights-off", 1, 1, "MINUTES",      "on the receiver, lights off after 1, 2, 3 or 5 minutes",
     "ble_sleep1_combo",            F::ComboData,   0, &Sys::bleSleep1,       int(B::kOffBleSleep1)},
    {S::WirelessSleep,     "wireless-sleep",      1, 1, "MINUTES",      "on the receiver, sleep after 10, 20, 30 or 60 minutes",
     "ble_sleep2_combo",            F::ComboData,   0, &Sys::bleSleep2,       int(B::kOffBleSleep2)},
    {S::CableLightsOff,    "cable-lights-off",    1, 1, "MINUTES",      "by cable, lights off after 1, 2, 3 or 5 minutes",
     "device_sleep1_combo",         F::ComboData,   0, &Sys::deviceSleep1,    int(B::kOffDeviceSleep1)},
    {S::CableSleep,        "cable-sleep",         1, 1, "MINUTES",      "by cable, sleep after 10, 20, 30 or 60 minutes",
     "device_sleep2_combo",         F::ComboData,   0, &Sys::deviceSleep2,    int(B::kOffDeviceSleep2)},
    {S::LightEffect,       "light-effect",        1, 1, "NAME",         "the lighting effect by name (q840ctl help effects)",
     nullptr,                       F::None,        0, nullptr,               int(B::kOffEffect)},
    {S::LightBrightness,   "light-brightness",    1, 1, "0-4",          "the lighting's brightness",
     nullptr,                       F::None,        0, nullptr,               int(B::kOffEffect) + 1},
    {S::LightSpeed,        "light-speed",         1, 1, "0-4",          "the lighting effect's speed",
     nullptr,                       F::None,        0, nullptr,               int(B::kOffEffect) + 2},
    {S::LightColour,       "light-colour",        1, 1, "RRGGBB|cycle", "one colour (hex, # optional) or the colour cycle",
     nullptr,                       F::None,        0, nullptr,               int(B::kOffEffect) + 5},
    {S::LightDirection,    "light-direction",     1, 1, "right-to-left|left-to-right", "the way the Wave and Ripple effects run",
     nullptr,                       F::None,        0, nullptr,               int(B::kOffEffect) + 3},
    // The desktop's mouse settings: kept in the profile, never sent to the mouse.
    {S::PointerSpeed,      nullptr,               0, 0, "",             "",
     "pointer_speed_slider",        F::Slider,      0, &Sys::mouseSpeed,      -1},
    {S::ScrollSpeed,       nullptr,               0, 0, "",             "",
     "scroll_speed_slider",         F::Slider,      0, &Sys::wheelScrollLines, -1},
    {S::DoubleClickTime,   nullptr,               0, 0, "",             "",
     "double_click_slider",         F::Slider,      0, &Sys::doubleClickTime, -1},
    {S::PointerPrecision,  nullptr,               0, 0, "",             "",
     "pointer_precision_check",     F::Check,       0, &Sys::pointerPrecision, -1},
    {S::ScrollPage,        nullptr,               0, 0, "",             "",
     "scrolls_page_check",          F::Check,       0, &Sys::scrollPage,      -1},
}};
// clang-format on

const MouseSettingRow& MouseSettingRowOf(MouseSetting setting) {
    // Scans the rows in table order. Each enum value appears in exactly one row, so the first
    // match is the only match.
    for (const MouseSettingRow& row : kMouseSettings) {
        if (row.setting == setting) {
            return row;
        }
    }
    // A value outside the enum, such as an int past 21 cast to MouseSetting, matches no row and
    // gets row 0 (ActiveStage) instead of an error.
    return kMouseSettings[0];
}

const MouseSettingRow* FindMouseSettingWord(std::string_view word) {
    // The null check comes first because the comparison needs a real string. The five desktop rows
    // have null words, so they can never be found here.
    for (const MouseSettingRow& row : kMouseSettings) {
        // The match is exact and case-sensitive over the whole word: "dpi" finds the Dpi row,
        // while "DPI" or "dpi " finds nothing.
        if (row.word != nullptr && word == row.word) {
            return &row;
        }
    }
    // Also returned for window control names such as "DPI_slider_", which are not q840ctl words.
    return nullptr;
}

}  // namespace q840::session

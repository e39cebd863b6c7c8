/*
 * Turns the words of a button command into a key code and stores it in the current mouse profile
 * and on the mouse. ParseButton reads the button number and the function into a ButtonChoice.
 * Table names, key, swing and fire become a code at once, while a macro stays as typed. ButtonCode
 * then finishes the code using the key's factory code and the stored macro list. FunctionName
 * turns a code back into the Buttons tab's wording, and MacroRefusal checks that the macros the
 * keys play fit the mouse. CmdButton runs these in order: parse, load the profile and the macro
 * names, build the code, connect, write the assignment, check the macros, and commit once.
 */
#include "ctl/CtlButtons.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <span>

#include "core/keys/KeyEditorCodes.h"
#include "core/keys/KeyTables.h"
#include "core/macro/MacroStore.h"
#include "core/protocol/codecs/EventArea.h"
#include "core/protocol/codecs/KeyTable.h"
#include "core/session/MouseDevice.h"
#include "core/session/MouseKeys.h"
#include "ctl/CtlDevice.h"
#include "ctl/CtlMouseProfile.h"
#include "ctl/CtlOutput.h"

namespace q840::ctl {

namespace {

// The Buttons tab's pages that choose from a table, in the order the tab shows them, with the
// page's English name.
struct TablePage {
    int page;
    const char* title;
};
constexpr TablePage kTablePages[] = {
    {keys::kPageMouseButton, "Button"}, {keys::kPageSensitivity, "DPI"},
    {keys::kPageMedia, "Media"},        {keys::kPageSystem, "System"},
    {keys::kPageShortcut, "Shortcut"},
};

// The play modes of a macro key as typed, and as the Buttons tab names them.
struct PlayMode {
    const char* word;
    const char* english;
};
constexpr PlayMode kPlayModes[] = {
    {"once", "once per press"},
    {"while-held", "repeat while held"},
    {"until-pressed-again", "repeat until pressed again"},
    {"on-release", "once, on release"},
    {"times", "a number of times"},
};

// Looks the language key up in ButtonEnglishNames by exact string comparison. A key with no entry
// comes back unchanged, so an unnamed function still shows its key; null gives an empty string.
std::string English(const char* key) {
    if (key == nullptr) {
        return {};
    }
    for (const EnglishName& n : ButtonEnglishNames()) {
        if (std::string_view(n.key) == key) {
            return n.english;
        }
    }
    return key;
}

// A name as compared: lower case, without spaces and underscores ("Play/Pause" = "play/pause",
// "Middle button" = "middlebutton"); + and - stay, they tell DPI + from DPI -.
std::string Folded(const std::string& text) {
    std::string folded;
    for (const unsigned char c : text) {
        if (c != ' ' && c != '_') {
            folded += char(std::tolower(c));
        }
    }
    return folded;
}

// A table name matches the whole name, or its part before " (" ("Copy (Ctrl+C)": "copy").
bool NameMatches(const std::string& name, const std::string& typed) {
    // Both sides are folded, so "MIDDLE_BUTTON" matches "Middle button". The name is cut only at
    // its first " (", so "Copy (Ctrl+C)" answers to "copy" but not to "ctrl+c".
    const std::string folded = Folded(typed);
    if (Folded(name) == folded) {
        return true;
    }
    const size_t bracket = name.find(" (");
    return bracket != std::string::npos && Folded(name.substr(0, bracket)) == folded;
}

// Rejoins words[from] onward with single spaces, so a name typed as several words compares as one
// string; a from at or past the end gives an empty string.
std::string Joined(const std::vector<std::string>& words, size_t from) {
    std::string text;
    for (size_t i = from; i < words.size(); ++i) {
        text += (i == from ? "" : " ") + words[i];
    }
    return text;
}

// Only one to four digits pass, so signs, spaces and hex are refused and std::stoi cannot
// overflow. The value must then lie from 1 to max: "007" with max 11 gives 7 and true, "12" gives
// false. *value is written even when the range check fails.
bool ParseCount(const std::string& text, int max, int* value) {
    if (text.empty() || text.size() > 4 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return false;
    }
    *value = std::stoi(text);
    return *value >= 1 && *value <= max;
}

// A number from min to max, as typed (digits only).
bool ParseNumber(const std::string& text, int min, int max, int* value) {
    // The same digits-only, four-character guard as ParseCount, but with a lower bound from the
    // caller, so 0 can pass for a delay, speed, interval or count.
    if (text.empty() || text.size() > 4 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return false;
    }
    *value = std::stoi(text);
    return *value >= min && *value <= max;
}

// The modifiers of the Key page, as typed, by the page's options (1 Ctrl ... 4 Win).
constexpr const char* kModifierWords[] = {"", "ctrl", "shift", "alt", "win"};

// A keyboard key's name: its name key without "keyboard_key_" ("F5", "Page Up", "C", "Caplk").
std::string KeyName(int row) {
    // The prefix is cut only when present; a row without a name key yields an empty string, which
    // KeyboardRow skips.
    constexpr std::string_view kPrefix = "keyboard_key_";
    const char* key = keys::KeyCodeNameKey(row);
    std::string_view name(key != nullptr ? key : "");
    if (name.substr(0, kPrefix.size()) == kPrefix) {
        name.remove_prefix(kPrefix.size());
    }
    return std::string(name);
}

// The row of the key code table a key is typed as, letter case and spaces aside; -1 for none.
int KeyboardRow(const std::string& typed) {
    const std::string folded = Folded(typed);
    // Returns the first row whose folded name equals the folded text, so "page up", "PageUp" and
    // "Page_Up" all find the same row. Rows with an empty name are skipped, so an empty typed name
    // matches nothing.
    for (size_t row = 0; row < keys::kKeyCodeTable.size(); ++row) {
        if (!KeyName(int(row)).empty() && Folded(KeyName(int(row))) == folded) {
            return int(row);
        }
    }
    return -1;
}

// key NAME [ctrl|shift|alt|win], swing left|right|up|down COUNT [DELAY [SPEED]], fire INTERVAL
// COUNT: the Key, swing and fire key pages, built by the editor's arithmetic.
std::optional<uint32_t> ParsePageFunction(const std::vector<std::string>& words, std::string* why) {
    // words[0] is the button as typed, used only in messages, and words[1] is key, swing or fire,
    // since ParseButton calls this only for those words; anything not key or swing is handled as
    // fire.
    const std::string first = Folded(words[1]);
    keys::EditorInput in;
    if (first == "key") {
        in.page = keys::kPageKeyboard;
        in.keyShown = true;
        // A key name may span several words ("Page Up", "Num 1"), so every word after "key" is
        // gathered before a trailing modifier is taken off.
        std::vector<std::string> name(words.begin() + 2, words.end());
        // A modifier is looked for only when at least two words follow "key", so a lone "ctrl" is
        // searched as a key name. Only the last word is checked, so at most one modifier is taken.
        if (name.size() >= 2) {
            const std::string last = Folded(name.back());
            for (int m = 1; m < keys::kModifierOptions; ++m) {
                if (last == kModifierWords[m]) {
                    in.modifier = m;
                    name.pop_back();
                }
            }
        }
        // Just "key", or a name no row carries, gives -1 and the usage message.
        const int row = name.empty() ? -1 : KeyboardRow(Joined(name, 0));
        if (row < 0) {
            *why = "button " + words[0] +
                   " key takes a keyboard key by name (A, F5, Enter, Page Up, Num 1, ...), "
                   "then ctrl, shift, alt or win to combine it";
            return std::nullopt;
        }
        return keys::BuildCode(in, keys::kKeyCodeTable[size_t(row)].Code(), 0);
    }
    if (first == "swing") {
        // A missing direction becomes an empty string, which is neither sideways nor wheel, and so
        // ends in the message below.
        const std::string direction = words.size() > 2 ? Folded(words[2]) : std::string();
        const bool sideways = direction == "left" || direction == "right";
        const bool wheel = direction == "up" || direction == "down";
        // Left and right choose the horizontal page, anything else the vertical one. Right and
        // down are direction 1, left and up 0; with a bad direction these are set but never used.
        in.page = sideways ? keys::kPageSwingHorizontal : keys::kPageSwingVertical;
        in.direction = direction == "right" || direction == "down" ? 1 : 0;
        // The whole word count is checked here. button swing DIR COUNT is four words, and DELAY
        // and SPEED make five or six. "3 swing up 20 5" gives count 20 and delay 5, and leaves the
        // speed as EditorInput holds it.
        const bool counted =
            words.size() >= 4 && words.size() <= 6 &&
            ParseNumber(words[3], keys::kSwingMinCount, keys::kSwingMaxCount, &in.count);
        // A delay or speed that is not given counts as accepted and leaves that field of `in`
        // untouched.
        const bool delayed =
            words.size() < 5 || ParseNumber(words[4], 0, keys::kSwingMaxNibble, &in.delay);
        const bool paced =
            words.size() < 6 || ParseNumber(words[5], 0, keys::kSwingMaxNibble, &in.speed);
        if ((!sideways && !wheel) || !counted || !delayed || !paced) {
            *why = "button " + words[0] +
                   " swing takes left, right (sideways) or up, down (the wheel), then the steps "
                   "(1 to 127) and, if wanted, the delay and the speed (0 to 15 each)";
            return std::nullopt;
        }
        return keys::BuildCode(in, 0, 0);
    }
    // fire
    in.page = keys::kPageFire;
    // Exactly four words: the button, "fire", the interval and the count, each from 0 to
    // keys::kByteMax.
    if (words.size() != 4 || !ParseNumber(words[2], 0, keys::kByteMax, &in.interval) ||
        !ParseNumber(words[3], 0, keys::kByteMax, &in.fireCount)) {
        *why = "button " + words[0] + " fire takes the interval and the count, 0 to 255 each";
        return std::nullopt;
    }
    return keys::BuildCode(in, 0, 0);
}

}  // namespace

// A static local, built on the first call and returned by reference to every caller; English()
// searches it in order by exact key.
const std::vector<EnglishName>& ButtonEnglishNames() {
    static const std::vector<EnglishName> kNames = {
        {"gun_1_txt", "Shoot pattern 1"},
        {"gun_2_txt", "Shoot pattern 2"},
        {"gun_3_txt", "Shoot pattern 3"},
        {"gun_4_txt", "Shoot pattern 4"},
        {"custem_open", "Open (Ctrl+O)"},
        {"custem_new", "New (Ctrl+N)"},
        {"custem_undo", "Undo (Ctrl+Z)"},
        {"custem_save", "Save (Ctrl+S)"},
        {"custem_copy", "Copy (Ctrl+C)"},
        {"custem_cut", "Cut (Ctrl+X)"},
        {"custem_paste", "Paste (Ctrl+V)"},
        {"custem_find", "Find (Ctrl+F)"},
        {"custem_select_all", "Select all (Ctrl+A)"},
        {"custem_narrow", "Zoom out (Ctrl+-)"},
        {"custem_magnify", "Zoom in (Ctrl+=)"},
        {"mouse_key_left", "Left button"},
        {"mouse_key_right", "Right button"},
        {"mouse_key_middle", "Middle button"},
        {"mouse_key_forward", "Forward"},
        {"mouse_key_back", "Back"},
        {"mouse_key_fire_key", "Fire key"},
        {"mouse_key_DPI_add", "DPI +"},
        {"mouse_key_DPI_sub", "DPI -"},
        {"mouse_key_DPI_loop", "DPI cycle"},
        {"mouse_key_M8_key", "DPI shift key"},
        {"keyboard_key_GM", "Game mode"},
        {"system_sleep", "Sleep"},
        {"system_wake_up", "Wake up"},
        {"system_power", "Power off"},
        {"media_text", "Media player"},
        {"media_play", "Play/Pause"},
        {"media_stop", "Stop"},
        {"media_prev", "Previous track"},
        {"media_next", "Next track"},
        {"media_vol_sub", "Volume down"},
        {"media_vol_add", "Volume up"},
        {"media_mute", "Mute"},
        {"web_text", "Browser home"},
        {"web_refresh", "Refresh"},
        {"wed_stop", "Stop loading"},
        {"wed_back", "Browser back"},
        {"wed_forward", "Browser forward"},
        {"wed_favorite", "Favourites"},
        {"web_search", "Search"},
        {"media_mypc", "My computer"},
        {"media_calc", "Calculator"},
        {"media_mail", "Mail"},
    };
    return kNames;
}

std::string ButtonName(int button) {
    // An index outside kKeyButtonNames gives an empty string rather than a fault.
    return button >= 0 && size_t(button) < keys::kKeyButtonNames.size()
               ? English(keys::kKeyButtonNames[size_t(button)])
               : std::string();
}

std::optional<ButtonChoice> ParseButton(const std::vector<std::string>& words, std::string* why) {
    ButtonChoice c;
    int number = 0;
    // The first word must be a button from 1 to kButtonCount; an empty word list gets the same
    // message.
    if (words.empty() || !ParseCount(words[0], kButtonCount, &number)) {
        *why = "button takes BUTTON FUNCTION: BUTTON is a number from 1 to " +
               std::to_string(kButtonCount) + " (q840ctl help button)";
        return std::nullopt;
    }
    // Stored 0-based, so button 1 is index 0 of the profile's key list.
    c.button = number - 1;
    if (words.size() < 2) {
        *why = "button " + words[0] + " needs a function: see q840ctl help buttons";
        return std::nullopt;
    }
    const std::string first = Folded(words[1]);
    // "default" counts only when it stands alone. With more words it is searched as a table name
    // below and, matching none, reported as unknown.
    if (first == "default" && words.size() == 2) {
        c.kind = ButtonChoice::Kind::Default;
        return c;
    }
    if (first == "macro") {
        if (words.size() < 3) {
            *why = "button " + words[0] +
                   " macro needs the macro's name or number (q840ctl "
                   "macro list)";
            return std::nullopt;
        }
        c.kind = ButtonChoice::Kind::Macro;
        c.macro = words[2];
        // With no mode word the choice keeps playMode 0 and repeat 0, the first entry of
        // kPlayModes.
        if (words.size() == 3) {
            return c;
        }
        const std::string mode = Folded(words[3]);
        // A mode's position in kPlayModes is its play mode number; a word that matches none leaves
        // 0.
        for (int m = 0; m < keys::kPlayModes; ++m) {
            if (mode == kPlayModes[m].word) {
                c.playMode = m;
            }
        }
        const bool times = c.playMode == keys::kPlayModeRepeat;
        // playMode 0 stands both for "once" and for no match, so any other word left at 0 is
        // refused. The mode equal to keys::kPlayModeRepeat needs exactly one more word, a count
        // from 1 to keys::kByteMax. Every other mode takes no further word.
        if ((mode != "once" && c.playMode == 0) || (times && words.size() != 5) ||
            (!times && words.size() != 4) ||
            (times && !ParseCount(words[4], keys::kByteMax, &c.repeat))) {
            *why = "button " + words[0] +
                   " macro NAME takes once, while-held, until-pressed-again, on-release or times "
                   "N (1 to 255) after the name";
            return std::nullopt;
        }
        return c;
    }
    // The pattern is stored 0-based, 1 to 4 becoming 0 to 3. The code is built later in
    // ButtonCode, because it needs the key's factory code, which ParseButton does not have.
    if (first == "shoot" || first == "shootpattern") {
        int pattern = 0;
        if (words.size() != 3 || !ParseCount(words[2], 4, &pattern)) {
            *why = "button " + words[0] + " shoot takes the pattern's number, 1 to 4";
            return std::nullopt;
        }
        c.kind = ButtonChoice::Kind::Shoot;
        c.shoot = pattern - 1;
        return c;
    }
    // These forms carry all their numbers in the words, so their code is built now and the choice
    // becomes a plain Code.
    if (first == "key" || first == "swing" || first == "fire") {
        const auto code = ParsePageFunction(words, why);
        if (!code) {
            return std::nullopt;
        }
        c.kind = ButtonChoice::Kind::Code;
        c.code = *code;
        return c;
    }
    // A table function, typed in one word or several ("middle button", "Middle-button" no).
    const std::string typed = Joined(words, 1);
    for (const TablePage& p : kTablePages) {
        const std::span<const keys::CodeRow> table = keys::PageTable(p.page);
        const keys::NameRange names = keys::PageTableNames(p.page);
        for (size_t row = 0; row < table.size(); ++row) {
            if (NameMatches(English(keys::NameKey(names, int(row))), typed)) {
                c.kind = ButtonChoice::Kind::Code;
                c.code = table[row].Code();
                return c;
            }
        }
    }
    *why = "button " + words[0] + ": no function is called \"" + typed +
           "\": see q840ctl help buttons";
    return std::nullopt;
}

// Default and Code need nothing more. Shoot and Macro are built with BuildCode, which is given the
// factory code for both of its code arguments.
std::optional<uint32_t> ButtonCode(const ButtonChoice& choice, uint32_t defaultCode,
                                   const std::vector<std::string>& macroNames, std::string* why) {
    keys::EditorInput in;
    switch (choice.kind) {
        case ButtonChoice::Kind::Default:
            return defaultCode;
        case ButtonChoice::Kind::Code:
            return choice.code;
        case ButtonChoice::Kind::Shoot:
            in.page = keys::kPageGun;
            in.gun = choice.shoot;
            return keys::BuildCode(in, defaultCode, defaultCode);
        case ButtonChoice::Kind::Macro:
            break;
    }
    // A macro is looked for by name first, taking the first case-insensitive match, and only then
    // read as a number from 1 to the count. With macros "2" and "b", typing 2 picks index 0 by its
    // name, not index 1 by number.
    int macro = -1;
    for (size_t i = 0; i < macroNames.size() && macro < 0; ++i) {
        if (SameNameIgnoringCase(macroNames[i], choice.macro)) {
            macro = int(i);
        }
    }
    int number = 0;
    // With no macros the upper bound is 0, so no number can pass, and the message below points to
    // the import command instead.
    if (macro < 0 && ParseCount(choice.macro, int(macroNames.size()), &number)) {
        macro = number - 1;
    }
    if (macro < 0) {
        *why = "there is no macro \"" + choice.macro + "\": give its name or its number" +
               (macroNames.empty()
                    ? std::string(" (there are no macros yet: q840ctl macro import)")
                    : ", 1 to " + std::to_string(macroNames.size()) + " (q840ctl macro list)");
        return std::nullopt;
    }
    in.page = keys::kPageMacro;
    in.macro = macro;
    // The size of the whole macro list goes to BuildCode along with the chosen index.
    in.macroCount = int(macroNames.size());
    in.playMode = choice.playMode;
    in.repeat = choice.repeat;
    return keys::BuildCode(in, defaultCode, defaultCode);
}

std::string FunctionName(uint32_t code, uint32_t defaultCode,
                         const std::vector<std::string>& macroNames) {
    // The page that shows the code were it not the key's factory code (codes have 24 bits).
    const keys::EditorView view = keys::ViewOfCode(code, ~0u, int(macroNames.size()));
    std::string name;
    // Table pages get a name only when ViewOfCode found their row, and macros only when both the
    // index and the play mode were found. Any page not listed leaves the name empty, so the code
    // is shown in hex.
    switch (view.page) {
        case keys::kPageMouseButton:
        case keys::kPageSensitivity:
        case keys::kPageMedia:
        case keys::kPageSystem:
        case keys::kPageShortcut:
            if (view.tableRow >= 0) {
                name = English(keys::NameKey(keys::PageTableNames(view.page), view.tableRow));
            }
            break;
        case keys::kPageMacro:
            if (view.macro >= 0 && view.playMode >= 0) {
                name = "macro \"" + macroNames[size_t(view.macro)] + "\", " +
                       kPlayModes[view.playMode].english;
                if (view.playMode == keys::kPlayModeRepeat) {
                    name += " (" + std::to_string(view.repeat) + ")";
                }
            }
            break;
        case keys::kPageGun:
            name = English(keys::NameKey(keys::kGunNames, view.gun));
            break;
        case keys::kPageKeyboard:
            if (view.keyRow >= 0) {
                // Indexed by the Key page's modifier option, with 0 meaning none; a value outside
                // 1 to kModifierOptions - 1 adds no prefix. Modifier 1 on the F5 row gives
                // "Ctrl+key F5".
                static const char* const kModifierNames[] = {"", "Ctrl+", "Shift+", "Alt+", "Win+"};
                name = (view.modifier > 0 && view.modifier < keys::kModifierOptions
                            ? kModifierNames[view.modifier]
                            : "") +
                       std::string("key ") + KeyName(view.keyRow);
            }
            break;
        case keys::kPageSwingHorizontal:
        case keys::kPageSwingVertical: {
            const bool sideways = view.page == keys::kPageSwingHorizontal;
            name = std::string(sideways ? "sideways swing " : "wheel swing ") +
                   (sideways ? (view.direction == 1 ? "right" : "left")
                             : (view.direction == 1 ? "down" : "up")) +
                   ", " + std::to_string(view.count) + " steps (delay " +
                   std::to_string(view.delay) + ", speed " + std::to_string(view.speed) + ")";
            break;
        }
        case keys::kPageFire:
            name = "fire key, interval " + std::to_string(view.interval) + ", count " +
                   std::to_string(view.fireCount);
            break;
        default:
            break;
    }
    const std::string hex = Hex(code, 6);
    // A code equal to the factory code is wrapped, as in "the factory function (Left button)", or
    // with the hex when the code has no name.
    if (code == defaultCode) {
        // The factory function may itself have a name of a table.
        const std::string own = name.empty() ? hex : name;
        return "the factory function (" + own + ")";
    }
    return name.empty() ? hex : name;
}

std::string MacroRefusal(const std::filesystem::path& deviceFolder, const std::vector<int>& macros,
                         long capacityBytes, const std::vector<std::string>& macroNames) {
    using Refusal = session::MacroAreaImage::Refusal;
    // The macro area image is built only to read its refusal and excess, and is not kept.
    const session::MacroAreaImage image =
        session::BuildMacroAreaImage(deviceFolder, macros, capacityBytes);
    if (image.refusal == Refusal::TooManySteps) {
        // The refused macro is named from the caller's list when its index fits, and otherwise by
        // the name the image carries.
        const std::string name =
            image.refusedMacro >= 0 && size_t(image.refusedMacro) < macroNames.size()
                ? macroNames[size_t(image.refusedMacro)]
                : image.refusedMacroName;
        return "the macro \"" + name + "\" has " + std::to_string(image.excess) +
               " steps, more than the mouse plays (" + std::to_string(protocol::kMaxMacroEvents) +
               ")";
    }
    if (image.refusal == Refusal::AreaTooLarge) {
        return "the macros of the profile's buttons do not fit into the mouse's memory (" +
               std::to_string(image.excess) + " steps too many)";
    }
    // Any other refusal value gives the empty string, which callers read as acceptance.
    return {};
}

void PrintButtonFunctions(std::ostream& out) {
    out << "The functions of q840ctl button N FUNCTION, as the program's Buttons tab names them\n"
           "(letter case and spaces do not matter; a shortcut also by its first word, \"copy\"):\n";
    // Lists every row of each table page, in the same page order that ParseButton searches.
    for (const TablePage& p : kTablePages) {
        out << "\n" << p.title << ":\n";
        const keys::NameRange names = keys::PageTableNames(p.page);
        for (int row = 0; row < names.count; ++row) {
            out << "  " << English(keys::NameKey(names, row)) << "\n";
        }
    }
    out << "\nAnd:\n"
           "  default                         the button's factory function\n"
           "  macro NAME-OR-NUMBER [MODE]     play a macro (q840ctl macro list); MODE once (the\n"
           "                                  default), while-held, until-pressed-again,\n"
           "                                  on-release or times N (1 to 255)\n"
           "  shoot N                         shoot pattern N, 1 to 4\n"
           "  key NAME [ctrl|shift|alt|win]   a keyboard key (A, F5, Enter, Page Up, Num 1, ...),\n"
           "                                  alone or with one modifier\n"
           "  swing left|right|up|down STEPS [DELAY [SPEED]]\n"
           "                                  a sideways (left, right) or wheel (up, down) swing\n"
           "                                  of 1 to 127 steps; delay and speed 0 to 15\n"
           "  fire INTERVAL COUNT             the fire key: interval and count, 0 to 255 each\n"
           "\nThe buttons:\n";
    for (int b = 0; b < kButtonCount; ++b) {
        // Buttons 1 to 9 get one more space than 10 and 11, so the names line up.
        out << "  " << (b + 1) << (b < 9 ? "   " : "  ") << ButtonName(b) << "\n";
    }
}

int CmdButton(const Options& o, std::ostream& out, std::ostream& err) {
    // Only the mouse has these buttons; no --device, or --device=mouse, is accepted.
    if (!o.device.empty() && o.device != "mouse") {
        return Fail(err, kExitUsage, "button changes the mouse's buttons only");
    }
    std::string why;
    // Parsing comes before any file or device is touched, so a typing mistake changes nothing.
    const auto choice = ParseButton({o.words.begin() + 1, o.words.end()}, &why);
    if (!choice) {
        return Fail(err, kExitUsage, why);
    }
    MouseFolders folders;
    MouseProfiles current;
    if (const int code = LoadCurrentMouseProfile(o.simulate, &folders, &current, err);
        code != kExitOk) {
        return code;
    }
    macro::MacroStore macros;
    macros.SetFolder(folders.device);
    macros.LoadMacroIndex();
    const std::vector<std::string> macroNames = macros.Names();
    const auto& stored = current.data.GetKeyAssignments();
    // The button is checked against the profile's own key list, whose size decides the range given
    // in the message.
    if (size_t(choice->button) >= stored.size()) {
        return Fail(err, kExitUsage,
                    "the profile has " + std::to_string(stored.size()) + " buttons (1 to " +
                        std::to_string(stored.size()) + ")");
    }
    // A macro that is not there is refused before the mouse is asked anything.
    const auto code =
        ButtonCode(*choice, stored[size_t(choice->button)].defaults.Code(), macroNames, &why);
    if (!code) {
        return Fail(err, kExitUsage, why);
    }

    // The mouse as the program knows it: its identity, its key table and the slot of each key.
    int connected = kExitOk;
    // A failed connection leaves its exit code in `connected`, which is returned unchanged.
    const auto link = ConnectMouse(folders, err, "changed", &connected);
    if (!link) {
        return connected;
    }
    session::MouseDevice& mouse = link->mouse;
    const std::string label =
        "button " + std::to_string(choice->button + 1) + " (" + ButtonName(choice->button) + ")";
    // A key the mouse has no slot for is refused before the profile is changed.
    if (mouse.SlotMap()[size_t(choice->button)] == protocol::kNoSlot) {
        return Fail(err, kExitUsage, label + " is not on this mouse: nothing was changed");
    }
    // The change is made on the session's copy of the current profile. Only this button's current
    // code is replaced; the factory codes stay.
    mouse.LoadProfile(current.data.GetProfilePath());
    std::vector<profile::KeyAssignmentPair> pairs = mouse.Profile().GetKeyAssignments();
    pairs[size_t(choice->button)].current.SetCode(*code);
    mouse.Profile().WriteKeyAssignments(pairs);
    // The macros the keys then play must fit the mouse before anything is stored or sent.
    if (choice->kind == ButtonChoice::Kind::Macro) {
        const std::string refusal =
            MacroRefusal(folders.device, mouse.MacroUseList(),
                         long(mouse.Info().MacroCapacityBytes()), macroNames);
        if (!refusal.empty()) {
            return Fail(err, kExitUsage, refusal + ": nothing was changed");
        }
    }
    // The profile first, then the macro area and the key table, read back: one commit, as the
    // Buttons tab's send.
    mouse.Mark(profile::PendingArea::KeyTable);
    // One commit sends what was marked. A profile that could not be saved means nothing was sent.
    // A failed list means the mouse refused the key table while the saved profile keeps the
    // change.
    const session::CommitResult result = mouse.Commit();
    if (result.profileNotSaved) {
        return Fail(err, kExitDeviceError,
                    "the profile " + mouse.Profile().GetProfilePath().string() +
                        " could not be written: nothing was sent to the mouse");
    }
    if (!result.failed.empty()) {
        return Fail(err, kExitDeviceError,
                    "the mouse did not take the buttons (pulled out, asleep or not answering, or "
                    "it holds another table than was written); the profile keeps the change, and "
                    "the program writes it to the mouse when it next finds it");
    }
    // The confirmation takes the factory code from the session's profile, so "default" is printed
    // as the factory function.
    out << label << ": "
        << FunctionName(*code, pairs[size_t(choice->button)].defaults.Code(), macroNames) << "\n";
    out << "profile: " << current.CurrentName() << "\n";
    return kExitOk;
}

}  // namespace q840::ctl

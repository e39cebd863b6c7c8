/*
 * Prints the command-line help and answers which words are commands. The kCommands table gives
 * each command its synopsis, a one-line summary, optional details, and whether the command only
 * reads. PrintUsage lists the table in two columns through Row. PrintCommandHelp either sends a
 * word to its own long help function or builds a usage line from the table entry. Find, IsCommand
 * and IsReadingCommand look only at entries that have a synopsis, so the help topics effects and
 * buttons are not commands. Settings, light effect names and button functions are printed from
 * other tables.
 */
#include "ctl/CtlHelp.h"

#include <algorithm>
#include <array>

#include "core/catalogue/Catalogue.h"
#include "ctl/CtlButtons.h"
#include "ctl/CtlEffects.h"
#include "ctl/CtlSettings.h"

namespace q840::ctl {

namespace {

// One command as help and dispatch see it. An entry with a null synopsis is a help topic only, and
// an entry with null details needs its own branch in PrintCommandHelp.
struct CommandHelp {
    const char* name;
    const char* synopsis;
    const char* summary;
    const char* details;  // printed after the synopsis by `help COMMAND`
    // True for commands that only read from the device; their usage line gains [--json] and a note
    // about the JSON output.
    bool reads;
};

// clang-format off
constexpr std::array<CommandHelp, 13> kCommands = {{
    {"list", "list", "every HID interface, and whether and why the program can use it",
     "Lists every HID interface with its numbers and the catalogue row it matches, or why not\n"
     "(\"permission denied on /dev/hidraw3\", \"not supported\", \"not one the program talks to\").\n"
     "Exit code 3 when no supported device is among them.\n", true},
    {"info", "info", "the device's information record",
     "Reads the information record (signature, state, key slots, macro capacity, sensor).\n", true},
    {"settings", "settings", "the settings of the device's current profile, in units",
     "Reads the settings block of the device's current profile. The mouse: DPI stages in DPI\n"
     "(through its sensor's formulas), report rate in Hz, lift-off, linear correction, ripple\n"
     "control, debounce in ms, sleep times in minutes, the light effect by name. --raw prints\n"
     "the indexes and codes the device holds, and the bytes.\n", true},
    {"battery", "battery", "the battery level and charge state",
     "Reads the battery level in percent and whether the device charges, is full or runs on its\n"
     "battery.\n", true},
    {"set", "set SETTING VALUE... [SETTING VALUE...]", "change settings of the mouse",
     nullptr, false},
    {"button", "button N FUNCTION", "what a button of the mouse does (help buttons)",
     nullptr, false},
    {"profile", "profile list|switch|new|copy|rename|delete|export|import",
     "the mouse's named profiles", nullptr, false},
    {"macro", "macro list|import|export", "the macros the mouse's buttons can play",
     nullptr, false},
    {"rule", "rule list|add|remove", "the mouse's profiles by application",
     nullptr, false},
    {"raw", "raw CODE [ADDR LEN [BYTE...]]", "one command packet; the result and the reply in hex",
     "Sends one command packet (numbers in decimal or 0x hexadecimal; LEN and the bytes at most\n"
     "56) and prints the result code and the 64-byte reply. Exit code 1 when the device refuses.\n",
     true},
    {"help", "help [COMMAND|effects|buttons]",
     "this text, a command's, the light effects or the buttons' functions", nullptr, false},
    {"effects", nullptr, nullptr, nullptr, false},
    {"buttons", nullptr, nullptr, nullptr, false},
}};
// clang-format on

// The column the explanations start in, and one row of a two-column list: a left part that
// reaches into the column gets a line of its own, so that every explanation starts in it.
constexpr size_t kColumn = 34;

// Example: left "list" makes "  list", 6 characters, which is padded to 34 so the text starts at
// column 34. A left part of 31 characters leaves exactly one space. A left part of 32 or more
// makes a line of 34 or more, which is printed on its own; the cleared line then becomes 34
// spaces, and the text follows them on the next line.
void Row(std::ostream& out, const std::string& left, const std::string& text) {
    std::string line = "  " + left;
    // The +1 keeps at least one space between the left part and the explanation.
    if (line.size() + 1 > kColumn) {
        out << line << "\n";
        line.clear();
    }
    line.resize(kColumn, ' ');
    out << line << text << "\n";
}

// Matches case-sensitively and exactly against entries that have a synopsis. The topics effects
// and buttons, whose synopsis is null, are never found, and an unknown word gives null.
const CommandHelp* Find(const std::string& name) {
    const auto it = std::find_if(kCommands.begin(), kCommands.end(), [&](const CommandHelp& c) {
        return c.synopsis != nullptr && name == c.name;
    });
    return it == kCommands.end() ? nullptr : &*it;
}

// Builds one row per kSettings entry, joining its word and its arguments with one space, so a new
// setting appears here without any change to this function.
void PrintSetHelp(std::ostream& out) {
    out << "usage: q840ctl [--simulate[=STATE_FILE]] set SETTING VALUE... [SETTING VALUE...]\n\n"
           "Changes settings of the mouse. Every change goes into the current profile (the one\n"
           "the program's profile bar shows), as the program stores it, and to the mouse, which\n"
           "is read back before q840ctl says done. Values the mouse does not offer are refused\n"
           "with the valid ones (exit code 2); nothing is changed then. While the Q840-VEX\n"
           "program runs, q840ctl asks it to make the change, and its window shows it.\n\n"
           "Settings (DPI stages are numbered 1 to 7, as on the program's DPI page):\n";
    for (const SettingRow& s : kSettings) {
        Row(out, std::string(s.word) + " " + s.arguments, s.help);
    }
    out << "\nExamples:\n"
           "  q840ctl set dpi 2 1600          stage 2 at 1600 DPI\n"
           "  q840ctl set dpi 3 800 1200      stage 3 at 800 DPI across, 1200 up and down\n"
           "  q840ctl set report-rate 500 debounce 4\n"
           "  q840ctl set light-effect breathing light-colour 00ff80\n";
}

// Fixed text: the 50-profile limit, the naming rule and the list of subcommands routed through the
// running program are written out here rather than read from any constant.
void PrintProfileHelp(std::ostream& out) {
    out << "usage: q840ctl profile list [--json]\n"
           "       q840ctl profile switch NAME-OR-NUMBER\n"
           "       q840ctl profile new\n"
           "       q840ctl profile copy NAME-OR-NUMBER\n"
           "       q840ctl profile rename NAME-OR-NUMBER NEW-NAME\n"
           "       q840ctl profile delete NAME-OR-NUMBER\n"
           "       q840ctl profile export NAME-OR-NUMBER FILE\n"
           "       q840ctl profile import FILE\n\n"
           "The mouse's named profiles, those of the program's profile bar (at most 50). A\n"
           "profile is named by its name (letter case does not matter) or its number in the\n"
           "list, 1 the first; a name wins over a number.\n\n"
           "  list     the profiles in list order, the current one marked with *\n"
           "  switch   makes the profile current and writes it to the mouse as the program does:\n"
           "           settings, the macros its keys play, the key table\n"
           "  new      adds a profile with the factory settings, named as the program names it\n"
           "  copy     adds a copy of the profile (\"NAME copy1\", ...)\n"
           "  rename   gives the profile a new name: at most 16 letters (a Chinese character\n"
           "           counts two), no spaces and none of \" < > : / \\ | ? # % & * =\n"
           "  delete   removes the profile and its file; the mouse keeps at least one. When it\n"
           "           was current, the one before it becomes current and goes to the mouse\n"
           "  export   writes the profile to FILE (\".json\" is added to a name without an\n"
           "           extension)\n"
           "  import   adds the profile of FILE to the list, named after the file (\"(1)\" added\n"
           "           while the name is taken); a file that is not a profile is refused\n\n"
           "While the Q840-VEX program runs, switch, new, copy, rename and delete go through it\n"
           "(the window shows the change at once); import is refused then: use the program's\n"
           "profile menu.\n";
}

// Fixed text; the button range it states, 1 to 11, is not taken from any table here.
void PrintButtonHelp(std::ostream& out) {
    out << "usage: q840ctl button N FUNCTION\n\n"
           "Gives button N of the mouse (1 to 11, q840ctl help buttons lists them) a function,\n"
           "named as the program's Buttons tab names it: a mouse button, DPI, media, system or\n"
           "shortcut function, default (the factory function), a macro or a shoot pattern. The\n"
           "change goes into the current profile and to the mouse (its macros, then its key\n"
           "table), which is read back before q840ctl says done. A button the mouse does not\n"
           "have, a name that is none of the functions or macros, and a macro with more steps\n"
           "than the mouse plays or than its memory holds are refused (exit code 2); nothing is\n"
           "changed then. While the Q840-VEX program runs, q840ctl asks it to make the change.\n\n"
           "Examples:\n"
           "  q840ctl button 4 play/pause\n"
           "  q840ctl button 5 \"Browser back\"\n"
           "  q840ctl button 3 macro fire while-held\n"
           "  q840ctl button 3 default\n";
}

// Fixed text for the macro subcommands and the 50-macro limit it states.
void PrintMacroHelp(std::ostream& out) {
    out << "usage: q840ctl macro list [--json]\n"
           "       q840ctl macro import FILE\n"
           "       q840ctl macro export NAME-OR-NUMBER FILE\n\n"
           "The macros of the program's Macros tab (at most 50), which the mouse's buttons can\n"
           "play (q840ctl button N macro NAME). A macro is named by its name (letter case does\n"
           "not matter) or its number in the list, 1 the first.\n\n"
           "  list     the macros in list order with their steps\n"
           "  import   adds the macro of FILE, named after the file (\"(2)\" added while the\n"
           "           name is taken)\n"
           "  export   writes the macro to FILE (\".mac\" is added to a name without an\n"
           "           extension)\n\n"
           "While the Q840-VEX program runs, import goes through it (its Macros tab shows the\n"
           "macro at once).\n";
}

// Fixed text for the rule subcommands, including the "*" rule for any other application and the
// examples.
void PrintRuleHelp(std::ostream& out) {
    out << "usage: q840ctl rule list [--json]\n"
           "       q840ctl rule add APPLICATION PROFILE\n"
           "       q840ctl rule remove APPLICATION\n\n"
           "The mouse's profiles by application: while the Q840-VEX program runs, the mouse takes\n"
           "PROFILE when APPLICATION has stayed in front for half a second. APPLICATION is the\n"
           "window's class (X11 WM_CLASS, a Wayland app_id, KWin's resource class), its instance\n"
           "or its program's name, letter case aside; \"*\" stands for any other application\n"
           "(without a rule for it, the profile stays as it is). PROFILE is a profile's name or\n"
           "number, as for q840ctl profile. A rule follows its profile when it is renamed and\n"
           "goes with it when it is deleted.\n\n"
           "  list     the rules, and how the running program learns the application in front\n"
           "  add      makes APPLICATION take PROFILE (replaces its rule when it has one)\n"
           "  remove   removes the rule of APPLICATION\n\n"
           "Examples:\n"
           "  q840ctl rule add steam_app_730 FPS\n"
           "  q840ctl rule add '*' Desktop\n"
           "  q840ctl rule remove steam_app_730\n\n"
           "While the program runs, q840ctl asks it to make the change (its settings window and\n"
           "its following take it at once).\n";
}

// The names come from the light list of the mouse type, found through LightListIndexOfType. Only
// the mouse's effects are listed, whichever device is plugged in, in the order OfferedNames
// returns.
void PrintEffects(std::ostream& out) {
    const EffectNames effects(LightListIndexOfType(catalogue::kTypeMouse));
    out << "The mouse's light effects (q840ctl set light-effect NAME; letter case, spaces and\n"
           "hyphens do not matter):\n";
    for (const std::string& name : effects.OfferedNames()) {
        out << "  " << name << "\n";
    }
}

}  // namespace

// False for the help topics effects and buttons and for any unknown word.
bool IsCommand(const std::string& command) {
    return Find(command) != nullptr;
}

// True only for list, info, settings, battery and raw, the entries whose reads flag is set.
bool IsReadingCommand(const std::string& command) {
    const CommandHelp* c = Find(command);
    return c != nullptr && c->reads;
}

// Lists every table entry that has a synopsis, in table order. The options and exit codes follow
// as fixed text.
void PrintUsage(std::ostream& out) {
    out << "usage: q840ctl [OPTIONS] COMMAND [ARGUMENTS]\n\n"
           "Reads and changes the settings of the Halvorn Q840-VEX mouse, and reads its mouse pad\n"
           "and headset, without the program's window.\n\nCommands:\n";
    for (const CommandHelp& c : kCommands) {
        // Entries without a synopsis are help topics, reached only through help effects and help
        // buttons.
        if (c.synopsis == nullptr) {
            continue;
        }
        Row(out, c.synopsis, c.summary);
    }
    out << "\nOptions:\n"
           "  --simulate[=STATE_FILE]         the simulated devices instead of the HID bus; with\n"
           "                                  a state file they keep their memory between runs;\n"
           "                                  the profiles are then those of the simulation, in\n"
           "                                  \"simulation\" in the data folder (~/.local/share/\n"
           "                                  Halvorn Q840-VEX GAMING MOUSE/simulation)\n"
           "  --device=mouse|pad|headset      which device; the first that answers otherwise (the\n"
           "                                  mouse by cable, through its receiver, the pad, the\n"
           "                                  headset)\n"
           "  --json                          reading commands print one JSON object\n"
           "                                  (docs/q840ctl.md describes its members)\n"
           "  --raw                           settings: the indexes and codes the device holds\n"
           "  -h, --help                      this text (q840ctl help COMMAND: a command's)\n"
           "  --version                       the version\n\n"
           "While the Q840-VEX program runs, q840ctl opens no device: it asks the program over\n"
           "the session bus (raw waits until it has ended; the pad and the headset are read).\n\n"
           "Exit codes: 0 done, 1 device error, 2 usage error, 3 no device.\n";
}

// Special words are answered before the table lookup. effects and buttons are topics outside the
// command list, and help prints the general usage. set, profile, rule, button and macro have long
// texts of their own, because their table entries carry no details. Any other command found in the
// table gets a usage line built from its entry; false means the word is neither a command nor a
// topic.
bool PrintCommandHelp(const std::string& command, std::ostream& out) {
    if (command == "effects") {
        PrintEffects(out);
        return true;
    }
    if (command == "set") {
        PrintSetHelp(out);
        return true;
    }
    if (command == "profile") {
        PrintProfileHelp(out);
        return true;
    }
    if (command == "rule") {
        PrintRuleHelp(out);
        return true;
    }
    if (command == "button") {
        PrintButtonHelp(out);
        return true;
    }
    if (command == "buttons") {
        PrintButtonFunctions(out);
        return true;
    }
    if (command == "macro") {
        PrintMacroHelp(out);
        return true;
    }
    if (command == "help") {
        PrintUsage(out);
        return true;
    }
    // Every entry that reaches this point has details, since all entries with null details are
    // answered above; a new command without details needs a branch of its own.
    const CommandHelp* c = Find(command);
    if (c == nullptr) {
        return false;
    }
    // The usage line gains [--json] only for reading commands and [--raw] only for settings. For
    // example, battery gives "... [--device=mouse|pad|headset] [--json] battery", followed by its
    // details.
    out << "usage: q840ctl [--simulate[=STATE_FILE]] [--device=mouse|pad|headset]"
        << (c->reads ? " [--json]" : "") << (command == "settings" ? " [--raw]" : "") << " "
        << c->synopsis << "\n\n"
        << c->details;
    // Only reading commands end with the note about the JSON object.
    if (c->reads) {
        out << "With --json: one JSON object (docs/q840ctl.md).\n";
    }
    return true;
}

}  // namespace q840::ctl

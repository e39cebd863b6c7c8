#pragma once

// q840ctl button N FUNCTION: what a key button of the mouse does, with the functions named as
// the program's Buttons tab names them in English, the code each stands for built by the key
// editor's own arithmetic (core/keys/KeyEditorCodes.h). The running program takes the same words
// on its control interface and parses them here too.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/profile/ProfileRecords.h"
#include "ctl/CtlOptions.h"

namespace q840::ctl {

// The mouse's key buttons, numbered 1 to kButtonCount as in the profile's key list.
inline constexpr int kButtonCount = 11;

// One function as typed, checked against the names; the macro is still a name or number.
struct ButtonChoice {
    int button = -1;  // 0-based key index
    enum class Kind { Default, Code, Macro, Shoot } kind = Kind::Default;
    uint32_t code = 0;  // Kind::Code: the whole code
    std::string macro;  // Kind::Macro: name or number, as typed
    int playMode = 0;   // Kind::Macro: 0-3, or 4 with `repeat` times
    int repeat = 0;
    int shoot = 0;  // Kind::Shoot: pattern 0-3
};

// BUTTON FUNCTION... (the words after "button"). Null, with one line for the user in *why, when
// the button is no number from 1 to 11 or the function is none of the names.
std::optional<ButtonChoice> ParseButton(const std::vector<std::string>& words, std::string* why);

// The code of the choice for a key whose factory code is `defaultCode`, with the macros named
// `macroNames` in list order. Null, with *why, when the macro is none of them.
std::optional<uint32_t> ButtonCode(const ButtonChoice& choice, uint32_t defaultCode,
                                   const std::vector<std::string>& macroNames, std::string* why);

// The English name of a key button ("Middle button") and of a code as the Buttons tab shows it
// ("Play/Pause", "Macro \"fire\", once per press"); the code in hex when no name fits.
std::string ButtonName(int button);
std::string FunctionName(uint32_t code, uint32_t defaultCode,
                         const std::vector<std::string>& macroNames);

// Why the macros the profile's keys play cannot go to the mouse (a macro of more steps than the
// mouse plays, or more than its macro memory holds), naming the macro; empty when they can.
// `capacityBytes` is the mouse's macro memory.
std::string MacroRefusal(const std::filesystem::path& deviceFolder, const std::vector<int>& macros,
                         long capacityBytes, const std::vector<std::string>& macroNames);

// q840ctl help buttons: every function name, by the Buttons tab's pages.
void PrintButtonFunctions(std::ostream& out);

// o.words[0] is "button". The caller holds the program's instance lock.
int CmdButton(const Options& o, std::ostream& out, std::ostream& err);

// The English texts of the language keys that name the functions and the key buttons (the
// language file of the skin carries the same; a test compares them).
struct EnglishName {
    const char* key;
    const char* english;
};
const std::vector<EnglishName>& ButtonEnglishNames();

}  // namespace q840::ctl

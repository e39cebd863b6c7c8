#pragma once

// q840ctl macro list | import FILE | export NAME-OR-NUMBER FILE: the mouse's macros as the
// program's Macros tab keeps them (core/macro/MacroStore: the index "macro.config" and one file a
// macro in the mouse's folder); an import is one change of the change journal.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "core/macro/MacroStore.h"
#include "ctl/CtlOptions.h"

namespace q840::ctl {

// The words `macro SUB ...` takes, "macro" and SUB counted; 0 for no such subcommand.
size_t MacroWords(const std::string& sub);
bool MacroCommandWrites(const Options& o);

// A macro named on the command line: its name (letter case aside) or its number in the list, 1
// the first; a name wins over a number. -1, with one line for the user in *why, when neither.
int FindMacro(const std::vector<std::string>& names, const std::string& nameOrNumber,
              std::string* why);

// What an import says beyond its name: that the macro has more steps than a button of the mouse
// plays (it is kept, but no button can play it); empty otherwise.
std::string ImportedMacroNote(const macro::MacroStore& store, int number);

// o.words[0] is "macro". The caller holds the program's instance lock for an import.
int CmdMacro(const Options& o, std::ostream& out, std::ostream& err);

}  // namespace q840::ctl

#pragma once

// q840ctl profile list | switch | new | copy | rename | delete | export | import: the mouse's
// named profiles with the profile bar's rules and limits, each change of the files one change of
// the change journal (through ProfileList); a switch, and the delete of the current profile,
// write the mouse as a switch in the program's window does (settings block, macro area, key
// table).

#include <cstddef>
#include <ostream>
#include <string>

#include "core/profile/ProfileList.h"

#include "ctl/CtlOptions.h"

namespace q840::ctl {

// The words `profile SUB ...` takes, "profile" and SUB counted; 0 for no such subcommand.
size_t ProfileWords(const std::string& sub);
// Why `name` cannot be the name of the profile at `index` (the profile bar's rules: not empty,
// at most 16 bytes as the program counts them, no blank or forbidden character, no other
// profile of that name in any letter case); empty when it can.
std::string ProfileNameRefusal(const profile::ProfileList& list, int index,
                               const std::string& name);

// Whether the profile subcommand changes stored files or the mouse (and so needs the program's
// instance lock).
bool ProfileCommandWrites(const Options& o);
// o.words[0] is "profile". The caller holds the program's instance lock for the commands that
// change something.
int CmdProfile(const Options& o, std::ostream& out, std::ostream& err);

}  // namespace q840::ctl

#pragma once

// q840ctl rule list | add APPLICATION PROFILE | remove APPLICATION: the mouse's profiles by
// application. The program follows them while it runs; q840ctl asks it then (its control
// interface), and otherwise changes the rules file itself under the instance lock. The report
// and the changes are made here for both, so they read and act alike.

#include <json/value.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/profile/ProfileList.h"
#include "core/rules/ProfileRules.h"
#include "ctl/CtlOptions.h"

namespace q840::ctl {

// Whether the rule subcommand changes the rules (and so needs the program's instance lock).
bool RuleCommandWrites(const Options& o);
// o.words[0] is "rule". The caller holds the lock for the commands that write.
int CmdRule(const Options& o, std::ostream& out, std::ostream& err);

// The report of "rule list": {"rules": [{"application", "profile", "number"}...], "other":
// {"profile", "number"} or null, "source": the source's name or "" when the program does not
// run, "sourceProblem"}. A rule's number is its profile's in the list, 1 the first.
Json::Value RulesReport(const rules::ProfileRules& rules, const profile::ProfileList& list,
                        const std::string& source, const std::string& sourceProblem);
void PrintRulesReport(const Json::Value& report, std::ostream& out);

// One change, as the program and q840ctl make it: `words` are the command's arguments after
// "add" (APPLICATION PROFILE) or "remove" (APPLICATION). The text to print, or false with the
// reason and whether it is the caller's mistake (exit code 2) or the disk's (1).
struct RuleChange {
    bool done = false;
    bool usage = false;
    std::string text;
};
RuleChange AddRule(rules::ProfileRules& rules, const profile::ProfileList& list,
                   const std::vector<std::string>& words);
RuleChange RemoveRule(rules::ProfileRules& rules, const std::vector<std::string>& words);

}  // namespace q840::ctl

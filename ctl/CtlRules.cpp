/*
 * Turns the rules file into a report, and carries out the rule subcommands list, add and remove.
 * CmdRule resolves the mouse's folders and loads the profile list. It then loads the rules from
 * the device folder and lets them follow that list, reporting each dropped rule on err before the
 * subcommand runs. list builds RulesReport and prints it as JSON or text. add and remove go
 * through AddRule and RemoveRule, which map each rules::RuleResult through Failure to a
 * RuleChange; that RuleChange holds the line to print or the error text and exit code.
 */
#include "ctl/CtlRules.h"

#include "core/base/UserFolders.h"
#include "core/profile/JsonAccess.h"
#include "ctl/CtlMouseProfile.h"
#include "ctl/CtlOutput.h"

namespace q840::ctl {

namespace {

namespace json = profile::json;

// Shared by Named and PrintRulesReport, so the catch-all rule reads the same in a change message
// and in the listing.
constexpr const char* kOtherText = "any other application";

// Position of the profile with that id, counting from 1, or 0 when no entry matches, so a report
// still lists a rule whose profile is not in the list. Example: an id held by the third entry
// gives 3.
int NumberOf(const profile::ProfileList& list, const std::string& id) {
    const auto& entries = list.Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].id == id) {
            return int(i) + 1;
        }
    }
    return 0;
}

// Quotes an application name for messages, except the catch-all name kOtherApplications, which
// becomes kOtherText.
std::string Named(const std::string& application) {
    return application == rules::kOtherApplications ? std::string(kOtherText)
                                                    : "\"" + application + "\"";
}

RuleChange Refused(bool usage, std::string text) {
    return {false, usage, std::move(text)};
}

// Maps a rules result to a RuleChange. usage is true for BadApplication, NoSuchRule and
// LimitReached, which CmdRule exits with as kExitUsage, and false for the file's own failures,
// which exit with kExitDeviceError. Done leaves the switch and gives done with empty text, which
// AddRule and RemoveRule then fill.
RuleChange Failure(rules::RuleResult result, const rules::ProfileRules& rules) {
    switch (result) {
        case rules::RuleResult::BadApplication:
            return Refused(true, "an application is named by 1 to " +
                                     std::to_string(rules::kMaxApplicationBytes) +
                                     " bytes without control characters or blanks at either end "
                                     "(\"*\": any other application)");
        case rules::RuleResult::NoSuchRule:
            return Refused(true, "there is no rule for that application: see q840ctl rule list");
        case rules::RuleResult::LimitReached:
            return Refused(true, "the mouse has " + std::to_string(rules::kMaxRules) +
                                     " rules already: remove one first");
        case rules::RuleResult::Unreadable:
            return Refused(false, rules.FilePath().string() +
                                      " is there but cannot be read: it is left as it is; mend or "
                                      "remove it");
        case rules::RuleResult::WriteFailed:
            return Refused(false,
                           rules.FilePath().string() +
                               " could not be written (read-only or full?): nothing changed");
        case rules::RuleResult::Done:
            break;
    }
    return {true, false, {}};
}

}  // namespace

// Only add and remove write; list, an unknown word or a missing subcommand give false.
bool RuleCommandWrites(const Options& o) {
    return o.words.size() > 1 && (o.words[1] == "add" || o.words[1] == "remove");
}

// Each rule's number comes from NumberOf, so it is 0 for a profile missing from list; "other" is
// null when the rules hold no catch-all.
Json::Value RulesReport(const rules::ProfileRules& rules, const profile::ProfileList& list,
                        const std::string& source, const std::string& sourceProblem) {
    Json::Value root(Json::objectValue);
    Json::Value array(Json::arrayValue);
    for (const rules::Rule& rule : rules.Rules()) {
        Json::Value r(Json::objectValue);
        r["application"] = rule.application;
        r["profile"] = rule.profileName;
        r["number"] = NumberOf(list, rule.profileId);
        array.append(r);
    }
    root["rules"] = array;
    if (rules.Other()) {
        Json::Value other(Json::objectValue);
        other["profile"] = rules.Other()->profileName;
        other["number"] = NumberOf(list, rules.Other()->profileId);
        root["other"] = other;
    } else {
        root["other"] = Json::Value(Json::nullValue);
    }
    root["source"] = source;
    root["sourceProblem"] = sourceProblem;
    return root;
}

void PrintRulesReport(const Json::Value& report, std::ostream& out) {
    const Json::Value& list = json::Member(report, "rules");
    // A missing or non-array "rules" member prints no rule lines; the catch-all line below is
    // printed either way.
    for (Json::ArrayIndex i = 0; list.isArray() && i < list.size(); ++i) {
        out << json::String(json::Member(list[i], "application")) << "  ->  "
            << json::String(json::Member(list[i], "profile")) << "\n";
    }
    const Json::Value& other = json::Member(report, "other");
    out << "* (" << kOtherText << ")  ->  "
        << (other.isObject() ? json::String(json::Member(other, "profile"))
                             : std::string("the profile stays as it is"))
        << "\n";
    const std::string source = json::String(json::Member(report, "source"));
    const std::string problem = json::String(json::Member(report, "sourceProblem"));
    // An empty source is what CmdRule passes when q840ctl reads the rules itself.
    if (source.empty()) {
        out << "followed while the Q840-VEX program runs\n";
    } else {
        out << "the program learns the application in front through: " << source
            << (problem.empty() ? "" : " (not working: " + problem + ")") << "\n";
    }
}

RuleChange AddRule(rules::ProfileRules& rules, const profile::ProfileList& list,
                   const std::vector<std::string>& words) {
    // words[0] is the application and words[1] the profile as the user names it; FindProfile gives
    // its index, or a negative value with the reason in why.
    if (words.size() != 2) {
        return Refused(true, "rule add takes APPLICATION PROFILE: see q840ctl help rule");
    }
    std::string why;
    const int index = FindProfile(list, words[1], &why);
    if (index < 0) {
        return Refused(true, why);
    }
    const profile::ProfileEntry& entry = list.Entries()[size_t(index)];
    RuleChange change = Failure(rules.Set(words[0], entry), rules);
    // Only success replaces the text, so a refusal keeps the reason that Failure set.
    if (change.done) {
        change.text = Named(words[0]) + " -> profile \"" + entry.name + "\"";
    }
    return change;
}

RuleChange RemoveRule(rules::ProfileRules& rules, const std::vector<std::string>& words) {
    if (words.size() != 1) {
        return Refused(true, "rule remove takes APPLICATION: see q840ctl help rule");
    }
    RuleChange change = Failure(rules.Remove(words[0]), rules);
    if (change.done) {
        // Removing the catch-all tells the user that unmatched applications now leave the profile
        // alone.
        change.text = words[0] == rules::kOtherApplications
                          ? std::string("any other application leaves the profile as it is")
                          : "rule for " + Named(words[0]) + " removed";
    }
    return change;
}

int CmdRule(const Options& o, std::ostream& out, std::ostream& err) {
    // A bare "rule" gives an empty sub, and so the usage error below.
    const std::string sub = o.words.size() > 1 ? o.words[1] : "";
    if (sub != "list" && sub != "add" && sub != "remove") {
        return Fail(err, kExitUsage, "rule takes list, add or remove: see q840ctl help rule");
    }
    const MouseFolders folders = MouseFoldersOf(UserFolderFor(o.simulate));
    MouseProfiles profiles;
    std::string why;
    // An empty device folder means no user folder was found; LoadList fills why on its own
    // failure.
    if (folders.device.empty() || !profiles.LoadList(folders, &why)) {
        return Fail(err, kExitDeviceError,
                    why.empty() ? "no folder for the profiles: set HOME or XDG_DATA_HOME" : why);
    }
    rules::ProfileRules rules;
    // The folder is set before Load, so the rules are read from the mouse's device folder.
    rules.SetFolder(folders.device);
    rules.Load();
    // Rules of profiles deleted meanwhile go, as the program drops them.
    for (const rules::Rule& gone : rules.Follow(profiles.list.Entries())) {
        err << "q840ctl: the rule for " << Named(gone.application) << " went with its profile \""
            << gone.profileName << "\"\n";
    }
    if (sub == "list") {
        // Only "rule list" with no further word is accepted.
        if (o.words.size() != 2) {
            return Fail(err, kExitUsage, "rule list takes nothing more");
        }
        const Json::Value report = RulesReport(rules, profiles.list, "", "");
        if (o.json) {
            WriteJson(out, report);
        } else {
            PrintRulesReport(report, out);
        }
        return kExitOk;
    }
    // The arguments after the subcommand: "rule add editor Work" gives {"editor", "Work"}.
    const std::vector<std::string> words(o.words.begin() + 2, o.words.end());
    const RuleChange change =
        sub == "add" ? AddRule(rules, profiles.list, words) : RemoveRule(rules, words);
    // usage picks the exit code: the caller's mistake, or a file that could not be read or
    // written.
    if (!change.done) {
        return Fail(err, change.usage ? kExitUsage : kExitDeviceError, change.text);
    }
    out << change.text << "\n";
    return kExitOk;
}

}  // namespace q840::ctl

#pragma once

// A device's profiles by application: which profile the device takes when an application comes
// to the front, and what it does for any other application (a profile, or leave the profile as
// it is). Kept in the device's folder beside its profile list, as "ProfileRules.json":
//
//   "rulelist"          the rules in the user's order: "application" (the identifier typed or
//                       picked: a window class, an app_id, a program name), "profileUUID" (the
//                       profile's identifier in the list) and "profilename" (its name when last
//                       written, for a reader of the file)
//   "otherprofileUUID"  the profile of any other application; "" leaves the profile as it is
//   "otherprofilename"
//
// A rule names its profile by identifier, so a rename keeps it (the stored name follows at the
// next write); a profile that leaves the list takes its rules with it (Follow).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/profile/JsonFileStore.h"
#include "core/profile/ProfileList.h"
#include "core/rules/ActiveApp.h"

namespace q840::rules {

inline constexpr const char* kRulesFileName = "ProfileRules.json";
// The identifier that stands for "any other application" where rules are named in words.
inline constexpr std::string_view kOtherApplications = "*";
inline constexpr int kMaxRules = 200;
inline constexpr size_t kMaxApplicationBytes = 128;

struct Rule {
    std::string application;  // kOtherApplications for the rule of any other application
    std::string profileId;
    std::string profileName;
    bool IsOther() const { return application == kOtherApplications; }
    bool operator==(const Rule&) const = default;
};

enum class RuleResult {
    Done,
    BadApplication,  // empty, too long, control characters, or blank at either end
    NoSuchRule,      // remove: no rule for that application
    LimitReached,    // kMaxRules already
    WriteFailed,     // the file could not be written: nothing changed
    Unreadable,      // the file is there but could not be read: it is left as it is
};

// Whether a typed identifier can name an application in a rule (kOtherApplications included).
bool ValidApplication(std::string_view application);
// ASCII letters compared without regard to case, as window classes are written both ways.
bool SameApplication(std::string_view a, std::string_view b);

class ProfileRules {
public:
    void SetFolder(const std::filesystem::path& deviceFolder);
    std::filesystem::path FilePath() const;

    // Reads the file. A missing or empty file holds no rules; a file that is there but cannot
    // be read or parsed holds none either, and is never replaced (Unreadable): every change is
    // refused until a later Load reads it. Entries without an application or with an
    // identifier that cannot name a profile file are left out.
    void Load();
    bool Unreadable() const { return m_unreadable; }

    // The rules of named applications, in order, and the rule of any other application (none:
    // the profile stays as it is).
    const std::vector<Rule>& Rules() const { return m_rules; }
    const std::optional<Rule>& Other() const { return m_other; }
    // Every rule as the user reads them: the named ones, then any other application's.
    std::vector<Rule> AllRules() const;

    // The rule of `application` takes `profile`: a rule of the same application (in any letter
    // case) changes its profile in place, otherwise the rule is appended. kOtherApplications
    // sets the rule of any other application.
    RuleResult Set(std::string_view application, const profile::ProfileEntry& profile);
    // Removes the rule of `application`; kOtherApplications: any other application leaves the
    // profile as it is again.
    RuleResult Remove(std::string_view application);

    // Follows the device's profile list: rules whose profile left it are dropped and returned,
    // names of renamed profiles are taken; the file is written when either happened (a write
    // that fails keeps the rules in memory as followed). An empty list is no list (a device
    // always has a profile; its list could not be read) and changes nothing.
    std::vector<Rule> Follow(const std::vector<profile::ProfileEntry>& entries);

    // The rule for the application in front: the first rule naming one of its identifiers, else
    // the rule of any other application; none for an unknown application or one of this
    // program's own windows.
    std::optional<Rule> Match(const ActiveApp& app) const;

private:
    bool Write(const std::vector<Rule>& rules, const std::optional<Rule>& other) const;

    std::filesystem::path m_folder;
    profile::JsonFileStore m_store;
    std::vector<Rule> m_rules;
    std::optional<Rule> m_other;
    bool m_unreadable = false;
};

}  // namespace q840::rules

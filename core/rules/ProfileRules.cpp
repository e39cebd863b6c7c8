/*
 * Keeps one device's application rules in memory in step with a JSON file in its folder, which
 * SetFolder must set before Load or any change. Load fills the rules. Set and Remove build copies,
 * write them and take them over only when the write succeeded. Follow prunes and renames rules by
 * the profile list, and Match picks the rule for the front application. The unreadable flag from
 * Load refuses every change until a later Load clears it.
 */
#include "core/rules/ProfileRules.h"

#include <json/value.h>

#include <algorithm>

#include "core/profile/JsonAccess.h"

namespace q840::rules {

namespace json = profile::json;

bool ValidApplication(std::string_view application) {
    // Bytes of 0x80 and above and inner spaces pass, so a UTF-8 name with spaces is accepted; "
    // Steam" and a 129-byte name fail.
    if (application.empty() || application.size() > kMaxApplicationBytes) {
        return false;
    }
    if (application.front() == ' ' || application.back() == ' ') {
        return false;
    }
    return std::none_of(application.begin(), application.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool SameApplication(std::string_view a, std::string_view b) {
    // Only A-Z are folded and lengths must be equal: "Firefox" matches "firefox", "Firefox " does
    // not.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

void ProfileRules::SetFolder(const std::filesystem::path& deviceFolder) {
    m_folder = deviceFolder;
}

std::filesystem::path ProfileRules::FilePath() const {
    return m_folder / kRulesFileName;
}

void ProfileRules::Load() {
    // Cleared first, so every early return below leaves no rules rather than an earlier file's.
    m_rules.clear();
    m_other.reset();
    profile::JsonFileStore::ReadStatus status = profile::JsonFileStore::ReadStatus::Ok;
    const Json::Value root = m_store.ReadJsonFile(FilePath(), &status);
    using Status = profile::JsonFileStore::ReadStatus;
    // A file the user may have written by hand and got wrong is kept for them to mend, not
    // replaced by the next change.
    m_unreadable = status == Status::Unreadable || status == Status::Malformed ||
                   (status == Status::Ok && !root.isObject());
    // Any other status, such as a missing file, leaves the flag false and no rules, so changes
    // stay allowed.
    if (status != Status::Ok || !root.isObject()) {
        return;
    }
    const Json::Value& list = json::Member(root, "rulelist");
    for (Json::ArrayIndex i = 0; list.isArray() && i < list.size(); ++i) {
        const Json::Value& entry = list[i];
        Rule rule{json::String(json::Member(entry, "application")),
                  json::String(json::Member(entry, "profileUUID")),
                  json::String(json::Member(entry, "profilename"))};
        // Skipped: bad names, a "*" entry (the other rule comes only from the top-level fields),
        // identifiers that cannot name a profile file, and anything past kMaxRules.
        if (!ValidApplication(rule.application) || rule.IsOther() ||
            !profile::IsSafeFileStem(rule.profileId) || int(m_rules.size()) >= kMaxRules) {
            continue;
        }
        // The first spelling wins: "Firefox" then "firefox" keeps only "Firefox".
        const bool repeated = std::any_of(m_rules.begin(), m_rules.end(), [&](const Rule& r) {
            return SameApplication(r.application, rule.application);
        });
        if (!repeated) {
            m_rules.push_back(std::move(rule));
        }
    }
    const std::string otherId = json::String(json::Member(root, "otherprofileUUID"));
    if (profile::IsSafeFileStem(otherId)) {
        m_other = Rule{std::string(kOtherApplications), otherId,
                       json::String(json::Member(root, "otherprofilename"))};
    }
}

std::vector<Rule> ProfileRules::AllRules() const {
    std::vector<Rule> all = m_rules;
    if (m_other) {
        all.push_back(*m_other);
    }
    return all;
}

bool ProfileRules::Write(const std::vector<Rule>& rules, const std::optional<Rule>& other) const {
    Json::Value root(Json::objectValue);
    Json::Value list(Json::arrayValue);
    for (const Rule& rule : rules) {
        Json::Value entry(Json::objectValue);
        entry["application"] = rule.application;
        entry["profileUUID"] = rule.profileId;
        entry["profilename"] = rule.profileName;
        list.append(entry);
    }
    root["rulelist"] = list;
    // With no other rule both keys are still written, as empty strings.
    root["otherprofileUUID"] = other ? other->profileId : std::string();
    root["otherprofilename"] = other ? other->profileName : std::string();
    return m_store.WriteJsonFile(FilePath(), root) == 0;
}

RuleResult ProfileRules::Set(std::string_view application, const profile::ProfileEntry& profile) {
    // Checked before the unreadable flag, so a bad name is reported first; "*" passes and sets the
    // other rule.
    if (!ValidApplication(application) || !profile::IsSafeFileStem(profile.id)) {
        return RuleResult::BadApplication;
    }
    if (m_unreadable) {
        return RuleResult::Unreadable;
    }
    // Copies: the members change only after the write succeeds, so WriteFailed leaves memory as
    // the file is.
    std::vector<Rule> rules = m_rules;
    std::optional<Rule> other = m_other;
    Rule rule{std::string(application), profile.id, profile.name};
    if (rule.IsOther()) {
        other = rule;
    } else {
        auto it = std::find_if(rules.begin(), rules.end(), [&](const Rule& r) {
            return SameApplication(r.application, application);
        });
        // A matching rule keeps its place but takes the new spelling and profile; the limit
        // applies only to appending.
        if (it != rules.end()) {
            *it = rule;
        } else if (int(rules.size()) >= kMaxRules) {
            return RuleResult::LimitReached;
        } else {
            rules.push_back(rule);
        }
    }
    if (!Write(rules, other)) {
        return RuleResult::WriteFailed;
    }
    m_rules = std::move(rules);
    m_other = std::move(other);
    return RuleResult::Done;
}

RuleResult ProfileRules::Remove(std::string_view application) {
    // Any name, valid or not, that matches no rule gives NoSuchRule; only an exact "*" removes the
    // other rule.
    if (m_unreadable) {
        return RuleResult::Unreadable;
    }
    std::vector<Rule> rules = m_rules;
    std::optional<Rule> other = m_other;
    if (application == kOtherApplications) {
        if (!other) {
            return RuleResult::NoSuchRule;
        }
        other.reset();
    } else {
        auto it = std::find_if(rules.begin(), rules.end(), [&](const Rule& r) {
            return SameApplication(r.application, application);
        });
        if (it == rules.end()) {
            return RuleResult::NoSuchRule;
        }
        rules.erase(it);
    }
    if (!Write(rules, other)) {
        return RuleResult::WriteFailed;
    }
    m_rules = std::move(rules);
    m_other = std::move(other);
    return RuleResult::Done;
}

std::vector<Rule> ProfileRules::Follow(const std::vector<profile::ProfileEntry>& entries) {
    std::vector<Rule> dropped;
    if (entries.empty() || m_unreadable) {
        return dropped;
    }
    bool changed = false;
    // False when the rule's profile left the list; otherwise takes the profile's name.
    const auto follow = [&](Rule& rule) {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const profile::ProfileEntry& e) {
            return e.id == rule.profileId;
        });
        if (it == entries.end()) {
            dropped.push_back(rule);
            changed = true;
            return false;
        }
        if (it->name != rule.profileName) {
            rule.profileName = it->name;
            changed = true;
        }
        return true;
    };
    std::vector<Rule> rules;
    // Example: rules A→p1 and B→p2 with entries holding only p1, now named "Work": B is returned,
    // A keeps p1 under the name "Work", and the file is written.
    for (Rule rule : m_rules) {
        if (follow(rule)) {
            rules.push_back(std::move(rule));
        }
    }
    std::optional<Rule> other = m_other;
    // An other rule whose profile left is removed, so other applications leave the profile as it
    // is.
    if (other && !follow(*other)) {
        other.reset();
    }
    if (changed) {
        // Kept in memory even when the disk refuses: a rule of a deleted profile must not
        // switch to a file that is gone. The next change writes the file again.
        Write(rules, other);
        m_rules = std::move(rules);
        m_other = std::move(other);
    }
    return dropped;
}

std::optional<Rule> ProfileRules::Match(const ActiveApp& app) const {
    // Own and nameless windows match nothing, not even the other rule.
    if (app.own || app.Unknown()) {
        return std::nullopt;
    }
    const std::vector<std::string> names = app.Identifiers();
    // Rules form the outer loop, so the user's order decides: rules "Navigator" then "firefox" and
    // a window of class "firefox", instance "Navigator" give the "Navigator" rule.
    for (const Rule& rule : m_rules) {
        for (const std::string& name : names) {
            if (SameApplication(rule.application, name)) {
                return rule;
            }
        }
    }
    return m_other;
}

}  // namespace q840::rules

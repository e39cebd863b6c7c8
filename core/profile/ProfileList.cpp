/*
 * Checks and picks profile names, and keeps a device's profile list in memory in step with the
 * list file and the profile files. SetPaths must come before Init, since every path is built from
 * the user folder. Init reads the list, or MakeFirstProfile makes one. Select, New, Copy, Import,
 * Delete, Rename and Reset then change the files. Every write of the list goes through WriteList,
 * which refuses while the last Init found the list unreadable. Append, Delete and Rename build new
 * entries in a copy and replace m_entries only after their ChangeJournal finished.
 */
#include "core/profile/ProfileList.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "core/base/DebugLine.h"
#include "core/profile/ChangeJournal.h"
#include "core/profile/JsonAccess.h"

namespace q840::profile {

namespace fs = std::filesystem;

namespace {

// Only bytes 'A' to 'Z' change; bytes of multibyte UTF-8 sequences are 0x80 or above and pass
// through, so "É" and "é" stay different.
char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Letter case is ignored for ASCII letters; other characters compare as they are.
bool SameName(std::string_view a, std::string_view b) {
    // Byte lengths are compared first, so std::equal never reads past the end of b: "Game" matches
    // "gAME", while "Game " matches neither.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldAscii(x) == FoldAscii(y);
           });
}

bool NameTaken(std::string_view name, const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(),
                       [name](const std::string& n) { return SameName(n, name); });
}

// Strips the ASCII whitespace listed in blank from both ends; an all-blank text gives "", which
// callers take as a blank name.
std::string Trimmed(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && blank(text[begin])) {
        ++begin;
    }
    while (end > begin && blank(text[end - 1])) {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

}  // namespace

// Counts per wide unit of Utf8ToWide: "ab中" gives 1 + 1 + 2 = 4. A character beyond U+FFFF counts
// 4, whether it arrives as one unit above 0xFFFF or as two surrogate units of 2 each.
int AnsiByteLength(std::string_view utf8) {
    int bytes = 0;
    for (const wchar_t c : Utf8ToWide(utf8)) {
        const auto code = static_cast<uint32_t>(c);
        bytes += code < 0x80 ? 1 : (code > 0xFFFF ? 4 : 2);
    }
    return bytes;
}

bool HasForbiddenNameCharacter(std::string_view utf8) {
    return utf8.find_first_of(" \"<>:/\\|?#%&*=") != std::string_view::npos;
}

// The checks run in this order, so a name that is both too long and holds a space reports TooLong.
// With kMaxProfileNameBytes at 16, eight Chinese characters still pass.
NameCheck CheckProfileName(std::string_view utf8) {
    if (utf8.empty()) {
        return NameCheck::Empty;
    }
    if (AnsiByteLength(utf8) > kMaxProfileNameBytes) {
        return NameCheck::TooLong;
    }
    if (HasForbiddenNameCharacter(utf8)) {
        return NameCheck::ForbiddenCharacter;
    }
    return NameCheck::Ok;
}

// With "Profile1" and "PROFILE2" taken, the loop tries "profile2" (taken, since case is ignored)
// and returns "profile3". n starts at 1, so the first numbered try is 2.
std::string NewProfileName(const std::vector<std::string>& names) {
    std::string candidate = "Profile1";
    for (int n = 1; NameTaken(candidate, names);) {
        candidate = "profile" + std::to_string(++n);
    }
    return candidate;
}

// The cut is to 16 wide units, made before the suffix is added. For "Gaming" with "gaming copy1"
// taken, "Gaming copy1" is taken and "Gaming copy2" is returned.
std::string CopyProfileName(std::string_view base, const std::vector<std::string>& names) {
    std::wstring wide = Utf8ToWide(base);
    if (wide.size() > 16) {
        wide.resize(16);
    }
    const std::string cut = WideToUtf8(wide);
    for (int n = 1;; ++n) {
        std::string candidate = cut + " copy" + std::to_string(n);
        if (!NameTaken(candidate, names)) {
            return candidate;
        }
    }
}

// Each taken try appends one more suffix rather than replacing the last: "gaming" becomes
// "gaming(1)", then "gaming(1)(2)".
std::string ImportProfileName(std::string_view base, const std::vector<std::string>& names) {
    std::string name(base);
    for (int n = 1; NameTaken(name, names); ++n) {
        name += "(" + std::to_string(n) + ")";
    }
    return name;
}

// --- the list -------------------------------------------------------------------------------

void ProfileList::SetPaths(const fs::path& userFolder, const fs::path& defaultProfile) {
    m_userFolder = userFolder;
    m_defaultProfile = defaultProfile;
}

fs::path ProfileList::ListFilePath() const {
    return m_userFolder / kProfileListFileName;
}

// id must already be a safe file stem (IsSafeFileStem); the same ".Json" suffix is what
// AdoptUnlistedProfiles looks for.
fs::path ProfileList::FileOf(const std::string& id) const {
    return m_userFolder / (id + ".Json");
}

fs::path ProfileList::ProfileFilePath(int index) const {
    if (index < 0 || index >= Count()) {
        return {};
    }
    return FileOf(m_entries[size_t(index)].id);
}

std::vector<std::string> ProfileList::Names() const {
    std::vector<std::string> names;
    names.reserve(m_entries.size());
    for (const ProfileEntry& e : m_entries) {
        names.push_back(e.name);
    }
    return names;
}

// The two link members are written as 0 and "" whatever the read list held. profileselect is the
// index passed in, not m_selected.
Json::Value ProfileList::ListValue(const std::vector<ProfileEntry>& entries, int selected) const {
    Json::Value root(Json::objectValue);
    Json::Value& list = root["profilelist"] = Json::Value(Json::arrayValue);
    for (const ProfileEntry& e : entries) {
        Json::Value element(Json::objectValue);
        element["profilename"] = e.name;
        element["profileUUID"] = e.id;
        element["profileislink"] = 0;
        element["profilelinkmame"] = "";
        list.append(element);
    }
    root["profileselect"] = selected;
    return root;
}

// Gate for every write of the list file; m_listUnreadable is set only by Init.
bool ProfileList::WriteList(const std::vector<ProfileEntry>& entries, int selected) const {
    if (m_listUnreadable) {
        return false;  // never over a list that could not be read
    }
    if (m_store.WriteJsonFile(ListFilePath(), ListValue(entries, selected)) != 0) {
        DebugLine("profile list could not be written: %s", ListFilePath().string().c_str());
        return false;
    }
    return true;
}

// The legacy file counts only when it reads Ok and is an object. Otherwise a new profile is made
// from the factory profile, whose content is null when that file is missing or malformed.
bool ProfileList::MakeFirstProfile() {
    JsonFileStore::ReadStatus legacyStatus = JsonFileStore::ReadStatus::Missing;
    const Json::Value legacy = m_store.ReadJsonFile(FileOf(kLegacyProfileId), &legacyStatus);
    ProfileEntry first;
    bool writeProfile = false;
    Json::Value content;
    if (legacyStatus == JsonFileStore::ReadStatus::Ok && legacy.isObject()) {
        // The settings a user kept before profiles had names: they stay where they are and
        // become the first profile.
        first.id = kLegacyProfileId;
        first.name = json::String(json::Member(legacy, "profilename"));
        // A legacy file with a blank or missing name still becomes the first profile, named
        // "Profile1".
        if (Trimmed(first.name).empty()) {
            first.name = "Profile1";
        }
    } else {
        first.id = JsonFileStore::MakeTimestampId();
        first.name = "Profile1";
        content = m_store.ReadJsonFile(m_defaultProfile);
        json::AsObject(content);
        content["profilename"] = first.name;
        content["profileUUID"] = first.id;
        writeProfile = true;
        // Set only in this branch, so adopting the legacy file leaves MadeFirstProfile false.
        m_madeFirstProfile = true;
    }
    m_entries = {first};
    m_selected = 0;
    m_currentId = first.id;
    // The legacy profile file already exists under its own id, so only the list is written.
    if (!writeProfile) {
        return WriteList(m_entries, m_selected);
    }
    // Both files or neither: a profile file without its list would be made again beside it.
    ChangeJournal change(m_userFolder);
    // || stops at the first failing step. m_entries was already set and stays set when this fails,
    // so the list is then kept in memory only.
    if (!change.Begin("first profile", {FileOf(first.id), ListFilePath()}) ||
        m_store.WriteJsonFile(FileOf(first.id), content) != 0 ||
        !WriteList(m_entries, m_selected) || !change.Finish()) {
        DebugLine("first profile could not be written: %s", FileOf(first.id).string().c_str());
        return false;
    }
    return true;
}

bool ProfileList::Init() {
    m_madeFirstProfile = false;
    m_entries.clear();
    m_selected = 0;
    m_currentId.clear();
    JsonFileStore::ReadStatus status = JsonFileStore::ReadStatus::Missing;
    const Json::Value root = m_store.ReadJsonFile(ListFilePath(), &status);
    // Only Unreadable stops here. Missing, Empty and Malformed all give null, so no entries are
    // read, and MakeFirstProfile then writes a new list over whatever was there.
    m_listUnreadable = status == JsonFileStore::ReadStatus::Unreadable;
    if (m_listUnreadable) {
        // A list that is there but cannot be read is not replaced: a new one would leave the
        // profiles it lists on disk unlisted, one more with every start. No profile is made
        // either: the page works without one and keeps nothing until the list can be read.
        DebugLine("profile list unreadable: %s", ListFilePath().string().c_str());
        return false;
    }
    const Json::Value& list = json::Member(root, "profilelist");
    if (list.isArray()) {
        for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
            const Json::Value& element = list[i];
            ProfileEntry e;
            e.id = json::String(json::Member(element, "profileUUID"));
            // Checked before anything else of the entry is used, so a bad id never reaches FileOf,
            // and thus neither Delete nor Rename.
            if (!IsSafeFileStem(e.id)) {
                // It names no file of this folder: nothing to show, nothing to touch.
                DebugLine("profile list entry %u left out: bad identifier", i);
                continue;
            }
            e.name = json::String(json::Member(element, "profilename"));
            // A nameless entry shows its identifier.
            if (e.name.empty()) {
                e.name = e.id;
            }
            m_entries.push_back(std::move(e));
        }
    }
    // Entries past kMaxProfiles (50) are dropped in memory; the list file keeps them until the
    // next WriteList.
    if (m_entries.size() > size_t(kMaxProfiles)) {
        m_entries.resize(size_t(kMaxProfiles));
    }
    if (m_entries.empty()) {
        return MakeFirstProfile();
    }
    const int64_t stored = json::Int(json::Member(root, "profileselect"));
    // A stored index outside the list falls back to 0: with three entries, 2 stays 2 while 3 or -1
    // becomes 0.
    m_selected = (stored >= 0 && stored < Count()) ? static_cast<int>(stored) : 0;
    m_currentId = m_entries[size_t(m_selected)].id;
    return true;
}

std::vector<std::string> ProfileList::AdoptUnlistedProfiles() {
    JsonFileStore::ReadStatus status = JsonFileStore::ReadStatus::Missing;
    // The list file is read again rather than trusting m_listUnreadable, so a list that went
    // missing, empty or malformed since Init also stops the adoption.
    m_store.ReadJsonFile(ListFilePath(), &status);
    if (status != JsonFileStore::ReadStatus::Ok || m_entries.empty()) {
        return {};
    }
    std::vector<fs::path> files;
    std::error_code ec;
    // An error from the iterator ends the scan; files gathered before it are still considered.
    for (fs::directory_iterator it(m_userFolder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        if (it->path().extension() == ".Json") {
            files.push_back(it->path());
        }
    }
    // Identifiers are times: the order they were made in.
    std::sort(files.begin(), files.end());
    std::vector<ProfileEntry> entries = m_entries;
    std::vector<std::string> added;
    for (const fs::path& file : files) {
        // The limit counts the files adopted earlier in this pass.
        if (entries.size() >= size_t(kMaxProfiles)) {
            break;
        }
        const std::string id = file.stem().string();
        const bool listed = std::any_of(entries.begin(), entries.end(),
                                        [&](const ProfileEntry& e) { return e.id == id; });
        // entries includes files adopted earlier in this pass, so each id is taken at most once.
        if (listed || !IsSafeFileStem(id)) {
            continue;
        }
        JsonFileStore::ReadStatus fileStatus = JsonFileStore::ReadStatus::Missing;
        const Json::Value content = m_store.ReadJsonFile(file, &fileStatus);
        // A file is skipped unless it reads Ok, is a profile and its profileUUID equals its own
        // stem; a copied file whose content names another id stays unlisted.
        if (fileStatus != JsonFileStore::ReadStatus::Ok || !IsProfileFile(content) ||
            json::String(json::Member(content, "profileUUID")) != id) {
            continue;
        }
        // The round trip through wide text turns invalid UTF-8 into U+FFFD, as Import does for
        // file names.
        std::string base =
            WideToUtf8(Utf8ToWide(json::String(json::Member(content, "profilename"))));
        if (Trimmed(base).empty()) {
            base = "Profile";
        }
        // Rebuilt each time, so a name adopted earlier in the loop counts as taken.
        std::vector<std::string> names;
        for (const ProfileEntry& e : entries) {
            names.push_back(e.name);
        }
        ProfileEntry entry{ImportProfileName(base, names), id};
        // The file's own name is rewritten only when uniqueness or the round trip changed it. If
        // that write fails, the file is skipped and stays unlisted.
        if (entry.name != json::String(json::Member(content, "profilename"))) {
            // The file carries the name the list shows, as every profile file does.
            Json::Value renamed = content;
            renamed["profilename"] = entry.name;
            if (m_store.WriteJsonFile(file, renamed) != 0) {
                continue;
            }
        }
        DebugLine("profile file no list named taken back: %s as \"%s\"", file.string().c_str(),
                  entry.name.c_str());
        added.push_back(entry.name);
        entries.push_back(std::move(entry));
    }
    // When the list cannot be written, m_entries stays as before and no names are returned.
    if (added.empty() || !WriteList(entries, m_selected)) {
        return {};
    }
    m_entries = std::move(entries);
    return added;
}

ProfileResult ProfileList::Select(int index) {
    if (index < 0 || index >= Count()) {
        return ProfileResult::NothingToDo;
    }
    // Reselecting the current index writes nothing and returns Done.
    if (index != m_selected && !WriteList(m_entries, index)) {
        // A selection that is not stored is not made: the window, the control interface and
        // q840ctl would go on in one profile while the list and the next start name another.
        return ProfileResult::WriteFailed;
    }
    m_selected = index;
    m_currentId = m_entries[size_t(index)].id;
    return ProfileResult::Done;
}

ProfileResult ProfileList::Append(const std::string& name, Json::Value content) {
    if (Count() >= kMaxProfiles) {
        return ProfileResult::LimitReached;
    }
    // Checked after the limit, so a full list reports LimitReached even when it is unreadable.
    if (m_listUnreadable) {
        return ProfileResult::WriteFailed;  // the file would be listed nowhere
    }
    // The content's own profilename and profileUUID are overwritten, so a copied or imported file
    // always names its new file.
    const ProfileEntry entry{name, JsonFileStore::MakeTimestampId()};
    json::AsObject(content);
    content["profilename"] = entry.name;
    content["profileUUID"] = entry.id;
    const fs::path file = FileOf(entry.id);
    std::vector<ProfileEntry> entries = m_entries;
    entries.push_back(entry);
    ChangeJournal change(m_userFolder);
    // The new file is written first, then the list, inside one journal; m_entries takes the new
    // entry only when Finish succeeded.
    if (!change.Begin("add profile", {file, ListFilePath()}) ||
        m_store.WriteJsonFile(file, content) != 0 || !WriteList(entries, m_selected) ||
        !change.Finish()) {
        return ProfileResult::WriteFailed;  // the change is rolled back as it goes
    }
    m_entries = std::move(entries);
    return ProfileResult::Done;
}

ProfileResult ProfileList::New() {
    if (Count() >= kMaxProfiles) {
        return ProfileResult::LimitReached;
    }
    // A missing or malformed factory profile gives null content, passed to Append unchanged.
    return Append(NewProfileName(Names()), m_store.ReadJsonFile(m_defaultProfile));
}

ProfileResult ProfileList::Copy(int selected) {
    if (Count() >= kMaxProfiles) {
        return ProfileResult::LimitReached;
    }
    if (selected < 0 || selected >= Count()) {
        return ProfileResult::NothingToDo;
    }
    JsonFileStore::ReadStatus status = JsonFileStore::ReadStatus::Missing;
    // Only Unreadable is refused; a missing, empty or malformed source gives null content, which
    // Append takes as it is.
    Json::Value content = m_store.ReadJsonFile(ProfileFilePath(selected), &status);
    if (status == JsonFileStore::ReadStatus::Unreadable) {
        // A copy of nothing would look like a copy; say it failed instead.
        return ProfileResult::WriteFailed;
    }
    // The copy's name comes from the list entry, not from the file's profilename.
    return Append(CopyProfileName(m_entries[size_t(selected)].name, Names()), std::move(content));
}

bool ProfileList::IsProfileFile(const Json::Value& root) {
    return root.isObject() && json::Member(root, "profilename").isString() &&
           json::Member(root, "profileUUID").isString();
}

ProfileResult ProfileList::Import(const fs::path& file) {
    JsonFileStore::ReadStatus status = JsonFileStore::ReadStatus::Missing;
    Json::Value content = m_store.ReadJsonFile(file, &status);
    if (status != JsonFileStore::ReadStatus::Ok || !IsProfileFile(content)) {
        return ProfileResult::BadFile;
    }
    // The file is judged before the limit, so a non-profile file reports BadFile even with 50
    // profiles.
    if (Count() >= kMaxProfiles) {
        return ProfileResult::LimitReached;
    }
    // A name that is not UTF-8 (made on another system) is kept as it is shown and stored:
    // each bad byte one U+FFFD.
    std::string base = WideToUtf8(Utf8ToWide(file.stem().string()));
    if (Trimmed(base).empty()) {
        base = "Profile";
    }
    // The name comes from the file's stem, not from the profilename inside it.
    return Append(ImportProfileName(base, Names()), std::move(content));
}

ProfileResult ProfileList::Export(int selected, const fs::path& file) const {
    if (selected < 0 || selected >= Count() || file.empty()) {
        return ProfileResult::NothingToDo;
    }
    JsonFileStore::ReadStatus status = JsonFileStore::ReadStatus::Missing;
    const Json::Value content = m_store.ReadJsonFile(ProfileFilePath(selected), &status);
    // Anything but Ok, including an empty or missing profile file, gives WriteFailed. The export
    // is the parsed content in stored form, not the bytes as they were.
    if (status != JsonFileStore::ReadStatus::Ok) {
        return ProfileResult::WriteFailed;
    }
    return m_store.WriteJsonFile(file, content) == 0 ? ProfileResult::Done
                                                     : ProfileResult::WriteFailed;
}

ProfileResult ProfileList::Delete(int selected, int* newSelection) {
    // Count() < 2 keeps the last profile: deleting the only one is NothingToDo.
    if (selected < 0 || selected >= Count() || Count() < 2) {
        return ProfileResult::NothingToDo;
    }
    // Example with A B C D and D current (3): deleting B (1) gives next 0 and current 2, still D;
    // deleting D gives next 2 and current 2. *newSelection gets next, which can differ from the
    // stored current.
    const int next = selected > 0 ? selected - 1 : 0;
    // Another profile than the current one goes without changing which one is current: the
    // current one keeps its place in the list, one up when it came after the deleted one.
    const int current = selected == m_selected  ? next
                        : m_selected > selected ? m_selected - 1
                                                : m_selected;
    const ProfileEntry gone = m_entries[size_t(selected)];
    std::vector<ProfileEntry> entries = m_entries;
    entries.erase(entries.begin() + selected);
    // The identifier passed IsSafeFileStem when the list was read: the file is in the folder.
    const fs::path file = FileOf(gone.id);
    // Built the way PendingWrites::MarkFileOf builds it, so the profile's pending marks go with
    // it.
    const fs::path marks = fs::path(file).replace_extension(".pending");
    ChangeJournal change(m_userFolder);
    // The list is written first, then both files are removed through the journal, so a failed step
    // is taken back with the rest.
    if (!change.Begin("delete profile", {ListFilePath(), file, marks}) ||
        !WriteList(entries, current) || !change.Remove(file) || !change.Remove(marks) ||
        !change.Finish()) {
        return ProfileResult::WriteFailed;
    }
    m_entries = std::move(entries);
    m_selected = current;
    m_currentId = m_entries[size_t(m_selected)].id;
    if (newSelection != nullptr) {
        *newSelection = next;
    }
    return ProfileResult::Done;
}

ProfileResult ProfileList::Rename(int selected, const std::string& name) {
    if (selected < 0 || selected >= Count()) {
        return ProfileResult::NothingToDo;
    }
    // Blankness is judged on the trimmed text, but the name is stored untrimmed.
    if (Trimmed(name).empty()) {
        return ProfileResult::BlankName;
    }
    for (int i = 0; i < Count(); ++i) {
        // The entry itself is skipped, so a change of letter case only, such as "game" to "Game",
        // is allowed.
        if (i != selected && SameName(m_entries[size_t(i)].name, name)) {
            return ProfileResult::NameInUse;
        }
    }
    std::vector<ProfileEntry> entries = m_entries;
    entries[size_t(selected)].name = name;
    const fs::path file = ProfileFilePath(selected);
    JsonFileStore::ReadStatus status = JsonFileStore::ReadStatus::Missing;
    Json::Value content = m_store.ReadJsonFile(file, &status);
    // A profile file that cannot be read as an object keeps its content; only the list takes the
    // new name.
    const bool named = status == JsonFileStore::ReadStatus::Ok && content.isObject();
    ChangeJournal change(m_userFolder);
    // The list is written before the profile file; a failure at any step returns before m_entries
    // changes.
    if (!change.Begin("rename profile", {ListFilePath(), file}) ||
        !WriteList(entries, m_selected)) {
        return ProfileResult::WriteFailed;
    }
    if (named) {
        content["profilename"] = name;
        if (m_store.WriteJsonFile(file, content) != 0) {
            return ProfileResult::WriteFailed;
        }
    }
    if (!change.Finish()) {
        return ProfileResult::WriteFailed;
    }
    m_entries = std::move(entries);
    return ProfileResult::Done;
}

ProfileResult ProfileList::Reset(int selected) {
    if (selected < 0 || selected >= Count()) {
        return ProfileResult::NothingToDo;
    }
    Json::Value content = m_store.ReadJsonFile(m_defaultProfile);
    // Checked before anything is written, so without a usable factory profile the old file stays.
    if (!content.isObject()) {
        return ProfileResult::BadFile;
    }
    const ProfileEntry& entry = m_entries[size_t(selected)];
    content["profilename"] = entry.name;
    content["profileUUID"] = entry.id;
    const fs::path file = FileOf(entry.id);
    // No journal: only the profile file is written, and the list needs no change because the name
    // and identifier are kept.
    if (m_deviceType == kHeadsetDeviceType) {
        // The user's own equalisers are not factory settings: they stay.
        const Json::Value old = m_store.ReadJsonFile(file);
        // Each equaliser key found non-null in the first element of the old "Device" array is
        // copied into the first element of the new one; other keys keep the factory value.
        const Json::Value& oldDevice = json::Element(json::Member(old, "Device"), 0);
        Json::Value& device = json::ElementAt(json::ArrayMember(content, "Device"), 0);
        for (const char* key : {"CustomEQNameInfo", "CustomEQHzValueInfo"}) {
            const Json::Value& kept = json::Member(oldDevice, key);
            if (!kept.isNull()) {
                json::AsObject(device)[key] = kept;
            }
        }
    }
    return m_store.WriteJsonFile(file, content) == 0 ? ProfileResult::Done
                                                     : ProfileResult::WriteFailed;
}

}  // namespace q840::profile

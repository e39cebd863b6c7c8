#include "core/profile/ChangeJournal.h"

#include <algorithm>
#include <atomic>
#include <system_error>

#include "core/base/DebugLine.h"
#include "core/profile/JsonAccess.h"

namespace q840::profile {

namespace fs = std::filesystem;

namespace {

std::atomic<ChangeJournal::StepHook> g_stepHook{nullptr};

constexpr const char* kBadJournalFileName = "changes.journal.bad";
constexpr int kFolderLevels = 2;

// Whether the step may be made (the test seam did not cut it).
bool Step(const fs::path& file) {
    const ChangeJournal::StepHook hook = g_stepHook.load();
    return hook == nullptr || hook(file);
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

fs::path KeptVersionOf(const fs::path& file) {
    fs::path kept = file;
    kept += kKeptVersionSuffix;
    return kept;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

// A name a journal may carry: a file of the folder that is neither the journal nor a kept
// version (a journal from elsewhere must not reach outside the folder nor undo itself).
bool IsEntryName(std::string_view name) {
    return IsSafeFileStem(name) && name != kChangeJournalFileName && name != kBadJournalFileName &&
           !EndsWith(name, kKeptVersionSuffix);
}

Json::Value JournalValue(std::string_view operation,
                         const std::vector<ChangeJournal::Entry>& entries) {
    Json::Value root(Json::objectValue);
    root["Operation"] = std::string(operation);
    Json::Value& files = root["Files"] = Json::Value(Json::arrayValue);
    for (const ChangeJournal::Entry& e : entries) {
        Json::Value element(Json::objectValue);
        element["File"] = e.file;
        element["Old"] = e.old;
        files.append(element);
    }
    return root;
}

// The entries of a journal as read; false when it is not one the program wrote.
bool EntriesOf(const Json::Value& root, std::vector<ChangeJournal::Entry>* entries) {
    const Json::Value& files = json::Member(root, "Files");
    if (!root.isObject() || !files.isArray()) {
        return false;
    }
    for (const Json::Value& element : files) {
        const Json::Value& name = json::Member(element, "File");
        const Json::Value& old = json::Member(element, "Old");
        if (!name.isString() || !old.isBool() || !IsEntryName(name.asString())) {
            return false;
        }
        entries->push_back({name.asString(), old.asBool()});
    }
    return true;
}

// Puts the files back in the reverse order of the journal: a kept version is renamed over its
// file, a file the change made is removed. A kept version that is no longer there has been put
// back already (the journal is written only once every one is kept), so running this again after
// it was cut finishes the work.
bool PutBack(const fs::path& folder, const std::vector<ChangeJournal::Entry>& entries) {
    bool whole = true;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const fs::path file = folder / it->file;
        const fs::path kept = KeptVersionOf(file);
        const bool due = it->old ? Exists(kept) : Exists(file);
        if (!due) {
            continue;
        }
        std::error_code ec;
        if (!Step(file)) {
            whole = false;
        } else if (it->old) {
            // A file not yet replaced is still the kept version's other link, and rename()
            // between two links of one file does nothing: the link goes instead.
            std::error_code sameError;
            if (fs::equivalent(kept, file, sameError)) {
                fs::remove(kept, ec);
            } else {
                fs::rename(kept, file, ec);
            }
        } else {
            fs::remove(file, ec);
        }
        if (ec) {
            DebugLine("change not rolled back: %s: %s", file.string().c_str(),
                      ec.message().c_str());
            whole = false;
        }
    }
    return whole;
}

// Removes the kept versions of a folder that holds no journal: what a change left when it was cut
// after its journal had gone. Beside a journal moved aside they stay (someone may want them).
void RemoveLeftoverKeptVersions(const fs::path& folder) {
    if (Exists(folder / kBadJournalFileName)) {
        return;
    }
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        const fs::file_type type = it->symlink_status(typeError).type();
        if (!EndsWith(name, kKeptVersionSuffix) ||
            (type != fs::file_type::regular && type != fs::file_type::symlink)) {
            continue;
        }
        std::error_code removeError;
        if (Step(it->path()) && fs::remove(it->path(), removeError)) {
            DebugLine("removed the old version a finished change left: %s",
                      it->path().string().c_str());
        }
    }
}

enum class Recovery { Nothing, RolledBack, Failed };

Recovery Recover(const fs::path& folder) {
    const fs::path journal = folder / kChangeJournalFileName;
    if (!Exists(journal)) {
        RemoveLeftoverKeptVersions(folder);
        return Recovery::Nothing;
    }
    JsonFileStore::ReadStatus status = JsonFileStore::ReadStatus::Missing;
    const Json::Value root = JsonFileStore().ReadJsonFile(journal, &status);
    if (status == JsonFileStore::ReadStatus::Unreadable) {
        DebugLine("change journal unreadable, left as it is: %s", journal.string().c_str());
        return Recovery::Failed;
    }
    std::vector<ChangeJournal::Entry> entries;
    if (status != JsonFileStore::ReadStatus::Ok || !EntriesOf(root, &entries)) {
        // Not written by the program: nothing in it can be trusted to name our files.
        std::error_code ec;
        fs::rename(journal, folder / kBadJournalFileName, ec);
        DebugLine("change journal not understood, kept as %s", kBadJournalFileName);
        return ec ? Recovery::Failed : Recovery::Nothing;
    }
    std::error_code ec;
    if (!PutBack(folder, entries) || !Step(journal) || !fs::remove(journal, ec)) {
        return Recovery::Failed;
    }
    DebugLine("a change cut short was rolled back: %s in %s",
              json::String(json::Member(root, "Operation")).c_str(), folder.string().c_str());
    return Recovery::RolledBack;
}

// Calls visit for the folder and the folders below it, links not followed.
template <typename Visit>
void ForEachFolder(const fs::path& folder, int levels, const Visit& visit) {
    visit(folder);
    if (levels == 0) {
        return;
    }
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::error_code typeError;
        if (it->symlink_status(typeError).type() == fs::file_type::directory) {
            ForEachFolder(it->path(), levels - 1, visit);
        }
    }
}

}  // namespace

ChangeJournal::ChangeJournal(fs::path folder) : m_folder(std::move(folder)) {}

ChangeJournal::~ChangeJournal() {
    if (m_open) {
        RollBack();
    }
}

void ChangeJournal::SetStepHook(StepHook hook) {
    g_stepHook.store(hook);
}

void ChangeJournal::DropKept() {
    for (const Entry& e : m_entries) {
        if (e.old) {
            const fs::path kept = KeptVersionOf(m_folder / e.file);
            std::error_code ec;
            if (Step(kept)) {
                fs::remove(kept, ec);
            }
        }
    }
    m_entries.clear();
}

bool ChangeJournal::Begin(std::string_view operation, const std::vector<fs::path>& files) {
    if (m_open || m_folder.empty()) {
        return false;
    }
    const fs::path journal = m_folder / kChangeJournalFileName;
    if (Exists(journal) && Recover(m_folder) == Recovery::Failed) {
        return false;
    }
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        std::error_code ec;
        bool fits = IsEntryName(name) && fs::equivalent(file.parent_path(), m_folder, ec);
        const bool listed = std::any_of(m_entries.begin(), m_entries.end(),
                                        [&name](const Entry& e) { return e.file == name; });
        if (fits && listed) {
            continue;
        }
        Entry entry{name, false};
        const fs::file_type type = fs::symlink_status(file, ec).type();
        if (fits && type != fs::file_type::not_found) {
            // The store replaces a file by renaming a new one over it, never writing into it:
            // a second link keeps the old content. A copy where the folder has no links.
            const fs::path kept = KeptVersionOf(file);
            entry.old = true;
            fits = (type == fs::file_type::regular || type == fs::file_type::symlink) && Step(kept);
            if (fits) {
                std::error_code keepError;
                fs::remove(kept, keepError);
                fs::create_hard_link(file, kept, keepError);
                if (keepError) {
                    keepError.clear();
                    fs::copy_file(file, kept, fs::copy_options::overwrite_existing, keepError);
                }
                fits = !keepError;
            }
        }
        if (!fits) {
            DebugLine("change \"%.*s\" not begun: %s cannot be kept", int(operation.size()),
                      operation.data(), file.string().c_str());
            if (entry.old) {
                m_entries.push_back(entry);  // whatever of it was made goes
            }
            DropKept();
            return false;
        }
        m_entries.push_back(entry);
    }
    if (m_store.WriteJsonFile(journal, JournalValue(operation, m_entries)) != 0) {
        DropKept();
        return false;
    }
    m_open = true;
    return true;
}

bool ChangeJournal::Remove(const fs::path& file) {
    std::error_code ec;
    if (!Step(file)) {
        return false;
    }
    fs::remove(file, ec);
    return !ec;
}

bool ChangeJournal::Finish() {
    if (!m_open) {
        return false;
    }
    std::error_code ec;
    const fs::path journal = m_folder / kChangeJournalFileName;
    if (!Step(journal) || !fs::remove(journal, ec)) {
        RollBack();
        return false;
    }
    m_open = false;
    DropKept();
    return true;
}

bool ChangeJournal::RollBack() {
    if (!m_open) {
        return true;
    }
    m_open = false;
    const fs::path journal = m_folder / kChangeJournalFileName;
    std::error_code ec;
    if (!PutBack(m_folder, m_entries) || !Step(journal) || !fs::remove(journal, ec)) {
        // The journal and what is left of the kept versions wait for the next start.
        m_entries.clear();
        return false;
    }
    m_entries.clear();
    return true;
}

bool RecoverInterruptedChange(const fs::path& folder) {
    return Recover(folder) != Recovery::Failed;
}

int RecoverDataFolder(const fs::path& folder) {
    if (folder.empty()) {
        return 0;
    }
    int rolledBack = 0;
    ForEachFolder(folder, kFolderLevels, [&rolledBack](const fs::path& each) {
        rolledBack += Recover(each) == Recovery::RolledBack ? 1 : 0;
    });
    RemoveStaleTemporaryFiles(folder);
    return rolledBack;
}

bool HasInterruptedChanges(const fs::path& folder) {
    bool found = false;
    if (!folder.empty()) {
        ForEachFolder(folder, kFolderLevels, [&found](const fs::path& each) {
            found = found || Exists(each / kChangeJournalFileName);
        });
    }
    return found;
}

}  // namespace q840::profile

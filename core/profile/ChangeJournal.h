#pragma once

// A change that spans several files of one folder, made whole or not at all, even across a crash.
//
// Each file is replaced atomically by JsonFileStore, but a change of several (a macro deleted and
// the keys of every profile renumbered; a profile added to the list; a profile deleted with its
// file) could be cut between two of them. Such a change first keeps the old version of every file
// it will replace or remove (a hard link, or a copy where the folder has none) and the names of
// the files it will make, then writes a journal naming them, "changes.journal" in the folder
// (stored form: {"Files" : [{"File" : "macro.config", "Old" : true}, ...], "Operation" : ...}).
// Only then are the files changed; the journal goes when the last one is, and the kept versions
// after it. A journal found later names a change that was cut: it is rolled back, every file put
// back as it was (the kept version renamed over it, a file the change made removed), so that the
// folder holds the old state whole, never a mix. Rolling back is the one rule for every change:
// the old versions are all there by the time the journal is, whereas finishing would need the
// new content of files not yet written.
//
// Old versions are kept as "NAME.~old" beside the file. Without a journal they are leftovers of a
// change that was whole (cut after its journal went) and are removed.
//
// One change at a time per folder: the program and q840ctl hold the instance lock while they
// change files.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/profile/JsonFileStore.h"

namespace q840::profile {

inline constexpr const char* kChangeJournalFileName = "changes.journal";
inline constexpr const char* kKeptVersionSuffix = ".~old";

class ChangeJournal {
public:
    explicit ChangeJournal(std::filesystem::path folder);
    // A change begun and neither finished nor rolled back is rolled back.
    ~ChangeJournal();
    ChangeJournal(const ChangeJournal&) = delete;
    ChangeJournal& operator=(const ChangeJournal&) = delete;

    // Keeps the old version of each file that is there and writes the journal; a file that is
    // not there is one the change makes. Every file must be in the folder. A journal left in the
    // folder is rolled back first. False, with nothing changed and nothing left, when a file is
    // outside the folder or cannot be kept (a folder in its place), or the journal cannot be
    // written (a full or read-only disk).
    bool Begin(std::string_view operation, const std::vector<std::filesystem::path>& files);
    // Removes a file named to Begin. True when it is gone (or was never there).
    bool Remove(const std::filesystem::path& file);
    // The change is whole: the journal is removed, then the kept versions. False when the journal
    // could not be removed: the change is then rolled back.
    bool Finish();
    // Puts every file back as it was before Begin and removes the journal. False when something
    // could not be put back: the journal then stays, for the next start to try again.
    bool RollBack();

    struct Entry {
        std::string file;  // a name in the folder
        bool old = false;  // it was there: its old version is kept
    };

    // Test seam: called before each step of a change that is not a store write (keeping an old
    // version, removing a file, the journal or a kept version, putting a file back). Returning
    // false simulates a crash at that point: the step is not made and fails. Null restores
    // normal work. Not thread-safe; tests only.
    using StepHook = bool (*)(const std::filesystem::path& file);
    static void SetStepHook(StepHook hook);

private:
    void DropKept();

    std::filesystem::path m_folder;
    std::vector<Entry> m_entries;
    bool m_open = false;
    JsonFileStore m_store;
};

// Rolls back the change a journal in the folder names, as at a start (see above), and removes
// kept versions that no journal names. A journal that cannot be understood (not one the program
// wrote) is moved aside as "changes.journal.bad" with the kept versions left beside it, and one
// that cannot be read is left where it is. True when the folder holds no change in progress.
bool RecoverInterruptedChange(const std::filesystem::path& folder);

// What the program and q840ctl do to the per-user data folder before they read anything from it,
// while they hold the instance lock: changes cut by a crash are rolled back in the folder and the
// folders below it (two levels, links not followed), then the temporary files of writes whose
// process no longer runs are removed (RemoveStaleTemporaryFiles). Returns how many changes were
// rolled back.
int RecoverDataFolder(const std::filesystem::path& folder);

// Whether a journal is in the folder or the folders below it (two levels).
bool HasInterruptedChanges(const std::filesystem::path& folder);

}  // namespace q840::profile

#pragma once

// The mouse's stored profiles as q840ctl finds them: its folder in the per-user data folder, the
// profile list the program's profile bar shows, and the current profile loaded as the mouse page
// loads it. Also the program's instance lock, which q840ctl holds while it talks to a device.

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "core/base/InstanceLock.h"
#include "core/profile/CMouseProfiledata.h"
#include "core/profile/PendingWrites.h"
#include "core/profile/ProfileList.h"
#include "core/session/MouseDevice.h"
#include "ctl/CtlDevice.h"

namespace q840::ctl {

// The per-user data folder q840ctl keeps the profiles in: with simulated devices the
// simulation's own folder, as the program has it then, never the real mouse's profiles.
std::string UserFolderFor(bool simulate);

// The mouse's folder of stored files and its factory profile, as the mouse page has them.
struct MouseFolders {
    std::filesystem::path device;
    std::filesystem::path factoryProfile;
};
MouseFolders MouseFoldersOf(const std::string& userFolder);
// The files of the mouse model from those folders.
session::MouseFiles MouseFilesOf(const MouseFolders& folders);

struct MouseProfiles;

// The per-user folders of the mouse (the simulation's with `simulate`) and its current profile,
// for a command that changes it: kExitOk, or the exit code after one line on `err`.
int LoadCurrentMouseProfile(bool simulate, MouseFolders* folders, MouseProfiles* current,
                            std::ostream& err);

// The mouse of a command that changes it: its command interface opened, and its model with its
// files, identity, key table and the slot of each key, as the window has them on arrival.
struct MouseConnection {
    explicit MouseConnection(Connection c) : connection(std::move(c)), mouse(*connection.session) {}
    Connection connection;
    session::MouseDevice mouse;
};
// Null, after one line on `err` (ending "nothing was " + `nothingDone` where the mouse was found)
// and with the exit code in *code, when there is no mouse or it could not be identified.
std::unique_ptr<MouseConnection> ConnectMouse(const MouseFolders& folders, std::ostream& err,
                                              const std::string& nothingDone, int* code);

// Tidies the per-user data folder at the start of a command that holds the instance lock: a
// change of several files that a crash cut short is rolled back and the temporary files of writes
// cut short by processes that no longer run are removed (profile::RecoverDataFolder, as the
// program does at its start), and profile files of the mouse that its list lost are taken back
// into it (ProfileList::AdoptUnlistedProfiles), each said on `err`. Nothing is made where nothing
// is.
void TidyUserFolder(const std::string& userFolder, std::ostream& err);

// The mouse's profile list and one profile of it.
struct MouseProfiles {
    profile::ProfileList list;
    profile::CMouseProfiledata data;
    profile::PendingWrites pending;

    // Loads the list (or makes it, as the program does); false, with the reason, when the folder
    // cannot hold one or the list is there but cannot be read (it is then left as it is).
    bool LoadList(const MouseFolders& folders, std::string* why);
    // Loads the list's current profile (its "profileselect"); false, with the reason, when there
    // is no profile to work on.
    bool LoadCurrent(const MouseFolders& folders, std::string* why);
    // The current profile's name ("" without one).
    std::string CurrentName() const;
};

// Whether two names are the same, ASCII letter case aside (as the profile bar compares them).
bool SameNameIgnoringCase(const std::string& a, const std::string& b);

// A profile named on the command line: its name (letter case does not matter, as for the
// profile bar's names) or its number in the list, 1 the first. A name wins over a number.
// -1, with one line for the user in *why, when neither matches.
int FindProfile(const profile::ProfileList& list, const std::string& nameOrNumber,
                std::string* why);

// The program's instance lock: the program holds it while it runs. Taken() when q840ctl holds it
// now; ProgramRunning() when the program does.
class ProgramLock {
public:
    // Tries to take the lock at once.
    ProgramLock();
    bool Taken() const { return m_lock && m_lock->Held(); }
    // The lock is held by another process (the program, or another q840ctl).
    bool ProgramRunning() const { return m_running; }

private:
    std::unique_ptr<InstanceLock> m_lock;
    bool m_running = false;
};

}  // namespace q840::ctl

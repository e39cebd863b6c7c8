/*
 * Locates the mouse's data for q840ctl: its per-user folder and factory profile file, its profile
 * list and its current profile. That data is loaded into a MouseProfiles in two steps, and
 * LoadList must come before LoadCurrent, because the current profile's path comes from the list's
 * stored selection. ConnectMouse opens the mouse, gives its model these files and identifies it.
 * TidyUserFolder recovers cut-short changes and re-lists stray profiles before a locking command
 * works. ProgramLock tries the program's instance lock once when it is constructed.
 */
#include "ctl/CtlMouseProfile.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "core/base/SimulationFolder.h"
#include "core/base/UserFolders.h"
#include "core/catalogue/Catalogue.h"
#include "core/profile/ChangeJournal.h"
#include "core/profile/UnreadableFile.h"
#include "ctl/CtlOptions.h"
#include "ctl/CtlOutput.h"

namespace q840::ctl {

namespace fs = std::filesystem;

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    // Names of different byte length never match, so the per-byte loop below can index both
    // strings.
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // Only A–Z are folded, so non-ASCII letters must match byte for byte.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::string UserFolderFor(bool simulate) {
    return simulate ? SimulationUserDataFolder() : DefaultUserDataFolder();
}

MouseFolders MouseFoldersOf(const std::string& userFolder) {
    const char* kind = "mouse";
    // The last table row with the mouse type code gives the folder name; "mouse" stands if no row
    // has that code.
    for (const catalogue::DeviceTypeRow& row : catalogue::kDeviceTypeTable) {
        if (row.typeCode == catalogue::kTypeMouse) {
            kind = row.kindName;
        }
    }
    // Example: with user folder "/u" and kind "mouse", the result is "/u/mouse" and "<executable
    // folder>/DefaultData/mouse.Json".
    return {fs::path(userFolder) / kind,
            fs::path(ExecutableFolder()) / "DefaultData" / (std::string(kind) + ".Json")};
}

session::MouseFiles MouseFilesOf(const MouseFolders& folders) {
    session::MouseFiles files;
    files.deviceFolder = folders.device;
    files.factoryProfile = folders.factoryProfile;
    return files;
}

int LoadCurrentMouseProfile(bool simulate, MouseFolders* folders, MouseProfiles* current,
                            std::ostream& err) {
    const std::string userFolder = UserFolderFor(simulate);
    if (userFolder.empty()) {
        return Fail(err, kExitDeviceError, "no folder for the profiles: set HOME or XDG_DATA_HOME");
    }
    *folders = MouseFoldersOf(userFolder);
    std::string why;
    // LoadCurrent runs only if LoadList succeeded, so `why` holds the reason of whichever step
    // failed first.
    if (!current->LoadList(*folders, &why) || !current->LoadCurrent(*folders, &why)) {
        return Fail(err, kExitDeviceError, why);
    }
    return kExitOk;
}

std::unique_ptr<MouseConnection> ConnectMouse(const MouseFolders& folders, std::ostream& err,
                                              const std::string& nothingDone, int* code) {
    std::string why;
    auto connection = Connect("mouse", &why);
    if (!connection) {
        *code = Fail(err, kExitNoDevice, why);
        return nullptr;
    }
    auto mouse = std::make_unique<MouseConnection>(std::move(*connection));
    // The files are set before identification, so the model has its folder and factory profile
    // when it is identified.
    mouse->mouse.SetFiles(MouseFilesOf(folders));
    *code = IdentifyMouse(mouse->mouse, err, nothingDone);
    // A mouse that was found but not identified is dropped, and *code keeps IdentifyMouse's exit
    // code.
    return *code == kExitOk ? std::move(mouse) : nullptr;
}

void TidyUserFolder(const std::string& userFolder, std::ostream& err) {
    if (userFolder.empty()) {
        return;
    }
    // Recovery comes first, so the list read below is the one from before the cut-short change.
    if (profile::RecoverDataFolder(userFolder) > 0) {
        err << "q840ctl: a change of the stored profiles or macros that a crash cut short was "
               "undone: they are as they were before it\n";
    }
    const MouseFolders folders = MouseFoldersOf(userFolder);
    profile::ProfileList list;
    list.SetDeviceType(catalogue::kTypeMouse);
    list.SetPaths(folders.device, folders.factoryProfile);
    // Only over a list that is there and reads: Init would make one otherwise.
    profile::JsonFileStore::ReadStatus status = profile::JsonFileStore::ReadStatus::Missing;
    list.Store().ReadJsonFile(list.ListFilePath(), &status);
    if (status != profile::JsonFileStore::ReadStatus::Ok) {
        return;
    }
    list.Init();
    for (const std::string& name : list.AdoptUnlistedProfiles()) {
        err << "q840ctl: profile \"" << name << "\" was in the mouse's folder but not in its list: "
            << "it is listed again\n";
    }
}

bool MouseProfiles::LoadList(const MouseFolders& folders, std::string* why) {
    std::error_code error;
    // Its error is ignored; a folder that cannot be made shows up below as an unreadable list or
    // an empty one.
    fs::create_directories(folders.device, error);
    list.SetDeviceType(catalogue::kTypeMouse);
    list.SetPaths(folders.device, folders.factoryProfile);
    // Init may make the list and a first profile when none exists.
    list.Init();
    if (list.MadeFirstProfile()) {
        // Made before the mouse was read: a mouse set up elsewhere gives it its own settings.
        session::MouseDevice::AwaitFirstContact(folders.device, list.CurrentId());
    }
    // This check comes after Init, which leaves an unreadable list in place rather than replacing
    // it.
    if (list.ListUnreadable()) {
        // Replacing it would leave every profile it lists unlisted.
        *why = "the profile list " + list.ListFilePath().string() +
               " is there but cannot be read (" + profile::WhyUnreadable(list.ListFilePath()) +
               "): it is left as it is, and nothing is changed until it can be read";
        return false;
    }
    if (list.Count() == 0) {
        *why = "the mouse has no profile in " + folders.device.string();
        return false;
    }
    return true;
}

bool MouseProfiles::LoadCurrent(const MouseFolders& folders, std::string* why) {
    const fs::path file = list.ProfileFilePath(list.StoredSelection());
    if (file.empty()) {
        *why = "the mouse has no profile in " + folders.device.string();
        return false;
    }
    // A file that is there but cannot be read (permissions, not a regular file, past the size
    // the store reads) is not taken for a missing one: the factory settings would stand in for
    // it and the change then fail as a write.
    profile::JsonFileStore::ReadStatus status = profile::JsonFileStore::ReadStatus::Ok;
    profile::JsonFileStore().ReadJsonFile(file, &status);
    if (status == profile::JsonFileStore::ReadStatus::Unreadable) {
        *why = "the profile " + file.string() +
               " could not be read (no permission, not a file, or too large): nothing was changed";
        return false;
    }
    // Fresh objects, so nothing from a profile loaded earlier remains in `data` or `pending`.
    data = profile::CMouseProfiledata();
    data.SetDefaultProfilePath(folders.factoryProfile);
    data.SetDeviceIndex(0);
    data.SetProfilePath(file);
    if (data.LoadDeviceNode(file).isNull()) {
        // Without a node the block would be all zeros: every DPI stage switched off.
        *why = "no settings to start from: neither " + file.string() + " nor the factory profile " +
               folders.factoryProfile.string() + " holds the mouse's";
        return false;
    }
    // The four parts are read only after the device node is known to be there.
    data.ReadLightSetting();
    data.ReadDpiStages();
    data.ReadSystemSettings();
    data.ReadKeyAssignments();
    pending = profile::PendingWrites();
    pending.Load(file);
    return true;
}

std::string MouseProfiles::CurrentName() const {
    const int selected = list.StoredSelection();
    // A selection of -1 or one past the list's end gives "".
    return selected >= 0 && selected < list.Count() ? list.Entries()[size_t(selected)].name : "";
}

int FindProfile(const profile::ProfileList& list, const std::string& nameOrNumber,
                std::string* why) {
    const auto& entries = list.Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (SameNameIgnoringCase(entries[i].name, nameOrNumber)) {
            return int(i);
        }
    }
    char* end = nullptr;
    errno = 0;
    // Same number rules as for macros: 1..count, whole text only, strtol's range error refused.
    const long number = std::strtol(nameOrNumber.c_str(), &end, 10);
    if (!nameOrNumber.empty() && errno == 0 && end != nullptr && *end == '\0' && number >= 1 &&
        number <= long(entries.size())) {
        return int(number - 1);
    }
    *why = "there is no profile \"" + nameOrNumber + "\": give its name or its number, 1 to " +
           std::to_string(entries.size()) + " (q840ctl profile list)";
    return -1;
}

ProgramLock::ProgramLock() {
    // The runtime lock file is preferred; the user data folder is the fallback.
    std::string file = RuntimeInstanceLockFile();
    if (file.empty()) {
        const std::string userFolder = DefaultUserDataFolder();
        if (userFolder.empty()) {
            // With no folder at all, m_lock stays null: Taken() and ProgramRunning() are then both
            // false.
            return;
        }
        std::error_code error;
        fs::create_directories(userFolder, error);
        file = userFolder + kInstanceLockInUserFolder;
    }
    m_lock = std::make_unique<InstanceLock>(file);
    // Running is true only when taking the lock fails without an error. A failure that carries an
    // error counts as neither taken nor running.
    m_running = !m_lock->TryAcquire() && m_lock->Error().empty();
}

}  // namespace q840::ctl

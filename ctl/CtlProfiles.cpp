/*
 * Carries out the `profile` subcommands on the mouse's stored profiles. CmdProfile checks the
 * device, the word count and --json, finds the user folder and loads the profile list. It then
 * hands the list to one command function, and switch is the one left when no other subcommand
 * matches. list, export, import, new, copy and rename only touch files through the ProfileList.
 * switch, and delete of the current profile, also reach the mouse. WriteCurrentProfile reloads the
 * list's current profile, loads it into the mouse model and commits settings, macros and keys in
 * one go. DescribeRefusal turns a partial commit into a warning. Every path prints one result line
 * on `out` or fails with an exit code.
 */
#include "ctl/CtlProfiles.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/base/UserFolders.h"
#include "core/profile/ProfileList.h"
#include "core/session/MouseDevice.h"
#include "core/session/MouseKeys.h"
#include "core/session/MouseSettings.h"
#include "ctl/CtlCommands.h"
#include "ctl/CtlDevice.h"
#include "ctl/CtlMouseProfile.h"
#include "ctl/CtlOutput.h"

namespace q840::ctl {

namespace {

namespace fs = std::filesystem;
using profile::PendingArea;
using profile::ProfileResult;

// Appended to a failed write's message, since the profile on disk is already changed when the
// mouse refuses.
constexpr const char* kKeptForLater =
    "; the profile keeps it, and the program writes it to the mouse when it next finds it";

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

int CmdList(const Options& o, MouseProfiles& profiles, std::ostream& out) {
    const auto& entries = profiles.list.Entries();
    const int current = profiles.list.StoredSelection();
    if (o.json) {
        Json::Value root(Json::objectValue);
        Json::Value list(Json::arrayValue);
        for (size_t i = 0; i < entries.size(); ++i) {
            Json::Value p(Json::objectValue);
            p["number"] = int(i) + 1;
            p["name"] = entries[i].name;
            p["id"] = entries[i].id;
            // A stored selection outside the list marks no entry as current.
            p["current"] = int(i) == current;
            list.append(p);
        }
        root["profiles"] = list;
        // The number is 1-based, so a selection of -1 is reported as 0.
        root["current"] = current + 1;
        root["limit"] = profile::kMaxProfiles;
        WriteJson(out, root);
        return kExitOk;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        out << (int(i) == current ? "* " : "  ") << (i + 1) << "  " << entries[i].name << "\n";
    }
    return kExitOk;
}

int CmdExport(const Options& o, MouseProfiles& profiles, std::ostream& out, std::ostream& err) {
    std::string why;
    const int index = FindProfile(profiles.list, o.words[2], &why);
    if (index < 0) {
        return Fail(err, kExitUsage, why);
    }
    fs::path file = o.words[3];
    // A name typed without an extension gets the one the program's import dialog looks for.
    if (file.extension().empty()) {
        file += ".json";
    }
    if (profiles.list.Export(index, file) != ProfileResult::Done) {
        return Fail(err, kExitDeviceError,
                    file.string() + " could not be written: is the folder there and writable?");
    }
    out << "exported profile " << Quoted(profiles.list.Entries()[size_t(index)].name) << " to "
        << file.string() << "\n";
    return kExitOk;
}

int CmdImport(const Options& o, MouseProfiles& profiles, std::ostream& out, std::ostream& err) {
    const fs::path file = o.words[2];
    std::error_code error;
    // The path is checked first, so a missing path or a folder is a usage error and Import is
    // never called.
    if (!fs::is_regular_file(file, error)) {
        return Fail(err, kExitUsage, file.string() + " is not a file: nothing was imported");
    }
    // LimitReached and BadFile are usage errors; any other non-Done result means the profile could
    // not be stored on disk.
    switch (profiles.list.Import(file)) {
        case ProfileResult::Done:
            break;
        case ProfileResult::LimitReached:
            return Fail(err, kExitUsage,
                        "the mouse has " + std::to_string(profile::kMaxProfiles) +
                            " profiles, as many as it can keep: delete one in the program first");
        case ProfileResult::BadFile:
            return Fail(err, kExitUsage,
                        file.string() +
                            " is not a profile file (it needs \"profilename\" and "
                            "\"profileUUID\"): nothing was imported");
        default:
            return Fail(err, kExitDeviceError,
                        "the imported profile could not be stored in " +
                            profiles.list.ListFilePath().parent_path().string() +
                            ": nothing was imported");
    }
    const auto& entries = profiles.list.Entries();
    // The imported profile is taken to be the last entry; its 1-based number is the list's new
    // size.
    out << "imported " << file.string() << " as profile " << entries.size() << " "
        << Quoted(entries.back().name) << "\n";
    return kExitOk;
}

// What a commit of the mouse could not do, in words; empty when it did it all.
std::string DescribeRefusal(const session::CommitResult& r, const session::MouseDevice& mouse) {
    using Refusal = session::MacroAreaImage::Refusal;
    std::string keys;
    // Key numbers are 0-based; the message shows them 1-based. Example: keys {2, 4} give "buttons
    // 3, 5", and a single key gives "button 3".
    for (int k : r.keysWithoutMacro) {
        keys += (keys.empty() ? "" : ", ") + std::to_string(k + 1);
    }
    const std::string tail = "; the mouse did not get the macros, and button" +
                             std::string(r.keysWithoutMacro.size() == 1 ? " " : "s ") + keys +
                             " went to it with their factory function (the profile keeps them)";
    // For too many steps, the buttons listed are those playing the refused macro, not the keys of
    // `keysWithoutMacro`.
    if (r.refusal == Refusal::TooManySteps) {
        std::string users;
        for (int k : mouse.KeysPlaying(r.refusedMacro)) {
            users += (users.empty() ? "" : ", ") + std::to_string(k + 1);
        }
        return "the macro " + Quoted(r.refusedMacroName) + " (button " + users + ") has " +
               std::to_string(r.excess) + " steps, more than the mouse plays (64)" + tail;
    }
    if (r.refusal == Refusal::AreaTooLarge) {
        return "the profile's macros do not fit into the mouse's memory (" +
               std::to_string(r.excess) + " steps too many)" + tail;
    }
    // Any other refusal, including none, yields an empty string, which the caller takes as
    // "nothing to say".
    return {};
}

// Declared ahead because CmdSwitch and CmdDelete call it before its definition.
int WriteCurrentProfile(MouseProfiles& profiles, const MouseFolders& folders,
                        session::MouseDevice& mouse, std::ostream& out, std::ostream& err);

int CmdSwitch(const Options& o, MouseProfiles& profiles, const MouseFolders& folders,
              std::ostream& out, std::ostream& err) {
    std::string why;
    const int index = FindProfile(profiles.list, o.words[2], &why);
    if (index < 0) {
        return Fail(err, kExitUsage, why);
    }
    // The mouse as the program knows it: its identity, its key table and the slot of each key.
    int connected = kExitOk;
    // The mouse is connected before the selection is written. Without a mouse, or if it cannot be
    // identified, the command returns and the list's selection stays unchanged.
    const auto link = ConnectMouse(folders, err, "changed", &connected);
    if (!link) {
        return connected;
    }
    session::MouseDevice& mouse = link->mouse;
    // Only now does the stored selection change; WriteCurrentProfile then loads the profile it
    // names.
    if (profiles.list.Select(index) != ProfileResult::Done) {
        return Fail(err, kExitDeviceError,
                    "the profile list " + profiles.list.ListFilePath().string() +
                        " could not be written: nothing was changed");
    }
    return WriteCurrentProfile(profiles, folders, mouse, out, err);
}

std::string NameInUse(const std::string& name) {
    // Takes the name to show, which ProfileNameRefusal passes as the existing profile's spelling.
    return "there is a profile " + Quoted(name) +
           " already (names differ in more than letter case): nothing was changed";
}

// What a change of the list that the disk refused says.
int ListNotWritten(const MouseProfiles& profiles, std::ostream& err) {
    return Fail(err, kExitDeviceError,
                "the profiles in " + profiles.list.ListFilePath().parent_path().string() +
                    " could not be written (read-only or full?): nothing was changed");
}

int LimitReached(std::ostream& err) {
    return Fail(err, kExitUsage,
                "the mouse has " + std::to_string(profile::kMaxProfiles) +
                    " profiles, as many as it can keep: delete one first (q840ctl profile delete)");
}

int CmdNew(MouseProfiles& profiles, std::ostream& out, std::ostream& err) {
    // A new profile is appended at the end, and the output reports it by the list's size.
    switch (profiles.list.New()) {
        case ProfileResult::Done:
            break;
        case ProfileResult::LimitReached:
            return LimitReached(err);
        default:
            return ListNotWritten(profiles, err);
    }
    const auto& entries = profiles.list.Entries();
    out << "made profile " << entries.size() << " " << Quoted(entries.back().name)
        << " with the factory settings\n";
    return kExitOk;
}

int CmdCopy(const Options& o, MouseProfiles& profiles, std::ostream& out, std::ostream& err) {
    std::string why;
    const int index = FindProfile(profiles.list, o.words[2], &why);
    if (index < 0) {
        return Fail(err, kExitUsage, why);
    }
    // The copy is appended; the source keeps its index, so entries[index] below is still the
    // original.
    switch (profiles.list.Copy(index)) {
        case ProfileResult::Done:
            break;
        case ProfileResult::LimitReached:
            return LimitReached(err);
        default:
            return ListNotWritten(profiles, err);
    }
    const auto& entries = profiles.list.Entries();
    out << "copied profile " << Quoted(entries[size_t(index)].name) << " as profile "
        << entries.size() << " " << Quoted(entries.back().name) << "\n";
    return kExitOk;
}

int CmdRename(const Options& o, MouseProfiles& profiles, std::ostream& out, std::ostream& err) {
    std::string why;
    const int index = FindProfile(profiles.list, o.words[2], &why);
    if (index < 0) {
        return Fail(err, kExitUsage, why);
    }
    const std::string& name = o.words[3];
    // The old name is copied before Rename, because afterwards entries[index] holds the new one.
    const std::string old = profiles.list.Entries()[size_t(index)].name;
    // The format and duplicate checks run before the list is touched. Rename's own NameInUse
    // result is still handled below.
    if (const std::string refusal = ProfileNameRefusal(profiles.list, index, name);
        !refusal.empty()) {
        return Fail(err, kExitUsage, refusal);
    }
    switch (profiles.list.Rename(index, name)) {
        case ProfileResult::Done:
            break;
        case ProfileResult::NameInUse:
            return Fail(err, kExitUsage, NameInUse(name));
        default:
            return ListNotWritten(profiles, err);
    }
    out << "renamed profile " << (index + 1) << " " << Quoted(old) << " to " << Quoted(name)
        << "\n";
    return kExitOk;
}

// Writes the list's current profile to the mouse as a switch in the window does: the settings
// block, the macro area of the macros its keys play, the key table.
int WriteCurrentProfile(MouseProfiles& profiles, const MouseFolders& folders,
                        session::MouseDevice& mouse, std::ostream& out, std::ostream& err) {
    std::string why;
    // The current profile is reloaded from the list's stored selection, so whatever changed the
    // selection just before is what gets written.
    if (!profiles.LoadCurrent(folders, &why)) {
        return Fail(err, kExitDeviceError, why);
    }
    mouse.LoadProfile(profiles.data.GetProfilePath());
    // Keys on macros that are gone get their factory function back, in the profile too.
    mouse.DropStaleMacroKeys();

    // The same one sequence as the window's switch: settings, macros, keys.
    mouse.MarkProfile();
    session::CommitOptions options;
    // The profile file is not saved by the commit; only the mouse is written.
    options.saveProfile = false;
    const session::CommitResult result = mouse.Commit(options);

    const std::string name = Quoted(profiles.CurrentName());
    // Any failed part makes the command fail, though the selection on disk already stands.
    if (!result.failed.empty()) {
        return Fail(err, kExitDeviceError,
                    "profile " + name +
                        " is current, but the mouse did not take all of it (pulled out, asleep "
                        "or not answering)" +
                        kKeptForLater);
    }
    // A refused macro area is only a warning: the rest went to the mouse, and the exit code stays
    // kExitOk.
    if (const std::string refusal = DescribeRefusal(result, mouse); !refusal.empty()) {
        err << "q840ctl: " << refusal << "\n";
    }
    out << "profile: " << profiles.CurrentName() << "\n";
    return kExitOk;
}

int CmdDelete(const Options& o, MouseProfiles& profiles, const MouseFolders& folders,
              std::ostream& out, std::ostream& err) {
    std::string why;
    const int index = FindProfile(profiles.list, o.words[2], &why);
    if (index < 0) {
        return Fail(err, kExitUsage, why);
    }
    // Checked before the mouse or the list is touched, so the last profile can never be deleted.
    if (profiles.list.Count() < 2) {
        return Fail(err, kExitUsage,
                    "profile " + Quoted(profiles.list.Entries()[0].name) +
                        " is the mouse's only profile: the mouse always keeps one");
    }
    const std::string name = profiles.list.Entries()[size_t(index)].name;
    const bool current = index == profiles.list.StoredSelection();
    // A profile that is not current is removed from the list only; the mouse is not contacted.
    if (!current) {
        if (profiles.list.Delete(index, nullptr) != ProfileResult::Done) {
            return ListNotWritten(profiles, err);
        }
        out << "deleted profile " << Quoted(name) << "\n";
        return kExitOk;
    }
    // The current profile: the one before it becomes current, and goes to the mouse as a switch
    // in the window does. The mouse is met first, so that it has the new profile's identity and
    // key table to start from.
    auto connection = Connect("mouse", &why);
    std::optional<session::MouseDevice> mouse;
    // A mouse that is absent is allowed here. A mouse that is present but cannot be identified
    // stops the command before anything is deleted.
    if (connection) {
        mouse.emplace(*connection->session);
        mouse->SetFiles(MouseFilesOf(folders));
        if (const int code = IdentifyMouse(*mouse, err, "changed"); code != kExitOk) {
            return code;
        }
    }
    if (profiles.list.Delete(index, nullptr) != ProfileResult::Done) {
        return ListNotWritten(profiles, err);
    }
    out << "deleted profile " << Quoted(name) << "\n";
    if (mouse) {
        return WriteCurrentProfile(profiles, folders, *mouse, out, err);
    }
    // No mouse now: the new current profile waits for it, as after a switch it did not take.
    if (!profiles.LoadCurrent(folders, &why)) {
        return Fail(err, kExitDeviceError, why);
    }
    // All three areas are marked pending for the new current profile, the same areas a commit
    // writes: settings, macro area and key table.
    profile::PendingWrites marks;
    marks.Load(profiles.data.GetProfilePath());
    marks.Mark(profile::PendingArea::Settings);
    marks.Mark(profile::PendingArea::MacroArea);
    marks.Mark(profile::PendingArea::KeyTable);
    out << "profile: " << profiles.CurrentName() << "\n";
    err << "q840ctl: no mouse found: profile " << Quoted(profiles.CurrentName())
        << " is current, and the program writes it to the mouse when it next finds it\n";
    return kExitOk;
}

}  // namespace

std::string ProfileNameRefusal(const profile::ProfileList& list, int index,
                               const std::string& name) {
    // The format checks come first. Only a name in a valid form is compared with the other names.
    switch (profile::CheckProfileName(name)) {
        case profile::NameCheck::Empty:
            return "a profile needs a name";
        case profile::NameCheck::TooLong:
            return Quoted(name) + " is too long for a profile name: at most " +
                   std::to_string(profile::kMaxProfileNameBytes) +
                   " letters (a Chinese character counts two)";
        case profile::NameCheck::ForbiddenCharacter:
            return Quoted(name) +
                   " cannot name a profile: no spaces and none of \" < > : / \\ | ? # % & * =";
        case profile::NameCheck::Ok:
            break;
    }
    // The profile at `index` is skipped, so renaming "Work" to "work" is allowed. Any other
    // profile whose name differs only in letter case makes the name refused.
    for (int i = 0; i < list.Count(); ++i) {
        if (i != index && SameNameIgnoringCase(list.Entries()[size_t(i)].name, name)) {
            return NameInUse(list.Entries()[size_t(i)].name);
        }
    }
    return {};
}

size_t ProfileWords(const std::string& sub) {
    // The count includes "profile": "profile new" has 2 words, "profile copy NAME" has 3 and
    // "profile rename NAME NEW" has 4.
    return sub == "list" || sub == "new"                                            ? 2
           : sub == "switch" || sub == "import" || sub == "copy" || sub == "delete" ? 3
           : sub == "export" || sub == "rename"                                     ? 4
                                                                                    : 0;
}

bool ProfileCommandWrites(const Options& o) {
    // list and export are not here, so they return false.
    static constexpr const char* kWriting[] = {"switch", "import", "new",
                                               "copy",   "rename", "delete"};
    return o.words.size() > 1 && std::any_of(std::begin(kWriting), std::end(kWriting),
                                             [&](const char* w) { return o.words[1] == w; });
}

int CmdProfile(const Options& o, std::ostream& out, std::ostream& err) {
    if (!o.device.empty() && o.device != "mouse") {
        return Fail(err, kExitUsage, "profile works on the mouse's profiles only");
    }
    const std::string sub = o.words.size() > 1 ? o.words[1] : "";
    const size_t wanted = ProfileWords(sub);
    // The word check rejects an unknown subcommand and a wrong number of words alike, before any
    // folder is read.
    if (wanted == 0 || o.words.size() != wanted) {
        return Fail(err, kExitUsage,
                    "profile takes list, switch NAME-OR-NUMBER, new, copy NAME-OR-NUMBER, rename "
                    "NAME-OR-NUMBER NAME, delete NAME-OR-NUMBER, export NAME-OR-NUMBER FILE or "
                    "import FILE: see q840ctl help profile");
    }
    if (o.json && sub != "list") {
        return Fail(err, kExitUsage, "--json goes with profile list");
    }
    const std::string userFolder = UserFolderFor(o.simulate);
    if (userFolder.empty()) {
        return Fail(err, kExitDeviceError, "no folder for the profiles: set HOME or XDG_DATA_HOME");
    }
    const MouseFolders folders = MouseFoldersOf(userFolder);
    MouseProfiles profiles;
    std::string why;
    // The list is loaded, or made, for every subcommand, list and export included.
    if (!profiles.LoadList(folders, &why)) {
        return Fail(err, kExitDeviceError, why);
    }
    if (sub == "list") {
        return CmdList(o, profiles, out);
    }
    if (sub == "export") {
        return CmdExport(o, profiles, out, err);
    }
    if (sub == "import") {
        return CmdImport(o, profiles, out, err);
    }
    if (sub == "new") {
        return CmdNew(profiles, out, err);
    }
    if (sub == "copy") {
        return CmdCopy(o, profiles, out, err);
    }
    if (sub == "rename") {
        return CmdRename(o, profiles, out, err);
    }
    if (sub == "delete") {
        return CmdDelete(o, profiles, folders, out, err);
    }
    // Every other valid subcommand was handled above, so only "switch" reaches this line.
    return CmdSwitch(o, profiles, folders, out, err);
}

}  // namespace q840::ctl

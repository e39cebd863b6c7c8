#include "ctl/CtlProfiles.h"

#include <array>
#include <filesystem>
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
            p["current"] = int(i) == current;
            list.append(p);
        }
        root["profiles"] = list;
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
    if (!fs::is_regular_file(file, error)) {
        return Fail(err, kExitUsage, file.string() + " is not a file: nothing was imported");
    }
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
    out << "imported " << file.string() << " as profile " << entries.size() << " "
        << Quoted(entries.back().name) << "\n";
    return kExitOk;
}

// What a commit of the mouse could not do, in words; empty when it did it all.
std::string DescribeRefusal(const session::CommitResult& r, const session::MouseDevice& mouse) {
    using Refusal = session::MacroAreaImage::Refusal;
    std::string keys;
    for (int k : r.keysWithoutMacro) {
        keys += (keys.empty() ? "" : ", ") + std::to_string(k + 1);
    }
    const std::string tail = "; the mouse did not get the macros, and button" +
                             std::string(r.keysWithoutMacro.size() == 1 ? " " : "s ") + keys +
                             " went to it with their factory function (the profile keeps them)";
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
    return {};
}

int CmdSwitch(const Options& o, MouseProfiles& profiles, const MouseFolders& folders,
              std::ostream& out, std::ostream& err) {
    std::string why;
    const int index = FindProfile(profiles.list, o.words[2], &why);
    if (index < 0) {
        return Fail(err, kExitUsage, why);
    }
    auto connection = Connect("mouse", &why);
    if (!connection) {
        return Fail(err, kExitNoDevice, why);
    }
    // The mouse as the program knows it: its identity, its key table and the slot of each key.
    session::MouseDevice mouse(*connection->session);
    mouse.SetFiles(MouseFilesOf(folders));
    if (const int code = IdentifyMouse(mouse, err, "changed"); code != kExitOk) {
        return code;
    }
    if (profiles.list.Select(index) != ProfileResult::Done) {
        return Fail(err, kExitDeviceError,
                    "the profile list " + profiles.list.ListFilePath().string() +
                        " could not be written: nothing was changed");
    }
    if (!profiles.LoadCurrent(folders, &why)) {
        return Fail(err, kExitDeviceError, why);
    }
    mouse.LoadProfile(profiles.data.GetProfilePath());
    // Keys on macros that are gone get their factory function back, in the profile too.
    mouse.DropStaleMacroKeys();

    // The same one sequence as the window's switch: settings, macros, keys.
    mouse.MarkProfile();
    session::CommitOptions options;
    options.saveProfile = false;
    const session::CommitResult result = mouse.Commit(options);

    const std::string name = Quoted(profiles.CurrentName());
    if (!result.failed.empty()) {
        return Fail(err, kExitDeviceError,
                    "profile " + name +
                        " is current, but the mouse did not take all of it (pulled out, asleep "
                        "or not answering)" +
                        kKeptForLater);
    }
    if (const std::string refusal = DescribeRefusal(result, mouse); !refusal.empty()) {
        err << "q840ctl: " << refusal << "\n";
    }
    out << "profile: " << profiles.CurrentName() << "\n";
    return kExitOk;
}

}  // namespace

bool ProfileCommandWrites(const Options& o) {
    return o.words.size() > 1 && (o.words[1] == "switch" || o.words[1] == "import");
}

int CmdProfile(const Options& o, std::ostream& out, std::ostream& err) {
    if (!o.device.empty() && o.device != "mouse") {
        return Fail(err, kExitUsage, "profile works on the mouse's profiles only");
    }
    const std::string sub = o.words.size() > 1 ? o.words[1] : "";
    const size_t wanted = sub == "list"                        ? 2
                          : sub == "switch" || sub == "import" ? 3
                          : sub == "export"                    ? 4
                                                               : 0;
    if (wanted == 0 || o.words.size() != wanted) {
        return Fail(err, kExitUsage,
                    "profile takes list, switch NAME-OR-NUMBER, export NAME-OR-NUMBER FILE or "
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
    return CmdSwitch(o, profiles, folders, out, err);
}

}  // namespace q840::ctl

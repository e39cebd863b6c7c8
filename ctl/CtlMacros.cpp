/*
 * Carries out the `macro list`, `macro import FILE` and `macro export NAME-OR-NUMBER FILE`
 * commands on the macro store in the mouse's folder. CmdMacro checks the words and options, finds
 * the per-user folder, loads the macro index and stops if the index cannot be read. It then hands
 * the loaded store to CmdList, CmdExport or CmdImport, and each of these prints one line of result
 * or fails with an exit code. After an import, ImportedMacroNote compares the new macro's step
 * count, as the mouse would get it, with what one button plays. FindMacro turns a typed name or
 * number into a zero-based index.
 */
#include "ctl/CtlMacros.h"

#include <json/value.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/protocol/codecs/EventArea.h"
#include "core/session/MouseKeys.h"
#include "ctl/CtlMouseProfile.h"
#include "ctl/CtlOutput.h"

namespace q840::ctl {

namespace {

namespace fs = std::filesystem;
using macro::MacroResult;

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// The number of steps of macro `number` as the mouse gets them; -1 when its file cannot be read.
int DeviceSteps(const macro::MacroStore& store, int number) {
    // Builds the macro area image for this one macro alone; the -1 is passed to
    // BuildMacroAreaImage as its last argument.
    const session::MacroAreaImage image =
        session::BuildMacroAreaImage(store.Folder(), {number}, -1);
    // When the image is refused for too many steps, its `excess` is taken as the step count. Any
    // other outcome falls back to counting the events loaded from the macro's file.
    if (image.refusal == session::MacroAreaImage::Refusal::TooManySteps) {
        return image.excess;
    }
    return int(store.LoadMacroEvents(store.Entries()[size_t(number)].guid).size());
}

// Each macro's step count comes from loading its file anew. A file that cannot be read counts 0
// steps here, unlike DeviceSteps.
int CmdList(const Options& o, const macro::MacroStore& store, std::ostream& out) {
    const auto& entries = store.Entries();
    if (o.json) {
        Json::Value root(Json::objectValue);
        Json::Value list(Json::arrayValue);
        for (size_t i = 0; i < entries.size(); ++i) {
            Json::Value m(Json::objectValue);
            // Numbers are 1-based, matching what FindMacro accepts.
            m["number"] = int(i) + 1;
            m["name"] = entries[i].name;
            m["steps"] = int(store.LoadMacroEvents(entries[i].guid).size());
            list.append(m);
        }
        root["macros"] = list;
        root["limit"] = macro::kMaxMacros;
        WriteJson(out, root);
        return kExitOk;
    }
    // The hint is printed only when the list is empty, and no count line follows it.
    if (entries.empty()) {
        out << "no macros (q840ctl macro import FILE, or the program's Macros tab)\n";
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t steps = store.LoadMacroEvents(entries[i].guid).size();
        out << (i + 1) << "  " << entries[i].name << "  (" << steps
            << (steps == 1 ? " step" : " steps") << ")\n";
    }
    return kExitOk;
}

int CmdImport(const Options& o, macro::MacroStore& store, std::ostream& out, std::ostream& err) {
    const fs::path file = o.words[2];
    std::string name;
    // LimitReached and BadFile leave the store as it was and are usage errors. Every other
    // non-Done result is reported as a storage failure.
    switch (store.ImportMacro(file, &name)) {
        case MacroResult::Done:
            break;
        case MacroResult::LimitReached:
            return Fail(err, kExitUsage,
                        "there are " + std::to_string(macro::kMaxMacros) +
                            " macros, as many as the program keeps: delete one in the program "
                            "first");
        case MacroResult::BadFile:
            return Fail(err, kExitUsage,
                        file.string() +
                            " is not a macro file (a regular JSON file of at most 1 MiB): nothing "
                            "was imported");
        default:
            return Fail(err, kExitDeviceError,
                        "the imported macro could not be stored in " + store.Folder().string() +
                            " (read-only or full?): nothing was imported");
    }
    // The new macro is taken to be the last entry. With two macros before the import, Count()
    // becomes 3, the note checks index 2, and the output says "macro 3".
    const int number = store.Count() - 1;
    // The note goes to `err` as a warning; the import still succeeds with kExitOk.
    if (const std::string note = ImportedMacroNote(store, number); !note.empty()) {
        err << "q840ctl: " << note << "\n";
    }
    out << "imported " << file.string() << " as macro " << store.Count() << " " << Quoted(name)
        << "\n";
    return kExitOk;
}

int CmdExport(const Options& o, const macro::MacroStore& store, std::ostream& out,
              std::ostream& err) {
    std::string why;
    // A name or number that matches no macro is a usage error, and no file is written.
    const int number = FindMacro(store.Names(), o.words[2], &why);
    if (number < 0) {
        return Fail(err, kExitUsage, why);
    }
    fs::path file = o.words[3];
    // A name typed without an extension gets the one the program's import dialog looks for.
    if (file.extension().empty()) {
        file += macro::kMacroFileExtension;
    }
    // NoSelection is read as the macro having no stored steps.
    switch (store.ExportMacro(number, file)) {
        case MacroResult::Done:
            break;
        case MacroResult::NoSelection:
            return Fail(err, kExitDeviceError,
                        "the macro " + Quoted(store.Entries()[size_t(number)].name) +
                            " has no steps stored yet: there is nothing to export");
        default:
            return Fail(err, kExitDeviceError,
                        file.string() + " could not be written: is the folder there and writable?");
    }
    out << "exported macro " << Quoted(store.Entries()[size_t(number)].name) << " to "
        << file.string() << "\n";
    return kExitOk;
}

}  // namespace

size_t MacroWords(const std::string& sub) {
    // The count includes "macro" itself: "macro list" has 2 words, "macro import FILE" has 3 and
    // "macro export NAME FILE" has 4.
    return sub == "list" ? 2 : sub == "import" ? 3 : sub == "export" ? 4 : 0;
}

bool MacroCommandWrites(const Options& o) {
    // Only import counts as a writing command; list and export return false.
    return o.words.size() > 1 && o.words[1] == "import";
}

int FindMacro(const std::vector<std::string>& names, const std::string& nameOrNumber,
              std::string* why) {
    for (size_t i = 0; i < names.size(); ++i) {
        // Names are tried first, so a macro named "2" at position 5 is found by "2" before the
        // number 2 is considered.
        if (SameNameIgnoringCase(names[i], nameOrNumber)) {
            return int(i);
        }
    }
    char* end = nullptr;
    // errno is cleared so that a range error from strtol can be told apart from an earlier one.
    errno = 0;
    const long number = std::strtol(nameOrNumber.c_str(), &end, 10);
    // The whole text must be digits as strtol reads them, so "3x" and "" are refused. The value
    // must lie in 1..count, so "0" and "7" with six macros fail. strtol also accepts leading
    // spaces and a "+".
    if (!nameOrNumber.empty() && errno == 0 && end != nullptr && *end == '\0' && number >= 1 &&
        number <= long(names.size())) {
        return int(number - 1);
    }
    *why = "there is no macro \"" + nameOrNumber + "\": give its name or its number" +
           (names.empty() ? std::string(" (there are no macros yet)")
                          : ", 1 to " + std::to_string(names.size()) + " (q840ctl macro list)");
    return -1;
}

std::string ImportedMacroNote(const macro::MacroStore& store, int number) {
    const int steps = DeviceSteps(store, number);
    // A count of -1 (unreadable file) also gives an empty note, as does any count up to the limit.
    if (steps <= int(protocol::kMaxMacroEvents)) {
        return {};
    }
    return "the macro " + Quoted(store.Entries()[size_t(number)].name) + " has " +
           std::to_string(steps) + " steps, more than a button of the mouse plays (" +
           std::to_string(protocol::kMaxMacroEvents) +
           "): it is kept, but no button can play it until it is shortened";
}

int CmdMacro(const Options& o, std::ostream& out, std::ostream& err) {
    // An empty device means none was named, which is allowed.
    if (!o.device.empty() && o.device != "mouse") {
        return Fail(err, kExitUsage, "macro works on the mouse's macros only");
    }
    const std::string sub = o.words.size() > 1 ? o.words[1] : "";
    const size_t wanted = MacroWords(sub);
    // Example: "macro export work" has 3 words, but export wants 4, so it is refused as a usage
    // error.
    if (wanted == 0 || o.words.size() != wanted) {
        return Fail(err, kExitUsage,
                    "macro takes list, import FILE or export NAME-OR-NUMBER FILE: see q840ctl "
                    "help macro");
    }
    if (o.json && sub != "list") {
        return Fail(err, kExitUsage, "--json goes with macro list");
    }
    const std::string userFolder = UserFolderFor(o.simulate);
    if (userFolder.empty()) {
        return Fail(err, kExitDeviceError, "no folder for the macros: set HOME or XDG_DATA_HOME");
    }
    const MouseFolders folders = MouseFoldersOf(userFolder);
    macro::MacroStore store;
    store.SetFolder(folders.device);
    store.LoadMacroIndex();
    // Nothing goes further over an unreadable index, export and list included.
    if (store.IndexUnreadable()) {
        return Fail(err, kExitDeviceError,
                    "the macro list " + store.IndexFilePath().string() +
                        " is there but cannot be read: it is left as it is, and nothing is "
                        "changed until it can be read");
    }
    if (sub == "list") {
        return CmdList(o, store, out);
    }
    if (sub == "export") {
        return CmdExport(o, store, out, err);
    }
    std::error_code error;
    // The folder is made only for an import. Its error code is not looked at: a folder that cannot
    // be made shows up as the store failure of CmdImport.
    fs::create_directories(folders.device, error);
    return CmdImport(o, store, out, err);
}

}  // namespace q840::ctl

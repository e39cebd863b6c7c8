/*
 * Runs q840ctl commands by asking the running program over the session bus instead of talking to
 * the mouse directly. RunThroughProgram first refuses what cannot go through the program: raw
 * commands, anything but readings for the pad or headset, and profile import. It then checks word
 * counts, button words and the macro file locally, and only then connects and hands each command
 * to one bus member. Readings come back as a JSON report, printed as JSON or as q840ctl's own
 * text; changes come back as lines copied to out. A failed call's error name picks the exit code.
 */
#include "ctl/CtlThroughProgram.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/base/ControlInterface.h"
#include "core/base/UserFolders.h"
#include "core/catalogue/Catalogue.h"
#include "ctl/CtlBusClient.h"
#include "ctl/CtlButtons.h"
#include "ctl/CtlEffects.h"
#include "ctl/CtlMacros.h"
#include "ctl/CtlMouseProfile.h"
#include "ctl/CtlOutput.h"
#include "ctl/CtlProfiles.h"
#include "ctl/CtlReport.h"
#include "ctl/CtlRules.h"

namespace q840::ctl {

namespace {

// Usage and no-device errors keep their own exit codes; any other name, including one the program
// never sends, counts as a device error.
int ExitCodeOf(const std::string& errorName) {
    if (errorName == control::kErrorUsage) {
        return kExitUsage;
    }
    if (errorName == control::kErrorNoDevice) {
        return kExitNoDevice;
    }
    return kExitDeviceError;
}

int FailedCall(const BusClient::Reply& reply, std::ostream& err) {
    // A prefix test. Errors under the program's own error prefix carry text written for the user
    // and are printed as they are. Any other error, from the bus itself or a timeout, is wrapped
    // with its name and text so the cause still shows.
    const bool ours = reply.errorName.rfind("com.halvorn.Q840Vex.Error.", 0) == 0;
    return Fail(err, ExitCodeOf(reply.errorName),
                ours ? reply.errorText
                     : "the Q840-VEX program did not answer the request (" + reply.errorName +
                           ": " + reply.errorText + ")");
}

// The report is the first string of the reply; no strings, or text ParseReportText refuses, gives
// false.
bool ParseReport(const BusClient::Reply& reply, Json::Value* root) {
    if (reply.strings.empty()) {
        return false;
    }
    return ParseReportText(reply.strings[0], root);
}

// A reading: the program's report, printed as q840ctl prints its own. The mouse's readings have
// a member each; the mouse pad's and the headset's go through ReadDevice with the device named.
int Reading(BusClient& bus, const Options& o, const char* member, std::ostream& out,
            std::ostream& err) {
    // Every member other than ReadDevice is a mouse reading and takes no words. ReadDevice takes
    // the device name and the command word, for example {"pad", "settings"}.
    const bool mouse = std::string_view(member) != control::kReadDevice;
    const std::vector<std::string> words = {o.device, o.words[0]};
    const BusClient::Reply reply =
        bus.Call(member, mouse ? nullptr : &words, std::nullopt, kProgramAnswerMs);
    if (!reply.ok) {
        return FailedCall(reply, err);
    }
    Json::Value report;
    if (!ParseReport(reply, &report)) {
        return Fail(err, kExitDeviceError, "the Q840-VEX program answered with no report");
    }
    if (o.json) {
        WriteJson(out, report);
        return kExitOk;
    }
    // The command word picks the printer. A pad's or headset's settings get the short report. A
    // mouse report printed with the mouse's effect names returns false when it holds no settings.
    const std::string& command = o.words[0];
    if (command == "info") {
        PrintInfoReport(report, out);
    } else if (command == "battery") {
        PrintBatteryReport(report, out);
    } else if (!mouse) {
        PrintShortSettingsReport(report, o.raw, out);
    } else if (!PrintMouseSettingsReport(
                   report, o.raw, EffectNames(LightListIndexOfType(catalogue::kTypeMouse)), out)) {
        return Fail(err, kExitDeviceError, "the Q840-VEX program answered with no settings");
    }
    return kExitOk;
}

// Each string goes out as one line, with a newline added only where it lacks one, so "done" and
// "done\n" print alike and an empty string prints an empty line.
int Lines(const BusClient::Reply& reply, std::ostream& out, std::ostream& err) {
    if (!reply.ok) {
        return FailedCall(reply, err);
    }
    for (const std::string& text : reply.strings) {
        out << text << (text.empty() || text.back() != '\n' ? "\n" : "");
    }
    return kExitOk;
}

int SwitchProfile(BusClient& bus, const Options& o, std::ostream& out, std::ostream& err) {
    // The program's profile bar and q840ctl read the same list file, so a name finds the same
    // profile; the program checks the number again against its list.
    const std::string userFolder = DefaultUserDataFolder();
    MouseProfiles profiles;
    std::string why;
    // An empty user folder, or a failed load that gives no reason, gets the HOME hint; otherwise
    // the load's own reason is shown.
    if (userFolder.empty() || !profiles.LoadList(MouseFoldersOf(userFolder), &why)) {
        return Fail(err, kExitDeviceError,
                    why.empty() ? "no folder for the profiles: set HOME or XDG_DATA_HOME" : why);
    }
    const int index = FindProfile(profiles.list, o.words[2], &why);
    // A negative index means no profile matched, and FindProfile has put the reason in why; that
    // is a usage error, not a device one.
    if (index < 0) {
        return Fail(err, kExitUsage, why);
    }
    // The index goes as the call's number argument, with no words.
    const BusClient::Reply reply =
        bus.Call(control::kSwitchProfile, nullptr, uint32_t(index), kProgramAnswerMs);
    if (!reply.ok) {
        return FailedCall(reply, err);
    }
    // The program's first answer string follows "profile:"; a reply with no strings prints it
    // empty.
    out << "profile: " << (reply.strings.empty() ? "" : reply.strings[0]) << "\n";
    return kExitOk;
}

int Rule(BusClient& bus, const Options& o, std::ostream& out, std::ostream& err) {
    // "list" must stand alone. "add" and "remove" pass every word after themselves to the program,
    // which checks them.
    const std::string sub = o.words.size() > 1 ? o.words[1] : "";
    if (sub == "list") {
        if (o.words.size() != 2) {
            return Fail(err, kExitUsage, "rule list takes nothing more");
        }
        const BusClient::Reply reply =
            bus.Call(control::kListRules, nullptr, std::nullopt, kProgramAnswerMs);
        if (!reply.ok) {
            return FailedCall(reply, err);
        }
        Json::Value report;
        if (!ParseReport(reply, &report)) {
            return Fail(err, kExitDeviceError, "the Q840-VEX program answered with no rules");
        }
        if (o.json) {
            WriteJson(out, report);
        } else {
            PrintRulesReport(report, out);
        }
        return kExitOk;
    }
    if (sub != "add" && sub != "remove") {
        return Fail(err, kExitUsage, "rule takes list, add or remove: see q840ctl help rule");
    }
    const std::vector<std::string> words(o.words.begin() + 2, o.words.end());
    return Lines(bus.Call(sub == "add" ? control::kAddRule : control::kRemoveRule, &words,
                          std::nullopt, kProgramAnswerMs),
                 out, err);
}

}  // namespace

// Refusals and local checks all come before Connect, so bad input fails with its own exit code
// without touching the bus.
int RunThroughProgram(const Options& o, std::ostream& out, std::ostream& err) {
    const std::string& command = o.words[0];
    const std::string sub = o.words.size() > 1 ? o.words[1] : "";
    if (command == "raw") {
        return Fail(err, kExitDeviceError,
                    "the Q840-VEX program is running: raw commands go only to a mouse no program "
                    "talks to; quit it first");
    }
    // An empty device, like "mouse", means the mouse.
    const bool padOrHeadset = !o.device.empty() && o.device != "mouse";
    if (padOrHeadset && command != "settings" && command != "info" && command != "battery" &&
        command != "list" && command != "help") {
        return Fail(err, kExitDeviceError,
                    "the Q840-VEX program is running: through it q840ctl reads the " + o.device +
                        " (info, settings, battery) and changes the mouse only");
    }
    if (command == "profile" && sub == "import") {
        return Fail(err, kExitDeviceError,
                    "the Q840-VEX program is running: import the profile in its profile menu, or "
                    "quit it first");
    }
    // ProfileWords gives the word count each profile subcommand needs; any other count is a usage
    // error before anything is sent.
    if (command == "profile" && o.words.size() != ProfileWords(sub)) {
        return Fail(err, kExitUsage,
                    "profile takes list, switch NAME-OR-NUMBER, new, copy NAME-OR-NUMBER, rename "
                    "NAME-OR-NUMBER NAME, delete NAME-OR-NUMBER, export NAME-OR-NUMBER FILE or "
                    "import FILE: see q840ctl help profile");
    }
    if (command == "macro" && o.words.size() != MacroWords(sub)) {
        return Fail(err, kExitUsage, "macro import takes FILE: see q840ctl help macro");
    }
    // What the program cannot check (it runs elsewhere, with another working folder) is checked
    // here first, as q840ctl does alone.
    std::vector<std::string> words(o.words.begin() + 1, o.words.end());
    if (command == "button") {
        std::string why;
        if (!ParseButton(words, &why)) {
            return Fail(err, kExitUsage, why);
        }
    }
    if (command == "macro") {
        std::error_code error;
        // The path is made absolute here because the program resolves paths in its own working
        // folder. The words sent become that path alone.
        const std::filesystem::path file = std::filesystem::absolute(o.words[2], error);
        if (error || !std::filesystem::is_regular_file(file, error)) {
            return Fail(err, kExitUsage, o.words[2] + " is not a file: nothing was imported");
        }
        words = {file.string()};
    }
    BusClient bus;
    std::string why;
    // Both a failed connection and a bus name with no owner end as a device error telling the user
    // to wait or quit the program.
    if (!bus.Connect(&why)) {
        return Fail(err, kExitDeviceError,
                    "the Q840-VEX program (or another q840ctl) is using the mouse, and " + why +
                        ": try again when it is done, or quit the program");
    }
    if (!bus.NameHasOwner(control::kBusName)) {
        return Fail(err, kExitDeviceError,
                    "the Q840-VEX program (or another q840ctl) is using the mouse, and no program "
                    "answers on the session bus: try again when it is done, or quit the program");
    }
    if (padOrHeadset) {
        return Reading(bus, o, control::kReadDevice, out, err);
    }
    if (command == "settings") {
        return Reading(bus, o, control::kReadSettings, out, err);
    }
    if (command == "info") {
        return Reading(bus, o, control::kReadInfo, out, err);
    }
    if (command == "battery") {
        return Reading(bus, o, control::kReadBattery, out, err);
    }
    if (command == "rule") {
        return Rule(bus, o, out, err);
    }
    if (command == "set") {
        return Lines(bus.Call(control::kSetSettings, &words, std::nullopt, kProgramAnswerMs), out,
                     err);
    }
    if (command == "button") {
        return Lines(bus.Call(control::kSetButton, &words, std::nullopt, kProgramAnswerMs), out,
                     err);
    }
    if (command == "macro") {
        return Lines(bus.Call(control::kImportMacro, &words, std::nullopt, kProgramAnswerMs), out,
                     err);
    }
    // What is left here is a profile command: all of them but switch go to ChangeProfile with
    // their words, and switch first turns its name into an index.
    if (sub != "switch") {
        return Lines(bus.Call(control::kChangeProfile, &words, std::nullopt, kProgramAnswerMs), out,
                     err);
    }
    return SwitchProfile(bus, o, out, err);
}

}  // namespace q840::ctl

/*
 * Runs q840ctl. RunCtl parses the arguments into Options, answers version and help, and checks
 * that the words and flags fit the command. It then decides whether to take the program's instance
 * lock or hand the command to the running program, and Dispatch calls the command. The reading
 * commands list, info, settings, battery and raw are implemented here; the others are called from
 * their own files. Each command writes its result to out, as text or JSON, reports failures on err
 * through Fail, and returns an exit code. With --simulate a virtual bus is started before dispatch
 * and torn down right after it.
 */
#include "ctl/CtlCommands.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "core/base/UserFolders.h"
#include "core/catalogue/Catalogue.h"
#include "core/hid/HidBackend.h"
#include "core/profile/ChangeJournal.h"
#include "core/protocol/CDeviceProtocol.h"
#include "core/protocol/SettingsRead.h"
#include "core/protocol/codecs/InfoRecord.h"
#include "core/protocol/codecs/SettingsBlock.h"
#include "core/protocol/codecs/ShortSettingsBlock.h"
#include "core/sim/SimulatorSetup.h"
#include "ctl/CtlButtons.h"
#include "ctl/CtlDevice.h"
#include "ctl/CtlEffects.h"
#include "ctl/CtlHelp.h"
#include "ctl/CtlMacros.h"
#include "ctl/CtlMouseProfile.h"
#include "ctl/CtlOutput.h"
#include "ctl/CtlProfiles.h"
#include "ctl/CtlRules.h"
#include "ctl/CtlReadings.h"
#include "ctl/CtlReport.h"
#include "ctl/CtlSet.h"
#include "ctl/CtlThroughProgram.h"

#ifndef Q840_VERSION
// Used when the build defines no version, so --version still prints a line.
#define Q840_VERSION "unknown"
#endif

namespace q840::ctl {

namespace {

using catalogue::InterfaceRow;
using protocol::CDeviceProtocol;

constexpr const char* kSeeHelp = ": see q840ctl --help";

// Base 0 accepts decimal, 0x hex or leading-0 octal, so "0x1F" and "31" both give 31. The whole
// text must be used up, and errno catches overflow. A leading '-' is refused because strtoul
// accepts a sign and negates the result instead of failing.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text.c_str(), &end, 0);
    return errno == 0 && end && *end == '\0' && text[0] != '-' && value <= max;
}

// Options and words may come in any order. Any argument not starting with "--" (a single-dash word
// included, except -h) is added to o.words in order, and a repeated option keeps its last value.
// The first bad option prints its message and ends parsing.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::ostream& err) {
    Options o;
    for (const std::string& a : args) {
        if (a == "--simulate") {
            o.simulate = true;
        } else if (a.rfind("--simulate=", 0) == 0) {
            o.simulate = true;
            // 11 is the length of "--simulate=", so the rest is the state file, and an empty rest
            // gives an empty state file.
            o.stateFile = a.substr(11);
        } else if (a.rfind("--device=", 0) == 0) {
            // 9 is the length of "--device=".
            o.device = a.substr(9);
            if (o.device != "mouse" && o.device != "pad" && o.device != "headset") {
                Fail(err, kExitUsage,
                     "unknown device kind \"" + o.device + "\": use mouse, pad or headset");
                return std::nullopt;
            }
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--raw") {
            o.raw = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            Fail(err, kExitUsage, "unknown option " + a + kSeeHelp);
            return std::nullopt;
        } else {
            o.words.push_back(a);
        }
    }
    return o;
}

Json::Value DeviceOf(const Connection& c) {
    const InterfaceRow& r = catalogue::kInterfaceTable[size_t(c.row)];
    return DeviceJson(r.typeCode, r.vendorId, r.productId, c.path);
}

EffectNames EffectsOf(const Connection& c) {
    // A connection without a device type row gives EffectNames(-1).
    const int typeRow = c.DeviceTypeRow();
    return EffectNames(typeRow >= 0 ? catalogue::kDeviceTypeTable[size_t(typeRow)].lightListIndex
                                    : -1);
}

// --- list -----------------------------------------------------------------------------------

std::string ListNote(const Probe& p, int* supported) {
    // A probe with a catalogue row is counted as supported and gets no note. Otherwise the note
    // tells a known vendor and product whose collection is not used apart from a device the table
    // lacks entirely.
    if (p.row >= 0) {
        ++*supported;
        return {};
    }
    const bool deviceKnown = std::any_of(
        catalogue::kInterfaceTable.begin(), catalogue::kInterfaceTable.end(),
        [&](const InterfaceRow& r) {
            return r.vendorId == p.attributes.vendorId && r.productId == p.attributes.productId;
        });
    return deviceKnown ? "this collection of a supported device is not one the program talks to"
                       : "device " + Hex(p.attributes.vendorId, 4) + ":" +
                             Hex(p.attributes.productId, 4) + " is not supported";
}

int CmdList(const Options& o, std::ostream& out, std::ostream& err) {
    // enumerated false means the interfaces could not be listed at all, which is different from an
    // empty list.
    bool enumerated = false;
    const std::vector<Probe> probes = ProbeAll(&enumerated);
    if (!enumerated) {
        return Fail(err, kExitNoDevice,
                    "the HID interfaces cannot be listed: is /sys/class/hidraw there?");
    }
    int supported = 0;
    Json::Value list(Json::arrayValue);
    // Every probe gets a JSON object whatever the output mode, while text lines are printed only
    // without --json; the JSON is written once, at the end.
    for (const Probe& p : probes) {
        Json::Value j(Json::objectValue);
        j["path"] = p.path;
        j["vendorId"] = p.numbers.vendorId;
        j["productId"] = p.numbers.productId;
        j["interface"] = p.numbers.interfaceNumber;
        j["collection"] = p.numbers.collectionNumber;
        j["usable"] = p.opened;
        if (!o.json) {
            out << p.path << "\n";
            out << "  vid " << Hex(p.numbers.vendorId, 4) << "  pid " << Hex(p.numbers.productId, 4)
                << "  mi " << p.numbers.interfaceNumber << "  col " << p.numbers.collectionNumber
                << "\n";
        }
        // An interface that did not open has no capabilities to show. It is recorded with its
        // error, the rest is skipped, and it never counts as supported.
        if (!p.opened) {
            j["error"] = p.openError;
            if (!o.json) {
                out << "  not usable: " << p.openError << "\n";
            }
            list.append(j);
            continue;
        }
        j["usagePage"] = p.caps.usagePage;
        j["usage"] = p.caps.usage;
        j["inputBytes"] = p.caps.inputReportByteLength;
        j["outputBytes"] = p.caps.outputReportByteLength;
        const std::string note = ListNote(p, &supported);
        if (!o.json) {
            out << "  usage page " << Hex(p.caps.usagePage, 4) << "  usage " << Hex(p.caps.usage, 2)
                << "  input " << p.caps.inputReportByteLength << "  output "
                << p.caps.outputReportByteLength << " bytes\n";
        }
        if (p.row >= 0) {
            const InterfaceRow& r = catalogue::kInterfaceTable[size_t(p.row)];
            const char* role = r.role == catalogue::kRoleCommand ? "command" : "event";
            j["row"] = p.row;
            j["device"] = TypeName(r.typeCode);
            j["role"] = role;
            if (!o.json) {
                out << "  catalogue row " << p.row << ": " << TypeName(r.typeCode) << ", " << role
                    << " interface\n";
            }
        } else {
            j["row"] = Json::Value();
            j["note"] = note;
            if (!o.json) {
                out << "  no catalogue row: " << note << "\n";
            }
        }
        list.append(j);
    }
    if (o.json) {
        Json::Value root(Json::objectValue);
        root["interfaces"] = list;
        root["supported"] = supported;
        WriteJson(out, root);
    } else if (probes.empty()) {
        out << "no HID interfaces\n";
    }
    // The exit code is NoDevice whenever nothing supported was found, after the list has already
    // been written.
    if (supported == 0) {
        return Fail(err, kExitNoDevice,
                    "no supported device found: is the mouse plugged in, and does the udev rule "
                    "give you access? see docs/hidraw-permissions.md");
    }
    return kExitOk;
}

// --- info -----------------------------------------------------------------------------------

int CmdInfo(const Options& o, std::ostream& out, std::ostream& err) {
    std::string why;
    auto c = Connect(o.device, &why);
    if (!c) {
        return Fail(err, kExitNoDevice, why);
    }
    protocol::InfoRecord info;
    const int result = c->session->PeekInfoRecord(info);
    if (result != protocol::kResultOk) {
        return Fail(err, kExitDeviceError,
                    "reading the information record failed: " + DescribeResult(result));
    }
    const Json::Value report = InfoReport(DeviceOf(*c), info);
    if (o.json) {
        WriteJson(out, report);
    } else {
        PrintInfoReport(report, out);
    }
    return kExitOk;
}

// --- settings -------------------------------------------------------------------------------

// The name of the program's current profile of the mouse, as its profile bar shows it; null
// while no profile list is stored (nothing is made by a reading command).
Json::Value StoredProfileName(bool simulate) {
    const std::string userFolder = UserFolderFor(simulate);
    // An empty user folder leaves nowhere for profiles to be, so the name is null.
    if (userFolder.empty()) {
        return Json::Value();
    }
    MouseProfiles profiles;
    const MouseFolders folders = MouseFoldersOf(userFolder);
    std::error_code error;
    // A missing list file, or one whose check fails, returns null before LoadList is reached.
    if (!std::filesystem::is_regular_file(folders.device / profile::kProfileListFileName, error)) {
        return Json::Value();
    }
    std::string why;
    if (!profiles.LoadList(folders, &why)) {
        return Json::Value();
    }
    return profiles.CurrentName();
}

void PrintLines(const std::vector<ReadingLine>& lines, std::ostream& out) {
    for (const ReadingLine& l : lines) {
        out << l.label << ": " << l.value << "\n";
    }
}

int MouseSettings(const Options& o, Connection& c, std::ostream& out, std::ostream& err) {
    // The sensor turns the DPI indexes into numbers.
    protocol::InfoRecord info;
    // The information record is read first, and the settings block only if that succeeded; either
    // failure ends in one message with the failing result.
    int result = c.session->PeekInfoRecord(info);
    std::array<uint8_t, protocol::SettingsBlock::kSize> block{};
    if (result == protocol::kResultOk) {
        result = protocol::ReadCurrentSettingsBlock(c.Protocol(), block);
    }
    if (result != protocol::kResultOk) {
        return Fail(err, kExitDeviceError,
                    "reading the settings failed: " + DescribeResult(result));
    }
    Json::Value report = MouseSettingsReport(DeviceOf(c), info, block, EffectsOf(c));
    // The stored profile name is added after the report is built, and may be null.
    report["profileName"] = StoredProfileName(o.simulate);
    if (o.json) {
        WriteJson(out, report);
    } else {
        PrintMouseSettingsReport(report, o.raw, EffectsOf(c), out);
    }
    return kExitOk;
}

int ShortSettings(const Options& o, Connection& c, std::ostream& out, std::ostream& err) {
    using B = protocol::ShortSettingsBlock;
    CDeviceProtocol& p = c.Protocol();
    uint8_t index = 0;
    std::array<uint8_t, B::kReadLength> read{};
    // The first read takes one byte from address 0, the current profile index, which then chooses
    // the address of that profile's block through ReadAddress.
    int result = p.ReadSettings(&index, 1, 0);
    if (result == protocol::kResultOk) {
        result = p.ReadSettings(read.data(), B::kReadLength, B::ReadAddress(index));
    }
    if (result != protocol::kResultOk) {
        return Fail(err, kExitDeviceError,
                    "reading the settings failed: " + DescribeResult(result));
    }
    // The separately read index is written into the block at its offset, so the decoded block and
    // the kept copy both carry it.
    read[B::kOffProfileIndex] = index;
    // kept holds the first kSize bytes of the read, index included, for the JSON and the raw
    // output.
    std::array<uint8_t, B::kSize> kept{};
    std::copy_n(read.begin(), B::kSize, kept.begin());
    const EffectNames effects = EffectsOf(c);
    const B block = B::FromDevice(read.data(), read.size(), index, effects.Codes());
    if (o.json) {
        Json::Value root = ShortSettingsJson(block, kept, effects);
        root["device"] = DeviceOf(c);
        WriteJson(out, root);
        return kExitOk;
    }
    PrintHeader(DeviceOf(c), out);
    if (o.raw) {
        out << "profile: " << int(index) << "\n";
        PrintRawShortSettings(kept, out);
    } else {
        PrintLines(ShortSettingLines(block, effects), out);
    }
    return kExitOk;
}

int CmdSettings(const Options& o, std::ostream& out, std::ostream& err) {
    std::string why;
    auto c = Connect(o.device, &why);
    if (!c) {
        return Fail(err, kExitNoDevice, why);
    }
    // Mice have a full settings block read through the information record; every other device kind
    // uses the short block.
    return c->IsMouse() ? MouseSettings(o, *c, out, err) : ShortSettings(o, *c, out, err);
}

// --- battery --------------------------------------------------------------------------------

int CmdBattery(const Options& o, std::ostream& out, std::ostream& err) {
    std::string why;
    auto c = Connect(o.device, &why);
    if (!c) {
        return Fail(err, kExitNoDevice, why);
    }
    std::array<uint8_t, 2> status{};
    const int result = c->session->ReadBatteryStatus(status);
    if (result != protocol::kResultOk) {
        return Fail(err, kExitDeviceError, "reading the battery failed: " + DescribeResult(result));
    }
    const Json::Value report = BatteryReport(DeviceOf(*c), status[0], status[1]);
    if (o.json) {
        WriteJson(out, report);
    } else {
        PrintBatteryReport(report, out);
    }
    return kExitOk;
}

// --- raw ------------------------------------------------------------------------------------

int CmdRaw(const Options& o, std::ostream& out, std::ostream& err) {
    const auto& w = o.words;
    unsigned long code = 0, address = 0, length = 0;
    // The accepted forms are CODE, CODE ADDR LEN, and CODE ADDR LEN followed by payload bytes.
    // Three words would be an address without a length, so that count is refused. Numbers go
    // through ParseNumber, so 0x10 is as good as 16.
    if (w.size() < 2 || w.size() == 3 || !ParseNumber(w[1], 0xFF, code) ||
        (w.size() >= 4 && (!ParseNumber(w[2], 0xFFFF, address) ||
                           !ParseNumber(w[3], protocol::kMaxPayload, length)))) {
        return Fail(err, kExitUsage,
                    "raw takes CODE [ADDR LEN [BYTE...]]: CODE 0-255, ADDR 0-65535, LEN 0-56");
    }
    std::vector<uint8_t> payload;
    // Payload bytes follow LEN, each from 0 to 255. Their number is capped at
    // protocol::kMaxPayload, independently of the LEN given.
    for (size_t i = 4; i < w.size(); ++i) {
        unsigned long b = 0;
        if (!ParseNumber(w[i], 0xFF, b) || payload.size() >= protocol::kMaxPayload) {
            return Fail(err, kExitUsage,
                        "bad payload byte \"" + w[i] + "\": up to 56 bytes of 0-255");
        }
        payload.push_back(static_cast<uint8_t>(b));
    }
    std::string why;
    auto c = Connect(o.device, &why);
    if (!c) {
        return Fail(err, kExitNoDevice, why);
    }
    std::array<uint8_t, protocol::kReportSize> reply{};
    const int result = c->Protocol().SendRaw(
        static_cast<uint8_t>(code), static_cast<uint16_t>(address), static_cast<uint8_t>(length),
        payload.data(), payload.size(), reply.data());
    // The result and the reply are printed even when the device refused; the refusal then also
    // sets the exit code.
    if (o.json) {
        Json::Value root(Json::objectValue);
        root["device"] = DeviceOf(*c);
        root["result"] = result;
        root["resultText"] = DescribeResult(result);
        root["reply"] = HexBytes(reply.data(), reply.size(), false);
        WriteJson(out, root);
    } else {
        PrintHeader(DeviceOf(*c), out);
        out << "result: " << result << " (" << DescribeResult(result) << ")\n";
        out << "reply: " << HexBytes(reply.data(), reply.size()) << "\n";
    }
    if (result != protocol::kResultOk) {
        return Fail(err, kExitDeviceError,
                    "the device refused the command: " + DescribeResult(result));
    }
    return kExitOk;
}

// Reached only after RunCtl has checked IsCommand, so every command not named here goes to CmdSet.
int Dispatch(const Options& o, std::ostream& out, std::ostream& err) {
    const std::string& command = o.words[0];
    if (command == "list") {
        return CmdList(o, out, err);
    }
    if (command == "info") {
        return CmdInfo(o, out, err);
    }
    if (command == "settings") {
        return CmdSettings(o, out, err);
    }
    if (command == "battery") {
        return CmdBattery(o, out, err);
    }
    if (command == "raw") {
        return CmdRaw(o, out, err);
    }
    if (command == "profile") {
        return CmdProfile(o, out, err);
    }
    if (command == "rule") {
        return CmdRule(o, out, err);
    }
    if (command == "button") {
        return CmdButton(o, out, err);
    }
    if (command == "macro") {
        return CmdMacro(o, out, err);
    }
    return CmdSet(o, out, err);
}

}  // namespace

std::string DescribeResult(int result) {
    switch (result) {
        case protocol::kResultOk:
            return "success";
        case protocol::kResultNoReply:
            return "no reply";
        case protocol::kResultWriteFailed:
            return "the command could not be written";
        case protocol::kResultUnreachable:
            return "the mouse behind the receiver is not reachable";
        case protocol::kResultStatusFF:
            return "the device answered with status 0xFF";
        case protocol::kResultStatusFE:
            return "the device answered with status 0xFE";
        case protocol::kResultBadBank:
            return "bad bank";
        // Results not listed are shown by their number.
        default:
            return "result " + std::to_string(result);
    }
}

int RunCtl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto options = ParseOptions(args, err);
    if (!options) {
        return kExitUsage;
    }
    const Options& o = *options;
    // --version takes precedence over every other word and option.
    if (o.version) {
        out << "q840ctl " << Q840_VERSION << "\n";
        return kExitOk;
    }
    if (o.words.empty()) {
        if (o.help) {
            PrintUsage(out);
            return kExitOk;
        }
        return Fail(err, kExitUsage, std::string("no command given") + kSeeHelp);
    }
    const std::string& command = o.words[0];
    // Help is asked for as "help TOPIC" or by --help after a command, whose name is then the
    // topic. "help" alone prints the general usage.
    if (command == "help" || o.help) {
        const std::string topic =
            command == "help" ? (o.words.size() > 1 ? o.words[1] : "") : command;
        if (command == "help" && o.words.size() > 2) {
            return Fail(err, kExitUsage,
                        "help takes one command or topic, not \"" + o.words[2] + "\"" + kSeeHelp);
        }
        if (topic.empty()) {
            PrintUsage(out);
            return kExitOk;
        }
        if (!PrintCommandHelp(topic, out)) {
            return Fail(err, kExitUsage, "there is no command \"" + topic + "\"" + kSeeHelp);
        }
        return kExitOk;
    }
    if (!IsCommand(command)) {
        return Fail(err, kExitUsage, "unknown command \"" + command + "\"" + kSeeHelp);
    }
    // A word the command does not take is a mistake, not something to pass over: a script that
    // meant another command learns it here, before anything is opened.
    if ((command == "list" || command == "info" || command == "settings" || command == "battery") &&
        o.words.size() > 1) {
        return Fail(err, kExitUsage,
                    command + " takes no arguments, not \"" + o.words[1] + "\"" + kSeeHelp);
    }
    // profile, rule and macro pass here with --json whatever form they take; the message lists
    // their reading forms.
    if (o.json && !IsReadingCommand(command) && command != "profile" && command != "rule" &&
        command != "macro") {
        return Fail(err, kExitUsage,
                    "--json goes with the reading commands: list, info, settings, battery, raw, "
                    "profile list, rule list, macro list");
    }
    if (o.raw && command != "settings") {
        return Fail(err, kExitUsage, "--raw goes with settings");
    }
    // One writer at a time: while the program runs (it holds its instance lock), q840ctl opens
    // no device and asks the program instead; otherwise it holds the lock itself, so that the
    // program cannot start talking to the mouse in the middle of a command. Simulated devices
    // are q840ctl's own, but the profiles it changes are the program's.
    const bool writes = command == "set" || command == "button" ||
                        (command == "profile" && ProfileCommandWrites(o)) ||
                        (command == "rule" && RuleCommandWrites(o)) ||
                        (command == "macro" && MacroCommandWrites(o));
    // Everything but list, profile, rule and macro opens a device.
    const bool opensDevice =
        command != "list" && command != "profile" && command != "rule" && command != "macro";
    // The running program keeps the rules in memory and follows them: a list asks it too.
    const bool asksProgram = command == "rule" && !o.simulate;
    std::optional<ProgramLock> lock;
    // Worked cases: "button 3 default" takes the lock and, with the program running, is sent
    // through it. "--simulate settings" takes no lock here. "--simulate button ..." with the
    // program running is refused.
    if (writes || asksProgram || (opensDevice && !o.simulate)) {
        lock.emplace();
        if (lock->ProgramRunning()) {
            // With --simulate, a reading command goes on against its own simulated device while
            // the program runs.
            if (!o.simulate) {
                return RunThroughProgram(o, out, err);
            }
            if (writes) {
                return Fail(err, kExitDeviceError,
                            "the Q840-VEX program is running: with --simulate q840ctl would "
                            "change the program's profiles behind its back; quit it first");
            }
        }
    }
    // A change a crash cut short is rolled back before anything is read, by a reading command
    // too, as long as the program is not running (it rolled back at its start and may be
    // changing files now).
    const std::string userFolder = UserFolderFor(o.simulate);
    if (!lock && profile::HasInterruptedChanges(userFolder)) {
        lock.emplace();
    }
    // Tidying runs only when this process holds the lock.
    if (lock && lock->Taken()) {
        TidyUserFolder(userFolder, err);
    }
    std::shared_ptr<sim::VirtualBus> bus;
    if (o.simulate) {
        // The bus starts only after every lock decision, so a command handed to the program never
        // starts a simulation.
        bus = sim::StartSimulation(o.stateFile);
    }
    const int code = Dispatch(o, out, err);
    if (bus) {
        // Hand the backend back and let the bus save its state now, not at exit.
        hid::SetHidBackend(nullptr);
        bus.reset();
    }
    return code;
}

}  // namespace q840::ctl

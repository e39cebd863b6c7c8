/*
 * Answers the control interface's commands by working on the window's open device pages. Each
 * command first finds its page: the first mouse page, or the first pad or headset page of the
 * asked kind. It then refuses with a busy, usage or device error, or talks to the device while a
 * GiveUpScope on the page's command protocol is held. Results come back as an Answer from Error
 * (an error name plus text) or Done (no name, text, often one line of JSON). The last battery
 * level read is kept in m_battery, where CurrentState falls back on it when the page has none.
 */
#include "app/ControlCommands.h"

#include <array>
#include <sstream>
#include <string>

#include "controls/CDeviceProfileUI.h"
#include "core/base/ControlInterface.h"
#include "core/catalogue/Catalogue.h"
#include "core/session/DeviceSession.h"
#include "core/session/MouseDevice.h"
#include "core/session/MouseSettings.h"
#include "ctl/CtlEffects.h"
#include "ctl/CtlOutput.h"
#include "ctl/CtlReadings.h"
#include "ctl/CtlReport.h"
#include "ctl/CtlSettings.h"
#include "pages/COrvenixMouseDevice.h"
#include "pages/COrvenixMousePadDevice.h"

namespace q840 {

namespace {

using Answer = ipc::IControlHandler::Answer;
using protocol::SettingsBlock;

// The first field carries the error name; Done below leaves it a null QString, which is what tells
// the two kinds of answer apart in this file.
Answer Error(const char* name, const std::string& text) {
    return {QString::fromLatin1(name), QString::fromStdString(text)};
}

Answer Done(const std::string& text) {
    return {QString(), QString::fromStdString(text)};
}

// ctl::WriteJson ends its output with a newline; only that one trailing newline is dropped, so the
// answer text ends on the closing bracket.
std::string JsonText(const Json::Value& value) {
    std::ostringstream out;
    ctl::WriteJson(out, value);
    std::string text = out.str();
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// The interface the page talks to now. The page's record keeps its device's identity (a mouse
// through its receiver is still the cable's device there); the path names the interface bound.
Json::Value DeviceOf(pages::COrvenixUSBDevice& page) {
    // The type comes from the page's record, but a mouse record reached through the receiver
    // channel is reported as the receiver mouse type.
    const catalogue::DeviceListEntry& r = page.GetInterfaceRecord();
    uint16_t type = r.typeCode;
    if (page.Session().OnReceiverChannel() &&
        catalogue::CableTypeOf(type) == catalogue::kTypeMouse) {
        type = session::kReceiverMouseType;
    }
    // Path ids win over the record's: a path that yields 0 for the vendor or product falls back to
    // the record's own id for that field alone.
    const uint32_t vendor = catalogue::PathVendorId(r.path);
    const uint32_t product = catalogue::PathProductId(r.path);
    return ctl::DeviceJson(type, vendor != 0 ? uint16_t(vendor) : r.vendorId,
                           product != 0 ? uint16_t(product) : r.productId, r.path);
}

// The mouse light list's effect names, shared by parsing, applying and reporting so the codes
// agree across them.
ctl::EffectNames MouseEffects() {
    return ctl::EffectNames(ctl::LightListIndexOfType(catalogue::kTypeMouse));
}

// The device is not one this program works with: nothing is sent to it.
bool Muted(pages::COrvenixMouseDevice& page) {
    return page.CommandProtocol().IsMuted();
}

constexpr const char* kNoMouse =
    "no mouse found: is it plugged in, and does the udev rule give you access? see "
    "docs/hidraw-permissions.md";
constexpr const char* kUnknownMouse =
    "the mouse's information record is not one the program knows: nothing is sent to it";
constexpr const char* kKeptForLater =
    "; the profile keeps the change, and the program writes it to the mouse when it is back";

}  // namespace

// Only the first mouse page in openPages order is ever used. A page with a null device node has
// not loaded its profile, and it answers busy rather than falling through to "no mouse". Both
// failures return null with *answer set.
pages::COrvenixMouseDevice* ControlCommands::Mouse(Answer* answer) const {
    for (pages::COrvenixUSBDevice* page : m_host.openPages()) {
        if (auto* mouse = qobject_cast<pages::COrvenixMouseDevice*>(page)) {
            if (mouse->MouseProfile()->GetDeviceNode().isNull()) {
                // Just arrived: its first read has not loaded its profile yet.
                *answer = Error(control::kErrorBusy,
                                "the program is still reading the mouse: try again in a moment");
                return nullptr;
            }
            return mouse;
        }
    }
    *answer = Error(control::kErrorNoDevice, kNoMouse);
    return nullptr;
}

bool ControlCommands::WindowBusy(Answer* answer) const {
    // An unset windowWaitsOnUser callback counts as never busy.
    if (!m_host.windowWaitsOnUser || !m_host.windowWaitsOnUser()) {
        return false;
    }
    *answer = Error(control::kErrorBusy,
                    "the program's window is waiting for an answer from the user: try again once "
                    "it is given");
    return true;
}

Answer ControlCommands::GetDevices() {
    // Every open page, pads and headsets included; with none the answer is {"devices":[]}.
    Json::Value list(Json::arrayValue);
    for (pages::COrvenixUSBDevice* page : m_host.openPages()) {
        list.append(DeviceOf(*page));
    }
    Json::Value root(Json::objectValue);
    root["devices"] = list;
    return Done(JsonText(root));
}

Answer ControlCommands::ReadInfo() {
    Answer answer;
    pages::COrvenixMouseDevice* page = Mouse(&answer);
    if (page == nullptr) {
        return answer;
    }
    // The info record the session already holds is decoded; nothing is read from the device, so no
    // GiveUpScope or muted check is needed here.
    const auto& bytes = page->Session().InfoRecord();
    const auto info = protocol::InfoRecord::Decode(bytes.data(), bytes.size());
    return Done(JsonText(ctl::InfoReport(DeviceOf(*page), info)));
}

Answer ControlCommands::ReadSettings() {
    Answer answer;
    pages::COrvenixMouseDevice* page = Mouse(&answer);
    if (page == nullptr) {
        return answer;
    }
    if (Muted(*page)) {
        return Error(control::kErrorDevice, kUnknownMouse);
    }
    // Held until the function returns, so it covers the device read and the report.
    const protocol::CDeviceProtocol::GiveUpScope bound(page->CommandProtocol());
    std::array<uint8_t, SettingsBlock::kSize> block{};
    // Here ReadSettingsBlock signals success with 1; any other value is reported as the mouse not
    // answering.
    if (page->Session().ReadSettingsBlock(block) != 1) {
        return Error(control::kErrorDevice,
                     "reading the settings failed: the mouse did not answer (asleep, out of "
                     "range or pulled out)");
    }
    Json::Value report =
        ctl::MouseSettingsReport(DeviceOf(*page), page->GetInfo(), block, MouseEffects());
    // Stays JSON null unless the stored selection indexes an existing entry; -1 or an index past
    // the list leaves it null.
    report["profileName"] = Json::Value();
    if (controls::CDeviceProfileUI* bar = page->GetProfileBar()) {
        const int selected = bar->List().StoredSelection();
        if (selected >= 0 && selected < bar->List().Count()) {
            report["profileName"] = bar->List().Entries()[size_t(selected)].name;
        }
    }
    return Done(JsonText(report));
}

Answer ControlCommands::ReadBattery() {
    Answer answer;
    pages::COrvenixMouseDevice* page = Mouse(&answer);
    if (page == nullptr) {
        return answer;
    }
    const protocol::CDeviceProtocol::GiveUpScope bound(page->CommandProtocol());
    std::array<uint8_t, 2> status{};
    // A muted device gets the same error as one that did not answer, and nothing is sent to it.
    if (Muted(*page) || page->Model().ReadBattery(&status) != protocol::kResultOk) {
        return Error(control::kErrorDevice, "reading the battery failed: the mouse did not answer");
    }
    // Kept for CurrentState, which uses it when the page has no battery percent of its own.
    m_battery = status[0];
    return Done(JsonText(ctl::BatteryReport(DeviceOf(*page), status[0], status[1])));
}

Answer ControlCommands::ReadDevice(const QStringList& words) {
    // The endpoint checked the count; the meaning is checked here.
    const QString kind = words.value(0);
    // QStringList::value returns an empty string for a missing word, so a short list falls into
    // the usage error below.
    const QString what = words.value(1);
    // -1 marks any kind other than pad or headset.
    const int wanted = kind == QLatin1String("pad")       ? catalogue::kTypeMousePad
                       : kind == QLatin1String("headset") ? catalogue::kTypeHeadset
                                                          : -1;
    if (wanted < 0 || (what != QLatin1String("info") && what != QLatin1String("settings") &&
                       what != QLatin1String("battery"))) {
        return Error(control::kErrorUsage,
                     "ReadDevice takes pad or headset, then info, settings or battery");
    }
    pages::COrvenixMousePadDevice* page = nullptr;
    // Pad and headset pages are both COrvenixMousePadDevice; GetDeviceKind picks the wanted one,
    // and the first match wins.
    for (pages::COrvenixUSBDevice* open : m_host.openPages()) {
        auto* lit = qobject_cast<pages::COrvenixMousePadDevice*>(open);
        if (lit != nullptr && lit->GetDeviceKind() == wanted) {
            page = lit;
            break;
        }
    }
    if (page == nullptr) {
        return Error(control::kErrorNoDevice, wanted == catalogue::kTypeMousePad
                                                  ? "no mouse pad found"
                                                  : "no headset found");
    }
    const protocol::CDeviceProtocol::GiveUpScope bound(page->CommandProtocol());
    session::LightDevice& model = page->Model();
    if (what == QLatin1String("info")) {
        protocol::InfoRecord info;
        const int result = model.Session().PeekInfoRecord(info);
        if (result != protocol::kResultOk) {
            return Error(control::kErrorDevice, "reading the information record failed");
        }
        return Done(JsonText(ctl::InfoReport(DeviceOf(*page), info)));
    }
    if (what == QLatin1String("battery")) {
        std::array<uint8_t, 2> status{};
        if (model.Session().ReadBatteryStatus(status) != protocol::kResultOk) {
            return Error(control::kErrorDevice, "reading the battery failed: the device did not answer");
        }
        return Done(JsonText(ctl::BatteryReport(DeviceOf(*page), status[0], status[1])));
    }
    // What the device holds, as q840ctl alone shows it; the page's block then takes its own
    // lighting back (it writes the profile's, not what it just read).
    const ctl::EffectNames effects(ctl::LightListIndexOfType(uint16_t(wanted)));
    // ReadSettings replaces the model's settings with the device's. The copy is taken before
    // PutLight puts the page's light record back, and that restore runs even when the read failed.
    const int read = model.ReadSettings(effects.Codes());
    protocol::ShortSettingsBlock block;
    block.bytes = model.SettingsCopy();
    model.PutLight(page->GetLightSettingsRecord());
    if (read != protocol::kResultOk) {
        return Error(control::kErrorDevice,
                     "reading the settings failed: the device did not answer (pulled out?)");
    }
    // The block turned back into device bytes with the same effect codes; the report gets both the
    // block and these bytes.
    std::array<uint8_t, protocol::ShortSettingsBlock::kSize> held = block.ToDevice(effects.Codes());
    Json::Value report = ctl::ShortSettingsJson(block, held, effects);
    report["device"] = DeviceOf(*page);
    return Done(JsonText(report));
}

Answer ControlCommands::SetSettings(const QStringList& words) {
    const ctl::EffectNames effects = MouseEffects();
    std::vector<std::string> typed;
    for (const QString& w : words) {
        typed.push_back(w.toStdString());
    }
    std::string why;
    // Parsing comes first, so a usage error is answered before the window, the mouse or the
    // profile is looked at.
    const auto changes = ctl::ParseChanges(typed, effects, &why);
    if (!changes) {
        return Error(control::kErrorUsage, why);
    }
    Answer answer;
    if (WindowBusy(&answer)) {
        return answer;
    }
    pages::COrvenixMouseDevice* page = Mouse(&answer);
    if (page == nullptr) {
        return answer;
    }
    if (Muted(*page)) {
        return Error(control::kErrorDevice, kUnknownMouse);
    }
    profile::CMouseProfiledata& data = *page->MouseProfile();
    if (data.GetDeviceNode().isNull()) {
        return Error(control::kErrorDevice,
                     "the mouse's profile is not loaded: nothing was written");
    }
    const protocol::InfoRecord info = page->GetInfo();
    // Every change is tried on a copy first: one refused changes nothing at all.
    {
        // Every change runs on a copy; the first Refused (usage) or NotThisMouse (device) result
        // returns with the real profile untouched.
        profile::CMouseProfiledata trial = data;
        for (const ctl::Change& c : *changes) {
            switch (ctl::ApplyChange(c, trial, &info, effects, &why)) {
                case ctl::ApplyResult::Done:
                    break;
                case ctl::ApplyResult::Refused:
                    return Error(control::kErrorUsage, why + ": nothing was written");
                case ctl::ApplyResult::NotThisMouse:
                    return Error(control::kErrorDevice, why + ": nothing was written");
            }
        }
    }
    // What the mouse holds and what the profile would write without the changes asked for: a
    // value the write changes beyond those is named (the profile held it, the mouse did not).
    const auto held = page->Model().SettingsCopy();
    const auto before = session::BuildMouseSettingsBlock(data, info.sensorId, 0);
    std::string done;
    for (const ctl::Change& c : *changes) {
        // The real pass; each change leaves its own line in why, gathered into done.
        ctl::ApplyChange(c, data, &info, effects, &why);
        done += why + "\n";
    }
    const auto after = session::BuildMouseSettingsBlock(data, info.sensorId, 0);
    // The profile first, then the block, read back: the window's one commit.
    page->Model().Mark(profile::PendingArea::Settings);
    const session::CommitResult result = page->CommitChanges();
    using Failure = session::CommitResult::SettingsFailure;
    if (result.profileNotSaved) {
        // The disk refused: the mouse got nothing, and the page goes back to the stored profile.
        page->LoadProfile();
        page->RefreshControls();
        return Error(control::kErrorDevice,
                     "the profile " + data.GetProfilePath().string() +
                         " could not be written (read-only or full?): nothing was changed");
    }
    // The page's preview and lighting editor follow the profile's light record.
    const protocol::CDeviceProtocol::GiveUpScope bound(page->CommandProtocol());
    page->SetLightSettings(data.GetLightSetting());
    // onWrite gets 1 when the commit wrote the settings area, otherwise 0.
    m_host.onWrite(*page, result.Wrote(profile::PendingArea::Settings) ? 1 : 0);
    page->RefreshControls();
    // NotTaken and NotReadBack end with kKeptForLater; ReadBackDiffers names what differs between
    // the written and read-back blocks.
    switch (result.settingsFailure) {
        case Failure::None:
            break;
        case Failure::NotTaken:
            return Error(control::kErrorDevice,
                         std::string("the mouse did not take the settings (asleep, out of range or "
                                     "pulled out)") +
                             kKeptForLater);
        case Failure::NotReadBack:
            return Error(
                control::kErrorDevice,
                std::string("the settings could not be read back from the mouse") + kKeptForLater);
        case Failure::ReadBackDiffers:
            return Error(control::kErrorDevice,
                         "the mouse holds other settings than were written: " +
                             ctl::DescribeDifference(info, result.settingsWritten,
                                                     result.settingsReadBack, effects));
    }
    // Lines for values changed beyond the asked ones follow the change lines.
    for (const std::string& line : ctl::DescribeAlsoChanged(info, held, before, after,
                                                            result.settingsWritten, effects)) {
        done += line + "\n";
    }
    if (controls::CDeviceProfileUI* bar = page->GetProfileBar()) {
        const int selected = bar->List().StoredSelection();
        if (selected >= 0 && selected < bar->List().Count()) {
            done += "profile: " + bar->List().Entries()[size_t(selected)].name + "\n";
        }
    }
    // Drops the last newline; done stays empty if no line was added.
    if (!done.empty()) {
        done.pop_back();
    }
    return Done(done);
}

controls::CDeviceProfileUI* ControlCommands::MouseProfileBar(
    Answer* answer, pages::COrvenixMouseDevice** page) const {
    *page = Mouse(answer);
    // *page is set in every case, also when the bar is missing.
    if (*page == nullptr) {
        return nullptr;
    }
    controls::CDeviceProfileUI* bar = (*page)->GetProfileBar();
    if (bar == nullptr) {
        *answer = Error(control::kErrorDevice, "the mouse's page has no profiles");
    }
    return bar;
}

Answer ControlCommands::ListProfiles(QStringList* names, int* current) {
    Answer answer;
    pages::COrvenixMouseDevice* page = nullptr;
    controls::CDeviceProfileUI* bar = MouseProfileBar(&answer, &page);
    if (bar == nullptr) {
        return answer;
    }
    // Names are appended without clearing the list first; *current is the stored selection as it
    // is, -1 or out of range included.
    for (const auto& entry : bar->List().Entries()) {
        names->append(QString::fromStdString(entry.name));
    }
    *current = bar->List().StoredSelection();
    return Done({});
}

Answer ControlCommands::SwitchProfile(uint index) {
    Answer answer;
    if (WindowBusy(&answer)) {
        return answer;
    }
    pages::COrvenixMouseDevice* page = nullptr;
    controls::CDeviceProfileUI* bar = MouseProfileBar(&answer, &page);
    if (bar == nullptr) {
        return answer;
    }
    const int count = bar->List().Count();
    // uint compare: with count 3, index 3 fails with "there is no profile 3: the mouse has 3,
    // numbered from 0".
    if (index >= uint(count)) {
        return Error(control::kErrorUsage, "there is no profile " + std::to_string(index) +
                                               ": the mouse has " + std::to_string(count) +
                                               ", numbered from 0");
    }
    // The range check comes before the muted check, so a bad index is always a usage error.
    if (Muted(*page)) {
        return Error(control::kErrorDevice, kUnknownMouse);
    }
    const protocol::CDeviceProtocol::GiveUpScope bound(page->CommandProtocol());
    // A false return means the selection could not be stored and nothing changed.
    if (!m_host.switchProfile(*page, int(index))) {
        return Error(control::kErrorDevice,
                     "the profile list " + bar->List().ListFilePath().string() +
                         " could not be written (read-only or full?): nothing was changed");
    }
    const std::string name = bar->List().Entries()[index].name;
    // Still pending writes after the switch mean the profile is current but the mouse did not take
    // all of it.
    if (page->HasPendingWrites()) {
        return Error(control::kErrorDevice,
                     "profile \"" + name +
                         "\" is current, but the mouse did not take all of it (asleep, out of "
                         "range or pulled out)" +
                         kKeptForLater);
    }
    return Done(name);
}

ipc::IControlHandler::State ControlCommands::CurrentState() {
    State state;
    for (pages::COrvenixUSBDevice* page : m_host.openPages()) {
        const Json::Value device = DeviceOf(*page);
        state.devices.emplace_back(QString::fromStdString(device["kind"].asString()),
                                   QString::fromStdString(device["path"].asString()));
        auto* mouse = qobject_cast<pages::COrvenixMouseDevice*>(page);
        // Profile and battery come only from the first mouse page with a valid stored selection. A
        // mouse without one still sets the battery, and a later mouse may set it again.
        if (mouse == nullptr || state.activeProfile >= 0) {
            continue;
        }
        if (controls::CDeviceProfileUI* bar = mouse->GetProfileBar()) {
            const int selected = bar->List().StoredSelection();
            if (selected >= 0 && selected < bar->List().Count()) {
                state.activeProfile = selected;
                state.activeProfileName =
                    QString::fromStdString(bar->List().Entries()[size_t(selected)].name);
            }
        }
        const int battery = mouse->GetLastBatteryPercent();
        // The page's own percent if it has one (>= 0), otherwise the level last read by
        // ReadBattery.
        state.batteryLevel = battery >= 0 ? battery : m_battery;
    }
    // When no mouse page gave a valid selection, the cached level is dropped so a later mouse does
    // not inherit it.
    if (state.activeProfile < 0) {
        // No mouse: nothing to say about its battery either.
        m_battery = -1;
    }
    return state;
}

}  // namespace q840

#include "ctl/CtlSet.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/base/UserFolders.h"
#include "core/catalogue/Catalogue.h"
#include "core/profile/CMouseProfiledata.h"
#include "core/profile/PendingWrites.h"
#include "core/profile/ProfileList.h"
#include "core/session/MouseDevice.h"
#include "core/session/MouseSettings.h"
#include "ctl/CtlCommands.h"
#include "ctl/CtlDevice.h"
#include "ctl/CtlMouseProfile.h"
#include "ctl/CtlOutput.h"
#include "ctl/CtlReadings.h"
#include "ctl/CtlSettings.h"

namespace q840::ctl {

namespace {

namespace fs = std::filesystem;
using protocol::SettingsBlock;

constexpr const char* kKeptForLater =
    "; the profile keeps the change, and the program writes it to the mouse when it next finds "
    "it";

}  // namespace

int CmdSet(const Options& o, std::ostream& out, std::ostream& err) {
    if (!o.device.empty() && o.device != "mouse") {
        return Fail(err, kExitUsage, "set changes the mouse's settings only");
    }
    const EffectNames effects(LightListIndexOfType(catalogue::kTypeMouse));
    std::string why;
    const std::vector<std::string> words(o.words.begin() + 1, o.words.end());
    const auto changes = ParseChanges(words, effects, &why);
    if (!changes) {
        return Fail(err, kExitUsage, why);
    }

    // The caller holds the program's instance lock: two processes never interleave commands on
    // the mouse, nor write the same profile.
    MouseFolders folders;
    MouseProfiles current;
    if (const int code = LoadCurrentMouseProfile(o.simulate, &folders, &current, err);
        code != kExitOk) {
        return code;
    }
    // What the profile alone can refuse is refused before the mouse is asked anything.
    {
        profile::CMouseProfiledata trial = current.data;
        for (const Change& c : *changes) {
            if (ApplyChange(c, trial, nullptr, effects, &why) != ApplyResult::Done) {
                return Fail(err, kExitUsage, why);
            }
        }
    }

    // The mouse as the program knows it, with the current profile and its pending marks.
    int connected = kExitOk;
    const auto link = ConnectMouse(folders, err, "written", &connected);
    if (!link) {
        return connected;
    }
    session::MouseDevice& mouse = link->mouse;
    mouse.LoadProfile(current.data.GetProfilePath());
    // As the window does on arrival: what the mouse changed by itself (its DPI button, the
    // report rate) is taken into the profile first, unless the profile holds a change the mouse
    // never got.
    if (mouse.ReadSettings(effects.Codes(), nullptr) != 1) {
        return Fail(err, kExitDeviceError,
                    "reading the mouse's settings failed: it stopped answering");
    }
    const protocol::InfoRecord& info = mouse.Info();
    // What the mouse holds and what the profile would write without the changes asked for: a
    // value the write changes beyond those is named (the profile held it, the mouse did not).
    const auto held = mouse.SettingsCopy();
    const auto before = session::BuildMouseSettingsBlock(mouse.Profile(), info.sensorId, 0);
    std::vector<std::string> done;
    for (const Change& c : *changes) {
        switch (ApplyChange(c, mouse.Profile(), &info, effects, &why)) {
            case ApplyResult::Done:
                done.push_back(why);
                break;
            case ApplyResult::Refused:
                return Fail(err, kExitUsage, why + ": nothing was written");
            case ApplyResult::NotThisMouse:
                return Fail(err, kExitDeviceError, why + ": nothing was written");
        }
    }
    // The profile first, then the block, read back: one commit, as from the window.
    mouse.Mark(profile::PendingArea::Settings);
    const session::CommitResult result = mouse.Commit();
    using Failure = session::CommitResult::SettingsFailure;
    if (result.profileNotSaved) {
        return Fail(err, kExitDeviceError,
                    "the profile " + mouse.Profile().GetProfilePath().string() +
                        " could not be written: nothing was sent to the mouse");
    }
    switch (result.settingsFailure) {
        case Failure::None:
            break;
        case Failure::NotTaken:
            return Fail(err, kExitDeviceError,
                        std::string("the mouse did not take the settings (pulled out, asleep or "
                                    "not answering)") +
                            kKeptForLater);
        case Failure::NotReadBack:
            return Fail(err, kExitDeviceError,
                        "the settings could not be read back from the mouse (" +
                            DescribeResult(result.settingsReadBackCode) + ")" + kKeptForLater);
        case Failure::ReadBackDiffers:
            return Fail(err, kExitDeviceError,
                        "the mouse holds other settings than were written: " +
                            DescribeDifference(info, result.settingsWritten,
                                               result.settingsReadBack, effects) +
                            kKeptForLater);
    }
    const auto after = session::BuildMouseSettingsBlock(mouse.Profile(), info.sensorId, 0);
    for (const std::string& line : done) {
        out << line << "\n";
    }
    for (const std::string& line :
         DescribeAlsoChanged(info, held, before, after, result.settingsWritten, effects)) {
        out << line << "\n";
    }
    out << "profile: " << current.CurrentName() << "\n";
    return kExitOk;
}

}  // namespace q840::ctl

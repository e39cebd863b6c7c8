// q840ctl against the simulated mouse installed as the HID bus: what `set` leaves in the mouse
// and in the profile, what it refuses, how a failure ends, and the JSON of the reading commands.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <tuple>

#include "core/base/InstanceLock.h"
#include "core/hid/HidBackend.h"
#include "core/profile/CMouseProfiledata.h"
#include "core/profile/JsonFileStore.h"
#include "core/profile/PendingWrites.h"
#include "core/profile/ProfileList.h"
#include "core/protocol/codecs/SettingsBlock.h"
#include "core/sim/DemoDevices.h"
#include "ctl/CtlCommands.h"
#include "ctl/CtlSettings.h"
#include "tests/ctl/CtlTestSupport.h"
#include "tests/support/TempDir.h"

namespace q840::ctl {
namespace {

namespace fs = std::filesystem;
using protocol::SettingsBlock;

// Adds nothing to CtlMouseTest; Plug, Link, Ctl, MouseBlock, Profile, ProfilePath and
// SettingsPending all come from there.
class CtlSetTest : public CtlMouseTest {};

TEST_F(CtlSetTest, EverySettingArrivesInTheMouseAndInTheProfile) {
    // The whole scenario runs once over the cable and once through the receiver, and the data
    // folder is wiped first each time, so both rounds start from the factory profile.
    for (const bool cable : {true, false}) {
        SCOPED_TRACE(cable ? "cable" : "receiver");
        fs::remove_all(user);
        auto bus = Plug(cable);
        // One command sets every setting at once; stage numbers are typed from 1 and values in
        // units, while the checks below read the raw values stored.
        const CtlRun r = Ctl({"set",
                              "stage",
                              "7",
                              "off",
                              "active-stage",
                              "3",
                              "dpi",
                              "2",
                              "1600",
                              "dpi",
                              "4",
                              "800",
                              "1200",
                              "report-rate",
                              "500",
                              "lift-off",
                              "high",
                              "linear-correction",
                              "on",
                              "ripple",
                              "on",
                              "debounce",
                              "8ms",
                              "wireless-lights-off",
                              "3",
                              "wireless-sleep",
                              "30",
                              "cable-lights-off",
                              "5",
                              "cable-sleep",
                              "60",
                              "light-effect",
                              "four-colour breathing",
                              "light-brightness",
                              "2",
                              "light-speed",
                              "1",
                              "light-colour",
                              "#102030"});
        ASSERT_EQ(kExitOk, r.code) << r.err;
        EXPECT_TRUE(r.err.empty()) << r.err;
        EXPECT_TRUE(Contains(r.out, "DPI stage 4: 800 DPI x 1200 DPI\n")) << r.out;
        EXPECT_TRUE(Contains(r.out, "report rate: 500 Hz\n"));
        EXPECT_TRUE(Contains(r.out, "profile: Profile1\n"));

        // Sensor 0x3104: 1600 DPI is index 26, 800 index 10, 1200 index 18.
        const SettingsBlock m = MouseBlock(*bus);
        // Stage numbers typed from 1 are stored from 0: active-stage 3 gives activeStage 2, dpi 2
        // gives stages[1], dpi 4 gives stages[3], and stage 7 off gives stages[6].
        EXPECT_EQ(0, m.profileIndex);
        EXPECT_EQ(2, m.activeStage);
        EXPECT_EQ(26, +m.stages[1].x);
        EXPECT_EQ(10, +m.stages[3].x);
        EXPECT_EQ(18, +m.stages[3].y);
        // Giving dpi 4 two values, 800 and 1200, stores them apart as x and y and turns separateXY
        // on.
        EXPECT_TRUE(m.stages[3].separateXY);
        EXPECT_FALSE(m.stages[6].enabled);
        EXPECT_TRUE(m.stages[5].enabled);
        // The raw fields are codes rather than units: 500 Hz is stored as 2 and 8 ms as 3, and the
        // JSON read-back below turns them back into hz and ms.
        EXPECT_EQ(2, m.reportRate);
        EXPECT_EQ(1, m.liftOff);
        EXPECT_EQ(1, m.linearCorrection);
        EXPECT_EQ(1, m.ripple);
        EXPECT_EQ(3, m.keyDebounce);
        EXPECT_EQ(3, m.bleSleep1);
        EXPECT_EQ(30, m.bleSleep2);
        EXPECT_EQ(5, m.deviceSleep1);
        EXPECT_EQ(60, m.deviceSleep2);
        EXPECT_EQ(5, m.light.effect);
        EXPECT_EQ(2, m.light.brightness);
        EXPECT_EQ(1, m.light.speed);
        // A fixed colour was given, so the colour cycle stays off until light-colour cycle is set
        // below.
        EXPECT_EQ(0, m.light.multiColour);
        EXPECT_EQ(0x10, m.light.red);
        EXPECT_EQ(0x20, m.light.green);
        EXPECT_EQ(0x30, m.light.blue);

        // The profile holds what the mouse page would have stored.
        const profile::CMouseProfiledata p = Profile();
        EXPECT_EQ(2, p.GetActiveDpiStage());
        ASSERT_EQ(7u, p.GetDpiStages().size());
        EXPECT_EQ(26, +p.GetDpiStages()[1].dpiX);
        EXPECT_EQ(10, +p.GetDpiStages()[3].dpiX);
        EXPECT_EQ(18, +p.GetDpiStages()[3].dpiY);
        EXPECT_EQ(1, p.GetDpiStages()[3].separateXY);
        EXPECT_EQ(0, p.GetDpiStages()[6].enabled);
        // The profile names some fields apart from the mouse block: lift-off is silentAltitude and
        // linear correction is linearCalibration.
        const profile::MouseSystemSettings& sys = p.GetSystemSettings();
        EXPECT_EQ(2, sys.reportRate);
        EXPECT_EQ(1, sys.silentAltitude);
        EXPECT_EQ(1, sys.linearCalibration);
        EXPECT_EQ(1, sys.ripple);
        EXPECT_EQ(3, sys.keyDebounceTime);
        EXPECT_EQ(3, sys.bleSleep1);
        EXPECT_EQ(30, sys.bleSleep2);
        EXPECT_EQ(5, sys.deviceSleep1);
        EXPECT_EQ(60, sys.deviceSleep2);
        EXPECT_EQ(500, sys.doubleClickTime) << "what q840ctl does not set stays";
        const profile::LightSetting& light = p.GetLightSetting();
        EXPECT_EQ(5, light.effect);
        EXPECT_EQ(2, light.brightness);
        EXPECT_EQ(1, light.speed);
        EXPECT_EQ(0, light.multiColour);
        EXPECT_EQ(0x30, light.blue);
        // The write reached the mouse, so nothing stays marked for a later write.
        EXPECT_FALSE(SettingsPending());

        // Read back in units, as JSON.
        const CtlRun json = Ctl({"--json", "settings"});
        ASSERT_EQ(kExitOk, json.code) << json.err;
        const Json::Value v = profile::JsonFileStore::ParseText(json.out);
        ASSERT_TRUE(v.isObject()) << json.out;
        // The JSON numbers stages from 1 again and gives units beside the raw indices: stage 4's
        // dpiY is 1200 while its indexY is 18.
        EXPECT_EQ(3, v["activeStage"]["stage"].asInt());
        EXPECT_EQ(1600, v["stages"][1]["dpiX"].asInt());
        EXPECT_EQ(800, v["stages"][3]["dpiX"].asInt());
        EXPECT_EQ(1200, v["stages"][3]["dpiY"].asInt());
        EXPECT_EQ(18, v["stages"][3]["indexY"].asInt());
        EXPECT_FALSE(v["stages"][6]["on"].asBool());
        EXPECT_EQ(500, v["reportRate"]["hz"].asInt());
        // Lift-off "high", raw 1 in the block, reads back as 2 mm.
        EXPECT_EQ(2, v["liftOff"]["mm"].asInt());
        EXPECT_TRUE(v["ripple"]["on"].asBool());
        EXPECT_EQ(8, v["debounce"]["ms"].asInt());
        EXPECT_EQ(60, v["sleep"]["cableSleep"]["minutes"].asInt());
        EXPECT_EQ("Four-colour breathing", v["light"]["effect"]["name"].asString());
        EXPECT_EQ("#102030", v["light"]["colour"].asString());
        // device.receiver tells which link the reading went over, so it is the opposite of the
        // cable flag for this round.
        EXPECT_EQ(cable, !v["device"]["receiver"].asBool());

        // The colour cycle keeps the colour.
        ASSERT_EQ(kExitOk, Ctl({"set", "light-colour", "cycle"}).code);
        EXPECT_EQ(1, MouseBlock(*bus).light.multiColour);
        EXPECT_EQ(0x10, MouseBlock(*bus).light.red);
        EXPECT_EQ(1, Profile().GetLightSetting().multiColour);
    }
}

TEST_F(CtlSetTest, WhatTheMouseChangedByItselfStaysUnlessTheProfileHasAChangeItNeverGot) {
    auto bus = Plug(true);
    ASSERT_EQ(kExitOk, Ctl({"set", "ripple", "on"}).code);
    // The mouse's buttons: stage 5, and a report rate the firmware picked.
    bus->Mouse()->SwitchProfileAndDpiStage(0, 4);
    auto area = bus->Mouse()->Settings();
    // Writes raw 0 into the report-rate byte of the mouse's settings area directly, as if the
    // firmware had picked it.
    area[SettingsBlock::kOffReportRate] = 0;
    bus->Mouse()->SetSettings(area);

    // Stage 2, active in the profile, is no longer the mouse's: it may go off.
    const CtlRun r = Ctl({"set", "stage", "2", "off", "debounce", "2"});
    ASSERT_EQ(kExitOk, r.code) << r.err;
    SettingsBlock m = MouseBlock(*bus);
    EXPECT_FALSE(m.stages[1].enabled);
    // The mouse's own changes survive the write and are copied into the profile: activeStage stays
    // 4, reportRate stays 0, and debounce 2 is stored as raw 0.
    EXPECT_EQ(4, m.activeStage);
    EXPECT_EQ(0, m.reportRate);
    EXPECT_EQ(1, m.ripple);
    EXPECT_EQ(0, m.keyDebounce);
    EXPECT_EQ(4, Profile().GetActiveDpiStage());
    EXPECT_EQ(0, Profile().GetSystemSettings().reportRate);

    // A change the mouse never got wins over what it holds, and goes once it has it.
    profile::PendingWrites pending;
    pending.Load(ProfilePath());
    pending.Mark(profile::PendingArea::Settings);
    // The mouse moves to stage index 6 now, yet after the command the active stage is 4 again, the
    // profile's, because the pending mark makes the profile's settings win.
    bus->Mouse()->SwitchProfileAndDpiStage(0, 6);
    ASSERT_EQ(kExitOk, Ctl({"set", "debounce", "4"}).code);
    m = MouseBlock(*bus);
    EXPECT_EQ(4, m.activeStage);
    // debounce 4 is stored as raw 1, and the pending mark is cleared once the mouse holds the
    // write.
    EXPECT_EQ(1, m.keyDebounce);
    EXPECT_FALSE(SettingsPending());
}

// A mouse set up elsewhere (state 3) met with a new data folder: the first profile becomes what
// the mouse holds, so one change changes one value; a new mouse (state 0) keeps the factory profile,
// and every value the write changes beyond the one asked for is named.
TEST_F(CtlSetTest, TheFirstProfileOfAMouseSetUpElsewhereTakesItsSettings) {
    auto bus = Plug(true);
    auto info = bus->Mouse()->Info();
    // Byte 7 of the info block is the state the error text further down calls "state"; 3 stands
    // for a mouse set up elsewhere, as the comment above says.
    info[7] = 3;
    bus->Mouse()->SetInfo(info);
    // Its own stages: stage 2 at another DPI, stage 6 on, stages 5 and 6 in each other's colours,
    // a light of its own.
    auto area = bus->Mouse()->Settings();
    // Decodes the mouse's settings area, changes a handful of fields so they differ from the
    // factory profile, and encodes them back over the start of the area.
    SettingsBlock own = SettingsBlock::Decode(area.data(), SettingsBlock::kSize);
    own.stages[1].x = own.stages[1].y = 30;
    own.stages[5].enabled = true;
    own.stages[5].x = own.stages[5].y = 40;
    std::swap(own.stages[4].red, own.stages[5].red);
    own.light.brightness = 1;
    own.light.direction = 1;
    own.liftOff = 1;
    const auto ownBytes = own.Encode();
    std::copy(ownBytes.begin(), ownBytes.end(), area.begin());
    bus->Mouse()->SetSettings(area);

    // Had the profile been written to the mouse as it stands, every changed field would be named
    // under "also changed"; none may be.
    CtlRun r = Ctl({"set", "debounce", "8"});
    ASSERT_EQ(kExitOk, r.code) << r.err;
    EXPECT_FALSE(Contains(r.out, "also changed")) << r.out;
    SettingsBlock held = MouseBlock(*bus);
    // The expected block is the mouse's own with only the debounce changed, 8 ms stored as 3; the
    // comparison starts at byte 1, so byte 0 is left out of it.
    own.keyDebounce = 3;
    const auto expected = own.Encode();
    const auto heldBytes = held.Encode();
    for (size_t i = 1; i < SettingsBlock::kSize; ++i) {
        EXPECT_EQ(+expected[i], +heldBytes[i]) << "byte " << i;
    }
    const profile::CMouseProfiledata data = Profile();
    ASSERT_EQ(7u, data.GetDpiStages().size());
    // The first profile has taken the mouse's values: stage 2 at index 30, stage 6 on, the light
    // direction and lift-off.
    EXPECT_EQ(30, +data.GetDpiStages()[1].dpiX);
    EXPECT_EQ(1, +data.GetDpiStages()[5].enabled);
    EXPECT_EQ(1, +data.GetLightSetting().direction);
    EXPECT_EQ(1, +data.GetSystemSettings().silentAltitude);
    // Settled: the next command does not take the mouse's values over the profile again.
    EXPECT_FALSE(fs::exists(user / "mouse" / "FirstContact.json"));

    // A new mouse with a new data folder: the factory profile stays and goes to the mouse with the
    // first change, and the command names what it changed beyond the debounce time.
    fs::remove_all(user);
    // The data folder was removed and a fresh simulated mouse replaces the old one, so both start
    // as new, in state 0.
    bus = Plug(true);
    r = Ctl({"set", "debounce", "8"});
    ASSERT_EQ(kExitOk, r.code) << r.err;
    EXPECT_TRUE(Contains(r.out, "also changed on the mouse, as the profile holds it: DPI stage 2"))
        << r.out;
    // The debounce itself is the change asked for, so it is not listed among the extra changes.
    EXPECT_FALSE(Contains(r.out, "key debounce: 8 ms (was")) << r.out;
    // After the write the mouse's state byte reads 3, so a later meeting treats it as a mouse that
    // has been set up.
    EXPECT_EQ(3, +bus->Mouse()->Info()[7]);
    // Stage 2 on the mouse now holds the factory profile's value instead of its own.
    EXPECT_EQ(+Profile().GetDpiStages()[1].dpiX, +MouseBlock(*bus).stages[1].x);
}

TEST_F(CtlSetTest, AMouseThatDropsTheWriteIsAnErrorWithBothValues) {
    auto bus = Plug(false);
    // The receiver link is made to lose writes, so the read after the write still finds the old
    // value.
    Link(*bus, false)->InjectLostWrites(-1);
    const CtlRun r = Ctl({"set", "report-rate", "500"});
    EXPECT_EQ(kExitDeviceError, r.code);
    EXPECT_TRUE(OneLine(r.err)) << r.err;
    // The error names both the value written and the one read back, 500 Hz against the 1000 Hz the
    // mouse keeps.
    EXPECT_TRUE(Contains(r.err, "report rate: wrote 500 Hz, the mouse holds 1000 Hz")) << r.err;
    EXPECT_TRUE(Contains(r.err, "the profile keeps the change")) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    // Mouse and profile now disagree: the mouse holds raw 3, 1000 Hz, the profile raw 2, 500 Hz,
    // and the settings stay marked pending.
    EXPECT_EQ(3, MouseBlock(*bus).reportRate);
    EXPECT_EQ(2, Profile().GetSystemSettings().reportRate);
    EXPECT_TRUE(SettingsPending());

    // Once the mouse takes writes again the next change brings the kept one along.
    Link(*bus, false)->ClearFaults();
    // The ripple change sends the profile's settings, so the kept report rate of raw 2 arrives
    // with it and the pending mark clears.
    ASSERT_EQ(kExitOk, Ctl({"set", "ripple", "on"}).code);
    EXPECT_EQ(2, MouseBlock(*bus).reportRate);
    EXPECT_EQ(1, MouseBlock(*bus).ripple);
    EXPECT_FALSE(SettingsPending());
}

// A current profile the program cannot read (here one of 1 GB, past what it reads) is named as
// unreadable, not as unwritable, and the mouse gets nothing.
TEST_F(CtlSetTest, ACurrentProfileThatCannotBeReadIsSaidToBeUnreadable) {
    auto bus = Plug(false);
    ASSERT_EQ(kExitOk, Ctl({"set", "ripple", "on"}).code);
    const fs::path file = ProfilePath();
    fs::resize_file(file, std::uintmax_t(1) << 30);  // sparse: takes no room on the disk
    const CtlRun r = Ctl({"set", "report-rate", "500"});
    EXPECT_EQ(kExitDeviceError, r.code);
    EXPECT_TRUE(OneLine(r.err)) << r.err;
    // The error names the profile file as unreadable and does not speak of writing it.
    EXPECT_TRUE(Contains(r.err, file.string() + " could not be read")) << r.err;
    EXPECT_FALSE(Contains(r.err, "written")) << r.err;
    EXPECT_EQ(3, MouseBlock(*bus).reportRate);
    // The report rate in the mouse and the size of the file are both unchanged, so neither the
    // mouse nor the file was written.
    EXPECT_EQ(fs::file_size(file), std::uintmax_t(1) << 30);
}

TEST_F(CtlSetTest, AMousePulledOutAtAnyPointEndsTheCommandAndLeavesAWholeProfile) {
    for (const bool cable : {true, false}) {
        SCOPED_TRACE(cable ? "cable" : "receiver");
        // Counts the failed runs by whether the cut came before the profile kept the change or
        // after it.
        int cutsBeforeTheWrite = 0;
        int cutsAfterIt = 0;
        // Every cut point by cable; every third through the receiver, whose sequence is longer
        // by its link checks.
        const int step = cable ? 1 : 3;
        int n = 1;
        // UnplugOnCommand(n) pulls the mouse at the n-th command, so each round cuts one step
        // later, until a round gets through and the loop breaks with n below 60.
        for (; n < 60; n += step) {
            SCOPED_TRACE(n);
            fs::remove_all(user);
            auto bus = Plug(cable);
            Link(*bus, cable)->UnplugOnCommand(n);
            const CtlRun r = Ctl({"set", "report-rate", "250"});
            if (r.code == kExitOk) {
                break;
            }
            // "the profile keeps the change" in the error marks a cut that came after the profile
            // took the new rate.
            const bool kept = Contains(r.err, "the profile keeps the change");
            // A receiver whose mouse is gone before the first answer finds no mouse.
            EXPECT_TRUE(r.code == kExitDeviceError || (r.code == kExitNoDevice && !kept)) << r.err;
            EXPECT_TRUE(OneLine(r.err)) << r.err;
            (kept ? cutsAfterIt : cutsBeforeTheWrite)++;
            // Where the profile file exists it must still parse as a JSON object, so a cut never
            // leaves it half written.
            if (fs::exists(ProfilePath())) {
                EXPECT_TRUE(profile::JsonFileStore().ReadJsonFile(ProfilePath()).isObject());
            }
            // A kept change leaves 250 Hz, raw 1, in the profile with the settings pending; an
            // earlier cut leaves the factory raw 3 and nothing pending.
            EXPECT_EQ(kept ? 1 : 3, Profile().GetSystemSettings().reportRate) << r.err;
            EXPECT_EQ(kept, SettingsPending());
        }
        // n below 60 means some round got through; at least three cuts on each side show that both
        // sides of the write were reached.
        EXPECT_LT(n, 60) << "the command never got through";
        EXPECT_GE(cutsBeforeTheWrite, 3);
        EXPECT_GE(cutsAfterIt, 3);
    }
}

TEST_F(CtlSetTest, ValuesOutOfRangeAreRefusedWithTheValidOnesAndNothingIsWritten) {
    auto bus = Plug(true);
    // A copy of the mouse's settings area, compared after every refusal.
    const auto before = bus->Mouse()->Settings();
    // Each entry pairs a command line with a text its one-line error must contain, most of them
    // the values that would be accepted.
    const std::pair<std::vector<std::string>, const char*> refusals[] = {
        {{"set", "report-rate", "300"}, "125, 250, 500 or 1000 Hz"},
        {{"set", "debounce", "5"}, "2, 4, 6, 8, 10 or 12 ms"},
        {{"set", "wireless-sleep", "15"}, "10, 20, 30 or 60 minutes"},
        {{"set", "cable-lights-off", "soon"}, "1, 2, 3 or 5"},
        {{"set", "dpi", "2", "9000"}, "this mouse's sensor takes 200 to 8000 DPI"},
        {{"set", "dpi", "2", "100"}, "200 to 8000 DPI"},
        // The range named is the sensor's, not the 10 000 of the program's edit boxes.
        {{"set", "dpi", "2", "20000"}, "this mouse's sensor takes 200 to 8000 DPI"},
        {{"set", "dpi", "2", "0"}, "200 to 8000 DPI"},
        {{"set", "dpi", "2", "fast"}, "is not a DPI number"},
        {{"set", "light-direction", "up"}, "right-to-left or left-to-right"},
        {{"set", "dpi", "9", "800"}, "numbered 1 to 7"},
        {{"set", "active-stage", "0"}, "numbered 1 to 7"},
        {{"set", "stage", "2", "off"}, "is the active stage"},
        {{"set", "light-brightness", "5"}, "0 to 4"},
        {{"set", "light-speed", "-1"}, "0 to 4"},
        {{"set", "light-colour", "12345"}, "six hex digits"},
        {{"set", "light-effect", "disco"}, "Four-colour breathing"},
        {{"set", "ripple", "maybe"}, "on or off"},
        {{"set", "ripple"}, "ripple takes on|off"},
        {{"set", "report-rate", "500", "dpi", "3", "9000"}, "200 to 8000"},
        {{"set"}, "help set"},
        {{"set", "speed", "3"}, "not a setting"},
        {{"--json", "set", "ripple", "on"}, "--json goes with"},
        {{"--raw", "info"}, "--raw goes with settings"},
        {{"--device=pad", "set", "ripple", "on"}, "mouse's settings only"},
    };
    for (const auto& [args, valid] : refusals) {
        const CtlRun r = Ctl(args);
        EXPECT_EQ(kExitUsage, r.code) << args[1];
        EXPECT_TRUE(OneLine(r.err)) << r.err;
        EXPECT_TRUE(Contains(r.err, valid)) << r.err;
    }
    // Besides the area being unchanged, no command in the bus transcript may have 0x06 in byte 3,
    // which the message below counts as a settings write.
    EXPECT_EQ(before, bus->Mouse()->Settings());
    for (const auto& command : bus->GetTranscript()->Commands()) {
        EXPECT_NE(0x06, command.bytes[3]) << "a settings write went out";
    }
}

// Every file of a folder and its bytes.
std::map<std::string, std::string> FolderContents(const fs::path& folder) {
    // Maps each regular file's path, relative to the folder, to its bytes; with the error_code, a
    // folder that cannot be opened gives an empty map rather than an exception.
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file()) {
            // Binary mode keeps the bytes exactly as stored for the comparison.
            std::ifstream in(entry.path(), std::ios::binary);
            files[fs::relative(entry.path(), folder).string()] =
                std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return files;
}

TEST_F(CtlSetTest, ASimulationChangesItsOwnProfilesNeverTheRealMouses) {
    {
        // Stores a real mouse's profiles in user/mouse before the simulated run, so there is
        // something for the simulation to leave alone.
        auto bus = Plug(true);
        ASSERT_EQ(kExitOk, Ctl({"set", "dpi", "2", "1600"}).code);
    }
    const auto real = FolderContents(user / "mouse");
    ASSERT_TRUE(real.count("ProfileList.ini")) << "the real mouse has its profiles";

    // With --simulate the change goes to the demo mouse; stage 1 off is checked below in the
    // simulation's own profile.
    const CtlRun r = Ctl({"--simulate", "set", "stage", "1", "off", "dpi", "2", "8000"});
    ASSERT_EQ(kExitOk, r.code) << r.err;
    EXPECT_TRUE(Contains(Ctl({"--simulate", "profile", "list"}).out, "Profile1"));
    EXPECT_EQ(real, FolderContents(user / "mouse")) << "the real profiles are as they were";

    // The demo's change is in the simulation's own profile.
    profile::ProfileList list;
    // The simulation keeps its profiles under user/simulation/mouse and builds them from the
    // default mouse data in the source tree.
    list.SetPaths(user / "simulation" / "mouse", fs::path(SourceDir()) / "DefaultData/mouse.Json");
    list.Init();
    profile::CMouseProfiledata data;
    data.SetDeviceIndex(0);
    // Opens the file of the selected profile; the device node must be present before the DPI
    // stages are read.
    ASSERT_FALSE(data.LoadDeviceNode(list.ProfileFilePath(list.StoredSelection())).isNull());
    data.ReadDpiStages();
    ASSERT_EQ(7u, data.GetDpiStages().size());
    // Stage 1, index 0, is off, the change the simulated command made.
    EXPECT_EQ(0, data.GetDpiStages()[0].enabled);
}

TEST_F(CtlSetTest, ExitCodesOfNoMouseOfTheRunningProgramAndOfAMouseItDoesNotKnow) {
    {
        auto bus = Plug(true);
        // With the only link unplugged no mouse is found, and the whole message is checked word
        // for word, including where it points for access rights.
        bus->Unplug(Link(*bus, true));
        const CtlRun r = Ctl({"set", "ripple", "on"});
        EXPECT_EQ(kExitNoDevice, r.code);
        EXPECT_EQ(
            "q840ctl: no mouse found: is it plugged in, and does the udev rule give you access? "
            "see docs/hidraw-permissions.md\n",
            r.err);
    }
    {
        auto bus = Plug(false);
        // An asleep mouse behind the receiver also counts as no device, and the message says how
        // to wake it.
        bus->Mouse()->SetAsleep(true);
        const CtlRun r = Ctl({"set", "ripple", "on"});
        EXPECT_EQ(kExitNoDevice, r.code);
        EXPECT_TRUE(Contains(r.err, "a click wakes it")) << r.err;
    }
    auto bus = Plug(true);
    {
        // The program holds its instance lock while it runs: q840ctl opens no device then, and
        // without a program to ask on the bus it says so.
        InstanceLock program((temp / "run" / "halvorn-q840vex.lock").string());
        ASSERT_TRUE(program.TryAcquire());
        // Points the session bus at a socket path that does not exist, so no running program can
        // be asked.
        ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (temp / "no-bus").string());
        for (const char* command : {"set", "settings"}) {
            const CtlRun r =
                command == std::string("set") ? Ctl({"set", "ripple", "on"}) : Ctl({"settings"});
            EXPECT_EQ(kExitDeviceError, r.code) << command;
            EXPECT_TRUE(OneLine(r.err) && Contains(r.err, "is using the mouse")) << r.err;
        }
        // Even a simulation is refused while the program runs, since the error speaks of the
        // program's profiles.
        const CtlRun simulated = Ctl({"--simulate", "set", "ripple", "on"});
        EXPECT_EQ(kExitDeviceError, simulated.code);
        EXPECT_TRUE(Contains(simulated.err, "program's profiles")) << simulated.err;
        // The ripple the mouse holds is still 0: no command reached the mouse while the lock was
        // held.
        EXPECT_EQ(0, MouseBlock(*bus).ripple);
    }
    auto info = bus->Mouse()->Info();
    info[7] = 5;  // a state this program never wrote
    bus->Mouse()->SetInfo(info);
    const CtlRun r = Ctl({"set", "ripple", "on"});
    EXPECT_EQ(kExitDeviceError, r.code);
    // The error gives the signature and the unknown state, and again nothing is written.
    EXPECT_TRUE(Contains(r.err, "not one the program knows (signature 0x55AA, state 5)")) << r.err;
    EXPECT_EQ(0, MouseBlock(*bus).ripple);
}

TEST_F(CtlSetTest, ReadingCommandsPrintTheDocumentedJson) {
    sim::DemoOptions options;
    // Uses the demo bus instead of Plug: its devices include the mouse pad, a battery and the
    // receiver the reading commands look at.
    auto bus = sim::MakeDemoBus(options);
    hid::SetHidBackend(bus);
    // Each reading command must succeed and print its JSON on a single line, which is then parsed.
    auto parse = [](const std::vector<std::string>& args) {
        const CtlRun r = Ctl(args);
        EXPECT_EQ(kExitOk, r.code) << r.err;
        EXPECT_TRUE(OneLine(r.out)) << r.out;
        return profile::JsonFileStore::ParseText(r.out);
    };
    auto hasMembers = [](const Json::Value& v, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            EXPECT_TRUE(v.isMember(name)) << name << " in " << v.toStyledString();
        }
    };
    const Json::Value list = parse({"--json", "list"});
    hasMembers(list, {"interfaces", "supported"});
    EXPECT_EQ(5, list["supported"].asInt());  // receiver, mouse pad and headset
    hasMembers(list["interfaces"][0], {"path", "vendorId", "productId", "interface", "collection",
                                       "usable", "usagePage", "usage", "row"});

    const Json::Value info = parse({"--json", "info"});
    hasMembers(info, {"device", "signature", "signatureValid", "state", "stateName", "keySlots",
                      "macroCapacityBytes", "sensor", "dpiStep", "dpiSliderMaxPlus10", "dpiBase",
                      "bytes"});
    hasMembers(info["device"], {"kind", "name", "receiver", "vendorId", "productId", "path"});
    // The demo mouse reports sensor 0x3104, the sensor whose DPI indices the set test checks.
    EXPECT_EQ(0x3104, info["sensor"].asInt());
    EXPECT_EQ("mouse", info["device"]["kind"].asString());

    const Json::Value mouse = parse({"--json", "settings"});
    hasMembers(mouse,
               {"device", "profile", "activeStage", "stages", "reportRate", "liftOff",
                "linearCorrection", "ripple", "debounce", "sleep", "light", "sensor", "bytes"});
    ASSERT_EQ(7u, mouse["stages"].size());
    hasMembers(mouse["stages"][0],
               {"stage", "on", "separateXY", "dpiX", "dpiY", "indexX", "indexY", "colour"});
    hasMembers(mouse["sleep"],
               {"wirelessLightsOff", "wirelessSleep", "cableLightsOff", "cableSleep"});
    hasMembers(mouse["light"],
               {"effect", "brightness", "speed", "direction", "colourCycle", "colour"});
    EXPECT_EQ(1000, mouse["reportRate"]["hz"].asInt());
    // The report rate comes both in hz and as the raw code, 1000 Hz being raw 3.
    EXPECT_EQ(3, mouse["reportRate"]["raw"].asInt());
    EXPECT_EQ("Breathing", mouse["light"]["effect"]["name"].asString());

    const Json::Value pad = parse({"--json", "--device=pad", "settings"});
    hasMembers(pad, {"device", "profile", "light", "bytes"});
    EXPECT_EQ("pad", pad["device"]["kind"].asString());
    EXPECT_EQ("Spectrum cycle", pad["light"]["effect"]["name"].asString());

    const Json::Value battery = parse({"--json", "battery"});
    EXPECT_EQ(80, battery["percent"].asInt());
    EXPECT_EQ("on battery", battery["charge"]["state"].asString());

    const Json::Value raw = parse({"--json", "raw", "0x1a", "0", "2"});
    hasMembers(raw, {"device", "result", "resultText", "reply"});
    // A reply that begins at position 0 with the given bytes is what find returning 0 checks.
    EXPECT_EQ(1, raw["result"].asInt());
    EXPECT_EQ(0u, raw["reply"].asString().find("04 00 00 1a 02"));
}

TEST_F(CtlSetTest, HelpNamesEveryCommandAndSetting) {
    const CtlRun usage = Ctl({"--help"});
    EXPECT_EQ(kExitOk, usage.code);
    EXPECT_TRUE(usage.err.empty());
    // Each command must appear in the usage at the start of an indented line, and help for it must
    // succeed.
    for (const char* command : {"list", "info", "settings", "battery", "set", "raw", "help"}) {
        EXPECT_TRUE(Contains(usage.out, std::string("\n  ") + command)) << command;
        EXPECT_EQ(kExitOk, Ctl({"help", command}).code) << command;
    }
    EXPECT_TRUE(
        Contains(usage.out, "Exit codes: 0 done, 1 device error, 2 usage error, 3 no device"));
    const CtlRun set = Ctl({"set", "--help"});
    EXPECT_EQ(kExitOk, set.code);
    // Each row of the kSettings table must have its word indented in the set help, followed by a
    // space.
    for (const SettingRow& s : kSettings) {
        EXPECT_TRUE(Contains(set.out, std::string("\n  ") + s.word + " ")) << s.word;
    }
    EXPECT_TRUE(Contains(Ctl({"help", "effects"}).out, "\n  Four-colour breathing\n"));
    EXPECT_EQ(kExitUsage, Ctl({"help", "bogus"}).code);
    EXPECT_EQ(kExitUsage, Ctl({"help", "set", "extra"}).code);

    // Two-column lists: every explanation starts in one column, a left part too long for it
    // standing on a line of its own.
    const std::string buttons = Ctl({"help", "buttons"}).out;
    // Keeps the buttons help from the "And:" section up to "The buttons", the part laid out in two
    // columns.
    const std::string functions = buttons.substr(buttons.find("\nAnd:"));
    for (const std::string& text : {usage.out, set.out, functions.substr(0, functions.find("\nThe buttons"))}) {
        std::istringstream lines(text);
        std::string line;
        size_t column = 0;
        while (std::getline(lines, line)) {
            // A two-column line starts with two spaces and a non-space; gap is the first double
            // space after that, where the explanation starts.
            const size_t gap = line.find("  ", 2);
            // Lines without that indent, without a gap, or indented further are skipped, so a left
            // part too long for the column, standing on its own line, is not checked.
            if (line.rfind("  ", 0) != 0 || gap == std::string::npos || line[2] == ' ') {
                continue;
            }
            const size_t start = line.find_first_not_of(' ', gap);
            if (start == std::string::npos) {
                continue;
            }
            // The first explanation found sets the column, and every later one must start in it.
            column = column == 0 ? start : column;
            EXPECT_EQ(column, start) << line;
        }
        // At least one two-column line must have been found in each text.
        EXPECT_NE(0u, column);
    }
}

TEST_F(CtlSetTest, LightDirectionArrivesInTheMouseAndReadsBackByName) {
    auto bus = Plug(true);
    for (const auto& [word, raw, shown] :
         {std::tuple{"right-to-left", 1, "right to left"}, {"Left-To-Right", 0, "left to right"}}) {
        const CtlRun r = Ctl({"set", "light-direction", word});
        ASSERT_EQ(kExitOk, r.code) << r.err;
        EXPECT_TRUE(Contains(r.out, std::string("light direction: ") + shown)) << r.out;
        // Byte 4 of the mouse's settings area must carry the raw direction.
        EXPECT_EQ(raw, bus->Mouse()->Settings()[4]);
        EXPECT_EQ(raw, Profile().GetLightSetting().direction);
        EXPECT_TRUE(Contains(Ctl({"settings"}).out, std::string("light direction: ") + shown));
    }
}

TEST_F(CtlSetTest, SettingsNameTheProgramsCurrentProfileAndKeepTheMousesIndex) {
    auto bus = Plug(true);
    // Before any profile is stored, a reading makes none.
    CtlRun r = Ctl({"settings"});
    ASSERT_EQ(kExitOk, r.code) << r.err;
    EXPECT_TRUE(Contains(r.out, "profile: none stored yet (the mouse's profile 0)\n")) << r.out;
    // Reading alone stores no profile list.
    EXPECT_FALSE(fs::exists(user / "mouse" / "ProfileList.ini"));

    ASSERT_EQ(kExitOk, Ctl({"profile", "new"}).code);
    ASSERT_EQ(kExitOk, Ctl({"profile", "rename", "2", "gaming"}).code);
    ASSERT_EQ(kExitOk, Ctl({"profile", "switch", "gaming"}).code);
    r = Ctl({"settings"});
    ASSERT_EQ(kExitOk, r.code) << r.err;
    EXPECT_TRUE(Contains(r.out, "profile: gaming\n")) << r.out;
    // The program's current profile is named "gaming", yet the mouse's own profile index stays 0
    // in the raw and JSON output.
    EXPECT_TRUE(Contains(Ctl({"settings", "--raw"}).out, "profile: 0\n"));
    r = Ctl({"--json", "settings"});
    EXPECT_TRUE(Contains(r.out, "\"profile\":0,")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\"profileName\":\"gaming\"")) << r.out;

    // A word more than a command takes is a usage error, for every command.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"settings", "extra"},
                                                 {"info", "x"},
                                                 {"battery", "1"},
                                                 {"list", "all"},
                                                 {"profile", "list", "x"},
                                                 {"macro", "list", "x"},
                                                 {"profile", "new", "x"},
                                                 {"button", "2", "default", "x"},
                                                 {"rule", "list", "x"}}) {
        const CtlRun extra = Ctl(args);
        EXPECT_EQ(kExitUsage, extra.code) << args[0] << " " << args[1];
        EXPECT_TRUE(OneLine(extra.err)) << extra.err;
    }
}

}  // namespace
}  // namespace q840::ctl

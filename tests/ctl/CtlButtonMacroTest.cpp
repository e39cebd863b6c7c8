// q840ctl button and macro against the simulated mouse: a function named as the Buttons tab names
// it arrives in the mouse's key table and the profile, a macro in its macro area; names that are
// none, a button the mouse lacks and a macro longer than the mouse plays change nothing.

#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>

#include "core/profile/JsonFileStore.h"
#include "core/protocol/codecs/InfoRecord.h"
#include "core/protocol/codecs/KeyTable.h"
#include "ctl/CtlButtons.h"
#include "tests/ctl/CtlTestSupport.h"
#include "tests/support/MacroFiles.h"

namespace q840::ctl {
namespace {

using protocol::KeyAssignment;

// Fixture over the simulated mouse. Its helpers read the key table, the info record and the
// profile file directly, not through q840ctl, so each check sees what actually arrived after a
// command.
class CtlButtonTest : public CtlMouseTest {
protected:
    // Decodes the mouse's info record. The slot helpers take the key table's byte size and the
    // slot count from it.
    static protocol::InfoRecord Info(const sim::VirtualBus& bus) {
        const auto info = bus.Mouse()->Info();
        return protocol::InfoRecord::Decode(info.data(), info.size());
    }
    // Maps each key button, counted from 0, to its slot in the key table as it is now;
    // protocol::kNoSlot marks a button not found. Every test calls this right after Plug, before
    // any change, and keeps the result.
    static std::array<uint8_t, protocol::kMouseKeyButtons> Slots(const sim::VirtualBus& bus) {
        const auto table = bus.Mouse()->KeyTable();
        return protocol::BuildKeySlotMap(table.data(), Info(bus).KeyTableBytes(),
                                         Info(bus).keySlots);
    }
    // Reads the table afresh on each call, so it sees the latest commit rather than an older
    // snapshot.
    static KeyAssignment MouseKey(const sim::VirtualBus& bus, uint8_t slot) {
        const auto table = bus.Mouse()->KeyTable();
        return protocol::ReadKeySlot(table.data(), Info(bus).KeyTableBytes(), slot);
    }
    // The code the current profile file holds for a key button.
    uint32_t ProfileKey(size_t button) const {
        // Reads the file anew on each call. KeyList is indexed from 0, so "button 4" on the
        // command line is index 3.
        const Json::Value content = profile::JsonFileStore().ReadJsonFile(ProfilePath());
        return content["Device"][0]["KeyList"][Json::ArrayIndex(button)]["Assignment"].asUInt();
    }
    // Uses EXPECT_EQ rather than ASSERT_EQ because gtest's ASSERT macros only work in functions
    // returning void.
    fs::path MacroFile(const std::string& name, int steps) const {
        const fs::path file = temp / "in" / (name + ".mac");
        fs::create_directories(file.parent_path());
        EXPECT_EQ(0, profile::JsonFileStore().WriteJsonFile(file, test::MacroFileOfSteps(steps)));
        return file;
    }
};

// Raw bytes, so that refused commands can be shown to leave a file exactly as it was, not just
// equal once parsed.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The same cases run over cable and over receiver. The user folder is removed each round, so each
// round starts from a fresh profile.
TEST_F(CtlButtonTest, FunctionsByTheirNamesArriveInTheKeyTableAndTheProfile) {
    for (const bool cable : {true, false}) {
        SCOPED_TRACE(cable ? "cable" : "receiver");
        fs::remove_all(user);
        auto bus = Plug(cable);
        // Taken before any command, so these are the factory table's slots.
        const auto slots = Slots(*bus);
        // button is the command-line number minus one, so "button 4" gives index 3. code is the
        // 24-bit assignment expected both on the mouse and in the profile. says is a fragment of
        // the output.
        const struct {
            std::vector<std::string> args;
            size_t button;
            uint32_t code;
            const char* says;
        } cases[] = {
            {{"button", "4", "play/pause"}, 3, 0x30CD00, "button 4 (Forward): Play/Pause\n"},
            {{"button", "4", "Volume", "up"}, 3, 0x30E900, "button 4 (Forward): Volume up\n"},
            {{"button", "2", "copy"}, 1, 0x201006, "button 2 (Right button): Copy (Ctrl+C)\n"},
            {{"button", "5", "DPI +"}, 4, 0x130100, "button 5 (Back): DPI +\n"},
            {{"button", "6", "dpi", "-"}, 5, 0x130200, "button 6 (DPI +): DPI -\n"},
            {{"button", "1", "middlebutton"}, 0, 0x100400, "(Left button): Middle button\n"},
            {{"button", "3", "shoot", "2"}, 2, 0x720100, "(Middle button): Shoot pattern 2\n"},
            {{"button", "1", "default"}, 0, 0x100100, "the factory function (Left button)\n"},
        };
        // The cases share one mouse and one profile and run in order, so each later case sees the
        // changes made by earlier ones.
        for (const auto& c : cases) {
            const CtlRun r = Ctl(c.args);
            // ASSERT ends the round at the first failure, since the later reads would only report
            // stale state.
            ASSERT_EQ(kExitOk, r.code) << c.args[2] << ": " << r.err;
            EXPECT_TRUE(Contains(r.out, c.says)) << r.out;
            EXPECT_TRUE(Contains(r.out, "profile: Profile1\n")) << r.out;
            // Guards the read below against looking up a button that has no slot.
            ASSERT_NE(protocol::kNoSlot, slots[c.button]);
            EXPECT_EQ(KeyAssignment::FromCode(c.code), MouseKey(*bus, slots[c.button]))
                << c.args[2];
            EXPECT_EQ(c.code, ProfileKey(c.button)) << c.args[2];
        }
        // The buttons changed before keep their functions: one commit writes the whole table.
        EXPECT_EQ(KeyAssignment::FromCode(0x30E900), MouseKey(*bus, slots[3]));
    }
}

// The Buttons tab's Key, swing and fire key pages by words: the code the tab would build arrives
// on the mouse and in the profile, and the output names it.
TEST_F(CtlButtonTest, KeysSwingsAndTheFireKeyArriveAsTheTabBuildsThem) {
    // Cable only, because every case targets button 4 (index 3) and each overwrites the one
    // before.
    auto bus = Plug(true);
    const auto slots = Slots(*bus);
    // For example, "fire 20 3" expects 0x141403, whose low two bytes are 0x14 (20) and 0x03 (3).
    const struct {
        std::vector<std::string> args;
        uint32_t code;
        const char* says;
    } cases[] = {
        {{"button", "4", "key", "F5"}, 0x20003E, "button 4 (Forward): key F5\n"},
        {{"button", "4", "key", "c", "ctrl"}, 0x200106, "Ctrl+key C\n"},
        {{"button", "4", "key", "page", "up", "shift"}, 0x20024B, "Shift+key Page Up\n"},
        {{"button", "4", "swing", "right", "3", "2", "1"},
         0x112183,
         "sideways swing right, 3 steps (delay 2, speed 1)\n"},
        {{"button", "4", "swing", "down", "3"}, 0x1200FD, "wheel swing down, 3 steps"},
        {{"button", "4", "swing", "up", "5"}, 0x120005, "wheel swing up, 5 steps"},
        {{"button", "4", "fire", "20", "3"}, 0x141403, "fire key, interval 20, count 3\n"},
    };
    for (const auto& c : cases) {
        const CtlRun r = Ctl(c.args);
        ASSERT_EQ(kExitOk, r.code) << r.err;
        EXPECT_TRUE(Contains(r.out, c.says)) << r.out;
        EXPECT_EQ(KeyAssignment::FromCode(c.code), MouseKey(*bus, slots[3])) << r.out;
        EXPECT_EQ(c.code, ProfileKey(3)) << r.out;
    }
    // Snapshot taken after the last accepted case, so every refusal below must leave the profile
    // byte for byte as it is.
    const std::string profileBytes = Bytes(ProfilePath());
    // Each argument list must end as a usage error with a message, not as a change.
    for (const std::vector<std::string>& refused :
         std::vector<std::vector<std::string>>{{"button", "4", "key"},
                                               {"button", "4", "key", "nosuch"},
                                               {"button", "4", "key", "ctrl"},
                                               {"button", "4", "swing", "sideways", "3"},
                                               {"button", "4", "swing", "left"},
                                               {"button", "4", "swing", "left", "0"},
                                               {"button", "4", "swing", "left", "3", "16"},
                                               {"button", "4", "swing", "up", "3", "1", "2", "3"},
                                               {"button", "4", "fire", "10"},
                                               {"button", "4", "fire", "10", "256"}}) {
        const CtlRun r = Ctl(refused);
        EXPECT_EQ(kExitUsage, r.code) << r.out;
        EXPECT_FALSE(r.err.empty());
    }
    // A byte comparison also catches a rewrite of identical content.
    EXPECT_EQ(profileBytes, Bytes(ProfilePath()));
}

TEST_F(CtlButtonTest, NamesThatAreNoneAndAButtonTheMouseLacksChangeNothing) {
    auto bus = Plug(true);
    // Button 11 (the fire key) has no slot on this mouse: its identification is not in the table.
    auto table = bus->Mouse()->KeyTable();
    const auto slots = Slots(*bus);
    // Button 11 is index 10; it must have a slot in the factory table before the test can take it
    // away.
    ASSERT_NE(protocol::kNoSlot, slots[10]);
    // Slots was computed before this write, so slots[10] still points at the entry being
    // overwritten. After SetKeyTable, a fresh slot search no longer finds button 11.
    ASSERT_TRUE(protocol::WriteKeySlot(table.data(), Info(*bus).KeyTableBytes(), slots[10],
                                       KeyAssignment{0x10, 0x00, 0x00}));
    bus->Mouse()->SetKeyTable(table);
    // One accepted command first, so the snapshots below follow a normal run on this altered
    // mouse.
    ASSERT_EQ(kExitOk, Ctl({"set", "ripple", "on"}).code);
    const auto keys = bus->Mouse()->KeyTable();
    const std::string profileBytes = Bytes(ProfilePath());
    // Each refusal pairs its arguments with a fragment its one-line error must contain.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } refusals[] = {
        {{"button", "12", "left", "button"}, "a number from 1 to 11"},
        {{"button", "0", "back"}, "a number from 1 to 11"},
        {{"button", "two", "back"}, "a number from 1 to 11"},
        {{"button"}, "a number from 1 to 11"},
        {{"button", "2"}, "needs a function"},
        {{"button", "2", "disco"}, "no function is called \"disco\""},
        {{"button", "2", "dpi"}, "no function is called \"dpi\""},
        {{"button", "2", "macro"}, "needs the macro's name"},
        {{"button", "2", "macro", "nosuch"}, "there is no macro \"nosuch\""},
        {{"button", "2", "macro", "1"}, "there are no macros yet"},
        {{"button", "2", "shoot", "5"}, "1 to 4"},
        {{"button", "11", "play/pause"}, "button 11 (Fire key) is not on this mouse"},
        {{"--device=pad", "button", "2", "back"}, "the mouse's buttons only"},
        {{"--json", "button", "2", "back"}, "--json goes with"},
    };
    for (const auto& c : refusals) {
        const CtlRun r = Ctl(c.args);
        EXPECT_EQ(kExitUsage, r.code) << r.err;
        EXPECT_TRUE(OneLine(r.err) && Contains(r.err, c.says)) << r.err;
    }
    // None of the refusals may reach the key table or the profile.
    EXPECT_EQ(keys, bus->Mouse()->KeyTable());
    EXPECT_EQ(profileBytes, Bytes(ProfilePath()));

    // No mouse: exit code 3, and the profile as it was.
    hid::SetHidBackend(sim::MakeDemoBus(sim::DemoOptions{false, false, false, false}));
    // With no device on the bus the exit is kExitNoDevice, not a usage error.
    const CtlRun none = Ctl({"button", "2", "back"});
    EXPECT_EQ(kExitNoDevice, none.code) << none.err;
    EXPECT_EQ(profileBytes, Bytes(ProfilePath()));
}

TEST_F(CtlButtonTest, MacrosAreImportedListedExportedAndPlayedByAButton) {
    auto bus = Plug(true);
    const auto slots = Slots(*bus);
    // The six-step file is imported twice below. The second import gets a distinct name,
    // "fire(2)", and number 2.
    const fs::path fire = MacroFile("fire", 6);
    CtlRun r = Ctl({"macro", "import", fire.string()});
    ASSERT_EQ(kExitOk, r.code) << r.err;
    EXPECT_EQ("imported " + fire.string() + " as macro 1 \"fire\"\n", r.out);
    EXPECT_TRUE(r.err.empty()) << r.err;
    r = Ctl({"macro", "import", fire.string()});
    EXPECT_TRUE(Contains(r.out, "as macro 2 \"fire(2)\"")) << r.out;
    // One line per macro: number, name and step count.
    EXPECT_EQ("1  fire  (6 steps)\n2  fire(2)  (6 steps)\n", Ctl({"macro", "list"}).out);
    r = Ctl({"--json", "macro", "list"});
    EXPECT_TRUE(Contains(r.out,
                         "{\"limit\":50,\"macros\":[{\"name\":\"fire\",\"number\":1,"
                         "\"steps\":6}"))
        << r.out;

    // Exported byte for byte, ".mac" added to a name without an extension.
    r = Ctl({"macro", "export", "FIRE", (temp / "out").string()});
    ASSERT_EQ(kExitOk, r.code) << r.err;
    // "FIRE" found the macro "fire", and the export is compared byte for byte with the imported
    // file.
    EXPECT_EQ(Bytes(fire), Bytes(temp / "out.mac"));

    // A button plays it: the macro area first, then the key naming its place there.
    const auto emptyArea = bus->Mouse()->MacroArea();
    // emptyArea was captured before any macro is assigned, so a change in the area shows a macro
    // was written.
    r = Ctl({"button", "3", "macro", "fire(2)", "while-held"});
    ASSERT_EQ(kExitOk, r.code) << r.err;
    EXPECT_TRUE(Contains(r.out, "button 3 (Middle button): macro \"fire(2)\", repeat while held\n"))
        << r.out;
    EXPECT_EQ(0x700101u, ProfileKey(2));  // macro number 1 (the second), played while held
    // The profile holds 0x700101, while the mouse's slot is expected as {0x70, 0x00, 0x01}; the
    // two checks do not use the same bytes.
    EXPECT_EQ((KeyAssignment{0x70, 0x00, 0x01}), MouseKey(*bus, slots[2]));
    // The assignment also changed the macro area, not only the key table.
    EXPECT_NE(emptyArea, bus->Mouse()->MacroArea());
    // A macro can be named by number: 1 is "fire".
    r = Ctl({"button", "4", "macro", "1", "times", "3"});
    ASSERT_EQ(kExitOk, r.code) << r.err;
    EXPECT_TRUE(Contains(r.out, "macro \"fire\", a number of times (3)")) << r.out;

    // A macro longer than the mouse plays is kept, with a word, but no button takes it.
    const fs::path longer = MacroFile("long", 70);
    // 70 steps is more than the mouse's 64. The import still succeeds, with a warning on stderr.
    r = Ctl({"macro", "import", longer.string()});
    ASSERT_EQ(kExitOk, r.code) << r.err;
    EXPECT_TRUE(Contains(r.err, "more than a button of the mouse plays (64)")) << r.err;
    const auto keys = bus->Mouse()->KeyTable();
    const auto macros = bus->Mouse()->MacroArea();
    const std::string profileBytes = Bytes(ProfilePath());
    // Assigning the over-long macro is refused as a usage error, and all three snapshots must
    // hold.
    r = Ctl({"button", "5", "macro", "long"});
    EXPECT_EQ(kExitUsage, r.code);
    EXPECT_TRUE(OneLine(r.err) &&
                Contains(r.err, "the macro \"long\" has 70 steps, more than the mouse plays (64)"))
        << r.err;
    EXPECT_EQ(keys, bus->Mouse()->KeyTable());
    EXPECT_EQ(macros, bus->Mouse()->MacroArea());
    EXPECT_EQ(profileBytes, Bytes(ProfilePath()));

    // Three macros now exist (fire, fire(2), long), hence "1 to 3". An unwritable export path is a
    // device error, not a usage error.
    const struct {
        std::vector<std::string> args;
        int code;
        const char* says;
    } refusals[] = {
        {{"macro", "export", "nosuch", (temp / "x").string()}, kExitUsage, "no macro \"nosuch\""},
        {{"macro", "export", "9", (temp / "x").string()}, kExitUsage, "1 to 3"},
        {{"macro", "import", (temp / "missing.mac").string()}, kExitUsage, "not a macro file"},
        {{"macro", "export", "1", (temp / "no" / "such" / "x").string()},
         kExitDeviceError,
         "could not be written"},
        {{"macro"}, kExitUsage, "macro takes list"},
        {{"macro", "delete", "1"}, kExitUsage, "macro takes list"},
        {{"--json", "macro", "import", fire.string()}, kExitUsage, "--json goes with macro list"},
    };
    for (const auto& c : refusals) {
        r = Ctl(c.args);
        EXPECT_EQ(c.code, r.code) << r.err;
        EXPECT_TRUE(OneLine(r.err) && Contains(r.err, c.says)) << r.err;
    }
    const std::string listed = Ctl({"macro", "list"}).out;
    // Three lines means three macros: no refused command added or removed one.
    EXPECT_EQ(3, int(std::count(listed.begin(), listed.end(), '\n'))) << listed;
}

// The English names q840ctl takes are those the Buttons tab shows: the skin's language file.
TEST(CtlButtonNames, AreThoseOfTheEnglishLanguageFile) {
    // The English language file from the source tree, the one the Buttons tab reads its names
    // from.
    std::ifstream in(fs::path(SourceDir()) / "skin/lan_en.d/keys.xml");
    ASSERT_TRUE(in.good());
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::map<std::string, std::string> file;
    // Captures the key and text of each Text element. Text holding a nested tag does not match.
    const std::regex entry(R"re(<Text key="([^"]+)">([^<]*)</Text>)re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry);
         it != std::sregex_iterator(); ++it) {
        std::string value = (*it)[2];
        for (const auto& [escaped, plain] :
             {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}}) {
            // Replaces every occurrence, not only the first.
            for (size_t at; (at = value.find(escaped)) != std::string::npos;) {
                value.replace(at, std::string(escaped).size(), plain);
            }
        }
        // A key that appears twice keeps its last text.
        file[(*it)[1]] = value;
    }
    for (const EnglishName& n : ButtonEnglishNames()) {
        // map::operator[] yields an empty string for a key the file lacks, so a missing key fails
        // here.
        EXPECT_EQ(file[n.key], n.english) << n.key;
    }
    // Every function is found by the name it is listed under.
    std::ostringstream help;
    // The help lists each function on a line indented by two spaces, up to the line "And:".
    PrintButtonFunctions(help);
    std::istringstream lines(help.str());
    std::string line;
    int found = 0;
    while (std::getline(lines, line) && line != "And:") {
        if (line.rfind("  ", 0) == 0) {
            std::string why;
            // Each listed name must parse as the function for button 1.
            EXPECT_TRUE(ParseButton({"1", line.substr(2)}, &why).has_value()) << line << why;
            ++found;
        }
    }
    // 40 in all, written as the sum of the help's groups. A change to the list must change this
    // count.
    EXPECT_EQ(5 + 3 + 18 + 3 + 11, found);
}

}  // namespace
}  // namespace q840::ctl

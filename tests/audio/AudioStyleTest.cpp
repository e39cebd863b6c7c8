/*
 * Tests the audio light presets: how a preset becomes the frame sent to the device, how names are
 * kept, how hand-edited JSON is read back into range, and how the working file is made from the
 * factory copy, loaded and stored. Each file test works in its own temporary folder, so the
 * factory copy under the source tree is only read.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/audio/AudioFile.h"
#include "core/audio/AudioStyleSet.h"
#include "core/profile/JsonFileStore.h"
#include "tests/support/TempDir.h"

using namespace q840::audio;
using q840::profile::JsonFileStore;

namespace {

std::filesystem::path FactoryFile() {
    return std::filesystem::path(Q840_TEST_SOURCE_DIR) / "DefaultData" / kAudioFileName;
}

// Binary mode keeps the bytes as they are, so the working copy can be compared byte for byte with
// the factory's stored text.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Only the chosen style's three levels go into the frame; a second level of 0 goes out as 1, so
// {0, 0, 0} becomes {0, 1, 0, …}.
TEST(AudioStyleSet, PresetFrameSendsTheSecondLevelZeroAsOne) {
    AudioStyleSet set;
    set.style = 2;
    set.levels[2] = {0, 0, 0};
    EXPECT_EQ(set.MakePresetFrame(), (PresetFrame{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    set.levels[2] = {9, 4, 0};
    EXPECT_EQ(set.MakePresetFrame(), (PresetFrame{9, 4, 0, 0, 0, 0, 0, 0, 0, 0}));
    set.style = 0;  // another preset's levels
    EXPECT_EQ(set.MakePresetFrame()[1], 1);
}

TEST(AudioStyleSet, EmptiedNameBecomesThePresetsDefault) {
    AudioStyleSet set;
    set.SetName(2, L"");
    EXPECT_EQ(set.names[2], L"第三组");
    set.SetName(2, L"Bass");
    EXPECT_EQ(set.names[2], L"Bass");
    // An index past the last preset changes nothing: names[2] still reads "Bass", stored under
    // nStyleName3 because name keys count from 1.
    set.SetName(4, L"");  // no such preset
    EXPECT_EQ(set.ToJson()["nStyleName3"].asString(), "Bass");
}

TEST(AudioStyleSet, ReadsMissingAsZeroAndKeepsHandEditedValuesInRange) {
    Json::Value info;
    info["nAudioStyle"] = 7;
    info["nStyleR1"] = 42;
    info["nStyleG1"] = -3;
    info["nStyleB1"] = "x";
    info["nStyleName2"] = 5;
    // Out-of-range or wrongly typed values are read into range: style 7 becomes 0, red 42 becomes
    // 9, green -3 becomes 0, and a text blue becomes 0. Level keys use the preset index as it is,
    // so nStyleR1 fills levels[1].
    const AudioStyleSet set = AudioStyleSet::FromJson(info);
    EXPECT_EQ(set.style, 0);
    EXPECT_EQ(set.levels[1], (std::array<int, 3>{9, 0, 0}));
    EXPECT_EQ(set.names[1], L"");
    EXPECT_EQ(AudioStyleSet::FromJson(Json::Value("not an object")), AudioStyleSet());
}

TEST(AudioFile, MissingWorkingCopyIsMadeFromTheFactoryCopyUnchanged) {
    q840::test::TempDir dir;
    const auto working = dir / kAudioFileName;
    const AudioFileLoad load = LoadAudioFile(working, FactoryFile());
    EXPECT_TRUE(load.workingCopyMade);
    EXPECT_EQ(ReadText(working),
              JsonFileStore::StoredText(JsonFileStore().ReadJsonFile(FactoryFile())));
    EXPECT_EQ(load.styles.names[0], L"第一组");
    EXPECT_EQ(load.styles.levels[1], (std::array<int, 3>{9, 3, 1}));
    // Read again: the working copy now, not made a second time.
    EXPECT_FALSE(LoadAudioFile(working, FactoryFile()).workingCopyMade);
}

TEST(AudioFile, StoreReplacesThePresetsAndKeepsTheRestOfTheFile) {
    q840::test::TempDir dir;
    const auto working = dir / kAudioFileName;
    ASSERT_EQ(
        JsonFileStore().WriteJsonFile(
            working, JsonFileStore::ParseText(
                         R"({"Other":1,"Device":{"Keep":2,"AudioLightInfo":{"nAudioStyle":1}}})")),
        0);
    AudioStyleSet set = LoadAudioFile(working, FactoryFile()).styles;
    EXPECT_EQ(set.style, 1);
    set.style = 3;
    set.levels[3] = {1, 2, 3};
    set.SetName(3, L"");
    // Storing replaces only the preset keys under Device/AudioLightInfo; "Other" and "Keep" must
    // survive.
    ASSERT_TRUE(StoreAudioFile(working, set));
    const Json::Value root = JsonFileStore().ReadJsonFile(working);
    EXPECT_EQ(root["Other"].asInt(), 1);
    EXPECT_EQ(root["Device"]["Keep"].asInt(), 2);
    EXPECT_EQ(root["Device"]["AudioLightInfo"]["nStyleG3"].asInt(), 2);
    EXPECT_EQ(root["Device"]["AudioLightInfo"]["nStyleName4"].asString(), "第四组");
    EXPECT_EQ(LoadAudioFile(working, FactoryFile()).styles, set);
}

TEST(AudioFile, WorkingCopyThatCannotBeReadIsNeitherReplacedNorWritten) {
    // A folder in the file's place: there, but unreadable as a file (root reads files of any
    // mode, so a mode would not do).
    q840::test::TempDir dir;
    const auto working = dir / kAudioFileName;
    std::filesystem::create_directory(working);
    // An unreadable working copy falls back to the factory values, is not replaced, and refuses to
    // be stored over.
    const AudioFileLoad load = LoadAudioFile(working, FactoryFile());
    EXPECT_FALSE(load.workingCopyMade);
    EXPECT_EQ(load.styles.names[3], L"第四组");  // the factory values this time
    EXPECT_FALSE(StoreAudioFile(working, load.styles));
    EXPECT_TRUE(std::filesystem::is_directory(working));
}

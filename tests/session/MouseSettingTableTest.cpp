// The mouse's one settings table against the block the profile is written as: each row's field
// lands on its row's byte, and only there; each word and control is named once.

#include "core/session/MouseSettingTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/session/MouseSettings.h"

namespace q840::session {
namespace {

TEST(MouseSettingTable, EachFieldGoesToItsByteOfTheBlockAndNamesAreUnique) {
    std::set<std::string> words;
    std::set<std::string> controls;
    std::set<int> offsets;
    for (const MouseSettingRow& row : kMouseSettings) {
        SCOPED_TRACE(row.control != nullptr ? row.control : row.word);
        EXPECT_EQ(&MouseSettingRowOf(row.setting), &row);
        if (row.word != nullptr) {
            EXPECT_TRUE(words.insert(row.word).second) << "word named twice";
            EXPECT_EQ(FindMouseSettingWord(row.word), &row);
        }
        if (row.control != nullptr) {
            EXPECT_TRUE(controls.insert(row.control).second) << "control named twice";
        }
        if (row.field == nullptr) {
            continue;
        }
        // The field alone set to a value no other field has: the block carries it at the row's
        // byte, or (a desktop setting) nowhere.
        profile::CMouseProfiledata data;
        data.SetDeviceIndex(0);
        const auto empty = BuildMouseSettingsBlock(data, 0x3104, 0);
        profile::MouseSystemSettings sys{};
        sys.*row.field = 3;
        data.WriteSystemSettings(sys);
        const auto block = BuildMouseSettingsBlock(data, 0x3104, 0);
        for (size_t i = 0; i < block.size(); ++i) {
            const bool expected = int(i) == row.blockOffset;
            EXPECT_EQ(expected ? 3 : +empty[i], +block[i]) << "byte " << i;
        }
        if (row.blockOffset >= 0) {
            EXPECT_TRUE(offsets.insert(row.blockOffset).second) << "byte named twice";
        }
    }
    EXPECT_EQ(FindMouseSettingWord("pointer_speed_slider"), nullptr);
    EXPECT_EQ(FindMouseSettingWord("no-such-setting"), nullptr);
}

}  // namespace
}  // namespace q840::session

#pragma once

// The audio style presets the user edits in the audio style window: four presets, each with a
// name and three levels (0 to 9) that the recorder reads as the red, green and blue response of
// the audio light. The current preset goes to the recorder as the preset frame.

#include <json/value.h>

#include <array>
#include <cstdint>
#include <string>

namespace q840::audio {

inline constexpr int kPresetCount = 4;
inline constexpr int kLevelCount = 3;  // red, green, blue
inline constexpr int kMaxLevel = 9;
// The preset frame: ten 32-bit integers, the first three the current preset's levels.
inline constexpr int kPresetFrameValues = 10;
using PresetFrame = std::array<int32_t, kPresetFrameValues>;

struct AudioStyleSet {
    int style = 0;                                 // "nAudioStyle": the preset in use, 0..3
    std::array<std::wstring, kPresetCount> names;  // "nStyleName1".."4"
    std::array<std::array<int, kLevelCount>, kPresetCount> levels{};  // "nStyleR0".."nStyleB3"

    // From "AudioLightInfo": a missing key reads as 0 or empty text. A preset index outside 0..3
    // reads as 0 and a level outside 0..9 as the nearest end, so that a hand-edited file never
    // picks a preset that is not there or a level no slider shows.
    static AudioStyleSet FromJson(const Json::Value& info);
    // "AudioLightInfo" with every key.
    Json::Value ToJson() const;

    // The name a preset gets when its field is emptied: "第一组" to "第四组".
    static std::wstring DefaultName(int preset);
    // Stores a name typed into preset `preset`'s field; an empty one becomes DefaultName.
    void SetName(int preset, const std::wstring& name);

    // The current preset's levels, the second sent as 1 when it is 0 (the recorder divides by
    // it), the rest of the frame 0.
    PresetFrame MakePresetFrame() const;

    bool operator==(const AudioStyleSet&) const = default;
};

}  // namespace q840::audio

/*
 * Converts the audio style presets to and from their flat JSON keys and builds the frame the
 * recorder receives. Each of the four presets has a name key and three level keys, and reading
 * keeps every value inside the range the sliders allow.
 */
#include "core/audio/AudioStyleSet.h"

#include <algorithm>

#include "core/profile/JsonAccess.h"
#include "core/profile/JsonFileStore.h"

namespace q840::audio {

namespace {

namespace json = profile::json;

constexpr char kStyleKey[] = "nAudioStyle";
constexpr char kChannels[kLevelCount] = {'R', 'G', 'B'};

// Name keys count from 1: preset 0 is "nStyleName1".
std::string NameKey(int preset) {
    return "nStyleName" + std::to_string(preset + 1);
}

std::string LevelKey(int channel, int preset) {
    // Level keys use the channel letter and a 0-based preset: channel 1 of preset 2 is "nStyleG2".
    return std::string("nStyle") + kChannels[channel] + std::to_string(preset);
}

}  // namespace

std::wstring AudioStyleSet::DefaultName(int preset) {
    static const wchar_t* const kNames[kPresetCount] = {L"第一组", L"第二组", L"第三组", L"第四组"};
    return preset >= 0 && preset < kPresetCount ? kNames[preset] : std::wstring();
}

AudioStyleSet AudioStyleSet::FromJson(const Json::Value& info) {
    AudioStyleSet set;
    const int64_t style = json::Int(json::Member(info, kStyleKey));
    // An out-of-range preset index, for example 7 or -1, falls back to preset 0.
    set.style = style >= 0 && style < kPresetCount ? static_cast<int>(style) : 0;
    for (int p = 0; p < kPresetCount; ++p) {
        set.names[size_t(p)] =
            profile::Utf8ToWide(json::String(json::Member(info, NameKey(p).c_str())));
        for (int c = 0; c < kLevelCount; ++c) {
            const int64_t level = json::Int(json::Member(info, LevelKey(c, p).c_str()));
            // A level of 12 reads as 9 and -3 as 0.
            set.levels[size_t(p)][size_t(c)] =
                static_cast<int>(std::clamp<int64_t>(level, 0, kMaxLevel));
        }
    }
    return set;
}

Json::Value AudioStyleSet::ToJson() const {
    // Every preset is written, names as UTF-8, so a file read back gives the same set.
    Json::Value info(Json::objectValue);
    info[kStyleKey] = style;
    for (int p = 0; p < kPresetCount; ++p) {
        info[NameKey(p)] = profile::WideToUtf8(names[size_t(p)]);
        for (int c = 0; c < kLevelCount; ++c) {
            info[LevelKey(c, p)] = levels[size_t(p)][size_t(c)];
        }
    }
    return info;
}

void AudioStyleSet::SetName(int preset, const std::wstring& name) {
    // An out-of-range preset index is ignored.
    if (preset < 0 || preset >= kPresetCount) {
        return;
    }
    names[size_t(preset)] = name.empty() ? DefaultName(preset) : name;
}

PresetFrame AudioStyleSet::MakePresetFrame() const {
    PresetFrame frame{};
    // The style is clamped, so a value of 5 set in memory uses preset 3.
    const auto& current = levels[size_t(std::clamp(style, 0, kPresetCount - 1))];
    frame[0] = current[0];
    frame[1] = current[1] == 0 ? 1 : current[1];
    frame[2] = current[2];
    return frame;
}

}  // namespace q840::audio

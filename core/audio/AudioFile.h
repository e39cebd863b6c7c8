#pragma once

// The audio settings file "AudioFile.json": an object whose "Device" member holds
// "AudioLightInfo" (the audio style presets). The user's working copy lies in the per-user data
// folder; the factory copy of the same name in the program's DefaultData folder.

#include <filesystem>

#include "core/audio/AudioStyleSet.h"

namespace q840::audio {

inline constexpr char kAudioFileName[] = "AudioFile.json";

struct AudioFileLoad {
    AudioStyleSet styles;
    bool workingCopyMade = false;  // the factory copy was written as the working copy
};

// Reads the working copy's "Device"; when it has none, the factory copy is read, written to the
// working path as it is, and its "Device" taken. A working copy that exists but cannot be read
// (permissions, I/O) is left alone: the factory values are used this time without replacing it.
// Without "AudioLightInfo" the presets are zero levels, preset 0 and empty names.
AudioFileLoad LoadAudioFile(const std::filesystem::path& workingFile,
                            const std::filesystem::path& factoryFile);

// Stores the presets as "Device"."AudioLightInfo" of the working copy: the file is read, its
// "Device" member replaced and the whole written back, so whatever else it holds stays. False
// when the file exists but cannot be read (nothing is written then) or the write failed.
bool StoreAudioFile(const std::filesystem::path& workingFile, const AudioStyleSet& styles);

}  // namespace q840::audio

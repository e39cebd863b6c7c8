// Fuzz target: hostile copy data as the recorder's frames. The input is cut into messages (a
// kind byte, a 16-bit length, that many bytes), each handed to the program's audio frame
// handling with a keyboard page attached. Nothing may crash or read past a message; the band
// values stay between 0 and the largest 32-bit value, and the page gets an output on every third
// level frame.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/audio/AudioFrames.h"

using namespace q840::audio;

namespace {

struct CheckingSink : IAudioFrameSink {
    int outputs = 0;
    void SetAudioLevels(const int32_t* levels, int count) override {
        if (count != kLevelFrameValues) {
            std::abort();
        }
        for (int i = 0; i < count; ++i) {
            if (levels[i] < 0 || (i >= kBandCount && levels[i] != 0)) {
                std::abort();
            }
        }
        ++outputs;
    }
    void SetAudioColours(const uint8_t*, int count) override {
        if (count != kColourBytesSent) {
            std::abort();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AudioFrames frames;
    CheckingSink keyboard;
    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t kind = data[at] % 4;  // 0..3: level, colour and two others
        size_t length = size_t(data[at + 1]) | size_t(data[at + 2]) << 8;
        at += 3;
        length = std::min(length, size - at);
        // A copy of exactly the message, so that a read past it is caught by the sanitizer.
        std::vector<uint8_t> message(data + at, data + at + length);
        frames.Take(kind, message.empty() ? nullptr : message.data(), message.size(), &keyboard);
        at += length;
        for (int j = 0; j < kBandCount; ++j) {
            if (frames.Analysis().Means()[size_t(j)] < 0 ||
                frames.Analysis().Spreads()[size_t(j)] < 0) {
                std::abort();
            }
        }
    }
    if (keyboard.outputs != frames.LevelFrames() / 3) {
        std::abort();
    }
    return 0;
}

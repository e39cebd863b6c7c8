#pragma once

// The band analysis of the audio light: the recorder sends level frames (500 signed 32-bit
// values, little-endian, 2000 bytes); each frame's change against the previous one is summed into
// 25 bands whose running means go to the keyboard page every third frame.
//
// The frames come from another process, so any bytes may arrive: a frame never reads past the
// bytes that came, and the arithmetic is done in 64 bits and saturates, so that huge values give
// the largest band value rather than wrapping to small or negative ones.

#include <array>
#include <cstddef>
#include <cstdint>

namespace q840::audio {

inline constexpr int kLevelFrameValues = 500;
inline constexpr size_t kLevelFrameBytes = kLevelFrameValues * sizeof(int32_t);
inline constexpr int kBandCount = 25;
// The band output travels in a buffer of a level frame's size, the bands first, the rest 0.
using BandOutput = std::array<int32_t, kLevelFrameValues>;
// A colour frame: at most 24 bytes are kept, the first 6 go to the keyboard page.
inline constexpr size_t kColourFrameBytes = 24;
inline constexpr int kColourBytesSent = 6;

// What a page that lights itself from the music takes (the keyboard page). The main window hands
// these to the first keyboard page; the mouse page has none.
class IAudioFrameSink {
public:
    virtual ~IAudioFrameSink() = default;
    // The band output: `count` (500) values, the 25 band means first.
    virtual void SetAudioLevels(const int32_t* levels, int count) = 0;
    // The first bytes of a colour frame (`count` 6).
    virtual void SetAudioColours(const uint8_t* bytes, int count) = 0;
};

class BandAnalysis {
public:
    // A level frame as it arrived: at most 2000 bytes are taken; a shorter frame fills the start
    // of the frame buffer and leaves the rest as the previous frame had it. Then the analysis
    // runs. True when this frame completes a band output (every third frame): Output() has it.
    bool TakeLevelFrame(const void* data, size_t size);

    // The analysis of the frame buffer as it is now (TakeLevelFrame runs it).
    bool Analyse();

    const std::array<int32_t, kBandCount>& Means() const { return m_mean; }
    const std::array<int32_t, kBandCount>& Spreads() const { return m_spread; }
    const std::array<int32_t, kLevelFrameValues>& Frame() const { return m_frame; }
    int Counter() const { return m_counter; }
    // The band means in the 500-value buffer the page takes.
    BandOutput Output() const;

private:
    std::array<int32_t, kLevelFrameValues> m_frame{};     // the frame being analysed
    std::array<int32_t, kLevelFrameValues> m_previous{};  // the frame before it
    std::array<int32_t, kBandCount> m_mean{};
    std::array<int32_t, kBandCount> m_spread{};  // carried from frame to frame, not sent
    int m_counter = 0;
};

// The integer square root (the largest r with r * r <= value).
uint64_t IntegerSquareRoot(uint64_t value);

}  // namespace q840::audio

#pragma once

// The program's handling of the recorder's copy data: level frames (kind 1) through the band
// analysis, whose output goes every third frame to the first keyboard page, and colour frames
// (kind 2), whose first bytes go to the same page. Without a keyboard page the frames are still
// analysed, and nothing is sent.

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/audio/BandAnalysis.h"

namespace q840::audio {

class AudioFrames {
public:
    // Copy data as it arrived; `sink` is the first keyboard page (null: none). Data of length 0
    // and other kinds are ignored. Returns the kind taken (1 or 2), or 0.
    int Take(uint64_t kind, const void* data, size_t size, IAudioFrameSink* sink);

    const BandAnalysis& Analysis() const { return m_analysis; }
    // Level frames analysed, band outputs handed to a page, colour frames taken.
    int LevelFrames() const { return m_levelFrames; }
    int OutputsSent() const { return m_outputsSent; }
    int ColourFrames() const { return m_colourFrames; }
    const std::array<uint8_t, kColourFrameBytes>& Colour() const { return m_colour; }

private:
    BandAnalysis m_analysis;
    std::array<uint8_t, kColourFrameBytes> m_colour{};
    int m_levelFrames = 0;
    int m_outputsSent = 0;
    int m_colourFrames = 0;
};

}  // namespace q840::audio

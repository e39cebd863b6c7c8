#pragma once

// Turns the desktop's sound into level frames: the channels of each sample are averaged to one,
// and every hop (a fiftieth of a second) the last 1024 samples, weighted by a Hann window, go
// through a Fourier transform whose first 500 magnitudes make one frame.
//
// Scale: a full-scale sine (peak 1.0) whose frequency sits on a bin's centre gives kFullScale in
// that bin (and half of it in each neighbour, the window's spread); magnitudes grow linearly
// with the amplitude and are cut at kFullScale * 4. Bin k's centre is k * rate / 1024 Hz.

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace q840::recorder {

inline constexpr int kFftSize = 1024;
inline constexpr int kFrameValues = 500;
inline constexpr int32_t kFullScale = 10000;
// Fifty frames a second: the band output (every third frame) then changes 16 times a second, a
// tone shows within about 60 ms, and the program takes a frame every 20 ms (at 100 a second the
// bus alone cost the program more than the lighting is worth).
inline constexpr int kFramesPerSecond = 50;

using LevelFrame = std::array<int32_t, kFrameValues>;

// The magnitudes of one block of kFftSize mono samples (oldest first).
class LevelSpectrum {
public:
    LevelSpectrum();
    LevelFrame Transform(const float* samples);

private:
    std::array<float, kFftSize> m_window{};
    std::array<std::complex<float>, kFftSize> m_twiddle{};
    std::array<uint16_t, kFftSize> m_reversed{};
    std::array<std::complex<float>, kFftSize> m_work{};
    float m_scale = 0;
};

// Collects interleaved float samples of any channel count and hands out a frame each hop.
class FrameAssembler {
public:
    // `rate` in Hz (the hop is rate / 50 samples), `channels` 1 to 32.
    FrameAssembler(unsigned rate, unsigned channels);
    // Takes `bytes` bytes of interleaved float samples (a trailing partial sample is kept for the
    // next call). Runs `frame` for every frame completed.
    void Take(const void* data, size_t bytes, const std::function<void(const LevelFrame&)>& frame);
    unsigned Hop() const { return m_hop; }
    // Forgets what came before (a new stream).
    void Reset();

private:
    void Push(const uint8_t* sample, const std::function<void(const LevelFrame&)>& frame);
    LevelFrame Current();

    unsigned m_channels;
    unsigned m_hop;
    std::array<float, kFftSize> m_ring{};  // the last kFftSize mono samples
    size_t m_at = 0;                       // where the next sample goes
    size_t m_pending = 0;                  // samples since the last frame
    std::vector<uint8_t> m_partial;        // bytes of a sample not yet whole
    std::array<float, kFftSize> m_block{};
    LevelSpectrum m_spectrum;
};

}  // namespace q840::recorder

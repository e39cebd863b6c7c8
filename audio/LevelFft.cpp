/*
 * FrameAssembler averages interleaved float samples to mono into a ring of kFftSize samples. Every
 * hop it copies the ring oldest first into LevelSpectrum, which applies a Hann window, runs an
 * in-place radix-2 FFT and scales the magnitudes into a frame. Frames reach the caller through the
 * callback, synchronously inside Take.
 */
#include "audio/LevelFft.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace q840::recorder {

// The Hann weights sum to 512, so m_scale is 20000 / 512, about 39.06. A peak-1 sine on a bin's
// centre gives |X| = 256, which comes out as 10000.
LevelSpectrum::LevelSpectrum() {
    const double pi = std::numbers::pi;
    double sum = 0;
    for (int i = 0; i < kFftSize; ++i) {
        m_window[size_t(i)] = float(0.5 - 0.5 * std::cos(2 * pi * i / kFftSize));
        sum += m_window[size_t(i)];
        m_twiddle[size_t(i)] = std::polar(1.0f, float(-2 * pi * i / kFftSize));
        int r = 0;
        // Reverses the low 10 bits of i (the loop runs for bit 1 to 512): 1 becomes 512, 3 becomes
        // 768.
        for (int bit = 1, v = i; bit < kFftSize; bit <<= 1, v >>= 1) {
            r = (r << 1) | (v & 1);
        }
        m_reversed[size_t(i)] = uint16_t(r);
    }
    // A sine of peak A on a bin gives |X| = A * sum / 2.
    m_scale = float(2.0 * kFullScale / sum);
}

LevelFrame LevelSpectrum::Transform(const float* samples) {
    for (int i = 0; i < kFftSize; ++i) {
        // Writing into bit-reversed positions lets the butterflies below run in natural order, in
        // place.
        m_work[m_reversed[size_t(i)]] = {samples[i] * m_window[size_t(i)], 0.0f};
    }
    for (int size = 2; size <= kFftSize; size <<= 1) {
        const int half = size / 2;
        // step picks every (kFftSize / size)-th twiddle: at size 4 the twiddles 0 and 256 are
        // used.
        const int step = kFftSize / size;
        for (int start = 0; start < kFftSize; start += size) {
            for (int k = 0; k < half; ++k) {
                const std::complex<float> t =
                    m_twiddle[size_t(k * step)] * m_work[size_t(start + k + half)];
                const std::complex<float> u = m_work[size_t(start + k)];
                m_work[size_t(start + k)] = u + t;
                m_work[size_t(start + k + half)] = u - t;
            }
        }
    }
    LevelFrame frame{};
    for (int k = 0; k < kFrameValues; ++k) {
        const float m = std::abs(m_work[size_t(k)]) * m_scale;
        // Magnitudes are cut to 0..40000 before rounding. Only the first 500 of the 512
        // non-redundant bins are kept.
        frame[size_t(k)] = int32_t(std::lround(std::clamp(m, 0.0f, float(kFullScale) * 4)));
    }
    return frame;
}

// At 48000 Hz the hop is 960 samples. A rate below 50 still gets a hop of 1, and channels are held
// to 1..32.
FrameAssembler::FrameAssembler(unsigned rate, unsigned channels)
    : m_channels(std::clamp(channels, 1u, 32u)), m_hop(std::max(1u, rate / kFramesPerSecond)) {}

void FrameAssembler::Reset() {
    m_ring.fill(0);
    m_at = 0;
    m_pending = 0;
    m_partial.clear();
}

void FrameAssembler::Push(const uint8_t* sample,
                          const std::function<void(const LevelFrame&)>& frame) {
    float sum = 0;
    for (unsigned c = 0; c < m_channels; ++c) {
        float v;
        // memcpy reads each float without relying on the byte pointer's alignment. NaN and
        // infinity count as 0, and other values are cut to -1..1 before the mean.
        std::memcpy(&v, sample + c * sizeof(float), sizeof(float));
        sum += std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
    }
    m_ring[m_at] = sum / float(m_channels);
    m_at = (m_at + 1) % kFftSize;
    if (++m_pending >= m_hop) {
        m_pending = 0;
        frame(Current());
    }
}

void FrameAssembler::Take(const void* data, size_t bytes,
                          const std::function<void(const LevelFrame&)>& frame) {
    const size_t sampleBytes = sizeof(float) * m_channels;
    const auto* p = static_cast<const uint8_t*>(data);
    // With 8-byte stereo samples, 13 bytes leave 5 in m_partial; the next call first takes 3 to
    // complete that sample.
    if (!m_partial.empty()) {
        const size_t need = std::min(sampleBytes - m_partial.size(), bytes);
        m_partial.insert(m_partial.end(), p, p + need);
        p += need;
        bytes -= need;
        if (m_partial.size() == sampleBytes) {
            Push(m_partial.data(), frame);
            m_partial.clear();
        }
    }
    for (; bytes >= sampleBytes; p += sampleBytes, bytes -= sampleBytes) {
        Push(p, frame);
    }
    m_partial.insert(m_partial.end(), p, p + bytes);
}

LevelFrame FrameAssembler::Current() {
    // Oldest first: the ring from the next write position round to the last one written.
    for (size_t i = 0; i < size_t(kFftSize); ++i) {
        m_block[i] = m_ring[(m_at + i) % kFftSize];
    }
    return m_spectrum.Transform(m_block.data());
}

}  // namespace q840::recorder

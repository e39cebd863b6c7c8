#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audio/LevelFft.h"

using namespace q840::recorder;

namespace {

// Interleaved samples of a sine of `peak` at `hz` on every channel (each channel scaled by
// `gains[c]`).
std::vector<float> Sine(double hz, double peak, unsigned rate, size_t frames,
                        const std::vector<float>& gains) {
    std::vector<float> out;
    for (size_t i = 0; i < frames; ++i) {
        const float v = float(peak * std::sin(2 * std::numbers::pi * hz * double(i) / rate));
        for (float g : gains) {
            out.push_back(v * g);
        }
    }
    return out;
}

}  // namespace

TEST(LevelSpectrum, FullScaleSineOnABinGivesTheFullScaleValueThere) {
    const unsigned rate = 48000;
    const int bin = 22;  // 1031.25 Hz
    LevelSpectrum spectrum;
    const std::vector<float> mono = Sine(bin * double(rate) / kFftSize, 1.0, rate, kFftSize, {1});
    const LevelFrame frame = spectrum.Transform(mono.data());
    EXPECT_NEAR(frame[bin], kFullScale, kFullScale / 100);
    EXPECT_NEAR(frame[bin - 1], kFullScale / 2, kFullScale / 100);  // the window's spread
    EXPECT_NEAR(frame[bin + 1], kFullScale / 2, kFullScale / 100);
    EXPECT_LT(frame[bin + 5], kFullScale / 1000);
    EXPECT_LT(frame[0], kFullScale / 1000);
    // Half the amplitude, half the value.
    const std::vector<float> half = Sine(bin * double(rate) / kFftSize, 0.5, rate, kFftSize, {1});
    EXPECT_NEAR(spectrum.Transform(half.data())[bin], kFullScale / 2, kFullScale / 100);
}

TEST(FrameAssembler, OneFrameEachFiftiethOfASecondFromTheChannelsAveraged) {
    const unsigned rate = 48000;
    FrameAssembler frames(rate, 2);
    EXPECT_EQ(frames.Hop(), 960u);
    // Left full, right silent: the mono average is half.
    const std::vector<float> stereo = Sine(22 * 48000.0 / kFftSize, 1.0, rate, 9600, {1, 0});
    std::vector<LevelFrame> got;
    // Fed in odd pieces that split samples between calls.
    const auto* bytes = reinterpret_cast<const uint8_t*>(stereo.data());
    const size_t total = stereo.size() * sizeof(float);
    for (size_t at = 0; at < total; at += 1001) {
        frames.Take(bytes + at, std::min<size_t>(1001, total - at),
                    [&](const LevelFrame& f) { got.push_back(f); });
    }
    ASSERT_EQ(got.size(), 10u);  // 9600 samples, 960 each
    EXPECT_NEAR(got.back()[22], kFullScale / 2, kFullScale / 100);
    // Samples that are no numbers or beyond full scale do not spoil the frame.
    frames.Reset();
    std::vector<float> wild(2 * 960, std::nanf(""));
    wild[1] = 1e30f;
    got.clear();
    frames.Take(wild.data(), wild.size() * sizeof(float),
                [&](const LevelFrame& f) { got.push_back(f); });
    ASSERT_EQ(got.size(), 1u);
    for (int32_t v : got[0]) {
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kFullScale * 4);
    }
}

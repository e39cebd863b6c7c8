#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "core/audio/AudioFrames.h"
#include "core/audio/BandAnalysis.h"

using namespace q840::audio;

namespace {

std::vector<uint8_t> Bytes(const std::vector<int32_t>& values) {
    std::vector<uint8_t> out(values.size() * 4);
    for (size_t i = 0; i < values.size(); ++i) {
        const uint32_t v = static_cast<uint32_t>(values[i]);
        out[i * 4] = uint8_t(v);
        out[i * 4 + 1] = uint8_t(v >> 8);
        out[i * 4 + 2] = uint8_t(v >> 16);
        out[i * 4 + 3] = uint8_t(v >> 24);
    }
    return out;
}

std::vector<uint8_t> Frame(int32_t value) {
    return Bytes(std::vector<int32_t>(kLevelFrameValues, value));
}

bool Take(BandAnalysis& analysis, const std::vector<uint8_t>& bytes) {
    return analysis.TakeLevelFrame(bytes.data(), bytes.size());
}

}  // namespace

TEST(BandAnalysis, MeansSumFourOfFiveChangesAndDecayByAQuarterOnIdenticalFrames) {
    BandAnalysis analysis;
    // Band j sums the changes of values 5j..5j+3; value 5j+4 and everything past 124 is left out.
    std::vector<int32_t> values(kLevelFrameValues, 0);
    for (int k = 0; k < 4; ++k) {
        values[size_t(5 * 2 + k)] = 100;  // band 2: 400 in all
    }
    values[4] = 1'000'000;    // the fifth of band 0
    values[125] = 1'000'000;  // past the last band
    Take(analysis, Bytes(values));
    EXPECT_EQ(analysis.Means()[2], 100);  // (0 + 400) / 4
    EXPECT_EQ(analysis.Means()[0], 0);
    EXPECT_EQ(analysis.Means()[24], 0);
    // The same frame again: no change, the mean falls by a quarter each time, to 0.
    const int32_t expected[] = {25, 6, 1, 0, 0};
    for (int32_t e : expected) {
        Take(analysis, Bytes(values));
        EXPECT_EQ(analysis.Means()[2], e);
    }
}

TEST(BandAnalysis, OutputOnEveryThirdFrameWithTheMeansFirstAndTheRestZero) {
    BandAnalysis analysis;
    std::vector<int> due;
    for (int n = 1; n <= 9; ++n) {
        if (Take(analysis, Frame(n % 2 ? 400 : 0))) {
            due.push_back(n);
        }
    }
    EXPECT_EQ(due, (std::vector<int>{3, 6, 9}));
    const BandOutput out = analysis.Output();
    for (int j = 0; j < kBandCount; ++j) {
        EXPECT_EQ(out[size_t(j)], analysis.Means()[size_t(j)]);
        EXPECT_GT(out[size_t(j)], 0);
    }
    for (size_t i = kBandCount; i < out.size(); ++i) {
        ASSERT_EQ(out[i], 0) << i;
    }
}

TEST(BandAnalysis, SpreadIsCarriedFromFrameToFrame) {
    BandAnalysis analysis;
    std::vector<int32_t> values(kLevelFrameValues, 0);
    values[0] = 40;  // band 0 changes 40, 0, 0, 0: mean 10, squares 900+100+100+100
    Take(analysis, Bytes(values));
    EXPECT_EQ(analysis.Spreads()[0], 20);  // sqrt(1200 / 3)
    Take(analysis, Bytes(values));         // no change: mean 2, squares 4 * 4 + 20
    EXPECT_EQ(analysis.Spreads()[0], 3);   // sqrt(36 / 3) = 3.46 cut to 3
}

TEST(BandAnalysis, ShortFramesKeepTheRestAndLongFramesAreCut) {
    BandAnalysis analysis;
    Take(analysis, Frame(7));
    // Six bytes: the first value whole and half of the second; the rest stays 7.
    const std::vector<uint8_t> shortFrame = {0x10, 0x00, 0x00, 0x00, 0x20, 0x00};
    analysis.TakeLevelFrame(shortFrame.data(), shortFrame.size());
    EXPECT_EQ(analysis.Frame()[0], 0x10);
    EXPECT_EQ(analysis.Frame()[1], 0x20);
    EXPECT_EQ(analysis.Frame()[2], 7);
    EXPECT_EQ(analysis.Frame()[499], 7);
    // A frame longer than 2000 bytes: only its first 2000 count.
    std::vector<uint8_t> longFrame = Frame(3);
    const std::vector<uint8_t> tail = Frame(99);
    longFrame.insert(longFrame.end(), tail.begin(), tail.end());
    analysis.TakeLevelFrame(longFrame.data(), longFrame.size());
    EXPECT_EQ(analysis.Frame()[499], 3);
    // Nothing at all (or no data) still counts as a frame, with the frame as it was.
    analysis.TakeLevelFrame(nullptr, 100);
    EXPECT_EQ(analysis.Frame()[0], 3);
}

TEST(BandAnalysis, HugeChangesSaturateInsteadOfWrapping) {
    // From the most negative to the most positive value and back: each change is 2^32 - 1,
    // which a 32-bit subtraction turns negative and the sums overflow.
    BandAnalysis analysis;
    const int32_t lo = std::numeric_limits<int32_t>::min();
    const int32_t hi = std::numeric_limits<int32_t>::max();
    for (int n = 0; n < 6; ++n) {
        Take(analysis, Frame(n % 2 ? hi : lo));
        for (int j = 0; j < kBandCount; ++j) {
            ASSERT_GE(analysis.Means()[size_t(j)], 0);
            ASSERT_GE(analysis.Spreads()[size_t(j)], 0);
        }
    }
    EXPECT_EQ(analysis.Means()[0], hi);
    // And it comes down again once the frames stop changing.
    for (int n = 0; n < 20; ++n) {
        Take(analysis, Frame(hi));
    }
    EXPECT_EQ(analysis.Means()[0], 0);
}

TEST(BandAnalysis, IntegerSquareRootIsExactAtTheEdges) {
    EXPECT_EQ(IntegerSquareRoot(0), 0u);
    EXPECT_EQ(IntegerSquareRoot(15), 3u);
    EXPECT_EQ(IntegerSquareRoot(16), 4u);
    EXPECT_EQ(IntegerSquareRoot(std::numeric_limits<uint64_t>::max()), 0xFFFFFFFFu);
    EXPECT_EQ(IntegerSquareRoot(0xFFFFFFFE00000001ull), 0xFFFFFFFFu);  // (2^32 - 1)^2
    EXPECT_EQ(IntegerSquareRoot(0xFFFFFFFE00000000ull), 0xFFFFFFFEu);
}

namespace {

struct RecordingSink : IAudioFrameSink {
    std::vector<std::vector<int32_t>> levels;
    std::vector<std::vector<uint8_t>> colours;
    void SetAudioLevels(const int32_t* v, int count) override { levels.emplace_back(v, v + count); }
    void SetAudioColours(const uint8_t* b, int count) override {
        colours.emplace_back(b, b + count);
    }
};

}  // namespace

TEST(AudioFrames, WithoutAKeyboardPageFramesAreAnalysedAndNothingIsSent) {
    AudioFrames frames;
    for (int n = 0; n < 6; ++n) {
        const std::vector<uint8_t> f = Frame(n * 100);
        EXPECT_EQ(frames.Take(1, f.data(), f.size(), nullptr), 1);
    }
    EXPECT_EQ(frames.LevelFrames(), 6);
    EXPECT_EQ(frames.OutputsSent(), 0);
    EXPECT_GT(frames.Analysis().Means()[0], 0);
    const uint8_t colour[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(frames.Take(2, colour, sizeof(colour), nullptr), 2);
    EXPECT_EQ(frames.ColourFrames(), 1);
}

TEST(AudioFrames, KeyboardPageGetsTheBandsAndTheColoursFirstBytes) {
    AudioFrames frames;
    RecordingSink keyboard;
    for (int n = 0; n < 6; ++n) {
        const std::vector<uint8_t> f = Frame(n * 100);
        frames.Take(1, f.data(), f.size(), &keyboard);
    }
    ASSERT_EQ(keyboard.levels.size(), 2u);
    EXPECT_EQ(keyboard.levels[1].size(), size_t(kLevelFrameValues));
    EXPECT_EQ(keyboard.levels[1][0], frames.Analysis().Means()[0]);
    // Colour frames: up to 24 bytes kept, 6 sent; a shorter one keeps the rest.
    std::vector<uint8_t> colour(30);
    for (size_t i = 0; i < colour.size(); ++i) {
        colour[i] = uint8_t(i + 1);
    }
    frames.Take(2, colour.data(), colour.size(), &keyboard);
    const uint8_t two[2] = {0xAA, 0xBB};
    frames.Take(2, two, sizeof(two), &keyboard);
    ASSERT_EQ(keyboard.colours.size(), 2u);
    EXPECT_EQ(keyboard.colours[1], (std::vector<uint8_t>{0xAA, 0xBB, 3, 4, 5, 6}));
    EXPECT_EQ(frames.Colour()[23], 24);
    // Empty data and other kinds change nothing.
    EXPECT_EQ(frames.Take(1, colour.data(), 0, &keyboard), 0);
    EXPECT_EQ(frames.Take(10, colour.data(), colour.size(), &keyboard), 0);
    EXPECT_EQ(frames.LevelFrames(), 6);
}

// The keyboard's renderers frame by frame on the key grid, the beat that starts ripples, and the
// light thread's pace: frames while something moves, no wake-up while nothing does.

#include "core/light/KeyboardRenderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <set>

#include "core/light/KeyboardLightThread.h"

namespace q840::light {
namespace {

constexpr size_t kColumnOfKey51 = 10;
constexpr size_t kRowOfKey51 = 2;

// The rows of a column lit at full fade (level = factor x 255 / 256).
std::vector<int> LitRows(const LedList& leds, size_t column, int factor) {
    std::vector<int> rows;
    for (size_t row = 0; row < kGridRows; ++row) {
        const uint8_t key = kKeyGrid[column][row];
        if (key < kKeyboardLeds && LedLevel(leds[key]) == factor * 255 / 256 &&
            (leds[key] & 0xFFFFFF) == (PackLed(Rgb{255, 0, 0}, 0) & 0xFFFFFF)) {
            rows.push_back(int(row));
        }
    }
    return rows;
}

KeyboardLightSettings Audio(int effect) {
    KeyboardLightSettings s;
    s.effect = effect;
    s.brightness = 4;
    s.audio.fgRed = 255;
    s.audio.bkBlue = 200;
    return s;
}

TEST(KeyGrid, HoldsEveryGridKeyOnceAndNothingOutsideTheLeds) {
    std::set<int> seen;
    for (const auto& column : kKeyGrid) {
        for (uint8_t key : column) {
            if (key == kGridEmpty) {
                continue;
            }
            EXPECT_LT(key, kKeyboardLeds);
            EXPECT_TRUE(seen.insert(key).second) << "key " << int(key) << " twice";
        }
    }
    EXPECT_EQ(kKeyGrid[kColumnOfKey51][kRowOfKey51], 51);
}

// Band level 0 lights nothing, 2000 five rows of six, louder or negative levels stay inside the
// grid; unlit keys fade and then show the background; the levels are consumed by the frame.
TEST(AudioSpectrum, ColumnsFollowTheBandsAndFadeToTheBackground) {
    EXPECT_EQ(SpectrumStartRow(0), 6);
    EXPECT_EQ(SpectrumStartRow(2000), 1);
    EXPECT_EQ(SpectrumStartRow(1000), 4);
    // Far beyond full scale and negative: clamped, never a row outside 0-6.
    EXPECT_EQ(SpectrumStartRow(INT32_MAX), 0);
    EXPECT_EQ(SpectrumStartRow(INT32_MIN), 6);
    EXPECT_EQ(SpectrumStartRow(-5000), 6);

    AudioInputs audio;
    audio.levels[0] = 2000;
    audio.levels[3] = INT32_MAX;
    audio.levels[5] = 1000;
    audio.levels[7] = -7;
    audio.levels[24] = 2000;  // bands 23 and 24 are not shown
    RendererState state;
    LedList leds{};
    const LedList none{};
    const KeyboardLightSettings s = Audio(kEffectAudioSpectrum);
    RenderFrame(s, state, leds, none, &audio);
    // Column 0 has no key in row 0: rows 1-5 lit.
    EXPECT_EQ(LitRows(leds, 0, 255), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(LitRows(leds, 3, 255), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(LitRows(leds, 5, 255), (std::vector<int>{4, 5}));
    EXPECT_TRUE(LitRows(leds, 7, 255).empty());
    EXPECT_TRUE(LitRows(leds, 1, 255).empty());
    for (const auto& level : audio.levels) {
        EXPECT_EQ(level.load(), 0) << "a frame consumes the levels";
    }
    // A quiet key shows the background at the brightness's level.
    const uint8_t quiet = kKeyGrid[1][3];
    EXPECT_EQ(leds[quiet], PackLed(Rgb{0, 0, 200}, 255));

    // Nothing new: the lit keys fade frame by frame, then show the background.
    const uint8_t key = kKeyGrid[3][0];
    int previous = 256;
    int frames = 0;
    while (LedLevel(leds[key]) < previous && (leds[key] & 0xFFFFFF) == 0xFF && frames < 50) {
        previous = LedLevel(leds[key]);
        RenderFrame(s, state, leds, none, &audio);
        ++frames;
    }
    EXPECT_GT(frames, 3);
    EXPECT_LT(frames, 50);
    EXPECT_EQ(leds[key], PackLed(Rgb{0, 0, 200}, 255));
    EXPECT_FALSE(AnyFading(state));
}

// With the multi-colour flag each column takes its own hue, ten wheel steps from the one before.
TEST(AudioSpectrum, MultiColourColumnsStepAlongTheWheel) {
    AudioInputs audio;
    for (auto& level : audio.levels) {
        level = 2000;
    }
    KeyboardLightSettings s = Audio(kEffectAudioSpectrum);
    s.audio.sevenColourFlags = 1;
    RendererState state;
    LedList leds{};
    RenderFrame(s, state, leds, LedList{}, &audio);
    for (size_t col = 0; col + 1 < kGridColumns; ++col) {
        const Rgb expected = kColourWheel[(state.hue + 10 * col) % kWheelSteps];
        EXPECT_EQ(leds[kKeyGrid[col][5]], PackLed(expected, 254)) << "column " << col;
    }
}

TEST(AudioBeat, LoudBandsStartARippleAtKey51OnTheThirdCall) {
    int32_t quiet[kAudioBands] = {};
    int32_t loud[kAudioBands];
    int32_t overdriven[kAudioBands];
    for (int i = 0; i < kAudioBands; ++i) {
        loud[i] = 2000;
        overdriven[i] = 2001 * 1000;
    }
    int32_t beat = 0;
    EXPECT_FALSE(AddBeat(quiet, kAudioBands, beat));
    EXPECT_EQ(beat, 0) << "silence adds nothing";
    EXPECT_FALSE(AddBeat(loud, kAudioBands, beat));
    EXPECT_EQ(beat, 25);
    EXPECT_FALSE(AddBeat(loud, kAudioBands, beat));
    EXPECT_TRUE(AddBeat(loud, kAudioBands, beat));
    EXPECT_EQ(beat, 0);
    // A level above full scale counts as a quiet band (500): 25 - 500 x 25 / 600 = 5.
    EXPECT_FALSE(AddBeat(overdriven, kAudioBands, beat));
    EXPECT_EQ(beat, 5);
    // Levels so loud that v x 600 leaves 32 bits count the same, without overflow.
    for (auto& v : overdriven) {
        v = INT32_MAX;
    }
    EXPECT_FALSE(AddBeat(overdriven, kAudioBands, beat));
    EXPECT_EQ(beat, 10);

    // Through the thread's input: audio mode 2 takes the levels for the beat.
    KeyboardLightThread::ResetBeatAccumulator();
    KeyboardLightThread engine;
    KeyboardLightSettings s = Audio(kEffectAudioSpectrum);
    s.audio.audioMode = 2;
    engine.SetSettings(s);
    int32_t output[500] = {};
    std::fill(output, output + kAudioBands, 2000);
    engine.SetAudioLevels(output, 500);
    engine.SetAudioLevels(output, 500);
    EXPECT_EQ(KeyboardLightThread::BeatAccumulator(), 50);
    engine.SetAudioLevels(output, 500);
    EXPECT_EQ(KeyboardLightThread::BeatAccumulator(), 0);
    engine.RenderOnce();
    // The ripple starts at key 51 and spreads to its neighbours on the next frame.
    EXPECT_EQ(LedLevel(engine.Leds()[51]), 254);
    engine.RenderOnce();
    EXPECT_EQ(LedLevel(engine.Leds()[kKeyGrid[kColumnOfKey51 + 1][kRowOfKey51]]), 254);
    EXPECT_EQ(LedLevel(engine.Leds()[kKeyGrid[kColumnOfKey51 - 1][kRowOfKey51]]), 254);
}

TEST(KeyboardRenderers, BreathingStaticCustomAndAudioColour) {
    const LedList none{};
    RendererState state;
    LedList leds{};
    KeyboardLightSettings s;
    s.effect = kEffectBreathing;
    s.brightness = 3;  // factor 175
    s.colour = {10, 20, 30};
    for (int frame = 1; frame <= kBreathSteps + 1; ++frame) {
        RenderFrame(s, state, leds, none, nullptr);
        const int phase = frame % kBreathSteps;
        ASSERT_EQ(leds[0], PackLed(s.colour, uint8_t(kBreathCurve[size_t(phase)] * 175 / 256)))
            << "frame " << frame;
    }
    s.multiColour = true;
    RenderFrame(s, state, leds, none, nullptr);
    for (size_t col = 0; col < kGridColumns; ++col) {
        EXPECT_EQ(leds[kKeyGrid[col][3]] & 0xFFFFFF,
                  PackLed(kColourWheel[(7 * col) % kWheelSteps], 0));
    }

    s.effect = kEffectStatic;
    s.multiColour = false;
    ResetLightEffect(state);
    RenderFrame(s, state, leds, none, nullptr);
    for (uint32_t v : leds) {
        ASSERT_EQ(v, PackLed(s.colour, 175));
    }
    s.multiColour = true;
    RenderFrame(s, state, leds, none, nullptr);
    std::set<uint32_t> hues;
    for (const auto& column : kKeyGrid) {
        for (uint8_t key : column) {
            if (key < kKeyboardLeds) {
                hues.insert(leds[key] & 0xFFFFFF);
            }
        }
    }
    EXPECT_EQ(hues.size(), 12u) << "twelve bands of fixed hues";

    // Custom colours keep their colour at the brightness's level, whatever level they carry.
    LedList custom{};
    for (size_t i = 0; i < custom.size(); ++i) {
        custom[i] = PackLed(uint8_t(i), 1, 2, 7);
    }
    s.effect = kEffectCustom;
    RenderFrame(s, state, leds, custom, nullptr);
    EXPECT_EQ(leds[169], PackLed(169, 1, 2, 175));

    AudioInputs audio;
    const uint8_t colour[6] = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i) {
        audio.colours[size_t(i)] = colour[i];
    }
    s.effect = kEffectAudioColour;
    RenderFrame(s, state, leds, none, &audio);
    EXPECT_EQ(leds[42], PackLed(1, 2, 3, 175));

    s.effect = kEffectOff;
    RenderFrame(s, state, leds, none, nullptr);
    EXPECT_EQ(leds[42], 0u);
}

TEST(KeyboardRenderers, IntervalsBySpeed) {
    EXPECT_EQ(EffectInterval(1, 0), 5);
    EXPECT_EQ(EffectInterval(1, 4), 1);
    EXPECT_EQ(EffectInterval(16, 0), 4);
    EXPECT_EQ(EffectInterval(18, 4), 4);
    EXPECT_EQ(EffectInterval(29, 0), 2);
    EXPECT_EQ(EffectInterval(30, 0), 1);
    EXPECT_EQ(EffectInterval(30, 3), 0);
    EXPECT_EQ(EffectInterval(0, 2), -1);
    EXPECT_EQ(EffectInterval(19, 2), -1);
    EXPECT_EQ(EffectInterval(31, 2), -1);
    EXPECT_EQ(EffectInterval(3, 99), 1) << "a speed out of range is clamped";
}

// Waits on the frame observer's count (the thread calls it after each frame).
class FrameWaiter {
public:
    void Count() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_frames;
        m_cv.notify_all();
    }
    bool WaitFor(uint64_t frames, int ms) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::milliseconds(ms),
                             [&] { return m_frames >= frames; });
    }
    uint64_t Frames() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    uint64_t m_frames = 0;
};

// A steady effect costs one frame and no wake-up until something changes; the music's spectrum
// renders while band outputs arrive and keys fade, then sleeps again.
TEST(KeyboardLightThread, WakesOnlyForAVisibleChange) {
    KeyboardLightThread engine;
    FrameWaiter frames;
    engine.SetFrameObserver([&] { frames.Count(); });
    KeyboardLightSettings s;
    s.effect = kEffectStatic;
    engine.SetSettings(s);
    engine.Start();
    ASSERT_TRUE(frames.WaitFor(1, 2000));
    // Nothing changes: the next frame never comes (the wait is the bound, not a sleep).
    EXPECT_FALSE(frames.WaitFor(2, 150));
    EXPECT_EQ(engine.Wakeups(), 0u);
    s.colour = {1, 2, 3};
    engine.SetSettings(s);
    ASSERT_TRUE(frames.WaitFor(2, 2000));
    EXPECT_EQ(engine.Leds()[0], PackLed(Rgb{1, 2, 3}, 255));

    engine.SetSettings(Audio(kEffectAudioSpectrum));
    int32_t output[500] = {};
    std::fill(output, output + kAudioBands, 2000);
    const uint64_t before = frames.Frames();
    engine.SetAudioLevels(output, 500);
    // The lit keys fade over several frames at the effect's pace, then the thread sleeps.
    ASSERT_TRUE(frames.WaitFor(before + 6, 2000));
    uint64_t settled = 0;
    do {
        settled = frames.Frames();
    } while (frames.WaitFor(settled + 1, 100));
    const uint64_t wakeups = engine.Wakeups();
    EXPECT_FALSE(frames.WaitFor(settled + 1, 100));
    EXPECT_EQ(engine.Wakeups(), wakeups);
    engine.Stop();
    EXPECT_FALSE(engine.IsRunning());
}

}  // namespace
}  // namespace q840::light

// The preview engine on its own: the frames its renderers leave in the LED colour array, the
// custom effect's steps, and its thread's dealings with the page that hosts it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "pages/PreviewEngine.h"
#include "tests/support/WaitFor.h"

namespace q840::pages {
namespace {

using q840::test::WaitFor;

struct Host : IPreviewHost {
    bool IsPreviewWanted() const override { return wanted.load(); }
    bool MayRenderPreviewFrame() const override { return mayRender.load(); }
    void RenderPreviewFrame(int effect) override {
        lastEffect.store(effect);
        ++frames;
    }
    bool IsPreviewAnimating(int /*effect*/) const override { return animating.load(); }
    void OnPreviewFrames() override { ++pushes; }
    int PreviewRefreshMs() const override { return PreviewEngine::kRefreshMs; }
    std::atomic<bool> wanted{false};
    std::atomic<bool> mayRender{true};
    std::atomic<bool> animating{true};
    std::atomic<int> lastEffect{-1};
    std::atomic<int> frames{0};
    std::atomic<int> pushes{0};
};

profile::LightSetting Light(uint8_t effect, uint8_t brightness, Rgb colour) {
    profile::LightSetting s;
    s.effect = effect;
    s.brightness = brightness;
    s.speed = 4;
    s.red = colour.r;
    s.green = colour.g;
    s.blue = colour.b;
    return s;
}

TEST(PreviewEngineFrames, RenderersFillOnlyTheDevicesLeds) {
    Host host;
    PreviewEngine engine(host);
    engine.SetLedCount(300);
    EXPECT_EQ(PreviewEngine::kMaxLeds, engine.GetLedCount());
    engine.SetLedCount(3);
    engine.SetLedColour(3, 0x12345678u);  // beyond the device's LEDs: ignored
    EXPECT_EQ(0u, engine.GetLedColour(3));

    engine.SetLightSettings(Light(0, 2, {10, 20, 30}));
    ASSERT_TRUE(engine.RenderBaseEffect(0, engine.CurrentFrameParams()));
    for (int led = 0; led < 3; ++led) {
        EXPECT_EQ(PackLed(10, 20, 30, uint8_t(BrightnessFactor(2))), engine.GetLedColour(led));
    }
    // Codes the base has no renderer for are the page's to draw.
    EXPECT_FALSE(engine.RenderBaseEffect(2, engine.CurrentFrameParams()));
    ASSERT_TRUE(engine.RenderBaseEffect(10, engine.CurrentFrameParams()));
    EXPECT_EQ(0u, engine.GetLedColour(0));
}

TEST(PreviewEngineFrames, CustomStepsPlayInTurnForTheirTime) {
    Host host;
    PreviewEngine engine(host);
    engine.SetLedCount(2);
    profile::LightEffectStep lit;
    lit.mode = 0;
    lit.brightness = 4;
    lit.speed = 4;  // 7 ms frames
    lit.red = 255;
    lit.time = 14;  // two frames
    lit.repetitions = 1;
    profile::LightEffectStep unknown = lit;
    unknown.mode = 42;
    unknown.time = 7;
    const std::vector<profile::LightEffectStep> steps = {lit, unknown};

    std::vector<int> asked;
    auto render = [&](int effect, const PreviewEngine::FrameParams& p) {
        asked.push_back(effect);
        return engine.RenderBaseEffect(effect, p);
    };
    const uint32_t red = PackLed(255, 0, 0, 255);
    engine.RenderCustomEffect(steps, render);
    EXPECT_EQ(red, engine.GetLedColour(1));
    engine.RenderCustomEffect(steps, render);
    engine.RenderCustomEffect(steps, render);  // the unknown step: dark for its time
    EXPECT_EQ(0u, engine.GetLedColour(1));
    engine.RenderCustomEffect(steps, render);  // and round again
    EXPECT_EQ(red, engine.GetLedColour(0));
    EXPECT_EQ((std::vector<int>{0, 0, 42, 0}), asked);

    engine.RenderCustomEffect({}, render);
    EXPECT_EQ(0u, engine.GetLedColour(0)) << "no steps: off";
}

// The thread is woken only for work: no frame wanted, a frame that would not change, or colours
// the synchronised lighting draws leave it asleep until something changes.
TEST(PreviewEngineThread, RendersOnlyWhileWantedAndAllowedAndSleepsOtherwise) {
    Host host;
    PreviewEngine engine(host);
    engine.SetLightSettings(Light(6, 4, {1, 2, 3}));  // speed 4: a frame every 7 ms
    engine.Start();
    ASSERT_TRUE(WaitFor([&] { return engine.Passes() >= 1; }));
    const uint64_t asleep = engine.Wakeups();
    EXPECT_FALSE(WaitFor([&] { return engine.Wakeups() > asleep; }, 250))
        << "nobody wants a frame: asleep until poked";
    EXPECT_EQ(0, host.frames.load());

    host.wanted.store(true);
    const auto wanted = std::chrono::steady_clock::now();
    engine.Poke();
    ASSERT_TRUE(WaitFor([&] { return host.frames.load() >= 20; }, 5000));
    const auto elapsed = std::chrono::steady_clock::now() - wanted;
    EXPECT_EQ(6, host.lastEffect.load());
    // The frames of one refresh are drawn together and shown once, at the effect's own pace:
    // never faster than one frame per interval, and far fewer pushes (and wake-ups) than frames.
    EXPECT_LE(host.frames.load(), 1 + elapsed / std::chrono::milliseconds(7) + 1);
    EXPECT_LT(host.pushes.load() * 2, host.frames.load());
    EXPECT_LT(engine.Wakeups() - asleep, uint64_t(host.frames.load()));

    host.mayRender.store(false);
    engine.Poke();
    // A frame begun before the change is drawn; then the thread sleeps, the synchronised
    // lighting owning the colours.
    const uint64_t passesAtChange = engine.Passes();
    ASSERT_TRUE(WaitFor([&] { return engine.Passes() > passesAtChange; }));
    const int frozen = host.frames.load();
    const uint64_t passesAtFrozen = engine.Passes();
    EXPECT_FALSE(WaitFor([&] { return engine.Passes() > passesAtFrozen + 1; }, 250));
    EXPECT_EQ(frozen, host.frames.load()) << "the synchronised lighting owns the colours";

    host.mayRender.store(true);
    engine.Poke();
    ASSERT_TRUE(WaitFor([&] { return host.frames.load() > frozen; }));

    // Stopping a sleeping thread is immediate.
    host.wanted.store(false);
    const uint64_t passesWanted = engine.Passes();
    engine.Poke();
    ASSERT_TRUE(WaitFor([&] { return engine.Passes() > passesWanted; }));
    const auto stopping = std::chrono::steady_clock::now();
    engine.Stop();
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::milliseconds(500));
}

TEST(PreviewEngineThread, AFrameThatWouldNotChangeIsDrawnOnceUntilTheEffectChanges) {
    Host host;
    host.wanted.store(true);
    host.animating.store(false);  // a steady colour
    PreviewEngine engine(host);
    engine.SetLightSettings(Light(0, 4, {1, 2, 3}));
    engine.Start();
    ASSERT_TRUE(WaitFor([&] { return host.pushes.load() == 1; }));
    EXPECT_FALSE(WaitFor([&] { return host.frames.load() > 1; }, 250)) << "drawn once";
    EXPECT_EQ(1, host.pushes.load());

    // A new colour is drawn at once, again once.
    engine.SetLightSettings(Light(0, 4, {9, 9, 9}));
    ASSERT_TRUE(WaitFor([&] { return host.frames.load() == 2 && host.pushes.load() == 2; }));
    // A reactive key press or an effect that moves wakes it as well.
    host.animating.store(true);
    engine.StartLedRise(0);
    ASSERT_TRUE(WaitFor([&] { return host.frames.load() >= 6; }));
    engine.Stop();
}

}  // namespace
}  // namespace q840::pages

/*
 * Runs a page's light preview: a worker thread asks its host whether a frame is wanted, renders
 * every frame due at the effect's own interval in one wake per host refresh, lets the host show
 * and send them, and sleeps until poked when nothing moves. The renderers write packed colours
 * into the atomic LED array and keep their phase, hue, blink and custom step in members. The
 * settings sit behind their own mutex, per-LED fade and pattern state behind the LED lock, and the
 * per-LED records behind the LED list lock.
 */
#include "pages/PreviewEngine.h"

#include <algorithm>
#include <chrono>

#include "core/base/DebugLine.h"

namespace q840::pages {

namespace {

// From 0 a rise reaches exactly 255 after 17 steps (17 × 15), and a fall from 255 takes 17 steps
// back to 0.
constexpr int kFadeStep = 15;

enum FadeState : uint8_t { kFadeIdle = 0, kFadeRising = 1, kFadeFalling = 2 };

bool IsLed(int led) {
    return led >= 0 && led < PreviewEngine::kMaxLeds;
}

}  // namespace

PreviewEngine::PreviewEngine(IPreviewHost& host) : m_host(host) {}

PreviewEngine::~PreviewEngine() {
    Stop();
}

// --- thread -------------------------------------------------------------------------------------

void PreviewEngine::Start() {
    // Stopping first means a second Start replaces the running thread instead of adding one, and
    // the counters count from the new thread.
    Stop();
    m_wakeups.store(0);
    m_passes.store(0);
    m_thread.Start([this](const StopEvent& stop) { Body(stop); }, "q840-preview");
}

void PreviewEngine::Stop() {
    if (!m_thread.IsRunning()) {
        m_thread.Stop(0);
        return;
    }
    DebugThreadStopResult(m_thread.Stop(kStopWaitMs));
}

void PreviewEngine::Body(const StopEvent& stop) {
    using Clock = StopEvent::Clock;
    using Result = StopEvent::WaitResult;
    bool restart = true;     // the next frame is due at once, and the count starts from it
    Clock::time_point last;  // when the last rendered frame was due
    for (;;) {
        m_wakeups.fetch_add(1, std::memory_order_relaxed);
        // While no frame is wanted, the pass is counted and the thread sleeps until poked; the
        // next wanted frame is then rendered at once.
        if (!m_host.IsPreviewWanted()) {
            m_passes.fetch_add(1);
            if (stop.WaitForWork() == Result::Stopped) {
                break;
            }
            restart = true;
            continue;
        }
        const profile::LightSetting settings = GetLightSettings();
        // Example: an interval of 20 ms and a host refresh of 33 ms give (33 + 19) / 20 = 2, so
        // refresh is 40 ms and each wake renders two frames.
        const auto interval = std::chrono::milliseconds(FrameIntervalMs(settings.speed));
        // One wake per refresh at most: a whole number of frames, so wakes keep to the frames'
        // own times.
        const auto refresh =
            interval * std::max<int64_t>(1, (m_host.PreviewRefreshMs() + interval.count() - 1) /
                                                interval.count());
        if (!restart) {
            // Sleep until the frames of the next refresh are due rather than polling every
            // millisecond. A poke meanwhile looks again (a setting may have changed) and keeps
            // the pace.
            const Result woke = stop.WaitForWork(last + refresh);
            if (woke == Result::Stopped) {
                break;
            }
            // A poke ends the wait early and the loop starts over with fresh settings; last is not
            // moved, so the frame times keep their pace.
            if (woke == Result::Woken) {
                continue;
            }
        }
        // Every frame due by now, at the effect's own interval, so it keeps its pace. After a
        // stall (suspend, a loaded machine) one frame, and the count starts again.
        const auto now = Clock::now();
        int64_t frames = 1;
        // With interval 20 ms and refresh 40 ms, waking 45 ms after last renders 2 frames and
        // moves last on by 40 ms, keeping the 5 ms rest for the next wake. At 80 ms or more
        // behind, one frame is rendered and last restarts from now.
        if (restart || now - last >= 2 * refresh) {
            last = now;
        } else {
            frames = std::max<int64_t>(1, (now - last) / interval);
            last += frames * interval;
        }
        restart = false;
        bool rendered = false;
        // The host may take the colours back between frames, which ends the catch-up early;
        // OnPreviewFrames follows only if a frame was drawn.
        for (int64_t i = 0; i < frames && m_host.MayRenderPreviewFrame(); ++i) {
            m_host.RenderPreviewFrame(settings.effect);
            rendered = true;
        }
        if (rendered) {
            m_host.OnPreviewFrames();
        }
        // Called after every wanted pass, even one that drew nothing, so colours written by the
        // synchronised lighting still reach the device.
        m_host.DriveDevice();
        m_passes.fetch_add(1);
        if (!rendered || !m_host.IsPreviewAnimating(settings.effect)) {
            // Nothing moves until something changes.
            if (stop.WaitForWork() == Result::Stopped) {
                break;
            }
            restart = true;
        }
    }
    DebugLine("MS灯光线程设定退出");
}

// --- LEDs and settings --------------------------------------------------------------------------

void PreviewEngine::SetLedCount(int count) {
    // Colours of LEDs beyond the count stay in the array but are neither read, set nor filled.
    m_ledCount.store(std::clamp(count, 0, kMaxLeds));
}

void PreviewEngine::SetLedColour(int index, uint32_t value) {
    if (index < 0 || index >= m_ledCount.load()) {
        return;
    }
    // Each colour is one atomic word, so a reader on another thread sees the old value or the new
    // one, never a mix.
    m_ledColours[size_t(index)].store(value, std::memory_order_relaxed);
}

uint32_t PreviewEngine::GetLedColour(int index) const {
    if (index < 0 || index >= m_ledCount.load()) {
        return 0;
    }
    return m_ledColours[size_t(index)].load(std::memory_order_relaxed);
}

void PreviewEngine::FillAll(uint32_t value) {
    const int count = m_ledCount.load();
    for (int i = 0; i < count; ++i) {
        m_ledColours[size_t(i)].store(value, std::memory_order_relaxed);
    }
}

void PreviewEngine::SetLightSettings(const profile::LightSetting& settings) {
    {
        // The lock is released before the poke, so the woken thread can take it at once to read
        // the new settings.
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        m_settings = settings;
    }
    Poke();
}

profile::LightSetting PreviewEngine::GetLightSettings() const {
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_settings;
}

PreviewEngine::FrameParams PreviewEngine::CurrentFrameParams() const {
    const profile::LightSetting s = GetLightSettings();
    FrameParams p;
    p.brightness = s.brightness;
    p.speed = s.speed;
    p.direction = s.direction;
    p.multiColour = s.multiColour != 0;
    p.colour = {s.red, s.green, s.blue};
    return p;
}

// --- renderers ----------------------------------------------------------------------------------

void PreviewEngine::DoStatic(const FrameParams& p) {
    FillAll(PackLed(p.colour, uint8_t(BrightnessFactor(p.brightness))));
}

void PreviewEngine::DoBreathing(const FrameParams& p, bool fourColours) {
    // One breath is one pass over the curve; the colour moves on when a breath ends.
    bool breathEnded = false;
    // A non-zero direction walks the curve forward, and a breath ends when the phase wraps to 0;
    // otherwise it walks backwards and ends on the wrap to kBreathSteps - 1.
    if (p.direction != 0) {
        m_breathPhase = (m_breathPhase + 1) % kBreathSteps;
        breathEnded = m_breathPhase == 0;
    } else {
        m_breathPhase = (m_breathPhase + kBreathSteps - 1) % kBreathSteps;
        breathEnded = m_breathPhase == kBreathSteps - 1;
    }
    Rgb colour = p.colour;
    if (fourColours) {
        if (breathEnded) {
            m_fixedColourIndex = (m_fixedColourIndex + 1) % kFixedColourCount;
        }
        colour = kFixedColours[m_fixedColourIndex % kFixedColourCount];
    } else if (p.multiColour) {
        if (breathEnded) {
            m_hue = (m_hue + kHueStepPerCycle) % kWheelSteps;
        }
        colour = kColourWheel[m_hue % kWheelSteps];
    }
    // The brightness factor is scaled by the curve value out of 256: a factor of 200 at a curve
    // value of 128 gives level 100.
    const int level = BrightnessFactor(p.brightness) * kBreathCurve[m_breathPhase] / 256;
    FillAll(PackLed(colour, uint8_t(level)));
}

void PreviewEngine::DoSpectrum(const FrameParams& p) {
    // Adding kWheelSteps before stepping back keeps the hue index from going negative.
    m_hue = p.direction != 0 ? (m_hue + 1) % kWheelSteps : (m_hue + kWheelSteps - 1) % kWheelSteps;
    FillAll(PackLed(kColourWheel[m_hue], uint8_t(BrightnessFactor(p.brightness))));
}

void PreviewEngine::DoBlink(const FrameParams& p, bool fourColours) {
    // With a 20 ms interval and a 100 ms period, the light toggles on every fifth frame; the
    // colour moves on only when it turns on.
    m_blinkElapsedMs += FrameIntervalMs(p.speed);
    if (m_blinkElapsedMs >= BlinkPeriodMs(p.speed)) {
        m_blinkElapsedMs = 0;
        m_blinkOn = !m_blinkOn;
        if (m_blinkOn) {
            // Each new flash takes the next colour.
            if (fourColours) {
                m_fixedColourIndex = (m_fixedColourIndex + 1) % kFixedColourCount;
            } else if (p.multiColour) {
                m_hue = (m_hue + kHueStepPerCycle) % kWheelSteps;
            }
        }
    }
    if (!m_blinkOn) {
        FillAll(0);
        return;
    }
    Rgb colour = p.colour;
    if (fourColours) {
        colour = kFixedColours[m_fixedColourIndex % kFixedColourCount];
    } else if (p.multiColour) {
        colour = kColourWheel[m_hue % kWheelSteps];
    }
    FillAll(PackLed(colour, uint8_t(BrightnessFactor(p.brightness))));
}

// Any other code returns false and leaves the colours untouched, so the caller chooses what to
// show.
bool PreviewEngine::RenderBaseEffect(int effect, const FrameParams& p) {
    switch (effect) {
        case 0:
            DoStatic(p);
            return true;
        case 1:
            DoBreathing(p, false);
            return true;
        case 3:
            DoSpectrum(p);
            return true;
        case 5:
            DoBreathing(p, true);
            return true;
        case 6:
            DoBlink(p, false);
            return true;
        case 8:
            DoBlink(p, true);
            return true;
        case 10:
            FillAll(0);
            return true;
        default:
            return false;
    }
}

void PreviewEngine::RenderCustomEffect(const std::vector<profile::LightEffectStep>& steps,
                                       const EffectRenderer& render) {
    if (steps.empty()) {
        m_customStep = 0;
        m_customElapsedMs = 0;
        FillAll(0);
        return;
    }
    // The step list may have shrunk since the last frame; the step index then starts over instead
    // of reading past the end.
    if (m_customStep >= steps.size()) {
        m_customStep = 0;
        m_customElapsedMs = 0;
    }
    const profile::LightEffectStep& step = steps[m_customStep];
    FrameParams p;
    p.brightness = step.brightness;
    p.speed = step.speed;
    p.direction = step.direction;
    p.multiColour = step.multiColour != 0;
    p.colour = {step.red, step.green, step.blue};
    if (!render(step.mode, p)) {
        FillAll(0);
    }
    m_customElapsedMs += FrameIntervalMs(step.speed);
    // Repetitions below 1 count as 1 and negative times as 0: time 500 with 3 repetitions lasts
    // 1500 ms, 75 frames at a 20 ms interval. A zero duration moves on after one frame, and the
    // last step wraps to the first.
    const int64_t duration =
        int64_t(std::max<int32_t>(step.time, 0)) * std::max<int32_t>(step.repetitions, 1);
    if (m_customElapsedMs >= duration) {
        m_customElapsedMs = 0;
        m_customStep = (m_customStep + 1) % steps.size();
    }
}

// --- per-LED state ------------------------------------------------------------------------------

uint8_t PreviewEngine::GetLedLevel(int led) const {
    std::lock_guard<std::recursive_mutex> lock(m_ledLock);
    // The bound here is kMaxLeds, not the current LED count.
    return IsLed(led) ? m_ledLevels[size_t(led)] : 0;
}

void PreviewEngine::SetLedLevel(int led, uint8_t level) {
    std::lock_guard<std::recursive_mutex> lock(m_ledLock);
    if (IsLed(led)) {
        m_ledLevels[size_t(led)] = level;
    }
}

void PreviewEngine::FlagLedFade(int led) {
    std::lock_guard<std::recursive_mutex> lock(m_ledLock);
    if (IsLed(led)) {
        m_ledFadeFlags[size_t(led)] = 1;
    }
}

void PreviewEngine::StartLedRise(int led) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_ledLock);
        if (IsLed(led)) {
            m_ledLevels[size_t(led)] = 0;
            m_ledFadeStates[size_t(led)] = kFadeRising;
        }
    }
    Poke();
}

bool PreviewEngine::AnyLedFading() const {
    std::lock_guard<std::recursive_mutex> lock(m_ledLock);
    const int count = m_ledCount.load();
    for (int i = 0; i < count; ++i) {
        // A lit LED counts even with its fade idle (one set by SetLedLevel), so the effect keeps
        // animating until every LED is dark.
        if (m_ledFadeStates[size_t(i)] != kFadeIdle || m_ledLevels[size_t(i)] != 0) {
            return true;
        }
    }
    return false;
}

void PreviewEngine::StepLedFade(int led, int mode) {
    std::lock_guard<std::recursive_mutex> lock(m_ledLock);
    if (!IsLed(led)) {
        return;
    }
    uint8_t& level = m_ledLevels[size_t(led)];
    uint8_t& state = m_ledFadeStates[size_t(led)];
    // Under mode 0, a rising LED takes the falling branch instead of climbing. Any LED that is not
    // idle, or still lit, loses 15 per step and turns idle at 0.
    if (state == kFadeRising && mode != 0) {
        level = uint8_t(std::min(255, level + kFadeStep));
        if (level == 255) {
            state = kFadeFalling;
        }
    } else if (state != kFadeIdle || level > 0) {
        level = uint8_t(std::max(0, level - kFadeStep));
        state = level == 0 ? kFadeIdle : kFadeFalling;
    }
}

void PreviewEngine::ArmLedFades() {
    std::lock_guard<std::recursive_mutex> lock(m_ledLock);
    const int count = m_ledCount.load();
    for (int i = 0; i < count; ++i) {
        // The flag is cleared here, so an LED flagged twice before arming starts a single fall.
        if (m_ledFadeFlags[size_t(i)] != 0) {
            m_ledFadeFlags[size_t(i)] = 0;
            m_ledLevels[size_t(i)] = 255;
            m_ledFadeStates[size_t(i)] = kFadeFalling;
        }
    }
    Poke();
}

void PreviewEngine::RotateLedPattern(int direction) {
    std::lock_guard<std::recursive_mutex> lock(m_ledLock);
    if (direction != 0) {
        // A non-zero direction moves each entry one place toward the front and the first to the
        // end ([a, b, c] becomes [b, c, a]); otherwise the last comes to the front ([c, a, b]).
        std::rotate(m_ledPattern.begin(), m_ledPattern.begin() + 1, m_ledPattern.end());
    } else {
        std::rotate(m_ledPattern.rbegin(), m_ledPattern.rbegin() + 1, m_ledPattern.rend());
    }
}

PreviewEngine::LedPattern PreviewEngine::GetLedPattern() const {
    std::lock_guard<std::recursive_mutex> lock(m_ledLock);
    return m_ledPattern;
}

void PreviewEngine::SetLedPattern(const LedPattern& pattern) {
    std::lock_guard<std::recursive_mutex> lock(m_ledLock);
    m_ledPattern = pattern;
}

// The fade flags and the per-LED records are left as they are.
void PreviewEngine::ClearPerLedState() {
    std::lock_guard<std::recursive_mutex> lock(m_ledLock);
    m_ledLevels.fill(0);
    m_ledFadeStates.fill(kFadeIdle);
    m_ledPattern.fill(0);
}

void PreviewEngine::SetLedRecords(std::vector<LedRecord> records) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_ledListLock);
        // The new list is moved in whole under the lock, so readers see either the old list or the
        // new one.
        m_ledRecords = std::move(records);
    }
    Poke();
}

std::vector<PreviewEngine::LedRecord> PreviewEngine::GetLedRecords() const {
    std::lock_guard<std::recursive_mutex> lock(m_ledListLock);
    return m_ledRecords;
}

}  // namespace q840::pages

/*
 * Runs one worker thread that renders keyboard LED frames, while other threads feed it settings,
 * custom colours, a pause flag and audio inputs. Every setter changes shared state under the mutex
 * and then wakes the worker. Body takes a snapshot of the settings, renders through RenderOnce,
 * asks Idle whether another frame could differ, and then sleeps until the effect's next deadline,
 * a wake or a stop. In beat mode, SetAudioLevels consumes the levels itself and can start a
 * ripple.
 */
#include "core/light/KeyboardLightThread.h"

#include <algorithm>

#include "core/base/DebugLine.h"

namespace q840::light {

namespace {

// This is one accumulator for the whole process, so every instance shares the beat count, and
// ResetBeatAccumulator clears it for all of them.
std::atomic<int32_t> g_beat{0};

constexpr int kAudioModeBeat = 2;
constexpr int kRippleKey = 51;

}  // namespace

KeyboardLightThread::KeyboardLightThread() = default;

KeyboardLightThread::~KeyboardLightThread() {
    // Stopping here, before members go away, keeps Body, which uses `this`, from running on a
    // destroyed object.
    Stop();
}

void KeyboardLightThread::Start() {
    Stop();
    m_thread.Start([this](const StopEvent& stop) { Body(stop); }, "kb-light");
}

void KeyboardLightThread::Stop() {
    if (!m_thread.IsRunning()) {
        return;
    }
    if (!m_thread.Stop(kStopWaitMs)) {
        DebugLine("KB灯光线程未能及时退出");
    }
}

void KeyboardLightThread::SetSettings(const KeyboardLightSettings& settings) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // If the effect is unchanged, its animation keeps going. For example, changing the
        // brightness of breathing keeps its phase, while any new custom-effect settings restart
        // the state.
        if (settings.effect != m_settings.effect || settings.effect == kEffectCustom) {
            ResetLightEffect(m_state);
        }
        m_settings = settings;
    }
    // The wake happens after the lock is released, so the worker can take the lock at once.
    m_thread.Wake();
}

KeyboardLightSettings KeyboardLightThread::Settings() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings;
}

void KeyboardLightThread::SetCustomColours(const LedList& colours) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_custom = colours;
    }
    m_thread.Wake();
}

LedList KeyboardLightThread::CustomColours() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_custom;
}

void KeyboardLightThread::SetPaused(bool paused) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_paused = paused;
    }
    m_thread.Wake();
}

void KeyboardLightThread::SetAudioLevels(const int32_t* levels, int count) {
    if (levels == nullptr || count <= 0) {
        return;
    }
    // Extra levels are ignored. If fewer than 25 arrive, the bands past `count` keep their earlier
    // values.
    const int n = std::min(count, kAudioBands);
    for (int i = 0; i < n; ++i) {
        m_audio.levels[size_t(i)].store(levels[i]);
    }
    const KeyboardLightSettings s = Settings();
    if (s.effect != kEffectAudioSpectrum) {
        return;
    }
    // All-silent bands add 0 to the beat, while bands at 2000 add 25 each call. After three loud
    // calls the sum is 75, which passes 70, so a ripple starts and the sum goes back to 0.
    if (s.audio.audioMode == kAudioModeBeat) {
        // The beat takes the levels; the spectrum does not show them.
        int32_t taken[kAudioBands] = {};
        for (int i = 0; i < kAudioBands; ++i) {
            taken[i] = m_audio.levels[size_t(i)].exchange(0);
        }
        int32_t beat = g_beat.load();
        if (AddBeat(taken, kAudioBands, beat)) {
            // This calls the member StartRipple, which takes the mutex itself, so the mutex must
            // not be held here.
            StartRipple(kRippleKey);
        }
        g_beat.store(beat);
    } else {
        m_audio.fresh.store(true);
    }
    m_thread.Wake();
}

void KeyboardLightThread::SetAudioColours(const uint8_t* values, int count) {
    if (values == nullptr || count <= 0) {
        return;
    }
    const int n = std::min(count, kAudioColourValues);
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        // The exchange returns the old byte, so `changed` is set only when a value really differs.
        // The wake happens only for effect 30, the only effect that reads these bytes.
        changed |= m_audio.colours[size_t(i)].exchange(values[i]) != values[i];
    }
    if (changed && Settings().effect == kEffectAudioColour) {
        m_thread.Wake();
    }
}

int32_t KeyboardLightThread::BeatAccumulator() {
    return g_beat.load();
}

void KeyboardLightThread::ResetBeatAccumulator() {
    g_beat.store(0);
}

void KeyboardLightThread::StartRipple(int key) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        light::StartRipple(m_state, key);
    }
    m_thread.Wake();
}

LedList KeyboardLightThread::Leds() const {
    LedList out{};
    for (size_t i = 0; i < kKeyboardLeds; ++i) {
        out[i] = m_leds[i].load(std::memory_order_relaxed);
    }
    return out;
}

void KeyboardLightThread::SetFrameObserver(std::function<void()> observer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observer = std::move(observer);
}

void KeyboardLightThread::RenderOnce() {
    std::function<void()> observer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The frame starts from the last one because some renderers write only grid keys, so keys
        // off the grid keep their colours.
        LedList frame = Leds();
        RenderFrame(m_settings, m_state, frame, m_custom, &m_audio);
        for (size_t i = 0; i < kKeyboardLeds; ++i) {
            m_leds[i].store(frame[i], std::memory_order_relaxed);
        }
        // The observer is copied under the lock and called outside it, so it can call Settings or
        // Leds without deadlocking on the mutex.
        observer = m_observer;
    }
    ++m_frames;
    if (observer) {
        observer();
    }
}

bool KeyboardLightThread::Idle(const KeyboardLightSettings& s) const {
    // Effect 30 renders only when SetAudioColours wakes the thread.
    if (IsSteadyEffect(s) || s.effect == kEffectAudioColour) {
        return true;
    }
    if (s.effect == kEffectAudioSpectrum) {
        return !m_audio.fresh.load() && !AnyFading(m_state);
    }
    // The custom effects' steps belong to the profile's ".light" files, which the keyboard plays
    // itself: nothing to animate here.
    return EffectInterval(s.effect, s.speed) < 0;
}

void KeyboardLightThread::Body(const StopEvent& stop) {
    using Clock = StopEvent::Clock;
    for (;;) {
        bool paused = false;
        KeyboardLightSettings s;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            paused = m_paused;
            s = m_settings;
        }
        Clock::time_point deadline = Clock::time_point::max();
        if (!paused) {
            const Clock::time_point started = Clock::now();
            RenderOnce();
            bool idle = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // This is rechecked after rendering, because an effect-29 frame has just cleared
                // `fresh`.
                idle = Idle(m_settings);
            }
            if (!idle) {
                // At least one count between two frames, also for "every pass".
                const int counts = std::max(1, EffectInterval(s.effect, s.speed));
                // The deadline counts from the frame's start. For example, speed 2 on effect 5
                // gives 3 counts, which is 6 ms.
                deadline = started + counts * kCount;
            }
        }
        const StopEvent::WaitResult r = stop.WaitForWork(deadline);
        if (r == StopEvent::WaitResult::Stopped) {
            break;
        }
        ++m_wakeups;
        // The thread waits out the rest of the interval, so a stream of wakes cannot speed up the
        // effect. When idle (no deadline), a wake renders at once.
        if (r == StopEvent::WaitResult::Woken && deadline != Clock::time_point::max()) {
            // Woken early (a band output, a setting): keep the pace of the effect.
            if (stop.WaitUntil(deadline)) {
                break;
            }
        }
    }
    DebugLine("KB灯光线程设定退出");
}

}  // namespace q840::light

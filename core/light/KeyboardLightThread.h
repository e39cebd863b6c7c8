#pragma once

// The keyboard light thread: renders the settings' effect at its pace into the LED colour list,
// which the page paints on its key buttons and, for the audio effects, streams to the keyboard.
//
// The thread sleeps whenever nothing would change: a steady effect (static, custom colours, off)
// renders one frame and waits for a change of the settings or the colours; the music's colour
// (effect 30) renders when a colour arrives; the music's spectrum (effect 29) renders at its pace
// while band outputs arrive or keys still fade, and waits for the next band output once all is
// dark. So a keyboard showing one colour costs no wake-ups at all.
//
// Threads: the user-interface thread sets the settings, the custom colours and the audio inputs
// and reads the colours; the light thread renders. Each LED colour is one 32-bit word, written
// and read whole; the settings and the renderer state are under the engine's lock.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

#include "core/base/WorkerThread.h"
#include "core/light/KeyboardRenderer.h"

namespace q840::light {

class KeyboardLightThread {
public:
    static constexpr int kStopWaitMs = 1000;
    // One count of the effect intervals.
    static constexpr std::chrono::milliseconds kCount{2};

    KeyboardLightThread();
    ~KeyboardLightThread();
    KeyboardLightThread(const KeyboardLightThread&) = delete;
    KeyboardLightThread& operator=(const KeyboardLightThread&) = delete;

    // Starts the thread (named "kb-light"), stopping a running one first.
    void Start();
    void Stop();
    bool IsRunning() const { return m_thread.IsRunning(); }

    // New settings; a change of effect (and effect 20 always) clears the renderer state.
    void SetSettings(const KeyboardLightSettings& settings);
    KeyboardLightSettings Settings() const;
    // The keys' custom colours (effect 20), packed words; the level byte is not used.
    void SetCustomColours(const LedList& colours);
    LedList CustomColours() const;
    // While paused (protocol closed, another program owns the lighting) nothing is rendered.
    void SetPaused(bool paused);

    // The audio link's values (the user-interface thread). Levels: the first 25 of `count`;
    // with effect 29 and audio mode 2 they feed the beat, which starts a ripple at UI key 51 every
    // time it passes its threshold. Colours: the first 6 bytes of the colour frame.
    void SetAudioLevels(const int32_t* levels, int count);
    void SetAudioColours(const uint8_t* values, int count);
    // The beat accumulator, one for the whole program.
    static int32_t BeatAccumulator();
    static void ResetBeatAccumulator();

    void StartRipple(int key);

    // The colours of the last frame.
    LedList Leds() const;
    // Called on the light thread after each frame (the page shows it, the stream sends it).
    void SetFrameObserver(std::function<void()> observer);

    // Counters for measurements and tests: frames rendered, times the thread woke up.
    uint64_t Frames() const { return m_frames.load(); }
    uint64_t Wakeups() const { return m_wakeups.load(); }
    // Renders one frame on the caller's thread (tests without the thread).
    void RenderOnce();

private:
    void Body(const StopEvent& stop);
    // Whether the next frame would change nothing, so the thread may sleep until woken.
    bool Idle(const KeyboardLightSettings& s) const;

    mutable std::mutex m_mutex;
    KeyboardLightSettings m_settings;
    RendererState m_state;
    LedList m_custom{};
    bool m_paused = false;
    std::array<std::atomic<uint32_t>, kKeyboardLeds> m_leds{};
    AudioInputs m_audio;
    std::function<void()> m_observer;
    std::atomic<uint64_t> m_frames{0};
    std::atomic<uint64_t> m_wakeups{0};
    WorkerThread m_thread;
};

}  // namespace q840::light

#pragma once

// The keyboard's light engine without threads or devices: the key grid, what a frame is made of,
// and one renderer per effect as a function of the settings, the renderer state and the audio
// inputs. A frame is the LED colour list: one packed word (red, green, blue, level; PackLed) per
// UI key. Tests drive the renderers frame by frame; the light thread (KeyboardLightThread.h) calls
// them at each effect's pace.
//
// Most effects run in the keyboard itself: their renderers only animate the page's key buttons.
// Effects 29 (the music's spectrum over the grid's columns) and 30 (the music's colour) are made
// here and streamed to the keyboard (LightStream.h).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/light/LightTables.h"
#include "core/profile/ProfileRecords.h"

namespace q840::light {

constexpr size_t kKeyboardLeds = 170;
constexpr size_t kGridColumns = 23;
constexpr size_t kGridRows = 6;
constexpr uint8_t kGridEmpty = 170;  // a place of the grid without a key
constexpr int kAudioBands = 25;
constexpr int kAudioColourValues = 6;

// Effects with a meaning of their own to the engine.
constexpr int kEffectSpectrum = 4;
constexpr int kEffectBreathing = 5;
constexpr int kEffectStatic = 6;
constexpr int kEffectCustom = 20;
constexpr int kEffectBlink = 23;
constexpr int kEffectBreathingFour = 26;
constexpr int kEffectBlinkFour = 27;
constexpr int kEffectOff = 28;
constexpr int kEffectAudioSpectrum = 29;
constexpr int kEffectAudioColour = 30;
// The value the keyboard's settings carry for either audio effect (the program makes them).
constexpr uint8_t kAudioEffectByte = 0xFE;

// Columns of six UI keys, top to bottom.
extern const std::array<std::array<uint8_t, kGridRows>, kGridColumns> kKeyGrid;

using LedList = std::array<uint32_t, kKeyboardLeds>;

// What the settings say about the lighting.
struct KeyboardLightSettings {
    int effect = kEffectStatic;  // effect code (1-30; 0, 19 and above 30 a custom effect)
    int brightness = 4;          // 0-4
    int speed = 2;               // 0-4
    int direction = 0;
    bool multiColour = false;
    Rgb colour{255, 255, 255};
    profile::AudioLightSetting audio{};
};

// The audio link's latest values, written by the user-interface thread and read by the light
// thread; each value is written and read whole.
struct AudioInputs {
    std::array<std::atomic<int32_t>, kAudioBands> levels{};
    std::array<std::atomic<uint8_t>, kAudioColourValues> colours{};
    // Set with each band output, cleared when a frame of effect 29 takes the levels.
    std::atomic<bool> fresh{false};
};

// Per-key fades and hues, the column renderers' direction masks and the running phase and hue.
struct RendererState {
    int phase = 0;
    int hue = 0;
    int frame = 0;  // frames since the reset
    int turn = 0;   // which of the four colours shows (effects 26 and 27)
    std::array<uint8_t, kKeyboardLeds> fade{};
    std::array<uint8_t, kKeyboardLeds> keyHue{};
    // Per column, one bit per row: masks 0 and 1 spread left and right, 2 and 3 up and down.
    std::array<std::array<uint8_t, 4>, kGridColumns> masks{};
};

// The brightness index's level (0, 50, 100, 175, 255; out of range clamped).
inline uint8_t LevelOf(const KeyboardLightSettings& s) {
    return uint8_t(BrightnessFactor(s.brightness));
}

// Counts of 2 ms between two frames of `effect` at `speed`: 5, 4, 3, 2, 1 by speed 0-4 for
// effects 1-28 but 19 (16 and 18: 4 at every speed), 2 for effect 29, 1 at speed 0 and 0 (every pass)
// above for effect 30; -1 for the effects that are steps of a custom effect (0, 19, above 30).
int EffectInterval(int effect, int speed);

// An effect whose frames never change by themselves: after one frame the thread waits for a
// change of the settings or the colours.
bool IsSteadyEffect(const KeyboardLightSettings& s);

// Whether any key still fades (effects 29 and the ripples change by themselves until none does).
bool AnyFading(const RendererState& state);

// Clears the renderer state (levels, fades, column masks); the running hue and phase restart too.
void ResetLightEffect(RendererState& state);

// Starts a ripple at `key`: its grid place is set in the four direction masks of its column,
// from where the column renderers spread it frame by frame. A key not on the grid starts none.
void StartRipple(RendererState& state, int key);

// One frame of the settings' effect into `leds`. `custom` holds the keys' custom colours (effect
// 20); `audio` the audio inputs (effects 29 and 30, may be null: silence and black). Effect 29
// consumes the levels it takes (they read as zero until the next band output).
void RenderFrame(const KeyboardLightSettings& s, RendererState& state, LedList& leds,
                 const LedList& custom, AudioInputs* audio);

// The row from which effect 29 lights column's keys for band level `level` (0 at 2000 and above:
// counted from 1 at 2000, 7 at 0 lights none), kept inside 0-6 whatever the level.
int SpectrumStartRow(int32_t level);

// The beat that starts ripples in effect 29: the 25 band levels added to the accumulator (a
// level above 2000 counts as a quiet band). True when the accumulator passed 70 (it restarts from
// 0): the caller starts a ripple at UI key 51.
bool AddBeat(const int32_t* levels, int count, int32_t& accumulator);

}  // namespace q840::light

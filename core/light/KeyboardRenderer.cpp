#include "core/light/KeyboardRenderer.h"

#include <algorithm>

namespace q840::light {

// clang-format off
const std::array<std::array<uint8_t, kGridRows>, kGridColumns> kKeyGrid = {{
    {170, 120, 121, 122, 123, 124},
    {170, 21, 42, 63, 84, 105},
    {0, 22, 43, 64, 102, 106},
    {1, 23, 44, 65, 85, 20},
    {2, 24, 45, 66, 86, 107},
    {3, 25, 46, 67, 87, 126},
    {4, 26, 47, 68, 88, 127},
    {18, 27, 48, 69, 89, 108},
    {5, 28, 49, 70, 90, 128},
    {6, 29, 50, 71, 91, 129},
    {7, 30, 51, 72, 92, 109},
    {8, 31, 52, 73, 93, 125},
    {9, 32, 53, 74, 94, 110},
    {10, 33, 54, 62, 100, 111},
    {11, 34, 55, 75, 19, 130},
    {12, 101, 103, 79, 95, 112},
    {13, 35, 56, 82, 80, 113},
    {14, 36, 57, 83, 96, 114},
    {15, 37, 58, 17, 81, 115},
    {170, 38, 59, 76, 97, 116},
    {170, 39, 60, 77, 98, 104},
    {170, 40, 61, 78, 99, 117},
    {170, 41, 16, 119, 118, 131},
}};
// clang-format on

namespace {

constexpr int kSpectrumTop = 600;     // y of a quiet band
constexpr int kSpectrumFull = 2000;   // band level that reaches the top
constexpr int kQuietValue = 500;      // what a level above the full one counts as in the beat
constexpr int kBeatThreshold = 70;
constexpr int kSpectrumHueStep = 10;  // hue steps from one column to the next (effect 29)
constexpr int kBreathHueStep = 7;     // hue steps per column (effect 5)
constexpr int kStaticHueStep = 12;    // hue steps between the bands of the multi-colour static
constexpr int kFadeStep = 24;         // how much a fading key loses per frame
constexpr int kFadeFloor = 10;        // below this a fading key shows the background (effect 29)
constexpr int kRippleHueStep = 12;
constexpr int kEffectCustomSteps = 19;  // like 0 and codes above 30: the profile's own effect

uint8_t Scale(int level, int factor) {
    return uint8_t(std::clamp(level * factor / 256, 0, 255));
}

Rgb Hue(int step) {
    const int n = kWheelSteps;
    return kColourWheel[size_t(((step % n) + n) % n)];
}

// Every key at one colour and level.
void Fill(LedList& leds, Rgb c, uint8_t level) {
    leds.fill(PackLed(c, level));
}

// Calls f(key, column, row) for every key of the grid.
template <typename F>
void ForEachGridKey(F f) {
    for (size_t col = 0; col < kGridColumns; ++col) {
        for (size_t row = 0; row < kGridRows; ++row) {
            const uint8_t key = kKeyGrid[col][row];
            if (key < kKeyboardLeds) {
                f(key, int(col), int(row));
            }
        }
    }
}

void RenderBreathing(const KeyboardLightSettings& s, RendererState& st, LedList& leds) {
    st.phase = (st.phase + 1) % kBreathSteps;
    const uint8_t level = Scale(kBreathCurve[size_t(st.phase)], LevelOf(s));
    Fill(leds, s.multiColour ? Hue(0) : s.colour, level);
    if (s.multiColour) {
        ForEachGridKey([&](uint8_t key, int col, int) {
            leds[key] = PackLed(Hue(kBreathHueStep * col), level);
        });
    }
}

void RenderStatic(const KeyboardLightSettings& s, LedList& leds) {
    const uint8_t level = LevelOf(s);
    if (!s.multiColour) {
        Fill(leds, s.colour, level);
        return;
    }
    // Twelve bands of fixed hues: each of the six rows split at the middle of the keyboard.
    Fill(leds, Hue(0), level);
    ForEachGridKey([&](uint8_t key, int col, int row) {
        const int band = row * 2 + (col >= int(kGridColumns / 2) ? 1 : 0);
        leds[key] = PackLed(Hue(kStaticHueStep * band), level);
    });
}

void RenderCustom(const KeyboardLightSettings& s, LedList& leds, const LedList& custom) {
    const uint8_t level = LevelOf(s);
    for (size_t i = 0; i < kKeyboardLeds; ++i) {
        leds[i] = (custom[i] & 0x00FFFFFFu) | (uint32_t(level) << 24);
    }
}

void SpreadMasks(RendererState& st);

void RenderAudioSpectrum(const KeyboardLightSettings& s, RendererState& st, LedList& leds,
                         AudioInputs* audio) {
    const int factor = LevelOf(s);
    const auto& a = s.audio;
    const Rgb fg{a.fgRed, a.fgGreen, a.fgBlue};
    const Rgb bk{a.bkRed, a.bkGreen, a.bkBlue};
    const bool multi = a.sevenColourFlags != 0;
    st.hue = (st.hue + 1) % kWheelSteps;
    for (size_t col = 0; col < kGridColumns; ++col) {
        int32_t level = 0;
        if (audio != nullptr) {
            // The levels are consumed: a column without a new band output sinks.
            level = audio->levels[col].exchange(0);
        }
        const int from = SpectrumStartRow(level);
        const Rgb colour = multi ? Hue(st.hue + kSpectrumHueStep * int(col)) : fg;
        for (int row = 0; row < int(kGridRows); ++row) {
            const uint8_t key = kKeyGrid[col][size_t(row)];
            if (key >= kKeyboardLeds) {
                continue;
            }
            if (row >= from) {
                st.fade[key] = 255;
                st.keyHue[key] = uint8_t((st.hue + kSpectrumHueStep * int(col)) % kWheelSteps);
                leds[key] = PackLed(colour, Scale(factor, 255));
                continue;
            }
            st.fade[key] = uint8_t(std::max(0, st.fade[key] - kFadeStep));
            if (st.fade[key] < kFadeFloor) {
                leds[key] = PackLed(bk, uint8_t(factor));
            } else {
                const Rgb c = multi ? Hue(st.keyHue[key]) : fg;
                leds[key] = PackLed(c, Scale(factor, st.fade[key]));
            }
        }
    }
    // The beat's ripples (audio mode 2) run over the spectrum.
    ForEachGridKey([&](uint8_t key, int col, int row) {
        const auto& m = st.masks[size_t(col)];
        if (((m[0] | m[1] | m[2] | m[3]) & (1u << row)) != 0) {
            st.fade[key] = 255;
            st.keyHue[key] = uint8_t((st.hue + kSpectrumHueStep * col) % kWheelSteps);
            leds[key] = PackLed(multi ? Hue(st.keyHue[key]) : fg, Scale(factor, 255));
        }
    });
    SpreadMasks(st);
    if (audio != nullptr) {
        for (size_t band = kGridColumns; band < size_t(kAudioBands); ++band) {
            audio->levels[band].store(0);
        }
        audio->fresh.store(false);
    }
}

void RenderAudioColour(const KeyboardLightSettings& s, LedList& leds, const AudioInputs* audio) {
    Rgb c{0, 0, 0};
    if (audio != nullptr) {
        c = {audio->colours[0].load(), audio->colours[1].load(), audio->colours[2].load()};
    }
    Fill(leds, c, LevelOf(s));
}

// Hue cycling over all keys (the base's spectrum).
void RenderSpectrum(const KeyboardLightSettings& s, RendererState& st, LedList& leds) {
    st.hue = (st.hue + 1) % kWheelSteps;
    Fill(leds, Hue(st.hue), LevelOf(s));
}

void RenderBlink(const KeyboardLightSettings& s, RendererState& st, LedList& leds, bool four) {
    // On for a quarter of a 64-frame period, then off; four colours take turns.
    st.phase = (st.phase + 1) % 64;
    if (st.phase == 0) {
        st.turn = (st.turn + 1) % kFixedColourCount;
    }
    const Rgb c = four ? kFixedColours[size_t(st.turn)] : s.colour;
    Fill(leds, c, st.phase < 16 ? LevelOf(s) : 0);
}

void RenderBreathingFour(const KeyboardLightSettings& s, RendererState& st, LedList& leds) {
    st.phase = (st.phase + 1) % kBreathSteps;
    if (st.phase == 0) {
        st.turn = (st.turn + 1) % kFixedColourCount;
    }
    Fill(leds, kFixedColours[size_t(st.turn)], Scale(kBreathCurve[size_t(st.phase)], LevelOf(s)));
}

// The column renderers: the masks move one column (left, right) or one row (up, down) per frame;
// a key under a mask lights up and then fades.
void SpreadMasks(RendererState& st) {
    std::array<std::array<uint8_t, 4>, kGridColumns> next{};
    for (size_t col = 0; col < kGridColumns; ++col) {
        const auto& m = st.masks[col];
        if (col > 0) {
            next[col - 1][0] |= m[0];
        }
        if (col + 1 < kGridColumns) {
            next[col + 1][1] |= m[1];
        }
        next[col][2] |= uint8_t((m[2] >> 1) & 0x3F);
        next[col][3] |= uint8_t((m[3] << 1) & 0x3F);
    }
    st.masks = next;
}

void RenderRipples(const KeyboardLightSettings& s, RendererState& st, LedList& leds) {
    const int factor = LevelOf(s);
    st.hue = (st.hue + 1) % kWheelSteps;
    ForEachGridKey([&](uint8_t key, int col, int row) {
        const auto& m = st.masks[size_t(col)];
        const uint8_t bit = uint8_t(1u << row);
        if (((m[0] | m[1] | m[2] | m[3]) & bit) != 0) {
            st.fade[key] = 255;
            st.keyHue[key] = uint8_t((st.hue + kRippleHueStep * col) % kWheelSteps);
        } else {
            st.fade[key] = uint8_t(std::max(0, st.fade[key] - kFadeStep));
        }
        const Rgb c = s.multiColour ? Hue(st.keyHue[key]) : s.colour;
        leds[key] = PackLed(c, Scale(factor, st.fade[key]));
    });
    SpreadMasks(st);
}

// A wave across the columns (direction 1: right to left).
void RenderWave(const KeyboardLightSettings& s, RendererState& st, LedList& leds) {
    st.phase = (st.phase + 1) % kWheelSteps;
    const int factor = LevelOf(s);
    Fill(leds, s.colour, uint8_t(factor));
    ForEachGridKey([&](uint8_t key, int col, int) {
        const int c = s.direction != 0 ? int(kGridColumns) - 1 - col : col;
        if (s.multiColour) {
            leds[key] = PackLed(Hue(st.phase + 8 * c), uint8_t(factor));
        } else {
            const int at = (st.phase * 2 + c * 8) % kBreathSteps;
            leds[key] = PackLed(s.colour, Scale(kBreathCurve[size_t(at)], factor));
        }
    });
}

}  // namespace

int EffectInterval(int effect, int speed) {
    const int sp = std::clamp(speed, 0, 4);
    if (effect == kEffectAudioSpectrum) {
        return 2;
    }
    if (effect == kEffectAudioColour) {
        return sp == 0 ? 1 : 0;
    }
    if (effect >= 1 && effect <= 28 && effect != kEffectCustomSteps) {
        if (effect == 16 || effect == 18) {
            return 4;
        }
        return 5 - sp;
    }
    return -1;
}

bool IsSteadyEffect(const KeyboardLightSettings& s) {
    switch (s.effect) {
        case kEffectStatic:
        case kEffectCustom:
        case kEffectOff:
            return true;
        default:
            return false;
    }
}

bool AnyFading(const RendererState& state) {
    for (const auto& m : state.masks) {
        if ((m[0] | m[1] | m[2] | m[3]) != 0) {
            return true;
        }
    }
    return std::any_of(state.fade.begin(), state.fade.end(), [](uint8_t f) { return f != 0; });
}

void ResetLightEffect(RendererState& state) {
    state = RendererState{};
}

void StartRipple(RendererState& state, int key) {
    ForEachGridKey([&](uint8_t k, int col, int row) {
        if (k == key) {
            for (auto& m : state.masks[size_t(col)]) {
                m = uint8_t(m | (1u << row));
            }
        }
    });
}

int SpectrumStartRow(int32_t level) {
    const int64_t y = kSpectrumTop - int64_t(level) * kSpectrumTop / kSpectrumFull;
    const int64_t row = (y + 100) * int64_t(kGridRows) / kSpectrumTop;
    // A band louder than full scale would start above the grid, a negative one below it.
    return int(std::clamp<int64_t>(row, 0, int64_t(kGridRows)));
}

bool AddBeat(const int32_t* levels, int count, int32_t& accumulator) {
    int64_t sum = 0;
    for (int i = 0; i < kAudioBands; ++i) {
        const int32_t v = i < count ? levels[i] : 0;
        int64_t y = kSpectrumTop - int64_t(v) * kSpectrumTop / kSpectrumFull;
        if (y < 0) {
            y = kQuietValue;
        }
        sum += y;
    }
    const int64_t mean = sum / kAudioBands;
    const int64_t add = kAudioBands - mean * kAudioBands / kSpectrumTop;
    accumulator = int32_t(std::clamp<int64_t>(accumulator + add, INT32_MIN, INT32_MAX));
    if (accumulator > kBeatThreshold) {
        accumulator = 0;
        return true;
    }
    return false;
}

void RenderFrame(const KeyboardLightSettings& s, RendererState& state, LedList& leds,
                 const LedList& custom, AudioInputs* audio) {
    ++state.frame;
    switch (s.effect) {
        case kEffectSpectrum:
            RenderSpectrum(s, state, leds);
            break;
        case kEffectBreathing:
            RenderBreathing(s, state, leds);
            break;
        case kEffectStatic:
            RenderStatic(s, leds);
            break;
        case kEffectCustom:
            RenderCustom(s, leds, custom);
            break;
        case kEffectBlink:
            RenderBlink(s, state, leds, false);
            break;
        case kEffectBreathingFour:
            RenderBreathingFour(s, state, leds);
            break;
        case kEffectBlinkFour:
            RenderBlink(s, state, leds, true);
            break;
        case kEffectOff:
            Fill(leds, Rgb{0, 0, 0}, 0);
            break;
        case kEffectAudioSpectrum:
            RenderAudioSpectrum(s, state, leds, audio);
            break;
        case kEffectAudioColour:
            RenderAudioColour(s, leds, audio);
            break;
        case 2:
        case 7:
        case 8:
        case 10:
        case 11:
        case 16:
        case 17:
        case 18:
            // Ripples, reactive and key fades: keys lit by the masks fade out. Without a key press
            // (which the keyboard reports to nobody) a ripple starts from the middle now and then.
            if (state.frame % 48 == 1) {
                StartRipple(state, 51);
            }
            RenderRipples(s, state, leds);
            break;
        default:
            // Waves, spins, rain, flows and marquees: a wave across the columns.
            RenderWave(s, state, leds);
            break;
    }
}

}  // namespace q840::light

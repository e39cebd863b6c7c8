/*
 * Builds the lighting tables from short ramps: the breath curve mirrors a 64-step rise into 128
 * steps, and the hue wheel chains six 32-step ramps, each fading one channel while the other two
 * stay at 255 and 0.
 */
#include "core/light/LightTables.h"

namespace q840::light {

namespace {

constexpr std::array<uint8_t, 64> kBreathRise = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  12,  14,  16,  18,  20,
    22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,  61,  65,  69,  73,
    77,  81,  85,  89,  94,  99,  104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
    158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};

// The up ramp starts at 1 and the down ramp at 248, so no colour at a join between two runs
// repeats the one before it.
constexpr std::array<uint8_t, 32> kRampUp = {1,   3,   5,   7,   10,  14,  18,  22,  26,  32,  38,
                                             44,  50,  57,  65,  73,  81,  89,  99,  109, 119, 129,
                                             140, 152, 164, 176, 188, 200, 213, 227, 241, 255};
constexpr std::array<uint8_t, 32> kRampDown = {
    248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124, 114, 104, 94, 85, 77,
    69,  61,  53,  47,  41,  35,  29,  24,  20,  16,  12,  8,   6,   4,  2,  0};

constexpr std::array<uint8_t, kBreathSteps> MakeCurve() {
    std::array<uint8_t, kBreathSteps> curve{};
    for (int i = 0; i < 64; ++i) {
        curve[i] = kBreathRise[i];
        // Mirrored around the middle: curve[63] and curve[64] both hold 255, and curve[0] and
        // curve[127] both hold 0.
        curve[127 - i] = kBreathRise[i];
    }
    return curve;
}

constexpr std::array<Rgb, kWheelSteps> MakeWheel() {
    std::array<Rgb, kWheelSteps> wheel{};
    for (int i = 0; i < 32; ++i) {
        wheel[i] = {255, kRampUp[i], 0};
        wheel[32 + i] = {kRampDown[i], 255, 0};
        wheel[64 + i] = {0, 255, kRampUp[i]};
        wheel[96 + i] = {0, kRampDown[i], 255};
        wheel[128 + i] = {kRampUp[i], 0, 255};
        // The last entry, wheel[191], is {255, 0, 0}, and wheel[0] is {255, 1, 0}, so the wheel
        // wraps round without a repeated colour.
        wheel[160 + i] = {255, 0, kRampDown[i]};
    }
    return wheel;
}

}  // namespace

const std::array<uint8_t, kBreathSteps> kBreathCurve = MakeCurve();
const std::array<Rgb, kWheelSteps> kColourWheel = MakeWheel();
const std::array<Rgb, kFixedColourCount> kFixedColours = {Rgb{255, 0, 0}, Rgb{0, 255, 0},
                                                          Rgb{0, 0, 255}, Rgb{255, 255, 255}};

}  // namespace q840::light

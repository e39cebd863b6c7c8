#pragma once

// The preview's tables live with the light engine (core/light/LightTables.h), which the keyboard's
// renderers share; the pages use them under their old names.

#include "core/light/LightTables.h"

namespace q840::pages {

using light::BlinkPeriodMs;
using light::BrightnessFactor;
using light::FrameIntervalMs;
using light::kBlinkPeriodFactor;
using light::kBreathCurve;
using light::kBreathSteps;
using light::kBrightnessFactor;
using light::kBrightnessLevels;
using light::kColourWheel;
using light::kFixedColourCount;
using light::kFixedColours;
using light::kFrameIntervalMs;
using light::kHueStepPerCycle;
using light::kSpeedLevels;
using light::kWheelSteps;
using light::LedBlue;
using light::LedGreen;
using light::LedLevel;
using light::LedRed;
using light::PackLed;
using light::Rgb;

}  // namespace q840::pages

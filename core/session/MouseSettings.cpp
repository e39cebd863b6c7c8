/*
 * Moves mouse settings between a CMouseProfiledata and a SettingsBlock. BuildMouseSettingsBlock
 * fills a fresh block from the profile and encodes it; the other three functions read a decoded
 * block back. LightFromBlock turns the block's effect code into an effect position, and its result
 * is the fromMouse record both take-back functions expect. Each take-back reads a profile record,
 * changes some fields and writes it back, so the fields it does not name keep their profile
 * values.
 */
#include "core/session/MouseSettings.h"

#include <algorithm>

#include "core/protocol/codecs/ShortSettingsBlock.h"

namespace q840::session {

using protocol::SettingsBlock;

std::array<uint8_t, SettingsBlock::kSize> BuildMouseSettingsBlock(
    const profile::CMouseProfiledata& data, uint16_t sensorId, uint8_t profileIndexByte) {
    SettingsBlock b;
    // Every block field not set below keeps the value a default SettingsBlock gives it.
    b.profileIndex = profileIndexByte;
    b.light = data.GetLightSetting();  // the block encoder writes effects of 12 and above as 0
    // The device stores 4 - speed; a stray profile value must not wrap around.
    b.light.speed = uint8_t(std::clamp(int(b.light.speed), 0, int(profile::kBlockSpeedMax)));
    const profile::MouseSystemSettings& sys = data.GetSystemSettings();
    // The profile fields are uint16_t, so the byte casts here and below keep only the low byte of
    // a value above 255.
    b.reportRate = uint8_t(sys.reportRate);
    b.activeStage = uint8_t(data.GetActiveDpiStage());
    const auto& stages = data.GetDpiStages();
    // Copies only as many stages as both the profile and the block have, so profile stages past
    // kStageCount are dropped.
    for (size_t i = 0; i < stages.size() && i < SettingsBlock::kStageCount; ++i) {
        protocol::DpiStage& d = b.stages[i];
        d.enabled = stages[i].enabled != 0;
        d.separateXY = stages[i].separateXY != 0;
        // SetIndex puts X into the form the sensor expects; Y is copied unchanged.
        d.SetIndex(sensorId, stages[i].dpiX);
        d.y = stages[i].dpiY;
        d.red = stages[i].red;
        d.green = stages[i].green;
        d.blue = stages[i].blue;
    }
    b.bleSleep1 = uint8_t(sys.bleSleep1);
    b.bleSleep2 = uint8_t(sys.bleSleep2);
    b.deviceSleep1 = uint8_t(sys.deviceSleep1);
    b.deviceSleep2 = uint8_t(sys.deviceSleep2);
    b.keyDebounce = uint8_t(sys.keyDebounceTime);
    b.liftOff = uint8_t(sys.silentAltitude);
    b.linearCorrection = uint8_t(sys.linearCalibration);
    b.ripple = uint8_t(sys.ripple);
    return b.Encode();
}

profile::LightSetting LightFromBlock(const SettingsBlock& block,
                                     const std::vector<int>& effectCodes) {
    // The device speaks effect codes; the profile and the lighting editor effect positions.
    profile::LightSetting light = block.light;
    light.effect = protocol::EffectPositionOf(block.light.effect, effectCodes);
    return light;
}

void TakeBackIntoProfile(profile::CMouseProfiledata& data, const SettingsBlock& block,
                         const profile::LightSetting& fromMouse) {
    // TakeBackFromBlock starts from the profile's current light and takes from fromMouse only the
    // fields marked for take-back.
    data.WriteLightSetting(profile::TakeBackFromBlock(data.GetLightSetting(), fromMouse));
    // Read, change, write: lift-off and the desktop settings in this record keep their profile
    // values.
    profile::MouseSystemSettings sys = data.GetSystemSettings();
    sys.reportRate = block.reportRate;
    sys.bleSleep1 = block.bleSleep1;
    sys.bleSleep2 = block.bleSleep2;
    sys.deviceSleep1 = block.deviceSleep1;
    sys.deviceSleep2 = block.deviceSleep2;
    sys.keyDebounceTime = block.keyDebounce;
    sys.linearCalibration = block.linearCorrection;
    sys.ripple = block.ripple;
    data.WriteSystemSettings(sys);
    data.SetActiveDpiStage(block.activeStage);
}

void TakeWholeBlockIntoProfile(profile::CMouseProfiledata& data, const SettingsBlock& block,
                               const profile::LightSetting& fromMouse, uint16_t sensorId) {
    // Reuses the partial take-back, then widens it with the steps below.
    TakeBackIntoProfile(data, block, fromMouse);
    profile::LightSetting light = data.GetLightSetting();
    // Copies only the light fields the block carries (blockOffset >= 0); fields at -1 keep the
    // profile's values.
    for (const profile::LightField& f : profile::kLightFields) {
        if (f.blockOffset >= 0) {
            light.*f.member = fromMouse.*f.member;
        }
    }
    data.WriteLightSetting(light);
    profile::MouseSystemSettings sys = data.GetSystemSettings();
    sys.silentAltitude = block.liftOff;
    data.WriteSystemSettings(sys);
    // Builds one profile stage for each block stage, so the profile ends up with exactly the
    // block's stage count.
    std::vector<profile::DpiStage> stages;
    for (const protocol::DpiStage& d : block.stages) {
        profile::DpiStage s;
        s.enabled = d.enabled ? 1 : 0;
        s.separateXY = d.separateXY ? 1 : 0;
        // The block keeps X in the sensor's form (twice the index on some sensors), Y as stored.
        s.dpiX = protocol::DpiStage::IndexOf(sensorId, d.x);
        s.dpiY = d.y;
        s.red = d.red;
        s.green = d.green;
        s.blue = d.blue;
        stages.push_back(s);
    }
    data.WriteDpiStages(stages);
    // Set again after the stage list is replaced, so the block's active stage is the last value
    // written to the profile.
    data.SetActiveDpiStage(block.activeStage);
}

}  // namespace q840::session

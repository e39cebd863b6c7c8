// The headset's audio settings through its audio library, as the editors drive them: a fake
// library records every call (name, device, parameter, value) and answers from a property table;
// a fake editor holds the controls' values. The calls are asserted in their order.
#include "core/session/HeadsetAudio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/session/FakeHeadsetAudioView.h"

using namespace q840;
using session::HeadsetAudio;

namespace {

// --- The fake library: one at a time, its state in these globals -----------------------------

struct Call {
    std::string name;
    uint32_t device = 0;  // the record's id
    bool set = false;
    int32_t value = 0;  // a set's first word (a float's bits for levels)
    int32_t parameter = 0;
    bool hasParameter = false;
};

struct FakeLibrary {
    std::vector<OsConfAudioDevice> playback, recording;
    std::map<std::string, std::string> values;  // property -> text a get answers; absent: fails
    std::map<std::string, bool> refuseSet;      // property -> its set fails
    int initResult = 0;
    std::vector<Call> calls;
};
FakeLibrary* g_fake = nullptr;

std::string Narrow(const OsConfChar* text) {
    std::string out;
    for (; *text != 0; ++text) {
        out.push_back(char(*text));
    }
    return out;
}

session::ConfLibApi FakeApi() {
    session::ConfLibApi api;
    api.init = [] { return g_fake->initResult; };
    api.createDeviceList = [] { return 0; };
    api.deviceCount = [](int list, uint32_t* count) {
        *count = uint32_t((list == 0 ? g_fake->playback : g_fake->recording).size());
        return 0;
    };
    api.deviceById = [](int list, int index, OsConfAudioDevice* device) {
        const auto& devices = list == 0 ? g_fake->playback : g_fake->recording;
        if (index < 0 || size_t(index) >= devices.size()) {
            return -1;
        }
        *device = devices[size_t(index)];
        return 0;
    };
    api.property = [](OsConfAudioDevice device, const OsConfChar* wideName, void** value,
                      void** parameter, uint32_t direction) {
        Call call;
        call.name = Narrow(wideName);
        call.device = device.id;
        call.set = direction == OS_CONF_SET;
        if (parameter != nullptr) {
            std::memcpy(&call.parameter, *parameter, 4);
            call.hasParameter = true;
        }
        if (call.set) {
            std::memcpy(&call.value, *value, 4);
        }
        g_fake->calls.push_back(call);
        if (call.set) {
            return g_fake->refuseSet[call.name] ? -1 : 0;
        }
        const auto it = g_fake->values.find(call.name);
        if (it == g_fake->values.end()) {
            return -1;
        }
        auto* out = static_cast<OsConfChar*>(*value);
        for (size_t i = 0; i < it->second.size(); ++i) {
            out[i] = OsConfChar(it->second[i]);
        }
        out[it->second.size()] = 0;
        return 0;
    };
    return api;
}

int32_t FloatBits(float f) {
    int32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    return bits;
}

class HeadsetAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_fake = &m_fake;
        // A speaker (type 4) listed before the headset's output (type 1, usable), a disabled
        // type-1 output first; the microphone (type 2) second in the recording list.
        m_fake.playback = {{10, 1, 0, 0}, {11, 4, 0, 1}, {12, 1, 0, 1}};
        m_fake.recording = {{20, 3, 0, 1}, {21, 2, 0, 0}};
        m_fake.values = {{"GetSupportFeature", "131072,0,0,0,5,0,7"},
                         {"MuteControl", "0"},
                         {"VolumeScalarControl", "0.53"},
                         {"GetAAMaxVol", "1"},
                         {"AAMuteControl", "1"},
                         {"AAVolumeScalarControl", "0.59"},
                         {"Enable_MAGICVOICE", "1"},
                         {"MagicVoice_Selection", "2"}};
        m_audio = std::make_unique<HeadsetAudio>(
            FakeApi(), m_view,
            HeadsetAudio::Host{[this] { ++m_saves; },
                               [this](const std::string& text) { m_messages.push_back(text); }});
    }
    void TearDown() override { g_fake = nullptr; }
    std::vector<std::string> Names(bool setsOnly = true) const {
        std::vector<std::string> names;
        for (const Call& c : m_fake.calls) {
            if (c.set || !setsOnly) {
                names.push_back(c.name);
            }
        }
        return names;
    }
    // The library was started and the state read; the calls so far are forgotten.
    void Started() {
        m_audio->Initialise();
        m_audio->LoadProfile(m_profile);
        m_audio->ReadAudioState();
        m_audio->RefreshControls();
        m_fake.calls.clear();
        m_saves = 0;
    }

    FakeLibrary m_fake;
    test::FakeHeadsetAudioView m_view;
    profile::CVa6533Profiledata m_profile;
    std::unique_ptr<HeadsetAudio> m_audio;
    int m_saves = 0;
    std::vector<std::string> m_messages;
};

TEST_F(HeadsetAudioTest, StartChoosesTheDevicesWritesOnlyMissingDefaultsAndReadsTheState) {
    m_audio->Initialise();
    EXPECT_TRUE(m_messages.empty());
    ASSERT_FALSE(m_fake.calls.empty());
    // The first usable output of the wanted kinds in their order (1 before 4), the first
    // recording device of type 2 whatever its flags; the features of the recording device first.
    EXPECT_EQ(m_fake.calls[0].name, "GetSupportFeature");
    EXPECT_EQ(m_fake.calls[0].device, 21u);
    EXPECT_EQ(m_fake.calls[1].device, 12u);
    // The defaults: each read first, set to 0 only where it could not be read.
    std::vector<std::string> defaults;
    for (const Call& c : m_fake.calls) {
        if (c.set) {
            defaults.push_back(c.name);
            EXPECT_EQ(c.value, 0) << c.name;
        }
    }
    EXPECT_EQ(defaults, (std::vector<std::string>{
                            "VirtualSurroundEffectControl", "Enable_ENC_LFX", "VolumeControl",
                            "Enable_EQ_GFX", "EQ_Slider1", "EQ_Slider2", "EQ_Slider3", "EQ_Slider4",
                            "EQ_Slider5", "EQ_Slider6", "EQ_Slider7", "EQ_Slider8", "EQ_Slider9",
                            "EQ_Slider10", "Enable_RFX_GFX", "RFX_ENVIRONMENT", "RFX_ROOMSIZE",
                            "AAVolumeControl"}));
    for (const Call& c : m_fake.calls) {
        if (c.name == "VirtualSurroundEffectControl") {
            EXPECT_EQ(c.parameter, 4);  // the record 4, -1, 0
        }
        if (c.name == "VolumeControl" || c.name == "VolumeScalarControl") {
            EXPECT_EQ(c.parameter, -1) << c.name;
        }
        if (c.name == "AAVolumeControl" || c.name == "AAVolumeScalarControl") {
            EXPECT_TRUE(c.hasParameter && c.parameter == 0) << c.name;
        }
    }
    // The state over the profile's: 0.53 and 0.59 are 53 and 59 (rounded, not truncated), the
    // monitor muted, the voice effect on (feature bit 0x20000) and effect 2 + 1.
    EXPECT_EQ(m_audio->Settings(), (profile::HeadsetSettings{1, 3, 0, 0, 1, 53, 0, 59}));

    // Without the voice effect bit and without a monitor, the profile's values stay.
    m_fake.values["GetSupportFeature"] = "0,0,0,0,0,0,0";
    m_fake.values.erase("GetAAMaxVol");
    m_fake.values["MagicVoice_Selection"] = "7";
    m_fake.calls.clear();
    HeadsetAudio second(FakeApi(), m_view, {});
    m_profile.WriteHeadsetSettings({0, 4, 0, 0, 0, 0, 1, 33});
    second.Initialise();
    second.LoadProfile(m_profile);
    second.ReadAudioState();
    EXPECT_EQ(second.Settings(), (profile::HeadsetSettings{0, 4, 0, 0, 1, 53, 1, 33}));
    EXPECT_FALSE(second.HasMonitor());
}

TEST_F(HeadsetAudioTest, AFailingLibraryOrNoDeviceLeavesEveryOperationDoingNothing) {
    // A feature list too short and a start that failed: the user is told, and it goes on.
    m_fake.initResult = 1;
    m_fake.values["GetSupportFeature"] = "1,2,,3";
    m_audio->Initialise();
    EXPECT_EQ(m_messages,
              (std::vector<std::string>{"ConfLibInit called failed!", "UpdateAPOAvailable failed!",
                                        "UpdateAPOAvailable failed!"}));
    // No playback device: nothing chosen, nothing written, nothing read.
    m_fake.playback.clear();
    m_fake.calls.clear();
    HeadsetAudio none(FakeApi(), m_view, {});
    none.Initialise();
    EXPECT_TRUE(m_fake.calls.empty());
    EXPECT_FALSE(none.HasDevices());
    // No library at all: every operation does nothing and nothing crashes.
    HeadsetAudio missing(session::ConfLibApi{}, m_view, {});
    missing.Initialise();
    missing.LoadProfile(m_profile);
    missing.SelectEqType(3);
    missing.SetMicLevel();
    missing.ToggleMicMute();
    EXPECT_TRUE(m_fake.calls.empty());
}

TEST_F(HeadsetAudioTest, BuiltInTypesSendTheirTenBandsAndABandMovedTurnsTheTypeToCustom) {
    Started();
    m_audio->SelectEqType(12);
    std::vector<int32_t> sent;
    for (const Call& c : m_fake.calls) {
        EXPECT_EQ(c.device, 12u);
        if (c.name.rfind("EQ_Slider", 0) == 0) {
            sent.push_back(c.value);
        }
    }
    EXPECT_EQ(m_fake.calls.front().name, "Enable_EQ_GFX");
    EXPECT_EQ(m_fake.calls.front().value, 1);
    EXPECT_EQ(sent, (std::vector<int32_t>{2, 1, -2, -4, -8, 4, 12, 16, 18, 15}));
    EXPECT_EQ(Names().back(), "EQ_Slider10");
    EXPECT_EQ(m_view.eqType, 12);
    EXPECT_EQ(m_view.bands[9], 15);
    EXPECT_EQ(m_profile.ReadEqBands(12)[4], -8);
    EXPECT_EQ(m_saves, 1);

    // Band 3 moved while type 4 is active: custom, no preset, only "EQ_Slider4", nothing stored.
    m_audio->SelectEqType(4);
    m_view.selection = 0;
    m_view.nameField = L"typed";
    m_fake.calls.clear();
    m_saves = 0;
    m_view.bands[3] = 9;
    m_audio->SetEqBand(3);
    ASSERT_EQ(m_fake.calls.size(), 1u);
    EXPECT_EQ(m_fake.calls[0].name, "EQ_Slider4");
    EXPECT_EQ(m_fake.calls[0].value, 9);
    EXPECT_EQ(m_view.eqType, 13);
    EXPECT_EQ(m_view.selection, -1);
    EXPECT_TRUE(m_view.nameField.empty());
    EXPECT_TRUE(m_view.customEnabled);
    EXPECT_EQ(m_saves, 0);
}

TEST_F(HeadsetAudioTest, CustomPresetsAreSavedNamedOnceUpToTwentyAppliedAndDeleted) {
    Started();
    m_view.bands[0] = 5;
    m_view.nameField = L"Bass 低音";
    EXPECT_EQ(m_audio->SaveCustomEq(), HeadsetAudio::kSaved);
    EXPECT_EQ(m_view.selection, 0);
    EXPECT_TRUE(m_view.nameField.empty());
    EXPECT_EQ(m_profile.ReadCustomEqNames(), (std::vector<std::wstring>{L"Bass 低音"}));
    EXPECT_EQ(m_profile.ReadCustomEqBands(0)[0], 5);
    // Another case of the same name, Latin or Cyrillic, is the same name; nothing is added.
    for (const wchar_t* same : {L"BASS 低音", L"bass 低音"}) {
        m_view.nameField = same;
        EXPECT_EQ(m_audio->SaveCustomEq(), HeadsetAudio::kSaveNameExists);
    }
    EXPECT_TRUE(HeadsetAudio::SameName(L"Звук Ärger", L"звук ärger"));
    EXPECT_FALSE(HeadsetAudio::SameName(L"低音", L"高音"));
    EXPECT_EQ(m_view.presets.size(), 1u);
    EXPECT_TRUE(Names().empty());  // saving sends nothing to the headset

    // An empty name overwrites the selected preset.
    m_view.nameField.clear();
    m_view.bands[0] = -7;
    EXPECT_EQ(m_audio->SaveCustomEq(), HeadsetAudio::kSaved);
    EXPECT_EQ(m_profile.ReadCustomEqBands(0)[0], -7);
    // Up to twenty; the twenty-first is refused.
    for (int i = 1; i < 20; ++i) {
        m_view.nameField = L"P" + std::to_wstring(i);
        m_view.bands[1] = i;
        ASSERT_EQ(m_audio->SaveCustomEq(), HeadsetAudio::kSaved);
    }
    m_view.nameField = L"one too many";
    EXPECT_EQ(m_audio->SaveCustomEq(), HeadsetAudio::kSaveFull);
    EXPECT_EQ(m_view.presets.size(), 20u);

    // Applying preset 5 sends its bands (with the equaliser on) and stores its index.
    m_view.selection = 5;
    m_audio->ApplyCustomEq();
    EXPECT_EQ(Names().size(), 11u);
    EXPECT_EQ(m_fake.calls[2].name, "EQ_Slider2");
    EXPECT_EQ(m_fake.calls[2].value, 5);
    EXPECT_EQ(m_audio->Settings()[HeadsetAudio::kCustomEqIndex], 5);

    // Deleting preset 1 moves the later ones up and selects the first; nothing is sent.
    m_fake.calls.clear();
    m_view.selection = 1;
    m_audio->DeleteCustomEq();
    EXPECT_EQ(m_view.presets.size(), 19u);
    EXPECT_EQ(m_profile.ReadCustomEqNames()[1], L"P2");
    EXPECT_EQ(m_profile.ReadCustomEqBands(1)[1], 2);
    EXPECT_EQ(m_view.selection, 0);
    EXPECT_TRUE(m_fake.calls.empty());
    // The last one deleted: the controls show type 1's bands, nothing is sent.
    while (!m_view.presets.empty()) {
        m_view.selection = 0;
        m_audio->DeleteCustomEq();
    }
    EXPECT_EQ(m_view.eqType, 1);
    EXPECT_FALSE(m_view.customEnabled);
    EXPECT_TRUE(m_profile.ReadCustomEqNames().empty());
    EXPECT_TRUE(m_fake.calls.empty());
}

TEST_F(HeadsetAudioTest, MicrophoneMonitorAndVoiceEffectSendTheirValuesAndKeepAFailure) {
    Started();
    m_view.micLevel = 57;
    m_audio->SetMicLevel();
    ASSERT_EQ(m_fake.calls.size(), 1u);
    EXPECT_EQ(m_fake.calls[0].name, "VolumeScalarControl");
    EXPECT_EQ(m_fake.calls[0].device, 21u);
    EXPECT_EQ(m_fake.calls[0].value, FloatBits(0.57f));
    EXPECT_EQ(m_fake.calls[0].parameter, -1);
    EXPECT_EQ(m_profile.ReadHeadsetSettings()[HeadsetAudio::kMicLevel], 57);

    // Muted from unmuted; the monitor (muted at start) unmuted, on channel 0 for its level.
    m_audio->ToggleMicMute();
    EXPECT_EQ(m_fake.calls.back().name, "MuteControl");
    EXPECT_EQ(m_fake.calls.back().value, 1);
    EXPECT_FALSE(m_view.micOn);
    m_audio->ToggleMonitorMute();
    EXPECT_EQ(m_fake.calls.back().value, 0);
    EXPECT_TRUE(m_view.monitorOn);
    m_view.monitorLevel = 41;
    m_audio->SetMonitorLevel();
    EXPECT_EQ(m_fake.calls.back().parameter, 0);
    EXPECT_EQ(m_profile.ReadHeadsetSettings(),
              (profile::HeadsetSettings{1, 3, 0, 0, 0, 57, 1, 41}));

    // A level the headset refuses is not stored.
    m_fake.refuseSet["VolumeScalarControl"] = true;
    const int saves = m_saves;
    m_view.micLevel = 10;
    m_audio->SetMicLevel();
    EXPECT_EQ(m_saves, saves);
    EXPECT_EQ(m_audio->Settings()[HeadsetAudio::kMicLevel], 57);

    // The voice effect: on also turns the echo off; effect 3 is sent as 2.
    m_fake.calls.clear();
    m_view.effectOn = true;
    m_audio->SetVoiceEffectEnabled();
    m_audio->SelectVoiceEffect(3);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Enable_MAGICVOICE", "Enable_MICECHO",
                                                 "MagicVoice_Selection"}));
    EXPECT_EQ(m_fake.calls.back().value, 2);
    EXPECT_TRUE(m_view.effectArea);
    EXPECT_EQ(m_view.effect, 3);
}

}  // namespace

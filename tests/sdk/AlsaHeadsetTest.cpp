// The headset's microphone and side tone through the ALSA mixer of its own sound card, with a
// fake mixer and a sound card folder of the test's own: only the headset's card is used, what
// the mixer cannot do fails both ways, and nothing the program writes as a default silences the
// microphone.
#include "sdk/AlsaHeadset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/profile/CVa6533Profiledata.h"
#include "core/session/HeadsetAudio.h"
#include "tests/sdk/StandInHost.h"
#include "tests/session/FakeHeadsetAudioView.h"
#include "tests/support/TempDir.h"

using namespace q840;

namespace {

struct Side {
    bool on = true;
    double volume = 0.53;
};

class FakeMixer : public sdk::IMixer {
public:
    explicit FakeMixer(bool sideTone) : m_sideTone(sideTone) {}
    int opened = -1;
    Side capture, playback;

    bool Open(int card) override {
        opened = card;
        return true;
    }
    bool HasCapture() override { return true; }
    bool HasPlayback() override { return m_sideTone; }
    bool GetSwitch(bool c, bool* on) override {
        if (!c && !m_sideTone) {
            return false;
        }
        *on = (c ? capture : playback).on;
        return true;
    }
    bool SetSwitch(bool c, bool on) override {
        if (!c && !m_sideTone) {
            return false;
        }
        (c ? capture : playback).on = on;
        return true;
    }
    bool GetVolume(bool c, double* v) override {
        if (!c && !m_sideTone) {
            return false;
        }
        *v = (c ? capture : playback).volume;
        return true;
    }
    bool SetVolume(bool c, double v) override {
        if (!c && !m_sideTone) {
            return false;
        }
        (c ? capture : playback).volume = v;
        return true;
    }

private:
    bool m_sideTone;
};

// The computer's own card first, a webcam second, the headset third.
void Cards(const std::filesystem::path& root, bool withHeadset) {
    std::filesystem::create_directories(root / "card0");
    std::filesystem::create_directories(root / "card1");
    std::ofstream(root / "card1" / "usbid") << "046d:0825\n";
    if (withHeadset) {
        std::filesystem::create_directories(root / "card2");
        std::ofstream(root / "card2" / "usbid") << "0c76:1630\n";
    }
}

TEST(AlsaHeadsetTest, OnlyTheHeadsetsCardIsUsedAndItsMicrophoneFollowsTheEditors) {
    test::TempDir dir;
    EXPECT_EQ(sdk::FindHeadsetCard((dir / "none").string(), 0x0C76, 0x1630), -1);
    Cards(dir.path(), false);
    EXPECT_EQ(sdk::FindHeadsetCard(dir.path().string(), 0x0C76, 0x1630), -1);

    // No headset's card: nothing listed, the other cards' mixers never opened.
    auto owned = std::make_unique<FakeMixer>(true);
    FakeMixer& mixer = *owned;
    sdk::AlsaHeadset alsa(std::move(owned), dir.path().string());
    test::FakeHeadsetAudioView view;
    profile::CVa6533Profiledata profile;
    {
        session::HeadsetAudio audio(test::ApiOver(alsa), view, {});
        audio.Initialise();
        EXPECT_FALSE(audio.HasDevices());
        EXPECT_EQ(mixer.opened, -1);
    }

    Cards(dir.path(), true);
    session::HeadsetAudio audio(test::ApiOver(alsa), view, {});
    profile.WriteHeadsetSettings({0, 2, 0, 0, 0, 0, 0, 0});
    audio.Initialise();
    audio.LoadProfile(profile);
    audio.ReadAudioState();
    EXPECT_EQ(mixer.opened, 2);
    ASSERT_TRUE(audio.HasDevices());
    // The defaults the program writes at start never reach the mixer: the levels were read.
    EXPECT_DOUBLE_EQ(mixer.capture.volume, 0.53);
    EXPECT_DOUBLE_EQ(mixer.playback.volume, 0.53);
    // Microphone on at 53 (0.53 rounded), the side tone on at 53; the voice effect cannot be
    // read here and keeps the profile's.
    EXPECT_EQ(audio.Settings(), (profile::HeadsetSettings{0, 2, 0, 0, 1, 53, 1, 53}));
    EXPECT_TRUE(audio.HasMonitor());

    view.micLevel = 57;
    audio.SetMicLevel();
    EXPECT_NEAR(mixer.capture.volume, 0.57, 1e-6);
    audio.ToggleMicMute();
    EXPECT_FALSE(mixer.capture.on);
    audio.ToggleMonitorMute();
    EXPECT_FALSE(mixer.playback.on);
    view.monitorLevel = 20;
    audio.SetMonitorLevel();
    EXPECT_NEAR(mixer.playback.volume, 0.20, 1e-6);
    EXPECT_EQ(audio.Settings(), (profile::HeadsetSettings{0, 2, 0, 0, 0, 57, 0, 20}));

    // What only the vendor's processing does (voice effects) and the equaliser (not through
    // the mixer) are known not to work, so the editors can say so.
    EXPECT_TRUE(audio.Can().microphone);
    EXPECT_FALSE(audio.Can().equaliser);
    EXPECT_FALSE(audio.Can().voiceEffect);
}

TEST(AlsaHeadsetTest, AMicrophoneWithoutASideTonePathHasNoMonitor) {
    test::TempDir dir;
    Cards(dir.path(), true);
    auto owned = std::make_unique<FakeMixer>(false);
    sdk::AlsaHeadset alsa(std::move(owned), dir.path().string());
    test::FakeHeadsetAudioView view;
    profile::CVa6533Profiledata profile;
    profile.WriteHeadsetSettings({0, 0, 0, 0, 0, 0, 1, 44});
    session::HeadsetAudio audio(test::ApiOver(alsa), view, {});
    audio.Initialise();
    audio.LoadProfile(profile);
    audio.ReadAudioState();
    EXPECT_FALSE(audio.HasMonitor());
    EXPECT_EQ(audio.Settings()[session::HeadsetAudio::kMonitorOn], 1);
    EXPECT_EQ(audio.Settings()[session::HeadsetAudio::kMonitorLevel], 44);
    view.monitorLevel = 10;
    audio.SetMonitorLevel();  // refused: the profile keeps 44
    EXPECT_EQ(audio.Settings()[session::HeadsetAudio::kMonitorLevel], 44);
}

}  // namespace
